#pragma once

// The start-option script that runs the program unattended to write an Excel report.
//
// The script is a POSIX shell script: the program takes each start option as an argument
// of its own when it gets two or more (a leading "/" of the first dropped), so every
// option is one argument, quoted for the shell, one per line joined by line continuation:
/*
     #!/bin/sh
     exec '/opt/mensarix/mensarix' \
      '/a' \
      '/forms/Report.xlsx' \
      '/forms/Report.cfg' \
      'ALL'
*/
// then, only with "ALO", the second form, and, only with a filter, its code ("1" to "3").
// The program thus receives mode, first form, description file, selection, second form
// and filter code in that order. The script replaces itself by the program (exec), so its
// exit status is the program's.

#include <QString>
#include <QStringList>

namespace excelreport {

enum class BatchMode { All, Marked, Online };               // "/a", "/m", "/o"
enum class BatchSelection { All, OutOfTolerance, Both };    // "ALL", "OOT", "ALO"
enum class BatchFilter { None, Both, Report, Statistics };  // none, "1", "2", "3"

struct BatchOptions {
    BatchMode mode = BatchMode::Online;
    QString firstForm;
    QString description;
    BatchSelection selection = BatchSelection::All;
    QString secondForm;  // used only with BatchSelection::Both
    BatchFilter filter = BatchFilter::None;
};

// "/a", "/m" or "/o".
QString BatchModeOption(BatchMode mode);
// "ALL", "OOT" or "ALO".
QString BatchSelectionOption(BatchSelection selection);
// "1", "2", "3", or empty for no filter.
QString BatchFilterOption(BatchFilter filter);

// The program's arguments in the order the script passes them; a relative path is taken
// from the current folder.
QStringList BatchArguments(const BatchOptions& options);

// The first path of the arguments that the program would not take as written (a path that
// begins or ends with a blank, a tab or a line break: start options are trimmed), or empty
// when the program takes every one as it stands.
QString PathTheProgramWouldChange(const BatchOptions& options);

// The text quoted for a POSIX shell: inside single quotes, a single quote written as '\''.
// Blanks, "$", "`", "\", "!" and line ends keep their literal meaning.
QString ShellQuote(const QString& text);

// The script's lines (without line ends). programFile is the program's full path.
QStringList BatchFileLines(const BatchOptions& options, const QString& programFile);

// The program file the script starts: the program folder and the executable's name,
// without a doubled "/" for a program in the root folder.
QString BatchProgramFile(const QString& programFolder, const QString& executableName);

// The part of a path after its last "/", the whole path when it has none.
QString GetFileNameFromPath(const QString& path);

// The proposed script name: the form's path without its extension (four characters when
// it ends in ".xls" in any letter case, five otherwise; never more than the file name has)
// followed by ".bat"; a relative path is taken from the current folder.
QString ProposedBatchFileName(const QString& firstFormPath);

// Writes the script: lines ended by LF (a shell reads a CR as part of the text, which
// would break the line continuation), in the locale's encoding of file names so that
// the paths reach the program as they are. The file replaces an existing one as a whole
// (a failed write leaves the old file) and is made executable. Raises platform::ComError
// (76 folder missing, 70 access refused, 61 disk full).
void WriteBatchFile(const QString& path, const QStringList& lines);

}  // namespace excelreport
