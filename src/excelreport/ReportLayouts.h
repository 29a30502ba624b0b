#pragma once

// The two layouts of the report writer: characteristics in rows (one sheet row per
// characteristic, the run's values in the next free measured-value column) and in columns
// (one column per characteristic, the run's values in the next free row).

#include "excelreport/ReportRun.h"

namespace excelreport {

LayoutResult WriteCharacteristicsInRows(ReportRun& run);
LayoutResult WriteCharacteristicsInColumns(ReportRun& run);

// The first cell setting that the layout of the current orientation would write with but that
// names no cell of the sheet, or a cell where the runs' measured values stand and that it
// writes after a value may have gone there: "<key> = \"<value>\": <what is wrong>"; empty when
// there is none. Checked before the form is opened, so a hand-edited description ("0", "-3",
// "$B", "B5", a date row among the characteristic rows ...) ends the run before anything is
// written instead of halfway, or of overwriting an earlier run's values. A header-data row that
// is no number in the columns layout is left to the layout, which reports it line by line.
QString UnusableReportCell();

// Whether a report that an earlier run began (the current `BerichtNr`) holds other
// characteristics than this run would write over: a heading at one of its places names neither
// the item that goes there now nor, unless `linesMoved`, the item the first run had on that line
// with the nominal unchanged (a line only renamed). Each run writes its headings afresh, so
// writing on there would put the earlier runs' values under this run's names and nominals: such
// a report is passed over like a full one. False when the ID cell is not used.
bool ReportHoldsOtherCharacteristics(const ReportRun& run, bool linesMoved);

// The blanks in both tolerance cells belong to these position types.
bool IsTruePositionAxisType(const QString& typ);

}  // namespace excelreport
