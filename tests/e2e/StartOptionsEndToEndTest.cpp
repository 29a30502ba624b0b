// Unattended runs of the real program against talvex-sim: start options A and M read the
// active part program (O waits for the host to execute it), write the ASCII/CSV file of the
// selected characteristics into the output folder, record it in the operator-interface run
// file and end the program; DEBUG starts a fresh trace log and leaves the program running for
// the operator.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <ostream>

#include "EndToEnd.h"

namespace {

using e2e::waitUntil;

QString example(const char* name) {
    return QStringLiteral(MENSARIX_EXAMPLES_DIR "/") + QLatin1String(name);
}

// One plain dimension per output class: 0 statistics, 1 report, 2 both, 3 none. Marked in
// the host as the flag says; P_OUT lies outside its tolerance.
const char* const kClasses = R"({"name": "CLASSES", "programName": "Classes 1", "commands": [
  {"type": 1106, "id": "S_IN", "marked": true, "dimension": {"nominal": 10, "measured": 10,
   "plusTol": 0.1, "minusTol": 0.1, "output": 0}},
  {"type": 1106, "id": "P_OUT", "marked": false, "dimension": {"nominal": 10,
   "measured": 10.3, "plusTol": 0.1, "minusTol": 0.1, "output": 1}},
  {"type": 1106, "id": "B_IN", "marked": true, "dimension": {"nominal": 10, "measured": 10,
   "plusTol": 0.1, "minusTol": 0.1, "output": 2}},
  {"type": 1106, "id": "K_IN", "marked": true, "dimension": {"nominal": 10, "measured": 10,
   "plusTol": 0.1, "minusTol": 0.1, "output": 3}},
  {"type": 1106, "id": "B_UNMARKED", "marked": false, "dimension": {"nominal": 20,
   "measured": 20.01, "plusTol": 0.1, "minusTol": 0.1, "output": 2}}]})";

struct ReadCase {
    const char* name;
    QStringList options;
    const char* exampleFile;  // an example program, or nullptr for kClasses
    const char* programName;  // the run block's "Name=" (host member 1)
    const char* counts;       // "<OOT> <OK> <critical>"
    // ID and axis of each row of the result file, in order.
    QStringList rows;
    // HeaderData.cfg of the data folder (none when null) and the header-data lines it gives.
    const char* headerData = nullptr;
    QStringList headerLines = {};
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.name; }

