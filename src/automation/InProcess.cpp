#include "automation/InProcess.h"

#include <QMetaObject>
#include <algorithm>

#include "automation/Errors.h"

namespace automation {

InProcessTransport::InProcessTransport(std::shared_ptr<HostService> host)
    : host_(std::move(host)) {}

InProcessTransport::~InProcessTransport() {
    if (listenerId_) host_->removeEventListener(listenerId_);
}

void InProcessTransport::checkRunning() const {
    if (!host_->isRunning()) throw makeError(errc::Disconnected);
}

Variant InProcessTransport::send(const QString& path, DispId id, const QString& name,
                                 InvokeKind kind, VariantList& args) {
    checkRunning();
    Variant result = name.isEmpty() ? host_->invoke(path, id, kind, args)
                                    : host_->invokeByName(path, name, kind, args);
    bindAll(args);
    return bind(result);
}

std::optional<BatchReply> InProcessTransport::sendBatch(const std::vector<MemberCall>& calls,
                                                        const QStringList& snapshotObjects,
                                                        const FieldSelection& fields,
                                                        PackedSnapshot&) {
    checkRunning();
    return host_->readBatch(calls, snapshotObjects, fields);
}

void InProcessTransport::subscribe(const QString& sourcePath, EventSubscription* sink) {
    checkRunning();
    subscribers_.push_back({sourcePath, sink});
    if (!listenerId_) {
        std::weak_ptr<Transport> self = weak_from_this();
        listenerId_ = host_->addEventListener([self](const HostEvent& event) {
            if (auto t = self.lock()) static_cast<InProcessTransport*>(t.get())->onHostEvent(event);
        });
    }
}

void InProcessTransport::unsubscribe(const QString& sourcePath, EventSubscription* sink) {
    std::erase_if(subscribers_, [&](const Subscriber& s) {
        return s.sink.isNull() || (s.sink == sink && s.source == sourcePath);
    });
    if (subscribers_.empty() && listenerId_) {
        host_->removeEventListener(listenerId_);
        listenerId_ = 0;
    }
}

void InProcessTransport::onHostEvent(const HostEvent& event) {
    VariantList args = event.args;
    bindAll(args);
    for (const Subscriber& s : subscribers_) {
        if (s.source != event.source || s.sink.isNull()) continue;
        EventSubscription* sink = s.sink.data();
        const QString name = event.name;
        // Queued with the subscription as context: dropped if it is gone before delivery.
        QMetaObject::invokeMethod(
            sink, [sink, name, args] { sink->deliver(name, args); }, Qt::QueuedConnection);
    }
}

bool InProcessConnector::hostWindowExists() { return host_->isRunning(); }

Object InProcessConnector::createApplication() {
    if (!host_->isRunning()) throw makeError(errc::CannotCreateObject);
    auto transport = std::make_shared<InProcessTransport>(host_);
    transport->setBatchedReads(batched_);
    return Object(ObjectRef{transport, host_->applicationPath()});
}

HostWindow InProcessConnector::hostWindow() {
    if (!host_->isRunning()) return HostWindow{};
    return host_->window();
}

}  // namespace automation
