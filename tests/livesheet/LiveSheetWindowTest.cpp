// The live-sheet window: its start, pause and resume, Stop, the end of execution, the host
// going away, a load that fails.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <atomic>
#include <climits>
#include <cstring>

#include "LiveSheetTestSupport.h"
#include "core/DataFolderAccess.h"
#include "core/Main.h"
#include "core/WindowOnTop.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

// A stop signal that comes while a copy is being written: the flush of a file below the armed
// folder raises SIGTERM once the copy's new content is written, before it takes the copy's
// place, and leaves a marker file to show that it came.
namespace {
std::atomic<bool> g_signalAtFlush{false};
char g_flushFolder[PATH_MAX];
char g_flushMarker[PATH_MAX];
}  // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (g_signalAtFlush.load()) {
        char link[64];
        char target[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        struct stat st {};
        if (n > 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            target[n] = '\0';
            if (std::strncmp(target, g_flushFolder, std::strlen(g_flushFolder)) == 0 &&
                g_signalAtFlush.exchange(false)) {
                ::close(::open(g_flushMarker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
                ::raise(SIGTERM);
            }
        }
    }
    return real(fd);
}

namespace {

using livetest::LiveSheet;

const char* kThree = R"({
  "name": "BLOCK", "path": "/parts/BLOCK.PRG",
  "commands": [
    {"type": 1106, "id": "D1", "dimension": {"nominal": 1, "measured": 1.001}},
    {"type": 1106, "id": "D2", "dimension": {"nominal": 2, "measured": 2.002}},
    {"type": 1106, "id": "D3", "dimension": {"nominal": 3, "measured": 3.003}}
  ]})";

QStringList columnA(const std::vector<livetest::Row>& rows) {
    QStringList a;
    for (const auto& r : rows) a << r.a;
    return a;
}

TEST_F(LiveSheet, StartCreatesTheSheetWithItsHeaderAndLaysOutBothWindows) {
    startHost(QString::fromUtf8(kThree));
    livesheet::frm_Online* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(core::IsFormLoaded(QStringLiteral("frm_Online")));
    EXPECT_EQ(window->windowTitle(), "Live sheet");
    EXPECT_EQ(window->cmdStopOnline->text(), "Stop");
    EXPECT_EQ(window->cmdPause->text(), "Pause taking values");
    EXPECT_EQ(window->cmdPause->toolTip(), "Pause or resume");
    EXPECT_EQ(window->strPartProgOnline, "/parts/BLOCK");
    EXPECT_EQ(window->strPartProgPathOnline, "/parts/BLOCK.PRG");
    spreadsheet::Application app = window->xlAppOnline;
    ASSERT_FALSE(app.isNothing());
    EXPECT_TRUE(app.Visible());
    EXPECT_EQ(app.Caption(), "Mensarix live sheet");
    EXPECT_EQ(app.Workbooks().Count(), 1);
    EXPECT_EQ(livesheet::frm_Online::rows().intZeile, 1);
    // The host gets the upper two thirds of the screen.
    EXPECT_EQ(sim.host->applicationMember(12), automation::Variant(qint16(1)));
    EXPECT_EQ(sim.host->applicationMember(10), automation::Variant(1.0));
    EXPECT_GT(sim.host->applicationMember(13).toDouble(), 0);
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    // The kept copy exists from the start, with the header row.
    EXPECT_EQ(columnA(savedRows()), QStringList{"Characteristic"});
    EXPECT_TRUE(livesheet::frm_Online::lastSheetFile().contains("/LiveSheet/BLOCK_"));
}

TEST_F(LiveSheet, FirstExecutedCommandLocksTheButtonsAndTheEndStopsTheSheet) {
    startHost(QString::fromUtf8(kThree));
    livesheet::frm_Online* window = open();
    sim.host->executeCommand(program(), 0);
    ASSERT_TRUE(waitFor([&] { return !window->cmdStopOnline->isEnabled(); }));
    EXPECT_FALSE(window->cmdPause->isEnabled());
    // The title bar cannot close it now either.
    window->close();
    EXPECT_TRUE(livesheet::frm_Online::isLoaded());
    sim.host->endExecution(program(), 2);  // an aborted run stops it too
    ASSERT_TRUE(waitFor(closed));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(columnA(savedRows()), (QStringList{"Characteristic", "D1", ""}));
}

