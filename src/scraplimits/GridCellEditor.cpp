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
    if (editRow_ < grid_->Rows() && editColumn_ < grid_->Cols()) {
        const QString text = grid_->TextMatrix(editRow_, editColumn_);
        if (edit_->text() != text) edit_->setText(text);
    }
}

void GridCellEditor::positionEditBox() {
    const int row = grid_->currentRow();
    const int column = grid_->currentColumn();
    if (row < 0 || column < 0) return;
    edit_->setFont(grid_->font());
    const QRect cell = grid_->visualRect(grid_->model()->index(row, column));
    const QRect area = grid_->viewport()->geometry();
    int width = cell.width();
    if (cell.left() + cell.width() > area.width()) width = qMax(0, area.width() - cell.left());
    const QPoint topLeft =
        grid_->viewport()->mapTo(edit_->parentWidget(), QPoint(cell.left(), cell.top()));
    edit_->setGeometry(topLeft.x(), topLeft.y(), width, cell.height());
}

void GridCellEditor::keyDown(int key) {
    const int row = grid_->currentRow();
    const int column = grid_->currentColumn();
    const int rows = grid_->Rows();
    const int columns = grid_->Cols();
    int newRow = row;
    int newColumn = column;
    switch (key) {
        case Qt::Key_Right:
            if (column + 2 > columns && row + 1 < rows) {
                newRow = row + 1;
                newColumn = 1;
            } else if (column + 1 < columns) {
                newColumn = column + 1;
            }
            break;
        case Qt::Key_Left:
            if (column == 1 && row != 1) {
                newRow = row - 1;
                newColumn = columns - 1;
            } else if (column != 1) {
                newColumn = column - 1;
            }
            break;
        case Qt::Key_Up:
            if (row - 1 >= 1) newRow = row - 1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (row + 1 < rows) newRow = row + 1;
            break;
        default:
            break;
    }
    if (newRow >= 1 && newColumn >= 1 && (newRow != row || newColumn != column))
        grid_->setCurrentCell(newRow, newColumn);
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
    if (editRow_ < 1 || editColumn_ < 1) return;
    if (editRow_ >= grid_->Rows() || editColumn_ >= grid_->Cols()) return;
    grid_->setTextMatrix(editRow_, editColumn_, edit_->text());
}

}  // namespace scraplimits
