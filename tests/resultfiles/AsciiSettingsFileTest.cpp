#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/ComError.h"
#include "platform/TextCodec.h"
#include "resultfiles/AsciiSettingsFile.h"

namespace {

using resultfiles::AsciiSettingsImportResult;
using resultfiles::AsciiSetupState;
using testsupport::readBytes;
using testsupport::writeBytes;

// A state with every kind of value set, for round trips.
AsciiSetupState sampleState() {
    AsciiSetupState s;
    s.switches.fill(0);
    s.switches[0] = 1;
    s.switches[5] = 1;
    s.switches[12] = 1;
    s.switches[22] = 1;
    s.positions[5] = "1";
    s.positions[0] = "2";
    s.positions[12] = "3";
    s.positions[22] = "4";
    s.separator = ";";
    s.csv = false;
    s.txt = true;
    s.useFilter = true;
    s.filter = 3;
    return s;
}

// The 50 items of a sequential file: columns 0 and 4 on at places 2 and 1, separator
// "|", csv, no filter.
QStringList legacyItems() {
    QStringList items;
    for (int c = 0; c <= 18; ++c) items << (c == 0 || c == 4 ? "1" : "0");
    items << "|";
    items << "0"
          << "0"
          << "0";
    items << "True"
          << "False";
    for (int c = 0; c <= 22; ++c) items << (c == 0 ? "2" : c == 4 ? "1" : "");
    items << "False"
          << "1";
    return items;
}

QByteArray legacyFile(const QStringList& items) {
    QStringList quotedItems;
    for (const QString& i : items) quotedItems << '"' + i + '"';
    return quotedItems.join(',').toLatin1() + "\r\n";
}

class AsciiSettingsFileTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST(AsciiSettingsItems, SplitsAsTheSequentialFormReads) {
    struct Case {
        QString text;
        QStringList items;
    } const cases[] = {
        {"1,0,1", {"1", "0", "1"}},
        {"\"a,b\",  c", {"a,b", "c"}},
        {"   1,\t2", {"1", "2"}},
        {"\"q\" junk,3", {"q", "3"}},
        {"a,", {"a", ""}},
        {"1\r\n\r\n2\n3", {"1", "", "2", "3"}},
        {"[Selection]\r\nValue_0=1", {"[Selection]", "Value_0=1"}},
        {"\"open", {"open"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultfiles::AsciiSettingsItems(c.text), c.items) << c.text.toStdString();
}

TEST(AsciiSettingsForm, TellsTheFormsApart) {
    const QStringList eleven = {"1", "0", "1", "0", "1", "0", "1", "0", "1", "0", "1"};
    struct Case {
        QStringList items;
        bool legacy;
    } const cases[] = {
        {{"[Selection]", "1", "0"}, false},
        {eleven, true},
        {eleven.mid(0, 10), false},  // a missing item
        {QStringList(eleven).replaceInStrings("0", "x"), false},
        {QStringList{"1", "0", "1", "7", "1", "0", "1", "0", "1", "0", "1"}, true},  // form only
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultfiles::IsLegacySettingsFile(c.items), c.legacy)
            << c.items.join(',').toStdString();
}

TEST(AsciiSettingsForm, ChecksEverySwitchAgainstItsPosition) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> changes;
        bool valid;
    } const cases[] = {
        {"as written", {}, true},
        {"switch 3 neither 0 nor 1", {{3, "5"}}, false},
        {"column 4 off with a position", {{4, "0"}}, false},
        {"column 4 on without a position", {{29, ""}}, false},
        {"column 18 on with text as position", {{18, "1"}, {43, "x"}}, false},
        {"column 18 on with a number", {{18, "1"}, {43, "3"}}, true},
        {"items 19 to 24 are not checked", {{23, "maybe"}, {19, "7"}}, true},
    };
    for (const Case& c : cases) {
        QStringList items = legacyItems();
        for (const auto& [item, value] : c.changes) items[item] = value;
        QString reason;
        EXPECT_EQ(resultfiles::ValidateLegacyAsciiSettings(items, &reason), c.valid) << c.what;
        EXPECT_EQ(reason.isEmpty(), c.valid) << c.what;
    }
    QString reason;
    EXPECT_FALSE(resultfiles::ValidateLegacyAsciiSettings(legacyItems().mid(0, 43), &reason));
    EXPECT_TRUE(reason.contains("43")) << reason.toStdString();
}

TEST(AsciiSettingsForm, ReadsTheSequentialFormIntoTheControls) {
    AsciiSetupState before = sampleState();
    before.switches[22] = 1;
    before.positions[22] = "9";
    const resultfiles::AsciiSettingsImport r =
        resultfiles::ReadLegacyAsciiSettings(legacyItems(), before);
    EXPECT_EQ(r.state.switches[0], 1);
    EXPECT_EQ(r.state.switches[4], 1);
    EXPECT_EQ(r.state.switches[5], 0);
    EXPECT_EQ(r.state.positions[0], "2");
    EXPECT_EQ(r.state.positions[4], "1");
    EXPECT_EQ(r.state.positions[5], "");
    EXPECT_EQ(r.state.separator, "|");
    EXPECT_TRUE(r.state.csv);
    EXPECT_FALSE(r.state.txt);
    EXPECT_FALSE(r.state.useFilter);
    EXPECT_EQ(r.filterFlag, std::optional<bool>(false));
    EXPECT_EQ(r.filterOption, std::optional<int>(1));
    // The form has no bonus-type column: it ends up off whatever it was.
    EXPECT_EQ(r.state.switches[22], 0);
    EXPECT_EQ(r.state.positions[22], "");
}

TEST(AsciiSettingsForm, SequentialItemsThatDoNotConvertKeepTheirControls) {
    struct Case {
        int item;
        QString value;
        std::optional<bool> flag;
        std::optional<int> option;
        bool csv;
    } const cases[] = {
        {23, "maybe", false, 1, false},  // csv keeps the state before (false)
        {48, "True", true, 1, true},
        {48, "", false, 1, true},
        {48, "perhaps", std::nullopt, 1, true},
        {49, "", false, 1, true},
        {49, "2", false, 2, true},
        {49, "7", false, 0, true},
    };
    for (const Case& c : cases) {
        QStringList items = legacyItems();
        items[c.item] = c.value;
        AsciiSetupState before;
        const auto r = resultfiles::ReadLegacyAsciiSettings(items, before);
        EXPECT_EQ(r.filterFlag, c.flag) << c.item << " " << c.value.toStdString();
        EXPECT_EQ(r.filterOption, c.option) << c.item << " " << c.value.toStdString();
        EXPECT_EQ(r.state.csv, c.csv) << c.item << " " << c.value.toStdString();
    }
    // A short file: the missing items leave filter and positions of the end alone.
    AsciiSetupState before;
    before.positions[21] = "8";
    const auto r = resultfiles::ReadLegacyAsciiSettings(legacyItems().mid(0, 45), before);
    EXPECT_EQ(r.state.positions[21], "8");
    EXPECT_FALSE(r.filterFlag.has_value());
    EXPECT_FALSE(r.filterOption.has_value());
}

TEST_F(AsciiSettingsFileTest, ExportWritesExactlyTheIniLines) {
    const QString file = path("a.cfg");
    resultfiles::WriteAsciiSettingsFile(file, sampleState());
    const QStringList lines = QString::fromLatin1(readBytes(file)).split("\r\n");
    ASSERT_EQ(lines.size(), 1 + 46 + 1 + 5 + 1);  // the last line end leaves an empty piece
    EXPECT_EQ(lines[0], "[Selection]");
    EXPECT_EQ(lines[1], "Value_0=1");
    EXPECT_EQ(lines[2], "Caption_0=2");
    EXPECT_EQ(lines[3], "Value_1=0");
    EXPECT_EQ(lines[4], "Caption_1=");
    EXPECT_EQ(lines[46], "Caption_22=4");
    EXPECT_EQ(lines.mid(47), (QStringList{"[Settings]", "Separator=;", "CSV=False", "TXT=True",
                                          "Use output filter=1", "Filter=3", ""}));

    AsciiSetupState cleared = sampleState();
    cleared.useFilter = false;
    EXPECT_TRUE(
        resultfiles::AsciiSettingsIniText(cleared).endsWith("Use output filter=0\r\nFilter=1\r\n"));
}

TEST_F(AsciiSettingsFileTest, ExportThenImportRestoresTheState) {
    for (const QString& separator : {QString(";"), QString(" "), QString("\t"), QString("\"x\""),
                                     QString(), QString(" ; "), QString::fromUtf8("→")}) {
        AsciiSetupState s = sampleState();
        s.separator = separator;
        const QString file = path("round.cfg");
        resultfiles::WriteAsciiSettingsFile(file, s);
        const AsciiSettingsImportResult r = resultfiles::ImportAsciiSettingsFile(file, {});
        ASSERT_EQ(r.kind, AsciiSettingsImportResult::Kind::Imported);
        AsciiSetupState back = r.data.state;
        back.filter = r.data.filterOption.value_or(-1);
        EXPECT_EQ(back, s) << "separator [" << separator.toStdString() << "]";
    }
}

// States the dialog can hold besides the usual ones come back as well: a grey switch, a
// hand-edited place, a ticked filter box with no option chosen, neither file type chosen.
TEST_F(AsciiSettingsFileTest, ExportThenImportRestoresUnusualStates) {
    AsciiSetupState grey = sampleState();
    grey.switches[3] = 2;
    grey.positions[3] = "5";
    AsciiSetupState word = sampleState();
    word.positions[7] = "abc";
    AsciiSetupState noOption = sampleState();
    noOption.filter = 0;
    AsciiSetupState noType = sampleState();
    noType.txt = false;
    for (const AsciiSetupState& s : {grey, word, noOption, noType}) {
        const QString file = path("unusual.cfg");
        resultfiles::WriteAsciiSettingsFile(file, s);
        AsciiSetupState before = sampleState();
        before.csv = true;
        const AsciiSettingsImportResult r = resultfiles::ImportAsciiSettingsFile(file, before);
        ASSERT_EQ(r.kind, AsciiSettingsImportResult::Kind::Imported);
        AsciiSetupState back = r.data.state;
        back.filter = r.data.filterOption.value_or(-1);
        EXPECT_EQ(back, s);
    }
}

TEST_F(AsciiSettingsFileTest, IniImportFillsMissingKeysAndRefusesValuesThatDoNotConvert) {
    const QString file = path("ini.cfg");
    AsciiSetupState before = sampleState();
    before.csv = true;
    before.txt = false;

    // Nearly empty: switches off, no positions, no separator; the file type and the
    // filter box stay as they were.
    writeBytes(file, "[Selection]\r\nValue_3=1\r\nCaption_3=1\r\nCaption_4=0\r\n");
    auto r = resultfiles::ImportAsciiSettingsFile(file, before);
    ASSERT_EQ(r.kind, AsciiSettingsImportResult::Kind::Imported);
    for (int i = 0; i < 23; ++i) {
        EXPECT_EQ(r.data.state.switches[size_t(i)], i == 3 ? 1 : 0) << i;
        EXPECT_EQ(r.data.state.positions[size_t(i)], i == 3 ? "1" : "") << i;
    }
    EXPECT_EQ(r.data.state.separator, "");
    EXPECT_TRUE(r.data.state.csv);
    EXPECT_TRUE(r.data.state.useFilter);
    EXPECT_EQ(r.data.filterOption, std::optional<int>(1));  // Filter missing: "1"

    // A cleared filter box leaves Filter unread.
    writeBytes(file, "[Selection]\r\n[Settings]\r\nUse output filter=0\r\nFilter=3\r\n");
    r = resultfiles::ImportAsciiSettingsFile(file, before);
    ASSERT_EQ(r.kind, AsciiSettingsImportResult::Kind::Imported);
    EXPECT_FALSE(r.data.state.useFilter);
    EXPECT_FALSE(r.data.filterOption.has_value());

    struct Bad {
        QByteArray line;
        const char* key;
    } const bad[] = {
        {"[Selection]\r\nValue_7=5\r\n", "Value_7"},
        {"[Selection]\r\nValue_7=on\r\n", "Value_7"},
        {"[Selection]\r\n[Settings]\r\nCSV=maybe\r\n", "CSV"},
        {"[Selection]\r\n[Settings]\r\nUse output filter=3\r\n", "Use output filter"},
    };
    for (const Bad& b : bad) {
        writeBytes(file, b.line);
        r = resultfiles::ImportAsciiSettingsFile(file, before);
        EXPECT_EQ(r.kind, AsciiSettingsImportResult::Kind::Refused) << b.key;
        EXPECT_TRUE(r.reason.contains(b.key)) << r.reason.toStdString();
    }
}

TEST_F(AsciiSettingsFileTest, IniValuesAreCutAfter254Characters) {
    const QString file = path("long.cfg");
    const QByteArray longText(300, 'x');
    writeBytes(file, "[Selection]\r\n[Settings]\r\nSeparator=" + longText + "\r\n");
    const auto r = resultfiles::ImportAsciiSettingsFile(file, {});
    ASSERT_EQ(r.kind, AsciiSettingsImportResult::Kind::Imported);
    EXPECT_EQ(r.data.state.separator, QString(254, 'x'));
}

TEST_F(AsciiSettingsFileTest, ImportSaysNothingForNoFileAndRefusesOtherText) {
    writeBytes(path("empty.cfg"), "");
    writeBytes(path("text.cfg"), "hello, world\r\n");
    writeBytes(path("legacy.cfg"), legacyFile(legacyItems()));
    QStringList wrong = legacyItems();
    wrong[4] = "0";  // column 4 off but placed
    writeBytes(path("wrong.cfg"), legacyFile(wrong));
    // The separator in ANSI, and in UTF-8 without a mark, which would read as other
    // characters and is refused.
    writeBytes(path("ansi.cfg"), "[Selection]\r\n[Settings]\r\nSeparator=\xA7\r\n");
    writeBytes(path("utf8.cfg"), "[Selection]\r\n[Settings]\r\nSeparator=" +
                                     QString::fromUtf8("→").toUtf8() + "\r\n");
    struct Case {
        QString file;
        AsciiSettingsImportResult::Kind kind;
    } const cases[] = {
        {"", AsciiSettingsImportResult::Kind::Nothing},
        {path("missing.cfg"), AsciiSettingsImportResult::Kind::Nothing},
        {path("empty.cfg"), AsciiSettingsImportResult::Kind::Nothing},
        {path("text.cfg"), AsciiSettingsImportResult::Kind::Refused},
        {path("wrong.cfg"), AsciiSettingsImportResult::Kind::Refused},
        {path("legacy.cfg"), AsciiSettingsImportResult::Kind::Imported},
        {path("ansi.cfg"), AsciiSettingsImportResult::Kind::Imported},
        {path("utf8.cfg"), AsciiSettingsImportResult::Kind::Refused},
    };
    for (const Case& c : cases) {
        const auto r = resultfiles::ImportAsciiSettingsFile(c.file, sampleState());
        EXPECT_EQ(r.kind, c.kind) << c.file.toStdString();
        EXPECT_EQ(r.reason.isEmpty(), c.kind != AsciiSettingsImportResult::Kind::Refused)
            << c.file.toStdString();
    }
}

TEST_F(AsciiSettingsFileTest, ExportIntoAMissingFolderRaises) {
    try {
        resultfiles::WriteAsciiSettingsFile(path("no/such/folder.cfg"), sampleState());
        FAIL() << "no error";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), 76);
    }
    EXPECT_FALSE(QDir(path("no")).exists());
}

}  // namespace
