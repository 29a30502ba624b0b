#pragma once

// The end-of-read evaluation: each record is out of tolerance, critical (inside the
// tolerance but outside the safe share of the band) or OK; the counts, the labels and one
// lamp show the result.

#include <QString>

#include "acquisition/CharacteristicTable.h"

namespace acquisition {

enum class Status { Ok, Critical, OutOfTolerance };

// The default share of the tolerance band, in percent, inside which a value is safe.
constexpr double DefaultTolerancePercentage = 90.0;

// The status of one record at the tolerance percentage `p`. Out of tolerance when ATol is
// not 0; never critical for the true X/Y/Z/PA/PR locations; critical when the band is empty;
// otherwise critical beyond the warning limit(s): one-sided types only above
// (Nennwert + OTol) - (100 - p) * R / 100, two-sided types outside the band narrowed by half
// of that at each end. A value exactly on a warning limit is not critical.
Status Classify(const Merkmal& record, double p);

// The tolerance percentage as stored now; 90 when none is stored or the store cannot be
// read. A stored text that is not a number is logged and gives 90 too.
double TolerancePercentage();

// Classifies every record (sets Kritisch), counts AnzOOT, AnzKritisch and AnzOK, shows the
// counts and the lamp, names the commands that could not be read (ReportUnreadCommands),
// lists the records whose host values were not numbers, and clears blnThicknessGageBlock,
// blnNichtNumerisch, NichtNumerischID and NichtGeleseneBefehle. In event mode it first
// fills the characteristic list and, once both lists are shown, switches event mode off
// (which runs the output dispatch). An empty table gives 0/0/0 and the green lamp.
void fctEndProgram();

// One Debug.log line per command of NichtGeleseneBefehle, and one message box (critical
// icon) with line 55 of the message-box texts, an empty line and their IDs, one per line.
void ReportUnreadCommands();

}  // namespace acquisition
