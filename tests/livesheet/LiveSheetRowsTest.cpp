// The rows each executed or added command writes, read back from the kept workbook.

#include <QLocale>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "LiveSheetTestSupport.h"
#include "acquisition/ReaderHandOver.h"
#include "acquisition/TypeNames.h"
#include "livesheet/LiveSheetRows.h"

namespace {

using livetest::LiveSheet;
using livetest::Row;

// One command of each kind the live sheet knows, with commands it must skip in between.
const char* kEveryKind = R"({
  "name": "BRACKET", "path": "/parts/BRACKET.PRG",
  "commands": [
    {"type": 1106, "id": "DIST1", "dimension": {"features": ["PLN1", "PLN2"],
      "nominal": 45, "measured": 45.01234, "plusTol": 0.05, "minusTol": 0.05, "bonus": 0,
      "oot": 0}},
    {"type": 1000, "id": "LOC1", "dimension": {"features": ["CIR1"]}},
    {"type": 1002, "id": "LOC1", "dimension": {"headerLine": true, "axis": "X",
      "nominal": 35, "measured": 35.018, "plusTol": 0.05, "minusTol": 0.05}},
    {"type": 1003, "id": "LOC1", "dimension": {"headerLine": true, "axis": "Y",
      "nominal": 20, "measured": 19.962, "plusTol": 0.05, "minusTol": 0.05}},
    {"type": 1001},
    {"type": 1106, "id": "HIDDEN", "marked": false, "dimension": {"nominal": 1}},
    {"type": 1299, "id": "NEVER", "dimension": {"nominal": 1}},
    {"type": 404, "id": "TEMP1", "dimension": {}},
    {"type": 408, "id": "TEMP1", "dimension": {"nominal": 20, "measured": 20.7,
      "plusTol": 2, "minusTol": -2, "bonus": 0, "oot": 0.5}},
    {"type": 1200, "id": "TP1", "dimension": {"features": ["CIR2"]}},
    {"type": 1209, "id": "TP1", "dimension": {"axisLine": true, "axis": "TP",
      "measured": 0.026, "plusTol": 0.1, "minusTol": 0.3, "bonus": 0.015}},
    {"type": 184, "id": "FCF1", "fields": {"657": ["DAT1", "DAT2"], "708/1": 10,
      "687/1": 0, "662/1": 0.0123, "693/1": 0.05, "694/1": -0.02, "658/1": 0.001}},
    {"type": 1302, "id": "GT1", "dimension": {}, "fields": {
      "1066/1": 12, "3": ["F1", "F2", "F3"], "1065": ["1", "2"],
      "328@SEG=1": ["0.011111", "0.012", "0.013"], "340@SEG=1": ["0.1", "0.2", "0.3"],
      "1043@SEG=1": ["0.05", "0.05", "0.05"], "1044@SEG=1": ["0", "0", "0"],
      "324@SEG=1": ["0", "0", "0"], "344@SEG=1": ["0", "0", "0"],
      "328@SEG=2": ["0.021", "0.022", "0.023"], "340@SEG=2": ["1", "2", "3"],
      "1043@SEG=2": ["0.05", "0.05", "0.05"], "1044@SEG=2": ["0", "0", "0"],
      "324@SEG=2": ["0", "0", "0"], "344@SEG=2": ["0", "0", "0.0004"]}}
  ]})";

void expectValues(const Row& row, std::initializer_list<double> bToH, const char* what) {
    int column = 2;
    for (double expected : bToH) {
        if (std::isnan(expected))
            EXPECT_FALSE(row.hasValue(column)) << what << " column " << column;
        else
            EXPECT_NEAR(row.value(column), expected, 1e-12) << what << " column " << column;
        ++column;
    }
}

