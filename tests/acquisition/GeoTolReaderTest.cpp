// Geometric-tolerance commands through the command reader: the rows each symbol and reading
// mode gives, their axis texts, and the value conversion with its warnings.

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

#include "ReaderTestSupport.h"
#include "acquisition/Evaluation.h"
#include "acquisition/GeoTolReader.h"

using namespace acquisition;

namespace {

class GeoTolReader : public acqtest::ReaderFixture {
  protected:
    void withAxes() {
        core::intUseNeueEinstellung = 1;
        core::blnAusgabeMitAchsen = true;
    }
};

TEST(GeoTolReading, ModeAndRowsBySymbol) {
    struct Mode {
        bool merrin;
        qint16 useNeue;
        bool mitAchsen;
        bool withAxes;
    };
    const Mode modes[] = {
        {false, 0, true, false},  {false, 1, false, false}, {false, 1, true, true},
        {false, 2, false, true},  // any other value reads with axes whatever the switch says
        {false, -1, false, true}, {true, 1, true, false},   {true, 2, true, false},
    };
    for (const Mode& m : modes)
        EXPECT_EQ(GeoTolWithAxes(m.merrin, m.useNeue, m.mitAchsen), m.withAxes)
            << m.merrin << " " << m.useNeue << " " << m.mitAchsen;

    auto rows = [](bool size, bool datumSize, bool segments, bool position, bool axes,
                   bool profile) {
        return GeoTolRows{size, datumSize, segments, position, axes, profile};
    };
    struct Case {
        qint32 symbol;
        GeoTolRows withAxes, plain;
    };
    const GeoTolRows none;
    const Case cases[] = {
        {7, rows(true, true, false, false, true, false),
         rows(false, false, false, true, false, false)},
        {8, rows(false, true, false, false, false, true),
         rows(false, false, false, false, false, true)},
        {9, rows(false, true, false, false, false, true),
         rows(false, false, false, false, false, true)},
        {2, rows(true, true, true, false, false, false),
         rows(false, false, true, false, false, false)},
        {6, rows(true, true, true, false, false, false),
         rows(false, false, true, false, false, false)},
        {10, rows(true, true, true, false, false, false),
         rows(false, false, true, false, false, false)},
        {15, rows(true, true, true, false, false, false),
         rows(false, false, true, false, false, false)},
        {0, none, none},
        {1, none, none},
        {16, none, none},
        {-7, none, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeoTolRowsFor(c.symbol, true), c.withAxes) << c.symbol;
        EXPECT_EQ(GeoTolRowsFor(c.symbol, false), c.plain) << c.symbol;
    }
}

TEST(GeoTolVocabularies, AxisTypeNamesAndFeatureSuffixes) {
    const std::pair<const char*, const char*> names[] = {
        {"X", "TRUE_X_LOCATION"},         {"PA", "TRUE_PA_LOCATION"},
        {"D3", "TRUE_D3_LOCATION"},       {"D", "TRUE_DIAM_LOCATION"},
        {"TP", "TRUE_DIAM_LOCATION"},     {"x", "UNKNOWN DIMENSION TYPE"},
        {"D4", "UNKNOWN DIMENSION TYPE"}, {"DF", "UNKNOWN DIMENSION TYPE"},
        {"", "UNKNOWN DIMENSION TYPE"},
    };
    for (const auto& [axis, name] : names) EXPECT_EQ(GetAxisTypeName(axis), name) << axis;

    const QStringList blanksAndDots{" ", ".", ""};
    const std::pair<const char*, const char*> suffixes[] = {
        {"PLN 1.A", ".PLN1A"}, {"CIR1", ".CIR1"}, {"", ""}, {" . .", ""}};
    for (const auto& [name, suffix] : suffixes)
        EXPECT_EQ(GeoExten(name, blanksAndDots), suffix) << name;
    EXPECT_EQ(GetOutputTypeText(3), "KEINE");
    EXPECT_EQ(GetOutputTypeText(4), "Unknown Type");
}

// Flatness over the features PLN 1 and PLN2 in two segments.
const QString kFlatness = QStringLiteral(R"([
    {"type": 1302, "id": "FLAT2", "identity": [5, 1],
     "dimension": {"output": 2, "unit": 1, "datumLength": 7.1234567}, "fields": {
      "1066/1": 12, "3": ["PLN 1", "PLN2"], "1065": ["1", "2"],
      "3@SEG=1": ["PLN 1", "PLN2"], "3@SEG=2": ["PLN 1", "PLN2"],
      "328@SEG=1": ["0.011", "0.012"], "328@SEG=2": ["0.021", "0.022"],
      "1043@SEG=1": ["0.05", "0.05"], "1043@SEG=2": ["0.04", "0.04"],
      "1126@SEG=1": ["A", "", ""], "1126@SEG=2": ["B", "", ""],
      "169/1@SEG=1": "__", "169/1@SEG=2": "MMC",
      "1131@SEG=1": ["M", "M"], "1131@SEG=2": ["M", "M"]}}])");

