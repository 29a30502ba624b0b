// The floor of a round trip: the least a service can do on the bus. It owns its own name,
// answers Ping() with nothing, and does nothing else; no Qt, no host model.
// Usage: bench-floor-service NAME   (the session bus of DBUS_SESSION_BUS_ADDRESS)

#include <systemd/sd-bus.h>

#include <cstdio>

namespace {

int onPing(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

const sd_bus_vtable kFloor[] = {SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Ping", "", "", onPing, 0),
                                SD_BUS_VTABLE_END};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench-floor-service NAME\n");
        return 2;
    }
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/floor", "com.brandmoor.Bench.Floor", kFloor,
                                 nullptr) < 0 ||
        sd_bus_request_name(bus, argv[1], 0) < 0) {
        std::fprintf(stderr, "bench-floor-service: no bus or name taken\n");
        return 3;
    }
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        if (r > 0) continue;
        if (sd_bus_wait(bus, UINT64_MAX) < 0) break;
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
