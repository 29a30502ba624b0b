/*
 * Tests how the report module finds, starts and releases the spreadsheet application through a
 * pluggable backend of three callbacks: list processes, fetch the running instance, and create a
 * new one. The fixture makes each callback succeed or throw error 429 on demand, and counts the
 * calls. Both fetching and creating return one shared in-process application, so tests can compare
 * identity and count workbooks. Other tests cover the list of workbooks open at connect, the
 * closing of only this run's workbooks, named sheets, font lookup and registry reads.
 */
#include <QFontDatabase>

#include "ExcelReportTestFixture.h"

using namespace excelreporttest;

namespace {

// Each test starts with this backend installed; TearDown quits any application the fixture
// created.
class ExcelConnection : public ExcelReportFixture {
  protected:
    void SetUp() override {
        ExcelReportFixture::SetUp();
        excelreport::setExcelBackend(backend());
    }
    void TearDown() override {
        // Quitting only when an instance exists; tests that never needed the application leave
        // instance_ empty.
        if (!instance_.isNothing()) instance_.Quit();
        ExcelReportFixture::TearDown();
    }

    // Fakes over the spreadsheet stand-in: the process list and whether getting the
    // running instance or starting a new one works.
    excelreport::ExcelBackend backend() {
        // Order of callbacks: process list, running instance, new instance. Clearing runningWorks_
        // or createWorks_ makes the matching callback throw, as a failed object request would.
        return {[this] { return processes_; },
                [this]() -> spreadsheet::Application {
                    ++runningRequests_;
                    if (!runningWorks_)
                        throw platform::ComError(429, "ActiveX component can't create object");
                    return instance();
                },
                [this]() -> spreadsheet::Application {
                    ++creations_;
                    if (!createWorks_)
                        throw platform::ComError(429, "ActiveX component can't create object");
                    return instance();
                }};
    }
    // Created on first request and then reused, so a running fetch and a creation yield the same
    // object.
    spreadsheet::Application instance() {
        if (instance_.isNothing()) instance_ = spreadsheet::Application::create();
        return instance_;
    }
    // Writes the install path value that GetExcelObject reads when no instance can be obtained.
    void excelRegisteredIn(const QString& folder) {
        core::shell().RegWrite(excelreport::kExcelAppPathValue, folder);
    }