TEST_F(GeoTolReader, FlatnessOverFeaturesAndSegmentsGoesSegmentBySegment) {
    read(acqtest::programOf(kFlatness));
    EXPECT_EQ(axes(), (QStringList{"M.PLN1.1", "M.PLN2.1", "M.PLN1.2", "M.PLN2.2"}));
    EXPECT_EQ(types(), (QStringList(4, "FLATNESS")));
    EXPECT_EQ(column(&Merkmal::Element1), (QStringList{"PLN 1", "PLN2", "PLN 1", "PLN2"}));
    EXPECT_EQ(column(&Merkmal::Bezug1), (QStringList{"A", "A", "B", "B"}));
    EXPECT_EQ(column(&Merkmal::BonusTyp), (QStringList{"", "", "MMC", "MMC"}));
    const double measured[] = {0.011, 0.012, 0.021, 0.022};
    for (int i = 1; i <= 4; ++i) {
        const Merkmal& m = Merkmale[i];
        EXPECT_EQ(m.KommentarZeile, i);
        EXPECT_EQ(m.ID, "FLAT2");
        EXPECT_EQ(m.UniqueID1, 5);
        EXPECT_EQ(m.Einheit, "MM");
        EXPECT_EQ(m.Ausgabe, "BEIDE");
        EXPECT_TRUE(m.Markierung);
        EXPECT_DOUBLE_EQ(m.Messwert, measured[i - 1]);
        EXPECT_DOUBLE_EQ(m.Bezugslaenge, 7.12346);
    }
    EXPECT_DOUBLE_EQ(Merkmale[3].OTol, 0.04);
    EXPECT_EQ(Zustand.MerkmalNrImBefehl, 0);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(GeoTolReader, SegmentAxisTextNamesTheRow) {
    read(acqtest::programOf(R"([
        {"type": 1302, "id": "FLAT1", "dimension": {}, "fields": {"1066/1": 12, "3": ["PLN1"],
          "1065": ["1"], "3@SEG=1": ["PLN1"], "1131@SEG=1": ["M"]}},
        {"type": 1302, "id": "CONC1", "dimension": {}, "fields": {"1066/1": 14, "3": ["CYL1"],
          "1065": ["1"], "3@SEG=1": ["CYL1"], "1131@SEG=1": ["X\nY"]}}])"));
    EXPECT_EQ(axes(), (QStringList{"M", "Y"}));
    EXPECT_EQ(types(), (QStringList{"FLATNESS", "TRUE_Y_LOCATION"}));
}

TEST_F(GeoTolReader, LowerToleranceBySignConvention) {
    struct Case {
        int convention;
        const char* text;
        double uTol;
    };
    const Case cases[] = {{-1, "-0.05", -0.05},
                          {0, "0.05", -0.05},
                          {0, "-0.05", 0.05},
                          {3, "-0.05", 0.0},
                          {0, "0", 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.convention);
        restart();
        read(acqtest::programOf(QStringLiteral(R"([{"type": 1302, "dimension": {}, "fields": {
            "1066/1": 2, "3": ["CIR1"], "1065": ["1"], "1044@SEG=1": ["%1"],
            "1135@SEG=1": ["%1"]}},
            {"type": 1303, "dimension": {}, "fields": {"1066/1": 7, "3": ["CIR1"], "1065": ["1"],
            "1135@SEG=1": ["%1"]}}])")
                                    .arg(c.text),
                                c.convention));
        ASSERT_EQ(AnzahlDerMerkmale(), 2);
        EXPECT_DOUBLE_EQ(Merkmale[1].UTol, c.uTol);
        EXPECT_FALSE(std::signbit(Merkmale[1].UTol) && Merkmale[1].UTol == 0.0);
        // A position takes the text as it comes, whatever the convention.
        EXPECT_DOUBLE_EQ(Merkmale[2].UTol, QString(c.text).toDouble());
    }
}

