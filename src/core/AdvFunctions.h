#pragma once

// Data folder, error log Debug.log, trace log "Mensarix.log", and the common error rule.

#include <QDateTime>
#include <QString>
#include <chrono>
#include <exception>

namespace core {

// How a reported error is shown besides its Debug.log entry.
enum class ErrorBox {
    Critical,             // message box with the critical icon (the rule)
    CriticalSystemModal,  // critical and in front of every window
    NoIcon,               // message box without icon
    LogOnly,              // no message box, only the log entry
};

// The common error rule: shows "Error <number> (<description>) in procedure <procedure>,
// line <line>." in a message box of the given style with the default title, then
// appends "<number> (<description>)" to Debug.log with module, procedure and line.
// module is the module or window name ("mdl_AdvFunctions", "frm_Hauptfenster" ...),
// line the number of the failing line (10, 20, ...; 0 in unnumbered procedures).
void ReportError(long number, const QString& description, const QString& module,
                 const QString& procedure, int line, ErrorBox style = ErrorBox::Critical);
// The same for a caught exception: a platform::ComError keeps its number and
// description; std::out_of_range reports 9, std::bad_alloc 7, anything else 5.
void ReportError(const std::exception& error, const QString& module, const QString& procedure,
                 int line, ErrorBox style = ErrorBox::Critical);
// The message text of the rule, "Error <number> (<description>) in procedure <p>, line <l>."
QString ErrorMessage(long number, const QString& description, const QString& procedure, int line);

// The data folder: "<public documents>/Korvane/<application title>", created when
// missing; sets PublicDocsFolder. The public documents folder is
// $KORVANE_PUBLIC_DOCUMENTS, else the user's documents folder. When the folder cannot be
// created, the failure is reported by the common rule and the program folder is the
// result. No trailing separator.
QString getWorkingDir();

// Creates the folder and every missing folder above it, top first. True when the folder
// exists afterwards. On failure the error is logged; with raiseOnFailure a ComError
// with the failure's number, the source "MakeDirectory:" and the description
// "Unexpected exception during creation of directory: <path>/\r\n\r\nPlease check your
// system privileges." is thrown, else the result is false.
bool MakeDirectory(const QString& path, bool raiseOnFailure);

// Appends one entry to Debug.log in the data folder (in the program folder while the
// data folder is not known yet), after a short pause. A failure shows the rule's
// message for "writeDebugFile" and logs nothing.
void writeDebugFile(const QString& text, const QString& module, const QString& procedure, int line);
// Appends one line as it stands (the line end is added) to Debug.log. A failure shows
// writeDebugFile's message and goes no further: a log that cannot be written never stops
// the work that logs.
void appendDebugLogLine(const QString& line);
// The Debug.log entry for a moment, without line end. Line breaks inside become blanks,
// so every entry stays one line.
QString DebugLogEntry(const QDateTime& when, const QString& text, const QString& module,
                      const QString& procedure, int line);
// Pause before each Debug.log write (200 ms; tests shorten it).
inline std::chrono::milliseconds DebugLogPause{200};
// Makes every text that had to be read with replacement characters (a damaged UTF-8 or
// UTF-16 file) leave one Debug.log line. Called once at start-up.
void installDecodeWarningLog();
// The path of Debug.log now.
QString DebugLogPath();

// Deletes the file when it exists, also a read-only one. True when no file is left at
// the path. A refused deletion shows "Permission denied. The file <path> cannot be
// deleted." and logs it.
bool fKillFile(const QString& path);

// The path with a "/" appended when it does not end in one ("" gives "/").
QString AddBackslash(const QString& path);

// The locale's decimal separator: the second character of 1.5 as text.
QString GetDecimalSeparator();

// Appends "hh:mm:ss<TAB>text" to the trace log when LogFileName is set; a missing file
// is first created with its first line (date, time, " - V", version). Line breaks in the
// text become blanks, so every line begins with its time. Callers test blnLogging first.
void WriteLogFile(const QString& text);
// The trace log's first line for a moment.
QString TraceLogFirstLine(const QDateTime& when);
// Switches the trace log on: sets blnLogging, sets LogFileName to the data folder's
// "Mensarix.log" (the program folder's while the data folder is not known) and deletes
// a trace log left by an earlier run.
void StartTraceLog();

}  // namespace core
