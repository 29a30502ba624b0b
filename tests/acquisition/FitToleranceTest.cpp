#include "acquisition/FitTolerance.h"

#include "platform/ComError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <functional>

using acquisition::FitTolerance;
using acquisition::LengthUnit;
using acquisition::ReadFitTolerance;

namespace {

// The build copies the shipped tables to the program folder's Tolerances/.
const QString kProgramFolder = QStringLiteral(MENSARIX_PROGRAM_DIR);

constexpr double kExact = 1e-12;

struct PublishedCase {
    const char* designation;
    double nominalMm;
    double upperUm;  // published limit deviations in micrometres
    double lowerUm;
};

void PrintTo(const PublishedCase& c, std::ostream* os) {
    *os << c.designation << " at " << c.nominalMm << " mm";
}

class PublishedValues : public testing::TestWithParam<PublishedCase> {};

TEST_P(PublishedValues, ShippedTablesGiveTheStandardsDeviations) {
    const PublishedCase& c = GetParam();
    const FitTolerance fit =
        ReadFitTolerance(c.designation, c.nominalMm, LengthUnit::Millimetre, kProgramFolder);
    EXPECT_NEAR(fit.UpperDeviation, c.upperUm / 1000.0, kExact);
    EXPECT_NEAR(fit.LowerDeviation, c.lowerUm / 1000.0, kExact);
}

INSTANTIATE_TEST_SUITE_P(Iso286, PublishedValues,
                         testing::Values(
                             // Shafts and the holes that mirror them.
                             PublishedCase{"H7", 8, 15, 0}, PublishedCase{"h7", 8, 0, -15},
                             PublishedCase{"h6", 8, 0, -9}, PublishedCase{"js11", 30, 65, -65},
                             PublishedCase{"JS7", 8, 7.5, -7.5}, PublishedCase{"k6", 30, 15, 2},
                             PublishedCase{"p6", 30, 35, 22}, PublishedCase{"F7", 30, 41, 20},
                             PublishedCase{"H11", 10, 90, 0}, PublishedCase{"P8", 30, -22, -55},
                             // Holes corrected by the step between neighbouring grades.
                             PublishedCase{"K7", 30, 6, -15}, PublishedCase{"M7", 30, 0, -21},
                             PublishedCase{"N7", 30, -7, -28}, PublishedCase{"P7", 30, -14, -35},
                             PublishedCase{"P6", 30, -18, -31}, PublishedCase{"S7", 30, -27, -48},
                             PublishedCase{"U7", 30, -40, -61}, PublishedCase{"K6", 30, 2, -11},
                             PublishedCase{"K7", 8, 5, -10}, PublishedCase{"N7", 8, -4, -19},
                             PublishedCase{"P7", 8, -9, -24}, PublishedCase{"K8", 8, 6, -16},
                             PublishedCase{"M6", 300, -9, -41}, PublishedCase{"N9", 8, 0, -36},
                             // Up to 3 mm and above 500 mm the holes are mirrored.
                             PublishedCase{"K7", 2, 0, -10}, PublishedCase{"N7", 2, -4, -14},
                             PublishedCase{"N9", 2, -4, -29}, PublishedCase{"M7", 600, -26, -96},
                             PublishedCase{"N7", 600, -44, -114}));

// J holes have deviations of their own in the standard, not the mirror of j.
INSTANTIATE_TEST_SUITE_P(
    Iso286JHoles, PublishedValues,
    testing::Values(PublishedCase{"J6", 2, 2, -4}, PublishedCase{"J6", 5, 5, -3},
                    PublishedCase{"J6", 10, 5, -4}, PublishedCase{"J6", 30, 8, -5},
                    PublishedCase{"J6", 31, 10, -6}, PublishedCase{"J6", 100, 16, -6},
                    PublishedCase{"J6", 300, 25, -7}, PublishedCase{"J6", 500, 33, -7},
                    PublishedCase{"J7", 3, 4, -6}, PublishedCase{"J7", 6, 6, -6},
                    PublishedCase{"J7", 12, 10, -8}, PublishedCase{"J7", 30, 12, -9},
                    PublishedCase{"J7", 65, 18, -12}, PublishedCase{"J7", 150, 26, -14},
                    PublishedCase{"J7", 200, 30, -16}, PublishedCase{"J7", 450, 43, -20},
                    PublishedCase{"J8", 1, 6, -8}, PublishedCase{"J8", 8, 12, -10},
                    PublishedCase{"J8", 18, 15, -12}, PublishedCase{"J8", 30, 20, -13},
                    PublishedCase{"J8", 40, 24, -15}, PublishedCase{"J8", 120, 34, -20},
                    PublishedCase{"J8", 250, 47, -25}, PublishedCase{"J8", 350, 60, -29},
                    // No J hole of these grades or sizes in the standard; j keeps its own.
                    PublishedCase{"J9", 30, 0, 0}, PublishedCase{"J7", 600, 0, 0},
                    PublishedCase{"j6", 30, 9, -4}, PublishedCase{"j7", 30, 13, -8}));

TEST(FitTolerance, SplitsTheDesignationIntoLettersAndGrade) {
    const FitTolerance fit = ReadFitTolerance("js11", 30, LengthUnit::Millimetre, kProgramFolder);
    EXPECT_EQ(fit.Letters, "js");
    EXPECT_EQ(fit.Grade, 11);
    EXPECT_EQ(ReadFitTolerance("JS7", 8, LengthUnit::Millimetre, kProgramFolder).Letters, "JS");
}

// Blanks typed around a designation are no part of it: without this " H7" named no table
// (tolerance 0 and 0) and "H7 " had no grade (the size was not read at all).
TEST(FitTolerance, BlanksAroundTheDesignationAreIgnored) {
    for (const char* designation : {" H7", "H7 ", "  H7  ", "\tH7", "H7\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(designation));
        const FitTolerance fit =
            ReadFitTolerance(designation, 8, LengthUnit::Millimetre, kProgramFolder);
        EXPECT_EQ(fit.Letters, "H");
        EXPECT_EQ(fit.Grade, 7);
        EXPECT_NEAR(fit.UpperDeviation, 0.015, kExact);
        EXPECT_NEAR(fit.LowerDeviation, 0.0, kExact);
    }
}

TEST(FitTolerance, InchNominalIsLookedUpInMillimetresAndAnsweredInInches) {
    // 0.315 in = 8.001 mm: H7 is +0.015 mm.
    FitTolerance fit = ReadFitTolerance("H7", 0.315, LengthUnit::Inch, kProgramFolder);
    EXPECT_NEAR(fit.UpperDeviation, 0.015 / 25.4, kExact);
    EXPECT_NEAR(fit.LowerDeviation, 0.0, kExact);
    // 2 in = 50.8 mm lies in the row 50-80 (h7: -30 um), not in the row up to 3.
    fit = ReadFitTolerance("h7", 2, LengthUnit::Inch, kProgramFolder);
    EXPECT_NEAR(fit.UpperDeviation, 0.0, kExact);
    EXPECT_NEAR(fit.LowerDeviation, -0.030 / 25.4, kExact);
}

// A size on a range bound stated in inches, as the host holds it and as the record rounds it
// to five decimals (80 mm is 3.14961 in, which is 80.00009 mm): it keeps the bound's row, as
// the same size in millimetres does; a size a micrometre above the bound takes the next row.
TEST(FitTolerance, InchSizeOnARangeBoundKeepsTheBoundsRow) {
    struct Case {
        const char* designation;
        double boundMm;
    };
    // H7 changes at every main bound, s6 and r6 at bounds between them as well.
    const Case cases[] = {{"H7", 3},   {"H7", 6},   {"H7", 10},   {"H7", 18},   {"H7", 30},
                          {"H7", 50},  {"H7", 80},  {"H7", 120},  {"H7", 180},  {"H7", 250},
                          {"H7", 315}, {"H7", 400}, {"H7", 500},  {"H7", 1000}, {"H7", 3150},
                          {"s6", 65},  {"s6", 100}, {"r6", 200},  {"r6", 225},  {"R7", 355},
                          {"R7", 450}, {"h9", 630}, {"h9", 2500}, {"K7", 500},  {"N7", 120}};
    const auto inches = [](double mm, bool fiveDecimals) {
        const double in = mm / 25.4;
        return fiveDecimals ? std::round(in * 1e5) / 1e5 : in;
    };
    for (const Case& c : cases) {
        for (const bool fiveDecimals : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.designation << " at " << c.boundMm << " mm, "
                                            << (fiveDecimals ? "five decimals" : "exact"));
            for (const double mm : {c.boundMm, c.boundMm + 0.001}) {
                const FitTolerance metric =
                    ReadFitTolerance(c.designation, mm, LengthUnit::Millimetre, kProgramFolder);
                const FitTolerance inch = ReadFitTolerance(c.designation, inches(mm, fiveDecimals),
                                                           LengthUnit::Inch, kProgramFolder);
                EXPECT_NEAR(inch.UpperDeviation * 25.4, metric.UpperDeviation, kExact) << mm;
                EXPECT_NEAR(inch.LowerDeviation * 25.4, metric.LowerDeviation, kExact) << mm;
            }
        }
    }
}

TEST(FitTolerance, MirroredZeroIsNotNegative) {
    const FitTolerance fit = ReadFitTolerance("H7", 8, LengthUnit::Millimetre, kProgramFolder);
    EXPECT_FALSE(std::signbit(fit.LowerDeviation));
}

// A program folder of our own with hand-written tables.
class FitToleranceFixture : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void write(const QString& relativePath, const QByteArray& content) {
        const QString path = dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    FitTolerance lookup(const QString& designation, double nominal) {
        return ReadFitTolerance(designation, nominal, LengthUnit::Millimetre, dir.path());
    }

