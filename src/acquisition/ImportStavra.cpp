#include "acquisition/ImportStavra.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "acquisition/CharacteristicTable.h"
#include "acquisition/DimensionRecords.h"
#include "acquisition/Evaluation.h"
#include "acquisition/MainView.h"
#include "acquisition/ReaderSupport.h"
#include "core/AdvFunctions.h"
#include "core/FileEncoding.h"
#include "core/Globals.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

namespace acquisition {

namespace {

const QString kModule = QStringLiteral("mdl_ImportStavra");
// Separators of a value line: between characteristics, and between the fields of one.
constexpr char kPartSeparator = 15;
constexpr char kFieldSeparator = 20;

// The parse runs over UTF-16 text (char16_t) or over the file's bytes (char), in which every
// sign it looks for is the ASCII byte; only the texts the records keep are decoded.
template <typename Char>
using View = std::basic_string_view<Char>;
using TextView = std::u16string_view;
using ByteView = std::string_view;

TextView textView(QStringView text) { return {text.utf16(), static_cast<size_t>(text.size())}; }

// How the bytes of the file parsed now are decoded.
struct ByteCharset {
    bool utf8 = false;  // else the ANSI code page
};
thread_local ByteCharset byteCharset;

bool isAscii(ByteView bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

QString toText(TextView text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Text of UTF-8 that core::IsPlainUtf8 has passed. A mark at the start of a piece stays a
// character, as it is within the whole file's text (Qt's decoders drop it).
QString fromPlainUtf8(ByteView bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p != end) {
        const unsigned char c = *p;
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k) code = (code << 6) | (p[k] & 0x3F);
        p += length;
        if (code >= 0x10000) {
            *out++ = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(code);
        }
    }
    text.truncate(out - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

// The text of a piece of the file's bytes, as the decoding of the whole file gives it: the
// pieces lie between ASCII signs, where no character of either character set is cut.
QString toText(ByteView bytes) {
    const auto size = static_cast<qsizetype>(bytes.size());
    if (isAscii(bytes)) return QString::fromLatin1(bytes.data(), size);
    if (byteCharset.utf8) return fromPlainUtf8(bytes);
    return platform::TextCodec::decodeAnsi(QByteArray(bytes.data(), size));
}

// UTF-16 units from the start of a line of bytes, at most `most`: the text counts in them.
qsizetype unitsOf(ByteView line, qsizetype most) {
    if (!byteCharset.utf8) return std::min(static_cast<qsizetype>(line.size()), most);
    qsizetype units = 0;
    for (size_t i = 0; i < line.size() && units < most; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    return std::min(units, most);
}

// Whether the line holds more than five characters (UTF-16 units, as the text counts).
bool longerThanFive(TextView line) { return line.size() > 5; }
bool longerThanFive(ByteView line) { return line.size() > 5 && unitsOf(line, 6) > 5; }

// Whether the sixth character of a line of at least six is "/".
bool slashAfterKey(TextView line) { return line[5] == u'/'; }
bool slashAfterKey(ByteView line) {
    if (!byteCharset.utf8 || isAscii(line.substr(0, 5))) return line[5] == '/';
    qsizetype units = 0;
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) == 0x80) continue;
        if (units == 5) return b == '/';
        units += b >= 0xF0 ? 2 : 1;
        if (units > 5) return false;  // the sixth unit is the second half of a pair
    }
    return false;
}

// The first five characters of a line, as text.
QString firstFive(TextView line) { return toText(line.substr(0, 5)); }
QString firstFive(ByteView line) { return toText(line).left(5); }

// Removes leading and trailing blanks only; a tab or a lone carriage return is text.
template <typename Char>
View<Char> trimBlanks(View<Char> text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] == Char(' ')) ++begin;
    while (end > begin && text[end - 1] == Char(' ')) --end;
    return text.substr(begin, end - begin);
}

// The value text of a K-line or a value field: what follows the first blank, trimmed.
// `from`: where the first blank may be at the earliest (after a key known to hold none).
template <typename Char>
View<Char> valueText(View<Char> line, size_t from = 0) {
    // The lines and fields are short: a plain scan costs less than a search call.
    const Char* const begin = line.data();
    const Char* const end = begin + line.size();
    const Char* p = begin + std::min(from, line.size());
    while (p != end && *p != Char(' ')) ++p;
    return trimBlanks(p == end ? line : View<Char>(p + 1, static_cast<size_t>(end - p - 1)));
}

std::optional<double> plainNumber(TextView text) {
    return platform::plainFiveDecimalNumber(QStringView(text.data(), text.size()));
}
std::optional<double> plainNumber(ByteView text) { return platform::plainFiveDecimalNumber(text); }
double valOf(TextView text) { return platform::Val(QStringView(text.data(), text.size())); }
double valOf(ByteView text) { return platform::Val(toText(text)); }

// The number of a value text: its leading number, rounded to five decimals.
template <typename Char>
double numberOf(View<Char> text) {
    // Most numbers of a file are plain decimals with at most five decimals.
    if (const std::optional<double> plain = plainNumber(text)) return *plain;
    // Val raises only for a number no double can hold; that error reaches the parse.
    const double value = valOf(text);
    try {
        return RoundFive(value);
    } catch (const std::exception&) {
        return value;
    }
}

double valueNumber(TextView line) { return numberOf(valueText(line)); }

