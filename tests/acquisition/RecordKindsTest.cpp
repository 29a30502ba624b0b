// Each kind of record the command reader builds itself, read from a small part program
// through the in-process host.

#include <gtest/gtest.h>

#include "AcquisitionTestSupport.h"
#include "acquisition/CommandReader.h"

#include <cmath>
#include <limits>

using namespace acquisition;

namespace {

struct ProgramCase {
    const char* name;
    const char* program;
    QStringList records;  // describe() of each record, in table order
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

const ProgramCase kCases[] = {
    {"PlainDimensionRoundedWithNegatedMinusTolerance",
     R"({"unit": 1, "commands": [
        {"type": 1106, "id": "DIST1", "identity": [501, 7], "marked": false,
         "dimension": {"features": ["PLN1", "PLN2", "PLN3"], "datums": ["A"],
           "nominal": 45.1234567, "measured": 45.0123456, "plusTol": 0.05,
           "minusTol": 0.0312345, "upper": 45.17, "lower": 45.09, "deviation": -0.1111111,
           "oot": -0.0776544, "datumLength": 12.5, "output": 1}}]})",
     {"Identity=501/7 Typ=3D_DISTANCE Achse=M Abweichung=-0.11111 Element1=PLN1 Element2=PLN2 "
      "Element3=PLN3 ID=DIST1 Bezugslaenge=12.5 Max=45.17 Messwert=45.01235 Min=45.09 "
      "UTol=-0.03123 Nennwert=45.12346 Ausgabe=PROTOKOLL ATol=-0.07765 OTol=0.05 Einheit=MM "
      "KommentarZeile=1"}},

    {"PlainDimensionUnitsAndUnknownOutputCode",
     R"({"unit": 0, "commands": [
        {"type": 1109, "id": "ANG1", "dimension": {"nominal": 90, "measured": 90.03,
           "plusTol": 0.5, "minusTol": 0.5}},
        {"type": 1002, "id": "X1", "dimension": {"axis": "X", "nominal": 10}},
        {"type": 1108, "id": "ANG3", "dimension": {"unit": 2, "output": 4}}]})",
     {"Identity=1/0 Typ=2D_ANGLE Achse=M Abweichung=0.03 ID=ANG1 Max=90.5 Messwert=90.03 "
      "Min=89.5 UTol=-0.5 Nennwert=90 Ausgabe=BEIDE OTol=0.5 Einheit=GRAD Markierung "
      "KommentarZeile=1",
      "Identity=2/0 Typ=X_LOCATION Achse=X ID=X1 Max=10 Messwert=10 Min=10 Nennwert=10 "
      "Ausgabe=BEIDE Einheit=INCH Markierung KommentarZeile=1",
      "Identity=3/0 Typ=3D_ANGLE Achse=M ID=ANG3 Ausgabe=Unknown Type Markierung "
      "KommentarZeile=1"}},

    {"AxisLinesTakeTheHeaderAndTheCommentBeforeIt",
     R"({"unit": 1, "commands": [
        {"comment": {"lines": ["Bore", ""]}},
        {"type": 1000, "id": "LOC1", "dimension": {"features": ["CIR1", "PLN1"], "output": 0}},
        {"type": 1002, "id": "LOC1", "dimension": {"headerLine": true, "axis": "X",
           "nominal": 35, "measured": 35.018, "plusTol": 0.05, "minusTol": 0.05}},
        {"type": 1007, "id": "LOC1", "dimension": {"headerLine": true, "axis": "A",
           "nominal": 30, "measured": 30.2, "plusTol": 0.5, "minusTol": 0.5}},
        {"type": 1001, "id": "END"},
        {"type": 1002, "id": "AFTER", "dimension": {"axis": "X", "nominal": 1}}]})",
     {"Identity=3/0 Typ=X_LOCATION Achse=X Abweichung=0.018 Element1=CIR1 Element2=PLN1 "
      "ID=LOC1 Max=35.05 Messwert=35.018 Min=34.95 UTol=-0.05 Nennwert=35 Ausgabe=STATISTIK "
      "OTol=0.05 Einheit=MM KommentarNr=1 Markierung KommentarZeile=1",
      "Identity=4/0 Typ=A_LOCATION Achse=A Abweichung=0.2 Element1=CIR1 Element2=PLN1 ID=LOC1 "
      "Max=30.5 Messwert=30.2 Min=29.5 UTol=-0.5 Nennwert=30 Ausgabe=STATISTIK OTol=0.5 "
      "Einheit=GRAD KommentarNr=1 Markierung KommentarZeile=2",
      "Identity=6/0 Typ=X_LOCATION Achse=X ID=AFTER Max=1 Messwert=1 Min=1 Nennwert=1 "
      "Ausgabe=BEIDE Einheit=MM Markierung KommentarZeile=1"}},

    {"AxisLineOfAnAngleInAnInchProgram",
     R"({"unit": 0, "commands": [
        {"type": 1200, "id": "H", "dimension": {"features": ["CIR1"]}},
        {"type": 1007, "id": "H", "dimension": {"headerLine": true, "axis": "A", "nominal": 3}},
        {"type": 1201}]})",
     {"Identity=2/0 Typ=A_LOCATION Achse=A Element1=CIR1 ID=H Max=3 Messwert=3 Min=3 "
      "Nennwert=3 Ausgabe=BEIDE Einheit=INCH Markierung KommentarZeile=1"}},

    {"TemperaturesUnroundedWithSignedMinusTolerances",
     R"({"signConvention": -1, "commands": [
        {"type": 404, "id": "TEMP1", "dimension": {"id": "TEMPH", "features": ["PART"]}},
        {"type": 405, "id": "TEMP1", "dimension": {"nominal": 20.1234567, "measured": 20.4,
           "plusTol": 2, "minusTol": 1.5, "output": 0}},
        {"type": 408, "id": "TEMP1", "dimension": {"nominal": 20, "measured": 20.7,
           "plusTol": 2, "minusTol": -1.5, "output": 3}},
        {"type": 409}]})",
     {"Identity=2/0 Typ=X_TEMPERATURE Achse=X Abweichung=0.2765433 Element1=X ID=TEMPH "
      "Max=22.1234567 Messwert=20.4 Min=18.6234567 UTol=1.5 Nennwert=20.1234567 "
      "Ausgabe=STATISTIK OTol=2 Einheit=C Markierung KommentarZeile=1",
      "Identity=3/0 Typ=PART_TEMPERATURE Achse=PART Abweichung=0.7 Element1=PART ID=TEMPH "
      "Max=22 Messwert=20.7 Min=21.5 UTol=-1.5 Nennwert=20 Ausgabe=KEINE ATol=-0.8 OTol=2 "
      "Einheit=C Markierung KommentarZeile=2"}},

    {"TemperaturesWithMinusTolerancesAsAmounts",
     R"({"signConvention": 0, "commands": [
        {"type": 404, "id": "T", "dimension": {}},
        {"type": 406, "id": "T", "dimension": {"nominal": 20, "minusTol": 1.5}}]})",
     {"Identity=2/0 Typ=Y_TEMPERATURE Achse=Y Element1=Y ID=T Max=20 Messwert=20 Min=18.5 "
      "UTol=-1.5 Nennwert=20 Ausgabe=BEIDE Einheit=C Markierung KommentarZeile=1"}},

    {"TemperaturesWithAnUnknownSignOption",
     R"({"signConvention": 5, "commands": [
        {"type": 404, "id": "T", "dimension": {}},
        {"type": 407, "id": "T", "dimension": {"nominal": 20, "minusTol": 1.5}}]})",
     {"Identity=2/0 Typ=Z_TEMPERATURE Achse=Z Element1=Z ID=T Max=20 Messwert=20 Min=18.5 "
      "Nennwert=20 Ausgabe=BEIDE Einheit=C Markierung KommentarZeile=1"}},

    {"GagesFromFieldsAndOnlyWhenReadable",
     R"({"unit": 0, "commands": [
        {"type": 2117, "id": "GAGE1", "identity": [77, -3], "fields": {"3": ["PLN3", "PLN4"],
           "165/0": 3, "166/0": 5.1234567, "167/0": 0.02, "168/0": 0.01, "328/0": 5.004,
           "340/0": 0.004, "344/0": 0.25}},
        {"type": 2121, "id": "GAGE2", "marked": false, "fields": {"165/0": 0, "166/0": 1}},
        {"type": 2117, "id": "OFF", "gage": false, "fields": {"166/0": 1}}]})",
     {"Identity=77/-3 Typ=DISTANCE_GAGE Achse=M Abweichung=0.004 Element1=PLN3 Element2=PLN4 "
      "ID=GAGE1 Messwert=5.004 UTol=-0.01 Nennwert=5.12346 Ausgabe=BEIDE ATol=0.25 OTol=0.02 "
      "Einheit=INCH Markierung KommentarZeile=1",
      "Identity=2/0 Typ=DISTANCE_GAGE Achse=M ID=GAGE2 Nennwert=1 Ausgabe=Unknown Type "
      "Einheit=INCH KommentarZeile=1"}},

    {"ThicknessGageBlock",
     R"({"unit": 1, "commands": [
        {"comment": {"lines": ["Collar"]}},
        {"type": 2119, "id": "THICK1"},
        {"type": 1000, "id": "COLLAR", "dimension": {"features": ["PLN3"], "output": 1}},
        {"type": 1106, "id": "COLLAR_T", "dimension": {"nominal": 4, "measured": 3.991,
           "plusTol": 0.02, "minusTol": 0.02, "datumLength": 3}},
        {"type": 1002, "id": "COLLAR_X", "dimension": {"axis": "X", "nominal": 2,
           "measured": 2.001}},
        {"type": 1001, "id": "E1"},
        {"type": 1003, "id": "COLLAR_Y", "dimension": {"axis": "Y", "nominal": 1}},
        {"type": 213, "id": "ENDTHICK"},
        {"type": 1004, "id": "Z_OUT", "dimension": {"axis": "Z", "nominal": 3}}]})",
     {"Identity=4/0 Typ=3D_DISTANCE Abweichung=-0.009 Element1=COLLAR_T ID=COLLAR_T "
      "Bezugslaenge=3 Max=4.02 Messwert=3.991 Min=3.98 UTol=-0.02 Nennwert=4 Ausgabe=PROTOKOLL "
      "OTol=0.02 Einheit=MM KommentarNr=1 Markierung KommentarZeile=1",
      "Identity=5/0 Typ=X_LOCATION Achse=X Abweichung=0.001 Element1=COLLAR_T ID=COLLAR_T "
      "Max=2 Messwert=2.001 Min=2 Nennwert=2 Ausgabe=PROTOKOLL ATol=0.001 Einheit=MM "
      "KommentarNr=1 Markierung KommentarZeile=2",
      "Identity=7/0 Typ=Y_LOCATION Achse=Y Element1=COLLAR_T ID=COLLAR_T Max=1 Messwert=1 "
      "Min=1 Nennwert=1 Ausgabe=PROTOKOLL Einheit=MM KommentarNr=1 Markierung KommentarZeile=3",
      "Identity=9/0 Typ=Z_LOCATION Achse=Z ID=Z_OUT Max=3 Messwert=3 Min=3 Nennwert=3 "
      "Ausgabe=BEIDE Einheit=MM Markierung KommentarZeile=1"}},
};