// A position over two segments; the feature name skips names marked with "?".
const QString kPosition = QStringLiteral(R"([
    {"type": 1303, "id": "POS1", "dimension": {"unit": 0, "output": 4}, "fields": {
      "1066/1": 7, "3": ["CIR1"], "1065": ["1", "2"],
      "1230@SEG=1": ["?old\nCIR1"], "1230@SEG=2": ["CIR1"],
      "1126@SEG=1": ["A", "B", ""], "1126@SEG=2": ["A", "B", "C"],
      "169/1@SEG=1": "MMC", "169/1@SEG=2": "__",
      "1131@SEG=1": ["X\nY\nTP"], "1131@SEG=2": ["X\nY\nTP"],
      "1132@SEG=1": ["25\n40\n0"], "1133@SEG=1": ["25.012\n39.989\n0.035"],
      "1136@SEG=1": ["0.012\n-0.011\n0.035"],
      "1134@SEG=1": ["0.1"], "1135@SEG=1": ["-0.02"], "1137@SEG=1": ["0.012"],
      "1138@SEG=1": ["0"], "336@SEG=1": ["0"], "332@SEG=1": ["0.112"],
      "1133@SEG=2": ["1\n2\n0.05"]}}])");

TEST_F(GeoTolReader, PositionWithoutAxesGivesOneRowPerSegment) {
    read(acqtest::programOf(kPosition));
    EXPECT_EQ(axes(), (QStringList{"TP.CIR1.1", "TP.CIR1.2"}));
    EXPECT_EQ(types(), (QStringList{"TRUE_DIAM_LOCATION", "TRUE_DIAM_LOCATION"}));
    EXPECT_EQ(column(&Merkmal::Element1), (QStringList{"CIR1", "CIR1"}));
    EXPECT_EQ(column(&Merkmal::BonusTyp), (QStringList{"MMC", ""}));
    EXPECT_EQ(column(&Merkmal::Bezug3), (QStringList{"", "C"}));
    const Merkmal& first = Merkmale[1];
    // Of values of several lines the last one, the diameter's, is taken.
    EXPECT_DOUBLE_EQ(first.Messwert, 0.035);
    EXPECT_DOUBLE_EQ(first.Nennwert, 0.0);
    EXPECT_DOUBLE_EQ(first.UTol, -0.02);
    EXPECT_DOUBLE_EQ(first.OTol, 0.1);
    EXPECT_DOUBLE_EQ(first.Bonus, 0.012);
    EXPECT_DOUBLE_EQ(first.Max, 0.112);
    EXPECT_EQ(first.Einheit, "INCH");
    EXPECT_EQ(first.Ausgabe, "Unknown Type");
    EXPECT_DOUBLE_EQ(Merkmale[2].Messwert, 0.05);
}

