/*
 * Turns automation values into sd-bus message contents and back, packs whole batches of member
 * calls and their replies into one little-endian byte array, maps bus error names onto automation
 * errors, and wraps an sd_bus connection for the Qt event loop. Basic values travel as D-Bus
 * types, with an empty byte array for Empty and the root path for no object. Batches go through
 * Packer, either all at once (appendBatchReply) or object by object (BatchReplyWriter), and come
 * back through the Unpacker. Connections are started with a bounded wait for the greeting, then
 * driven by socket notifiers that call process(); call() blocks and turns each failure into an
 * error number.
 */
#include "automation/DBusWire.h"

#include <poll.h>

#include <QElapsedTimer>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "automation/Unpacker.h"

namespace automation::dbus {

namespace {

// The path that stands for "no object" on the wire in both directions: appendValue sends it for an
// empty path, and readBasic turns it back into an empty one.
const char* const kNothingPath = "/";

// Reads one basic value whose type the caller has already peeked; `contents` is the element
// signature for containers and null otherwise. Each width is mapped onto the few kinds Variant
// holds.
Variant readBasic(sd_bus_message* m, char type, const char* contents) {
    switch (type) {
        case SD_BUS_TYPE_BOOLEAN: {
            int b = 0;
            check(sd_bus_message_read_basic(m, type, &b), "boolean");
            return Variant(b != 0);
        }
        case SD_BUS_TYPE_INT16: {
            std::int16_t v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "16-bit integer");
            return Variant(v);
        }
        case SD_BUS_TYPE_INT32: {
            std::int32_t v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "32-bit integer");
            return Variant(v);
        }
        case SD_BUS_TYPE_DOUBLE: {
            double v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "double");
            return Variant(v);
        }
        case SD_BUS_TYPE_STRING: {
            const char* s = nullptr;
            check(sd_bus_message_read_basic(m, type, &s), "text");
            return Variant(QString::fromUtf8(s));
        }
        case SD_BUS_TYPE_OBJECT_PATH: {
            const char* s = nullptr;
            check(sd_bus_message_read_basic(m, type, &s), "object path");
            return Variant::fromObjectPath(
                std::strcmp(s, kNothingPath) == 0 ? QString() : QString::fromUtf8(s));
        }
        case SD_BUS_TYPE_BYTE: {
            std::uint8_t v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "byte");
            // Bytes and 16-bit unsigned values always fit in 32 bits, so they widen to Int32
            // without any range test.
            return Variant(static_cast<std::int32_t>(v));
        }
        case SD_BUS_TYPE_UINT16: {
            std::uint16_t v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "16-bit integer");
            return Variant(static_cast<std::int32_t>(v));
        }
        // These three can exceed Int32, so they go through long double, which holds every value of
        // all three types without loss.
        case SD_BUS_TYPE_UINT32:
        case SD_BUS_TYPE_INT64:
        case SD_BUS_TYPE_UINT64: {
            long double wide = 0;
            if (type == SD_BUS_TYPE_UINT32) {
                std::uint32_t v = 0;
                check(sd_bus_message_read_basic(m, type, &v), "integer");
                wide = v;
            } else if (type == SD_BUS_TYPE_INT64) {
                std::int64_t v = 0;
                check(sd_bus_message_read_basic(m, type, &v), "integer");
                wide = static_cast<long double>(v);
            } else {
                std::uint64_t v = 0;
                check(sd_bus_message_read_basic(m, type, &v), "integer");
                wide = static_cast<long double>(v);
            }
            // Values that fit become Int32, others become Double. For example, UINT32 3000000000
            // is above 2147483647 and is returned as the double 3e9, while INT64 -5 becomes Int32
            // -5.
            if (wide >= std::numeric_limits<std::int32_t>::min() &&
                wide <= std::numeric_limits<std::int32_t>::max())
                return Variant(static_cast<std::int32_t>(wide));
            return Variant(static_cast<double>(wide));
        }
        case SD_BUS_TYPE_ARRAY:
            // A byte array is the form appendValue gives Empty. Its bytes are read and discarded,
            // so an array of any length reads as Empty.
            if (contents && std::strcmp(contents, "y") == 0) {
                const void* data = nullptr;
                size_t size = 0;
                check(sd_bus_message_read_array(m, SD_BUS_TYPE_BYTE, &data, &size), "empty");
                return Variant();
            }
            break;
        default:
            break;
    }
    // The error names the unreadable type by its code plus its contents signature, for example
    // "as" for an array of strings.
    QString kind = QString(QLatin1Char(type));
    if (contents) kind += QString::fromUtf8(contents);
    throw makeError(errc::TypeMismatch, QStringLiteral("(D-Bus value of type %1)").arg(kind));
}

