/*
 * The batch-file window, built once and shown modeless, whose only state is its widgets: the radio
 * buttons, the filter box and the three path labels. The constructor lays out the controls and
 * sets their start state, and Form_Load then puts the language file's captions over the built-in
 * German ones. The three file choices share CommonDialog1 and write the chosen path into their
 * label. Creating reads the widgets through options(), refuses missing or untransportable paths,
 * asks for the script's name, writes it and closes. Every way out goes through CloseBatchFileForm,
 * which shows the main window and runs the close callback.
 */
#include "excelreport/frm_BatchFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/DialogSupport.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "core/WindowOnTop.h"
#include "platform/ComError.h"
#include "platform/MessageBoxes.h"

namespace excelreport {

namespace {

const QString kForm = QStringLiteral("frm_BatchFile");
// The ComError number taken as the operator's cancel of a file dialog, since CancelError is set
// before each one; it ends the choice without a message.
constexpr long kCancelled = 32755;
// The window's language line refusing a path that start options cannot carry.
constexpr int kLineUntrimmablePath = 24;

using core::named;

}  // namespace

// A QPointer turns null once the window is deleted, so isLoaded then reports false and instance()
// builds a new window.
QPointer<frm_BatchFile> frm_BatchFile::loaded_;

frm_BatchFile* frm_BatchFile::instance() {
    // Returns the window in loaded_, or creates one through the lambda when there is none;
    // Form_Load is handed over for that new window.
    return core::loadedInstance(
        loaded_, [] { return new frm_BatchFile; }, &frm_BatchFile::Form_Load);
}

bool frm_BatchFile::isLoaded() { return !loaded_.isNull(); }

void frm_BatchFile::showModeless(std::function<void()> onClosed) {
    frm_BatchFile* window = instance();
    // An empty callback leaves an earlier one in place, so showing the window again does not drop
    // the caller's close action.
    if (onClosed) window->onClosed_ = std::move(onClosed);
    core::BringUp(window);
}

frm_BatchFile::frm_BatchFile() : QDialog(nullptr) {
    setObjectName(kForm);
    setModal(false);
    // The German texts here stay only when no language file is loaded, because SetBatchFileTexts
    // returns early then.
    setWindowTitle(QStringLiteral("Batch Datei erzeugen"));

    frXls1 = named(new QGroupBox(QStringLiteral("Excel Tabelle 1"), this), "frXls1");
    frXls2 = named(new QGroupBox(QStringLiteral("Excel Tabelle 2"), this), "frXls2");
    frCfg = named(new QGroupBox(QStringLiteral("Konfigurationsdatei"), this), "frCfg");
    lblTabelle1 = named(new QLabel(frXls1), "lblTabelle1");
    lblTabelle2 = named(new QLabel(frXls2), "lblTabelle2");
    lblKonfig = named(new QLabel(frCfg), "lblKonfig");
    // File names as they stand, never as markup.
    for (QLabel* l : {lblTabelle1, lblTabelle2, lblKonfig}) l->setTextFormat(Qt::PlainText);
    cmdSelectTabelle1 =
        named(new QPushButton(QStringLiteral("Tabelle wählen"), frXls1), "cmdSelectTabelle1");
    cmdSelectTabelle2 =
        named(new QPushButton(QStringLiteral("Tabelle wählen"), frXls2), "cmdSelectTabelle2");
    cmdSelectKonfig =
        named(new QPushButton(QStringLiteral("Datei wählen"), frCfg), "cmdSelectKonfig");
    // Each frame with its path label and choice button, so the three path rows are built alike;
    // the label's stretch factor of 1 gives it the extra width.
    const std::array<std::pair<QGroupBox*, std::pair<QLabel*, QPushButton*>>, 3> pathFrames{{
        {frXls1, {lblTabelle1, cmdSelectTabelle1}},
        {frXls2, {lblTabelle2, cmdSelectTabelle2}},
        {frCfg, {lblKonfig, cmdSelectKonfig}},
    }};
    for (const auto& [frame, parts] : pathFrames) {
        parts.first->setMinimumWidth(360);
        parts.first->setFrameShape(QFrame::Panel);
        parts.first->setFrameShadow(QFrame::Sunken);
        auto* row = new QHBoxLayout(frame);
        row->addWidget(parts.first, 1);
        row->addWidget(parts.second);
    }

    Frame3 = named(new QGroupBox(QStringLiteral("Startoptionen"), this), "Frame3");
    Frame4 = named(new QGroupBox(QStringLiteral("Merkmalsauswahl"), Frame3), "Frame4");
    Frame5 = named(new QGroupBox(QStringLiteral("Werte"), Frame3), "Frame5");
    frmLesenVonAusgabeAn =
        named(new QGroupBox(QStringLiteral("Merkmale von - Ausgabe an, ausgeben ...."), Frame3),
              "frmLesenVonAusgabeAn");
    const std::array<const char*, 3> option1Texts{"Alle Merkmale ausgeben (/a)",
                                                  "Nur markierte Merkmale ausgeben (/m) ",
                                                  "Online und markierte Merkmale ausgeben (/o) "};
    const std::array<const char*, 3> option2Texts{
        "Komplettbericht", "Bericht mit Korrekturwerte",
        "Komplettbericht + Bericht mit Korrekturwerte (erzeugt 2 Tabellen)"};
    auto* column4 = new QVBoxLayout(Frame4);
    auto* column5 = new QVBoxLayout(Frame5);
    for (int i = 0; i < 3; ++i) {
        Option1[i] = new QRadioButton(QString::fromUtf8(option1Texts[i]), Frame4);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        column4->addWidget(Option1[i]);
        Option2[i] = new QRadioButton(QString::fromUtf8(option2Texts[i]), Frame5);
        Option2[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
        column5->addWidget(Option2[i]);
        // Only the button turned on acts; the one turned off in the same exclusive group also
        // emits toggled, with false.
        connect(Option2[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) Option2_Click(i);
        });
    }
    chkUseFilter_Batch =
        named(new QCheckBox(QStringLiteral("Filter verwenden"), frmLesenVonAusgabeAn),
              "chkUseFilter_Batch");
    rbtBeide =
        named(new QRadioButton(QStringLiteral("Beide..."), frmLesenVonAusgabeAn), "rbtBeide");
    rbtProtokoll = named(new QRadioButton(QStringLiteral("Protokoll..."), frmLesenVonAusgabeAn),
                         "rbtProtokoll");
    rbtStatistik = named(new QRadioButton(QStringLiteral("Statistik..."), frmLesenVonAusgabeAn),
                         "rbtStatistik");
    auto* filterColumn = new QVBoxLayout(frmLesenVonAusgabeAn);
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkUseFilter_Batch, rbtBeide, rbtProtokoll, rbtStatistik})
        filterColumn->addWidget(w);
    connect(chkUseFilter_Batch, &QCheckBox::toggled, this,
            &frm_BatchFile::chkUseFilter_Batch_Click);
    // The report kinds, whose texts are the longest, get a row of their own, so that the
    // window stays narrow in every language.
    auto* options = new QGridLayout(Frame3);
    options->addWidget(Frame4, 0, 0);
    options->addWidget(frmLesenVonAusgabeAn, 0, 1);
    options->addWidget(Frame5, 1, 0, 1, 2);

    cmdCreateBatchFile =
        named(new QPushButton(QStringLiteral("Batchdatei erzeugen"), this), "cmdCreateBatchFile");
    cmdCancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), "cmdCancel");
    // No button becomes the default on focus, so Enter neither opens a file dialog nor writes the
    // script.
    for (QPushButton* b :
         {cmdSelectTabelle1, cmdSelectTabelle2, cmdSelectKonfig, cmdCancel, cmdCreateBatchFile})
        b->setAutoDefault(false);
    connect(cmdSelectTabelle1, &QPushButton::clicked, this,
            &frm_BatchFile::cmdSelectTabelle1_Click);
    connect(cmdSelectTabelle2, &QPushButton::clicked, this,
            &frm_BatchFile::cmdSelectTabelle2_Click);
    connect(cmdSelectKonfig, &QPushButton::clicked, this, &frm_BatchFile::cmdSelectKonfig_Click);
    connect(cmdCreateBatchFile, &QPushButton::clicked, this,
            &frm_BatchFile::cmdCreateBatchFile_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_BatchFile::cmdCancel_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCreateBatchFile);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frXls1);
    layout->addWidget(frXls2);
    layout->addWidget(frCfg);
    layout->addWidget(Frame3);
    layout->addLayout(buttons);

    // The state of a new window: event mode with marked characteristics, complete report,
    // no filter, the second form not in use.
    Option1[2]->setChecked(true);
    // The Option2 signal is already connected, so this runs Option2_Click(0) as well.
    Option2[0]->setChecked(true);
    rbtBeide->setChecked(true);
    chkUseFilter_Batch->setChecked(false);
    // Called by hand: setChecked(false) on a box that is already unchecked emits no toggled, and
    // the three filter buttons would otherwise stay visible.
    chkUseFilter_Batch_Click();
    lblTabelle2->setEnabled(false);
    cmdSelectTabelle2->setEnabled(false);
    // The file dialogs open with this window as their parent.
    CommonDialog1.parent = this;
}

