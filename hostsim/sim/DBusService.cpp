#include "DBusService.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-id128.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "automation/Errors.h"

namespace hostsim {

namespace dbus = automation::dbus;
using automation::Error;

BusService::BusService(std::shared_ptr<Host> host, StepRunner* steps,
                       std::shared_ptr<dbus::Connection> connection, int answerDelayMs,
                       QObject* parent)
    : QObject(parent),
      host_(std::move(host)),
      steps_(steps),
      connection_(std::move(connection)),
      answerDelayMs_(answerDelayMs) {
    listener_ =
        host_->addEventListener([this](const automation::HostEvent& event) { sendEvent(event); });
}

BusService::~BusService() {
    host_->removeEventListener(listener_);
    sd_bus_slot_unref(automationSlot_);
    sd_bus_slot_unref(controlSlot_);
    for (Peer& p : peers_) {
        sd_bus_slot_unref(p.filter);
        sd_bus_slot_unref(p.slot);
    }
    if (listenFd_ >= 0) ::close(listenFd_);
}

bool BusService::listen() {
    // An abstract socket: nothing left on disk when the simulator is killed.
    const QByteArray name = QStringLiteral("talvex-sim/%1/%2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(QRandomGenerator::system()->generate())
                                .toUtf8();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(name.size()) + 1 >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) < 0 ||
        ::listen(listenFd_, 16) < 0)
        return false;
    peerAddress_ = QStringLiteral("unix:abstract=") + QString::fromUtf8(name);
    listener_notifier_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(listener_notifier_, &QSocketNotifier::activated, this, &BusService::accept);
    return true;
}

void BusService::accept() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // Anyone on the machine may reach an abstract socket: only our own user is served.
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) < 0 ||
        credentials.uid != ::getuid()) {
        ::close(fd);
        return;
    }
    // Connections whose client has gone are let go here.
    std::erase_if(peers_, [](Peer& p) {
        if (sd_bus_is_open(p.connection->bus()) > 0) return false;
        sd_bus_slot_unref(p.filter);
        sd_bus_slot_unref(p.slot);
        return true;
    });
    sd_bus* bus = nullptr;
    sd_id128_t id;
    bool busOwnsFd = false;
    int r = sd_bus_new(&bus);
    if (r >= 0) r = sd_id128_randomize(&id);
    if (r >= 0) {
        r = sd_bus_set_fd(bus, fd, fd);
        busOwnsFd = r >= 0;
    }
    if (r >= 0) r = sd_bus_set_server(bus, 1, id);
    // Its user was checked above: no per-call check of the caller's credentials.
    if (r >= 0) r = sd_bus_set_trusted(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    if (r < 0) {
        // Once handed over, the socket is closed with the bus object: never twice.
        if (!busOwnsFd) ::close(fd);
        sd_bus_unref(bus);
        return;
    }
    Peer peer{automation::dbus::Connection::adopt(bus), nullptr};
    if (!addAutomation(bus, &peer.slot)) return;
    // Its caller was checked above, so its automation calls may skip the bus library's
    // lookup of their object and method, which costs about as much as answering a call.
    if (sd_bus_add_filter(bus, &peer.filter, &BusService::onPeerMessage, this) < 0) {
        sd_bus_slot_unref(peer.slot);
        return;
    }
    peers_.push_back(std::move(peer));
}

bool BusService::addAutomation(sd_bus* bus, sd_bus_slot** slot) {
    static const sd_bus_vtable automation[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD_WITH_NAMES(
            "Invoke", "oiiav",
            SD_BUS_PARAM(object) SD_BUS_PARAM(dispid) SD_BUS_PARAM(kind) SD_BUS_PARAM(args), "vav",
            SD_BUS_PARAM(result) SD_BUS_PARAM(args), &BusService::onInvoke, 0),
        SD_BUS_METHOD_WITH_NAMES(
            "InvokeByName", "osiav",
            SD_BUS_PARAM(object) SD_BUS_PARAM(name) SD_BUS_PARAM(kind) SD_BUS_PARAM(args), "vav",
            SD_BUS_PARAM(result) SD_BUS_PARAM(args), &BusService::onInvoke, 0),
        SD_BUS_METHOD_WITH_NAMES("InvokeBatch", "ay", SD_BUS_PARAM(batch), "ay",
                                 SD_BUS_PARAM(reply), &BusService::onInvokeBatch, 0),
        SD_BUS_METHOD_WITH_NAMES("PeerAddress", "", , "s", SD_BUS_PARAM(address),
                                 &BusService::onPeerAddress, 0),
        SD_BUS_VTABLE_END};
    return sd_bus_add_object_vtable(bus, slot, dbus::ServicePath, dbus::AutomationInterface,
                                    automation, this) >= 0;
}