TEST_F(LiveSheet, EachKindOfExecutedCommandWritesItsRows) {
    startHost(QString::fromUtf8(kEveryKind));
    open();
    sim.host->execute();
    ASSERT_TRUE(waitFor(closed));
    const std::vector<Row> rows = savedRows();
    const QString distance = acquisition::DimensionTypeName(1106);
    const QString location = acquisition::DimensionTypeName(1002);
    const QString yLocation = acquisition::DimensionTypeName(1003);
    const QString truePos = acquisition::DimensionTypeName(1209);
    const QString geoTol = acquisition::DimensionTypeName(1302, 12);
    const QString flatness = acquisition::GetFcfSymbolTypeName(10);
    const double none = std::nan("");
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows[0].a, "Characteristic");
    // Stand-alone dimension: name row, then the type row with its features and values.
    EXPECT_EQ(rows[1].a, "DIST1");
    EXPECT_EQ(rows[2].a, distance + " ---> PLN1--PLN2");
    expectValues(rows[2], {45, 45.0123, 0.0123, 0.05, -0.05, 0, 0}, "DIST1");
    // A header and its axis lines, which carry the header's feature.
    EXPECT_EQ(rows[3].a, "LOC1");
    EXPECT_EQ(rows[4].a, location + " ---> CIR1");
    expectValues(rows[4], {35, 35.018, 0.018, 0.05, -0.05, 0, 0}, "LOC1 X");
    EXPECT_EQ(rows[5].a, yLocation + " ---> CIR1");
    // The unmarked command and type 1299 left no rows. The temperature line: its type text
    // alone and a negative lower tolerance whatever the host's sign.
    EXPECT_EQ(rows[6].a, "TEMP1");
    EXPECT_EQ(rows[7].a, "PART_TEMPERATURE");
    expectValues(rows[7], {20, 20.7, 0.7, 2, -2, 0, 0.5}, "TEMP1");
    // True-position line: lower tolerance 0.
    EXPECT_EQ(rows[8].a, "TP1");
    EXPECT_EQ(rows[9].a, truePos + " ---> CIR2");
    EXPECT_EQ(rows[9].value(6), 0);
    EXPECT_NEAR(rows[9].value(7), 0.015, 1e-12);
    // Feature control frame: the same field in measured value and deviation, the lower
    // tolerance with the host's sign; a value the host does not have leaves its cell empty.
    EXPECT_EQ(rows[10].a, "FCF1");
    EXPECT_EQ(rows[11].a, flatness + " ---> DAT1--DAT2");
    expectValues(rows[11], {0, 0.0123, 0.0123, 0.05, -0.02, 0.001, none}, "FCF1");
    // Geometric tolerance of 2 segments and 3 features: six value rows, the first on the
    // type row; measured values with five decimals.
    EXPECT_EQ(rows[12].a, "GT1");
    EXPECT_EQ(rows[13].a, geoTol + " ---> F1--F2--F3");
    EXPECT_NEAR(rows[13].value(3), 0.01111, 1e-12);
    expectValues(rows[13], {0, 0.01111, 0.1, 0.05, 0, 0, 0}, "GT1 first");
    for (int i = 14; i < 19; ++i) EXPECT_TRUE(rows[i].a.isEmpty()) << i;
    expectValues(rows[18], {0, 0.023, 3, 0.05, 0, 0, 0.0004}, "GT1 last");
    EXPECT_EQ(acquisition::FCFParameterAktuell.AnzSegmente, 2);
    EXPECT_EQ(acquisition::FCFParameterAktuell.AnzElemente, 3);
}

