// Every unattended start of the real program ends by itself, and its exit status says how:
// a start (A, M, O, Q) that cannot produce its output shows its usual message (the
// scripted answer takes it), writes one Debug.log line naming the reason and ends with
// status 1 instead of staying open; a second start while an instance runs ends at once with
// status 2 and one line on standard error; a lock that cannot be taken for another reason is
// an error with its message and status 3. The program runs against talvex-sim on a private
// bus, and every test points the output folder at its own temporary folder.
//
// "Ended within a few seconds" is a generous wait (30 s): the machine may be loaded.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <ostream>

#include "EndToEnd.h"
#include "core/SettingsStore.h"
#include "platform/Registry.h"

namespace {

using e2e::waitUntil;

constexpr int kEndsWithinMs = 30000;

QString example(const char* name) {
    return QStringLiteral(MENSARIX_EXAMPLES_DIR "/") + QLatin1String(name);
}

// The program folder of the build (beside the executable): its language files and examples.
QString programFolder() { return QFileInfo(QStringLiteral(MENSARIX_EXE)).absolutePath(); }

// Line `n` of section [Language Strings For MessageBoxen] of the English language file.
QString messageBoxLine(int n) {
    const QStringList lines =
        e2e::fileLines(programFolder() + QStringLiteral("/LanguageFiles/English.dll"));
    const qsizetype head = lines.indexOf(QStringLiteral("[Language Strings For MessageBoxen]"));
    return head < 0 ? QStringLiteral("<no MessageBoxen>") : lines.value(head + n - 1);
}

// One characteristic of each report class, all marked in the host; P_IN is out of its
// scrap limits only when a scrap-limit file says so.
const char* const kClasses = R"({"name": "CLASSES", "programName": "Classes 1", "commands": [
  {"type": 1106, "id": "B_IN", "marked": true, "dimension": {"nominal": 10, "measured": 10,
   "plusTol": 0.1, "minusTol": 0.1, "output": 2}},
  {"type": 1106, "id": "P_IN", "marked": true, "dimension": {"nominal": 10, "measured": 10.05,
   "plusTol": 0.1, "minusTol": 0.1, "output": 1}}]})";

// A program with the results-file directive and one characteristic out of tolerance.
const char* const kDirective = R"({"name": "DIRECTIVE", "commands": [
  {"comment": {"kind": 3, "lines": ["CREATE ASN/COA RESULTS FILE", "Sheet name=|COA",
   "File name=|Lot_|cell=C2"]}},
  {"type": 1106, "id": "B_OUT", "marked": true, "dimension": {"nominal": 10, "measured": 10.5,
   "plusTol": 0.1, "minusTol": 0.1, "output": 2}}]})";

const char* const kOther = R"({"name": "OTHER", "commands": [
  {"type": 1106, "id": "OTHER1", "dimension": {"nominal": 1, "measured": 1.0}}]})";

// A file that exists, is not empty and cannot be read. Root reads every file whatever its
// mode, so then a link to a write-only attribute of the kernel stands in; empty when there is
// no way here.
QString unreadableFile(const QString& path) {
    if (::geteuid() != 0) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write("[Formular]\r\n");
        f.close();
        ::chmod(QFile::encodeName(path).constData(), 0);
        return path;
    }
    for (const char* attribute : {"/sys/bus/pci/rescan", "/sys/power/wakeup_count"}) {
        QFileInfo info(QString::fromLatin1(attribute));
        QFile probe(info.filePath());
        if (info.exists() && info.size() > 0 && !probe.open(QIODevice::ReadOnly) &&
            QFile::link(info.filePath(), path))
            return path;
    }
    return {};
}

// A runtime folder in which no lock file can be made; empty when there is no such folder here.
QString unwritableFolder(const QString& path) {
    if (::geteuid() != 0) {
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0500);
        return path;
    }
    QFile probe(QStringLiteral("/sys/mensarix-probe.lock"));
    if (QFileInfo(QStringLiteral("/sys")).isDir() && !probe.open(QIODevice::WriteOnly))
        return QStringLiteral("/sys");
    return {};
}

class UnattendedEnds;

struct EndCase {
    const char* name;
    // Start options; "{dir}" stands for the test's folder.
    QStringList options;
    // Before the start: files, settings and the host (none when it does not start one).
    std::function<void(UnattendedEnds&)> prepare;
    // After the start, while the program runs: what the host or the operator does.
    std::function<void(UnattendedEnds&)> during;
    // Parts of the text of a message box shown, separated by "|" (none when empty; "line N"
    // means line N of the message-box texts, "{dir}" the test's folder).
    QString box;
    // Part of the last Debug.log line.
    QString log;
    int status = 1;
    QStringList answers = {};
    // The output was written before the end (the scrap-limit check comes after it).
    bool outputWritten = false;
};