bool BusService::registerObjects() {
    static const sd_bus_vtable control[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD_WITH_NAMES("Run", "s", SD_BUS_PARAM(step), "", , &BusService::onRun, 0),
        SD_BUS_METHOD_WITH_NAMES("Window", "", , "si", SD_BUS_PARAM(title) SD_BUS_PARAM(state),
                                 &BusService::onWindow, 0),
        SD_BUS_METHOD("Ping", "", "", &BusService::onPing, 0),
        SD_BUS_METHOD_WITH_NAMES("Requests", "", , "tt", SD_BUS_PARAM(calls) SD_BUS_PARAM(batches),
                                 &BusService::onRequests, 0),
        SD_BUS_METHOD("Quit", "", "", &BusService::onQuit, 0),
        SD_BUS_VTABLE_END};
    sd_bus* bus = connection_->bus();
    return addAutomation(bus, &automationSlot_) &&
           sd_bus_add_object_vtable(bus, &controlSlot_, dbus::ControlPath, dbus::ControlInterface,
                                    control, this) >= 0;
}

bool BusService::claimName() {
    return sd_bus_request_name(connection_->bus(), dbus::ServiceName, 0) >= 0;
}

void BusService::waitBeforeAnswer() const {
    if (answerDelayMs_ > 0) QThread::msleep(static_cast<unsigned long>(answerDelayMs_));
}

int BusService::replyError(sd_bus_message* m, const Error& e) {
    const QByteArray text = dbus::errorMessage(e).toUtf8();
    return sd_bus_reply_method_errorf(m, dbus::ErrorName, "%s", text.constData());
}

int BusService::onInvoke(sd_bus_message* m, void* self, sd_bus_error*) {
    return static_cast<BusService*>(self)->invoke(m);
}

int BusService::invoke(sd_bus_message* m) {
    ++calls_;
    waitBeforeAnswer();
    const bool byName = std::strcmp(sd_bus_message_get_member(m), "InvokeByName") == 0;
    try {
        const char* path = nullptr;
        dbus::check(sd_bus_message_read_basic(m, SD_BUS_TYPE_OBJECT_PATH, &path), "object");
        std::int32_t id = 0;
        QString name;
        if (byName) {
            const char* n = nullptr;
            dbus::check(sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &n), "name");
            name = QString::fromUtf8(n);
        } else {
            dbus::check(sd_bus_message_read_basic(m, SD_BUS_TYPE_INT32, &id), "dispid");
        }
        std::int32_t kind = 0;
        dbus::check(sd_bus_message_read_basic(m, SD_BUS_TYPE_INT32, &kind), "kind");
        VariantList args = dbus::readVariantList(m);
        const VariantList before = args;
        const QString object = QString::fromUtf8(path);
        const auto k = static_cast<automation::InvokeKind>(kind);
        const Variant result = byName ? host_->invokeByName(object, name, k, args)
                                      : host_->invoke(object, id, k, args);
        sd_bus_message* raw = nullptr;
        dbus::check(sd_bus_message_new_method_return(m, &raw), "reply");
        const dbus::Message reply(raw);
        dbus::appendVariant(reply.get(), result);
        dbus::appendVariantList(reply.get(), args != before ? args : VariantList());
        // The answer goes back on the connection the call came in on.
        dbus::check(sd_bus_send(sd_bus_message_get_bus(m), reply.get(), nullptr), "reply");
        return 1;
    } catch (const Error& e) {
        return replyError(m, e);
    }
}

int BusService::onPeerMessage(sd_bus_message* m, void* self, sd_bus_error* error) {
    std::uint8_t type = 0;
    if (sd_bus_message_get_type(m, &type) < 0 || type != SD_BUS_MESSAGE_METHOD_CALL) return 0;
    const char* path = sd_bus_message_get_path(m);
    const char* interface = sd_bus_message_get_interface(m);
    const char* member = sd_bus_message_get_member(m);
    if (!path || !interface || !member || std::strcmp(path, dbus::ServicePath) != 0 ||
        std::strcmp(interface, dbus::AutomationInterface) != 0)
        return 0;
    // Any other form takes the ordinary way, with its errors.
    int r = 0;
    if (std::strcmp(member, "InvokeBatch") == 0 && sd_bus_message_has_signature(m, "ay") > 0)
        r = onInvokeBatch(m, self, error);
    else if ((std::strcmp(member, "Invoke") == 0 && sd_bus_message_has_signature(m, "oiiav") > 0) ||
             (std::strcmp(member, "InvokeByName") == 0 &&
              sd_bus_message_has_signature(m, "osiav") > 0))
        r = onInvoke(m, self, error);
    else
        return 0;
    // Answered (or failed): never handed on to be answered again. A failure (the answer could
    // not be built or sent) the bus library answers with an error built from its errno, and
    // carries on with the next message, as it does for a failing handler of its own.
    return r < 0 ? r : 1;
}

