#pragma once

// The Excel report writer (Excel_Formular_schreiben): fills the report form, a workbook
// with the template sheet "Master", with the characteristics of the main window's list,
// one measurement per run, page sheets "Bericht<n>_Seite<m>" copied from "Master", and
// saves it. The list, header grid and status bar come from resultfiles::outputView(), the
// run file and the scrap-limit check from resultfiles::outputHooks(); what else it needs
// of the main window comes through ReportHooks.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace excelreport {

// --- writer state, program-wide between runs ---
inline qint16 BerichtNr = 0;            // current report n
inline qint16 SeitenAnzahl = 0;         // pages taken in the current report
inline bool blnNeueSeite = false;       // a page was begun; its header data, date and time are due
inline qint16 LfdNrZaehler = 0;         // running number of the LfdNr cell
inline bool blnSeiteAngelegt = false;   // the report's first page was copied from "Master"
inline bool blnSeiteGewaehlt = false;   // the report's first page existed and was selected
inline bool blnALOErsterLauf = false;   // the first pass of an unattended ALO run is done
inline QString AktuelleKommentarzeile;  // comment line under test
inline QString GDTZeichen;              // symbol letter of the current characteristic

// What the writer needs of the main window beyond resultfiles::OutputView. Empty members
// do nothing (listText falls back to the record's ID; askSaveName to a cancel).
struct ReportHooks {
    // lst_MM_ID.List(item), item from 0.
    std::function<QString(int item)> listText;
    // ProgressBar_Hauptfenster: visible, maximum (minimum 0) and value.
    std::function<void(bool visible, int maximum, int value)> progress;
    // CommonDialog1.ShowSave with this filter ("" leaves it unset) and overwrite warning;
    // nullopt when cancelled.
    std::function<std::optional<QString>(const QString& filter)> askSaveName;
    // Enables the main window.
    std::function<void()> enableMainWindow;
    // Unloads the main window at the end of an unattended run, which ends the program.
    std::function<void()> endUnattendedRun;
};
void setReportHooks(ReportHooks hooks);
const ReportHooks& reportHooks();

// The save dialog's filter for ExcelVersion ("" when it is left unset).
QString SaveDialogFilter(const QString& excelVersion);

// The dated name of a separate-file save: the path without its extension, "__", the date
// text with path separators made "-", "__", the time text and ".xls" or ".xlsx"; the form's
// name is shortened where the whole would not fit a file name.
QString SeparateFilePath(const QString& templatePath, const QString& dateText,
                         const QString& timeText);

// One run. templatePath: the form; replaced by the file chosen for a read-only form, by the
// dated path of a separate-file save (with " (2)", " (3)" ... before the extension when that
// name is taken) or by the working copy of a named output. separateFile: save a dated copy,
// and unselected items take no place. True when the workbook was saved.
bool Excel_Formular_schreiben(QString& templatePath, bool separateFile);

}  // namespace excelreport