std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.name; }

class UnattendedEnds : public e2e::EndToEnd, public ::testing::WithParamInterface<EndCase> {
  public:
    using EndToEnd::file;
    using EndToEnd::outputFolder;
    using EndToEnd::presetSetting;
    using EndToEnd::recorded;
    using EndToEnd::run;
    using EndToEnd::runFileFolder;
    using EndToEnd::setOutputSetting;
    QString path(const QString& name) const { return dir_.filePath(name); }
    void sim(QStringList args) { startSim(std::move(args)); }
    QString classes() { return file("classes.json", kClasses); }
    void dataFile(const QString& name, const QByteArray& content) {
        QDir().mkpath(dataFolder());
        file("documents/Korvane/Mensarix/" + name, content);
    }
    void registryValue(const QString& fullPath, const QString& value) {
        platform::Registry(dir_.filePath("registry")).RegWrite(fullPath, value);
    }
    // Event mode stands once the program asked for the host's event source; its match rule
    // reaches the bus right after.
    void waitForEventMode() {
        ASSERT_TRUE(waitUntil([&] { return recorded("application", "27"); }, kEndsWithinMs))
            << output().toStdString();
        QElapsedTimer settle;
        settle.start();
        waitUntil([&] { return settle.elapsed() > 300; });
        EXPECT_EQ(program_.state(), QProcess::Running) << "the run waits for the host";
    }
    void hostGone() { sim_->kill(); }
    // The shipped example form and its description as {dir}/forms/Report.xlsx and .cfg;
    // returns the folder.
    QString exampleForm() {
        const QString forms = path("forms");
        QDir().mkpath(forms);
        const QString examples = programFolder() + "/Examples/";
        QFile::copy(examples + "Example_Report_Rows.xlsx", forms + "/Report.xlsx");
        QFile::copy(examples + "Example_Report_Rows.cfg", forms + "/Report.cfg");
        return forms;
    }
    // The disk below `folder` is full for the program after this many writes.
    void fullDisk(const QString& folder, int writes) {
        QDir().mkpath(folder);
        setProgramVariable("LD_PRELOAD", FULL_DISK_SHIM);
        setProgramVariable("FULLDISK_DIR", QDir(folder).canonicalPath());
        setProgramVariable("FULLDISK_WRITES", QString::number(writes));
    }
    // Replaces a file by text that no workbook reader takes.
    void notAWorkbook(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("this is no workbook\r\n");
    }
    void skip(const char* why) { skipped_ = why; }
    QString skipped_;
};

TEST_P(UnattendedEnds, ShowsItsMessageLogsWhyAndEndsWithItsStatus) {
    const EndCase& c = GetParam();
    if (c.prepare) c.prepare(*this);
    if (!skipped_.isEmpty()) GTEST_SKIP() << skipped_.toStdString();
    QStringList options;
    for (QString option : c.options) options << option.replace("{dir}", dir_.path());
    startProgram(options, c.answers);
    if (c.during) c.during(*this);

    // Ended by itself within the time, with the status of its end.
    ASSERT_TRUE(waitForProgram(kEndsWithinMs)) << output().toStdString();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), c.status) << output().toStdString();

    // The usual message (answered by the script), or none.
    if (c.box.isEmpty()) {
        EXPECT_TRUE(boxText().isEmpty()) << boxText().toStdString();
    }
    for (QString part : c.box.split('|', Qt::SkipEmptyParts)) {
        if (part.startsWith("line ")) part = messageBoxLine(part.mid(5).toInt());
        part.replace("{dir}", dir_.path());
        EXPECT_TRUE(boxText().contains(part)) << part.toStdString() << "\n"
                                              << boxText().toStdString();
    }

    // One Debug.log line that names the reason, the last the run wrote.
    const QStringList log = e2e::fileLines(dataFolder() + "/Debug.log");
    ASSERT_FALSE(log.isEmpty());
    QString expected = c.log;
    expected.replace("{dir}", dir_.path());
    EXPECT_TRUE(log.last().contains(expected)) << expected.toStdString() << "\n"
                                               << log.join('\n').toStdString();
    EXPECT_TRUE(
        log.last().contains(QStringLiteral(", the program ends (exit status %1)").arg(c.status)))
        << log.last().toStdString();

    // Nothing was written for the run, or only the output before a failed check; no
    // temporary file of a failed write stays behind.
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden).size(),
              c.outputWritten ? 1 : 0);
}