class ReadOnDemandEndToEnd : public e2e::EndToEnd,
                             public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadOnDemandEndToEnd, WritesTheSelectedCharacteristicsAndEnds) {
    const ReadCase& c = GetParam();
    startSim({c.exampleFile ? example(c.exampleFile) : file("classes.json", kClasses)});
    if (c.headerData) {
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        file("documents/Korvane/Mensarix/HeaderData.cfg", c.headerData);
    }
    startProgram(c.options);
    if (c.options == QStringList{"O"}) {
        // Event mode waits for the execution: once its subscription stands (it asked for the
        // event source), nothing is written until the host executes the program.
        ASSERT_TRUE(waitUntil([&] { return recorded("application", "27"); }))
            << output().toStdString();
        EXPECT_FALSE(waitUntil([&] { return program_.state() == QProcess::NotRunning; }, 500));
        EXPECT_TRUE(runFileLines().isEmpty());
        run("execute interval=5");
    }
    ASSERT_TRUE(waitForProgram()) << output().toStdString();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
    EXPECT_TRUE(boxText().isEmpty()) << boxText().toStdString();

    // One run block, then the result file and "no file" for the second report.
    const QStringList counts = QString::fromLatin1(c.counts).split(' ');
    const QString written = recordedFile();
    EXPECT_EQ(runFileLines(),
              QStringList({"New Part", QStringLiteral("Name=") + c.programName, "OOT=" + counts[0],
                           "OK=" + counts[1], "Critical=" + counts[2], "File OK=" + written,
                           "File OOT=no file"}));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(QFileInfo(written).absolutePath(), QDir(outputFolder()).absolutePath());
    EXPECT_TRUE(written.endsWith(".csv")) << written.toStdString();
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files),
              QStringList{QFileInfo(written).fileName()});

    const e2e::ResultFile result = e2e::readResultFile(written);
    ASSERT_GE(result.title.size(), 3) << written.toStdString();
    EXPECT_EQ(result.title.mid(0, 3), QStringList({"ID", "Achse", "Nennwert"}));
    QStringList rows;
    for (const QStringList& row : result.rows) {
        EXPECT_EQ(row.size(), result.title.size()) << row.join(',').toStdString();
        rows << row.mid(0, 2).join(' ');
    }
    EXPECT_EQ(rows, c.rows);
    if (c.headerData) {
        EXPECT_EQ(result.headerLines, c.headerLines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartOptions, ReadOnDemandEndToEnd,
    ::testing::Values(
        // A: every characteristic of the report classes BEIDE and PROTOKOLL, marked or not.
        ReadCase{"AllOfTheReportClasses",
                 {"A"},
                 nullptr,
                 "Classes 1",
                 "1 4 0",
                 {"P_OUT M", "B_IN M", "B_UNMARKED M"}},
        // M: only those also marked in the host.
        ReadCase{"MarkedOfTheReportClasses", {"M"}, nullptr, "Classes 1", "1 4 0", {"B_IN M"}},
        ReadCase{"LowerCaseM", {"m"}, nullptr, "Classes 1", "1 4 0", {"B_IN M"}},
        // O: the same selection as M once the host has executed the program.
        ReadCase{"MarkedAfterTheExecution", {"O"}, nullptr, "Classes 1", "1 4 0", {"B_IN M"}},
        // Every record but the gage GAGE2, whose class is STATISTIK (field 165 is 1); the
        // batch-file form "/A".
        ReadCase{
            "ShaftAll",
            {"/A"},
            "shaft.json",
            "Drive shaft 220",
            "1 12 0",
            {"DIA_H6 GG CT", "DIA2 M", "DIA2 GG", "DIA3 M", "LEN1 M", "RUNOUT1 M.CYL1",
             "RUNOUT1 M.CYL2", "CYLIN1 M.1", "CYLIN1 M.2", "FCF_PERP1 M", "COLLAR X", "COLLAR_T "}},
        // The bracket carries the results-file directive, so the classes are BEIDE and
        // STATISTIK: the temperatures are written, the angle ANG1 (PROTOKOLL) is not. Its
        // assignments fill the header data named in HeaderData.cfg.
        ReadCase{"BracketAll",
                 {"A", "", "", "ALL"},
                 "bracket.json",
                 "Bracket 4711",
                 "3 18 0",
                 {"TEMP1 X",    "TEMP1 PART", "LOC1 X",       "LOC1 Y",       "LOC1 D",
                  "DIST1 M",    "TP1 X",      "TP1 Y",        "TP1 TP",       "FCF_POS1 M",
                  "FCF_POS1 M", "FLAT1 M",    "POS1 TP.CIR5", "PROF1 M.1",    "PROF1 M.2",
                  "BORE_H7 GG", "BORE_H7 M",  "WIDTH1 GG",    "WIDTH1 LOCAL", "GAGE1 M"},
                 "PARTNO\r\nORDER\r\nDRAWING\r\n",
                 {"PARTNO,4711-A", "ORDER,0815", "DRAWING,"}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

class ScrapLimitEndToEnd : public e2e::EndToEnd {};

// With the scrap-limit check on, the check ends the batch run: nothing of the marked
// characteristics exceeds its limits, which the check first writes beside the part program
// from the tolerance limits.
TEST_F(ScrapLimitEndToEnd, MWithTheCheckSwitchedOnEndsAfterItsOutput) {
    presetSetting("SchrottgrenzenTest", "1");
    QByteArray inTolerance(kClasses);
    inTolerance.replace("\"measured\": 10.3", "\"measured\": 10.05");
    const QString program = file("classes.json", inTolerance);
    startSim({program});
    startProgram({"M"});
    ASSERT_TRUE(waitForProgram()) << output().toStdString();
    EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
    ASSERT_FALSE(recordedFile().isEmpty()) << runFileLines().join('|').toStdString();
    EXPECT_EQ(e2e::readResultFile(recordedFile()).rows.size(), 1);
    const QStringList scrapFiles =
        QDir(QFileInfo(program).path()).entryList({"*.XML"}, QDir::Files);
    EXPECT_EQ(scrapFiles.size(), 1) << scrapFiles.join('|').toStdString();
}

// Spellings of a batch start's options as scripts write them: each run ends by itself, with
// status 0 and one result file when its options name an output that can be written, else
// with status 1 and none.
struct SpellingCase {
    const char* name;
    // Start options; "{dir}" stands for the test's folder.
    QStringList options;
    int status;
    // The run file names a result file (report or ASCII/CSV file) that was written.
    bool written;
    // The script's working folder below the test's folder (none: the test's own), and the
    // output folder as the settings name it (none: the fixture's absolute one).
    const char* workingFolder = nullptr;
    const char* outputSetting = nullptr;
};

std::ostream& operator<<(std::ostream& out, const SpellingCase& c) { return out << c.name; }

class SpellingEndToEnd : public e2e::EndToEnd,
                         public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(SpellingEndToEnd, EndsWithTheStatusOfItsOutput) {
    const SpellingCase& c = GetParam();
    // The shipped example form and its description, in a folder whose name has a blank.
    const QString forms = dir_.filePath("my forms");
    ASSERT_TRUE(QDir().mkpath(forms));
    const QString examples = QFileInfo(QStringLiteral(MENSARIX_EXE)).absolutePath() + "/Examples/";
    ASSERT_TRUE(QFile::copy(examples + "Example_Report_Rows.xlsx", forms + "/R R.xlsx"));
    ASSERT_TRUE(QFile::copy(examples + "Example_Report_Rows.cfg", forms + "/R R.cfg"));
    startSim({file("classes.json", kClasses)});
    if (c.workingFolder) {
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(c.workingFolder)));
        program_.setWorkingDirectory(dir_.filePath(c.workingFolder));
    }
    if (c.outputSetting) {
        setOutputSetting(c.outputSetting);
        ASSERT_TRUE(QDir(program_.workingDirectory()).mkpath(c.outputSetting));
    }
    QStringList options;
    for (QString option : c.options) options << option.replace("{dir}", dir_.path());
    startProgram(options, {"OK", "OK", "OK"});
    ASSERT_TRUE(waitForProgram(30000)) << output().toStdString() << boxText().toStdString();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), c.status) << output().toStdString() << boxText().toStdString();
    const QString recorded = recordedFile();
    EXPECT_EQ(!recorded.isEmpty() && QFileInfo(recorded).isFile(), c.written)
        << runFileLines().join('|').toStdString() << boxText().toStdString();
    // The run file's reader has a working folder of its own: it gets absolute paths.
    for (const QString& line : runFileLines()) {
        if (line.startsWith("File O") && !line.endsWith("=no file")) {
            EXPECT_TRUE(QFileInfo(line.mid(line.indexOf('=') + 1)).isAbsolute())
                << line.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartOptions, SpellingEndToEnd,
    ::testing::Values(
        SpellingCase{"LowerCaseWithSlash", {"/a"}, 0, 1},
        SpellingCase{"OneArgumentTrailingSlash", {"/A/"}, 0, 1},
        SpellingCase{"OneArgumentDoubleSlash", {"//A//"}, 0, 1},
        SpellingCase{"OneArgumentCrLf", {"A\r\n"}, 0, 1},
        SpellingCase{"SlashAlone", {"/", "A"}, 0, 1},
        SpellingCase{"DoubleSlashFirst", {"//A", ""}, 0, 1},
        SpellingCase{"SlashAfterFirst", {"A/", ""}, 0, 1},
        SpellingCase{"QuotedFirst", {"\"A\""}, 0, 1},
        SpellingCase{"QuotedFirstOfMany", {"\"A\"", ""}, 0, 1},
        SpellingCase{"EmptyFirst", {"", "A"}, 0, 1},
        SpellingCase{"FormWithBlanks",
                     {"/A", "{dir}/my forms/R R.xlsx", "{dir}/my forms/R R.cfg", "ALL"},
                     0,
                     1},
        SpellingCase{"FormWithBlanksNoCfg",
                     {"A", "{dir}/my forms/R R.xlsx", "{dir}/my forms/R R", "all"},
                     0,
                     1},
        SpellingCase{"QuotedForm",
                     {"A", "\"{dir}/my forms/R R.xlsx\"", "\"{dir}/my forms/R R.cfg\"", "ALL"},
                     0,
                     1},
        SpellingCase{"FormMissing",
                     {"A", "{dir}/my forms/none.xlsx", "{dir}/my forms/R R.cfg", "ALL"},
                     1,
                     0},
        SpellingCase{
            "FormIsAFolder", {"A", "{dir}/my forms", "{dir}/my forms/R R.cfg", "ALL"}, 1, 0},
        SpellingCase{
            "OneArgumentPathSplit", {"A/{dir}/my forms/R R.xlsx/{dir}/my forms/R R.cfg/ALL"}, 1, 0},
        SpellingCase{
            "AloSecondMissing",
            {"A", "{dir}/my forms/R R.xlsx", "{dir}/my forms/R R.cfg", "ALO", "{dir}/none.xlsx"},
            1,
            1},
        SpellingCase{"EmptyOptionsAfter", {"M", "", "", "", "", "", "", ""}, 0, 1},
        // Paths relative to the script's working folder.
        SpellingCase{"FormRelative", {"A", "R R.xlsx", "R R.cfg"}, 0, 1, "my forms"},
        SpellingCase{"FormRelativeAlo",
                     {"A", "R R.xlsx", "R R.cfg", "ALO", "../my forms/R R.xlsx"},
                     0,
                     1,
                     "my forms"},
        SpellingCase{"OutputFolderRelative", {"M"}, 0, 1, "batch", "out"}),
    [](const ::testing::TestParamInfo<SpellingCase>& info) {
        return std::string(info.param.name);
    });

// Batch starts that cannot produce their output: UnattendedEndsEndToEndTest.cpp.

class TraceLogEndToEnd : public e2e::EndToEnd, public ::testing::WithParamInterface<const char*> {};

// The logging options need no host: the program stays open for the operator, and the trace
// log of an earlier run is gone.
TEST_P(TraceLogEndToEnd, AnEarlierTraceLogMakesWayForAFreshOne) {
    const QString log = dataFolder() + "/Mensarix.log";
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    {
        QFile old(log);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("01/02/2020 10:00:00 - V0.9.0\r\n10:00:01\tearlier run\r\n");
    }
    startProgram({GetParam()});
    const auto earlierGone = [&] {
        QFile f(log);
        return !f.open(QIODevice::ReadOnly) || !f.readAll().contains("earlier run");
    };
    ASSERT_TRUE(waitUntil(earlierGone)) << output().toStdString();
    EXPECT_FALSE(waitUntil([&] { return program_.state() == QProcess::NotRunning; }, 1000))
        << output().toStdString();
    // A trace log written since starts with the date, the time and the version.
    const QStringList lines = e2e::fileLines(log);
    if (!lines.isEmpty()) {
        EXPECT_TRUE(QRegularExpression(R"(^\S+ \d\d:\d\d:\d\d - V\d+\.\d+\.\d+$)")
                        .match(lines[0])
                        .hasMatch())
            << lines[0].toStdString();
    }
    EXPECT_TRUE(boxText().isEmpty()) << boxText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(StartOptions, TraceLogEndToEnd, ::testing::Values("DEBUG", "log"));

// Dates in Debug.log (and in a dated report's name) follow the time locale LC_TIME, not the
// language: an engineer with an English or C language and German dates reads 02.01. as the
// second of January, never 01/02.
struct DateLocaleCase {
    const char* name;
    const char* lang;
    const char* lcTime;
    const char* dateFormat;  // of QDate::toString
};

void PrintTo(const DateLocaleCase& c, std::ostream* out) { *out << c.name; }

class DateLocaleEndToEnd : public e2e::EndToEnd,
                           public ::testing::WithParamInterface<DateLocaleCase> {};

TEST_P(DateLocaleEndToEnd, DebugLogDatesFollowTheTimeLocale) {
    const DateLocaleCase& c = GetParam();
    setProgramVariable("LC_ALL", "");
    setProgramVariable("LANG", c.lang);
    setProgramVariable("LC_TIME", c.lcTime);
    startSim({example("bracket.json")});
    const QDate before = QDate::currentDate();
    startProgram({"A"});
    ASSERT_TRUE(waitForProgram(60000)) << output().toStdString();
    EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
    const QDate after = QDate::currentDate();
    // The first start builds its settings file and logs it.
    const QStringList log = e2e::fileLines(dataFolder() + "/Debug.log");
    ASSERT_FALSE(log.isEmpty());
    const QString first = log[0];
    EXPECT_TRUE(first.startsWith(before.toString(QLatin1String(c.dateFormat)) + ' ') ||
                first.startsWith(after.toString(QLatin1String(c.dateFormat)) + ' '))
        << first.toStdString();
    EXPECT_TRUE(first.contains("New ini file created")) << first.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    StartOptions, DateLocaleEndToEnd,
    ::testing::Values(
        DateLocaleCase{"CLanguageGermanDates", "C.UTF-8", "de_DE.UTF-8", "dd.MM.yyyy"},
        DateLocaleCase{"GermanLanguageCDates", "de_DE.UTF-8", "C.UTF-8", "MM/dd/yyyy"},
        DateLocaleCase{"GermanThroughout", "de_DE.UTF-8", "", "dd.MM.yyyy"},
        DateLocaleCase{"CThroughout", "C.UTF-8", "", "MM/dd/yyyy"}),
    [](const ::testing::TestParamInfo<DateLocaleCase>& info) {
        return std::string(info.param.name);
    });

// Numbers in the result file follow the number locale LC_NUMERIC, not the language: every
// value of a line, and a number the part program assigns to a header-data name, with the one
// decimal separator, quoted where it is the field separator.
struct NumberLocaleCase {
    const char* name;
    const char* lang;
    const char* lcNumeric;
    const char* header;  // the header-data line of the assigned 1234.5
    QStringList values;  // Nennwert, o.Tol., u.Tol., Messwert of LOC1 X
};

void PrintTo(const NumberLocaleCase& c, std::ostream* out) { *out << c.name; }

class NumberLocaleEndToEnd : public e2e::EndToEnd,
                             public ::testing::WithParamInterface<NumberLocaleCase> {};

TEST_P(NumberLocaleEndToEnd, ResultFileNumbersFollowTheNumberLocale) {
    const NumberLocaleCase& c = GetParam();
    setProgramVariable("LC_ALL", "");
    setProgramVariable("LANG", c.lang);
    setProgramVariable("LC_NUMERIC", c.lcNumeric);
    QFile source(example("bracket.json"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray program = source.readAll();
    const QByteArray order = R"("name": "ORDER", "value": "0815")";
    ASSERT_TRUE(program.contains(order));
    program.replace(order, R"("name": "ORDER", "value": 1234.5)");
    startSim({file("bracket.json", program)});
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    file("documents/Korvane/Mensarix/HeaderData.cfg", "Order\r\n");
    startProgram({"A"});
    ASSERT_TRUE(waitForProgram(60000)) << output().toStdString();
    EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();

    const QString written = recordedFile();
    ASSERT_TRUE(written.endsWith(".csv")) << written.toStdString();
    const e2e::ResultFile result = e2e::readResultFile(written);
    EXPECT_EQ(result.headerLines, QStringList{QString::fromUtf8(c.header)});
    ASSERT_GE(result.title.size(), 7);
    ASSERT_EQ(result.title.mid(2, 5),
              QStringList({"Nennwert", "o.Tol.", "u.Tol.", "Bonus", "Messwert"}));
    const auto row = std::find_if(result.rows.begin(), result.rows.end(), [](const QStringList& r) {
        return r.mid(0, 2) == QStringList({"LOC1", "X"});
    });
    ASSERT_NE(row, result.rows.end());
    EXPECT_EQ(row->size(), result.title.size()) << row->join('|').toStdString();
    EXPECT_EQ(QStringList({row->at(2), row->at(3), row->at(4), row->at(6)}), c.values);
}

INSTANTIATE_TEST_SUITE_P(StartOptions, NumberLocaleEndToEnd,
                         ::testing::Values(NumberLocaleCase{"CLanguageGermanNumbers",
                                                            "C.UTF-8",
                                                            "de_DE.UTF-8",
                                                            "Order,\"1234,5\"",
                                                            {"35", "0,05", "-0,05", "35,018"}},
                                           NumberLocaleCase{"GermanLanguageEnglishNumbers",
                                                            "de_DE.UTF-8",
                                                            "en_US.UTF-8",
                                                            "Order,1234.5",
                                                            {"35", "0.05", "-0.05", "35.018"}},
                                           NumberLocaleCase{"GermanThroughout",
                                                            "de_DE.UTF-8",
                                                            "",
                                                            "Order,\"1234,5\"",
                                                            {"35", "0,05", "-0,05", "35,018"}},
                                           NumberLocaleCase{"FrenchNumbers",
                                                            "en_US.UTF-8",
                                                            "fr_FR.UTF-8",
                                                            "Order,\"1234,5\"",
                                                            {"35", "0,05", "-0,05", "35,018"}},
                                           NumberLocaleCase{"CThroughout",
                                                            "C.UTF-8",
                                                            "",
                                                            "Order,1234.5",
                                                            {"35", "0.05", "-0.05", "35.018"}}),
                         [](const ::testing::TestParamInfo<NumberLocaleCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
