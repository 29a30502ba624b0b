#pragma once

// Splitting the command line into start options, and the display name of a drive.

#include <QString>
#include <QStringList>

namespace core {

// Fills Startoptionen (indices 1..maxArguments, missing ones empty) from
// CommandLineArguments by SplitStartOptions. Always true.
bool ParseCommandLine(int maxArguments = 6);

// The start options of a command line given as the process's argument list:
// - exactly one argument: it is split at "/" and tab (a leading "/" of the trimmed text
//   is dropped first; separators in a row count as one; a blank is no separator; every
//   option is trimmed of blanks and of the line-end characters CR and LF, so that the
//   last option of a start script saved with CR LF carries no CR); options after the
//   maximum are ignored;
// - two or more arguments: each argument is one start option, trimmed, a leading "/" of
//   the first dropped (trimmed of white space, line ends included); arguments after the
//   maximum are ignored. Leading arguments that hold nothing, or only "/", are skipped; "/"
//   around option 1 is dropped (option 1 is a word, never a path);
// - in either form, double quotes left around an option (or around the one argument) are
//   dropped, when they hold no other double quote. So
//   `mensarix A /forms/R.xlsx /forms/R.cfg ALL` and `mensarix "A/R.xlsx/R.cfg/ALL"`
//   give the same options.
// The result always has maxArguments entries.
QStringList SplitStartOptions(const QStringList& arguments, int maxArguments = 6);

// The argument text as one string (the arguments joined by one blank), e.g. to test
// for the whole command line "Debugmode".
QString ArgumentText();
// The argument text is exactly "Debugmode" (letter case as written), after any line-end
// characters at its end (a start script saved with CR LF) are dropped.
bool IsDebugmodeCommandLine();

// The mount point that holds the path, followed by " [" + label + "]" when its file
// system has a label; empty for a relative or empty path.
QString DriveDisplayName(const QString& path);

}  // namespace core