// A property in the compact part of a snapshot: answered, by id, a get without arguments.
bool isPlainProperty(const SnapshotEntry& e) {
    // The same test decides what BatchReplyWriter::entry writes as a property. readBatchReply
    // rebuilds these entries as Answered gets with no name and no arguments, so only entries that
    // look exactly like that round-trip through the compact form.
    return e.answer.status == MemberAnswer::Status::Answered && e.call.name.isEmpty() &&
           e.call.kind == InvokeKind::Get && e.call.args.isEmpty() && e.answer.args.isEmpty();
}

}  // namespace

// sd-bus reports failure as a negative errno, so -r gives the system message. Zero and positive
// results pass, since many calls use them as counts or flags.
void check(int r, const char* what) {
    if (r < 0)
        throw makeError(errc::Failed, QStringLiteral("(D-Bus message, %1: %2)")
                                          .arg(QString::fromUtf8(what),
                                               QString::fromLocal8Bit(std::strerror(-r))));
}

// Writes the bare value. The caller must already have opened a variant with the matching
// signature, as appendVariant does.
void appendValue(sd_bus_message* m, const Variant& value) {
    switch (value.kind()) {
        case VariantKind::Empty:
            // D-Bus has no null value, so Empty goes out as a zero-length byte array, which
            // readBasic reads back as Empty.
            check(sd_bus_message_append_array(m, SD_BUS_TYPE_BYTE, "", 0), "empty");
            return;
        case VariantKind::Bool: {
            const int b = value.toBool() ? 1 : 0;
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_BOOLEAN, &b), "boolean");
            return;
        }
        case VariantKind::Int16: {
            const std::int16_t v = value.toInt16();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT16, &v), "16-bit integer");
            return;
        }
        case VariantKind::Int32: {
            const std::int32_t v = value.toInt32();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &v), "32-bit integer");
            return;
        }
        case VariantKind::Double: {
            const double v = value.toDouble();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_DOUBLE, &v), "double");
            return;
        }
        case VariantKind::Text: {
            const QByteArray s = value.toText().toUtf8();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, s.constData()), "text");
            return;
        }
        case VariantKind::Object: {
            const QString& path = value.objectRef()->path;
            const QByteArray p = path.isEmpty() ? QByteArray(kNothingPath) : path.toUtf8();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_OBJECT_PATH, p.constData()),
                  "object path");
            return;
        }
    }
}

// The signature has to name exactly what appendValue writes inside the container. The "ay" default
// is the one for Empty.
void appendVariant(sd_bus_message* m, const Variant& value) {
    const char* signature = "ay";
    switch (value.kind()) {
        case VariantKind::Empty:
            break;
        case VariantKind::Bool:
            signature = "b";
            break;
        case VariantKind::Int16:
            signature = "n";
            break;
        case VariantKind::Int32:
            signature = "i";
            break;
        case VariantKind::Double:
            signature = "d";
            break;
        case VariantKind::Text:
            signature = "s";
            break;
        case VariantKind::Object:
            signature = "o";
            break;
    }
    check(sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, signature), "variant");
    appendValue(m, value);
    check(sd_bus_message_close_container(m), "variant");
}

// Sends the list as an array of variants ("av"), one element for each value, in order.
void appendVariantList(sd_bus_message* m, const VariantList& values) {
    check(sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "v"), "list");
    for (const Variant& v : values) appendVariant(m, v);
    check(sd_bus_message_close_container(m), "list");
}

// Accepts either a bare basic value or one wrapped in a variant, so replies typed either way read
// the same.
Variant readValue(sd_bus_message* m) {
    char type = 0;
    const char* contents = nullptr;
    const int r = sd_bus_message_peek_type(m, &type, &contents);
    check(r, "value");
    // A result of zero means the message or container has no more values, which here means the
    // reply was shorter than expected.
    if (r == 0) throw makeError(errc::Failed, QStringLiteral("(D-Bus message: value missing)"));
    if (type != SD_BUS_TYPE_VARIANT) return readBasic(m, type, contents);
    check(sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, contents), "variant");
    char inner = 0;
    const char* innerContents = nullptr;
    check(sd_bus_message_peek_type(m, &inner, &innerContents), "variant");
    Variant v = readBasic(m, inner, innerContents);
    check(sd_bus_message_exit_container(m), "variant");
    return v;
}

Variant readVariant(sd_bus_message* m) { return readValue(m); }

// Enters an "av" array and reads until the library reports its end. An empty array gives an empty
// list.
VariantList readVariantList(sd_bus_message* m) {
    VariantList out;
    check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "v"), "list");
    while (sd_bus_message_at_end(m, 0) == 0) out.append(readValue(m));
    check(sd_bus_message_exit_container(m), "list");
    return out;
}

namespace {

// A batch travels as one byte array each way (see DBusWire.h): the bus library spends
// thousands of instructions on every container it opens, and a snapshot holds hundreds of
// values in containers of their own; one array costs a single copy.
using packing::PackedKind;
using packing::Unpacker;

// A growable buffer that starts at 4096 bytes. Integers are written as fixed-width little-endian
// values, counts as 32-bit unsigned values, and each text as a 32-bit length followed by UTF-8
// with no terminator.
class Packer {
  public:
    Packer() : buffer_(new char[4096]), at_(buffer_.get()), end_(at_ + 4096) {}

