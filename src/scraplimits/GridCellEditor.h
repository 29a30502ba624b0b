#pragma once

// The in-cell editor of the scrap-limit grids: a text box laid over the grid's current
// cell that writes every change into the cell it was placed on, with the arrow keys and
// Enter moving through the data cells.

#include <QObject>
#include <functional>

class QLineEdit;

namespace platform {
class FlexGrid;
}

namespace scraplimits {

class GridCellEditor : public QObject {
    Q_OBJECT
  public:
    // `showsEditor` tells for a column whether the text box is shown on it. The grid's
    // current-cell change and the text box's changes and keys are connected here.
    GridCellEditor(platform::FlexGrid* grid, QLineEdit* edit,
                   std::function<bool(int column)> showsEditor, QObject* parent = nullptr);

    // The cell the text box writes to (0, 0 before the first change).
    int editRow() const { return editRow_; }
    int editColumn() const { return editColumn_; }

    // RowColChange: follows the grid's current cell.
    void cellChanged();
    // Places the text box over the current cell.
    void positionEditBox();
    // A key in the text box (Qt key code): moves the current cell, then cellChanged.
    void keyDown(int key);
    // Forgets the remembered cell (after the grid was refilled).
    void reset() { editRow_ = editColumn_ = 0; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void textChanged();

    platform::FlexGrid* grid_;
    QLineEdit* edit_;
    std::function<bool(int)> showsEditor_;
    int editRow_ = 0;
    int editColumn_ = 0;
};

}  // namespace scraplimits
