#pragma once

// Which items of the characteristic list the report writer writes: the output-class filter,
// the comment-line markers and the treatment of unselected items, shared by both layouts.

#include <QString>

#include "acquisition/CharacteristicTable.h"

namespace excelreport {

// What a layout does with one list item.
enum class Auswahl {
    Schreiben,              // write it (the running number has been raised)
    Ueberspringen,          // skip it
    UeberspringenGezaehlt,  // skip it; the running number has been raised
};

// The filter code of the run: start option 6 with the selection "ALO", else start option 5.
QString ReportFilterCode();

// The output-class filter for one class word. interactive: at least one of start options
// 2, 3 and 4 is empty.
bool PassesReportClassFilter(const QString& ausgabe, const QString& filterCode,
                             bool resultsFileActive, bool interactive, const QString& outputOption);

// The comment markers of one record: false when its comment line begins with "<<#"; a line
// beginning with "<<" loses the marker and its surrounding blanks in Kommentare for good.
bool ApplyReportCommentMarker(const acquisition::Merkmal& record);

// The rules for list item `item` (from 0, record item + 1) in order; raises LfdNrZaehler
// where they say so.
Auswahl SelectForReport(int item, bool selected, bool separateFile);

}  // namespace excelreport
