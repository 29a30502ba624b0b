#include "resultfiles/frm_ASCII_Setup.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

#include "core/AdvFunctions.h"
#include "core/AppInfo.h"
#include "core/DialogSupport.h"
#include "core/Language.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsGlobals.h"
#include "core/WindowOnTop.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"

namespace resultfiles {

namespace {

const QString kForm = QStringLiteral("frm_ASCII_Setup");
const QString kFileFilter = QStringLiteral("ASCII settings file (*.cfg)|*.cfg|");
constexpr long kCancelError = 32755;

// Built-in captions of the 23 column boxes and the language line that replaces each.
struct ColumnCaption {
    const char* builtIn;
    int line;
};
const std::array<ColumnCaption, kAsciiSetupColumns> kColumnCaptions = {{
    {"ID (Merkmals- und Achsbezeichnung)", 4},
    {"Nennwert", 5},
    {"obere Toleranz", 6},
    {"untere Toleranz", 7},
    {"Bonustoleranz aus MMC oder LMC", 8},
    {"Messwert", 9},
    {"Abweichung", 10},
    {"Toleranz\u00fcberschreitung", 11},
    {"Min", 12},
    {"Max", 13},
    {"Einheit", 14},
    {"Ausgabe", 15},
    {"Markierung", 16},
    {"Element 1", 17},
    {"Element 2", 18},
    {"Element 3", 19},
    {"Bezug 1", 20},
    {"Bezug 2", 21},
    {"Bezug 3", 22},
    {"Bezugsl\u00e4nge", 23},
    {"Abmessungstyp", 24},
    {"Kommentar", 25},
    {"Bonus Typ", 42},  // line 26 belongs to the all-on button
}};

// A column box: a click turns it on, or off when it is on. A grey box (a stored 2) counts
// as off, so a click turns it on.
class SwitchBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    void nextCheckState() override {
        const bool on = checkState() == Qt::Checked;
        setTristate(false);
        setCheckState(on ? Qt::Unchecked : Qt::Checked);
    }
};

// The whole number of a stored switch; anything else shows the box off.
int storedSwitch(const QString& text) {
    if (!platform::isNumeric(text)) return 0;
    try {
        return platform::toInt16(text);
    } catch (const platform::ComError&) {
        return 0;
    }
}

// A stored file type that is no Boolean text counts as not chosen.
bool storedBoolean(const QString& text) {
    try {
        return platform::toBool(text);
    } catch (const platform::ComError&) {
        return false;
    }
}

int filterOptionOf(const QString& text) {
    if (text == QLatin1String("1")) return 1;
    if (text == QLatin1String("2")) return 2;
    if (text == QLatin1String("3")) return 3;
    return 0;
}

// Line of the message-box texts, or the English text while no language file is loaded.
QString messageLine(int line, const QString& builtIn) {
    const QStringList& s = core::LanguageStrings.MessageBoxen;
    if (core::blnLanguageLoaded && line < s.size()) return s.at(line);
    return builtIn;
}

// The dialog's own line for a failed export, or the built-in text while no file is loaded (or
// the loaded file is older than the line).
QString exportFailedText() {
    const QStringList& s = core::LanguageStrings.frm_AsciiFileSetup;
    if (core::blnLanguageLoaded && 43 < s.size()) return s.at(43);
    return QStringLiteral("The ASCII settings could not be exported to:");
}

// Checks or unchecks one button of an exclusive group; unchecking may leave none chosen.
void setGroupButton(QButtonGroup* group, QAbstractButton* button, bool checked) {
    if (checked) {
        button->setChecked(true);
        return;
    }
    group->setExclusive(false);
    button->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

QPointer<frm_ASCII_Setup> frm_ASCII_Setup::loaded_;

frm_ASCII_Setup* frm_ASCII_Setup::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_ASCII_Setup; }, &frm_ASCII_Setup::Form_Load);
}

bool frm_ASCII_Setup::isLoaded() { return !loaded_.isNull(); }

void frm_ASCII_Setup::showModeless() {
    frm_ASCII_Setup* dialog = instance();
    core::BringUp(dialog);
}

