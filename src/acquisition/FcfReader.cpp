#include "acquisition/FcfReader.h"

#include <exception>

#include "acquisition/DimensionRecords.h"
#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"
#include "acquisition/ReaderSettings.h"
#include "acquisition/ReaderSupport.h"
#include "acquisition/TypeNames.h"
#include "core/AdvFunctions.h"
#include "platform/Conversions.h"
#include "platform/RuntimeErrors.h"

namespace acquisition {

namespace {

using namespace host;

using automation::Object;
using automation::Variant;

const QString kModule = QStringLiteral("mdl_MERKMALE_LESEN");

const QString kTrueDiam = QStringLiteral("TRUE_DIAM_LOCATION");
const QString kProfile = QStringLiteral("PROFILE");
const QString kAngularity = QStringLiteral("ANGULARITY");
const QString kParallelism = QStringLiteral("PARALLELISM");
const QString kPerpendicularity = QStringLiteral("PERPENDICULARITY");

const Object& cmd() { return TvxObjekte.TvxCmd; }

Variant value(qint32 field, qint32 index) { return FieldValue(cmd(), field, index); }
QString valueText(qint32 field, qint32 index) { return value(field, index).toText(); }
QString text(qint32 field, qint32 index) { return FieldText(cmd(), field, index); }
qint32 integer(qint32 field, qint32 index) { return FieldInteger(cmd(), field, index); }
// A field text read as a number; a text that is none raises error 13.
double textNumber(qint32 field, qint32 index) { return HostTextValue(text(field, index)); }

// Unit, marking and output class, alike in every record of a frame.
void readFrameClass(Merkmal& m) {
    m.Einheit = FrameUnitText(integer(field::Unit, 1));
    m.Markierung = cmd().get(command::Marked).toBool();
    m.Ausgabe = OutputClassFromFieldCode(integer(field::Output, 1));
}

void readDatumLength(Merkmal& m) {
    const QString length = text(field::DatumLength, 1);
    if (!length.isEmpty()) m.Bezugslaenge = RoundFive(HostTextValue(length));
}

bool hasFeatureBonus(const QString& typ) {
    return typ == kTrueDiam || typ == kProfile || typ == kAngularity;
}

bool hasDatumRecords(const QString& typ) {
    return typ == kTrueDiam || typ == kParallelism || typ == kAngularity ||
           typ == kPerpendicularity || typ == kProfile;
}

void readFeatureRecord(Merkmal& m, qint32 i, const QString& typeName, bool withAxes) {
    m.Typ = typeName;
    m.Element1 = valueText(field::FrameFeatureName, i);
    m.ID = text(field::Id, 0);
    m.Bezug1 = text(field::FrameDatums, 1);
    m.Bezug2 = text(field::FrameDatums, 2);
    m.Bezug3 = text(field::FrameDatums, 3);
    m.Messwert = RoundFive(value(field::FrameMeasured, i));
    m.Nennwert = RoundFive(value(field::FrameNominal, i));
    m.Abweichung = RoundFive(value(field::FrameMeasured, i));
    m.UTol = Negated(RoundFive(value(field::FrameMinusTol, i)));
    m.OTol = RoundFive(value(field::FramePlusTol, i));
    m.ATol = RoundFive(value(field::FrameOutOfTol, i));
    m.Achse = QStringLiteral("M");
    if (withAxes) {
        if (hasFeatureBonus(m.Typ)) {
            m.BonusTyp = valueText(field::BonusType, i);
            m.Bonus = RoundFive(value(field::FrameBonus, i));
        } else {
            m.BonusTyp = QStringLiteral(" ");
            m.Bonus = 0.0;
        }
    }
    m.Min = RoundFive(value(field::FrameLower, i));
    m.Max = RoundFive(value(field::FrameUpper, i));
    readFrameClass(m);
    readDatumLength(m);
}

// Records of the types that name their bonus type keep only "MMC", "LMC" and boolean-like
// texts; every other text becomes one blank.
QString datumBonusType(const QString& raw) {
    if (raw == QLatin1String("MMC") || raw == QLatin1String("LMC") || IsBooleanValue(Variant(raw)))
        return raw;
    return QStringLiteral(" ");
}

bool isTruePositionAxisType(qint32 typeCode) {
    switch (typeCode) {
        case 1205:
        case 1206:
        case 1209:
        case 1214:
        case 1215:
        case 1216:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool IsBooleanValue(const Variant& v) {
    double number = 0.0;
    bool numeric = false;
    if (v.kind() == automation::VariantKind::Text) {
        numeric = automation::parseDouble(v.toText(), &number);
    } else if (v.isNumeric()) {
        numeric = true;
        number = v.toDouble();
    }
    if (numeric) return v.toText() != QLatin1String("0") && (number == -1.0 || number == 0.0);
    if (v.kind() != automation::VariantKind::Text) return false;
    const QString t = v.toText().trimmed();
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
}

qint16 CountEntries(const Object& command, qint32 field, CountRule rule,
                    automation::DispId member) {
    qint16 count = 0;
    for (qint32 k = 1;; ++k) {
        const Variant entry = command.call(member, {field, k});
        const bool stop = rule == CountRule::Text
                              ? entry.toText().isEmpty() || IsBooleanValue(Variant(entry.toText()))
                              : IsBooleanValue(entry);
        if (stop) return count;
        if (count == 32767) throw platform::runtimeError(platform::err::Overflow);
        ++count;
    }
}

bool FrameWithAxes() {
    return settings::intUseNeueEinstellung() == 1 && settings::blnAusgabeMitAchsen();
}

QString FrameUnitText(qint32 code) {
    switch (code) {
        case 1:
            return EinheitInch;
        case 2:
            return EinheitMM;
        default:
            return EinheitUndefined;
    }
}

FCFParameter FCFParameterLesen() {
    int line = 10;
    try {
        const Object& c = cmd();
        FCFParameter p;
        p.AnzElemente = CountEntries(c, field::Feature, CountRule::Text, command::FieldValue);
        line = 20;
        p.AnzFeld690 = CountEntries(c, field::FrameAxes, CountRule::Value, command::FieldValue);
        line = 30;
        p.AnzBezuege = CountEntries(c, field::FrameDatums, CountRule::Text, command::FieldValue);
        line = 40;
        // The block of one feature ends with the same axis as the last block: the distance
        // back to the nearest twin of the last entry is the block length.
        p.ProElement = 1;
        const QString last = valueText(field::FrameAxes, p.AnzFeld690);
        if (p.AnzElemente == 1) {
            p.ProElement = p.AnzFeld690;
        } else {
            for (qint32 k = p.AnzFeld690 - 1; k >= 1; --k) {
                if (valueText(field::FrameAxes, k) == last) {
                    p.ProElement = platform::toInt16(double(p.AnzFeld690 - k));
                    break;
                }
            }
        }
        line = 50;
        if (p.AnzFeld690 == 0) {
            p.AnzGemeinsam = 0;
            p.ProElement = 0;
        } else if (p.AnzElemente == 1) {
            p.AnzGemeinsam = p.AnzFeld690;
        } else {
            p.AnzGemeinsam =
                platform::toInt16(double(p.AnzFeld690) - double(p.ProElement) * p.AnzElemente);
        }
        line = 60;
        p.AnzFeld646 =
            CountEntries(c, field::FrameDatumNominal, CountRule::Value, command::FieldValue);
        return p;
    } catch (const std::exception& e) {
        NoteUnreadCommand(cmd(), e);
        core::ReportError(e, kModule, QStringLiteral("FCFParameterLesen"), line);
        return FCFParameter{};
    }
}

FCFParameter GEOTOLParameterLesen() {
    int line = 10;
    try {
        const Object& c = cmd();
        FCFParameter p;
        p.AnzFeld690 = p.AnzGemeinsam = p.ProElement = p.AnzFeld646 = p.AnzBezuege = -1;
        p.AnzElemente = CountEntries(c, field::Feature, CountRule::Text, command::FieldValue);
        line = 20;
        p.AnzSegmente = CountEntries(c, field::FrameSegments, CountRule::Text, command::FieldText);
        return p;
    } catch (const std::exception& e) {
        NoteUnreadCommand(cmd(), e);
        core::ReportError(e, kModule, QStringLiteral("GEOTOLParameterLesen"), line);
        return FCFParameter{};
    }
}

void FCFReadFeauther() {
    PendingRecord record;
    int line = 10;
    try {
        const Object& c = cmd();
        const QString typeName =
            GetFcfSymbolTypeName(c.call(command::FieldInteger, {field::FrameSymbol, 1}).toInt16());
        const bool withAxes = FrameWithAxes();
        const FCFParameter counts = FCFParameterAktuell;
        // The counters are wider than the counts: a 16-bit one would wrap after a count of
        // 32767 and never leave the loop.
        for (int i = 1; i <= counts.AnzElemente; ++i) {
            line = 20;
            Merkmal& m = record.begin(c);
            readFeatureRecord(m, i, typeName, withAxes);
            record.finish();
            // The axis records of a feature follow its feature record directly.
            line = 30;
            if (withAxes && typeName == kTrueDiam) PositionsAchsenBezuege(static_cast<qint16>(i));
        }
        line = 40;
        if (withAxes && hasDatumRecords(typeName)) {
            for (int j = 1; j <= counts.AnzBezuege; ++j)
                PositionsDurchmesserBezuege(static_cast<qint16>(j), typeName);
        }
    } catch (const std::exception& e) {
        record.discard();
        NoteUnreadCommand(cmd(), e);
        core::ReportError(e, kModule, QStringLiteral("FCFReadFeauther"), line);
    }
}

void PositionsAchsenBezuege(qint16 feature) {
    if (settings::MerrinRegel()) return;
    PendingRecord record;
    int line = 10;
    try {
        const Object& c = cmd();
        const FCFParameter& p = FCFParameterAktuell;
        const int first =
            p.AnzElemente == 1 ? 1 : (feature - 1) * p.ProElement + p.AnzGemeinsam + 1;
        for (int k = first; k <= first + p.ProElement - 1; ++k) {
            line = 20;
            Merkmal& m = record.begin(c);
            m.ID = c.get(command::Id).toText();
            m.Element1 = valueText(field::FrameFeatureName, feature);
            m.Achse = text(field::FrameAxes, k);
            m.Typ = GetTruePositionTypeName();
            line = 30;
            m.Messwert = RoundFive(textNumber(field::FrameAxisMeasured, k));
            m.Nennwert = RoundFive(textNumber(field::FrameAxisNominal, k));
            m.Abweichung = RoundFive(value(field::FrameAxisDeviation, k));
            m.Bonus = RoundFive(value(field::FrameAxisBonus, k));
            line = 40;
            readFrameClass(m);
            readDatumLength(m);
            record.finish();
        }
    } catch (const std::exception& e) {
        record.discard();
        NoteUnreadCommand(cmd(), e);
        core::ReportError(e, kModule, QStringLiteral("PositionsAchsenBezuege"), line);
    }
}

void PositionsDurchmesserBezuege(qint16 datum, const QString& typeName) {
    PendingRecord record;
    int line = 10;
    try {
        const Object& c = cmd();
        const Variant feature = value(field::FrameDatumFeature, datum);
        if (IsBooleanValue(feature)) return;
        line = 20;
        Merkmal& m = record.begin(c);
        m.ID = c.get(command::Id).toText();
        m.Element1 = feature.toText();
        m.Achse = QStringLiteral("D") + QString::number(datum);
        m.Typ = GetTruePositionTypeName();
        line = 30;
        const bool position = typeName == kTrueDiam;
        if (position || typeName == kAngularity) {
            m.Messwert = RoundFive(textNumber(field::FrameDatumMeasured, datum));
            m.Nennwert = RoundFive(textNumber(field::FrameDatumNominal, datum));
            m.Abweichung = RoundFive(value(field::FrameDatumDeviation, datum));
        } else {
            m.Messwert = RoundFive(textNumber(field::FrameDatumMeasuredText, datum));
            m.Nennwert = RoundFive(textNumber(field::FrameNominal, datum));
            m.Abweichung = RoundFive(value(field::FrameMeasured, datum));
        }
        line = 40;
        if (position) {
            m.UTol = RoundFive(textNumber(field::MinusTol, datum));
            m.OTol = RoundFive(textNumber(field::PlusTol, datum));
        }
        m.BonusTyp = datumBonusType(
            valueText(position ? field::BonusType : field::FrameDatumBonusType, datum));
        m.Bonus = RoundFive(value(field::FrameBonus, datum));
        line = 50;
        readFrameClass(m);
        record.finish();
    } catch (const std::exception& e) {
        record.discard();
        NoteUnreadCommand(cmd(), e);
        core::ReportError(e, kModule, QStringLiteral("PositionsDurchmesserBezuege"), line);
    }
}

void AchsenLesen() {
    PendingRecord record;
    int line = 10;
    try {
        const Object& c = cmd();
        const Object& dim = TvxObjekte.TvxDimension;
        const qint32 typeCode = c.get(command::Type).toInt32();
        Merkmal& m = record.begin(c);
        m.ID = Zustand.KopfID;
        line = 20;
        // Datums are taken from every host but version 3.25.
        if (TvxObjekte.TvxApp.get(app::Version).toText().left(4) != QLatin1String("3.25")) {
            m.Bezug1 = dim.get(dimension::Datum1).toText();
            m.Bezug2 = dim.get(dimension::Datum1 + 1).toText();
            m.Bezug3 = dim.get(dimension::Datum1 + 2).toText();
        }
        m.Element1 = Zustand.KopfElement1;
        m.Element2 = Zustand.KopfElement2;
        m.Element3 = Zustand.KopfElement3;
        line = 30;
        m.Typ = GetDimensionTypeName();
        m.Einheit = HeaderUnitText(Zustand.KopfEinheit);
        line = 40;
        const bool diameter = typeCode == 1209;
        m.Messwert = RoundFive(dim.get(diameter ? dimension::Deviation : dimension::Measured));
        m.Nennwert = RoundFive(dim.get(dimension::Nominal));
        m.Abweichung = RoundFive(dim.get(dimension::Deviation));
        m.UTol = diameter ? 0.0 : Negated(RoundFive(dim.get(dimension::MinusTol)));
        m.OTol = RoundFive(dim.get(dimension::PlusTol));
        m.ATol = RoundFive(dim.get(dimension::OutOfTol));
        m.Achse = dim.get(dimension::Axis).toText();
        m.Min = RoundFive(dim.get(dimension::Lower));
        m.Max = RoundFive(dim.get(dimension::Upper));
        line = 50;
        if (isTruePositionAxisType(typeCode)) {
            m.BonusTyp = text(field::BonusType, 0);
            if (!m.BonusTyp.isEmpty() && m.BonusTyp != QLatin1String(" "))
                m.Bonus = RoundFive(dim.get(dimension::Bonus));
        }
        m.Ausgabe = OutputClassFromDimensionCode(Zustand.KopfAusgabe);
        m.Markierung = c.get(command::Marked).toBool();
        record.finish();
    } catch (const std::exception& e) {
        record.discard();
        NoteUnreadCommand(cmd(), e);
        core::ReportError(e, kModule, QStringLiteral("AchsenLesen"), line);
    }
}

}  // namespace acquisition
