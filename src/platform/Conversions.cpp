#include "platform/Conversions.h"

#include <locale.h>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/RuntimeErrors.h"

namespace platform {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

ComError typeMismatch() { return runtimeError(err::TypeMismatch); }
ComError overflow() { return runtimeError(err::Overflow); }

// A number in C form ("-12.5e3") as a double, whatever the C library's locale (Qt sets it
// from the environment, and a German one would stop strtod at the "."). A magnitude beyond
// the largest double raises 6; one too small for a double gives 0.
double parseCNumber(std::string_view c) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), value);
    if (ec == std::errc()) return value;
    // Out of range, either way: strtod in the C locale tells an overflow from an underflow.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text(c);
    value = cLocale ? strtod_l(text.c_str(), nullptr, cLocale) : std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value)) throw overflow();
    return value;
}

std::optional<double> radixNumber(const QString& s, qsizetype pos, int base) {
    qint64 value = 0;
    qsizetype digits = 0;
    for (; pos < s.size(); ++pos) {
        const QChar c = s[pos].toUpper();
        int digit = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        if (digit < 0 || digit >= base) break;
        value = value * base + digit;
        if (value > 0xFFFFFFFFLL) return std::nullopt;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (pos != s.size()) return std::nullopt;
    // Like the original, hexadecimal literals of up to 16 bits are signed 16-bit values,
    // longer ones signed 32-bit values.
    if (digits <= (base == 16 ? 4 : 6) && value > 0x7FFF && value <= 0xFFFF)
        value -= 0x10000;
    else if (value > 0x7FFFFFFFLL)
        value -= 0x100000000LL;
    return static_cast<double>(value);
}

// from_chars reads no leading "+".
std::string_view withoutPlus(const std::string& c) {
    std::string_view view(c);
    if (!view.empty() && view.front() == '+') view.remove_prefix(1);
    return view;
}

// The number of a text in the locale; no value when the text is no number. A number beyond
// the range of a double raises 6.
std::optional<double> parseLocaleNumber(const QString& input) {
    const QLocale locale;
    const QString dec = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    qsizetype b = 0, e = input.size();
    while (b < e && isBlank(input[b])) ++b;
    while (e > b && isBlank(input[e - 1])) --e;
    const QString s = input.mid(b, e - b);
    if (s.isEmpty()) return std::nullopt;
    if (s.size() > 2 && s[0] == QLatin1Char('&')) {
        const QChar kind = s[1].toUpper();
        if (kind == QLatin1Char('H')) return radixNumber(s, 2, 16);
        if (kind == QLatin1Char('O')) return radixNumber(s, 2, 8);
    }
    std::string c;  // the number in C form for strtod
    qsizetype i = 0;
    if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))
        c += static_cast<char>(s[i++].unicode());
    int digits = 0;
    bool seenDecimal = false;
    for (; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch.isDigit() && ch.unicode() < 128) {
            c += static_cast<char>(ch.unicode());
            ++digits;
        } else if (!seenDecimal && QStringView(s).mid(i).startsWith(dec)) {
            c += '.';
            seenDecimal = true;
            i += dec.size() - 1;
        } else if (!seenDecimal && !group.isEmpty() && digits > 0 &&
                   QStringView(s).mid(i).startsWith(group)) {
            i += group.size() - 1;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size()) {
        const QChar x = s[i].toUpper();
        if (x != QLatin1Char('E') && x != QLatin1Char('D')) return std::nullopt;
        c += 'e';
        ++i;
        if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            c += static_cast<char>(s[i++].unicode());
        int expDigits = 0;
        for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i, ++expDigits)
            c += static_cast<char>(s[i].unicode());
        if (expDigits == 0 || i != s.size()) return std::nullopt;
    }
    return parseCNumber(withoutPlus(c));
}

