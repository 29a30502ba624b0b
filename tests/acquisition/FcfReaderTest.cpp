// Feature control frames, their structure counts, and the axis lines of true-position
// dimensions, through the command reader.

#include <gtest/gtest.h>

#include <tuple>

#include "ReaderTestSupport.h"
#include "acquisition/FcfReader.h"

using namespace acquisition;
using automation::Variant;

namespace {

class FcfReader : public acqtest::ReaderFixture {
  protected:
    void withAxes(bool on = true) {
        core::intUseNeueEinstellung = 1;
        core::blnAusgabeMitAchsen = on;
    }
};

TEST(IsBooleanValue, EndsCountsOnBooleansEmptyAndMinusOneOnly) {
    const std::pair<Variant, bool> cases[] = {
        {Variant(true), true},    {Variant(false), true},
        {Variant(), true},        {Variant(std::int32_t(-1)), true},
        {Variant(-1.0), true},    {Variant("-1"), true},
        {Variant("0.0"), true},  // a zero not written "0"
        {Variant("TRUE"), true},  {Variant(" false "), true},
        {Variant("0"), false},    {Variant(std::int32_t(0)), false},
        {Variant(0.0), false},    {Variant(std::int16_t(5)), false},
        {Variant("PLN1"), false}, {Variant(""), false},
        {Variant("MMC"), false},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(IsBooleanValue(value), expected) << value.debugText().toStdString();
}

TEST_F(FcfReader, StructureCounts) {
    struct Case {
        const char* fields;
        qint16 features, axes, perFeature, shared, datums, entries646;
    };
    const Case cases[] = {
        // One feature: every axis entry is its own.
        {R"("3": ["CIR1"], "690": ["X", "Y", "Z", "PR", "TP"])", 1, 5, 5, 5, 0, 0},
        // The last entry Y repeats two entries earlier: blocks of two after two shared ones.
        {R"("3": ["CIR1", "CIR2"], "690": ["A", "B", "X", "Y", "X", "Y"], "703": ["A", "B"])", 2, 6,
         2, 2, 2, 0},
        // No twin of the last entry: one entry per feature.
        {R"("3": ["CIR1", "CIR2"], "690": ["X", "Y", "Z"])", 2, 3, 1, 1, 0, 0},
        {R"("3": ["CIR1", "CIR2"])", 2, 0, 0, 0, 0, 0},
        // "0" does not end the value rule, -1 does; "" ends the text rule only.
        {R"("3": ["CIR1", "", "CIR3"], "690": ["X", "0", "", -1, "Y"], "646": [0, "0", 1, true])",
         1, 3, 3, 3, 0, 3},
        {R"("3": ["CIR1", "True"], "703": ["A", "B", "false", "C"])", 1, 0, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        restart();
        current(acqtest::programOf(
            QStringLiteral(R"([{"type": 184, "fields": {%1}}])").arg(QString::fromUtf8(c.fields))));
        const FCFParameter p = FCFParameterLesen();
        EXPECT_EQ(p.AnzElemente, c.features);
        EXPECT_EQ(p.AnzFeld690, c.axes);
        EXPECT_EQ(p.ProElement, c.perFeature);
        EXPECT_EQ(p.AnzGemeinsam, c.shared);
        EXPECT_EQ(p.AnzBezuege, c.datums);
        EXPECT_EQ(p.AnzFeld646, c.entries646);
        EXPECT_EQ(p.AnzSegmente, 0);
    }
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(FcfReader, GeometricToleranceCountsFeaturesAndSegments) {
    current(acqtest::programOf(R"([{"type": 1302, "fields": {
        "3": ["PLN1", "PLN2"], "1065": ["1", "2", "3"], "690": ["X"]}}])"));
    const FCFParameter p = GEOTOLParameterLesen();
    EXPECT_EQ(p.AnzElemente, 2);
    EXPECT_EQ(p.AnzSegmente, 3);
    for (qint16 other : {p.AnzFeld690, p.AnzGemeinsam, p.ProElement, p.AnzFeld646, p.AnzBezuege})
        EXPECT_EQ(other, -1);
}

TEST_F(FcfReader, CountThatNeverEndsOverflowsAndGivesZeroCounts) {
    // Field 3 answers a name at every index: the host never says where it ends.
    current(acqtest::programOf(R"([{"type": 184, "fields": {"3": ["CIR1"]}}])"));
    for (int k = 2; k <= 32768; ++k)
        sim_.host->activeProgram()->commands[0]->fields.set({"", 3, "", k}, Variant("X"));
    const FCFParameter p = FCFParameterLesen();
    EXPECT_EQ(p.AnzElemente, 0);
    EXPECT_EQ(p.AnzFeld690, 0);
    EXPECT_EQ(boxTexts(),
              QStringList{"Error 6 (Overflow) in procedure FCFParameterLesen, line 10."});
}

// The largest count a frame can have is read to its end and no further: a frame of 32767
// features gives 32767 records, and the host is never asked for a feature beyond them (entry
// -32768 holds a value that is no number, which would stop the frame with an error).
TEST_F(FcfReader, LargestFeatureCountEndsAfterItsLastFeature) {
    current(acqtest::programOf(R"([{"type": 184, "id": "FCF_MANY", "fields": {"708/1": 10,
        "662": [0.01], "662/-32768": "stop"}}])"));
    FCFParameterAktuell = FCFParameter{};
    FCFParameterAktuell.AnzElemente = 32767;
    FCFReadFeauther();
    EXPECT_EQ(AnzahlDerMerkmale(), 32767);
    EXPECT_DOUBLE_EQ(Merkmale[1].Messwert, 0.01);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
}

