#include "platform/Conversions.h"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/ComError.h"
#include "platform/Twips.h"

using namespace platform;
using testsupport::ScopedLocale;

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Runs f and returns the error number it raised, or 0.
template <typename F>
long errorOf(F f) {
    try {
        f();
    } catch (const ComError& e) {
        return e.number();
    }
    return 0;
}

TEST(Conversions, TextToBoolean) {
    ScopedLocale locale(kEnglish);
    struct Case {
        const char* text;
        bool value;
        long error;
    };
    const Case cases[] = {
        {"True", true, 0}, {"true", true, 0},  {"FALSE", false, 0}, {"0", false, 0},
        {"1", true, 0},    {"-1", true, 0},    {"0.5", true, 0},    {" True ", true, 0},
        {"", false, 13},   {"yes", false, 13}, {"abc", false, 13},  {"1x", false, 13},
    };
    for (const Case& c : cases) {
        bool v = false;
        EXPECT_EQ(errorOf([&] { v = toBool(c.text); }), c.error) << c.text;
        if (!c.error) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Conversions, TextToInt16RoundsHalfToEvenAndChecksRange) {
    ScopedLocale locale(kEnglish);
    struct Case {
        const char* text;
        qint16 value;
        long error;
    };
    const Case cases[] = {
        {"1.5", 2, 0},     {"2.5", 2, 0},   {"-2.5", -2, 0},     {"3.5", 4, 0},
        {"0.49", 0, 0},    {" 12 ", 12, 0}, {"32767", 32767, 0}, {"-32768.5", -32768, 0},
        {"32767.5", 0, 6}, {"40000", 0, 6}, {"-32769", 0, 6},    {"", 0, 13},
        {"abc", 0, 13},    {"True", 0, 13}, {"&HFFFF", -1, 0},   {"1,000", 1000, 0},
    };
    for (const Case& c : cases) {
        qint16 v = 0;
        EXPECT_EQ(errorOf([&] { v = toInt16(QString(c.text)); }), c.error) << c.text;
        if (!c.error) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Conversions, TextToNumberFollowsLocale) {
    struct Case {
        QLocale locale;
        const char* text;
        double value;
        long error;
    };
    const Case cases[] = {
        {kEnglish, "1.5", 1.5, 0},
        {kEnglish, "1,234.5", 1234.5, 0},
        {kEnglish, "-1e3", -1000, 0},
        {kEnglish, "2D2", 200, 0},
        {kEnglish, "&H10", 16, 0},
        {kEnglish, "1.2.3", 0, 13},
        {kGerman, "1,5", 1.5, 0},
        {kGerman, "1.234,5", 1234.5, 0},
        {kGerman, "-0,25", -0.25, 0},
        {kEnglish, "", 0, 13},
        {kEnglish, "e5", 0, 13},
        {kEnglish, "5e", 0, 13},
        {kEnglish, "+2", 2, 0},
        {kEnglish, "1e-400", 0, 0},
        // A number no double can hold is an overflow, not a mismatch and never 0.
        {kEnglish, "1e309", 0, 6},
        {kGerman, "-1,5E400", 0, 6},
    };
    for (const Case& c : cases) {
        ScopedLocale locale(c.locale);
        double v = 0;
        EXPECT_EQ(errorOf([&] { v = toDouble(c.text); }), c.error) << c.text;
        if (!c.error) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(isNumeric(c.text), c.error == 0) << c.text;
    }
    ScopedLocale locale(kEnglish);
    EXPECT_EQ(errorOf([] { toInt32(QString("1e309")); }), 6);
    EXPECT_EQ(errorOf([] { toBool(QString("1e309")); }), 6);
}

// Numbers the program wrote under some locale and reads back under another (the scrap-limit
// file): "." and "," both separate the decimals; anything else reads as in the locale.
TEST(Conversions, TextToNumberWithEitherDecimalSeparator) {
    struct Case {
        const char* text;
        double value;
        long error;
    };
    const Case cases[] = {
        {"10,1", 10.1, 0},
        {"10.1", 10.1, 0},
        {" -0,25 ", -0.25, 0},
        {"+2,5", 2.5, 0},
        {"1,5e2", 150, 0},
        {"-1E-3", -0.001, 0},
        {"7", 7, 0},
        {"1e-400", 0, 0},
        {"1e309", 0, 6},
        {"-1,5E400", 0, 6},
        {"", 0, 13},
        {"abc", 0, 13},
        {"1,5x", 0, 13},
        {"+-1", 0, 13},
        {"e5", 0, 13},
        // No number, though their start would be one beyond the range of a double.
        {"1e-400-5", 0, 13},
        {"2e-500e", 0, 13},
        {"7e400,1", 0, 13},
        {"1e999+", 0, 13},
        // Grouped digits, as a German or an English user types them, whatever the reader's
        // locale: a limit typed under one must not be a type mismatch under the other.
        {"1.234,5", 1234.5, 0},
        {"1,234.5", 1234.5, 0},
        {"-1.234.567,25", -1234567.25, 0},
        {"+12,345,678.5", 12345678.5, 0},
        {"1.234.567", 1234567, 0},
        {"1,234,567", 1234567, 0},
        {" 999.999,000 ", 999999, 0},
        // Grouped by the spaces and apostrophes of other locales, or of a spreadsheet's export
        // under them (a no-break space where the locale now writes a narrow one).
        {"1\u00A0234,5", 1234.5, 0},
        {"-1\u202F234\u202F567.25", -1234567.25, 0},
        {"12\u2009345", 12345, 0},
        {"1\u2019234.5", 1234.5, 0},
        {"1'234'567", 1234567, 0},
        {"1\u00A023,5", 0, 13},
        {"1\u00A0234,5,6", 0, 13},
        {"\u00A0", 0, 13},
        // A decimal separator twice, or none but separators: no number in any locale.
        {"1.234,5,6", 0, 13},
        {"1,234.5.6", 0, 13},
        {",234.5", 0, 13},
        {".,", 0, 13},
    };
    for (const QLocale& loc : {kEnglish, kGerman, QLocale(QLocale::French, QLocale::France)}) {
        ScopedLocale locale(loc);
        for (const Case& c : cases) {
            SCOPED_TRACE(loc.name().toStdString() + " " + c.text);
            double v = -1;
            EXPECT_EQ(errorOf([&] { v = toDoubleAnyDecimalSeparator(c.text); }), c.error);
            if (!c.error) {
                EXPECT_DOUBLE_EQ(v, c.value);
            }
        }
    }
}

TEST(Conversions, ValReadsLeadingNumberWhateverTheLocale) {
    ScopedLocale locale(kGerman);
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"  12.5abc", 12.5}, {"1 2 3", 123}, {"-.5", -0.5}, {"1e3", 1000}, {"1,5", 1},   {"", 0},
        {"abc", 0},          {"&HFF", 255},  {"&O17", 15},  {"2.5E", 2.5}, {"\t7\n", 7}, {"+3", 3},
        {"1.2.3", 1.2},      {"&HFFFF", -1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
    EXPECT_EQ(Val(QString("-0")), 0.0);
    EXPECT_TRUE(std::signbit(Val(QString("-0"))));
    EXPECT_EQ(Val(QString("1e-400")), 0.0);
    // A number no double can hold raises 6 instead of reading as 0.
    for (const char* text : {"1e309", "-1E309", "1 e 3 0 9", "2D400"})
        EXPECT_EQ(errorOf([&] { Val(QString(text)); }), 6) << text;
}

TEST(Conversions, NumberToTextInGeneralFormat) {
    struct Case {
        QLocale locale;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {kEnglish, 0, "0"},
        {kEnglish, -0.0, "0"},
        {kEnglish, 1.5, "1.5"},
        {kEnglish, -0.25, "-0.25"},
        {kEnglish, 100, "100"},
        {kEnglish, 1234567.125, "1234567.125"},
        {kEnglish, 0.1 + 0.2, "0.3"},
        {kEnglish, 1.0 / 3.0, "0.333333333333333"},
        {kEnglish, 123456789012345.0, "123456789012345"},
        {kEnglish, 1e15, "1E+15"},
        {kEnglish, 1234567890123456.0, "1.23456789012346E+15"},
        {kEnglish, 0.0001, "0.0001"},
        {kEnglish, 0.00001, "1E-05"},
        {kGerman, 1.5, "1,5"},
        {kGerman, 1234567.5, "1234567,5"},
    };
    for (const Case& c : cases) {
        ScopedLocale locale(c.locale);
        EXPECT_EQ(numberToText(c.value), c.text) << c.value;
    }
}

TEST(Conversions, NumberTextIsPrintfsFifteenDigitForm) {
    ScopedLocale locale(kEnglish);
    // printf in the C locale, as the program runs it.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 random(18);
    std::vector<double> values{0.5,
                               1e-300,
                               5e-324,
                               1.7976931348623157e308,
                               999999999999999.5,
                               0.000099999999999999995,
                               1e16,
                               123456.0000000005};
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, static_cast<int>(random() % 40) - 20);
        values.push_back(static_cast<double>(static_cast<std::int64_t>(random())) / 9.2e18 *
                         magnitude);
        std::uint64_t bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
        // Decimals of up to five decimals, as measured values mostly are, of either sign.
        static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};
        const auto digits = static_cast<std::int64_t>(random() % 1000000000000000);
        const double decimal = static_cast<double>(digits >> (random() % 50)) / kScale[i % 6];
        values.push_back(i % 2 ? decimal : -decimal);
    }
    for (double edge : {0.0001, 0.00009, 0.00011, 0.000099999, 9999999999.99999, 1e10, 1e10 - 1e-5,
                        99999.999995, 0.1 + 0.2, 2.675, 1e5 + 0.00001})
        values.insert(values.end(), {edge, -edge});
    char buffer[64];
    for (double v : values) {
        if (v == 0.0) continue;
        std::snprintf(buffer, sizeof buffer, "%.15G", v);
        ASSERT_EQ(numberToText(v), QString::fromLatin1(buffer)) << buffer;
    }
    std::setlocale(LC_NUMERIC, numeric.c_str());
}

