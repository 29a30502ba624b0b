// ASME and ISO size commands through the command reader, with the fit tables shipped in the
// program folder.

#include <gtest/gtest.h>

#include "ReaderTestSupport.h"
#include "acquisition/Evaluation.h"
#include "acquisition/SizeReader.h"

using namespace acquisition;

namespace {

class SizeReader : public acqtest::ReaderFixture {};

// An ASME size command: nominal 10, sizes 10.012 and 10.008, tolerance +-0.02 (the lower one
// as an amount, as a program with sign convention 0 gives it).
const QString kAsme = QStringLiteral(R"([
    {"type": 1321, "id": "WIDTH1", "identity": [41, 7],
     "dimension": {"features": ["SLOT1", "PLN2"], "datums": ["A", "B"], "output": 1},
     "fields": {"166/0": 10, "1049/0": 10.012, "1050/0": 10.008, "1040/1": "GG",
                "1043/0": 0.02, "1044/0": 0.02, "172/0": 2}}])");

TEST_F(SizeReader, AsmeSizeGivesTwoRecordsAgainstTheNominal) {
    read(acqtest::programOf(kAsme));
    ASSERT_EQ(AnzahlDerMerkmale(), 2);
    EXPECT_EQ(axes(), (QStringList{"GG", "LOCAL"}));
    const double measured[] = {10.012, 10.008};
    const double deviation[] = {0.012, 0.008};
    for (int i = 1; i <= 2; ++i) {
        const Merkmal& m = Merkmale[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(m.Typ, "SIZE");
        EXPECT_EQ(m.ID, "WIDTH1");
        EXPECT_EQ(m.UniqueID1, 41);
        EXPECT_EQ(m.UniqueID2, 7);
        EXPECT_EQ(m.KommentarZeile, i);
        EXPECT_EQ(m.Element1, "SLOT1");
        EXPECT_EQ(m.Element2, "PLN2");
        EXPECT_EQ(m.Bezug2, "B");
        EXPECT_EQ(m.Einheit, "MM");
        EXPECT_EQ(m.Ausgabe, "PROTOKOLL");
        EXPECT_TRUE(m.Markierung);
        EXPECT_DOUBLE_EQ(m.Nennwert, 10.0);
        EXPECT_DOUBLE_EQ(m.Messwert, measured[i - 1]);
        EXPECT_DOUBLE_EQ(m.Abweichung, deviation[i - 1]);
        EXPECT_DOUBLE_EQ(m.OTol, 0.02);
        EXPECT_DOUBLE_EQ(m.UTol, -0.02);
        EXPECT_DOUBLE_EQ(m.ATol, 0.0);
        EXPECT_EQ(Classify(m, DefaultTolerancePercentage), Status::Ok);
    }
    EXPECT_EQ(Zustand.MerkmalNrImBefehl, 0);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(SizeReader, LowerToleranceFollowsTheProgramsSignConvention) {
    struct Case {
        int convention;
        const char* lower;  // field 1044 as the host gives it
        const char* upper;  // field 1043
        double uTol, oTol;
    };
    const Case cases[] = {
        {0, "0.02", "0.03", -0.02, 0.03},  // amounts: negated
        {-1, "0.02", "0.03", 0.02, 0.03},  // signed: as it comes
        {-1, "-0.02", "0.03", -0.02, 0.03},
        {5, "0.02", "0.03", 0.0, 0.03},  // neither: 0
        {0, "---", "n/a", 0.0, 0.0},     // texts that are no numbers: 0
        {0, "0.0123456", "0.0123456", -0.01235, 0.01235},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " with convention " + std::to_string(c.convention));
        restart();
        read(acqtest::programOf(QStringLiteral(R"([{"type": 1321, "id": "W", "dimension": {},
            "fields": {"166/0": 5, "1049/0": 5, "1050/0": 5, "1043/0": "%1", "1044/0": "%2"}}])")
                                    .arg(c.upper, c.lower),
                                c.convention));
        ASSERT_EQ(AnzahlDerMerkmale(), 2);
        EXPECT_DOUBLE_EQ(Merkmale[1].UTol, c.uTol);
        EXPECT_DOUBLE_EQ(Merkmale[1].OTol, c.oTol);
        EXPECT_TRUE(boxTexts().isEmpty());
    }
}

