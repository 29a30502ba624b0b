#include "acquisition/SizeReader.h"

#include <exception>

#include "acquisition/DimensionRecords.h"
#include "acquisition/FitTolerance.h"
#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"
#include "acquisition/ReaderSupport.h"
#include "acquisition/TypeNames.h"
#include "core/AdvFunctions.h"

namespace acquisition {

namespace {

using namespace host;

using automation::Object;
using automation::Variant;

const QString kModule = QStringLiteral("mdl_MERKMALE_LESEN");

constexpr qint32 UnitInch = 1;
constexpr qint32 UnitMillimetre = 2;

enum class Flavour { Asme, Iso };

// Tolerances stated in fields 1043 (upper) and 1044 (lower); a text that is no number
// counts as 0. The lower one follows the part program's sign convention.
void readToleranceFields(const Object& c, Merkmal& m) {
    if (HostTextIsNumber(FieldText(c, field::ZoneMinusTol))) {
        const double lower = FieldValue(c, field::ZoneMinusTol).toDouble();
        switch (ReadSignConvention()) {
            case SignConvention::Signed:
                m.UTol = lower;
                break;
            case SignConvention::Amounts:
                m.UTol = Negated(lower);
                break;
            case SignConvention::Other:
                break;
        }
    }
    if (HostTextIsNumber(FieldText(c, field::ZonePlusTol)))
        m.OTol = FieldValue(c, field::ZonePlusTol).toDouble();
}

// An ISO size: the fit named in field 1047, else the tolerance fields by size type. The fit
// tables are metric; an inch program's nominal and deviations are converted by the lookup.
void readIsoTolerances(const Object& c, Merkmal& m) {
    const QString fit = FieldText(c, field::SizeFit);
    // A fit of blanks only names none, as blanks around a designation are no part of it.
    if (!fit.trimmed().isEmpty()) {
        const LengthUnit unit =
            FieldInteger(c, field::Unit) == UnitInch ? LengthUnit::Inch : LengthUnit::Millimetre;
        const FitTolerance t = ReadFitTolerance(fit, m.Nennwert, unit);
        m.OTol = t.UpperDeviation;
        m.UTol = t.LowerDeviation;
        return;
    }
    switch (FieldInteger(c, field::SizeType)) {
        case 1:
        case 2:
            readToleranceFields(c, m);
            break;
        case 3:
            m.UTol = 0.0;
            if (HostTextIsNumber(FieldText(c, field::SizeUpperOnlyTol)))
                m.OTol = FieldValue(c, field::SizeUpperOnlyTol).toDouble();
            break;
        default:
            break;
    }
}

QString sizeAxis(Flavour flavour, const Object& c, qint16 sizeField) {
    if (flavour == Flavour::Asme)
        return sizeField == field::SizeField1049 ? FieldText(c, field::SizeFeature, 1)
                                                 : QStringLiteral("LOCAL");
    return GetSizeModifier(
        c, sizeField == field::SizeField1049 ? field::SizeModifier1049 : field::SizeModifierOther);
}

void readSize(Flavour flavour, const Object& c, qint16 sizeField, const QString& procedure) {
    PendingRecord record;
    int line = 10;
    try {
        Merkmal& m = record.begin(c);
        line = 20;
        const Object& dim = TvxObjekte.TvxDimension;
        m.ID = c.get(command::Id).toText();
        m.Element1 = dim.get(dimension::Feature1).toText();
        m.Element2 = dim.get(dimension::Feature1 + 1).toText();
        m.Element3 = dim.get(dimension::Feature1 + 2).toText();
        m.Bezug1 = dim.get(dimension::Datum1).toText();
        m.Bezug2 = dim.get(dimension::Datum1 + 1).toText();
        m.Bezug3 = dim.get(dimension::Datum1 + 2).toText();
        line = 30;
        m.Einheit = SizeUnitText(FieldInteger(c, field::Unit));
        m.Ausgabe = OutputClassFromDimensionCode(dim.get(dimension::Output).toInt32());
        m.Markierung = c.get(command::Marked).toBool();
        line = 40;
        m.Achse = sizeAxis(flavour, c, sizeField);
        line = 50;
        m.Nennwert = RoundFive(FieldValue(c, field::Nominal));
        line = 60;
        if (flavour == Flavour::Asme)
            readToleranceFields(c, m);
        else
            readIsoTolerances(c, m);
        m.OTol = RoundFive(m.OTol);
        m.UTol = RoundFive(m.UTol);
        line = 70;
        m.ATol = RoundFive(dim.get(dimension::OutOfTol));
        m.Typ = SizeTypeName;
        line = 80;
        m.Messwert = RoundFive(FieldValue(c, sizeField));
        m.Abweichung = flavour == Flavour::Asme ? RoundFive(m.Messwert - m.Nennwert)
                                                : RoundFive(FieldValue(c, field::Deviation));
        record.finish();
    } catch (const std::exception& e) {
        record.discard();
        NoteUnreadCommand(c, e);
        core::ReportError(e, kModule, procedure, line);
    }
}

}  // namespace

QString SizeUnitText(qint32 code) {
    switch (code) {
        case UnitInch:
            return EinheitInch;
        case UnitMillimetre:
            return EinheitMM;
        default:
            return QString();
    }
}

QString GetSizeModifier(const Object& command, qint32 field) {
    try {
        Variant fieldArg = field;
        const qint32 entries =
            command.call(command::FieldCount, {automation::byRef(fieldArg)}).toInt32();
        QString gathered;
        for (qint32 i = 1; i <= entries; ++i) {
            const QString entry = FieldText(command, field, i);
            if (gathered.isEmpty())
                gathered = entry;
            else
                gathered += QLatin1Char(' ') + entry;
        }
        if (gathered.isEmpty() || gathered == QLatin1String("__")) return QStringLiteral("M");
        return gathered;
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("GetSizeModifier"), 0,
                          core::ErrorBox::LogOnly);
        return QString();
    }
}

void GetDataFrom_ASME_SIZE_COMMAND(const Object& command, qint16 sizeField, qint16 /*segment*/) {
    readSize(Flavour::Asme, command, sizeField, QStringLiteral("GetDataFrom_ASME_SIZE_COMMAND"));
}

void GetDataFrom_ISO_SIZE_COMMAND(const Object& command, qint16 sizeField, qint16 /*segment*/) {
    readSize(Flavour::Iso, command, sizeField, QStringLiteral("GetDataFrom_ISO_SIZE_COMMAND"));
}

}  // namespace acquisition
