#pragma once

// The report-form description as the report writer uses it: reading and checking the
// section ExcelReportSettings of the settings store into the settings globals, the state
// derived from it (used flags, header-data cell lists, measured-value columns, column
// limit), the fallback to the example description, and the column helpers.

#include <QString>
#include <QStringList>

namespace excelreport {

// --- derived state, program-wide; replaced by every reading ---
inline bool blnFormIDColum = false;
inline bool blnFormNominalColum = false;
inline bool blnFormUTolColum = false;
inline bool blnFormOTolColum = false;
inline bool blnFormDevColum = false;
inline bool blnFormATolColum = false;
inline bool blnFormSymbolColum = false;
inline bool blnFormCommentColum = false;
inline bool blnElement1Colum = false;
inline bool blnElement2Colum = false;
inline bool blnElement3Colum = false;
inline bool blnBezug1Colum = false;
inline bool blnBezug2Colum = false;
inline bool blnBezug3Colum = false;
inline bool blnEinheitColum = false;
inline bool blnLfdNr = false;
inline bool blnZeileProgrammName = false;
inline bool blnSpalteProgrammName = false;
inline bool blnZeileZeichnungsnummer = false;
inline bool blnSpalteZeichnungsnummer = false;
inline bool blnZeileAenderungsstand = false;
inline bool blnSpalteAenderungsstand = false;
inline bool blnSeitennummerZeile = false;
inline bool blnSeitennummerSpalte = false;
inline bool blnSeitenAnzahlZeile = false;
inline bool blnSeitenAnzahlSpalte = false;
// At least one header-data row or column setting is neither empty nor "NotUsed".
inline bool blnKopfdaten = false;
// Element j (1..N): the row (KopfdatenZeilen) and column (KopfdatenSpalten) setting of
// header-data line j; element 0 unused.
inline QStringList KopfdatenZeilen;
inline QStringList KopfdatenSpalten;
// The running-number cell as the report writer uses it.
inline QString LfdNrZelle;
// Element 0 empty, then the measured-value column numbers as decimal texts in list order.
inline QStringList MesswertSpalten;
inline qint16 AnzahlMesswertSpalten = 0;
// Column limit of the form's file type: 256 for .xls, 16384 for .xlsx and .xlsm.
inline qint32 MaxSpalten = 0;
// The report writer's template path; getCol takes the column limit from its type.
inline QString FormularPfad;

// Reads and checks the report layout of the current store into the settings globals and
// the derived state (mode 0 the settings INI file, mode 1 the registry; another mode reads
// nothing and gives true). A store that holds no layout at all (no settings file, or neither
// rows nor measured-value columns stored) takes the example description of the data folder.
// False when no usable description could be had: a stored layout that fails a check is
// refused as it is (logged; DescriptionProblem() names the store and the setting), never
// replaced by the example. Run-time errors (a value of the wrong kind) go to the caller as
// platform::ComError, with DescriptionProblem() naming the setting being read.
bool Formular_Einstellungen_aus_Registrierung_lesen(QString& templatePath);

// Where the layout is stored: "<settings file> [ExcelReportSettings]", or the registry key.
QString StoredDescriptionLocation();
// Whether a measured-value column list holds only letters, ",", "-" and blanks.
bool OnlyColumnListCharacters(const QString& list);
// Whether the character is a column letter, "A"-"Z" or "a"-"z".
bool IsColumnLetter(QChar c);
// The letters of the first column that MesswertSpalten holds twice; empty when none does.
// With the characteristics in columns each position is one characteristic's column.
QString RepeatedMeasuredColumn();

// Installs the reader above as the settings store's report-layout reader.
void installReportLayoutReader();

// The example description the fallback imports: "<data>/Beispiel_Protokoll_Zeilen.cfg" when
// the program folder is the data folder; else "<data>/Examples/Beispiel_Protokoll_Zeilen.cfg",
// or, when that is missing or empty, "<data>/Examples/Example_Report_Rows.cfg". When the
// data folder has no example, the one shipped in the program folder's "Examples".
QString ExampleDescriptionPath();

// Whether a page, program-header or running-number cell has the form its setting needs;
// a wrong form is logged.
bool CheckCellPosition(const QString& name, const QString& value, bool isLfdNr, bool isRow);
// Whether the measured-value column list is usable; builds MesswertSpalten.
bool canExport(const QString& list, const QString& templatePath);
// Column letters to a column number; 0 for a numeric text, -1 above the column limit.
qint32 getCol(const QString& letters);
// "A"/"a" 1 ... "Z" 26; any other character its code upper-cased minus 64.
qint16 GetLetterNumber(const QString& character);
// Splits at every one of the delimiters (the empty one changes nothing).
QStringList MultiSplit(const QString& text, const QStringList& delimiters);
// The text after the last "." of the path; "" without one.
QString GetExtension(const QString& path);

}  // namespace excelreport
