/*
 * Decides, item by item, whether the report writer writes a list item, skips it, or skips it while
 * still counting it. SelectForReport checks the output-class filter first, then the comment
 * marker, then the rules for unselected items. ApplyReportCommentMarker changes the shared
 * Kommentare table and AktuelleKommentarzeile, so it runs only for items that pass the class
 * filter.
 */
#include "excelreport/ReportSelection.h"

#include "core/Globals.h"
#include "core/SettingsGlobals.h"
#include "excelreport/ReportWriter.h"

namespace excelreport {

QString ReportFilterCode() {
    if (core::Startoptionen[4].toUpper() == QLatin1String("ALO")) return core::Startoptionen[6];
    return core::Startoptionen[5];
}

bool PassesReportClassFilter(const QString& ausgabe, const QString& filterCode,
                             bool resultsFileActive, bool interactive,
                             const QString& outputOption) {
    // "KEINE" is refused before any filter code, so even code "1" never writes it.
    if (ausgabe == QLatin1String("KEINE")) return false;
    if (filterCode == QLatin1String("1")) return true;
    if (filterCode == QLatin1String("2")) return ausgabe != QLatin1String("STATISTIK");
    if (filterCode == QLatin1String("3")) return ausgabe != QLatin1String("PROTOKOLL");
    // Filter codes "1" to "3" take precedence over an active results file.
    if (resultsFileActive) return ausgabe != QLatin1String("PROTOKOLL");
    if (interactive) {
        if (outputOption == QLatin1String("1") || outputOption == QLatin1String("2"))
            return ausgabe == QLatin1String("BEIDE") || ausgabe == QLatin1String("PROTOKOLL");
        if (outputOption == QLatin1String("3"))
            return ausgabe == QLatin1String("BEIDE") || ausgabe == QLatin1String("STATISTIK");
        return true;
    }
    return ausgabe != QLatin1String("STATISTIK");
}

bool ApplyReportCommentMarker(const acquisition::Merkmal& record) {
    if (acquisition::AnzahlDerKommentare() < 1) return true;
    // A block number or line number outside the table is no marker (and no crash).
    if (record.KommentarNr < 1 || record.KommentarNr > acquisition::AnzahlDerKommentare())
        return true;
    acquisition::Kommentar& block = acquisition::Kommentare[record.KommentarNr];
    if (block.lineCount() < 1 || record.KommentarZeile < 1 ||
        record.KommentarZeile > block.lineCount())
        return true;
    // Kommentare is indexed from 1, while Zeilen is indexed from 0.
    QString& line = block.Zeilen[record.KommentarZeile - 1];
    // Set before any marker is stripped, so it holds the line as stored, including "<<".
    AktuelleKommentarzeile = line;
    // Tested before "<<", because every "<<#" line also begins with "<<".
    if (line.startsWith(QLatin1String("<<#"))) return false;
    // The line is a reference into the table, so the stripped text stays there and a later call
    // sees no marker.
    if (line.startsWith(QLatin1String("<<"))) line = line.mid(2).trimmed();
    return true;
}

Auswahl SelectForReport(int item, bool selected, bool separateFile) {
    const acquisition::Merkmal& record = acquisition::Merkmale[item + 1];
    const bool interactive = core::Startoptionen[2].isEmpty() || core::Startoptionen[3].isEmpty() ||
                             core::Startoptionen[4].isEmpty();
    if (!PassesReportClassFilter(record.Ausgabe, ReportFilterCode(),
                                 acquisition::ResultsFile.blnAktiv, interactive,
                                 core::OutputOption))
        return Auswahl::Ueberspringen;
    if (!ApplyReportCommentMarker(record)) return Auswahl::Ueberspringen;
    if (!selected) {
        // With EmptyCells 0 and no separate file, an unselected item falls through and is written
        // and counted like a selected one.
        if (core::EmptyCells != 0) return Auswahl::Ueberspringen;
        if (separateFile) {
            ++LfdNrZaehler;
            return Auswahl::UeberspringenGezaehlt;
        }
    }
    ++LfdNrZaehler;
    return Auswahl::Schreiben;
}

}  // namespace excelreport