int BusService::onPeerAddress(sd_bus_message* m, void* self, sd_bus_error*) {
    const QByteArray address = static_cast<BusService*>(self)->peerAddress_.toUtf8();
    return sd_bus_reply_method_return(m, "s", address.constData());
}

int BusService::onInvokeBatch(sd_bus_message* m, void* self, sd_bus_error*) {
    return static_cast<BusService*>(self)->invokeBatch(m);
}

namespace {

// A batch's snapshots written straight into the reply's bytes.
class WireSnapshot : public SnapshotSink {
  public:
    explicit WireSnapshot(dbus::BatchReplyWriter& out) : out_(out) {}
    void object(const QString& path) override { out_.object(path); }
    void property(DispId id, const Variant& value) override { out_.property(id, value); }
    void entry(DispId id, const QString& name, InvokeKind kind, std::span<const Variant> args,
               const automation::MemberAnswer& answer) override {
        out_.entry(id, name, kind, args, answer);
    }
    void fieldEntry(DispId id, const QString& name, std::int32_t field, std::int32_t index,
                    const QString* qualifier, const automation::MemberAnswer& answer) override {
        out_.fieldEntry(id, name, field, index, qualifier, answer);
    }
    void defaultAnswer(const QString& path, DispId id, const QString& name, InvokeKind kind,
                       const QString& argKinds, const Variant& result,
                       std::span<const std::int32_t> fields) override {
        out_.defaultAnswer(path, id, name, kind, argKinds, result, fields);
    }

  private:
    dbus::BatchReplyWriter& out_;
};

}  // namespace

int BusService::invokeBatch(sd_bus_message* m) {
    ++batches_;
    waitBeforeAnswer();
    try {
        std::vector<automation::MemberCall> calls;
        QStringList objects;
        automation::FieldSelection fields;
        dbus::readBatchCalls(m, calls, objects, &fields);
        std::vector<automation::MemberAnswer> answers = host_->answerBatch(calls);
        dbus::BatchReplyWriter writer(answers);
        WireSnapshot wire(writer);
        host_->snapshotBatch(objects, fields, wire);
        sd_bus_message* raw = nullptr;
        dbus::check(sd_bus_message_new_method_return(m, &raw), "reply");
        const dbus::Message reply(raw);
        if (!writer.fits()) {
            // Snapshots only save round trips: when they make the reply too large for the bus,
            // all of them are left out, and the client asks what it reads. Answers too large
            // even alone fail the batch, which the client then reads one call at a time.
            dbus::BatchReplyWriter(answers).append(reply.get());
        } else if (writer.exact()) {
            writer.append(reply.get());
        } else {
            // An object named twice: the snapshots (reads only) listed again, the way the
            // in-process host answers, and written as such.
            automation::BatchReply answer;
            answer.answers = std::move(answers);
            ReplySnapshot sink(answer);
            host_->snapshotBatch(objects, fields, sink);
            dbus::appendBatchReply(reply.get(), answer);
        }
        // The answer goes back on the connection the call came in on.
        dbus::check(sd_bus_send(sd_bus_message_get_bus(m), reply.get(), nullptr), "reply");
        return 1;
    } catch (const Error& e) {
        return replyError(m, e);
    }
}

void BusService::sendEvent(const automation::HostEvent& event) {
    sd_bus_message* raw = nullptr;
    const QByteArray source = event.source.toUtf8();
    const QByteArray name = event.name.toUtf8();
    if (sd_bus_message_new_signal(connection_->bus(), &raw, source.constData(),
                                  dbus::EventsInterface, name.constData()) < 0)
        return;
    const dbus::Message signal(raw);
    try {
        for (const Variant& v : event.args) dbus::appendValue(signal.get(), v);
        connection_->send(signal.get());
    } catch (const Error&) {
    }
}

int BusService::onRun(sd_bus_message* m, void* self, sd_bus_error* error) {
    const char* step = nullptr;
    if (sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &step) < 0) return -EINVAL;
    try {
        static_cast<BusService*>(self)->steps_->enqueue(QString::fromUtf8(step));
    } catch (const StepError& e) {
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, e.what());
    }
    return sd_bus_reply_method_return(m, "");
}

int BusService::onWindow(sd_bus_message* m, void* self, sd_bus_error*) {
    const automation::HostWindow w = static_cast<BusService*>(self)->host_->window();
    const QByteArray title = w.title.toUtf8();
    return sd_bus_reply_method_return(m, "si", title.constData(), std::int32_t(w.state));
}

int BusService::onPing(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "");
}

int BusService::onRequests(sd_bus_message* m, void* self, sd_bus_error*) {
    const auto* s = static_cast<BusService*>(self);
    return sd_bus_reply_method_return(m, "tt", s->calls_, s->batches_);
}

int BusService::onQuit(sd_bus_message* m, void*, sd_bus_error*) {
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return sd_bus_reply_method_return(m, "");
}

}  // namespace hostsim
