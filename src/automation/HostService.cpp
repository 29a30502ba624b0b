#include "automation/HostService.h"

#include <vector>

namespace automation {

BatchReply HostService::readBatch(const std::vector<MemberCall>& calls, const QStringList&) {
    BatchReply reply;
    reply.answers.resize(calls.size());
    return reply;
}

int HostService::addEventListener(EventListener listener) {
    const int id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void HostService::removeEventListener(int id) { listeners_.erase(id); }

void HostService::raiseEvent(const HostEvent& event) {
    // A listener may remove itself while it runs.
    std::vector<EventListener> current;
    current.reserve(listeners_.size());
    for (const auto& [id, l] : listeners_) current.push_back(l);
    for (const EventListener& l : current) l(event);
}

}  // namespace automation
