#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>

#include "automation/Errors.h"
#include "automation/Object.h"
#include "automation/Variant.h"

using automation::Error;
using automation::Variant;
using automation::VariantKind;
namespace errc = automation::errc;

TEST(Variant, KindsStayApart) {
    EXPECT_EQ(Variant().kind(), VariantKind::Empty);
    EXPECT_EQ(Variant(true).kind(), VariantKind::Bool);
    EXPECT_EQ(Variant(std::int16_t(7)).kind(), VariantKind::Int16);
    EXPECT_EQ(Variant(7).kind(), VariantKind::Int32);
    EXPECT_EQ(Variant(7.0).kind(), VariantKind::Double);
    EXPECT_EQ(Variant("7").kind(), VariantKind::Text);
    EXPECT_EQ(Variant::fromObjectPath("/app").kind(), VariantKind::Object);
    // Empty, "" and False are three different answers.
    EXPECT_NE(Variant(), Variant(""));
    EXPECT_NE(Variant(), Variant(false));
    EXPECT_NE(Variant(""), Variant(false));
    EXPECT_NE(Variant(std::int16_t(7)), Variant(7));
}

struct Conversion {
    const char* name;
    Variant value;
    std::function<Variant(const Variant&)> convert;
    Variant expected;  // Empty with error != 0 means: raises `error`
    long error = 0;

    friend void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }
};

class VariantConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(VariantConversion, ConvertsAsALateBoundCaller) {
    const Conversion& c = GetParam();
    if (c.error) {
        try {
            c.convert(c.value);
            FAIL() << "no error for " << c.name;
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.error) << c.name;
        }
    } else {
        EXPECT_EQ(c.convert(c.value), c.expected) << c.name;
    }
}