    QTemporaryDir dir;
};

// Rows 0-3 (first cell empty), 3-6 and 6-10; grade 1 is columns 2/3. LF line ends and no
// line end after the last row, as a file edited on Linux may have.
const QByteArray kThreeRows =
    "title\nover\tup to\tIT1 es\tIT1 ei\n"
    "\t3\t1\t-1\n"
    "3\t6\t2\t-2\n"
    "6\t10\t3\t-3";

TEST_F(FitToleranceFixture, FirstRowWhoseRangeHoldsTheNominalIsTaken) {
    write("Tolerances/h.tol", kThreeRows);
    struct {
        double nominal;
        double upper;  // mm
    } cases[] = {{0.5, 0.001}, {3, 0.001}, {3.001, 0.002}, {6, 0.002}, {7, 0.003},
                 {10, 0.003},  {0, 0},     {10.5, 0},      {-1, 0}};
    for (const auto& c : cases) {
        const FitTolerance shaft = lookup("h1", c.nominal);
        EXPECT_NEAR(shaft.UpperDeviation, c.upper, kExact) << c.nominal;
        EXPECT_NEAR(shaft.LowerDeviation, -c.upper, kExact) << c.nominal;
    }
}

// Only the rows up to the first that holds the nominal are read, in file order, whatever
// order their ranges come in; a table without rows answers zero, an empty file is an error.
TEST_F(FitToleranceFixture, TheRowsAreReadInFileOrderUpToTheNominals) {
    struct {
        const char* name;
        QByteArray table;
        double nominal;
        double upper;  // mm, when no error
        long error;    // 0: none
    } cases[] = {
        {"OutOfOrderFirst", "a\nb\n6\t10\t3\t-3\n\t3\t1\t-1\n3\t6\t2\t-2\n", 7, 0.003, 0},
        {"OutOfOrderLater", "a\nb\n6\t10\t3\t-3\n\t3\t1\t-1\n3\t6\t2\t-2\n", 2, 0.001, 0},
        {"OutOfOrderLast", "a\nb\n6\t10\t3\t-3\n\t3\t1\t-1\n3\t6\t2\t-2\n", 6, 0.002, 0},
        {"OverlappingFirstWins", "a\nb\n\t10\t5\t-5\n\t3\t1\t-1\n", 2, 0.005, 0},
        {"BrokenRowAfterTheMatch", "a\nb\n\t3\t1\t-1\n\nx\n", 3, 0.001, 0},
        {"BrokenRowBeforeTheMatch", "a\nb\n\t3\t1\t-1\n\nx\n", 4, 0, 9},
        {"LowerBoundNotANumber", "a\nb\nover\t3\t1\t-1\n", 0.5, 0.001, 0},
        {"NotAboveTheLowerBound", "a\nb\n\t3\t1\t-1\n", -1, 0, 0},
        {"LastRowWithCarriageReturnOnly", "a\r\nb\r\n\t3\t1\t-1\r", 3, 0.001, 0},
        {"HeaderOnly", "a\nb\n", 3, 0, 0},
        {"HeaderWithoutLineEnd", "a\nb", 3, 0, 0},
        {"EmptyFile", "", 3, 0, 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("Tolerances/h.tol", c.table);
        try {
            const FitTolerance shaft = lookup("h1", c.nominal);
            EXPECT_EQ(c.error, 0);
            EXPECT_NEAR(shaft.UpperDeviation, c.upper, kExact);
            EXPECT_NEAR(shaft.LowerDeviation, -c.upper, kExact);
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), c.error);
        }
    }
}

