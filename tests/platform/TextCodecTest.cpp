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

TEST(TextCodec, AnsiCodePageFollowsTheLocaleAsWindowsWouldPickIt) {
    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        const char* override;
        const char* charset;
    } cases[] = {
        {"", "", "", "", "WINDOWS-1252"},
        {"C", "", "", "", "WINDOWS-1252"},
        {"POSIX", "", "", "", "WINDOWS-1252"},
        {"", "", "C.UTF-8", "", "WINDOWS-1252"},
        {"", "", "de_DE.UTF-8", "", "WINDOWS-1252"},
        {"", "", "ja_JP.UTF-8", "", "WINDOWS-1252"},
        {"", "", "cs_CZ.UTF-8", "", "WINDOWS-1250"},
        {"", "", "pl_PL", "", "WINDOWS-1250"},
        {"", "", "hu_HU.ISO-8859-2", "", "WINDOWS-1250"},
        {"", "", "sk_SK.UTF-8", "", "WINDOWS-1250"},
        {"", "", "sl_SI.UTF-8", "", "WINDOWS-1250"},
        {"", "", "hr_HR.UTF-8", "", "WINDOWS-1250"},
        {"", "", "ro_RO.UTF-8", "", "WINDOWS-1250"},
        {"", "", "ru_RU.UTF-8", "", "WINDOWS-1251"},
        {"", "", "uk_UA.UTF-8", "", "WINDOWS-1251"},
        {"", "", "be_BY.UTF-8", "", "WINDOWS-1251"},
        {"", "", "bg_BG.UTF-8", "", "WINDOWS-1251"},
        {"", "", "sr_RS.UTF-8", "", "WINDOWS-1251"},
        {"", "", "sr_RS.UTF-8@latin", "", "WINDOWS-1250"},
        {"", "", "mk_MK.UTF-8", "", "WINDOWS-1251"},
        {"", "", "el_GR.UTF-8", "", "WINDOWS-1253"},
        {"", "", "tr_TR.UTF-8", "", "WINDOWS-1254"},
        {"", "", "lt_LT.UTF-8", "", "WINDOWS-1257"},
        {"", "", "lv_LV.UTF-8", "", "WINDOWS-1257"},
        {"", "", "et_EE.UTF-8", "", "WINDOWS-1257"},
        {"", "", "CS_cz.utf8", "", "WINDOWS-1250"},
        // LC_ALL before LC_CTYPE before LANG; an empty variable counts as unset.
        {"el_GR.UTF-8", "pl_PL.UTF-8", "ru_RU.UTF-8", "", "WINDOWS-1253"},
        {"", "pl_PL.UTF-8", "ru_RU.UTF-8", "", "WINDOWS-1250"},
        {"C", "pl_PL.UTF-8", "ru_RU.UTF-8", "", "WINDOWS-1252"},
        // The override wins over every locale.
        {"cs_CZ.UTF-8", "", "", "ISO-8859-15", "ISO-8859-15"},
        {"", "", "", " WINDOWS-1257 ", "WINDOWS-1257"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcCtype + "|" + c.lang + "|" + c.override);
        testsupport::ScopedEnv all("LC_ALL", c.lcAll);
        testsupport::ScopedEnv ctype("LC_CTYPE", c.lcCtype);
        testsupport::ScopedEnv lang("LANG", c.lang);
        testsupport::ScopedEnv override("MENSARIX_ANSI_CODEPAGE", c.override);
        EXPECT_EQ(TextCodec::ansiCharset(), QString::fromLatin1(c.charset));
    }
    // The written bytes follow: a Czech machine writes "ř" as Windows-1250 does.
    testsupport::ScopedEnv all("LC_ALL", "cs_CZ.UTF-8");
    EXPECT_EQ(TextCodec::encodeAnsi(QString::fromUtf8("řŠ€")), QByteArray("\xF8\x8A\x80"));
    EXPECT_EQ(TextCodec::decodeAnsi("\xF8\x8A"), QString::fromUtf8("řŠ"));
}