namespace {
Variant text(const Variant& v) { return Variant(v.toText()); }
Variant i32(const Variant& v) { return Variant(v.toInt32()); }
Variant i16(const Variant& v) { return Variant(v.toInt16()); }
Variant dbl(const Variant& v) { return Variant(v.toDouble()); }
Variant boo(const Variant& v) { return Variant(v.toBool()); }
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Table, VariantConversion,
    ::testing::Values(
        Conversion{"empty to text", Variant(), text, Variant("")},
        Conversion{"empty to number", Variant(), dbl, Variant(0.0)},
        Conversion{"true to text", Variant(true), text, Variant("True")},
        Conversion{"true to number", Variant(true), i32, Variant(-1)},
        Conversion{"double text", Variant(25.4), text, Variant("25.4")},
        Conversion{"binary noise hidden", Variant(0.1 + 0.2), text, Variant("0.3")},
        Conversion{"small double text", Variant(0.00001), text, Variant("0.00001")},
        Conversion{"negative double", Variant(-0.05), text, Variant("-0.05")},
        Conversion{"half to even down", Variant(2.5), i32, Variant(2)},
        Conversion{"half to even up", Variant(3.5), i32, Variant(4)},
        Conversion{"text number", Variant(" 12.5 "), dbl, Variant(12.5)},
        Conversion{"text not a number", Variant("---"), dbl, Variant(), errc::TypeMismatch},
        Conversion{"text n/a", Variant("n/a"), dbl, Variant(), errc::TypeMismatch},
        Conversion{"text beyond a double", Variant("1e309"), dbl, Variant(), errc::Overflow},
        Conversion{"negative text beyond a double", Variant(" -2E400 "), dbl, Variant(),
                   errc::Overflow},
        Conversion{"empty text not a number", Variant(""), i32, Variant(), errc::TypeMismatch},
        Conversion{"16-bit overflow", Variant(40000), i16, Variant(), errc::Overflow},
        Conversion{"32-bit overflow", Variant(3e9), i32, Variant(), errc::Overflow},
        Conversion{"text True", Variant("true"), boo, Variant(true)},
        Conversion{"text 0", Variant("0"), boo, Variant(false)},
        Conversion{"text other", Variant("yes"), boo, Variant(), errc::TypeMismatch},
        Conversion{"object to text", Variant::fromObjectPath("/app"), text, Variant(),
                   errc::TypeMismatch}),
    [](const ::testing::TestParamInfo<Conversion>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(Variant, TryInt32AnswersWhereToInt32DoesAndNothingWhereItRaises) {
    const Variant values[] = {Variant(),
                              Variant(true),
                              Variant(false),
                              Variant(std::int16_t(-7)),
                              Variant(70000),
                              Variant(2.5),
                              Variant(-3.5),
                              Variant(3e9),
                              Variant(-2147483648.4),
                              Variant(std::nan("")),
                              Variant(" 12.5 "),
                              Variant("1e309"),
                              Variant("4e9"),
                              Variant(""),
                              Variant("n/a"),
                              Variant::fromObjectPath("/app")};
    for (const Variant& v : values) {
        SCOPED_TRACE(v.debugText().toStdString());
        std::optional<std::int32_t> converted;
        try {
            converted = v.toInt32();
        } catch (const Error&) {
        }
        EXPECT_EQ(v.tryInt32(), converted);
    }
}

// Number texts read exactly as the library's invariant reader reads them (trimmed, finite),
// to the bit: plain decimals, which take a short way, and every other form.
TEST(Variant, NumberTextsReadAsTheLibraryReaderReadsThem) {
    auto expectAsLibrary = [](const QString& text) {
        SCOPED_TRACE(text.toStdString());
        bool ok = false;
        const double want = text.trimmed().toDouble(&ok);
        const bool wantOk = ok && !text.trimmed().isEmpty() && std::isfinite(want);
        double got = 0.0;
        ASSERT_EQ(automation::parseDouble(text, &got), wantOk);
        if (wantOk) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want));
        }
    };
    for (const char* text : {"0",
                             "-0",
                             "-0.000",
                             "007",
                             "00.50",
                             "1.",
                             ".5",
                             "-.5",
                             "+1.5",
                             "- 1",
                             "1.2.3",
                             "1e3",
                             "1E-3",
                             "12,5",
                             "",
                             " ",
                             "-",
                             ".",
                             "0.1",
                             "0.3",
                             "-0.30000000000000004",
                             "123456789012345",
                             "1234567890123456",
                             "9007199254740993",
                             "0.000000000000001",
                             "999999999999999.9",
                             "0.1234567890123456",
                             " \t 12.5 \n",
                             "1_000",
                             "inf",
                             "nan",
                             "1e309",
                             "0x10",
                             "\u00a012"})
        expectAsLibrary(QString::fromUtf8(text));
    // Many generated decimals around the short way's limits: 1 to 17 digits, a point anywhere
    // or none, a sign or none, blanks or none.
    std::mt19937 random(18);
    for (int i = 0; i < 20000; ++i) {
        const int count = 1 + static_cast<int>(random() % 17);
        const int point = static_cast<int>(random() % (count + 2)) - 1;  // -1: none
        QString text;
        if (random() % 4 == 0) text += u' ';
        if (random() % 3 == 0) text += random() % 5 == 0 ? u'+' : u'-';
        for (int d = 0; d < count; ++d) {
            if (d == point) text += u'.';
            text += QChar(u'0' + static_cast<char16_t>(random() % 10));
        }
        if (point == count) text += u'.';
        if (random() % 4 == 0) text += u'\t';
        expectAsLibrary(text);
    }
}

// The debug texts name the kind and the value; appended, they add just that.
TEST(Variant, DebugTextsNameKindAndValue) {
    const std::pair<Variant, const char*> cases[] = {
        {Variant(), "Empty"},
        {Variant(true), "Bool True"},
        {Variant(false), "Bool False"},
        {Variant(std::int16_t(-32768)), "I2 -32768"},
        {Variant(std::numeric_limits<std::int32_t>::min()), "I4 -2147483648"},
        {Variant(2147483647), "I4 2147483647"},
        {Variant(0.1), "R8 0.1"},
        {Variant("a \"b\""), "Text \"a \"b\"\""},
        {Variant::fromObjectPath(QString()), "Nothing"},
        {Variant::fromObjectPath("/pp1/cmd7"), "Object /pp1/cmd7"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(value.debugText(), QString::fromUtf8(text));
        QString appended = QStringLiteral("x ");
        value.appendDebugText(appended);
        EXPECT_EQ(appended, QStringLiteral("x ") + QString::fromUtf8(text));
    }
    QString numbers;
    automation::appendInteger(numbers, -9223372036854775807LL - 1);
    EXPECT_EQ(numbers, QString::number(std::numeric_limits<long long>::min()));
}

TEST(Variant, EmptyConvertsToNothing) {
    EXPECT_TRUE(Variant().toObject().isNothing());
    EXPECT_TRUE(Variant::fromObjectPath(QString()).toObject().isNothing());
    EXPECT_FALSE(Variant::fromObjectPath("/pp1").toObject().isNothing());
}