TEST_F(LiveSheet, PauseTakesNothingAndResumeTakesOnlyWhatFollows) {
    startHost(QString::fromUtf8(kThree));
    livesheet::frm_Online* window = open();
    window->cmdPause_Click();
    EXPECT_EQ(window->cmdPause->text(), "Resume taking values");
    EXPECT_EQ(window->AppEvents, nullptr);
    sim.host->execute();
    QTest::qWait(100);
    // Paused, not even the end of execution arrives.
    ASSERT_TRUE(livesheet::frm_Online::isLoaded());
    EXPECT_TRUE(window->cmdStopOnline->isEnabled());
    EXPECT_EQ(livesheet::frm_Online::rows().intZeile, 1);

    window->cmdPause_Click();
    EXPECT_EQ(window->cmdPause->text(), "Pause taking values");
    sim.host->executeCommand(program(), 2);
    sim.host->endExecution(program(), 0);
    ASSERT_TRUE(waitFor(closed));
    EXPECT_EQ(columnA(savedRows()), (QStringList{"Characteristic", "D3", ""}));
}

TEST_F(LiveSheet, StopLeavesTheSheetOpenAndWritesNothingAfterwards) {
    startHost(QString::fromUtf8(kThree));
    livesheet::frm_Online* window = open();
    spreadsheet::Application app = livesheet::frm_Online::lastApplication();
    window->cmdPause_Click();
    window->cmdStopOnline_Click();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(closed());
    EXPECT_FALSE(core::IsFormLoaded(QStringLiteral("frm_Online")));
    // The workbook stays open for the operator.
    EXPECT_EQ(app.Workbooks().Count(), 1);
    const QString file = livesheet::frm_Online::lastSheetFile();
    sim.host->execute();
    QTest::qWait(100);
    EXPECT_EQ(livesheet::frm_Online::rows().intZeile, 1);
    EXPECT_EQ(columnA(savedRows(file)), QStringList{"Characteristic"});
}

TEST_F(LiveSheet, TheTitleBarCloseStopsBeforeTheRunStarts) {
    startHost(QString::fromUtf8(kThree));
    open()->close();
    EXPECT_TRUE(closed());
    EXPECT_EQ(stops, 1);
}

TEST_F(LiveSheet, TheEndOfAnotherPartProgramLeavesTheSheetOpen) {
    startHost(QString::fromUtf8(kThree));
    hostsim::PartProgram& other = sim.host->loadProgramJson(
        R"({"name": "OTHER", "path": "/parts/OTHER.PRG", "commands": []})", QString(), false);
    open();
    sim.host->endExecution(other, 0);
    QTest::qWait(100);
    EXPECT_TRUE(livesheet::frm_Online::isLoaded());
    EXPECT_EQ(stops, 0);
}

// The sheet belongs to the program loaded in the host at its start, its whole path: a run of
// another one, also of one that differs only in its extension, neither stops it nor leaves
// it locked. Its own program's end still stops it.
TEST_F(LiveSheet, TheRunOfAnotherPartProgramLeavesTheSheetOpenAndStoppable) {
    for (const char* otherPath : {"/parts/OTHER.PRG", "/parts/BLOCK.PRH", "/parts/BLOCK.PRG2"}) {
        SCOPED_TRACE(otherPath);
        TearDown();
        SetUp();
        startHost(QString::fromUtf8(kThree));
        hostsim::PartProgram& other = sim.host->loadProgramJson(
            QStringLiteral(R"({"name": "OTHER", "path": "%1", "commands": [
              {"type": 1106, "id": "X1", "dimension": {"nominal": 1, "measured": 1.0}}]})")
                .arg(otherPath)
                .toUtf8(),
            QString(), false);
        const QPointer<livesheet::frm_Online> window = open();
        ASSERT_NE(window, nullptr);
        sim.host->executeCommand(other, 0);
        ASSERT_TRUE(waitFor([&] { return window && !window->cmdStopOnline->isEnabled(); }));
        sim.host->endExecution(other, 0);
        ASSERT_TRUE(waitFor([&] { return !window || window->cmdStopOnline->isEnabled(); }));
        QTest::qWait(50);
        ASSERT_TRUE(window && livesheet::frm_Online::isLoaded()) << "stopped by another program";
        EXPECT_EQ(stops, 0);
        ASSERT_TRUE(window->cmdStopOnline->isEnabled()) << "the sheet can no longer be stopped";

        // Stopped by the operator, as its button is offered again.
        window->cmdStopOnline->click();
        EXPECT_TRUE(closed());
        EXPECT_EQ(stops, 1);
    }
    // The end of its own program stops it, also after a run of another one.
    TearDown();
    SetUp();
    startHost(QString::fromUtf8(kThree));
    hostsim::PartProgram& other = sim.host->loadProgramJson(
        R"({"name": "BLOCK", "path": "/parts/BLOCK.PRH", "commands": []})", QString(), false);
    open();
    sim.host->endExecution(other, 0);
    sim.host->executeCommand(program(), 0);
    sim.host->endExecution(program(), 0);
    ASSERT_TRUE(waitFor(closed));
    EXPECT_EQ(stops, 1);
}

