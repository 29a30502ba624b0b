#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Formula text: the references in it, R1C1 <-> A1 conversion and sheet-name rewriting.
// Formulas are handled without their leading "=", as the file stores them.
namespace spreadsheet::detail {

enum class RefStyle { A1, R1C1 };

// One reference found in a formula: an optional sheet prefix (including its "!"), and one
// token or the two sides of a range ("A1:B2", "B:H", "R1:R3").
struct FormulaRef {
    std::string_view prefix;
    bool external = false;  // the prefix belongs to another workbook ("[1]Sheet1!")
    std::string_view first;
    std::string_view second;
    bool range = false;
    // A table name followed by its brackets ("Limits[Value]"); second holds the brackets.
    bool table = false;
};

// Calls fn for every reference-like token; fn returns true and fills replacement to change
// it. Everything else is copied. Returns false for text that is not a formula (an open
// string, quote or bracket, or unbalanced parentheses).
using RefRewriter = std::function<bool(const FormulaRef&, std::string& replacement)>;
bool rewriteFormula(std::string_view formula, RefStyle style, const RefRewriter& fn,
                    std::string& out);

// Converts a formula typed in R1C1 notation, relative to the cell (row, col), into the A1
// form stored in the file. nullopt when the text is not a formula.
std::optional<std::string> r1c1ToA1(std::string_view formula, int row, int col);
// The reverse, for reading a formula back.
std::string a1ToR1C1(std::string_view formula, int row, int col);
// Moves a formula's relative references from one cell to another (shared formulas).
std::string shiftFormula(std::string_view formula, int fromRow, int fromCol, int toRow, int toCol);

// Rewrites references to the sheet oldName (compared without case). With a new name the
// prefix is renamed; without one (the sheet was deleted) it becomes "#REF!". A reference
// through several sheets ("Sheet1:Sheet3!A1") is renamed at either end; a deleted end moves
// to the sheet next to it inside the span (neighbours), and the reference is "#REF!" when
// none is left. With keepSpans those references stay as they are. Returns true when
// something changed.
struct SheetNeighbours {
    QString before, after;  // the sheets next to the deleted one; empty at either end
};
bool replaceSheetReferences(std::string_view formula, const QString& oldName,
                            const QString* newName, std::string& out, bool keepSpans = false,
                            const SheetNeighbours* neighbours = nullptr);

// Rewrites references to the table oldName (compared without case), bare or followed by
// its brackets: to newName, or to "#REF!" without one (the table is gone). Returns true when
// something changed.
bool replaceTableReferences(std::string_view formula, const QString& oldName,
                            const QString* newName, std::string& out);

// Rewrites the column names in the structured references to the table `table` (compared
// without case): each old name of `renames` becomes its new name, all at once. Returns true
// when something changed.
bool replaceTableColumnReferences(std::string_view formula, const QString& table,
                                  const std::vector<std::pair<QString, QString>>& renames,
                                  std::string& out);

// A column name as a structured reference writes it: "[", "]", "#", "'" and "@" escaped
// with "'".
std::string escapeTableColumn(const QString& name);

// The sheet name as a formula prefix: quoted when needed, followed by "!".
std::string sheetPrefix(const QString& sheetName);

}  // namespace spreadsheet::detail