const auto withClasses = [](UnattendedEnds& t) { t.sim({t.classes()}); };
// Every answer takes a while, so that the read is still going when the host goes.
const auto slowHost = [](UnattendedEnds& t) {
    t.sim({"--answer-delay", "20", example("bracket.json")});
};
const auto hostGoneOnceReading = [](UnattendedEnds& t) {
    ASSERT_TRUE(waitUntil([&] { return t.recorded("command"); }));
    t.hostGone();
};

INSTANTIATE_TEST_SUITE_P(
    Paths, UnattendedEnds,
    ::testing::Values(
        // The host: absent, without a part program, gone during the read.
        EndCase{"AWithoutHost", {"A"}, {}, {}, "", "Start option A: Talvex is not running"},
        EndCase{"AWithoutPartProgram",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({"--no-open", example("bracket.json")});
                },
                {},
                "line 43",
                "Start option A: the read stopped before the output"},
        EndCase{"AHostGoneDuringTheRead",
                {"A"},
                slowHost,
                hostGoneOnceReading,
                "in procedure Werte_lesen",
                "Start option A: the read stopped before the output"},
        EndCase{"AHostVersionRefused",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({"--host-version", "2014", t.classes()});
                },
                {},
                "Talvex 2014 is not supported",
                "Start option A: Talvex version 2014 is refused"},
        // A host that runs but cannot be attached is not called absent.
        EndCase{"AHostVersionNoNumber",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({"--host-version", "abcd", t.classes()});
                },
                {},
                "in procedure TvxConnect",
                "Start option A: Talvex cannot be attached (Type mismatch)"},
        // A report form whose description cannot be imported: line 9, then the end.
        EndCase{"ADescriptionMissing",
                {"A", "{dir}/Form.xlsx", "{dir}/missing.cfg"},
                withClasses,
                {},
                "line 9|{dir}/missing.cfg: no such file",
                "Start option A: the report-form description \"{dir}/missing.cfg\" cannot be "
                "imported"},
        EndCase{"MDescriptionMalformed",
                {"M", "{dir}/Form.xlsx", "{dir}/malformed", "ALL"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.file("malformed.cfg", "this is\r\nno report description\r\n");
                },
                {},
                "line 9|{dir}/malformed.cfg: ",
                "Start option M: the report-form description \"{dir}/malformed.cfg\" cannot be "
                "imported"},
        EndCase{"MDescriptionUnreadable",
                {"M", "{dir}/Form.xlsx", "{dir}/unreadable.cfg"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    if (unreadableFile(t.path("unreadable.cfg")).isEmpty())
                        t.skip("no unreadable file can be made here");
                },
                {},
                "line 9",
                "Start option M: the report-form description \"{dir}/unreadable.cfg\" cannot "
                "be imported"},
        EndCase{"ODescriptionMissing",
                {"O", "{dir}/Form.xlsx", "{dir}/missing.cfg"},
                withClasses,
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    t.run("execute interval=5");
                },
                "line 9",
                "Start option O: the report-form description \"{dir}/missing.cfg\" cannot be "
                "imported"},
        // O: no part program, the host ends before it executes, another program is opened, an
        // aborted run that the operator does not want output.
        EndCase{"OWithoutPartProgram",
                {"O"},
                [](UnattendedEnds& t) {
                    t.sim({"--no-open", t.classes()});
                },
                {},
                "line 43",
                "Start option O: no part program is open in Talvex"},
        EndCase{"OHostEndsBeforeItExecutes",
                {"O"},
                withClasses,
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    t.hostGone();
                },
                "",
                "Start option O: Talvex ended before the run was complete"},
        EndCase{"OAnotherProgramOpened",
                {"O"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes(), t.file("other.json", kOther)});
                },
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    t.run("open 2");
                },
                "",
                "Start option O: another part program was opened in Talvex before the run ended"},
        EndCase{"OAbortedRunNotOutput",
                {"O"},
                withClasses,
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    t.run("execute end=2");
                },
                "The part program run was aborted in Talvex.",
                "Start option O: the run was aborted in Talvex and is not to be output",
                1,
                {"No"}},
        // Start-ups that stop in the load.
        EndCase{"AppIniLineNotANumber",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.dataFile("app.ini", "zero\r\nEnglish\r\n0\r\n0\r\n");
                },
                {},
                "Error 13 (Type mismatch: line 1 of ",
                "Start option A: the start-up stopped after error 13 (Type mismatch: line 1 of "},
        EndCase{"AppIniOfThreeLines",
                {"M"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.dataFile("app.ini", "0\r\nEnglish\r\n0\r\n");
                },
                {},
                "Error 62 (Input past end of file: line 4 of ",
                "Start option M: the start-up stopped after error 62 (Input past end of file: line "
                "4 of "},
        EndCase{"StoreModeTwoInAppIni",
                {"O"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.dataFile("app.ini", "2\r\nEnglish\r\n0\r\n0\r\n");
                },
                {},
                "Unknown settings store mode 2",
                "Start option O: the start-up stopped after error 5 (Unknown settings store mode "
                "2"},
        EndCase{"StoreModeSevenFromTheRegistry",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.registryValue(core::kRegistryStoreModePath, "7");
                },
                {},
                "Unknown settings store mode 7",
                "Start option A: the settings cannot be read"},
        EndCase{"EmptySettingsFile",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.dataFile("mensarix.ini", "");
                },
                {},
                "Setting reading error",
                "Start option A: the settings cannot be read"},
        EndCase{"DamagedSettingsFile",
                {"M"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.dataFile("mensarix.ini", QByteArray("\x00\xff\xfe[Prog\r\nTolProzent", 20));
                },
                {},
                "Setting reading error",
                "Start option M: the settings cannot be read"},
        // The scrap-limit check with a scrap-limit file that cannot be read.
        EndCase{"MScrapLimitFileMalformed",
                {"M"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.presetSetting("SchrottgrenzenTest", "1");
                    t.file("CLASSES.XML", "<Messwertgrenzen><myData>");
                },
                {},
                "in procedure Schrottgrenze",
                "Start option M: the scrap-limit check failed in Schrottgrenze",
                1,
                {},
                true},
        // A scrap-limit file of 4 GB (sparse, it takes no disk) was read whole into memory.
        EndCase{"MScrapLimitFileHuge",
                {"M"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.presetSetting("SchrottgrenzenTest", "1");
                    QFile huge(t.file("CLASSES.XML", "<?xml version=\"1.0\"?><Messwertgrenzen>"));
                    if (!huge.resize(qint64{4} * 1024 * 1024 * 1024))
                        t.skip("no sparse file can be made here");
                },
                {},
                "CLASSES.XML is larger than 1024 MB",
                "Start option M: the scrap-limit check failed in Schrottgrenze",
                1,
                {},
                true},
        EndCase{"OScrapLimitFileUnreadable",
                {"O"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.presetSetting("SchrottgrenzenTest", "1");
                    if (unreadableFile(t.path("CLASSES.XML")).isEmpty())
                        t.skip("no unreadable file can be made here");
                },
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    t.run("execute interval=5");
                },
                "in procedure Schrottgrenze",
                "Start option O: the scrap-limit check failed in Schrottgrenze",
                1,
                {},
                true},
        // The output itself fails, or the dispatch stops with a run-time error.
        EndCase{"AOutputFolderMissing",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    // A file where the output folder should be.
                    t.setOutputSetting(t.file("no-folder", "x"));
                },
                {},
                "The output folder is not set or does not exist",
                "Start option A: the ASCII/CSV file was not written"},
        EndCase{"AOutputFolderNotWritable",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    const QString folder = unwritableFolder(t.path("locked-output"));
                    if (folder.isEmpty()) t.skip("no unwritable folder can be made here");
                    t.setOutputSetting(folder);
                },
                {},
                "line 49",
                "Start option A: the ASCII/CSV file was not written"},
        EndCase{"AOutputFolderOnAFullDisk",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.fullDisk(t.outputFolder(), 0);
                },
                {},
                "Disk full",
                "Start option A: the ASCII/CSV file was not written"},
        EndCase{"ARunFileRecordOnAFullDisk",
                {"A"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    // The run's block is appended, the line naming its file is not.
                    t.fullDisk(t.runFileFolder(), 1);
                },
                {},
                "Disk full",
                "LastRunFile.dat\" does not name the output written",
                1,
                {},
                true},
        EndCase{"MRunFileRecordOnAFullDisk",
                {"M"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    // The run's block is appended, the line naming its file is not.
                    t.fullDisk(t.runFileFolder(), 1);
                },
                {},
                "Disk full",
                "LastRunFile.dat\" does not name the output written",
                1,
                {},
                true},
        EndCase{"AReportOnAFullDisk",
                {"A", "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.fullDisk(t.exampleForm(), 0);
                },
                {},
                "Disk full",
                "Start option A: the Excel report \"{dir}/forms/Report.xlsx\" was not written"},
        EndCase{"AReportRunFileRecordOnAFullDisk",
                {"A", "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.exampleForm();
                    t.fullDisk(t.runFileFolder(), 1);
                },
                {},
                "Disk full",
                "LastRunFile.dat\" does not name the output written"},
        // ALO whose second form is missing, with the results-file directive: the copy of
        // that form fails before the writer's own handler takes over, so the dispatch logs it;
        // the first report was written, the run still ends as one without its output.
        EndCase{"ALOSecondFormMissingWithTheDirective",
                {"A", "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg", "ALO",
                 "{dir}/forms/none.xlsx"},
                [](UnattendedEnds& t) {
                    t.sim({t.file("directive.json", kDirective)});
                    t.exampleForm();
                },
                {},
                "",
                "Start option A: a run-time error stopped the output dispatch"},
        EndCase{"AWordThatSelectsNothing",
                {"A", "", "", "XYZ"},
                withClasses,
                {},
                "No characteristic is selected",
                "Start option A: the ASCII/CSV file was not written: no characteristic is "
                "selected by \"XYZ\""},
        EndCase{"MDispatchRunTimeError",
                {"M"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.presetSetting("FileSettings\\SelectFolder", "maybe");
                },
                {},
                "",
                "Start option M: a run-time error stopped the output dispatch"},
        // The host gone while M reads, or while it executes the program that O follows.
        EndCase{"MHostGoneDuringTheRead",
                {"M"},
                slowHost,
                hostGoneOnceReading,
                "in procedure Werte_lesen",
                "Start option M: the read stopped before the output"},
        EndCase{"OHostGoneDuringTheRun",
                {"O"},
                [](UnattendedEnds& t) {
                    t.sim({"--answer-delay", "20", t.classes()});
                },
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    t.run("execute interval=50");
                    ASSERT_TRUE(waitUntil([&] { return t.recorded("command"); }));
                    t.hostGone();
                },
                "",
                "Start option O: Talvex ended before the run was complete"},
        // The host gone while O waits between two executed commands.
        EndCase{"OHostGoneBetweenEvents",
                {"O"},
                withClasses,
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    t.run("execute interval=3000");
                    ASSERT_TRUE(waitUntil([&] { return t.recorded("command"); }));
                    QElapsedTimer idle;
                    idle.start();
                    waitUntil([&] { return idle.elapsed() > 500; });
                    t.hostGone();
                },
                "",
                "Start option O: Talvex ended before the run was complete"},
        // The host ended and started again between two looks of the watch: the new host's
        // execution never reaches the run, which waited for good.
        EndCase{"OHostRestartedBetweenEvents",
                {"O"},
                withClasses,
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    t.run("execute interval=3000");
                    ASSERT_TRUE(waitUntil([&] { return t.recorded("command"); }));
                    t.hostGone();
                    t.sim({t.classes()});
                },
                "",
                "Start option O: Talvex ended before the run was complete"},
        // The report form or its description named at the start is gone by the output.
        EndCase{"ODescriptionGoneBeforeTheOutput",
                {"O", "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.exampleForm();
                },
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    QFile::remove(t.path("forms/Report.cfg"));
                    QFile::remove(t.path("forms/Report.xlsx"));
                    t.run("execute interval=5");
                },
                "line 9|{dir}/forms/Report.cfg: no such file",
                "Start option O: the report-form description \"{dir}/forms/Report.cfg\" cannot "
                "be imported"},
        EndCase{"OFormGoneBeforeTheOutput",
                {"O", "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.exampleForm();
                },
                [](UnattendedEnds& t) {
                    t.waitForEventMode();
                    QFile::remove(t.path("forms/Report.xlsx"));
                    t.run("execute interval=5");
                },
                "could not be opened|{dir}/forms/Report.xlsx",
                "Start option O: the Excel report \"{dir}/forms/Report.xlsx\" was not written"},
        // A form that is not a workbook: the writer says so, and nothing is written.
        EndCase{"MFormNotAWorkbook",
                {"M", "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg"},
                [](UnattendedEnds& t) {
                    t.sim({t.classes()});
                    t.notAWorkbook(t.exampleForm() + "/Report.xlsx");
                },
                {},
                "could not be opened|{dir}/forms/Report.xlsx",
                "Start option M: the Excel report \"{dir}/forms/Report.xlsx\" was not written"},
        // Q: a K-field file into a report.
        EndCase{"QDescriptionMissing",
                {"Q", example("bracket.dfq"), "{dir}/Form.xlsx", "{dir}/missing.cfg"},
                {},
                {},
                "line 9|{dir}/missing.cfg: no such file",
                "Start option Q: the report-form description \"{dir}/missing.cfg\" cannot be "
                "imported"},
        EndCase{"QFormNotAWorkbook",
                {"Q", example("bracket.dfq"), "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg"},
                [](UnattendedEnds& t) { t.notAWorkbook(t.exampleForm() + "/Report.xlsx"); },
                {},
                "could not be opened|{dir}/forms/Report.xlsx",
                "Start option Q: the Excel report \"{dir}/forms/Report.xlsx\" was not written"},
        EndCase{"QKFieldFileMissing",
                {"Q", "{dir}/missing.dfq", "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg"},
                [](UnattendedEnds& t) { t.exampleForm(); },
                {},
                "File not found|The characteristic list is empty",
                "Start option Q: no characteristic was imported from the K-field file "
                "\"{dir}/missing.dfq\", no report"},
        EndCase{"QNotAKFieldFile",
                {"Q", "{dir}/values.txt", "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg"},
                [](UnattendedEnds& t) {
                    t.exampleForm();
                    t.file("values.txt", "K0100 1\r\nK2001/1 A\r\n");
                },
                {},
                "The characteristic list is empty",
                "Start option Q: no characteristic was imported from the K-field file "
                "\"{dir}/values.txt\", no report"},
        EndCase{"QDescriptionFileWithoutValuesFile",
                {"Q", "{dir}/lonely.dfd", "{dir}/forms/Report.xlsx", "{dir}/forms/Report.cfg"},
                [](UnattendedEnds& t) {
                    t.exampleForm();
                    t.file("lonely.dfd", "K0100 1\r\nK2001/1 A\r\n");
                },
                {},
                "lonely.dfx|not found",
                "Start option Q: no characteristic was imported from the K-field file "
                "\"{dir}/lonely.dfd\", no report"},
        EndCase{
            "QWithoutExcelForm",
            {"Q", example("bracket.dfq"), "", programFolder() + "/Examples/Example_Report_Rows"},
            {},
            {},
            "",
            "Start option Q: no Excel form is given"},
        EndCase{"QWithoutKFieldFile",
                {"Q", "", "{dir}/Form.xlsx", "{dir}/R.cfg"},
                {},
                {},
                "",
                "Start option Q: no K-field file is given"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

class SingleInstanceEndToEnd : public e2e::EndToEnd {
  protected:
    QProcess second_;
    QString secondError_;
    // A second start of the program with these options and this runtime folder; waits for it.
    bool startSecond(const QStringList& options, const QString& runtimeFolder = {}) {
        QProcessEnvironment env = environment();
        if (!runtimeFolder.isEmpty()) env.insert("XDG_RUNTIME_DIR", runtimeFolder);
        second_.setProcessEnvironment(env);
        second_.start(MENSARIX_EXE, options);
        if (!second_.waitForStarted(10000)) return false;
        const bool ended =
            waitUntil([&] { return second_.state() == QProcess::NotRunning; }, kEndsWithinMs);
        secondError_ = QString::fromLocal8Bit(second_.readAllStandardError());
        return ended;
    }
};

// A batch start while a batch start runs: the second is skipped with a status of its own and
// one line on standard error; the first runs on to its output and ends with 0.
TEST_F(SingleInstanceEndToEnd, ASecondStartDuringARunningBatchStartIsSkipped) {
    startSim({file("classes.json", kClasses)});
    startProgram({"O"});
    ASSERT_TRUE(waitUntil([&] { return recorded("application", "27"); }, kEndsWithinMs))
        << output().toStdString();

    ASSERT_TRUE(startSecond({"A"}));
    EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.exitCode(), 2);
    const QStringList lines = secondError_.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << secondError_.toStdString();
    EXPECT_TRUE(lines[0].contains("Mensarix is already running")) << lines[0].toStdString();
    EXPECT_TRUE(second_.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(boxText().isEmpty()) << boxText().toStdString();
    EXPECT_EQ(program_.state(), QProcess::Running);

    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 300; });
    run("execute interval=5");
    ASSERT_TRUE(waitForProgram(kEndsWithinMs)) << output().toStdString();
    EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
    EXPECT_FALSE(recordedFile().isEmpty());
    for (const QString& line : e2e::fileLines(dataFolder() + "/Debug.log"))
        EXPECT_FALSE(line.contains("the program ends")) << line.toStdString();
}

