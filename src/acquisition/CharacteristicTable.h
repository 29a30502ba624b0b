#pragma once

// The characteristic table that every reading fills and every output reads: the records
// `Merkmale`, the comment blocks `Kommentare`, the result counts, the part program's
// results-file directive and the state the command reader carries from one host command to
// the next.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace acquisition {

// One characteristic, or one axis of a characteristic. A new record has every number 0,
// every text empty and every flag false; a reader sets only the fields it knows.
struct Merkmal {
    qint32 UniqueID1 = 0;  // host command identity, first part
    qint32 UniqueID2 = 0;  // second part
    QString Typ;           // type name (TypeNames.h)
    QString Achse;         // "M" without axis, "X", "Y", "Z", "PART", or the host's axis text
    double Bonus = 0.0;
    QString Bezug1, Bezug2, Bezug3;        // datum references
    double Abweichung = 0.0;               // deviation
    QString Element1, Element2, Element3;  // features
    QString ID;
    double Bezugslaenge = 0.0;  // datum length
    double Max = 0.0;
    double Messwert = 0.0;
    double Min = 0.0;
    double UTol = 0.0;  // lower tolerance, signed
    double Nennwert = 0.0;
    QString Ausgabe;    // output class word (TypeNames.h)
    double ATol = 0.0;  // out-of-tolerance amount, 0 = within
    double OTol = 0.0;
    QString BonusTyp;
    QString Einheit;
    // Comment block in `Kommentare` (0 = none) and ordinal of the record within its command.
    // Indices, so not limited to 16 bits.
    int KommentarNr = 0;
    bool Markierung = false;  // marked in the host
    bool Kritisch = false;    // set by the evaluation only
    int KommentarZeile = 0;
    QString Warnung;                 // a host value that was not a number
    QString Bemerkung, Datum, Zeit;  // K-field import only
};

// One operator comment block: lines 1..n, each cleaned by CleanCommentLine.
struct Kommentar {
    QStringList Zeilen;  // Zeilen[0] is line 1

    int lineCount() const { return static_cast<int>(Zeilen.size()); }
    // Line `n` (from 1); raises error 9 outside 1..lineCount().
    const QString& line(int n) const;
};

// A table with the valid indices 1..count(); there is no element 0. Access outside them
// raises error 9 ("Subscript out of range"), which the readers' error handlers report.
template <typename T>
class OneBasedTable {
  public:
    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    T& operator[](int index);
    const T& operator[](int index) const;
    // Appends an empty element and returns it.
    T& append() { return items_.emplace_back(); }
    // Keeps the first `n` elements (a rolled-back command).
    void truncate(int n) {
        if (n >= 0 && n < count()) items_.resize(static_cast<size_t>(n));
    }
    void clear() { items_.clear(); }
    // Takes the elements of a table built apart, whole: no element is copied or moved.
    void assign(std::vector<T> items) { items_ = std::move(items); }
    void reserve(int n) { items_.reserve(static_cast<size_t>(n)); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::vector<T> items_;
};

[[noreturn]] void raiseSubscriptOutOfRange();

template <typename T>
T& OneBasedTable<T>::operator[](int index) {
    if (index < 1 || index > count()) raiseSubscriptOutOfRange();
    return items_[static_cast<size_t>(index - 1)];
}

template <typename T>
const T& OneBasedTable<T>::operator[](int index) const {
    if (index < 1 || index > count()) raiseSubscriptOutOfRange();
    return items_[static_cast<size_t>(index - 1)];
}

inline OneBasedTable<Merkmal> Merkmale;
inline OneBasedTable<Kommentar> Kommentare;

// The number of valid records and comment blocks.
inline int AnzahlDerMerkmale() { return Merkmale.count(); }
inline int AnzahlDerKommentare() { return Kommentare.count(); }

// Counts of the last evaluation.
inline int AnzOOT = 0;
inline int AnzOK = 0;
inline int AnzKritisch = 0;

// The part program's directive "CREATE ASN/COA RESULTS FILE": it switches the output filter
// and the report's sheet and file names.
struct ResultsFileDirective {
    bool blnAktiv = false;
    QString SheetNamePattern;  // second comment line, unchanged
    QString FileNamePattern;   // third comment line, unchanged ("" with two lines)
    // The part program (its full path, PartProgPath) whose comment carried the directive, so
    // that a later event-mode run of another program, also one that differs only in its
    // extension, does not inherit it.
    QString PartProgram;
};
inline ResultsFileDirective ResultsFile;

// What the command reader carries from one host command to the next.
struct LeseZustand {
    int AnzahlBefehle = 0;          // commands of the part program (progress maximum)
    int BefehleGelesen = 0;         // commands handed to the reader (progress value)
    int KommentarZeileAktuell = 0;  // comment line being stored
    int MerkmalNrImBefehl = 0;      // ordinal of the last record of the current command
    // Header cache: ID, features, unit code (decimal text, "C" after a temperature header)
    // and output code of the last header command.
    QString KopfID, KopfElement1, KopfElement2, KopfElement3;
    QString KopfEinheit;
    qint32 KopfAusgabe = 0;
    // The last header command could not be read: the cache holds an earlier header's ID,
    // features, class and unit, which the lines of this one must not be written under.
    bool blnKopfUngelesen = false;
    QString KommentarText;                 // comment line being stored, before cleaning
    QString ZuweisungName, ZuweisungWert;  // last assignment
    QString HEADERLauf;  // copy of the setting HEADER; "1" lets assignments fill the header grid
    bool blnMultiLine = false;  // copy of the setting MultiLine
    // A comment block was stored and no other command came between: the next records point
    // to the last block.
    bool blnKommentarDavor = false;
    bool blnThicknessGageBlock = false;  // inside a THICKNESS_GAGE block
};
inline LeseZustand Zustand;

// Mode flags read by the readers and the evaluation. Event mode is switched by the main
// window; import mode by the K-field import and the event-mode switch.
inline bool blnEventModus = false;
inline bool blnImportModus = false;

// A value read from the host was not a number, and the ID of the record that last got such
// a text in its Warnung. Set while reading, listed and cleared by the evaluation.
inline bool blnNichtNumerisch = false;
inline QString NichtNumerischID;

// The IDs of the host commands whose reading failed since the last evaluation (a value that
// is not a number, a member that failed), each once, in reading order: their records are
// missing from the table and from every output. Reported and cleared by the evaluation.
inline QStringList NichtGeleseneBefehle;

// Empties the table, the comment blocks, the counts and the reader state, takes fresh copies
// of the settings HEADER and MultiLine, and sets the part-program frame captions (import or
// host wording). A failing step is passed over.
void ResetDimensionData();

// The part of the reset that event mode repeats when it switches on: the settings copies,
// the reader counters and cached texts, the counts and the emptied tables. ResultsFile is
// kept only when it belongs to `partProgram` (the full path of the program about to run); a
// directive of another program is dropped.
void ResetReaderRunState(const QString& partProgram);

// Empties the main window's result display: white value grid, lamps off, value columns of
// both grids emptied, comment list and characteristic list emptied, count labels blank.
void ClearResultDisplay();

}  // namespace acquisition