TEST_F(GeoTolReader, PositionWithAxesGivesARowPerAxisLine) {
    withAxes();
    read(acqtest::programOf(R"([
        {"type": 1303, "id": "POS2", "dimension": {}, "fields": {
          "1066/1": 7, "3": ["CIR1", "CIR 2"], "1065": ["1"],
          "1230@SEG=1": ["CIR1", "CIR 2"], "1126@SEG=1": ["A", "B", ""], "169/1@SEG=1": "MMC",
          "1131@SEG=1": ["X\nY\nTP", ""],
          "1132@SEG=1": ["25\n40\n0"], "1133@SEG=1": ["25.012\n39.989\n0.035"],
          "1136@SEG=1": ["0.012\n-0.011\n0.035"],
          "1134@SEG=1": ["0.1"], "1135@SEG=1": ["-0.02"], "1137@SEG=1": ["0.012"],
          "1138@SEG=1": ["0.003"], "332@SEG=1": ["0.112"]}}])"));
    // The second feature has no axis text and so no rows.
    EXPECT_EQ(axes(), (QStringList{"X.CIR1", "Y.CIR1", "TP.CIR1"}));
    EXPECT_EQ(types(), (QStringList{"TRUE_X_LOCATION", "TRUE_Y_LOCATION", "TRUE_DIAM_LOCATION"}));
    const double measured[] = {25.012, 39.989, 0.035};
    const double nominal[] = {25, 40, 0};
    const double deviation[] = {0.012, -0.011, 0.035};
    for (int i = 1; i <= 3; ++i) {
        const Merkmal& m = Merkmale[i];
        EXPECT_DOUBLE_EQ(m.Messwert, measured[i - 1]);
        EXPECT_DOUBLE_EQ(m.Nennwert, nominal[i - 1]);
        EXPECT_DOUBLE_EQ(m.Abweichung, deviation[i - 1]);
        EXPECT_DOUBLE_EQ(m.Max, 0.112);
    }
    for (int i = 1; i <= 2; ++i) {
        const Merkmal& m = Merkmale[i];
        EXPECT_EQ(m.UTol + m.OTol + m.ATol + m.Bonus, 0.0);
        EXPECT_TRUE(m.Bezug1.isEmpty());
        EXPECT_TRUE(m.BonusTyp.isEmpty());
    }
    const Merkmal& tp = Merkmale[3];
    EXPECT_DOUBLE_EQ(tp.UTol, -0.02);
    EXPECT_DOUBLE_EQ(tp.OTol, 0.1);
    EXPECT_DOUBLE_EQ(tp.ATol, 0.003);
    EXPECT_DOUBLE_EQ(tp.Bonus, 0.012);
    EXPECT_EQ(tp.Bezug2, "B");
    EXPECT_EQ(tp.BonusTyp, "MMC");
}

TEST_F(GeoTolReader, ProfileRowsBySegmentAndFeatureNumber) {
    read(acqtest::programOf(R"([
        {"type": 1302, "id": "PROF1", "dimension": {}, "fields": {
          "1066/1": 8, "3": ["SURF1"], "1065": ["1", "2"],
          "3@SEG=1": ["SURF1"], "3@SEG=2": ["SURF1"], "328@SEG=1": ["0.02"],
          "1043@SEG=1": ["0.1"], "1044@SEG=1": ["0.1"], "340@SEG=1": ["0.02"],
          "1126@SEG=2": ["A", "B", ""]}},
        {"type": 1302, "id": "PROF2", "dimension": {}, "fields": {
          "1066/1": 9, "3": ["SURF1", "SURF2"], "1065": ["1"],
          "3@SEG=1": ["SURF1", "SURF2"]}}])"));
    EXPECT_EQ(axes(), (QStringList{"M.1", "M.2", "M.1", "M.2"}));
    EXPECT_EQ(types(),
              (QStringList{"PROFILE_LINE", "PROFILE_LINE", "PROFILE_SURFACE", "PROFILE_SURFACE"}));
    const Merkmal& first = Merkmale[1];
    EXPECT_DOUBLE_EQ(first.Messwert, 0.02);
    EXPECT_DOUBLE_EQ(first.OTol, 0.1);
    EXPECT_DOUBLE_EQ(first.UTol, 0.0);  // a profile has no lower tolerance or deviation
    EXPECT_DOUBLE_EQ(first.Abweichung, 0.0);
    EXPECT_EQ(Merkmale[2].Bezug2, "B");
}