TEST_F(LiveSheet, RowsAreFormattedAsTheSheetShowsThem) {
    startHost(QString::fromUtf8(kEveryKind));
    open();
    spreadsheet::Application app = livesheet::frm_Online::lastApplication();
    sim.host->execute();
    ASSERT_TRUE(waitFor(closed));
    spreadsheet::Worksheet sheet = livesheet::frm_Online::rows().xlSheetOnline;
    // Name rows merged over A:H, grey and bold; type rows bold in A; values with four
    // decimals; the header row frozen and coloured.
    EXPECT_TRUE(sheet.Range("A2:H2").MergeCells());
    EXPECT_EQ(sheet.Range("A2").Interior().ColorIndex(), 15);
    EXPECT_TRUE(sheet.Range("A2").Font().Bold());
    EXPECT_TRUE(sheet.Range("A3").Font().Bold());
    EXPECT_FALSE(sheet.Range("A3:H3").MergeCells());
    EXPECT_EQ(sheet.Range("C3").NumberFormat(), "#,##0.0000");
    EXPECT_EQ(sheet.Range("A1").Interior().ColorIndex(), 33);
    EXPECT_TRUE(sheet.Range("H1").Font().Bold());
    EXPECT_EQ(sheet.Range("B1").ColumnWidth(), 20);
    EXPECT_EQ(sheet.Range("D5").Font().Name(), "Arial");
    EXPECT_TRUE(sheet.Parent().Windows(1).FreezePanes());
    EXPECT_EQ(sheet.Parent().Windows(1).SplitRow(), 1);
    EXPECT_EQ(livesheet::frm_Online::rows().intZeile, 19);
}

// Each event leaves column A as wide as a fit of the whole column makes it, and every
// value cell of B:H in the number format, whatever the events before it wrote.
TEST_F(LiveSheet, EveryEventLeavesColumnAFittedAndTheValuesFormattedAsAWholeColumnPassWould) {
    startHost(QString::fromUtf8(R"({"name": "P", "path": "/parts/P.PRG", "commands": [
      {"type": 1106, "id": "D1", "dimension": {"features": ["A", "B"], "nominal": 1}},
      {"type": 1106, "id": "D2", "dimension": {"features": ["A_RATHER_LONG_PLANE_NAME", "B"],
        "nominal": 2}},
      {"type": 1106, "id": "D3", "dimension": {"features": ["C"], "nominal": 3}},
      {"type": 1106, "id": "SKIPPED", "marked": false, "dimension": {"nominal": 4}},
      {"type": 1106, "id": "D5", "dimension": {"features": ["AN_EVEN_LONGER_PLANE_NAME_HERE",
        "B", "C"], "nominal": 5}}
    ]})"));
    open();
    spreadsheet::Worksheet sheet = livesheet::frm_Online::rows().xlSheetOnline;
    const int rowsAfter[] = {3, 5, 7, 7, 9};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        sim.host->executeCommand(program(), i);
        const int row = rowsAfter[i];
        if (i == 3)
            QTest::qWait(50);
        else
            ASSERT_TRUE(waitFor([row] { return livesheet::frm_Online::rows().intZeile == row; }));
        const double width = sheet.Range("A1").ColumnWidth();
        sheet.Columns("A:A").EntireColumn().AutoFit();
        EXPECT_EQ(sheet.Range("A1").ColumnWidth(), width);
        for (int r = 2; r <= row; ++r)
            for (const char* column : {"B", "E", "H"})
                EXPECT_EQ(sheet.Range(QStringLiteral("%1%2").arg(column).arg(r)).NumberFormat(),
                          "#,##0.0000")
                    << column << r;
        EXPECT_EQ(sheet.Range("C500").NumberFormat(), "#,##0.0000");
        EXPECT_EQ(sheet.Range("A500").NumberFormat(), "General");
    }
}

// A long characteristic name sits in a name row merged across A:H, which fitting column A
// passes over: a later type row longer than every type row before, though shorter than that
// name, still widens the column as a whole-column pass would.
TEST_F(LiveSheet, ALongNameInAMergedRowDoesNotKeepColumnAFromWidening) {
    startHost(QString::fromUtf8(R"({"name": "P", "path": "/parts/P.PRG", "commands": [
      {"type": 1106, "id": "D1", "dimension": {"features": ["A", "B"], "nominal": 1}},
      {"type": 1106, "id": "A_VERY_LONG_CHARACTERISTIC_IDENTIFIER_NAME",
        "dimension": {"features": ["C"], "nominal": 2}},
      {"type": 1106, "id": "D3", "dimension": {"features": ["SOMEWHAT_LONGER", "B"],
        "nominal": 3}}
    ]})"));
    open();
    spreadsheet::Worksheet sheet = livesheet::frm_Online::rows().xlSheetOnline;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        sim.host->executeCommand(program(), i);
        const int row = 3 + 2 * i;
        ASSERT_TRUE(waitFor([row] { return livesheet::frm_Online::rows().intZeile == row; }));
        const double width = sheet.Range("A1").ColumnWidth();
        sheet.Columns("A:A").EntireColumn().AutoFit();
        EXPECT_EQ(sheet.Range("A1").ColumnWidth(), width);
    }
}

