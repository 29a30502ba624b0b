#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

#include "automation/Batch.h"

namespace automation {

// The answers a batch brought back, kept until the host's state may have changed. Keys are
// exact: object, member (names without regard to letter case), kind and argument values.
class ReadCache {
  public:
    // The kept answer to `call`, listed or by a default of its object; nothing when unknown.
    std::optional<MemberAnswer> find(const MemberCall& call) const;
    // True when a snapshot of `path` is kept (a read missing from it is no use to ask again
    // with a snapshot).
    bool covers(const QString& path) const { return covered_.contains(path); }

    void store(const MemberCall& call, const MemberAnswer& answer);
    // Takes the snapshot's answers over.
    void storeSnapshot(BatchReply& reply);
    void clear();
    bool empty() const { return answers_.empty() && covered_.isEmpty(); }

  private:
    struct Key {
        QString path;
        DispId id;
        QString name;  // lower case
        InvokeKind kind;
        VariantList args;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct KeyEqual {
        bool operator()(const Key& a, const Key& b) const;
    };
    static Key keyOf(const MemberCall& call);

    std::unordered_map<Key, MemberAnswer, KeyHash, KeyEqual> answers_;
    QSet<QString> covered_;
    std::vector<DefaultAnswer> defaults_;
};

}  // namespace automation