TEST_F(GeoTolReader, SizeAndDatumSizeRowsInTheWithAxesReading) {
    withAxes();
    read(acqtest::programOf(R"([
        {"type": 1302, "id": "CYLI1", "dimension": {}, "fields": {
          "1066/1": 3, "3": ["CYL 1", "CYL 2"], "1065": [],
          "GetFieldValueEx:1001/1@SIZE": {"int": 1},
          "1040/0@SIZE": "two rows", "1040@SIZE": ["CYL 1", "CYL 1", "CYL 2", "CYL 2"],
          "328@SIZE": ["10.01", "10.02", "10.03", "10.04"], "1068@SIZE": ["10", "10", "10", "10"],
          "1043@SIZE": ["0.05", "0.05", "0.05", "0.05"], "1044@SIZE": ["0.05", "0.05", "0.05", "0.05"],
          "GetToggleValueEx:728/0@DATUMSIZE": {"int": 2},
          "1145@SIZE": ["A", "B", "C", "D"], "1149@SIZE": ["20.01", "20.02", "20.03", "20.04"]}},
        {"type": 1302, "id": "CYLI2", "dimension": {}, "fields": {
          "1066/1": 3, "3": ["CYL 3"], "1065": [],
          "GetFieldValueEx:1001/1@SIZE": 1, "1040@SIZE": ["CYL 3"], "328@SIZE": ["5.5"],
          "GetToggleValueEx:728/0@DATUMSIZE": 1, "1145@SIZE": ["A"]}}])"));
    EXPECT_EQ(axes(), (QStringList{"DF.CYL1", "DF.CYL1", "DF.CYL2", "DF.CYL2", "D1", "D2", "D3",
                                   "D4", "DF"}));
    EXPECT_EQ(types(),
              (QStringList{"TRUE_DF_LOCATION", "TRUE_DF_LOCATION", "TRUE_DF_LOCATION",
                           "TRUE_DF_LOCATION", "TRUE_D1_LOCATION", "TRUE_D2_LOCATION",
                           "TRUE_D3_LOCATION", "UNKNOWN DIMENSION TYPE", "TRUE_DF_LOCATION"}));
    const double measured[] = {10.01, 10.02, 10.03, 10.04, 20.01, 20.02, 20.03, 20.04, 5.5};
    for (int i = 1; i <= 9; ++i) EXPECT_DOUBLE_EQ(Merkmale[i].Messwert, measured[i - 1]) << i;
    EXPECT_DOUBLE_EQ(Merkmale[1].UTol, -0.05);  // sign convention 0: amounts
    EXPECT_EQ(Merkmale[8].Element1, "D");
}

TEST_F(GeoTolReader, TextThatIsNoNumberCountsZeroAndWarnsOncePerCommand) {
    read(acqtest::programOf(R"([
        {"type": 1302, "id": "FLAT1", "dimension": {}, "fields": {"1066/1": 12,
          "3": ["PLN1", "PLN2"], "1065": ["1"], "328@SEG=1": ["---", "n/a"],
          "1043@SEG=1": ["0.05", "?"]}},
        {"type": 1302, "id": "FLAT2", "dimension": {}, "fields": {"1066/1": 12,
          "3": ["PLN3"], "1065": ["1"], "328@SEG=1": ["0.01"], "1043@SEG=1": ["x"]}}])"));
    ASSERT_EQ(AnzahlDerMerkmale(), 3);
    EXPECT_EQ(column(&Merkmal::Warnung), (QStringList{"---", "", "x"}));
    EXPECT_DOUBLE_EQ(Merkmale[1].Messwert, 0.0);
    EXPECT_DOUBLE_EQ(Merkmale[2].OTol, 0.0);
    EXPECT_TRUE(blnNichtNumerisch);
    EXPECT_EQ(NichtNumerischID, "FLAT2");
    EXPECT_TRUE(boxTexts().isEmpty());
}

