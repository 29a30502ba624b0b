/*
 * Keeps one QLineEdit over a FlexGrid's current cell as its editor. When the current cell changes,
 * cellChanged moves the box onto it, shows it only for columns that showsEditor accepts, and loads
 * the cell's text. Typing writes the box's text back into the cell. A key press in the box first
 * goes to FlexGrid::EditMove, which may move the current cell, and then reaches the box as usual.
 */
#include "scraplimits/GridCellEditor.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "platform/FlexGrid.h"

namespace scraplimits {

GridCellEditor::GridCellEditor(platform::FlexGrid* grid, QLineEdit* edit,
                               std::function<bool(int)> showsEditor, QObject* parent)
    : QObject(parent), grid_(grid), edit_(edit), showsEditor_(std::move(showsEditor)) {
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { cellChanged(); });
    connect(edit_, &QLineEdit::textChanged, this, [this] { textChanged(); });
    edit_->installEventFilter(this);
}

void GridCellEditor::cellChanged() {
    const int row = grid_->currentRow();
    const int column = grid_->currentColumn();
    if (row < 0 || column < 0) return;
    // The box is moved, shown or hidden only when the cell really changes; its text is reloaded on
    // every call.
    if (row != editRow_ || column != editColumn_) {
        editRow_ = row;
        editColumn_ = column;
        positionEditBox();
        if (showsEditor_(column)) {
            edit_->show();
            edit_->raise();
            if (edit_->isVisible()) edit_->setFocus();
        } else {
            edit_->hide();
        }
    }
    // The remembered cell may lie beyond a grid that has since shrunk.
    if (editRow_ < grid_->Rows() && editColumn_ < grid_->Cols()) {
        const QString text = grid_->TextMatrix(editRow_, editColumn_);
        // setText emits textChanged, which writes back into the grid, so it is called only when
        // the text differs.
        if (edit_->text() != text) edit_->setText(text);
    }
}

void GridCellEditor::positionEditBox() { grid_->PlaceOverCurrentCell(edit_); }

void GridCellEditor::keyDown(int key) {
    const auto [row, column] = grid_->EditMove(key);
    if (row != grid_->currentRow() || column != grid_->currentColumn())
        grid_->setCurrentCell(row, column);
    cellChanged();
}

bool GridCellEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        keyDown(static_cast<QKeyEvent*>(event)->key());
        // The key is not taken: the text box handles it as usual.
    }
    return QObject::eventFilter(watched, event);
}

void GridCellEditor::textChanged() {
    // Row 0 and column 0 are never written; for example, an edit while cell (0,2) is current is
    // dropped.
    if (editRow_ < 1 || editColumn_ < 1) return;
    if (editRow_ >= grid_->Rows() || editColumn_ >= grid_->Cols()) return;
    grid_->setTextMatrix(editRow_, editColumn_, edit_->text());
}

}  // namespace scraplimits