TEST_F(FitToleranceFixture, GradeElevenReadsColumns22And23) {
    QByteArray row = "\t3";
    for (int column = 2; column < 26; ++column) row += "\t" + QByteArray::number(column);
    write("Tolerances/h.tol", "a\r\nb\r\n" + row + "\r\n");
    FitTolerance fit = lookup("h11", 2);
    EXPECT_NEAR(fit.UpperDeviation, 0.022, kExact);
    EXPECT_NEAR(fit.LowerDeviation, 0.023, kExact);
    fit = lookup("H11", 2);  // the hole mirrors: -b / -a
    EXPECT_NEAR(fit.UpperDeviation, -0.023, kExact);
    EXPECT_NEAR(fit.LowerDeviation, -0.022, kExact);
}

TEST_F(FitToleranceFixture, DeviationCellThatIsNotANumberCountsAsZero) {
    write("Tolerances/h.tol", "a\r\nb\r\n\t3\tn/a\t-4\r\n");
    const FitTolerance fit = lookup("h1", 2);
    EXPECT_EQ(fit.UpperDeviation, 0.0);
    EXPECT_NEAR(fit.LowerDeviation, -0.004, kExact);
    // Words that a floating-point reader would take for infinity or "not a number" are no
    // numbers either: a tolerance is never infinite or NaN.
    for (const char* word : {"inf", "-INF", "infinity", "nan", " NaN "}) {
        SCOPED_TRACE(word);
        write("Tolerances/h.tol", "a\r\nb\r\n\t3\t" + QByteArray(word) + "\t-4\r\n");
        const FitTolerance hole = lookup("H1", 2);
        EXPECT_NEAR(hole.UpperDeviation, 0.004, kExact);
        EXPECT_EQ(hole.LowerDeviation, 0.0);
    }
}

