#pragma once

// The operator-interface run file LastRunFile.dat (module mdl_AppStart). An operator
// interface, when installed, keeps the folder "TALVEX-Operator Interface/Files/" below the
// public documents folder and reads from the file the outcome of each run. We only ever
// append to it, never create the folder, and write nothing when the folder is missing.

#include <QString>

namespace mainwindow {

// PublicDocsFolder followed by "TALVEX-Operator Interface/Files/" (with a trailing "/").
QString OIFilesFolder();
// OIFilesFolder() followed by "LastRunFile.dat".
QString LastRunFilePath();

// The key of a run-file line: the text before its first "=", or the whole line.
QString RunFileLineKey(const QString& line);

// The run block: "New Part", "Name=<name>", "OOT=", "OK=", "Critical=" with the counts.
// Appended in one write, so a failure never leaves half a block. Raises ComError on a
// write failure; does nothing when the folder is missing.
void WriteLastRunFile(const QString& partProgramName, int oot, int ok, int critical);
// The same with the active part program's name (host member 1) and the counts of the last
// evaluation. Raises 91 when there is no active part program object.
void WriteLastRunFile();

// Records a written result file after the last block, decided by the file's last line:
// kind "Excel" appends "File OK=<file>" after "Critical", "File OOT=<file>" after
// "File OK"; kind "ASCII" appends "File OK=<file>" and "File OOT=no file" after
// "Critical"; anything else appends nothing. A relative path is recorded as the absolute
// path it names from the current folder (the reader has a working folder of its own).
// An empty file or an empty last line appends
// nothing. Other failures (a missing file, a refused write, a path the ANSI code page of
// a run file without byte-order mark cannot hold) follow the common error rule.
void OIDateiFilesSchreiben(const QString& file, const QString& kind);
// How many of those records failed so far in this process: an unattended run compares it
// before and after its outputs, since a result file the run file does not name is not
// delivered.
int FailedRunFileRecords();

}  // namespace mainwindow
