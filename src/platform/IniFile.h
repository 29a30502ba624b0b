#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/TextCodec.h"

namespace platform {

// Whether a value written with blanks at an end reads back with them. Reading drops them,
// which the program's readers of most keys expect; a key whose blanks are part of its value
// (the ASCII separator " ; ") is written in quotes, which that reading removes again.
enum class KeepBlanks { No, Yes };

// An INI file read and written with the private-profile semantics the settings store
// relies on:
// - section and key names are compared without regard to letter case, and surrounding
//   blanks are ignored; the first matching section and the first matching key win;
// - a value is the text after the first "=", without surrounding blanks and without one
//   pair of enclosing quotes ("..." or '...'); it is returned whole, however long;
// - a missing file, section or key gives the caller's default, while a key that is
//   present with an empty value gives "";
// - lines starting with ";" and lines without "=" are no keys;
// - a write creates the file and the section when missing, replaces an existing key's
//   line in place, adds a new key after the last line of its section, and keeps every
//   other line as it was; writing no value (std::nullopt) deletes the key; a value of
//   blanks only or in quotes of its own is written in quotes (iniValueText), one with a
//   line break is refused (ComError 5);
// - the file is in the ANSI code page (TextCodec) with CR LF line ends; it is read in
//   any line-end form and with a byte-order mark, and written back with CR LF in the
//   encoding of its mark, else in ANSI, else (text the code page cannot hold) in UTF-8
//   with a mark;
// - every write replaces the whole file through a temporary file, so a failed write
//   leaves the previous file untouched.
// Every call reads the file afresh: another process or an editor may change it.
class IniFile {
  public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    // The key's value, or defaultValue when the file, the section or the key is missing
    // (or the file cannot be read).
    QString read(const QString& section, const QString& key,
                 const QString& defaultValue = QString()) const;
    // The key's value, or std::nullopt when the file, the section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // Names of the keys of the first matching section, in file order, as spelled there;
    // empty when the file or the section is missing.
    QStringList keys(const QString& section) const;
    // Names of all sections in file order (each once).
    QStringList sections() const;

    // Writes the key; std::nullopt deletes it (nothing happens when it is missing).
    // Throws ComError when the file cannot be written (70 refused, 76 folder missing ...).
    void write(const QString& section, const QString& key, const std::optional<QString>& value,
               KeepBlanks keep = KeepBlanks::No);
    void deleteKey(const QString& section, const QString& key) {
        write(section, key, std::nullopt);
    }
    // Removes the section's header and all its lines; nothing happens when it is missing.
    void deleteSection(const QString& section);

  private:
    QString path_;
};

// While a cache lives, IniFile reads keep each file as read and parsed the first time,
// instead of reading and parsing it afresh at every call: for a run of many reads of one
// file (the settings read-all). Every write through IniFile or IniEdit drops the file's copy.
// Caches nest.
class IniReadCache {
  public:
    IniReadCache();
    ~IniReadCache();
    IniReadCache(const IniReadCache&) = delete;
    IniReadCache& operator=(const IniReadCache&) = delete;
};

// Many changes to one INI file made in memory and written in one replace: the file ends as
// a series of IniFile::write calls would leave it, at the cost of one durable write instead
// of one per key. The file is read when the edit starts. Sections and keys are found by name
// (not by walking the lines), so thousands of keys cost no more than their number.
class IniEdit {
  public:
    // Reads the file; a missing one starts empty. Throws ComError when it cannot be read.
    explicit IniEdit(QString path);
    ~IniEdit();
    IniEdit(const IniEdit&) = delete;
    IniEdit& operator=(const IniEdit&) = delete;

    // As IniFile::write and IniFile::keys, on the lines held.
    void write(const QString& section, const QString& key, const std::optional<QString>& value,
               KeepBlanks keep = KeepBlanks::No);
    QStringList keys(const QString& section) const;
    // Removes every key line of the section whose name, as spelled there, the test accepts.
    void removeKeysIf(const QString& section, const std::function<bool(const QString&)>& test);

    // Replaces the file with the lines held, when a write changed it (or would have
    // rewritten it). Throws ComError when the file cannot be written; the file is then as
    // it was.
    void save();

  private:
    struct Lines;
    QString path_;
    std::unique_ptr<Lines> lines_;
    Bom bom_ = Bom::None;  // the file's byte-order mark: it is written back in its encoding
    bool changed_ = false;
};

}  // namespace platform