TEST_F(LiveSheet, OpeningTwiceGivesTwoInstancesAndTheFirstKeepsItsSheet) {
    startHost(QString::fromUtf8(kThree));
    open();
    spreadsheet::Application first = livesheet::frm_Online::lastApplication();
    sim.host->executeCommand(program(), 0);
    sim.host->endExecution(program(), 0);
    ASSERT_TRUE(waitFor(closed));
    const QString firstFile = livesheet::frm_Online::lastSheetFile();

    open();
    spreadsheet::Application second = livesheet::frm_Online::lastApplication();
    EXPECT_FALSE(first == second);
    sim.host->executeCommand(program(), 1);
    sim.host->endExecution(program(), 0);
    ASSERT_TRUE(waitFor(closed));
    EXPECT_NE(livesheet::frm_Online::lastSheetFile(), firstFile);
    EXPECT_EQ(columnA(savedRows(firstFile)), (QStringList{"Characteristic", "D1", ""}));
    EXPECT_EQ(columnA(savedRows()), (QStringList{"Characteristic", "D2", ""}));
    EXPECT_EQ(first.Workbooks().Count(), 1);
    EXPECT_EQ(stops, 2);
}

TEST_F(LiveSheet, WithAlwaysOnTopTheSheetWindowIsNotTopmost) {
    core::AlwaysOnTop = 1;
    startHost(QString::fromUtf8(kThree));
    livesheet::frm_Online* window = open();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(LiveSheet, ASheetTheOperatorClosedMidRunKeepsItsRowsAndIsLoggedOnce) {
    startHost(QString::fromUtf8(kThree));
    open();
    sim.host->executeCommand(program(), 0);
    ASSERT_TRUE(waitFor([] { return livesheet::frm_Online::rows().intZeile == 3; }));
    QTest::qWait(20);  // the copy is saved once the events pause
    livesheet::frm_Online::lastApplication().Quit();
    sim.host->executeCommand(program(), 1);
    sim.host->executeCommand(program(), 2);
    sim.host->endExecution(program(), 0);
    ASSERT_TRUE(waitFor(closed));
    EXPECT_EQ(columnA(savedRows()), (QStringList{"Characteristic", "D1", ""}));
    QFile log(core::DebugLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(log.readAll()).count("saveSheetCopy"), 1);
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(LiveSheet, AFullDiskIsToldToTheOperatorOnce) {
    startHost(QString::fromUtf8(kThree));
    livesheet::frm_Online* window = open();
    const QString file = QDir::tempPath() + "/LiveSheet/BLOCK.xlsx";
    window->reportSaveFailure(platform::diskFullError(file));
    window->reportSaveFailure(platform::diskFullError(file));
    const auto records = platform::MessageBoxes::records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].text,
              "Error 61 (Disk full: " + file + ") in procedure saveSheetCopy, line 0.");
    QFile log(core::DebugLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(log.readAll()).count("Disk full: " + file), 1);
}

