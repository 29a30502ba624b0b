#include "livesheet/frm_Online.h"
#include "acquisition/HostMembers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <exception>
#include <vector>

#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/Main.h"
#include "core/SettingsGlobals.h"
#include "core/WindowOnTop.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"
#include "spreadsheet/XlConstants.h"

namespace livesheet {

namespace {

const QString kForm = QStringLiteral("frm_Online");
// The application's event source.
constexpr automation::DispId kAppEventSource = 27;
// Geometry of the host's main window.
constexpr automation::DispId kAppGeometry10 = 10;
constexpr automation::DispId kAppWidth = 11;
constexpr automation::DispId kAppGeometry12 = 12;
constexpr automation::DispId kAppHeight = 13;

constexpr int kLineCaption = 2;
constexpr int kLineStop = 3;
constexpr int kLineRunning = 4;
constexpr int kLinePaused = 5;
constexpr int kLinePauseTip = 6;
constexpr int kLineStopTip = 7;
constexpr int kLineSheetCaption = 8;
constexpr int kLineFirstHeader = 9;

const char* kRunningColour = "background-color: rgb(192, 255, 192);";
const char* kPausedColour = "background-color: rgb(255, 255, 192);";

spreadsheet::Application g_lastApplication;
QString g_lastSheetFile;

int px(int twips) { return twips / 15; }

// Makes the folder of the copy when it is missing (it may have been removed, or its drive
// gone and back, since the last save); raises "Path not found" with the folder's name when it
// cannot be made.
void makeCopyFolder(const QString& folder) {
    core::MakeDirectory(folder, false);
    if (!platform::FolderExists(folder))
        throw platform::ComError(
            platform::err::PathNotFound,
            platform::errorDescription(platform::err::PathNotFound) + QStringLiteral(": ") + folder,
            folder);
}

// A file for the copy of a new live sheet: "<program>_<date>_<time>.xlsx" in the data
// folder's "LiveSheet" folder, numbered when a sheet of the same second is there already.
QString newSheetFile(const QString& partProgram) {
    QString folder = core::WorkingDir.isEmpty() ? core::getWorkingDir() : core::WorkingDir;
    folder += QStringLiteral("/LiveSheet");
    makeCopyFolder(folder);
    QString base = QFileInfo(partProgram).fileName();
    if (base.isEmpty()) base = QStringLiteral("LiveSheet");
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = QStringLiteral("_") + now.toString(QStringLiteral("dd-MM-yyyy")) +
                          QStringLiteral("_") + now.toString(QStringLiteral("hh-mm-ss"));
    // A part program whose file name leaves no room for the date and time in a file name
    // (an accented letter takes two bytes) gave a copy that could not be saved at all: its
    // name is shortened, leaving room for the number of a further sheet of the same second.
    base = platform::FitNameLimit(QString(), base, stamp + QStringLiteral(" (999).xlsx")) + stamp;
    QString path = folder + QLatin1Char('/') + base + QStringLiteral(".xlsx");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QLatin1Char('/') + base + QStringLiteral(" (%1).xlsx").arg(n);
    return path;
}

// Saves `book` as its copy: into `file`, or a new file named for the part program when
// none was saved yet (`file` then names it). A failing save raises. The workbook holds every
// row, so a copy whose folder went is saved whole into the folder made again.
void writeCopy(spreadsheet::Workbook& book, QString& file, const QString& partProgram) {
    if (file.isEmpty()) {
        const QString path = newSheetFile(partProgram);
        book.SaveAs(path);
        file = path;
    } else {
        makeCopyFolder(QFileInfo(file).absolutePath());
        book.SaveAs(file);
    }
}

// Sheets stopped while rows of theirs were not saved (the disk was full): the end of the
// program saves them once more, as it does for the loaded sheet.
struct UnsavedCopy {
    spreadsheet::Workbook book;
    QString file;
    QString partProgram;
};
std::vector<UnsavedCopy> g_unsavedCopies;

bool isOpen(const spreadsheet::Workbook& book) {
    if (book.isNothing()) return false;
    try {
        book.Name();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void saveStoppedCopies() {
    for (UnsavedCopy& copy : g_unsavedCopies) {
        try {
            writeCopy(copy.book, copy.file, copy.partProgram);
        } catch (const std::exception&) {
            // Told when it first failed; nothing may keep the program from ending.
        }
    }
    g_unsavedCopies.clear();
}

}  // namespace

QPointer<frm_Online> frm_Online::loaded_;

LiveSheetRows& frm_Online::rows() {
    static LiveSheetRows rows;
    return rows;
}

spreadsheet::Application frm_Online::lastApplication() { return g_lastApplication; }
QString frm_Online::lastSheetFile() { return g_lastSheetFile; }

frm_Online* frm_Online::instance() { return loaded_.data(); }
bool frm_Online::isLoaded() { return !loaded_.isNull(); }

bool frm_Online::ShowOnline(std::function<void()> onStopped) {
    if (!loaded_) {
        // An end of the program at once still keeps the rows written since the last save.
        core::setBeforeEndAtOnce([] {
            if (loaded_) loaded_->saveIfUnsaved();
            saveStoppedCopies();
        });
        static const bool atQuit = [] {
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                             [] { saveStoppedCopies(); });
            return true;
        }();
        (void)atQuit;
        loaded_ = new frm_Online;
        loaded_->onStopped_ = std::move(onStopped);
        loaded_->Form_Load();
    } else {
        loaded_->onStopped_ = std::move(onStopped);
        loaded_->show();
        loaded_->raise();
    }
    return true;
}

frm_Online::frm_Online() : QWidget(nullptr, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("Online lesen"));
    setFixedSize(px(2655), px(990));

