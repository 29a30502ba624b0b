#pragma once

// GD&T symbol letters: the character (or short text) of the symbol font "ZADIVIROZ" that
// shows a characteristic's GD&T symbol in a report's symbol cell.

#include <QString>

namespace excelreport {

inline const QString kGdtSymbolFont = QStringLiteral("ZADIVIROZ");

// The symbol of a characteristic type name ("FLATNESS" -> "c"); "" for a name the font has
// no symbol for. Names are compared exactly.
QString GDTSymbolOfTypeName(const QString& typeName);
// The symbol of a K-field type code (K2009, "101" -> "c"); the position symbol "\"" for a
// code the table does not hold.
QString GDTSymbolOfK2009Code(const QString& code);
// The K2009 code a K-field import turned into this type name ("" when none did).
QString K2009CodeOfTypeName(const QString& typeName);

// The symbol for Merkmal.Typ: after a K-field import (blnImportModus) by the type's K2009
// code, otherwise by the type name.
QString GetGDTSymbol(const QString& typ);

}  // namespace excelreport
