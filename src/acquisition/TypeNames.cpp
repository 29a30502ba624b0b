#include "acquisition/TypeNames.h"

#include <QHash>
#include <QSet>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"

namespace acquisition {

namespace {

using namespace host;

const QHash<qint32, QString>& dimensionNames() {
    static const QHash<qint32, QString> names{
        {404, "READ_TEMPERATURE"},
        {405, "X_TEMPERATURE"},
        {406, "Y_TEMPERATURE"},
        {407, "Z_TEMPERATURE"},
        {408, "PART_TEMPERATURE"},
        {1002, "X_LOCATION"},
        {1003, "Y_LOCATION"},
        {1004, "Z_LOCATION"},
        {1005, "D_LOCATION"},
        {1006, "R_LOCATION"},
        {1007, "A_LOCATION"},
        {1008, "T_LOCATION"},
        {1009, "PR_LOCATION"},
        {1010, "PA_LOCATION"},
        {1011, "V_LOCATION"},
        {1012, "L_LOCATION"},
        {1013, "PD_LOCATION"},
        {1014, "RT_LOCATION"},
        {1015, "S_LOCATION"},
        {1016, "RS_LOCATION"},
        {1017, "H_LOCATION"},
        {1018, "FLATNESS_LOCATION"},
        {1019, "ROUNDNESS_LOCATION"},
        {1020, "STRAIGHTNESS_LOCATION"},
        {1100, "STRAIGHTNESS"},
        {1101, "CIRCULARITY"},
        {1102, "FLATNESS"},
        {1103, "PERPENDICULARITY"},
        {1104, "PARALLELISM"},
        {1105, "PROFILE"},
        {1106, "3D_DISTANCE"},
        {1107, "2D_DISTANCE"},
        {1108, "3D_ANGLE"},
        {1109, "2D_ANGLE"},
        {1110, "RUNOUT"},
        {1111, "CONCENTRICITY"},
        {1112, "ANGULARITY"},
        {1113, "KEYIN"},
        {1114, "COAXIALITY"},
        {1115, "SYMMETRY"},
        {1116, "CYLINDRICITY"},
        {1117, "CIRCULAR_RUNOUT"},
        {1118, "PROFILE_LINE"},
        {1120, "START_ROUGHNESS"},
        {1121, "ROUGHNESS"},
        {1202, "TRUE_X_LOCATION"},
        {1203, "TRUE_Y_LOCATION"},
        {1204, "TRUE_Z_LOCATION"},
        {1205, "TRUE_DD_LOCATION"},
        {1206, "TRUE_DF_LOCATION"},
        {1207, "TRUE_PR_LOCATION"},
        {1208, "TRUE_PA_LOCATION"},
        {1209, "TRUE_DIAM_LOCATION"},
        {1210, "TRUE_LD_LOCATION"},
        {1211, "TRUE_WD_LOCATION"},
        {1212, "TRUE_LF_LOCATION"},
        {1213, "TRUE_WF_LOCATION"},
        {1214, "TRUE_D1_LOCATION"},
        {1215, "TRUE_D2_LOCATION"},
        {1216, "TRUE_D3_LOCATION"},
        {1217, "TRUE_FLATNESS_LOCATION"},
        {1218, "TRUE_ROUNDNESS_LOCATION"},
        {1219, "TRUE_STRAIGHTNESS_LOCATION"},
        {1220, "TRUE_LOCATION"},
        {2117, "DISTANCE_GAGE"},
        {2119, "THICKNESS_GAGE"},
        {2121, "DISTANCE_GAGE"},
    };
    return names;
}

QString lookUp(const QHash<qint32, QString>& table, qint32 key) {
    const auto it = table.constFind(key);
    return it == table.constEnd() ? UnknownDimensionType : *it;
}

bool isGeoTolCode(qint32 code) { return code == 1302 || code == 1303; }

}  // namespace

QString GeoTolSymbolTypeName(qint32 symbol) {
    static const QHash<qint32, QString> names{
        {2, "CIRCULARITY"},      {3, "CYLINDRICITY"},    {4, "PERPENDICULARITY"},
        {5, "PARALLELISM"},      {6, "ANGULARITY"},      {7, "POSITION"},
        {8, "PROFILE_LINE"},     {9, "PROFILE_SURFACE"}, {10, "TOTAL_RUNOUT"},
        {11, "CIRCULAR_RUNOUT"}, {12, "FLATNESS"},       {13, "STRAIGHTNESS"},
        {14, "CONCENTRICITY"},   {15, "SYMMETRY"},
    };
    return lookUp(names, symbol);
}

QString DimensionTypeName(qint32 typeCode, qint32 toleranceSymbol) {
    if (isGeoTolCode(typeCode)) return GeoTolSymbolTypeName(toleranceSymbol);
    return lookUp(dimensionNames(), typeCode);
}

QString GetDimensionTypeName() {
    const automation::Object& cmd = TvxObjekte.TvxCmd;
    const qint32 code = cmd.get(command::Type).toInt32();
    if (!isGeoTolCode(code)) return DimensionTypeName(code);
    return DimensionTypeName(
        code, cmd.call(command::FieldInteger, {field::ToleranceSymbol, qint32(1)}).toInt32());
}

QString TruePositionTypeName(const QString& axis) {
    static const QSet<QString> axes{"X",  "Y",  "Z",  "PR", "PA", "LF", "LD",
                                    "DD", "DF", "WD", "WF", "D1", "D2", "D3"};
    if (axes.contains(axis)) return QStringLiteral("TRUE_") + axis + QStringLiteral("_LOCATION");
    if (axis == QLatin1String("RN")) return QStringLiteral("TRUE_ROUNDNESS_LOCATION");
    return UnknownDimensionType;
}

QString GetTruePositionTypeName() {
    return TruePositionTypeName(Merkmale[AnzahlDerMerkmale()].Achse);
}

QString GetFcfSymbolTypeName(qint16 symbol) {
    switch (symbol) {
        case 2:
            return QStringLiteral("TRUE_DIAM_LOCATION");
        case 5:
            return QStringLiteral("CONCENTRICITY");
        case 6:
            return QStringLiteral("COAXIALITY");
        case 7:
        case 8:
            return QStringLiteral("ROUNDNESS");
        case 9:
            return QStringLiteral("STRAIGHTNESS");
        case 10:
            return QStringLiteral("FLATNESS");
        case 11:
            return QStringLiteral("PERPENDICULARITY");
        case 12:
            return QStringLiteral("PARALLELISM");
        case 13:
        case 14:
            return QStringLiteral("RUNOUT");
        case 15:
        case 16:
            return QStringLiteral("PROFILE");
        case 17:
            return QStringLiteral("ANGULARITY");
        case 18:
            return QStringLiteral("SYMMETRY");
        case 19:
            return QStringLiteral("KEYIN");
        default:
            return UnknownDimensionType;
    }
}

bool IsNeverCriticalType(const QString& typ) {
    if (typ.isEmpty()) return false;  // most records of an import: no lookup
    static const QSet<QString> names{"TRUE_X_LOCATION", "TRUE_Y_LOCATION", "TRUE_Z_LOCATION",
                                     "TRUE_PA_LOCATION", "TRUE_PR_LOCATION"};
    return names.contains(typ);
}

bool IsOneSidedType(const QString& typ) {
    if (typ.isEmpty()) return false;
    static const QSet<QString> names{"SYMMETRY",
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
    return names.contains(typ);
}

QString OutputClassFromDimensionCode(qint32 code) {
    switch (code) {
        case 0:
            return AusgabeStatistik;
        case 1:
            return AusgabeProtokoll;
        case 2:
            return AusgabeBeide;
        case 3:
            return AusgabeKeine;
        default:
            return AusgabeUnknown;
    }
}

QString OutputClassFromFieldCode(qint32 code) {
    return code >= 1 && code <= 4 ? OutputClassFromDimensionCode(code - 1) : AusgabeUnknown;
}

QString CleanCommentLine(QString& line) {
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line.size() > MaxCommentLineLength) {
        // A character of two units that the cut would halve goes whole: half of it is no
        // character, and every output would show it as a stray "?".
        const bool halves = line.at(MaxCommentLineLength - 1).isHighSurrogate() &&
                            line.at(MaxCommentLineLength).isLowSurrogate();
        line.truncate(halves ? MaxCommentLineLength - 1 : MaxCommentLineLength);
    }
    return line;
}

}  // namespace acquisition
