#include "platform/IniFile.h"

#include <QDir>

#include "TestSupport.h"
#include "platform/ComError.h"

using platform::IniFile;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

struct ReadCase {
    const char* name;
    QByteArray content;  // file bytes; null = no file
    const char* section;
    const char* key;
    const char* defaultValue;
    QString expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ReturnsValueOrDefault) {
    const ReadCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("test.ini");
    if (!c.content.isNull()) writeBytes(path, c.content);
    EXPECT_EQ(IniFile(path).read(c.section, c.key, c.defaultValue), c.expected);
}

const QByteArray kSettings =
    "[Settings]\r\nKillEXCELProcesIfOpen=True\r\nEmpty=\r\n\r\n[ProgSettings]\r\nTolProzent=90\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"MissingFile", QByteArray(), "Settings", "k", "dflt", "dflt"},
        ReadCase{"MissingSection", kSettings, "Other", "TolProzent", "dflt", "dflt"},
        ReadCase{"MissingKey", kSettings, "ProgSettings", "Nope", "dflt", "dflt"},
        ReadCase{"KeyInOtherSection", kSettings, "Settings", "TolProzent", "dflt", "dflt"},
        ReadCase{"EmptyValueIsNotDefault", kSettings, "Settings", "Empty", "dflt", ""},
        ReadCase{"CaseInsensitive", kSettings, "progsettings", "TOLPROZENT", "", "90"},
        ReadCase{"FirstSectionWins", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "A", "k", "", "1"},
        ReadCase{"FirstKeyWins", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "", "1"},
        ReadCase{"KeyOnlyInSecondCopyOfSection", "[A]\r\nx=1\r\n[A]\r\nk=2\r\n", "A", "k", "d",
                 "d"},
        ReadCase{"BlanksTrimmed", "[A]\r\n  k  =  v w  \r\n", "A", "k", "", "v w"},
        ReadCase{"QuotesRemoved", "[A]\r\nk=\"quoted value\"\r\n", "A", "k", "", "quoted value"},
        ReadCase{"UnbalancedQuoteKept", "[A]\r\nk=\"open\r\n", "A", "k", "", "\"open"},
        ReadCase{"EqualsInValue", "[A]\r\nk=a=b\r\n", "A", "k", "", "a=b"},
        ReadCase{"CommentIsNoKey", "[A]\r\n;k=1\r\n", "A", ";k", "d", "d"},
        ReadCase{"BlankSectionName", "[ A ]\r\nk=1\r\n", "A", "k", "", "1"},
        ReadCase{"LfOnlyAndNoFinalLineEnd", "[A]\nk=1\nm=2", "A", "m", "", "2"},
        ReadCase{"AnsiUmlaut",
                 "[A]\r\nk=Gr\xF6\xDF"
                 "e\r\n",
                 "A", "k", "", QString::fromUtf8("Größe")},
        ReadCase{"Utf8WithBom",
                 "\xEF\xBB\xBF[A]\r\nk=Gr\xC3\xB6\xC3\x9F"
                 "e\r\n",
                 "A", "k", "", QString::fromUtf8("Größe")},
        ReadCase{"LongValueWhole", "[A]\r\nk=" + QByteArray(300, 'x') + "\r\n", "A", "k", "",
                 QString(300, QLatin1Char('x'))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileKeys, ListsKeysOfFirstSectionInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("k.ini");
    writeBytes(path,
               "[X]\r\na=1\r\n[ERS]\r\nKopfdaten_1_1=A\r\n;note\r\nno "
               "equals\r\nLfdNr=B\r\n[Y]\r\nc=3\r\n");
    EXPECT_EQ(IniFile(path).keys("ers"), (QStringList{"Kopfdaten_1_1", "LfdNr"}));
    EXPECT_TRUE(IniFile(path).keys("missing").isEmpty());
    EXPECT_TRUE(IniFile(dir.filePath("none.ini")).keys("X").isEmpty());
    EXPECT_EQ(IniFile(path).sections(), (QStringList{"X", "ERS", "Y"}));
}