// Any save of the copy that fails while the sheet is open is told to the operator, once: the
// rows written from then on are not kept unless the operator acts. The end of the program
// saves them once the copy can be written again.
TEST_F(LiveSheet, AFailedSaveOfAnOpenSheetIsToldToTheOperatorOnce) {
    const struct {
        const char* name;
        std::function<QString()> block;
        std::function<void(const QString&)> unblock;
    } cases[] = {
        {"a folder in the copy's place", [] { return blockSavesOfTheCopy(); },
         [](const QString& file) { ASSERT_TRUE(QDir().rmdir(file)); }},
        {"a read-only copy",
         [] {
             const QString file = livesheet::frm_Online::lastSheetFile();
             QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             return file;
         },
         [](const QString& file) {
             QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MessageBoxes::reset();
        platform::MessageBoxes::setScript({});
        std::vector<int> ends;
        core::setEndProgramHandler([&ends](int status) { ends.push_back(status); });
        startHost(QString::fromUtf8(kThree));
        open();
        const QString file = c.block();
        if (QFileInfo(file).isFile() && QFileInfo(file).isWritable()) {
            // Read-only files stay writable for the superuser.
            c.unblock(file);
            livesheet::frm_Online::instance()->cmdStopOnline_Click();
            core::setEndProgramHandler({});
            continue;
        }
        sim.host->executeCommand(program(), 0);
        sim.host->executeCommand(program(), 1);
        sim.host->endExecution(program(), 0);
        ASSERT_TRUE(waitFor(closed));
        const auto records = platform::MessageBoxes::records();
        ASSERT_EQ(records.size(), 1);
        EXPECT_TRUE(records[0].text.contains(file)) << records[0].text.toStdString();
        EXPECT_TRUE(records[0].text.endsWith("in procedure saveSheetCopy, line 0."));
        EXPECT_EQ(records[0].icon, platform::MsgIcon::Critical);
        c.unblock(file);
        core::endProgramAtOnce(1);
        core::setEndProgramHandler({});
        EXPECT_EQ(ends, std::vector<int>{1});
        EXPECT_EQ(columnA(savedRows(file)), (QStringList{"Characteristic", "D1", "", "D2", ""}));
    }
}

// The disk fills, the operator makes room, the copy is saved again, and later the disk fills
// once more: that second failure is told too, or the rows written from then on would be lost
// unnoticed while the operator believes the copy follows again.
TEST_F(LiveSheet, ASaveThatFailsAgainAfterTheCopyCaughtUpIsToldAgain) {
    std::vector<int> ends;
    core::setEndProgramHandler([&ends](int status) { ends.push_back(status); });
    startHost(QString::fromUtf8(kThree));
    open();
    const QString file = blockSavesOfTheCopy();
    sim.host->executeCommand(program(), 0);
    ASSERT_TRUE(waitFor([] { return platform::MessageBoxes::records().size() == 1; }));

    ASSERT_TRUE(QDir().rmdir(file));
    sim.host->executeCommand(program(), 1);
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).isFile(); })) << "no save after the room";
    EXPECT_EQ(columnA(savedRows(file)), (QStringList{"Characteristic", "D1", "", "D2", ""}));

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    sim.host->executeCommand(program(), 2);
    ASSERT_TRUE(waitFor([] { return platform::MessageBoxes::records().size() == 2; }))
        << "the second failure was not told";
    EXPECT_EQ(platform::MessageBoxes::records()[1].text, platform::MessageBoxes::records()[0].text);
    ASSERT_TRUE(QDir().rmdir(file));
    core::endProgramAtOnce(1);
    core::setEndProgramHandler({});
    EXPECT_EQ(ends, std::vector<int>{1});
    EXPECT_EQ(columnA(savedRows(file)),
              (QStringList{"Characteristic", "D1", "", "D2", "", "D3", ""}));
}

// The copy's folder vanishes mid-run (removed, its drive gone and back): the next save makes
// it again, and the copy holds every row. A folder that cannot be made again is told to the
// operator, once, and the rows wait for the end of the program.
TEST_F(LiveSheet, ACopyWhoseFolderVanishedIsMadeAgainOrTheOperatorIsTold) {
    std::vector<int> ends;
    core::setEndProgramHandler([&ends](int status) { ends.push_back(status); });
    startHost(QString::fromUtf8(kThree));
    open();
    const QString file = livesheet::frm_Online::lastSheetFile();
    const QString folder = QFileInfo(file).absolutePath();
    sim.host->executeCommand(program(), 0);
    ASSERT_TRUE(waitFor([] { return livesheet::frm_Online::rows().intZeile == 3; }));
    QTest::qWait(20);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    sim.host->executeCommand(program(), 1);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(file); }, 2000)) << "the copy is gone";
    EXPECT_EQ(columnA(savedRows(file)), (QStringList{"Characteristic", "D1", "", "D2", ""}));
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());

    // A file in the folder's place: the folder cannot be made again.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    sim.host->executeCommand(program(), 2);
    ASSERT_TRUE(waitFor([] { return !platform::MessageBoxes::records().isEmpty(); }, 2000));
    QTest::qWait(20);
    const auto records = platform::MessageBoxes::records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].text,
              "Error 76 (Path not found: " + folder + ") in procedure saveSheetCopy, line 0.");
    EXPECT_EQ(records[0].icon, platform::MsgIcon::Critical);

    ASSERT_TRUE(QFile::remove(folder));
    core::endProgramAtOnce(1);
    core::setEndProgramHandler({});
    EXPECT_EQ(ends, std::vector<int>{1});
    EXPECT_EQ(columnA(savedRows(file)),
              (QStringList{"Characteristic", "D1", "", "D2", "", "D3", ""}));
}

