#include "automation/DBusWire.h"
#include "automation/Unpacker.h"

// The entries of a reply's snapshot kept packed: indexed when the reply arrives, read when a
// read finds them. Apart from the bus code, so that neither changes how the other compiles.
namespace automation::dbus {

namespace packing {

const char* packEntries(const char* from, const char* end, const QString& path,
                        PackedSnapshot& packed) {
    Unpacker u(from, static_cast<size_t>(end - from));
    const size_t seed = pathHash(path);
    const size_t properties = u.count();
    for (size_t i = 0; i < properties; ++i) {
        PackedEntry& e = packed.entries.emplace_back();
        e.at = u.position();
        e.end = end;
        e.path = &path;
        e.plain = true;
        e.hash = hashing::kind(hashing::member(seed, u.i32()), InvokeKind::Get);
        u.skipValue();
    }
    const size_t entries = u.count();
    for (size_t i = 0; i < entries; ++i) {
        const char* at = u.position();
        const std::int32_t id = u.i32();
        const QByteArrayView name = u.bytes();
        size_t h = seed;
        if (name.isEmpty()) {
            h = hashing::member(h, id);
        } else if (Unpacker::ascii(name)) {
            for (char c : name) h = hashing::nameUnit(h, static_cast<char16_t>(c));
        } else {
            for (QChar ch : QString::fromUtf8(name)) h = hashing::nameUnit(h, ch.unicode());
        }
        h = hashing::kind(h, static_cast<InvokeKind>(u.i32()));
        for (size_t n = u.count(); n > 0; --n) h = hashing::argument(h, u.valueHash());
        // A refused entry is none to keep (an unknown status reads as refused).
        if (u.skipAnswer() >= static_cast<std::uint8_t>(MemberAnswer::Status::Refused)) continue;
        packed.entries.push_back(PackedEntry{at, end, &path, h, false});
    }
    const size_t defaults = u.count();
    for (size_t i = 0; i < defaults; ++i) {
        packed.defaults.push_back(PackedEntry{u.position(), end, &path, 0, false});
        u.i32();
        u.bytes();
        u.i32();
        u.bytes();
        u.skipValue();
        u.skipInt32s(u.count());
    }
    return u.position();
}

}  // namespace packing

using packing::PackedKind;
using packing::Unpacker;

bool packedEntryIs(const PackedEntry& e, const MemberCall& call) {
    Unpacker u(e.at, static_cast<size_t>(e.end - e.at));
    if (e.plain) {
        if (!call.name.isEmpty() || call.kind != InvokeKind::Get || !call.args.isEmpty() ||
            u.i32() != call.id)
            return false;
    } else {
        const std::int32_t id = u.i32();
        const QByteArrayView name = u.bytes();
        if (name.isEmpty() != call.name.isEmpty() || (name.isEmpty() && id != call.id) ||
            static_cast<InvokeKind>(u.i32()) != call.kind)
            return false;
        if (u.count() != static_cast<size_t>(call.args.size())) return false;
        if (!name.isEmpty() && !Unpacker::sameName(name, call.name)) return false;
        for (const Variant& a : call.args)
            if (!u.sameValue(a)) return false;
    }
    return *e.path == call.path;
}

MemberCall packedCall(const PackedEntry& e) {
    Unpacker u(e.at, static_cast<size_t>(e.end - e.at));
    MemberCall c;
    c.path = *e.path;
    c.id = u.i32();
    if (e.plain) {
        c.kind = InvokeKind::Get;
        return c;
    }
    c.name = u.recurring();
    c.kind = static_cast<InvokeKind>(u.i32());
    c.args = u.values();
    return c;
}

void packedAnswer(const PackedEntry& e, MemberAnswer& a) {
    Unpacker u(e.at, static_cast<size_t>(e.end - e.at));
    u.i32();
    a.errorText = QString();
    if (e.plain) {
        a.status = MemberAnswer::Status::Answered;
        a.result = u.value();
        a.args = VariantList();
        a.errorNumber = 0;
        return;
    }
    u.bytes();
    u.i32();
    u.skipValues();
    u.answer(a);
}

bool packedDefaultAnswers(const PackedEntry& d, const MemberCall& call, QString& kinds,
                          Variant& result) {
    if (*d.path != call.path) return false;
    Unpacker u(d.at, static_cast<size_t>(d.end - d.at));
    const std::int32_t id = u.i32();
    const QByteArrayView name = u.bytes();
    if (static_cast<InvokeKind>(u.i32()) != call.kind || id != (call.name.isEmpty() ? call.id : 0))
        return false;
    if (name.isEmpty() ? !call.name.isEmpty() : !Unpacker::sameName(name, call.name)) return false;
    if (kinds.isNull()) kinds = argumentKinds(call.args);
    if (!Unpacker::sameText(u.bytes(), kinds)) return false;
    const char* value = u.position();
    u.skipValue();
    const size_t fields = u.count();
    if (fields > 0) {
        // Named fields only: the first argument, a 32-bit integer, names the field (a broken
        // reply may name fields for a member called without one).
        if (call.args.isEmpty() || call.args.front().kind() != VariantKind::Int32) return false;
        const std::int32_t field = call.args.front().toInt32();
        bool named = false;
        for (size_t f = 0; f < fields && !named; ++f) named = u.i32() == field;
        if (!named) return false;
    }
    result = Unpacker(value, static_cast<size_t>(d.end - value)).value();
    return true;
}

}  // namespace automation::dbus
