#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {

// A byte-order mark at the start of a file.
enum class Bom { None, Utf8, Utf16LE, Utf16BE };

// Conversions between text and the bytes of files. "ANSI" is the code page in which
// the program writes its own text files: the one Windows would pick for the machine's
// locale, or the iconv charset named by the environment variable MENSARIX_ANSI_CODEPAGE.
// Conversions go through iconv.
class TextCodec {
  public:
    // The iconv name of the ANSI code page: MENSARIX_ANSI_CODEPAGE when set; else by the
    // language of LC_ALL, else LC_CTYPE, else LANG: "WINDOWS-1250" for Central European
    // languages (cs, pl, hu, sk, sl, hr, ro), "WINDOWS-1251" for Cyrillic ones, 1253 Greek,
    // 1254 Turkish, 1257 Baltic; "WINDOWS-1252" for all others and the C/POSIX locale.
    static QString ansiCharset();

    // Text to ANSI bytes. Characters the code page cannot hold become "?".
    static QByteArray encodeAnsi(const QString& text);
    // The text in ANSI when the code page holds all of it and its bytes do not begin like a
    // byte-order mark, else a UTF-8 byte-order mark and UTF-8: for the program's own files
    // that every reading decodes by their mark (settings, header-data names), so that a text
    // in another script does not read back as "?", nor a first line in bytes FF FE as UTF-16.
    static QByteArray encodeAnsiKeepingText(const QString& text);
    // The text with every character the ANSI code page cannot hold replaced by `replacement`
    // (a surrogate pair counts as one character). Names the program builds for files that
    // another file names (the run file) use it, so that both always agree.
    static QString ansiHoldable(const QString& text, QChar replacement = QLatin1Char('_'));
    // ANSI bytes to text. Never fails: a byte the code page leaves undefined becomes
    // the character with that code (as Windows does for 0x81, 0x8D, 0x8F, 0x90, 0x9D);
    // encoding turns that character back into the same byte.
    static QString decodeAnsi(const QByteArray& bytes);
    // Whether bytes 0x00-0x7F read as the ASCII characters in the charset (iconv name).
    static bool keepsAscii(const QString& charset);
    // Widens `size` bytes to UTF-16 at `out` when every byte is ASCII; false when one is not
    // (`out` then holds a part of them).
    static bool widenAscii(const char* in, qsizetype size, char16_t* out);

    // Text to bytes in the named charset: an iconv name, or one of the stream charset
    // names "unicode" (UTF-16LE), "unicodeFEFF" (UTF-16BE), "utf-8", "ascii" (= ANSI).
    // No byte-order mark is written. Throws ComError 5 for an unknown charset.
    static QByteArray encode(const QString& text, const QString& charset);
    // Bytes in the named charset to text; a leading byte-order mark of that charset is
    // dropped. Throws ComError 5 for an unknown charset, and for bytes that are not
    // valid in a Unicode charset.
    static QString decode(const QByteArray& bytes, const QString& charset);

    // As decode, but bytes that are not valid in a Unicode charset (a broken UTF-8
    // sequence, a UTF-16 text of odd length) become replacement characters and are
    // reported to the decode-warning handler instead of raising. Still raises for an
    // unknown charset.
    static QString decodeReplacing(const QByteArray& bytes, const QString& charset);

    // Receives one line for each text that decodeReplacing had to repair (the program
    // writes it to its error log). Without a handler the repair is silent.
    using DecodeWarning = std::function<void(const QString& message)>;
    static void setDecodeWarning(DecodeWarning handler);

    // The complete byte-order mark at the start of the bytes, if any.
    static Bom detectBom(const QByteArray& bytes);
    // Number of bytes of a byte-order mark.
    static int bomLength(Bom bom);
    // Text of a file as read without a named charset: decoded by its byte-order mark
    // (which is never part of the result), else as ANSI. Never raises for damaged bytes:
    // they are read as by decodeReplacing.
    static QString decodeByBom(const QByteArray& bytes);
    // The text of bytes without a byte-order mark that go beyond ASCII and are valid UTF-8
    // (an editor's or a spreadsheet's UTF-8 without a mark), else nothing. Text in a
    // single-byte code page is hardly ever valid UTF-8 as well.
    static std::optional<QString> decodeUnmarkedUtf8(const QByteArray& bytes);
    // The bytes of a byte-order mark (none for Bom::None).
    static QByteArray bomBytes(Bom bom);
    // Text to bytes in the encoding the mark names, the mark not included; ANSI without a
    // mark. For a file written back, or appended to, in the encoding it came in.
    static QByteArray encodeByBom(const QString& text, Bom bom);
};

// Splits file text into lines at CR LF, a lone LF or a lone CR. A last line without a
// line end is kept; the empty piece after a final line end is not a line.
QStringList splitLines(const QString& text);

// Joins lines, each followed by CR LF (the form of the program's own text files).
QString joinLinesCrLf(const QStringList& lines);

}  // namespace platform
