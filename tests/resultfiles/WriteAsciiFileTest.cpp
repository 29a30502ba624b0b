// WriteASCIIFile as the main window calls it: which records make a line, the file around
// them, what it tells the run file, the status bar and the scrap-limit check, and every way
// it refuses.

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <utility>

#include "ResultFilesTestSupport.h"
#include "resultfiles/AsciiOutput.h"

namespace {

using namespace resultfiles;
using rftest::englishMessage;
using rftest::englishStatus;

class WriteAsciiFile : public rftest::ResultFilesFixture {
  protected:
    void SetUp() override {
        ResultFilesFixture::SetUp();
        // Name the file after an imported program, so that no host is needed.
        acquisition::blnImportModus = true;
        imported.ProgName = "BLOCK";
        place(ColID, 1);
    }
    QString expectedPath(const QString& name = "BLOCK.csv") const { return out_ + "/" + name; }
};

TEST_F(WriteAsciiFile, WritesTheSelectedRecordsAndReportsTheFile) {
    place(ColMesswert, 2);
    addRecord("D1").Messwert = 1.5;
    addRecord("D2", "BEIDE", false).Messwert = 2.5;
    addRecord("D3").Messwert = -3;

    ASSERT_TRUE(WriteASCIIFile());

    const QString path = expectedPath();
    EXPECT_EQ(fileLines(path), QStringList({"ID;Achse;Messwert", "D1;M;1.5", "D3;M;-3"}));
    // CR LF after every line, the last one included.
    EXPECT_TRUE(readBytes(path).endsWith("D3;M;-3\r\n"));
    ASSERT_EQ(runFileCalls.size(), 1u);
    EXPECT_EQ(runFileCalls[0].first, path);
    EXPECT_EQ(runFileCalls[0].second, "ASCII");
    EXPECT_EQ(view.statusHistory,
              QStringList({englishStatus(9), englishStatus(10) + "   [" + path + "]"}));
    EXPECT_EQ(scrapChecks, 0);
    EXPECT_TRUE(boxTexts().isEmpty());
    // Every record that passed the filters became the current item, selected or not.
    EXPECT_EQ(view.currentItems, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(outputFiles(), QStringList({"BLOCK.csv"}));
}

TEST_F(WriteAsciiFile, TheCurrentItemIsShownOnceTheListIsWalked) {
    addRecord("D1");
    addRecord("D2", "KEINE");
    addRecord("D3", "BEIDE", false);
    ASSERT_TRUE(WriteASCIIFile());
    EXPECT_EQ(view.currentItems, (std::vector<int>{0, 2}));
    // Once, after the last item was made current.
    EXPECT_EQ(view.shown, (std::vector<int>{2}));
}

TEST_F(WriteAsciiFile, TitleIsWrittenInTheAnsiCodePage) {
    place(ColID, 0);
    place(ColATol, 1);
    addRecord("D1");
    ASSERT_TRUE(WriteASCIIFile());
    EXPECT_EQ(readBytes(expectedPath()), QByteArray("Toleranz\xFC"
                                                    "berschreitung\r\n0\r\n"));
}

// Puts the code page the test started with back, however the test ends.
class CodePageOverride {
  public:
    CodePageOverride() : had_(qEnvironmentVariableIsSet(kVariable)), saved_(qgetenv(kVariable)) {}
    ~CodePageOverride() {
        if (had_)
            qputenv(kVariable, saved_);
        else
            qunsetenv(kVariable);
    }

  private:
    static constexpr const char* kVariable = "MENSARIX_ANSI_CODEPAGE";
    bool had_;
    QByteArray saved_;
};

// Names and header data in the scripts of the program's languages reach the file unchanged:
// in the code page when it holds them, else in UTF-8 behind its byte-order mark, never as
// "?".
TEST_F(WriteAsciiFile, NamesInAnyScriptKeepTheirText) {
    struct Case {
        const char* codePage;
        QString id;
        QString typ;
        QString headerValue;
        bool utf8;
    };
    const Case cases[] = {
        {"WINDOWS-1252", "Prüfmaß", "Durchmesser", "Müller", false},
        {"WINDOWS-1252", "Średnica", "Průměr", "Łódź", true},
        {"WINDOWS-1252", "D1", "Длина", "Иванов", true},
        {"WINDOWS-1252", "D1", "Μήκος", "x", true},
        {"WINDOWS-1252", "D1", "直径", "x", true},
        {"WINDOWS-1252", "D1", "x", "Ölçüm ğ", true},
        {"WINDOWS-1250", "Średnica", "Průměr", "Łódź", false},
        {"WINDOWS-1251", "D1", "Длина", "Иванов", false},
        {"WINDOWS-1250", "D1", "Длина", "x", true},
    };
    const CodePageOverride restore;
    place(ColTyp, 2);
    core::HEADER = "1";
    acquisition::Merkmal& m = addRecord("D1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.typ.toStdString());
        qputenv("MENSARIX_ANSI_CODEPAGE", c.codePage);
        m.ID = c.id;
        m.Typ = c.typ;
        view.headerRows = {{"OPERATOR", c.headerValue}};
        ASSERT_TRUE(WriteASCIIFile());
        const QString expected =
            "OPERATOR;" + c.headerValue + "\r\nID;Achse;Typ\r\n" + c.id + ";M;" + c.typ + "\r\n";
        const QByteArray bytes = readBytes(expectedPath());
        if (c.utf8)
            EXPECT_EQ(bytes, "\xEF\xBB\xBF" + expected.toUtf8());
        else
            EXPECT_EQ(bytes, platform::TextCodec::encodeAnsi(expected));
        EXPECT_EQ(platform::TextCodec::decodeByBom(bytes), expected);
    }
    // A fixed title the code page cannot hold ("ü" in a Cyrillic one) does not move a file
    // whose names it holds out of it.
    qputenv("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1251");
    place(ColATol, 3);
    m.ID = "D1";
    m.Typ = "Длина";
    view.headerRows = {{"OPERATOR", "Иванов"}};
    ASSERT_TRUE(WriteASCIIFile());
    const QByteArray bytes = readBytes(expectedPath());
    EXPECT_TRUE(bytes.startsWith(platform::TextCodec::encodeAnsi("OPERATOR;Иванов\r\nID;")));
    EXPECT_TRUE(bytes.endsWith(platform::TextCodec::encodeAnsi("\r\nD1;M;Длина;0\r\n")));
}

// A separator the code page cannot hold is the user's own, not a fixed title: every line that
// carries it keeps it, also a title line with no data line below it.
TEST_F(WriteAsciiFile, ASeparatorOutsideTheCodePageIsKeptOnEveryLine) {
    struct Case {
        const char* name;
        QString ausgabe;  // KEINE: the record makes no data line
        bool messwertOnly;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"title alone", "KEINE", false, "\xEF\xBB\xBF" + QString("ID→Achse\r\n").toUtf8()},
        {"title and data", "BEIDE", false,
         "\xEF\xBB\xBF" + QString("ID→Achse\r\nD1→M\r\n").toUtf8()},
        // No line holds the separator: the file stays in the code page.
        {"one field", "BEIDE", true, "Messwert\r\n1.5\r\n"},
    };
    const CodePageOverride restore;
    qputenv("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1252");
    core::ASCIITrennzeichen = "→";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        acquisition::Merkmale.clear();
        view = rftest::FakeOutputView{};
        addRecord("D1", c.ausgabe).Messwert = 1.5;
        place(ColID, c.messwertOnly ? 0 : 1);
        place(ColMesswert, c.messwertOnly ? 1 : 0);
        ASSERT_TRUE(WriteASCIIFile());
        EXPECT_EQ(readBytes(expectedPath()), c.bytes);
    }
}

