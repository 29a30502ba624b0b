#include "platform/Registry.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>

#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeErrors.h"

namespace platform {

namespace {

const char* const kHeader = "; Mensarix registry hive ";

// Names compare without letter case, one code point at a time as QString::compare does:
// the folded name is the key of the lookups.
QString folded(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.unicode() < 0x80) {
            out += c.toLower();
        } else if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, name[i + 1]));
            out += QChar(QChar::highSurrogate(f));
            out += QChar(QChar::lowSurrogate(f));
            ++i;
        } else {
            out += QChar(static_cast<char16_t>(QChar::toCaseFolded(c.unicode())));
        }
    }
    return out;
}

struct Entry {
    QString name;
    RegValue value;
    bool live = true;  // a deleted value keeps its place until the key is compacted
};

// The values of a key in the order of their first write, found by folded name. A deleted
// value is only marked, so that deleting many values of a large key stays linear.
struct Key {
    QString name;  // path below the root, "" for the root key itself
    QList<Entry> values;
    QHash<QString, qsizetype> index;  // folded value name -> position in values
    qsizetype deleted = 0;

    const RegValue* find(const QString& valueName) const {
        const auto it = index.constFind(folded(valueName));
        return it == index.constEnd() ? nullptr : &values[*it].value;
    }
    bool contains(const QString& valueName) const { return index.contains(folded(valueName)); }
    // Sets a value; a new one goes to the end with the given spelling.
    void set(const QString& valueName, const RegValue& value) {
        const QString f = folded(valueName);
        const auto it = index.constFind(f);
        if (it != index.constEnd()) {
            values[*it].value = value;
            return;
        }
        index.insert(f, values.size());
        values.append(Entry{valueName, value});
    }
    void remove(const QString& valueName) {
        const qsizetype at = index.take(folded(valueName));
        values[at].live = false;
        values[at].value = RegValue();
        if (++deleted > 16 && deleted * 2 > values.size()) compact();
    }
    void compact() {
        QList<Entry> kept;
        kept.reserve(values.size() - deleted);
        index.clear();
        for (Entry& e : values)
            if (e.live) {
                index.insert(folded(e.name), kept.size());
                kept.append(std::move(e));
            }
        values = std::move(kept);
        deleted = 0;
    }
    QStringList names() const {
        QStringList out;
        out.reserve(index.size());
        for (const Entry& e : values)
            if (e.live) out << e.name;
        return out;
    }
};

struct Hive {
    QList<Key> keys;
    QHash<QString, qsizetype> index;  // folded key name -> position in keys
    bool sorted = false;              // keys known to be in the order the file keeps them

    qsizetype find(const QString& keyName) const { return index.value(folded(keyName), -1); }
    // Creates the key and every key above it; returns its index.
    qsizetype create(const QString& keyName) {
        qsizetype idx = find(keyName);
        if (idx >= 0) return idx;
        if (!keyName.isEmpty()) {
            const qsizetype slash = keyName.lastIndexOf(QLatin1Char('\\'));
            create(slash < 0 ? QString() : keyName.left(slash));
        }
        index.insert(folded(keyName), keys.size());
        keys.append(Key{keyName, {}, {}, 0});
        sorted = false;
        return keys.size() - 1;
    }
    void removeKey(qsizetype k) {
        keys.removeAt(k);
        reindex();
    }
    void reindex() {
        index.clear();
        for (qsizetype i = 0; i < keys.size(); ++i) index.insert(folded(keys[i].name), i);
    }
    bool hasSubKeys(const QString& keyName) const {
        const QString prefix = keyName.isEmpty() ? QString() : keyName + QLatin1Char('\\');
        for (const Key& k : keys)
            if (!k.name.isEmpty() && k.name.size() > prefix.size() &&
                k.name.startsWith(prefix, Qt::CaseInsensitive))
                return true;
        return false;
    }
};

// A full path split into its parts.
struct RegPath {
    QString root;       // canonical root name, e.g. "HKEY_CURRENT_USER"
    QString key;        // key path below the root
    QString valueName;  // "" for the default value
};