// A date and time, split at the last "/" of the text.
template <typename Char>
void splitDateTimeText(View<Char> value, QString& datum, QString& zeit) {
    const size_t slash = value.rfind(Char('/'));
    datum = slash == View<Char>::npos ? QString() : toText(value.substr(0, slash));
    zeit = toText(slash == View<Char>::npos ? value : value.substr(slash + 1));
}

// The date and time of a K0004 line, from its value text.
void splitDateTime(TextView line, QString& datum, QString& zeit) {
    splitDateTimeText(valueText(line), datum, zeit);
}

// What the value lines of a file give the characteristics: a measured value, a date and a
// time. Of several lines the last one counts, and the parts of a line as a rule share one
// time stamp: the values and the date/time texts (split once per line) are kept in compact
// tables and written into the records when the file has been read, not once per line.
template <typename Char>
class ValueLineResults {
  public:
    // A table of `count` characteristics (a K0100 line, or the table a .dfx file extends).
    // Only the entries given since the last reset are cleared, and the room of the largest
    // count is kept: a file of many K0100 lines costs what its lines hold, not a whole table
    // for each of them.
    void reset(int count) {
        for (const size_t j : given_) {
            value_[j] = kNone;
            text_[j] = -1;
        }
        given_.clear();
        size_ = static_cast<size_t>(count) + 1;
        if (value_.size() < size_) {
            value_.resize(size_, kNone);
            text_.resize(size_, -1);
        }
        texts_.clear();
        startLine();
    }
    void startLine() {
        last_ = View<Char>();
        lastText_ = -1;
    }
    // The measured value and the date/time field of characteristic j in the current line.
    void set(int j, double value, View<Char> dateTime) {
        // The parts of a line as a rule share their time stamp: compared inline, not by call.
        const bool same = lastText_ >= 0 && dateTime.size() == last_.size() &&
                          (dateTime.empty() || std::memcmp(dateTime.data(), last_.data(),
                                                           dateTime.size() * sizeof(Char)) == 0);
        if (!same) {
            QString datum, zeit;
            splitDateTimeText(trimBlanks(dateTime), datum, zeit);
            texts_.push_back({std::move(datum), std::move(zeit)});
            lastText_ = static_cast<int>(texts_.size()) - 1;
            last_ = dateTime;
        }
        const auto at = static_cast<size_t>(j);
        if (std::isnan(value_[at]) && text_[at] < 0) given_.push_back(at);
        value_[at] = value;
        text_[at] = lastText_;
    }
    // A K0001 or K0004 line of characteristic n sets its value or its date and time itself,
    // over what a value line before it gave.
    void dropValue(int n) {
        if (static_cast<size_t>(n) < size_) value_[static_cast<size_t>(n)] = kNone;
    }
    void dropDateTime(int n) {
        if (static_cast<size_t>(n) < size_) text_[static_cast<size_t>(n)] = -1;
    }
    void writeInto(std::vector<KFeldMerkmal>& table) {
        const size_t n = std::min(size_, table.size());
        for (size_t j = 0; j < n; ++j) {
            if (!std::isnan(value_[j])) table[j].Messwert = value_[j];
            if (text_[j] >= 0) {
                const auto& [datum, zeit] = texts_[static_cast<size_t>(text_[j])];
                table[j].Datum = datum;
                table[j].Zeit = zeit;
            }
        }
        reset(static_cast<int>(size_) - 1);
    }

  private:
    // No value given: a measured value is never NaN (Val reads no "nan").
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> value_;  // per characteristic: its value, or kNone
    std::vector<int> text_;      // per characteristic: its date/time texts, or -1
    size_t size_ = 0;            // entries of the current table; those above are unset
    std::vector<size_t> given_;  // entries given a value or texts since the last reset
    std::vector<std::pair<QString, QString>> texts_;
    View<Char> last_;
    int lastText_ = -1;
};

// Runs one statement of a routine that skips what fails and goes on.
void skipOnError(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const std::exception&) {
    }
}

// A count or an index of the file: a whole number as the run-time library reads it (error 13
// for no number, error 6 beyond 32 bits).
template <typename Char>
int readInteger(View<Char> text) {
    // Plain digits, as files hold them, need no locale.
    if (!text.empty() && text.size() <= 9) {
        int value = 0;
        bool digits = true;
        for (const Char c : text) {
            if (c < Char('0') || c > Char('9')) {
                digits = false;
                break;
            }
            value = value * 10 + (c - Char('0'));
        }
        if (digits) return value;
    }
    return platform::toInt32(toText(text));
}

// The characteristic count of a K0100 line: the first word of its value text, so that more
// than one blank before the count, or a word after it, still gives the count.
template <typename Char>
int readCount(View<Char> line) {
    const View<Char> value = valueText(line);
    const int count = readInteger(value.substr(0, value.find(Char(' '))));
    if (count < 0) throw platform::runtimeError(platform::err::SubscriptOutOfRange);
    // Each characteristic costs memory before the file has described it: a count no file can
    // back must not take the machine's memory.
    if (count > MaxKFeldMerkmale)
        throw platform::ComError(
            platform::err::Overflow,
            QStringLiteral("Overflow: the K0100 line gives %1 characteristics; a K-field file "
                           "may hold at most %2")
                .arg(count)
                .arg(MaxKFeldMerkmale));
    return count;
}

// The index a line "Kxxxx/<index> ..." names: the first word's piece after the first "/".
template <typename Char>
int readIndex(View<Char> line) {
    // The first word ends at the first blank; the index runs from its first "/" to the next.
    size_t begin = View<Char>::npos;
    size_t end = line.size();
    for (size_t i = 0; i < line.size(); ++i) {
        const Char c = line[i];
        if (c == Char(' ')) {
            end = i;
            break;
        }
        if (c == Char('/')) {
            if (begin != View<Char>::npos) {
                end = i;
                break;
            }
            begin = i + 1;
        }
    }
    return readInteger(begin == View<Char>::npos ? View<Char>() : line.substr(begin, end - begin));
}