struct LockCase {
    const char* name;
    // The runtime folder to use (empty: skip, with the reason in `log`).
    std::function<QString(SingleInstanceEndToEnd&, const QString& dir)> folder;
    const char* reason;
};

// Two batch starts at the same moment: one runs to its output and ends with 0, the other is
// skipped with status 2; neither waits, and neither takes the other's half-made lock for an
// error.
TEST_F(SingleInstanceEndToEnd, TwoBatchStartsAtOnceOneRunsOneIsSkipped) {
    // A slow host keeps the first run going until the other start has surely tried the lock: on
    // a busy machine two quick runs started together may otherwise run one after the other.
    startSim({file("classes.json", kClasses), "--answer-delay", "100"});
    second_.setProcessEnvironment(environment());
    startProgram({"A"});
    second_.start(MENSARIX_EXE, {"a"});
    ASSERT_TRUE(second_.waitForStarted(10000));
    ASSERT_TRUE(waitForProgram(kEndsWithinMs)) << output().toStdString();
    ASSERT_TRUE(waitUntil([&] { return second_.state() == QProcess::NotRunning; }, kEndsWithinMs));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
    const QList<int> statuses{program_.exitCode(), second_.exitCode()};
    EXPECT_TRUE(statuses == QList<int>({0, 2}) || statuses == QList<int>({2, 0}))
        << statuses[0] << " " << statuses[1] << "\n"
        << output().toStdString() << second_.readAllStandardError().toStdString();
    EXPECT_EQ(runsEnded().size(), 1);
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files).size(), 1);
}