    cmdStopOnline = new QPushButton(QStringLiteral("Stop"), this);
    cmdStopOnline->setObjectName(QStringLiteral("cmdStopOnline"));
    cmdStopOnline->setGeometry(px(60), px(60), px(2535), px(375));
    cmdStopOnline->setStyleSheet(QStringLiteral("background-color: rgb(255, 128, 128);"));
    QFont bold = cmdStopOnline->font();
    bold.setBold(true);
    cmdStopOnline->setFont(bold);

    cmdPause = new QPushButton(QStringLiteral("Werte nicht übernehmen"), this);
    cmdPause->setObjectName(QStringLiteral("cmdPause"));
    cmdPause->setGeometry(px(60), px(540), px(2535), px(375));
    cmdPause->setStyleSheet(QString::fromLatin1(kRunningColour));
    setTabOrder(cmdStopOnline, cmdPause);

    connect(cmdStopOnline, &QPushButton::clicked, this, [this] { cmdStopOnline_Click(); });
    connect(cmdPause, &QPushButton::clicked, this, [this] { cmdPause_Click(); });

    hostWatch_.setInterval(1000);
    connect(&hostWatch_, &QTimer::timeout, this, [this] { checkHost(); });
    saveTimer_.setSingleShot(true);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { saveSheetCopy(); });
    // The rows written since the last save are kept however the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { saveIfUnsaved(); });
}

frm_Online::~frm_Online() {
    // A window stopped before a second start goes only after it: the rows of the new sheet
    // still hold a stop signal back.
    const bool newSheetUnsaved = loaded_ && loaded_ != this && loaded_->unsaved_;
    core::holdEndSignals(newSheetUnsaved || !g_unsavedCopies.empty());
}

void frm_Online::fitButtons() {
    // Both buttons as wide as the widest of their texts (the pause button shows two in
    // turn), at least as designed; the window around them.
    int width = px(2535);
    const QString shown = cmdPause->text();
    for (const QString& caption : {text(kLineRunning), text(kLinePaused)}) {
        cmdPause->setText(caption);
        width = qMax(width, cmdPause->sizeHint().width());
    }
    cmdPause->setText(shown);
    width = qMax(width, cmdStopOnline->sizeHint().width());
    setFixedSize(width + 2 * px(60), px(990));
    cmdStopOnline->setGeometry(px(60), px(60), width, px(375));
    cmdPause->setGeometry(px(60), px(540), width, px(375));
}

QString frm_Online::text(int line) {
    return core::languageLine(core::LanguageStrings.frm_ExcelOnline, line);
}

