#pragma once

// The report writer's connection to Excel (module mdl_ExcelFormular): obtaining the running
// or a new Excel, the workbooks that were open before a run, closing only the run's own
// workbooks, adding a named sheet, and the process, font and registry tests around it.
// The Excel references themselves (xlApp, xlWorkbooks, xlWorksheets, xlWorkbook) live in
// core/Globals.h, so that the start-up and the exits can release them.

#include <QList>
#include <QString>
#include <functional>

#include "platform/Processes.h"
#include "spreadsheet/Spreadsheet.h"

namespace excelreport {

// One workbook that was open in xlApp when the report writer connected.
struct OffeneMappe {
    QString Name;
    QString FullName;  // the only field compared
};

// Excel was obtained the last time it was asked for.
inline bool EXCELInstallationGefunden = false;
// The workbooks open in xlApp at the last fctExcelConnect, numbered from 0.
inline QList<OffeneMappe> OffeneMappen;

// Where Excel and the process list come from. Each member may be left empty for the
// default: the process list of /proc (plus "EXCEL.EXE" while a spreadsheet instance runs in
// this process, since the stand-in runs in-process), the running spreadsheet instance
// (raises when there is none) and a new instance. Tests put fakes in.
struct ExcelBackend {
    std::function<QList<platform::ProcessInfo>()> processes;
    std::function<spreadsheet::Application()> running;
    std::function<spreadsheet::Application()> create;
};
// Replaces the backend; a default-constructed one restores the defaults.
void setExcelBackend(ExcelBackend backend);

// Disables the main window's report commands (toolbar buttons 3 and 6, the menu items of the
// report design and the batch file) for the rest of the run; the main window installs it.
void setExcelCommandsDisabler(std::function<void()> disabler);

// The registry value that tells where Excel is installed (read only).
inline const QString kExcelAppPathValue = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
    "Paths\\excel.exe\\Path");

// Obtains Excel into xlApp: with an Excel process running, the running instance or else a
// new one; without, a new one. When none can be had, tells the operator whether Excel is
// missing or not the 32-bit edition, disables the report commands and logs it. True when
// xlApp holds an application afterwards.
bool GetExcelObject();
// GetExcelObject, then xlWorkbooks and OffeneMappen from the workbooks open now. True when
// connected; a failure is logged.
bool fctExcelConnect();
// Lets go of xlApp, xlWorkbooks and xlWorksheets (xlWorkbook stays); Excel is not quit.
bool fctExcelDisconnect();
// Closes, without saving, every workbook of xlApp that was not open at the connection.
// Errors of Excel while closing go to the caller.
bool CloseOwnWorkbooks();
// Whether a workbook of this full name (exact) was open at the connection.
bool IsWorkbookInList(const QString& fullName);
// Adds a sheet to xlWorksheets and names it. A name Excel refuses raises to the caller.
void AddNamedWorksheet(const QString& name);
// Whether a process runs whose executable name, lower-cased, contains the given name
// lower-cased ("myexcel.exe" counts for "EXCEL.exe").
bool IsEXERunning(const QString& name);
// Starts listing the running processes, on a thread of its own, for the next IsEXERunning
// (the start-up's), which then takes that list instead of listing them itself: the start-up
// has the list made while it builds its window. ForgetProcessesListedAhead drops that list
// (processes were ended since, or the start-up is over).
void ListProcessesAhead();
void ForgetProcessesListedAhead();
// Whether a font of exactly this name (letter case included) is installed.
bool IsFontInstalled(const QString& name);
// A registry value as text; "" when it cannot be read. A trailing "\" is dropped from the
// path, also in the caller's variable.
QString ReadRegistryValue(QString& path);

}  // namespace excelreport
