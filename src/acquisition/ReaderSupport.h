#pragma once

// What the size, frame and geometric-tolerance readers share: starting a record of the
// current command (and taking it back when the command's values fail), the part program's
// sign convention for minus tolerances, and reading the host's number texts.

#include <QString>
#include <exception>

#include "acquisition/CharacteristicTable.h"
#include "automation/Object.h"

namespace acquisition {

// A record of one command while it is being filled. begin() appends it with the fields every
// record of a command starts with; a reader that fails before finish() calls discard(), so
// that no half-filled characteristic reaches the list, the reports or the scrap limits.
class PendingRecord {
  public:
    // Appends an empty record: raises MerkmalNrImBefehl and takes it as KommentarZeile, links
    // the last comment block when one came just before, and reads the command's identity.
    Merkmal& begin(const automation::Object& command);
    void finish() { index_ = 0; }
    // Removes the record begun last when it was not finished and takes its ordinal back.
    void discard();

  private:
    int index_ = 0;  // 0: no record open
    int ordinalBefore_ = 0;
};

// The ID (member 3) of a command whose read failed for `cause`, or `unknown` when even that
// fails. After a host call that ran out of time the host is not asked again: it would only
// wait out another time-out and fail the same way.
QString UnreadCommandId(const automation::Object& command, const std::exception& cause,
                        const QString& unknown = QStringLiteral("?"));

// Notes that `command` could not be read, for `cause`, by its UnreadCommandId for the
// evaluation's report of NichtGeleseneBefehle.
void NoteUnreadCommand(const automation::Object& command, const std::exception& cause);

// The identity of `command` (member 83, two 32-bit integers by reference).
void ReadIdentityOf(const automation::Object& command, Merkmal& record);

// Program option 6 of the active part program: minus tolerances come with their sign (-1 or
// True), as amounts (0 or False), or neither (any other value).
enum class SignConvention { Signed, Amounts, Other };
SignConvention ReadSignConvention();

// Entry `index` of field `field` of `command`: as the host returns it, as text, as an integer.
automation::Variant FieldValue(const automation::Object& command, qint32 field, qint32 index = 0);
QString FieldText(const automation::Object& command, qint32 field, qint32 index = 0);
qint32 FieldInteger(const automation::Object& command, qint32 field, qint32 index = 0);

// A text of the host that reads as a number in the host's number format ("." decimal point,
// blanks around allowed). A number no double can hold raises 6.
bool HostTextIsNumber(const QString& text);
// Its value; raises error 13 when it is no number (an empty text included), 6 for a number
// no double can hold.
double HostTextValue(const QString& text);

// -x without a negative zero, so that a 0 tolerance never shows as "-0".
inline double Negated(double x) { return x == 0.0 ? 0.0 : -x; }

// The error number and description a handler reports for an exception (a ComError keeps
// its own; anything else as the common error report maps it).
void ErrorNumberAndText(const std::exception& error, long& number, QString& description);

}  // namespace acquisition
