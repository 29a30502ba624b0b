#include "excelreport/ExcelConnection.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>
#include <exception>
#include <future>
#include <system_error>
#include <utility>

#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "platform/ComError.h"
#include "platform/MessageBoxes.h"

namespace excelreport {
namespace {

const QString kModule = QStringLiteral("mdl_ExcelFormular");

ExcelBackend g_backend;
std::function<void()> g_disableCommands;

// The processes listed for the next check ahead of it (ListProcessesAhead), on a thread of
// their own.
std::future<QList<platform::ProcessInfo>> g_listedAhead;

QList<platform::ProcessInfo> listedNow() {
    if (g_backend.processes) return g_backend.processes();
    // A program, not a kernel thread or an ended process, is what runs; at every start this
    // asks each process one question instead of four.
    return platform::ListProcesses(platform::Listed::WithProgram);
}

QList<platform::ProcessInfo> processList() {
    QList<platform::ProcessInfo> list = g_listedAhead.valid() ? g_listedAhead.get() : listedNow();
    if (g_backend.processes) return list;
    // The spreadsheet stand-in runs inside this process: an instance of it is a running Excel.
    if (spreadsheet::Application::isRunning()) list.append({0, QStringLiteral("EXCEL.EXE")});
    return list;
}

spreadsheet::Application runningExcel() {
    return g_backend.running ? g_backend.running() : spreadsheet::Application::running();
}

spreadsheet::Application newExcel() {
    return g_backend.create ? g_backend.create() : spreadsheet::Application::create();
}

void debugBox(const QString& text) {
    if (core::blnDebugmode) platform::MessageBoxes::show(text, platform::mb::OKOnly);
}

// The error number and description of an exception, as error handlers log them.
struct ErrorInfo {
    long number = 0;
    QString description;
};

ErrorInfo errorInfo(const std::exception& e) {
    if (const auto* com = dynamic_cast<const platform::ComError*>(&e))
        return {com->number(), com->description()};
    return {5, QString::fromLocal8Bit(e.what())};
}

QString logText(const ErrorInfo& error) {
    return QString::number(error.number) + QStringLiteral(" (") + error.description +
           QLatin1Char(')');
}

void setApp(const spreadsheet::Application& app) {
    if (app.isNothing())
        core::xlApp.reset();
    else
        core::xlApp = std::make_shared<spreadsheet::Application>(app);
}

bool haveApp() { return core::xlApp && !core::xlApp->isNothing(); }

// Excel cannot be had: say why, switch the report commands off for good, log it.
bool failureBlock(const ErrorInfo& error) {
    const QString procedure = QStringLiteral("GetExcelObject");
    const int critical = platform::mb::Critical + platform::mb::SystemModal;
    QString path = kExcelAppPathValue;
    const QString installed = ReadRegistryValue(path);
    if (installed.isEmpty()) {
        platform::MessageBoxes::show(QStringLiteral("Excel not found on this system!"), critical);
    } else {
        const QStringList parts = installed.split(QLatin1Char('\\'));
        if (parts.size() < 2 || parts[1].toUpper() != QLatin1String("PROGRAM FILES (X86)")) {
            const QString message = QStringLiteral("This application required Excel 32-bit!");
            platform::MessageBoxes::show(message, critical);
            core::writeDebugFile(
                QString::number(error.number) + QStringLiteral(" (") + message + QLatin1Char(')'),
                kModule, procedure, 0);
        }
    }
    if (g_disableCommands) g_disableCommands();
    core::xlApp.reset();
    EXCELInstallationGefunden = false;
    debugBox(QStringLiteral("EXCELInstallationGefunden = ") +
             (EXCELInstallationGefunden ? QStringLiteral("True") : QStringLiteral("False")));
    core::writeDebugFile(logText(error), kModule, procedure, 0);
    return false;
}

}  // namespace

void setExcelBackend(ExcelBackend backend) {
    g_backend = std::move(backend);
    g_listedAhead = {};
}

void setExcelCommandsDisabler(std::function<void()> disabler) {
    g_disableCommands = std::move(disabler);
}

bool GetExcelObject() {
    ErrorInfo lastError;
    if (IsEXERunning(QStringLiteral("EXCEL.exe"))) {
        // Either way of getting it may fail; only the outcome counts.
        debugBox(QStringLiteral("Get"));
        if (!haveApp()) {
            try {
                setApp(runningExcel());
            } catch (const std::exception& e) {
                lastError = errorInfo(e);
            }
        }
        if (!haveApp()) {
            debugBox(QStringLiteral("Create Nach Error"));
            try {
                setApp(newExcel());
            } catch (const std::exception& e) {
                lastError = errorInfo(e);
            }
        }
        if (!haveApp()) return failureBlock(lastError);
    } else {
        try {
            debugBox(QStringLiteral("Create Excel Object"));
            setApp(newExcel());
        } catch (const std::exception& e) {
            return failureBlock(errorInfo(e));
        }
        if (!haveApp()) return failureBlock(lastError);
    }
    EXCELInstallationGefunden = true;
    if (core::blnDebugmode) {
        QString version;
        try {
            version = core::xlApp->Version();
        } catch (const std::exception&) {
        }
        debugBox(QStringLiteral("ExcelApp ") + version);
    }
    return true;
}

bool fctExcelConnect() {
    try {
        GetExcelObject();
        if (!haveApp()) return false;
        EXCELInstallationGefunden = true;
        core::xlWorkbooks = std::make_shared<spreadsheet::Workbooks>(core::xlApp->Workbooks());
        QList<OffeneMappe> open;
        const int count = core::xlWorkbooks->Count();
        for (int i = 1; i <= count; ++i) {
            const spreadsheet::Workbook book = core::xlWorkbooks->Item(i);
            open.append({book.Name(), book.FullName()});
        }
        OffeneMappen = open;
        return true;
    } catch (const std::exception& e) {
        core::writeDebugFile(logText(errorInfo(e)), kModule, QStringLiteral("fctExcelConnect"), 0);
        return false;
    }
}

bool fctExcelDisconnect() {
    core::xlApp.reset();
    core::xlWorkbooks.reset();
    core::xlWorksheets.reset();
    return true;
}

bool CloseOwnWorkbooks() {
    if (!haveApp()) throw platform::ComError(91, QStringLiteral("Object variable not set"));
    core::xlWorkbooks = std::make_shared<spreadsheet::Workbooks>(core::xlApp->Workbooks());
    for (int i = core::xlWorkbooks->Count(); i >= 1; --i) {
        spreadsheet::Workbook book = core::xlWorkbooks->Item(i);
        if (!IsWorkbookInList(book.FullName())) book.Close();
    }
    core::xlWorkbooks.reset();
    return true;
}

bool IsWorkbookInList(const QString& fullName) {
    for (const OffeneMappe& book : std::as_const(OffeneMappen))
        if (book.FullName == fullName) return true;
    return false;
}

void AddNamedWorksheet(const QString& name) {
    if (!core::xlWorksheets)
        throw platform::ComError(91, QStringLiteral("Object variable not set"));
    spreadsheet::Sheets& sheets = *core::xlWorksheets;
    QStringList before;
    for (int i = 1; i <= sheets.Count(); ++i) before.append(sheets.Item(i).Name());
    sheets.Add();
    for (int i = 1; i <= sheets.Count(); ++i) {
        spreadsheet::Worksheet sheet = sheets.Item(i);
        if (!before.contains(sheet.Name())) {
            try {
                sheet.setName(name);
            } catch (...) {
                // A name another sheet holds: the new sheet goes again, and no stray sheet
                // reaches the user's workbook.
                try {
                    sheet.Delete();
                } catch (...) {
                }
                throw;
            }
            return;
        }
    }
}

bool IsEXERunning(const QString& name) {
    try {
        const QString wanted = name.toLower();
        for (const platform::ProcessInfo& process : processList())
            if (process.name.toLower().contains(wanted)) return true;
        return false;
    } catch (const std::exception& e) {
        const ErrorInfo error = errorInfo(e);
        core::ReportError(error.number, error.description, kModule, QStringLiteral("IsEXERunning"),
                          0, core::ErrorBox::NoIcon);
        return false;
    }
}

void ListProcessesAhead() {
    if (g_backend.processes) {
        // A backend of tests answers on the thread that asks.
        std::promise<QList<platform::ProcessInfo>> listed;
        listed.set_value(g_backend.processes());
        g_listedAhead = listed.get_future();
        return;
    }
    try {
        g_listedAhead = std::async(std::launch::async, [] {
            return platform::ListProcesses(platform::Listed::WithProgram);
        });
    } catch (const std::system_error&) {
        g_listedAhead = {};  // no thread to spare: the check lists them itself
    }
}

// Ending a listing that is still under way waits for it.
void ForgetProcessesListedAhead() { g_listedAhead = {}; }

bool IsFontInstalled(const QString& name) {
    if (name.isEmpty() || !QGuiApplication::instance()) return false;
    return QFontDatabase::families().contains(name, Qt::CaseSensitive);
}

QString ReadRegistryValue(QString& path) {
    if (path.endsWith(QLatin1Char('\\'))) path.chop(1);
    try {
        return core::shell().RegReadText(path);
    } catch (const std::exception&) {
        return QString();
    }
}

}  // namespace excelreport
