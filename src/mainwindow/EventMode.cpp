#include "mainwindow/EventMode.h"

#include "acquisition/CharacteristicTable.h"

void EventModeState::switchOn(std::unique_ptr<automation::EventSubscription> subscription) {
    subscription_ = std::move(subscription);
    on_ = true;
    executing_ = false;
    replaced_ = false;
    skipExecution_ = false;
    runClosed_ = false;
    acquisition::blnEventModus = true;
}

void EventModeState::stopListening() {
    // A handler of this very subscription may be running; the subscription allows that.
    subscription_.reset();
}

void EventModeState::tableReplaced() {
    if (!on_) return;
    replaced_ = true;
    skipExecution_ = executing_;
    acquisition::blnEventModus = false;
}

EventModeState::Command EventModeState::commandExecuted() {
    if (!on_ || runClosed_) return Command::Ignore;
    if (replaced_ && skipExecution_) return Command::Ignore;
    executing_ = true;
    if (!replaced_) return Command::Collect;
    replaced_ = false;
    acquisition::blnEventModus = true;
    return Command::StartFreshRun;
}

bool EventModeState::executionEnded() {
    if (!on_ || runClosed_) return false;
    executing_ = false;
    if (replaced_) {
        skipExecution_ = false;
        return false;
    }
    runClosed_ = true;
    return true;
}

void EventModeState::switchOff() {
    subscription_.reset();
    on_ = false;
    executing_ = false;
    replaced_ = false;
    skipExecution_ = false;
    runClosed_ = false;
    acquisition::blnEventModus = false;
}
