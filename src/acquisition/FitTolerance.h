#pragma once

#include <QString>
#include <QtGlobal>

namespace acquisition {

// Length unit of a part program. The fit tables hold millimetres and micrometres, so an
// inch program needs its nominal size and its deviations converted.
enum class LengthUnit { Millimetre, Inch };

// Result of a fit lookup. The deviations are in the unit of the nominal size that was
// looked up (millimetres or inches), signed; both are 0 when no table or no row covers the
// size. Formatting them as text is left to the caller.
struct FitTolerance {
    QString Letters;   // the non-digit characters of the designation, as written
    qint16 Grade = 0;  // tolerance grade; 0 for IT0 and IT01, which the tables do not hold
    double UpperDeviation = 0.0;
    double LowerDeviation = 0.0;
};

// Looks the ISO fit `designation` (H7, h6, js11 ...; blanks around it are ignored) up for
// `nominal` in the table "<letters lower-cased>.tol" of the folder "Tolerances" under
// `programFolder`, or of `programFolder` itself when that folder is missing. An empty
// `programFolder` means the folder of the running executable (needs a QCoreApplication).
//
// Lower-case letters name a shaft; upper-case letters a hole, whose deviations follow
// from the shaft's row: mirrored, except where ISO 286 corrects them by the step between
// neighbouring grades (K, M, N up to grade 8 and P to ZC up to grade 7, sizes over 3 up
// to 500 mm) and for N above grade 8 (upper deviation 0). A hole whose deviations the
// standard gives on their own (J6, J7, J8) reads them from "<letters>_hole.tol" beside the
// shaft's table, in the same layout; a grade without values there gives 0 and 0.
//
// Throws platform::ComError:
//   13 "Type mismatch"          designation without a grade; a consulted upper bound that
//                               is not a number
//    6 "Overflow"               grade beyond a 16-bit integer; a consulted cell whose number
//                               no double can hold
//   62 "Input past end of file" table with fewer than its two header lines
//    9 "Subscript out of range" row before the match lacking a consulted column (an empty
//                               line, for one); matching row without columns for the grade
//   75 "Path/File access error" table present but unreadable
FitTolerance ReadFitTolerance(const QString& designation, double nominal,
                              LengthUnit unit = LengthUnit::Millimetre,
                              const QString& programFolder = QString());

}  // namespace acquisition
