#include "platform/TextCodec.h"

#include <errno.h>
#include <iconv.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/RuntimeErrors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

const char* const kDefaultAnsi = "WINDOWS-1252";

// iconv descriptors are reused per thread: opening one costs more than converting a
// typical settings line. They are closed when the thread ends.
class ConverterCache {
  public:
    ~ConverterCache() {
        for (auto& entry : descriptors_) iconv_close(entry.second);
    }
    iconv_t get(const std::string& to, const std::string& from) {
        auto key = std::make_pair(to, from);
        auto it = descriptors_.find(key);
        if (it != descriptors_.end()) {
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // reset shift state
            return it->second;
        }
        iconv_t cd = iconv_open(to.c_str(), from.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        descriptors_.emplace(std::move(key), cd);
        return cd;
    }

  private:
    std::map<std::pair<std::string, std::string>, iconv_t> descriptors_;
};

iconv_t converter(const std::string& to, const std::string& from) {
    thread_local ConverterCache cache;
    return cache.get(to, from);
}

// The ANSI code page Windows uses for the language of a POSIX locale name such as
// "cs_CZ.UTF-8" or "sr_RS@latin".
const char* windowsCodePageOf(const QString& locale) {
    // Every text written or read in the ANSI code page asks this: a plain scan, not a
    // pattern compiled at each call.
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != QLatin1Char('_') &&
           locale[end] != QLatin1Char('.') && locale[end] != QLatin1Char('@'))
        ++end;
    const QString language = locale.left(end).toLower();
    const bool latinScript = locale.contains(QLatin1String("@latin"), Qt::CaseInsensitive);
    static const QStringList centralEuropean = {"cs", "pl", "hu", "sk", "sl", "hr", "ro", "bs"};
    static const QStringList cyrillic = {"ru", "uk", "be", "bg", "sr", "mk",
                                         "kk", "ky", "tt", "mn", "tg", "ba"};
    static const QStringList baltic = {"lt", "lv", "et"};
    if (centralEuropean.contains(language) || (language == QLatin1String("sr") && latinScript))
        return "WINDOWS-1250";
    if (cyrillic.contains(language)) return "WINDOWS-1251";
    if (language == QLatin1String("el")) return "WINDOWS-1253";
    if (language == QLatin1String("tr") || language == QLatin1String("az")) return "WINDOWS-1254";
    if (baltic.contains(language)) return "WINDOWS-1257";
    return kDefaultAnsi;  // also C and POSIX
}

ComError unknownCharset(const QString& charset) {
    return ComError(err::InvalidCall, QStringLiteral("Unknown character set \"%1\".").arg(charset));
}

// True for code pages in which the bytes 0x00-0x7F are plain ASCII, so pure ASCII text
// needs no conversion.
bool asciiCompatible(const QString& charset) {
    const QString c = charset.toUpper();
    return c.startsWith(QLatin1String("WINDOWS-125")) || c.startsWith(QLatin1String("CP125")) ||
           c.startsWith(QLatin1String("ISO-8859-")) || c.startsWith(QLatin1String("ISO8859-")) ||
           c == QLatin1String("UTF-8") || c == QLatin1String("LATIN1");
}

// Pure ASCII text as UTF-16; nothing when a byte is not ASCII.
std::optional<QString> widenAscii(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    if (!TextCodec::widenAscii(bytes.constData(), bytes.size(),
                               reinterpret_cast<char16_t*>(text.data())))
        return std::nullopt;
    return text;
}

