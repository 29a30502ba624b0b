/*
 * Turns cell numbers into display text under spreadsheet number format codes, and maps dates to
 * and from serial day numbers. formatNumber is the entry point. General, empty and "@" codes go
 * straight to fixed renderings. For any other code, sectionFor picks the section for the value's
 * sign and isDateTimeFormat decides whether that section shows a date or time. The value then goes
 * to formatDateTime, which walks date tokens over the date fromSerial gives, or to formatDigits,
 * which reads placeholders and literal text and builds the digits. Separators are swapped only
 * inside the digits; the built-in table and its two lookups stand apart from the formatter.
 */
#include "spreadsheet/detail/NumberFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace spreadsheet::detail {

namespace {
// Pairs a built-in format id with its code; ids not in the table, such as 5 to 8, have no code
// here.
struct Builtin {
    int id;
    const char* code;
};
// The built-in formats as an en-US installation shows them.
constexpr Builtin kBuiltins[] = {
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/??"},
    {14, "m/d/yyyy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yyyy h:mm"},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;[Red](#,##0.00)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mmss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
};
}  // namespace

// Linear search of the table; an id that is not listed gives an empty string, not a fallback code.
QString builtinFormatCode(int id) {
    for (const auto& b : kBuiltins)
        if (b.id == id) return QString::fromLatin1(b.code);
    return {};
}

// Case-insensitive, so "general" gives 0 and "M/D/YYYY" gives 14; a code in no row gives -1.
int builtinFormatId(const QString& code) {
    for (const auto& b : kBuiltins)
        if (code.compare(QLatin1String(b.code), Qt::CaseInsensitive) == 0) return b.id;
    return -1;
}

// Scans the code once, skipping quoted text and escaped characters, and answers true on the first
// date or time letter (d, m, y, h, s) or elapsed-time bracket outside them. Example: "d-mmm" is
// true at its first "d"; "[Red]#,##0" and "0.00E+00" are false.
bool isDateTimeFormat(const QString& code) {
    bool inQuote = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        QChar c = code[i];
        if (c == u'"') {
            inQuote = !inQuote;
        } else if (inQuote) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after a backslash is a literal, and the one after "_" or "*" is a
            // padding or fill character; skipping it keeps a "\d" or "_)" from counting as a date
            // letter.
            ++i;
        } else if (c == u'[') {
            // A bracket without its closing "]" ends the scan with false.
            qsizetype close = code.indexOf(u']', i);
            if (close < 0) return false;
            QString inner = code.mid(i + 1, close - i - 1).toLower();
            // Only elapsed-time brackets such as "[h]" or "[ss]" make a date code; colour or
            // condition brackets like "[Red]" are stepped over whole.
            if (inner == QLatin1String("h") || inner == QLatin1String("hh") ||
                inner == QLatin1String("m") || inner == QLatin1String("mm") ||
                inner == QLatin1String("s") || inner == QLatin1String("ss"))
                return true;
            i = close;
        } else {
            QChar l = c.toLower();
            if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's') {
                // "General" contains no date letters outside this word
                if (code.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
                    // Steps over the rest of the word; together with the loop's own ++i this skips
                    // all seven letters, so the "e", "r", "a", "l" are never looked at.
                    i += 6;
                    continue;
                }
                return true;
            }
        }
    }
    return false;
}

// Counts whole days from the system's epoch and adds the time as a fraction of 86400000 ms.
// Example: 1900-01-01 12:00 in the 1900 system gives 1 + 0.5 = 1.5.
double toSerial(const QDateTime& dt, bool date1904) {
    QDate d = dt.date();
    QTime t = dt.time();
    double days;
    if (date1904) {
        days = static_cast<double>(QDate(1904, 1, 1).daysTo(d));
    } else if (d < QDate(1900, 3, 1)) {
        days = static_cast<double>(QDate(1899, 12, 31).daysTo(d));
    } else {
        days = static_cast<double>(QDate(1899, 12, 30).daysTo(d));
    }
    // A date without a valid time counts as midnight.
    double frac = t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return days + frac;
}

