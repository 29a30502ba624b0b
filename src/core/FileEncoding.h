#pragma once

// Reading whole text files in the character set their byte-order mark names.

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace core {

// The character set named by the file's first two bytes: "unicode" (FF FE),
// "unicodeFEFF" (FE FF), "utf-8" (EF BB), "ascii" for anything else or a file of fewer
// than two bytes. A failure (no file, no access) is reported by the common rule
// (critical, system-modal) and gives "".
QString GetFileEncoding(const QString& path);

// The file's whole text, decoded in the character set GetFileEncoding names ("ascii":
// `charsetWithoutMark`, by default the ANSI code page). A byte-order mark is never part
// of the text. An empty path gives
// no value (std::nullopt). A failure (no file, no access, bytes that are invalid in the
// named character set) is reported by the common rule (critical, system-modal) and
// gives empty text; `failed`, when given, tells such a failure from an empty file.
std::optional<QString> ReadFile(const QString& path, const QString& charsetWithoutMark = {},
                                bool* failed = nullptr);

// A file's bytes in a character set whose bytes 0x00-0x7F are the ASCII characters wherever
// they stand (no byte of another character is below 0x80): a reader that looks only for ASCII
// signs finds them in the bytes and decodes only the texts it keeps.
struct AsciiSafeBytes {
    QByteArray bytes;
    qsizetype textBegin = 0;  // after the byte-order mark
    bool utf8 = false;        // UTF-8 after its mark; else the ANSI code page
};

// What ReadFile(path, {}, failed) reads, reported alike, but as bytes when the text is in such
// a character set: a file without a mark read in an ANSI code page that keeps ASCII, or a
// file whose UTF-8 mark is followed by valid UTF-8 without a second mark. Other files come as
// their text. Decoding a piece of the bytes between two ASCII signs gives the text ReadFile
// gives for it.
std::optional<std::variant<QString, AsciiSafeBytes>> ReadFileAsciiSafe(const QString& path,
                                                                       bool* failed = nullptr);

// Whether the bytes are UTF-8 that every decoder reads alike: no broken, overlong or
// surrogate sequence, nothing beyond U+10FFFF and no non-character.
bool IsPlainUtf8(const char* bytes, qsizetype size);

}  // namespace core