// An ISO size command of size type 1 with the fit `fit`, nominal 8.
QString isoFit(const QString& fit, int unitField = 2, const QString& nominal = "8") {
    return QStringLiteral(R"([{"type": 1320, "id": "BORE", "dimension": {},
        "fields": {"58/0": 1, "166/0": %3, "1049/0": 8.004, "1050/0": 8.006, "340/0": 0.004,
                   "1045": ["GG"], "1046": [], "1047/0": "%1", "172/0": %2}}])")
        .arg(fit)
        .arg(unitField)
        .arg(nominal);
}

TEST_F(SizeReader, IsoFitsComeFromTheTables) {
    struct Case {
        const char* fit;
        double oTol, uTol;
    };
    // ISO 286 at 8 mm: H7 +15/0 um, h7 0/-15 um, h6 0/-9 um.
    for (const Case& c :
         {Case{"H7", 0.015, 0.0}, Case{"h7", 0.0, -0.015}, Case{"h6", 0.0, -0.009}}) {
        SCOPED_TRACE(c.fit);
        restart();
        read(acqtest::programOf(isoFit(c.fit)));
        ASSERT_EQ(AnzahlDerMerkmale(), 2);
        for (const Merkmal& m : Merkmale) {
            EXPECT_DOUBLE_EQ(m.OTol, c.oTol);
            EXPECT_DOUBLE_EQ(m.UTol, c.uTol);
        }
        EXPECT_EQ(axes(), (QStringList{"GG", "M"}));
        EXPECT_DOUBLE_EQ(Merkmale[1].Messwert, 8.004);
        EXPECT_DOUBLE_EQ(Merkmale[2].Messwert, 8.006);
        EXPECT_DOUBLE_EQ(Merkmale[2].Abweichung, 0.004);  // field 340
    }
}

// A fit field holding blanks only names no fit: the size keeps the tolerances of its fields.
// It was looked up as a designation without a grade, and the size was reported and dropped.
TEST_F(SizeReader, AFitOfBlanksOnlyLeavesTheToleranceFields) {
    for (const char* fit : {" ", "  ", "\\t"}) {
        SCOPED_TRACE(fit);
        restart();
        read(acqtest::programOf(QStringLiteral(R"([{"type": 1320, "id": "BORE", "dimension": {},
            "fields": {"58/0": 1, "166/0": 8, "1049/0": 8.004, "1050/0": 8.006, "1045": ["GG"],
                       "1046": [], "1047/0": "%1", "1043/0": 0.02, "1044/0": 0.01}}])")
                                    .arg(QString::fromLatin1(fit))));
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        ASSERT_EQ(AnzahlDerMerkmale(), 2);
        for (const Merkmal& m : Merkmale) {
            EXPECT_DOUBLE_EQ(m.OTol, 0.02);
            EXPECT_DOUBLE_EQ(m.UTol, -0.01);  // field 1044 holds the amount
        }
    }
}

TEST_F(SizeReader, InchProgramGetsItsFitInInches) {
    // 0.315 in = 8.001 mm: H7 is +0.015 mm = +0.00059 in. Looked up in inches as millimetres
    // the size would fall in the row up to 3 mm (+10 um).
    read(acqtest::programOf(isoFit("H7", 1, "0.315"), 0, 0));
    ASSERT_EQ(AnzahlDerMerkmale(), 2);
    EXPECT_EQ(Merkmale[1].Einheit, "INCH");
    EXPECT_DOUBLE_EQ(Merkmale[1].OTol, 0.00059);
    EXPECT_DOUBLE_EQ(Merkmale[1].UTol, 0.0);
}