// The 15 significant digits and the decimal exponent of a finite, non-zero value:
// value = 0.d1d2..d15 * 10^(exponent + 1).
void significantDigits(double value, std::string& digits, int& exponent) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    // buffer: d.dddddddddddddde[+-]xx
    digits.clear();
    digits += buffer[0];
    digits.append(buffer + 2, 14);
    exponent = std::atoi(buffer + 17);
}

// Adds one to the last of the decimal digits, carrying ("099" -> "100", "99" -> "100").
void addOneToLastDigit(std::string& digits) {
    int k = static_cast<int>(digits.size()) - 1;
    while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
    if (k >= 0)
        ++digits[static_cast<size_t>(k)];
    else
        digits.insert(digits.begin(), '1');
}

// Powers of ten that are exact doubles.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A finite, non-zero value rounded to 0..15 decimals as a number format rounds it: its 15
// significant digits (to_chars is exact, as printf is), rounded a half away from zero at the
// last decimal kept, read back as a double.
double roundFifteenDigits(double value, int decimals) {
    const bool negative = std::signbit(value);
    char sci[32];
    const auto written =
        std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14);
    // sci: d.dddddddddddddde[+-]dd[d]
    char digits15[15];
    digits15[0] = sci[0];
    std::memcpy(digits15 + 1, sci + 2, 14);
    int exponent = 0;
    std::from_chars(sci[17] == '+' ? sci + 18 : sci + 17, written.ptr, exponent);
    // Digits that stay: the integer digits plus the decimals.
    const int keep = exponent + 1 + decimals;
    std::string digits;
    if (keep >= 15) {
        digits.assign(digits15, 15);
        digits.append(static_cast<size_t>(keep - 15), '0');
    } else if (keep >= 0) {
        digits.assign(digits15, static_cast<size_t>(keep));
        if (digits15[keep] >= '5') addOneToLastDigit(digits);
    }
    // The value is digits * 10^-decimals. Below 2^53 both factors are exact doubles, and the
    // division rounds correctly, as reading the decimal text back does.
    if (digits.size() <= 15) {
        std::uint64_t scaled = 0;
        for (char d : digits) scaled = scaled * 10 + static_cast<std::uint64_t>(d - '0');
        const double result = static_cast<double>(scaled) / kPowersOfTen[decimals];
        return negative ? -result : result;
    }
    digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
    const double result = parseCNumber(digits);
    return negative ? -result : result;
}

// The group separators of the locales that never stand for a decimal: the no-break, narrow
// no-break and thin spaces and the apostrophes, whichever of them a locale or a spreadsheet
// writes.
bool isSpaceGroup(QChar c) {
    switch (c.unicode()) {
        case 0x00A0:
        case 0x202F:
        case 0x2009:
        case 0x2019:
        case u'\'':
            return true;
        default:
            return false;
    }
}

QString localizeDecimal(QString text) {
    const QString dec = decimalSeparator();
    if (dec != QLatin1String(".")) text.replace(QLatin1Char('.'), dec);
    return text;
}

}  // namespace

// A number with its digits grouped in threes by "." or ",": "1.234,5", "1,234.5",
// "-1.234.567". Where both stand, the last is the decimal separator and found once; where one
// kind stands more than once, it groups. A space group ("1 234,5") groups with either as the
// decimal separator. Nothing else (an exponent, a group of two digits) is read here.
std::optional<double> groupedDecimalNumber(QStringView t) {
    const qsizetype commas = t.count(QLatin1Char(','));
    const qsizetype points = t.count(QLatin1Char('.'));
    const auto spaceGroup = std::find_if(t.begin(), t.end(), isSpaceGroup);
    QChar group = commas > points ? QLatin1Char(',') : QLatin1Char('.');
    QChar decimal;
    if (spaceGroup != t.end()) {
        group = *spaceGroup;
        if (commas + points > 1) return std::nullopt;
        if (commas + points == 1) decimal = commas ? QLatin1Char(',') : QLatin1Char('.');
    } else if (commas + points < 2) {
        return std::nullopt;
    } else if (commas > 0 && points > 0) {
        decimal = t[std::max(t.lastIndexOf(QLatin1Char(',')), t.lastIndexOf(QLatin1Char('.')))];
        group = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        if (t.count(decimal) != 1) return std::nullopt;
    }
    std::string c;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        c += static_cast<char>(t[i++].unicode());
    const auto digits = [&] {
        qsizetype n = 0;
        for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i, ++n)
            c += static_cast<char>(t[i].unicode());
        return n;
    };
    const qsizetype lead = digits();
    if (lead < 1 || lead > 3) return std::nullopt;
    while (i < t.size() && t[i] == group) {
        ++i;
        if (digits() != 3) return std::nullopt;
    }
    if (!decimal.isNull()) {
        if (i >= t.size() || t[i] != decimal) return std::nullopt;
        ++i;
        c += '.';
        digits();
    }
    if (i != t.size()) return std::nullopt;
    return parseCNumber(withoutPlus(c));
}