TEST(TextCodec, AnsiIsWindows1252) {
    testsupport::ScopedEnv all("LC_ALL", "C");
    EXPECT_EQ(TextCodec::encodeAnsi(QString::fromUtf8("€äß")), QByteArray("\x80\xE4\xDF"));
    // Characters outside the code page become "?"; a surrogate pair is one character.
    EXPECT_EQ(TextCodec::encodeAnsi(QString::fromUtf8("aΩ😀b")), QByteArray("a??b"));
    // Bytes the code page leaves undefined keep their code.
    EXPECT_EQ(TextCodec::decodeAnsi("\x81\x8D"), QString(QChar(0x81)) + QChar(0x8D));
    EXPECT_EQ(TextCodec::decodeAnsi("\x80"), QString::fromUtf8("€"));
}

// Long ASCII text is checked and widened in blocks: one byte outside ASCII anywhere (first,
// inside a block, at a block's end, in the short tail) still gets the code page's reading.
TEST(TextCodec, AnsiTextOfEveryLengthWithOneByteOutsideAscii) {
    testsupport::ScopedEnv all("LC_ALL", "C");
    for (const int size : {0, 1, 15, 16, 17, 31, 32, 33, 70}) {
        QByteArray ascii(size, 'k');
        for (int i = 0; i < size; ++i) ascii[i] = static_cast<char>('0' + i % 40);
        EXPECT_EQ(TextCodec::decodeAnsi(ascii), QString::fromLatin1(ascii)) << size;
        for (int at = 0; at < size; ++at) {
            QByteArray mixed = ascii;
            mixed[at] = '\x80';
            QString expected = QString::fromLatin1(ascii);
            expected[at] = QChar(0x20AC);
            ASSERT_EQ(TextCodec::decodeAnsi(mixed), expected) << size << " at " << at;
        }
    }
}