TEST_F(LiveSheet, AGeometricToleranceWithoutSegmentsWritesItsNameAndTypeRowsOnly) {
    startHost(QString::fromUtf8(R"({"name": "P", "path": "/parts/P.PRG", "commands": [
        {"type": 1303, "id": "GT0", "dimension": {}, "fields": {"1066/1": 7,
         "3": ["CIR1"], "1065": []}},
        {"type": 1106, "id": "D1", "dimension": {"nominal": 1}}]})"));
    open();
    sim.host->execute();
    ASSERT_TRUE(waitFor(closed));
    const std::vector<Row> rows = savedRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].a, "GT0");
    EXPECT_EQ(rows[2].a, acquisition::DimensionTypeName(1303, 7) + " ---> CIR1");
    EXPECT_FALSE(rows[2].hasValue(2));
    EXPECT_EQ(rows[3].a, "D1");
}

TEST_F(LiveSheet, HostAndHeaderTextsStayTexts) {
    core::LanguageStrings.frm_ExcelOnline[9] = QStringLiteral("=1+1");
    startHost(QString::fromUtf8(R"json({"name": "P", "path": "/parts/P.PRG", "commands": [
        {"type": 1106, "id": "=SUM(1,2)", "dimension": {"features": ["-3", "+A"],
         "nominal": 1}}]})json"));
    open();
    sim.host->execute();
    ASSERT_TRUE(waitFor(closed));
    const std::vector<Row> rows = savedRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].a, "=1+1");
    EXPECT_EQ(rows[1].a, "=SUM(1,2)");
    EXPECT_TRUE(rows[2].a.endsWith(" ---> -3--+A"));
}

// The copy is named after the part program's file: a name that leaves no room for the date
// and time in a file name (255 bytes, an accented letter takes two) is shortened, and the
// copy is saved with every row.
TEST_F(LiveSheet, ALongPartProgramNameStillNamesTheCopy) {
    for (const QString& name : {QString(250, QLatin1Char('P')), QString(200, QChar(0xE9))}) {
        SCOPED_TRACE(name.size());
        platform::MessageBoxes::reset();
        startHost(QStringLiteral(R"({"name": "P", "path": "/parts/%1.PRG", "commands": [
            {"type": 1106, "id": "D1", "dimension": {"nominal": 1}}]})")
                      .arg(name));
        open();
        sim.host->execute();
        ASSERT_TRUE(waitFor(closed));
        EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
        const QFileInfo copy(livesheet::frm_Online::lastSheetFile());
        ASSERT_TRUE(copy.isFile()) << copy.filePath().toStdString();
        EXPECT_LE(QFile::encodeName(copy.fileName()).size(), 255);
        EXPECT_TRUE(name.startsWith(copy.fileName().section(QLatin1Char('_'), 0, 0)));
        const std::vector<Row> rows = savedRows();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1].a, "D1");
    }
}

