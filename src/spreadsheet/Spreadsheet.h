#pragma once

// The spreadsheet object model: application, workbooks, worksheets, ranges and their
// formats, over .xlsx/.xlsm files.
//
// The classes are handles, like automation references: copying one copies the reference,
// a default-constructed handle is "Nothing" (using it raises error 91), and a handle to a
// closed workbook, a deleted sheet or an application that has quit raises an automation
// error when used. Members carry the names of the object model's members; properties are a
// getter of that name and a setter "set<Name>". Every failure raises platform::ComError with
// the number callers expect (9, 1004, ...) and a description.
//
// Everything runs on the thread that created the application (the user-interface thread).

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "spreadsheet/XlConstants.h"

namespace spreadsheet {

namespace detail {
class AppCore;
class WorkbookImpl;
class SheetImpl;
}  // namespace detail

class Workbooks;
class Workbook;
class Sheets;
class Worksheet;
class Range;
class Window;
class SheetWindow;

// The application. One instance per process is "the running instance" that later requests
// find; further instances can be created (the live sheet always creates its own).
class Application {
  public:
    Application() = default;  // Nothing

    // A new instance, invisible and without workbooks. The first instance that is still
    // alive is the running instance.
    static Application create();
    // The running instance; raises 429 when there is none.
    static Application running();
    static bool isRunning();

    bool isNothing() const { return !core_; }
    explicit operator bool() const { return !isNothing(); }
    bool operator==(const Application& o) const { return core_ == o.core_; }

    QString Version() const;  // "16.0"

    // A visible instance shows its active sheet in a window and stays alive until it quits,
    // even when no handle refers to it any more. An invisible one ends with its last handle.
    bool Visible() const;
    void setVisible(bool on);
    bool DisplayAlerts() const;
    void setDisplayAlerts(bool on);

    spreadsheet::Workbooks Workbooks() const;
    // The worksheets of the active workbook; raises 1004 without one.
    spreadsheet::Sheets Worksheets() const;
    // Nothing when no workbook is open.
    spreadsheet::Workbook ActiveWorkbook() const;
    // The active sheet of the active workbook; Nothing when no workbook is open.
    spreadsheet::Worksheet ActiveSheet() const;
    // A range of the active sheet ("B3", "A1:H1", "Sheet1!C2").
    spreadsheet::Range Range(const QString& address) const;
    // A cell of the active sheet (what unqualified Cells(row, column) refers to).
    spreadsheet::Range Cells(int row, int column) const;

    // Closes every workbook without saving and ends the instance; the handle (and every
    // other handle into it) is disconnected afterwards.
    void Quit();

    // Window of a visible instance; positions and sizes in points.
    int WindowState() const;  // xl::Normal, xl::Maximized, xl::Minimized
    void setWindowState(int state);
    double Left() const;
    void setLeft(double points);
    double Top() const;
    void setTop(double points);
    double Width() const;
    void setWidth(double points);
    double Height() const;
    void setHeight(double points);
    QString Caption() const;
    void setCaption(const QString& caption);

    // The instance behind the handle (for the sheet window).
    detail::AppCore* core() const { return core_.get(); }

  private:
    friend class spreadsheet::Workbooks;
    friend class spreadsheet::Workbook;
    friend class spreadsheet::SheetWindow;
    explicit Application(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
    detail::AppCore& live() const;
    std::shared_ptr<detail::AppCore> core_;
};

// The open workbooks of an application, in opening order.
class Workbooks {
  public:
    Workbooks() = default;
    int Count() const;
    // 1-based; raises 9 when out of range.
    spreadsheet::Workbook Item(int index) const;
    // Opens an .xlsx/.xlsm/.xltx/.xltm file read-write and makes it active. A file that is
    // already open is activated instead. Raises 1004 for a missing, unreadable or damaged
    // file, a binary .xls or .xlsb workbook, and a second workbook of the same name.
    spreadsheet::Workbook Open(const QString& fileName);
    // A new workbook "BookN" with one empty sheet, made active.
    spreadsheet::Workbook Add();