frm_ASCII_Setup::frm_ASCII_Setup() : QDialog(nullptr) {
    setObjectName(kForm);
    setModal(false);
    setWindowTitle(QStringLiteral("ASCII Setup"));
    auto named = [](auto* w, const QString& name) {
        w->setObjectName(name);
        return w;
    };

    Frame1 = named(new QGroupBox(QStringLiteral("Werte f\u00fcr die Konvertierung"), this),
                   QStringLiteral("Frame1"));
    auto* columns = new QGridLayout(Frame1);
    constexpr int kPerColumn = 12;
    for (int i = 0; i < kAsciiSetupColumns; ++i) {
        const auto at = static_cast<size_t>(i);
        Check1[at] = named(new SwitchBox(QString::fromUtf8(kColumnCaptions[at].builtIn), Frame1),
                           QStringLiteral("Check1_%1").arg(i));
        Label1[at] = named(new QLabel(Frame1), QStringLiteral("Label1_%1").arg(i));
        Label1[at]->setMinimumWidth(24);
        Label1[at]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int row = i % kPerColumn;
        const int col = (i / kPerColumn) * 2;
        columns->addWidget(Label1[at], row, col);
        columns->addWidget(Check1[at], row, col + 1);
        connect(Check1[at], &QCheckBox::clicked, this, [this, i]() { Check1_Click(i); });
    }
    cmd_EIN = named(new QPushButton(QStringLiteral("Alle Markierungen setzen"), this),
                    QStringLiteral("cmd_EIN"));
    cmd_AUS = named(new QPushButton(QStringLiteral("Alle Markierungen l\u00f6schen"), this),
                    QStringLiteral("cmd_AUS"));
    columns->addWidget(cmd_EIN, kPerColumn, 0, 1, 2);
    columns->addWidget(cmd_AUS, kPerColumn, 2, 1, 2);

    Frame3 = named(new QGroupBox(QStringLiteral("ASCII Formateinstellungen"), this),
                   QStringLiteral("Frame3"));
    Label2 = named(new QLabel(QStringLiteral("Trennzeichen f\u00fcr ASCII Datei"), Frame3),
                   QStringLiteral("Label2"));
    txt_ASCII = named(new QLineEdit(QStringLiteral(","), Frame3), QStringLiteral("txt_ASCII"));
    Frame4 = named(new QGroupBox(QStringLiteral("Dateityp"), Frame3), QStringLiteral("Frame4"));
    optCSV = named(new QRadioButton(QStringLiteral("*.csv"), Frame4), QStringLiteral("optCSV"));
    optTXT = named(new QRadioButton(QStringLiteral("*.txt"), Frame4), QStringLiteral("optTXT"));
    fileTypeGroup_ = new QButtonGroup(this);
    fileTypeGroup_->addButton(optCSV);
    fileTypeGroup_->addButton(optTXT);
    auto* typeLayout = new QHBoxLayout(Frame4);
    typeLayout->addWidget(optCSV);
    typeLayout->addWidget(optTXT);
    auto* formatLayout = new QVBoxLayout(Frame3);
    formatLayout->addWidget(Label2);
    formatLayout->addWidget(txt_ASCII);
    formatLayout->addWidget(Frame4);

    frmLesenVonAusgabeAn =
        named(new QGroupBox(QStringLiteral("Merkmale von - Ausgabe an, ausgeben ...."), this),
              QStringLiteral("frmLesenVonAusgabeAn"));
    chkUseFilter_Ascii =
        named(new QCheckBox(QStringLiteral("Filter verwenden"), frmLesenVonAusgabeAn),
              QStringLiteral("chkUseFilter_Ascii"));
    rbtBeide = named(new QRadioButton(QStringLiteral("Beide..."), frmLesenVonAusgabeAn),
                     QStringLiteral("rbtBeide"));
    rbtProtokoll = named(new QRadioButton(QStringLiteral("Protokoll..."), frmLesenVonAusgabeAn),
                         QStringLiteral("rbtProtokoll"));
    rbtStatistik = named(new QRadioButton(QStringLiteral("Statistik..."), frmLesenVonAusgabeAn),
                         QStringLiteral("rbtStatistik"));
    filterGroup_ = new QButtonGroup(this);
    filterGroup_->addButton(rbtBeide, 1);
    filterGroup_->addButton(rbtProtokoll, 2);
    filterGroup_->addButton(rbtStatistik, 3);
    auto* filterLayout = new QVBoxLayout(frmLesenVonAusgabeAn);
    filterLayout->addWidget(chkUseFilter_Ascii);
    filterLayout->addWidget(rbtBeide);
    filterLayout->addWidget(rbtProtokoll);
    filterLayout->addWidget(rbtStatistik);
    rbtBeide->setChecked(true);
    for (QRadioButton* b : {rbtBeide, rbtProtokoll, rbtStatistik}) b->setVisible(false);

    OKButton = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("OKButton"));
    CancelButton =
        named(new QPushButton(QStringLiteral("Abbrechen"), this), QStringLiteral("CancelButton"));
    cmdExport = named(new QPushButton(QStringLiteral("Export Settings"), this),
                      QStringLiteral("cmdExport"));
    cmdImport = named(new QPushButton(QStringLiteral("Import Settings"), this),
                      QStringLiteral("cmdImport"));
    for (QPushButton* b : {cmd_EIN, cmd_AUS, CancelButton, cmdExport, cmdImport})
        b->setAutoDefault(false);
    OKButton->setDefault(true);

    connect(cmd_EIN, &QPushButton::clicked, this, &frm_ASCII_Setup::cmd_EIN_Click);
    connect(cmd_AUS, &QPushButton::clicked, this, &frm_ASCII_Setup::cmd_AUS_Click);
    connect(chkUseFilter_Ascii, &QCheckBox::stateChanged, this,
            &frm_ASCII_Setup::chkUseFilter_Ascii_Click);
    connect(OKButton, &QPushButton::clicked, this, &frm_ASCII_Setup::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frm_ASCII_Setup::CancelButton_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frm_ASCII_Setup::cmdExport_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frm_ASCII_Setup::cmdImport_Click);

    auto* side = new QVBoxLayout;
    side->addWidget(Frame3);
    side->addWidget(frmLesenVonAusgabeAn);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(Frame1, 1);
    top->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdImport);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    OpenFileDialog.parent = this;
}