TEST_F(WriteAsciiFile, ClassFilterCodes) {
    struct Case {
        QString option;
        QStringList written;
    };
    const Case cases[] = {
        {"1", {"S", "P", "B"}},
        {"2", {"P", "B"}},
        {"3", {"S", "B"}},
        {"9", {"S", "P", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        acquisition::Merkmale.clear();
        view = rftest::FakeOutputView{};
        addRecord("S", "STATISTIK");
        addRecord("P", "PROTOKOLL");
        addRecord("B", "BEIDE");
        addRecord("K", "KEINE");
        addRecord("U", "PROTOKOLL", false);  // passes, but not selected
        core::ASCII_AusgabeOption = c.option;
        ASSERT_TRUE(WriteASCIIFile());
        QStringList ids;
        for (const QString& line : fileLines(expectedPath()).mid(1)) ids << line.section(';', 0, 0);
        EXPECT_EQ(ids, c.written);
    }
}

TEST_F(WriteAsciiFile, CommentMarkers) {
    place(ColKommentar, 2);
    core::MultiLine = "1";
    acquisition::Kommentar& block = acquisition::Kommentare.append();
    block.Zeilen = QStringList{"<<#skip me", "<< abc ", "<<keep", "plain"};
    auto withLine = [&](const QString& id, int line, bool select) {
        acquisition::Merkmal& m = addRecord(id, "BEIDE", select);
        m.KommentarNr = 1;
        m.KommentarZeile = line;
    };
    withLine("EXCLUDED", 1, true);
    withLine("UNSELECTED", 2, false);
    withLine("MARKED", 3, true);
    withLine("PLAIN", 4, true);

    ASSERT_TRUE(WriteASCIIFile());

    EXPECT_EQ(fileLines(expectedPath()),
              QStringList({"ID;Achse;Kommentar", "MARKED;M;keep", "PLAIN;M;plain"}));
    // The markers are gone for good, also on the line of the unselected record.
    EXPECT_EQ(acquisition::Kommentare[1].Zeilen,
              QStringList({"<<#skip me", "abc", "keep", "plain"}));
    // The excluded record never became the current item.
    EXPECT_EQ(view.currentItems, (std::vector<int>{1, 2, 3}));
}

TEST_F(WriteAsciiFile, CommentColumnWithMultiLineOnAndOff) {
    place(ColKommentar, 2);
    acquisition::Kommentar& block = acquisition::Kommentare.append();
    block.Zeilen = QStringList{"A", "", "B"};
    for (int n = 1; n <= 3; ++n) {
        acquisition::Merkmal& m = addRecord(QString("R%1").arg(n));
        m.KommentarNr = 1;
        m.KommentarZeile = n;
    }
    struct Case {
        QString multiLine;
        QStringList lines;
    };
    const Case cases[] = {
        {"1", {"ID;Achse;Kommentar", "R1;M;A", "R2;M;", "R3;M;B"}},
        {"0", {"ID;Achse;Kommentar", "R1;M;A", "R2;M;A", "R3;M;A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiLine.toStdString());
        core::MultiLine = c.multiLine;
        ASSERT_TRUE(WriteASCIIFile());
        EXPECT_EQ(fileLines(expectedPath()), c.lines);
        EXPECT_EQ(acquisition::Zustand.blnMultiLine, c.multiLine == "1");
    }
}

TEST_F(WriteAsciiFile, HeaderLinesWhenHeaderIsOn) {
    addRecord("D1");
    view.headerRows = {{" PARTNO", "4711-A "}, {" OPERATOR", "Shift; A"}, {" EMPTY", ""}};
    struct Case {
        QString header;
        QStringList lines;
    };
    const Case cases[] = {
        {"1", {"PARTNO;4711-A", "OPERATOR;\"Shift; A\"", "EMPTY;", "ID;Achse", "D1;M"}},
        {"0", {"ID;Achse", "D1;M"}},
        {"False", {"ID;Achse", "D1;M"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        core::HEADER = c.header;
        ASSERT_TRUE(WriteASCIIFile());
        EXPECT_EQ(fileLines(expectedPath()), c.lines);
    }
    // A grid with only its heading row gives no header line.
    view.headerRows.clear();
    core::HEADER = "1";
    ASSERT_TRUE(WriteASCIIFile());
    EXPECT_EQ(fileLines(expectedPath()), QStringList({"ID;Achse", "D1;M"}));
}

TEST_F(WriteAsciiFile, NumbersDoNotSplitWithACommaDecimalSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    core::ASCIITrennzeichen = ",";
    place(ColNennwert, 2);
    place(ColMesswert, 3);
    acquisition::Merkmal& m = addRecord("D1");
    m.Nennwert = 10;
    m.Messwert = 10.25;
    ASSERT_TRUE(WriteASCIIFile());
    EXPECT_EQ(fileLines(expectedPath()),
              QStringList({"ID,Achse,Nennwert,Messwert", "D1,M,10,\"10,25\""}));
}

TEST_F(WriteAsciiFile, PositionsThatDoNotConvertAreNotWritten) {
    place(ColID, 1);
    core::ASCIIPositionen[ColNennwert] = "";
    core::ASCIIPositionen[ColMesswert] = "abc";
    core::ASCIIPositionen[ColTyp] = "2";
    addRecord("D1").Typ = "DIAMETER";
    ASSERT_TRUE(WriteASCIIFile());
    EXPECT_EQ(fileLines(expectedPath()), QStringList({"ID;Achse;Typ", "D1;M;DIAMETER"}));
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(WriteAsciiFile, ExtensionFolderAndCounter) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        QString file;
    };
    const Case cases[] = {
        {"CSV off gives txt whatever TXT holds",
         [] {
             core::CSV = "False";
             core::TXT = "False";
         },
         "BLOCK.txt"},
        {"folder with a trailing separator", [this] { core::DIR = out_ + "/"; }, "BLOCK.csv"},
        {"counter starts at 0001", [] { core::FileCounter = "1"; }, "BLOCK_0001.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addRecord("D1");
        c.setup();
        ASSERT_TRUE(WriteASCIIFile());
        EXPECT_EQ(runFileCalls.back().first, expectedPath(c.file));
        EXPECT_TRUE(QFile::exists(expectedPath(c.file)));
    }
}

// Another station's run that writes into the same output folder may take the name this run
// found free before this run's file is in place. Its file stays as it wrote it, and this
// run's file takes the next free name, which the run file names.
TEST_F(WriteAsciiFile, ANameTakenWhileTheFileIsWrittenIsKeptAndTheNextIsUsed) {
    struct RacingView : rftest::FakeOutputView {
        std::function<void()> beforeSave;
        void showCurrentItem() override {
            FakeOutputView::showCurrentItem();
            if (beforeSave) std::exchange(beforeSave, {})();
        }
    } racing;
    core::FileCounter = "1";
    addRecord("D1");
    racing.items = view.items;
    racing.selected = view.selected;
    racing.beforeSave = [this] {
        QFile other(expectedPath("BLOCK_0001.csv"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("other station");
    };
    resultfiles::setOutputView(&racing);
    ASSERT_TRUE(WriteASCIIFile());
    resultfiles::setOutputView(&view);
    EXPECT_EQ(readBytes(expectedPath("BLOCK_0001.csv")), QByteArray("other station"));
    EXPECT_EQ(readBytes(expectedPath("BLOCK_0002.csv")), QByteArray("ID;Achse\r\nD1;M\r\n"));
    ASSERT_FALSE(runFileCalls.empty());
    EXPECT_EQ(runFileCalls.back().first, expectedPath("BLOCK_0002.csv"));
    EXPECT_EQ(outputFiles(), QStringList({"BLOCK_0001.csv", "BLOCK_0002.csv"}));
}

TEST_F(WriteAsciiFile, ReplacesAFileOfTheSameName) {
    addRecord("D1");
    QFile old(expectedPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer result file\r\n");
    old.close();
    ASSERT_TRUE(WriteASCIIFile());
    EXPECT_EQ(readBytes(expectedPath()), QByteArray("ID;Achse\r\nD1;M\r\n"));
    EXPECT_EQ(outputFiles(), QStringList({"BLOCK.csv"}));
}

// A run killed while it saved its result file leaves a hidden temporary beside the name it
// was writing; no later run writes that name (it holds the run's time), so the next result
// file clears what earlier runs left. A save running now, other kinds of files and the
// user's own hidden files stay.
TEST_F(WriteAsciiFile, StaleTemporariesOfEarlierResultFilesAreRemoved) {
    addRecord("D1");
    const QStringList stale{".BLOCK_0815.csv.~a1B2c3", ".BLOCK.csv.~zzzzzz",
                            ".Other part 12-12-2026.csv.~Q9x0Lm"};
    const QStringList kept{
        ".BLOCK_0816.csv.~fresh1", ".Report.xlsx.~a1B2c3",  ".csv.~a1B2c3", ".notes.csv",
        ".BLOCK.csv.~toolong7",    "BLOCK_0814.csv.~a1B2c3"};
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : stale + kept) {
        QFile f(out_ + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
        ASSERT_TRUE(f.flush());
        if (name != kept.first()) {
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    ASSERT_TRUE(WriteASCIIFile());
    QStringList expected = kept;
    expected << "BLOCK.csv";
    expected.sort();
    EXPECT_EQ(QDir(out_).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST_F(WriteAsciiFile, IntoThePartProgramsFolder) {
    acquisition::blnImportModus = false;
    QDir().mkpath(out_ + "/parts");
    attachProgram(QString(R"({"name": "BLOCK", "programName": "P1", "revision": "B",
                               "path": "%1/parts/BLOCK.PRG"})")
                      .arg(out_));
    core::PartProgFolder = "True";
    core::DIR = "/nowhere";
    core::FileName2 = "1";
    addRecord("D1");
    ASSERT_TRUE(WriteASCIIFile());
    EXPECT_EQ(runFileCalls.back().first, out_ + "/parts/P1_B.csv");
    EXPECT_TRUE(core::blnPartProgFolder);
}

TEST_F(WriteAsciiFile, NamePartsCannotLeaveTheOutputFolder) {
    imported.ProgName = "../../etc/cron.d:x";
    addRecord("D1");
    ASSERT_TRUE(WriteASCIIFile());
    EXPECT_EQ(runFileCalls.back().first, out_ + "/.._.._etc_cron.d_x.csv");
    EXPECT_EQ(outputFiles(), QStringList({".._.._etc_cron.d_x.csv"}));
}

TEST_F(WriteAsciiFile, ScrapLimitCheckRunsAfterTheRunFile) {
    core::SchrottgrenzenTest = true;
    std::vector<QString> order;
    OutputHooks hooks = outputHooks();
    hooks.OIDateiFilesSchreiben = [&](const QString&, const QString&) { order.push_back("run"); };
    hooks.SchrottgrenzenPrueffen = [&] {
        // The file is complete and the status shows it before the check starts.
        EXPECT_EQ(fileLines(expectedPath()), QStringList({"ID;Achse", "D1;M"}));
        EXPECT_TRUE(view.status().startsWith(englishStatus(10)));
        order.push_back("check");
    };
    setOutputHooks(hooks);
    addRecord("D1");
    ASSERT_TRUE(WriteASCIIFile());
    EXPECT_EQ(order, (std::vector<QString>{"run", "check"}));
}

TEST_F(WriteAsciiFile, RefusesWithItsMessage) {
    struct RefusalCase {
        const char* name;
        std::function<void()> setup;
        std::function<QString()> box;
        platform::MsgIcon icon;
    };
    const auto msg = [](std::initializer_list<int> lines) {
        QStringList parts;
        for (int l : lines) parts << englishMessage(l);
        return parts.join("\r\n");
    };
    const RefusalCase cases[] = {
        {"empty list", [this] { view = rftest::FakeOutputView{}; },
         [msg] {
             return msg({45, 46});
         },
         platform::MsgIcon::Information},
        {"nothing selected", [this] { view.selected.clear(); },
         [msg] {
             return msg({24, 46});
         },
         platform::MsgIcon::Information},
        {"name part not a number", [] { core::FileName3 = ""; },
         [msg] {
             return msg({47, 48});
         },
         platform::MsgIcon::Critical},
        {"separator index not a number", [] { core::SEPERATOR = "x"; },
         [msg] {
             return msg({47, 48});
         },
         platform::MsgIcon::Critical},
        {"counter switch not a boolean", [] { core::FileCounter = "maybe"; },
         [msg] {
             return msg({47, 48});
         },
         platform::MsgIcon::Critical},
        {"no output folder set", [] { core::DIR = ""; }, [msg] { return msg({54}) + "\r\n<>"; },
         platform::MsgIcon::Critical},
        {"output folder missing", [this] { core::DIR = out_ + "/gone"; },
         [this, msg] { return msg({54}) + "\r\n<" + out_ + "/gone>"; },
         platform::MsgIcon::Critical},
        {"part-program folder without a part program", [] { core::PartProgFolder = "True"; },
         [msg] { return msg({54}) + "\r\n<>"; }, platform::MsgIcon::Critical},
        {"file cannot be created", [this] { QDir().mkpath(expectedPath()); },
         [this, msg] { return msg({49}) + "\r\n<" + expectedPath() + ">"; },
         platform::MsgIcon::Critical},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addRecord("D1");
        c.setup();
        EXPECT_FALSE(WriteASCIIFile());
        const auto records = platform::MessageBoxes::records();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].text, c.box());
        EXPECT_EQ(records[0].icon, c.icon);
        EXPECT_EQ(view.status(), englishStatus(11));
        EXPECT_TRUE(runFileCalls.empty());
        EXPECT_EQ(scrapChecks, 0);
        EXPECT_TRUE(QDir(out_).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A write that fails after the file was opened: the file size limit makes write() fail as a
// full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

TEST_F(WriteAsciiFile, AWriteErrorIsAFailureAndKeepsTheOldFile) {
    place(ColTyp, 2);
    for (int i = 0; i < 200; ++i) addRecord(QString("D%1").arg(i)).Typ = "DISTANCE";
    QFile old(expectedPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();

    bool written = true;
    {
        FileSizeLimit limit(512);
        written = WriteASCIIFile();
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(expectedPath()), QByteArray("old\r\n"));
    EXPECT_EQ(outputFiles(), QStringList({"BLOCK.csv"}));  // no temporary file left
    EXPECT_TRUE(runFileCalls.empty());
    EXPECT_EQ(view.status(), englishStatus(11));
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].module, "mdl_ASCIIOutput");
    EXPECT_EQ(reports[0].procedure, "WriteASCIIFile");
}

TEST_F(WriteAsciiFile, AFailingHostCallIsReported) {
    acquisition::blnImportModus = false;
    attachProgram(R"({"name": "BLOCK", "programName": "P1"})");
    sim_.host->shutDown();
    addRecord("D1");
    EXPECT_FALSE(WriteASCIIFile());
    // The name builder reports the host's failure; the writer then has no path.
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].procedure, "fctGenerateFileName");
    EXPECT_EQ(boxTexts(), QStringList({englishMessage(49)}));
    EXPECT_TRUE(runFileCalls.empty());
}

TEST_F(WriteAsciiFile, WithoutAMainWindowThereIsNothingToWrite) {
    setOutputView(nullptr);
    EXPECT_FALSE(WriteASCIIFile());
    EXPECT_EQ(boxTexts(), QStringList({englishMessage(45) + "\r\n" + englishMessage(46)}));
}

TEST_F(WriteAsciiFile, SpeaksWithoutALanguageFile) {
    core::LanguageStrings = core::LanguageTables{};
    core::blnLanguageLoaded = false;
    setOutputView(nullptr);
    EXPECT_FALSE(WriteASCIIFile());
    EXPECT_EQ(boxTexts(),
              QStringList({"The characteristic list is empty.\r\nNo result file was written."}));
    EXPECT_TRUE(core::recordedErrorReports().isEmpty());
}

}  // namespace
