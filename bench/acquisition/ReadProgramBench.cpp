// The command reader (ReadAllDimensions) on the example programs and on generated ones.
//
//   BM_RoundTrips/<program>   host calls per command read one call at a time (calls_single)
//                             and round trips per command read in batches (trips_batched),
//                             counted in-process: exact, no timing.   target <= 3 batched
//   BM_ReadVsFloor/<program>  the read over D-Bus from talvex-sim against as many floor round
//                             trips (bench-floor-service), alternately in one loop.
//
// Run: build/bin/bench_acquisition --benchmark_repetitions=5 (its own bus daemon, host and
// floor service); the medians of `ratio` are the figures.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include "Floor.h"
#include "Model.h"
#include "ProgramGenerator.h"
#include "SimProcess.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/CommandReader.h"
#include "acquisition/HostConnection.h"
#include "automation/DBusHost.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"

using namespace acquisition;

namespace {

// commands stays 0 until main reads it back from the file, after all programs are listed.
struct Program {
    const char* name;
    QString file;
    int commands = 0;
};

// Owns the temporary folder, the program list, the private bus and the floor service for the whole
// run; the benchmarks reach it through ctx.
struct Context {
    QTemporaryDir dir;
    std::vector<Program> programs;
    std::unique_ptr<hostsim::testing::PrivateBus> bus;
    std::unique_ptr<benchfloor::Floor> floor;
};
// Set in main before any benchmark is registered or run.
Context* ctx = nullptr;

// Counts round trips on the current host transport; only meaningful while attached, and a read's
// count is the difference before and after it.
std::int64_t tripsOf() { return TvxObjekte.TvxApp.ref().transport->roundTrips(); }

// Host calls of one read, in-process, one call at a time or in batches.
std::int64_t countRead(const Program& p, bool batched) {
    // A fresh in-process host for each count, so both modes start from a newly loaded program.
    hostsim::InProcessHost host = hostsim::inProcess(p.file);
    host.connector->setBatchedReads(batched);
    setHostConnector(host.connector);
    // -1 tells BM_RoundTrips that the host did not attach.
    if (!CheckTvxConnection(false)) return -1;
    const std::int64_t before = tripsOf();
    ReadAllDimensions();
    const std::int64_t trips = tripsOf() - before;
    // Detaching and clearing the connector leaves no connection behind for the next count or
    // benchmark.
    TvxDisconnect();
    setHostConnector({});
    return trips;
}

void BM_RoundTrips(benchmark::State& state) {
    const Program& p = ctx->programs.at(static_cast<size_t>(state.range(0)));
    state.SetLabel(p.name);
    std::int64_t single = 0, batched = 0;
    // Registered with Iterations(1), so each mode is counted once; 30 trips for 10 commands gives
    // 3.0 per command.
    for (auto _ : state) {
        single = countRead(p, false);
        batched = countRead(p, true);
    }
    if (single < 0 || batched < 0) {
        state.SkipWithError("the host did not attach");
        return;
    }
    state.counters["commands"] = p.commands;
    state.counters["calls_single"] = static_cast<double>(single) / p.commands;
    state.counters["trips_batched"] = static_cast<double>(batched) / p.commands;
}

// The read over the bus, then as many floor round trips as it made.
void BM_ReadVsFloor(benchmark::State& state) {
    const Program& p = ctx->programs.at(static_cast<size_t>(state.range(0)));
    state.SetLabel(p.name);
    auto sim = std::make_unique<hostsim::testing::SimProcess>(*ctx->bus, QStringList{p.file});
    QDBusConnection probe = ctx->bus->connect(QStringLiteral("probe%1").arg(state.range(0)));
    // The probe connection waits until talvex-sim has loaded the program, before the host
    // connector attaches.
    if (!sim->waitReady(probe)) {
        state.SkipWithError("talvex-sim did not start");
        return;
    }
    setHostConnector(std::make_shared<automation::DBusConnector>(ctx->bus->address()));
    if (!CheckTvxConnection(false)) {
        state.SkipWithError("the host did not attach");
        return;
    }
    std::int64_t readNs = 0, floorNs = 0, trips = 0;
    for (auto _ : state) {
        const std::int64_t before = tripsOf();
        const std::int64_t t0 = benchfloor::now();
        ReadAllDimensions();
        readNs += benchfloor::now() - t0;
        const std::int64_t made = tripsOf() - before;
        // Times as many floor round trips as the read just made, so both sides cover the same
        // number of trips.
        floorNs += ctx->floor->time(made);
        trips += made;
    }
    TvxDisconnect();
    setHostConnector({});
    state.counters["trips_per_command"] =
        static_cast<double>(trips) / static_cast<double>(state.iterations()) / p.commands;
    state.counters["floor_us"] = static_cast<double>(floorNs) / 1e3 / static_cast<double>(trips);
    state.counters["read_us_per_trip"] =
        static_cast<double>(readNs) / 1e3 / static_cast<double>(trips);
    // Read time over floor time: a 12 ms read against 8 ms of floor trips gives 1.5.
    state.counters["ratio"] = static_cast<double>(readNs) / static_cast<double>(floorNs);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Lives on main's stack until after the benchmarks have run, which keeps ctx valid.
    Context c;
    ctx = &c;
    core::setDataFolder(c.dir.path());
    core::WorkingDir = c.dir.path();
    core::DebugLogPause = std::chrono::milliseconds(0);
    c.programs.push_back({"bracket", QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.json")});
    c.programs.push_back({"shaft", QStringLiteral(MENSARIX_EXAMPLES_DIR "/shaft.json")});
    for (int n : {1000, 10000}) {
        const QString file = c.dir.filePath(QStringLiteral("generated%1.json").arg(n));
        // Generated with the default seed 1, so both programs are the same on every run.
        if (!benchdata::writePartProgram(file, benchdata::generatePartProgram(n))) return 1;
        c.programs.push_back({n == 1000 ? "generated 1000" : "generated 10000", file});
    }
    // Read back from each file, which gives the example programs their counts as well.
    for (Program& p : c.programs) p.commands = benchdata::commandCount(p.file);

    c.bus = std::make_unique<hostsim::testing::PrivateBus>();
    if (!c.bus->ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(c.bus->error()));
        return 1;
    }
    c.floor = std::make_unique<benchfloor::Floor>(c.bus->address());
    if (!c.floor->ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(c.floor->error()));
        return 1;
    }

    // DenseRange makes one run per program index, which is why registration waits until the list
    // is complete.
    benchmark::RegisterBenchmark("BM_RoundTrips", BM_RoundTrips)
        ->DenseRange(0, static_cast<int>(c.programs.size()) - 1)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_ReadVsFloor", BM_ReadVsFloor)
        ->DenseRange(0, static_cast<int>(c.programs.size()) - 1)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