    QList<platform::ProcessInfo> processes_;
    bool runningWorks_ = true;
    bool createWorks_ = true;
    int runningRequests_ = 0;
    int creations_ = 0;
    spreadsheet::Application instance_;
};

TEST_F(ExcelConnection, RunningExcelIsTakenElseANewOneIsStarted) {
    struct Case {
        const char* what;
        QString process;
        bool runningWorks;
        int runningRequests, creations;
    };
    // A process name matches in any letter case and also when it only contains "excel.exe". The
    // running instance is requested only after such a match, and creation follows only when no
    // match is found or the request throws.
    const Case cases[] = {
        {"running instance", "EXCEL.EXE", true, 1, 0},
        {"name contains excel.exe", "myexcel.exe", true, 1, 0},
        {"running but not reachable", "excel.exe", false, 1, 1},
        {"no Excel process", "soffice.bin", true, 0, 1},
    };
    for (const Case& c : cases) {
        core::xlApp.reset();
        // Process ID 42 is just a list entry; only the name matters to the lookup.
        processes_ = {{42, c.process}};
        runningWorks_ = c.runningWorks;
        runningRequests_ = creations_ = 0;
        excelreport::EXCELInstallationGefunden = false;
        EXPECT_TRUE(excelreport::GetExcelObject()) << c.what;
        ASSERT_TRUE(core::xlApp) << c.what;
        // The global must hold the very instance the backend returned, not a second application.
        EXPECT_TRUE(*core::xlApp == instance_);
        EXPECT_TRUE(excelreport::EXCELInstallationGefunden);
        EXPECT_EQ(runningRequests_, c.runningRequests) << c.what;
        EXPECT_EQ(creations_, c.creations) << c.what;
    }
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(disabled_, 0);
}

TEST_F(ExcelConnection, ExcelThatCannotBeHadIsExplainedAndSwitchesTheCommandsOff) {
    struct Case {
        const char* what;
        QString registered;  // "" not registered
        QStringList boxes;
        bool logs32Bit;
    };
    // With no instance obtainable, the registered path decides the message: no value gives "not
    // found"; a 64-bit Program Files path gives the 32-bit message, which is also logged; an x86
    // path gives no box. Each case switches the commands off once.
    const Case cases[] = {
        {"not installed", "", {"Excel not found on this system!"}, false},
        {"64-bit",
         "C:\\Program Files\\Microsoft Office\\root\\Office16\\",
         {"This application required Excel 32-bit!"},
         true},
        {"32-bit but unobtainable", "C:\\Program Files (x86)\\Microsoft Office\\", {}, false},
    };
    // A matching process exists, but both fetching and creating fail, so every case reaches the
    // failure handling.
    processes_ = {{7, "EXCEL.EXE"}};
    runningWorks_ = createWorks_ = false;
    for (const Case& c : cases) {
        platform::MessageBoxes::clearRecords();
        QFile::remove(QDir(data_).filePath("Debug.log"));
        disabled_ = 0;
        if (c.registered.isEmpty())
            core::RegDelete(excelreport::kExcelAppPathValue);
        else
            excelRegisteredIn(c.registered);
        // Set to true so the check below shows a failure resets it.
        excelreport::EXCELInstallationGefunden = true;
        EXPECT_FALSE(excelreport::GetExcelObject()) << c.what;
        EXPECT_FALSE(core::xlApp);
        EXPECT_FALSE(excelreport::EXCELInstallationGefunden);
        EXPECT_EQ(boxTexts(), c.boxes) << c.what;
        for (const auto& r : platform::MessageBoxes::records()) {
            EXPECT_EQ(r.icon, platform::MsgIcon::Critical);
            EXPECT_TRUE(r.systemModal);
        }
        EXPECT_EQ(disabled_, 1) << c.what;
        EXPECT_EQ(debugLog().contains("This application required Excel 32-bit!"), c.logs32Bit);
        EXPECT_TRUE(debugLog().contains("in Procedure GetExcelObject")) << c.what;
    }
    // The registry is only read.
    EXPECT_EQ(core::shell().RegReadText(excelreport::kExcelAppPathValue),
              "C:\\Program Files (x86)\\Microsoft Office\\");
}

// In debug mode, two checkpoint boxes appear, the second reporting the fixture's "16.0" version.
TEST_F(ExcelConnection, DebugModeShowsItsCheckpoints) {
    core::blnDebugmode = true;
    EXPECT_TRUE(excelreport::GetExcelObject());
    EXPECT_EQ(boxTexts(), QStringList({"Create Excel Object", "ExcelApp 16.0"}));
}

// The workbook opened before connecting must survive CloseOwnWorkbooks; the two added through the
// run's global collection are closed.
TEST_F(ExcelConnection, ARunClosesOnlyTheWorkbooksItOpened) {
    processes_ = {{7, "EXCEL.EXE"}};
    spreadsheet::Workbook before = instance().Workbooks().Add();
    ASSERT_TRUE(excelreport::fctExcelConnect());
    // At connect time, OffeneMappen records the full name of each workbook already open.
    ASSERT_EQ(excelreport::OffeneMappen.size(), 1);
    EXPECT_EQ(excelreport::OffeneMappen[0].FullName, before.FullName());
    EXPECT_TRUE(excelreport::IsWorkbookInList(before.FullName()));
    // An extra character on the name is enough to miss; the list check is not a prefix match.
    EXPECT_FALSE(excelreport::IsWorkbookInList(before.FullName().toLower() + "x"));

    core::xlWorkbooks->Add();
    core::xlWorkbooks->Add();
    ASSERT_EQ(instance_.Workbooks().Count(), 3);
    EXPECT_TRUE(excelreport::CloseOwnWorkbooks());
    ASSERT_EQ(instance_.Workbooks().Count(), 1);
    EXPECT_EQ(instance_.Workbooks().Item(1).FullName(), before.FullName());

    // Disconnecting clears the globals, but the application stays running, since it may have been
    // open before the run.
    EXPECT_TRUE(excelreport::fctExcelDisconnect());
    EXPECT_FALSE(core::xlApp);
    EXPECT_FALSE(core::xlWorkbooks);
    EXPECT_FALSE(instance_.isNothing());  // Excel itself is not quit
}

// With nothing open at connect, the list is empty and every workbook added afterwards is closed.
TEST_F(ExcelConnection, WithNoWorkbookOpenEveryWorkbookOfTheRunIsClosed) {
    ASSERT_TRUE(excelreport::fctExcelConnect());
    EXPECT_TRUE(excelreport::OffeneMappen.isEmpty());
    core::xlWorkbooks->Add();
    EXPECT_TRUE(excelreport::CloseOwnWorkbooks());
    EXPECT_EQ(instance_.Workbooks().Count(), 0);
}

TEST_F(ExcelConnection, ConnectFailsWithoutExcel) {
    createWorks_ = false;
    // The single OK answers the error box that appears when no application can be created.
    platform::MessageBoxes::setScript({"OK"});
    EXPECT_FALSE(excelreport::fctExcelConnect());
    EXPECT_FALSE(core::xlWorkbooks);
}

// Two existing sheets keep their names; only the newly added sheet is renamed.
TEST_F(ExcelConnection, NamedWorksheetNamesOnlyTheNewSheet) {
    spreadsheet::Workbook book = instance().Workbooks().Add();
    book.Worksheets().Add();
    ASSERT_EQ(book.Worksheets().Count(), 2);
    const QString first = book.Worksheets().Item(1).Name();
    const QString second = book.Worksheets().Item(2).Name();
    core::xlWorksheets = std::make_shared<spreadsheet::Sheets>(book.Worksheets());

    excelreport::AddNamedWorksheet("UniqueIDs");
    ASSERT_EQ(book.Worksheets().Count(), 3);
    QStringList names;
    for (int i = 1; i <= 3; ++i) names.append(book.Worksheets().Item(i).Name());
    EXPECT_TRUE(names.contains(first));
    EXPECT_TRUE(names.contains(second));
    EXPECT_TRUE(names.contains("UniqueIDs"));

    // Naming the new sheet after an existing one throws, and the half-made sheet is deleted, so
    // the count stays at three.
    EXPECT_THROW(excelreport::AddNamedWorksheet(first), platform::ComError);
    EXPECT_EQ(book.Worksheets().Count(), 3);  // the sheet that could not be named is gone
}

TEST_F(ExcelConnection, FontTestIsExactInLetterCase) {
    const QStringList families = QFontDatabase::families();
    if (!families.isEmpty()) {
        const QString installed = families.first();
        EXPECT_TRUE(excelreport::IsFontInstalled(installed));
        // The upper-case check runs only when the font name has lower-case letters and no
        // installed font has that upper-case name.
        if (installed.toUpper() != installed && !families.contains(installed.toUpper())) {
            EXPECT_FALSE(excelreport::IsFontInstalled(installed.toUpper()));
        }
    }
    EXPECT_FALSE(excelreport::IsFontInstalled("No Such Font 4711"));
}

// The argument is taken by reference: the trailing backslash is removed from the caller's string
// before reading, and a missing key gives an empty string.
TEST_F(ExcelConnection, RegistryValueReadingDropsTrailingSeparator) {
    excelRegisteredIn("C:\\X");
    QString path = excelreport::kExcelAppPathValue + "\\";
    EXPECT_EQ(excelreport::ReadRegistryValue(path), "C:\\X");
    EXPECT_EQ(path, excelreport::kExcelAppPathValue);
    QString missing = "HKEY_CURRENT_USER\\Nothing\\Here";
    EXPECT_EQ(excelreport::ReadRegistryValue(missing), "");
}

// An empty backend falls back to the default process list, which also sees an application created
// inside this test process.
TEST(ExcelProcesses, DefaultListSeesTheInProcessStandIn) {
    excelreport::setExcelBackend({});
    const bool before = excelreport::IsEXERunning("EXCEL.exe");
    spreadsheet::Application app = spreadsheet::Application::create();
    EXPECT_TRUE(excelreport::IsEXERunning("excel.EXE"));
    app.Quit();
    app = spreadsheet::Application();
    // Compared with the earlier state rather than false, since another matching process may
    // already have been running.
    EXPECT_EQ(excelreport::IsEXERunning("EXCEL.exe"), before);
}

}  // namespace