QString decimalSeparator() { return QLocale().decimalPoint(); }

bool isNumeric(const QString& text) {
    try {
        return parseLocaleNumber(text).has_value();
    } catch (const ComError&) {
        return false;  // a number too large for a double
    }
}

double toDouble(const QString& text) {
    const auto v = parseLocaleNumber(text);
    if (!v) throw typeMismatch();
    return *v;
}

double toDoubleAnyDecimalSeparator(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype commas = t.count(QLatin1Char(','));
    const qsizetype points = t.count(QLatin1Char('.'));
    if (!t.isEmpty() && t.size() < 64 && commas + points <= 1) {
        std::string c;  // the number in C form, when it is one and nothing else
        for (QChar ch : t) {
            const char16_t u = ch.unicode();
            if (!((u >= '0' && u <= '9') || u == '.' || u == ',' || u == '-' || u == '+' ||
                  u == 'e' || u == 'E')) {
                c.clear();
                break;
            }
            c += u == ',' ? '.' : static_cast<char>(u);
        }
        const bool twoSigns =
            c.size() > 1 && (c[0] == '+' || c[0] == '-') && (c[1] == '+' || c[1] == '-');
        if (!c.empty() && !twoSigns) {
            const std::string_view view = withoutPlus(c);
            double value = 0.0;
            const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
            // Only a number that takes the whole text; anything after it makes it no number,
            // out of range or not.
            if (end == view.data() + view.size()) {
                if (ec == std::errc()) return value;
                if (ec == std::errc::result_out_of_range) return parseCNumber(view);
            }
        }
    }
    // Digits grouped by either separator read alike under every locale: a limit typed
    // "1.234,5" under a German locale is no type mismatch under an English one.
    if (const std::optional<double> grouped = groupedDecimalNumber(t)) return *grouped;
    return toDouble(text);
}

bool toBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    const auto v = parseLocaleNumber(text);
    if (!v) throw typeMismatch();
    return *v != 0.0;
}

qint16 toInt16(double value) {
    const double r = std::nearbyint(value);  // default rounding: a half to the even one
    if (!(r >= -32768.0 && r <= 32767.0)) throw runtimeError(err::Overflow);
    return static_cast<qint16>(r);
}

qint16 toInt16(const QString& text) { return toInt16(toDouble(text)); }

qint32 toInt32(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw runtimeError(err::Overflow);
    return static_cast<qint32>(r);
}

qint32 toInt32(const QString& text) { return toInt32(toDouble(text)); }

double Val(const QString& text) { return Val(QStringView(text)); }