TEST_F(SizeReader, IsoSizeTypeDecidesTheRecords) {
    const QString program = QStringLiteral(R"([
        {"type": 1320, "id": "K0", "dimension": {}, "fields": {"58/0": 0, "166/0": 5}},
        {"type": 1320, "id": "K4", "dimension": {}, "fields": {"58/0": 4, "166/0": 5}},
        {"type": 1320, "id": "K3", "dimension": {},
         "fields": {"58/0": 3, "166/0": 30, "340/0": 29.993, "1046": ["GG", "CT"],
                    "1048/0": 0.05, "1044/0": 0.05, "172/0": 2}},
        {"type": 1320, "id": "K2", "dimension": {},
         "fields": {"58/0": 2, "166/0": 25, "1049/0": 25.004, "1050/0": 24.998, "1045": ["__"],
                    "1046": ["GG"], "1043/0": 0.01, "1044/0": -0.01, "340/0": 0.004}}])");
    read(acqtest::programOf(program, -1));
    ASSERT_EQ(AnzahlDerMerkmale(), 3);
    EXPECT_EQ(column(&Merkmal::ID), (QStringList{"K3", "K2", "K2"}));
    EXPECT_EQ(axes(), (QStringList{"GG CT", "M", "GG"}));
    const Merkmal& k3 = Merkmale[1];
    EXPECT_DOUBLE_EQ(k3.Messwert, 29.993);
    EXPECT_DOUBLE_EQ(k3.Abweichung, 29.993);
    EXPECT_DOUBLE_EQ(k3.OTol, 0.05);
    EXPECT_DOUBLE_EQ(k3.UTol, 0.0);
    EXPECT_DOUBLE_EQ(Merkmale[2].OTol, 0.01);
    EXPECT_DOUBLE_EQ(Merkmale[2].UTol, -0.01);
    EXPECT_EQ(column(&Merkmal::Einheit), (QStringList{"MM", "", ""}));
}

TEST_F(SizeReader, FailingValueDropsOnlyItsRecordAndIsReported) {
    // The local size is no number; the fit has no grade.
    const QString program = QStringLiteral(R"([
        {"comment": {"lines": ["Slot"]}},
        {"type": 1321, "id": "W1", "dimension": {},
         "fields": {"166/0": 10, "1049/0": 10.01, "1050/0": "n/a", "1043/0": 0.02}},
        {"type": 1320, "id": "B1", "dimension": {},
         "fields": {"58/0": 1, "166/0": 8, "1049/0": 8, "1050/0": 8, "1047/0": "H"}},
        {"type": 1321, "id": "W2", "dimension": {},
         "fields": {"166/0": 3, "1049/0": 3, "1050/0": 3}}])");
    read(acqtest::programOf(program));
    EXPECT_EQ(column(&Merkmal::ID), (QStringList{"W1", "W2", "W2"}));
    EXPECT_EQ(Merkmale[1].KommentarNr, 1);
    EXPECT_EQ(Merkmale[1].Typ, "SIZE");
    EXPECT_EQ(Merkmale[2].KommentarZeile, 1);
    EXPECT_EQ(Merkmale[3].KommentarZeile, 2);
    EXPECT_EQ(boxTexts(),
              (QStringList{
                  "Error 13 (Type mismatch) in procedure GetDataFrom_ASME_SIZE_COMMAND, line 80.",
                  "Error 13 (Type mismatch) in procedure GetDataFrom_ISO_SIZE_COMMAND, line 60.",
                  "Error 13 (Type mismatch) in procedure GetDataFrom_ISO_SIZE_COMMAND, line 60."}));
    ASSERT_EQ(platform::MessageBoxes::records().size(), 3);
    EXPECT_EQ(platform::MessageBoxes::records()[0].icon, platform::MsgIcon::Critical);
    EXPECT_EQ(debugLog().size(), 3);
}

TEST_F(SizeReader, SizeModifierFailureIsLoggedWithoutABox) {
    current(acqtest::programOf(R"([{"type": 1320, "fields": {"1045": ["A", "B"]}}])"));
    EXPECT_EQ(GetSizeModifier(TvxObjekte.TvxCmd, 1045), "A B");
    sim_.host->shutDown();  // the host goes away
    EXPECT_EQ(GetSizeModifier(TvxObjekte.TvxCmd, 1045), "");
    EXPECT_TRUE(boxTexts().isEmpty());
    ASSERT_EQ(debugLog().size(), 1);
    EXPECT_TRUE(debugLog().at(0).contains("GetSizeModifier"));
}

// A tolerance no double can hold is an error of the command, never a tolerance of 0 that
// would classify the size as out of tolerance or critical without a word.
TEST_F(SizeReader, ToleranceBeyondADoubleIsAnErrorNotZero) {
    read(acqtest::programOf(R"([
    {"type": 1321, "id": "WIDTH2", "dimension": {},
     "fields": {"166/0": 10, "1049/0": 10.01, "1050/0": 10.0, "1043/0": "1e309",
                "1044/0": 0.02, "172/0": 2}}])"));
    EXPECT_EQ(AnzahlDerMerkmale(), 0);
    const QStringList boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], "Error 6 (Overflow) in procedure GetDataFrom_ASME_SIZE_COMMAND, line 60.");
    EXPECT_EQ(NichtGeleseneBefehle, QStringList{"WIDTH2"});
}

}  // namespace
