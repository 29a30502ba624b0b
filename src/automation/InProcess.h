#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "automation/HostService.h"
#include "automation/Transport.h"

namespace automation {

// Reaches a host object model living in this process (unit tests). Calls go straight to the
// model; events are queued to the subscribers through the Qt event loop. Reads are single
// calls unless batched reads are switched on (tests of the batch form).
class InProcessTransport : public Transport {
  public:
    explicit InProcessTransport(std::shared_ptr<HostService> host);
    ~InProcessTransport() override;

    void subscribe(const QString& sourcePath, EventSubscription* sink) override;
    void unsubscribe(const QString& sourcePath, EventSubscription* sink) override;

  protected:
    Variant send(const QString& path, DispId id, const QString& name, InvokeKind kind,
                 VariantList& args) override;
    std::optional<BatchReply> sendBatch(const std::vector<MemberCall>& calls,
                                        const QStringList& snapshotObjects,
                                        const FieldSelection& fields,
                                        PackedSnapshot& packed) override;

  private:
    void onHostEvent(const HostEvent& event);
    void checkRunning() const;

    struct Subscriber {
        QString source;
        QPointer<EventSubscription> sink;
    };
    std::shared_ptr<HostService> host_;
    std::vector<Subscriber> subscribers_;
    int listenerId_ = 0;
};

class InProcessConnector : public HostConnector {
  public:
    explicit InProcessConnector(std::shared_ptr<HostService> host) : host_(std::move(host)) {}

    bool hostWindowExists() override;
    Object createApplication() override;
    HostWindow hostWindow() override;

    // Whether the application objects created from now on batch their reads (off by default).
    void setBatchedReads(bool on) { batched_ = on; }

  private:
    std::shared_ptr<HostService> host_;
    bool batched_ = false;
};

}  // namespace automation
