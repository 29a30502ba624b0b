#include <QApplication>
#include <QFileInfo>
#include <algorithm>

#include "spreadsheet/SheetWindow.h"
#include "spreadsheet/Spreadsheet.h"
#include "spreadsheet/detail/AppCore.h"
#include "spreadsheet/detail/CellRef.h"
#include "spreadsheet/detail/Errors.h"
#include "spreadsheet/detail/Workbook.h"

namespace spreadsheet {

using namespace detail;

namespace {

// Every instance created in this process, in creation order.
std::vector<std::weak_ptr<AppCore>>& instances() {
    static std::vector<std::weak_ptr<AppCore>> list;
    return list;
}

// Visible instances live on without handles, like an application the user works in.
std::vector<std::shared_ptr<AppCore>>& userControlled() {
    static std::vector<std::shared_ptr<AppCore>> list;
    return list;
}

void checkAlive(const std::shared_ptr<AppCore>& app) {
    if (!app) raiseNothing();
    if (app->quit) raiseDisconnected();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// AppCore

namespace detail {

AppCore::~AppCore() {
    if (window && QApplication::instance()) {
        window->detach();
        window->hide();
        window->deleteLater();
    }
}

void AppCore::notifyChanged() {
    if (window) window->scheduleRefresh();
}

void AppCore::setVisible(bool on) {
    visible = on;
    auto& list = userControlled();
    auto self = shared_from_this();
    auto it = std::find(list.begin(), list.end(), self);
    if (on && it == list.end()) list.push_back(self);
    if (!on && it != list.end()) list.erase(it);
    if (on) {
        if (!window && qobject_cast<QApplication*>(QCoreApplication::instance()))
            window = new SheetWindow(this);
        if (window) {
            applyGeometry();
            window->refreshNow();
        }
    } else if (window) {
        window->hide();
    }
}

void AppCore::applyGeometry() {
    if (!window || !visible) return;
    window->applyState();
}

void AppCore::activateWorkbook(WorkbookImpl* wb) {
    activeWorkbook = wb;
    notifyChanged();
}

void AppCore::closeWorkbook(WorkbookImpl* wb) {
    auto it = std::find_if(workbooks.begin(), workbooks.end(),
                           [&](const auto& w) { return w.get() == wb; });
    if (it == workbooks.end()) return;
    std::shared_ptr<WorkbookImpl> keep = *it;
    workbooks.erase(it);
    if (activeWorkbook == wb) activeWorkbook = workbooks.empty() ? nullptr : workbooks.back().get();
    notifyChanged();
}

void AppCore::doQuit() {
    auto self = shared_from_this();
    quit = true;
    activeWorkbook = nullptr;
    workbooks.clear();
    visible = false;
    if (window) {
        window->detach();
        window->hide();
        window->deleteLater();
        window = nullptr;
    }
    auto& list = userControlled();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Application

Application Application::create() {
    auto core = std::make_shared<AppCore>();
    auto& list = instances();
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }),
               list.end());
    list.push_back(core);
    return Application(core);
}

Application Application::running() {
    for (const auto& w : instances())
        if (auto c = w.lock(); c && !c->quit) return Application(c);
    raise(xl::ErrCannotCreateObject,
          QStringLiteral("No spreadsheet application is running to be obtained"));
}

bool Application::isRunning() {
    for (const auto& w : instances())
        if (auto c = w.lock(); c && !c->quit) return true;
    return false;
}

AppCore& Application::live() const {
    checkAlive(core_);
    return *core_;
}

QString Application::Version() const {
    live();
    return QStringLiteral("16.0");
}

bool Application::Visible() const { return live().visible; }
void Application::setVisible(bool on) { live().setVisible(on); }
bool Application::DisplayAlerts() const { return live().displayAlerts; }
void Application::setDisplayAlerts(bool on) { live().displayAlerts = on; }

Workbooks Application::Workbooks() const {
    live();
    return spreadsheet::Workbooks(core_);
}

Sheets Application::Worksheets() const {
    AppCore& app = live();
    if (!app.activeWorkbook)
        raise(xl::ErrAppDefined,
              QStringLiteral("Worksheets is not available: no workbook is open"));
    for (const auto& w : app.workbooks)
        if (w.get() == app.activeWorkbook) return Sheets(core_, w);
    raiseAppDefined();
}

Workbook Application::ActiveWorkbook() const {
    AppCore& app = live();
    for (const auto& w : app.workbooks)
        if (w.get() == app.activeWorkbook) return Workbook(core_, w);
    return {};
}

Worksheet Application::ActiveSheet() const {
    AppCore& app = live();
    if (!app.activeWorkbook) return {};
    for (const auto& s : app.activeWorkbook->sheets)
        if (s.get() == app.activeWorkbook->active) return spreadsheet::Worksheet(core_, s);
    return {};
}

Range Application::Cells(int row, int column) const {
    spreadsheet::Worksheet ws = ActiveSheet();
    if (ws.isNothing())
        raise(xl::ErrAppDefined, QStringLiteral("Cells is not available: no workbook is open"));
    return ws.Cells(row, column);
}

Range Application::Range(const QString& address) const {
    AppCore& app = live();
    if (!app.activeWorkbook)
        raise(xl::ErrAppDefined, QStringLiteral("Range is not available: no workbook is open"));
    WorkbookImpl* wb = app.activeWorkbook;
    QString addr = address.trimmed();
    SheetImpl* sheet = wb->active;
    qsizetype bang = addr.lastIndexOf(u'!');
    if (bang > 0) {
        QString name = addr.left(bang);
        if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\''))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        sheet = wb->worksheetByName(name);
        if (!sheet)
            raise(xl::ErrAppDefined, QStringLiteral("There is no sheet named '%1'").arg(name));
        addr = addr.mid(bang + 1);
    }
    for (const auto& s : wb->sheets)
        if (s.get() == sheet) return spreadsheet::Worksheet(core_, s).Range(addr);
    raiseAppDefined();
}

