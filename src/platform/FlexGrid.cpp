#include "platform/FlexGrid.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "platform/ComError.h"
#include "platform/Twips.h"

namespace platform {

namespace {

// Draws a cell without text, picture or check box, neither selected nor current with the
// focus, as Fusion draws it, its background alone: the style's drawing lays out the cell's
// parts and clips to it first. Half the value grid's cells are such at the start.
class CellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!backgroundOnly(option, index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QBrush brush = qvariant_cast<QBrush>(index.data(Qt::BackgroundRole));
        if (brush.style() == Qt::NoBrush) return;
        const QPointF origin = painter->brushOrigin();
        painter->setBrushOrigin(option.rect.topLeft());
        painter->fillRect(option.rect, brush);
        painter->setBrushOrigin(origin);
    }

  private:
    static bool backgroundOnly(const QStyleOptionViewItem& option, const QModelIndex& index) {
        if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) return false;
        // Fusion draws such a cell's panel as its background; other styles may add to it (a
        // hover), and a style sheet draws cells its own way.
        if (!option.widget) return false;
        const QStyle* style = option.widget->style();
        if (const auto* proxy = qobject_cast<const QProxyStyle*>(style)) style = proxy->baseStyle();
        if (style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) return false;
        const QVariant text = index.data(Qt::DisplayRole);
        if (text.isValid() && (text.typeId() != QMetaType::QString || !text.toString().isEmpty()))
            return false;
        const QVariant background = index.data(Qt::BackgroundRole);
        return !index.data(Qt::DecorationRole).isValid() &&
               !index.data(Qt::CheckStateRole).isValid() &&
               (!background.isValid() || background.canConvert<QBrush>());
    }
};

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(2, 2, parent) {
    setItemDelegate(new CellDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The grid's lines are drawn by paintEvent; the table keeps their room between the cells.
    setGridStyle(Qt::NoPen);
    backColor_ = palette().color(QPalette::Base);
    foreColor_ = palette().color(QPalette::Text);
    // A cell made, replaced or restyled by anyone but styleCells needs styling again; a new
    // text does not.
    const auto restyle = [this] { styledAs_.reset(); };
    modelConnections_ << connect(
        model(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
            const bool textOnly =
                !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int role) {
                    return role == Qt::DisplayRole || role == Qt::EditRole;
                });
            if (!styling_ && !textOnly) styledAs_.reset();
        });
    modelConnections_ << connect(model(), &QAbstractItemModel::rowsInserted, this, restyle);
    modelConnections_ << connect(model(), &QAbstractItemModel::columnsInserted, this, restyle);
    modelConnections_ << connect(model(), &QAbstractItemModel::modelReset, this, restyle);
    modelConnections_ << connect(model(), &QAbstractItemModel::layoutChanged, this, restyle);
    styleCells();
}

FlexGrid::~FlexGrid() {
    // The table's own destructor clears its model, which would still reach these handlers
    // after this object's members are gone.
    for (const QMetaObject::Connection& c : std::as_const(modelConnections_)) disconnect(c);
}

void FlexGrid::setRows(int rows) {
    setRowCount(qMax(0, rows));
    styleCells();
    if (fitFixedColumns_)
        for (int c = 0; c < fixedCols_ && c < columnCount(); ++c) fitColumn(c);
}

void FlexGrid::setCols(int cols) {
    setColumnCount(qMax(0, cols));
    while (givenWidth_.size() < columnCount()) givenWidth_.append(-1);
    styleCells();
    updateMinimumWidth();
}

void FlexGrid::setFixedRows(int rows) {
    fixedRows_ = qMax(0, rows);
    styleCells();
    for (int c = 0; c < columnCount(); ++c) fitColumn(c);
}

void FlexGrid::setFixedCols(int cols) {
    fixedCols_ = qMax(0, cols);
    styleCells();
    for (int c = 0; c < columnCount(); ++c) fitColumn(c);
}

