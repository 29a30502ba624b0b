#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "automation/Batch.h"
#include "automation/Object.h"
#include "automation/Variant.h"

namespace automation {

class EventSubscription;
class ReadCache;

// One way of reaching the host's objects. `args` holds the arguments in source order and,
// after the call, what the host gave back for them. Object references that the host hands
// out are bound to this transport before they reach the caller.
//
// With batched reads on, a read that is not yet known goes to the host together with the
// snapshot of its object, and the answers are kept: the following reads of that object (a
// command, its views and field entries) are answered without a round trip. What is kept is
// forgotten at every call that may change host state and whenever control returns to the
// event loop, so a read never answers older than the host's last change the program made or
// could have seen. Values, errors and the order of effects are those of single calls.
//
// The reads between two such moments form a scope, named by its first read and that read's
// answer (for the command reader: a command's type). The transport remembers which reads of
// the scope's object, and which other objects, scopes of the same name needed; the first read
// a later scope of that name misses brings all of them along in one round trip. Once the
// reads have settled, a command's snapshot lists only the field members read so far, each
// for its fields; a read of another brings the object's whole snapshot along.
class Transport : public std::enable_shared_from_this<Transport> {
  public:
    Transport();
    virtual ~Transport();

    Variant invoke(const QString& path, DispId id, InvokeKind kind, VariantList& args);
    Variant invokeByName(const QString& path, const QString& name, InvokeKind kind,
                         VariantList& args);

    // Events of the event source at `sourcePath` reach `sink` through the Qt event loop.
    virtual void subscribe(const QString& sourcePath, EventSubscription* sink) = 0;
    virtual void unsubscribe(const QString& sourcePath, EventSubscription* sink) = 0;

    void setBatchedReads(bool on);
    bool batchedReads() const { return batched_; }
    // Requests sent to the host so far: single calls and batches.
    std::int64_t roundTrips() const { return roundTrips_; }
    // Scope names whose plans are kept (bounded).
    size_t planCount() const { return plans_.size(); }
    // Forgets every kept answer.
    void forgetReads();

  protected:
    // One member call in one round trip (by name when `name` is not empty).
    virtual Variant send(const QString& path, DispId id, const QString& name, InvokeKind kind,
                         VariantList& args) = 0;
    // One batch in one round trip; nothing when the host does not answer batches. The
    // snapshot's entries may come in `packed` instead of the reply.
    virtual std::optional<BatchReply> sendBatch(const std::vector<MemberCall>& calls,
                                                const QStringList& snapshotObjects,
                                                const FieldSelection& fields,
                                                PackedSnapshot& packed);

    Variant bind(const Variant& value) {
        if (const ObjectRef* ref = value.objectRef(); ref && !ref->transport)
            return Variant(ObjectRef{shared_from_this(), ref->path});
        return value;
    }
    void bindAll(VariantList& values) {
        for (Variant& v : values) v = bind(v);
    }
    // The arguments as the host gave them back (by reference), bound; none: unchanged.
    void takeChangedArgs(VariantList& args, const VariantList& changed) {
        for (qsizetype i = 0; i < args.size() && i < changed.size(); ++i)
            args[i] = bind(changed.at(i));
    }

  private:
    // What the reads of one scope needed; calls on the scope's object carry an empty path.
    struct Plan {
        std::vector<MemberCall> calls;
        std::vector<size_t> hashes;  // memberHash of each call: most calls differ in it
        QStringList objects;
    };
    // A scope adds what it reads to the plan of its name as it reads it: a read it makes
    // again, or that an earlier scope of the name made, is found there.
    struct Scope {
        QString object;  // the object of the scope's first read; empty: no scope open
        Plan* plan = nullptr;
        bool planAsked = false;
        bool newFieldForm = false;  // a field form no scope had read before
    };

    Variant call(const MemberCall& call, VariantList& args);
    Variant callAlone(const MemberCall& call, VariantList& args);
    Variant answer(const MemberAnswer& answer, VariantList& args);
    void keepUntilIdle();
    void forget();
    // Forgets the objects whose snapshot the host left out too: done when the program is idle.
    void forgetUntilIdle();
    bool unlisted(const QString& path) const;
    // Notes the objects of `asked` that `listed` lacks.
    void noteUnlisted(const QStringList& asked, const QStringList& listed);
    void note(const MemberCall& call);
    bool learnFieldForm(const MemberCall& call);
    bool fullSnapshots() const;

    std::unique_ptr<ReadCache> cache_;
    Scope scope_;
    std::map<QString, Plan> plans_;
    // The field members read so far, each for its field: what a command's snapshot lists
    // once this many scopes in a row have read no other (before, and in a scope that reads
    // another, it lists every one).
    static constexpr int SettledScopes = 100;
    FieldSelection fields_;
    size_t fieldFormCount_ = 0;
    int scopesWithoutNewFieldForm_ = 0;
    // Objects whose snapshot the host left out (too large for one reply, or none to give):
    // asked again only once the program was idle, not with every read that misses (bounded).
    std::vector<QString> unlisted_;
    static constexpr size_t MaxUnlisted = 256;
    bool batched_ = false;
    bool forgetPosted_ = false;
    std::int64_t roundTrips_ = 0;
};

// The host's main window as the window functions see it.
struct HostWindow {
    bool exists = false;
    QString title;
    int state = 0;  // 0 normal, 1 minimised, 2 maximised
};

// Finding the host and obtaining its application object.
class HostConnector {
  public:
    virtual ~HostConnector() = default;
    // True while the host's main window exists.
    virtual bool hostWindowExists() = 0;
    // Why the last hostWindowExists() could not tell (the bus did not answer, or there is
    // none); empty when the answer came from the bus.
    virtual QString lastCheckError() const { return {}; }
    // The application object of the running host; raises error 429 when there is none.
    virtual Object createApplication() = 0;
    // Title and state of the host's main window; `exists` false when there is none.
    virtual HostWindow hostWindow() = 0;
    // Prepares the way to the host ahead of the first question (the start-up's), where that
    // takes waiting: the answers stay those of the time they are asked.
    virtual void connectAhead() {}
    // True while the host that `application` came from runs: a host started since under the
    // same name is another one, whose events reach none of that host's subscriptions.
    virtual bool hostOfStillRuns(const Object& application) {
        (void)application;
        return hostWindowExists();
    }
};

}  // namespace automation
