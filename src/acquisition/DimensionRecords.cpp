#include "acquisition/DimensionRecords.h"

#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"
#include "acquisition/ReaderSupport.h"
#include "acquisition/TypeNames.h"
#include "automation/Object.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/RuntimeErrors.h"

#include <cmath>

namespace acquisition {

namespace {

using namespace host;

using automation::Object;
using automation::Variant;

const Object& cmd() { return TvxObjekte.TvxCmd; }
const Object& dim() { return TvxObjekte.TvxDimension; }

double dimRounded(automation::DispId id) { return RoundFive(dim().get(id)); }
// An unrounded value (temperatures). Rounding refuses an infinite or NaN value; an unrounded
// one must too, or a NaN measured value would lie beyond no limit and count as OK.
double dimValue(automation::DispId id) {
    const double value = dim().get(id).toDouble();
    if (!std::isfinite(value)) throw platform::runtimeError(platform::err::TypeMismatch);
    return value;
}
QString dimText(automation::DispId id) { return dim().get(id).toText(); }

Variant gageField(qint32 field) { return FieldValue(cmd(), field); }

bool isAngle(qint32 typeCode) { return typeCode == 1108 || typeCode == 1109; }

// The fields every record of this Part starts with.
Merkmal& startRecord() {
    Merkmal& m = AppendMerkmal();
    ReadCommandIdentity(m);
    m.Typ = GetDimensionTypeName();
    m.Markierung = cmd().get(command::Marked).toBool();
    return m;
}

int nextOrdinal() { return ++Zustand.MerkmalNrImBefehl; }

// A started record that takes the next ordinal of its command and links the comment block
// before it (`alwaysLink`: the last block even when no comment came just before).
Merkmal& startNumberedRecord(bool alwaysLink = false) {
    Merkmal& m = startRecord();
    LinkComment(m, alwaysLink);
    m.KommentarZeile = nextOrdinal();
    return m;
}

// The limits, tolerances and deviation of a dimension view, rounded.
void readRoundedValues(Merkmal& m) {
    m.Nennwert = dimRounded(dimension::Nominal);
    m.Messwert = dimRounded(dimension::Measured);
    m.OTol = dimRounded(dimension::PlusTol);
    m.UTol = -dimRounded(dimension::MinusTol);
    m.Abweichung = dimRounded(dimension::Deviation);
    m.ATol = dimRounded(dimension::OutOfTol);
    m.Max = dimRounded(dimension::Upper);
    m.Min = dimRounded(dimension::Lower);
}

}  // namespace

double RoundFive(double value) { return platform::roundFiveDecimals(value); }

double RoundFive(const automation::Variant& value) { return RoundFive(value.toDouble()); }

Merkmal& AppendMerkmal() { return Merkmale.append(); }

void ReadCommandIdentity(Merkmal& record) { ReadIdentityOf(cmd(), record); }

void LinkComment(Merkmal& record, bool always) {
    if (always || Zustand.blnKommentarDavor) record.KommentarNr = AnzahlDerKommentare();
}

void ReadHeaderCache(qint32 typeCode) {
    Zustand.KopfID = dimText(dimension::Id);
    Zustand.KopfElement1 = dimText(dimension::Feature1);
    Zustand.KopfElement2 = dimText(dimension::Feature1 + 1);
    Zustand.KopfElement3 = dimText(dimension::Feature1 + 2);
    Zustand.KopfAusgabe = dim().get(dimension::Output).toInt32();
    Zustand.KopfEinheit =
        typeCode == 404 ? EinheitCelsius : QString::number(dim().get(dimension::Unit).toInt32());
    Zustand.blnKopfUngelesen = false;
}

void RequireHeaderCache() {
    if (Zustand.blnKopfUngelesen)
        throw platform::ComError(platform::err::InvalidCall,
                                 QStringLiteral("Its header command could not be read"));
}

void AppendGageRecord() {
    Merkmal& m = startNumberedRecord();
    m.ID = cmd().get(command::Id).toText();
    m.Achse = QStringLiteral("M");
    m.Element1 = FieldText(cmd(), field::Feature, 1);
    m.Element2 = FieldText(cmd(), field::Feature, 2);
    m.Element3 = FieldText(cmd(), field::Feature, 3);
    m.Nennwert = RoundFive(gageField(field::Nominal));
    m.Messwert = RoundFive(gageField(field::Measured));
    m.OTol = RoundFive(gageField(field::PlusTol));
    m.UTol = -RoundFive(gageField(field::MinusTol));
    m.Abweichung = RoundFive(gageField(field::Deviation));
    m.ATol = RoundFive(gageField(field::OutOfTol));
    m.Ausgabe = OutputClassFromFieldCode(FieldInteger(cmd(), field::Output));
    m.Einheit = ProgramUnitText(
        TvxObjekte.TvxApp.getObject(app::ActivePartProgram).get(program::Unit).toInt32());
    Zustand.MerkmalNrImBefehl = 0;
    Zustand.blnKommentarDavor = false;
}

void AppendBlockRecord(qint32 typeCode) {
    RequireHeaderCache();
    if (typeCode == 1106) Zustand.KopfID = cmd().get(command::Id).toText();
    Merkmal& m = startNumberedRecord(true);
    m.ID = Zustand.KopfID;
    m.Achse = dimText(dimension::Axis);
    m.Element1 = Zustand.KopfID;
    readRoundedValues(m);
    m.Bezugslaenge = dimRounded(dimension::DatumLength);
    m.Ausgabe = OutputClassFromDimensionCode(Zustand.KopfAusgabe);
    m.Einheit = HeaderUnitText(Zustand.KopfEinheit);
}

void AppendTemperatureRecord(qint32 typeCode) {
    RequireHeaderCache();
    Merkmal& m = startNumberedRecord();
    m.ID = Zustand.KopfID;
    switch (typeCode) {
        case 405:
            m.Achse = QStringLiteral("X");
            break;
        case 406:
            m.Achse = QStringLiteral("Y");
            break;
        case 407:
            m.Achse = QStringLiteral("Z");
            break;
        default:
            m.Achse = QStringLiteral("PART");
    }
    m.Element1 = m.Achse;
    m.Nennwert = dimValue(dimension::Nominal);
    m.Messwert = dimValue(dimension::Measured);
    m.OTol = dimValue(dimension::PlusTol);
    switch (ReadSignConvention()) {
        case SignConvention::Signed:
            m.UTol = dimValue(dimension::MinusTol);
            break;
        case SignConvention::Amounts:
            m.UTol = -dimValue(dimension::MinusTol);
            break;
        case SignConvention::Other:
            break;
    }
    m.Abweichung = dimValue(dimension::Deviation);
    m.ATol = dimValue(dimension::OutOfTol);
    m.Max = dimValue(dimension::Upper);
    m.Min = dimValue(dimension::Lower);
    m.Ausgabe = OutputClassFromDimensionCode(dim().get(dimension::Output).toInt32());
    m.Einheit = Zustand.KopfEinheit;
}

void AppendAxisLineRecord(qint32 typeCode) {
    RequireHeaderCache();
    Merkmal& m = startNumberedRecord();
    m.ID = Zustand.KopfID;
    m.Achse = dimText(dimension::Axis);
    m.Element1 = Zustand.KopfElement1;
    m.Element2 = Zustand.KopfElement2;
    m.Element3 = Zustand.KopfElement3;
    readRoundedValues(m);
    m.Ausgabe = OutputClassFromDimensionCode(Zustand.KopfAusgabe);
    m.Einheit = AxisLineUnitText(Zustand.KopfEinheit, typeCode);
}

void AppendPlainDimensionRecord(qint32 typeCode) {
    Merkmal& m = startRecord();
    LinkComment(m);
    m.KommentarZeile = 1;
    m.ID = dimText(dimension::Id);
    m.Achse = dimText(dimension::Axis);
    if (m.Achse.isEmpty()) m.Achse = QStringLiteral("M");
    m.Element1 = dimText(dimension::Feature1);
    m.Element2 = dimText(dimension::Feature1 + 1);
    m.Element3 = dimText(dimension::Feature1 + 2);
    readRoundedValues(m);
    m.Bezugslaenge = dimRounded(dimension::DatumLength);
    m.Ausgabe = OutputClassFromDimensionCode(dim().get(dimension::Output).toInt32());
    m.Einheit = DimensionUnitText(dim().get(dimension::Unit).toInt32(), typeCode);
    Zustand.blnKommentarDavor = false;
}

QString ProgramUnitText(qint32 code) {
    switch (code) {
        case 0:
            return EinheitInch;
        case 1:
            return EinheitMM;
        default:
            return QString();
    }
}

QString HeaderUnitText(const QString& kopfEinheit) {
    if (kopfEinheit == QLatin1String("0")) return EinheitInch;
    if (kopfEinheit == QLatin1String("1")) return EinheitMM;
    return QString();
}

QString AxisLineUnitText(const QString& kopfEinheit, qint32 typeCode) {
    if (kopfEinheit == QLatin1String("0")) return EinheitInch;
    if (kopfEinheit == QLatin1String("1")) return typeCode == 1007 ? EinheitGrad : EinheitMM;
    return QString();
}

QString DimensionUnitText(qint32 code, qint32 typeCode) {
    switch (code) {
        case 0:
            return isAngle(typeCode) ? EinheitGrad : EinheitInch;
        case 1:
            return isAngle(typeCode) ? EinheitGrad : EinheitMM;
        default:
            return QString();
    }
}

}  // namespace acquisition
