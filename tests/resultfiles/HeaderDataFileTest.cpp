// HeaderData.cfg: one name per line, CR LF after each, 0 bytes for no names, names kept
// with their blanks.

#include "ResultFilesTestSupport.h"
#include "platform/ComError.h"
#include "resultfiles/HeaderDataFile.h"

namespace {

using namespace resultfiles;

class HeaderDataFile : public rftest::ResultFilesFixture {
  protected:
    QString path() const { return HeaderDataPath(); }
};

TEST_F(HeaderDataFile, LivesInTheDataFolder) {
    EXPECT_EQ(HeaderDataPath(), tmp_.filePath("data") + "/HeaderData.cfg");
}

TEST_F(HeaderDataFile, WritesAndReadsNames) {
    struct Case {
        const char* name;
        QStringList names;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"three names", {"PARTNO", "OPERATOR", "ORDER"}, "PARTNO\r\nOPERATOR\r\nORDER\r\n"},
        {"no names", {}, ""},
        {"blanks at either end", {"  Name ", " "}, "  Name \r\n \r\n"},
        {"an empty name", {"A", "", "C"}, "A\r\n\r\nC\r\n"},
        {"ANSI code page",
         {"Prüfer"},
         "Pr\xFC"
         "fer\r\n"},
        {"text the code page cannot hold",
         {"Prüfer", "Łódź", "Приёмка"},
         "\xEF\xBB\xBF" + QString::fromUtf8("Prüfer\r\nŁódź\r\nПриёмка\r\n").toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHeaderDataNames(path(), c.names);
        EXPECT_EQ(readBytes(path()), c.bytes);
        EXPECT_EQ(ReadHeaderDataNames(path()), c.names);
        EXPECT_EQ(HeaderDataFileNonEmpty(path()), !c.names.isEmpty());
    }
}

TEST_F(HeaderDataFile, ReadsFilesEditedElsewhere) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBFPARTNO\nOPERATOR\r\nLAST");  // UTF-8 mark, LF, no final line end
    f.close();
    EXPECT_EQ(ReadHeaderDataNames(path()), QStringList({"PARTNO", "OPERATOR", "LAST"}));
}

TEST_F(HeaderDataFile, DamagedUnicodeFileIsReadWithAReplacement) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xFF\xFEP\0\r\0\n\0Q", 9));  // UTF-16 mark, odd length
    f.close();
    EXPECT_EQ(ReadHeaderDataNames(path()), QStringList({"P", QStringLiteral("\uFFFD")}));
}

// A first name whose code-page bytes begin like a byte-order mark would be read back as a
// Unicode file: the names turned into other characters (or lost) at the next reading, and
// the next save wrote that. Such a file goes over to UTF-8 with its mark; the others stay
// in the code page.
TEST_F(HeaderDataFile, AFirstNameThatLooksLikeAByteOrderMarkReadsBack) {
    struct Case {
        const char* codePage;
        QStringList names;
        bool marked;
    };
    const Case cases[] = {
        {"WINDOWS-1251", {QString::fromUtf8("яют"), QString::fromUtf8("Оператор")}, true},
        {"WINDOWS-1251", {QString::fromUtf8("юя"), QString::fromUtf8("Заказ")}, true},
        {"WINDOWS-1251", {QString::fromUtf8("п»ї1"), ""}, true},
        {"WINDOWS-1252", {QString::fromUtf8("ÿþ"), "PARTNO", ""}, true},
        {"WINDOWS-1252", {QString::fromUtf8("ï»¿X")}, true},
        {"WINDOWS-1252", {"PARTNO", QString::fromUtf8("ÿþ")}, false},
        {"WINDOWS-1251", {QString::fromUtf8("яблоко"), QString::fromUtf8("юя")}, false},
    };
    const QByteArray before = qgetenv("MENSARIX_ANSI_CODEPAGE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage + (" " + c.names.join('|')).toStdString());
        qputenv("MENSARIX_ANSI_CODEPAGE", c.codePage);
        WriteHeaderDataNames(path(), c.names);
        EXPECT_EQ(ReadHeaderDataNames(path()), c.names);
        EXPECT_EQ(readBytes(path()).startsWith("\xEF\xBB\xBF"), c.marked);
    }
    if (before.isNull())
        qunsetenv("MENSARIX_ANSI_CODEPAGE");
    else
        qputenv("MENSARIX_ANSI_CODEPAGE", before);
}

TEST_F(HeaderDataFile, ALineBreakInANameDoesNotAddARow) {
    WriteHeaderDataNames(path(), {"TWO\r\nLINES", "ONE"});
    EXPECT_EQ(ReadHeaderDataNames(path()), QStringList({"TWO LINES", "ONE"}));
}

TEST_F(HeaderDataFile, FailuresRaiseAndKeepTheOldFile) {
    EXPECT_FALSE(HeaderDataFileNonEmpty(path()));
    try {
        ReadHeaderDataNames(path());
        ADD_FAILURE() << "a missing file was read";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), 53);
    }
    try {
        WriteHeaderDataNames(out_ + "/missing/HeaderData.cfg", {"A"});
        ADD_FAILURE() << "a file was written into a missing folder";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), 76);
    }
}

TEST_F(HeaderDataFile, GridNamesHaveABlankInFront) {
    EXPECT_EQ(HeaderGridName("PARTNO"), " PARTNO");
    EXPECT_EQ(HeaderGridName(""), " ");
}

}  // namespace
