/*
 * Implements the header-data names dialog. The constructor builds the list, name box, tool buttons
 * and the OK, Cancel, Export and Import buttons, and sends the list's mouse events through
 * eventFilter. Form_Load runs once through instance(): it hooks the list for the wheel, sets the
 * language texts and fills the list from the header-data file. Names are edited only in the list
 * widget, and names() reads them back for Export and OK. OK checks the count, writes the file
 * first and only then fills the hooked grids, stores the count and writes the settings. Every
 * close goes through unload.
 */
#include "resultfiles/frm_Kopfdaten.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "core/AdvFunctions.h"
#include "core/AppInfo.h"
#include "core/DialogSupport.h"
#include "core/Language.h"
#include "core/Scrolling.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsGlobals.h"
#include "core/WindowOnTop.h"
#include "platform/ComError.h"
#include "platform/FlexGrid.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/HeaderDataFile.h"

namespace resultfiles {

namespace {

// The object name and the key of this dialog's section in the language texts and error reports.
const QString kForm = QStringLiteral("frm_Kopfdaten");

// Kept in a function-local static, so it is built on first use and outlives every dialog instance;
// setHeaderGridHook replaces it.
frm_Kopfdaten::GridHook& headerGridHook() {
    static frm_Kopfdaten::GridHook hook;
    return hook;
}

// Called by OK only while blnKopfdatenVomHauptfenster is false.
frm_Kopfdaten::GridHook& designGridHook() {
    static frm_Kopfdaten::GridHook hook;
    return hook;
}

void critical(QWidget* parent, const QString& text) {
    platform::MessageBoxes::show(text, platform::mb::OKOnly + platform::mb::Critical, QString(),
                                 parent);
}

void information(QWidget* parent, const QString& text) {
    platform::MessageBoxes::show(text, platform::mb::OKOnly + platform::mb::Information, QString(),
                                 parent);
}

// loadNames also shows this text for a file that exists but is empty, because it checks
// HeaderDataFileNonEmpty.
QString notFound(const QString& path) {
    return QStringLiteral("File <") + path + QStringLiteral("> not found.");
}

QString notWritten(const QString& path, const platform::ComError& e) {
    return QStringLiteral("File <") + path + QStringLiteral("> could not be written.\r\n\r\n") +
           e.description();
}

// A hook that returns nullptr (no grid open) leaves nothing to fill.
void fillGrid(platform::FlexGrid* grid, const QStringList& names) {
    if (grid) SetHeaderGridNames(*grid, names);
}

}  // namespace

// The QPointer turns null by itself once the dialog is deleted. unload also clears it at once, so
// that instance() builds a fresh dialog even before deleteLater has run.
QPointer<frm_Kopfdaten> frm_Kopfdaten::loaded_;

void frm_Kopfdaten::setHeaderGridHook(GridHook hook) { headerGridHook() = std::move(hook); }
void frm_Kopfdaten::setDesignGridHook(GridHook hook) { designGridHook() = std::move(hook); }
platform::FlexGrid* frm_Kopfdaten::headerGrid() {
    // An empty hook gives nullptr instead of being called, because calling an empty std::function
    // throws.
    return headerGridHook() ? headerGridHook()() : nullptr;
}

frm_Kopfdaten* frm_Kopfdaten::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_Kopfdaten; }, &frm_Kopfdaten::Form_Load);
}

bool frm_Kopfdaten::isLoaded() { return !loaded_.isNull(); }

void frm_Kopfdaten::showModeless() {
    frm_Kopfdaten* dialog = instance();
    core::BringUp(dialog);
}

