#include "DispatchTestSupport.h"

#include <unistd.h>

#include <functional>

#include "Model.h"

namespace dispatchtest {
namespace {

class RunFile : public DispatchFixture {
  protected:
    void SetUp() override {
        DispatchFixture::SetUp();
        folder_ = mainwindow::OIFilesFolder();
    }
    void makeFolder() { ASSERT_TRUE(QDir().mkpath(folder_)); }
    QByteArray bytes() const {
        QFile f(mainwindow::LastRunFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeBytes(const QByteArray& content) {
        QFile f(mainwindow::LastRunFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QString folder_;
};

TEST_F(RunFile, FolderBelowThePublicDocuments) {
    EXPECT_EQ(mainwindow::OIFilesFolder(),
              core::PublicDocsFolder + "TALVEX-Operator Interface/Files/");
    EXPECT_EQ(mainwindow::LastRunFilePath(), mainwindow::OIFilesFolder() + "LastRunFile.dat");
    EXPECT_EQ(mainwindow::RunFileLineKey("File OK=/a=b"), "File OK");
    EXPECT_EQ(mainwindow::RunFileLineKey("New Part"), "New Part");
    EXPECT_EQ(mainwindow::RunFileLineKey(""), "");
}

TEST_F(RunFile, NothingWithoutTheFolder) {
    mainwindow::WriteLastRunFile("BRACKET", 1, 2, 3);
    mainwindow::OIDateiFilesSchreiben("/out/r.csv", "ASCII");
    EXPECT_FALSE(QDir(folder_).exists());
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(RunFile, BlocksAreAppendedInTheAnsiCodePageWithCrLf) {
    makeFolder();
    writeBytes("kept\r\n");
    mainwindow::WriteLastRunFile(QString::fromUtf8("Gehäuse"), 2, 10, 1);
    mainwindow::WriteLastRunFile("B", 0, 0, 0);
    EXPECT_EQ(bytes(),
              QByteArray("kept\r\nNew Part\r\nName=Geh\xe4use\r\nOOT=2\r\nOK=10\r\n"
                         "Critical=1\r\nNew Part\r\nName=B\r\nOOT=0\r\nOK=0\r\nCritical=0\r\n"));
}

TEST_F(RunFile, BlockNamesTheHostsActivePartProgram) {
    makeFolder();
    const auto host =
        hostsim::inProcess(QStringLiteral(MENSARIX_SOURCE_DIR "/examples/bracket.json"));
    acquisition::TvxObjekte.TvxApp = host.application();
    acquisition::TvxObjekte.TvxPartProg = acquisition::TvxObjekte.TvxApp.getObject(2);
    acquisition::AnzOOT = 1;
    acquisition::AnzOK = 4;
    acquisition::AnzKritisch = 0;
    mainwindow::WriteLastRunFile();
    const QStringList lines = platform::splitLines(platform::TextCodec::decodeAnsi(bytes()));
    EXPECT_EQ(lines, QStringList({"New Part",
                                  "Name=" + acquisition::TvxObjekte.TvxPartProg.get(1).toText(),
                                  "OOT=1", "OK=4", "Critical=0"}));
    EXPECT_FALSE(lines[1].mid(5).isEmpty());

    acquisition::TvxObjekte = acquisition::TvxReferences{};
    EXPECT_THROW(mainwindow::WriteLastRunFile(), platform::ComError);
}

struct OutputSequence {
    const char* name;
    std::vector<std::pair<const char*, const char*>> outputs;  // file, kind
    QStringList tail;                                          // lines after "Critical=0"
};

TEST_F(RunFile, ResultFilesFollowTheLastLine) {
    const OutputSequence cases[] = {
        {"one report", {{"/r1.xlsx", "Excel"}}, {"File OK=/r1.xlsx"}},
        {"three reports",
         {{"/r1.xlsx", "Excel"}, {"/r2.xlsx", "Excel"}, {"/r3.xlsx", "Excel"}},
         {"File OK=/r1.xlsx", "File OOT=/r2.xlsx"}},
        {"ascii", {{"/a.csv", "ASCII"}}, {"File OK=/a.csv", "File OOT=no file"}},
        {"ascii then report",
         {{"/a.csv", "ASCII"}, {"/r.xlsx", "Excel"}},
         {"File OK=/a.csv", "File OOT=no file"}},
        {"report then ascii", {{"/r.xlsx", "Excel"}, {"/a.csv", "ASCII"}}, {"File OK=/r.xlsx"}},
        {"kinds compare exactly", {{"/a.csv", "ascii"}, {"/r.xlsx", "EXCEL"}}, {}},
    };
    makeFolder();
    for (const OutputSequence& c : cases) {
        QFile::remove(mainwindow::LastRunFilePath());
        mainwindow::WriteLastRunFile("P", 0, 0, 0);
        for (const auto& [file, kind] : c.outputs) mainwindow::OIDateiFilesSchreiben(file, kind);
        QStringList lines = platform::splitLines(platform::TextCodec::decodeAnsi(bytes()));
        EXPECT_EQ(lines.mid(5), c.tail) << c.name;
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

// The reader of the run file works in a folder of its own: a result file named relative to
// the batch's working folder is recorded by its absolute path, one given absolute unchanged.
TEST_F(RunFile, RelativePathsAreRecordedAbsolute) {
    struct Case {
        const char* file;
        const char* kind;
        QString recorded;  // "{cwd}" stands for the working folder
    };
    const Case cases[] = {
        {"out/a.csv", "ASCII", "File OK={cwd}/out/a.csv"},
        {"./forms/../forms/R.xlsx", "Excel", "File OK={cwd}/forms/R.xlsx"},
        {"../R.xlsx", "Excel", "File OK={parent}/R.xlsx"},
        {"/abs/./r.xlsx", "Excel", "File OK=/abs/./r.xlsx"},
    };
    makeFolder();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(QDir().mkpath(work.filePath("cwd")));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.filePath("cwd")));
    const QString cwd = QDir::currentPath();
    const QString parent = QFileInfo(cwd).absolutePath();
    for (const Case& c : cases) {
        QFile::remove(mainwindow::LastRunFilePath());
        mainwindow::WriteLastRunFile("P", 0, 0, 0);
        mainwindow::OIDateiFilesSchreiben(c.file, c.kind);
        const QStringList lines = platform::splitLines(platform::TextCodec::decodeAnsi(bytes()));
        QString expected = c.recorded;
        expected.replace("{cwd}", cwd).replace("{parent}", parent);
        EXPECT_EQ(lines.value(5), expected) << c.file;
    }
    QDir::setCurrent(before);
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(RunFile, EmptyFileOrEmptyLastLineAppendsNothingAndRaisesNothing) {
    makeFolder();
    for (const QByteArray& content : {QByteArray(), QByteArray("New Part\r\nCritical=0\r\n\r\n")}) {
        writeBytes(content);
        mainwindow::OIDateiFilesSchreiben("/a.csv", "ASCII");
        mainwindow::OIDateiFilesSchreiben("/r.xlsx", "Excel");
        EXPECT_EQ(bytes(), content);
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(RunFile, LastLineWithoutLineEndStillCounts) {
    makeFolder();
    writeBytes("New Part\nCritical=3");
    mainwindow::OIDateiFilesSchreiben("/r.xlsx", "Excel");
    EXPECT_EQ(bytes(), QByteArray("New Part\nCritical=3\r\nFile OK=/r.xlsx\r\n"));
}

// A run file only grows: one of more than the 1 GB any whole read takes (sparse here) still
// gets its block and its result files, judged by its end, and nothing before the end is
// touched. The UTF-16 case has an odd length below its end, so the end is read from an even
// offset.
TEST_F(RunFile, LargeFileIsAppendedToByItsEnd) {
    makeFolder();
    struct Case {
        QByteArray head;
        bool utf16;
    };
    for (const Case& c : {Case{QByteArray(), false}, Case{QByteArray("\xFF\xFE", 2), true}}) {
        const QString path = mainwindow::LastRunFilePath();
        writeBytes(c.head);
        constexpr qint64 kBig = (qint64{1} << 30) + 4097;  // odd, past the whole-read limit
        {
            QFile f(path);
            ASSERT_TRUE(f.resize(c.utf16 ? kBig + 1 : kBig));
        }
        mainwindow::WriteLastRunFile("Big", 1, 2, 3);
        mainwindow::OIDateiFilesSchreiben("/r.xlsx", "Excel");
        mainwindow::OIDateiFilesSchreiben("/s.xlsx", "Excel");
        const QString expected =
            "\r\nNew Part\r\nName=Big\r\nOOT=1\r\nOK=2\r\nCritical=3\r\n"
            "File OK=/r.xlsx\r\nFile OOT=/s.xlsx\r\n";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray tail =
            c.utf16
                ? QByteArray(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2)
                : expected.toLatin1();
        ASSERT_TRUE(f.seek(f.size() - tail.size()));
        EXPECT_EQ(f.readAll(), tail) << (c.utf16 ? "UTF-16" : "ANSI");
        f.close();
        QFile::remove(path);
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(RunFile, NewBlockStartsOnALineOfItsOwn) {
    makeFolder();
    const QByteArray block = "New Part\r\nName=B\r\nOOT=0\r\nOK=1\r\nCritical=0\r\n";
    const auto utf16 = [](const QByteArray& ascii) {
        QByteArray out;
        for (char c : ascii) out.append(c).append('\0');
        return out;
    };
    const auto utf16be = [](const QByteArray& ascii) {
        QByteArray out;
        for (char c : ascii) out.append('\0').append(c);
        return out;
    };
    const struct {
        const char* what;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"no line end", "OK=5\r\nCritical=1", "OK=5\r\nCritical=1\r\n" + block},
        {"LF", "Critical=1\n", "Critical=1\n" + block},
        {"lone CR", "Critical=1\r", "Critical=1\r" + block},
        {"empty", "", block},
        // A file saved as UTF-16 (by an editor) gets its block in UTF-16 too.
        {"UTF-16LE with mark", "\xFF\xFE" + utf16("Critical=1"),
         "\xFF\xFE" + utf16("Critical=1\r\n" + block)},
        {"UTF-16LE cut in a character", "\xFF\xFE" + utf16("Critical=1\r\n") + "x",
         "\xFF\xFE" + utf16("Critical=1\r\n") + "x" + QByteArray(1, '\0') + utf16("\r\n" + block)},
        {"UTF-16LE ending in a line end", "\xFF\xFE" + utf16("Critical=1\r\n"),
         "\xFF\xFE" + utf16("Critical=1\r\n" + block)},
        // A character whose low byte is a line end's is none.
        {"UTF-16LE ending in U+0A0D", "\xFF\xFE" + utf16("Critical=1") + "\x0D\x0A",
         "\xFF\xFE" + utf16("Critical=1") + "\x0D\x0A" + utf16("\r\n" + block)},
        {"UTF-16BE with mark", "\xFE\xFF" + utf16be("Critical=1"),
         "\xFE\xFF" + utf16be("Critical=1\r\n" + block)},
        {"UTF-16BE ending in a line end", "\xFE\xFF" + utf16be("Critical=1\n"),
         "\xFE\xFF" + utf16be("Critical=1\n" + block)},
        {"UTF-8 with mark",
         "\xEF\xBB\xBF"
         "Critical=1",
         "\xEF\xBB\xBF"
         "Critical=1\r\n" +
             block},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF" + block},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(c.before);
        mainwindow::WriteLastRunFile("B", 0, 1, 0);
        EXPECT_EQ(bytes(), c.after);
    }
}

// A result file in a folder whose name the run file's code page cannot hold: recorded with
// "?" the line would name a file that is not there, so the record fails and says so.
TEST_F(RunFile, PathTheCodePageCannotHoldIsNotRecorded) {
    struct CodePage {
        CodePage() { qputenv("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1252"); }
        ~CodePage() { qunsetenv("MENSARIX_ANSI_CODEPAGE"); }
    } codePage;
    makeFolder();
    const QString russian = QString::fromUtf8("/data/\xd0\xa0\xd0\xb5\xd0\xb7/r.csv");
    const QString german = QString::fromUtf8(
        "/data/Gr\xc3\xb6\xc3\x9f"
        "e/r.csv");
    const QByteArray block = "New Part\r\nCritical=0\r\n";
    const struct {
        const char* what;
        QByteArray before;
        QString file;
        QByteArray appended;  // empty: the record fails
    } cases[] = {
        {"held by the code page", block, german,
         "File OK=/data/Gr\xf6\xdf"
         "e/r.csv\r\nFile OOT=no file\r\n"},
        {"not held by the code page", block, russian, ""},
        {"file with a UTF-8 mark", "\xEF\xBB\xBF" + block, russian,
         "File OK=" + russian.toUtf8() + "\r\nFile OOT=no file\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MessageBoxes::clearRecords();
        writeBytes(c.before);
        const int failedBefore = mainwindow::FailedRunFileRecords();
        mainwindow::OIDateiFilesSchreiben(c.file, "ASCII");
        EXPECT_EQ(bytes(), c.before + c.appended);
        EXPECT_EQ(mainwindow::FailedRunFileRecords() - failedBefore, c.appended.isEmpty() ? 1 : 0);
        EXPECT_EQ(boxTexts().size(), c.appended.isEmpty() ? 1 : 0);
        if (c.appended.isEmpty() && !boxTexts().isEmpty()) {
            EXPECT_TRUE(boxTexts()[0].startsWith("Error 52 (")) << boxTexts()[0].toStdString();
        }
    }
}

// Every entry is one line: a line break in a program name would start a line of its own
// ("Critical=0" there makes the next result file a record of this block), so it becomes a
// blank; a result path with a line break cannot be named on one line, so its record fails.
TEST_F(RunFile, LineBreaksNeverStartALineOfTheirOwn) {
    makeFolder();
    const struct {
        const char* name;
        const char* written;
    } names[] = {
        {"A\r\nCritical=0", "A Critical=0"},
        {"A\nB\rC", "A B C"},
        {"A\r\n\r\nB", "A  B"},
        {"plain \"quoted\" ;,\t", "plain \"quoted\" ;,\t"},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        QFile::remove(mainwindow::LastRunFilePath());
        mainwindow::WriteLastRunFile(c.name, 1, 2, 3);
        EXPECT_EQ(platform::splitLines(platform::TextCodec::decodeAnsi(bytes())),
                  QStringList({"New Part", QStringLiteral("Name=") + c.written, "OOT=1", "OK=2",
                               "Critical=3"}));
    }

    const QByteArray block = "New Part\r\nCritical=0\r\n";
    for (const char* path : {"/out/a\nb/r.csv", "/out/a\rb/r.csv"}) {
        SCOPED_TRACE(path);
        platform::MessageBoxes::clearRecords();
        writeBytes(block);
        const int failedBefore = mainwindow::FailedRunFileRecords();
        mainwindow::OIDateiFilesSchreiben(path, "ASCII");
        mainwindow::OIDateiFilesSchreiben(path, "Excel");
        EXPECT_EQ(bytes(), block);
        EXPECT_EQ(mainwindow::FailedRunFileRecords() - failedBefore, 2);
        ASSERT_EQ(boxTexts().size(), 2);
        EXPECT_TRUE(boxTexts()[0].startsWith("Error 52 (")) << boxTexts()[0].toStdString();
    }
}

// A block that cannot be appended (a folder in the run file's place, a run file another user
// made read-only) names the run file: the dispatch only logs the failure, and its cause alone
// ("Permission denied") does not say which file stopped the run.
TEST_F(RunFile, ABlockThatCannotBeAppendedNamesTheRunFile) {
    makeFolder();
    const QString file = mainwindow::LastRunFilePath();
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    std::vector<Case> cases{
        {"a folder in its place", [&] { QDir().mkpath(file); }, [&] { QDir().rmdir(file); }}};
    if (::geteuid() != 0)  // the super-user writes any file
        cases.push_back({"read-only",
                         [&] {
                             writeBytes("kept\r\n");
                             QFile::setPermissions(file, QFile::ReadOwner);
                         },
                         [&] {
                             QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
                             QFile::remove(file);
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        try {
            mainwindow::WriteLastRunFile("BRACKET", 1, 2, 3);
            ADD_FAILURE() << "no error";
        } catch (const platform::ComError& e) {
            EXPECT_TRUE(e.description().contains(file)) << qPrintable(e.description());
        }
        c.mend();
    }
}

TEST_F(RunFile, MissingFileInAnExistingFolderIsReported) {
    makeFolder();
    mainwindow::OIDateiFilesSchreiben("/a.csv", "ASCII");
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith("Error 53 ("));
    EXPECT_TRUE(boxTexts()[0].contains("procedure OIDateiFilesSchreiben"));
    EXPECT_FALSE(QFile::exists(mainwindow::LastRunFilePath()));
}

}  // namespace
}  // namespace dispatchtest
