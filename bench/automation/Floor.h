#pragma once

// The floor client: a bare sd-bus connection calling the floor service's Ping, timed against
// the program's own calls in the same loop, so that drift of a shared machine lands on both.

#include <systemd/sd-bus.h>

#include <QProcess>
#include <QString>
#include <cstdint>

namespace benchfloor {

class Floor {
  public:
    // Starts bench-floor-service on the bus at `busAddress` and connects to it.
    explicit Floor(const QString& busAddress);
    ~Floor();
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    bool ok() const { return bus_ != nullptr && ready_; }
    const QString& error() const { return error_; }
    // One round trip; false when it failed.
    bool ping();
    // Nanoseconds that `count` round trips took.
    std::int64_t time(std::int64_t count);

  private:
    QProcess service_;
    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    QString error_;
};

// Nanoseconds on a monotonic clock.
std::int64_t now();

}  // namespace benchfloor