// The dialog has no parent and is not modal, so it is a top-level window of its own. This builds
// only the controls; their language texts and the list's contents come in Form_Load.
frm_Kopfdaten::frm_Kopfdaten() : QDialog(nullptr) {
    setObjectName(kForm);
    setModal(false);
    setWindowTitle(QStringLiteral("Kopfdaten"));
    auto named = [](auto* w, const QString& name) {
        w->setObjectName(name);
        return w;
    };

    lstVariables = named(new QListWidget(this), QStringLiteral("lstVariables"));
    lstVariables->setSelectionMode(QAbstractItemView::SingleSelection);
    // One scroll step is one row, so the scroll bar's value is the first visible row.
    lstVariables->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    txtNewVariable = named(new QLineEdit(this), QStringLiteral("txtNewVariable"));

    auto picture = [this, &named](const QString& name, QStyle::StandardPixmap pixmap,
                                  const QString& tip) {
        auto* b = named(new QToolButton(this), name);
        b->setIcon(style()->standardIcon(pixmap));
        b->setToolTip(tip);
        return b;
    };
    cmdAddInList = picture(QStringLiteral("cmdAddInList"), QStyle::SP_ArrowUp,
                           QStringLiteral("Neue Variable in der Liste eintragen"));
    cmdRemoveFromList = picture(QStringLiteral("cmdRemoveFromList"), QStyle::SP_DialogDiscardButton,
                                QStringLiteral("Gew\u00e4hlte Variable aus Liste entfernen"));
    cmdClearList = picture(QStringLiteral("cmdClearList"), QStyle::SP_TrashIcon,
                           QStringLiteral("Alle Variablen l\u00f6schen"));

    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("cmdOK"));
    cmdCancel =
        named(new QPushButton(QStringLiteral("Abbrechen"), this), QStringLiteral("cmdCancel"));
    cmdExport = named(new QPushButton(QStringLiteral("Export Settings"), this),
                      QStringLiteral("cmdExport"));
    cmdImport = named(new QPushButton(QStringLiteral("Import Settings"), this),
                      QStringLiteral("cmdImport"));
    // No button is auto-default, so there is no default button for Return to press. Return in the
    // name box then only triggers returnPressed, which adds the name.
    for (QPushButton* b : {cmdCancel, cmdExport, cmdImport}) b->setAutoDefault(false);
    cmdOK->setAutoDefault(false);

    connect(cmdAddInList, &QToolButton::clicked, this, &frm_Kopfdaten::cmdAddInList_Click);
    connect(cmdRemoveFromList, &QToolButton::clicked, this,
            &frm_Kopfdaten::cmdRemoveFromList_Click);
    connect(cmdClearList, &QToolButton::clicked, this, &frm_Kopfdaten::cmdClearList_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frm_Kopfdaten::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_Kopfdaten::cmdCancel_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frm_Kopfdaten::cmdExport_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frm_Kopfdaten::cmdImport_Click);
    // Return in the name box adds the name rather than pressing OK.
    connect(txtNewVariable, &QLineEdit::returnPressed, this, &frm_Kopfdaten::cmdAddInList_Click);

    // Presses, moves and releases over the rows arrive at the viewport; the wheel hook's
    // moves arrive at the list itself.
    lstVariables->installEventFilter(this);
    // The viewport, not the list, receives presses, moves and releases over the rows.
    lstVariables->viewport()->installEventFilter(this);

    auto* entry = new QHBoxLayout;
    entry->addWidget(txtNewVariable, 1);
    entry->addWidget(cmdAddInList);
    auto* tools = new QVBoxLayout;
    tools->addWidget(cmdRemoveFromList);
    tools->addWidget(cmdClearList);
    tools->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lstVariables, 1);
    listRow->addLayout(tools);
    auto* buttons = new QGridLayout;
    buttons->addWidget(cmdOK, 0, 0);
    buttons->addWidget(cmdCancel, 0, 1);
    buttons->addWidget(cmdExport, 1, 0);
    buttons->addWidget(cmdImport, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(entry);
    layout->addLayout(listRow);
    layout->addLayout(buttons);
}

frm_Kopfdaten::~frm_Kopfdaten() = default;

void frm_Kopfdaten::Form_Load() {
    core::AddScrollness(lstVariables);

    core::ApplyLanguageTexts(kForm, [this]() {
        const QStringList& s = core::LanguageStrings.frm_HeaderDataSetup;
        auto L = [&](int line) { return core::languageLine(s, line); };
        setWindowTitle(L(2) + QLatin1Char(' ') + core::AppTitle());
        cmdOK->setText(L(3));
        cmdCancel->setText(L(4));
        cmdExport->setText(L(5));
        cmdImport->setText(L(6));
        cmdAddInList->setToolTip(L(7));
        cmdRemoveFromList->setToolTip(L(8));
        cmdClearList->setToolTip(L(9));
        lstVariables->setToolTip(L(10));
        txtNewVariable->setToolTip(L(11));
        cmdOK->setToolTip(L(12));
        cmdCancel->setToolTip(L(13));
        cmdExport->setToolTip(L(14));
        cmdImport->setToolTip(L(15));
    });

    // The result is ignored: after a missing or unreadable file the dialog still opens, with an
    // empty list.
    loadNames();

    if (core::AlwaysOnTop == 1) core::WindowOnTop(this, true);
}

