#pragma once

// How the program ends: its exit statuses, and the Debug.log line with which an unattended
// start (start option A, M, O or Q) that cannot produce its output says why it ends.

#include <QString>

namespace core {

// The exit statuses of the program (the README lists them).
enum ExitStatus : int {
    // The program ended normally; an unattended start produced its output.
    kExitDone = 0,
    // The program ended without its output: an unattended start stopped before its output
    // (host absent, settings error, refused host version, failed description import,
    // unreadable scrap-limit file, write error ...), after its message and a Debug.log line;
    // also every start that a start-up error ends at once.
    kExitWithoutOutput = 1,
    // Another instance runs: this start did nothing (one line on standard error).
    kExitAlreadyRunning = 2,
    // The single-instance lock cannot be taken for another reason (runtime folder not
    // writable, something else where the lock file should be), or no display can be opened:
    // nothing was done.
    kExitCannotStart = 3,
};

// Start option 1 of the command line (CommandLineArguments split as ParseCommandLine
// splits them), upper-cased; also before the start-up has filled Startoptionen.
QString FirstStartOption();
// An unattended start: start option 1 is A, M, O or Q (any letter case).
bool IsUnattendedStart();

// The Debug.log text of an unattended run that ends without its output:
// "Start option <option 1>: <reason>, the program ends (exit status <status>)", option 1
// as given (from Startoptionen, or from the command line before it is split).
QString UnattendedEndText(const QString& reason, int status = kExitWithoutOutput);
// Appends that line to Debug.log (writeDebugFile with module, procedure and line).
void LogUnattendedEnd(const QString& reason, const QString& module, const QString& procedure,
                      int line = 0, int status = kExitWithoutOutput);

}  // namespace core
