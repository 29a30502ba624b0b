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

// The blanks in both tolerance cells belong to these position types.
bool IsTruePositionAxisType(const QString& typ);

}  // namespace excelreport
