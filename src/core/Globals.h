#pragma once

// Program-wide state shared between the modules, named as the program has always named
// it. Every subsystem adds its globals here so that they live in one place.

#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/Language.h"
#include "core/SettingsGlobals.h"

namespace spreadsheet {
class Application;
class Workbooks;
class Workbook;
class Sheets;
}  // namespace spreadsheet

namespace core {

// The start options 1..N after splitting the command line; indices outside the range
// read as empty.
class StartOptionList {
  public:
    // N empty options.
    void reset(int count) { items_.fill(QString(), count < 0 ? 0 : count); }
    int count() const { return static_cast<int>(items_.size()); }
    // Option `index` (counted from 1), or "" when there is none.
    QString operator[](int index) const {
        return index >= 1 && index <= count() ? items_[index - 1] : QString();
    }
    void set(int index, const QString& value) {
        if (index >= 1 && index <= count()) items_[index - 1] = value;
    }
    QStringList toList() const { return items_; }

  private:
    QStringList items_{QString(), QString(), QString(), QString(), QString(), QString()};
};

// --- command line and run mode ---
// The arguments behind the program's own name, as the process received them.
inline QStringList CommandLineArguments;
// Start options split from the command line (ParseCommandLine).
inline StartOptionList Startoptionen;
// The argument text is exactly "Debugmode": numbered checkpoint boxes during start-up.
inline bool blnDebugmode = false;

// --- data folder and logs ---
// The data folder, without a trailing separator (getWorkingDir).
inline QString WorkingDir;
// "<public documents>/Korvane/", set by getWorkingDir.
inline QString PublicDocsFolder;
// The trace log is on (logging start options).
inline bool blnLogging = false;
// Full path of the trace log; empty while it is off.
inline QString LogFileName;
// The locale's decimal separator, taken once at start-up.
inline QString DecimalSeparator;

// --- windows and language ---
// AlwaysOnTop lives with the settings (SettingsGlobals.h), AktuelleSprache with the
// language files (Language.h); both are included above.
// The main window's load is running (until the window has been placed); the report writer
// reads it.
inline bool blnInFormLoad = false;
// The header-data dialog counts as opened from the main window.
inline bool blnKopfdatenVomHauptfenster = false;
// A run was started from the toolbar (read values or event mode); never cleared. The
// report writer and the exceed dialog read it.
inline bool blnManuellerLauf = false;
// The Excel form was chosen with the dialog's read-only box ticked: the report writer asks
// for a name to save under.
inline bool blnFormularReadOnly = false;
// Excel's version text read at start-up: "no Excel" when none was obtained, "andere" when
// Excel reported an empty version.
inline QString ExcelVersion;
// The program-name caption of the main window's texts, shown by the report-design dialog.
inline QString ProgrammnameText;
// Colours and the row limit of the scrap-limit windows, set by the main window's load.
inline QColor FarbeInfoHintergrund;
inline QColor FarbeHellgruen;
inline QColor FarbeHellorange;
inline QColor FarbeOrange;
inline QColor FarbeHellrot;
inline qint16 MaxZeilenOhneScrollen = 0;

// --- Excel references of the report writer ---
// Empty handles until the report writer obtains Excel; ReleaseExcelObjects empties them.
inline std::shared_ptr<spreadsheet::Application> xlApp;
inline std::shared_ptr<spreadsheet::Workbook> xlWorkbook;
inline std::shared_ptr<spreadsheet::Workbooks> xlWorkbooks;
inline std::shared_ptr<spreadsheet::Sheets> xlWorksheets;

}  // namespace core
