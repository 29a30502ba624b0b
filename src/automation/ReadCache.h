#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "automation/Batch.h"

namespace automation {

// A hash of a call's member (names without regard to letter case), kind and argument values,
// whatever its object, mixed into `seed`: calls that are the same member alike hash alike.
// Packed snapshot entries hash alike from their bytes, through the pieces below.
size_t memberHash(const MemberCall& call, size_t seed = 0);
// The seed of an object's calls.
size_t pathHash(const QString& path);

namespace hashing {
constexpr size_t Basis = 0xcbf29ce484222325u;
constexpr size_t Prime = 0x100000001b3u;
// One code unit of a member's name, letters folded.
inline size_t nameUnit(size_t h, char16_t u) {
    return (h ^
            (u < 128 ? (u >= 'A' && u <= 'Z' ? u + 32 : u) : QChar(u).toCaseFolded().unicode())) *
           Prime;
}
inline size_t textUnit(size_t h, char16_t u) { return (h ^ u) * Prime; }
inline size_t member(size_t seed, DispId id) { return seed * 31 + static_cast<size_t>(id); }
inline size_t kind(size_t h, InvokeKind kind) { return h * 31 + static_cast<size_t>(kind); }
inline size_t argument(size_t h, size_t value) { return h * 31 + value; }
// The hashes of argument values by kind.
constexpr size_t EmptyValue = 0x9e37;
inline size_t boolValue(bool b) { return b ? 3 : 5; }
inline size_t intValue(std::int32_t v, VariantKind kind) {
    return std::hash<std::int32_t>{}(v)*7 + static_cast<size_t>(kind);
}
inline size_t doubleValue(std::uint64_t bits) { return std::hash<std::uint64_t>{}(bits); }
// A text's (Basis, then textUnit over its code units); an object's path's plus 11.
constexpr size_t ObjectValue = 11;
}  // namespace hashing

// The answers a batch brought back, kept until the host's state may have changed. Keys are
// exact: object, member (names without regard to letter case), kind and argument values.
//
// A command's snapshot is kept once per command and forgotten at the next: the entries stay
// in the vectors the reply brought them in, found through an index of their own, and
// forgetting keeps the index's room for the next command.
class ReadCache {
  public:
    // The kept answer to `call`, listed or by a default of its object; null when unknown.
    // Valid until the next find, store or clear.
    const MemberAnswer* find(const MemberCall& call) const;
    // True when a snapshot of `path` is kept (a read missing from it is no use to ask again
    // with a snapshot).
    bool covers(const QString& path) const;

    void store(const MemberCall& call, const MemberAnswer& answer);
    // Takes the snapshot's answers over, those of the reply and those left packed.
    void storeSnapshot(BatchReply& reply, PackedSnapshot& packed);
    void clear();
    bool empty() const { return count_ == 0 && covered_.empty(); }

  private:
    // A slot is taken when its generation is the cache's: forgetting starts a new one.
    // A slot holds a decoded entry or a packed one.
    struct Slot {
        size_t hash = 0;
        const SnapshotEntry* entry = nullptr;
        const PackedEntry* packed = nullptr;
        std::uint32_t generation = 0;
    };
    bool taken(const Slot& s) const { return s.generation == generation_; }
    static bool holds(const Slot& s, const MemberCall& call);
    // The slot to fill for `call`: the one holding it or a free one.
    Slot& slotFor(const MemberCall& call, size_t hash);
    void insert(const SnapshotEntry& entry, size_t hash);
    void insert(const PackedEntry& entry);
    void grow();

    std::vector<std::vector<SnapshotEntry>> snapshots_;
    std::vector<PackedSnapshot> packed_;
    std::deque<SnapshotEntry> single_;  // answers to the calls of a batch
    std::vector<Slot> slots_;           // open addressing; a power of two long
    size_t count_ = 0;
    std::uint32_t generation_ = 1;
    std::vector<QString> covered_;
    std::vector<DefaultAnswer> defaults_;
    mutable MemberAnswer byDefault_;  // the last answer a default gave
    mutable MemberAnswer decoded_;    // the last packed answer found
};

}  // namespace automation
