#pragma once

// The two layouts of the report writer: characteristics in rows (one sheet row per
// characteristic, the run's values in the next free measured-value column) and in columns
// (one column per characteristic, the run's values in the next free row).

#include "excelreport/ReportRun.h"

namespace excelreport {

LayoutResult WriteCharacteristicsInRows(ReportRun& run);
LayoutResult WriteCharacteristicsInColumns(ReportRun& run);

// The blanks in both tolerance cells belong to these position types.
bool IsTruePositionAxisType(const QString& typ);

}  // namespace excelreport