void frm_Online::subscribe() {
    auto subscription = std::make_unique<automation::EventSubscription>(
        acquisition::TvxObjekte.TvxApp.getObject(kAppEventSource));
    connect(subscription.get(), &automation::EventSubscription::objectExecuted, this,
            &frm_Online::AppEvents_OnObjectExecuted);
    connect(subscription.get(), &automation::EventSubscription::addObject, this,
            &frm_Online::AppEvents_OnAddObject);
    connect(subscription.get(), &automation::EventSubscription::endExecution, this,
            &frm_Online::AppEvents_OnEndExecution);
    AppEvents = std::move(subscription);
}

void frm_Online::dropSubscription() {
    if (!AppEvents) return;
    // The subscription may be the sender of the event being handled: it goes once that
    // event is over, and nothing of it reaches this window any more.
    automation::EventSubscription* subscription = AppEvents.release();
    QObject::disconnect(subscription, nullptr, this, nullptr);
    subscription->deleteLater();
}

void frm_Online::Form_Load() {
    using namespace spreadsheet;
    // Layout ratio: the host takes the upper two thirds of the screen, the sheet the rest.
    const double n = 3;
    const double f = (n - 1) / n;
    int line = 10;
    // Rows never go into the sheet of an earlier load, also when this one fails.
    rows().xlSheetOnline = Worksheet();
    try {
        show();
        line = 20;
        setWindowTitle(text(kLineCaption));
        cmdStopOnline->setText(text(kLineStop));
        cmdPause->setText(text(kLineRunning));
        cmdPause->setStyleSheet(QString::fromLatin1(kRunningColour));
        cmdPause->setToolTip(text(kLinePauseTip));
        cmdStopOnline->setToolTip(text(kLineStopTip));
        fitButtons();
        line = 30;
        if (core::AlwaysOnTop == 1) core::WindowOnTop(this, false);
        line = 40;
        strPartProgOnline = acquisition::PartProgName;
        strPartProgPathOnline = acquisition::PartProgPath;
        line = 50;
        // Subscribed before the sheet exists: no event of the run is missed.
        subscribe();
        hostWatch_.start();
        line = 60;
        xlAppOnline = Application::create();
        g_lastApplication = xlAppOnline;
        g_lastSheetFile.clear();
        xlAppOnline.setVisible(true);
        line = 70;
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        const double h = geometry.height();
        const double w = geometry.width();
        xlAppOnline.setWindowState(xl::Normal);
        xlAppOnline.setHeight(h / 1.333333 / 3);
        xlAppOnline.setLeft(1);
        xlAppOnline.setWidth(w);
        xlAppOnline.setTop((h / 1.333333) * f);
        xlAppOnline.setCaption(text(kLineSheetCaption));
        line = 80;
        const automation::Object& app = acquisition::TvxObjekte.TvxApp;
        app.put(kAppHeight, automation::Variant(h * f));
        app.put(kAppWidth, automation::Variant(w));
        app.put(kAppGeometry12, automation::Variant(qint16(1)));
        app.put(kAppGeometry10, automation::Variant(1.0));
        line = 90;
        xlAppOnline.Workbooks().Add();
        xlBookOnline = xlAppOnline.ActiveWorkbook();
        rows().xlSheetOnline = xlBookOnline.Worksheets().Item(1);
        Worksheet sheet = rows().xlSheetOnline;
        line = 100;
        for (int column = 1; column <= 8; ++column)
            // Texts of the language file stay texts in the sheet.
            sheet.Cells(1, column).setFormulaR1C1(QStringLiteral("'") +
                                                  text(kLineFirstHeader + column - 1));
        line = 110;
        Range columns = sheet.Columns(QStringLiteral("B:H"));
        columns.setHorizontalAlignment(xl::Center);
        columns.setVerticalAlignment(xl::Bottom);
        columns.setWrapText(false);
        columns.setOrientation(0);
        columns.setAddIndent(false);
        columns.setShrinkToFit(false);
        columns.setMergeCells(false);
        columns.setColumnWidth(20);
        line = 120;
        Range all = sheet.Cells();
        all.Borders().Item(xl::DiagonalDown).setLineStyle(xl::LineStyleNone);
        all.Borders().Item(xl::DiagonalUp).setLineStyle(xl::LineStyleNone);
        all.Borders().setLineStyle(xl::Continuous);
        all.Borders().setWeight(xl::Thin);
        all.Borders().setColorIndex(xl::ColorIndexAutomatic);
        Font font = all.Font();
        font.setName(QStringLiteral("Arial"));
        font.setSize(9);
        font.setStrikethrough(false);
        font.setSuperscript(false);
        font.setSubscript(false);
        font.setOutlineFont(false);
        font.setShadow(false);
        font.setUnderline(xl::UnderlineStyleNone);
        font.setColorIndex(xl::ColorIndexAutomatic);
        line = 130;
        Range header = sheet.Range(QStringLiteral("A1:H1"));
        header.Interior().setColorIndex(33);
        header.Font().setBold(true);
        sheet.Range(QStringLiteral("A1")).Select();
        line = 140;
        Window window = xlBookOnline.Windows(1);
        window.setSplitColumn(0);
        window.setSplitRow(1);
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("Form_Load"), line, core::ErrorBox::NoIcon);
        return;
    }
    // A header row that does not freeze changes nothing else.
    try {
        xlBookOnline.Windows(1).setFreezePanes(true);
    } catch (const std::exception&) {
    }
    try {
        rows().xlSheetOnline.Cells(1, 1).Select();
    } catch (const std::exception&) {
    }
    rows().intZeile = 1;
    saveSheetCopy();
}

