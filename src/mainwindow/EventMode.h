#pragma once

// Event mode as one explicit state. It is on from the switch-on to the switch-off and
// nothing else changes it: the status bar only shows it; a read on demand, an output, an
// import or a language switch leave it on; and a subscription to the host's events exists
// only while it is on. The flag acquisition::blnEventModus, which the command reader and
// the evaluation read, is kept here too: it is set while the characteristic table belongs
// to the event-mode run being collected.
//
// Another reading that replaces the table while event mode is on gives up the run
// collected so far: when the host is in the middle of an execution, the rest of that
// execution is passed over; the next execution starts a fresh run.
//
// Once the run has ended (the end of the execution, a "QZV" comment) it only waits for its
// evaluation: whatever the host executes meanwhile belongs to no run, and an evaluation
// whose run was given up or switched off in the meantime has nothing left to do.

#include <memory>

#include "automation/Events.h"

class EventModeState {
  public:
    EventModeState() = default;
    EventModeState(const EventModeState&) = delete;
    EventModeState& operator=(const EventModeState&) = delete;

    bool isOn() const { return on_; }
    // The subscription exists (it is dropped when a run ends early, just before its
    // evaluation switches event mode off).
    bool isListening() const { return subscription_ != nullptr; }
    automation::EventSubscription* subscription() const { return subscription_.get(); }
    // The table belongs to another reading; the next execution starts a fresh run.
    bool tableReplacedMeanwhile() const { return replaced_; }
    // The execution ended (or a "QZV" comment ended the run) and its run waits for its
    // evaluation, which ends event mode.
    bool runEnded() const { return on_ && runClosed_; }
    // A command of the current part program was executed and its end has not come yet.
    bool executionUnderway() const { return on_ && executing_; }

    // Event mode on with its subscription; the table belongs to the new run.
    void switchOn(std::unique_ptr<automation::EventSubscription> subscription);
    // No further events are taken; event mode stays on until it is switched off.
    void stopListening();
    // Another reading (a read on demand, an import) is about to replace the table.
    void tableReplaced();

    // What to do with an executed command of the current part program.
    enum class Command { Collect, StartFreshRun, Ignore };
    Command commandExecuted();
    // The current part program's execution ended: true when a run was collected and is
    // to be evaluated. That run is closed then: event mode goes off after its evaluation,
    // and what the host executes or ends before that (a machine that starts the next part
    // at once, while the aborted-run question waits) belongs to no run.
    bool executionEnded();
    // A "QZV" comment ended the run being collected.
    void runEndedByComment();

    // Event mode off, subscription dropped.
    void switchOff();

  private:
    bool on_ = false;
    bool executing_ = false;      // a command was executed and the end has not come yet
    bool replaced_ = false;       // the table was replaced since the run began
    bool skipExecution_ = false;  // ... in the middle of an execution, which is passed over
    bool runClosed_ = false;      // the execution ended; its run waits for its evaluation
    std::unique_ptr<automation::EventSubscription> subscription_;
};
