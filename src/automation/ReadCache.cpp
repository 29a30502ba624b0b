#include "automation/ReadCache.h"

#include "automation/DBusWire.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <iterator>

namespace automation {

namespace {

size_t textHash(const QString& text) {
    size_t h = hashing::Basis;
    for (QChar ch : text) h = hashing::textUnit(h, ch.unicode());
    return h;
}

size_t hashOf(const Variant& v) {
    switch (v.kind()) {
        case VariantKind::Empty:
            return hashing::EmptyValue;
        case VariantKind::Bool:
            return hashing::boolValue(v.toBool());
        case VariantKind::Int16:
        case VariantKind::Int32:
            return hashing::intValue(v.toInt32(), v.kind());
        case VariantKind::Double:
            return hashing::doubleValue(std::bit_cast<std::uint64_t>(v.toDouble()));
        case VariantKind::Text:
            return textHash(v.toText());
        case VariantKind::Object:
            return textHash(v.objectRef()->path) + hashing::ObjectValue;
    }
    return 0;
}

// Same kind and value; objects by path, wherever they were bound.
bool sameValue(const Variant& a, const Variant& b) {
    if (a.kind() != b.kind()) return false;
    if (a.kind() == VariantKind::Object) return a.objectRef()->path == b.objectRef()->path;
    return a == b;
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

// Object paths differ at their end ("/pp1/cmd7", "/pp1/cmd7/dim"): their length and last
// code units.
size_t pathHash(const QString& p) {
    const qsizetype length = p.size();
    size_t h = hashing::Basis ^ static_cast<size_t>(length);
    const QChar* path = p.constData();
    for (qsizetype i = std::max<qsizetype>(0, length - 8); i < length; ++i)
        h = hashing::textUnit(h, path[i].unicode());
    return h;
}

// A call by name answers alike whatever the name's letter case; by id, the name is empty.
// Member names are short and mostly ASCII: a plain FNV hash of their code units, letters
// folded.
size_t memberHash(const MemberCall& c, size_t h) {
    if (c.name.isEmpty()) {
        h = hashing::member(h, c.id);
    } else {
        for (QChar ch : c.name) h = hashing::nameUnit(h, ch.unicode());
    }
    h = hashing::kind(h, c.kind);
    for (const Variant& v : c.args) h = hashing::argument(h, hashOf(v));
    return h;
}

bool ReadCache::covers(const QString& path) const {
    return std::find(covered_.begin(), covered_.end(), path) != covered_.end();
}

const MemberAnswer* ReadCache::find(const MemberCall& call) const {
    if (count_ == 0 && defaults_.empty() && packed_.empty()) return nullptr;
    if (count_ > 0) {
        const size_t h = hashOf(call);
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask; taken(slots_[i]); i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.hash != h || !holds(s, call)) continue;
            if (s.entry) return &s.entry->answer;
            dbus::packedAnswer(*s.packed, decoded_);
            return &decoded_;
        }
    }
    if ((defaults_.empty() && packed_.empty()) || !covers(call.path)) return nullptr;
    QString kinds;
    for (const DefaultAnswer& d : defaults_) {
        if (d.path != call.path || d.kind != call.kind ||
            d.id != (call.name.isEmpty() ? call.id : 0) ||
            d.name.compare(call.name, Qt::CaseInsensitive) != 0)
            continue;
        if (kinds.isNull()) kinds = argumentKinds(call.args);
        if (d.argKinds != kinds) continue;
        // Named fields only: the first argument, a 32-bit integer, names the field (a broken
        // reply may name fields for a member called without one).
        if (!d.fields.isEmpty() &&
            (call.args.isEmpty() || call.args.front().kind() != VariantKind::Int32 ||
             !d.fields.contains(call.args.front().toInt32())))
            continue;
        byDefault_ = MemberAnswer();
        byDefault_.status = MemberAnswer::Status::Answered;
        byDefault_.result = d.result;
        return &byDefault_;
    }
    // The packed ones (a transport's replies come all packed or all decoded).
    Variant result;
    for (const PackedSnapshot& p : packed_) {
        for (const PackedEntry& d : p.defaults) {
            if (!dbus::packedDefaultAnswers(d, call, kinds, result)) continue;
            byDefault_ = MemberAnswer();
            byDefault_.status = MemberAnswer::Status::Answered;
            byDefault_.result = std::move(result);
            return &byDefault_;
        }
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

bool ReadCache::holds(const Slot& s, const MemberCall& call) {
    return s.entry ? sameCall(s.entry->call, call) : dbus::packedEntryIs(*s.packed, call);
}

// A later answer to the same call replaces the earlier one.
ReadCache::Slot& ReadCache::slotFor(const MemberCall& call, size_t h) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    for (; taken(slots_[i]); i = (i + 1) & mask)
        if (slots_[i].hash == h && holds(slots_[i], call)) return slots_[i];
    ++count_;
    return slots_[i];
}

void ReadCache::insert(const SnapshotEntry& entry, size_t h) {
    slotFor(entry.call, h) = Slot{h, &entry, nullptr, generation_};
}

void ReadCache::insert(const PackedEntry& entry) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const size_t h = entry.hash;
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (taken(slots_[i]) && slots_[i].hash != h) i = (i + 1) & mask;
    if (taken(slots_[i])) {
        // The same hash: decoded to compare (rare; a snapshot lists each call once).
        slotFor(dbus::packedCall(entry), h) = Slot{h, nullptr, &entry, generation_};
        return;
    }
    slots_[i] = Slot{h, nullptr, &entry, generation_};
    ++count_;
}

void ReadCache::store(const MemberCall& call, const MemberAnswer& answer) {
    if (answer.status == MemberAnswer::Status::Refused) return;
    const SnapshotEntry& e = single_.emplace_back(SnapshotEntry{call, answer});
    insert(e, hashOf(e.call));
}

void ReadCache::storeSnapshot(BatchReply& reply, PackedSnapshot& packed) {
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
    if (!packed.entries.empty() || !packed.defaults.empty()) {
        // The entries stay where the reply's bytes hold them: moving keeps them in place.
        for (const PackedEntry& e : packed_.emplace_back(std::move(packed)).entries) insert(e);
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
    packed_.clear();
    single_.clear();
    covered_.clear();
    defaults_.clear();
}

}  // namespace automation
