// Entries through FormulaR1C1 as an en-US cell entry reads them, their read-back, and the
// formula notation conversions behind them.
#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "TemplateBuilder.h"
#include "TestSupport.h"
#include "spreadsheet/Spreadsheet.h"
#include "spreadsheet/detail/Formula.h"

using namespace spreadsheet;
using namespace spreadsheet::testing;

namespace {

// Chooses which check the parameterized test runs on Value() after the entry; Formula also sets
// the expected HasFormula result.
enum class Kind { Empty, Number, Text, Bool, Error, Formula };

// One row of the entry table: the text typed, what FormulaR1C1 returns afterwards, the kind of
// value stored, the expected number and the number format the cell ends with.
struct EntryCase {
    const char* entry;
    const char* readBack;  // FormulaR1C1 afterwards
    Kind kind;
    double number;       // Number: the stored value (dates: the serial)
    const char* format;  // the number format the cell ends with
};

// Entries are read as en-US: grouping commas, percent, currency, parentheses and scientific
// notation become numbers with a matching format, dates and times become serials with a date
// format, a leading apostrophe forces text, and other-locale forms stay text. For example "12%"
// stores 0.12 with "0%", and "1234567890123456789" keeps 15 significant digits and reads back as
// 1.23456789012345E+18.
const EntryCase kEntries[] = {
    {"123", "123", Kind::Number, 123, "General"},
    {"-1.5", "-1.5", Kind::Number, -1.5, "General"},
    {" 42 ", "42", Kind::Number, 42, "General"},
    {".5", "0.5", Kind::Number, 0.5, "General"},
    {"1,234.5", "1234.5", Kind::Number, 1234.5, "#,##0.00"},
    {"1,234", "1234", Kind::Number, 1234, "#,##0"},
    {"12%", "0.12", Kind::Number, 0.12, "0%"},
    {"1.5E+3", "1500", Kind::Number, 1500, "0.00E+00"},
    {"(5)", "-5", Kind::Number, -5, "General"},
    {"$12.50", "12.5", Kind::Number, 12.5, "$#,##0.00"},
    {"0.1", "0.1", Kind::Number, 0.1, "General"},
    {"1234567890123456789", "1.23456789012345E+18", Kind::Number, 1234567890123450000.0, "General"},
    {"0.00000015", "1.5E-07", Kind::Number, 1.5e-7, "General"},
    {"12/31/2024", "12/31/2024", Kind::Number, 45657, "m/d/yyyy"},
    {"2024-03-05", "3/5/2024", Kind::Number, 45356, "m/d/yyyy"},
    {"5-Mar-2024", "3/5/2024", Kind::Number, 45356, "d-mmm-yy"},
    {"14:30", "2:30:00 PM", Kind::Number, 14.5 / 24, "h:mm"},
    {"2:30:15 PM", "2:30:15 PM", Kind::Number, (14 * 3600 + 30 * 60 + 15) / 86400.0,
     "h:mm:ss AM/PM"},
    {"3/5/2024 14:30", "3/5/2024 2:30:00 PM", Kind::Number, 45356 + 14.5 / 24, "m/d/yyyy h:mm"},
    {"1/1/1900", "1/1/1900", Kind::Number, 1, "m/d/yyyy"},
    {"3/1/1900", "3/1/1900", Kind::Number, 61, "m/d/yyyy"},
    {"TRUE", "TRUE", Kind::Bool, 1, "General"},
    {"false", "FALSE", Kind::Bool, 0, "General"},
    {"#N/A", "#N/A", Kind::Error, 0, "General"},
    {"#div/0!", "#DIV/0!", Kind::Error, 0, "General"},
    {"'123", "123", Kind::Text, 0, "General"},
    {"'=A1", "=A1", Kind::Text, 0, "General"},
    {"'TRUE", "TRUE", Kind::Text, 0, "General"},
    {"abc", "abc", Kind::Text, 0, "General"},
    {"  leading", "  leading", Kind::Text, 0, "General"},
    {"31.12.2024", "31.12.2024", Kind::Text, 0, "General"},  // not an en-US date
    {"12,3456", "12,3456", Kind::Text, 0, "General"},        // not en-US grouping
    {"1.2.3", "1.2.3", Kind::Text, 0, "General"},
    {"--5", "--5", Kind::Text, 0, "General"},
    {"", "", Kind::Empty, 0, "General"},
    {"=R1C1+RC[-1]", "=R1C1+RC[-1]", Kind::Formula, 0, "General"},
    {"=SUM(R[1]C:R[3]C)*2", "=SUM(R[1]C:R[3]C)*2", Kind::Formula, 0, "General"},
    {"=\"R1C1\"&R2C2", "=\"R1C1\"&R2C2", Kind::Formula, 0, "General"},
};

// SetUp gives each parameter its own Application and TearDown quits it, so one entry's workbook
// never reaches the next.
class FormulaR1C1 : public ::testing::TestWithParam<EntryCase> {
  protected:
    void SetUp() override { app = Application::create(); }
    void TearDown() override { app.Quit(); }
    Application app;
};

TEST_P(FormulaR1C1, EntryIsReadAsTypedAndReadBack) {
    const EntryCase& c = GetParam();
    // B2 leaves a row above and a column to the left, so RC[-1] in the formula entries points at
    // A2.
    Worksheet ws = app.Workbooks().Add().Worksheets().Item(1);
    Range cell = ws.Range("B2");
    cell.setFormulaR1C1(QString::fromUtf8(c.entry));
    EXPECT_EQ(cell.FormulaR1C1(), QString::fromUtf8(c.readBack));
    EXPECT_EQ(cell.NumberFormat(), QString::fromUtf8(c.format));
    // Only entries that start with "=" count as formulas; the apostrophe entry "'=A1" stays text.
    EXPECT_EQ(cell.HasFormula(), c.kind == Kind::Formula);
    QVariant v = cell.Value();
    switch (c.kind) {
        case Kind::Empty:
            EXPECT_FALSE(v.isValid());
            break;
        case Kind::Number:
            // Date and time entries may come back as QDateTime rather than a double; both forms
            // are checked against the same serial.
            if (v.typeId() == QMetaType::QDateTime) {
                // serial days; the 1900 system counts a 29 February 1900 that never was
                QDate epoch = c.number < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
                // The day fraction becomes milliseconds: 14:30 is 14.5/24 days, times 86400000
                // gives 52200000 ms, and llround drops the floating error of the product.
                QDateTime expected =
                    QDateTime(epoch, QTime(0, 0)).addMSecs(std::llround(c.number * 86400000.0));
                EXPECT_EQ(v.toDateTime(), expected);
            } else {
                // The tolerance grows with the magnitude: it is 1e-9 for 0.1 but about 1.2e9 for
                // the 1.23456789012345E+18 entry, whose stored value has already lost the digits
                // past the fifteenth.
                EXPECT_NEAR(v.toDouble(), c.number, 1e-9 * std::max(1.0, std::abs(c.number)));
            }
            break;
        case Kind::Text:
            // Text entries must be stored as QString without the apostrophe, equal to the
            // read-back text.
            EXPECT_EQ(v.typeId(), QMetaType::QString);
            EXPECT_EQ(v.toString(), QString::fromUtf8(c.readBack));
            break;
        case Kind::Bool:
            // The table keeps booleans as 1 or 0 in number; turned into bool, this is compared
            // with a boolean QVariant.
            EXPECT_EQ(v, QVariant(c.number != 0));
            break;
        case Kind::Error:
            // Errors are compared by their text, which is upper case whatever case was typed.
            EXPECT_EQ(v.toString(), QString::fromUtf8(c.readBack));
            break;
        case Kind::Formula:
            // A formula written this way has no cached result, so Value() is invalid as it is for
            // an empty cell.
            EXPECT_FALSE(v.isValid());
            break;  // computed when opened
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, FormulaR1C1, ::testing::ValuesIn(kEntries));

// Data texts written through LiteralEntry keep every character; only a text that reads back
// unchanged as a number becomes one.
TEST(LiteralEntry, KeepsTheTypedCharacters) {
    // Each text and whether LiteralEntry must store it as a number; leading zeros, signs,
    // exponents, symbols, trailing zeros and overlong digit strings all keep it text.
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"12.5", true},
        {"-3", true},
        {"0", true},
        {"4711", true},
        {"0042", false},
        {"0815", false},
        {"12345678901234567890", false},
        {"1234567890123456", false},
        {"12.50", false},
        {".5", false},
        {"+5", false},
        {"-0", false},
        {"1E3", false},
        {"5%", false},
        {"$12", false},
        {"1,234", false},
        {"3-4", false},
        {"1/2", false},
        {"12/31/2024", false},
        {"14:30", false},
        {"TRUE", false},
        {"#N/A", false},
        {"=A1+1", false},
        {"'quoted", false},
        {" 42", false},
        {"Shift A", false},
        {" ", false},
        {"", false},
    };
    // One cell serves every case; each write replaces what the previous case left.
    Application app = Application::create();
    Range cell = app.Workbooks().Add().Worksheets().Item(1).Range("C3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // Through LiteralEntry even "=A1+1", "TRUE" or "'quoted" must read back character for
        // character, never become a formula and leave the format General.
        cell.setFormulaR1C1(LiteralEntry(text));
        EXPECT_EQ(cell.FormulaR1C1(), text);
        EXPECT_FALSE(cell.HasFormula());
        EXPECT_EQ(cell.NumberFormat(), "General");
        const QVariant v = cell.Value();
        if (c.number) {
            EXPECT_EQ(v.typeId(), QMetaType::Double);
            // The stored double must equal what EntryNumber makes of the same text.
            EXPECT_EQ(EntryNumber(text), v.toDouble());
        } else if (!text.isEmpty()) {
            EXPECT_EQ(v, QVariant(text));
        }
    }
    // EntryNumber by itself parses "0042" to 42; above, "0042" stays text because 42 would not
    // read back as "0042".
    EXPECT_EQ(EntryNumber("0042"), 42.0);
    // A 20-digit text gives a double that keeps 15 significant digits.
    EXPECT_EQ(EntryNumber("12345678901234567890"), 12345678901234500000.0);
    // Unlike cell entry, EntryNumber gives no number for "3-4", "5%" or letters.
    EXPECT_EQ(EntryNumber("3-4"), std::nullopt);
    EXPECT_EQ(EntryNumber("5%"), std::nullopt);
    EXPECT_EQ(EntryNumber("abc"), std::nullopt);
    app.Quit();
}