TEST(Conversions, FiveDecimalsPattern) {
    struct Case {
        QLocale locale;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {kEnglish, 0, "0.00000"},
        {kEnglish, 1.5, "1.50000"},
        {kEnglish, 1.000005, "1.00001"},
        {kEnglish, -1.000005, "-1.00001"},
        {kEnglish, 2.675, "2.67500"},
        {kEnglish, 123456.123456, "123456.12346"},
        {kEnglish, 99999.999995, "100000.00000"},
        {kEnglish, 0.000004, "0.00000"},
        {kEnglish, 0.000005, "0.00001"},
        {kEnglish, 0.0123, "0.01230"},
        {kEnglish, -0.000001, "-0.00000"},
        {kEnglish, 1e20, "100000000000000000000.00000"},
        {kGerman, 1.5, "1,50000"},
        {kGerman, -12.345678, "-12,34568"},
    };
    for (const Case& c : cases) {
        ScopedLocale locale(c.locale);
        EXPECT_EQ(formatFiveDecimals(c.value), c.text) << c.value;
    }
}

// roundFiveDecimals must give bit for bit what the text round trip through the pattern
// "#####0.00000" gives: the host readers and the K-field import round with it.
TEST(Conversions, FiveDecimalRoundingWithoutTextIsTheTextRoundTrip) {
    const auto viaText = [](double v) { return toDouble(formatFiveDecimals(v)); };
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    std::vector<double> values = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        -0.5,
        2.675,
        -2.675,
        1.005,
        1.000005,
        -1.000005,
        0.000005,
        -0.000005,
        0.0000049999,
        0.000004,
        -0.000001,
        0.00001,
        0.000015,
        0.000025,
        0.123455,
        0.123445,
        1.234565,
        10.000015,
        99999.999995,
        99999.999994999,
        123456.123456,
        0.1 + 0.2,
        1.0 / 3.0,
        -2.0 / 3.0,
        1e-300,
        4.9e-324,
        1e9 + 0.000005,
        123456789.123455,
        999999999.999995,
        1e10 + 0.5,
        9007199254.740993,
        9999999999.999995,
        1e15,
        1e15 + 0.5,
        -1e15,
        1234567890123456.0,
        1e16,
        1e20,
        1.7976931348623e307,
        12345678901234567890.0,
        20.012,
        0.05,
        10.1,
        -9.85,
        4.99,
        0.015,
        1.015,
        2.5,
        3.5,
        0.000035,
        1e-5,
        2e-5,
        5e-6,
    };
    // Halves at the fifth decimal and the doubles next to them, in a range of magnitudes.
    for (double whole : {0.0, 1.0, 12.0, 345.0, 6789.0, 1e5, 1e7, 1e9, 1e11}) {
        for (int i = 0; i < 40; ++i) {
            const double v = whole + (2 * i + 1) * 0.000005;
            values.insert(values.end(), {v, -v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)});
        }
    }
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 18);
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Measured values as instruments give them (up to eight decimals), and differences of
    // two of them, as the deviations and out-of-tolerance amounts are.
    std::uniform_int_distribution<std::int64_t> reading(-5'000'000'000, 5'000'000'000);
    for (int i = 0; i < 40000; ++i) {
        const double a = static_cast<double>(reading(random)) / 1e8;
        const double b = static_cast<double>(reading(random) / 1000) / 1e5;
        values.insert(values.end(), {a, b, a - b, b - std::nextafter(b, 0.0) + a});
    }
    // Halves at the fifth decimal a few doubles apart, over the whole range below 1e5.
    for (int i = 0; i < 2000; ++i) {
        double v = (static_cast<double>(reading(random) / 50) * 10.0 + 5.0) / 1e6;
        for (int step = 0; step < 3; ++step) v = std::nextafter(v, 0.0);
        for (int step = 0; step < 6; ++step) values.push_back(v = std::nextafter(v, 1e300));
    }
    for (const QLocale& loc : {kEnglish, kGerman}) {
        ScopedLocale locale(loc);
        for (double v : values) {
            ASSERT_EQ(bits(roundFiveDecimals(v)), bits(viaText(v)))
                << std::setprecision(17) << v << " in " << loc.name().toStdString();
            ASSERT_EQ(bits(roundDecimals(v, 5)), bits(viaText(v)))
                << std::setprecision(17) << v << " in " << loc.name().toStdString();
        }
    }
    // What the text cannot read back is an error either way.
    for (double v : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_EQ(errorOf([&] { roundFiveDecimals(v); }), 13);
        EXPECT_EQ(errorOf([&] { viaText(v); }), 13);
    }
    const double largest = std::numeric_limits<double>::max();
    EXPECT_EQ(errorOf([&] { roundFiveDecimals(largest); }), 6);
    EXPECT_EQ(errorOf([&] { viaText(largest); }), 6);
}

