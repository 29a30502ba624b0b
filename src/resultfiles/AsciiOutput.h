#pragma once

// The ASCII/CSV result writer (module mdl_ASCIIOutput): the characteristics selected in the
// main window's list go into one delimited text file with the columns, order and separator
// of the ASCII settings, under the name the output-file settings give.

#include <QString>
#include <QtGlobal>
#include <array>

#include "acquisition/CharacteristicTable.h"

namespace resultfiles {

// Columns 0 to 22, in the order of the ASCII settings keys ID, SOLL, OTOL ... "Bonus type".
constexpr int AsciiColumnCount = 23;
// Positions 1 to 23; any other position means the column is not written.
constexpr int MaxAsciiPosition = 23;
enum AsciiColumn : int {
    ColID = 0,  // two fields: ID and axis
    ColNennwert = 1,
    ColOTol = 2,
    ColUTol = 3,
    ColBonus = 4,
    ColMesswert = 5,
    ColAbweichung = 6,
    ColATol = 7,
    ColMin = 8,
    ColMax = 9,
    ColEinheit = 10,
    ColAusgabe = 11,
    ColMarkierung = 12,
    ColElement1 = 13,
    ColElement2 = 14,
    ColElement3 = 15,
    ColBezug1 = 16,
    ColBezug2 = 17,
    ColBezug3 = 18,
    ColBezugslaenge = 19,
    ColTyp = 20,
    ColKommentar = 21,
    ColBonusTyp = 22,
};

// The title of a column; column 0 has two, "ID" and "Achse".
QString AsciiColumnTitle(int column);

// A field as it goes into the file: unchanged, or between double quotes (with every double
// quote doubled) when it holds the separator, a double quote, CR or LF, or ends in the
// beginning of a separator that overlaps itself ("A-" before "--"). So a comma decimal
// separator with the "," separator does not split a number.
QString CsvField(const QString& text, const QString& separator);

// What the line layout needs of the settings.
struct AsciiLayout {
    std::array<qint16, AsciiColumnCount> positions{};  // 0: not written
    QString separator;
    bool multiLine = false;    // MultiLine: one comment line per record
    bool merrinRegel = false;  // the customer sign rule
};

// The title line, without line end: the titles of the columns the data lines carry.
QString AsciiTitleLine(const AsciiLayout& layout);
// The data line of one record, without line end.
QString AsciiDataLine(const AsciiLayout& layout, const acquisition::Merkmal& record);
// One header-data line: name and value trimmed of blanks, joined by the separator.
QString AsciiHeaderLine(const QString& name, const QString& value, const QString& separator);

// The comment column of a record: its line of the comment block with multiLine, else the
// block's lines joined (all of them when the column is first, else up to the first empty
// line).
QString AsciiCommentField(const acquisition::Merkmal& record, bool multiLine, bool firstColumn);

// The output-class filter: option "2" passes neither KEINE nor STATISTIK, "3" neither KEINE
// nor PROTOKOLL, any other value everything but KEINE.
bool PassesOutputFilter(const QString& ausgabe, const QString& option);

// How the comment-line markers treat a record: "<<#" at the start of its line excludes it;
// "<<" at the start is removed from the stored line for good (with the blanks around the
// rest). Only when comment blocks exist and the record's line exists.
enum class MarkerResult { Keep, Exclude };
MarkerResult ApplyCommentMarker(const acquisition::Merkmal& record);

// Writes the selected characteristics into a new result file. True when the file was written
// whole; then the run file is told (kind "ASCII"), the status bar shows the path and, with
// SchrottgrenzenTest, the scrap-limit check runs. False after a message when the list is
// empty, nothing is selected, a setting does not convert, the output folder is not set or
// missing, or the file cannot be written; an existing file of the same name is then left
// as it was. The file is in the ANSI code page, or in UTF-8 behind its byte-order mark when
// that code page cannot hold a name or value of its header or data lines.
bool WriteASCIIFile();

}  // namespace resultfiles
