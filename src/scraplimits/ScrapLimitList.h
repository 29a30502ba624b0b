#pragma once

// The scrap-limit list of the active part program and its XML file (module mdl_XML): the
// shared list that the check, the editor and the exceed dialog work on, the exceedance list
// of the last check, and the file beside the part program.
//
// None of these routines reports anything itself: every failure (no part program, a file
// that is missing or not well-formed, a number that does not convert, a file that cannot be
// written) is raised as a platform::ComError for the caller to report.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace acquisition {
struct Merkmal;
}

namespace scraplimits {

// One scrap limit; the key is Merkmalsname + "." + Richtung.
struct SchrottgrenzenEintrag {
    QString Merkmalsname;
    QString Richtung;
    double Sollwert = 0.0;
    double ObereToleranz = 0.0;
    double UntereToleranz = 0.0;  // signed
    double Istwert = 0.0;
    double ObereSchrottgrenze = 0.0;   // absolute
    double UntereSchrottgrenze = 0.0;  // absolute

    QString key() const { return Merkmalsname + QLatin1Char('.') + Richtung; }
};

// One exceeded entry found by the check.
struct Ueberschreitung {
    int ListenIndex = 0;   // index in SchrottgrenzenListe (from 1)
    int MerkmalIndex = 0;  // index in acquisition::Merkmale (from 1)
    double Abweichung = 0.0;
};

// The list, entries 1..AnzahlSchrottgrenzen() held at [0..n-1].
inline std::vector<SchrottgrenzenEintrag> SchrottgrenzenListe;
inline int AnzahlSchrottgrenzen() { return static_cast<int>(SchrottgrenzenListe.size()); }
// The scrap-limit file whose part program the list was filled for (read or built and
// written); empty while it was filled by no file. The host may have another program active
// by the time a dialog writes its rows back, and that program's check may have refilled the
// list meanwhile.
inline QString SchrottgrenzenListeDatei;
// Entry i (from 1); raises error 9 outside the list.
SchrottgrenzenEintrag& Eintrag(int i);

// The reader leaves the list as read (the editor's loads) instead of fitting it to the
// characteristics of the part program.
inline bool blnOhneAbgleich = false;

// The exceedances of the last check, 1..AnzahlUeberschreitungen() held at [0..n-1].
inline std::vector<Ueberschreitung> Ueberschreitungen;
inline int AnzahlUeberschreitungen() { return static_cast<int>(Ueberschreitungen.size()); }

// The record list of the writer: eight texts per record in the field order.
inline QList<QStringList> XMLSaetze;

// The file's element names in the field order.
const QStringList& FeldNamen();

// The scrap-limit file of the active part program: its folder, its file name without the
// last four characters and ".XML". Raises 91 without a part program and 5 for a file name
// shorter than four characters.
QString SchrottgrenzenDateiPfad();

// The rows of the editor grid (data rows, columns 0 to 7) for the source "AusGrid"; the
// editor registers it while it is loaded.
void setEditorGridSource(std::function<QList<QStringList>()> source);

// Fills XMLSaetze from "AusGrid", "AusProgramm" or "AusAuflistung" (anything else: none).
void SchrottgrenzenListeErstellen(const QString& Quelle);
// Builds the records from that source and replaces the scrap-limit file with them. The file
// is written to a temporary file first, so a failed write leaves the old file whole.
void SchrottgrenzenXMLSchreiben(const QString& Quelle);
// Entries of one key (a feature measured twice, the segments of a composite frame) are told
// apart by their place among the entries of that key, counted from 0 in list or file order:
// the n-th characteristic of a key has the n-th entry of it.
std::vector<int> keyPlaces(const std::vector<SchrottgrenzenEintrag>& entries);
// A key with its place, one text for lookups.
QString placedKey(const QString& key, int place);
struct PlacedEntry {
    SchrottgrenzenEintrag entry;
    int place = 0;  // among the entries of its key
};
// Writes `list` into the scrap-limit file at `path` and, after it, every entry the file holds
// whose key and place the list has not: a list fitted to the characteristics of a run that
// read only some of the program's (part of it executed, a K-field file) must not take the
// operator's limits of all the others out of the file. `unlisted`: entries the list has not,
// each of which takes the place of the file's entry of the same key and place (or follows
// them when the file has none). A file that cannot be read is left as it is and raises.
void writeListKeepingOtherStoredEntries(const QString& path,
                                        const std::vector<SchrottgrenzenEintrag>& list,
                                        const std::vector<PlacedEntry>& unlisted = {});
// Reads the scrap-limit file into the list; then fits it to the characteristics unless
// blnOhneAbgleich is set, where a scrap limit a record lacks takes the tolerance limit of its
// side (read without the fit, it stays no number, NaN: it is no limit of 0). On failure the
// list is left empty. SchrottgrenzenListeDatei names the file read.
void SchrottgrenzenXMLLesen();
// Replaces the list by one entry per toleranced characteristic: the entry read with its key
// (the n-th characteristic of a key the n-th such entry, or the key's last one), or its
// tolerance limits.
void SchrottgrenzenListeAbgleichen();

// The same file operations on an explicit path (the routines above use the path of the
// active part program).
void writeScrapLimitFile(const QString& path, const QList<QStringList>& records);
std::vector<SchrottgrenzenEintrag> readScrapLimitFile(const QString& path);
// The entries the file at `path` holds now, none when it is missing or empty; a scrap limit a
// record lacks is no number (NaN).
std::vector<SchrottgrenzenEintrag> readStoredEntries(const QString& path);
// The records of the file as the texts of their eight fields in the field order, numbers as
// the file holds them (a missing one "0", a missing scrap limit empty): a file whose number
// does not convert can still be shown, and mended.
QList<QStringList> readScrapLimitTexts(const QString& path);

// A characteristic has a tolerance when OTol or UTol is not exactly 0.
bool isToleranced(double oTol, double uTol);

// The entry of a characteristic whose limits are its tolerance limits, held as the file
// holds them: the sum of nominal and tolerance can miss the decimal limit by a hair, and a
// value on the limit must be within whether the limits were just made or read back.
SchrottgrenzenEintrag EintragAusToleranzen(const acquisition::Merkmal& m);

}  // namespace scraplimits