frm_BatchFile::~frm_BatchFile() = default;

void frm_BatchFile::Form_Load() {
    SetBatchFileTexts();
    // Only the value 1 keeps the window above others.
    if (core::AlwaysOnTop == 1) core::WindowOnTop(this, true);
}

void frm_BatchFile::SetBatchFileTexts() {
    if (!core::blnLanguageLoaded) return;
    core::ApplyLanguageTexts(kForm, [this]() {
        const QStringList& s = core::LanguageStrings.frm_BatchFileEditor;
        setWindowTitle(core::languageLine(s, 2));
        frXls1->setTitle(core::languageLine(s, 3));
        frXls2->setTitle(core::languageLine(s, 4));
        frCfg->setTitle(core::languageLine(s, 5));
        Frame3->setTitle(core::languageLine(s, 6));
        Frame4->setTitle(core::languageLine(s, 7));
        Frame5->setTitle(core::languageLine(s, 8));
        cmdCancel->setText(core::languageLine(s, 9));
        cmdCreateBatchFile->setText(core::languageLine(s, 10));
        cmdSelectTabelle1->setText(core::languageLine(s, 11));
        cmdSelectTabelle2->setText(core::languageLine(s, 11));
        cmdSelectKonfig->setText(core::languageLine(s, 12));
        for (int i = 0; i < 3; ++i) {
            Option1[i]->setText(core::languageLine(s, 13 + i));
            Option2[i]->setText(core::languageLine(s, 16 + i));
        }
        frmLesenVonAusgabeAn->setTitle(core::languageLine(s, 19));
        chkUseFilter_Batch->setText(core::languageLine(s, 20));
        rbtBeide->setText(core::languageLine(s, 21));
        rbtProtokoll->setText(core::languageLine(s, 22));
        rbtStatistik->setText(core::languageLine(s, 23));
    });
}

void frm_BatchFile::Option2_Click(int index) {
    // A second path chosen earlier stays in its label; it is only not used.
    const bool both = index == 2;
    lblTabelle2->setEnabled(both);
    cmdSelectTabelle2->setEnabled(both);
}

// The filter buttons are shown only while filtering is on; options() reads them only then as well.
void frm_BatchFile::chkUseFilter_Batch_Click() {
    const bool on = chkUseFilter_Batch->isChecked();
    rbtBeide->setVisible(on);
    rbtProtokoll->setVisible(on);
    rbtStatistik->setVisible(on);
}

// Example: "12.0" gives the filter for .xls, .xlsx and .xlsm, while "7.0" matches neither list and
// gives an empty text, so selectForm leaves the dialog's filter untouched.
QString frm_BatchFile::ExcelFormFilter(const QString& excelVersion) {
    static const QStringList binaryOnly{"8.0", "9.0", "10.0", "11.0", "andere"};
    static const QStringList withXml{"12.0", "14.0", "15.0", "16.0"};
    if (binaryOnly.contains(excelVersion)) return QStringLiteral("Excel Workbook (*.xls)|*.xls|");
    if (withXml.contains(excelVersion))
        return QStringLiteral("Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*");
    return QString();
}

// Serves both form buttons; errors are reported under one procedure name. The file name is cleared
// so the dialog does not open on the last choice.
void frm_BatchFile::selectForm(QLabel* label) {
    CommonDialog1.DialogTitle = QStringLiteral("Select Excel file");
    CommonDialog1.CancelError = true;
    CommonDialog1.FileName.clear();
    const QString filter = ExcelFormFilter(core::ExcelVersion);
    if (!filter.isEmpty()) CommonDialog1.Filter = filter;
    try {
        CommonDialog1.ShowOpen();
    } catch (const platform::ComError& e) {
        // A cancel keeps the label's earlier path.
        if (e.number() == kCancelled) return;
        core::ReportError(e, kForm, QStringLiteral("cmdSelectTabelle_Click"), 0,
                          core::ErrorBox::CriticalSystemModal);
        return;
    }
    label->setText(CommonDialog1.FileName);
}