    void byte(std::uint8_t v) { *room(1) = static_cast<char>(v); }
    void u32(std::uint32_t v) { raw(qToLittleEndian(v)); }
    void i32(std::int32_t v) { raw(qToLittleEndian(v)); }
    void count(size_t n) { u32(static_cast<std::uint32_t>(n)); }
    // As a single call sends a text: UTF-8, up to its first NUL (the bus's strings end there).
    void text(const QString& s) {
        // QString stores UTF-16, so the units can be scanned directly without converting first.
        const auto* d = reinterpret_cast<const char16_t*>(s.constData());
        const auto n = static_cast<size_t>(s.size());
        // Most texts are ASCII without NUL: copied as they are checked, in one pass.
        char* o = room(4 + n);
        size_t i = 0;
        // Subtracting 1 as unsigned makes NUL wrap to a huge value, so this single test accepts
        // exactly 0x01 to 0x7f.
        for (; i < n && static_cast<unsigned>(d[i]) - 1u < 0x7fu; ++i)
            o[4 + i] = static_cast<char>(d[i]);
        // Everything was plain ASCII: the bytes are already in place, and only the length prefix
        // is still to be written into the slot at `o`.
        if (i == n) {
            const auto length = qToLittleEndian(static_cast<std::uint32_t>(n));
            std::memcpy(o, &length, sizeof length);
            return;
        }
        // Falls back by dropping the partial copy. `o` is still valid because nothing has grown
        // the buffer since room() returned it.
        at_ = o;
        const QByteArray u = s.toUtf8();
        // Cuts the text at its first NUL. For example, "ab\0c" leaves the fast loop at index 2 and
        // is sent with length 2 as "ab".
        const size_t length = qstrnlen(u.constData(), static_cast<size_t>(u.size()));
        count(length);
        std::memcpy(room(length), u.constData(), length);
    }
    // One kind byte, then that kind's payload. Unlike appendValue, an object's path is written as
    // it stands, so an empty path goes out as empty text rather than "/".
    void value(const Variant& v) {
        switch (v.kind()) {
            case VariantKind::Empty:
                byte(std::uint8_t(PackedKind::Empty));
                return;
            case VariantKind::Bool:
                byte(std::uint8_t(PackedKind::Bool));
                byte(v.toBool() ? 1 : 0);
                return;
            case VariantKind::Int16:
                byte(std::uint8_t(PackedKind::Int16));
                raw(qToLittleEndian(v.toInt16()));
                return;
            case VariantKind::Int32:
                byte(std::uint8_t(PackedKind::Int32));
                i32(v.toInt32());
                return;
            case VariantKind::Double:
                byte(std::uint8_t(PackedKind::Double));
                // The double's bit pattern is sent as a 64-bit integer, so the byte order stays
                // fixed whatever the host.
                raw(qToLittleEndian(std::bit_cast<std::uint64_t>(v.toDouble())));
                return;
            case VariantKind::Text:
                byte(std::uint8_t(PackedKind::Text));
                text(v.toText());
                return;
            case VariantKind::Object:
                byte(std::uint8_t(PackedKind::Object));
                text(v.objectRef()->path);
                return;
        }
    }
    void values(const VariantList& list) {
        count(static_cast<size_t>(list.size()));
        for (const Variant& v : list) value(v);
    }
    // Field order for an answer on the wire: status, result, output arguments, error number, error
    // text. readBatchReply takes it back with the Unpacker's answer().
    void answer(const MemberAnswer& a) {
        byte(static_cast<std::uint8_t>(a.status));
        value(a.result);
        values(a.args);
        i32(static_cast<std::int32_t>(a.errorNumber));
        text(a.errorText);
    }

    const char* data() const { return buffer_.get(); }
    size_t size() const { return static_cast<size_t>(at_ - buffer_.get()); }
    // A count written later: its place now, the number by patch().
    size_t countLater() {
        const size_t at = size();
        room(4);
        return at;
    }
    void patch(size_t at, size_t n) {
        const auto v = qToLittleEndian(static_cast<std::uint32_t>(n));
        std::memcpy(buffer_.get() + at, &v, sizeof v);
    }
    void bytes(const Packer& other) {
        if (other.size() > 0) std::memcpy(room(other.size()), other.data(), other.size());
    }
    // Rewinds the write position but keeps the capacity, so a reused Packer does not allocate
    // again.
    void clear() { at_ = buffer_.get(); }