template <typename Char>
bool isK(Char c) {
    return c == Char('K') || c == Char('k');
}

// The four digits of a key "Kdddd" (either letter case) as a number; -1 for any other key.
template <typename Char>
int keyNumber(View<Char> line) {
    if (line.size() < 5 || !isK(line[0])) return -1;
    int number = 0;
    for (int i = 1; i < 5; ++i) {
        const Char c = line[static_cast<size_t>(i)];
        if (c < Char('0') || c > Char('9')) return -1;
        number = number * 10 + (c - Char('0'));
    }
    return number;
}

// A sum or difference of the file's numbers: each of them fits a double, the result need
// not (1e308 and -1e308); an infinite limit or deviation must not reach the documents.
double finite(double value) {
    if (!std::isfinite(value)) throw platform::runtimeError(platform::err::Overflow);
    return value;
}

void buildRecord(const KFeldMerkmal& k, Merkmal& m) {
    m.Messwert = k.Messwert;
    m.Nennwert = k.Nennwert;
    m.UTol = k.UTol;
    m.OTol = k.OTol;
    m.Abweichung = RoundFive(finite(k.Messwert - k.Nennwert));
    // The limits are not rounded; only the amounts beyond them are.
    m.Min = finite(k.Nennwert + k.UTol);
    m.Max = finite(k.Nennwert + k.OTol);
    if (k.Messwert < m.Min)
        m.ATol = RoundFive(finite(k.Messwert - m.Min));
    else if (k.Messwert > m.Max)
        m.ATol = RoundFive(finite(k.Messwert - m.Max));
    else
        m.ATol = 0.0;
    m.Datum = k.Datum;
    m.Zeit = k.Zeit;
    m.ID = k.ID;
    m.Ausgabe = k.Ausgabe;
    m.Typ = k.Typ;
    m.Einheit = k.Einheit;
    m.Bemerkung = k.Bemerkung;
    m.Element1 = QString();
    m.Element2 = QString();
    m.Element3 = QString();
}

void traceLog(const QString& text) {
    if (core::blnLogging) core::WriteLogFile(text);
}

// The type name of a K2009 line's value text.
QString k2009TypeNameOf(const QString& value) {
    static const QHash<QString, QString> names{
        {QStringLiteral("100"), QStringLiteral("STRAIGHTNESS")},
        {QStringLiteral("101"), QStringLiteral("FLATNESS")},
        {QStringLiteral("102"), QStringLiteral("CIRCULARITY")},
        {QStringLiteral("103"), QStringLiteral("CYLINDRICITY")},
        {QStringLiteral("104"), QStringLiteral("PROFILE_LINE")},
        {QStringLiteral("105"), QStringLiteral("PROFILE_SURFACE")},
        {QStringLiteral("106"), QStringLiteral("ANGULARITY")},
        {QStringLiteral("107"), QStringLiteral("PERPENDICULARITY")},
        {QStringLiteral("108"), QStringLiteral("PARALLELISM")},
        {QStringLiteral("109"), QStringLiteral("TRUE_DIAM_LOCATION")},
        {QStringLiteral("110"), QStringLiteral("CONCENTRICITY")},
        {QStringLiteral("111"), QStringLiteral("SYMMETRY")},
        {QStringLiteral("112"), QStringLiteral("CIRCULAR_RUNOUT")},
        {QStringLiteral("113"), QStringLiteral("TOTAL_RUNOUT")},
        {QStringLiteral("117"), QStringLiteral("LOCATION")},
        {QStringLiteral("120"), QStringLiteral("X_LOCATION")},
        {QStringLiteral("121"), QStringLiteral("Y_LOCATION")},
        {QStringLiteral("122"), QStringLiteral("Z_LOCATION")},
        {QStringLiteral("200"), QStringLiteral("DISTANCE")},
        {QStringLiteral("201"), QStringLiteral("R_LOCATION")},
        {QStringLiteral("202"), QStringLiteral("D_LOCATION")},
        {QStringLiteral("203"), QStringLiteral("ANGLE")},
        {QStringLiteral("206"), QStringLiteral("A_LOCATION")},
        {QStringLiteral("230"), QStringLiteral("THICKNESS_GAGE")},
        {QStringLiteral("250"), QStringLiteral("TEMPERATURE")},
        {QStringLiteral("251"), QStringLiteral("TEMPERATURE")},
        {QStringLiteral("663"), QStringLiteral("COAXIALITY")},
    };
    return names.value(value.toUpper());
}

template <typename Char>
QString k2009TypeNameOf(View<Char> value) {
    return k2009TypeNameOf(toText(trimBlanks(value)));
}

QString k2009TypeName(TextView line) { return k2009TypeNameOf(valueText(line)); }

// Header-data values of a parse: the value text of the last line of each key. They are
// written into the grid once the whole import has been read, so that a failed one leaves
// the grid as it was; the last line of a key is what the grid would show anyway.
using HeaderValues = QHash<QString, QString>;

