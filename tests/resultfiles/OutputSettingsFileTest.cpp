#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <optional>

#include "TestSupport.h"
#include "platform/ComError.h"
#include "resultfiles/OutputSettingsFile.h"

namespace {

using resultfiles::OutputSettingsItems;

// A full set of items with every kind of value.
OutputSettingsItems sampleItems(const QString& folder) {
    OutputSettingsItems items;
    items.drive = QStringLiteral("/ [DATA]");
    items.folder = folder;
    items.partProgFolder = false;
    items.fileName = {1, 3, 0, 2, -1};
    items.separator = 4;
    items.header = 1;
    items.fileCounter = 0;
    items.selectFolder = true;
    items.multiLine = 1;
    items.defaultFolder = false;
    items.tolProzent = QStringLiteral("85");
    items.currentUser = true;
    items.minimize = 0;
    items.scrapLimitCheck = 1;
    items.merrinRegel = 0;
    items.useOutputFilter = true;
    items.outputOption = QStringLiteral("3");
    return items;
}

// The items of a valid file as the reader gives them.
QStringList validItems(const QString& folder) {
    return resultfiles::parseOutputSettings(resultfiles::formatOutputSettings(sampleItems(folder)));
}

TEST(OutputSettingsFile, WritesTwentyOneItemsInAnsiWithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath("OutputSettings.cfg");
    resultfiles::writeOutputSettingsFile(path, sampleItems(QStringLiteral("/data/Pr\u00fcfung")));
    const QByteArray expected =
        "\"/ [DATA]\"\r\n\"/data/Pr\xFC"
        "fung\"\r\n#FALSE#\r\n1\r\n3\r\n0\r\n2\r\n-1\r\n4\r\n1\r\n0\r\n#TRUE#\r\n1\r\n"
        "#FALSE#\r\n\"85\"\r\n#TRUE#\r\n0\r\n1\r\n0\r\n#TRUE#\r\n\"3\"\r\n";
    EXPECT_EQ(testsupport::readBytes(path), expected);
    // Nothing of the temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"OutputSettings.cfg"});
}

// A folder the code page cannot hold comes back whole, and the import accepts it.
TEST(OutputSettingsFile, FolderInAnotherScriptReadsBackWhole) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("Приёмка"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = dir.filePath("OutputSettings.cfg");
    resultfiles::writeOutputSettingsFile(path, sampleItems(folder));
    const QStringList items = resultfiles::readOutputSettingsFile(path);
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[1], folder);
    EXPECT_TRUE(resultfiles::ValidateOutputSettings(items));
}