TEST(FormulaR1C1Storage, DatesKeepAFormatTheCellAlreadyHas) {
    Application app = Application::create();
    Range cell = app.Workbooks().Add().Worksheets().Item(1).Range("A1");
    // A format set before the entry is kept: the date is stored as serial 45657 and, under
    // "0.000", reads back as that serial and not as a date.
    cell.setNumberFormat("0.000");
    cell.setFormulaR1C1("12/31/2024");
    EXPECT_EQ(cell.NumberFormat(), "0.000");
    EXPECT_EQ(cell.FormulaR1C1(), "45657");
    app.Quit();
}

TEST(FormulaR1C1Storage, FormulasAreStoredInA1NotationAndOpenElsewhere) {
    QTemporaryDir dir;
    Application app = Application::create();
    Workbook wb = app.Workbooks().Add();
    Worksheet ws = wb.Worksheets().Item(1);
    ws.Range("A1").setFormulaR1C1("2");
    ws.Range("A2").setFormulaR1C1("3");
    // Written at B2, R1C1 is $A$1 and RC[-1] is A2, so the file holds $A$1+A2.
    ws.Range("B2").setFormulaR1C1("=R1C1+RC[-1]");
    // From C3, R[-2]C[-2] is row 1 column 1 and R[-1]C[-2] is row 2 column 1, which gives
    // SUM(A1:A2).
    ws.Range("C3").setFormulaR1C1("=SUM(R[-2]C[-2]:R[-1]C[-2])");
    QString path = dir.filePath("f.xlsx");
    wb.SaveAs(path);
    // The saved sheet XML is read directly; the stored formula has no leading "=".
    std::string sheet = readZip(path)["xl/worksheets/sheet1.xml"];
    EXPECT_NE(sheet.find("<f>$A$1+A2</f>"), std::string::npos);
    EXPECT_NE(sheet.find("<f>SUM(A1:A2)</f>"), std::string::npos);
    app.Quit();
    // The openpyxl check runs only where that library is available; the application is already
    // quit, so the file is read exactly as saved.
    if (!openpyxlAvailable()) return;
    QString error;
    QJsonDocument doc = readWithOpenpyxl(path, &error);
    ASSERT_FALSE(doc.isNull()) << error.toStdString();
    auto cells = doc.object()["sheets"].toArray()[0].toObject()["cells"].toObject();
    // openpyxl hands formulas back with a leading "=".
    EXPECT_EQ(cells["B2"].toString(), "=$A$1+A2");
}

