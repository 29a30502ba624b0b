#pragma once

#include <systemd/sd-bus.h>

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "automation/Batch.h"
#include "automation/Errors.h"
#include "automation/Variant.h"

class QSocketNotifier;

// The host's automation interface on the session bus. Both sides (our client transport and
// the host simulator) use these names and this encoding, through the bus library sd-bus.
//
// Service com.brandmoor.Talvex, owned exactly while the host's main window exists.
// Object /com/brandmoor/Talvex, interface com.brandmoor.Talvex.Automation:
//   Invoke(o object, i dispid, i kind, av args) -> (v result, av args)
//   InvokeByName(o object, s name, i kind, av args) -> (v result, av args)
//   InvokeBatch(ay batch) -> (ay reply)
// kind: 1 method, 2 property get, 4 property put. The returned args are empty unless the
// host changed an argument (by reference); then they are all the arguments after the call.
// A batch and its reply are one byte array each (the bus library's cost is per container,
// and a snapshot has hundreds of values). The batch: its calls (object, dispid, name, kind,
// args; by name when the name is not empty), the objects to snapshot, and the field forms
// a command's snapshot lists (a byte, 1 for every one; then those named, member by member:
// dispid, name, the fields). The
// reply: the answers, one per call: status (0 answered, 1 failed, 2 refused: not a read, not
// performed), result, args, error number and description; then each snapshot: the object, its
// properties that answered a get without arguments (dispid -> value), its other answered calls
// (member, kind, args, answer), and its default answers (member, kind, argument kinds, value, the
// fields it holds for: all when none). In the arrays a count or number is 4 bytes, little endian; a
// text its length in bytes and its UTF-8, up to a first NUL as on the bus; a value a kind byte (0
// Empty, 1 boolean, 2 16-bit, 3 32-bit, 4 double, 5 text, 6 object: its path, "" for
// Nothing) and its bytes.
// Value kinds elsewhere: Empty "ay" (empty), boolean "b", 16-bit "n", 32-bit "i", double "d",
// text "s", object "o" (Nothing is "/").
// Failures: error com.brandmoor.Talvex.Error, message "<number> <description>".
// Events: signals of interface com.brandmoor.Talvex.Events, sent from the event source's
// path, named and ordered as the host's events, their arguments encoded as above.
namespace automation::dbus {

inline constexpr char ServiceName[] = "com.brandmoor.Talvex";
inline constexpr char ServicePath[] = "/com/brandmoor/Talvex";
inline constexpr char AutomationInterface[] = "com.brandmoor.Talvex.Automation";
inline constexpr char EventsInterface[] = "com.brandmoor.Talvex.Events";
inline constexpr char ControlPath[] = "/com/brandmoor/Talvex/Control";
inline constexpr char ControlInterface[] = "com.brandmoor.Talvex.Control";
inline constexpr char ErrorName[] = "com.brandmoor.Talvex.Error";
inline constexpr char ApplicationPath[] = "/app";
// The most bytes an array may hold on the bus: a batch and its reply are each one array.
inline constexpr size_t MaxArrayBytes = size_t(1) << 26;

struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// Raises an automation error when the bus library failed (r < 0) writing or reading `what`.
void check(int r, const char* what);

void appendVariant(sd_bus_message* m, const Variant& value);           // "v"
void appendValue(sd_bus_message* m, const Variant& value);             // the value's own type
void appendVariantList(sd_bus_message* m, const VariantList& values);  // "av"
// Reads a "v", or a value of its own type. Unknown D-Bus types raise "Type mismatch".
Variant readVariant(sd_bus_message* m);
Variant readValue(sd_bus_message* m);
VariantList readVariantList(sd_bus_message* m);

void appendBatchCalls(sd_bus_message* m, const std::vector<MemberCall>& calls,
                      const QStringList& snapshotObjects, const FieldSelection& fields = {});
void readBatchCalls(sd_bus_message* m, std::vector<MemberCall>& calls, QStringList& snapshotObjects,
                    FieldSelection* fields = nullptr);
// The snapshot entries must come grouped by object, in the order of snapshotObjects.
void appendBatchReply(sd_bus_message* m, const BatchReply& reply);

// A batch reply written as it is made, in the bytes appendBatchReply writes for the same
// answers, objects, entries and defaults: the host lists a snapshot's entries straight into
// the reply, without a BatchReply between. The bytes match while each object comes once and
// each default is for the object being written; exact() says whether they did (if not, the
// caller builds the BatchReply and appends that instead).
class BatchReplyWriter {
  public:
    explicit BatchReplyWriter(const std::vector<MemberAnswer>& answers);
    ~BatchReplyWriter();
    BatchReplyWriter(const BatchReplyWriter&) = delete;
    BatchReplyWriter& operator=(const BatchReplyWriter&) = delete;

