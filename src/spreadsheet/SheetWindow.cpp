#include "spreadsheet/SheetWindow.h"

#include <QCloseEvent>
#include <QColor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>

#include "platform/ComError.h"
#include "spreadsheet/Spreadsheet.h"
#include "spreadsheet/detail/AppCore.h"
#include "spreadsheet/detail/CellRef.h"
#include "spreadsheet/detail/Workbook.h"

namespace spreadsheet {

using namespace detail;

namespace {
constexpr double kPixelsPerPoint = 4.0 / 3.0;

SheetWindow::SaveQuestion& saveQuestion() {
    static SheetWindow::SaveQuestion ask = [](QWidget* parent, const QString& text) {
        return QMessageBox::question(parent, parent->windowTitle(), text,
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                     QMessageBox::Save);
    };
    return ask;
}

SheetWindow::ErrorMessage& errorMessage() {
    static SheetWindow::ErrorMessage show = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, parent->windowTitle(), text);
    };
    return show;
}

QColor rgbColor(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

const std::string* childVal(const MiniElem& e, std::string_view child) {
    const MiniElem* c = e.child(child);
    return c ? c->attr("val") : nullptr;
}

bool flag(const MiniElem& font, std::string_view child) {
    const MiniElem* c = font.child(child);
    if (!c) return false;
    const std::string* v = c->attr("val");
    return !v || (*v != "0" && *v != "false");
}
}  // namespace

SheetModel::SheetModel(AppCore* app, QObject* parent) : QAbstractTableModel(parent), app_(app) {}

SheetImpl* SheetModel::sheet() const {
    if (!app_ || app_->quit || !app_->activeWorkbook) return nullptr;
    SheetImpl* s = app_->activeWorkbook->active;
    if (!s || s->chart) return nullptr;
    s->ensureLoaded();
    return s;
}

int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int SheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

void SheetModel::detach() {
    beginResetModel();
    app_ = nullptr;
    rows_ = cols_ = 0;
    endResetModel();
}

void SheetModel::refresh() {
    SheetImpl* s = sheet();
    int rows = 0, cols = 0;
    if (s) {
        CellRect used = s->usedRange();
        rows = std::max(used.r2 + 10, 40);
        cols = std::max(used.c2 + 2, 26);
    }
    if (rows != rows_ || cols != cols_) {
        beginResetModel();
        rows_ = rows;
        cols_ = cols;
        endResetModel();
    } else if (rows_ > 0 && cols_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    }
}

QVariant SheetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return QString::fromStdString(columnLetters(section + 1));
    return section + 1;
}

QVariant SheetModel::data(const QModelIndex& index, int role) const {
    SheetImpl* s = sheet();
    if (!s || !index.isValid()) return {};
    const int r = index.row() + 1, c = index.column() + 1;
    switch (role) {
        case Qt::DisplayRole: {
            // As the machine writes numbers, as every other window of the program shows them:
            // the codes' "." and "," read the other way round under a German locale.
            const QLocale locale;
            const detail::NumberSeparators shown{locale.decimalPoint(), locale.groupSeparator()};
            return s->displayText(r, c, &shown);
        }
        case Qt::EditRole:
            return s->formulaA1(r, c);
        default:
            break;
    }
    const Cell* cell = s->find(r, c);
    int styleIndex = s->effectiveStyle(r, c);
    if (!cell && styleIndex == 0) return {};
    StyleSheet& st = s->wb->styles();
    StyleSheet::Format f = st.explode(styleIndex);
    switch (role) {
        case Qt::FontRole: {
            QFont font;
            if (const std::string* n = childVal(f.font, "name"))
                font.setFamily(QString::fromStdString(*n));
            if (const std::string* sz = childVal(f.font, "sz"))
                font.setPointSizeF(std::atof(sz->c_str()));
            font.setBold(flag(f.font, "b"));
            font.setItalic(flag(f.font, "i"));
            font.setStrikeOut(flag(f.font, "strike"));
            font.setUnderline(f.font.child("u") &&
                              !(childVal(f.font, "u") && *childVal(f.font, "u") == "none"));
            return font;
        }
        case Qt::ForegroundRole: {
            const MiniElem* color = f.font.child("color");
            if (!color) return {};
            return rgbColor(st.colorRgb(color, 0x000000));
        }
        case Qt::BackgroundRole: {
            const MiniElem* pf = f.fill.child("patternFill");
            const std::string* type = pf ? pf->attr("patternType") : nullptr;
            if (!type || *type == "none") return {};
            return rgbColor(st.colorRgb(pf->child("fgColor"), 0xFFFFFF));
        }
        case Qt::TextAlignmentRole: {
            const MiniElem* al = f.xf.child("alignment");
            const std::string* h = al ? al->attr("horizontal") : nullptr;
            const std::string* v = al ? al->attr("vertical") : nullptr;
            Qt::Alignment a;
            if (h && (*h == "center" || *h == "centerContinuous"))
                a = Qt::AlignHCenter;
            else if (h && *h == "right")
                a = Qt::AlignRight;
            else if (h && *h == "left")
                a = Qt::AlignLeft;
            else
                a = cell && cell->type == Number ? Qt::AlignRight : Qt::AlignLeft;
            if (v && *v == "top")
                a |= Qt::AlignTop;
            else if (v && *v == "center")
                a |= Qt::AlignVCenter;
            else
                a |= Qt::AlignBottom;
            return QVariant::fromValue(a);
        }
        default:
            return {};
    }
}

