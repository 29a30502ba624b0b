#pragma once

// The records the command reader builds itself from the current host command TvxCmd and its
// dimension view TvxDimension: the header cache and the gage, thickness-gage block,
// temperature, axis-line and plain dimension records. Also the helpers every reader uses to
// append a record and to round a value.

#include <QString>
#include <QtGlobal>

#include "acquisition/CharacteristicTable.h"
#include "automation/Variant.h"

namespace acquisition {

// A value rounded through the pattern "#####0.00000" and read back: five decimals. A value
// that is not a number raises error 13.
double RoundFive(double value);
double RoundFive(const automation::Variant& value);

// Appends an empty record to Merkmale and returns it (valid until the next append).
Merkmal& AppendMerkmal();
// The identity of TvxCmd (command member 83, two 32-bit integers by reference).
void ReadCommandIdentity(Merkmal& record);
// The comment link: KommentarNr = the last comment block when a block came just before
// (blnKommentarDavor), or always with `always`.
void LinkComment(Merkmal& record, bool always = false);

// Header commands (1000, 1113, 1200, 404): caches ID, features, output code and unit code
// ("C" for a READ_TEMPERATURE header) for the records that follow.
void ReadHeaderCache(qint32 typeCode);
// Raises when the last header command could not be read (blnKopfUngelesen): a record that
// takes its ID and features from the cache would carry another characteristic's name.
void RequireHeaderCache();
// DISTANCE_GAGE (2117, 2121): values from the command's fields.
void AppendGageRecord();
// X/Y/Z_LOCATION or 3D_DISTANCE inside a thickness-gage block.
void AppendBlockRecord(qint32 typeCode);
// X/Y/Z/PART_TEMPERATURE (405 to 408): values unrounded, the lower tolerance signed by the
// part program's option.
void AppendTemperatureRecord(qint32 typeCode);
// An axis line that takes ID, features, output and unit from the header (dimension flag 30).
void AppendAxisLineRecord(qint32 typeCode);
// A plain dimension.
void AppendPlainDimensionRecord(qint32 typeCode);

// Unit texts by code.
// Part program member 26: 0 "INCH", 1 "MM", other "".
QString ProgramUnitText(qint32 code);
// KopfEinheit of a block record: "0" "INCH", "1" "MM", other "".
QString HeaderUnitText(const QString& kopfEinheit);
// KopfEinheit of an axis line: "0" "INCH", "1" "GRAD" for A_LOCATION (1007) else "MM".
QString AxisLineUnitText(const QString& kopfEinheit, qint32 typeCode);
// Dimension view 25 of a plain dimension: angles (1108, 1109) "GRAD", else 0 "INCH", 1 "MM".
QString DimensionUnitText(qint32 code, qint32 typeCode);

}  // namespace acquisition
