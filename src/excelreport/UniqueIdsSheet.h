#pragma once

// The sheet "UniqueIDs" that ties a report form to its part program: the first run records
// which command each list line came from, later runs write the current identities beside
// them and mark the lines that differ.

#include <QString>

#include "acquisition/CharacteristicTable.h"

namespace excelreport {

// The identity of a record: its ID after a K-field import, else UniqueID1 and UniqueID2 as
// decimal texts one after the other.
QString RecordIdentity(const acquisition::Merkmal& record);

// Creates or updates "UniqueIDs" in the active report workbook (errors are passed over).
// True when a line differs; the warning is shown unless ProgramChangedTesting is on.
// `linesMoved`, when given, tells whether a line of this run's list now holds another
// characteristic than in the first run: both its identity and its text differ (a line only
// renamed, or only read another way, is the same characteristic).
bool CheckUniqueIDs(bool* linesMoved = nullptr);

// The list text that line `item` (from 0) had in the first run, as "UniqueIDs" keeps it;
// empty when there is no such sheet or line.
QString FirstRunListText(int item);

}  // namespace excelreport