// ASCII runs around characters that need the code page, pinned byte for byte: characters it
// holds, lacks or leaves undefined, surrogate pairs and lone surrogates (each one "?", the
// character after it kept), at the start, inside and at the end of a text.
TEST(TextCodec, MixedTextIntoTheCodePageByteForByte) {
    const QChar high(0xD83D), low(0xDE00);
    struct Case {
        const char* charset;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"WINDOWS-1252", QString::fromUtf8("Länge;Über,ß"),
         "L\xE4nge;\xDC"
         "ber,\xDF"},
        {"WINDOWS-1252", QString::fromUtf8("äa€bΩc😀d"),
         "\xE4"
         "a\x80"
         "b?c?d"},
        {"WINDOWS-1252", QString("x") + high + "yz" + low + "w" + high, "x?yz?w?"},
        {"WINDOWS-1252", QString(high) + high + "ab" + QChar(0x8F) + QChar(0x85) + "e",
         "??ab\x8F?e"},
        {"WINDOWS-1252", QString::fromUtf8("ä") + high + QString::fromUtf8("öü") + high + "1",
         "\xE4?\xF6\xFC?1"},
        {"WINDOWS-1250", QString::fromUtf8("Č") + high + high + low + "x", "\xC8??x"},
        {"WINDOWS-1252",
         QString(QChar(0xFEFF)) + "a" + QChar(0xFEFF) + "b" + QChar(0xFEFF) + QChar(0xFEFF),
         "?a?b??"},
        {"WINDOWS-1250", QString::fromUtf8("řeŠ ä€ ß"),
         "\xF8"
         "e\x8A \xE4\x80 \xDF"},
        {"ISO-8859-15", QString::fromUtf8("€ ¤ ä, Ž"), "\xA4 ? \xE4, \xB4"},
        // In a code page of two-byte characters a letter it lacks is "?", never a lead byte
        // that would swallow the character after it.
        {"CP932", QString::fromUtf8("Länge ä1 測定"), "L?nge ?1 \x91\xAA\x92\xE8"},
        {"GBK", QString::fromUtf8("À測定"), "?\x9C\x79\xB6\xA8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        testsupport::ScopedEnv override("MENSARIX_ANSI_CODEPAGE", c.charset);
        const QByteArray got = TextCodec::encodeAnsi(c.text);
        EXPECT_EQ(got, c.bytes) << got.toHex().toStdString();
        EXPECT_EQ(TextCodec::encode(c.text, c.charset), c.bytes);
    }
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
// A file written back in the encoding its mark names reads back as the text it was given.
TEST(TextCodec, EncodingByAMarkReadsBackByThatMark) {
    testsupport::ScopedEnv all("LC_ALL", "C");
    const QString unicode = QString::fromUtf8("Ø 12,5 µm – Ω ř 𝜎\r\nZeile 2");
    const struct {
        Bom bom;
        QString text;  // ANSI holds only what its code page holds
    } cases[] = {
        {Bom::Utf8, unicode},
        {Bom::Utf16LE, unicode},
        {Bom::Utf16BE, unicode},
        {Bom::None, QString::fromUtf8("Ø 12,5 µm\r\nZeile 2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bom));
        const QByteArray mark = TextCodec::bomBytes(c.bom);
        EXPECT_EQ(mark.size(), TextCodec::bomLength(c.bom));
        const QByteArray file = mark + TextCodec::encodeByBom(c.text, c.bom);
        EXPECT_EQ(TextCodec::detectBom(file), c.bom);
        EXPECT_EQ(TextCodec::decodeByBom(file), c.text);
    }
    EXPECT_EQ(TextCodec::encodeByBom(QStringLiteral("AB"), Bom::Utf16BE), QByteArray("\0A\0B", 4));
    EXPECT_EQ(TextCodec::encodeByBom(QStringLiteral("AB"), Bom::Utf16LE), QByteArray("A\0B\0", 4));
}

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

// Names that another file will name keep only what the ANSI code page can write.
TEST(TextCodec, AnsiHoldableReplacesWhatTheCodePageCannotHold) {
    struct Case {
        const char* codePage;  // MENSARIX_ANSI_CODEPAGE
        const char* name;
        const char* holdable;
    };
    const Case cases[] = {
        {"WINDOWS-1252", "Prüfteil Čáp €", "Prüfteil _áp €"},
        {"WINDOWS-1252", "Łożysko ⌀4 😀?", "_o_ysko _4 _?"},
        {"WINDOWS-1252", "A/B:C.csv", "A/B:C.csv"},
        {"WINDOWS-1250", "Prüfteil Čáp €", "Prüfteil Čáp €"},
        {"WINDOWS-1250", "Łożysko ⌀4", "Łożysko _4"},
        {"WINDOWS-1251", "Деталь ä", "Деталь _"},
        {"CP932", "Länge 測定", "L_nge 測定"},
        {"CP950", "Größe 測定 ø", "Gr__e 測定 _"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnv env("MENSARIX_ANSI_CODEPAGE", c.codePage);
        const QString held = TextCodec::ansiHoldable(QString::fromUtf8(c.name));
        EXPECT_EQ(held, QString::fromUtf8(c.holdable));
        // What is left writes and reads back unchanged.
        EXPECT_EQ(TextCodec::decodeAnsi(TextCodec::encodeAnsi(held)), held);
    }
}

// UTF-8 without a mark is told from ANSI only where it goes beyond ASCII and decodes cleanly.
TEST(TextCodec, UnmarkedUtf8IsToldFromAnsi) {
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<QString> text;
    } cases[] = {
        {"empty", QByteArray(), std::nullopt},
        {"ascii", QByteArray("Bohrung 1"), std::nullopt},
        {"utf-8", QByteArray("Lo\xCC\x88sung \xC3\xA9"), QString::fromUtf8("Lo\u0308sung \u00e9")},
        {"ansi", QByteArray("Durchmesser \xD8 f\xFCr"), std::nullopt},
        {"marked", QByteArray("\xEF\xBB\xBF\xC3\xA9"), std::nullopt},
        {"cut in a sequence", QByteArray("ab\xC3"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::TextCodec::decodeUnmarkedUtf8(c.bytes), c.text);
    }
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
