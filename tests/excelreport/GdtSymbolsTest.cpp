#include <gtest/gtest.h>

#include "acquisition/CharacteristicTable.h"
#include "excelreport/GdtSymbols.h"

namespace {

struct ImportModeGuard {
    explicit ImportModeGuard(bool on) { acquisition::blnImportModus = on; }
    ~ImportModeGuard() { acquisition::blnImportModus = false; }
};

TEST(GdtSymbols, ByTypeName) {
    const std::pair<QString, QString> cases[] = {
        {"FLATNESS", "c"},
        {"flatness", ""},
        {"TRUE_X_LOCATION", "\""},
        {"2D_ANGLE", "2D $"},
        {"3D_DISTANCE", "3D #"},
        {"TOTAL_RUNOUT", "t"},
        {"D_LOCATION", "n"},
        {"PROFILE", "d"},
        {"CIRCULARITY", "e"},
        {"A_LOCATION", "$"},
        {"KEYIN", "&"},
        {"PART_TEMPERATURE", "T"},
        {"COAXIALITY", "%"},
        {"THICKNESS_GAGE", "x"},
        {"DISTANCE_GAGE", "#"},
        {"SIZE", "S"},
        {"TRUE_DIAM_LOCATION", "j"},
        {"NO_SUCH_TYPE", ""},
        {"", ""},
    };
    ImportModeGuard mode(false);
    for (const auto& [name, symbol] : cases) {
        EXPECT_EQ(excelreport::GDTSymbolOfTypeName(name), symbol) << qPrintable(name);
        EXPECT_EQ(excelreport::GetGDTSymbol(name), symbol) << qPrintable(name);
    }
    EXPECT_EQ(excelreport::GetGDTSymbol("2D_ANGLE").size(), 4);
}

TEST(GdtSymbols, ByK2009Code) {
    const std::pair<QString, QString> cases[] = {
        {"100", "u"},  {"101", "c"}, {"109", "j"},  {"112", "h"}, {"113", "h"},
        {"117", "\""}, {"200", "#"}, {"202", "\""}, {"203", "$"}, {"230", "x"},
        {"250", "T"},  {"663", "%"}, {"999", "\""}, {"", "\""},
    };
    for (const auto& [code, symbol] : cases)
        EXPECT_EQ(excelreport::GDTSymbolOfK2009Code(code), symbol) << qPrintable(code);
}

TEST(GdtSymbols, ImportModeLooksUpTheCodeBehindTheTypeName) {
    ImportModeGuard mode(true);
    // The import turned the codes into these names; the two tables differ on them.
    EXPECT_EQ(excelreport::GetGDTSymbol("TOTAL_RUNOUT"), "h");
    EXPECT_EQ(excelreport::GetGDTSymbol("D_LOCATION"), "\"");
    EXPECT_EQ(excelreport::GetGDTSymbol("FLATNESS"), "c");
    EXPECT_EQ(excelreport::GetGDTSymbol("TEMPERATURE"), "T");
    EXPECT_EQ(excelreport::GetGDTSymbol(""), "\"");  // a code the import did not know
    EXPECT_EQ(excelreport::K2009CodeOfTypeName("CIRCULARITY"), "102");
}

}  // namespace