struct WriteCase {
    const char* name;
    QByteArray before;  // null = no file
    const char* section;
    const char* key;
    std::optional<QString> value;
    QByteArray after;
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyTheKey) {
    const WriteCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("w.ini");
    if (!c.before.isNull()) writeBytes(path, c.before);
    IniFile(path).write(c.section, c.key, c.value);
    EXPECT_EQ(readBytes(path), c.after);
    // The temporary file of the write is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
              c.after.isNull() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"CreatesFileAndSection", QByteArray(), "S", "k", QString("v"), "[S]\r\nk=v\r\n"},
        WriteCase{"AddsSectionAfterBlankLine", "[A]\r\na=1\r\n", "B", "k", QString("v"),
                  "[A]\r\na=1\r\n\r\n[B]\r\nk=v\r\n"},
        WriteCase{"ReplacesInPlaceKeepingOtherLines",
                  "; header\r\n[S]\r\na=1\r\n  K = old \r\nz=2\r\n[T]\r\nk=x\r\n", "s", "k",
                  QString("new"), "; header\r\n[S]\r\na=1\r\nK=new\r\nz=2\r\n[T]\r\nk=x\r\n"},
        WriteCase{"NewKeyAfterLastLineOfSection", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "S", "k",
                  QString("v"), "[S]\r\na=1\r\nk=v\r\n\r\n[T]\r\nb=2\r\n"},
        WriteCase{"EmptyValueKeepsKey", "[S]\r\nk=1\r\n", "S", "k", QString(""), "[S]\r\nk=\r\n"},
        WriteCase{"NoValueDeletesKey", "[S]\r\na=1\r\nk=1\r\nb=2\r\n", "S", "K", std::nullopt,
                  "[S]\r\na=1\r\nb=2\r\n"},
        WriteCase{"DeletingMissingKeyLeavesFile", "[S]\nk=1", "S", "x", std::nullopt, "[S]\nk=1"},
        WriteCase{"DeletingInMissingFileCreatesNothing", QByteArray(), "S", "x", std::nullopt,
                  QByteArray()},
        WriteCase{"LfFileWrittenBackWithCrLf", "[S]\na=1\nk=1", "S", "k", QString("2"),
                  "[S]\r\na=1\r\nk=2\r\n"},
        WriteCase{"AnsiCodePage", QByteArray(), "S", "k", QString::fromUtf8("Größe €"),
                  "[S]\r\nk=Gr\xF6\xDF"
                  "e \x80\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileWrite, ValueReadsBackWholeAndDeleteSectionRemovesAllItsLines) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath("r.ini"));
    const QString longPath = QStringLiteral("/data/") + QString(400, QLatin1Char('p'));
    ini.write("FileSettings", "DIR", longPath);
    ini.write("ProgSettings", "HEADER", QString("True"));
    EXPECT_EQ(ini.read("FileSettings", "DIR"), longPath);
    ini.deleteSection("filesettings");
    EXPECT_EQ(readBytes(ini.path()), QByteArray("[ProgSettings]\r\nHEADER=True\r\n"));
}