frm_ASCII_Setup::~frm_ASCII_Setup() = default;

void frm_ASCII_Setup::Form_Load() {
    core::RegLesen();

    if (core::ASCII_FuerAusgabeFilterVerwenden) {
        chkUseFilter_Ascii->setChecked(true);
        chooseFilter(filterOptionOf(core::ASCII_AusgabeOption));
    } else {
        chkUseFilter_Ascii->setChecked(false);
        chooseFilter(1);
    }
    for (QRadioButton* b : {rbtBeide, rbtProtokoll, rbtStatistik})
        b->setVisible(core::ASCII_FuerAusgabeFilterVerwenden);

    txt_ASCII->setText(core::ASCIITrennzeichen);
    setFileType(storedBoolean(core::CSV), storedBoolean(core::TXT));

    for (size_t i = 0; i < kAsciiSetupColumns; ++i) {
        setBoxValue(Check1[i], storedSwitch(core::ASCIISpalten[i]));
        Label1[i]->setText(core::ASCIIPositionen[i]);
    }

    core::ApplyLanguageTexts(kForm, [this]() {
        const QStringList& s = core::LanguageStrings.frm_AsciiFileSetup;
        auto L = [&](int line) { return core::languageLine(s, line); };
        setWindowTitle(L(2) + QLatin1Char(' ') + core::AppTitle());
        Frame1->setTitle(L(3));
        for (size_t i = 0; i < kAsciiSetupColumns; ++i)
            Check1[i]->setText(L(kColumnCaptions[i].line));
        cmd_EIN->setText(L(26));
        cmd_AUS->setText(L(27));
        Frame3->setTitle(L(28));
        Label2->setText(L(29));
        Frame4->setTitle(L(30));
        optCSV->setText(L(31));
        optTXT->setText(L(32));
        OKButton->setText(L(33));
        CancelButton->setText(L(34));
        cmdExport->setText(L(35));
        cmdImport->setText(L(36));
        frmLesenVonAusgabeAn->setTitle(L(37));
        chkUseFilter_Ascii->setText(L(38));
        rbtBeide->setText(L(39));
        rbtProtokoll->setText(L(40));
        rbtStatistik->setText(L(41));
    });

    if (core::AlwaysOnTop == 1) core::WindowOnTop(this, true);
}

int frm_ASCII_Setup::boxValue(const QCheckBox* box) {
    switch (box->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
    }
}

void frm_ASCII_Setup::setBoxValue(QCheckBox* box, int value) {
    // QCheckBox::clicked is not emitted for this, so the numbering rule does not run.
    box->setTristate(value == 2);
    box->setCheckState(value == 1   ? Qt::Checked
                       : value == 2 ? Qt::PartiallyChecked
                                    : Qt::Unchecked);
}

