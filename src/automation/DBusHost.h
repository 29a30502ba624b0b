#pragma once

#include <QByteArray>
#include <QString>
#include <future>
#include <map>
#include <memory>

#include "automation/DBusWire.h"
#include "automation/Transport.h"

namespace automation {

class DBusEventRelay;

// Every call to the bus or the host waits at most this long by default.
constexpr int DefaultDBusTimeoutMs = 5000;

// Reaches the host over D-Bus. A transport is pinned to the unique bus name that owned the
// service when the application object was obtained: objects of a host that has gone stay
// gone (calls raise "disconnected") even when another host takes the name later. Member
// calls go over a connection of their own to that host when it offers one (no bus daemon in
// between: half the hops of a call through the bus), else over the bus; events always come
// over the bus. Reads go in batches (see Transport) unless the host has no batch form.
class DBusTransport : public Transport {
  public:
    // `calls` null: calls go over the bus too.
    DBusTransport(std::shared_ptr<dbus::Connection> bus, std::shared_ptr<dbus::Connection> calls,
                  QString peer, int timeoutMs);
    ~DBusTransport() override;

    void subscribe(const QString& sourcePath, EventSubscription* sink) override;
    void unsubscribe(const QString& sourcePath, EventSubscription* sink) override;

    const QString& peer() const { return peer_; }
    // Whether the bus connection its events come over is still open: a bus daemon that ended
    // took every subscription with it, and its successor may give the host's unique name to
    // another.
    bool busOpen() const { return sd_bus_is_open(bus_->bus()) > 0; }
    // Binds values decoded from an event.
    Variant bindValue(const Variant& v) { return bind(v); }

  protected:
    Variant send(const QString& path, DispId id, const QString& name, InvokeKind kind,
                 VariantList& args) override;
    std::optional<BatchReply> sendBatch(const std::vector<MemberCall>& calls,
                                        const QStringList& snapshotObjects,
                                        const FieldSelection& fields,
                                        PackedSnapshot& packed) override;

  private:
    dbus::Message newCall(const char* member);
    dbus::Message call(sd_bus_message* m);
    void awaitPeerGoneFromBus();

    std::shared_ptr<dbus::Connection> bus_;
    std::shared_ptr<dbus::Connection> calls_;
    QString peer_;
    QByteArray peerName_;
    int timeoutMs_;
    bool batchKnown_ = true;
    std::map<EventSubscription*, std::unique_ptr<DBusEventRelay>> relays_;
};

class DBusConnector : public HostConnector {
  public:
    // The session bus when `busAddress` is empty.
    explicit DBusConnector(QString busAddress = QString(), int timeoutMs = DefaultDBusTimeoutMs,
                           QString serviceName = QString::fromLatin1(dbus::ServiceName));
    DBusConnector(DBusConnector&&) = default;
    DBusConnector& operator=(DBusConnector&&) = default;
    ~DBusConnector() override;

    // Connects to the bus on a thread of its own; the first question to the bus takes that
    // connection (or, when it could not be made, connects as always).
    void connectAhead() override;

    bool hostWindowExists() override;
    QString lastCheckError() const override { return checkError_; }
    Object createApplication() override;
    HostWindow hostWindow() override;
    bool hostOfStillRuns(const Object& application) override;

    // Whether the application objects created from now on batch their reads (on by default).
    void setBatchedReads(bool on) { batched_ = on; }
    // Whether they call over a connection of their own to the host when it offers one (on by
    // default); off: every call goes over the bus.
    void setDirectCalls(bool on) { direct_ = on; }

  private:
    // The bus connection, opened on first use and again after it broke; raises error 429's
    // cause ("no session bus") as an automation error when there is none.
    dbus::Connection& connection();
    dbus::Message callBus(const char* method, const QString& argument);
    // Whether a name on the bus has an owner; raises what the question meets.
    bool nameHasOwner(const QString& name);

    QString busAddress_;
    int timeoutMs_;
    QString serviceName_;
    QString checkError_;
    bool batched_ = true;
    bool direct_ = true;
    std::shared_ptr<dbus::Connection> connection_;
    // The connection made ahead, or why it could not be made.
    struct Ahead {
        sd_bus* bus = nullptr;
        QString error;
        bool noAnswer = false;
    };
    std::future<Ahead> ahead_;
};

}  // namespace automation