// A file that came with a byte-order mark is written back in its own encoding, so texts
// the ANSI code page cannot hold stay; files without one keep even undefined ANSI bytes.
TEST(IniFileWrite, RewriteKeepsTheFilesEncodingAndEveryOtherText) {
    const QString texts = QString::fromUtf8("[S]\r\nUnit=μm\r\nPart=Ω-Ring\r\nKey=old\r\n");
    const QString written = QString::fromUtf8("[S]\r\nUnit=μm\r\nPart=Ω-Ring\r\nKey=new\r\n");
    const auto utf16le = [](const QString& t) {
        return QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    };
    const struct {
        const char* what;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + texts.toUtf8(), "\xEF\xBB\xBF" + written.toUtf8()},
        {"UTF-16LE with mark", utf16le(texts), utf16le(written)},
        {"ANSI with undefined bytes", "[S]\r\nRaw=\x81\x8D\x8F\x90\x9D\r\nKey=old\r\n",
         "[S]\r\nRaw=\x81\x8D\x8F\x90\x9D\r\nKey=new\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("app.ini");
        writeBytes(path, c.before);
        IniFile(path).write("S", "Key", QString("new"));
        EXPECT_EQ(readBytes(path), c.after);
        // The same through an edit of several keys at once.
        writeBytes(path, c.before);
        platform::IniEdit edit(path);
        edit.write("S", "Key", QString("new"));
        edit.save();
        EXPECT_EQ(readBytes(path), c.after);
    }
}

// Damaged Unicode text (here a UTF-16 mark and an odd length) is read, not refused: the
// keys before the damage keep their values and a write still works.
TEST(IniFileWrite, DamagedUnicodeFileIsReadAndWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("app.ini");
    const QString text = "[Settings]\r\nLanguage=German\r\n";
    writeBytes(path, QByteArray("\xFF\xFE") +
                         QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2) +
                         "x");
    IniFile ini(path);
    EXPECT_EQ(ini.read("Settings", "Language"), "German");
    ini.write("Settings", "Unit", QString("mm"));
    EXPECT_EQ(ini.read("Settings", "Unit"), "mm");
    EXPECT_EQ(ini.read("Settings", "Language"), "German");
}

TEST(IniFileWrite, FailedWriteRaisesAndCreatesNothing) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath("missing/folder/x.ini"));
    try {
        ini.write("S", "k", QString("v"));
        FAIL() << "write into a missing folder succeeded";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), 76);
    }
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

// The writes of a write-all, applied key by key and as one edit: the same file.
TEST(IniEdit, ManyWritesGiveTheFileOfOneWriteEachAndReplaceItOnce) {
    QTemporaryDir dir;
    const QByteArray start =
        "; kept\r\n[ERS]\r\nKopfdaten_1_1=x\r\nKopfdaten_1_9=y\r\nLfdNr=6\r\n\r\n"
        "[Other]\r\nk=1\r\n";
    struct Write {
        const char* section;
        const char* key;
        std::optional<QString> value;
    };
    const Write writes[] = {
        {"FileSettings", "DIR", QString("/out")},  // a new section
        {"ers", "lfdnr", QString("7")},            // an existing key, other letters
        {"ERS", "Kopfdaten_1_9", std::nullopt},    // removed
        {"ERS", "missing", std::nullopt},          // nothing to remove
        {"Gone", "k", std::nullopt},               // no section, nothing to remove
        {"ERS", "New", QString()},                 // a new key with an empty value
        {"Other", "k", QString("2")},
    };
    const QString one = dir.filePath("one.ini"), edited = dir.filePath("edited.ini");
    writeBytes(one, start);
    writeBytes(edited, start);
    for (const Write& w : writes) IniFile(one).write(w.section, w.key, w.value);

    platform::IniEdit edit(edited);
    for (const Write& w : writes) edit.write(w.section, w.key, w.value);
    EXPECT_EQ(edit.keys("ers"), (QStringList{"Kopfdaten_1_1", "LfdNr", "New"}));
    EXPECT_EQ(readBytes(edited), start);  // nothing written before save
    edit.save();
    EXPECT_EQ(readBytes(edited), readBytes(one));

    // An edit that changes nothing leaves the file alone; a missing file stays missing.
    platform::IniEdit none(dir.filePath("none.ini"));
    none.write("S", "k", std::nullopt);
    none.save();
    EXPECT_FALSE(QFile::exists(dir.filePath("none.ini")));
}