QString decodeSingleByte(const QByteArray& bytes, const QString& charset) {
    if (asciiCompatible(charset))
        if (std::optional<QString> text = widenAscii(bytes)) return std::move(*text);
    iconv_t cd = converter("UTF-16LE", charset.toStdString());
    if (cd == reinterpret_cast<iconv_t>(-1)) throw unknownCharset(charset);
    QString out;
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(reinterpret_cast<const QChar*>(buffer),
                   static_cast<qsizetype>((sizeof buffer - outLeft) / 2));
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // Undefined or truncated byte: keep it as the character of the same code.
            out.append(QChar(static_cast<unsigned char>(*in)));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// True when the code page gives the byte no character (0x81 in Windows-1252). Such bytes
// are read as the character of the same code, and must be written back as that byte. A
// lead byte of a multi-byte code page (0xE4 in CP932) is not one: written alone it would
// join the next character into another one.
bool undefinedByte(const QString& charset, unsigned char byte) {
    iconv_t cd = converter("UTF-16LE", charset.toStdString());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const bool invalid =
        iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) && errno == EILSEQ;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return invalid;
}

// Converts `length` UTF-16 units through the code page onto `out`.
void convertRun(iconv_t cd, const QString& charset, const QChar* units, qsizetype length,
                QByteArray& out) {
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(units));
    size_t inLeft = static_cast<size_t>(length) * 2;
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // A character the code page cannot hold; a surrogate pair is one character, a
            // lone surrogate one of its own (the character after it is kept).
            const auto unitAt = [&](size_t at) {
                return static_cast<char16_t>(static_cast<unsigned char>(in[at]) |
                                             (static_cast<unsigned char>(in[at + 1]) << 8));
            };
            const char16_t unit = unitAt(0);
            size_t skip =
                QChar::isHighSurrogate(unit) && inLeft >= 4 && QChar::isLowSurrogate(unitAt(2)) ? 4
                                                                                                : 2;
            if (skip > inLeft) skip = inLeft;
            if (unit >= 0x80 && unit <= 0xFF &&
                undefinedByte(charset, static_cast<unsigned char>(unit)))
                out.append(static_cast<char>(unit));
            else
                out.append('?');
            in += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

QByteArray encodeSingleByte(const QString& text, const QString& charset) {
    const QChar* const units = text.constData();
    const qsizetype size = text.size();
    qsizetype firstWide = 0;
    while (firstWide < size && units[firstWide].unicode() < 0x80) ++firstWide;
    const bool ascii = asciiCompatible(charset);
    if (firstWide == size && ascii) return text.toLatin1();
    iconv_t cd = converter(charset.toStdString(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw unknownCharset(charset);
    QByteArray out;
    out.reserve(size);
    if (!ascii) {
        convertRun(cd, charset, units, size, out);
        return out;
    }
    // ASCII is the same byte in such a code page: only the runs of other characters go
    // through the converter (a file of numbers and plain names has a few in its title).
    qsizetype i = 0;
    while (i < size) {
        // Room for the rest at one byte a unit; what is not ASCII is cut off again.
        const qsizetype at = out.size();
        out.resize(at + size - i);
        char* bytes = out.data() + at;
        const qsizetype from = i;
        while (i < size && units[i].unicode() < 0x80) {
            bytes[i - from] = static_cast<char>(units[i].unicode());
            ++i;
        }
        out.resize(at + i - from);
        if (i == size) break;
        const qsizetype wide = i;
        qsizetype end = wide;
        while (end < size && units[end].unicode() >= 0x80) ++end;
        // A lone high surrogate goes to the converter with the unit after it, as it would
        // within the whole text.
        if (end < size && units[end - 1].isHighSurrogate()) ++end;
        convertRun(cd, charset, units + wide, end - wide, out);
        i = end;
    }
    return out;
}

enum class Unicode { None, Utf8, Utf16LE, Utf16BE };

Unicode unicodeKind(const QString& charset) {
    const QString c = charset.toLower();
    if (c == QLatin1String("unicode") || c == QLatin1String("utf-16le") ||
        c == QLatin1String("utf-16"))
        return Unicode::Utf16LE;
    if (c == QLatin1String("unicodefeff") || c == QLatin1String("utf-16be"))
        return Unicode::Utf16BE;
    if (c == QLatin1String("utf-8") || c == QLatin1String("utf8")) return Unicode::Utf8;
    return Unicode::None;
}

}  // namespace

QString TextCodec::ansiCharset() {
    const QString env = qEnvironmentVariable("MENSARIX_ANSI_CODEPAGE").trimmed();
    if (!env.isEmpty()) return env;
    // The locale that decides the character type, as the C library picks it.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const QString locale = qEnvironmentVariable(variable).trimmed();
        if (!locale.isEmpty()) return QString::fromLatin1(windowsCodePageOf(locale));
    }
    return QString::fromLatin1(kDefaultAnsi);
}

