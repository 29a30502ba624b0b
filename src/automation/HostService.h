#pragma once

#include <QString>
#include <functional>
#include <map>

#include "automation/Batch.h"
#include "automation/Events.h"
#include "automation/Object.h"
#include "automation/Transport.h"
#include "automation/Variant.h"

namespace automation {

// The host's side of the automation interface: what a transport calls. Objects are named
// by path; object results are Variant::fromObjectPath (an empty path is Nothing). Failures
// raise automation::Error with the host's number and description.
class HostService {
  public:
    virtual ~HostService() = default;

    virtual Variant invoke(const QString& path, DispId id, InvokeKind kind, VariantList& args) = 0;
    virtual Variant invokeByName(const QString& path, const QString& name, InvokeKind kind,
                                 VariantList& args) = 0;

    // Answers the reads in `calls` in order, each as a single call would (its result or its
    // error), and adds the snapshot of each object in `snapshotObjects`. A call that is not
    // a read is refused, not performed. A host without the batch form refuses every call.
    virtual BatchReply readBatch(const std::vector<MemberCall>& calls,
                                 const QStringList& snapshotObjects);

    virtual QString applicationPath() const = 0;
    virtual HostWindow window() const = 0;
    // False once the host has shut down: its window is gone and calls fail.
    virtual bool isRunning() const = 0;

    using EventListener = std::function<void(const HostEvent&)>;
    int addEventListener(EventListener listener);
    void removeEventListener(int id);

  protected:
    void raiseEvent(const HostEvent& event);

  private:
    std::map<int, EventListener> listeners_;
    int nextListenerId_ = 1;
};

}  // namespace automation