TEST_F(FitToleranceFixture, TableFolderRule) {
    // No Tolerances folder: the program folder itself holds the table.
    write("h.tol", kThreeRows);
    EXPECT_NEAR(lookup("h1", 7).UpperDeviation, 0.003, kExact);
    // Once the Tolerances folder exists, only it is searched.
    QDir(dir.path()).mkdir("Tolerances");
    EXPECT_EQ(lookup("h1", 7).UpperDeviation, 0.0);
    write("Tolerances/h.tol", "a\nb\n\t10\t5\t-5\n");
    EXPECT_NEAR(lookup("h1", 7).UpperDeviation, 0.005, kExact);
}

TEST_F(FitToleranceFixture, MissingTableGivesZeroAndZero) {
    const FitTolerance fit = lookup("g6", 8);
    EXPECT_EQ(fit.UpperDeviation, 0.0);
    EXPECT_EQ(fit.LowerDeviation, 0.0);
    EXPECT_EQ(fit.Letters, "g");
    EXPECT_EQ(fit.Grade, 6);
}

TEST_F(FitToleranceFixture, LettersThatAreNotPlainLettersNameNoTable) {
    // "../h7" would otherwise reach <program folder>/h.tol from the Tolerances folder.
    write("h.tol", kThreeRows);
    QDir(dir.path()).mkdir("Tolerances");
    for (const char* designation : {"../h1", "/h1", "h.1", " h1"}) {
        const FitTolerance fit = lookup(designation, 7);
        EXPECT_EQ(fit.UpperDeviation, 0.0) << designation;
        EXPECT_EQ(fit.LowerDeviation, 0.0) << designation;
    }
}

