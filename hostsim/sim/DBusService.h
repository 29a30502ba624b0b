#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <vector>

#include "Model.h"
#include "Steps.h"
#include "automation/DBusWire.h"

namespace hostsim {

// Serves the host on the bus: the automation interface (Invoke, InvokeByName, InvokeBatch,
// and PeerAddress -> s: the address of a socket where the same interface is served to each
// client on a connection of its own, without the bus daemon in between) with the host's
// events as signals, and the simulator's control interface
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
    // Opens the socket for connections of their own; false when it cannot.
    bool listen();
    // Takes the host's bus name (its main window); false when another host owns it.
    bool claimName();

  private:
    static int onInvoke(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onInvokeBatch(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onPeerMessage(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onPeerAddress(sd_bus_message* m, void* self, sd_bus_error* error);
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
    void accept();
    bool addAutomation(sd_bus* bus, sd_bus_slot** slot);

    std::shared_ptr<Host> host_;
    StepRunner* steps_;
    std::shared_ptr<automation::dbus::Connection> connection_;
    int answerDelayMs_;
    int listener_ = 0;
    sd_bus_slot* automationSlot_ = nullptr;
    sd_bus_slot* controlSlot_ = nullptr;
    QString peerAddress_;
    int listenFd_ = -1;
    QSocketNotifier* listener_notifier_ = nullptr;
    struct Peer {
        std::shared_ptr<automation::dbus::Connection> connection;
        sd_bus_slot* slot = nullptr;
        sd_bus_slot* filter = nullptr;
    };
    std::vector<Peer> peers_;
    std::uint64_t calls_ = 0;
    std::uint64_t batches_ = 0;
};

}  // namespace hostsim
