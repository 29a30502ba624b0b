#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <string_view>

namespace platform {

// Conversions between text and values with the rules of the program's original
// run-time library. "The locale" is QLocale() (the system locale unless a test sets
// another default): its decimal and group separators and date and time formats.
// Conversion errors raise ComError 13 "Type mismatch"; values out of range raise
// ComError 6 "Overflow".

// The locale's decimal separator, "." or ",".
QString decimalSeparator();

// True when the text reads as a number in the locale (surrounding blanks allowed) that a
// double can hold.
bool isNumeric(const QString& text);

// Text to number in the locale: optional sign, digits with optional group separators,
// the decimal separator, an exponent (E or D); surrounding blanks allowed; "&H" and
// "&O" introduce hexadecimal and octal integers. Anything else raises 13; a number beyond
// the range of a double raises 6.
double toDouble(const QString& text);

// Text to number written by this program under any locale: a number in the general form
// with "." or "," as its decimal separator ("10,1" and "10.1" are both 10.1), no grouping,
// an optional E exponent. Digits grouped in threes by one of them, with the other one, once
// and last, as the decimal separator, read alike too ("1.234,5" and "1,234.5" are both
// 1234.5, "1.234.567" is 1234567), and so do digits grouped by a no-break, narrow or thin
// space or an apostrophe, with "." or "," as the decimal separator ("1 234,5"). Any other text
// is read as toDouble reads it (13 when it is no number); a number beyond the range of a
// double raises 6.
double toDoubleAnyDecimalSeparator(const QString& text);
// A number whose digits are grouped in threes by "." or "," (or a space-like group or an
// apostrophe), with the other one, once and last, as its decimal separator: "1.234,5",
// "1,234.5", "-1.234.567", "1 234,5". No value for any other text; beyond the range of a
// double raises 6.
std::optional<double> groupedDecimalNumber(QStringView text);

// Text to boolean: "True" or "False" in any letter case, or a number (0 false, any
// other true); empty or other text raises 13.
bool toBool(const QString& text);

// Number to 16-bit integer: rounded to the nearest integer, a half to the even one;
// outside -32768..32767 raises 6.
qint16 toInt16(double value);
// Text to 16-bit integer: toDouble, then as above.
qint16 toInt16(const QString& text);
// The same for 32-bit integers.
qint32 toInt32(double value);
qint32 toInt32(const QString& text);

// The leading number of a text regardless of locale: blanks, tabs and line feeds are
// skipped anywhere, "." is the decimal point, E or D an exponent, "&H"/"&O" a
// hexadecimal/octal integer; reading stops at the first other character. No number gives
// 0; a number beyond the range of a double raises 6. Val("  12.5abc") = 12.5,
// Val("1 2 3") = 123.
double Val(const QString& text);
double Val(QStringView text);

// "True" or "False".
QString boolToText(bool value);

// Number to text in the locale's general format: up to 15 significant digits, the
// locale's decimal separator, no grouping, trailing zeros dropped; exponent form
// ("1E+15", "1E-05") below 0.0001 and from 1E+15 on.
QString numberToText(double value);
// The text of numberToText with "." for the decimal separator: for a writer of many numbers
// that puts in the locale's separator itself, asked once.
struct NumberText {
    char chars[32];
    int length = 0;
    std::string_view view() const { return {chars, static_cast<size_t>(length)}; }
};
NumberText numberTextInCForm(double value);

// The number rounded to five decimals in the pattern "#####0.00000": at least one integer
// digit, exactly five decimals, the locale's decimal separator, no grouping. Rounding is
// done on the number's 15-significant-digit decimal form, a half away from zero
// (1.000005 -> "1.00001").
QString formatFiveDecimals(double value);
// The number formatFiveDecimals writes, read back: bit for bit what toDouble of that text
// gives in any locale, without the text. Infinity and NaN raise 13, a rounding beyond the
// largest double raises 6.
double roundFiveDecimals(double value);
// The number rounded to `decimals` (0 to 15) decimals as a number format such as "0.0000"
// rounds it for display, read back: on its 15-significant-digit decimal form, a half away
// from zero (2.67505 -> 2.6751 with four decimals, though its double lies just below the
// half). roundDecimals(x, 5) is roundFiveDecimals(x); the errors are the same.
double roundDecimals(double value, int decimals);
// The decimal that a sum or difference of decimals such as a nominal and its tolerances
// stands for: `computed` rounded below the 15th significant digit of `magnitude`, the
// largest of its terms, where binary arithmetic leaves its noise (0.7 + 0.1 gives 0.8,
// -0.00924 + 0.009 gives -0.00024). Infinity, NaN and a magnitude of 0 keep the value.
double decimalResult(double computed, double magnitude);
// A plain decimal ("-12.5", "0.0500", ".5", "5.": an optional "-", at most 15 digits with at
// most one point, at most `maxDecimals` of them after it, nothing else) read exactly: the
// double nearest to it, as Val and toDouble read it ("-0" gives -0). Any other text gives
// nothing.
std::optional<double> plainDecimalNumber(QStringView text, int maxDecimals);
// The same with at most five decimals: what roundFiveDecimals(Val(text)) gives, at a fraction
// of the cost.
std::optional<double> plainFiveDecimalNumber(QStringView text);
// The same over bytes in a character set whose ASCII bytes are ASCII characters.
std::optional<double> plainFiveDecimalNumber(std::string_view bytes);

// The locale's short date (four-digit year) and long time (without time zone), in the
// digits 0-9 whatever digits the locale writes.
QString shortDate(const QDate& date);
QString longTime(const QTime& time);
// The general date form: short date, a blank, long time; at exactly midnight the date
// alone.
QString generalDate(const QDateTime& when);

}  // namespace platform
