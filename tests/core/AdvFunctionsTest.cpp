/*
 * These tests check core error reporting, the debug log and the trace log, the choice of data
 * folder, directory creation, and small file and locale helpers. CoreFixture gives each test a
 * scratch folder reached through path(), and the boxes a test raised are read back through
 * platform::MessageBoxes::records(). Most checks compare exact texts: a locale-dependent date, the
 * version, the error, the module, the procedure and the line. Line breaks become blanks in the
 * logs, while boxes keep them.
 */
#include "core/AdvFunctions.h"

#include <sys/stat.h>

#include <QDir>
#include <QRegularExpression>

#include "CoreTestSupport.h"
#include "core/ErrorReportAccess.h"
#include "core/ExitStatus.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

using testsupport::readBytes;
using testsupport::ScopedLocale;
using testsupport::writeBytes;

namespace {

// Fixed locales make date formats and decimal separators independent of the machine running the
// tests.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

TEST(DebugLogEntry, Format) {
    const QDateTime afternoon(QDate(2024, 1, 5), QTime(14, 5, 9));
    const QDateTime midnight(QDate(2024, 12, 31), QTime(0, 0, 0));
    struct Case {
        QLocale locale;
        QDateTime when;
        QString text;
        const char* entry;
    };
    // In English 14:05:09 is shown as "2:05:09 PM", in German as "14:05:09". At exactly midnight
    // only the date is written.
    const Case cases[] = {
        {kEnglish, afternoon, "53 (File not found)",
         "1/5/2024 2:05:09 PM - V1.0.0 - Error: 53 (File not found); mdl_AdvFunctions in Procedure "
         "getWorkingDir, Line 20."},
        {kGerman, afternoon, "5 (x)",
         "05.01.2024 14:05:09 - V1.0.0 - Error: 5 (x); mdl_AdvFunctions in Procedure "
         "getWorkingDir, Line 20."},
        {kGerman, midnight, "5 (x)",
         "31.12.2024 - V1.0.0 - Error: 5 (x); mdl_AdvFunctions in Procedure getWorkingDir, Line "
         "20."},
        // Line breaks of any kind become blanks: one entry, one line.
        {kGerman, midnight, "75 (a\r\n\r\nb\nc\rd)",
         "31.12.2024 - V1.0.0 - Error: 75 (a  b c d); mdl_AdvFunctions in Procedure getWorkingDir, "
         "Line 20."},
    };
    for (const Case& c : cases) {
        // The locale applies for one case and is restored when the loop body ends.
        ScopedLocale locale(c.locale);
        EXPECT_EQ(core::DebugLogEntry(c.when, c.text, "mdl_AdvFunctions", "getWorkingDir", 20),
                  c.entry);
    }
}

using ErrorRule = testsupport::CoreFixture;

TEST_F(ErrorRule, ReportShowsMessageAndAppendsOneAnsiLinePerEntry) {
    // Three reports are made, but the LogOnly one raises no box, so two boxes are expected against
    // three log entries.
    core::ReportError(53, "Datei nicht gefunden: Größe", "frm_Hauptfenster", "Form_Load", 30);
    core::ReportError(platform::ComError(13, "Type mismatch"), "mdl_X", "CheckSomeSettings", 0,
                      core::ErrorBox::LogOnly);
    core::ReportError(7, "two\r\nlines", "mdl_Y", "WriteLogFile", 30,
                      core::ErrorBox::CriticalSystemModal);

    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text,
              QString::fromUtf8(
                  "Error 53 (Datei nicht gefunden: Größe) in procedure Form_Load, line 30."));
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
    // The title is the fixed program title, not the module name.
    EXPECT_EQ(boxes[0].title, "Mensarix");
    EXPECT_FALSE(boxes[0].systemModal);
    // The box keeps the CR LF of the description, while the log entry below turns it into a blank.
    EXPECT_EQ(boxes[1].text, "Error 7 (two\r\nlines) in procedure WriteLogFile, line 30.");
    EXPECT_TRUE(boxes[1].systemModal);