// A lock that cannot be taken for another reason is no "already running": an error with its
// message, its line on standard error and in Debug.log, and status 3.
TEST_F(SingleInstanceEndToEnd, ALockThatCannotBeTakenIsAnErrorWithItsOwnStatus) {
    const LockCase cases[] = {
        {"folder where the lock file should be",
         [](SingleInstanceEndToEnd&, const QString& dir) {
             const QString runtime = dir + "/runtime";
             QDir().mkpath(runtime + "/mensarix.lock");
             ::chmod(QFile::encodeName(runtime).constData(), 0700);
             return runtime;
         },
         "a folder is in the way of the lock file"},
        {"runtime folder not writable",
         [](SingleInstanceEndToEnd&, const QString& dir) {
             return unwritableFolder(dir + "/locked");
         },
         "cannot be created"},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString runtime = c.folder(*this, dir_.path());
        if (runtime.isEmpty()) {
            ADD_FAILURE() << "no unwritable runtime folder can be made here";
            continue;
        }
        QFile::remove(dir_.filePath("boxes.txt"));
        QFile::remove(dataFolder() + "/Debug.log");
        ASSERT_TRUE(startSecond({"A"}, runtime));
        EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second_.exitCode(), 3);
        // Qt's own warnings (a runtime folder that is not the user's alone) aside.
        QStringList lines;
        for (const QString& line : secondError_.trimmed().split('\n'))
            if (!line.startsWith("QStandardPaths:")) lines << line;
        ASSERT_EQ(lines.size(), 1) << secondError_.toStdString();
        EXPECT_TRUE(lines[0].startsWith("Mensarix cannot start: ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.reason)) << lines[0].toStdString();
        EXPECT_TRUE(boxText().contains(lines[0])) << boxText().toStdString();
        EXPECT_TRUE(boxText().contains("icon=Critical")) << boxText().toStdString();
        const QStringList log = e2e::fileLines(dataFolder() + "/Debug.log");
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(lines[0])) << log[0].toStdString();
        if (runtime.startsWith(dir_.path())) ::chmod(QFile::encodeName(runtime).constData(), 0700);
    }
}