// The header-data lines of one file while it is parsed: per key the value text of its last
// line, as a view into the file's lines. A file can hold header keys for every
// characteristic; noting a line costs no allocation, and each key's value becomes text once,
// when the file has been parsed (before the next file replaces the lines).
template <typename Char>
class HeaderLines {
  public:
    // `value`: the line's value text.
    void note(int key, View<Char> line, View<Char> value) {
        if (key < 0) {
            // Not "K" and four digits: rare, kept by its name.
            others_.insert(firstFive(line).toUpper(), toText(value));
            return;
        }
        if (values_.empty()) values_.resize(10000);
        View<Char>& slot = values_[static_cast<size_t>(key)];
        if (slot.data() == nullptr) keys_.push_back(key);
        slot = value;
    }
    void addTo(HeaderValues& header) const {
        for (const int key : keys_)
            header.insert(QStringLiteral("K%1").arg(key, 4, 10, QLatin1Char('0')),
                          toText(values_[static_cast<size_t>(key)]));
        for (auto it = others_.cbegin(); it != others_.cend(); ++it)
            header.insert(it.key(), it.value());
    }

  private:
    std::vector<View<Char>> values_;  // by key number, once a header key was seen
    std::vector<int> keys_;           // the key numbers seen
    QHash<QString, QString> others_;
};

// The keys a K-line with a characteristic index acts on; the others go to the header data.
enum Key {
    K0001 = 1,
    K0004 = 4,
    K0100 = 100,
    K1001 = 1001,
    K1002 = 1002,
    K1004 = 1004,
    K2001 = 2001,
    K2002 = 2002,
    K2009 = 2009,
    K2101 = 2101,
    K2112 = 2112,
    K2113 = 2113,
    K2142 = 2142,
    K2900 = 2900
};

// Most characteristics of a file share their unit: the text is shared too. One per parse: the
// same bytes are another text in another character set.
template <typename Char>
class SharedText {
  public:
    const QString& of(View<Char> value) {
        if (!set_ || value != last_) {
            text_ = toText(value);
            last_ = value;
            set_ = true;
        }
        return text_;
    }

  private:
    View<Char> last_;  // a view into the file's lines, which outlive the parse
    QString text_;
    bool set_ = false;
};

// What a K-line with the characteristic's key does to record `record`; `value` is the line's
// value text.
template <typename Char>
void applyKLine(int key, View<Char> line, View<Char> value, int n, KFeldMerkmal& record,
                HeaderLines<Char>& header, SharedText<Char>& units) {
    switch (key) {
        case K0001:
            if (core::blnLogging)
                traceLog(QStringLiteral("Count = %1\tLine  value = %2").arg(n).arg(toText(line)));
            record.Messwert = numberOf(value);
            if (core::blnLogging)
                traceLog(QStringLiteral("Count = %1\tField value = %2")
                             .arg(n)
                             .arg(platform::numberToText(record.Messwert)));
            return;
        case K0004:
            splitDateTimeText(value, record.Datum, record.Zeit);
            return;
        case K2001:
            record.ID = toText(value);
            record.Ausgabe = QStringLiteral("BEIDE");
            return;
        case K2002:
            return;  // the description: not used
        case K2009:
            record.Typ = k2009TypeNameOf(value);
            return;
        case K2101:
            record.Nennwert = numberOf(value);
            return;
        case K2112:
            record.UTol = numberOf(value);
            return;
        case K2113:
            record.OTol = numberOf(value);
            return;
        case K2142:
            record.Einheit = units.of(value);
            return;
        case K2900:
            record.Bemerkung = toText(value);
            return;
        default:
            header.note(key, line, value);
            return;
    }
}

// Calls `hit` with each character of [p, end) that is `a` or `b` (both below 128), in order,
// while it returns true; false when it stopped. Most characters of a text are neither: they are
// passed over in groups.
template <typename Char, typename Hit>
bool forEachOfTwo(Char* p, Char* const end, char a, char b, Hit&& hit) {
    using Unit = std::remove_const_t<Char>;
#if defined(__SSE2__)
    // Sixteen characters at a time; UTF-16 packed to one byte each: a character above 255
    // becomes 255 or 0, so only the two themselves hit.
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    for (; end - p >= 16; p += 16) {
        __m128i bytes;
        if constexpr (sizeof(Unit) == 1)
            bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        else
            bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
        const __m128i hits =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0;
             mask &= mask - 1)
            if (!hit(p + __builtin_ctz(mask))) return false;
    }
#else
    // Eight bytes at a time.
    constexpr int perWord = 8 / sizeof(Unit);
    constexpr std::uint64_t ones =
        sizeof(Unit) == 1 ? 0x0101010101010101ULL : 0x0001000100010001ULL;
    constexpr std::uint64_t highs =
        sizeof(Unit) == 1 ? 0x8080808080808080ULL : 0x8000800080008000ULL;
    const auto holds = [](std::uint64_t word, std::uint64_t pattern) {
        const std::uint64_t x = word ^ pattern;
        return ((x - ones) & ~x & highs) != 0;
    };
    const std::uint64_t firstPattern = ones * static_cast<unsigned char>(a);
    const std::uint64_t secondPattern = ones * static_cast<unsigned char>(b);
    for (; end - p >= perWord; p += perWord) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (!holds(word, firstPattern) && !holds(word, secondPattern)) continue;
        for (int k = 0; k < perWord; ++k)
            if ((p[k] == Unit(a) || p[k] == Unit(b)) && !hit(p + k)) return false;
    }
#endif
    for (; p != end; ++p)
        if ((*p == Unit(a) || *p == Unit(b)) && !hit(p)) return false;
    return true;
}

}  // namespace