void frm_Online::cmdPause_Click() {
    try {
        if (cmdPause->text() == text(kLineRunning)) {
            dropSubscription();
            cmdPause->setText(text(kLinePaused));
            cmdPause->setStyleSheet(QString::fromLatin1(kPausedColour));
        } else {
            try {
                subscribe();
            } catch (const std::exception&) {
                // The host may be gone; the watch says so.
            }
            cmdPause->setText(text(kLineRunning));
            cmdPause->setStyleSheet(QString::fromLatin1(kRunningColour));
        }
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("cmdPause_Click"), 0, core::ErrorBox::NoIcon);
    }
}

void frm_Online::cmdStopOnline_Click() {
    if (unloading_) return;
    hostWatch_.stop();
    // No event reaches a stopped sheet; what was written stays.
    dropSubscription();
    saveSheetCopy();
    xlAppOnline = spreadsheet::Application();
    try {
        cmdPause->setText(text(kLineRunning));
    } catch (const std::exception&) {
    }
    std::function<void()> onStopped = std::move(onStopped_);
    unload();
    if (onStopped) onStopped();
}

void frm_Online::unload() {
    unloading_ = true;
    // Rows whose save failed at Stop still go into the copy at the end of the program.
    // (A workbook the operator closed has nothing left to save.)
    if (unsaved_ && isOpen(xlBookOnline)) {
        g_unsavedCopies.push_back({xlBookOnline, g_lastSheetFile, strPartProgOnline});
        saveTimer_.stop();
        unsaved_ = false;
    }
    hostWatch_.stop();
    if (loaded_ == this) loaded_ = nullptr;
    // Gone for every window lookup at once, deleted once the current event is over.
    setObjectName(QString());
    hide();
    deleteLater();
}

void frm_Online::closeEvent(QCloseEvent* event) {
    if (unloading_) {
        event->accept();
        return;
    }
    event->ignore();
    // The title bar's close is a Stop, as long as Stop is offered.
    if (cmdStopOnline->isEnabled()) cmdStopOnline_Click();
}

void frm_Online::setUnsaved(bool unsaved) {
    unsaved_ = unsaved;
    // A stop signal then saves the rows before it ends the program.
    core::holdEndSignals(unsaved || !g_unsavedCopies.empty());
}

void frm_Online::saveSoon() {
    setUnsaved(true);
    if (saveTimer_.isActive()) return;
    const qint64 gap = SaveGap.count();
    const qint64 since = lastSave_.isValid() ? lastSave_.elapsed() : gap;
    saveTimer_.start(static_cast<int>(std::max<qint64>(0, gap - since)));
}

void frm_Online::saveIfUnsaved() {
    if (unsaved_) saveSheetCopy();
}