double Val(QStringView text) {
    // Plain number text (digits, ".", "-", an "e" exponent), the usual case, goes straight
    // to from_chars, which stops where Val stops.
    if (text.size() <= 64) {
        char plain[64];
        qsizetype n = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == 'e' || u == 'E')) break;
            plain[n++] = static_cast<char>(u);
        }
        if (n == text.size()) {
            double value = 0.0;
            const auto [end, ec] = std::from_chars(plain, plain + n, value);
            if (ec == std::errc()) return value;
            if (ec == std::errc::invalid_argument) return 0;
            // Out of range: the full reading below tells overflow from underflow.
        }
    }
    // Blanks, tabs and line feeds do not count anywhere, so they are skipped as the
    // characters are read.
    const auto skipped = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\r');
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto next = [&]() -> QChar {
        while (i < n && skipped(text[i])) ++i;
        return i < n ? text[i] : QChar();
    };
    if (next() == QLatin1Char('&')) {
        QString s;
        for (QChar c : text)
            if (!skipped(c)) s += c;
        if (s.size() < 2) return 0;
        const QChar kind = s[1].toUpper();
        const int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
        if (base == 0) return 0;
        qsizetype end = 2;
        while (end < s.size()) {
            const QChar c = s[end].toUpper();
            const bool ok = base == 16
                                ? (c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
                                : (c >= QLatin1Char('0') && c <= QLatin1Char('7'));
            if (!ok) break;
            ++end;
        }
        return radixNumber(s.left(end), 2, base).value_or(0);
    }
    std::string c;  // the number in C form; short numbers stay in the string's own buffer
    bool negative = false;
    if (const QChar sign = next(); sign == QLatin1Char('+') || sign == QLatin1Char('-')) {
        negative = sign == QLatin1Char('-');
        ++i;
    }
    bool dot = false;
    int digits = 0;
    for (QChar ch = next(); i < n; ch = next()) {
        if (ch.unicode() >= '0' && ch.unicode() <= '9') {
            c += static_cast<char>(ch.unicode());
            ++digits;
        } else if (ch == QLatin1Char('.') && !dot) {
            c += '.';
            dot = true;
        } else {
            break;
        }
        ++i;
    }
    if (digits == 0) return 0;
    if (i < n && (text[i].toUpper() == QLatin1Char('E') || text[i].toUpper() == QLatin1Char('D'))) {
        std::string exp = "e";
        ++i;
        if (const QChar sign = next(); sign == QLatin1Char('+') || sign == QLatin1Char('-')) {
            exp += static_cast<char>(sign.unicode());
            ++i;
        }
        int expDigits = 0;
        for (QChar ch = next(); i < n && ch.unicode() >= '0' && ch.unicode() <= '9';
             ch = next(), ++expDigits) {
            exp += static_cast<char>(ch.unicode());
            ++i;
        }
        if (expDigits > 0) c += exp;
    }
    const double v = parseCNumber(c);
    return negative ? -v : v;
}

QString boolToText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

NumberText numberTextInCForm(double value) {
    NumberText text;
    char* const buffer = text.chars;
    const auto literal = [&](std::string_view word) {
        std::memcpy(buffer, word.data(), word.size());
        text.length = static_cast<int>(word.size());
        return text;
    };
    if (std::isnan(value)) return literal("NaN");
    if (std::isinf(value)) return literal(value > 0 ? "Infinity" : "-Infinity");
    if (value == 0.0) return literal("0");
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-4 && magnitude < 1e10) {
        // Most values are decimals of at most five decimals (read, rounded, subtracted). When
        // the value is the double nearest n / 10^5 (both exact, the division correctly
        // rounded), that decimal of at most 15 digits is what "%.15G" gives back (any decimal
        // of 15 digits survives the trip through a double), in fixed form from 0.0001 on.
        const auto n = static_cast<std::uint64_t>(magnitude * 100000.0 + 0.5);
        if (static_cast<double>(n) / 100000.0 == magnitude) {
            char* p = buffer;
            if (value < 0) *p++ = '-';
            p = std::to_chars(p, buffer + sizeof text.chars, n / 100000).ptr;
            auto fraction = static_cast<unsigned>(n % 100000);
            if (fraction != 0) {
                *p++ = '.';
                int digits = 5;
                while (fraction % 10 == 0) {
                    fraction /= 10;
                    --digits;
                }
                for (int i = digits - 1; i >= 0; --i) {
                    p[i] = static_cast<char>('0' + fraction % 10);
                    fraction /= 10;
                }
                p += digits;
            }
            text.length = static_cast<int>(p - buffer);
            return text;
        }
    }
    // As printf's "%.15G" in the C locale, which to_chars is held to, at a fraction of its cost
    // (a list line and a file line format a dozen numbers each).
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof text.chars, value, std::chars_format::general, 15);
    for (char* c = buffer; c != end; ++c)
        if (*c == 'e') *c = 'E';
    text.length = static_cast<int>(end - buffer);
    return text;
}