QByteArray TextCodec::encodeAnsi(const QString& text) {
    return encodeSingleByte(text, ansiCharset());
}

QByteArray TextCodec::encodeAnsiKeepingText(const QString& text) {
    const QByteArray ansi = encodeAnsi(text);
    // Bytes that begin like a byte-order mark would be read back as a Unicode file.
    if (detectBom(ansi) == Bom::None && decodeAnsi(ansi) == text) return ansi;
    return bomBytes(Bom::Utf8) + text.toUtf8();
}

QString TextCodec::ansiHoldable(const QString& text, QChar replacement) {
    const QString charset = ansiCharset();
    const bool ascii = asciiCompatible(charset);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        if (ascii && character[0].unicode() < 0x80) {
            out += character;
            continue;
        }
        // Held when it comes back from the code page unchanged (a character without a code
        // comes back as "?").
        const bool held =
            decodeSingleByte(encodeSingleByte(character, charset), charset) == character;
        if (held)
            out += character;
        else
            out += replacement;
    }
    return out;
}

QString TextCodec::decodeAnsi(const QByteArray& bytes) {
    return decodeSingleByte(bytes, ansiCharset());
}

bool TextCodec::keepsAscii(const QString& charset) { return asciiCompatible(charset); }

// Checked and widened in one pass over the bytes (a K-field file can be megabytes).
bool TextCodec::widenAscii(const char* bytes, qsizetype size, char16_t* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(group) != 0) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(group, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(group, zero));
    }
#endif
    for (; i < size; ++i) {
        if (in[i] >= 0x80) return false;
        out[i] = in[i];
    }
    return true;
}

QByteArray TextCodec::encode(const QString& text, const QString& charset) {
    switch (unicodeKind(charset)) {
        case Unicode::Utf8:
            return text.toUtf8();
        case Unicode::Utf16LE: {
            QStringEncoder enc(QStringEncoder::Utf16LE);
            return enc.encode(text);
        }
        case Unicode::Utf16BE: {
            QStringEncoder enc(QStringEncoder::Utf16BE);
            return enc.encode(text);
        }
        case Unicode::None:
            break;
    }
    if (charset.compare(QLatin1String("ascii"), Qt::CaseInsensitive) == 0) return encodeAnsi(text);
    return encodeSingleByte(text, charset);
}

namespace {

TextCodec::DecodeWarning& decodeWarning() {
    static TextCodec::DecodeWarning handler;
    return handler;
}

// Unicode bytes to text; `clean` tells whether every byte belonged to a character.
QString decodeUnicode(const QByteArray& bytes, Unicode kind, bool& clean) {
    QByteArray body = bytes;
    const Bom bom = TextCodec::detectBom(bytes);
    if ((kind == Unicode::Utf8 && bom == Bom::Utf8) ||
        (kind == Unicode::Utf16LE && bom == Bom::Utf16LE) ||
        (kind == Unicode::Utf16BE && bom == Bom::Utf16BE))
        body = bytes.mid(TextCodec::bomLength(bom));
    QStringDecoder dec(kind == Unicode::Utf8      ? QStringDecoder::Utf8
                       : kind == Unicode::Utf16LE ? QStringDecoder::Utf16LE
                                                  : QStringDecoder::Utf16BE,
                       QStringDecoder::Flag::Stateless);
    const bool odd = kind != Unicode::Utf8 && body.size() % 2 != 0;
    if (odd) body.chop(1);
    QString text = dec.decode(body);
    clean = !dec.hasError() && !odd;
    if (odd) text += QChar(QChar::ReplacementCharacter);
    return text;
}

}  // namespace