void Application::Quit() {
    if (!core_) raiseNothing();
    if (core_->quit) return;
    core_->doQuit();
}

int Application::WindowState() const { return live().windowState; }
void Application::setWindowState(int state) {
    if (state != xl::Normal && state != xl::Maximized && state != xl::Minimized)
        raiseCannotSet("WindowState", "Application");
    live().windowState = state;
    core_->applyGeometry();
}
double Application::Left() const { return live().left; }
void Application::setLeft(double v) {
    live().left = v;
    core_->applyGeometry();
}
double Application::Top() const { return live().top; }
void Application::setTop(double v) {
    live().top = v;
    core_->applyGeometry();
}
double Application::Width() const { return live().width; }
void Application::setWidth(double v) {
    if (v < 0) raiseCannotSet("Width", "Application");
    live().width = v;
    core_->applyGeometry();
}
double Application::Height() const { return live().height; }
void Application::setHeight(double v) {
    if (v < 0) raiseCannotSet("Height", "Application");
    live().height = v;
    core_->applyGeometry();
}
QString Application::Caption() const { return live().caption; }
void Application::setCaption(const QString& caption) {
    live().caption = caption;
    core_->applyGeometry();
}

// ---------------------------------------------------------------------------------------
// Workbooks

int Workbooks::Count() const {
    checkAlive(app_);
    return static_cast<int>(app_->workbooks.size());
}

Workbook Workbooks::Item(int index) const {
    checkAlive(app_);
    if (index < 1 || index > static_cast<int>(app_->workbooks.size())) raiseSubscript();
    return Workbook(app_, app_->workbooks[static_cast<size_t>(index - 1)]);
}

