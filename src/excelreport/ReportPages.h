#pragma once

// Report pages: the page sheets "Bericht<n>_Seite<m>" copied from "Master", the page-number
// and page-count cells, and the first page of a report.

#include <QString>

#include "excelreport/ReportRun.h"

namespace excelreport {

// "Bericht<report>_Seite<page>".
QString PageSheetName(int report, int page);

// The lowest report number that has no first page in the workbook yet.
qint16 FirstUnusedReport();
// Takes page `page` of report BerichtNr as the first page of the report: selects it when it
// exists, else copies "Master" right behind "Master" and numbers it. Sets sheetName.
// Without "Master": message 30, the run's workbooks are closed, Excel let go, false.
bool NewReportPage(qint16 page, QString& sheetName);

// The next page of the current report (behind the last page taken). False when it could
// not be had (no "Master"): message 30, the run's workbooks closed, Excel let go.
bool FurtherPage(ReportRun& run);

// Writes the page count into every page of the current report when both page-count cells
// are used; SeitenAnzahl is 0 afterwards.
void WritePageCount();

// Closes the run's workbooks and lets go of Excel, with messages 36 and 37 on failure.
void CloseAndRelease();

}  // namespace excelreport
