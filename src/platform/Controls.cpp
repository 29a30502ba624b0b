#include "platform/Controls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QPainter>

namespace platform {

void selectRows(QAbstractItemView* view, const std::vector<bool>& rows) {
    QItemSelectionModel* selection = view->selectionModel();
    const QAbstractItemModel* model = view->model();
    if (!selection || !model) return;
    const QModelIndex root = view->rootIndex();
    const int count = model->rowCount(root);
    std::vector<bool> wanted(rows.begin(), rows.begin() + std::min<size_t>(rows.size(), count));
    wanted.resize(static_cast<size_t>(count), false);
    // Adding ranges to a selection of many ranges compares every new range with every old
    // one; the union built here and selected afresh costs one pass.
    if (selection->hasSelection()) {
        const std::vector<bool> before = selectedRows(view);
        bool added = false;
        for (size_t row = 0; row < wanted.size(); ++row) {
            added = added || (wanted[row] && !before[row]);
            wanted[row] = wanted[row] || before[row];
        }
        if (!added) return;
        selection->clearSelection();
    }
    const int lastColumn = std::max(0, model->columnCount(root) - 1);
    QItemSelection ranges;
    for (int row = 0; row < count;) {
        if (!wanted[static_cast<size_t>(row)]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && wanted[static_cast<size_t>(row)]) ++row;
        ranges.append(QItemSelectionRange(model->index(first, 0, root),
                                          model->index(row - 1, lastColumn, root)));
    }
    if (!ranges.isEmpty()) selection->select(ranges, QItemSelectionModel::Select);
}

std::vector<bool> selectedRows(const QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    std::vector<bool> rows(model ? static_cast<size_t>(model->rowCount(view->rootIndex())) : 0,
                           false);
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection) return rows;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.parent() != view->rootIndex()) continue;
        for (int row = std::max(0, range.top());
             row <= range.bottom() && row < static_cast<int>(rows.size()); ++row)
            rows[static_cast<size_t>(row)] = true;
    }
    return rows;
}

Shape::Shape(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Shape::setFillColor(const QColor& color) {
    fill_ = color;
    update();
}

void Shape::setBorderColor(const QColor& color) {
    border_ = color;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border_);
    p.setBrush(fill_);
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (kind_ == Kind::Square || kind_ == Kind::Circle) {
        const qreal side = qMin(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    switch (kind_) {
        case Kind::Oval:
        case Kind::Circle:
            p.drawEllipse(r);
            break;
        case Kind::RoundedRectangle:
            p.drawRoundedRect(r, 4, 4);
            break;
        case Kind::Rectangle:
        case Kind::Square:
            p.drawRect(r);
            break;
    }
}

StatusBarPanels::StatusBarPanels(int panels, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    for (int i = 0; i < panels; ++i) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);  // file names and host texts, never markup
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        addPermanentWidget(label, i == 0 ? 1 : 0);
        panels_.append(label);
    }
}

QLabel* StatusBarPanels::panel(int index) const {
    return index >= 1 && index <= panelCount() ? panels_[index - 1] : nullptr;
}

QString StatusBarPanels::panelText(int index) const {
    const QLabel* p = panel(index);
    return p ? p->text() : QString();
}

void StatusBarPanels::setPanelText(int index, const QString& text) {
    if (QLabel* p = panel(index)) p->setText(text);
}

VListBox::VListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QStringList VListBox::lines() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out << item(i)->text();
    return out;
}

Toolbar::Toolbar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
    setMovable(false);
}

int Toolbar::addButton(const QIcon& icon, const QString& toolTip, bool checkable) {
    QAction* action = addAction(icon, QString());
    action->setToolTip(toolTip);
    action->setCheckable(checkable);
    buttons_.append(action);
    const int index = static_cast<int>(buttons_.size());
    action->setObjectName(QStringLiteral("Button%1").arg(index));
    connect(action, &QAction::triggered, this, [this, index] { emit ButtonClick(index); });
    return index;
}

QAction* Toolbar::Buttons(int index) const {
    return index >= 1 && index <= buttonCount() ? buttons_[index - 1] : nullptr;
}

}  // namespace platform
