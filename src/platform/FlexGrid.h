#pragma once

#include <QColor>
#include <QTableWidget>
#include <utility>

namespace platform {

// A grid of text cells addressed by row and column from 0, the first FixedRows rows and
// FixedCols columns being fixed (headings, shown in the button colour, not selectable).
// Column widths are given in twips. Not editable by the user.
class FlexGrid : public QTableWidget {
    Q_OBJECT
  public:
    explicit FlexGrid(QWidget* parent = nullptr);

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

    // Column width in twips.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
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

  signals:
    void DblClick();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QTableWidgetItem* cell(int row, int col);
    void styleCells();

    int fixedRows_ = 1;
    int fixedCols_ = 1;
    QColor backColor_;
    QColor foreColor_;
    QList<Qt::Alignment> alignment_;
};

}  // namespace platform