  private:
    // Room for `n` more bytes at the end.
    [[gnu::always_inline]] char* room(size_t n) {
        // Only the rare overflow calls out-of-line code, which keeps each inlined write small.
        if (static_cast<size_t>(end_ - at_) < n) [[unlikely]]
            grow(n);
        char* at = at_;
        at_ += n;
        return at;
    }
    [[gnu::noinline]] void grow(size_t n) {
        const size_t used = size();
        // The buffer at least doubles, or grows to exactly what is needed if that is more. For
        // example, a 4096-byte buffer with 4090 used and 10 requested grows to 8192; with 4000
        // used and 10000 requested it grows to 14000.
        const size_t capacity = std::max(2 * static_cast<size_t>(end_ - buffer_.get()), used + n);
        std::unique_ptr<char[]> bigger(new char[capacity]);
        std::memcpy(bigger.get(), buffer_.get(), used);
        buffer_ = std::move(bigger);
        at_ = buffer_.get() + used;
        end_ = buffer_.get() + capacity;
    }
    template <typename T>
    void raw(T v) {
        std::memcpy(room(sizeof v), &v, sizeof v);
    }
    std::unique_ptr<char[]> buffer_;
    char* at_;
    char* end_;
};

// The packed bytes as the message's byte array. The bus carries no longer array: the receiver
// would refuse the message, and the bus daemon drop the connection that sent it.
void appendPacked(sd_bus_message* m, const Packer& p, const char* what) {
    // The size is checked before sd-bus sees the message, so an oversized batch raises Failed
    // locally.
    if (p.size() > MaxArrayBytes)
        throw makeError(errc::Failed, QStringLiteral("(D-Bus message, %1: %2 bytes, more than "
                                                     "the bus carries)")
                                          .arg(QString::fromUtf8(what))
                                          .arg(p.size()));
    check(sd_bus_message_append_array(m, SD_BUS_TYPE_BYTE, p.data(), p.size()), what);
}

}  // namespace

// Layout: the call count and each call (path, id, name, kind, arguments), then the snapshot object
// paths, then the field selection.
void appendBatchCalls(sd_bus_message* m, const std::vector<MemberCall>& calls,
                      const QStringList& snapshotObjects, const FieldSelection& fields) {
    Packer p;
    p.count(calls.size());
    for (const MemberCall& c : calls) {
        p.text(c.path);
        p.i32(c.id);
        p.text(c.name);
        p.i32(static_cast<std::int32_t>(c.kind));
        p.values(c.args);
    }
    p.count(static_cast<size_t>(snapshotObjects.size()));
    for (const QString& o : snapshotObjects) p.text(o);
    // Every form, or those named, member by member.
    p.byte(fields.all ? 1 : 0);
    // When every field is wanted, a member count of zero is still written, so a reader's member
    // loop always has a count to read.
    p.count(fields.all ? 0 : fields.members.size());
    if (!fields.all) {
        for (const FieldSelection::Member& member : fields.members) {
            p.i32(member.id);
            p.text(member.name);
            p.count(member.fields.size());
            for (std::int32_t f : member.fields) p.i32(f);
        }
    }
    appendPacked(m, p, "batch");
}

// Appends to `calls` and `snapshotObjects` rather than replacing them. With a null `fields` the
// selection is still read and dropped, so the reading stays in step with the bytes.
void readBatchCalls(sd_bus_message* m, std::vector<MemberCall>& calls, QStringList& snapshotObjects,
                    FieldSelection* fields) {
    const void* data = nullptr;
    size_t size = 0;
    check(sd_bus_message_read_array(m, SD_BUS_TYPE_BYTE, &data, &size), "batch");
    Unpacker u(data, size);
    const size_t count = u.count();
    calls.reserve(calls.size() + count);
    for (size_t i = 0; i < count; ++i) {
        MemberCall& c = calls.emplace_back();
        c.path = u.recurring();
        c.id = u.i32();
        c.name = u.recurring();
        c.kind = static_cast<InvokeKind>(u.i32());
        c.args = u.values();
    }
    const size_t objects = u.count();
    for (size_t i = 0; i < objects; ++i) snapshotObjects.append(u.recurring());
    // Read before `fields` is checked, because the flag byte has to be consumed either way.
    const bool all = u.byte() != 0;
    if (fields) fields->all = all;
    const size_t members = u.count();
    for (size_t i = 0; i < members; ++i) {
        FieldSelection::Member member;
        member.id = u.i32();
        member.name = u.recurring();
        const size_t count = u.count();
        member.fields.reserve(count);
        for (size_t f = 0; f < count; ++f) member.fields.push_back(u.i32());
        if (fields) fields->members.push_back(std::move(member));
    }
    u.end();
}