template <typename Char>
KFieldLines<Char> KFieldLines<Char>::unsplit(Storage text, qsizetype from) {
    KFieldLines lines;
    lines.text_ = std::move(text);
    lines.from_ = std::min(from, lines.text_.size());
    return lines;
}

template <typename Char>
template <typename F>
void KFieldLines<Char>::forEach(F&& f) {
    // One pass finds the lines and turns every "," into "."; the text is detached first, so
    // the views point into this object's own characters.
    Char* const begin = reinterpret_cast<Char*>(text_.data()) + from_;
    Char* const end = reinterpret_cast<Char*>(text_.data()) + text_.size();
    Char* start = begin;
    qsizetype count = 0;
    std::exception_ptr error;
    const auto line = [&](const Char* last) {
        ++count;
        if (error) return;
        try {
            f(View(start, static_cast<size_t>(last - start)));
        } catch (...) {
            error = std::current_exception();
        }
    };
    const auto handle = [&](Char* p) {
        if (*p == Char(',')) {
            *p = Char('.');
        } else if (*p == Char('\n')) {
            // Every CR before the LF belongs to the line end: line ends converted twice on
            // their way come as CR CR LF.
            const Char* last = p;
            while (last != start && last[-1] == Char('\r')) --last;
            line(last);
            start = p + 1;
        }
    };
    forEachOfTwo(begin, end, ',', '\n', [&handle](Char* p) {
        handle(p);
        return true;
    });
    // CRs that end the text are what is left of a line end whose LF was lost.
    const Char* last = end;
    while (last != start && last[-1] == Char('\r')) --last;
    if (start != last) line(last);
    count_ = count;
    if (error) std::rethrow_exception(error);
}

template <typename Char>
KFieldLines<Char>::KFieldLines(Storage text, qsizetype from)
    : KFieldLines(unsplit(std::move(text), from)) {
    forEach([this](View l) { lines_.push_back(l); });
}

namespace {

// A value line: one part per characteristic. Other programs end the line after the last
// characteristic; a separator after it (an unused last part) is accepted too. Lines of
// another part count are not for this table.
template <typename Char>
void applyValueLine(View<Char> line, ValueLineResults<Char>& results) {
    // One pass over the line finds every part and its first three field separators; the
    // part count decides before anything is stored.
    struct Part {
        const Char* begin;
        const Char* end;
        const Char* fields[3];
        int separators;
    };
    const auto view = [](const Char* begin, const Char* end) {
        return View<Char>(begin, static_cast<size_t>(end - begin));
    };
    thread_local std::vector<Part> parts;
    parts.clear();
    const size_t most = static_cast<size_t>(AnzahlKMerkmale) + 1;
    const Char* const lineEnd = line.data() + line.size();
    Part current{line.data(), lineEnd, {nullptr, nullptr, nullptr}, 0};
    // The fields that count come first in a part: separators after its third are passed over.
    const bool fits =
        forEachOfTwo(line.data(), lineEnd, kPartSeparator, kFieldSeparator, [&](const Char* q) {
            if (*q == Char(kFieldSeparator)) {
                if (current.separators < 3) current.fields[current.separators++] = q;
                return true;
            }
            current.end = q;
            parts.push_back(current);
            current = Part{q + 1, lineEnd, {nullptr, nullptr, nullptr}, 0};
            // More parts than a line for this table can have: not
            // for this table.
            return parts.size() <= most;
        });
    if (!fits) return;
    // A line without a single separator is no value line, whatever the count: text after
    // the data, or the zero bytes that pad a file, would otherwise be read as the one part of
    // a one-characteristic file and fail its whole import.
    if (parts.empty() && current.separators == 0) return;
    parts.push_back(current);
    if (parts.size() > most) return;
    const int count = AnzahlKMerkmale;
    if (parts.size() < static_cast<size_t>(count)) return;
    results.startLine();
    for (int j = 1; j <= count; ++j) {
        const Part& part = parts[static_cast<size_t>(j - 1)];
        // A part of blanks only holds no value, like an empty one.
        if (trimBlanks(view(part.begin, part.end)).empty()) continue;
        // Value, attribute, date/time: a part without its date/time field is malformed.
        if (part.separators < 2) throw platform::runtimeError(platform::err::SubscriptOutOfRange);
        // Writers that align their columns pad a field with blanks on either side: the field
        // is its text without them (a K-line's rule, the text after the first blank, would
        // lose a value that a blank follows).
        const View<Char> value = trimBlanks(view(part.begin, part.fields[0]));
        // A characteristic not measured for this part has its fields but no value: it keeps
        // what an earlier line gave it, like an empty part, instead of a measured 0.
        if (value.empty()) continue;
        results.set(j, numberOf(value),
                    view(part.fields[1] + 1, part.separators > 2 ? part.fields[2] : part.end));
    }
}

// The fields of a record that a K-line sets, one bit per key; 0 for a key that sets none.
unsigned fieldsOf(int key) {
    switch (key) {
        case K0001:
            return 1u << 0;
        case K0004:
            return 1u << 1;
        case K2001:
            return 1u << 2;
        case K2009:
            return 1u << 3;
        case K2101:
            return 1u << 4;
        case K2112:
            return 1u << 5;
        case K2113:
            return 1u << 6;
        case K2142:
            return 1u << 7;
        case K2900:
            return 1u << 8;
        default:
            return 0;
    }
}

void copyFields(const KFeldMerkmal& from, KFeldMerkmal& to, unsigned fields) {
    if (fields & fieldsOf(K0001)) to.Messwert = from.Messwert;
    if (fields & fieldsOf(K0004)) {
        to.Datum = from.Datum;
        to.Zeit = from.Zeit;
    }
    if (fields & fieldsOf(K2001)) {
        to.ID = from.ID;
        to.Ausgabe = from.Ausgabe;
    }
    if (fields & fieldsOf(K2009)) to.Typ = from.Typ;
    if (fields & fieldsOf(K2101)) to.Nennwert = from.Nennwert;
    if (fields & fieldsOf(K2112)) to.UTol = from.UTol;
    if (fields & fieldsOf(K2113)) to.OTol = from.OTol;
    if (fields & fieldsOf(K2142)) to.Einheit = from.Einheit;
    if (fields & fieldsOf(K2900)) to.Bemerkung = from.Bemerkung;
}

// KFeldMerkmale while a file is parsed. A K0100 line starts the table afresh: the first one of
// a file builds it whole, a later one clears only the records written since and keeps the room
// of the largest count, so that a file of many K0100 lines (parts one after another, or a
// damaged file) does not build a table of up to 99,999 records for each of them.
class RecordTable {
  public:
    void restart(int count) {
        const size_t size = static_cast<size_t>(count) + 1;
        if (!restarted_) {
            KFeldMerkmale.assign(size, KFeldMerkmal{});
            written_.assign(size, false);
            restarted_ = true;
        } else {
            for (const size_t j : dirty_) {
                KFeldMerkmale[j] = KFeldMerkmal{};
                written_[j] = false;
            }
            if (KFeldMerkmale.size() < size) {
                KFeldMerkmale.resize(size);
                written_.resize(size, false);
            }
        }
        dirty_.clear();
        for (const size_t j : givenTo_) given_[j] = 0;
        givenTo_.clear();
    }
    // Record n, for a K-line of `key` to write. `forAll`: the line is one of index 0, which
    // names every characteristic (record 0 also takes K-lines before the first index, which
    // name none).
    KFeldMerkmal& record(int n, int key, bool forAll) {
        const auto at = static_cast<size_t>(n);
        if (restarted_ && !written_[at]) {
            written_[at] = true;
            dirty_.push_back(at);
        }
        const unsigned fields = fieldsOf(key);
        if (fields != 0 && (n != 0 || forAll)) {
            if (given_.size() <= at) given_.resize(std::max(KFeldMerkmale.size(), at + 1), 0);
            if (given_[at] == 0) givenTo_.push_back(at);
            given_[at] |= fields;
        }
        return KFeldMerkmale[at];
    }
    // The table as the last count gives it, once the file is read or has failed.
    void finish() {
        if (restarted_) KFeldMerkmale.resize(static_cast<size_t>(AnzahlKMerkmale) + 1);
    }
    // What the lines of index 0 gave goes to every characteristic that the file's K-lines do
    // not give that field themselves: a file that names a unit or an allowance once for all
    // its characteristics. Once per file, after finish().
    void giveIndexZero() {
        if (given_.empty() || given_[0] == 0) return;
        const unsigned all = given_[0];
        const KFeldMerkmal& zero = KFeldMerkmale[0];
        for (size_t k = 1; k < KFeldMerkmale.size(); ++k) {
            const unsigned missing = all & ~(k < given_.size() ? given_[k] : 0u);
            if (missing != 0) copyFields(zero, KFeldMerkmale[k], missing);
        }
    }