// The same reference in both notations, converted relative to cell B2.
struct Conversion {
    const char* r1c1;
    const char* a1;  // in cell B2
};

// Absolute R1C1 parts become $-prefixed A1 parts and relative ones are shifted from B2; quoted
// text, function names such as LOG10, names, structured references and array constants pass
// unchanged. R[-5]C from row 2 would be row -3, so it becomes #REF!.
const Conversion kConversions[] = {
    {"R1C1", "$A$1"},
    {"RC", "B2"},
    {"R[-1]C[1]", "C1"},
    {"R[-5]C", "#REF!"},
    {"SUM(R1:R3)", "SUM($1:$3)"},
    {"C2", "$B:$B"},
    {"R[1]C[-1]:R[2]C", "A3:B4"},
    {"Sheet2!R1C1", "Sheet2!$A$1"},
    {"'My Sheet'!RC[1]", "'My Sheet'!C2"},
    {"\"RC[1]\"&R1C1", "\"RC[1]\"&$A$1"},
    {"LOG10(R1C1)", "LOG10($A$1)"},
    {"Rate*2", "Rate*2"},
    {"Limits[Value]", "Limits[Value]"},
    {"IF(R1C1>0,\"a\",{1,2})", "IF($A$1>0,\"a\",{1,2})"},
};

