#include "platform/TextCodec.h"

#include "TestSupport.h"
#include "platform/ComError.h"

using platform::Bom;
using platform::TextCodec;

namespace {

struct BomCase {
    const char* name;
    QByteArray bytes;
    Bom bom;
    QString text;  // decodeByBom
};

class BomDetection : public ::testing::TestWithParam<BomCase> {};

TEST_P(BomDetection, DetectsMarkAndDropsItFromText) {
    const BomCase& c = GetParam();
    EXPECT_EQ(TextCodec::detectBom(c.bytes), c.bom);
    EXPECT_EQ(TextCodec::decodeByBom(c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BomDetection,
    ::testing::Values(BomCase{"Utf8", "\xEF\xBB\xBF\xC3\x84x", Bom::Utf8, QString::fromUtf8("Äx")},
                      BomCase{"Utf16LE", QByteArray("\xFF\xFE\xC4\x00x\x00", 6), Bom::Utf16LE,
                              QString::fromUtf8("Äx")},
                      BomCase{"Utf16BE", QByteArray("\xFE\xFF\x00\xC4\x00x", 6), Bom::Utf16BE,
                              QString::fromUtf8("Äx")},
                      BomCase{"AnsiWithoutMark", "\xC4x", Bom::None, QString::fromUtf8("Äx")},
                      BomCase{"Utf8WithoutMarkReadsAsAnsi", "\xC3\xA4", Bom::None,
                              QString::fromUtf8("Ã¤")},
                      BomCase{"EmptyFile", "", Bom::None, ""},
                      BomCase{"OneByte", "\xFF", Bom::None, QString::fromUtf8("ÿ")},
                      BomCase{"MarkOnly", "\xEF\xBB\xBF", Bom::Utf8, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextCodec, AnsiIsWindows1252) {
    EXPECT_EQ(TextCodec::encodeAnsi(QString::fromUtf8("€äß")), QByteArray("\x80\xE4\xDF"));
    // Characters outside the code page become "?"; a surrogate pair is one character.
    EXPECT_EQ(TextCodec::encodeAnsi(QString::fromUtf8("aΩ😀b")), QByteArray("a??b"));
    // Bytes the code page leaves undefined keep their code.
    EXPECT_EQ(TextCodec::decodeAnsi("\x81\x8D"), QString(QChar(0x81)) + QChar(0x8D));
    EXPECT_EQ(TextCodec::decodeAnsi("\x80"), QString::fromUtf8("€"));
}

TEST(TextCodec, UndefinedAnsiBytesSurviveAReadAndWrite) {
    const QByteArray undefined("\x81\x8D\x8F\x90\x9D");
    EXPECT_EQ(TextCodec::encodeAnsi(TextCodec::decodeAnsi(undefined)), undefined);
    EXPECT_EQ(TextCodec::encodeAnsi(TextCodec::decodeAnsi("a\x81\x80z")), QByteArray("a\x81\x80z"));
    // A character of that code from elsewhere is written as that byte too; other control
    // characters the code page lacks still become "?".
    EXPECT_EQ(TextCodec::encodeAnsi(QString(QChar(0x8F))), QByteArray("\x8F"));
    EXPECT_EQ(TextCodec::encodeAnsi(QString(QChar(0x85))), QByteArray("?"));
}

// A text that cannot be decoded cleanly is read with replacement characters and reported
// to the handler; nothing raises.
TEST(TextCodec, DamagedUnicodeIsReadWithReplacements) {
    QStringList warnings;
    TextCodec::setDecodeWarning([&](const QString& m) { warnings << m; });
    const struct {
        const char* what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"UTF-16LE, odd length", QByteArray("\xFF\xFE[\0A\0]", 7), QStringLiteral("[A\uFFFD")},
        {"UTF-16BE, odd length", QByteArray("\xFE\xFF\0[\0", 5), QStringLiteral("[\uFFFD")},
        {"three bytes: a UTF-16 mark and one more", QByteArray("\xFF\xFEx", 3),
         QStringLiteral("\uFFFD")},
        {"UTF-8, broken sequence", "\xEF\xBB\xBF\xC3(", QStringLiteral("\uFFFD(")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        EXPECT_EQ(TextCodec::decodeByBom(c.bytes), c.text);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith("The text is not valid in the character set"));
    }
    warnings.clear();
    EXPECT_EQ(TextCodec::decodeByBom(QByteArray("\xFF\xFEo\0k\0", 6)), "ok");
    EXPECT_TRUE(warnings.isEmpty());
    TextCodec::setDecodeWarning({});
}

TEST(TextCodec, NamedCharsets) {
    EXPECT_EQ(TextCodec::decode("\xEF\xBB\xBFok", "utf-8"), "ok");
    EXPECT_EQ(TextCodec::decode(QByteArray("o\x00k\x00", 4), "unicode"), "ok");
    EXPECT_EQ(TextCodec::decode(QByteArray("\x00o\x00k", 4), "unicodeFEFF"), "ok");
    EXPECT_EQ(TextCodec::decode("\xE4", "ascii"), QString::fromUtf8("ä"));
    EXPECT_EQ(TextCodec::decode("\xA4", "ISO-8859-15"), QString::fromUtf8("€"));
    EXPECT_THROW(TextCodec::decode("\xC3\x28", "utf-8"), platform::ComError);
    EXPECT_THROW(TextCodec::decode("abc", "NO-SUCH-CHARSET"), platform::ComError);
    EXPECT_EQ(TextCodec::encode(QString::fromUtf8("ä"), "unicodeFEFF"), QByteArray("\x00\xE4", 2));
}

TEST(TextCodec, SplitLinesAcceptsEveryLineEnd) {
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"last line", {"last line"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::splitLines(c.text), c.lines) << c.text.toStdString();
    EXPECT_EQ(platform::joinLinesCrLf({"a", "b"}), "a\r\nb\r\n");
}

}  // namespace