  private:
    bool restarted_ = false;
    std::vector<bool> written_;    // per record: written since the last restart
    std::vector<size_t> dirty_;    // those records
    std::vector<unsigned> given_;  // per record: the fields its own K-lines set (fieldsOf)
    std::vector<size_t> givenTo_;  // the records with fields in given_
};

// Where a parse stands: the line number of the step, for the error report, and the current
// characteristic index.
struct ParsePosition {
    int line = 0;
    int n = 0;
    bool all = false;  // n is 0 because a line named index 0
};

// Parses the lines of one file onto KFeldMerkmale and AnzahlKMerkmale. Raises what the file
// cannot give; `at` then tells where.
template <typename Char>
void parseLines(KFieldLines<Char>& lines, ParsePosition& at, HeaderLines<Char>& header,
                ValueLineResults<Char>& results, RecordTable& table) {
    SharedText<Char> units;
    lines.forEach([&](View<Char> l) {
        at.line = 20;
        // An indented K-line is a K-line; a value line keeps its blanks (its first value may
        // be padded), and a value never starts with "K".
        if (!l.empty() && l[0] == Char(' ')) {
            size_t i = 1;
            while (i < l.size() && l[i] == Char(' ')) ++i;
            if (i < l.size() && isK(l[i])) l = l.substr(i);
        }
        if (!longerThanFive(l)) return;
        const int key = keyNumber(l);
        if (key == K0100) {
            at.line = 30;
            if (core::blnLogging) traceLog(toText(l));
            const int count = readCount(l);
            // A later K0100 line starts the table afresh.
            table.restart(count);
            AnzahlKMerkmale = count;
            results.reset(count);
        }
        at.line = 40;
        if (key == K1001)
            ProgZgNr = toText(valueText(l));
        else if (key == K1002)
            ProgName = toText(valueText(l));
        else if (key == K1004)
            ProgIndex = toText(valueText(l));
        if (AnzahlKMerkmale <= 0) return;
        if (isK(l[0])) {
            at.line = 50;
            // A key of "K" and four digits holds neither a blank nor a "/": the index and the
            // value are looked for after it.
            const size_t afterKey = key >= 0 ? 5 : 0;
            if (slashAfterKey(l)) {
                at.n = readIndex(l.substr(afterKey));
                at.all = at.n == 0;
            }
            // An index outside the table (above the count, or negative) is not ours: the
            // line, and the K-lines without an index after it, are skipped.
            if (at.n > AnzahlKMerkmale || at.n < 0) return;
            at.line = 60;
            if (key == K0001) results.dropValue(at.n);
            if (key == K0004) results.dropDateTime(at.n);
            applyKLine(key, l, valueText(l, afterKey), at.n, table.record(at.n, key, at.all),
                       header, units);
        } else {
            at.line = 70;
            applyValueLine(l, results);
        }
    });
}

// Parses the file's lines once they are read: what the lines give goes into the table, and
// the header keys into `header`.
template <typename Char>
void parseFile(KFieldLines<Char>& lines, ParsePosition& at, ValueLineResults<Char>& results,
               RecordTable& table, HeaderValues& header) {
    results.reset(AnzahlKMerkmale);
    HeaderLines<Char> headerLines;
    parseLines(lines, at, headerLines, results, table);
    table.finish();
    // A characteristic's own value line counts over index 0.
    table.giveIndexZero();
    results.writeInto(KFeldMerkmale);
    // A file that fails gives the header data nothing: it is not shown.
    headerLines.addTo(header);
}

void reportReadError(const std::exception& error, int line, int n) {
    long number = 0;
    QString description;
    ErrorNumberAndText(error, number, description);
    platform::MessageBoxes::show(
        core::ErrorMessage(number, description, QStringLiteral("ReadStavraFile"), line) +
            QStringLiteral("\r\n\r\nDimension count = %1").arg(n),
        platform::mb::Critical + platform::mb::SystemModal);
    core::writeDebugFile(QString::number(number) + QStringLiteral(" (") + description +
                             QStringLiteral("; Dimension count = ") + QString::number(n) +
                             QLatin1Char(')'),
                         kModule, QStringLiteral("ReadStavraFile"), line);
}

// Reads and parses one file. A failure is shown (by the file reader, or as a parse error of
// ReadStavraFile) and gives false.
bool parseStavraFile(const QString& path, HeaderValues& header) {
    ParsePosition at;
    ValueLineResults<char16_t> textResults;
    ValueLineResults<char> byteResults;
    RecordTable table;
    try {
        at.line = 10;
        bool unreadable = false;
        std::optional<std::variant<QString, core::AsciiSafeBytes>> read =
            core::ReadFileAsciiSafe(path, &unreadable);
        if (unreadable) return false;
        // Before anything else every "," becomes "." (decimal commas, and commas in texts
        // too): the lines are found and the commas replaced in one pass.
        if (read && std::holds_alternative<core::AsciiSafeBytes>(*read)) {
            // Most files are ASCII or a code page that keeps it: the signs, keys and numbers
            // are read from the bytes, and only the texts the records keep are decoded.
            core::AsciiSafeBytes& bytes = std::get<core::AsciiSafeBytes>(*read);
            byteCharset.utf8 = bytes.utf8;
            ImportZeilen = ByteLines::unsplit(std::move(bytes.bytes), bytes.textBegin);
            parseFile(*ImportZeilen.get<ByteLines>(), at, byteResults, table, header);
        } else {
            ImportZeilen =
                TextLines::unsplit(read ? std::move(std::get<QString>(*read)) : QString());
            parseFile(*ImportZeilen.get<TextLines>(), at, textResults, table, header);
        }
        return true;
    } catch (const std::exception& e) {
        // What the lines before the error gave stays in the table.
        textResults.writeInto(KFeldMerkmale);
        byteResults.writeInto(KFeldMerkmale);
        table.finish();
        reportReadError(e, at.line, at.n);
        return false;
    }
}

// Header-data grid rows named by the keys get the values; other rows are not touched.
void applyHeaderValues(const HeaderValues& header) {
    if (header.isEmpty()) return;
    MainView& view = mainView();
    int rows = 0;
    skipOnError([&] { rows = view.headerGridRowCount(); });
    for (int row = 1; row <= rows; ++row) {
        skipOnError([&] {
            const auto found =
                header.constFind(toText(trimBlanks(textView(view.headerGridName(row)))).toUpper());
            if (found != header.constEnd()) view.setHeaderGridValue(row, found.value());
        });
    }
}

// Steps 6 and 7 of a file: Merkmale rebuilt from KFeldMerkmale; with at least one
// characteristic the main window goes on without the host. True when records were built.
// The records of KFeldMerkmale, built apart from the table: one that cannot be built fails
// the import before anything is replaced.
std::vector<Merkmal> buildRecords() {
    std::vector<Merkmal> records(static_cast<size_t>(std::max(AnzahlKMerkmale, 0)));
    for (size_t k = 1; k <= records.size(); ++k) buildRecord(KFeldMerkmale[k], records[k - 1]);
    return records;
}

bool buildTable(std::vector<Merkmal> records) {
    if (records.empty()) {
        Merkmale.clear();
        return false;
    }
    Merkmale.assign(std::move(records));
    MainView& view = mainView();
    view.stopConnectionTimer();
    view.enableToolbar();
    view.setProgramLabel(ProgramLabel::ProgramName, ProgName);
    view.setProgramLabel(ProgramLabel::Revision, ProgIndex);
    view.setProgramLabel(ProgramLabel::DrawingNumber, ProgZgNr);
    return true;
}

void showImportProgress(const QString& path, int lines) {
    MainView& view = mainView();
    view.showProgress(lines);
    view.setStatusText(QStringLiteral("IMPORT: ") + path);
    view.clearCharacteristicList();
    view.clearCommentList();
}

// What the parse of an import changes before the import is sure to succeed.
struct KFieldState {
    std::vector<KFeldMerkmal> table;
    int count = 0;
    ImportLines lines;
    QString name, revision, drawing;