// ---------------------------------------------------------------------------------------

SheetWindow::SheetWindow(AppCore* app) : app_(app) {
    view_ = new QTableView(this);
    model_ = new SheetModel(app, this);
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->setDefaultSectionSize(20);
    setCentralWidget(view_);
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* saveAsAction = file->addAction(tr("Save &As..."));
    saveAsAction->setShortcut(QKeySequence::SaveAs);
    connect(saveAsAction, &QAction::triggered, this, [this] { saveAs(); });
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(50);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { refreshNow(); });
}

SheetWindow::~SheetWindow() = default;

void SheetWindow::setSaveQuestion(SaveQuestion ask) { saveQuestion() = std::move(ask); }
void SheetWindow::setErrorMessage(ErrorMessage show) { errorMessage() = std::move(show); }

void SheetWindow::detach() {
    refreshTimer_.stop();
    app_ = nullptr;
    model_->detach();
}

void SheetWindow::scheduleRefresh() {
    if (app_ && !refreshTimer_.isActive()) refreshTimer_.start();
}

void SheetWindow::refreshNow() {
    refreshTimer_.stop();
    if (!app_) return;
    model_->refresh();
    SheetImpl* s = app_->activeWorkbook ? app_->activeWorkbook->active : nullptr;
    view_->clearSpans();
    if (s && !s->chart) {
        for (const CellRect& m : s->mergedAreas())
            if (m.r2 <= model_->rowCount() && m.c2 <= model_->columnCount())
                view_->setSpan(m.r1 - 1, m.c1 - 1, m.r2 - m.r1 + 1, m.c2 - m.c1 + 1);
        for (int c = 1; c <= model_->columnCount(); ++c)
            view_->setColumnWidth(c - 1, static_cast<int>(s->columnWidth(c) * 7 + 5));
    }
    QString title = app_->caption;
    if (app_->activeWorkbook) title += QStringLiteral(" - ") + app_->activeWorkbook->name;
    setWindowTitle(title);
}

void SheetWindow::applyState() {
    if (!app_) return;
    setWindowTitle(app_->caption);
    move(static_cast<int>(app_->left * kPixelsPerPoint),
         static_cast<int>(app_->top * kPixelsPerPoint));
    resize(std::max(200, static_cast<int>(app_->width * kPixelsPerPoint)),
           std::max(120, static_cast<int>(app_->height * kPixelsPerPoint)));
    switch (app_->windowState) {
        case xl::Maximized:
            showMaximized();
            break;
        case xl::Minimized:
            showMinimized();
            break;
        default:
            showNormal();
            break;
    }
    refreshNow();
}

bool SheetWindow::saveActiveWorkbookAs(const QString& path, QString* error) {
    if (!app_) return false;
    try {
        Application app(app_->shared_from_this());
        Workbook wb = app.ActiveWorkbook();
        if (wb.isNothing()) {
            if (error) *error = tr("There is no workbook to save.");
            return false;
        }
        wb.SaveAs(path);
        return true;
    } catch (const platform::ComError& e) {
        if (error) *error = QStringLiteral("Error %1 (%2)").arg(e.number()).arg(e.description());
        return false;
    }
}

void SheetWindow::saveAs() {
    if (!app_ || !app_->activeWorkbook) return;
    WorkbookImpl* wb = app_->activeWorkbook;
    QString start = wb->hasPath ? wb->fullName : wb->name + QStringLiteral(".xlsx");
    QString path = QFileDialog::getSaveFileName(
        this, tr("Save As"), start, tr("Workbook (*.xlsx);;Macro-enabled workbook (*.xlsm)"));
    if (path.isEmpty()) return;
    QString error;
    if (!saveActiveWorkbookAs(path, &error)) errorMessage()(this, error);
}

void SheetWindow::closeEvent(QCloseEvent* event) {
    if (!app_) {
        event->accept();
        return;
    }
    auto keep = app_->shared_from_this();
    bool unsaved = false;
    for (const auto& wb : app_->workbooks)
        if (!wb->saved) unsaved = true;
    if (unsaved && app_->displayAlerts) {
        auto answer = saveQuestion()(this, tr("Do you want to save the changes before closing?"));
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Save) {
            saveAs();
            if (app_->activeWorkbook && !app_->activeWorkbook->saved) {
                event->ignore();
                return;
            }
        }
    }
    event->accept();
    app_->doQuit();
}

}  // namespace spreadsheet
