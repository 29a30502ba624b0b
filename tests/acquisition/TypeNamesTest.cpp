#include <gtest/gtest.h>

#include "AcquisitionTestSupport.h"
#include "acquisition/TypeNames.h"
#include "platform/ComError.h"

using namespace acquisition;

namespace {

struct CodeCase {
    qint32 code;
    qint32 symbol;
    const char* name;
};

TEST(TypeNames, DimensionCodesAndGeometricToleranceSymbols) {
    const CodeCase cases[] = {
        {404, 0, "READ_TEMPERATURE"},
        {408, 0, "PART_TEMPERATURE"},
        {1002, 0, "X_LOCATION"},
        {1007, 0, "A_LOCATION"},
        {1020, 0, "STRAIGHTNESS_LOCATION"},
        {1100, 0, "STRAIGHTNESS"},
        {1106, 0, "3D_DISTANCE"},
        {1109, 0, "2D_ANGLE"},
        {1118, 0, "PROFILE_LINE"},
        {1119, 0, "UNKNOWN DIMENSION TYPE"},  // a gap inside the run
        {1121, 0, "ROUGHNESS"},
        {1201, 0, "UNKNOWN DIMENSION TYPE"},
        {1202, 0, "TRUE_X_LOCATION"},
        {1209, 0, "TRUE_DIAM_LOCATION"},
        {1220, 0, "TRUE_LOCATION"},
        {2117, 0, "DISTANCE_GAGE"},
        {2119, 0, "THICKNESS_GAGE"},
        {2121, 0, "DISTANCE_GAGE"},
        {0, 0, "UNKNOWN DIMENSION TYPE"},
        {1302, 7, "POSITION"},
        {1303, 12, "FLATNESS"},  // not PARALLELISM as in the frame symbols
        {1302, 2, "CIRCULARITY"},
        {1303, 15, "SYMMETRY"},
        {1302, 1, "UNKNOWN DIMENSION TYPE"},
        {1303, 16, "UNKNOWN DIMENSION TYPE"},
        {1002, 7, "X_LOCATION"},  // the symbol counts only for 1302 and 1303
    };
    for (const CodeCase& c : cases)
        EXPECT_EQ(DimensionTypeName(c.code, c.symbol), QString(c.name))
            << c.code << "/" << c.symbol;
}

TEST(TypeNames, FrameSymbols) {
    const std::pair<qint16, const char*> cases[] = {
        {2, "TRUE_DIAM_LOCATION"},
        {5, "CONCENTRICITY"},
        {6, "COAXIALITY"},
        {7, "ROUNDNESS"},
        {8, "ROUNDNESS"},
        {9, "STRAIGHTNESS"},
        {10, "FLATNESS"},
        {11, "PERPENDICULARITY"},
        {12, "PARALLELISM"},
        {13, "RUNOUT"},
        {14, "RUNOUT"},
        {15, "PROFILE"},
        {16, "PROFILE"},
        {17, "ANGULARITY"},
        {18, "SYMMETRY"},
        {19, "KEYIN"},
        {0, "UNKNOWN DIMENSION TYPE"},
        {1, "UNKNOWN DIMENSION TYPE"},
        {3, "UNKNOWN DIMENSION TYPE"},
        {4, "UNKNOWN DIMENSION TYPE"},
        {20, "UNKNOWN DIMENSION TYPE"},
        {-1, "UNKNOWN DIMENSION TYPE"},
    };
    for (const auto& [symbol, name] : cases)
        EXPECT_EQ(GetFcfSymbolTypeName(symbol), QString(name)) << symbol;
}

TEST(TypeNames, TruePositionNamesComeFromExactAxisWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"X", "TRUE_X_LOCATION"},          {"PA", "TRUE_PA_LOCATION"},
        {"WF", "TRUE_WF_LOCATION"},        {"D3", "TRUE_D3_LOCATION"},
        {"RN", "TRUE_ROUNDNESS_LOCATION"}, {"x", "UNKNOWN DIMENSION TYPE"},  // letter case counts
        {"D", "UNKNOWN DIMENSION TYPE"},   {"D4", "UNKNOWN DIMENSION TYPE"},
        {"", "UNKNOWN DIMENSION TYPE"},    {"TP", "UNKNOWN DIMENSION TYPE"},
    };
    for (const auto& [axis, name] : cases)
        EXPECT_EQ(TruePositionTypeName(axis), QString(name)) << axis;
}

TEST(TypeNames, TruePositionOfTheNewestRecordNeedsARecord) {
    Merkmale.clear();
    EXPECT_THROW(GetTruePositionTypeName(), platform::ComError);
    Merkmale.append().Achse = "X";
    Merkmale.append().Achse = "D2";
    EXPECT_EQ(GetTruePositionTypeName(), "TRUE_D2_LOCATION");
    Merkmale.clear();
}