    static KFieldState takeCurrent() {
        return {std::move(KFeldMerkmale),
                AnzahlKMerkmale,
                std::move(ImportZeilen),
                ProgName,
                ProgIndex,
                ProgZgNr};
    }
    void restore() {
        KFeldMerkmale = std::move(table);
        AnzahlKMerkmale = count;
        ImportZeilen = std::move(lines);
        ProgName = name;
        ProgIndex = revision;
        ProgZgNr = drawing;
    }
};

// Import mode, the table and the result display emptied, the file named in the main window.
void beginImport(const QString& path) {
    blnImportModus = true;
    ResetDimensionData();
    ClearResultDisplay();
    MainView& view = mainView();
    view.setFileNameLabelLook(QColor(0, 0, 0), false);
    view.setProgramLabel(ProgramLabel::FileName, path);
    view.setProgramLabel(ProgramLabel::ProgramName, QString());
    view.setProgramLabel(ProgramLabel::Revision, QString());
    view.setProgramLabel(ProgramLabel::DrawingNumber, QString());
}

}  // namespace

QString GetFileExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString GetKValueText(const QString& line) { return toText(valueText(textView(line))); }

double GetKValueNumber(const QString& line) { return valueNumber(textView(line)); }

QString SplitKValue(const QString& line, int part) {
    QString datum, zeit;
    splitDateTime(textView(line), datum, zeit);
    if (part == 0) return datum;
    if (part == 1) return zeit;
    return QString();
}

