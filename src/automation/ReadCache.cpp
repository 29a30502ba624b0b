#include "automation/ReadCache.h"

#include <QHash>
#include <bit>

namespace automation {

namespace {

size_t hashOf(const Variant& v) {
    switch (v.kind()) {
        case VariantKind::Empty:
            return 0x9e37;
        case VariantKind::Bool:
            return v.toBool() ? 3 : 5;
        case VariantKind::Int16:
        case VariantKind::Int32:
            return std::hash<std::int32_t>{}(v.toInt32()) * 7 + static_cast<size_t>(v.kind());
        case VariantKind::Double:
            return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(v.toDouble()));
        case VariantKind::Text:
            return qHash(v.toText());
        case VariantKind::Object:
            return qHash(v.objectRef()->path) + 11;
    }
    return 0;
}

// Same kind and value; objects by path, wherever they were bound.
bool sameValue(const Variant& a, const Variant& b) {
    if (a.kind() != b.kind()) return false;
    if (a.kind() == VariantKind::Object) return a.objectRef()->path == b.objectRef()->path;
    return a == b;
}

}  // namespace

ReadCache::Key ReadCache::keyOf(const MemberCall& call) {
    return Key{call.path, call.name.isEmpty() ? call.id : 0, call.name.toLower(), call.kind,
               call.args};
}

size_t ReadCache::KeyHash::operator()(const Key& k) const {
    size_t h = qHash(k.path);
    h = h * 31 + static_cast<size_t>(k.id);
    h = h * 31 + qHash(k.name);
    h = h * 31 + static_cast<size_t>(k.kind);
    for (const Variant& v : k.args) h = h * 31 + hashOf(v);
    return h;
}

bool ReadCache::KeyEqual::operator()(const Key& a, const Key& b) const {
    if (a.id != b.id || a.kind != b.kind || a.path != b.path || a.name != b.name ||
        a.args.size() != b.args.size())
        return false;
    for (qsizetype i = 0; i < a.args.size(); ++i)
        if (!sameValue(a.args.at(i), b.args.at(i))) return false;
    return true;
}

std::optional<MemberAnswer> ReadCache::find(const MemberCall& call) const {
    if (answers_.empty() && defaults_.empty()) return std::nullopt;
    auto it = answers_.find(keyOf(call));
    if (it != answers_.end()) return it->second;
    if (defaults_.empty() || !covered_.contains(call.path)) return std::nullopt;
    QString kinds;
    for (const DefaultAnswer& d : defaults_) {
        if (d.path != call.path || d.kind != call.kind ||
            d.id != (call.name.isEmpty() ? call.id : 0) ||
            d.name.compare(call.name, Qt::CaseInsensitive) != 0)
            continue;
        if (kinds.isNull()) kinds = argumentKinds(call.args);
        if (d.argKinds != kinds) continue;
        MemberAnswer a;
        a.status = MemberAnswer::Status::Answered;
        a.result = d.result;
        return a;
    }
    return std::nullopt;
}

QString argumentKinds(const VariantList& args) {
    QString kinds(args.size(), QLatin1Char('?'));
    for (qsizetype i = 0; i < args.size(); ++i) {
        switch (args.at(i).kind()) {
            case VariantKind::Bool:
                kinds[i] = QLatin1Char('b');
                break;
            case VariantKind::Int16:
                kinds[i] = QLatin1Char('n');
                break;
            case VariantKind::Int32:
                kinds[i] = QLatin1Char('i');
                break;
            case VariantKind::Double:
                kinds[i] = QLatin1Char('d');
                break;
            case VariantKind::Text:
                kinds[i] = QLatin1Char('s');
                break;
            case VariantKind::Empty:
            case VariantKind::Object:
                break;
        }
    }
    return kinds;
}

void ReadCache::store(const MemberCall& call, const MemberAnswer& answer) {
    if (answer.status == MemberAnswer::Status::Refused) return;
    answers_.insert_or_assign(keyOf(call), answer);
}

void ReadCache::storeSnapshot(BatchReply& reply) {
    for (const QString& path : reply.snapshotObjects) covered_.insert(path);
    for (SnapshotEntry& e : reply.snapshot) {
        if (e.answer.status == MemberAnswer::Status::Refused) continue;
        answers_.insert_or_assign(keyOf(e.call), std::move(e.answer));
    }
    defaults_.insert(defaults_.end(), reply.defaults.begin(), reply.defaults.end());
}

void ReadCache::clear() {
    answers_.clear();
    covered_.clear();
    defaults_.clear();
}

}  // namespace automation
