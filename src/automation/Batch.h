#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "automation/Object.h"
#include "automation/Variant.h"

// Several member reads in one round trip to the host. A batch carries calls, answered in
// order exactly as single calls would answer them (each with its own result or error), and
// objects whose snapshot the host adds: the answers of every member of that object (and of
// the objects it owns) that only reads and that the host can list. The client keeps these
// answers for the moment it reads them. A member that changes host state is never answered
// in a batch: the host refuses it without performing it, and the client calls it alone.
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

struct SnapshotEntry {
    MemberCall call;
    MemberAnswer answer;
};

// How the host answers a member of a snapshot's object for every argument list the snapshot
// does not list: a field entry that does not exist answers "", Empty or 0. It holds for calls
// whose arguments are of exactly these kinds ("i" 32-bit integer, "n" 16-bit, "s" text, "d",
// "b"), one letter per argument.
struct DefaultAnswer {
    QString path;
    DispId id = 0;
    QString name;
    InvokeKind kind = InvokeKind::Method;
    QString argKinds;
    Variant result;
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