  private:
    friend class spreadsheet::Application;
    explicit Workbooks(std::shared_ptr<detail::AppCore> app) : app_(std::move(app)) {}
    std::shared_ptr<detail::AppCore> app_;
};

// Options of Workbook::SaveAs with the values callers pass by default.
struct SaveAsOptions {
    std::optional<int> fileFormat;  // xl::OpenXMLWorkbook ...; default: from the extension
    QString password;               // must be empty: encryption is not available
    QString writeResPassword;       // must be empty
    bool readOnlyRecommended = false;
    bool createBackup = false;  // must be false
    // The file takes the name only while nothing has it (a name found free a moment ago,
    // which another program may take meanwhile): raises 58 when something has it, nothing
    // written and the workbook keeping its name.
    bool newFileOnly = false;
};

class Workbook {
  public:
    Workbook() = default;
    bool isNothing() const { return !app_; }
    explicit operator bool() const { return !isNothing(); }
    bool operator==(const Workbook& o) const;

    QString Name() const;      // file name with extension, "Book1" before the first save
    QString FullName() const;  // absolute path, or the name before the first save
    void Activate();
    // Closes without asking; unsaved changes are dropped unless saveChanges is true.
    void Close(std::optional<bool> saveChanges = std::nullopt);
    // Saves to its own path in its own format; raises 1004 for a workbook never saved.
    void Save();
    // Saves under a new name; the format follows the extension (.xlsx, .xlsm, .xltx, .xltm,
    // none: the current format's). Saving as .xlsx drops the macros of an .xlsm. The target
    // is replaced only once the new file is complete.
    void SaveAs(const QString& fileName, const SaveAsOptions& options = {});
    // Window 1 is the only window.
    spreadsheet::Window Windows(int index) const;
    spreadsheet::Sheets Worksheets() const;
    // False once something changed after the last open or save.
    bool Saved() const;

  private:
    friend class spreadsheet::Workbooks;
    friend class spreadsheet::Application;
    friend class spreadsheet::Worksheet;
    Workbook(std::shared_ptr<detail::AppCore> app, std::weak_ptr<detail::WorkbookImpl> wb)
        : app_(std::move(app)), wb_(std::move(wb)) {}
    std::shared_ptr<detail::WorkbookImpl> live() const;
    std::shared_ptr<detail::AppCore> app_;
    std::weak_ptr<detail::WorkbookImpl> wb_;
};

// The worksheets of a workbook (chart sheets are not among them).
class Sheets {
  public:
    Sheets() = default;
    int Count() const;
    // 1-based; raises 9 when out of range.
    spreadsheet::Worksheet Item(int index) const;
    // Compared without case; raises 9 when there is no such sheet.
    spreadsheet::Worksheet Item(const QString& name) const;
    // A blank sheet before the active one, which becomes the active sheet.
    spreadsheet::Worksheet Add();

  private:
    friend class spreadsheet::Application;
    friend class spreadsheet::Workbook;
    Sheets(std::shared_ptr<detail::AppCore> app, std::weak_ptr<detail::WorkbookImpl> wb)
        : app_(std::move(app)), wb_(std::move(wb)) {}
    std::shared_ptr<detail::WorkbookImpl> live() const;
    std::shared_ptr<detail::AppCore> app_;
    std::weak_ptr<detail::WorkbookImpl> wb_;
};

class Worksheet {
  public:
    Worksheet() = default;
    bool isNothing() const { return !app_; }
    explicit operator bool() const { return !isNothing(); }
    bool operator==(const Worksheet& o) const;

    QString Name() const;
    // Raises 1004 for an empty name, more than 31 characters, any of []:*?/\, a leading or
    // trailing apostrophe, "History", or a name another sheet has (ignoring case).
    // References to the sheet in formulas and names follow the new name.
    void setName(const QString& name);
    // Makes it the active sheet of its workbook (which must be the active workbook); raises
    // 1004 for a hidden sheet.
    void Select();
    // xl::SheetVisible, xl::SheetHidden or xl::SheetVeryHidden.
    int Visible() const;
    // Raises 1004 for another value, and for hiding the workbook's last visible sheet.
    void setVisible(int state);
    // Copy After:=after. The copy is named "<name> (2)" (or the next free number), placed
    // after the given sheet of the same workbook and made active. It carries the cells,
    // formats, merged cells, column widths, row heights, page setup, header and footer,
    // sheet-level names (Print_Area ...), drawings and images, notes, conditional formats,
    // data validation and tables (renamed to unique names).
    void CopyAfter(const Worksheet& after);
    // Removes the sheet, its parts and its sheet-level names; formulas elsewhere that
    // referred to it become #REF!. Raises 1004 for the last visible sheet.
    void Delete();
    // All cells of the sheet.
    spreadsheet::Range Cells() const;
    // Raises 1004 when row is outside 1..1048576 or column outside 1..16384.
    spreadsheet::Range Cells(int row, int column) const;
    // "F12", "A1:H1", "B:H", "3:5"; raises 1004 for anything else.
    spreadsheet::Range Range(const QString& address) const;
    // "B:H", "A:A" or "C".
    spreadsheet::Range Columns(const QString& columns) const;