template class KFieldLines<char16_t>;
template class KFieldLines<char>;

QString ValuesFileOf(const QString& descriptionPath) {
    const QString named = descriptionPath.left(descriptionPath.size() - 3) + QStringLiteral("dfx");
    if (platform::FileExists(named)) return named;
    // Files come from machines whose file names are case-blind: PART.DFD goes with PART.DFX.
    const QFileInfo wanted(named);
    const QDir folder = wanted.dir();
    const QString stem = wanted.fileName().chopped(3);
    QString anyCase;
    const QStringList entries =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(wanted.fileName(), Qt::CaseInsensitive) != 0) continue;
        if (entry.startsWith(stem)) return folder.filePath(entry);
        if (anyCase.isEmpty()) anyCase = folder.filePath(entry);
    }
    return anyCase;
}

void SetHeaderFieldFromKLine(const QString& line) {
    applyHeaderValues({{line.left(5).toUpper(), GetKValueText(line)}});
}

QString GetK2009TypeName(const QString& line) { return k2009TypeName(textView(line)); }

void ShowImportProgress(const QString& path) {
    showImportProgress(path, static_cast<int>(ImportZeilen.size()));
}

bool ReadStavraFile(const QString& path) {
    HeaderValues header;
    if (!parseStavraFile(path, header)) return false;
    int line = 80;
    try {
        applyHeaderValues(header);
        line = 90;
        return buildTable(buildRecords());
    } catch (const std::exception& e) {
        reportReadError(e, line, 0);
        return false;
    }
}

void ImportStavra(const QString& path) {
    int line = 10;
    // A failed import leaves the table, the display and the K-field state as they were: the
    // files are read first, and only a complete read replaces what the window shows.
    KFieldState before = KFieldState::takeCurrent();
    bool replacing = false;
    try {
        line = 50;
        const QString extension = GetFileExtension(path).toUpper();
        const bool description = extension == QLatin1String("DFD");
        if (extension != QLatin1String("DFQ") && !description) {
            // Not a K-field file: the window is emptied and nothing is read.
            before.restore();
            AnzahlKMerkmale = 0;
            KFeldMerkmale.assign(1, KFeldMerkmal{});
            replacing = true;
            beginImport(path);
            return;
        }
        AnzahlKMerkmale = 0;
        KFeldMerkmale.assign(1, KFeldMerkmal{});
        HeaderValues header;
        line = 60;
        if (!parseStavraFile(path, header)) {
            before.restore();
            return;
        }
        // The progress shows the lines of the file the characteristics come from.
        const int progressLines = static_cast<int>(ImportZeilen.size());
        if (description && AnzahlKMerkmale >= 1) {
            line = 100;
            const QString values = ValuesFileOf(path);
            if (values.isEmpty()) {
                line = 120;
                before.restore();
                platform::MessageBoxes::show(
                    QStringLiteral("File \r\n\r\n%1\r\n\r\nnot found.")
                        .arg(path.left(path.size() - 3) + QStringLiteral("dfx")),
                    platform::mb::Critical);
                return;
            }
            line = 110;
            if (!parseStavraFile(values, header)) {
                before.restore();
                return;
            }
        }

        line = 30;
        std::vector<Merkmal> records = buildRecords();
        line = 20;
        replacing = true;
        beginImport(path);
        line = 40;
        applyHeaderValues(header);
        if (!buildTable(std::move(records))) return;
        line = 70;
        showImportProgress(path, progressLines);
        line = 80;
        fctEndProgram();
        line = 90;
        mainView().fillCharacteristicList();
    } catch (const std::exception& e) {
        if (!replacing) before.restore();
        core::ReportError(e, kModule, QStringLiteral("ImportStavra"), line,
                          core::ErrorBox::CriticalSystemModal);
    }
}

}  // namespace acquisition