QString numberToText(double value) {
    const NumberText c = numberTextInCForm(value);
    QString text = QString::fromLatin1(c.chars, c.length);
    if (c.view().find('.') == std::string_view::npos) return text;
    return localizeDecimal(std::move(text));
}

QString formatFiveDecimals(double value) {
    if (!std::isfinite(value)) return numberToText(value);
    const bool negative = std::signbit(value) && value != 0.0;
    std::string digits;  // the decimal digits of the magnitude, scaled by 10^5
    if (value != 0.0) {
        std::string sig;
        int exponent = 0;
        significantDigits(value, sig, exponent);
        // Digits that stay: integer digits (exponent + 1) plus five decimals.
        const int keep = exponent + 1 + 5;
        if (keep >= static_cast<int>(sig.size())) {
            digits = sig + std::string(static_cast<size_t>(keep) - sig.size(), '0');
        } else if (keep >= 0) {
            digits = sig.substr(0, static_cast<size_t>(keep));
            // Round the magnitude up: a half goes away from zero.
            if (sig[static_cast<size_t>(keep)] >= '5') addOneToLastDigit(digits);
        }
    }
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    QString text = QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size() - 5));
    text += decimalSeparator();
    text += QString::fromLatin1(digits.data() + digits.size() - 5, 5);
    return negative ? QLatin1Char('-') + text : text;
}

namespace {

// Over UTF-16 text and over bytes whose digits, sign and point are ASCII.
template <typename Char>
std::optional<double> plainDecimal(const Char* p, const Char* const end, int maxDecimals) {
    const bool negative = p != end && *p == Char('-');
    if (negative) ++p;
    // The whole part, then the decimals: no character is looked at twice. A mantissa of more
    // than fifteen digits is refused below, so its wrapping does not matter.
    std::uint64_t mantissa = 0;
    const Char* const whole = p;
    for (; p != end && static_cast<unsigned>(*p - Char('0')) < 10u; ++p)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - Char('0'));
    const auto wholeDigits = p - whole;
    std::ptrdiff_t decimals = -1;  // -1: no decimal point
    if (p != end && *p == Char('.')) {
        const Char* const fraction = ++p;
        for (; p != end && static_cast<unsigned>(*p - Char('0')) < 10u; ++p)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - Char('0'));
        decimals = p - fraction;
    }
    const auto digits = wholeDigits + (decimals < 0 ? 0 : decimals);
    if (p != end || digits == 0 || digits > 15 || decimals > maxDecimals) return std::nullopt;
    // Both operands are exact doubles (below 2^53 and 10^15), and the division is correctly
    // rounded: the double nearest the decimal, as from_chars and toDouble read it.
    const double value = static_cast<double>(mantissa) / kPowersOfTen[decimals < 0 ? 0 : decimals];
    return negative ? -value : value;
}

// With at most five decimals and fifteen digits the rounding to five decimals keeps the
// value, except that it gives +0 for -0.
std::optional<double> withoutNegativeZero(std::optional<double> value) {
    if (value && *value == 0.0) return 0.0;
    return value;
}

}  // namespace

std::optional<double> plainDecimalNumber(QStringView text, int maxDecimals) {
    const char16_t* const p = text.utf16();
    return plainDecimal(p, p + text.size(), maxDecimals);
}