// A start where no display can be opened (a batch from a scheduler or a remote shell) is no
// crash: it cannot start, says why on standard error, in the box record and in Debug.log, and
// ends with status 3.
TEST_F(SingleInstanceEndToEnd, AStartWithoutADisplayCannotStart) {
    struct DisplayCase {
        const char* name;
        const char* platform;  // QT_QPA_PLATFORM, none when empty
        const char* display;   // DISPLAY, none when empty
    };
    const DisplayCase cases[] = {
        {"no display at all", "", ""},
        {"a display that is not there", "xcb", ":9999"},
        {"a window system that is not known", "no-such-window-system", ""},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir_.filePath("boxes.txt"));
        QFile::remove(dataFolder() + "/Debug.log");
        QProcessEnvironment env = environment();
        for (const char* name :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            env.remove(name);
        if (*c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        if (*c.display) env.insert("DISPLAY", c.display);
        second_.setProcessEnvironment(env);
        second_.start(MENSARIX_EXE, {"A"});
        ASSERT_TRUE(second_.waitForStarted(10000));
        ASSERT_TRUE(
            waitUntil([&] { return second_.state() == QProcess::NotRunning; }, kEndsWithinMs));
        EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second_.exitCode(), 3);
        // Qt's own warnings come first; the program's line is the last.
        const QString error = QString::fromLocal8Bit(second_.readAllStandardError()).trimmed();
        const QString line = error.split('\n').last();
        EXPECT_TRUE(line.startsWith("Mensarix cannot start: no display can be opened"))
            << error.toStdString();
        EXPECT_TRUE(boxText().contains(line)) << boxText().toStdString();
        const QStringList log = e2e::fileLines(dataFolder() + "/Debug.log");
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(line)) << log[0].toStdString();
    }
}