// The copy is saved when the events pause, but not more often than SaveGap; rows not saved
// yet are saved at Stop and when the program ends at once.
TEST_F(LiveSheet, TheCopyFollowsAtMostOncePerGapAndAlwaysAtStopAndAtTheEnd) {
    livesheet::frm_Online::SaveGap = std::chrono::milliseconds(60000);
    std::vector<int> ends;
    core::setEndProgramHandler([&ends](int status) { ends.push_back(status); });
    startHost(QString::fromUtf8(kThree));
    open();
    sim.host->executeCommand(program(), 0);
    sim.host->executeCommand(program(), 1);
    ASSERT_TRUE(waitFor([] { return livesheet::frm_Online::rows().intZeile == 5; }));
    QTest::qWait(50);
    // Saved at the load; the next save waits for the gap.
    EXPECT_EQ(columnA(savedRows()), QStringList{"Characteristic"});
    core::endProgramAtOnce(3);
    EXPECT_EQ(ends, std::vector<int>{3});
    EXPECT_EQ(columnA(savedRows()), (QStringList{"Characteristic", "D1", "", "D2", ""}));

    sim.host->executeCommand(program(), 2);
    ASSERT_TRUE(waitFor([] { return livesheet::frm_Online::rows().intZeile == 7; }));
    livesheet::frm_Online::instance()->cmdStopOnline->setEnabled(true);
    livesheet::frm_Online::instance()->cmdStopOnline_Click();
    EXPECT_EQ(columnA(savedRows()), (QStringList{"Characteristic", "D1", "", "D2", "", "D3", ""}));
    core::setEndProgramHandler({});

    // With a short gap the copy catches up by itself once the events pause.
    livesheet::frm_Online::SaveGap = std::chrono::milliseconds(0);
    open();
    sim.host->executeCommand(program(), 0);
    ASSERT_TRUE(waitFor([this] { return columnA(savedRows()).size() == 3; }));
}

// A save that failed (the disk was full, say) leaves its rows unsaved: the end of the program
// tries again, when the operator may have made room meanwhile.
TEST_F(LiveSheet, RowsOfAFailedSaveAreSavedAtTheEnd) {
    std::vector<int> ends;
    core::setEndProgramHandler([&ends](int status) { ends.push_back(status); });
    startHost(QString::fromUtf8(kThree));
    open();
    const QString file = blockSavesOfTheCopy();
    sim.host->executeCommand(program(), 0);
    ASSERT_TRUE(waitFor([] {
        QFile log(core::DebugLogPath());
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("saveSheetCopy");
    }));
    expectTheEndSavesTheRows(file, ends, "the rows of the failed save are lost");
}