// A true-position frame of two holes, with three axis entries per hole and three datums, the
// third of which the host marks as none (False).
const QString kPositionFrame = QStringLiteral(R"([
    {"comment": {"lines": ["Hole pattern"]}},
    {"type": 184, "id": "FCF_POS1", "identity": [9, 2], "fields": {
      "2/0": "FCF_POS1", "708/1": 2, "172/1": 2, "165/1": 3, "173/1": "12.5",
      "3": ["CIR3", "CIR4"], "657": ["CIR3", "CIR4"],
      "662": [0.042, 0.061], "687": [0, 0], "693": [0.1, 0.1], "694": [0.01, 0.0],
      "695": [0.1, 0.1], "696": [0, 0], "766": [0, 0.0012345],
      "169": ["MMC", "RFS", "MMC"], "658": [0.02, 0.0, 0.004],
      "703": ["A", "B", "C"],
      "690": ["X", "Y", "TP", "X", "Y", "TP"],
      "691": ["80", "20", "0", "100", "20", "0"],
      "692": ["80.012", "20.018", "0.042", "99.981", "20.022", "0.061"],
      "640": [0.012, 0.018, 0.042, -0.019, 0.022, 0.061],
      "781": [0, 0, 0.02, 0, 0, 0],
      "645": ["PLN_A", "CYL_B", false],
      "646": [0, 20, 0], "647": ["0.004", "20.006", "0"], "650": [0.004, 0.006, 0],
      "167": ["0.01", "0.02", "0"], "168": ["0", "-0.01", "0"]}}])");

using Row = std::tuple<QString, QString, QString>;  // Typ, Achse, Element1

std::vector<Row> rows() {
    std::vector<Row> result;
    for (const Merkmal& m : Merkmale) result.emplace_back(m.Typ, m.Achse, m.Element1);
    return result;
}

