#pragma once

// The dated copy of a part program: after the host has saved the program, its file is
// copied beside it as "<path without extension>__<dd-mm-yyyy>__<hh-mm-ss>__<part id>.sav".

#include <QString>

#include "automation/Object.h"

namespace excelreport {

// The full path of the part program file (host member 6; the host's member 5 answers
// only the file name here).
QString PartProgramFile(const automation::Object& partProgram);

// The part program's path without its last four characters (its extension with the dot);
// a file name of fewer characters is dropped whole, the folder is kept.
QString ProgramPathWithoutExtension(const QString& programFile);

// The copy's full path from its pieces: the path without extension, "__", the date,
// "__", the time, "__", the part identification as typed and ".sav".
QString DatedCopyName(const QString& programWithoutExtension, const QString& date,
                      const QString& time, const QString& partIdentification);

// True when the part identification can be part of a file name in the program's folder:
// it holds no "/" (which would put the copy into another folder) and no NUL character.
bool PartIdentificationUsable(const QString& partIdentification);

// Makes the host save the part program (member 21), then copies the file named by
// member 6, read anew, to copyPath, replacing an existing file as a whole. Raises
// automation::Error for a failing host call and platform::ComError for a failed copy.
void SaveDatedCopy(const automation::Object& partProgram, const QString& copyPath);

}  // namespace excelreport