TEST(OutputSettingsFile, ReadsItemsAsWritten) {
    struct Case {
        const char* text;
        QStringList items;
    } const cases[] = {
        {"\"a b, c\"\r\n#TRUE#\r\n#FALSE#\r\n-1\r\n", {"a b, c", "TRUE", "FALSE", "-1"}},
        // A text with quotes of its own keeps them; blanks around an item go.
        {"\"say \"hi\"\"\r\n  12  \r\n", {"say \"hi\"", "12"}},
        // Lines edited on Linux, and a last line without a line end.
        {"\"x\"\n7", {"x", "7"}},
        {"\"\"\r\n\r\n", {"", ""}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultfiles::parseOutputSettings(QString::fromUtf8(c.text)), c.items) << c.text;
}

// A file without a byte-order mark is ANSI. One whose bytes are UTF-8 beyond ASCII (an
// editor's UTF-8 without a mark) is refused: read as ANSI its folder would name another
// folder, which import makes the output folder at once.
TEST(OutputSettingsFile, FileWithoutAMarkIsAnsiAndUtf8WithoutOneIsRefused) {
    QTemporaryDir dir;
    const QString pruefung = QString::fromUtf8("/data/Prüfung");
    const QString greek = QString::fromUtf8("/data/Μετρήσεις");
    struct Case {
        const char* name;
        QByteArray bytes;               // of the folder item, mark included
        std::optional<QString> folder;  // nullopt: refused
    } const cases[] = {
        {"ANSI",
         "/data/Pr\xFC"
         "fung",
         pruefung},
        {"ANSI with letters no UTF-8 has", "/data/\xC4\xD6\xDC", QString::fromUtf8("/data/ÄÖÜ")},
        {"ASCII", "/data/plain", QString("/data/plain")},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + greek.toUtf8(), greek},
        {"UTF-8 without a mark", pruefung.toUtf8(), std::nullopt},
        {"UTF-8 without a mark, Greek", greek.toUtf8(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("OutputSettings.cfg");
        QByteArray folder = c.bytes;
        QByteArray mark;
        if (folder.startsWith("\xEF\xBB\xBF")) {
            mark = folder.left(3);
            folder.remove(0, 3);
        }
        testsupport::writeBytes(path, mark + "\"/ [DATA]\"\r\n\"" + folder + "\"\r\n#FALSE#\r\n");
        if (!c.folder) {
            EXPECT_THROW(resultfiles::readOutputSettingsFile(path), platform::ComError);
            continue;
        }
        const QStringList items = resultfiles::readOutputSettingsFile(path);
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[1], *c.folder);
    }
}

TEST(OutputSettingsFile, WriteIntoMissingFolderRaisesAndCreatesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/OutputSettings.cfg");
    EXPECT_THROW(resultfiles::writeOutputSettingsFile(path, sampleItems(dir.path())),
                 platform::ComError);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(OutputSettingsFile, ValidationOfTheFirstNineteenItems) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int item;  // 1-based; 0 = leave the list as it is
        QString value;
        bool valid;
    } const cases[] = {
        {"as written", 0, {}, true},
        {"existing folder", 2, dir.path(), true},
        {"missing folder with a drive colon", 2, "Q:\\Results\\gone", true},
        {"missing absolute local folder", 2, "/no/such/folder", true},
        {"missing network folder", 2, "//nas/results", false},
        {"relative folder", 2, "results", false},
        {"empty folder", 2, "", false},
        {"drive text with a colon", 1, "C: [System]", true},
        {"empty drive text", 1, "", false},
        {"option word in lower case", 3, "true", false},
        {"option word inside other text", 12, "xTRUEx", true},
        {"option without a word", 16, "1", false},
        {"name part no number", 4, "one", false},
        {"tolerance no number", 15, "ninety", false},
        {"tolerance with decimals", 15, "92.5", true},
        {"tolerance empty (the default)", 15, "", true},
        {"tolerance blank", 15, "   ", true},
        {"sign rule no number", 19, "", false},
        {"filter switch not checked", 20, "maybe", true},
        {"filter option not checked", 21, "x", true},
    };
    for (const Case& c : cases) {
        QStringList items = validItems(dir.path());
        if (c.item > 0) items[c.item - 1] = c.value;
        EXPECT_EQ(resultfiles::ValidateOutputSettings(items), c.valid) << c.name;
    }
    // No drive and no folder together: exported where no folder was shown.
    QStringList noFolder = validItems(dir.path());
    noFolder[0].clear();
    noFolder[1].clear();
    EXPECT_TRUE(resultfiles::ValidateOutputSettings(noFolder));
}

// A file from a station of another locale is taken: the warning percentage passes the check
// wherever the evaluation reads it, so a Czech station no longer refused "92.5" from an
// English one.
TEST(OutputSettingsFile, WarningPercentageWithEitherDecimalSeparatorPassesUnderEveryLocale) {
    QTemporaryDir dir;
    for (const char* locale : {"en_US", "de_DE", "cs_CZ"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const char* percent : {"92.5", "92,5", "90"}) {
            QStringList items = validItems(dir.path());
            items[14] = QString::fromLatin1(percent);
            EXPECT_TRUE(resultfiles::ValidateOutputSettings(items)) << locale << " " << percent;
        }
        QStringList items = validItems(dir.path());
        items[14] = QStringLiteral("ninety");
        EXPECT_FALSE(resultfiles::ValidateOutputSettings(items)) << locale;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(OutputSettingsFile, NineteenItemsAreEnoughEighteenAreNot) {
    QTemporaryDir dir;
    QStringList items = validItems(dir.path());
    items = items.mid(0, 19);
    EXPECT_TRUE(resultfiles::ValidateOutputSettings(items));
    items.removeLast();
    EXPECT_FALSE(resultfiles::ValidateOutputSettings(items));
    EXPECT_FALSE(resultfiles::ValidateOutputSettings({}));
}

TEST(OutputSettingsFile, LabelHeightIsOneAndAHalfTextHeightsAtLeastTheDesignedOne) {
    struct Case {
        int textPixels, minimumTwips, twips;
    } const cases[] = {
        {13, 0, 292},                   // 292.5 goes to the even neighbour
        {15, 0, 338},                   // 337.5 likewise
        {16, 0, 360},  {16, 400, 400},  // never below the label's designed height
        {0, 300, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultfiles::labelHeightTwips(c.textPixels, c.minimumTwips), c.twips)
            << c.textPixels << " " << c.minimumTwips;
}

}  // namespace
