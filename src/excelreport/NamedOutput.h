#pragma once

// Named report output for the part-program directive "CREATE ASN/COA RESULTS FILE": the
// report fills a fresh working copy "Tempfile<ext>" of the form, whose first page gets the
// directive's sheet name, loses "UniqueIDs" and "Master", and is renamed to the file name
// the directive builds (literal parts and cell values).

#include <QString>

namespace excelreport {

// ".xlsx" for "/forms/Report.xlsx": the file name's last extension when it begins with
// ".xl" in any letter case, else ".xl" and what follows the first ".xl" of the file name up
// to a further ".xl".
QString NamedOutputExtension(const QString& templatePath);
// Copies the form to "Tempfile<ext>" in its folder (replacing an older copy) and returns
// the copy's path. Raises when the copy fails; the older copy is then left as it was.
QString PrepareNamedOutput(const QString& templatePath, const QString& extension);
// The sheet name of the directive: the text after the first "Sheet name=|" (up to a
// further one).
QString NamedOutputSheetName(const QString& sheetNamePattern);
// Deletes "UniqueIDs" and "MASTER", names "Bericht1_Seite1" and saves. Returns the output
// file name, read from the active sheet before anything is deleted. A sheet name the
// workbook refuses leaves the page named "Bericht1_Seite1"; `refusedSheetName` then says
// which name was refused and why (empty otherwise).
QString FinishNamedOutput(const QString& extension, QString& refusedSheetName);
// The output file name of FileNamePattern with the cell values of the active sheet, and
// the extension; path separators of the result become "_". "" after an error (reported).
QString MyOutputFileName(const QString& extension);
// Renames the file at path to newName in its folder; when that name is taken, the current
// date and time ("ddMMyyyyhhmmss") and ten underscores go in front, and " (2)" on behind
// when that is taken too. A name is taken as long as anything has it at the rename itself,
// so a report another station puts there meanwhile is never replaced. Errors are reported.
// Returns the new path ("" when not renamed).
QString RenameFile(const QString& path, const QString& newName);

}  // namespace excelreport