    const QByteArray log = readBytes(path("Debug.log"));
    // Splitting on CR LF shows that every entry ends with CR LF and that no entry is broken over
    // lines.
    const QStringList lines = QString::fromLatin1(log).split("\r\n");
    ASSERT_EQ(lines.size(), 4);  // three entries and the empty rest after the last CR LF
    EXPECT_TRUE(
        log.contains(" - Error: 53 (Datei nicht gefunden: Gr\xF6\xDF"
                     "e); frm_Hauptfenster in Procedure Form_Load, Line 30.\r\n"));
    EXPECT_TRUE(lines[1].endsWith(
        " - Error: 13 (Type mismatch); mdl_X in Procedure CheckSomeSettings, Line 0."));
    EXPECT_TRUE(
        lines[2].endsWith(" - Error: 7 (two lines); mdl_Y in Procedure WriteLogFile, Line 30."));
}

TEST_F(ErrorRule, OtherExceptionsGetNumbers) {
    // An out_of_range gets number 9 with a fixed text instead of its what() text. Other standard
    // exceptions get number 5 and keep what().
    core::ReportError(std::out_of_range("index"), "m", "p", 10, core::ErrorBox::NoIcon);
    core::ReportError(std::runtime_error("boom"), "m", "p", 20);
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "Error 9 (Subscript out of range) in procedure p, line 10.");
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::None);
    EXPECT_EQ(boxes[1].text, "Error 5 (boom) in procedure p, line 20.");
}

// A description or reason naming a file whose name holds "%1", "%2F" or "%3" (a name taken
// over from an address) is shown as it is, and the line or status keeps its own place.
TEST_F(ErrorRule, PercentMarkersInTextsStayText) {
    // QString::arg would substitute markers such as %1, so these names check that descriptions and
    // reasons are inserted verbatim.
    const QString names[] = {"/forms/R%1.xlsx", "/forms/a%2Fb%3A.cfg", "100%"};
    for (const QString& name : names) {
        const QString description = "File not found: " + name;
        const QString expected = "Error 53 (" + description + ") in procedure ReadFile, line 20.";
        EXPECT_EQ(core::ErrorMessage(53, description, "ReadFile", 20), expected);
        const core::ErrorReport report{53,         description, "mdl_FileEncoding",
                                       "ReadFile", 20,          core::BoxStyle::Critical};
        EXPECT_EQ(report.message(), expected);
        // Start option 1 is set to "A", which the unattended end text names as "Start option A".
        core::Startoptionen.set(1, "A");
        EXPECT_EQ(core::UnattendedEndText("the report description " + name + " cannot be read", 1),
                  "Start option A: the report description " + name +
                      " cannot be read, the program ends (exit status 1)");
    }
}

TEST_F(ErrorRule, UnwritableLogShowsItsOwnMessageOnly) {
    // The working folder does not exist, so writing the debug log fails. That failure is shown as
    // its own Error 76 box, and the folder is not created.
    core::WorkingDir = path("missing");
    core::writeDebugFile("5 (x)", "m", "p", 10);
    EXPECT_EQ(boxTexts(),
              QStringList{"Error 76 (Path not found) in procedure writeDebugFile, line 40."});
    EXPECT_FALSE(QFile::exists(path("missing")));
}

TEST_F(ErrorRule, WithoutDataFolderTheLogGoesToTheProgramFolder) {
    // With no working folder, both logs go to the program folder. LogFileName is cleared
    // afterwards so later tests start with tracing off.
    core::WorkingDir.clear();
    EXPECT_EQ(core::DebugLogPath(), platform::ProgramFolder() + "/Debug.log");
    core::StartTraceLog();
    EXPECT_EQ(core::LogFileName, platform::ProgramFolder() + "/Mensarix.log");
    core::LogFileName.clear();
}

using DataFolder = testsupport::CoreFixture;