// A long series of writes on a hand-edited file (a section twice, keys twice in other letter
// case, blank separators, comments, lines before the first section) ends as the same writes
// one by one leave it.
TEST(IniEdit, ALongSeriesOnAHandEditedFileGivesTheFileOfOneWriteEach) {
    QTemporaryDir dir;
    const QByteArray start =
        "top=1\r\n; note\r\n[A]\r\nk1=a\r\nK1=second\r\n\r\n[ B ]\r\nx=1\r\n\r\n\r\n"
        "[a]\r\nk1=later section\r\nk2=b\r\n[C]\r\n";
    const QString one = dir.filePath("one.ini"), edited = dir.filePath("edited.ini");
    writeBytes(one, start);
    writeBytes(edited, start);
    const char* const sections[] = {"A", "b", "C", "a", "New", "top"};
    const char* const keys[] = {"k1", "K2", "x", "k3", "top"};
    platform::IniEdit edit(edited);
    unsigned seed = 7;
    for (int i = 0; i < 600; ++i) {
        seed = seed * 1103515245u + 12345u;
        const char* section = sections[(seed >> 8) % 6];
        const char* key = keys[(seed >> 12) % 5];
        const std::optional<QString> value =
            (seed >> 16) % 4 == 0 ? std::nullopt : std::optional<QString>(QString::number(i));
        IniFile(one).write(section, key, value);
        edit.write(section, key, value);
    }
    edit.removeKeysIf("a", [](const QString& name) { return name.startsWith("k"); });
    for (const QString& name : IniFile(one).keys("a"))
        if (name.startsWith("k")) IniFile(one).deleteKey("a", name);
    edit.save();
    EXPECT_EQ(readBytes(edited), readBytes(one));
}

TEST(IniEdit, ASaveThatFailsRaisesAndLeavesNothing) {
    QTemporaryDir dir;
    platform::IniEdit edit(dir.filePath("missing/x.ini"));
    edit.write("S", "k", QString("v"));
    try {
        edit.save();
        FAIL() << "save into a missing folder succeeded";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), 76);
    }
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

// Under a read cache the file is read once; every write through IniFile or IniEdit is seen
// by the next read, and without a cache every read sees the file as it is.
TEST(IniReadCache, ReadsOnceAndSeesEveryWriteOfItsOwn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    writeBytes(path, "[S]\r\na=1\r\n");
    {
        platform::IniReadCache cache;
        EXPECT_EQ(IniFile(path).read("S", "a"), "1");
        writeBytes(path, "[S]\r\na=changed behind its back\r\n");
        EXPECT_EQ(IniFile(path).read("S", "a"), "1");  // the copy read first
        IniFile(path).write("S", "b", QString("2"));
        EXPECT_EQ(IniFile(path).read("S", "a"), "changed behind its back");
        EXPECT_EQ(IniFile(path).read("S", "b"), "2");
        platform::IniEdit edit(path);
        edit.write("T", "c", QString("3"));
        edit.save();
        EXPECT_EQ(IniFile(path).keys("T"), QStringList{"c"});
        EXPECT_EQ(IniFile(path).sections(), (QStringList{"S", "T"}));
    }
    writeBytes(path, "[S]\r\na=4\r\n");
    EXPECT_EQ(IniFile(path).read("S", "a"), "4");
}

TEST(IniFileWrite, OtherAnsiCodePageFromEnvironment) {
    testsupport::ScopedEnv env("MENSARIX_ANSI_CODEPAGE", "ISO-8859-15");
    QTemporaryDir dir;
    IniFile ini(dir.filePath("e.ini"));
    ini.write("S", "k", QString::fromUtf8("€"));
    EXPECT_EQ(readBytes(ini.path()), QByteArray("[S]\r\nk=\xA4\r\n"));
    EXPECT_EQ(ini.read("S", "k"), QString::fromUtf8("€"));
}