// Inverse of toSerial: the whole part picks the day from the same epochs and the fraction is
// rounded to milliseconds. Serial 60 and 61 both come out as 1 March 1900.
QDateTime fromSerial(double serial, bool date1904) {
    double whole = std::floor(serial);
    // Rounding can reach a full day (1.9999999999 rounds to 86400000 ms); that is carried into the
    // date so the time stays within 0 to 86399999 ms.
    qint64 ms = std::llround((serial - whole) * 86400000.0);
    if (ms >= 86400000) {
        whole += 1;
        ms -= 86400000;
    }
    qint64 days = static_cast<qint64>(whole);
    QDate d;
    if (date1904)
        d = QDate(1904, 1, 1).addDays(days);
    else if (days < 61)
        d = QDate(1899, 12, 31).addDays(days);
    else
        d = QDate(1899, 12, 30).addDays(days);
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// Up to 15 significant digits in %G form: 0.1 gives "0.1", 1e20 gives "1E+20"; the text is always
// Latin-1 digits with "." whatever the separators.
QString generalNumberText(double value) {
    // Catches -0.0 too, so negative zero shows as "0".
    if (value == 0) return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    return QString::fromLatin1(buf);
}

namespace {

// Picks the section of a code for the value (positive;negative;zero;text).
QString sectionFor(const QString& code, double& value, bool& negativeSection) {
    // Splits the code at ";" outside double quotes. A backslash and its next character are copied
    // as a pair so an escaped ";" stays inside its section. The fourth, text section is never
    // chosen here.
    QStringList sections;
    QString cur;
    bool inQuote = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        QChar c = code[i];
        if (c == u'"') inQuote = !inQuote;
        if (c == u'\\' && i + 1 < code.size() && !inQuote) {
            cur += c;
            cur += code[++i];
            continue;
        }
        if (c == u';' && !inQuote) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    negativeSection = false;
    // With a negative section present, the value is made positive and that section supplies any
    // sign itself. Example: -5 under "#,##0;(#,##0)" uses "(#,##0)" with 5, giving "(5)".
    if (value < 0 && sections.size() >= 2) {
        negativeSection = true;
        value = -value;
        return sections[1];
    }
    // Zero only gets the third section when there is one; with one or two sections it falls
    // through to the first.
    if (value == 0 && sections.size() >= 3) return sections[2];
    return sections[0];
}

// Walks the code token by token, writing each date or time part from the date fromSerial gives.
// Elapsed brackets use the raw serial instead, so they can exceed a day.
QString formatDateTime(double serial, const QString& code, bool date1904) {
    QDateTime dt = fromSerial(serial, date1904);
    QDate d = dt.date();
    QTime t = dt.time();
    // Any AM/PM anywhere in the code switches every hour token to the 12-hour clock.
    bool ampm = code.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive);
    QString out;
    bool lastWasHour = false;
    for (qsizetype i = 0; i < code.size();) {
        QChar c = code[i];
        QChar l = c.toLower();
        // Length of the run of the same letter (case-insensitive) starting at i; the token's width
        // decides its form.
        auto run = [&](QChar ch) {
            qsizetype n = 0;
            while (i + n < code.size() && code[i + n].toLower() == ch) ++n;
            return n;
        };
        // Quoted text is copied without the quotes; an unclosed quote takes the rest of the code.
        if (c == u'"') {
            qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) close = code.size();
            out += code.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == u'\\' && i + 1 < code.size()) {
            out += code[i + 1];
            i += 2;
        } else if (c == u'[') {
            qsizetype close = code.indexOf(u']', i);
            QString inner = close > 0 ? code.mid(i + 1, close - i - 1).toLower() : QString();
            if (inner.startsWith(u'h')) {
                // Elapsed hours are the whole serial times 24, so 1.5 days gives "36", where "h"
                // alone would give 12.
                out += QString::number(static_cast<qint64>(std::floor(serial * 24)));
                lastWasHour = true;
            } else if (inner.startsWith(u'm')) {
                out += QString::number(static_cast<qint64>(std::floor(serial * 1440)));
            } else if (inner.startsWith(u's')) {
                out += QString::number(static_cast<qint64>(std::floor(serial * 86400)));
            }
            i = close < 0 ? code.size() : close + 1;
        } else if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
        } else if (l == u'y') {
            qsizetype n = run(u'y');
            // One or two "y" give the last two digits zero-padded (2024 gives "24", 2005 gives
            // "05"); three or more give the full year.
            out += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, u'0')
                          : QString::number(d.year());
            i += n;
        } else if (l == u'd') {
            qsizetype n = run(u'd');
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += QString::number(d.day()).rightJustified(2, u'0');
            else if (n == 3)
                out += QLocale::c().dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += QLocale::c().dayName(d.dayOfWeek(), QLocale::LongFormat);
            i += n;
        } else if (l == u'h') {
            qsizetype n = run(u'h');
            int h = t.hour();
            // On the 12-hour clock 0 and 12 both show as 12 and 13 shows as 1.
            if (ampm) h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? QString::number(h).rightJustified(2, u'0') : QString::number(h);
            lastWasHour = true;
            i += n;
        } else if (l == u'm') {
            qsizetype n = run(u'm');
            // "m" after an hour or before seconds means minutes
            QString rest = code.mid(i + n).trimmed();
            // An "m" run counts as minutes after an hour token, or before seconds with or without
            // a colon between. Example: in "h:mm" and in "mmss.0" it is minutes; in "m/d/yyyy" it
            // is the month. Runs of three or more are always month names.
            bool minutes =
                lastWasHour ||
                (rest.startsWith(u':') && rest.mid(1).startsWith(u's', Qt::CaseInsensitive)) ||
                rest.startsWith(u's', Qt::CaseInsensitive);
            if (minutes && n <= 2) {
                out += n == 2 ? QString::number(t.minute()).rightJustified(2, u'0')
                              : QString::number(t.minute());
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += QString::number(d.month()).rightJustified(2, u'0');
            } else if (n == 3) {
                out += QLocale::c().monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += QLocale::c().monthName(d.month(), QLocale::LongFormat);
            }
            lastWasHour = false;
            i += n;
        } else if (l == u's') {
            qsizetype n = run(u's');
            out += n >= 2 ? QString::number(t.second()).rightJustified(2, u'0')
                          : QString::number(t.second());
            i += n;
            // A "." after the seconds followed by zeros shows that many digits of the
            // milliseconds, cut and not rounded: 57 ms under "ss.0" shows ".0", under "ss.00"
            // shows ".05".
            if (i < code.size() && code[i] == u'.') {
                qsizetype z = 0;
                while (i + 1 + z < code.size() && code[i + 1 + z] == u'0') ++z;
                if (z > 0) {
                    int ms = t.msec();
                    out += u'.' + QString::number(ms).rightJustified(3, u'0').left(z);
                    i += 1 + z;
                }
            }
        } else if (c == u'_' || c == u'*') {
            // A padding or fill marker and its character produce nothing in date output.
            i += 2;
        } else {
            out += c;
            // The hour context survives only ":" and spaces, so in "h:mm" the "mm" still follows
            // an hour while in "h/mm" it is a month.
            lastWasHour = lastWasHour && (c == u':' || c == u' ');
            ++i;
        }
    }
    return out;
}

