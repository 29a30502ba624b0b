#include "core/FileEncoding.h"

#include "core/AdvFunctions.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

#include <cstdint>
#include <cstring>
#include <exception>

namespace core {

namespace {
const QString kModule = QStringLiteral("mdl_FileEncoding");
}

QString GetFileEncoding(const QString& path) {
    try {
        if (!platform::FileExists(path))
            throw platform::ComError(53, QStringLiteral("File not found"), path);
        const QByteArray head = platform::ReadFileHead(path, 2);
        if (head.size() < 2) return QStringLiteral("ascii");
        const auto b0 = static_cast<unsigned char>(head[0]);
        const auto b1 = static_cast<unsigned char>(head[1]);
        if (b0 == 0xFF && b1 == 0xFE) return QStringLiteral("unicode");
        if (b0 == 0xFE && b1 == 0xFF) return QStringLiteral("unicodeFEFF");
        if (b0 == 0xEF && b1 == 0xBB) return QStringLiteral("utf-8");
        return QStringLiteral("ascii");
    } catch (const std::exception& e) {
        ReportError(e, kModule, QStringLiteral("GetFileEncoding"), 20,
                    ErrorBox::CriticalSystemModal);
    }
    return QString();
}

namespace {

// An ANSI code page whose ASCII bytes are ASCII, whose other bytes the converter knows and
// in which every byte is one character: a file read in it can be decoded piece by piece, and
// its lines measured in bytes. A machine set to UTF-8 reads two bytes as one character.
bool ansiDecodesInPieces() {
    if (!platform::TextCodec::keepsAscii(platform::TextCodec::ansiCharset())) return false;
    try {
        return platform::TextCodec::decodeAnsi(QByteArrayLiteral("\xC3\xA4")).size() == 2;
    } catch (const std::exception&) {
        return false;  // the whole read raises, as it did
    }
}

// ReadFile, and with `keepBytes` ReadFileAsciiSafe.
std::optional<std::variant<QString, AsciiSafeBytes>> readFile(const QString& path,
                                                              const QString& charsetWithoutMark,
                                                              bool* failed, bool keepBytes) {
    if (failed) *failed = false;
    if (path.isEmpty()) return std::nullopt;
    int line = 10;
    try {
        const QString charset = GetFileEncoding(path);
        line = 20;
        const bool ascii = charset == QLatin1String("ascii");
        if (keepBytes && ascii && charsetWithoutMark.isEmpty() && ansiDecodesInPieces())
            return AsciiSafeBytes{platform::ReadAllBytes(path), 0, false};
        if (ascii && charsetWithoutMark.isEmpty() &&
            platform::TextCodec::keepsAscii(platform::TextCodec::ansiCharset())) {
            // A large ASCII file (a K-field file of megabytes) is widened as it is read.
            std::variant<QString, QByteArray> read = platform::ReadAllAscii(path);
            line = 30;
            if (QString* text = std::get_if<QString>(&read)) return std::move(*text);
            return platform::TextCodec::decodeAnsi(std::get<QByteArray>(read));
        }
        QByteArray bytes = platform::ReadAllBytes(path);
        line = 30;
        if (ascii)
            return charsetWithoutMark.isEmpty()
                       ? platform::TextCodec::decodeAnsi(bytes)
                       : platform::TextCodec::decode(bytes, charsetWithoutMark);
        if (charset.isEmpty())
            throw platform::ComError(
                3001, QStringLiteral("Arguments are of the wrong type, are out of "
                                     "acceptable range, or are in conflict with one another."));
        if (keepBytes && charset == QLatin1String("utf-8")) {
            // Damaged bytes, and a second mark that the whole decoding drops, keep the text.
            constexpr qsizetype mark = 3;
            const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
            const bool marked =
                bytes.size() >= mark && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF;
            const bool markAgain =
                bytes.size() >= 2 * mark && at(3) == 0xEF && at(4) == 0xBB && at(5) == 0xBF;
            if (marked && !markAgain && IsPlainUtf8(bytes.constData() + mark, bytes.size() - mark))
                return AsciiSafeBytes{std::move(bytes), mark, true};
        }
        line = 40;
        return platform::TextCodec::decodeReplacing(bytes, charset);
    } catch (const std::exception& e) {
        ReportError(e, kModule, QStringLiteral("ReadFile"), line, ErrorBox::CriticalSystemModal);
    }
    if (failed) *failed = true;
    return QString();
}

}  // namespace

std::optional<QString> ReadFile(const QString& path, const QString& charsetWithoutMark,
                                bool* failed) {
    std::optional<std::variant<QString, AsciiSafeBytes>> read =
        readFile(path, charsetWithoutMark, failed, false);
    if (!read) return std::nullopt;
    return std::move(std::get<QString>(*read));
}

std::optional<std::variant<QString, AsciiSafeBytes>> ReadFileAsciiSafe(const QString& path,
                                                                       bool* failed) {
    return readFile(path, {}, failed, true);
}

bool IsPlainUtf8(const char* bytes, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* const end = p + size;
    const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (p != end) {
        // Most of a file is ASCII: eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080ULL) break;
            p += 8;
        }
        if (p == end) break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
            least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
            least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (end - p < length) return false;
        for (int k = 1; k < length; ++k) {
            if (!continuation(p[k])) return false;
            code = (code << 6) | (p[k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
            return false;
        p += length;
    }
    return true;
}

}  // namespace core