// A reading cut off before its evaluation (the host gone, event mode switched off) leaves its
// not-a-number mark behind. The next reading of the same program must still note and list the
// value: the mark of the earlier one kept its Warnung empty, and the end of the read showed
// the heading of the list without the command, so a measured 0 that was no number went
// unnamed into the output.
TEST_F(GeoTolReader, ValueThatIsNoNumberIsListedAfterAReadingCutOffBeforeItsEnd) {
    const QString program = acqtest::programOf(R"([
        {"type": 1302, "id": "FLAT1", "dimension": {}, "fields": {"1066/1": 12,
          "3": ["PLN1"], "1065": ["1"], "328@SEG=1": ["---"], "1043@SEG=1": ["0.05"]}}])");
    for (const bool inEventMode : {false, true}) {
        SCOPED_TRACE(inEventMode ? "event mode" : "read on demand");
        restart();
        ASSERT_TRUE(attach(program));
        ResetDimensionData();
        readAttached();  // cut off: no evaluation
        ASSERT_TRUE(blnNichtNumerisch);
        if (inEventMode) {
            ResetReaderRunState(PartProgPath);  // the event-mode start's own reset
            readAttached();
            fctEndProgram();
        } else {
            ReadAllDimensions();
        }
        ASSERT_EQ(AnzahlDerMerkmale(), 1);
        EXPECT_EQ(Merkmale[1].Warnung, "---");
        EXPECT_EQ(boxTexts().value(0), "These values are not numbers:\r\n\r\nFLAT1\r\n");
    }
}

TEST_F(GeoTolReader, ValuesAreRoundedToFiveDecimalsInEveryLocale) {
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::German)}) {
        SCOPED_TRACE(locale.name().toStdString());
        restart();
        QLocale::setDefault(locale);
        read(acqtest::programOf(R"([{"type": 1302, "id": "F", "dimension": {}, "fields": {
            "1066/1": 12, "3": ["PLN1"], "1065": ["1"], "328@SEG=1": ["12.3456789"],
            "1043@SEG=1": [" 1234.5 "]}}])"));
        const QString half = CheckValue("0.5", 0);
        QLocale::setDefault(QLocale::c());
        ASSERT_EQ(AnzahlDerMerkmale(), 1);
        EXPECT_DOUBLE_EQ(Merkmale[1].Messwert, 12.34568);
        EXPECT_DOUBLE_EQ(Merkmale[1].OTol, 1234.5);
        EXPECT_EQ(half, locale.language() == QLocale::German ? "0,50000" : "0.50000");
    }
}

TEST_F(GeoTolReader, LineOfMultiLineValuesDoesNotCarryOverFromTheCommandBefore) {
    withAxes();
    const QString position = QStringLiteral(R"(
        {"type": 1303, "id": "POS", "dimension": {}, "fields": {"1066/1": 7, "3": ["CIR1"],
          "1065": ["1"], "1131@SEG=1": ["X\nY\nTP"], "1133@SEG=1": ["1\n2\n3"]}})");
    const QString flatness = QStringLiteral(R"(
        {"type": 1302, "id": "FLAT", "dimension": {}, "fields": {"1066/1": 12, "3": ["PLN1"],
          "1065": ["1"], "328@SEG=1": ["0.01\n0.02"]}})");
    read(acqtest::programOf("[" + flatness + "]"));
    ASSERT_EQ(AnzahlDerMerkmale(), 1);
    const double alone = Merkmale[1].Messwert;
    EXPECT_DOUBLE_EQ(alone, 0.02);

    restart();
    withAxes();
    read(acqtest::programOf("[" + position + "," + flatness + "]"));
    ASSERT_EQ(AnzahlDerMerkmale(), 4);
    EXPECT_DOUBLE_EQ(Merkmale[3].Messwert, 3.0);
    EXPECT_DOUBLE_EQ(Merkmale[4].Messwert, alone);
}

