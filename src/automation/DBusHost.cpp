#include "automation/DBusHost.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <system_error>

#include "automation/Events.h"

namespace automation {

// One subscription's match on the bus. Signals are decoded as the bus library reads them and
// handed to the subscription through the Qt event loop, never inside a call to the host.
class DBusEventRelay : public QObject {
  public:
    DBusEventRelay(DBusTransport* transport, EventSubscription* sink)
        : transport_(transport), sink_(sink) {}
    ~DBusEventRelay() override { sd_bus_slot_unref(slot_); }

    void attach(sd_bus_slot* slot) { slot_ = slot; }
    void detach() {
        sd_bus_slot_unref(slot_);
        slot_ = nullptr;
        transport_ = nullptr;
    }

    static int onSignal(sd_bus_message* m, void* userdata, sd_bus_error*) {
        static_cast<DBusEventRelay*>(userdata)->take(m);
        return 0;
    }

  private:
    void take(sd_bus_message* m) {
        if (!transport_) return;
        const QString name = QString::fromUtf8(sd_bus_message_get_member(m));
        VariantList args;
        while (sd_bus_message_at_end(m, 0) == 0) {
            try {
                args.append(transport_->bindValue(dbus::readValue(m)));
            } catch (const Error&) {
                args.append(Variant());
                if (sd_bus_message_skip(m, nullptr) < 0) break;
            }
        }
        QPointer<EventSubscription> sink = sink_;
        QMetaObject::invokeMethod(
            this,
            [sink, name, args] {
                if (sink) sink->deliver(name, args);
            },
            Qt::QueuedConnection);
    }