QString FlexGrid::TextMatrix(int row, int col) const {
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        throw ComError(381, QStringLiteral("Subscript out of range"));
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        throw ComError(381, QStringLiteral("Subscript out of range"));
    const bool fitted = row < fixedRows_ || (fitFixedColumns_ && col < fixedCols_);
    const bool stretched = stretchLastColumn_ && col == columnCount() - 1;
    if (!fitted || stretched) {
        cell(row, col)->setText(text);
        if (fitted) fitColumn(col);
        return;
    }
    // Refitting measures every cell of the column; filling a grid cell by cell would then cost
    // the square of its rows. A cell that widens the column, or was not its widest, needs only
    // its own measure.
    const int before = cellTextWidth(row, col);
    cell(row, col)->setText(text);
    const int after = cellTextWidth(row, col);
    if (after < before && before >= columnWidth(col)) {
        fitColumn(col);
    } else if (after > columnWidth(col) && !columnHidden(col)) {
        setColumnWidth(col, after);
        updateMinimumWidth();
    }
}

int FlexGrid::ColWidth(int col) const { return pixelsToTwips(columnWidth(col)); }

void FlexGrid::setColWidth(int col, int twips) {
    if (col < 0 || col >= columnCount()) return;
    while (givenWidth_.size() < columnCount()) givenWidth_.append(-1);
    givenWidth_[col] = twipsToPixels(qMax(0, twips));
    setColumnWidth(col, givenWidth_[col]);
    fitColumn(col);
}

void FlexGrid::setFitFixedColumns(bool on) {
    fitFixedColumns_ = on;
    for (int c = 0; c < fixedCols_ && c < columnCount(); ++c) fitColumn(c);
}

void FlexGrid::setStretchLastColumn(bool on) {
    stretchLastColumn_ = on;
    horizontalHeader()->setStretchLastSection(on);
    updateMinimumWidth();
}

int FlexGrid::cellTextWidth(int row, int col) const {
    const QTableWidgetItem* it = item(row, col);
    if (!it || it->text().isEmpty()) return 0;
    // The delegate's size of the text with its margins, and the grid line.
    return sizeHintForIndex(indexFromItem(it)).width() + (showGrid() ? 1 : 0);
}

bool FlexGrid::columnHidden(int col) const { return givenWidth_.value(col, -1) == 0; }

void FlexGrid::fitColumn(int col) {
    if (col < 0 || col >= columnCount()) return;
    while (givenWidth_.size() < columnCount()) givenWidth_.append(-1);
    if (columnHidden(col)) return;
    const int given =
        givenWidth_[col] < 0 ? horizontalHeader()->defaultSectionSize() : givenWidth_[col];
    int width = given;
    const bool fixedColumn = fitFixedColumns_ && col < fixedCols_;
    const int rows = fixedColumn ? rowCount() : qMin(fixedRows_, rowCount());
    for (int r = 0; r < rows; ++r) width = qMax(width, cellTextWidth(r, col));
    if (width != columnWidth(col)) setColumnWidth(col, width);
    updateMinimumWidth();
}

int FlexGrid::widthOfColumns() const {
    int width = 2 * frameWidth();
    for (int c = 0; c < columnCount(); ++c) {
        const bool last = c == columnCount() - 1;
        // A stretched last column counts with the width it was given (or its headings').
        if (last && stretchLastColumn_) {
            const int given = c < givenWidth_.size() && givenWidth_[c] >= 0
                                  ? givenWidth_[c]
                                  : horizontalHeader()->defaultSectionSize();
            int need = given;
            for (int r = 0; r < qMin(fixedRows_, rowCount()); ++r)
                need = qMax(need, cellTextWidth(r, c));
            width += need;
        } else {
            width += columnWidth(c);
        }
    }
    return width;
}

int FlexGrid::heightOfRows(int rows) const {
    const int shown = rows < 0 ? rowCount() : qMin(rows, rowCount());
    int height = 2 * frameWidth();
    for (int r = 0; r < shown; ++r) height += rowHeight(r);
    // Rows the grid does not have yet count with the default height.
    if (rows > shown) height += (rows - shown) * verticalHeader()->defaultSectionSize();
    return height;
}