// A command ID holding "%1" is named as it is, and the line keeps its place.
TEST_F(GeoTolReader, FailingRowNamesAnIdWithPercentMarkersAsItIs) {
    read(acqtest::programOf(R"([
        {"type": 1302, "id": "FL%1AT", "dimension": {}, "fields": {"1066/1": 12,
          "3": ["PLN1", "PLN2"], "1065": ["1"], "328@SEG=1": ["0.01", "a\nb"]}}])"));
    ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
    EXPECT_EQ(platform::MessageBoxes::records().at(0).text,
              "Error 13 (Type mismatch), <ID=FL%1AT> in procedure getGeoTolValues, line 40.");
}

// A value text of several lines whose chosen line is empty (the host left the value out, or
// ended the text with a line feed) is no number: the row is reported, not stored with 0.
TEST_F(GeoTolReader, EmptyChosenLineOfSeveralIsReportedNotReadAsZero) {
    struct Case {
        const char* what;
        bool withAxes;
        const char* command;
        QStringList axes;  // the rows read before the failing one
        int line;
    };
    const Case cases[] = {
        {"segment row, text ending in a line feed",
         false,
         R"({"type": 1302, "id": "G", "dimension": {}, "fields": {"1066/1": 12, "3": ["PLN1"],
           "1065": ["1"], "328@SEG=1": ["0.1\n"], "1043@SEG=1": ["0.05"]}})",
         {},
         40},
        {"position row, last line empty",
         false,
         R"({"type": 1303, "id": "G", "dimension": {}, "fields": {"1066/1": 7, "3": ["CIR1"],
           "1065": ["1"], "1230@SEG=1": ["CIR1"], "1133@SEG=1": ["0.01\n0.02\n"],
           "1134@SEG=1": ["0.1"]}})",
         {},
         50},
        {"axis row, its line empty",
         true,
         R"({"type": 1303, "id": "G", "dimension": {}, "fields": {"1066/1": 7, "3": ["CIR1"],
           "1065": ["1"], "1230@SEG=1": ["CIR1"], "1131@SEG=1": ["X\nY\nTP"],
           "1133@SEG=1": ["1\n2\n"], "1134@SEG=1": ["0.1"]}})",
         {"X", "Y"},
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        if (c.withAxes) withAxes();
        read(acqtest::programOf(QStringLiteral("[%1]").arg(QString::fromUtf8(c.command))));
        EXPECT_EQ(axes(), c.axes);
        EXPECT_EQ(boxTexts(),
                  QStringList{QStringLiteral("Error 13 (Type mismatch), <ID=G> in procedure "
                                             "getGeoTolValues, line %1.")
                                  .arg(c.line)});
        EXPECT_EQ(NichtGeleseneBefehle, QStringList{"G"});
    }
}