TEST_F(DataFolder, CreatedBelowThePublicDocumentsFolder) {
    // The public documents folder is taken from this environment variable for the scope of the
    // test.
    testsupport::ScopedEnv env("KORVANE_PUBLIC_DOCUMENTS", path("Public Documents").toUtf8());
    QDir().mkpath(path("Public Documents"));
    EXPECT_EQ(core::getWorkingDir(), path("Public Documents/Korvane/Mensarix"));
    // PublicDocsFolder keeps a trailing slash, and getWorkingDir returns its subfolder without
    // one.
    EXPECT_EQ(core::PublicDocsFolder, path("Public Documents/Korvane/"));
    EXPECT_TRUE(QDir(path("Public Documents/Korvane/Mensarix")).exists());
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(DataFolder, FailureFallsBackToTheProgramFolder) {
    // The variable points at a plain file, so no folder can be created below it.
    writeBytes(path("plainfile"), "x");
    testsupport::ScopedEnv env("KORVANE_PUBLIC_DOCUMENTS", path("plainfile").toUtf8());
    core::WorkingDir.clear();
    const QString programLog = platform::ProgramFolder() + "/Debug.log";
    // The program folder's Debug.log is removed before the call and again after reading, so only
    // this test's two entries are counted.
    QFile::remove(programLog);

    EXPECT_EQ(core::getWorkingDir(), platform::ProgramFolder());
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Error "));
    EXPECT_TRUE(boxes[0].text.contains(
        "(Unexpected exception during creation of directory: " +
        path("plainfile/Korvane/Mensarix/") +
        "\r\n\r\nPlease check your system privileges.) in procedure getWorkingDir, line 20."))
        << boxes[0].text.toStdString();
    // MakeDirectory's own entry and the one of getWorkingDir, each on one line.
    const QStringList lines = platform::splitLines(QString::fromLatin1(readBytes(programLog)));
    // Removed before the assertions, so a failed ASSERT does not leave the file behind for later
    // tests.
    QFile::remove(programLog);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("; mdl_AdvFunctions in Procedure MakeDirectory, Line 40."))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(
        "Please check your system privileges.); mdl_AdvFunctions in Procedure getWorkingDir"));
    // Each CR LF pair becomes one blank: the two pairs after the trailing slash give two blanks.
    EXPECT_TRUE(lines[1].contains("Mensarix/  Please check"));
}

TEST_F(DataFolder, MakeDirectoryCreatesMissingLevelsTopFirst) {
    // The second argument chooses between throwing and returning false on failure; existing
    // folders and trailing slashes are accepted.
    EXPECT_TRUE(core::MakeDirectory(path("a/b/c"), true));
    EXPECT_TRUE(QDir(path("a/b/c")).exists());
    EXPECT_TRUE(core::MakeDirectory(path("a/b/c/"), true));  // existing: nothing to do
    EXPECT_TRUE(core::MakeDirectory(path("x/y/"), false));
    EXPECT_TRUE(QDir(path("x/y")).exists());
    writeBytes(path("f"), "x");
    // A plain file blocks the path, so without raising the call returns false.
    EXPECT_FALSE(core::MakeDirectory(path("f/sub"), false));
    try {
        core::MakeDirectory(path("f/sub"), true);
        FAIL();
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.source(), "MakeDirectory:");
        // The description names the path with a trailing slash added.
        EXPECT_EQ(e.description(),
                  "Unexpected exception during creation of directory: " + path("f/sub/") +
                      "\r\n\r\nPlease check your system privileges.");
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());  // MakeDirectory only logs
}

using Files = testsupport::CoreFixture;

