#pragma once

// Result file naming (module mdl_Generate_File_Name): up to five name parts from the part
// program's identity and the current date and time, joined by a chosen separator, with an
// optional four-digit counter that keeps earlier files.

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>

#include "resultfiles/OutputView.h"

namespace resultfiles {

// The clock the date and time parts read; an empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);
QDateTime currentDateTime();

// The time as "hh-mm-ss" (hours 00 to 23) and the date as "dd-MM-yyyy", of now or of one
// reading of the clock that several texts share.
QString GetTimeString(const QDateTime& when = currentDateTime());
QString GetDateString(const QDateTime& when = currentDateTime());

// The separator of an index: 0 "___", 1 "__", 2 "_", 3 "---", 4 "--", 5 "-", others "___".
QString SeparatorText(qint16 index);

// The text of name part `part` (1 to 5) for its choice, before it is made safe.
QString NamePartText(int part, qint16 choice, const ProgramIdentity& identity, const QString& date,
                     const QString& time);

// A name part as it may stand in a file name inside the output folder: path separators,
// ":" and control characters become "_", and a part "." or ".." becomes "_" or "__".
QString SafeNamePart(const QString& part);

// The program name, revision and drawing number: from the K-field import in import mode,
// else from the attached part program (host members 1, 3, 4), else empty. Host failures
// reach the caller.
ProgramIdentity CurrentProgramIdentity();

// The folder followed by part 1 and then parts 2 to 5, each behind the separator, cut after
// the last of parts 2 to 5 that is not empty.
QString JoinNameParts(const QString& folder, const std::array<QString, 5>& parts,
                      const QString& separator);

// The highest counter a base name takes.
constexpr int MaxFileCounter = 9999;

// The full path of a new result file. `folder` ends in "/"; `extension` has no dot. The
// name parts keep only characters the ANSI code page holds (others become "_"), so that the
// operator-interface run file names the file that exists. With
// the counter, the first of base<sep>0001 ... base<sep>9999 that does not exist is taken;
// without it, a name that holds the time and is taken (an earlier run in the same second)
// becomes the first free "<name> (2)" ... "<name> (999)".
// A failure (a host call, every counter number taken) is reported (critical, system-modal,
// and Debug.log) and gives "".
QString fctGenerateFileName(qint16 choice1, qint16 choice2, qint16 choice3, qint16 choice4,
                            qint16 choice5, qint16 separatorIndex, bool counter,
                            const QString& folder, const QString& extension);

// Whether the names fctGenerateFileName gives for these choices are each a new file (they
// hold the time or a counter), rather than the one name that every run replaces.
bool NamesANewFile(qint16 choice4, qint16 choice5, bool counter);

}  // namespace resultfiles