// Other decimal counts round the decimal digits the same way, not the double: 1.005 lies
// just below its half and still gives 1.01.
TEST(Conversions, RoundingToOtherDecimalCountsRoundsTheDecimalDigits) {
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {1.005, 2, 1.01},
        {-1.005, 2, -1.01},
        {2.675, 2, 2.68},
        {0.5, 0, 1.0},
        {-2.5, 0, -3.0},
        {34.84365, 4, 34.8437},
        {34.84364999, 4, 34.8436},
        {66473.7235, 3, 66473.724},
        {0.0004, 3, 0.0},
        {123456789.123456789, 7, 123456789.123457},  // 15 significant digits first
        {1e20 + 0.5, 3, 1e20},
        {0.1 + 0.2, 15, 0.3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundDecimals(c.value, c.decimals), c.expected)
            << std::setprecision(17) << c.value << " to " << c.decimals;
    EXPECT_EQ(errorOf([] { roundDecimals(std::nan(""), 4); }), 13);
    EXPECT_EQ(errorOf([] { roundDecimals(std::numeric_limits<double>::max(), 3); }), 6);
}

// The import reads most numbers through the plain-decimal shortcut: it must give bit for bit
// what Val and the five-decimal rounding give, and leave every other text to them.
TEST(Conversions, PlainFiveDecimalNumberIsValRoundedToFiveDecimals) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    std::vector<std::string> plain = {"0",
                                      "-0",
                                      "0.00000",
                                      "-0.0",
                                      "5.",
                                      ".5",
                                      "-.5",
                                      "007.250",
                                      "-0.05",
                                      "0.05",
                                      "2.675",
                                      "1.005",
                                      "99999.99999",
                                      "123456789012345",
                                      "-1234567890.12345",
                                      "0.00001",
                                      "10.1",
                                      "4503599627370497"};
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<int> digits(1, 15);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 50000; ++i) {
        const int count = digits(random);
        const int decimals = std::min(count, static_cast<int>(random() % 6));
        std::string text = random() % 3 == 0 ? "-" : "";
        for (int d = 0; d < count; ++d) {
            if (d == count - decimals) text += '.';
            text += static_cast<char>('0' + digit(random));
        }
        plain.push_back(text);
    }
    for (const std::string& text : plain) {
        const QString q = QString::fromStdString(text);
        const std::optional<double> read = plainFiveDecimalNumber(q);
        // "4503599627370497" has sixteen digits: left to Val.
        if (text == "4503599627370497") {
            EXPECT_FALSE(read);
            continue;
        }
        ASSERT_TRUE(read) << text;
        ASSERT_EQ(bits(*read), bits(roundFiveDecimals(Val(q)))) << text;
    }
    // Anything else is not read here: more decimals or digits, exponents, blanks, signs Val
    // reads differently, no digit at all.
    for (const char* text : {"", "-", ".", "-.", "1.234567", "1234567890123456", "1e3", "1E3", " 1",
                             "1 ", "+1", "--1", "1.2.3", "1,5", "&H10", "12a", "0x10"})
        EXPECT_FALSE(plainFiveDecimalNumber(QString(text))) << text;
}