// Starts the program with its standard error on a pipe whose reader has gone (a script's
// filter that stopped reading): a shell holds the pipe until the reader has left, then becomes
// the program, with the default action of a broken pipe as a script's shell gives it (this
// test's bus library ignores it, and children inherit that).
bool startWithStandardErrorNobodyReads(QProcess& process, const QString& folder,
                                       const QStringList& options) {
    const QString fifo = folder + "/stderr.fifo";
    const QString go = folder + "/reader-gone";
    const QByteArray path = QFile::encodeName(fifo);
    if (::mkfifo(path.constData(), 0600) != 0) return false;
    // The shell opens the pipe for writing only while a reader is there.
    const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return false;
    process.setStandardErrorFile(fifo);
    process.start("/bin/sh", QStringList{"-c",
                                         "while [ ! -e \"$GO\" ]; do sleep 0.01; done; exec env "
                                         "--default-signal=PIPE \"$0\" \"$@\"",
                                         MENSARIX_EXE} +
                                 options);
    const bool started = process.waitForStarted(10000);
    ::close(reader);
    QFile(go).open(QIODevice::WriteOnly);
    return started;
}

// A line on standard error that nobody reads (a warning of the window system, say) does not
// end a run before its output.
TEST_F(SingleInstanceEndToEnd, AStandardErrorNobodyReadsDoesNotEndARun) {
    startSim({file("classes.json", kClasses)});
    QProcessEnvironment env = environment();
    env.insert("GO", dir_.filePath("reader-gone"));
    program_.setProcessEnvironment(env);
    ASSERT_TRUE(startWithStandardErrorNobodyReads(program_, dir_.path(), {"O"}));
    ASSERT_TRUE(waitUntil([&] { return recorded("application", "27"); }, kEndsWithinMs));
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 300; });
    run("execute interval=5");
    ASSERT_TRUE(waitForProgram(kEndsWithinMs));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_FALSE(recordedFile().isEmpty());
}

