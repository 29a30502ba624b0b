#pragma once

// Geometric-tolerance commands (types 1302, 1303): size rows, datum-size rows, segment rows,
// position rows, axis rows and profile rows, chosen by the tolerance symbol and the reading
// mode. ReadGeoTol is declared in ReaderHandOver.h. Every number comes from a host text
// through CheckValue, which notes texts that are no numbers for the end-of-read message.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "acquisition/ReaderHandOver.h"

namespace acquisition {

// The rows getGeoTolValues reads.
struct GeoTolRows {
    bool blnGroesse = false;             // size rows (qualifier "SIZE")
    bool blnBezugsGroesse = false;       // datum-size rows
    bool blnSegmente = false;            // one row per segment and feature
    bool blnPositionOhneAchsen = false;  // one position row per segment and feature
    bool blnPositionMitAchsen = false;   // one row per axis line of each feature
    bool blnProfil = false;              // profile rows

    bool any() const {
        return blnGroesse || blnBezugsGroesse || blnSegmente || blnPositionOhneAchsen ||
               blnPositionMitAchsen || blnProfil;
    }
    friend bool operator==(const GeoTolRows&, const GeoTolRows&) = default;
};

// The with-axes reading: MerrinRegel off, intUseNeueEinstellung not 0, and either
// intUseNeueEinstellung not 1 or blnAusgabeMitAchsen on. (Not the frames' rule.)
bool GeoTolWithAxes(bool merrinRegel, qint16 useNeueEinstellung, bool ausgabeMitAchsen);
// The rows of a command with tolerance symbol `symbol` (field 1066): position (7), profile
// (8, 9), the other symbols 2 to 6 and 10 to 15; nothing for any other value.
GeoTolRows GeoTolRowsFor(qint32 symbol, bool withAxes);

// Reads the chosen rows of TvxCmd into Merkmale. A failure is shown ("Error <n> (<text>),
// <ID=<id>> in procedure getGeoTolValues, line <l>.", no icon) and logged; the rows read
// before it stay, the row being filled is dropped and the command's other rows are not read.
void getGeoTolValues(const GeoTolRows& rows);

// Dimension-view unit code: 0 "INCH", 1 "MM" ("GRAD" both for the angle types 1108, 1109),
// anything else "". Reads the type of TvxCmd.
QString GetUnitText(qint16 code);
// Output code: 0 "STATISTIK", 1 "PROTOKOLL", 2 "BEIDE", 3 "KEINE", else "Unknown Type".
QString GetOutputTypeText(qint16 code);
// "TRUE_<axis>_LOCATION" for X, Y, Z, PR, PA, D1, D2, D3; "TRUE_DIAM_LOCATION" for D and TP;
// otherwise "UNKNOWN DIMENSION TYPE". Exact, letter case included.
QString GetAxisTypeName(const QString& axis);

// A host value text ready for conversion to a number in the locale: rounded to five decimals.
// "" and a single-line text that is no number give 0; the latter also sets blnNichtNumerisch
// and, once per record ID, puts the text into the newest record's Warnung. Of a text of
// several lines (separated by line feeds) the line `lineIndex` is taken while
// LetzteAchsZeile is 1 or more, else the last line; the last line also when the chosen one is
// no number (then returned unchanged, so that its conversion fails; an empty one raises 13
// at once, the conversion's error). A trapped error is logged and gives "".
QString CheckValue(const QString& text, int lineIndex);
// The text reads as a number in the host's number format.
bool IsNumericValue(const QString& text);
// The lower tolerance text(field, index, qualifier) by the part program's sign convention:
// as it comes (-1), negated (0), or "" for any other convention (the text is not read).
QString GetToleranceValue(qint32 field, qint32 index, const QString& qualifier);
// Replaces every text of `list` but the last by the last one; a non-empty result gets a
// leading ".". With {" ", ".", ""}: "PLN 1.A" gives ".PLN1A".
QString GeoExten(const QString& text, const QStringList& list);
// The feature name of feature `feature` in segment `segment`: the first line of field 1230
// that does not begin with "?"; "" when there is none. An empty line before it is logged
// and gives "".
QString GetFeatID(qint32 feature, qint32 segment);

// The index of the last line of the axis text of the feature being read with axes (0 in the
// other rows); chooses the line CheckValue takes. Every command starts again at 0, so a
// command's values never depend on the command read before it.
inline qint16 LetzteAchsZeile = 0;

}  // namespace acquisition
