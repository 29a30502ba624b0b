#include "resultfiles/frm_Ausgabedatei_Setup.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>
#include <limits>
#include <optional>

#include "core/AdvFunctions.h"
#include "core/AppInfo.h"
#include "core/BrowseFolder.h"
#include "core/CommandLine.h"
#include "core/DialogSupport.h"
#include "core/Language.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsGlobals.h"
#include "core/SettingsStore.h"
#include "core/UploadFiles.h"
#include "core/WindowOnTop.h"
#include "platform/ComError.h"
#include "platform/CommonDialog.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/Twips.h"

namespace resultfiles {

namespace {

const QString kForm = QStringLiteral("frm_Ausgabedatei_Setup");
const QString kBrowseTitle = QStringLiteral("Select folder for output");
constexpr long kCancelError = 32755;
// Width of the word-wrapped folder label; its text is measured at this width.
constexpr int kFolderLabelWidth = 380;

frm_Ausgabedatei_Setup::MainWindowHook& mainWindowHook() {
    static frm_Ausgabedatei_Setup::MainWindowHook hook;
    return hook;
}

// Name-part items: language line and built-in text.
struct NamePart {
    int line;
    const char* builtIn;
};
constexpr NamePart kProgramName{20, "Benennung"};
constexpr NamePart kDrawingNo{21, "Zeichnungsnr."};
constexpr NamePart kNone{22, "kein Wert"};
constexpr NamePart kRevision{23, "\xC3\x84nderungsstand"};
constexpr NamePart kDate{24, "Datum"};
constexpr NamePart kTime{25, "Uhrzeit"};

const QList<QList<NamePart>>& namePartLists() {
    static const QList<QList<NamePart>> lists{
        {kProgramName, kDrawingNo},
        {kNone, kRevision, kProgramName, kDrawingNo},
        {kNone, kDrawingNo, kRevision, kDate},
        {kNone, kDate, kTime},
        {kNone, kTime},
    };
    return lists;
}

QString checkText(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}
int checkValue(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

std::optional<qint16> integerOf(const QString& text) {
    try {
        return platform::toInt16(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<bool> booleanOf(const QString& text) {
    try {
        return platform::toBool(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A stored list position; a text that is no position of the list leaves the list as it is.
void setListPosition(QComboBox* list, const QString& text) {
    const std::optional<qint16> position = integerOf(text);
    if (position && *position >= -1 && *position < list->count()) list->setCurrentIndex(*position);
}

// A stored check box state, 0 or 1; anything else leaves the box as it is.
void setCheck(QCheckBox* box, const QString& text) {
    const std::optional<qint16> value = integerOf(text);
    if (value && (*value == 0 || *value == 1)) box->setChecked(*value == 1);
}

// A switch setting at load, read as the writers and the main window read it ("-1", "True"
// or "2" is on there too), so that OK keeps it on; a text that is no switch leaves the box.
void setCheckFromSetting(QCheckBox* box, const QString& text) {
    if (const std::optional<bool> on = booleanOf(text)) box->setChecked(*on);
}

// Chooses or clears an option. Clearing the chosen option of a group leaves the group
// without a choice, as stored settings may say.
void setOption(QRadioButton* option, bool chosen) {
    if (chosen) {
        option->setChecked(true);
    } else if (option->isChecked()) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

void setOption(QRadioButton* option, const QString& text) {
    if (const std::optional<bool> value = booleanOf(text)) setOption(option, *value);
}

QString optionText(const QRadioButton* option) { return platform::boolToText(option->isChecked()); }

// The line of frm_OutputFileSetup that asks for a warning percentage of 0 to 100.
constexpr int kLineTolerancePercentage = 32;

// A line of a language section; its built-in text while no language file is loaded.
QString lineOrBuiltIn(const QStringList& section, int line, const char* builtIn) {
    if (core::blnLanguageLoaded && line < section.size()) return section.at(line);
    return QString::fromUtf8(builtIn);
}

// The refused-file message lines.
QString messageLine(int line, const char* builtIn) {
    return lineOrBuiltIn(core::LanguageStrings.MessageBoxen, line, builtIn);
}

}  // namespace

QPointer<frm_Ausgabedatei_Setup> frm_Ausgabedatei_Setup::loaded_;

frm_Ausgabedatei_Setup* frm_Ausgabedatei_Setup::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_Ausgabedatei_Setup; }, &frm_Ausgabedatei_Setup::Form_Load);
}

bool frm_Ausgabedatei_Setup::isLoaded() { return !loaded_.isNull(); }

void frm_Ausgabedatei_Setup::showModeless() {
    frm_Ausgabedatei_Setup* dialog = instance();
    core::BringUp(dialog);
}

void frm_Ausgabedatei_Setup::setMainWindowHooks(MainWindowHook hook) {
    mainWindowHook() = std::move(hook);
}

platform::CommonDialog& frm_Ausgabedatei_Setup::OpenFileDialog() { return *fileDialog_; }

frm_Ausgabedatei_Setup::frm_Ausgabedatei_Setup()
    : QDialog(nullptr), fileDialog_(std::make_unique<platform::CommonDialog>()) {
    setObjectName(kForm);
    setModal(false);
    setWindowTitle(QStringLiteral("Form1"));
    fileDialog_->parent = this;

    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };

    // Output folder
    Frame1 = named(new QGroupBox(text("Standardverzeichnis f\xC3\xBCr Ergebnis - Dateien"), this),
                   "Frame1");
    optUsePartProgramFolder =
        named(new QRadioButton(text("Talvex Programmverzeichnis verwenden"), Frame1),
              "optUsePartProgramFolder");
    optSelectedFolder =
        named(new QRadioButton(text("Verzeichnis individuell ausw\xC3\xA4hlen"), Frame1),
              "optSelectedFolder");
    optUseDefaultFolder = named(new QRadioButton(text("Standardverzeichnis verwenden"), Frame1),
                                "optUseDefaultFolder");
    Label1 = named(new QLabel(text("Gew\xC3\xA4hltes Verzeichnis:"), Frame1), "Label1");
    Label_Verzeichnis = named(new QLabel(Frame1), "Label_Verzeichnis");
    Label_Verzeichnis->setTextFormat(Qt::PlainText);  // a folder name as it stands
    Label_Verzeichnis->setWordWrap(true);
    Label_Verzeichnis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label_Verzeichnis->setFrameShape(QFrame::StyledPanel);
    Label_Verzeichnis->setFixedWidth(kFolderLabelWidth);
    // Designed for two lines; longer paths make it grow.
    Label_Verzeichnis->setFixedHeight(2 * QFontMetrics(Label_Verzeichnis->font()).height());
    cmdBrowseFolder = named(new QPushButton(QStringLiteral("..."), Frame1), "cmdBrowseFolder");
    cmdBrowseFolder->setAutoDefault(false);
    cmdBrowseFolder->setFixedWidth(40);
    {
        auto* grid = new QGridLayout(Frame1);
        grid->addWidget(optUsePartProgramFolder, 0, 0, 1, 2);
        grid->addWidget(optSelectedFolder, 1, 0, 1, 2);
        grid->addWidget(optUseDefaultFolder, 2, 0, 1, 2);
        grid->addWidget(Label1, 3, 0, 1, 2);
        grid->addWidget(Label_Verzeichnis, 4, 0, Qt::AlignTop);
        grid->addWidget(cmdBrowseFolder, 4, 1, Qt::AlignTop);
    }

    // Program settings
    Frame5 = named(new QGroupBox(text("Programmeinstellungen"), this), "Frame5");
    chkMultiLine = named(new QCheckBox(text(" Multi Line Kommentare"), Frame5), "chkMultiLine");
    chkCurrentUser = named(
        new QCheckBox(text("Einstellungen unter HKCU in der Registrierung speichern"), Frame5),
        "chkCurrentUser");
    chkMinimize =
        named(new QCheckBox(
                  text("Konverterfenster w\xC3\xA4hrend der Ausf\xC3\xBChrung minimieren"), Frame5),
              "chkMinimize");
    chkUseHeaderData =
        named(new QCheckBox(text(" Kopfdaten unterst\xC3\xBCtzen"), Frame5), "chkUseHeaderData");
    Label2 = named(new QLabel(text("Eingriffsgrenze in %"), Frame5), "Label2");
    txtTolProzent = named(new QLineEdit(QStringLiteral("90"), Frame5), "txtTolProzent");
    txtTolProzent->setMaximumWidth(80);
    chkMerrinRegel = named(new QCheckBox(text("MERRIN Regel Verwenden"), Frame5), "chkMerrinRegel");
    chkUseSchrottgrenzenTest =
        named(new QCheckBox(text("Checking scrap limit"), Frame5), "chkUseSchrottgrenzenTest");
    {
        auto* layout = new QVBoxLayout(Frame5);
        layout->addWidget(chkMultiLine);
        layout->addWidget(chkCurrentUser);
        layout->addWidget(chkMinimize);
        layout->addWidget(chkUseHeaderData);
        auto* tolerance = new QHBoxLayout;
        tolerance->addWidget(Label2);
        tolerance->addWidget(txtTolProzent);
        tolerance->addStretch();
        layout->addLayout(tolerance);
        layout->addWidget(chkMerrinRegel);
        layout->addWidget(chkUseSchrottgrenzenTest);
    }

    // Result file name
    frameFileName = named(new QGroupBox(text("Ergebnis - Dateiname"), this), "frameFileName");
    Label8 = named(new QLabel(text("Dateiname"), frameFileName), "Label8");
    comboFileName1 = named(new QComboBox(frameFileName), "comboFileName1");
    comboFileName2 = named(new QComboBox(frameFileName), "comboFileName2");
    comboFileName3 = named(new QComboBox(frameFileName), "comboFileName3");
    comboFileName4 = named(new QComboBox(frameFileName), "comboFileName4");
    comboFileName5 = named(new QComboBox(frameFileName), "comboFileName5");
    const QList<QComboBox*> nameLists{comboFileName1, comboFileName2, comboFileName3,
                                      comboFileName4, comboFileName5};
    for (qsizetype i = 0; i < nameLists.size(); ++i)
        for (const NamePart& part : namePartLists().at(i))
            nameLists.at(i)->addItem(QString::fromUtf8(part.builtIn));
    Label5 = named(new QLabel(text("Trennzeichen"), frameFileName), "Label5");
    comboSeperator = named(new QComboBox(frameFileName), "comboSeperator");
    comboSeperator->addItems({QStringLiteral("___"), QStringLiteral("__"), QStringLiteral("_"),
                              QStringLiteral("---"), QStringLiteral("--"), QStringLiteral("-")});
    chkFileCounter =
        named(new QCheckBox(text("4 stelligen Dateiz\xC3\xA4hler verwenden"), frameFileName),
              "chkFileCounter");
    {
        auto* layout = new QVBoxLayout(frameFileName);
        layout->addWidget(Label8);
        auto* parts = new QHBoxLayout;
        for (qsizetype i = 0; i < nameLists.size(); ++i) {
            if (i > 0) parts->addWidget(new QLabel(QStringLiteral("+"), frameFileName));
            parts->addWidget(nameLists.at(i));
        }
        layout->addLayout(parts);
        auto* separator = new QHBoxLayout;
        separator->addWidget(Label5);
        separator->addWidget(comboSeperator);
        separator->addStretch();
        layout->addLayout(separator);
        layout->addWidget(chkFileCounter);
    }

    // Output-to filter
    frmOutputOption = named(new QGroupBox(text("Merkmale Ausgabeoption"), this), "frmOutputOption");
    chkUseFilter_Output =
        named(new QCheckBox(text("Filter verwenden"), frmOutputOption), "chkUseFilter_Output");
    rbtBeide = named(new QRadioButton(text("Beide..."), frmOutputOption), "rbtBeide");
    rbtProtokoll = named(new QRadioButton(text("Protokoll..."), frmOutputOption), "rbtProtokoll");
    rbtStatistik = named(new QRadioButton(text("Statistik..."), frmOutputOption), "rbtStatistik");
    {
        auto* layout = new QVBoxLayout(frmOutputOption);
        layout->addWidget(chkUseFilter_Output);
        layout->addWidget(rbtBeide);
        layout->addWidget(rbtProtokoll);
        layout->addWidget(rbtStatistik);
    }

    // Axes of true-position dimensions
    frm_AchsenAusgabe = named(new QGroupBox(text("Output - Axes for True Position Dim"), this),
                              "frm_AchsenAusgabe");
    ChkNeueEinstellung =
        named(new QCheckBox(text("Limit"), frm_AchsenAusgabe), "ChkNeueEinstellung");
    rbt_MitAchsen = named(new QRadioButton(text("With ax"), frm_AchsenAusgabe), "rbt_MitAchsen");
    rbt_OhneAchsen =
        named(new QRadioButton(text("Without ax"), frm_AchsenAusgabe), "rbt_OhneAchsen");
    rbt_WithoutFeat1 =
        named(new QRadioButton(text("Without Feature1"), frm_AchsenAusgabe), "rbt_WithoutFeat1");
    rbt_MitAchsen->hide();
    rbt_OhneAchsen->hide();
    {
        auto* layout = new QVBoxLayout(frm_AchsenAusgabe);
        layout->addWidget(ChkNeueEinstellung);
        layout->addWidget(rbt_MitAchsen);
        layout->addWidget(rbt_OhneAchsen);
        layout->addWidget(rbt_WithoutFeat1);
    }

    // Buttons
    OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(QStringLiteral("Abbrechen"), this), "CancelButton");
    cmdExport = named(new QPushButton(QStringLiteral("Export Settings"), this), "cmdExport");
    cmdImport = named(new QPushButton(QStringLiteral("Import Settings"), this), "cmdImport");
    for (QPushButton* button : {CancelButton, cmdExport, cmdImport}) button->setAutoDefault(false);
    OKButton->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(Frame1);
    left->addWidget(frameFileName);
    left->addWidget(frmOutputOption);
    auto* right = new QVBoxLayout;
    right->addWidget(Frame5);
    right->addWidget(frm_AchsenAusgabe);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdImport);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    connect(OKButton, &QPushButton::clicked, this, &frm_Ausgabedatei_Setup::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frm_Ausgabedatei_Setup::CancelButton_Click);
    connect(cmdBrowseFolder, &QPushButton::clicked, this,
            &frm_Ausgabedatei_Setup::cmdBrowseFolder_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frm_Ausgabedatei_Setup::cmdExport_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frm_Ausgabedatei_Setup::cmdImport_Click);
    // Setting a box or option from the program runs the same handling as a click.
    for (QRadioButton* option : {optUsePartProgramFolder, optSelectedFolder, optUseDefaultFolder})
        connect(option, &QRadioButton::toggled, this, &frm_Ausgabedatei_Setup::folderOptionChosen);
    connect(chkUseFilter_Output, &QCheckBox::toggled, this,
            &frm_Ausgabedatei_Setup::chkUseFilter_Output_Click);
    connect(chkMerrinRegel, &QCheckBox::toggled, this,
            &frm_Ausgabedatei_Setup::chkMerrinRegel_Click);
    connect(ChkNeueEinstellung, &QCheckBox::toggled, this,
            &frm_Ausgabedatei_Setup::ChkNeueEinstellung_Click);

    // F1 reaches the window before any of its controls.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

frm_Ausgabedatei_Setup::~frm_Ausgabedatei_Setup() = default;

void frm_Ausgabedatei_Setup::applyLanguageTexts() {
    using core::languageLine;
    const core::LanguageTables& t = core::LanguageStrings;
    const QStringList& s = t.frm_OutputFileSetup;
    setWindowTitle(languageLine(s, 2) + QLatin1Char(' ') + core::AppTitle());
    Frame1->setTitle(languageLine(s, 3));
    optUsePartProgramFolder->setText(languageLine(s, 4));
    optSelectedFolder->setText(languageLine(s, 5));
    optUseDefaultFolder->setText(languageLine(s, 6));
    Label1->setText(languageLine(s, 7));
    Frame5->setTitle(languageLine(s, 8));
    chkMultiLine->setText(QLatin1Char(' ') + languageLine(s, 9));
    chkCurrentUser->setText(QLatin1Char(' ') + languageLine(s, 10));
    chkMinimize->setText(QLatin1Char(' ') + languageLine(s, 11));
    frameFileName->setTitle(languageLine(s, 12));
    Label8->setText(languageLine(s, 13));
    Label5->setText(languageLine(s, 14));
    chkFileCounter->setText(languageLine(s, 15));
    OKButton->setText(languageLine(s, 16));
    CancelButton->setText(languageLine(s, 17));
    cmdExport->setText(languageLine(s, 18));
    cmdImport->setText(languageLine(s, 19));
    Label2->setText(languageLine(s, 26));
    frmOutputOption->setTitle(languageLine(s, 27));
    chkUseFilter_Output->setText(languageLine(s, 28));
    rbtBeide->setText(languageLine(s, 29));
    rbtProtokoll->setText(languageLine(s, 30));
    rbtStatistik->setText(languageLine(s, 31));
    chkMerrinRegel->setText(languageLine(t.Version_2_1_0, 2));
    frm_AchsenAusgabe->setTitle(languageLine(t.Version_4_3_1, 2));
    ChkNeueEinstellung->setText(languageLine(t.Version_4_3_1, 3));
    rbt_MitAchsen->setText(languageLine(t.Version_4_3_1, 4));
    rbt_OhneAchsen->setText(languageLine(t.Version_4_3_1, 5));
    chkUseSchrottgrenzenTest->setText(languageLine(t.CheckingScrapLimit, 15));

    // All item texts first, so that a missing line leaves the built-in lists whole.
    QList<QStringList> items;
    for (const QList<NamePart>& list : namePartLists()) {
        QStringList texts;
        for (const NamePart& part : list) texts << languageLine(s, part.line);
        items << texts;
    }
    const QList<QComboBox*> nameLists{comboFileName1, comboFileName2, comboFileName3,
                                      comboFileName4, comboFileName5};
    for (qsizetype i = 0; i < nameLists.size(); ++i) {
        nameLists.at(i)->clear();
        nameLists.at(i)->addItems(items.at(i));
    }
}

void frm_Ausgabedatei_Setup::Form_Load() {
    using namespace core;
    labelMinTwips_ = platform::pixelsToTwips(Label_Verzeichnis->height());
    ApplyLanguageTexts(kForm, [this]() { applyLanguageTexts(); });
    driveText_ = DRIVE;
    if (!DIR.isEmpty() && platform::FolderExists(DIR)) setFolderLabel(DIR);

    setListPosition(comboFileName1, FileName1);
    setListPosition(comboFileName2, FileName2);
    setListPosition(comboFileName3, FileName3);
    setListPosition(comboFileName4, FileName4);
    setListPosition(comboFileName5, FileName5);
    setListPosition(comboSeperator, SEPERATOR);
    setCheckFromSetting(chkFileCounter, FileCounter);
    setOption(optSelectedFolder, SelectFolder);
    setOption(optUsePartProgramFolder, PartProgFolder);
    setOption(optUseDefaultFolder, DefaultFolder);
    setCheckFromSetting(chkUseHeaderData, HEADER);
    chkMerrinRegel->setChecked(MerrinRegel);
    chkUseSchrottgrenzenTest->setChecked(SchrottgrenzenTest);
    setCheckFromSetting(chkMultiLine, MultiLine);
    txtTolProzent->setText(TolProzent);
    setCheckFromSetting(chkMinimize, MINIMIZE);

    showOutputFilter();

    if (AlwaysOnTop == 1) WindowOnTop(this, true);

    setCheck(ChkNeueEinstellung, QString::number(intUseNeueEinstellung));
    setOption(rbt_MitAchsen, blnAusgabeMitAchsen);
    setOption(rbt_OhneAchsen, blnAusgabeOhneAchsen);
    setCheck(chkCurrentUser, QString::number(CurrentUser));

    folderOptionChosen();
}

int frm_Ausgabedatei_Setup::GetLabelHeight(const QString& text, int widthTwips) const {
    const int width = std::max(1, platform::twipsToPixels(widthTwips));
    const QRect measured =
        QFontMetrics(Label_Verzeichnis->font())
            .boundingRect(QRect(0, 0, width, std::numeric_limits<int>::max() / 2), Qt::TextWordWrap,
                          text);
    return labelHeightTwips(measured.height(), labelMinTwips_);
}

void frm_Ausgabedatei_Setup::setFolderLabel(const QString& folder) {
    Label_Verzeichnis->setText(folder);
    const int twips = GetLabelHeight(folder, platform::pixelsToTwips(Label_Verzeichnis->width()));
    Label_Verzeichnis->setFixedHeight(platform::twipsToPixels(twips));
}

void frm_Ausgabedatei_Setup::folderOptionChosen() {
    const bool enabled = !(optUsePartProgramFolder->isChecked() || optSelectedFolder->isChecked());
    Label_Verzeichnis->setEnabled(enabled);
    cmdBrowseFolder->setEnabled(enabled);
}

void frm_Ausgabedatei_Setup::chooseOutputOption() {
    const QString& option = core::OutputOption;
    if (option == QLatin1String("1")) {
        setOption(rbtBeide, true);
    } else if (option == QLatin1String("2") || option.isEmpty()) {
        setOption(rbtProtokoll, true);
    } else if (option == QLatin1String("3")) {
        setOption(rbtStatistik, true);
    } else {
        for (QRadioButton* b : {rbtBeide, rbtProtokoll, rbtStatistik}) setOption(b, false);
    }
}

void frm_Ausgabedatei_Setup::chkUseFilter_Output_Click() {
    const bool ticked = chkUseFilter_Output->isChecked();
    core::useOutputFilter = ticked;
    if (ticked) {
        chooseOutputOption();
    } else {
        core::OutputOption = QStringLiteral("2");
        setOption(rbtProtokoll, true);
    }
    // The options follow the box, so they can be chosen whenever it is ticked.
    for (QRadioButton* b : {rbtBeide, rbtProtokoll, rbtStatistik}) {
        b->setVisible(ticked);
        b->setEnabled(ticked);
    }
}

void frm_Ausgabedatei_Setup::showOutputFilter() {
    const bool on = core::useOutputFilter;
    chkUseFilter_Output->setChecked(on);
    if (on)
        chooseOutputOption();
    else
        setOption(rbtProtokoll, true);
    for (QRadioButton* b : {rbtBeide, rbtProtokoll, rbtStatistik}) {
        b->setVisible(on);
        b->setEnabled(on);
    }
}

void frm_Ausgabedatei_Setup::chkMerrinRegel_Click() {
    frm_AchsenAusgabe->setVisible(!chkMerrinRegel->isChecked());
}

void frm_Ausgabedatei_Setup::ChkNeueEinstellung_Click() {
    const bool ticked = ChkNeueEinstellung->isChecked();
    rbt_MitAchsen->setVisible(ticked);
    rbt_OhneAchsen->setVisible(ticked);
}

void frm_Ausgabedatei_Setup::cmdBrowseFolder_Click() {
    const QString chosen =
        core::BrowseForFolder(kBrowseTitle, core::DIR, this, true, QString(), true);
    if (!chosen.isEmpty()) setFolderLabel(chosen);
}

// The warning percentage as the evaluation reads it ("." or "," as the decimal separator
// under every locale; nothing means the default). A word would classify every run with a
// limit nobody chose, so only 0 to 100 is stored.
bool frm_Ausgabedatei_Setup::tolerancePercentageAccepted() {
    const QString text = txtTolProzent->text();
    if (text.trimmed().isEmpty()) return true;
    try {
        const double percent = platform::toDoubleAnyDecimalSeparator(text);
        if (percent >= 0 && percent <= 100) return true;
    } catch (const platform::ComError&) {
        // No number, or one beyond a double: refused below.
    }
    const QString hint =
        lineOrBuiltIn(core::LanguageStrings.frm_OutputFileSetup, kLineTolerancePercentage,
                      "Bitte geben Sie eine Zahl von 0 bis 100 ein.");
    platform::MessageBoxes::show(
        hint + QStringLiteral("\r\n\r\n") + Label2->text() + QStringLiteral(": ") + text,
        platform::mb::OKOnly + platform::mb::Exclamation, QString(), this);
    txtTolProzent->setFocus();
    txtTolProzent->selectAll();
    return false;
}

void frm_Ausgabedatei_Setup::OKButton_Click() {
    using namespace core;
    if (!tolerancePercentageAccepted()) return;
    DIR = Label_Verzeichnis->text();
    driveText_ = DriveDisplayName(DIR);

    HEADER = checkText(chkUseHeaderData);
    MerrinRegel = chkMerrinRegel->isChecked();
    blnAusgabeMitAchsen = rbt_MitAchsen->isChecked();
    blnAusgabeOhneAchsen = rbt_OhneAchsen->isChecked();
    intUseNeueEinstellung = static_cast<qint16>(checkValue(ChkNeueEinstellung));
    CurrentUser = static_cast<qint16>(checkValue(chkCurrentUser));
    RegistryBasis = registryBaseFor(CurrentUser);
    SchrottgrenzenTest = chkUseSchrottgrenzenTest->isChecked();
    if (mainWindowHook()) mainWindowHook()(HEADER != QLatin1String("0"), SchrottgrenzenTest);

    DRIVE = driveText_;
    PartProgFolder = optionText(optUsePartProgramFolder);
    FileName1 = QString::number(comboFileName1->currentIndex());
    FileName2 = QString::number(comboFileName2->currentIndex());
    FileName3 = QString::number(comboFileName3->currentIndex());
    FileName4 = QString::number(comboFileName4->currentIndex());
    FileName5 = QString::number(comboFileName5->currentIndex());
    SEPERATOR = QString::number(comboSeperator->currentIndex());
    FileCounter = checkText(chkFileCounter);
    SelectFolder = optionText(optSelectedFolder);
    DefaultFolder = optionText(optUseDefaultFolder);
    MultiLine = checkText(chkMultiLine);
    TolProzent = txtTolProzent->text();
    MINIMIZE = checkText(chkMinimize);

    useOutputFilter = chkUseFilter_Output->isChecked();
    OutputOption = useOutputFilter ? shownOutputOption() : QStringLiteral("2");

    RegSchreiben();
    unload();
}

void frm_Ausgabedatei_Setup::CancelButton_Click() { unload(); }

QString frm_Ausgabedatei_Setup::shownOutputOption() const {
    if (chkUseFilter_Output->isChecked()) {
        if (rbtBeide->isChecked()) return QStringLiteral("1");
        if (rbtProtokoll->isChecked()) return QStringLiteral("2");
        if (rbtStatistik->isChecked()) return QStringLiteral("3");
    }
    return core::OutputOption;
}

OutputSettingsItems frm_Ausgabedatei_Setup::itemsFromControls() const {
    OutputSettingsItems items;
    items.drive = driveText_;
    items.folder = Label_Verzeichnis->text();
    items.partProgFolder = optUsePartProgramFolder->isChecked();
    items.fileName = {comboFileName1->currentIndex(), comboFileName2->currentIndex(),
                      comboFileName3->currentIndex(), comboFileName4->currentIndex(),
                      comboFileName5->currentIndex()};
    items.separator = comboSeperator->currentIndex();
    items.header = checkValue(chkUseHeaderData);
    items.fileCounter = checkValue(chkFileCounter);
    items.selectFolder = optSelectedFolder->isChecked();
    items.multiLine = checkValue(chkMultiLine);
    items.defaultFolder = optUseDefaultFolder->isChecked();
    items.tolProzent = txtTolProzent->text();
    items.currentUser = chkCurrentUser->isChecked();
    items.minimize = checkValue(chkMinimize);
    items.scrapLimitCheck = checkValue(chkUseSchrottgrenzenTest);
    items.merrinRegel = checkValue(chkMerrinRegel);
    items.useOutputFilter = chkUseFilter_Output->isChecked();
    // The option shown, not the one stored: choosing an option changes no setting before OK,
    // and a file exported then would carry the old choice to the next station.
    items.outputOption = shownOutputOption();
    return items;
}

void frm_Ausgabedatei_Setup::cmdExport_Click() {
    platform::CommonDialog& dialog = OpenFileDialog();
    dialog.CancelError = true;
    dialog.FileName = kOutputSettingsDefaultName;
    dialog.DefaultExt = kOutputSettingsExtension;
    dialog.Filter = kOutputSettingsFilter;
    try {
        dialog.ShowSave();
    } catch (const platform::ComError& e) {
        if (e.number() == kCancelError) return;
        core::ReportError(e, kForm, QStringLiteral("cmdExport_Click"), 10);
        return;
    }
    const QString path = dialog.FileName;
    if (path.isEmpty()) return;

    core::DIR = Label_Verzeichnis->text();
    driveText_ = core::DriveDisplayName(core::DIR);
    try {
        writeOutputSettingsFile(path, itemsFromControls());
    } catch (const std::exception& e) {
        // The old file, if any, is left as it was.
        core::ReportError(e, kForm, QStringLiteral("cmdExport_Click"), 30);
    }
}

void frm_Ausgabedatei_Setup::cmdImport_Click() {
    platform::CommonDialog& dialog = OpenFileDialog();
    dialog.CancelError = true;
    dialog.FileName.clear();
    dialog.DefaultExt = kOutputSettingsExtension;
    dialog.Filter = kOutputSettingsFilter;
    dialog.Flags |= platform::CommonDialog::HideReadOnly;
    try {
        dialog.ShowOpen();
    } catch (const platform::ComError& e) {
        if (e.number() == kCancelError) return;
        core::ReportError(e, kForm, QStringLiteral("cmdImport_Click"), 10);
        return;
    }
    const QString path = dialog.FileName;
    if (path.isEmpty()) return;

    QStringList items;
    QString problem;
    try {
        items = readOutputSettingsFile(path);
        problem = outputSettingsProblem(items);
    } catch (const platform::ComError& e) {
        // An unreadable file is refused like a malformed one.
        problem = e.description();
    } catch (const std::exception& e) {
        problem = QString::fromLocal8Bit(e.what());
    }
    if (problem.isEmpty() && items.size() < kOutputSettingsCheckedItems)
        problem = QStringLiteral("The file cannot be read.");
    if (!problem.isEmpty()) {
        const QString crlf = QStringLiteral("\r\n");
        platform::MessageBoxes::show(
            messageLine(2, "The file is not a valid settings file:") + crlf + crlf +
                QLatin1Char('<') + path + QLatin1Char('>') + crlf + crlf +
                messageLine(3, "Nothing was imported. Please choose another file.") + crlf + crlf +
                problem,
            platform::mb::OKOnly + platform::mb::Information, QString(), this);
        return;
    }
    applyItems(items);
}

void frm_Ausgabedatei_Setup::applyItems(const QStringList& items) {
    auto item = [&items](int number) -> std::optional<QString> {
        if (number > items.size()) return std::nullopt;
        return items.at(number - 1);
    };

    driveText_ = *item(1);
    core::DIR = *item(2);
    setFolderLabel(core::DIR);

    setOption(optUsePartProgramFolder, *item(3));
    setOption(optSelectedFolder, *item(12));
    setOption(optUseDefaultFolder, *item(14));

    const QList<QComboBox*> lists{comboFileName1, comboFileName2, comboFileName3,
                                  comboFileName4, comboFileName5, comboSeperator};
    for (qsizetype i = 0; i < lists.size(); ++i)
        setListPosition(lists.at(i), *item(4 + static_cast<int>(i)));

    setCheck(chkUseHeaderData, *item(10));
    setCheck(chkFileCounter, *item(11));
    setCheck(chkMultiLine, *item(13));
    setCheck(chkMinimize, *item(17));
    setCheck(chkUseSchrottgrenzenTest, *item(18));
    {
        const std::optional<qint16> merrin = integerOf(*item(19));
        setCheck(chkMerrinRegel, merrin ? QString::number(*merrin) : QStringLiteral("0"));
    }

    txtTolProzent->setText(*item(15));
    chkCurrentUser->setChecked(item(16)->toUpper() == QLatin1String("TRUE"));

    if (const std::optional<QString> filter = item(20))
        if (const std::optional<bool> on = booleanOf(*filter)) core::useOutputFilter = *on;
    if (const std::optional<QString> option = item(21)) core::OutputOption = *option;
    showOutputFilter();
}

void frm_Ausgabedatei_Setup::unload() { core::unloadOnce(this, unloading_, loaded_); }

void frm_Ausgabedatei_Setup::closeEvent(QCloseEvent* event) {
    // The close box ends the same way as Cancel.
    if (!unloading_) CancelButton_Click();
    event->accept();
}

void frm_Ausgabedatei_Setup::reject() { close(); }

void frm_Ausgabedatei_Setup::keyPressEvent(QKeyEvent* event) {
    if (!core::HandleHelpKey(this, event)) QDialog::keyPressEvent(event);
}

bool frm_Ausgabedatei_Setup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        core::HandleHelpKey(this, static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

}  // namespace resultfiles