class RecordKinds : public acqtest::AcquisitionFixture,
                    public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(RecordKinds, FieldsOfEveryRecord) {
    ASSERT_TRUE(attach(GetParam().program));
    ReadAllDimensions();
    const QStringList records = acqtest::describeTable();
    ASSERT_EQ(records.size(), GetParam().records.size()) << records.join("\n").toStdString();
    for (int i = 0; i < records.size(); ++i) EXPECT_EQ(records[i], GetParam().records[i]) << i;
    EXPECT_TRUE(debugLog().isEmpty()) << debugLog().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, RecordKinds, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class CommentLinking : public acqtest::AcquisitionFixture {};

TEST_F(CommentLinking, BlocksBelongToTheDimensionsRightAfterThem) {
    ASSERT_TRUE(attach(R"({"commands": [
        {"comment": {"lines": ["First"]}},
        {"type": 1002, "id": "A", "dimension": {"axis": "X"}},
        {"type": 1002, "id": "B", "dimension": {"axis": "X"}},
        {"comment": {"lines": ["Second", "", "line\twith tab"]}},
        {"assignment": {"name": "N", "value": "V"}},
        {"type": 1002, "id": "C", "dimension": {"axis": "X"}},
        {"comment": {"text": ""}},
        {"comment": {"kind": 2, "text": "another kind"}},
        {"type": 1002, "id": "D", "dimension": {"axis": "X"}}]})"));
    ReadAllDimensions();
    ASSERT_EQ(AnzahlDerMerkmale(), 4);
    QList<int> links;
    for (const Merkmal& m : Merkmale) links << m.KommentarNr;
    EXPECT_EQ(links, QList<int>({1, 0, 0, 3}));
    ASSERT_EQ(AnzahlDerKommentare(), 3);
    EXPECT_EQ(Kommentare[1].Zeilen, QStringList({"First"}));
    EXPECT_EQ(Kommentare[2].Zeilen, QStringList({"Second", " ", "line\twith tab"}));
    EXPECT_TRUE(Kommentare[3].Zeilen.isEmpty());
}

