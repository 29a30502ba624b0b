#include "platform/Registry.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeErrors.h"

namespace platform {

namespace {

const char* const kHeader = "; Mensarix registry hive ";

struct Key {
    QString name;  // path below the root, "" for the root key itself
    QList<QPair<QString, RegValue>> values;

    qsizetype findValue(const QString& valueName) const {
        for (qsizetype i = 0; i < values.size(); ++i)
            if (values[i].first.compare(valueName, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
};

struct Hive {
    QList<Key> keys;

    qsizetype find(const QString& keyName) const {
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i].name.compare(keyName, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    // Creates the key and every key above it; returns its index.
    qsizetype create(const QString& keyName) {
        qsizetype idx = find(keyName);
        if (idx >= 0) return idx;
        if (!keyName.isEmpty()) {
            const qsizetype slash = keyName.lastIndexOf(QLatin1Char('\\'));
            create(slash < 0 ? QString() : keyName.left(slash));
        }
        keys.append(Key{keyName, {}});
        return keys.size() - 1;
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

Hive readHiveFile(const QString& file) {
    Hive hive;
    if (!FileExists(file)) return hive;
    const QStringList lines = QString::fromUtf8(ReadAllBytes(file)).split(QLatin1Char('\n'));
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
        Key& key = hive.keys[current];
        const qsizetype existing = key.findValue(name);
        if (existing >= 0)
            key.values[existing].second = *value;
        else
            key.values.append({name, *value});
    }
    return hive;
}

void sortKeys(Hive& hive) {
    std::sort(hive.keys.begin(), hive.keys.end(), [](const Key& a, const Key& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

QByteArray hiveText(const QString& root, const Hive& hive) {
    QString text = QLatin1String(kHeader) + root + QLatin1Char('\n');
    for (const Key& key : hive.keys) {
        text += QLatin1String("\n[") + key.name + QLatin1String("]\n");
        for (const auto& [name, value] : key.values) {
            text += name.isEmpty() ? QStringLiteral("@") : escape(name);
            text += QLatin1Char('=') + formatData(value) + QLatin1Char('\n');
        }
    }
    return text.toUtf8();
}

// The hives of the open batches, by hive file: read once, changed in memory.
struct HeldHive {
    QString root;
    Hive hive;
    bool changed = false;
};
struct Batches {
    int depth = 0;
    std::map<QString, HeldHive> hives;
};

Batches& batches() {
    static Batches b;
    return b;
}

Hive loadHive(const QString& folder, const QString& root) {
    const QString file = hiveFile(folder, root);
    Batches& b = batches();
    if (b.depth == 0) return readHiveFile(file);
    auto held = b.hives.find(file);
    if (held == b.hives.end())
        held = b.hives.emplace(file, HeldHive{root, readHiveFile(file)}).first;
    return held->second.hive;
}

void saveHive(const QString& folder, const QString& root, Hive hive) {
    if (!QDir().mkpath(folder))
        throw ComError(err::PathNotFound, errorDescription(err::PathNotFound), folder);
    sortKeys(hive);
    const QString file = hiveFile(folder, root);
    Batches& b = batches();
    if (b.depth == 0) {
        WriteFileAtomic(file, hiveText(root, hive));
        return;
    }
    HeldHive& held = b.hives[file];
    if (!held.changed) CheckWriteFileAtomic(file);
    held.root = root;
    held.hive = std::move(hive);
    held.changed = true;
}

// Writes the held hives that changed and forgets them all; throws the first failure.
void writeHeldHives() {
    std::map<QString, HeldHive> hives;
    std::swap(hives, batches().hives);
    std::optional<ComError> failure;
    for (const auto& [file, held] : hives) {
        if (!held.changed) continue;
        try {
            WriteFileAtomic(file, hiveText(held.root, held.hive));
        } catch (const ComError& e) {
            if (!failure) failure = e;
        }
    }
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
    const Hive hive = loadHive(folder_, p.root);
    const qsizetype k = hive.find(p.key);
    if (k < 0) throw notFoundForReading(path);
    const qsizetype v = hive.keys[k].findValue(p.valueName);
    if (v < 0) throw notFoundForReading(path);
    return hive.keys[k].values[v].second;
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
    Hive hive = loadHive(folder_, p.root);
    Key& key = hive.keys[hive.create(p.key)];
    const qsizetype existing = key.findValue(p.valueName);
    if (existing >= 0)
        key.values[existing].second = data;
    else
        key.values.append({p.valueName, data});
    saveHive(folder_, p.root, std::move(hive));
}

void Registry::RegDelete(const QString& path) {
    const RegPath p = parsePath(path);
    Hive hive = loadHive(folder_, p.root);
    if (p.valueName.isEmpty()) {
        const qsizetype k = hive.find(p.key);
        if (k < 0 || p.key.isEmpty()) throw notFoundForRemoving(path);
        if (hive.hasSubKeys(hive.keys[k].name))
            throw ComError(-2147024891,
                           QStringLiteral("Unable to remove registry key \"%1\".").arg(path));
        hive.keys.removeAt(k);
    } else {
        const qsizetype k = hive.find(p.key);
        const qsizetype v = k < 0 ? -1 : hive.keys[k].findValue(p.valueName);
        if (v < 0) throw notFoundForRemoving(path);
        hive.keys[k].values.removeAt(v);
    }
    saveHive(folder_, p.root, std::move(hive));
}

QStringList Registry::valueNames(const QString& keyPath) const {
    const RegPath p = parsePath(keyPath, true);
    const Hive hive = loadHive(folder_, p.root);
    QStringList names;
    const qsizetype k = hive.find(p.key);
    if (k >= 0)
        for (const auto& value : hive.keys[k].values) names << value.first;
    return names;
}

QStringList Registry::subKeys(const QString& keyPath) const {
    const RegPath p = parsePath(keyPath, true);
    const Hive hive = loadHive(folder_, p.root);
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
    return loadHive(folder_, p.root).find(p.key) >= 0;
}

RegistryBatch::RegistryBatch() { ++batches().depth; }

RegistryBatch::~RegistryBatch() {
    try {
        commit();
    } catch (const ComError&) {
        // Reported by an explicit commit; a batch that ends by an exception drops it.
    }
    --batches().depth;
}

void RegistryBatch::commit() {
    if (batches().depth == 1) writeHeldHives();
}

}  // namespace platform
