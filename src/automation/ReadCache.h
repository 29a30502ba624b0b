#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "automation/Batch.h"

namespace automation {

// A hash of a call's member (names without regard to letter case), kind and argument values,
// whatever its object, mixed into `seed`: calls that are the same member alike hash alike.
size_t memberHash(const MemberCall& call, size_t seed = 0);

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
    // Takes the snapshot's answers over.
    void storeSnapshot(BatchReply& reply);
    void clear();
    bool empty() const { return count_ == 0 && covered_.empty(); }

  private:
    // A slot is taken when its generation is the cache's: forgetting starts a new one.
    struct Slot {
        size_t hash = 0;
        const SnapshotEntry* entry = nullptr;
        std::uint32_t generation = 0;
    };
    bool taken(const Slot& s) const { return s.generation == generation_; }
    void insert(const SnapshotEntry& entry, size_t hash);
    void grow();

    std::vector<std::vector<SnapshotEntry>> snapshots_;
    std::deque<SnapshotEntry> single_;  // answers to the calls of a batch
    std::vector<Slot> slots_;           // open addressing; a power of two long
    size_t count_ = 0;
    std::uint32_t generation_ = 1;
    std::vector<QString> covered_;
    std::vector<DefaultAnswer> defaults_;
    mutable MemberAnswer byDefault_;  // the last answer a default gave
};

}  // namespace automation