// Temperatures are stored as the host gives them, unrounded; a value the host gives as
// infinite or "not a number" is no temperature: stored, it made the evaluation count the
// record OK (a NaN lies beyond no limit) or showed "NaN" in every output.
class TemperatureRecords : public acqtest::AcquisitionFixture {};

TEST_F(TemperatureRecords, ValueThatIsNoFiniteNumberIsNotRead) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        automation::DispId member;  // dimension view member given the value
        double value;
    } cases[] = {{12, std::nan("")}, {12, inf}, {10, -inf}, {14, std::nan("")}, {16, inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "member " << c.member << " = " << c.value);
        ASSERT_TRUE(attach(R"({"signConvention": 0, "commands": [
            {"type": 404, "id": "TEMP1", "dimension": {"id": "TEMPH"}},
            {"type": 405, "id": "TEMP1", "dimension": {"nominal": 20, "measured": 20.4,
               "plusTol": 2, "minusTol": 1.5}},
            {"type": 406, "id": "TEMP1", "dimension": {"nominal": 20, "measured": 20.1,
               "plusTol": 2, "minusTol": 1.5}},
            {"type": 409}]})"));
        sim_.host->activeProgram()->commands[1]->dimension[c.member] = automation::Variant(c.value);
        ReadAllDimensions();
        QStringList axes;
        for (const Merkmal& m : Merkmale) axes << m.Achse;
        EXPECT_EQ(axes, QStringList{"Y"});
        EXPECT_EQ(NichtGeleseneBefehle, QStringList{});  // named and cleared by the evaluation
        EXPECT_EQ(AnzOK, 1);
        const QString lastBox = boxTexts().isEmpty() ? QString() : boxTexts().last();
        EXPECT_TRUE(lastBox.endsWith("\r\n\r\nTEMP1")) << lastBox.toStdString();
        platform::MessageBoxes::reset();
    }
}

}  // namespace
