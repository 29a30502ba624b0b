/*
 * Turns a characteristic's type into the symbol-font text for a report's symbol cell, by one of
 * two paths. Normally the type name is looked up directly. After a K-field import, the name is
 * first turned back into the K2009 code the import gave it, and that code is then looked up. Each
 * table is built once, on first use, into a function-local static, and later calls only read it.
 */
#include "excelreport/GdtSymbols.h"

#include <QHash>
#include <QStringList>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/ImportStavra.h"

namespace excelreport {
namespace {

// This position symbol is shared by the many location names and codes, and is also the fallback
// for any code the code table lacks.
const QString kPosition = QStringLiteral("\"");

QHash<QString, QString> byTypeName() {
    const QList<std::pair<QString, QStringList>> rows{
        {kPosition,
         {"X_LOCATION",       "Y_LOCATION",       "Z_LOCATION",       "H_LOCATION",
          "L_LOCATION",       "PA_LOCATION",      "PD_LOCATION",      "PR_LOCATION",
          "R_LOCATION",       "RS_LOCATION",      "RT_LOCATION",      "S_LOCATION",
          "T_LOCATION",       "V_LOCATION",       "TRUE_DD_LOCATION", "TRUE_LD_LOCATION",
          "TRUE_LF_LOCATION", "TRUE_PA_LOCATION", "TRUE_PR_LOCATION", "TRUE_WD_LOCATION",
          "TRUE_WF_LOCATION", "TRUE_X_LOCATION",  "TRUE_Y_LOCATION",  "TRUE_Z_LOCATION"}},
        {"2D $", {"2D_ANGLE"}},
        {"2D #", {"2D_DISTANCE"}},
        {"3D $", {"3D_ANGLE"}},
        {"3D #", {"3D_DISTANCE"}},
        {"a", {"ANGULARITY"}},
        {"b", {"PERPENDICULARITY"}},
        {"c", {"FLATNESS", "FLATNESS_LOCATION", "TRUE_FLATNESS_LOCATION"}},
        {"d", {"PROFILE_SURFACE", "PROFILE"}},
        {"e", {"TRUE_ROUNDNESS_LOCATION", "ROUNDNESS", "ROUNDNESS_LOCATION", "CIRCULARITY"}},
        {"f", {"PARALLELISM"}},
        {"g", {"CYLINDRICITY"}},
        {"h", {"RUNOUT", "CIRCULAR_RUNOUT"}},
        {"i", {"SYMMETRY"}},
        {"j", {"TRUE_DIAM_LOCATION"}},
        {"k", {"PROFILE_LINE"}},
        {"n",
         {"TRUE_D1_LOCATION", "TRUE_D2_LOCATION", "TRUE_D3_LOCATION", "TRUE_DF_LOCATION",
          "D_LOCATION"}},
        {"r", {"CONCENTRICITY"}},
        {"t", {"TOTAL_RUNOUT"}},
        {"u", {"STRAIGHTNESS", "STRAIGHTNESS_LOCATION", "TRUE_STRAIGHTNESS_LOCATION"}},
        {"$", {"A_LOCATION"}},
        {"&", {"KEYIN"}},
        {"T",
         {"READ_TEMPERATURE", "X_TEMPERATURE", "Y_TEMPERATURE", "Z_TEMPERATURE",
          "PART_TEMPERATURE"}},
        {"%", {"COAXIALITY"}},
        {"x", {"THICKNESS_GAGE"}},
        {"#", {"DISTANCE_GAGE"}},
        {"S", {"SIZE"}},
    };
    QHash<QString, QString> table;
    // Inverts the rows into name to symbol; QHash::insert replaces, so a name listed under two
    // symbols would keep the later row's symbol.
    for (const auto& [symbol, names] : rows)
        for (const QString& name : names) table.insert(name, symbol);
    return table;
}

QHash<QString, QString> byK2009Code() {
    return {{"100", "u"},       {"101", "c"},       {"102", "e"},       {"103", "g"},
            {"104", "k"},       {"105", "d"},       {"106", "a"},       {"107", "b"},
            {"108", "f"},       {"109", "j"},       {"110", "r"},       {"111", "i"},
            {"112", "h"},       {"113", "h"},       {"117", kPosition}, {"120", kPosition},
            {"121", kPosition}, {"122", kPosition}, {"200", "#"},       {"201", kPosition},
            {"202", kPosition}, {"203", "$"},       {"206", "$"},       {"230", "x"},
            {"250", "T"},       {"663", "%"}};
}

}  // namespace

QString GDTSymbolOfTypeName(const QString& typeName) {
    // The static local is initialised once, on the first call, so building the table costs nothing
    // afterwards.
    static const QHash<QString, QString> table = byTypeName();
    return table.value(typeName);
}

QString GDTSymbolOfK2009Code(const QString& code) {
    static const QHash<QString, QString> table = byK2009Code();
    // Unlike the name lookup, a miss here yields the position symbol rather than "".
    return table.value(code, kPosition);
}

QString K2009CodeOfTypeName(const QString& typeName) {
    // The import's own code table read backwards; where two codes share a name (250 and 251
    // both give TEMPERATURE) the lower one stands for both.
    static const QHash<QString, QString> codes = [] {
        QHash<QString, QString> table;
        // Counting down makes the lower code insert last, and insert replaces, so 250 overwrites
        // 251 for their shared name.
        for (int code = 999; code >= 0; --code) {
            const QString text = QString::number(code);
            const QString name = acquisition::GetK2009TypeName(QStringLiteral("K2009 ") + text);
            // An empty name means the import assigns no type to that code, so it is skipped.
            if (!name.isEmpty()) table.insert(name, text);
        }
        return table;
    }();
    return codes.value(typeName);
}

QString GetGDTSymbol(const QString& typ) {
    // A name no import produced gives code "", which is absent from the code table and so still
    // shows the position symbol.
    if (acquisition::blnImportModus) return GDTSymbolOfK2009Code(K2009CodeOfTypeName(typ));
    return GDTSymbolOfTypeName(typ);
}

}  // namespace excelreport