    // The workbook the sheet belongs to.
    spreadsheet::Workbook Parent() const;

  private:
    friend class spreadsheet::Sheets;
    friend class spreadsheet::Application;
    friend class spreadsheet::Range;
    friend class spreadsheet::Window;
    Worksheet(std::shared_ptr<detail::AppCore> app, std::weak_ptr<detail::SheetImpl> sheet)
        : app_(std::move(app)), sheet_(std::move(sheet)) {}
    std::shared_ptr<detail::SheetImpl> live() const;
    std::shared_ptr<detail::AppCore> app_;
    std::weak_ptr<detail::SheetImpl> sheet_;
};

class Font;
class Interior;
class Borders;
class Border;

// A rectangle of cells: one cell, a block, whole rows or whole columns. Getters report the
// top-left cell; setters apply to every cell (whole rows and columns through their row and
// column formats, as the file stores them).
class Range {
  public:
    Range() = default;

    // The entry as typed: "" for an empty cell, "=..." in R1C1 notation for a formula, the
    // number in general form, TRUE/FALSE, or the text.
    QString FormulaR1C1() const;
    // Reads the entry as a cell entry under the en-US locale: numbers (with thousands
    // separators, percent, currency, exponent), TRUE/FALSE, error values, dates and times
    // (stored as serial numbers with a date or time format when the cell's format is
    // General), a leading "'" keeps the rest as text, "=" starts a formula in R1C1 notation
    // (stored in A1 notation), "" empties the cell. Raises 1004 for a formula that cannot be
    // read or an array formula of which only a part would change.
    void setFormulaR1C1(const QString& entry);
    // Number (double), text (QString), bool, date (QDateTime for a cell with a date format),
    // an error value as its text ("#REF!"), or an invalid QVariant when empty.
    QVariant Value() const;
    // Numbers, bools, dates and times are stored as they are; a string is read as an entry
    // (formulas in A1 notation); an invalid QVariant empties the cells. Raises 13 for other
    // types and 1004 for numbers that are not finite.
    void setValue(const QVariant& value);
    // True when every cell of the range holds a formula.
    bool HasFormula() const;
    // "$F$12", "$A$1:$H$1", "$B:$H".
    QString Address() const;

    spreadsheet::Font Font() const;
    spreadsheet::Interior Interior() const;
    // The four edges of every cell.
    spreadsheet::Borders Borders() const;

    int HorizontalAlignment() const;
    void setHorizontalAlignment(int alignment);  // xl::Left, xl::Center, ...
    int VerticalAlignment() const;
    void setVerticalAlignment(int alignment);  // xl::Top, xl::Center, xl::Bottom, ...
    bool WrapText() const;
    void setWrapText(bool on);
    // Degrees -90..90, or xl::Vertical, xl::Upward, xl::Downward, xl::Horizontal.
    int Orientation() const;
    void setOrientation(int orientation);
    // Only False is available (True raises 1004).
    bool AddIndent() const;
    void setAddIndent(bool on);
    bool ShrinkToFit() const;
    void setShrinkToFit(bool on);
    // True when the range lies within one merged area. Setting True merges, False unmerges.
    bool MergeCells() const;
    void setMergeCells(bool on);
    // Merges the range into one area; only the top-left value stays.
    void Merge();
    // In characters of the default font; 0 hides the column; at most 255.
    double ColumnWidth() const;
    void setColumnWidth(double width);
    QString NumberFormat() const;
    void setNumberFormat(const QString& code);
    // Removes the notes of the cells.
    void ClearComments();
    // Selects the range on its sheet, which must be the active sheet.
    void Select();

    // The whole columns of the range.
    spreadsheet::Range EntireColumn() const;
    // Fits whole columns to their content, or whole rows to their default height.
    void AutoFit();

    spreadsheet::Worksheet Worksheet() const;
    int Row() const { return r1_; }
    int Column() const { return c1_; }

