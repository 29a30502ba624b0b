#include "DBusService.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cerrno>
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
}

bool BusService::registerObjects() {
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
        SD_BUS_METHOD_WITH_NAMES(
            "InvokeBatch", "a(oisiav)ao", SD_BUS_PARAM(calls) SD_BUS_PARAM(snapshots),
            "a(yvavis)a(oa{iv}a(isiavyvavis)a(isisv))",
            SD_BUS_PARAM(answers) SD_BUS_PARAM(snapshots), &BusService::onInvokeBatch, 0),
        SD_BUS_VTABLE_END};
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
    return sd_bus_add_object_vtable(bus, &automationSlot_, dbus::ServicePath,
                                    dbus::AutomationInterface, automation, this) >= 0 &&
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
        connection_->send(reply.get());
        return 1;
    } catch (const Error& e) {
        return replyError(m, e);
    }
}

int BusService::onInvokeBatch(sd_bus_message* m, void* self, sd_bus_error*) {
    return static_cast<BusService*>(self)->invokeBatch(m);
}

int BusService::invokeBatch(sd_bus_message* m) {
    ++batches_;
    waitBeforeAnswer();
    try {
        std::vector<automation::MemberCall> calls;
        QStringList objects;
        dbus::readBatchCalls(m, calls, objects);
        const automation::BatchReply answer = host_->readBatch(calls, objects);
        sd_bus_message* raw = nullptr;
        dbus::check(sd_bus_message_new_method_return(m, &raw), "reply");
        const dbus::Message reply(raw);
        dbus::appendBatchReply(reply.get(), answer);
        connection_->send(reply.get());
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