TEST_F(FcfReader, TruePositionFrameWithAxesGivesFeaturesTheirAxesThenTheDatums) {
    withAxes();
    read(acqtest::programOf(kPositionFrame));
    const std::vector<Row> expected{
        {"TRUE_DIAM_LOCATION", "M", "CIR3"}, {"TRUE_X_LOCATION", "X", "CIR3"},
        {"TRUE_Y_LOCATION", "Y", "CIR3"},    {"UNKNOWN DIMENSION TYPE", "TP", "CIR3"},
        {"TRUE_DIAM_LOCATION", "M", "CIR4"}, {"TRUE_X_LOCATION", "X", "CIR4"},
        {"TRUE_Y_LOCATION", "Y", "CIR4"},    {"UNKNOWN DIMENSION TYPE", "TP", "CIR4"},
        {"TRUE_D1_LOCATION", "D1", "PLN_A"}, {"TRUE_D2_LOCATION", "D2", "CYL_B"},
    };
    EXPECT_EQ(rows(), expected);
    for (int i = 1; i <= AnzahlDerMerkmale(); ++i) {
        const Merkmal& m = Merkmale[i];
        EXPECT_EQ(m.KommentarZeile, i);
        EXPECT_EQ(m.KommentarNr, 1);
        EXPECT_EQ(m.UniqueID1, 9);
        EXPECT_EQ(m.ID, "FCF_POS1");
        EXPECT_EQ(m.Einheit, "MM");
        EXPECT_EQ(m.Ausgabe, "BEIDE");
    }
    const Merkmal& f1 = Merkmale[1];
    EXPECT_EQ(f1.Bezug3, "C");
    EXPECT_DOUBLE_EQ(f1.Messwert, 0.042);
    EXPECT_DOUBLE_EQ(f1.Abweichung, 0.042);
    EXPECT_DOUBLE_EQ(f1.UTol, -0.01);
    EXPECT_DOUBLE_EQ(f1.OTol, 0.1);
    EXPECT_DOUBLE_EQ(f1.Max, 0.1);
    EXPECT_DOUBLE_EQ(f1.Bezugslaenge, 12.5);
    EXPECT_EQ(f1.BonusTyp, "MMC");
    EXPECT_DOUBLE_EQ(f1.Bonus, 0.02);
    EXPECT_DOUBLE_EQ(Merkmale[5].ATol, 0.00123);
    EXPECT_EQ(Merkmale[5].BonusTyp, "RFS");
    // The axis entries of the second hole are entries 4 to 6.
    const Merkmal& x2 = Merkmale[6];
    EXPECT_DOUBLE_EQ(x2.Messwert, 99.981);
    EXPECT_DOUBLE_EQ(x2.Nennwert, 100.0);
    EXPECT_DOUBLE_EQ(x2.Abweichung, -0.019);
    EXPECT_DOUBLE_EQ(Merkmale[4].Bonus, 0.02);
    EXPECT_DOUBLE_EQ(x2.Bezugslaenge, 12.5);
    // Datums: values from 647/646/650, tolerances from 168/167 with the host's sign.
    const Merkmal& d2 = Merkmale[10];
    EXPECT_DOUBLE_EQ(d2.Messwert, 20.006);
    EXPECT_DOUBLE_EQ(d2.Nennwert, 20.0);
    EXPECT_DOUBLE_EQ(d2.Abweichung, 0.006);
    EXPECT_DOUBLE_EQ(d2.UTol, -0.01);
    EXPECT_DOUBLE_EQ(d2.OTol, 0.02);
    EXPECT_EQ(d2.BonusTyp, " ");  // RFS is neither MMC nor LMC
    EXPECT_EQ(Merkmale[9].BonusTyp, "MMC");
    EXPECT_EQ(Zustand.MerkmalNrImBefehl, 0);
    EXPECT_FALSE(Zustand.blnKommentarDavor);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(FcfReader, ReadingModesChooseBonusAxisAndDatumRecords) {
    struct Case {
        qint16 useNeue;
        bool mitAchsen, merrin;
        int records;
        const char* featureBonusType;
    };
    const Case cases[] = {
        {0, true, false, 2, ""},  // without axes: the feature records only
        {1, false, false, 2, ""},
        {-1, true, false, 2, ""},   // true but not 1: no with-axes output
        {1, true, true, 4, "MMC"},  // MerrinRegel: features and datums, no axis records
        {1, true, false, 10, "MMC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.useNeue);
        restart();
        core::intUseNeueEinstellung = c.useNeue;
        core::blnAusgabeMitAchsen = c.mitAchsen;
        core::MerrinRegel = c.merrin;
        read(acqtest::programOf(kPositionFrame));
        ASSERT_EQ(AnzahlDerMerkmale(), c.records);
        EXPECT_EQ(Merkmale[1].BonusTyp, c.featureBonusType);
        if (c.merrin) {
            EXPECT_EQ(axes(), (QStringList{"M", "M", "D1", "D2"}));
        }
    }
}

TEST_F(FcfReader, OtherSymbolsTakeTheirBonusAndDatumFieldsByType) {
    withAxes();
    const QString frames = QStringLiteral(R"([
        {"type": 184, "id": "PAR1", "fields": {"708/1": 12, "172/1": 1, "165/1": 1,
          "3": ["PLN5"], "657": ["PLN5"], "662": [0.011], "693": [0.03],
          "169": ["MMC"], "658": [0.5], "703": ["A", "B", "C", "D"],
          "645": ["PLN_A", "PLN_B", "PLN_C", "PLN_D"], "688": ["0.003", "0.004", "0.005", "0.006"],
          "687": [0, "0", "0", "0"], "731": ["LMC", "", "x", "MMC"]}},
        {"type": 184, "id": "ANG1", "fields": {"708/1": 17, "172/1": 7, "165/1": 0,
          "3": ["PLN6"], "657": ["PLN6"], "169": ["MMC"], "658": [0.5]}},
        {"type": 184, "id": "FLAT1", "fields": {"708/1": 10, "172/1": 2, "165/1": 4,
          "3": ["PLN7"], "657": ["PLN7"], "703": ["A"], "645": ["PLN_A"]}}])");
    read(acqtest::programOf(frames));
    EXPECT_EQ(types(), (QStringList{"PARALLELISM", "TRUE_D1_LOCATION", "TRUE_D2_LOCATION",
                                    "TRUE_D3_LOCATION", "UNKNOWN DIMENSION TYPE", "ANGULARITY",
                                    "FLATNESS"}));
    const Merkmal& par = Merkmale[1];
    EXPECT_EQ(par.BonusTyp, " ");
    EXPECT_DOUBLE_EQ(par.Bonus, 0.0);
    EXPECT_EQ(par.Einheit, "INCH");
    EXPECT_EQ(par.Ausgabe, "STATISTIK");
    EXPECT_DOUBLE_EQ(par.Bezugslaenge, 0.0);
    EXPECT_EQ(column(&Merkmal::BonusTyp).mid(1, 4), (QStringList{"LMC", " ", " ", "MMC"}));
    EXPECT_DOUBLE_EQ(Merkmale[3].Messwert, 0.004);
    EXPECT_DOUBLE_EQ(Merkmale[3].Abweichung, 0.0);  // field 662 has no second entry
    EXPECT_DOUBLE_EQ(Merkmale[3].UTol, 0.0);        // tolerances only for positions
    EXPECT_EQ(Merkmale[6].BonusTyp, "MMC");         // angularity reads its bonus
    EXPECT_DOUBLE_EQ(Merkmale[6].Bonus, 0.5);
    EXPECT_EQ(Merkmale[6].Einheit, "UNDEFINED");
    EXPECT_EQ(Merkmale[6].Ausgabe, "Unknown Type");
    EXPECT_EQ(Merkmale[7].Ausgabe, "KEINE");  // flatness has no datum records
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(FcfReader, ValueThatIsNoNumberStopsTheFrameAfterItsCompleteRecords) {
    withAxes();
    read(acqtest::programOf(R"([
        {"type": 184, "id": "F1", "fields": {"2/0": "F1", "708/1": 10, "3": ["PLN1", "PLN2", "PLN3"],
          "657": ["PLN1", "PLN2", "PLN3"], "662": [0.01, "n/a", 0.02]}},
        {"type": 1106, "id": "DIST1", "dimension": {"nominal": 4, "measured": 4.01}}])"));
    EXPECT_EQ(column(&Merkmal::ID), (QStringList{"F1", "DIST1"}));
    EXPECT_EQ(boxTexts(),
              QStringList{"Error 13 (Type mismatch) in procedure FCFReadFeauther, line 20."});
    ASSERT_EQ(debugLog().size(), 1);
    EXPECT_TRUE(
        debugLog().at(0).contains("mdl_MERKMALE_LESEN in Procedure FCFReadFeauther, Line 20"));
}

// A true-position dimension: header, two axis lines read by the axis reader, end.
QString truePosition() {
    return QStringLiteral(R"([
        {"type": 1200, "id": "TP1", "dimension": {"features": ["CIR2", "CIR9"], "output": 1,
          "unit": 1}},
        {"type": 1202, "id": "TP1", "dimension": {"axisLine": true, "axis": "X",
          "nominal": 60, "measured": 60.0111111, "plusTol": 0.05, "minusTol": 0.04,
          "datums": ["A", "B"], "bonus": 0.3}, "fields": {"169/0": "MMC"}},
        {"type": 1209, "id": "TP1", "dimension": {"axisLine": true, "axis": "TP",
          "nominal": 0, "measured": 0.5, "deviation": 0.026, "plusTol": 0.1, "minusTol": 0.1,
          "bonus": 0.015, "datums": ["A", "B", "C"]}, "fields": {"169/0": "MMC"}},
        {"type": 1209, "id": "TP1", "dimension": {"axisLine": true, "axis": "TP",
          "deviation": 0.03, "bonus": 0.015}, "fields": {"169/0": " "}},
        {"type": 1201}])");
}

TEST_F(FcfReader, AxisLinesOfATruePositionDimension) {
    read(acqtest::programOf(truePosition()));
    ASSERT_EQ(AnzahlDerMerkmale(), 3);
    EXPECT_EQ(types(),
              (QStringList{"TRUE_X_LOCATION", "TRUE_DIAM_LOCATION", "TRUE_DIAM_LOCATION"}));
    const Merkmal& x = Merkmale[1];
    EXPECT_EQ(x.ID, "TP1");
    EXPECT_EQ(x.Element2, "CIR9");
    EXPECT_EQ(x.Bezug2, "B");
    EXPECT_EQ(x.Einheit, "MM");
    EXPECT_EQ(x.Ausgabe, "PROTOKOLL");
    EXPECT_DOUBLE_EQ(x.Messwert, 60.01111);
    EXPECT_DOUBLE_EQ(x.UTol, -0.04);
    EXPECT_EQ(x.BonusTyp, "");  // X lines carry no bonus
    EXPECT_DOUBLE_EQ(x.Bonus, 0.0);
    const Merkmal& tp = Merkmale[2];
    EXPECT_DOUBLE_EQ(tp.Messwert, 0.026);  // the deviation, for the diameter
    EXPECT_DOUBLE_EQ(tp.UTol, 0.0);
    EXPECT_DOUBLE_EQ(tp.OTol, 0.1);
    EXPECT_EQ(tp.BonusTyp, "MMC");
    EXPECT_DOUBLE_EQ(tp.Bonus, 0.015);
    EXPECT_EQ(tp.Bezug3, "C");
    EXPECT_EQ(Merkmale[3].BonusTyp, " ");
    EXPECT_DOUBLE_EQ(Merkmale[3].Bonus, 0.0);
    EXPECT_EQ(column(&Merkmal::Achse), (QStringList{"X", "TP", "TP"}));
    EXPECT_EQ(Merkmale[3].KommentarZeile, 3);
}

TEST_F(FcfReader, VersionThreeTwentyFiveLeavesTheAxisDatumsEmpty) {
    // Such a host is refused at the attach; a host that reports it afterwards is read so.
    ASSERT_TRUE(attach(acqtest::programOf(truePosition())));
    sim_.host->settings().version = "3.25.1";
    readAttached();
    ASSERT_EQ(AnzahlDerMerkmale(), 3);
    EXPECT_EQ(column(&Merkmal::Bezug1), (QStringList{"", "", ""}));
}

}  // namespace