// A sheet stopped while its copy could not be saved (the disk was full at the end of the
// run, or when the host went) keeps its rows for the end of the program, as a running one.
TEST_F(LiveSheet, RowsOfASheetStoppedWhileItsSaveFailedAreSavedAtTheEnd) {
    const struct {
        const char* name;
        bool hostGoes;
    } cases[] = {{"end of execution", false}, {"host gone", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ends;
        core::setEndProgramHandler([&ends](int status) { ends.push_back(status); });
        startHost(QString::fromUtf8(kThree));
        open();
        const QString file = blockSavesOfTheCopy();
        sim.host->executeCommand(program(), 0);
        ASSERT_TRUE(waitFor([] { return livesheet::frm_Online::rows().intZeile == 3; }));
        if (c.hostGoes)
            sim.host->shutDown();
        else
            sim.host->endExecution(program(), 0);
        ASSERT_TRUE(waitFor(closed, 3000));
        expectTheEndSavesTheRows(file, ends, "the rows of the stopped sheet are lost");
    }
}

// The folder that a death test's ended process and this one share: the ended process runs the
// test again up to its case and finds the folder through the environment. Its own temporary
// folders lie in there too, so nothing stays behind.
class SharedDeathTestFolder {
  public:
    explicit SharedDeathTestFolder(const char* variable)
        : variable_(variable), path_(qEnvironmentVariable(variable)), tmp_(qgetenv("TMPDIR")) {
        if (!path_.isEmpty()) return;
        own_ = std::make_unique<QTemporaryDir>();
        path_ = own_->path();
        qputenv(variable_, path_.toUtf8());
        QDir().mkpath(path_ + "/tmp");
        qputenv("TMPDIR", (path_ + "/tmp").toUtf8());
    }
    ~SharedDeathTestFolder() {
        if (!own_) return;
        qunsetenv(variable_);
        if (tmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp_);
    }
    QString path() const { return path_; }

  private:
    const char* variable_;
    QString path_;
    QByteArray tmp_;
    std::unique_ptr<QTemporaryDir> own_;
};

// A stop signal (the session ends, a script stops the program) while rows are unsaved: the
// rows go into the copy first, then the signal ends the program. Also for a sheet already
// stopped whose last save failed, once there is room again, and for the sheet of a second
// start after Stop, once the first window has gone.
TEST_F(LiveSheet, AStopSignalSavesTheUnsavedRowsFirst) {
    // The signal ends a process of its own, started afresh (no fork of a process with
    // threads); it runs this test again up to its case, so both share one data folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SharedDeathTestFolder folderOfBoth("LIVESHEET_SIGNAL_TEST_FOLDER");
    const QString shared = folderOfBoth.path();
    livesheet::frm_Online::SaveGap = std::chrono::milliseconds(60000);
    const struct {
        const char* name;
        bool stoppedWhileBlocked;
        bool startedAgain = false;
    } cases[] = {{"running", false}, {"stopped", true}, {"started again", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::WorkingDir = shared + "/" + c.name;
        QDir().mkpath(core::WorkingDir);
        startHost(QString::fromUtf8(kThree));
        livesheet::frm_Online* window = open();
        const auto run = [&] {
            core::keepWorkAtEndSignals();
            if (c.startedAgain) {
                window->cmdStopOnline_Click();
                open();
            }
            const QString file = c.stoppedWhileBlocked ? blockSavesOfTheCopy() : QString();
            sim.host->executeCommand(program(), 0);
            if (c.stoppedWhileBlocked) sim.host->endExecution(program(), 0);
            waitFor(c.stoppedWhileBlocked ? std::function<bool()>(closed) : [] {
                return livesheet::frm_Online::rows().intZeile == 3;
            });
            if (c.stoppedWhileBlocked) QDir().rmdir(file);
            // The stopped window goes once the events are done.
            if (c.startedAgain) QTest::qWait(20);
            ::raise(SIGTERM);
            QTest::qWait(5000);
            std::_Exit(7);
        };
        EXPECT_EXIT(run(), testing::KilledBySignal(SIGTERM), "");
        window->cmdStopOnline_Click();
        // This process's copy holds the header; the ended one's holds its row too.
        std::vector<QStringList> copies;
        const QDir folder(core::WorkingDir + "/LiveSheet");
        for (const QString& name : folder.entryList({"*.xlsx"}, QDir::Files))
            copies.push_back(columnA(savedRows(folder.filePath(name))));
        EXPECT_EQ(std::count(copies.begin(), copies.end(), QStringList{"Characteristic", "D1", ""}),
                  1);
    }
}

// A stop signal that comes while the copy is being saved (the first save at the start, a save
// when the events pause, the save at Stop) waits for that save and then ends the program: the
// copy is whole, holds every row shown, and nothing half-written stays beside it.
TEST_F(LiveSheet, AStopSignalDuringASaveWaitsForItAndKeepsEveryRow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The signal ends a process of its own that runs this test again up to its case: both
    // share one folder through the environment.
    const SharedDeathTestFolder folderOfBoth("LIVESHEET_SIGNAL_DURING_SAVE_FOLDER");
    const QString shared = folderOfBoth.path();
    enum class When { FirstSave, IdleSave, SaveAtStop };
    const struct {
        const char* name;
        When when;
        QStringList rows;
    } cases[] = {
        {"first save", When::FirstSave, {"Characteristic"}},
        {"idle save", When::IdleSave, {"Characteristic", "D1", ""}},
        {"save at stop", When::SaveAtStop, {"Characteristic", "D1", "", "D2", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::WorkingDir = shared + "/" + c.name;
        const QString folder = core::WorkingDir + "/LiveSheet";
        const QString marker = shared + "/" + c.name + ".signalled";
        QDir().mkpath(folder);
        startHost(QString::fromUtf8(kThree));
        const auto run = [&] {
            core::keepWorkAtEndSignals();
            livesheet::frm_Online::SaveGap =
                std::chrono::milliseconds(c.when == When::IdleSave ? 0 : 60000);
            qstrncpy(g_flushFolder, QFile::encodeName(QDir(folder).canonicalPath() + "/"),
                     sizeof g_flushFolder);
            qstrncpy(g_flushMarker, QFile::encodeName(marker), sizeof g_flushMarker);
            g_signalAtFlush = c.when == When::FirstSave;
            livesheet::frm_Online* window = open();
            if (c.when != When::FirstSave) {
                g_signalAtFlush = true;
                sim.host->executeCommand(program(), 0);
            }
            if (c.when == When::SaveAtStop) {
                sim.host->executeCommand(program(), 1);
                waitFor([] { return livesheet::frm_Online::rows().intZeile == 5; });
                window->cmdStopOnline->setEnabled(true);
                window->cmdStopOnline_Click();
            }
            QTest::qWait(5000);
            std::_Exit(7);
        };
        EXPECT_EXIT(run(), testing::KilledBySignal(SIGTERM), "");
        EXPECT_TRUE(QFileInfo::exists(marker)) << "no signal came during a save";
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
        ASSERT_TRUE(files[0].endsWith(".xlsx")) << files[0].toStdString();
        EXPECT_EQ(columnA(savedRows(folder + "/" + files[0])), c.rows);
    }
}

TEST_F(LiveSheet, HostGoingAwayMidRunIsSaidAndTheRowsSoFarAreKept) {
    startHost(QString::fromUtf8(kThree));
    livesheet::frm_Online* window = open();
    sim.host->executeCommand(program(), 0);
    sim.host->executeCommand(program(), 1);
    ASSERT_TRUE(waitFor([] { return livesheet::frm_Online::rows().intZeile == 5; }));
    sim.host->shutDown();
    // The watch notices within a second; the buttons were locked by then.
    EXPECT_FALSE(window->cmdStopOnline->isEnabled());
    ASSERT_TRUE(waitFor(closed, 3000));
    EXPECT_EQ(stops, 1);
    const auto records = platform::MessageBoxes::records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].text.startsWith("Talvex is no longer running."));
    EXPECT_TRUE(
        records[0].text.contains(QDir::toNativeSeparators(livesheet::frm_Online::lastSheetFile())));
    EXPECT_EQ(columnA(savedRows()), (QStringList{"Characteristic", "D1", "", "D2", ""}));
}

// The host's going is said in the window's language, read from each shipped file in its own
// code page, with the kept copy below; it was said in English whatever the language.
TEST_F(LiveSheet, HostGoingAwayIsSaidInTheWindowsLanguage) {
    const struct {
        const char* language;
        const char* gone;
        const char* kept;
    } cases[] = {
        {"English", "Talvex is no longer running.", "The rows written so far are kept in:"},
        {"German", "Talvex läuft nicht mehr.", "Die bisher geschriebenen Zeilen"},
        {"French", "Talvex ne fonctionne plus.", "Les lignes écrites jusqu'ici sont conservées"},
        {"Italian", "Talvex non è più in esecuzione.", "Le righe scritte finora"},
        {"Portuguese", "O Talvex não está mais em execução.", "As linhas escritas até agora"},
        {"Spanish", "Talvex ya no está en ejecución.", "Las filas escritas hasta ahora"},
        {"Hungary", "A Talvex már nem fut. Az élő munkalap leáll.", "Az eddig kiírt sorok"},
        {"Polish", "Talvex nie jest już uruchomiony. Arkusz na żywo", "Wiersze zapisane do tej"},
        {"Czech", "Talvex již neběží. Živý list se zastavuje.", "Dosud zapsané řádky"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const QString language = QString::fromUtf8(c.language);
        QFile file(QStringLiteral(MENSARIX_PROGRAM_DIR "/LanguageFiles/") + language + ".dll");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        core::LanguageTables tables;
        ASSERT_TRUE(core::parseLanguageText(
            platform::TextCodec::decode(file.readAll(), core::languageCharset(language)), tables));
        core::LanguageStrings.frm_ExcelOnline = tables.frm_ExcelOnline;
        platform::MessageBoxes::clearRecords();
        startHost(QString::fromUtf8(kThree));
        open();
        sim.host->executeCommand(program(), 0);
        ASSERT_TRUE(waitFor([] { return livesheet::frm_Online::rows().intZeile == 3; }));
        sim.host->shutDown();
        ASSERT_TRUE(waitFor(closed, 3000));
        const auto records = platform::MessageBoxes::records();
        ASSERT_EQ(records.size(), 1);
        const QString text = records[0].text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.gone))) << qPrintable(text);
        EXPECT_TRUE(text.contains("\r\n\r\n" + QString::fromUtf8(c.kept))) << qPrintable(text);
        EXPECT_TRUE(text.endsWith(":\r\n" +
                                  QDir::toNativeSeparators(livesheet::frm_Online::lastSheetFile())))
            << qPrintable(text);
    }
}

