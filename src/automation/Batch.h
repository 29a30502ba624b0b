#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "automation/Object.h"
#include "automation/Variant.h"

// Several member reads in one round trip to the host. A batch carries calls, answered in
// order exactly as single calls would answer them (each with its own result or error), and
// objects whose snapshot the host adds: the answers of every member of that object (and of
// the objects it owns) that only reads and that the host can list. The client keeps these
// answers for the moment it reads them. A member that changes host state is never answered
// in a batch: the host refuses it without performing it, and the client calls it alone.
//
// A command stores many field entries, each readable through seven field members; readers
// read few of them. A batch may name the field members the client reads, each for one field,
// and a command's snapshot then lists those only.
namespace automation {

// One member call: by dispatch id, or by name when `name` is not empty.
struct MemberCall {
    QString path;
    DispId id = 0;
    QString name;
    InvokeKind kind = InvokeKind::Method;
    VariantList args;
};

struct MemberAnswer {
    enum class Status : std::uint8_t {
        Answered = 0,
        Failed = 1,   // the member raised errorNumber / errorText
        Refused = 2,  // not a read: not performed, to be called alone
    };
    Status status = Status::Refused;
    Variant result;
    // The arguments after the call when the host changed any (by reference), else empty.
    VariantList args;
    long errorNumber = 0;
    QString errorText;
};

// A field member read for one field: by id (79, 102, 104, 106), or by name (lower case:
// gettextex, getfieldvalueex, gettogglevalueex) with id 0. The field is the first argument.
struct FieldForm {
    DispId id = 0;
    QString name;
    std::int32_t field = 0;

    friend bool operator==(const FieldForm& a, const FieldForm& b) = default;
};

// The field form of a call when it is a field member's read with a 32-bit field number.
std::optional<FieldForm> fieldFormOf(const MemberCall& call);

// The field forms a command's snapshot lists: every one, or those named, by member: each
// member (a FieldForm's id and name) with its fields in ascending order.
struct FieldSelection {
    struct Member {
        DispId id = 0;
        QString name;
        std::vector<std::int32_t> fields;

        friend bool operator==(const Member& a, const Member& b) = default;
    };
    bool all = true;
    std::vector<Member> members;

    // Adds the form; false when it was there.
    bool add(const FieldForm& form);
    size_t size() const;
};

struct SnapshotEntry {
    MemberCall call;
    MemberAnswer answer;
};

// How the host answers a member of a snapshot's object for every argument list the snapshot
// does not list: a field entry that does not exist answers "", Empty or 0. It holds for calls
// whose arguments are of exactly these kinds ("i" 32-bit integer, "n" 16-bit, "s" text, "d",
// "b"), one letter per argument, and, when `fields` is not empty, whose first argument is one
// of these fields (a field member answers so only for the fields the batch named).
struct DefaultAnswer {
    QString path;
    DispId id = 0;
    QString name;
    InvokeKind kind = InvokeKind::Method;
    QString argKinds;
    Variant result;
    QList<std::int32_t> fields;
};

// A snapshot entry as the bus brought it, in the packed reply's own bytes: most entries are
// never read, so an entry is decoded only when a read finds it.
struct PackedEntry {
    const char* at = nullptr;       // the entry's first byte
    const char* end = nullptr;      // the end of the reply's bytes
    const QString* path = nullptr;  // its object, in the snapshot's list of objects
    size_t hash = 0;                // memberHash of its call, seeded with pathHash of its object
    bool plain = false;             // a property's get without arguments: dispid and value only
};

// A reply's snapshot entries left packed (read through dbus::packedEntryIs and its kin); the
// entries point into `bytes` and `objects`, which are never changed after (moving the snapshot
// keeps them in place).
struct PackedSnapshot {
    PackedSnapshot() = default;
    // A copy's entries would point into the original: moved only.
    PackedSnapshot(const PackedSnapshot&) = delete;
    PackedSnapshot& operator=(const PackedSnapshot&) = delete;
    PackedSnapshot(PackedSnapshot&&) noexcept = default;
    PackedSnapshot& operator=(PackedSnapshot&&) noexcept = default;

    QByteArray bytes;
    QStringList objects;
    std::vector<PackedEntry> entries;   // the entries that were not refused, in reply order
    std::vector<PackedEntry> defaults;  // the default answers (hash and plain unused)
};

struct BatchReply {
    std::vector<MemberAnswer> answers;  // one per call, in order
    QStringList snapshotObjects;        // every object whose members the snapshot lists
    std::vector<SnapshotEntry> snapshot;
    std::vector<DefaultAnswer> defaults;
};

// The letters of DefaultAnswer::argKinds for these arguments; "?" for an object or Empty.
QString argumentKinds(const VariantList& args);

// Whether a call may be a read, so worth asking in a batch: every property get except the
// one that hands out a new enumerator, and the methods that only read (a command's field
// members by id or by name, and its identity). The host has the last word: it refuses what
// changes its state. Anything else is always a call of its own.
bool isReadMember(DispId id, const QString& name, InvokeKind kind);

}  // namespace automation