TEST_F(LiveSheet, AddedCommandsWriteRowsWithThreeDecimals) {
    startHost(QString::fromUtf8(R"({"name": "P", "path": "/parts/P.PRG", "commands": []})"));
    open();
    auto add = [this](const char* json) {
        sim.host->addCommand(program(), QJsonDocument::fromJson(json).object());
    };
    add(R"({"type": 1106, "id": "D1", "dimension": {"features": ["A", "B"], "nominal": 10,
            "measured": 10.01234, "plusTol": 0.1, "minusTol": 0.1}})");
    add(R"({"type": 1200, "id": "TP1", "dimension": {"features": ["CIR2"]}})");
    add(R"({"type": 1209, "id": "TP1", "dimension": {"axisLine": true, "measured": 0.02,
            "minusTol": 0.3}})");
    add(R"({"type": 1106, "id": "UNMARKED", "marked": false, "dimension": {"nominal": 1}})");
    add(R"({"type": 1, "id": "NODIM"})");
    ASSERT_TRUE(waitFor([] { return livesheet::frm_Online::rows().intZeile == 7; }));
    QTest::qWait(20);
    const std::vector<Row> rows = savedRows();
    ASSERT_EQ(rows.size(), 7u);
    const QString distance = acquisition::DimensionTypeName(1106);
    EXPECT_EQ(rows[1].a, "D1");
    EXPECT_EQ(rows[2].a, distance + " from A--B");
    expectValues(rows[2], {10, 10.012, 0.012, 0.1, -0.1, 0, 0}, "D1");
    EXPECT_EQ(rows[3].a, "TP1");
    EXPECT_EQ(rows[4].a, acquisition::DimensionTypeName(1209) + " from CIR2");
    EXPECT_EQ(rows[4].value(6), 0);
    // Added commands are not filtered by marking.
    EXPECT_EQ(rows[5].a, "UNMARKED");
    // Adding does not lock the buttons; only executing does.
    EXPECT_TRUE(livesheet::frm_Online::instance()->cmdPause->isEnabled());
}

// The value texts of a geometric tolerance reach the kept copy as the same numbers under
// every locale the program runs in.
TEST_F(LiveSheet, GeometricToleranceTextsGiveTheSameRowsUnderEveryLocale) {
    const QLocale before;
    const double none = std::nan("");
    for (const char* name : {"C", "de_DE", "cs_CZ"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        startHost(QString::fromUtf8(R"({"name": "P", "path": "/parts/P.PRG", "commands": [
          {"type": 1302, "id": "GT1", "dimension": {}, "fields": {
            "1066/1": 12, "3": ["F1", "F2"], "1065": ["1"],
            "328@SEG=1": ["0,012345", "1,5"], "340@SEG=1": ["1.234,5", "-0,00004"],
            "1043@SEG=1": ["0,05", "1,000"], "1044@SEG=1": ["-0", "2.5e-2"],
            "324@SEG=1": [",", "0.0004"], "344@SEG=1": [".", "x"]}}]})"));
        open();
        sim.host->execute();
        ASSERT_TRUE(waitFor(closed));
        const std::vector<Row> rows = savedRows();
        ASSERT_EQ(rows.size(), 4u);
        expectValues(rows[2], {0, 0.01235, 1234.5, 0.05, 0, none, none}, "first feature");
        expectValues(rows[3], {0, 1.5, 0, 1, 0.025, 0.0004, none}, "second feature");
    }
    QLocale::setDefault(before);
}