    // The next object's entries follow.
    void object(const QString& path);
    // A get without arguments that answered `value`.
    void property(DispId id, const Variant& value);
    void entry(DispId id, const QString& name, InvokeKind kind, std::span<const Variant> args,
               const MemberAnswer& answer);
    // A field member's method call: by id with (field, index), or by name with (field,
    // index, qualifier); as entry() writes it.
    void fieldEntry(DispId id, const QString& name, std::int32_t field, std::int32_t index,
                    const QString* qualifier, const MemberAnswer& answer);
    void defaultAnswer(const QString& path, DispId id, const QString& name, InvokeKind kind,
                       const QString& argKinds, const Variant& result,
                       std::span<const std::int32_t> fields);
    bool exact() const;
    // Whether the bytes so far fit into one array on the bus (MaxArrayBytes); append() and
    // appendBatchReply() raise an error for a reply that does not.
    bool fits() const;
    void append(sd_bus_message* m);

  private:
    struct Bytes;
    std::unique_ptr<Bytes> d_;
};
// With `packed`, the snapshot's entries and defaults are left packed there (checked whole), not
// decoded into the reply.
BatchReply readBatchReply(sd_bus_message* m, PackedSnapshot* packed = nullptr);
// Whether the packed entry is the entry of `call` (names without regard to letter case).
bool packedEntryIs(const PackedEntry& entry, const MemberCall& call);
MemberCall packedCall(const PackedEntry& entry);
// Decodes the packed entry's answer into `answer`.
void packedAnswer(const PackedEntry& entry, MemberAnswer& answer);
// Whether the packed default answers `call`, and then its `result`; `kinds` is argumentKinds
// of the call's arguments, worked out here when null.
bool packedDefaultAnswers(const PackedEntry& entry, const MemberCall& call, QString& kinds,
                          Variant& result);

QString errorMessage(const Error& error);
// The automation error that a D-Bus error name and message stand for.
Error errorFromBus(const QString& name, const QString& message);

// A connection to a bus, processed from the Qt event loop: what the bus library reads
// (method calls to a service, signals matched for a client) is handled in process(), which
// runs when the socket has data and after calls (messages read while waiting for a reply
// wait in the library's queue).
class Connection : public QObject {
    Q_OBJECT
  public:
    // The session bus when `address` is empty. Null, with `error` set, when there is none or
    // it did not answer the greeting within `timeoutMs` (not waited for when negative).
    static std::shared_ptr<Connection> open(const QString& address, QString* error,
                                            int timeoutMs = -1);
    // A connection of our own to one peer (no bus daemon between): the host's automation
    // calls. Losing it means the peer has gone. `timeoutMs` as for open().
    static std::shared_ptr<Connection> openPeer(const QString& address, QString* error,
                                                int timeoutMs = -1);
    // Serves a connection the bus library has set up (a peer the host accepted).
    static std::shared_ptr<Connection> adopt(sd_bus* bus);
    // The bus part of open(), run to the end of its greeting (the bus knows the connection by
    // name): no Qt object is made, so any thread may run it. Null when there is no bus. Its
    // result becomes a connection on the thread that serves it, by openedAhead().
    // `timeoutMs` bounds the wait for the greeting; on failure `error` says why and `noAnswer`
    // whether the bus did not answer within it.
    static sd_bus* openBusAhead(const QString& address, int timeoutMs, QString* error,
                                bool* noAnswer);
    static std::shared_ptr<Connection> openedAhead(sd_bus* bus);
    ~Connection() override;

    sd_bus* bus() const { return bus_; }
    // Sends a method call and waits at most `timeoutMs`; every failure (no bus, peer gone
    // before or during the call, time-out, error reply) raises automation::Error.
    Message call(sd_bus_message* m, int timeoutMs);
    // Sends without waiting (replies, signals).
    void send(sd_bus_message* m);
    // Handles everything the library has read or can read now; posted to the event loop by
    // scheduleProcess().
    void process();
    void scheduleProcess();

  private:
    Connection(sd_bus* bus, long lostError);
    void updateNotifiers();

    sd_bus* bus_;
    long lostError_;  // what a call raises when the connection is lost
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    bool processPosted_ = false;
    bool processing_ = false;
};

}  // namespace automation::dbus