Workbook Workbooks::Open(const QString& fileName) {
    checkAlive(app_);
    QFileInfo fi(fileName);
    QString abs = fi.absoluteFilePath();
    for (const auto& w : app_->workbooks)
        if (w->hasPath && w->fullName == abs) {
            app_->activateWorkbook(w.get());
            return Workbook(app_, w);
        }
    for (const auto& w : app_->workbooks)
        if (w->name.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            raise(xl::ErrAppDefined,
                  QStringLiteral("A workbook named '%1' is already open. Two workbooks of the same "
                                 "name cannot be open at once, even from different folders.")
                      .arg(fi.fileName()));
    auto wb = WorkbookImpl::open(app_.get(), abs);
    app_->workbooks.push_back(wb);
    app_->activateWorkbook(wb.get());
    return Workbook(app_, wb);
}

Workbook Workbooks::Add() {
    checkAlive(app_);
    QString name;
    do {
        name = QStringLiteral("Book%1").arg(++app_->bookCounter);
    } while (std::any_of(app_->workbooks.begin(), app_->workbooks.end(), [&](const auto& w) {
        return w->name.compare(name, Qt::CaseInsensitive) == 0;
    }));
    auto wb = WorkbookImpl::create(app_.get(), name);
    app_->workbooks.push_back(wb);
    app_->activateWorkbook(wb.get());
    return Workbook(app_, wb);
}

// ---------------------------------------------------------------------------------------
// Workbook

std::shared_ptr<WorkbookImpl> Workbook::live() const {
    checkAlive(app_);
    auto wb = wb_.lock();
    if (!wb) raiseDeleted();
    return wb;
}

bool Workbook::operator==(const Workbook& o) const {
    return app_ == o.app_ && !wb_.owner_before(o.wb_) && !o.wb_.owner_before(wb_);
}

QString Workbook::Name() const { return live()->name; }
QString Workbook::FullName() const { return live()->fullName; }

void Workbook::Activate() {
    auto wb = live();
    app_->activateWorkbook(wb.get());
}

void Workbook::Close(std::optional<bool> saveChanges) {
    auto wb = live();
    if (saveChanges.value_or(false)) Save();
    app_->closeWorkbook(wb.get());
}

void Workbook::Save() {
    auto wb = live();
    if (!wb->hasPath)
        raise(xl::ErrAppDefined,
              QStringLiteral("'%1' has never been saved; use SaveAs to give it a "
                             "file name.")
                  .arg(wb->name));
    wb->save(wb->fullName, wb->format);
}

void Workbook::SaveAs(const QString& fileName, const SaveAsOptions& options) {
    auto wb = live();
    if (!options.password.isEmpty() || !options.writeResPassword.isEmpty())
        raise(xl::ErrAppDefined, QStringLiteral("Saving with a password is not available"));
    if (options.createBackup || options.readOnlyRecommended)
        raise(xl::ErrAppDefined,
              QStringLiteral("Backup copies and read-only recommendation are not available"));
    QString path = fileName.trimmed();
    if (path.isEmpty()) raise(xl::ErrAppDefined, QStringLiteral("SaveAs needs a file name"));
    QString ext = QFileInfo(path).suffix().toLower();
    FileFormat fmt = wb->format;
    if (options.fileFormat) {
        switch (*options.fileFormat) {
            case xl::OpenXMLWorkbook:
                fmt = FileFormat::Xlsx;
                break;
            case xl::OpenXMLWorkbookMacroEnabled:
                fmt = FileFormat::Xlsm;
                break;
            case xl::OpenXMLTemplate:
                fmt = FileFormat::Xltx;
                break;
            case xl::OpenXMLTemplateMacroEnabled:
                fmt = FileFormat::Xltm;
                break;
            default:
                raise(xl::ErrAppDefined,
                      QStringLiteral("File format %1 is not available; use .xlsx or .xlsm")
                          .arg(*options.fileFormat));
        }
    } else if (ext == QLatin1String("xlsx")) {
        fmt = FileFormat::Xlsx;
    } else if (ext == QLatin1String("xlsm")) {
        fmt = FileFormat::Xlsm;
    } else if (ext == QLatin1String("xltx")) {
        fmt = FileFormat::Xltx;
    } else if (ext == QLatin1String("xltm")) {
        fmt = FileFormat::Xltm;
    } else if (ext.isEmpty()) {
        static const char* const exts[] = {".xlsx", ".xlsm", ".xltx", ".xltm"};
        path += QLatin1String(exts[static_cast<int>(fmt)]);
    } else {
        raise(xl::ErrAppDefined,
              QStringLiteral("Cannot save '%1': the .%2 format is not available; "
                             "use .xlsx or .xlsm")
                  .arg(QFileInfo(path).fileName(), ext));
    }
    QString abs = QFileInfo(path).absoluteFilePath();
    for (const auto& w : app_->workbooks)
        if (w != wb && w->hasPath && w->fullName == abs)
            raise(xl::ErrAppDefined, QStringLiteral("Cannot save '%1': another open workbook has "
                                                    "this name; close it first.")
                                         .arg(abs));
    wb->save(abs, fmt, options.newFileOnly);
}

Window Workbook::Windows(int index) const {
    auto wb = live();
    if (index != 1) raiseSubscript();
    return Window(app_, wb);
}

Sheets Workbook::Worksheets() const { return Sheets(app_, live()); }

bool Workbook::Saved() const { return live()->saved; }

// ---------------------------------------------------------------------------------------
// Sheets

std::shared_ptr<WorkbookImpl> Sheets::live() const {
    checkAlive(app_);
    auto wb = wb_.lock();
    if (!wb) raiseDeleted();
    return wb;
}

int Sheets::Count() const { return static_cast<int>(live()->worksheets().size()); }

namespace {
std::shared_ptr<SheetImpl> shared(WorkbookImpl& wb, SheetImpl* s) {
    for (const auto& p : wb.sheets)
        if (p.get() == s) return p;
    raiseDeleted();
}
}  // namespace

Worksheet Sheets::Item(int index) const {
    auto wb = live();
    auto list = wb->worksheets();
    if (index < 1 || index > static_cast<int>(list.size())) raiseSubscript();
    return Worksheet(app_, shared(*wb, list[static_cast<size_t>(index - 1)]));
}

Worksheet Sheets::Item(const QString& name) const {
    auto wb = live();
    SheetImpl* s = wb->worksheetByName(name);
    if (!s) raiseSubscript();
    return Worksheet(app_, shared(*wb, s));
}

Worksheet Sheets::Add() {
    auto wb = live();
    SheetImpl* s = wb->addSheet(wb->active);
    return Worksheet(app_, shared(*wb, s));
}

// ---------------------------------------------------------------------------------------
// Worksheet

std::shared_ptr<SheetImpl> Worksheet::live() const {
    checkAlive(app_);
    auto s = sheet_.lock();
    if (!s) raiseDeleted();
    s->ensureLoaded();
    return s;
}

bool Worksheet::operator==(const Worksheet& o) const {
    return app_ == o.app_ && !sheet_.owner_before(o.sheet_) && !o.sheet_.owner_before(sheet_);
}

QString Worksheet::Name() const {
    checkAlive(app_);
    auto s = sheet_.lock();
    if (!s) raiseDeleted();
    return s->name;
}

void Worksheet::setName(const QString& name) {
    auto s = live();
    s->wb->renameSheet(s.get(), name);
}

void Worksheet::Select() {
    auto s = live();
    if (!s->state.empty())
        raise(xl::ErrAppDefined, QStringLiteral("Select method of Worksheet class failed: '%1' is "
                                                "hidden")
                                     .arg(s->name));
    if (app_->activeWorkbook != s->wb)
        raise(xl::ErrAppDefined, QStringLiteral("Select method of Worksheet class failed: its "
                                                "workbook is not the active workbook"));
    s->wb->activate(s.get());
}

int Worksheet::Visible() const {
    auto s = live();
    if (s->state.empty()) return xl::SheetVisible;
    return s->state == "veryHidden" ? xl::SheetVeryHidden : xl::SheetHidden;
}

void Worksheet::setVisible(int state) {
    auto s = live();
    const char* const text = state == xl::SheetVisible      ? ""
                             : state == xl::SheetHidden     ? "hidden"
                             : state == xl::SheetVeryHidden ? "veryHidden"
                                                            : nullptr;
    if (!text)
        raise(xl::ErrAppDefined,
              QStringLiteral("Unable to set the Visible property of the Worksheet class"));
    s->wb->setSheetState(s.get(), text);
}

void Worksheet::CopyAfter(const Worksheet& after) {
    auto s = live();
    auto a = after.live();
    s->wb->copySheet(s.get(), a.get());
}

void Worksheet::Delete() {
    auto s = live();
    s->wb->deleteSheet(s.get());
}

Range Worksheet::Cells() const {
    live();
    return spreadsheet::Range(app_, sheet_, 1, 1, kMaxRow, kMaxCol);
}

Range Worksheet::Cells(int row, int column) const {
    live();
    if (row < 1 || row > kMaxRow || column < 1 || column > kMaxCol) raiseAppDefined();
    return spreadsheet::Range(app_, sheet_, row, column, row, column);
}

Range Worksheet::Range(const QString& address) const {
    auto s = live();
    QString addr = address.trimmed();
    qsizetype bang = addr.lastIndexOf(u'!');
    if (bang > 0) {
        QString name = addr.left(bang);
        if (name.size() >= 2 && name.startsWith(u'\'') && name.endsWith(u'\''))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        if (name.compare(s->name, Qt::CaseInsensitive) != 0) raiseAppDefined();
        addr = addr.mid(bang + 1);
    }
    auto r = parseA1Range(addr.toStdString());
    if (!r)
        raise(xl::ErrAppDefined, QStringLiteral("Method 'Range' of object 'Worksheet' failed: "
                                                "'%1' is not a cell reference")
                                     .arg(address));
    return spreadsheet::Range(app_, sheet_, r->r1, r->c1, r->r2, r->c2);
}

Range Worksheet::Columns(const QString& columns) const {
    QString c = columns.trimmed();
    if (!c.contains(u':')) c = c + u':' + c;
    auto r = parseA1Range(c.toStdString());
    live();
    if (!r || !r->wholeColumns())
        raise(xl::ErrAppDefined, QStringLiteral("'%1' is not a column reference").arg(columns));
    return spreadsheet::Range(app_, sheet_, r->r1, r->c1, r->r2, r->c2);
}

Workbook Worksheet::Parent() const {
    auto s = live();
    for (const auto& w : app_->workbooks)
        if (w.get() == s->wb) return Workbook(app_, w);
    raiseDeleted();
}

// ---------------------------------------------------------------------------------------
// Window

std::shared_ptr<SheetImpl> Window::sheet() const {
    checkAlive(app_);
    auto wb = wb_.lock();
    if (!wb) raiseDeleted();
    for (const auto& s : wb->sheets)
        if (s.get() == wb->active) {
            s->ensureLoaded();
            return s;
        }
    raiseDeleted();
}

int Window::SplitColumn() const { return sheet()->splitColumn(); }
void Window::setSplitColumn(int columns) {
    if (columns < 0 || columns >= kMaxCol) raiseCannotSet("SplitColumn", "Window");
    auto s = sheet();
    s->setSplit(s->splitRow(), columns);
}
int Window::SplitRow() const { return sheet()->splitRow(); }
void Window::setSplitRow(int rows) {
    if (rows < 0 || rows >= kMaxRow) raiseCannotSet("SplitRow", "Window");
    auto s = sheet();
    s->setSplit(rows, s->splitColumn());
}
bool Window::FreezePanes() const { return sheet()->frozen(); }
void Window::setFreezePanes(bool on) { sheet()->setFrozen(on); }

}  // namespace spreadsheet