// Writes each object's entries under its path. The entries for each object must sit together in
// `reply.snapshot`, in the same order as `snapshotObjects`; the scan below takes the run of
// entries that starts at `next` and carries that object's path.
void appendBatchReply(sd_bus_message* m, const BatchReply& reply) {
    Packer p;
    p.count(reply.answers.size());
    for (const MemberAnswer& a : reply.answers) p.answer(a);

    p.count(static_cast<size_t>(reply.snapshotObjects.size()));
    size_t next = 0;
    const size_t count = reply.snapshot.size();
    for (const QString& object : reply.snapshotObjects) {
        size_t end = next;
        while (end < count && reply.snapshot[end].call.path == object) ++end;
        p.text(object);
        size_t properties = 0;
        // The count comes before the values on the wire, so properties are counted in a first pass
        // and written in a second.
        for (size_t i = next; i < end; ++i) properties += isPlainProperty(reply.snapshot[i]);
        p.count(properties);
        for (size_t i = next; i < end; ++i) {
            const SnapshotEntry& e = reply.snapshot[i];
            if (!isPlainProperty(e)) continue;
            p.i32(e.call.id);
            p.value(e.answer.result);
        }
        // Every entry that is not a property goes in the general form, with its name, kind and
        // arguments in full.
        p.count(end - next - properties);
        for (size_t i = next; i < end; ++i) {
            const SnapshotEntry& e = reply.snapshot[i];
            if (isPlainProperty(e)) continue;
            p.i32(e.call.id);
            p.text(e.call.name);
            p.i32(static_cast<std::int32_t>(e.call.kind));
            p.values(e.call.args);
            p.answer(e.answer);
        }
        size_t defaults = 0;
        // Defaults are matched by path across the whole list, so an object that is listed twice
        // repeats its defaults each time.
        for (const DefaultAnswer& d : reply.defaults) defaults += d.path == object;
        p.count(defaults);
        for (const DefaultAnswer& d : reply.defaults) {
            if (d.path != object) continue;
            p.i32(d.id);
            p.text(d.name);
            p.i32(static_cast<std::int32_t>(d.kind));
            p.text(d.argKinds);
            p.value(d.result);
            p.count(static_cast<size_t>(d.fields.size()));
            for (std::int32_t f : d.fields) p.i32(f);
        }
        next = end;
    }
    appendPacked(m, p, "batch reply");
}

// The reply as it is being built. The final bytes go into `out`. An object's non-property entries
// and its defaults are held back in `entries` and `defaults`, because on the wire they follow all
// of its properties, whose count is known only when the object closes.
struct BatchReplyWriter::Bytes {
    Packer out;       // the answers and the objects so far
    Packer entries;   // the current object's entries other than its properties
    Packer defaults;  // the current object's defaults
    size_t objectsAt = 0;
    size_t propertiesAt = 0;
    size_t objects = 0;
    size_t properties = 0;
    size_t others = 0;
    size_t defaultCount = 0;
    QStringList paths;
    bool open = false;
    bool exact = true;

    // Completes the open object: fills in the property count reserved at its path, then adds the
    // other entries and the defaults, each after its count.
    void close() {
        if (!open) return;
        out.patch(propertiesAt, properties);
        out.count(others);
        out.bytes(entries);
        out.count(defaultCount);
        out.bytes(defaults);
        open = false;
    }
};

// The answers are written first and whole. The object count gets a slot that append() fills in at
// the end.
BatchReplyWriter::BatchReplyWriter(const std::vector<MemberAnswer>& answers)
    : d_(std::make_unique<Bytes>()) {
    d_->out.count(answers.size());
    for (const MemberAnswer& a : answers) d_->out.answer(a);
    d_->objectsAt = d_->out.countLater();
}

BatchReplyWriter::~BatchReplyWriter() = default;

// Each call closes the previous object, so the entries and defaults that follow belong to this
// path until the next object() or append().
void BatchReplyWriter::object(const QString& path) {
    Bytes& d = *d_;
    d.close();
    // appendBatchReply writes an object that comes twice with every default of its path
    // each time, and one that follows itself with all the entries at its first place.
    if (d.paths.contains(path)) d.exact = false;
    d.paths.append(path);
    ++d.objects;
    d.out.text(path);
    d.propertiesAt = d.out.countLater();
    d.properties = d.others = d.defaultCount = 0;
    d.entries.clear();
    d.defaults.clear();
    d.open = true;
}

// Written straight into `out`, right after the open object's path and count slot. It therefore
// belongs between object() and the next object() or append(), and before nothing else.
void BatchReplyWriter::property(DispId id, const Variant& value) {
    ++d_->properties;
    d_->out.i32(id);
    d_->out.value(value);
}

void BatchReplyWriter::entry(DispId id, const QString& name, InvokeKind kind,
                             std::span<const Variant> args, const MemberAnswer& answer) {
    // The same test as isPlainProperty, so a plain get ends up in the same part of the reply as
    // appendBatchReply would put it.
    if (answer.status == MemberAnswer::Status::Answered && name.isEmpty() &&
        kind == InvokeKind::Get && args.empty() && answer.args.isEmpty()) {
        property(id, answer.result);
        return;
    }
    Packer& p = d_->entries;
    ++d_->others;
    p.i32(id);
    p.text(name);
    p.i32(static_cast<std::int32_t>(kind));
    p.count(args.size());
    for (const Variant& v : args) p.value(v);
    p.answer(answer);
}

