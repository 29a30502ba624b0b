#include "acquisition/GeoTolReader.h"

#include <exception>

#include "acquisition/DimensionRecords.h"
#include "acquisition/FcfReader.h"
#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"
#include "acquisition/ReaderSettings.h"
#include "acquisition/ReaderSupport.h"
#include "acquisition/TypeNames.h"
#include "automation/Object.h"
#include "core/AdvFunctions.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"

namespace acquisition {

namespace {

using namespace host;

using automation::Object;
using automation::Variant;

const QString kModule = QStringLiteral("mdl_GeoTol");
const QString kSize = QStringLiteral("SIZE");
const QString kTextMember = QStringLiteral("gettextex");
const QString kTrueDiam = QStringLiteral("TRUE_DIAM_LOCATION");

const Object& cmd() { return TvxObjekte.TvxCmd; }

QString hostText(qint32 field, qint32 index, const QString& qualifier) {
    return cmd().callByName(kTextMember, {field, index, qualifier}).toText();
}

// A CheckValue or GetToleranceValue result as a number; "" is 0.
double number(const QString& checked) {
    return checked.isEmpty() ? 0.0 : platform::toDouble(checked);
}

QString segmentQualifier(qint32 segment) {
    return QStringLiteral("SEG=") + QString::number(segment);
}

// ".NAME" of a feature name without its blanks and dots; "" for an empty name.
QString featureSuffix(const QString& name) {
    return GeoExten(name, {QStringLiteral(" "), QStringLiteral("."), QString()});
}

// The host writes "__" for a bonus type that is not set.
QString bonusType(const QString& raw) { return raw == QLatin1String("__") ? QString() : raw; }

bool equalsInteger(const Variant& v, int n) {
    return !v.isEmpty() && v.isNumeric() && v.toDouble() == n;
}

bool isAxisWithoutTolerance(const QString& axis) {
    static const QStringList axes{"X", "Y", "Z", "PR", "PA"};
    return axes.contains(axis);
}

// Reads the rows of one command. `line` tells the error report where a failure happened.
class RowReader {
  public:
    RowReader(const FCFParameter& counts)
        : features_(counts.AnzElemente), segments_(counts.AnzSegmente) {}

    int line = 10;
    PendingRecord record;

    void sizeRows();
    void datumSizeRows();
    void segmentRows();
    void positionRows();
    void axisRows();
    void profileRows();

  private:
    Merkmal& begin() {
        Merkmal& m = record.begin(cmd());
        m.ID = cmd().get(command::Id).toText();
        return m;
    }
    // The fields every row ends with, then the row is complete.
    void finish(Merkmal& m) {
        const Object& dim = TvxObjekte.TvxDimension;
        m.Einheit = GetUnitText(dim.get(dimension::Unit).toInt16());
        m.Ausgabe = GetOutputTypeText(dim.get(dimension::Output).toInt16());
        m.Markierung = cmd().get(command::Marked).toBool();
        m.Bezugslaenge = number(CheckValue(dim.get(dimension::DatumLength).toText(), 0));
        record.finish();
    }
    double value(qint32 field, qint32 index, const QString& qualifier) {
        return number(CheckValue(hostText(field, index, qualifier), 0));
    }
    double lower(qint32 field, qint32 index, const QString& qualifier) {
        return number(GetToleranceValue(field, index, qualifier));
    }
    void readDatums(Merkmal& m, const QString& q) {
        m.Bezug1 = hostText(field::ToleranceDatums, 1, q);
        m.Bezug2 = hostText(field::ToleranceDatums, 2, q);
        m.Bezug3 = hostText(field::ToleranceDatums, 3, q);
    }
    // The position tolerance of feature `e`; the minus tolerance keeps the sign it comes with.
    void readPositionTolerances(Merkmal& m, qint32 e, const QString& q) {
        m.UTol = value(field::PositionMinusTol, e, q);
        m.OTol = value(field::PositionPlusTol, e, q);
        m.ATol = value(field::PositionOutOfTol, e, q);
        m.Bonus = value(field::PositionBonus, e, q);
    }
    void readLimits(Merkmal& m, qint32 e, const QString& q) {
        m.Min = value(field::Min, e, q);
        m.Max = value(field::Max, e, q);
    }
    void sizeRow(qint32 row, bool twoRowsPerFeature);