std::optional<double> plainFiveDecimalNumber(QStringView text) {
    return withoutNegativeZero(plainDecimalNumber(text, 5));
}

std::optional<double> plainFiveDecimalNumber(std::string_view bytes) {
    return withoutNegativeZero(plainDecimal(bytes.data(), bytes.data() + bytes.size(), 5));
}

double roundFiveDecimals(double value) {
    // The same digits as formatFiveDecimals, without text or locale; most values take one of
    // the shortcuts below.
    if (!std::isfinite(value)) throw typeMismatch();  // "Infinity" and "NaN" do not read back
    if (value == 0.0) return 0.0;
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude < 1e5) {
        // Below 1e5 the 15 significant digits lie within 5e-6 of the value scaled by 1e5, and
        // the scaling is off by far less: unless the scaled value lies within 1e-4 of a half,
        // the digits round to its nearest whole number N, and N / 1e5 (both exact, the
        // division correctly rounded) is the double the text reads back as.
        const double scaled = magnitude * 100000.0;
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > 1e-4) {
            const double result = (fraction > 0.5 ? whole + 1.0 : whole) / 100000.0;
            return negative ? -result : result;
        }
    } else if (magnitude < 1e10) {
        // A value that already is the double of a decimal with five decimals keeps it.
        const double scaled =
            static_cast<double>(static_cast<std::int64_t>(magnitude * 100000.0 + 0.5));
        if (scaled / 100000.0 == magnitude) return value;
    }
    return roundFifteenDigits(value, 5);
}

double roundDecimals(double value, int decimals) {
    if (!std::isfinite(value)) throw typeMismatch();
    if (value == 0.0) return 0.0;
    return roundFifteenDigits(value, std::clamp(decimals, 0, 15));
}

double decimalResult(double computed, double magnitude) {
    if (!std::isfinite(computed) || !std::isfinite(magnitude) || magnitude == 0.0) return computed;
    return roundDecimals(computed,
                         14 - static_cast<int>(std::floor(std::log10(std::fabs(magnitude)))));
}

namespace {

// A date or time text with the digits 0-9 and without the direction marks some locales put
// between the fields: the logs and the file names that carry it are written in a code page
// that holds neither native digits nor the marks, and every digit of the moment became "?".
QString withLatinDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QChar(0x200E) || c == QChar(0x200F) || c == QChar(0x061C)) continue;
        const int digit = c.category() == QChar::Number_DecimalDigit ? c.digitValue() : -1;
        out += digit >= 0 ? QChar(u'0' + digit) : c;
    }
    return out;
}

}  // namespace

QString shortDate(const QDate& date) {
    const QLocale locale;
    // The formats follow the time locale (LC_TIME), the language another category: the C
    // formats are told by the format itself, else LC_TIME=C wrote "2 Jan 2026" and a C
    // language beside LC_TIME=de_DE the US order.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (format == QLocale::c().dateFormat(QLocale::ShortFormat))
        return date.toString(QStringLiteral("MM/dd/yyyy"));
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return withLatinDigits(locale.toString(date, format));
}

QString longTime(const QTime& time) {
    const QLocale locale;
    // As for the date: the time locale's own format, whatever the language (the C format
    // comes out as "HH:mm:ss").
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the time-zone field and the blank before it.
    QString cleaned;
    bool inQuote = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) inQuote = !inQuote;
        if (!inQuote && c == QLatin1Char('t')) continue;
        cleaned += c;
    }
    // A zone in brackets ("H:mm:ss (t)") leaves them empty.
    cleaned.remove(QLatin1String("()"));
    return withLatinDigits(locale.toString(time, cleaned.trimmed()));
}

QString generalDate(const QDateTime& when) {
    const QTime t = when.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0) return shortDate(when.date());
    return shortDate(when.date()) + QLatin1Char(' ') + longTime(t);
}

}  // namespace platform