// Writes what entry() would write for a method call with the arguments (field, index) or (field,
// index, qualifier), all packed in place without building a Variant list. Because the kind is
// Method, it never takes the compact property form.
void BatchReplyWriter::fieldEntry(DispId id, const QString& name, std::int32_t field,
                                  std::int32_t index, const QString* qualifier,
                                  const MemberAnswer& answer) {
    Packer& p = d_->entries;
    ++d_->others;
    p.i32(id);
    p.text(name);
    p.i32(static_cast<std::int32_t>(InvokeKind::Method));
    p.count(qualifier ? 3 : 2);
    p.byte(std::uint8_t(PackedKind::Int32));
    p.i32(field);
    p.byte(std::uint8_t(PackedKind::Int32));
    p.i32(index);
    if (qualifier) {
        p.byte(std::uint8_t(PackedKind::Text));
        p.text(*qualifier);
    }
    p.answer(answer);
}

void BatchReplyWriter::defaultAnswer(const QString& path, DispId id, const QString& name,
                                     InvokeKind kind, const QString& argKinds,
                                     const Variant& result, std::span<const std::int32_t> fields) {
    Bytes& d = *d_;
    // The open flag is tested first, which also keeps constLast() off an empty list. A default for
    // any path other than the open object's still goes under the open object, which is not how
    // appendBatchReply places it.
    if (!d.open || path != d.paths.constLast()) d.exact = false;
    Packer& p = d.defaults;
    ++d.defaultCount;
    p.i32(id);
    p.text(name);
    p.i32(static_cast<std::int32_t>(kind));
    p.text(argKinds);
    p.value(result);
    p.count(fields.size());
    for (std::int32_t f : fields) p.i32(f);
}

bool BatchReplyWriter::exact() const { return d_->exact; }

// Tells whether the reply would still fit in one message if append() were called now.
bool BatchReplyWriter::fits() const {
    const Bytes& d = *d_;
    // The object being written adds its counts, entries and defaults when it closes.
    const size_t open = d.open ? 8 + d.entries.size() + d.defaults.size() : 0;
    return d.out.size() + open <= MaxArrayBytes;
}

// Closes the last object and fills in the object count. After this the writer is finished, and an
// oversized reply raises here.
void BatchReplyWriter::append(sd_bus_message* m) {
    Bytes& d = *d_;
    d.close();
    d.out.patch(d.objectsAt, d.objects);
    appendPacked(m, d.out, "batch reply");
}

namespace {

// Reads one object's defaults, giving each the object's path, because the path is not repeated on
// the wire for each default.
void readDefaults(Unpacker& u, const QString& path, std::vector<DefaultAnswer>& into) {
    const size_t defaults = u.count();
    for (size_t i = 0; i < defaults; ++i) {
        DefaultAnswer& d = into.emplace_back();
        d.path = path;
        d.id = u.i32();
        d.name = u.recurring();
        d.kind = static_cast<InvokeKind>(u.i32());
        d.argKinds = u.recurring();
        d.result = u.value();
        const size_t fields = u.count();
        d.fields.reserve(static_cast<qsizetype>(fields));
        for (size_t f = 0; f < fields; ++f) d.fields.append(u.i32());
    }
}

}  // namespace

// With `packed`, each object's entries are handed to packEntries over a copy of the bytes, and
// `reply.snapshot` stays empty. Without it, each entry becomes a SnapshotEntry.
BatchReply readBatchReply(sd_bus_message* m, PackedSnapshot* packed) {
    const void* data = nullptr;
    size_t size = 0;
    check(sd_bus_message_read_array(m, SD_BUS_TYPE_BYTE, &data, &size), "batch reply");
    BatchReply reply;
    if (packed) {
        // The entries point into a copy of their own, kept as long as they are (entries of an
        // earlier reply would point into bytes given up here).
        *packed = PackedSnapshot();
        packed->bytes = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
        data = packed->bytes.constData();
    }
    Unpacker u(data, size);
    const size_t answers = u.count();
    reply.answers.reserve(answers);
    // Each answer is read in place into a newly added element, so no temporary copy is made.
    for (size_t i = 0; i < answers; ++i) u.answer(reply.answers.emplace_back());

    const size_t objects = u.count();
    reply.snapshotObjects.reserve(static_cast<qsizetype>(objects));
    if (packed) {
        // The entries point at the objects' paths: the list never grows past its room.
        packed->objects.reserve(static_cast<qsizetype>(objects));
        packed->entries.reserve(64);
    } else {
        reply.snapshot.reserve(64);
    }
    for (size_t o = 0; o < objects; ++o) {
        const QString path = u.recurring();
        reply.snapshotObjects.append(path);
        if (packed) {
            packed->objects.append(path);
            // packEntries consumes the rest of this object's bytes and returns where it stopped;
            // reading continues from there.
            u.moveTo(packing::packEntries(u.position(), static_cast<const char*>(data) + size,
                                          packed->objects.constLast(), *packed));
            continue;
        }
        // Compact properties become answered gets with no name and no arguments, the shape that
        // isPlainProperty chose them for.
        const size_t properties = u.count();
        for (size_t i = 0; i < properties; ++i) {
            SnapshotEntry& e = reply.snapshot.emplace_back();
            e.call.path = path;
            e.call.id = u.i32();
            e.call.kind = InvokeKind::Get;
            e.answer.status = MemberAnswer::Status::Answered;
            e.answer.result = u.value();
        }
        const size_t entries = u.count();
        for (size_t i = 0; i < entries; ++i) {
            SnapshotEntry& e = reply.snapshot.emplace_back();
            e.call.path = path;
            e.call.id = u.i32();
            e.call.name = u.recurring();
            e.call.kind = static_cast<InvokeKind>(u.i32());
            e.call.args = u.values();
            u.answer(e.answer);
        }
        readDefaults(u, path, reply.defaults);
    }
    u.end();
    return reply;
}

