#pragma once

// The state of one report-writer run that the writer, the pages and the layouts share, and
// the cell writes they have in common.

#include <QDate>
#include <QString>
#include <QTime>

#include "spreadsheet/Spreadsheet.h"

namespace excelreport {

struct ReportRun {
    QDate runDate;
    QTime runTime;
    qint16 page = 1;    // current page number
    QString lastSheet;  // name of the last page sheet taken
    bool fontInstalled = false;
    bool separateFile = false;
    int rowOnPage = 0;  // rows layout: row counter of the page
};

// How a layout ended.
enum class LayoutResult {
    Done,        // every item written
    NextReport,  // the report is full; begin the next one and write the list again
    Stopped,     // the run ends (message shown, Excel let go)
};

// A line of the message-box and status-bar texts of the language file; the built-in English
// text when no language file provides it.
QString reportMessage(int line);
QString reportStatus(int line);

// The active sheet of the report workbook (raises 91 without Excel).
spreadsheet::Worksheet activeSheet();
// Cell entries: a number; a data text (ID, comment, header data ...) that keeps exactly its
// characters ("0042" stays "0042", "3-4" no date, "=A1" no formula) unless it reads back
// unchanged as a number ("12.5"); a text that always stays text; a number written as text,
// read as a typed entry (a formula excepted).
void writeNumber(const spreadsheet::Range& cell, double value);
void writeText(const spreadsheet::Range& cell, const QString& text);
void writeTextOnly(const spreadsheet::Range& cell, const QString& text);
void writeNumberText(const spreadsheet::Range& cell, const QString& text);
// Column number of column letters (getCol), blanks around them dropped; raises 1004 for a
// text that is not letters only or names no column.
int columnOf(const QString& letters);
// A row or position setting as a 16-bit number; raises 13 when it is none.
int rowOf(const QString& setting);
// Progress of list item i.
void showProgress(int maximum, int value);
// The list text of item i.
QString listTextOf(int item);
// Header-data value of line j (column 1 of the header grid; "" beyond its rows) as the entry
// of its cell, through HeaderCellEntry.
QString headerValueOf(int line);
// A header-data value as a cell entry. A number the grid holds in the locale's general form
// (a German "1234,5", as an assigned number is shown) is entered in the "." form the sheet
// reads entries in, so that it is the number there as it is under a "." locale; with the
// decimal comma it would stay a text. Every other value is entered as it is.
QString HeaderCellEntry(const QString& value);
// The comment cell's text of a record (rows layout: a leading "=" gets a blank in front).
QString reportCommentText(int record, bool blankBeforeEquals);
// Writes program name, drawing number and revision, read again from the host when a part
// program is attached.
void writeProgramHeader();
// The formula-cell abort: message, status, workbook closed unsaved, Excel let go.
void abortOnFormulaCell(const spreadsheet::Range& cell);

}  // namespace excelreport