    DBusTransport* transport_;
    QPointer<EventSubscription> sink_;
    sd_bus_slot* slot_ = nullptr;
};

DBusTransport::DBusTransport(std::shared_ptr<dbus::Connection> bus,
                             std::shared_ptr<dbus::Connection> calls, QString peer, int timeoutMs)
    : bus_(std::move(bus)),
      calls_(calls ? std::move(calls) : bus_),
      peer_(std::move(peer)),
      peerName_(peer_.toUtf8()),
      timeoutMs_(timeoutMs) {}

DBusTransport::~DBusTransport() = default;

dbus::Message DBusTransport::newCall(const char* member) {
    sd_bus_message* m = nullptr;
    // A connection of our own reaches the host alone: no destination to name.
    const char* destination = calls_ == bus_ ? peerName_.constData() : nullptr;
    dbus::check(sd_bus_message_new_method_call(calls_->bus(), &m, destination, dbus::ServicePath,
                                               dbus::AutomationInterface, member),
                "call");
    return dbus::Message(m);
}

dbus::Message DBusTransport::call(sd_bus_message* m) {
    try {
        return calls_->call(m, timeoutMs_);
    } catch (const Error& e) {
        if (e.number() == errc::Disconnected && calls_ != bus_) awaitPeerGoneFromBus();
        throw;
    }
}

void DBusTransport::awaitPeerGoneFromBus() {
    // Our own connection tells of the host's end before the bus daemon has seen it. Whoever
    // meets the error asks the bus next whether the host is there: let it answer no, as when
    // the error came through the bus (within a moment: the host's process is gone).
    for (int i = 0; i < 50; ++i) {
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(
            bus_->bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", &error, &reply, "s", peerName_.constData());
        int owned = 0;
        if (r >= 0) sd_bus_message_read_basic(reply, SD_BUS_TYPE_BOOLEAN, &owned);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        if (r < 0 || !owned) return;
        QThread::msleep(5);
    }
}

Variant DBusTransport::send(const QString& path, DispId id, const QString& name, InvokeKind kind,
                            VariantList& args) {
    dbus::Message m = newCall(name.isEmpty() ? "Invoke" : "InvokeByName");
    const QByteArray p = path.toUtf8();
    dbus::check(sd_bus_message_append_basic(m.get(), SD_BUS_TYPE_OBJECT_PATH, p.constData()),
                "object");
    if (name.isEmpty()) {
        const std::int32_t dispid = id;
        dbus::check(sd_bus_message_append_basic(m.get(), SD_BUS_TYPE_INT32, &dispid), "dispid");
    } else {
        const QByteArray n = name.toUtf8();
        dbus::check(sd_bus_message_append_basic(m.get(), SD_BUS_TYPE_STRING, n.constData()),
                    "name");
    }
    const auto k = static_cast<std::int32_t>(kind);
    dbus::check(sd_bus_message_append_basic(m.get(), SD_BUS_TYPE_INT32, &k), "kind");
    dbus::appendVariantList(m.get(), args);

    const dbus::Message reply = call(m.get());
    Variant result = bind(dbus::readVariant(reply.get()));
    if (sd_bus_message_at_end(reply.get(), 0) == 0)
        takeChangedArgs(args, dbus::readVariantList(reply.get()));
    return result;
}

std::optional<BatchReply> DBusTransport::sendBatch(const std::vector<MemberCall>& calls,
                                                   const QStringList& snapshotObjects,
                                                   const FieldSelection& fields,
                                                   PackedSnapshot& packed) {
    if (!batchKnown_) return std::nullopt;
    dbus::Message m = newCall("InvokeBatch");
    dbus::appendBatchCalls(m.get(), calls, snapshotObjects, fields);
    dbus::Message reply;
    try {
        reply = call(m.get());
    } catch (const Error& e) {
        // A host that answers single calls only.
        if (e.number() != errc::MemberNotFound) throw;
        batchKnown_ = false;
        return std::nullopt;
    }
    return dbus::readBatchReply(reply.get(), &packed);
}

void DBusTransport::subscribe(const QString& sourcePath, EventSubscription* sink) {
    auto relay = std::make_unique<DBusEventRelay>(this, sink);
    const QByteArray rule = QStringLiteral("type='signal',sender='%1',path='%2',interface='%3'")
                                .arg(peer_, sourcePath, QLatin1String(dbus::EventsInterface))
                                .toUtf8();
    sd_bus_slot* slot = nullptr;
    // The match is in place when this returns: no event raised in answer to a later call is
    // missed.
    const int r = sd_bus_add_match(bus_->bus(), &slot, rule.constData(), &DBusEventRelay::onSignal,
                                   relay.get());
    if (r < 0)
        throw makeError(errc::Failed, QStringLiteral("(cannot subscribe to %1)").arg(sourcePath));
    relay->attach(slot);
    relays_[sink] = std::move(relay);
    // Events read while waiting for the subscription's answer wait in the library's queue,
    // where the socket's notifier does not see them.
    bus_->scheduleProcess();
}

void DBusTransport::unsubscribe(const QString&, EventSubscription* sink) {
    auto it = relays_.find(sink);
    if (it == relays_.end()) return;
    it->second->detach();
    // The relay may be delivering the very event whose handler ends the subscription.
    it->second.release()->deleteLater();
    relays_.erase(it);
}

DBusConnector::DBusConnector(QString busAddress, int timeoutMs, QString serviceName)
    : busAddress_(std::move(busAddress)),
      timeoutMs_(timeoutMs),
      serviceName_(std::move(serviceName)) {}

DBusConnector::~DBusConnector() {
    if (!ahead_.valid()) return;
    if (sd_bus* bus = ahead_.get().bus) sd_bus_flush_close_unref(bus);
}

void DBusConnector::connectAhead() {
    if (connection_ || ahead_.valid()) return;
    try {
        ahead_ = std::async(std::launch::async, [address = busAddress_, timeout = timeoutMs_] {
            Ahead made;
            made.bus =
                dbus::Connection::openBusAhead(address, timeout, &made.error, &made.noAnswer);
            return made;
        });
    } catch (const std::system_error&) {
        // no thread to spare: the first question connects
    }
}

dbus::Connection& DBusConnector::connection() {
    QString error;
    if (ahead_.valid()) {
        const Ahead made = ahead_.get();
        if (made.bus) connection_ = dbus::Connection::openedAhead(made.bus);
        // A bus that did not answer the greeting made ahead has had the question's whole
        // time already: connecting again would make the question wait twice as long.
        else if (made.noAnswer)
            error = made.error;
    }
    if (connection_ && sd_bus_is_open(connection_->bus()) > 0) return *connection_;
    if (error.isEmpty()) connection_ = dbus::Connection::open(busAddress_, &error, timeoutMs_);
    if (!connection_)
        throw makeError(errc::ServerUnavailable, QStringLiteral("(no session bus: %1)").arg(error));
    return *connection_;
}

dbus::Message DBusConnector::callBus(const char* method, const QString& argument) {
    dbus::Connection& c = connection();
    sd_bus_message* raw = nullptr;
    dbus::check(
        sd_bus_message_new_method_call(c.bus(), &raw, "org.freedesktop.DBus",
                                       "/org/freedesktop/DBus", "org.freedesktop.DBus", method),
        "bus call");
    dbus::Message m(raw);
    const QByteArray a = argument.toUtf8();
    dbus::check(sd_bus_message_append_basic(m.get(), SD_BUS_TYPE_STRING, a.constData()), "name");
    return c.call(m.get(), timeoutMs_);
}

bool DBusConnector::nameHasOwner(const QString& name) {
    const dbus::Message reply = callBus("NameHasOwner", name);
    int owned = 0;
    return sd_bus_message_read_basic(reply.get(), SD_BUS_TYPE_BOOLEAN, &owned) > 0 && owned;
}

bool DBusConnector::hostWindowExists() {
    checkError_.clear();
    try {
        return nameHasOwner(serviceName_);
    } catch (const Error& e) {
        checkError_ = e.description();
        return false;
    }
}

bool DBusConnector::hostOfStillRuns(const Object& application) {
    const auto* transport = dynamic_cast<const DBusTransport*>(application.ref().transport.get());
    if (!transport) return hostWindowExists();
    if (!transport->busOpen()) return false;
    // The unique name the transport is pinned to goes with that host's process.
    try {
        return nameHasOwner(transport->peer());
    } catch (const Error& e) {
        // A bus that did not answer in time (stopped, starved) tells nothing of the host.
        return e.number() == errc::Timeout;
    }
}

Object DBusConnector::createApplication() {
    QString owner;
    try {
        const dbus::Message reply = callBus("GetNameOwner", serviceName_);
        const char* name = nullptr;
        if (sd_bus_message_read_basic(reply.get(), SD_BUS_TYPE_STRING, &name) > 0)
            owner = QString::fromUtf8(name);
    } catch (const Error& e) {
        throw makeError(errc::CannotCreateObject, QStringLiteral("(%1)").arg(e.description()));
    }
    if (owner.isEmpty()) throw makeError(errc::CannotCreateObject);
    std::shared_ptr<dbus::Connection> calls;
    if (direct_) {
        // The host's own address for calls, when it has one; else the bus carries them.
        try {
            sd_bus_message* raw = nullptr;
            const QByteArray destination = owner.toUtf8();
            dbus::check(sd_bus_message_new_method_call(connection_->bus(), &raw,
                                                       destination.constData(), dbus::ServicePath,
                                                       dbus::AutomationInterface, "PeerAddress"),
                        "address");
            const dbus::Message m(raw);
            const dbus::Message reply = connection_->call(m.get(), timeoutMs_);
            const char* address = nullptr;
            if (sd_bus_message_read_basic(reply.get(), SD_BUS_TYPE_STRING, &address) > 0 &&
                *address)
                calls = dbus::Connection::openPeer(QString::fromUtf8(address), nullptr, timeoutMs_);
        } catch (const Error&) {
        }
    }
    auto transport = std::make_shared<DBusTransport>(connection_, calls, owner, timeoutMs_);
    transport->setBatchedReads(batched_);
    return Object(ObjectRef{transport, QString::fromLatin1(dbus::ApplicationPath)});
}

HostWindow DBusConnector::hostWindow() {
    try {
        dbus::Connection& c = connection();
        sd_bus_message* raw = nullptr;
        const QByteArray service = serviceName_.toUtf8();
        dbus::check(
            sd_bus_message_new_method_call(c.bus(), &raw, service.constData(), dbus::ControlPath,
                                           dbus::ControlInterface, "Window"),
            "window");
        dbus::Message m(raw);
        const dbus::Message reply = c.call(m.get(), timeoutMs_);
        const char* title = nullptr;
        std::int32_t state = 0;
        if (sd_bus_message_read(reply.get(), "si", &title, &state) < 0) return HostWindow{};
        return HostWindow{true, QString::fromUtf8(title), state};
    } catch (const Error&) {
        return HostWindow{};
    }
}

}  // namespace automation
