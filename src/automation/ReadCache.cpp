#include "automation/ReadCache.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <iterator>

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

// Object paths differ at their end ("/pp1/cmd7", "/pp1/cmd7/dim"): their length and last
// code units.
size_t pathHash(const QString& p) {
    const qsizetype length = p.size();
    size_t h = 0xcbf29ce484222325u ^ static_cast<size_t>(length);
    const QChar* path = p.constData();
    for (qsizetype i = std::max<qsizetype>(0, length - 8); i < length; ++i)
        h = (h ^ path[i].unicode()) * 0x100000001b3u;
    return h;
}

size_t hashOf(const MemberCall& c) { return memberHash(c, pathHash(c.path)); }

bool sameCall(const MemberCall& a, const MemberCall& b) {
    if (a.kind != b.kind || a.name.isEmpty() != b.name.isEmpty() ||
        (a.name.isEmpty() && a.id != b.id) || a.args.size() != b.args.size() || a.path != b.path ||
        (!a.name.isEmpty() && a.name.compare(b.name, Qt::CaseInsensitive) != 0))
        return false;
    for (qsizetype i = 0; i < a.args.size(); ++i)
        if (!sameValue(a.args.at(i), b.args.at(i))) return false;
    return true;
}

}  // namespace

// A call by name answers alike whatever the name's letter case; by id, the name is empty.
// Member names are short and mostly ASCII: a plain FNV hash of their code units, letters
// folded.
size_t memberHash(const MemberCall& c, size_t h) {
    if (c.name.isEmpty()) {
        h = h * 31 + static_cast<size_t>(c.id);
    } else {
        for (QChar ch : c.name) {
            const char16_t u = ch.unicode();
            h = (h ^
                 (u < 128 ? (u >= 'A' && u <= 'Z' ? u + 32 : u) : ch.toCaseFolded().unicode())) *
                0x100000001b3u;
        }
    }
    h = h * 31 + static_cast<size_t>(c.kind);
    for (const Variant& v : c.args) h = h * 31 + hashOf(v);
    return h;
}

bool ReadCache::covers(const QString& path) const {
    return std::find(covered_.begin(), covered_.end(), path) != covered_.end();
}

const MemberAnswer* ReadCache::find(const MemberCall& call) const {
    if (count_ == 0 && defaults_.empty()) return nullptr;
    if (count_ > 0) {
        const size_t h = hashOf(call);
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask; taken(slots_[i]); i = (i + 1) & mask)
            if (slots_[i].hash == h && sameCall(slots_[i].entry->call, call))
                return &slots_[i].entry->answer;
    }
    if (defaults_.empty() || !covers(call.path)) return nullptr;
    QString kinds;
    for (const DefaultAnswer& d : defaults_) {
        if (d.path != call.path || d.kind != call.kind ||
            d.id != (call.name.isEmpty() ? call.id : 0) ||
            d.name.compare(call.name, Qt::CaseInsensitive) != 0)
            continue;
        if (kinds.isNull()) kinds = argumentKinds(call.args);
        if (d.argKinds != kinds) continue;
        // Named fields only (the first argument is a 32-bit integer when the kinds matched).
        if (!d.fields.isEmpty() && !d.fields.contains(call.args.front().toInt32())) continue;
        byDefault_ = MemberAnswer();
        byDefault_.status = MemberAnswer::Status::Answered;
        byDefault_.result = d.result;
        return &byDefault_;
    }
    return nullptr;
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

void ReadCache::grow() {
    std::vector<Slot> old(slots_.size() < 64 ? 128 : slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (!taken(s)) continue;
        size_t i = s.hash & mask;
        while (taken(slots_[i])) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

// A later answer to the same call replaces the earlier one.
void ReadCache::insert(const SnapshotEntry& entry, size_t h) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    for (; taken(slots_[i]); i = (i + 1) & mask) {
        if (slots_[i].hash == h && sameCall(slots_[i].entry->call, entry.call)) {
            slots_[i].entry = &entry;
            return;
        }
    }
    slots_[i] = Slot{h, &entry, generation_};
    ++count_;
}

void ReadCache::store(const MemberCall& call, const MemberAnswer& answer) {
    if (answer.status == MemberAnswer::Status::Refused) return;
    const SnapshotEntry& e = single_.emplace_back(SnapshotEntry{call, answer});
    insert(e, hashOf(e.call));
}

void ReadCache::storeSnapshot(BatchReply& reply) {
    for (const QString& path : reply.snapshotObjects)
        if (!covers(path)) covered_.push_back(path);
    // The entries stay where the reply holds them: moving the vector keeps them in place.
    std::vector<SnapshotEntry>& kept = snapshots_.emplace_back(std::move(reply.snapshot));
    // The entries come object by object, each object's path shared: its part of the hash
    // is worked out once.
    const QChar* path = nullptr;
    size_t seed = 0;
    for (const SnapshotEntry& e : kept) {
        if (e.answer.status == MemberAnswer::Status::Refused) continue;
        if (e.call.path.constData() != path) {
            path = e.call.path.constData();
            seed = pathHash(e.call.path);
        }
        insert(e, memberHash(e.call, seed));
    }
    defaults_.insert(defaults_.end(), std::make_move_iterator(reply.defaults.begin()),
                     std::make_move_iterator(reply.defaults.end()));
}

void ReadCache::clear() {
    if (count_ > 0 && ++generation_ == 0) {
        // After four billion generations an old slot could look taken again.
        std::fill(slots_.begin(), slots_.end(), Slot{});
        generation_ = 1;
    }
    count_ = 0;
    snapshots_.clear();
    single_.clear();
    covered_.clear();
    defaults_.clear();
}

}  // namespace automation