// The form errorFromBus parses back: for example, number -5 with description "x y" becomes "-5 x
// y".
QString errorMessage(const Error& error) {
    return QString::number(error.number()) + QLatin1Char(' ') + error.description();
}

Error errorFromBus(const QString& name, const QString& message) {
    if (name == QLatin1String(ErrorName)) {
        // The number is everything before the first space and the description is the rest,
        // newlines included, because of DotMatchesEverything. A message not in that form becomes
        // Failed with the whole text.
        static const QRegularExpression form(QStringLiteral("^(-?\\d+) (.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = form.match(message);
        if (m.hasMatch()) return Error(m.captured(1).toLong(), m.captured(2));
        return makeError(errc::Failed, message);
    }
    const QString detail = QStringLiteral("(%1: %2)").arg(name, message);
    // Standard bus errors that mean the peer or its object has gone are all reported as
    // Disconnected.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return makeError(errc::Disconnected, detail);
    if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoServer"))
        return makeError(errc::ServerUnavailable, detail);
    if (name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return makeError(errc::Timeout, detail);
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        return makeError(errc::MemberNotFound, detail);
    if (name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs"))
        return makeError(errc::TypeMismatchDisp, detail);
    return makeError(errc::Failed, detail);
}

namespace {

// Waits until the bus (or peer) has answered the greeting, at most `timeoutMs`. The library
// itself waits for it without end before the first call, whatever that call's time-out: a bus
// daemon or host that has stopped would hold the program, an unattended start included.
int waitUntilRunning(sd_bus* bus, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int r = sd_bus_is_ready(bus);
        // A negative readiness result is an error from the library and is passed on. A positive
        // one means the greeting is done.
        if (r != 0) return r < 0 ? r : 0;
        r = sd_bus_process(bus, nullptr);
        if (r < 0) return r;
        // The library did some work, so it is asked again at once before any waiting.
        if (r > 0) continue;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) return -ETIMEDOUT;
        // Waits only for the time left, in microseconds: with 5000 ms allowed and 4800 ms gone,
        // the wait is 200000 µs.
        r = sd_bus_wait(bus, static_cast<std::uint64_t>(left) * 1000u);
        if (r < 0) return r;
    }
}

// A started connection to the session bus (`address` empty), another bus, or a peer; null,
// with `error` set, when there is none or it did not answer within `timeoutMs` (no wait when
// negative).
sd_bus* startBus(const QString& address, bool client, int timeoutMs, QString* error,
                 bool* noAnswer = nullptr) {
    sd_bus* bus = nullptr;
    int r = 0;
    if (address.isEmpty()) {
        r = sd_bus_open_user(&bus);
    } else {
        r = sd_bus_new(&bus);
        if (r >= 0) r = sd_bus_set_address(bus, address.toUtf8().constData());
        if (r >= 0 && client) r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0) r = sd_bus_start(bus);
    }
    // A negative `timeoutMs` skips the wait, leaving the greeting to the library.
    if (r >= 0 && timeoutMs >= 0) r = waitUntilRunning(bus, timeoutMs);
    if (r < 0) {
        // Not flushed: a flush waits, without end, for the greeting that did not come.
        if (bus) {
            sd_bus_close(bus);
            sd_bus_unref(bus);
        }
        // Reports whether the failure was a time-out, so a caller can tell "no answer" apart from
        // "no bus".
        if (noAnswer) *noAnswer = r == -ETIMEDOUT;
        if (error)
            *error = r == -ETIMEDOUT ? QStringLiteral("no answer within %1 ms").arg(timeoutMs)
                                     : QString::fromLocal8Bit(std::strerror(-r));
        return nullptr;
    }
    return bus;
}

}  // namespace

std::shared_ptr<Connection> Connection::open(const QString& address, QString* error,
                                             int timeoutMs) {
    // A lost bus connection is reported as ServerUnavailable, while peer connections (openPeer,
    // adopt) report it as Disconnected; call() raises whichever one the connection was made with.
    sd_bus* bus = startBus(address, true, timeoutMs, error);
    return bus ? std::shared_ptr<Connection>(new Connection(bus, errc::ServerUnavailable))
               : nullptr;
}

// Only the sd_bus is made here, with no Qt objects, so this can run on a thread other than the one
// that later wraps it with openedAhead. The caller owns the returned bus until then.
sd_bus* Connection::openBusAhead(const QString& address, int timeoutMs, QString* error,
                                 bool* noAnswer) {
    return startBus(address, true, timeoutMs, error, noAnswer);
}

std::shared_ptr<Connection> Connection::openedAhead(sd_bus* bus) {
    return std::shared_ptr<Connection>(new Connection(bus, errc::ServerUnavailable));
}

std::shared_ptr<Connection> Connection::openPeer(const QString& address, QString* error,
                                                 int timeoutMs) {
    sd_bus* bus = startBus(address, false, timeoutMs, error);
    return bus ? std::shared_ptr<Connection>(new Connection(bus, errc::Disconnected)) : nullptr;
}

std::shared_ptr<Connection> Connection::adopt(sd_bus* bus) {
    return std::shared_ptr<Connection>(new Connection(bus, errc::Disconnected));
}

// Both notifiers watch the bus's socket and run process(). The write notifier starts off and is
// switched on only while the library has output waiting.
Connection::Connection(sd_bus* bus, long lostError) : bus_(bus), lostError_(lostError) {
    const int fd = sd_bus_get_fd(bus_);
    if (fd >= 0) {
        readNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        writeNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        writeNotifier_->setEnabled(false);
        connect(readNotifier_, &QSocketNotifier::activated, this, &Connection::process);
        connect(writeNotifier_, &QSocketNotifier::activated, this, &Connection::process);
    }
    updateNotifiers();
}

Connection::~Connection() { sd_bus_flush_close_unref(bus_); }

// Only the write notifier follows the library's wishes; reading stays on. A negative result means
// the connection can no longer be used, so both notifiers are turned off.
void Connection::updateNotifiers() {
    if (!writeNotifier_) return;
    const int events = sd_bus_get_events(bus_);
    if (events < 0) {
        readNotifier_->setEnabled(false);
        writeNotifier_->setEnabled(false);
        return;
    }
    writeNotifier_->setEnabled((events & POLLOUT) != 0);
}

void Connection::process() {
    // Cleared before the guard below, so a later scheduleProcess() can post again even while this
    // call is already processing.
    processPosted_ = false;
    // Guards against re-entry from handlers that sd_bus_process runs, since they may lead back
    // here.
    if (processing_) return;
    processing_ = true;
    for (;;) {
        const int r = sd_bus_process(bus_, nullptr);
        // Zero means nothing was left to do, and a negative result is an error; either way the
        // loop stops.
        if (r <= 0) break;
        // A running connection with nothing queued in the library: the next message, if
        // any, is still on the socket and the read notifier tells of it. Asking now would
        // cost a read that finds nothing, once per message.
        if (sd_bus_is_ready(bus_) > 0 && (sd_bus_get_events(bus_) & POLLIN) != 0) break;
    }
    processing_ = false;
    updateNotifiers();
}

// Several requests before the event loop runs turn into a single queued process().
void Connection::scheduleProcess() {
    if (processPosted_) return;
    processPosted_ = true;
    QMetaObject::invokeMethod(this, &Connection::process, Qt::QueuedConnection);
}

Message Connection::call(sd_bus_message* m, int timeoutMs) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    QElapsedTimer clock;
    clock.start();
    // sd-bus takes the time-out in microseconds: 5000 ms becomes 5000000.
    const int r =
        sd_bus_call(bus_, m, static_cast<std::uint64_t>(timeoutMs) * 1000, &error, &reply);
    // Signals read while waiting for the reply wait in the library's queue.
    scheduleProcess();
    if (r >= 0) {
        sd_bus_error_free(&error);
        return Message(reply);
    }
    const QString name = error.name ? QString::fromUtf8(error.name) : QString();
    const QString message = error.message ? QString::fromUtf8(error.message) : QString();
    sd_bus_error_free(&error);
    // The bus answers "no reply" both when the peer left with the call pending and when the
    // wait ran out; only the clock tells them apart.
    const bool timedOut = r == -ETIMEDOUT && clock.elapsed() >= timeoutMs - 20;
    if (timedOut) throw makeError(errc::Timeout, QStringLiteral("(%1 ms)").arg(timeoutMs));
    // Socket errors mean the connection itself was lost, and they raise this connection's own lost
    // error.
    const bool lost = r == -ENOTCONN || r == -ECONNRESET || r == -EPIPE || r == -ESHUTDOWN;
    // A failure with no bus error name came from the library rather than from the other side, so
    // it raises ServerUnavailable.
    if (name.isEmpty() || lost)
        throw makeError(lost ? lostError_ : errc::ServerUnavailable,
                        QStringLiteral("(%1)").arg(QString::fromLocal8Bit(std::strerror(-r))));
    throw errorFromBus(name, message);
}

// Sends without waiting for a reply. Updating the notifiers lets the event loop finish writing
// whatever the library could not send at once.
void Connection::send(sd_bus_message* m) {
    check(sd_bus_send(bus_, m, nullptr), "send");
    updateNotifiers();
}

}  // namespace automation::dbus