bool frm_Online::saveSheetCopy() {
    saveTimer_.stop();
    lastSave_.start();
    if (xlBookOnline.isNothing()) {
        setUnsaved(false);
        return false;
    }
    // A stop signal that comes meanwhile waits for the save and then saves what is still
    // unsaved: ended midway, the program would leave the rows of this save unsaved (at the
    // first save no copy at all) and the unfinished file beside the copy.
    core::holdEndSignals(true);
    try {
        writeCopy(xlBookOnline, g_lastSheetFile, strPartProgOnline);
        setUnsaved(false);
        // The copy follows again: a later failure is news to the operator.
        saveFailureLogged_ = false;
        return true;
    } catch (const std::exception& e) {
        // Still unsaved: the end of the program tries again, when there may be room.
        setUnsaved(true);
        reportSaveFailure(e);
        return false;
    }
}

void frm_Online::reportSaveFailure(const std::exception& e) {
    // Once until a save succeeds again: the operator may have closed the sheet, and every
    // later event would fail the same way.
    if (saveFailureLogged_) return;
    saveFailureLogged_ = true;
    // While the sheet is open, any failure needs the operator (a full disk, a folder that
    // cannot be made, a copy made read-only): the rows written from now on are not kept.
    // A sheet the operator closed has nothing left to keep.
    core::ReportError(e, kForm, QStringLiteral("saveSheetCopy"), 0,
                      isOpen(xlBookOnline) ? core::ErrorBox::Critical : core::ErrorBox::LogOnly);
}

void frm_Online::checkHost() {
    if (unloading_ || hostLostShown_) return;
    if (acquisition::IsTvxRunning()) return;
    hostLostShown_ = true;
    hostWatch_.stop();
    dropSubscription();
    const bool saved = saveSheetCopy();
    // In the window's language; a language file older than these lines gives the design's.
    const QStringList& texts = core::LanguageStrings.frm_ExcelOnline;
    auto line = [&texts](int number, const QString& builtIn) {
        return number < texts.size() ? texts.at(number) : builtIn;
    };
    QString message =
        line(17, QStringLiteral("Talvex läuft nicht mehr. Die Live-Tabelle wird beendet."));
    // Only a copy that holds every row written is named as keeping them.
    if (saved)
        message +=
            QStringLiteral("\r\n\r\n") +
            line(18, QStringLiteral("Die bisher geschriebenen Zeilen sind gespeichert in:")) +
            QStringLiteral("\r\n") + QDir::toNativeSeparators(g_lastSheetFile);
    core::writeDebugFile(QStringLiteral("Talvex is no longer running"), kForm,
                         QStringLiteral("checkHost"), 0);
    platform::MessageBoxes::show(message, platform::mb::OKOnly | platform::mb::Critical);
    // Stop is what the operator could no longer reach once the run had started.
    cmdStopOnline->setEnabled(true);
    cmdStopOnline_Click();
}

void frm_Online::AppEvents_OnObjectExecuted(const automation::Object&,
                                            const automation::Object& command) {
    if (xlAppOnline.isNothing()) return;
    cmdStopOnline->setEnabled(false);
    cmdPause->setEnabled(false);
    LiveSheetRows& writer = rows();
    writer.ObjectExecuted(command);
    saveSoon();
    if (writer.hostCallFailed()) checkHost();
}

void frm_Online::AppEvents_OnAddObject(const automation::Object&,
                                       const automation::Object& command) {
    LiveSheetRows& writer = rows();
    writer.ObjectAdded(command);
    saveSoon();
    if (writer.hostCallFailed()) checkHost();
}

void frm_Online::AppEvents_OnEndExecution(const automation::Object& partProgram, int) {
    QString file;
    try {
        file = partProgram.get(acquisition::host::program::FullPath).toText();
    } catch (const std::exception&) {
        checkHost();
        return;
    }
    // Normal and aborted ends alike stop the sheet of this part program; a program that
    // differs only in its extension is another one.
    if (!file.isEmpty() && file == strPartProgPathOnline) {
        if (core::IsFormLoaded(kForm)) cmdStopOnline_Click();
        return;
    }
    // The run of another program locked the buttons, and its end does not close the sheet:
    // the operator must still be able to stop it.
    if (!unloading_) cmdStopOnline->setEnabled(true);
}

}  // namespace livesheet
