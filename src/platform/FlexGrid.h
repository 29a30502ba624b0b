#pragma once

#include <QColor>
#include <QTableWidget>
#include <optional>
#include <utility>

namespace platform {

// A grid of text cells addressed by row and column from 0, the first FixedRows rows and
// FixedCols columns being fixed (headings, shown in the button colour, not selectable).
// Column widths are given in twips. Not editable by the user.
//
// A heading is never cut: a column given a width other than 0 is at least as wide as the
// texts of its fixed rows (and, with setFitFixedColumns, of its fixed columns' cells), so
// a longer translation widens its column.
class FlexGrid : public QTableWidget {
    Q_OBJECT
  public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    int Rows() const { return rowCount(); }
    void setRows(int rows);
    int Cols() const { return columnCount(); }
    void setCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int rows);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int cols);

    QString TextMatrix(int row, int col) const;
    // Raises ComError 381 for a row or column outside the grid.
    void setTextMatrix(int row, int col, const QString& text);

    // Column width in twips. A width of 0 hides the column; any other is widened to the
    // column's headings.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);

    // Cells of the fixed columns (row names) widen their columns like headings do.
    void setFitFixedColumns(bool on);
    // The last column fills the grid's width, at least as wide as it was given; the grid
    // then asks for the width of all its columns as its smallest width.
    void setStretchLastColumn(bool on);
    // Pixels the grid needs to show all columns, or its first `rows` rows (all when -1),
    // without scrolling.
    int widthOfColumns() const;
    int heightOfRows(int rows = -1) const;
    // Pixels a cell needs to show its text whole.
    int cellTextWidth(int row, int col) const;
    // Horizontal alignment of the non-fixed cells of a column.
    void setColAlignment(int col, Qt::Alignment alignment);

    // The first non-fixed row shown at the top; raises ComError 30010 outside the grid.
    int TopRow() const;
    void setTopRow(int row);

    // Background and text colour of all non-fixed cells.
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& color);
    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& color);
    // Both at once: the cells change once.
    void setColors(const QColor& back, const QColor& fore);

    // Empties the text of every cell.
    void Clear();

    // An edit box over the grid's data cells. EditMove gives the cell (row, column) that a
    // key (Qt key code) moves the current cell to: Right goes on to column 1 of the next row
    // after the last column, Left back to the last column of the row above from column 1,
    // Up and Down (also Return and Enter) a row; the current cell when the key goes nowhere.
    std::pair<int, int> EditMove(int key) const;
    // Lays the box (a widget of the grid's window) exactly over the current cell, ending at
    // the grid's right edge when the cell is partly hidden there, in the grid's font.
    void PlaceOverCurrentCell(QWidget* box) const;
    void Refresh() { viewport()->update(); }
    // Redraw off: what changes in the cells reaches the views at once when it is turned on
    // again (a whole record shown at a click). Change the cells through the grid meanwhile.
    void setRedraw(bool on);

  signals:
    void DblClick();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QTableWidgetItem* cell(int row, int col);
    void styleCells();
    void fitColumn(int col);
    // A column given the width 0 stays hidden whatever its texts.
    bool columnHidden(int col) const;
    void updateMinimumWidth();
    // Whether the grid draws its lines itself (see paintEvent): not where the table would
    // place them otherwise (alternating rows, headings shown, right to left).
    bool linesAsFills() const;
    void drawLines(const QRegion& region);

    int fixedRows_ = 1;
    int fixedCols_ = 1;
    QColor backColor_;
    QColor foreColor_;
    QList<Qt::Alignment> alignment_;
    QList<int> givenWidth_;  // pixels, per column; -1 for the default width
    // What the cells were last styled for; none when a cell may differ from it.
    struct Style {
        int rows = 0;
        int cols = 0;
        int fixedRows = 0;
        int fixedCols = 0;
        QColor fixedBack;
        QColor fixedText;
        QColor back;
        QColor fore;
        QList<Qt::Alignment> alignment;
        bool operator==(const Style&) const = default;
    };
    std::optional<Style> styledAs_;
    // The model outlives this part of the grid: the base class clears it, which signals.
    QList<QMetaObject::Connection> modelConnections_;
    bool styling_ = false;
    bool redrawOff_ = false;
    bool modelWasQuiet_ = false;  // the model's signals were blocked before redraw went off
    bool fitFixedColumns_ = false;
    bool stretchLastColumn_ = false;
};

}  // namespace platform