  private:
    friend class spreadsheet::Worksheet;
    friend class spreadsheet::Application;
    friend class spreadsheet::Font;
    friend class spreadsheet::Interior;
    friend class spreadsheet::Borders;
    friend class spreadsheet::Border;
    Range(std::shared_ptr<detail::AppCore> app, std::weak_ptr<detail::SheetImpl> sheet, int r1,
          int c1, int r2, int c2)
        : app_(std::move(app)), sheet_(std::move(sheet)), r1_(r1), c1_(c1), r2_(r2), c2_(c2) {}
    std::shared_ptr<detail::SheetImpl> live() const;
    std::shared_ptr<detail::AppCore> app_;
    std::weak_ptr<detail::SheetImpl> sheet_;
    int r1_ = 1, c1_ = 1, r2_ = 1, c2_ = 1;
};

class Font {
  public:
    QString Name() const;
    void setName(const QString& name);
    double Size() const;
    void setSize(double points);  // 1..409
    bool Bold() const;
    void setBold(bool on);
    int Underline() const;  // xl::UnderlineStyle...
    void setUnderline(int style);
    // 1..56 of the palette, or xl::ColorIndexAutomatic.
    int ColorIndex() const;
    void setColorIndex(int index);
    bool Strikethrough() const;
    void setStrikethrough(bool on);
    bool Superscript() const;
    void setSuperscript(bool on);
    bool Subscript() const;
    void setSubscript(bool on);
    bool OutlineFont() const;
    void setOutlineFont(bool on);
    bool Shadow() const;
    void setShadow(bool on);

  private:
    friend class Range;
    explicit Font(spreadsheet::Range r) : range_(std::move(r)) {}
    spreadsheet::Range range_;
};

class Interior {
  public:
    // 1..56 of the palette; xl::ColorIndexNone for no fill. Setting a colour on an unfilled
    // cell makes the fill solid.
    int ColorIndex() const;
    void setColorIndex(int index);
    int Pattern() const;  // xl::Pattern...
    void setPattern(int pattern);

  private:
    friend class Range;
    explicit Interior(spreadsheet::Range r) : range_(std::move(r)) {}
    spreadsheet::Range range_;
};

// One border line of the cells of a range.
class Border {
  public:
    int LineStyle() const;  // xl::Continuous, xl::Dash ..., xl::LineStyleNone
    void setLineStyle(int style);
    int Weight() const;  // xl::Hairline, xl::Thin, xl::Medium, xl::Thick
    void setWeight(int weight);
    int ColorIndex() const;
    void setColorIndex(int index);  // 1..56 or xl::ColorIndexAutomatic

  private:
    friend class Borders;
    Border(spreadsheet::Range r, int item) : range_(std::move(r)), item_(item) {}
    spreadsheet::Range range_;
    int item_;  // 0: the four edges of every cell; otherwise an xl::Edge.../Diagonal... item
};

class Borders {
  public:
    // xl::DiagonalDown, xl::DiagonalUp, xl::EdgeLeft ... xl::InsideHorizontal; raises 1004
    // for other items.
    Border Item(int index) const;
    // The four edges of every cell of the range.
    int LineStyle() const;
    void setLineStyle(int style);
    int Weight() const;
    void setWeight(int weight);
    int ColorIndex() const;
    void setColorIndex(int index);

  private:
    friend class Range;
    explicit Borders(spreadsheet::Range r) : range_(std::move(r)) {}
    spreadsheet::Range range_;
};

// The workbook's window, acting on its active sheet.
class Window {
  public:
    int SplitColumn() const;
    void setSplitColumn(int columns);
    int SplitRow() const;
    void setSplitRow(int rows);
    bool FreezePanes() const;
    // True freezes the split (or, without one, the rows and columns above and left of the
    // selected cell); False removes it.
    void setFreezePanes(bool on);

  private:
    friend class spreadsheet::Workbook;
    Window(std::shared_ptr<detail::AppCore> app, std::weak_ptr<detail::WorkbookImpl> wb)
        : app_(std::move(app)), wb_(std::move(wb)) {}
    std::shared_ptr<detail::SheetImpl> sheet() const;
    std::shared_ptr<detail::AppCore> app_;
    std::weak_ptr<detail::WorkbookImpl> wb_;
};

// Text-keeping entries, for data that must reach a cell with exactly its characters (header
// data, IDs, comments). LiteralEntry gives the entry to write: the text itself when it reads
// back unchanged as a number ("12.5", "-3") or is plain text, otherwise the text behind a
// leading "'" that keeps it text ("0042", a 20-digit number, "3-4", "1/2", "TRUE", "=A1",
// "'x"). Raises 1004 for a text longer than a cell holds.
QString LiteralEntry(const QString& text);
// The number a cell holds after `entry` was written into a General cell, when the entry
// reads as a plain number (no date, time, percentage or currency); nullopt otherwise.
std::optional<double> EntryNumber(const QString& entry);

}  // namespace spreadsheet