// A script or the session that stops a batch run (TERM, HUP, INT) ends it by that signal at
// once, whatever the run is doing: the script sees a run ended by a signal, never a done one.
struct SignalCase {
    const char* name;
    int signal;
    QStringList options;
    // The host's arguments ("{classes}" the test's part program); the stage then waited for.
    QStringList host;
    std::function<bool(e2e::EndToEnd&)> reached;
};

std::ostream& operator<<(std::ostream& out, const SignalCase& c) { return out << c.name; }

class EndSignalEndToEnd : public e2e::EndToEnd, public ::testing::WithParamInterface<SignalCase> {
  public:
    using EndToEnd::recorded;
};

TEST_P(EndSignalEndToEnd, EndsTheRunBySignal) {
    const SignalCase& c = GetParam();
    QStringList host;
    for (const QString& arg : c.host)
        host << (arg == "{classes}" ? file("classes.json", kClasses) : arg);
    startSim(host);
    startProgram(c.options);
    ASSERT_TRUE(waitUntil([&] { return c.reached(*this); }, kEndsWithinMs))
        << output().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), c.signal), 0);
    ASSERT_TRUE(waitForProgram(kEndsWithinMs)) << output().toStdString();
    EXPECT_EQ(program_.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(program_.exitCode(), c.signal);
    EXPECT_TRUE(recordedFile().isEmpty());
}

const auto waitingForTheHost = [](e2e::EndToEnd& t) {
    return static_cast<EndSignalEndToEnd&>(t).recorded("application", "27");
};
const auto reading = [](e2e::EndToEnd& t) {
    return static_cast<EndSignalEndToEnd&>(t).recorded("command");
};

INSTANTIATE_TEST_SUITE_P(
    Stages, EndSignalEndToEnd,
    ::testing::Values(
        SignalCase{"TermWhileOWaits", SIGTERM, {"O"}, {"{classes}"}, waitingForTheHost},
        SignalCase{"HupWhileOWaits", SIGHUP, {"/o"}, {"{classes}"}, waitingForTheHost},
        SignalCase{"IntWhileOWaits", SIGINT, {"O"}, {"{classes}"}, waitingForTheHost},
        SignalCase{"TermDuringTheRead",
                   SIGTERM,
                   {"A"},
                   {"--answer-delay", "50", example("bracket.json")},
                   reading},
        SignalCase{"HupDuringTheRead",
                   SIGHUP,
                   {"M"},
                   {"--answer-delay", "50", example("bracket.json")},
                   reading},
        SignalCase{"IntDuringTheRead",
                   SIGINT,
                   {"A"},
                   {"--answer-delay", "50", example("bracket.json")},
                   reading}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace
