// The toolbar buttons, the menu items, F1 and the two file dialogs of the main window, and
// the start option Q.

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "MainWindowTestSupport.h"
#include "core/AppInfo.h"
#include "core/UploadFiles.h"
#include "excelreport/ReportDescriptionFile.h"
#include "excelreport/frm_BatchFile.h"
#include "excelreport/frm_SavePartProgram.h"
#include "mainwindow/NeighbourWindows.h"
#include "platform/CommonDialog.h"
#include "platform/FlexGrid.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "resultfiles/FileNaming.h"
#include "resultfiles/frm_ASCII_Setup.h"
#include "resultfiles/frm_Ausgabedatei_Setup.h"
#include "resultfiles/frm_Kopfdaten.h"
#include "scraplimits/frm_AnzeigeSchrottgrenzenUeberschritten.h"
#include "scraplimits/frm_Schrottgrenzen.h"

namespace {

using mwtest::MainWindowRun;

// Drives the main window through its toolbar buttons, menu items, key handler and file dialogs,
// and checks what reaches the report writers, the neighbour-window openers, the settings file, the
// registry and the message boxes. The fixture installs a shell-open handler that only collects
// targets. It resets the dialog script and the neighbour windows before and after each test, so a
// scripted answer or a registered opener never carries into the next test. RecordingWriters is the
// OutputWriters the window is given: each call appends a tag to calls, and its flags decide what
// the import and the report return. StartOptionQ builds the window itself so that the writers are
// attached before Form_Load runs option Q.
const QString kExampleKField = QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.dfq");

// Records what the main window asks of the report side.
class RecordingWriters : public mainwindow::OutputWriters {
  public:
    // One tag per call, in call order; tests compare the whole list, so an extra or reordered call
    // fails them.
    QStringList calls;
    // Return value of importReportDescription; when false, importProblem is also passed on as the
    // description problem.
    bool importResult = true;
    QString importProblem;  // what a refused import says is wrong
    // Returned by writeExcelReport; the option Q tests turn it off to check the exit status of a
    // report that was not written.
    bool reportResult = true;
    // Filled from selection at each report call, so a test sees which rows were marked at the
    // moment of writing rather than afterwards.
    QList<int> selectedWhenWriting;
    std::function<QList<int>()> selection;

    bool writeAscii() override {
        calls << QStringLiteral("ascii");
        return true;
    }
    std::function<void()> onImport;  // what the import writes besides the settings
    std::function<void()> onReport;
    // Runs onImport before setting the problem text, so a hook can rewrite files that the window
    // reads after the import; a successful import sets an empty problem.
    bool importReportDescription(const QString& file) override {
        calls << QStringLiteral("description:") + file;
        if (onImport) onImport();
        excelreport::setDescriptionProblem(importResult ? QString() : importProblem);
        return importResult;
    }
    // The tag joins the path and the flag as text, so false becomes 0, as in
    // "report:/forms/R.xlsx:0".
    bool writeExcelReport(const QString& templatePath, bool outOfTolerance) override {
        calls << QStringLiteral("report:%1:%2").arg(templatePath).arg(outOfTolerance);
        if (selection) selectedWhenWriting = selection();
        if (onReport) onReport();
        return reportResult;
    }
    bool checkScrapLimits() override {
        calls << QStringLiteral("scrap");
        return true;
    }
};

// An opener of another subsystem's window that records its use and can be closed.
struct FakeWindow {
    // Counts calls to the opener, so a test can check that a click reached it or, without a host,
    // that it did not.
    int opened = 0;
    // The close callback handed over on the latest open; tests call it to play the neighbour
    // window closing.
    std::function<void()> onClosed;
    // The lambda captures this, so the FakeWindow must outlive every use of the registered
    // windows; TearDown clears the registration.
    mainwindow::NeighbourWindows::Opener opener() {
        return [this](std::function<void()> closed) {
            ++opened;
            onClosed = std::move(closed);
            return true;
        };
    }
};

class ToolbarAndMenus : public MainWindowRun {
  protected:
    // Clears dialog records and script, the registered neighbour windows and the read-only flag;
    // the shell handler collects each target in opened and reports success without opening
    // anything.
    void SetUp() override {
        MainWindowRun::SetUp();
        platform::CommonDialog::reset();
        mainwindow::setNeighbourWindows({});
        platform::SetShellOpenHandler([this](const QString& target) {
            opened << target;
            return true;
        });
        core::blnFormularReadOnly = false;
    }
    void TearDown() override {
        // Detaches the writers before the base teardown so the window keeps no pointer to this
        // fixture's member; window is null when a test never loaded it.
        if (window) window->setOutputWriters(nullptr);
        mainwindow::setNeighbourWindows({});
        platform::SetShellOpenHandler({});
        platform::CommonDialog::reset();
        MainWindowRun::TearDown();
    }

    // Loads the window on the host's example program and reads it.
    void loadAndRead() {
        startHost();
        load();
        window->setOutputWriters(&writers);
        // Button 2 reads the values; the host's example program yields four entries, which every
        // caller relies on.
        window->Toolbar1_ButtonClick(2);
        ASSERT_EQ(window->lst_MM_ID->count(), 4);
    }
    QString iniValue(const QString& section, const QString& key) const {
        return platform::IniFile(dataFolder() + "/mensarix.ini").read(section, key, "<none>");
    }

    RecordingWriters writers;
    QStringList opened;  // what the desktop was asked to open
};

TEST_F(ToolbarAndMenus, ButtonsWithoutACommandLeaveAnEventModeRunAlone) {
    startHost();
    load();
    // Button 1 turns event mode on, which the loop below must find unchanged.
    window->Toolbar1_ButtonClick(1);
    ASSERT_TRUE(window->eventMode().isOn());
    // Buttons 4, 8 and 9 must leave event mode on, both in the window and in the acquisition flag,
    // with no box, dialog or dispatch.
    for (int button : {4, 8, 9}) {
        window->Toolbar1_ButtonClick(button);
        EXPECT_TRUE(window->eventMode().isOn()) << button;
        EXPECT_TRUE(acquisition::blnEventModus) << button;
    }
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_TRUE(platform::CommonDialog::records().isEmpty());
    EXPECT_TRUE(dispatches().isEmpty());
}

TEST_F(ToolbarAndMenus, TheExcelButtonNeedsAFilledListAndASelection) {
    startHost();
    load();
    window->setOutputWriters(&writers);
    // The first click comes before reading, with an empty list, and gives message 23; after
    // reading and cmdMarkDelete_Click the second click gives message 24.
    window->Toolbar1_ButtonClick(6);
    window->Toolbar1_ButtonClick(2);
    window->cmdMarkDelete_Click();
    window->Toolbar1_ButtonClick(6);
    EXPECT_EQ(boxTexts(), QStringList({boxText(23), boxText(24)}));
    // Both refusals are information boxes, and neither opens the file dialog nor calls the
    // writers.
    for (const auto& r : platform::MessageBoxes::records())
        EXPECT_EQ(r.icon, platform::MsgIcon::Information);
    EXPECT_TRUE(platform::CommonDialog::records().isEmpty());
    EXPECT_TRUE(writers.calls.isEmpty());
}

TEST_F(ToolbarAndMenus, TheExcelFormFilterFollowsExcelsVersion) {
    loadAndRead();
    window->cmdMarkAll_Click();
    // A filter set on the dialog beforehand; versions the window does not map leave it in place.
    const QString previous = QStringLiteral("Earlier (*.abc)|*.abc");
    // 16.0 and 12.0 get the filter with xlsx and xlsm, 11.0 and other text such as "andere" the
    // xls-only one, while "no Excel" and 13.0 keep the previous filter.
    const struct {
        const char* version;
        QString filter;
    } cases[] = {
        {"16.0", "Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*"},
        {"12.0", "Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*"},
        {"11.0", "Excel Workbook (*.xls)|*.xls|"},
        {"andere", "Excel Workbook (*.xls)|*.xls|"},
        {"no Excel", previous},
        {"13.0", previous},
    };
    for (const auto& c : cases) {
        platform::CommonDialog::reset();
        // Each case cancels its dialog, so the writers never run and only the dialog record is
        // checked.
        platform::CommonDialog::setScript({QStringLiteral("CANCEL")});
        window->CommonDialog1.Filter = previous;
        core::ExcelVersion = QString::fromLatin1(c.version);
        window->Toolbar1_ButtonClick(6);
        const auto records = platform::CommonDialog::records();
        ASSERT_EQ(records.size(), 1) << c.version;
        EXPECT_EQ(records[0].filter, c.filter) << c.version;
        // The filter index is 1 whatever the filter.
        EXPECT_EQ(records[0].filterIndex, 1);
    }
    EXPECT_TRUE(writers.calls.isEmpty());
}

TEST_F(ToolbarAndMenus, TheChosenFormIsRememberedAndGoesToTheReportWriter) {
    loadAndRead();
    window->cmdMarkAll_Click();
    // A known start folder shows where the dialog opens and whether a cancel leaves the folder
    // alone.
    core::LastUsedFolder = QStringLiteral("/start/");
    const QString form = tmp_->filePath(QStringLiteral("forms/Report.xlsx"));
    const QString folder = tmp_->filePath(QStringLiteral("forms/"));

    // Cancelled: nothing stored, nothing written.
    platform::CommonDialog::setScript(
        {QStringLiteral("CANCEL"), form, QStringLiteral("READONLY:") + form});
    window->Toolbar1_ButtonClick(6);
    EXPECT_EQ(core::LastUsedFolder, "/start/");
    EXPECT_TRUE(writers.calls.isEmpty());

    // The second scripted answer picks the form: the dialog opened in the old folder, the form's
    // folder with its trailing slash is now in memory and in ProgSettings, and the report gets the
    // form with 0 for outOfTolerance.
    window->Toolbar1_ButtonClick(6);
    EXPECT_EQ(platform::CommonDialog::records().at(1).initDir, "/start/");
    EXPECT_EQ(core::LastUsedFolder, folder);
    EXPECT_EQ(iniValue("ProgSettings", "LastUsedFolder"), folder);
    EXPECT_FALSE(core::blnFormularReadOnly);
    EXPECT_EQ(writers.calls, QStringList({"report:" + form + ":0"}));

    // The third answer carries the READONLY: prefix, which sets blnFormularReadOnly; the dialog
    // now opens in the folder stored by the previous choice.
    window->Toolbar1_ButtonClick(6);
    EXPECT_EQ(platform::CommonDialog::records().at(2).initDir, folder);
    EXPECT_TRUE(core::blnFormularReadOnly);
    EXPECT_EQ(writers.calls.size(), 2);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(ToolbarAndMenus, InRegistryModeTheFolderIsStoredInTheRegistry) {
    loadAndRead();
    window->cmdMarkAll_Click();
    // CurrentUser 1 stores the folder in the registry instead of the settings file.
    core::CurrentUser = 1;
    const QString form = tmp_->filePath(QStringLiteral("Report.xlsm"));
    platform::CommonDialog::setScript({form});
    window->Toolbar1_ButtonClick(6);
    // The stored value is the form's directory with a trailing slash.
    EXPECT_EQ(core::shell().RegReadText(core::kRegistryLastUsedFolderPath), tmp_->path() + "/");
    EXPECT_EQ(writers.calls.size(), 1);
}

// The chosen form's folder that cannot be stored (a damaged registry hive, a folder whose
// name holds a line break that the settings file cannot keep) is reported, and the report
// is written all the same; nothing stops the program.
TEST_F(ToolbarAndMenus, AFolderThatCannotBeStoredIsReportedAndTheReportStillWritten) {
    loadAndRead();
    window->cmdMarkAll_Click();
    const struct {
        const char* what;
        qint16 mode;
        QString form;
    } cases[] = {
        {"damaged registry", 1, tmp_->filePath(QStringLiteral("Report.xlsm"))},
        {"line break in the folder", 0, tmp_->filePath(QStringLiteral("a\nb/Report.xlsx"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode 1 stores through the registry, mode 0 through the settings file.
        core::CurrentUser = c.mode;
        core::LastUsedFolder = QStringLiteral("/start/");
        const QString hive = tmp_->filePath(QStringLiteral("registry/HKEY_CURRENT_USER.reg"));
        // A hive with a malformed line makes the registry store fail.
        if (c.mode == 1) testsupport::writeBytes(hive, "[SOFTWARE\\X]\n\"open=\"value\n");
        // Read before the click, so the test can show that the failed store left the settings file
        // unchanged.
        const QByteArray iniBefore = testsupport::readBytes(core::GetIniFileName());
        // Boxes and calls of the previous case are cleared so each case counts only its own.
        platform::MessageBoxes::clearRecords();
        writers.calls.clear();
        platform::CommonDialog::setScript({c.form});
        window->Toolbar1_ButtonClick(6);
        EXPECT_EQ(writers.calls, QStringList({"report:" + c.form + ":0"}));
        const QStringList boxes = boxTexts();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Error "))) << qPrintable(boxes[0]);
        EXPECT_EQ(testsupport::readBytes(core::GetIniFileName()), iniBefore);
        // The hive is removed so the next case starts without the malformed one.
        if (c.mode == 1) QFile::remove(hive);
    }
}

TEST_F(ToolbarAndMenus, TheKFieldDialogOffersBothKindsAndACancelImportsNothing) {
    loadAndRead();
    // Menue_Stavra_Click opens the K-field dialog; a cancel must leave import mode off.
    platform::CommonDialog::setScript({QStringLiteral("CANCEL")});
    window->Menue_Stavra_Click();
    const auto records = platform::CommonDialog::records();
    ASSERT_EQ(records.size(), 1);
    // Both file kinds sit in one filter string, separated by bars and ending with one.
    EXPECT_EQ(records[0].filter, "Shared file (*.dfq)|*.dfq|Description file (*.dfd)|*.dfd|");
    EXPECT_FALSE(acquisition::blnImportModus);
    EXPECT_EQ(window->lst_MM_ID->count(), 4);  // the values read before stay
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(ToolbarAndMenus, AChosenKFieldFileReplacesTheValuesAndTheHost) {
    loadAndRead();
    platform::CommonDialog::setScript({kExampleKField});
    // Button 10 reaches the same import as the menu item.
    window->Toolbar1_ButtonClick(10);
    EXPECT_TRUE(acquisition::blnImportModus);
    // The example file holds six characteristics, which replace the four read from the host.
    EXPECT_EQ(window->lst_MM_ID->count(), 6);
    EXPECT_EQ(window->lblAnzOOT->text(), "1");
    EXPECT_EQ(window->lblProgName->text(), "Bracket 4711");
    EXPECT_EQ(window->Frame3->title(), mainText(81));
    EXPECT_TRUE(window->Toolbar1->isEnabled());
    // The file's identity names the result files now.
    const resultfiles::ProgramIdentity identity = resultfiles::CurrentProgramIdentity();
    EXPECT_EQ(identity.ProgName, "Bracket 4711");
    EXPECT_EQ(identity.ProgIndex, "C");
    EXPECT_EQ(identity.ProgZgNr, "Z-4711-03");
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(ToolbarAndMenus, WithDebugAnImportTracesIntoAFreshLog) {
    noHost();
    QDir().mkpath(dataFolder());
    const QString log = dataFolder() + "/Mensarix.log";
    // A leftover log that a start with the debug option must delete.
    testsupport::writeBytes(log, "left by an earlier run\r\n");
    load({"debug"});
    // The old log is gone before anything is traced, so the import starts a new one.
    EXPECT_FALSE(QFile::exists(log));
    platform::CommonDialog::setScript({kExampleKField});
    window->Menue_Stavra_Click();
    // Lines are split on CRLF: the first carries the version text, the second ends with the K0100
    // entry traced by the import.
    const QStringList lines = QString::fromLatin1(testsupport::readBytes(log)).split("\r\n");
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(" - V" + core::VersionText())) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\tK0100 6")) << lines[1].toStdString();
    EXPECT_FALSE(lines.join("\n").contains("earlier run"));
}

TEST_F(ToolbarAndMenus, AnImportDuringEventModeKeepsEventModeOn) {
    startHost();
    load();
    // Event mode is turned on first; the import must neither turn it off nor dispatch anything.
    window->Toolbar1_ButtonClick(1);
    ASSERT_TRUE(window->eventMode().isOn());
    platform::CommonDialog::setScript({kExampleKField});
    window->Menue_Stavra_Click();
    EXPECT_TRUE(window->eventMode().isOn());
    EXPECT_EQ(window->lst_MM_ID->count(), 6);
    EXPECT_TRUE(dispatches().isEmpty());
}

TEST_F(ToolbarAndMenus, TheSettingsItemsOpenTheirDialogsWhoseOkReachesTheMainWindow) {
    noHost();
    load();
    // Shown, because the test checks the visibility of the dialogs and frames the window controls.
    window->show();
    window->menuAusgabedatei->trigger();
    ASSERT_TRUE(resultfiles::frm_Ausgabedatei_Setup::isLoaded());
    auto* output = resultfiles::frm_Ausgabedatei_Setup::instance();
    EXPECT_TRUE(output->isVisible());
    // The output-file setup is modeless, so the test drives it while the main window stays usable.
    EXPECT_FALSE(output->isModal());
    output->chkUseSchrottgrenzenTest->setChecked(true);
    output->chkUseHeaderData->setChecked(true);
    // With the scrap-limit test and header data checked, OK shows the scrap-limit menu item and
    // Frame4 in the main window.
    output->OKButton_Click();
    EXPECT_TRUE(window->Menue_SchrottgrenzenEinrichten->isVisible());
    EXPECT_TRUE(window->Frame4->isVisible());

    window->menuASCII->trigger();
    ASSERT_TRUE(resultfiles::frm_ASCII_Setup::isLoaded());
    EXPECT_TRUE(resultfiles::frm_ASCII_Setup::instance()->isVisible());
    // Closed here; it is deleted at the end together with the other dialogs.
    resultfiles::frm_ASCII_Setup::instance()->close();

    // The header-data names go into the main window's header grid.
    testsupport::writeBytes(dataFolder() + "/HeaderData.cfg", "OPERATOR\r\n");
    window->menuKopfdaten_Click();
    ASSERT_TRUE(resultfiles::frm_Kopfdaten::isLoaded());
    auto* names = resultfiles::frm_Kopfdaten::instance();
    names->lstVariables->clear();
    names->lstVariables->addItems({"OPERATOR", "ORDER"});
    EXPECT_TRUE(names->cmdOK_Click());
    // Three rows: the header row plus one per name.
    ASSERT_EQ(window->FlexGridKopfdaten->Rows(), 3);
    EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(2, 0).trimmed(), "ORDER");
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    // The dialogs are deleted so no instance is left loaded for the next test.
    for (QWidget* dialog :
         std::initializer_list<QWidget*>{output, resultfiles::frm_ASCII_Setup::instance(), names})
        delete dialog;
}

TEST_F(ToolbarAndMenus, WindowsOfOtherPartsOpenAndBringTheMainWindowBack) {
    startHost();
    load();
    window->show();
    FakeWindow design, batch, live, scrap;
    // Each opener is a FakeWindow's lambda; registering them replaces the windows the load put in
    // place.
    mainwindow::NeighbourWindows windows;
    windows.reportDesign = design.opener();
    windows.batchFile = batch.opener();
    windows.liveSheet = live.opener();
    windows.scrapLimitEditor = scrap.opener();
    mainwindow::setNeighbourWindows(windows);

    window->menuFormular_Click();
    ASSERT_EQ(design.opened, 1);
    // Closing the report design brings the main window back.
    design.onClosed();
    EXPECT_TRUE(window->isVisible());

    window->Menue_BatchFile_Click();
    EXPECT_EQ(batch.opened, 1);
    EXPECT_TRUE(window->isVisible());

    // Import mode is set to check that button 3 clears it, resets Frame3's title and hides the
    // main window until the live sheet closes.
    acquisition::blnImportModus = true;
    window->Toolbar1_ButtonClick(3);
    ASSERT_EQ(live.opened, 1);
    EXPECT_FALSE(acquisition::blnImportModus);
    EXPECT_EQ(window->Frame3->title(), mainText(30));
    EXPECT_FALSE(window->isVisible());
    live.onClosed();
    EXPECT_TRUE(window->isVisible());

    // A part program from elsewhere; opening the scrap-limit editor empties the name, and the
    // attach finds it again from the host.
    acquisition::PartProgName = QStringLiteral("/elsewhere/OTHER.PRG");
    window->Menue_SchrottgrenzenEinrichten_Click();
    ASSERT_EQ(scrap.opened, 1);
    // Emptied, then found afresh by the attach.
    EXPECT_FALSE(acquisition::PartProgName.isEmpty());
    EXPECT_NE(acquisition::PartProgName, "/elsewhere/OTHER.PRG");
    EXPECT_FALSE(window->isVisible());
    scrap.onClosed();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(ToolbarAndMenus, AWindowThatIsNotThereIsSaidSoAndTheMainWindowStays) {
    startHost();
    load();
    // A build without these windows: the load registered the ones this build has.
    mainwindow::setNeighbourWindows({});
    window->show();
    mainwindow::setNeighbourWindows({});  // a build without these windows
    // Each case clicks one entry and expects the window's name with " not available" in the status
    // bar and the debug log, with no box and the main window still shown.
    const struct {
        std::function<void()> click;
        const char* name;
    } cases[] = {
        {[this] { window->menuFormular_Click(); }, "frm_BerichtDesign"},
        {[this] { window->Menue_BatchFile_Click(); }, "frm_BatchFile"},
        {[this] { window->Toolbar1_ButtonClick(3); }, "frm_Online"},
        {[this] { window->Menue_SchrottgrenzenEinrichten_Click(); }, "frm_Schrottgrenzen"},
    };
    for (const auto& c : cases) {
        c.click();
        const QString text = QString::fromLatin1(c.name) + " not available";
        EXPECT_TRUE(window->isVisible()) << c.name;
        EXPECT_EQ(window->StatusBar1->panelText(1), text) << c.name;
        EXPECT_TRUE(debugLog().contains(text)) << c.name;
    }
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(ToolbarAndMenus, ScrapLimitItemOpensTheEditorRegisteredAtTheLoad) {
    startHost();
    load();
    window->show();
    // No opener is replaced here, so the editor registered by the load opens and hides the main
    // window.
    window->Menue_SchrottgrenzenEinrichten_Click();
    ASSERT_TRUE(scraplimits::frm_Schrottgrenzen::isLoaded());
    scraplimits::frm_Schrottgrenzen* editor = scraplimits::frm_Schrottgrenzen::instance();
    EXPECT_FALSE(window->isVisible());
    // Read from the part program: its four toleranced distances.
    EXPECT_EQ(editor->FlexGridSchrottgrenzen->Rows(), 5);
    // Closing the editor unloads it and shows the main window again.
    editor->cmd_SchrottGraenzenSchliessen_Click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(scraplimits::frm_Schrottgrenzen::isLoaded());
}

TEST_F(ToolbarAndMenus, AnUnattendedRunWithExceededScrapLimitsEndsWhenTheDialogCloses) {
    // The part program lies in a folder of the test's own, where its scrap-limit file goes.
    const QString parts = docs_ + QStringLiteral("/parts");
    const QString out = docs_ + QStringLiteral("/out");
    QDir().mkpath(parts);
    QDir().mkpath(out);
    // The program's path is rewritten so that the part program, and the BLOCK.XML file written
    // beside it, lie in the test's own folder.
    QString program = QString::fromUtf8(mwtest::kFourDimensions);
    program.replace(QStringLiteral("/parts/BLOCK.PRG"), parts + QStringLiteral("/BLOCK.PRG"));
    startHost(program);
    giveDefaultSettings();
    platform::IniFile ini(dataFolder() + QStringLiteral("/mensarix.ini"));
    // The scrap-limit test and the output folder are set before the load, because option M runs
    // during the load.
    ini.write("FileSettings", "SchrottgrenzenTest", QString("1"));
    ini.write("FileSettings", "DIR", out);
    load({"M"});
    // DIST3 and DIST4 lie outside their tolerance, which is the new file's scrap limits.
    EXPECT_TRUE(QFile::exists(parts + QStringLiteral("/BLOCK.XML")));
    const auto dialogs = scraplimits::frm_AnzeigeSchrottgrenzenUeberschritten::instances();
    ASSERT_EQ(dialogs.size(), 1);
    // Three rows: the header plus DIST3 and DIST4.
    EXPECT_EQ(dialogs[0]->FlexGridSchrottgrenzen->Rows(), 3);
    EXPECT_FALSE(window->isVisible());
    // The run has not ended while the dialog is open; closing it ends the run with status 0.
    EXPECT_TRUE(endStatuses.empty());
    dialogs[0]->close();
    EXPECT_EQ(endStatuses, std::vector<int>{0});
}

TEST_F(ToolbarAndMenus, BatchFileAndSavePartProgramWindowsOpenFromTheMainWindow) {
    startHost();
    load();
    window->show();
    window->Menue_BatchFile_Click();
    ASSERT_TRUE(excelreport::frm_BatchFile::isLoaded());
    EXPECT_TRUE(excelreport::frm_BatchFile::instance()->isVisible());
    excelreport::frm_BatchFile::instance()->cmdCancel_Click();
    EXPECT_FALSE(excelreport::frm_BatchFile::isLoaded());
    EXPECT_TRUE(window->isVisible());

    // Button 7 is pressed only after the connection check has passed.
    ASSERT_TRUE(acquisition::CheckTvxConnection(false));
    window->Toolbar1_ButtonClick(7);
    ASSERT_TRUE(excelreport::frm_SavePartProgram::isLoaded());
    excelreport::frm_SavePartProgram::instance()->cmdCancel_Click();
    EXPECT_FALSE(excelreport::frm_SavePartProgram::isLoaded());
    // Deferred deletes of the cancelled dialogs run now, so any box they raise is counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(ToolbarAndMenus, WithoutTheHostTheLiveSheetAndTheScrapEditorOnlySaySo) {
    noHost();
    load();
    window->show();
    FakeWindow live, scrap;
    mainwindow::NeighbourWindows windows;
    windows.liveSheet = live.opener();
    windows.scrapLimitEditor = scrap.opener();
    mainwindow::setNeighbourWindows(windows);
    // Without a host neither opener runs; each click gives one message box instead.
    window->Toolbar1_ButtonClick(3);
    window->Menue_SchrottgrenzenEinrichten_Click();
    EXPECT_EQ(live.opened + scrap.opened, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(platform::MessageBoxes::records().size(), 2u);  // the connection message, twice
}

TEST_F(ToolbarAndMenus, F1AndTheManualItemOpenTheManualInInteractiveRunsOnly) {
    noHost();
    load();
    // 112 is the Windows key code of F1; the handler sets it to 0 once handled, while 113 passes
    // through unchanged.
    qint16 key = 112;
    window->Form_KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    qint16 other = 113;
    window->Form_KeyDown(other, 0);
    EXPECT_EQ(other, 113);
    // The menu item opens the same manual path, so F1 and the item give two entries.
    window->menuManual->trigger();
    EXPECT_EQ(opened, QStringList({core::ManualPath(), core::ManualPath()}));

    // Start option A makes the run non-interactive, after which the manual item opens nothing
    // more.
    core::Startoptionen.set(1, QStringLiteral("A"));
    window->menuManual_Click();
    EXPECT_EQ(opened.size(), 2);
}

// --- start option Q ---

class StartOptionQ : public ToolbarAndMenus {
  protected:
    // The start-up with start option Q and these arguments 2 to 4; the writers are in
    // place before the load runs the option.
    void loadQ(const QString& kField, const QString& form, const QString& description) {
        noHost();
        giveDefaultSettings();
        core::CommandLineArguments = {"Q", kField, form, description};
        // Created here rather than by load(), so the writers and the selection hook are attached
        // before Form_Load runs option Q.
        window = new frm_Hauptfenster;
        window->setOutputWriters(&writers);
        // Reads the marked rows at the moment the report is written.
        writers.selection = [this] { return selectedRows(); };
        window->Form_Load();
    }
};

// Q is unattended: without a K-field file it has nothing to do, and it ends instead of
// waiting (an interactive start would run on).
TEST_F(StartOptionQ, WithoutAKFieldFileItEndsWithoutOutput) {
    // An empty K-field argument ends the load with kExitWithoutOutput and no writer call.
    loadQ("", "/forms/R.xlsx", "/forms/R.cfg");
    EXPECT_TRUE(writers.calls.isEmpty());
    EXPECT_EQ(endStatuses, std::vector<int>({mainwindow::kExitWithoutOutput}));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_TRUE(lastDebugLogLine().contains(
        "Start option Q: no K-field file is given, the program ends (exit status 1)"))
        << lastDebugLogLine().toStdString();
}

// Line 9 names the file and what is wrong with it, as the output dispatch's does.
TEST_F(StartOptionQ, AFailedDescriptionShowsLineNineAndEndsWithoutOutput) {
    // The import is made to fail with a problem text that the box must show beneath message 9.
    writers.importResult = false;
    writers.importProblem = "/forms/R.cfg: line 12: the first row is 0; rows are counted from 1";
    // An empty description argument still reaches the import, as the bare tag "description:"
    // shows.
    loadQ("/data/part.dfq", "/forms/R.xlsx", "");
    EXPECT_EQ(writers.calls, QStringList({"description:"}));
    EXPECT_EQ(boxTexts(), QStringList({boxText(9) + "\r\n" + writers.importProblem}));
    EXPECT_EQ(platform::MessageBoxes::records().at(0).icon, platform::MsgIcon::Critical);
    EXPECT_EQ(endStatuses, std::vector<int>({mainwindow::kExitWithoutOutput}));
    EXPECT_FALSE(acquisition::blnImportModus);  // nothing imported
    EXPECT_TRUE(lastDebugLogLine().contains(
        "Start option Q: the report-form description \"\" cannot be imported"))
        << lastDebugLogLine().toStdString();
}

// The description names its header data in another order than the one imported before it:
// the file's header keys fill the rows of the new names, so each value reaches the report
// cell of its own key.
TEST_F(StartOptionQ, TheKFieldHeaderValuesFollowTheNamesOfTheImportedDescription) {
    QDir().mkpath(dataFolder());
    // The names start in one order; the import hook rewrites the file with a third name and
    // another order, and the grid must follow the rewritten file.
    testsupport::writeBytes(dataFolder() + "/HeaderData.cfg", "K1004\r\nK1001\r\n");
    writers.onImport = [this] {
        testsupport::writeBytes(dataFolder() + "/HeaderData.cfg", "K1001\r\nK1002\r\nK1004\r\n");
    };
    QList<QStringList> atReport;
    // Captures the name and value columns at report time, skipping row 0, the header row.
    writers.onReport = [&] {
        for (int row = 1; row < window->FlexGridKopfdaten->Rows(); ++row)
            atReport.append({window->FlexGridKopfdaten->TextMatrix(row, 0),
                             window->FlexGridKopfdaten->TextMatrix(row, 1)});
    };
    loadQ(kExampleKField, "/forms/R.xlsx", "/forms/R.cfg");
    // The values are the drawing number, program name and index read from the file, each beside
    // its own key.
    EXPECT_EQ(atReport, (QList<QStringList>{
                            {" K1001", "Z-4711-03"}, {" K1002", "Bracket 4711"}, {" K1004", "C"}}));
}

TEST_F(StartOptionQ, AKFieldFileBecomesAReportOfAllItsCharacteristics) {
    // Runs once with a written report and once with a refused one; only the written one ends with
    // status 0.
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written);
        writers.calls.clear();
        writers.reportResult = written;
        loadQ(kExampleKField, "/forms/R.xlsx", "/forms/R");
        EXPECT_EQ(writers.calls, QStringList({"description:/forms/R", "report:/forms/R.xlsx:0"}));
        // All six characteristics are marked when the report is written.
        EXPECT_EQ(writers.selectedWhenWriting, QList<int>({0, 1, 2, 3, 4, 5}));
        EXPECT_TRUE(acquisition::blnImportModus);
        // A report that was not written does not end the run as a success.
        EXPECT_EQ(endStatuses, std::vector<int>({written ? 0 : mainwindow::kExitWithoutOutput}));
        // TearDown and SetUp are called by hand, so the second pass starts with a new window and
        // cleared records.
        TearDown();
        SetUp();
    }
}

// Without a form nothing is written: the run ends after the import instead of staying on
// show for a person.
TEST_F(StartOptionQ, WithoutAFormTheImportIsShownAndTheRunEndsWithoutOutput) {
    // An empty form: the description is still imported and the six values shown, then the run
    // ends.
    loadQ(kExampleKField, "", "/forms/R.cfg");
    EXPECT_EQ(writers.calls, QStringList({"description:/forms/R.cfg"}));
    EXPECT_EQ(window->lst_MM_ID->count(), 6);
    EXPECT_EQ(endStatuses, std::vector<int>({mainwindow::kExitWithoutOutput}));
    EXPECT_TRUE(lastDebugLogLine().contains("Start option Q: no Excel form is given"))
        << lastDebugLogLine().toStdString();
}

TEST_F(StartOptionQ, TheLetterCountsInEitherCase) {
    noHost();
    giveDefaultSettings();
    // Lower-case q with an empty form argument still imports the file, giving six entries.
    core::CommandLineArguments = {"q", kExampleKField, "", "R"};
    window = new frm_Hauptfenster;
    window->setOutputWriters(&writers);
    window->Form_Load();
    EXPECT_EQ(window->lst_MM_ID->count(), 6);
}

}  // namespace