bool frm_Kopfdaten::loadNames() {
    const QString path = HeaderDataPath();
    if (!HeaderDataFileNonEmpty(path)) {
        critical(this, notFound(path));
        return false;
    }
    QStringList read;
    try {
        read = ReadHeaderDataNames(path);
    } catch (const platform::ComError& e) {
        critical(this, QStringLiteral("File <") + path + QStringLiteral("> could not be read.") +
                           QStringLiteral("\r\n\r\n") + e.description());
        return false;
    }
    // The list is cleared only after a successful read, so a failed Import keeps the names being
    // edited.
    lstVariables->clear();
    lstVariables->addItems(read);
    return true;
}

// The list order is the order in which the names are written to the file and put into the grids.
QStringList frm_Kopfdaten::names() const {
    QStringList list;
    for (int i = 0; i < lstVariables->count(); ++i) list << lstVariables->item(i)->text();
    return list;
}

void frm_Kopfdaten::cmdAddInList_Click() {
    // A name pasted with line breaks is made one line here, as the file will hold it, so
    // that the list and the grids show the name the file keeps.
    const QString name = HeaderDataLine(txtNewVariable->text()).trimmed();
    // A name that is empty after trimming adds nothing. A name already in the list is added again.
    if (name.isEmpty()) return;
    lstVariables->addItem(name);
    txtNewVariable->clear();
}

void frm_Kopfdaten::cmdRemoveFromList_Click() {
    const int row = lstVariables->currentRow();
    if (lstVariables->count() == 0 || row < 0) return;
    // takeItem hands over ownership of the item, so it has to be deleted here.
    delete lstVariables->takeItem(row);
}

void frm_Kopfdaten::cmdClearList_Click() { lstVariables->clear(); }

// eventFilter has already made the pressed row current, so the drag starts at the row under the
// pointer.
void frm_Kopfdaten::lstVariables_MouseDown() { intDragIndex = lstVariables->currentRow(); }

void frm_Kopfdaten::lstVariables_MouseUp() { intDragIndex = -1; }

void frm_Kopfdaten::lstVariables_MouseMove(Qt::MouseButtons buttons) {
    // A wheel turn or a drag that cannot be carried out is simply dropped.
    const qint16 direction = core::GetScrollMovement(lstVariables);
    const int count = lstVariables->count();
    // Because of ScrollPerItem, a scroll bar step of 1 is one row. Direction -1 scrolls down one
    // row and 1 scrolls up one row. Values beyond the scroll bar's maximum are clamped by the
    // scroll bar itself.
    if (count > 0 && direction != 0) {
        QScrollBar* bar = lstVariables->verticalScrollBar();
        if (direction == -1)
            bar->setValue(bar->value() + 1);
        else if (direction == 1 && bar->value() > 0)
            bar->setValue(bar->value() - 1);
    }

    const int current = lstVariables->currentRow();
    // Names are carried only while a button is held, a drag has started and the pointer is over a
    // different row.
    if (buttons == Qt::NoButton || intDragIndex <= -1 || current == intDragIndex) return;
    if (current < 0 || current >= count || intDragIndex >= count) return;
    QListWidgetItem* dragged = lstVariables->item(intDragIndex);
    QListWidgetItem* under = lstVariables->item(current);
    // The texts are swapped, not the items. For example, with A,B,C,D, dragging row 1 to row 2
    // gives A,C,B,D, and then to row 3 gives A,C,D,B. The dragged name travels and the names it
    // passes move up by one.
    const QString text = dragged->text();
    dragged->setText(under->text());
    under->setText(text);
    intDragIndex = current;
}