TEST(LiveSheetTypeText, JoinsTheStoredFeatures) {
    const struct {
        const char* e1;
        const char* e2;
        const char* e3;
        const char* expected;
    } cases[] = {
        {"A", "B", "C", "T ---> A--B--C"},
        {"A", "B", "", "T ---> A--B"},
        {"A", " ", "  ", "T ---> A"},
        {" A ", "", "", "T --->  A "},  // joined as stored
        {"A", "", "C", ""},             // first and third without the second: nothing
        {"", "B", "C", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(livesheet::JoinTypeText("T", " ---> ", c.e1, c.e2, c.e3), c.expected)
            << c.e1 << "|" << c.e2 << "|" << c.e3;
}

TEST(LiveSheetNumbers, HostValuesAreRoundedAsTheFormatShowsThem) {
    using automation::Variant;
    const struct {
        Variant value;
        int decimals;
        std::optional<double> expected;
    } cases[] = {
        {Variant(1.23456), 4, 1.2346},
        {Variant(-1.23455), 4, -1.2346},  // halves away from zero
        {Variant(QStringLiteral("0.0123456")), 5, 0.01235},
        {Variant(QStringLiteral(" 2 ")), 3, 2.0},
        {Variant(qint32(7)), 4, 7.0},
        {Variant(-0.00001), 4, 0.0},
        // Halves whose doubles lie just below them round up all the same, as the format
        // rounds their decimal digits.
        {Variant(34.84365), 4, 34.8437},
        {Variant(-34.84365), 4, -34.8437},
        {Variant(0.00015), 4, 0.0002},
        {Variant(QStringLiteral("2.613275")), 5, 2.61328},
        {Variant(-66473.7235), 3, -66473.724},
        {Variant(1e306), 4, 1e306},  // scaling first would overflow
        {Variant(std::numeric_limits<double>::max()), 4, std::nullopt},
        {Variant(), 4, std::nullopt},
        {Variant(QStringLiteral("n/a")), 4, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = livesheet::RoundedHostNumber(c.value, c.decimals);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.value.debugText().toStdString();
        if (got) {
            EXPECT_EQ(*got, *c.expected) << c.value.debugText().toStdString();
            if (*got == 0) {
                EXPECT_FALSE(std::signbit(*got));
            }
        }
    }
}

// A value text from the host is read the same whatever locale the program runs in: "." and
// "," both serve as the decimal separator, digits grouped in threes are read as grouped, and
// a separator without digits, or anything else, is no number (an empty cell) rather than a
// different number.
TEST(LiveSheetNumbers, HostTextsReadTheSameUnderEveryLocale) {
    const double none = std::nan("");
    const struct {
        const char* text;
        double expected;  // NaN: no number
    } cases[] = {
        {"1.5", 1.5},
        {"1,5", 1.5},
        {"-1,5", -1.5},
        {"+1,5", 1.5},
        {",5", 0.5},
        {"5,", 5},
        {"1,500", 1.5},
        {"1.500", 1.5},
        {"2,67505", 2.6751},
        {"1,5E-3", 0.0015},
        {"1.5e3", 1500},
        {"1.234,5", 1234.5},
        {"1,234.5", 1234.5},
        {"-1.234,56789", -1234.5679},
        {"1.234.567", 1234567},
        {"1,234,567", 1234567},
        {"-0", 0},
        {"-0,0", 0},
        {"-0.00001", 0},
        {"-0,00004", 0},
        {",", none},
        {".", none},
        {"-", none},
        {"-,", none},
        {"-.", none},
        {",,", none},
        {"", none},
        {"  ", none},
        {"1.2.3", none},
        {"1,2.3", none},
        {"12,34.5", none},
        {"1.234,5,6", none},
        {"1,234.5e3", none},
        {"1 500,5", none},
        {"1,5abc", none},
    };
    const QLocale before;
    const std::string ctype = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"C", "de_DE", "cs_CZ", "en_US"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // The system's own locale too, where it is installed; numbers in C form as the
        // program keeps them.
        const bool system = std::setlocale(LC_ALL, (std::string(name) + ".UTF-8").c_str());
        std::setlocale(LC_NUMERIC, "C");
        for (const auto& c : cases) {
            const std::optional<double> got =
                livesheet::RoundedHostNumber(automation::Variant(QString::fromUtf8(c.text)), 4);
            if (std::isnan(c.expected)) {
                EXPECT_FALSE(got.has_value()) << c.text << " read as " << got.value_or(0);
                continue;
            }
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(*got, c.expected) << c.text;
            EXPECT_FALSE(std::signbit(*got) && *got == 0) << c.text << " read as -0";
        }
        if (system) std::setlocale(LC_ALL, ctype.c_str());
    }
    std::setlocale(LC_ALL, ctype.c_str());
    QLocale::setDefault(before);
}

}  // namespace