void frm_ASCII_Setup::Check1_Click(int index) {
    if (index < 0 || index >= kAsciiSetupColumns) return;
    QLabel* own = Label1[static_cast<size_t>(index)];
    if (boxValue(Check1[static_cast<size_t>(index)]) == 1) {
        // On: the column goes to the end of the line, unless it already has a place.
        if (!own->text().isEmpty()) return;
        int next = 1;
        for (int j = 0; j < kAsciiSetupColumns; ++j)
            if (j != index && !Label1[static_cast<size_t>(j)]->text().isEmpty()) ++next;
        own->setText(QString::number(next));
        return;
    }
    // Off (grey counts the same): the columns behind it move up one place.
    if (own->text().isEmpty()) return;
    // A hand-edited place beyond any number ("1e400"), or one below the first place (a word
    // reads as 0), holds no place to close: it is only emptied, and such a place of another
    // column stays as it is. Closing a gap at 0 would move the first column out of the line.
    const auto placeOf = [](const QLabel* label) -> std::optional<double> {
        try {
            return platform::Val(label->text());
        } catch (const platform::ComError&) {
            return std::nullopt;
        }
    };
    if (const std::optional<double> place = placeOf(own); place && *place >= 1) {
        for (int j = 0; j < kAsciiSetupColumns; ++j) {
            QLabel* other = Label1[static_cast<size_t>(j)];
            if (j == index || other->text().isEmpty()) continue;
            const std::optional<double> p = placeOf(other);
            if (p && *p > *place) other->setText(platform::numberToText(*p - 1));
        }
    }
    own->clear();
}

void frm_ASCII_Setup::cmd_EIN_Click() {
    for (size_t i = 0; i < kAsciiSetupColumns; ++i) {
        setBoxValue(Check1[i], 1);
        Label1[i]->setText(QString::number(i + 1));
    }
}

void frm_ASCII_Setup::cmd_AUS_Click() {
    for (size_t i = 0; i < kAsciiSetupColumns; ++i) {
        setBoxValue(Check1[i], 0);
        Label1[i]->clear();
    }
}

void frm_ASCII_Setup::chkUseFilter_Ascii_Click() {
    // The writer reads these two at once; Cancel does not take them back.
    const bool on = chkUseFilter_Ascii->checkState() != Qt::Unchecked;
    if (on) {
        core::ASCII_FuerAusgabeFilterVerwenden = true;
        chooseFilter(filterOptionOf(core::ASCII_AusgabeOption));
    } else {
        core::ASCII_FuerAusgabeFilterVerwenden = false;
        core::ASCII_AusgabeOption = QStringLiteral("1");
        chooseFilter(1);
    }
    for (QRadioButton* b : {rbtBeide, rbtProtokoll, rbtStatistik}) b->setVisible(on);
}

int frm_ASCII_Setup::chosenFilter() const {
    const int id = filterGroup_->checkedId();
    return id >= 1 && id <= 3 ? id : 0;
}

void frm_ASCII_Setup::chooseFilter(int option) {
    if (option >= 1 && option <= 3) {
        filterGroup_->button(option)->setChecked(true);
        return;
    }
    if (QAbstractButton* chosen = filterGroup_->checkedButton())
        setGroupButton(filterGroup_, chosen, false);
}

void frm_ASCII_Setup::setFileType(bool csv, bool txt) {
    // txt after csv: true in both chooses txt.
    setGroupButton(fileTypeGroup_, optCSV, csv);
    setGroupButton(fileTypeGroup_, optTXT, txt);
}

AsciiSetupState frm_ASCII_Setup::controlsState() const {
    AsciiSetupState s;
    for (size_t i = 0; i < kAsciiSetupColumns; ++i) {
        s.switches[i] = boxValue(Check1[i]);
        s.positions[i] = Label1[i]->text();
    }
    s.separator = txt_ASCII->text();
    s.csv = optCSV->isChecked();
    s.txt = optTXT->isChecked();
    s.useFilter = chkUseFilter_Ascii->checkState() != Qt::Unchecked;
    s.filter = chosenFilter();
    return s;
}

void frm_ASCII_Setup::applyImport(const AsciiSettingsImport& imported) {
    const AsciiSetupState& s = imported.state;
    for (size_t i = 0; i < kAsciiSetupColumns; ++i) {
        setBoxValue(Check1[i], s.switches[i]);
        Label1[i]->setText(s.positions[i]);
    }
    txt_ASCII->setText(s.separator);
    setFileType(s.csv, s.txt);
    if (imported.filterFlag) core::ASCII_FuerAusgabeFilterVerwenden = *imported.filterFlag;
    // A change runs the filter box's rule, which chooses an option of its own first.
    chkUseFilter_Ascii->setChecked(s.useFilter);
    if (imported.filterOption) chooseFilter(*imported.filterOption);
}