void FlexGrid::updateMinimumWidth() {
    if (!stretchLastColumn_) return;
    setMinimumWidth(widthOfColumns() + verticalScrollBar()->sizeHint().width());
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment) {
    if (col < 0) return;
    while (alignment_.size() <= col) alignment_.append(Qt::AlignLeft | Qt::AlignVCenter);
    alignment_[col] = alignment | Qt::AlignVCenter;
    styleCells();
}

int FlexGrid::TopRow() const {
    const int row = rowAt(0);
    return row < 0 ? fixedRows_ : row;
}

void FlexGrid::setTopRow(int row) {
    if (row < 0 || row >= rowCount()) throw ComError(30010, QStringLiteral("Invalid Row value"));
    verticalScrollBar()->setValue(row);
}

void FlexGrid::setBackColor(const QColor& color) {
    backColor_ = color;
    styleCells();
}

void FlexGrid::setForeColor(const QColor& color) {
    foreColor_ = color;
    styleCells();
}

void FlexGrid::setColors(const QColor& back, const QColor& fore) {
    backColor_ = back;
    foreColor_ = fore;
    styleCells();
}

void FlexGrid::setRedraw(bool on) {
    if (on != redrawOff_) return;
    redrawOff_ = !on;
    if (!on) {
        modelWasQuiet_ = model()->blockSignals(true);
        return;
    }
    model()->blockSignals(modelWasQuiet_);
    if (rowCount() == 0 || columnCount() == 0) return;
    // Changes made through the grid: its style stays as it knows it.
    const bool styling = std::exchange(styling_, true);
    emit model()->dataChanged(model()->index(0, 0),
                              model()->index(rowCount() - 1, columnCount() - 1));
    styling_ = styling;
}

void FlexGrid::Clear() {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* it = item(r, c)) it->setText(QString());
}

std::pair<int, int> FlexGrid::EditMove(int key) const {
    const int row = currentRow();
    const int column = currentColumn();
    const int rows = rowCount();
    const int columns = columnCount();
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
    if (newRow < 1 || newColumn < 1) return {row, column};
    return {newRow, newColumn};
}

void FlexGrid::PlaceOverCurrentCell(QWidget* box) const {
    const int row = currentRow();
    const int column = currentColumn();
    if (row < 0 || column < 0 || !box->parentWidget()) return;
    box->setFont(font());
    const QRect cell = visualRect(model()->index(row, column));
    const QRect area = viewport()->geometry();
    int width = cell.width();
    if (cell.left() + cell.width() > area.width()) width = qMax(0, area.width() - cell.left());
    const QPoint topLeft = viewport()->mapTo(box->parentWidget(), cell.topLeft());
    box->setGeometry(topLeft.x(), topLeft.y(), width, cell.height());
}

// The table strokes each grid line pixel by pixel: at the main window's first paint its lines
// took a quarter of the grids' time. Filled as rectangles one pixel wide, the same lines cost
// a twentieth of that. Where the table's own placing of
// the lines differs (alternating row colours, headings shown, right to left) the table draws
// them. The grid has no spans.
void FlexGrid::paintEvent(QPaintEvent* event) {
    const bool fills = linesAsFills();
    if (!fills && gridStyle() == Qt::NoPen) setGridStyle(Qt::SolidLine);
    if (fills && gridStyle() != Qt::NoPen) setGridStyle(Qt::NoPen);
    QTableWidget::paintEvent(event);
    if (fills) drawLines(event->region());
}

bool FlexGrid::linesAsFills() const {
    return showGrid() && !alternatingRowColors() && isLeftToRight() &&
           horizontalHeader()->isHidden() && verticalHeader()->isHidden();
}

