#include "Floor.h"

#include <QProcessEnvironment>
#include <QThread>
#include <chrono>

namespace benchfloor {

namespace {
const char* const kName = "com.brandmoor.Bench.Floor";
}

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Floor::Floor(const QString& busAddress) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    service_.setProcessEnvironment(env);
    service_.start(QStringLiteral(FLOOR_SERVICE_PATH), {QString::fromLatin1(kName)});
    if (!service_.waitForStarted(5000)) {
        error_ = QStringLiteral("cannot start bench-floor-service");
        return;
    }
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, busAddress.toUtf8().constData()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0) {
        error_ = QStringLiteral("cannot connect to the bus");
        return;
    }
    for (int i = 0; i < 500 && !ready_; ++i) {
        ready_ = ping();
        if (!ready_) QThread::msleep(10);
    }
    if (!ready_) error_ = QStringLiteral("bench-floor-service does not answer");
}

Floor::~Floor() {
    if (bus_) sd_bus_flush_close_unref(bus_);
    service_.kill();
    service_.waitForFinished(3000);
}

bool Floor::ping() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus_, kName, "/floor", "com.brandmoor.Bench.Floor", "Ping",
                                     &error, &reply, "");
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return r >= 0;
}

std::int64_t Floor::time(std::int64_t count) {
    const std::int64_t start = now();
    for (std::int64_t i = 0; i < count; ++i) ping();
    return now() - start;
}

}  // namespace benchfloor