TEST(TypeNames, OutputClassesByCodeFamily) {
    EXPECT_EQ(OutputClassFromDimensionCode(0), "STATISTIK");
    EXPECT_EQ(OutputClassFromDimensionCode(1), "PROTOKOLL");
    EXPECT_EQ(OutputClassFromDimensionCode(2), "BEIDE");
    EXPECT_EQ(OutputClassFromDimensionCode(3), "KEINE");
    EXPECT_EQ(OutputClassFromDimensionCode(4), "Unknown Type");
    EXPECT_EQ(OutputClassFromDimensionCode(-1), "Unknown Type");
    EXPECT_EQ(OutputClassFromFieldCode(0), "Unknown Type");
    EXPECT_EQ(OutputClassFromFieldCode(1), "STATISTIK");
    EXPECT_EQ(OutputClassFromFieldCode(4), "KEINE");
    EXPECT_EQ(OutputClassFromFieldCode(5), "Unknown Type");
}

TEST(TypeNames, NeverCriticalAndOneSidedListsAreExact) {
    for (const char* t : {"TRUE_X_LOCATION", "TRUE_Y_LOCATION", "TRUE_Z_LOCATION",
                          "TRUE_PA_LOCATION", "TRUE_PR_LOCATION"})
        EXPECT_TRUE(IsNeverCriticalType(t)) << t;
    for (const char* t : {"TRUE_DIAM_LOCATION", "TRUE_D1_LOCATION", "true_x_location", ""})
        EXPECT_FALSE(IsNeverCriticalType(t)) << t;
    const char* oneSided[] = {"SYMMETRY",
                              "PERPENDICULARITY",
                              "ANGULARITY",
                              "CONCENTRICITY",
                              "COAXIALITY",
                              "CYLINDRICITY",
                              "PARALLELISM",
                              "POSITION",
                              "TRUE_DIAM_LOCATION",
                              "PROFILE_LINE",
                              "PROFILE_SURFACE",
                              "FLATNESS",
                              "FLATNESS_LOCATION",
                              "TRUE_FLATNESS_LOCATION",
                              "CIRCULARITY",
                              "RUNOUT",
                              "TOTAL_RUNOUT",
                              "CIRCULAR_RUNOUT",
                              "ROUNDNESS",
                              "ROUNDNESS_LOCATION",
                              "TRUE_ROUNDNESS_LOCATION",
                              "STRAIGHTNESS",
                              "STRAIGHTNESS_LOCATION",
                              "TRUE_STRAIGHTNESS_LOCATION"};
    EXPECT_EQ(std::size(oneSided), 24u);
    for (const char* t : oneSided) EXPECT_TRUE(IsOneSidedType(t)) << t;
    for (const char* t : {"PROFILE", "X_LOCATION", "SIZE", "flatness", "TRUE_X_LOCATION"})
        EXPECT_FALSE(IsOneSidedType(t)) << t;
}

TEST(CleanCommentLine, ReplacesLineBreaksAndCutsTo255) {
    struct Case {
        QString in;
        QString out;
    };
    const QString long255(255, QLatin1Char('a'));
    QString long300 = QString(100, 'b') + "\r\n" + QString(198, 'c');
    QString long300Cleaned = (QString(100, 'b') + "  " + QString(198, 'c')).left(255);
    const Case cases[] = {
        {"", ""},
        {"\r\n", "  "},
        {"a\rb\nc", "a b c"},
        {"  kept  ", "  kept  "},
        {long255, long255},
        {long255 + "z", long255},
        {long300, long300Cleaned},
        // A character of two UTF-16 units across the cut is dropped whole, not halved into a
        // unit that is no character; one that ends at the cut stays.
        {QString(254, 'a') + QString::fromUtf8("\xF0\x9D\x84\x9E") + "z", QString(254, 'a')},
        {QString(253, 'a') + QString::fromUtf8("\xF0\x9D\x84\x9E") + "z",
         QString(253, 'a') + QString::fromUtf8("\xF0\x9D\x84\x9E")},
    };
    for (const Case& c : cases) {
        QString arg = c.in;
        EXPECT_EQ(CleanCommentLine(arg), c.out);
        EXPECT_EQ(arg, c.out);  // the argument holds the cleaned text too
    }
}

class TypeNameOfHostCommand : public acqtest::AcquisitionFixture {};

TEST_F(TypeNameOfHostCommand, ReadsTypeCodeAndSymbolField) {
    ASSERT_TRUE(attach(R"({"commands": [
        {"type": 1303, "id": "G1", "fields": {"1066/1": 7}},
        {"type": 1302, "id": "G2", "fields": {"1066/1": 16}},
        {"type": 2121, "id": "GAGE"}]})"));
    QStringList names;
    automation::Enumerator e = TvxObjekte.TvxCommands.enumerate();
    for (automation::Object c; e.next(&c);) {
        TvxObjekte.TvxCmd = c;
        names << GetDimensionTypeName();
    }
    EXPECT_EQ(names, QStringList({"POSITION", "UNKNOWN DIMENSION TYPE", "DISTANCE_GAGE"}));
}

}  // namespace