// The digits of a number ("-1,234.5", "1.5E+03") with other separators; both are swapped in
// one pass, so a "," that stands for "." is never taken for a group.
QString withSeparators(const QString& digits, const NumberSeparators* separators) {
    // Without separators the digits are returned exactly as formatted, with "." and ",".
    if (!separators) return digits;
    QString out;
    out.reserve(digits.size());
    for (const QChar c : digits) {
        if (c == u'.')
            out += separators->decimal;
        else if (c == u',')
            out += separators->group;
        else
            out += c;
    }
    return out;
}

// Makes one pass over the section to collect literal text before and after the first placeholder,
// the decimal count, the minimum integer digits, and the grouping, percent and exponent flags. It
// then formats the value once from them. Example: "#,##0.00" with 1234.5 gives "1,234.50".
QString formatDigits(double value, const QString& section, const NumberSeparators* separators) {
    // Literal text and placeholders; enough for the codes report forms use.
    QString pre, post;
    int decimals = 0;
    bool thousands = false, percent = false, scientific = false;
    bool inNumber = false, afterPoint = false, seenNumber = false;
    int minInt = 0;
    for (qsizetype i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        // Text before the first digit placeholder becomes the prefix; everything after it,
        // including text between placeholders, goes to the suffix.
        QString& lit = seenNumber ? post : pre;
        if (c == u'"') {
            qsizetype close = section.indexOf(u'"', i + 1);
            if (close < 0) close = section.size();
            lit += section.mid(i + 1, close - i - 1);
            i = close;
        } else if (c == u'\\' && i + 1 < section.size()) {
            lit += section[++i];
        } else if (c == u'_' && i + 1 < section.size()) {
            lit += u' ';
            ++i;
        } else if (c == u'*' && i + 1 < section.size()) {
            ++i;
        } else if (c == u'[') {
            qsizetype close = section.indexOf(u']', i);
            i = close < 0 ? section.size() : close;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            // Placeholders after the point count as decimals; before it, only "0" counts as a
            // required integer digit, so "#.00" has none.
            inNumber = seenNumber = true;
            if (afterPoint)
                ++decimals;
            else if (c == u'0')
                ++minInt;
        } else if (c == u'.' &&
                   (inNumber || (i + 1 < section.size() &&
                                 (section[i + 1] == u'0' || section[i + 1] == u'#')))) {
            // A "." counts as the decimal point only inside the number or right before a "0" or
            // "#"; elsewhere it falls to the literal branch.
            afterPoint = true;
            inNumber = seenNumber = true;
        } else if (c == u',' && inNumber) {
            // A comma anywhere after a placeholder turns on grouping; its position is not used
            // further.
            thousands = true;
        } else if (c == u'%') {
            percent = true;
            lit += c;
        } else if ((c == u'E' || c == u'e') && inNumber && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            // Skips the sign and the exponent's zero placeholders; the exponent width comes from
            // the regular expression below instead.
            scientific = true;
            i += 1;
            while (i + 1 < section.size() && section[i + 1] == u'0') ++i;
        } else {
            // Any other character ends the current digit run, so a later "." is literal unless a
            // placeholder follows it.
            if (inNumber) inNumber = false;
            lit += c;
        }
    }
    // Percent scales by 100 before formatting: 0.125 under "0.0%" gives "12.5%".
    if (percent) value *= 100;
    QString num;
    if (scientific) {
        num = QString::number(value, 'E', decimals);
        // Keeps at least two exponent digits, dropping only extra leading zeros: "E+03" stays as
        // it is, "E+100" stays as it is.
        num.replace(QRegularExpression(QStringLiteral("E([+-])0*(\\d\\d)")),
                    QStringLiteral("E\\1\\2"));
    } else {
        num = QString::number(value, 'f', decimals);
        if (thousands) {
            qsizetype point = num.indexOf(u'.');
            qsizetype end = point < 0 ? num.size() : point;
            qsizetype start = num.startsWith(u'-') ? 1 : 0;
            // Inserts a comma every three digits leftwards from the point, stopping before a
            // leading minus: "-1234567" gives "-1,234,567".
            for (qsizetype k = end - 3; k > start; k -= 3) num.insert(k, u',');
        }
        // With no required integer digit a leading zero is dropped: 0.5 under "#.00" gives ".50".
        if (minInt == 0 && num.startsWith(QLatin1String("0."))) num.remove(0, 1);
    }
    // Separators are swapped only in the digits, so literal text keeps its own "." and ",".
    return pre + withSeparators(num, separators) + post;
}

}  // namespace