void FlexGrid::drawLines(const QRegion& region) {
    const QHeaderView* rows = verticalHeader();
    const QHeaderView* columns = horizontalHeader();
    if (rows->count() == 0 || columns->count() == 0) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter painter(viewport());
    // A line from (x1, y1) to (x2, y2), both ends included. The table's line that runs back
    // from a part of the region beyond the last column (or row) to it leaves that part as it
    // is: no line is drawn there.
    const auto line = [&](int x1, int y1, int x2, int y2) {
        if (x2 >= x1 && y2 >= y1) painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), colour);
    };
    const int lastX = columns->length() - columns->offset() - 1;
    const int lastY = rows->length() - rows->offset() - 1;
    for (const QRect& rect : region) {
        QRect dirty = rect;
        dirty.setBottom(std::min(dirty.bottom(), lastY));
        dirty.setRight(std::min(dirty.right(), lastX));
        int left = columns->visualIndexAt(dirty.left());
        int right = columns->visualIndexAt(dirty.right());
        if (left == -1) left = 0;
        if (right == -1) right = columns->count() - 1;
        int bottom = rows->visualIndexAt(dirty.bottom());
        if (bottom == -1) bottom = rows->count() - 1;
        const int top = rows->visualIndexAt(dirty.top());
        if (top == -1 || top > bottom) continue;
        while (bottom > 0 && rows->isSectionHidden(rows->logicalIndex(bottom))) --bottom;
        for (int v = top; v <= bottom; ++v) {
            const int row = rows->logicalIndex(v);
            if (rows->isSectionHidden(row)) continue;
            const int y = rowViewportPosition(row) + rowHeight(row) - 1;
            line(dirty.left(), y, dirty.right(), y);
        }
        for (int h = left; h <= right; ++h) {
            const int column = columns->logicalIndex(h);
            if (columns->isSectionHidden(column)) continue;
            const int x = columnViewportPosition(column) + columnWidth(column) - 1;
            line(x, dirty.top(), x, dirty.bottom());
        }
    }
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    emit DblClick();
}

QTableWidgetItem* FlexGrid::cell(int row, int col) {
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
        styledAs_.reset();
        styleCells();
    }
    return it;
}

void FlexGrid::styleCells() {
    Style style{rowCount(),
                columnCount(),
                fixedRows_,
                fixedCols_,
                palette().color(QPalette::Button),
                palette().color(QPalette::ButtonText),
                backColor_,
                foreColor_,
                alignment_};
    // Each change tells the view; this runs at every colour or alignment change of the
    // whole grid (a click in a list that shows its line here), mostly with nothing to change.
    if (styledAs_ && *styledAs_ == style) return;
    styling_ = true;
    const QVariant fixedBack = QBrush(style.fixedBack);
    const QVariant fixedText = QBrush(style.fixedText);
    const QVariant back = QBrush(backColor_);
    const QVariant text = QBrush(foreColor_);
    QList<QVariant> alignments;
    alignments.reserve(alignment_.size());
    for (Qt::Alignment a : alignment_) alignments.append(QVariant::fromValue(a));
    // The views hear of the restyle once, after it, not of each cell's change.
    QSignalBlocker quiet(model());
    for (int r = 0; r < style.rows; ++r) {
        for (int c = 0; c < style.cols; ++c) {
            QTableWidgetItem* it = item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                // setItem would call back into styleCells through cell(); set directly.
                QTableWidget::setItem(r, c, it);
            }
            const bool fixed = r < fixedRows_ || c < fixedCols_;
            const Qt::ItemFlags flags =
                fixed ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (it->flags() != flags) it->setFlags(flags);
            // setData leaves a value that is already there alone.
            it->setData(Qt::BackgroundRole, fixed ? fixedBack : back);
            it->setData(Qt::ForegroundRole, fixed ? fixedText : text);
            if (!fixed && c < alignments.size()) it->setData(Qt::TextAlignmentRole, alignments[c]);
        }
    }
    quiet.unblock();
    if (style.rows > 0 && style.cols > 0)
        emit model()->dataChanged(model()->index(0, 0),
                                  model()->index(style.rows - 1, style.cols - 1));
    styling_ = false;
    styledAs_ = std::move(style);
}

}  // namespace platform