TEST(Conversions, GeneralDateByLocale) {
    const QDateTime afternoon(QDate(2024, 1, 5), QTime(14, 5, 9));
    const QDateTime midnight(QDate(2024, 12, 31), QTime(0, 0, 0));
    struct Case {
        QLocale locale;
        QDateTime when;
        const char* text;
    };
    const Case cases[] = {
        {kEnglish, afternoon, "1/5/2024 2:05:09 PM"},
        {kGerman, afternoon, "05.01.2024 14:05:09"},
        {QLocale::c(), afternoon, "01/05/2024 14:05:09"},
        {kGerman, midnight, "31.12.2024"},
        {kEnglish, midnight, "12/31/2024"},
        // Locales with digits of their own and direction marks: written with 0-9 and without
        // the marks, so that the logs' code page keeps the moment.
        {QLocale("ar_EG"), afternoon, "5/1/2024 2:05:09 \u0645"},
        {QLocale("fa_IR"), afternoon, "2024/1/5 14:05:09"},
        {QLocale("mr_IN"), afternoon, "5/1/2024 2:05:09 PM"},
        {QLocale("ne_NP"), midnight, "2024/12/31"},
    };
    for (const Case& c : cases) {
        ScopedLocale locale(c.locale);
        EXPECT_EQ(generalDate(c.when), QString::fromUtf8(c.text));
    }
}

TEST(Conversions, DecimalSeparatorOfLocale) {
    {
        ScopedLocale locale(kGerman);
        EXPECT_EQ(decimalSeparator(), ",");
    }
    ScopedLocale locale(kEnglish);
    EXPECT_EQ(decimalSeparator(), ".");
    EXPECT_EQ(boolToText(true), "True");
    EXPECT_EQ(boolToText(false), "False");
}

TEST(Twips, FifteenPerPixel) {
    EXPECT_EQ(pixelsToTwips(10), 150);
    EXPECT_EQ(twipsToPixels(1700), 113);
    EXPECT_EQ(twipsToPixels(4850), 323);
    EXPECT_EQ(twipsToPixels(-15), -1);
}

}  // namespace