QString canonicalRoot(const QString& r) {
    static const std::pair<const char*, const char*> roots[] = {
        {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
        {"HKCU", "HKEY_CURRENT_USER"},
        {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
        {"HKLM", "HKEY_LOCAL_MACHINE"},
        {"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT"},
        {"HKCR", "HKEY_CLASSES_ROOT"},
        {"HKEY_USERS", "HKEY_USERS"},
        {"HKEY_CURRENT_CONFIG", "HKEY_CURRENT_CONFIG"},
    };
    for (const auto& [alias, name] : roots)
        if (r.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0) return QLatin1String(name);
    return QString();
}

ComError badRoot(const QString& path) {
    return ComError(err::RegistryBadRoot,
                    QStringLiteral("Invalid root in registry key \"%1\".").arg(path));
}

ComError notFoundForReading(const QString& path) {
    return ComError(err::RegistryNotFound,
                    QStringLiteral("Unable to open registry key \"%1\" for reading.").arg(path));
}

ComError notFoundForRemoving(const QString& path) {
    return ComError(err::RegistryNotFound,
                    QStringLiteral("Unable to remove registry key \"%1\".").arg(path));
}

// Splits "ROOT\a\b\value" (or "ROOT\a\b\" for the default value). With keyOnly the whole
// path names a key.
RegPath parsePath(const QString& path, bool keyOnly = false) {
    QStringList parts = path.split(QLatin1Char('\\'));
    RegPath p;
    p.root = canonicalRoot(parts.value(0).trimmed());
    if (p.root.isEmpty()) throw badRoot(path);
    parts.removeFirst();
    if (!keyOnly) {
        p.valueName = parts.isEmpty() ? QString() : parts.takeLast();
    }
    parts.removeAll(QString());
    p.key = parts.join(QLatin1Char('\\'));
    return p;
}

QString escape(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '"':
                out += QLatin1String("\\\"");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Reads a quoted string starting at pos; returns it and moves pos past the closing quote.
std::optional<QString> unescape(const QString& s, qsizetype& pos) {
    if (pos >= s.size() || s[pos] != QLatin1Char('"')) return std::nullopt;
    QString out;
    for (qsizetype i = pos + 1; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return out;
        }
        if (c == QLatin1Char('\\')) {
            if (++i >= s.size()) return std::nullopt;
            switch (s[i].unicode()) {
                case 'n':
                    out += QLatin1Char('\n');
                    break;
                case 'r':
                    out += QLatin1Char('\r');
                    break;
                case 't':
                    out += QLatin1Char('\t');
                    break;
                case '\\':
                case '"':
                    out += s[i];
                    break;
                default:
                    return std::nullopt;
            }
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

QString hiveFile(const QString& folder, const QString& root) {
    return folder + QLatin1Char('/') + root + QLatin1String(".reg");
}

ComError damaged(const QString& file, int line) {
    return ComError(err::PathFileAccessError,
                    QStringLiteral("The registry file \"%1\" is damaged (line %2).")
                        .arg(file, QString::number(line)));
}

std::optional<RegValue> parseData(const QString& data) {
    RegValue v;
    if (data.startsWith(QLatin1Char('"'))) {
        qsizetype pos = 0;
        auto s = unescape(data, pos);
        if (!s || pos != data.size()) return std::nullopt;
        v.type = RegValue::Type::String;
        v.text = *s;
        return v;
    }
    if (data.startsWith(QLatin1String("expand:"))) {
        qsizetype pos = 7;
        auto s = unescape(data, pos);
        if (!s || pos != data.size()) return std::nullopt;
        v.type = RegValue::Type::ExpandString;
        v.text = *s;
        return v;
    }
    if (data.startsWith(QLatin1String("dword:"))) {
        bool ok = false;
        const QString hex = data.mid(6);
        v.dword = hex.toUInt(&ok, 16);
        if (!ok || hex.size() != 8) return std::nullopt;
        v.type = RegValue::Type::DWord;
        return v;
    }
    if (data.startsWith(QLatin1String("hex:"))) {
        v.type = RegValue::Type::Binary;
        const QString body = data.mid(4);
        if (body.isEmpty()) return v;
        for (const QString& b : body.split(QLatin1Char(','))) {
            bool ok = false;
            const uint byte = b.toUInt(&ok, 16);
            if (!ok || b.size() != 2) return std::nullopt;
            v.binary.append(static_cast<char>(byte));
        }
        return v;
    }
    return std::nullopt;
}

QString formatData(const RegValue& v) {
    switch (v.type) {
        case RegValue::Type::String:
            return escape(v.text);
        case RegValue::Type::ExpandString:
            return QLatin1String("expand:") + escape(v.text);
        case RegValue::Type::DWord:
            return QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'));
        case RegValue::Type::Binary: {
            QStringList bytes;
            for (char c : v.binary)
                bytes << QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16,
                                                  QLatin1Char('0'));
            return QLatin1String("hex:") + bytes.join(QLatin1Char(','));
        }
    }
    return QString();
}

Hive parseHive(const QString& file, const QByteArray& bytes) {
    Hive hive;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    qsizetype current = -1;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        const int lineNo = static_cast<int>(n + 1);
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) throw damaged(file, lineNo);
            current = hive.create(line.mid(1, line.size() - 2));
            continue;
        }
        if (current < 0) throw damaged(file, lineNo);
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1String("@="))) {
            pos = 1;
        } else {
            auto quoted = unescape(line, pos);
            if (!quoted || pos >= line.size() || line[pos] != QLatin1Char('='))
                throw damaged(file, lineNo);
            name = *quoted;
        }
        auto value = parseData(line.mid(pos + 1));
        if (!value) throw damaged(file, lineNo);
        hive.keys[current].set(name, *value);
    }
    return hive;
}