TEST_F(LiveSheet, HostGoingAwayWhenTheCopyCannotBeSavedDoesNotSayTheRowsAreKept) {
    startHost(QString::fromUtf8(kThree));
    open();
    blockSavesOfTheCopy();
    sim.host->executeCommand(program(), 0);
    ASSERT_TRUE(waitFor([] { return livesheet::frm_Online::rows().intZeile == 3; }));
    sim.host->shutDown();
    ASSERT_TRUE(waitFor(closed, 3000));
    // The failed save was told first; the host's going names no copy as keeping the rows.
    const auto records = platform::MessageBoxes::records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].text.endsWith("in procedure saveSheetCopy, line 0."));
    EXPECT_TRUE(records[1].text.startsWith("Talvex is no longer running."));
    EXPECT_FALSE(records[1].text.contains("kept")) << records[1].text.toStdString();
}

// A sheet that reached its last row takes no more; the next sheet, opened later in the
// shift, starts again below its header, for executed and added commands alike.
TEST_F(LiveSheet, AFullSheetTakesNoMoreRowsButTheNextSheetDoes) {
    struct Case {
        const char* name;
        std::function<void(hostsim::Host&, hostsim::PartProgram&, int)> send;
    };
    const Case cases[] = {
        {"executed",
         [](hostsim::Host& host, hostsim::PartProgram& p, int i) { host.executeCommand(p, i); }},
        {"added",
         [](hostsim::Host& host, hostsim::PartProgram& p, int i) {
             host.addCommand(p, QJsonObject{{"type", 1106},
                                            {"id", QStringLiteral("D%1").arg(i + 1)},
                                            {"dimension", QJsonObject{{"nominal", i}}}});
         }},
    };
    startHost(QString::fromUtf8(kThree));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        livesheet::LiveSheetRows& rows = livesheet::frm_Online::rows();
        livesheet::frm_Online* window = open();
        rows.intZeile = livesheet::LiveSheetRows::kLastRow - 1;
        c.send(*sim.host, program(), 0);  // its name row is the last row
        c.send(*sim.host, program(), 1);
        ASSERT_TRUE(waitFor([&] { return rows.full(); }));
        QTest::qWait(20);
        EXPECT_EQ(rows.intZeile, livesheet::LiveSheetRows::kLastRow);
        window->cmdStopOnline->setEnabled(true);
        window->cmdStopOnline_Click();

        open();
        c.send(*sim.host, program(), 2);
        ASSERT_TRUE(waitFor([&] { return rows.intZeile == 3; })) << rows.intZeile;
        livesheet::frm_Online::instance()->cmdStopOnline->setEnabled(true);
        livesheet::frm_Online::instance()->cmdStopOnline_Click();
        EXPECT_EQ(columnA(savedRows()), (QStringList{"Characteristic", "D3", ""}));
    }
}

TEST_F(LiveSheet, ALoadThatFailsIsReportedAndStopStillWorks) {
    core::LanguageStrings.frm_ExcelOnline.clear();  // no texts: the load fails early
    startHost(QString::fromUtf8(kThree));
    livesheet::frm_Online* window = open();
    ASSERT_NE(window, nullptr);
    const auto records = platform::MessageBoxes::records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].text.startsWith("Error 9 ("));
    EXPECT_TRUE(records[0].text.endsWith("in procedure Form_Load, line 20."));
    EXPECT_EQ(records[0].icon, platform::MsgIcon::None);
    EXPECT_TRUE(window->xlAppOnline.isNothing());
    // Without a sheet, executed commands write nothing.
    sim.host->executeCommand(program(), 0);
    QTest::qWait(50);
    EXPECT_TRUE(window->cmdStopOnline->isEnabled());
    window->cmdStopOnline_Click();
    EXPECT_TRUE(closed());
    EXPECT_EQ(stops, 1);
}

}  // namespace
