#pragma once

// Reading whole text files in the character set their byte-order mark names.

#include <QString>
#include <optional>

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

}  // namespace core