    qint16 features_;
    qint16 segments_;
};

void RowReader::sizeRow(qint32 r, bool twoRowsPerFeature) {
    Merkmal& m = begin();
    m.Typ = QStringLiteral("TRUE_DF_LOCATION");
    m.Element1 = hostText(field::SizeFeature, r, kSize);
    m.Messwert = value(field::Measured, r, kSize);
    m.Nennwert = value(field::SizeNominal, r, kSize);
    m.Abweichung = value(field::Deviation, r, kSize);
    m.UTol = lower(field::ZoneMinusTol, r, kSize);
    m.OTol = value(field::ZonePlusTol, r, kSize);
    m.ATol = value(field::OutOfTol, r, kSize);
    m.Achse = QStringLiteral("DF");
    if (features_ > 1 || twoRowsPerFeature) m.Achse += featureSuffix(m.Element1);
    finish(m);
}

void RowReader::sizeRows() {
    // A name in row 0 means two rows per feature.
    const bool twoRows = !hostText(field::SizeFeature, 0, kSize).isEmpty();
    qint32 shift = 0;
    for (qint32 i = 1; i <= features_; ++i) {
        sizeRow(i + shift, twoRows);
        if (twoRows) {
            ++shift;
            sizeRow(i + shift, twoRows);
        }
    }
}

void RowReader::datumSizeRows() {
    qint32 rows = 0;
    while (!hostText(field::DatumSizeFeature, rows + 1, kSize).isEmpty()) {
        if (rows == 32767) throw platform::runtimeError(platform::err::Overflow);
        ++rows;
    }
    for (qint32 j = 1; j <= rows; ++j) {
        Merkmal& m = begin();
        m.Element1 = hostText(field::DatumSizeFeature, j, kSize);
        m.Messwert = value(field::DatumSizeMeasured, j, kSize);
        m.Nennwert = value(field::DatumSizeNominal, j, kSize);
        m.Abweichung = value(field::DatumSizeDeviation, j, kSize);
        m.UTol = lower(field::DatumSizeMinusTol, j, kSize);
        m.OTol = value(field::DatumSizePlusTol, j, kSize);
        m.ATol = value(field::DatumSizeOutOfTol, j, kSize);
        m.Achse = QStringLiteral("D") + QString::number(j);
        m.Typ = GetAxisTypeName(m.Achse);
        finish(m);
    }
}

void RowReader::segmentRows() {
    for (qint32 s = 1; s <= segments_; ++s) {
        const QString q = segmentQualifier(s);
        for (qint32 e = 1; e <= features_; ++e) {
            Merkmal& m = begin();
            m.Element1 = hostText(field::Feature, e, q);
            readDatums(m, q);
            m.Nennwert = value(field::Nominal, e, q);
            m.Messwert = value(field::Measured, e, q);
            m.Abweichung = value(field::Deviation, e, q);
            m.UTol = lower(field::ZoneMinusTol, e, q);
            m.OTol = value(field::ZonePlusTol, e, q);
            m.ATol = value(field::OutOfTol, e, q);
            m.Bonus = value(field::Bonus, e, q);
            readLimits(m, e, q);
            m.BonusTyp = hostText(field::BonusType, 1, q);
            const QString axes = hostText(field::PositionAxes, e, q);
            const QStringList lines = axes.split(QLatin1Char('\n'));
            if (axes.isEmpty() || lines.size() < 2) {
                m.Achse = QStringLiteral("M");
                m.Typ = GetDimensionTypeName();
            } else {
                m.Achse = lines.last();
                m.Typ = GetAxisTypeName(m.Achse);
            }
            if (features_ != 1) m.Achse += featureSuffix(m.Element1);
            if (segments_ != 1) m.Achse += QLatin1Char('.') + QString::number(s);
            m.BonusTyp = bonusType(m.BonusTyp);
            finish(m);
        }
    }
}

void RowReader::positionRows() {
    for (qint32 s = 1; s <= segments_; ++s) {
        const QString q = segmentQualifier(s);
        for (qint32 e = 1; e <= features_; ++e) {
            LetzteAchsZeile = 0;
            Merkmal& m = begin();
            m.Element1 = GetFeatID(e, s);
            readDatums(m, q);
            m.Achse = QStringLiteral("TP") + featureSuffix(m.Element1);
            if (segments_ != 1) m.Achse += QLatin1Char('.') + QString::number(s);
            m.Typ = kTrueDiam;
            m.BonusTyp = bonusType(hostText(field::BonusType, 1, q));
            m.Nennwert = value(field::PositionNominal, e, q);
            m.Messwert = value(field::PositionMeasured, e, q);
            m.Abweichung = value(field::PositionDeviation, e, q);
            readPositionTolerances(m, e, q);
            readLimits(m, e, q);
            finish(m);
        }
    }
}

void RowReader::axisRows() {
    for (qint32 s = 1; s <= segments_; ++s) {
        const QString q = segmentQualifier(s);
        for (qint32 e = 1; e <= features_; ++e) {
            const QString axes = hostText(field::PositionAxes, e, q);
            const QStringList lines =
                axes.isEmpty() ? QStringList() : axes.split(QLatin1Char('\n'));
            LetzteAchsZeile = platform::toInt16(double(lines.size() - 1));
            for (qint32 k = 0; k <= LetzteAchsZeile; ++k) {
                Merkmal& m = begin();
                m.Element1 = GetFeatID(e, s);
                m.Achse = lines.at(k);
                m.Messwert = number(CheckValue(hostText(field::PositionMeasured, e, q), k));
                m.Nennwert = number(CheckValue(hostText(field::PositionNominal, e, q), k));
                m.Abweichung = number(CheckValue(hostText(field::PositionDeviation, e, q), k));
                m.Typ = GetAxisTypeName(m.Achse);
                if (isAxisWithoutTolerance(m.Achse)) {
                    m.UTol = m.OTol = m.ATol = m.Bonus = 0.0;
                } else if (m.Achse == QLatin1String("TP")) {
                    readPositionTolerances(m, e, q);
                    readDatums(m, q);
                    m.BonusTyp = bonusType(hostText(field::BonusType, 1, q));
                }
                if (features_ > 1) m.Achse += featureSuffix(m.Element1);
                if (segments_ > 1) m.Achse += QLatin1Char('.') + QString::number(s);
                readLimits(m, e, q);
                finish(m);
            }
        }
    }
}

void RowReader::profileRows() {
    for (qint32 s = 1; s <= segments_; ++s) {
        const QString q = segmentQualifier(s);
        for (qint32 e = 1; e <= features_; ++e) {
            Merkmal& m = begin();
            m.Typ = GetDimensionTypeName();
            m.Element1 = hostText(field::Feature, e, q);
            readDatums(m, q);
            m.Achse =
                segments_ == 1 ? QStringLiteral("M") : QStringLiteral("M.") + QString::number(s);
            if (features_ != 1) m.Achse += QLatin1Char('.') + QString::number(e);
            m.Nennwert = value(field::Nominal, e, q);
            m.Messwert = value(field::Measured, e, q);
            m.OTol = value(field::ZonePlusTol, e, q);
            m.ATol = value(field::OutOfTol, e, q);
            readLimits(m, e, q);
            finish(m);
        }
    }
}

void reportRowFailure(const std::exception& error, int line) {
    long number = 0;
    QString description;
    ErrorNumberAndText(error, number, description);
    // The host gone or out of time: the report goes out without the ID.
    const QString id = UnreadCommandId(cmd(), error, QString());
    platform::MessageBoxes::show(
        QStringLiteral("Error %1 (%2), <ID=%3> in procedure getGeoTolValues, line %4.")
            .arg(QString::number(number), description, id, QString::number(line)),
        platform::mb::OKOnly);
    core::writeDebugFile(QStringLiteral("%1 (%2)").arg(number).arg(description), kModule,
                         QStringLiteral("getGeoTolValues"), line);
}

}  // namespace

bool GeoTolWithAxes(bool merrinRegel, qint16 useNeueEinstellung, bool ausgabeMitAchsen) {
    return !merrinRegel && useNeueEinstellung != 0 && (useNeueEinstellung != 1 || ausgabeMitAchsen);
}

GeoTolRows GeoTolRowsFor(qint32 symbol, bool withAxes) {
    GeoTolRows rows;
    if (symbol == 7) {
        rows.blnGroesse = rows.blnBezugsGroesse = rows.blnPositionMitAchsen = withAxes;
        rows.blnPositionOhneAchsen = !withAxes;
    } else if (symbol == 8 || symbol == 9) {
        rows.blnBezugsGroesse = withAxes;
        rows.blnProfil = true;
    } else if ((symbol >= 2 && symbol <= 6) || (symbol >= 10 && symbol <= 15)) {
        rows.blnGroesse = rows.blnBezugsGroesse = withAxes;
        rows.blnSegmente = true;
    }
    return rows;
}

void getGeoTolValues(const GeoTolRows& rows) {
    FCFParameterAktuell = GEOTOLParameterLesen();
    RowReader reader(FCFParameterAktuell);
    try {
        reader.line = 20;
        if (rows.blnGroesse &&
            equalsInteger(cmd().callByName(QStringLiteral("GetFieldValueEx"),
                                           {field::SizeRowsPresent, qint32(1), kSize}),
                          1))
            reader.sizeRows();
        reader.line = 30;
        if (rows.blnBezugsGroesse &&
            equalsInteger(
                cmd().callByName(QStringLiteral("GetToggleValueEx"),
                                 {field::DatumSizeToggle, qint32(0), QStringLiteral("DATUMSIZE")}),
                2))
            reader.datumSizeRows();
        reader.line = 40;
        if (rows.blnSegmente) reader.segmentRows();
        reader.line = 50;
        if (rows.blnPositionOhneAchsen) reader.positionRows();
        reader.line = 60;
        if (rows.blnPositionMitAchsen) reader.axisRows();
        reader.line = 70;
        if (rows.blnProfil) reader.profileRows();
    } catch (const std::exception& e) {
        reader.record.discard();
        NoteUnreadCommand(cmd(), e);
        reportRowFailure(e, reader.line);
    }
}

void ReadGeoTol() {
    const Object& command = cmd();
    LetzteAchsZeile = 0;
    TvxObjekte.TvxDimension = command.getObject(command::Dimension);
    const bool withAxes = GeoTolWithAxes(settings::MerrinRegel(), settings::intUseNeueEinstellung(),
                                         settings::blnAusgabeMitAchsen());
    const qint32 symbol =
        command.call(command::FieldInteger, {field::ToleranceSymbol, qint32(1)}).toInt32();
    const GeoTolRows rows = GeoTolRowsFor(symbol, withAxes);
    if (rows.any()) getGeoTolValues(rows);
    Zustand.MerkmalNrImBefehl = 0;
    Zustand.blnKommentarDavor = false;
}

QString GetUnitText(qint16 code) {
    const qint32 type = cmd().get(command::Type).toInt32();
    const bool angle = type == 1108 || type == 1109;
    switch (code) {
        case 0:
            return angle ? EinheitGrad : EinheitInch;
        case 1:
            return angle ? EinheitGrad : EinheitMM;
        default:
            return QString();
    }
}

QString GetOutputTypeText(qint16 code) { return OutputClassFromDimensionCode(code); }

QString GetAxisTypeName(const QString& axis) {
    static const QStringList named{"X", "Y", "Z", "PR", "PA", "D1", "D2", "D3"};
    if (named.contains(axis)) return QStringLiteral("TRUE_") + axis + QStringLiteral("_LOCATION");
    if (axis == QLatin1String("D") || axis == QLatin1String("TP")) return kTrueDiam;
    return UnknownDimensionType;
}

bool IsNumericValue(const QString& text) {
    // A number too large for a double is listed like any text that is no number.
    try {
        return HostTextIsNumber(text);
    } catch (const std::exception&) {
        return false;
    }
}

QString CheckValue(const QString& text, int lineIndex) {
    bool emptyLine = false;
    try {
        if (text.isEmpty()) return platform::formatFiveDecimals(0.0);
        const QStringList lines = text.split(QLatin1Char('\n'));
        QString chosen;
        if (lines.size() == 1) {
            if (!IsNumericValue(text)) {
                blnNichtNumerisch = true;
                Merkmal& newest = Merkmale[AnzahlDerMerkmale()];
                if (NichtNumerischID != newest.ID && text != newest.Warnung) {
                    newest.Warnung = text;
                    NichtNumerischID = newest.ID;
                }
                return platform::formatFiveDecimals(0.0);
            }
            chosen = text;
        } else {
            if (LetzteAchsZeile >= 1) {
                if (lineIndex < 0 || lineIndex >= lines.size())
                    throw platform::runtimeError(platform::err::SubscriptOutOfRange);
                chosen = lines.at(lineIndex);
            } else {
                chosen = lines.last();
            }
            if (!IsNumericValue(chosen)) chosen = lines.last();
            emptyLine = chosen.isEmpty();
        }
        // Rounded in every locale; a chosen line that is no number goes on as it is.
        if (!emptyLine)
            return IsNumericValue(chosen) ? platform::formatFiveDecimals(HostTextValue(chosen))
                                          : chosen;
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("CheckValue"), 0, core::ErrorBox::LogOnly);
        return QString();
    }
    // An empty line converts to no number, like any other line that is none; returned as "",
    // it would pass for the 0 of a trapped error, and a value the host left out would be
    // stored as a measured 0.
    throw platform::runtimeError(platform::err::TypeMismatch);
}

