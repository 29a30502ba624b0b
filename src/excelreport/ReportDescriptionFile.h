#pragma once

// The report description file (".cfg"): one whole report-form description as lines of
// text, in the ANSI code page with CR LF line ends. Lines 1 to 22 the cell settings and the
// orientation, then the row and the column setting of each of the N header-data lines, the
// running-number cell, up to ten program-header and page cells in three groups that may end
// early at the marker, the marker "[Kopfdaten]" and the N header-data names.

#include <QString>
#include <QStringList>
#include <functional>

#include "core/SettingsGlobals.h"

namespace excelreport {

inline const QString kHeaderDataMarker = QStringLiteral("[Kopfdaten]");

// The marker line as a hand edit may leave it, with blanks or tabs around it: missed, the
// names after it would be read as cells and HeaderData.cfg emptied.
bool IsHeaderDataMarker(const QString& line);
// The index of the first marker line, or -1.
qsizetype IndexOfHeaderDataMarker(const QStringList& lines);

// A description as read from a file, before it goes into the settings.
struct ReportDescription {
    QString FormATolColum, FormDevColum, FormIDColum, FormCommentColum, CommentLength;
    QString FormNominalColum, FormOTolColum, FormMeasColums, FormSymbolColum, FormUTolColum;
    qint16 FormEndRow = 0;
    qint16 FormStartRow = 0;
    bool blnZeilen = false;
    QString FormDateRow, FormTimeRow;
    QString Element1Colum, Element2Colum, Element3Colum;
    QString Bezug1Colum, Bezug2Colum, Bezug3Colum, EinheitColum;
    QStringList KopfdatenZeilen;   // row setting of header-data line 1..N (index 0 is line 1)
    QStringList KopfdatenSpalten;  // column setting of header-data line 1..N
    QString LfdNr;
    QString ZeileProgrammName, SpalteProgrammName;
    QString ZeileZeichnungsnummer, SpalteZeichnungsnummer;
    QString ZeileAenderungsstand, SpalteAenderungsstand;
    QString SeitennummerSpalte, SeitennummerZeile, SeitenAnzahlSpalte, SeitenAnzahlZeile;
    QStringList names;  // the header-data names after the marker
};

// The most header-data names a description may hold: the store counts them in 16 bits.
constexpr qsizetype kMaxHeaderDataLines = 32767;

// The report layout in use (the cell settings, the header-data cells and their count), taken
// when made and put back by restore(): a change that cannot be stored is taken back with it,
// so that the reports are not written to cells the store does not hold.
class ReportLayoutSnapshot {
  public:
    ReportLayoutSnapshot();
    void restore() const;

  private:
    ReportDescription layout_;
    core::HeaderDataCells cells_;
    QString cellCount_;
};

// The header-data names of a description's lines: the lines after the first marker. Blank
// lines at the end of a hand-edited file are no names where the lines before the marker
// hold the cells of fewer names; counted as names, they would move the header-data cells,
// the running number and the program-header and page cells to the wrong lines.
QStringList DescriptionHeaderNames(const QStringList& lines);

// Whether the first marker stands where the lines before it hold the cells of the names after
// it (the groups may end early); true for lines without a marker.
bool HeaderDataMarkerInPlace(const QStringList& lines);

// Reads a description from the lines of a file. A malformed file (a missing line, a row
// that is not a 16-bit integer, an orientation that is not a boolean, the marker not where
// the counts put it) raises platform::ComError whose description names the line.
ReportDescription ParseReportDescription(const QStringList& lines);

// Imports a description file into the report settings and writes all settings. An empty
// name gives false; ".cfg" is appended (in the caller's variable too) unless the name ends
// in ".cfg"; a missing or empty file gives false. The whole file is checked before anything
// changes, its values as the report writer's reading checks them (rows from 1, measured-value
// columns of letters within the column limit): a file that fails is logged with its line and
// gives false, with the settings, HeaderData.cfg and LastUsedConfig left as they were, and
// DescriptionProblem() saying which file and what is wrong. On success the names go to
// HeaderData.cfg, the path becomes LastUsedConfig (stored, and shown in the main window's
// caption). A store that cannot be written gives false too (the store reported why), with
// the settings, HeaderData.cfg and LastUsedConfig put back as they were; one that took the
// settings while app.ini could not be written afterwards holds the description: true. With
// keepHeaderDataFile, HeaderData.cfg is not written at all (the operator's own names stay).
bool Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(QString& file,
                                                                 bool keepHeaderDataFile = false);

// Why the last import or report-layout reading refused a description: "<file or store>:
// <what is wrong>"; empty after one that succeeded.
QString DescriptionProblem();
void setDescriptionProblem(const QString& problem);
// The checks of a description's values that the report writer's reading makes: rows from 1,
// a measured-value column list of letters, "," "-" and blanks within 16384 columns, no more
// header-data names than the store counts (kMaxHeaderDataLines). The
// problem with its line ("line 12: ..."), or empty when there is none.
QString CheckDescriptionValues(const ReportDescription& description);

// Writes the names after the file's first "[Kopfdaten]" line to HeaderData.cfg, sets and
// stores LastUsedConfig and sets the main window's caption; the number of names. A missing
// or empty file gives 0 and changes nothing; an error is reported and gives 0. With
// keepHeaderDataFile the names are counted but HeaderData.cfg is left as it is.
qint16 ZahlDerKopfZeilenErmitteln(const QString& file, bool keepHeaderDataFile = false);

// Stores LastUsedConfig alone: into the settings INI file only when one exists (a file
// holding this one key would pass for a complete one at the next start), into the registry
// in registry mode.
void StoreLastUsedConfig();

// "<title>  <frm_MainWindow line 2> <major.minor.revision>   ---   <LastUsedConfig>"
QString ReportCaption();
// Where the caption goes; the main window installs its own window title.
void setMainCaptionSetter(std::function<void(const QString&)> setter);
// Gives the main window this caption through the installed setter (nothing without one).
void setMainCaption(const QString& caption);

}  // namespace excelreport