bool frm_Kopfdaten::eventFilter(QObject* watched, QEvent* event) {
    // Moves sent to the list itself come from the wheel hook and are used up here.
    if (watched == lstVariables && event->type() == QEvent::MouseMove) {
        lstVariables_MouseMove(static_cast<QMouseEvent*>(event)->buttons());
        return true;
    }
    if (watched != lstVariables->viewport()) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The row under the pointer becomes current before the drag start is recorded.
            // Returning false lets the list handle the press too.
            const int row = lstVariables->indexAt(static_cast<QMouseEvent*>(event)->pos()).row();
            if (row >= 0) lstVariables->setCurrentRow(row);
            lstVariables_MouseDown();
            return false;
        }
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            // Without a button held, the move only checks for a wheel turn and is passed on to the
            // list.
            if (move->buttons() == Qt::NoButton) {
                lstVariables_MouseMove(Qt::NoButton);
                return false;
            }
            // While a button is held the current row follows the pointer.
            const int row = lstVariables->indexAt(move->pos()).row();
            if (row >= 0) lstVariables->setCurrentRow(row);
            lstVariables_MouseMove(move->buttons());
            // Returning true keeps the list's own drag selection out, so only this code moves the
            // current row.
            return true;
        }
        case QEvent::MouseButtonRelease:
            lstVariables_MouseUp();
            return false;
        default:
            return false;
    }
}

// Export writes the list as it stands, without the count check. It leaves the grids and the stored
// settings alone.
void frm_Kopfdaten::cmdExport_Click() {
    const QString path = HeaderDataPath();
    try {
        WriteHeaderDataNames(path, names());
    } catch (const platform::ComError& e) {
        critical(this, notWritten(path, e));
        return;
    }
    information(this, QStringLiteral("File successfully exported."));
}

void frm_Kopfdaten::cmdImport_Click() {
    // loadNames reports every failure itself, so success is the only case left to announce here.
    if (loadNames()) information(this, QStringLiteral("File successfully imported."));
}

bool frm_Kopfdaten::cmdOK_Click() {
    const QStringList list = names();
    const QString path = HeaderDataPath();
    // A count beyond the store's would fail every later reading and writing of the settings.
    if (list.size() > MaxHeaderDataNames) {
        critical(this, QStringLiteral("%1 header-data names; the settings hold at most %2. "
                                      "Nothing was stored.")
                           .arg(list.size())
                           .arg(MaxHeaderDataNames));
        return false;
    }
    // The grids and the stored count follow the file, so nothing changes when it cannot be
    // written.
    try {
        WriteHeaderDataNames(path, list);
    } catch (const platform::ComError& e) {
        critical(this, notWritten(path, e));
        return false;
    }
    // A failure while filling the grids is reported but does not stop OK: the count is still
    // stored and the dialog closes.
    try {
        if (headerGridHook()) fillGrid(headerGridHook()(), list);
        if (!blnKopfdatenVomHauptfenster && designGridHook()) fillGrid(designGridHook()(), list);
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("cmdOK_Click"), 40);
    }
    // The count is stored as text; for example, three names give "3".
    core::AnzahlDerKopfdatenZeilen = QString::number(list.size());
    core::RegSchreiben();
    unload();
    return true;
}

void frm_Kopfdaten::cmdCancel_Click() { unload(); }

void frm_Kopfdaten::unload() {
    // The guard makes sure the body runs once, even when a close event arrives while the dialog is
    // being unloaded.
    if (unloading_) return;
    unloading_ = true;
    core::RemoveScrollness(lstVariables);
    if (loaded_ == this) loaded_ = nullptr;
    hide();
    deleteLater();
    if (blnKopfdatenVomHauptfenster) core::ShowMainWindow();
}

void frm_Kopfdaten::closeEvent(QCloseEvent* event) {
    // The close box, and Escape through reject, end up here and count as Cancel unless an unload
    // is already under way.
    if (!unloading_) cmdCancel_Click();
    event->accept();
}

// Escape takes the same path as the close box instead of QDialog's plain hide.
void frm_Kopfdaten::reject() { close(); }

void frm_Kopfdaten::keyPressEvent(QKeyEvent* event) {
    if (!core::HandleHelpKey(this, event)) QDialog::keyPressEvent(event);
}

}  // namespace resultfiles