TEST_F(Files, KillFileAndAddBackslash) {
    // A missing file counts as killed, and a read-only file is removed without a box.
    EXPECT_TRUE(core::fKillFile(path("none")));
    writeBytes(path("ro"), "x");
    ::chmod(QFile::encodeName(path("ro")).constData(), 0444);
    EXPECT_TRUE(core::fKillFile(path("ro")));
    EXPECT_FALSE(QFile::exists(path("ro")));
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());

    const std::pair<const char*, const char*> cases[] = {
        {"", "/"}, {"/data", "/data/"}, {"/data/", "/data/"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(core::AddBackslash(in), out);
}

TEST_F(Files, DecimalSeparatorOfLocale) {
    {
        ScopedLocale locale(kGerman);
        EXPECT_EQ(core::GetDecimalSeparator(), ",");
    }
    ScopedLocale locale(kEnglish);
    EXPECT_EQ(core::GetDecimalSeparator(), ".");
}

using TraceLog = testsupport::CoreFixture;

TEST_F(TraceLog, StartsAfreshWithItsFirstLine) {
    writeBytes(path("Mensarix.log"), "old run\r\n");
    // Starting deletes the previous run's file and turns logging on. The file is only created
    // again by the first WriteLogFile.
    core::StartTraceLog();
    EXPECT_TRUE(core::blnLogging);
    EXPECT_EQ(core::LogFileName, path("Mensarix.log"));
    EXPECT_FALSE(QFile::exists(path("Mensarix.log")));

    core::WriteLogFile(QString::fromUtf8("Öffne Vorlage"));
    core::WriteLogFile("second");
    QStringList lines =
        platform::splitLines(platform::TextCodec::decodeAnsi(readBytes(path("Mensarix.log"))));
    ASSERT_EQ(lines.size(), 3);
    // The first line is a header ending in the version, without a tab. Each later line is a time
    // as HH:MM:SS, a tab and the text.
    EXPECT_TRUE(lines[0].endsWith(" - V1.0.0"));
    EXPECT_FALSE(lines[0].contains('\t'));
    const QRegularExpression traceLine("^\\d\\d:\\d\\d:\\d\\d\\t");
    EXPECT_TRUE(traceLine.match(lines[1]).hasMatch());
    EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8("\tÖffne Vorlage")));
    EXPECT_TRUE(readBytes(path("Mensarix.log")).endsWith("\tsecond\r\n"));

    // Deleted while logging: the next line starts a new file with a new first line.
    QFile::remove(path("Mensarix.log"));
    // The file was deleted while logging, so this write starts a new file with the header again: 2
    // lines.
    core::WriteLogFile("third");
    lines = platform::splitLines(QString::fromLatin1(readBytes(path("Mensarix.log"))));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" - V1.0.0"));
}

// A traced text may hold line breaks (a form path with a line feed, a K-field file whose lines
// end in CR alone): each text stays one line that begins with its time.
TEST_F(TraceLog, EveryTextIsOneLineBeginningWithItsTime) {
    core::StartTraceLog();
    const std::pair<QString, QString> cases[] = {
        {"ExcelFileName = /forms/R\nR.xlsx", "ExcelFileName = /forms/R R.xlsx"},
        {"K0100 2\rK1001 P\rK2002 D", "K0100 2 K1001 P K2002 D"},
        {"a\r\nb", "a b"},
        {"Count = 1\tLine  value = 5", "Count = 1\tLine  value = 5"},
    };
    for (const auto& [text, logged] : cases) core::WriteLogFile(text);
    const QByteArray bytes = readBytes(path("Mensarix.log"));
    const QStringList lines = QString::fromLatin1(bytes).split("\r\n");
    // The expected count is the header, one line per case, and the empty rest after the final CR
    // LF.
    ASSERT_EQ(lines.size(), 1 + std::size(cases) + 1) << bytes.toStdString();
    EXPECT_TRUE(lines.last().isEmpty());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first.toStdString());
        const QString& line = lines[static_cast<qsizetype>(i) + 1];
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\t").match(line).hasMatch());
        // mid(9) skips the eight characters of the time and the tab. A lone CR, a lone LF and a CR
        // LF pair each become one blank, while tabs inside the text stay.
        EXPECT_EQ(line.mid(9), cases[i].second);
        EXPECT_FALSE(line.contains('\r') || line.contains('\n'));
    }
}

TEST_F(TraceLog, OffWithoutFileNameAndFailureReported) {
    // With no LogFileName set, nothing is written to the scratch folder.
    core::WriteLogFile("nothing");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    core::LogFileName = path("missing/Mensarix.log");
    core::WriteLogFile("x");
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Error 76 (Path not found) in procedure WriteLogFile, line 20.");
    EXPECT_TRUE(boxes[0].systemModal);
}

}  // namespace