TEST(FormulaNotation, R1C1AndA1ConvertBothWays) {
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.r1c1);
        // Row 2, column 2 is the cell that relative references are counted from.
        auto a1 = detail::r1c1ToA1(c.r1c1, 2, 2);
        ASSERT_TRUE(a1.has_value());
        EXPECT_EQ(*a1, c.a1);
        // A #REF! result cannot be mapped back, so only the other rows are checked in the reverse
        // direction.
        if (std::string(c.a1).find("#REF!") == std::string::npos) {
            EXPECT_EQ(detail::a1ToR1C1(*a1, 2, 2), c.r1c1);
        }
    }
    // An unbalanced parenthesis, an unclosed string or sheet quote, or a stray closing parenthesis
    // must give no result.
    for (const char* bad : {"SUM(R1C1", "\"open", "'Sheet!A1", "R1C1)"})
        EXPECT_FALSE(detail::r1c1ToA1(bad, 2, 2).has_value()) << bad;
}

// One sheet rename or delete applied to a formula text, and the formula expected afterwards.
struct Rename {
    const char* formula;
    const char* oldName;
    const char* newName;  // nullptr: the sheet was deleted
    const char* result;
};

// Names match ignoring case, and only as a whole sheet prefix before "!" or as the end of a span.
// Names that need quotes gain them, doubled quotes are undone, and strings and "[1]" external
// prefixes stay untouched. A deleted sheet leaves #REF! in place of the prefix, even when it was
// one end of a span.
const Rename kRenames[] = {
    {"Master!A1", "Master", "Page 1", "'Page 1'!A1"},
    {"'Master'!A1+master!B2:C3", "Master", "Page1", "Page1!A1+Page1!B2:C3"},
    {"Master2!A1", "Master", "X", "Master2!A1"},
    {"[1]Master!A1", "Master", "X", "[1]Master!A1"},
    {"\"Master!A1\"", "Master", "X", "\"Master!A1\""},
    {"'It''s'!A1", "It's", "Its", "Its!A1"},
    {"SUM(Master!A1:A3)", "Master", nullptr, "SUM(#REF!A1:A3)"},
    {"Master!$B$3", "MASTER", nullptr, "#REF!$B$3"},
    {"A1", "A1", "X", "A1"},  // a sheet named like a cell only matches with its prefix
    // a reference through several sheets follows a rename at either end
    {"SUM(Master:Data!B2:C3)", "master", "Page1", "SUM(Page1:Data!B2:C3)"},
    {"SUM('Data:Master'!B2)", "Master", "Page 1", "SUM('Data:Page 1'!B2)"},
    {"SUM('It''s:Data'!B2)", "It's", "Its", "SUM(Its:Data!B2)"},
    {"SUM(Data:Other!B2)+Master!A1", "Master", "P", "SUM(Data:Other!B2)+P!A1"},
    {"SUM(Master:Data!B2)", "Master", nullptr, "SUM(#REF!B2)"},
    {"SUM(A1:Master!B2)", "Master", "P", "SUM(A1:P!B2)"},  // no span: A1 is a cell
};

TEST(FormulaNotation, SheetReferencesFollowRenamesAndDeletes) {
    for (const Rename& r : kRenames) {
        SCOPED_TRACE(r.formula);
        std::string out;
        QString newName = r.newName ? QString::fromUtf8(r.newName) : QString();
        // out receives the rewritten formula; passing a null new-name pointer means the sheet was
        // deleted.
        detail::replaceSheetReferences(r.formula, QString::fromUtf8(r.oldName),
                                       r.newName ? &newName : nullptr, out);
        EXPECT_EQ(out, r.result);
    }
}

}  // namespace
