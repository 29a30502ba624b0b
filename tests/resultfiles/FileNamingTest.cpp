// Result file naming: the name-part table, the separators, the cut after the last part, the
// counter, where the identity comes from, and what a name part may hold.

#include "ResultFilesTestSupport.h"
#include "resultfiles/FileNaming.h"

namespace {

using namespace resultfiles;

class FileNaming : public rftest::ResultFilesFixture {
  protected:
    QString name(std::array<qint16, 5> c, qint16 sep, bool counter = false,
                 const QString& ext = "csv") {
        return fctGenerateFileName(c[0], c[1], c[2], c[3], c[4], sep, counter, folder(), ext);
    }
    QString folder() const { return out_ + "/"; }
    void touch(const QString& file) {
        QFile f(folder() + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST_F(FileNaming, DateAndTimeTexts) {
    EXPECT_EQ(GetDateString(), "07-03-2024");
    EXPECT_EQ(GetTimeString(), "09-05-01");
    setClock([] { return QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)); });
    EXPECT_EQ(GetDateString(), "31-12-1999");
    EXPECT_EQ(GetTimeString(), "23-59-58");
}

TEST_F(FileNaming, ChoicesAndSeparators) {
    acquisition::blnImportModus = true;
    imported = ProgramIdentity{"P1", "B", "Z7"};
    struct Case {
        std::array<qint16, 5> choices;
        qint16 separator;
        QString file;
    };
    const Case cases[] = {
        {{0, 1, 0, 0, 0}, 2, "P1_B.csv"},
        {{0, 0, 0, 1, 0}, 0, "P1_________07-03-2024.csv"},
        {{0, 1, 3, 2, 1}, 5, "P1-B-07-03-2024-09-05-01-09-05-01"},
        {{1, 2, 2, 3, 0}, 1, "Z7__P1__B__UNKNOWN_FILE4.csv"},
        {{1, 3, 1, 0, 0}, 3, "Z7---Z7---Z7.csv"},
        {{0, 0, 0, 0, 1}, 4, "P1--------09-05-01.csv"},
        {{5, 0, 0, 0, 0}, 2, "UNKNOWN_FILE1.csv"},
        {{2, 4, 4, 4, 2},
         2,
         "UNKNOWN_FILE1_UNKNOWN_FILE2_UNKNOWN_FILE3_UNKNOWN_FILE4_UNKNOWN_FILE5.csv"},
        {{-1, 0, 0, 0, 3}, 2, "UNKNOWN_FILE1____UNKNOWN_FILE5.csv"},
        {{0, 0, 0, 0, 0}, 6, "P1.csv"},
        {{0, 1, 0, 0, 0}, 6, "P1___B.csv"},
        {{0, 1, 0, 0, 0}, -1, "P1___B.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString expected = c.file.endsWith(".csv") ? c.file : c.file + ".csv";
        EXPECT_EQ(name(c.choices, c.separator), folder() + expected);
    }
    EXPECT_EQ(name({0, 1, 0, 0, 0}, 2, false, "txt"), folder() + "P1_B.txt");
    EXPECT_TRUE(core::recordedErrorReports().isEmpty());
}

TEST_F(FileNaming, EmptyPartsAreCutAtTheEnd) {
    acquisition::blnImportModus = true;
    imported = ProgramIdentity{"P1", "", ""};  // no revision, no drawing number
    EXPECT_EQ(name({0, 1, 0, 0, 0}, 2), folder() + "P1.csv");
    EXPECT_EQ(name({0, 1, 1, 0, 1}, 2), folder() + "P1____09-05-01.csv");
    imported = ProgramIdentity{};
    EXPECT_EQ(name({0, 0, 0, 0, 0}, 2), folder() + ".csv");
}

TEST_F(FileNaming, CounterTakesTheFirstFreeNumber) {
    acquisition::blnImportModus = true;
    imported.ProgName = "P1";
    struct Case {
        QStringList existing;
        QString file;
    };
    const Case cases[] = {
        {{}, "P1_0001.csv"},
        {{"P1_0001.csv", "P1_0002.csv"}, "P1_0003.csv"},
        {{"P1_0002.csv"}, "P1_0001.csv"},
        {{"P1.csv", "P1_0001.txt"}, "P1_0001.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        for (const QString& f : QDir(out_).entryList(QDir::Files)) QFile::remove(out_ + "/" + f);
        for (const QString& f : c.existing) touch(f);
        EXPECT_EQ(name({0, 0, 0, 0, 0}, 2, true), folder() + c.file);
    }
    // The counter follows the chosen separator.
    EXPECT_EQ(name({0, 0, 0, 0, 0}, 4, true), folder() + "P1--0001.csv");
}

// The time names a run's second only: a second run within it (a batch that writes the
// marked characteristics, then all of them) would replace the first run's file, and both
// run-file blocks would name the one file left. A name without the time is the user's choice
// of one file that the next run replaces.
TEST_F(FileNaming, ANameWithTheTimeKeepsTheFileOfAnEarlierRunInTheSameSecond) {
    acquisition::blnImportModus = true;
    imported = ProgramIdentity{"P1", "B", "Z7"};
    const QString dated = "P1_B__07-03-2024_09-05-01";
    struct Case {
        std::array<qint16, 5> choices;
        QStringList existing;
        QString file;
    };
    const Case cases[] = {
        {{0, 1, 0, 1, 1}, {}, dated + ".csv"},
        {{0, 1, 0, 1, 1}, {dated + ".csv"}, dated + " (2).csv"},
        {{0, 1, 0, 1, 1}, {dated + ".csv", dated + " (2).csv"}, dated + " (3).csv"},
        {{0, 1, 0, 1, 1}, {dated + ".txt"}, dated + ".csv"},
        // The time as part 4.
        {{0, 0, 0, 2, 0}, {"P1___09-05-01.csv"}, "P1___09-05-01 (2).csv"},
        // Without the time the file of that name is replaced.
        {{0, 1, 0, 1, 0}, {"P1_B__07-03-2024.csv"}, "P1_B__07-03-2024.csv"},
        {{0, 0, 0, 0, 0}, {"P1.csv"}, "P1.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " after " + c.existing.join(", ").toStdString());
        for (const QString& f : QDir(out_).entryList(QDir::Files)) QFile::remove(out_ + "/" + f);
        for (const QString& f : c.existing) touch(f);
        EXPECT_EQ(name(c.choices, 2), folder() + c.file);
    }
    // The counter keeps earlier files by itself.
    touch("P1_B__07-03-2024_09-05-01_0001.csv");
    EXPECT_EQ(name({0, 1, 0, 1, 1}, 2, true), folder() + "P1_B__07-03-2024_09-05-01_0002.csv");
    EXPECT_TRUE(core::recordedErrorReports().isEmpty());
}

TEST_F(FileNaming, EveryCounterNumberTakenIsAnError) {
    acquisition::blnImportModus = true;
    imported.ProgName = "P";
    for (int n = 1; n <= MaxFileCounter; ++n)
        touch(QString("P_%1.csv").arg(n, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(name({0, 0, 0, 0, 0}, 2, true), QString());
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].number, 58);
    EXPECT_EQ(reports[0].module, "mdl_Generate_File_Name");
    EXPECT_EQ(reports[0].procedure, "fctGenerateFileName");
    EXPECT_EQ(reports[0].style, core::BoxStyle::CriticalSystemModal);
}

TEST_F(FileNaming, IdentityComesFromTheHostOrTheImport) {
    attachProgram(R"({"name": "BRACKET", "programName": "Bracket 4711", "revision": "C",
                      "drawingNumber": "Z-4711-03"})");
    EXPECT_EQ(name({0, 1, 3, 0, 0}, 2), folder() + "Bracket 4711_C_07-03-2024.csv");
    EXPECT_EQ(name({1, 0, 0, 0, 0}, 2), folder() + "Z-4711-03.csv");
    // In import mode the K-field file's identity counts, not the attached program's.
    acquisition::blnImportModus = true;
    imported = ProgramIdentity{"KFELD", "A1", "ZN"};
    EXPECT_EQ(name({0, 1, 1, 0, 0}, 2), folder() + "KFELD_A1_ZN.csv");
    // No part program and no import: every identity part is empty.
    acquisition::blnImportModus = false;
    acquisition::TvxObjekte.TvxPartProg = automation::Object();
    EXPECT_EQ(name({0, 1, 0, 0, 0}, 2), folder() + ".csv");
}

TEST_F(FileNaming, AFailingHostIsReportedAndGivesNoPath) {
    attachProgram(R"({"name": "BRACKET"})");
    sim_.host->shutDown();
    EXPECT_EQ(name({0, 0, 0, 0, 0}, 2), QString());
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].procedure, "fctGenerateFileName");
    EXPECT_EQ(reports[0].line, 10);
}

// A file name holds 255 bytes. A longer part-program name or drawing number (accented letters
// take two bytes each) left no result file at all: the long parts are shortened at
// whole characters, the longest first, and the date, time and counter (or number) stay whole.
TEST_F(FileNaming, LongNamePartsAreShortenedToAFileName) {
    acquisition::blnImportModus = true;
    struct Case {
        const char* what;
        QString program, drawing;
        bool counter;
        QString end;  // what follows the shortened parts
    };
    const Case cases[] = {
        {"long Latin name", QString(300, 'P'), "Z7", false, "_B_Z7_07-03-2024_09-05-01.csv"},
        {"accented name", QString(200, QChar(0xE9)), "Z7", false, "_B_Z7_07-03-2024_09-05-01.csv"},
        {"with the counter", QString(300, 'P'), "Z7", true, "_B_Z7_07-03-2024_09-05-01_0001.csv"},
        {"two long parts", QString(300, 'P'), QString(300, 'D'), false, "_07-03-2024_09-05-01.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        imported = ProgramIdentity{c.program, "B", c.drawing};
        const QString path = name({0, 1, 1, 1, 1}, 2, c.counter);
        ASSERT_TRUE(path.startsWith(folder())) << path.toStdString();
        const QString file = path.mid(folder().size());
        EXPECT_LE(QFile::encodeName(file).size(), 255);
        EXPECT_TRUE(file.endsWith(c.end)) << file.toStdString();
        const QStringList parts = file.left(file.size() - c.end.size()).split('_');
        ASSERT_FALSE(parts.isEmpty());
        EXPECT_TRUE(c.program.startsWith(parts[0]));
        EXPECT_GT(parts[0].size(), 50);  // shortened, not dropped
        if (c.drawing.size() > 2) {
            // The two long parts are shortened alike.
            ASSERT_EQ(parts.size(), 3);
            EXPECT_EQ(parts[1], "B");
            EXPECT_TRUE(c.drawing.startsWith(parts[2]));
            EXPECT_LE(qAbs(parts[0].size() - parts[2].size()), 1);
        }
        QFile result(path);
        EXPECT_TRUE(result.open(QIODevice::WriteOnly)) << result.errorString().toStdString();
        result.close();
        if (!c.counter) {
            // A further run in the same second gets the number, and its time stays whole too.
            const QString further = name({0, 1, 1, 1, 1}, 2, c.counter);
            EXPECT_TRUE(further.endsWith(c.end.chopped(4) + " (2).csv")) << further.toStdString();
            EXPECT_LE(QFile::encodeName(further.mid(folder().size())).size(), 255);
        }
        result.remove();
    }
    EXPECT_TRUE(core::recordedErrorReports().isEmpty());
}

TEST_F(FileNaming, NamePartsStayInsideTheOutputFolder) {
    struct Case {
        QString part;
        QString safe;
    };
    const Case cases[] = {
        {"BLOCK 7", "BLOCK 7"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"C:part", "C_part"},
        {"tab\there", "tab_here"},
        {"line\r\nbreak", "line__break"},
        {QString("nul") + QChar(0), "nul_"},
        {"..", "__"},
        {".", "_"},
        {"...", "..."},
        {"a..b", "a..b"},
        {"", ""},
        {"Prüfteil Ø20", "Prüfteil Ø20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part.toStdString());
        EXPECT_EQ(SafeNamePart(c.part), c.safe);
    }
    acquisition::blnImportModus = true;
    imported = ProgramIdentity{"..", "../..", "/etc/passwd"};
    EXPECT_EQ(name({0, 1, 1, 0, 0}, 2), folder() + "___.._..__etc_passwd.csv");
}

}  // namespace
