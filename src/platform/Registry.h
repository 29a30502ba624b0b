#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {

// One registry value.
struct RegValue {
    enum class Type { String, ExpandString, DWord, Binary };
    Type type = Type::String;
    QString text;       // String, ExpandString
    quint32 dword = 0;  // DWord
    QByteArray binary;  // Binary

    // The value as the shell object hands it to a caller that reads it as text: the
    // string, or the decimal text of a DWORD. Throws ComError 13 for binary data.
    QString toText() const;
    bool operator==(const RegValue&) const = default;
};

// The registry as reached through the scripting shell object: RegRead, RegWrite and
// RegDelete on full value paths such as
//   "HKEY_CURRENT_USER\SOFTWARE\Vendor\App\Settings\CurrentUser".
// - Roots: HKEY_CURRENT_USER (HKCU), HKEY_LOCAL_MACHINE (HKLM), HKEY_CLASSES_ROOT (HKCR),
//   HKEY_USERS, HKEY_CURRENT_CONFIG. Root, key and value names ignore letter case; keys
//   and values keep the spelling of their first write.
// - A path ending in "\" addresses the key's default (unnamed) value.
// - Reading a missing key or value raises ComError -2147024894 "Unable to open registry
//   key "<path>" for reading."; an unknown root raises -2147024893.
// - RegWrite creates missing keys on the way.
// Each hive is stored in one UTF-8 text file "<hive>.reg" in the folder given to the
// constructor, by default $KORVANE_REGISTRY_DIR, else $XDG_CONFIG_HOME/Korvane/registry
// (~/.config when XDG_CONFIG_HOME is unset). Every change replaces the hive file through
// a temporary file. A damaged hive file raises ComError 75 for reads and writes and is
// never overwritten. A parsed hive is kept for the run and parsed again only when its file
// no longer holds the same bytes, so a change made by another process is always seen.
class Registry {
  public:
    explicit Registry(QString folder = QString());

    // The folder the hives are stored in.
    const QString& folder() const { return folder_; }
    // The default folder (environment, see above).
    static QString defaultFolder();

    RegValue RegRead(const QString& path) const;
    // RegRead as text (RegValue::toText).
    QString RegReadText(const QString& path) const { return RegRead(path).toText(); }

    // Writes a value. type: "REG_SZ" (default), "REG_EXPAND_SZ", "REG_DWORD",
    // "REG_BINARY"; anything else raises ComError 5.
    // REG_SZ / REG_EXPAND_SZ take the value's text: a boolean becomes "True"/"False",
    // a number its decimal text. REG_DWORD takes a number or numeric text (else error
    // 13). REG_BINARY takes a byte array, or an integer stored as four bytes.
    void RegWrite(const QString& path, const QVariant& value,
                  const QString& type = QStringLiteral("REG_SZ"));

    // Deletes a value, or a key when the path ends in "\". Raises -2147024894 when it is
    // missing, and -2147024891 for a key that still has subkeys.
    void RegDelete(const QString& path);

    // Enumeration, for callers that need to see what a key holds. keyPath names a key,
    // with or without a trailing "\". Empty lists for a missing key.
    QStringList valueNames(const QString& keyPath) const;
    QStringList subKeys(const QString& keyPath) const;
    bool keyExists(const QString& keyPath) const;

  private:
    QString folder_;
};

// While a batch lives, the registry's changes are held in memory and each changed hive
// file is written once, when the outermost batch ends: a run of reads that create missing
// values with their defaults, or the writing of all settings, costs one durable replace
// per hive instead of one per value, and each value costs the same however many the hive
// holds. Every Registry sees the held changes. A hive is compared with its file at its first
// use in a batch, so what another process wrote before the batch is kept. The first
// change of a hive checks that its file can be written, so a hive the user may not write
// refuses that change at once, as without a batch. Batches nest.
class RegistryBatch {
  public:
    RegistryBatch();
    // Writes what is held when it is the outermost batch; a failure is dropped (commit
    // reports it).
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // The outermost batch writes what is held now (an inner one leaves it to the
    // outermost). Throws ComError for a hive that cannot be written; the others are
    // written all the same.
    void commit();
};

}  // namespace platform
