#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

#include "Model.h"
#include "Steps.h"
#include "automation/DBusWire.h"

namespace hostsim {

// Serves the host on the bus: the automation interface (Invoke, InvokeByName, InvokeBatch)
// with the host's events as signals, and the simulator's control interface
// com.brandmoor.Talvex.Control, for tests and users:
//   Run(s step)             queue a step (same syntax as the command line's --step)
//   Window() -> (s title, i state)
//   Ping()                  answers at once (a bare round trip)
//   Requests() -> (t calls, t batches)   automation requests answered so far
//   Quit()
// Both are served through sd-bus straight from the event loop, so that a member call costs
// little more than the bus round trip.
class BusService : public QObject {
    Q_OBJECT
  public:
    BusService(std::shared_ptr<Host> host, StepRunner* steps,
               std::shared_ptr<automation::dbus::Connection> connection, int answerDelayMs,
               QObject* parent = nullptr);
    ~BusService() override;

    // Registers both objects; false when the bus refuses.
    bool registerObjects();
    // Takes the host's bus name (its main window); false when another host owns it.
    bool claimName();

  private:
    static int onInvoke(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onInvokeBatch(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onRun(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onWindow(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onPing(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onRequests(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onQuit(sd_bus_message* m, void* self, sd_bus_error* error);
    int invoke(sd_bus_message* m);
    int invokeBatch(sd_bus_message* m);
    int replyError(sd_bus_message* m, const automation::Error& e);
    void waitBeforeAnswer() const;
    void sendEvent(const automation::HostEvent& event);

    std::shared_ptr<Host> host_;
    StepRunner* steps_;
    std::shared_ptr<automation::dbus::Connection> connection_;
    int answerDelayMs_;
    int listener_ = 0;
    sd_bus_slot* automationSlot_ = nullptr;
    sd_bus_slot* controlSlot_ = nullptr;
    std::uint64_t calls_ = 0;
    std::uint64_t batches_ = 0;
};

}  // namespace hostsim
