#pragma once

// What the characteristic list, the value grid, the comment list and the marking buttons
// show and select for a record, without widgets.

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

#include "acquisition/CharacteristicTable.h"

namespace mainwindow {

// Rows of the value grid, row 0 being the headings.
inline constexpr int kValueGridRows = 24;

// The list line of a record: the ID alone under the sign rule or for imported values,
// otherwise ID "." axis.
QString ListLineText(const acquisition::Merkmal& record, bool merrinRegel, bool importMode);

// Column 1 of rows 2 to 23 of the value grid (element 0 is row 2). Numbers in the locale's
// format. The bonus (row 10) shows only when the bonus type is not empty; after a click a
// bonus type of one blank hides it too.
constexpr int ValueGridRows = 22;
std::array<QString, ValueGridRows> ValueGridTexts(const acquisition::Merkmal& record,
                                                  bool afterClick);

// Background and text colour of the value column for a record's status.
struct StatusColours {
    QColor back;
    QColor text;
};
StatusColours ValueGridColours(const acquisition::Merkmal& record);

// The comment lines shown for record k (from 1): the remark for imported values; the
// comment block's lines up to the first empty one; with the multi-line setting only the
// block's line at the record's place in its command. What cannot be found shows nothing.
QStringList CommentLines(int k, bool importMode, bool multiLine);

// Conditions of the marking buttons.
bool IsOutOfTolerance(const acquisition::Merkmal& record);
bool IsOkRecord(const acquisition::Merkmal& record);
bool IsCriticalRecord(const acquisition::Merkmal& record);
// Marked in the host and of the class BEIDE or PROTOKOLL.
bool IsMarkedForReport(const acquisition::Merkmal& record);

// One wheel notch moves a grid or list by one row: -1 (toward the user) one down, 1 one
// up unless the top is already at `firstRow`. The new top row, or the current one.
int TopAfterWheel(int currentTop, int direction, int firstRow);

}  // namespace mainwindow