TEST_F(GeoTolReader, FailingRowIsReportedWithTheCommandIdAndEndsTheCommand) {
    read(acqtest::programOf(R"([
        {"type": 1302, "id": "FLAT3", "dimension": {}, "fields": {"1066/1": 12,
          "3": ["PLN1", "PLN2", "PLN3"], "1065": ["1"], "328@SEG=1": ["0.01", "a\nb", "0.03"]}},
        {"type": 1106, "id": "DIST1", "dimension": {"nominal": 4, "measured": 4.01}}])"));
    EXPECT_EQ(column(&Merkmal::ID), (QStringList{"FLAT3", "DIST1"}));
    EXPECT_EQ(Merkmale[2].KommentarZeile, 1);
    ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
    const platform::MessageBoxRecord box = platform::MessageBoxes::records().at(0);
    EXPECT_EQ(box.text,
              "Error 13 (Type mismatch), <ID=FLAT3> in procedure getGeoTolValues, line 40.");
    EXPECT_EQ(box.icon, platform::MsgIcon::None);
    EXPECT_EQ(box.buttons, platform::MsgButtons::OK);
    ASSERT_EQ(debugLog().size(), 1);
    EXPECT_TRUE(debugLog().at(0).contains(
        "Error: 13 (Type mismatch); mdl_GeoTol in Procedure getGeoTolValues, Line 40."));
}

TEST_F(GeoTolReader, UnknownSymbolsGiveNoRecordAndEndTheCommentLink) {
    read(acqtest::programOf(R"([
        {"comment": {"lines": ["Note"]}},
        {"type": 1302, "id": "G0", "dimension": {}, "fields": {"1066/1": 0, "3": ["A"], "1065": ["1"]}},
        {"type": 1303, "id": "G1", "dimension": {}, "fields": {"1066/1": 1, "3": ["A"], "1065": ["1"]}},
        {"type": 1302, "id": "G16", "dimension": {}, "fields": {"1066/1": 16, "3": ["A"], "1065": ["1"]}},
        {"type": 1106, "id": "DIST1", "dimension": {"nominal": 4}}])"));
    EXPECT_EQ(column(&Merkmal::ID), QStringList{"DIST1"});
    EXPECT_EQ(Merkmale[1].KommentarNr, 0);
}

TEST_F(GeoTolReader, CommentBeforeTheCommandLinksItsRowsOnly) {
    const QString command = kFlatness.trimmed().mid(1).chopped(1);  // without the brackets
    read(acqtest::programOf(
        QStringLiteral(R"([{"comment": {"lines": ["Flatness"]}}, %1, %1])").arg(command)));
    ASSERT_EQ(AnzahlDerMerkmale(), 8);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(Merkmale[i].KommentarNr, i <= 4 ? 1 : 0) << i;
}

TEST_F(GeoTolReader, UnitTextFollowsTheCommandType) {
    current(acqtest::programOf(R"([{"type": 1108, "dimension": {}}, {"type": 1302}])"));
    EXPECT_EQ(GetUnitText(0), "GRAD");
    EXPECT_EQ(GetUnitText(1), "GRAD");
    EXPECT_EQ(GetUnitText(2), "");
    TvxObjekte.TvxCmd = TvxObjekte.TvxCommands.call(10, {qint32(2), qint32(0)}).toObject();
    EXPECT_EQ(GetUnitText(0), "INCH");
    EXPECT_EQ(GetUnitText(1), "MM");
    EXPECT_EQ(GetUnitText(2), "");
}

TEST_F(GeoTolReader, FeatureNameWithAnEmptyLineBeforeItIsLoggedAndEmpty) {
    current(acqtest::programOf(R"([{"type": 1303, "fields": {
        "1230@SEG=1": ["?a\n?b\nCIR1", "?a\n\nCIR2", "?a\n?b", ""]}}])"));
    EXPECT_EQ(GetFeatID(1, 1), "CIR1");
    EXPECT_TRUE(debugLog().isEmpty());
    EXPECT_EQ(GetFeatID(3, 1), "");
    EXPECT_EQ(GetFeatID(4, 1), "");
    EXPECT_EQ(GetFeatID(2, 1), "");
    ASSERT_EQ(debugLog().size(), 1);
    EXPECT_TRUE(debugLog().at(0).contains("mdl_GeoTol in Procedure GetFeatID"));
    EXPECT_TRUE(boxTexts().isEmpty());
}

}  // namespace