QString TextCodec::decode(const QByteArray& bytes, const QString& charset) {
    const Unicode kind = unicodeKind(charset);
    if (kind == Unicode::None) {
        if (charset.compare(QLatin1String("ascii"), Qt::CaseInsensitive) == 0)
            return decodeAnsi(bytes);
        return decodeSingleByte(bytes, charset);
    }
    bool clean = true;
    QString text = decodeUnicode(bytes, kind, clean);
    if (!clean)
        throw ComError(
            err::InvalidCall,
            QStringLiteral("The text is not valid in the character set \"%1\".").arg(charset));
    return text;
}

QString TextCodec::decodeReplacing(const QByteArray& bytes, const QString& charset) {
    const Unicode kind = unicodeKind(charset);
    if (kind == Unicode::None) return decode(bytes, charset);
    bool clean = true;
    QString text = decodeUnicode(bytes, kind, clean);
    if (!clean && decodeWarning())
        decodeWarning()(QStringLiteral("The text is not valid in the character set \"%1\"; "
                                       "the damaged bytes were read as replacement characters")
                            .arg(charset));
    return text;
}

void TextCodec::setDecodeWarning(DecodeWarning handler) { decodeWarning() = std::move(handler); }

Bom TextCodec::detectBom(const QByteArray& bytes) {
    const auto b = [&](int i) { return static_cast<unsigned char>(bytes.at(i)); };
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return Bom::Utf8;
    if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) return Bom::Utf16LE;
    if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) return Bom::Utf16BE;
    return Bom::None;
}

int TextCodec::bomLength(Bom bom) {
    switch (bom) {
        case Bom::Utf8:
            return 3;
        case Bom::Utf16LE:
        case Bom::Utf16BE:
            return 2;
        case Bom::None:
            break;
    }
    return 0;
}

std::optional<QString> TextCodec::decodeUnmarkedUtf8(const QByteArray& bytes) {
    if (detectBom(bytes) != Bom::None) return std::nullopt;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) return std::nullopt;
    return text;
}

QString TextCodec::decodeByBom(const QByteArray& bytes) {
    switch (detectBom(bytes)) {
        case Bom::Utf8:
            return decodeReplacing(bytes, QStringLiteral("utf-8"));
        case Bom::Utf16LE:
            return decodeReplacing(bytes, QStringLiteral("unicode"));
        case Bom::Utf16BE:
            return decodeReplacing(bytes, QStringLiteral("unicodeFEFF"));
        case Bom::None:
            break;
    }
    return decodeAnsi(bytes);
}

QByteArray TextCodec::bomBytes(Bom bom) {
    switch (bom) {
        case Bom::Utf8:
            return QByteArrayLiteral("\xEF\xBB\xBF");
        case Bom::Utf16LE:
            return QByteArrayLiteral("\xFF\xFE");
        case Bom::Utf16BE:
            return QByteArrayLiteral("\xFE\xFF");
        case Bom::None:
            break;
    }
    return QByteArray();
}

QByteArray TextCodec::encodeByBom(const QString& text, Bom bom) {
    switch (bom) {
        case Bom::Utf8:
            return encode(text, QStringLiteral("utf-8"));
        case Bom::Utf16LE:
            return encode(text, QStringLiteral("unicode"));
        case Bom::Utf16BE:
            return encode(text, QStringLiteral("unicodeFEFF"));
        case Bom::None:
            break;
    }
    return encodeAnsi(text);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QString joinLinesCrLf(const QStringList& lines) {
    QString out;
    for (const QString& line : lines) {
        out += line;
        out += QLatin1String("\r\n");
    }
    return out;
}

}  // namespace platform