// General and empty codes use their own rule, "@" uses generalNumberText, and other codes go by
// section to the date or digit formatter. separators may be null, meaning "." and ",".
QString formatNumber(double value, const QString& code, bool date1904,
                     const NumberSeparators* separators) {
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
        if (value == 0) return QStringLiteral("0");
        double a = std::fabs(value);
        // Very large or very small magnitudes switch to a six-digit mantissa exponent form; 1.5e12
        // becomes "1.50000E+12" and then "1.5E+12".
        if (a >= 1e11 || a < 1e-9) {
            QString s = QString::number(value, 'E', 5);
            // Drops trailing mantissa zeros and a bare point: "1.00000E+12" becomes "1E+12".
            s.replace(QRegularExpression(QStringLiteral("\\.?0+E")), QStringLiteral("E"));
            s.replace(QRegularExpression(QStringLiteral("E([+-])0*(\\d\\d)")),
                      QStringLiteral("E\\1\\2"));
            return withSeparators(s, separators);
        }
        // Between the limits, up to 10 significant digits in plain or exponent form as QString
        // chooses: 1234.5 gives "1234.5".
        QString s = QString::number(value, 'g', 10);
        return withSeparators(s, separators);
    }
    if (code == QLatin1String("@")) return withSeparators(generalNumberText(value), separators);
    double v = value;
    bool neg = false;
    // v may come back negated when a negative section was chosen, and neg records that.
    QString section = sectionFor(code, v, neg);
    // Date sections get the original value, not the negated one.
    if (isDateTimeFormat(section)) return formatDateTime(value, section, date1904);
    QString s = formatDigits(v, section, separators);
    // A negative value formatted by the first section gets a minus in front unless the text
    // already begins with one.
    if (!neg && v < 0 && !s.startsWith(u'-')) s.prepend(u'-');
    return s;
}

}  // namespace spreadsheet::detail
