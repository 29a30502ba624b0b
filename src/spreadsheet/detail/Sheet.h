#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "spreadsheet/detail/CellRef.h"
#include "spreadsheet/detail/NumberFormat.h"
#include "spreadsheet/detail/Styles.h"
#include "spreadsheet/detail/ValueParser.h"

namespace spreadsheet::detail {

class WorkbookImpl;

enum CellType : uint8_t { Blank = 0, Number, Boolean, Error, String, FormulaText };
enum CellFlags : uint8_t { HasFormula = 1, HasExtras = 2 };

// 16 bytes per cell; formulas and rare attributes live in side tables.
struct Cell {
    uint16_t col = 0;
    uint8_t type = Blank;
    uint8_t flags = 0;
    uint32_t style = 0;
    union {
        double num;
        uint32_t index;  // shared string, error code or boolean
    } v{};
};

struct FormulaInfo {
    std::string text;    // A1 notation without "=", as stored
    std::string attrs;   // further attributes of <f> (array ranges ...), serialized
    std::string cached;  // string result of a formula
};

struct Row {
    std::vector<Cell> cells;  // sorted by column
    uint32_t style = 0;
    bool customFormat = false;
    std::string attrs;  // other row attributes (height, hidden ...), serialized
};

struct ColSpec {
    int min = 1, max = 1;
    std::vector<std::pair<std::string, std::string>> attrs;  // width, style, hidden ...
    const std::string* attr(const char* n) const;
    void set(const char* n, std::string v);
    void remove(const char* n);
};

// One worksheet (or a chart sheet, which is kept but never loaded). The part is read on
// first use; a sheet that is never changed is saved as the bytes it came with.
class SheetImpl {
  public:
    SheetImpl(WorkbookImpl* wb) : wb(wb) {}

    WorkbookImpl* wb;
    QString name;
    std::string part;
    std::string relId;
    uint32_t sheetId = 0;
    std::string state;  // "", "hidden", "veryHidden"
    bool chart = false;
    bool loaded = false;
    bool dirty = false;
    int rawTabSelected = -1;  // of the stored part: -1 not looked at yet

    void ensureLoaded();
    void loadFrom(const std::string& xml);
    std::string serialize();
    // A deep copy of the loaded content (for sheet copies).
    void copyContentFrom(const SheetImpl& other);
    void markDirty();

    // Cells
    const Cell* find(int r, int c) const;
    Cell& ensure(int r, int c);
    int effectiveStyle(int r, int c) const;
    void write(int r, int c, const CellInput& in);
    void clear(int r, int c);
    QString formulaR1C1(int r, int c) const;
    QString formulaA1(int r, int c) const;
    QVariant value(int r, int c) const;
    bool hasFormula(int r, int c) const;
    // The text the cell shows; a number's digits with `separators` when given (a window).
    QString displayText(int r, int c, const NumberSeparators* separators = nullptr) const;
    CellRect usedRange() const;
    bool empty() const { return rows.empty(); }

    // Formats: edit receives the format of each affected cell, row or column and the
    // border edges the cell has inside the range (bit 0 left, 1 right, 2 top, 3 bottom).
    using StyleEdit = std::function<void(StyleSheet::Format&, unsigned edges)>;
    void applyStyle(const CellRect& rect, const StyleEdit& edit, bool positional);

    // Merged areas
    void merge(const CellRect& rect);
    void unmerge(const CellRect& rect);
    bool isMerged(const CellRect& rect) const;
    const std::vector<CellRect>& mergedAreas() const { return merges; }

    // Columns (widths in characters as the object model shows them)
    double columnWidth(int col) const;
    void setColumnWidth(int c1, int c2, double chars);
    void autoFitColumns(int c1, int c2);
    void autoFitRows(int r1, int r2);
    int columnStyle(int col) const;

    // View
    void setTabSelected(bool on);
    bool tabSelected() const;
    void select(const CellRect& rect);
    int splitRow() const;
    int splitColumn() const;
    bool frozen() const;
    void setSplit(int rows, int cols);
    void setFrozen(bool on);

    // Formula maintenance. fn rewrites one formula; the formulas of conditional formats and
    // validations are only looked at when the sheet's other content mentions hint.
    bool rewriteFormulas(const std::function<bool(std::string&)>& fn, const QString& hint);
    bool hasFormulas() const { return !formulas.empty(); }
    // Drops the results stored with the formulas: once the program changed the sheet they
    // may be stale, and a reader that does not recalculate on load would show them.
    void forgetFormulaResults();
    bool hasArrayFormulas() const;

    // Everything but cells, columns and merged areas. Kept as text, parsed when needed: a
    // parsed part costs far more memory, which counts with a hundred page copies.
    pugi::xml_document& dom() const;
    void compactDom();
    // Edits the rest of a freshly copied sheet as text (no parsing).
    void adjustCopiedText(const std::function<void(std::string&)>& edit) {
        compactDom();
        edit(restXml_);
    }
    std::string prefix;

  private:
    friend class WorkbookImpl;
    void checkArrayWrite(int r, int c) const;
    void applyToColumns(int c1, int c2, const std::function<uint32_t(uint32_t, int)>& derive);
    void splitCols(int c1, int c2);
    void compactCols();
    double defaultWidth() const;
    pugi::xml_node sheetView(bool create);
    void writeSheetData(std::string& out) const;
    void writeCell(std::string& out, int r, const Cell& c) const;
    void applyPane(int rows, int cols, bool frozen);

    std::map<int, Row> rows;
    std::unordered_map<uint64_t, FormulaInfo> formulas;
    std::unordered_map<uint64_t, std::string> extras;
    std::vector<CellRect> merges;
    // The lowest row any merged area reaches (0 without any): an area below it meets none,
    // so a sheet that grows row by row does not look through all its merged areas.
    int mergesBottom_ = 0;
    void noteMerges();
    std::vector<ColSpec> cols;
    mutable std::unique_ptr<pugi::xml_document> dom_;
    mutable std::string restXml_;
    double defaultWidth_ = 9.140625;
    bool resultsForgotten_ = false;
};

// Text that a formula shows for an error code stored in a cell.
const char* errorText(uint32_t code);
uint32_t errorCode(const std::string& text);

}  // namespace spreadsheet::detail