void sortKeys(Hive& hive) {
    if (hive.sorted) return;
    std::sort(hive.keys.begin(), hive.keys.end(), [](const Key& a, const Key& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    hive.reindex();
    hive.sorted = true;
}

QByteArray hiveText(const QString& root, const Hive& hive) {
    QString text = QLatin1String(kHeader) + root + QLatin1Char('\n');
    for (const Key& key : hive.keys) {
        text += QLatin1String("\n[") + key.name + QLatin1String("]\n");
        for (const Entry& e : key.values) {
            if (!e.live) continue;
            text += e.name.isEmpty() ? QStringLiteral("@") : escape(e.name);
            text += QLatin1Char('=') + formatData(e.value) + QLatin1Char('\n');
        }
    }
    return text.toUtf8();
}

// What stat tells of a hive file. Any change of the file's bytes gives it a new change time
// (ctime), which no one can set back.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0;  // ns
    qint64 changed = 0;   // ns

    bool operator==(const FileStamp&) const = default;
};

qint64 nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

FileStamp stampOf(const QString& file) {
    struct stat st {};
    FileStamp stamp;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = nanoseconds(st.st_mtim);
    stamp.changed = nanoseconds(st.st_ctim);
    return stamp;
}

// A file's times have the resolution of its file system (up to two seconds) and lag the
// clock a little: a stamp whose change time is closer to the clock than this could still be
// taken by a later change, so such a file is compared byte for byte.
constexpr qint64 kStampSettleNs = 2'500'000'000;

// The parsed hives, by hive file. Parsing a hive of some thousand values costs far more
// than reading its bytes, so a hive is parsed again only when its file no longer holds the
// bytes it was parsed from (another Registry, process or editor changed it); and a file
// whose stamp is settled and unchanged is not even read again. While a batch lives, a hive
// is checked against its file once, at its first use in the batch, and its changes are held
// until the outermost batch ends.
struct CachedHive {
    QString root;
    Hive hive;
    QByteArray onDisk;      // the file's bytes as read or last written
    FileStamp stamp;        // taken before onDisk was read
    bool settled = false;   // the stamp alone tells whether the file still holds onDisk
    quint64 checkedIn = 0;  // the batch in which the file was last compared; 0 outside one
    bool changed = false;   // changes held by a batch, not yet in the file
};
struct Store {
    std::mutex mutex;
    int depth = 0;
    quint64 batch = 0;  // the current outermost batch
    std::map<QString, CachedHive> hives;
};

Store& store() {
    static Store s;
    return s;
}

// The hive of a root, as the file holds it or as a batch changed it. Raises 75 for a
// damaged file, which then is not kept.
CachedHive& loadHive(const QString& folder, const QString& root) {
    Store& s = store();
    const QString file = hiveFile(folder, root);
    auto it = s.hives.find(file);
    if (s.depth > 0 && it != s.hives.end() && it->second.checkedIn == s.batch) return it->second;
    const quint64 checkedIn = s.depth > 0 ? s.batch : 0;
    const FileStamp stamp = stampOf(file);
    if (it != s.hives.end() && it->second.settled && it->second.stamp == stamp) {
        it->second.checkedIn = checkedIn;
        return it->second;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = !stamp.exists || stamp.changed < nanoseconds(now) - kStampSettleNs;
    // A hive file that cannot be looked at (a registry folder the user may not search, a loop
    // of links) is no empty hive: only one that is not there (no such file or folder) is.
    if (!stamp.exists) {
        struct stat st {};
        const int failure = ::stat(QFile::encodeName(file).constData(), &st) != 0 ? errno : ENOENT;
        if (failure != ENOENT && failure != ENOTDIR)
            throw ComError(failure == EACCES ? err::PermissionDenied : err::PathFileAccessError,
                           QStringLiteral("The registry file \"%1\" cannot be read: %2")
                               .arg(file, QString::fromLocal8Bit(std::strerror(failure))));
    }
    // A folder (or anything but a file) in the file's place is no empty hive: read as one,
    // every value would be missing and every reader take its default.
    const bool isFile = FileExists(file);
    if (stamp.exists && !isFile)
        throw ComError(err::PathFileAccessError,
                       QStringLiteral("The registry file \"%1\" is not a file.").arg(file));
    const QByteArray bytes = isFile ? ReadAllBytes(file) : QByteArray();
    if (it != s.hives.end() && it->second.onDisk == bytes) {
        it->second.stamp = stamp;
        it->second.settled = settled;
        it->second.checkedIn = checkedIn;
        return it->second;
    }
    if (it != s.hives.end()) s.hives.erase(it);
    Hive hive = parseHive(file, bytes);
    return s.hives
        .insert_or_assign(file, CachedHive{root, std::move(hive), bytes, stamp, settled, checkedIn})
        .first->second;
}

// Before a change: the folder exists, and inside a batch the first change of a hive checks
// that its file can be replaced, so a hive the user may not write refuses it at once.
void prepareChange(const QString& folder, const QString& root, const CachedHive& held) {
    if (!QDir().mkpath(folder))
        throw ComError(err::PathNotFound, errorDescription(err::PathNotFound), folder);
    if (store().depth > 0 && !held.changed) CheckWriteFileAtomic(hiveFile(folder, root));
}

// Replaces a hive's file with the held hive and remembers what the file now holds.
void writeHive(const QString& file, CachedHive& held) {
    QByteArray text = hiveText(held.root, held.hive);
    WriteFileAtomic(file, text);
    held.onDisk = std::move(text);
    held.settled = false;
}

// After a change: outside a batch the file is replaced now; a failed replace leaves the
// old file, and the hive is dropped so that the next use reads that file again.
void finishChange(const QString& folder, const QString& root, CachedHive& held) {
    sortKeys(held.hive);
    if (store().depth > 0) {
        held.changed = true;
        return;
    }
    const QString file = hiveFile(folder, root);
    try {
        writeHive(file, held);
    } catch (...) {
        store().hives.erase(file);
        throw;
    }
}

// Writes the held hives that changed; throws the first failure. A hive that could not be
// written is dropped (its file still holds the old hive, which the next use reads).
void writeHeldHives() {
    Store& s = store();
    std::optional<ComError> failure;
    for (auto it = s.hives.begin(); it != s.hives.end();) {
        CachedHive& held = it->second;
        if (!held.changed) {
            ++it;
            continue;
        }
        try {
            writeHive(it->first, held);
            held.changed = false;
            ++it;
        } catch (const ComError& e) {
            if (!failure) failure = e;
            it = s.hives.erase(it);
        }
    }
    // Whatever follows in the same batch compares the files again, as a new batch does.
    ++s.batch;
    if (failure) throw *failure;
}

std::optional<qint64> wholeNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? -1 : 0;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return v.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float:
            return static_cast<qint64>(std::nearbyint(v.toDouble()));
        case QMetaType::QString: {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (ok) return static_cast<qint64>(std::nearbyint(d));
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

QString textOf(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

}  // namespace

QString RegValue::toText() const {
    switch (type) {
        case Type::String:
        case Type::ExpandString:
            return text;
        case Type::DWord:
            return QString::number(static_cast<qint32>(dword));
        case Type::Binary:
            break;
    }
    throw runtimeError(err::TypeMismatch);
}

Registry::Registry(QString folder)
    : folder_(folder.isEmpty() ? defaultFolder() : std::move(folder)) {}

QString Registry::defaultFolder() {
    const QString own = qEnvironmentVariable("KORVANE_REGISTRY_DIR");
    if (!own.isEmpty()) return own;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QLatin1String("/.config");
    return config + QLatin1String("/Korvane/registry");
}

RegValue Registry::RegRead(const QString& path) const {
    const RegPath p = parsePath(path);
    const std::lock_guard lock(store().mutex);
    const Hive& hive = loadHive(folder_, p.root).hive;
    const qsizetype k = hive.find(p.key);
    if (k < 0) throw notFoundForReading(path);
    const RegValue* value = hive.keys[k].find(p.valueName);
    if (!value) throw notFoundForReading(path);
    return *value;
}

void Registry::RegWrite(const QString& path, const QVariant& value, const QString& type) {
    RegValue data;
    const QString t = type.trimmed().toUpper();
    if (t == QLatin1String("REG_SZ") || t == QLatin1String("REG_EXPAND_SZ")) {
        data.type =
            t == QLatin1String("REG_SZ") ? RegValue::Type::String : RegValue::Type::ExpandString;
        data.text = textOf(value);
    } else if (t == QLatin1String("REG_DWORD")) {
        const auto n = wholeNumber(value);
        if (!n) throw runtimeError(err::TypeMismatch);
        data.type = RegValue::Type::DWord;
        data.dword = static_cast<quint32>(*n);
    } else if (t == QLatin1String("REG_BINARY")) {
        data.type = RegValue::Type::Binary;
        if (value.typeId() == QMetaType::QByteArray) {
            data.binary = value.toByteArray();
        } else {
            const auto n = wholeNumber(value);
            if (!n) throw runtimeError(err::TypeMismatch);
            const quint32 u = static_cast<quint32>(*n);
            for (int i = 0; i < 4; ++i)
                data.binary.append(static_cast<char>((u >> (8 * i)) & 0xFF));
        }
    } else {
        throw runtimeError(err::InvalidCall);
    }
    const RegPath p = parsePath(path);
    const std::lock_guard lock(store().mutex);
    CachedHive& held = loadHive(folder_, p.root);
    prepareChange(folder_, p.root, held);
    held.hive.keys[held.hive.create(p.key)].set(p.valueName, data);
    finishChange(folder_, p.root, held);
}

void Registry::RegDelete(const QString& path) {
    const RegPath p = parsePath(path);
    const std::lock_guard lock(store().mutex);
    CachedHive& held = loadHive(folder_, p.root);
    Hive& hive = held.hive;
    const qsizetype k = hive.find(p.key);
    if (p.valueName.isEmpty()) {
        if (k < 0 || p.key.isEmpty()) throw notFoundForRemoving(path);
        if (hive.hasSubKeys(hive.keys[k].name))
            throw ComError(-2147024891,
                           QStringLiteral("Unable to remove registry key \"%1\".").arg(path));
        prepareChange(folder_, p.root, held);
        hive.removeKey(k);
    } else {
        if (k < 0 || !hive.keys[k].contains(p.valueName)) throw notFoundForRemoving(path);
        prepareChange(folder_, p.root, held);
        hive.keys[k].remove(p.valueName);
    }
    finishChange(folder_, p.root, held);
}

QStringList Registry::valueNames(const QString& keyPath) const {
    const RegPath p = parsePath(keyPath, true);
    const std::lock_guard lock(store().mutex);
    const Hive& hive = loadHive(folder_, p.root).hive;
    const qsizetype k = hive.find(p.key);
    return k < 0 ? QStringList() : hive.keys[k].names();
}

QStringList Registry::subKeys(const QString& keyPath) const {
    const RegPath p = parsePath(keyPath, true);
    const std::lock_guard lock(store().mutex);
    const Hive& hive = loadHive(folder_, p.root).hive;
    QStringList names;
    const QString prefix = p.key.isEmpty() ? QString() : p.key + QLatin1Char('\\');
    for (const Key& k : hive.keys) {
        if (k.name.isEmpty() || k.name.size() <= prefix.size() ||
            !k.name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = k.name.mid(prefix.size());
        if (!rest.contains(QLatin1Char('\\'))) names << rest;
    }
    return names;
}

bool Registry::keyExists(const QString& keyPath) const {
    const RegPath p = parsePath(keyPath, true);
    const std::lock_guard lock(store().mutex);
    return loadHive(folder_, p.root).hive.find(p.key) >= 0;
}

RegistryBatch::RegistryBatch() {
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    // A new batch compares each hive with its file again at its first use: another
    // Registry or process may have changed the file since the last batch.
    if (s.depth++ == 0) ++s.batch;
}

RegistryBatch::~RegistryBatch() {
    try {
        commit();
    } catch (const ComError&) {
        // Reported by an explicit commit; a batch that ends by an exception drops it.
    }
    const std::lock_guard lock(store().mutex);
    --store().depth;
}

void RegistryBatch::commit() {
    const std::lock_guard lock(store().mutex);
    if (store().depth == 1) writeHeldHives();
}

}  // namespace platform