void frm_BatchFile::cmdSelectTabelle1_Click() { selectForm(lblTabelle1); }

void frm_BatchFile::cmdSelectTabelle2_Click() { selectForm(lblTabelle2); }

// Same pattern as selectForm, with a fixed .cfg filter.
void frm_BatchFile::cmdSelectKonfig_Click() {
    CommonDialog1.DialogTitle = QStringLiteral("Select config file");
    CommonDialog1.Filter = QStringLiteral("Config file (*.cfg)|*.cfg|");
    CommonDialog1.CancelError = true;
    CommonDialog1.FileName.clear();
    try {
        CommonDialog1.ShowOpen();
    } catch (const platform::ComError& e) {
        if (e.number() == kCancelled) return;
        core::ReportError(e, kForm, QStringLiteral("cmdSelectKonfig_Click"), 0,
                          core::ErrorBox::CriticalSystemModal);
        return;
    }
    lblKonfig->setText(CommonDialog1.FileName);
}

// The first checked button wins, and the last choice is the fallback: when neither Option1[0] nor
// Option1[1] is checked the mode is Online. With filtering off, filter keeps its BatchOptions
// default. Paths are taken from the labels as shown, untrimmed.
BatchOptions frm_BatchFile::options() const {
    BatchOptions o;
    o.mode = Option1[0]->isChecked()   ? BatchMode::All
             : Option1[1]->isChecked() ? BatchMode::Marked
                                       : BatchMode::Online;
    o.selection = Option2[0]->isChecked()   ? BatchSelection::All
                  : Option2[1]->isChecked() ? BatchSelection::OutOfTolerance
                                            : BatchSelection::Both;
    o.firstForm = lblTabelle1->text();
    o.secondForm = lblTabelle2->text();
    o.description = lblKonfig->text();
    if (chkUseFilter_Batch->isChecked())
        o.filter = rbtBeide->isChecked()       ? BatchFilter::Both
                   : rbtProtokoll->isChecked() ? BatchFilter::Report
                                               : BatchFilter::Statistics;
    return o;
}