// What a dialog stores must come back at the next start: a blank or a tab as the ASCII
// separator, a name in quotes of its own, a folder in another script than the machine's
// code page. Blanks around other text are dropped on reading, as before (a header cell
// " 7 " is row 7). Each value goes in through one write and through an edit of several
// keys, into a file that has the key already and into a new one.
TEST(IniFileWrite, EveryValueReadsBackAsTheReadersExpect) {
    testsupport::ScopedEnv env("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1252");
    const struct {
        QString written;
        QString read;
    } cases[] = {
        {" ", " "},
        {"\t", "\t"},
        {"  ", "  "},
        {"\"Line 4\"", "\"Line 4\""},
        {"'a'", "'a'"},
        {"\"", "\""},
        {"\"\"", "\"\""},
        {"a=b;c [x]", "a=b;c [x]"},
        {QString::fromUtf8("/daten/Приёмка/検査"), QString::fromUtf8("/daten/Приёмка/検査")},
        {QString::fromUtf8("Größe €"), QString::fromUtf8("Größe €")},
        {" 7 ", "7"},
        {"/data/out ", "/data/out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("[%1]").arg(c.written)));
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        IniFile(path).write("FileSettings", "DIR", c.written);
        EXPECT_EQ(IniFile(path).read("FileSettings", "DIR"), c.read);
        IniFile(path).write("FileSettings", "DIR", QString("old"));
        IniFile(path).write("FileSettings", "DIR", c.written);
        EXPECT_EQ(IniFile(path).read("FileSettings", "DIR"), c.read);
        platform::IniEdit edit(path);
        edit.write("ASCIISettings", "ASCII", c.written);
        edit.write("FileSettings", "DIR", QString("x") + c.written);
        edit.save();
        EXPECT_EQ(IniFile(path).read("ASCIISettings", "ASCII"), c.read);
        EXPECT_EQ(IniFile(path).read("FileSettings", "DIR"), (QString("x") + c.written).trimmed());
    }
}

// Text the machine's code page holds keeps the file in that code page; other text turns it
// into UTF-8 with its mark, and every key keeps its text.
TEST(IniFileWrite, TextTheCodePageCannotHoldTurnsTheFileIntoUtf8) {
    testsupport::ScopedEnv env("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1252");
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    writeBytes(path, "[S]\r\nUnit=\xB5m\r\n");
    IniFile(path).write("S", "DIR", QString::fromUtf8("/daten/Größe"));
    EXPECT_EQ(readBytes(path), QByteArray("[S]\r\nUnit=\xB5m\r\nDIR=/daten/Gr\xF6\xDF"
                                          "e\r\n"));
    IniFile(path).write("S", "DIR", QString::fromUtf8("/daten/Приёмка"));
    EXPECT_EQ(readBytes(path),
              QByteArray("\xEF\xBB\xBF") +
                  QString::fromUtf8("[S]\r\nUnit=µm\r\nDIR=/daten/Приёмка\r\n").toUtf8());
}

// A line break would end the key's line and make the rest another key or section: a value
// holding one is refused, through one write and through an edit, and the file stays.
TEST(IniFileWrite, ValueWithALineBreakIsRefusedAndTheFileStays) {
    const QByteArray before = "[FileSettings]\r\nDIR=/data\r\n";
    for (const char* v : {"/a\r\n[ProgSettings]\r\nTolProzent=10", "/a\nb", "/a\r"}) {
        SCOPED_TRACE(v);
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        writeBytes(path, before);
        try {
            IniFile(path).write("FileSettings", "DIR", QString(v));
            ADD_FAILURE() << "a value with a line break was written";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 5);
        }
        try {
            platform::IniEdit edit(path);
            edit.write("ProgSettings", "TolProzent", QString("80"));
            edit.write("FileSettings", "DIR", QString(v));
            edit.save();
            ADD_FAILURE() << "a value with a line break was written";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 5);
        }
        EXPECT_EQ(readBytes(path), before);
    }
}

}  // namespace