QString GetToleranceValue(qint32 field, qint32 index, const QString& qualifier) {
    switch (ReadSignConvention()) {
        case SignConvention::Signed:
            return CheckValue(hostText(field, index, qualifier), 0);
        case SignConvention::Amounts:
            return platform::formatFiveDecimals(
                Negated(number(CheckValue(hostText(field, index, qualifier), 0))));
        case SignConvention::Other:
            break;
    }
    return QString();
}

QString GeoExten(const QString& text, const QStringList& list) {
    if (list.isEmpty()) return text;
    QString result = text;
    const QString& replacement = list.last();
    for (qsizetype i = 0; i + 1 < list.size(); ++i) {
        if (!list.at(i).isEmpty()) result.replace(list.at(i), replacement);
    }
    return result.isEmpty() ? result : QStringLiteral(".") + result;
}

QString GetFeatID(qint32 feature, qint32 segment) {
    try {
        const QString names =
            hostText(field::ToleranceFeatureName, feature, segmentQualifier(segment));
        if (names.isEmpty()) return QString();
        for (const QString& name : names.split(QLatin1Char('\n'))) {
            // An empty line has no first character to test.
            if (name.isEmpty()) throw platform::runtimeError(platform::err::InvalidCall);
            if (name.at(0) != QLatin1Char('?')) return name;
        }
        return QString();
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("GetFeatID"), 0, core::ErrorBox::LogOnly);
        return QString();
    }
}

}  // namespace acquisition