bool frm_BatchFile::cmdCreateBatchFile_Click() {
    auto needed = [](const QString& what) {
        platform::MessageBoxes::show(what + QStringLiteral(" is needed."),
                                     platform::mb::Exclamation);
        return false;
    };
    auto caption = [](const QGroupBox* frame) {
        return QLatin1Char('<') + frame->title() + QLatin1Char('>');
    };
    const BatchOptions chosen = options();
    // Only the description path is trimmed before the test; a form path counts as missing only
    // when its label is fully empty.
    if (chosen.description.trimmed().isEmpty()) return needed(caption(frCfg));
    // Example: the two-table report with only the first form chosen shows "<Excel Tabelle 1> and
    // <Excel Tabelle 2> is needed.", using the frame titles, so the message follows the loaded
    // language.
    if (chosen.selection == BatchSelection::Both) {
        if (chosen.firstForm.isEmpty() || chosen.secondForm.isEmpty())
            return needed(caption(frXls1) + QStringLiteral(" and ") + caption(frXls2));
    } else if (chosen.firstForm.isEmpty()) {
        return needed(caption(frXls1));
    }

    // The program trims its start options: a script naming such a path would start the
    // program on another file, or on none.
    const QString changed = PathTheProgramWouldChange(chosen);
    if (!changed.isEmpty()) {
        // In the window's language, as its captions; the built-in text is the design's.
        const QStringList& texts = core::LanguageStrings.frm_BatchFileEditor;
        // The language line is read only when it exists, so a short language file falls back to
        // the built-in text instead of reading past its end.
        const QString refusal =
            core::blnLanguageLoaded && kLineUntrimmablePath < texts.size()
                ? texts.at(kLineUntrimmablePath)
                : QStringLiteral(
                      "Das Programm entfernt Leerzeichen, Tabulatoren und "
                      "Zeilenumbrüche am Anfang und Ende seiner Startoptionen, daher "
                      "kann eine Batchdatei diesen Pfad nicht nennen. Bitte benennen "
                      "Sie die Datei oder ihren Ordner um:");
        platform::MessageBoxes::show(
            refusal + QStringLiteral("\r\n\r\n\"") + changed + QLatin1Char('"'),
            platform::mb::Exclamation);
        return false;
    }

    // The script text is built before asking for its name, from the program's folder and
    // executable file name.
    const QStringList lines =
        BatchFileLines(chosen, BatchProgramFile(core::programFolder(), core::executableFileName()));
    const QString proposal = ProposedBatchFileName(chosen.firstForm);
    // Example: a proposal of "D:/forms/part.bat" has its last slash at index 8, so the folder is
    // "D:/forms/". A proposal without any slash starts the dialog in "/".
    const qsizetype slash = proposal.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral("/") : proposal.left(slash + 1);

    CommonDialog1.DialogTitle = QStringLiteral("Save batch file");
    CommonDialog1.CancelError = true;
    CommonDialog1.Filter = QStringLiteral("Batch file(*.bat)|*.bat|");
    CommonDialog1.DefaultExt = QStringLiteral("bat");
    CommonDialog1.FileName = folder + GetFileNameFromPath(proposal);
    // The step reached so far (50 dialog, 60 name, 70 write) goes into the error report.
    int line = 50;
    try {
        CommonDialog1.ShowSave();
        line = 60;
        const QString target = CommonDialog1.FileName;
        // An empty name writes nothing and leaves the window open.
        if (target.isEmpty()) return false;
        line = 70;
        WriteBatchFile(target, lines);
    } catch (const platform::ComError& e) {
        if (e.number() == kCancelled) return false;
        // A script that could not be written is said, not passed over: the operator would
        // otherwise take the old or missing file for the new one.
        core::ReportError(e, kForm, QStringLiteral("cmdCreateBatchFile_Click"), line,
                          core::ErrorBox::CriticalSystemModal);
        return false;
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("cmdCreateBatchFile_Click"), line,
                          core::ErrorBox::CriticalSystemModal);
        return false;
    }
    // The window closes only after a successful write.
    CloseBatchFileForm();
    return true;
}

void frm_BatchFile::cmdCancel_Click() { CloseBatchFileForm(); }

void frm_BatchFile::CloseBatchFileForm() {
    // core::unloadOnce decides, with closing_ and loaded_, whether this call does the closing.
    // When it does not, the function stops here, so the main window and the callback run once even
    // when Cancel and the close event both arrive.
    if (!core::unloadOnce(this, closing_, loaded_)) return;
    core::ShowMainWindow();
    if (onClosed_) onClosed_();
}

void frm_BatchFile::closeEvent(QCloseEvent* event) {
    CloseBatchFileForm();
    // Accepted after CloseBatchFileForm has run, so the close always goes through that one path.
    event->accept();
}

// Escape goes through close(), and so through closeEvent, instead of QDialog's own reject.
void frm_BatchFile::reject() { close(); }

void frm_BatchFile::keyPressEvent(QKeyEvent* event) {
    // The help key is handled here first; every other key goes to QDialog's normal handling.
    if (!core::HandleHelpKey(this, event)) QDialog::keyPressEvent(event);
}

}  // namespace excelreport