struct ErrorCase {
    const char* name;
    const char* designation;
    QByteArray table;  // written as Tolerances/h.tol unless empty
    long number;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class FitToleranceErrors : public FitToleranceFixture,
                           public testing::WithParamInterface<ErrorCase> {};

TEST_P(FitToleranceErrors, RaiseTheNumberTheCallerReports) {
    const ErrorCase& c = GetParam();
    if (!c.table.isEmpty()) write("Tolerances/h.tol", c.table);
    try {
        lookup(c.designation, 7);
        FAIL() << "no error";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), c.number);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitToleranceErrors,
    testing::Values(ErrorCase{"NoGrade", "h", "", 13}, ErrorCase{"GradeNotAtTheEnd", "7h", "", 13},
                    ErrorCase{"GradeTooLarge", "h99999", "", 6},
                    ErrorCase{"OneLineOnly", "h1", "title only\r\n", 62},
                    ErrorCase{"EmptyLineBeforeMatch", "h1", "a\nb\n\n6\t10\t3\t-3\n", 9},
                    ErrorCase{"RowWithOneColumn", "h1", "a\nb\n3\n6\t10\t3\t-3\n", 9},
                    ErrorCase{"UpperBoundNotANumber", "h1", "a\nb\n\tthree\t1\t-1\n6\t10\t3\t-3\n",
                              13},
                    ErrorCase{"UpperBoundInfinite", "h1", "a\nb\n\tinf\t1\t-1\n6\t10\t3\t-3\n", 13},
                    ErrorCase{"UpperBoundBeyondADouble", "h1", "a\nb\n\t1e309\t1\t-1\n", 6},
                    ErrorCase{"NoColumnsForGrade", "h2", kThreeRows, 9},
                    ErrorCase{"GradeZero", "h0", kThreeRows, 9},
                    ErrorCase{"GradeZeroOne", "h01", kThreeRows, 9},
                    ErrorCase{"DeviationBeyondADouble", "h1", "a\nb\n\t10\t1e309\t-3\n", 6}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(FitTolerance, GradeNineteenHasNoColumnsInTheShippedTables) {
    EXPECT_THROW(ReadFitTolerance("h19", 8, LengthUnit::Millimetre, kProgramFolder),
                 platform::ComError);
}

int openFileCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST_F(FitToleranceFixture, TableIsClosedOnEveryWayOut) {
    write("Tolerances/h.tol", kThreeRows);
    const int before = openFileCount();
    const std::function<void()> lookups[] = {
        [&] { lookup("h1", 7); },                   // a row matches
        [&] { lookup("h1", 50); },                  // no row matches
        [&] { EXPECT_ANY_THROW(lookup("h2", 7)); }  // the matching row lacks the grade
    };
    for (const auto& run : lookups) {
        run();
        EXPECT_EQ(openFileCount(), before);
    }
}

}  // namespace
