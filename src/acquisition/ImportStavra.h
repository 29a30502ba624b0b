#pragma once

// The import of an AQDEF K-field file (.dfq, or .dfd with the .dfx of the same name) into
// the characteristic table, in place of a reading from the host.
//
// What the parser reads: every line, with "," turned into "." first, and a K-line without blanks
// before it; lines of five characters or fewer are skipped; the key is the first five characters,
// upper-cased; a sixth character "/" names the characteristic ("K2001/3 ..."), and K-lines without
// it apply to the characteristic named last; index 0 names every characteristic, each of which
// takes what lines of index 0 give unless it has a line of its own for that field. K0100 gives the
// count (the first word after the key); K1001, K1002, K1004 the drawing number, part name and
// revision; K0001, K0004, K2001, K2009, K2101, K2112, K2113, K2142 and K2900 fill the
// characteristic; any other key goes to the header-data grid row of the same name. A line not
// starting with "K" that holds a separator is a value line: one part per characteristic split at
// character 15 (a separator after the last one is allowed), each part split at character 20 into
// value, attribute and date/time, each field without the blanks around it. A .dfd file takes its
// values from the .dfx file of the same name, whatever the letter case of its extension.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace acquisition {

// One characteristic as collected from the file.
struct KFeldMerkmal {
    double Messwert = 0.0;  // K0001 or the value field of a value line
    double Nennwert = 0.0;  // K2101
    double OTol = 0.0;      // K2113, upper allowance
    double UTol = 0.0;      // K2112, lower allowance with its sign
    QString Ausgabe;        // "BEIDE" once a K2001 line was read
    QString Datum;          // date and time: K0004 or the value line's date/time field
    QString Zeit;
    QString ID;         // K2001
    QString Bemerkung;  // K2900
    QString Einheit;    // K2142
    QString Typ;        // K2009 as a type name, or empty
    // The format names no features: a record's Element1-3 stay empty.
};

// Records 0..AnzahlKMerkmale; record 0 takes the K-lines of index 0 (given on to every
// characteristic without its own) and those before the first "/" index, and never becomes a
// characteristic.
inline std::vector<KFeldMerkmal> KFeldMerkmale;
// The count of the last K0100 line.
inline int AnzahlKMerkmale = 0;
// The lines of a K-field file, as views into the text or the bytes they keep (a file of many
// thousand lines needs no string per line), with every "," turned into ".". LF ends a line
// and the CRs before it are not part of it; a lone CR within a line stays in it; a last line
// without a line end is a line too, without the CRs that end the text. Over UTF-16 text, or
// over bytes in which ASCII bytes are ASCII characters (core::AsciiSafeBytes).
template <typename Char>
class KFieldLines {
  public:
    using Storage = std::conditional_t<std::is_same_v<Char, char16_t>, QString, QByteArray>;
    using View = std::basic_string_view<Char>;

    KFieldLines() = default;
    // The lines from `begin` on (after a byte-order mark).
    explicit KFieldLines(Storage text, qsizetype begin = 0);
    // The text alone, its lines not found yet: a reader that goes through them once takes
    // each as it is found (forEach) instead of a view of every line.
    static KFieldLines unsplit(Storage text, qsizetype begin = 0);
    // Finds the lines of an unsplit text, turning its commas into points, and calls `f` with
    // each in order; size() counts them then. Should `f` raise, the lines after it are still
    // found and counted, and the error is raised again at the end. Only where it is defined.
    template <typename F>
    void forEach(F&& f);
    KFieldLines(KFieldLines&&) = default;
    KFieldLines& operator=(KFieldLines&&) = default;
    KFieldLines(const KFieldLines&) = delete;
    KFieldLines& operator=(const KFieldLines&) = delete;

    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    void clear() { *this = KFieldLines(); }
    View operator[](qsizetype i) const { return lines_[static_cast<size_t>(i)]; }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }

  private:
    Storage text_;
    qsizetype from_ = 0;
    qsizetype count_ = 0;
    std::vector<View> lines_;  // with the constructor that finds them
};

using TextLines = KFieldLines<char16_t>;
using ByteLines = KFieldLines<char>;

// The lines of the file read last, as text or as bytes.
class ImportLines {
  public:
    ImportLines() = default;
    ImportLines(TextLines lines) : lines_(std::move(lines)) {}
    ImportLines(ByteLines lines) : lines_(std::move(lines)) {}

    qsizetype size() const {
        return std::visit([](const auto& l) { return l.size(); }, lines_);
    }
    bool isEmpty() const { return size() == 0; }
    void clear() { lines_ = TextLines(); }
    template <typename Lines>
    const Lines* get() const {
        return std::get_if<Lines>(&lines_);
    }
    template <typename Lines>
    Lines* get() {
        return std::get_if<Lines>(&lines_);
    }

  private:
    std::variant<TextLines, ByteLines> lines_;
};

// The lines of the file read last.
inline ImportLines ImportZeilen;

// Part name (K1002), revision (K1004) and drawing number (K1001) of the file; the report and
// the file naming read them. An import of a file without these keys keeps the earlier ones.
inline QString ProgName;
inline QString ProgIndex;
inline QString ProgZgNr;

// The largest characteristic count a K0100 line may give. The table of a file is sized by
// its count before any characteristic is described, so a larger count is refused with
// error 6 (Overflow) and a message that names the limit.
constexpr int MaxKFeldMerkmale = 99999;

// Imports the .dfq file, or the .dfd file and the .dfx beside it, at `path`: reads the
// file(s) and only then sets import mode, resets the table and the display, builds the
// records, evaluates and fills the list. A file that cannot be read or parsed, or a missing
// .dfx, is reported and leaves the table, the display and import mode as they were. Any
// other extension empties the table and the display and reads nothing. Errors are shown
// (critical, system-modal) and logged.
void ImportStavra(const QString& path);

// The .dfx file that goes with the .dfd file at `descriptionPath`: the same name with the
// extension "dfx" in any letter case (the lower-case name first). "" when there is none.
QString ValuesFileOf(const QString& descriptionPath);

// The text after the last "." of `path`, or "" without one.
QString GetFileExtension(const QString& path);

// Progress bar (maximum: the lines of the file read last), status "IMPORT: <path>", and the
// characteristic and comment lists emptied. Errors reach the caller.
void ShowImportProgress(const QString& path);

// Parses one file into KFeldMerkmale, writes its header keys into the header-data grid and
// rebuilds Merkmale from it. True when at least one characteristic record was built. A
// parse error is shown and logged and gives false; the K-field table then keeps what the
// parse had put into it.
bool ReadStavraFile(const QString& path);

// The text after the line's first blank, trimmed; the whole line trimmed without a blank.
QString GetKValueText(const QString& line);
// The leading number of the value text ("." decimal point; 0 without one), rounded to five
// decimals. A number no double can hold raises 6 (Overflow).
double GetKValueNumber(const QString& line);
// The value text before (part 0) or after (part 1) its last "/". Without a "/", part 0 is
// empty and part 1 the whole value text; any other part gives "".
QString SplitKValue(const QString& line, int part);
// Writes the line's value text into every header-data grid row named by its key (trimmed,
// any letter case). Never fails.
void SetHeaderFieldFromKLine(const QString& line);
// The type name of a K2009 code ("109" -> "TRUE_DIAM_LOCATION"); "" for an unknown code.
QString GetK2009TypeName(const QString& line);

}  // namespace acquisition