void frm_ASCII_Setup::OKButton_Click() {
    core::ASCIITrennzeichen = txt_ASCII->text();
    core::CSV = platform::boolToText(optCSV->isChecked());
    core::TXT = platform::boolToText(optTXT->isChecked());
    for (size_t i = 0; i < kAsciiSetupColumns; ++i) {
        core::ASCIISpalten[i] = QString::number(boxValue(Check1[i]));
        core::ASCIIPositionen[i] = Label1[i]->text();
    }
    if (chkUseFilter_Ascii->checkState() != Qt::Unchecked) {
        core::ASCII_FuerAusgabeFilterVerwenden = true;
        if (const int option = chosenFilter()) core::ASCII_AusgabeOption = QString::number(option);
    } else {
        core::ASCII_FuerAusgabeFilterVerwenden = false;
        core::ASCII_AusgabeOption = QStringLiteral("1");
    }
    core::RegSchreiben();
    unload();
}

void frm_ASCII_Setup::CancelButton_Click() { unload(); }

void frm_ASCII_Setup::cmdExport_Click() {
    OpenFileDialog.CancelError = true;
    OpenFileDialog.Filter = kFileFilter;
    OpenFileDialog.FilterIndex = 2;
    OpenFileDialog.DefaultExt = QStringLiteral("cfg");
    OpenFileDialog.FileName = QStringLiteral("AsciiSettings");
    try {
        OpenFileDialog.ShowSave();
    } catch (const platform::ComError& e) {
        if (e.number() != kCancelError)
            core::ReportError(e, kForm, QStringLiteral("cmdExport_Click"), 10);
        return;
    }
    const QString path = OpenFileDialog.FileName;
    if (path.isEmpty()) return;
    try {
        // The old file is replaced only by a complete new one.
        WriteAsciiSettingsFile(path, controlsState());
    } catch (const platform::ComError& e) {
        const QString crlf2 = QStringLiteral("\r\n\r\n");
        platform::MessageBoxes::show(exportFailedText() + crlf2 + QLatin1Char('<') + path +
                                         QLatin1Char('>') + crlf2 + e.description(),
                                     platform::mb::OKOnly + platform::mb::Critical, QString(),
                                     this);
    }
}

void frm_ASCII_Setup::cmdImport_Click() {
    OpenFileDialog.CancelError = true;
    OpenFileDialog.Filter = kFileFilter;
    OpenFileDialog.FilterIndex = 2;
    OpenFileDialog.FileName.clear();
    try {
        OpenFileDialog.ShowOpen();
    } catch (const platform::ComError& e) {
        if (e.number() != kCancelError)
            core::ReportError(e, kForm, QStringLiteral("cmdImport_Click"), 10);
        return;
    }
    const QString path = OpenFileDialog.FileName;
    const AsciiSettingsImportResult result = ImportAsciiSettingsFile(path, controlsState());
    switch (result.kind) {
        case AsciiSettingsImportResult::Kind::Nothing:
            return;
        case AsciiSettingsImportResult::Kind::Refused: {
            const QString crlf2 = QStringLiteral("\r\n\r\n");
            QString text =
                messageLine(2, QStringLiteral("The file is not a valid settings file:")) + crlf2 +
                QLatin1Char('<') + path + QLatin1Char('>') + crlf2 +
                messageLine(3, QStringLiteral("Nothing was imported. Please choose another file."));
            if (!result.reason.isEmpty()) text += crlf2 + result.reason;
            platform::MessageBoxes::show(text, platform::mb::OKOnly + platform::mb::Information,
                                         QString(), this);
            return;
        }
        case AsciiSettingsImportResult::Kind::Imported:
            applyImport(result.data);
            return;
    }
}

void frm_ASCII_Setup::unload() { core::unloadOnce(this, unloading_, loaded_); }

void frm_ASCII_Setup::closeEvent(QCloseEvent* event) {
    if (!unloading_) CancelButton_Click();
    event->accept();
}

void frm_ASCII_Setup::reject() { close(); }

void frm_ASCII_Setup::keyPressEvent(QKeyEvent* event) {
    if (!core::HandleHelpKey(this, event)) QDialog::keyPressEvent(event);
}

}  // namespace resultfiles
