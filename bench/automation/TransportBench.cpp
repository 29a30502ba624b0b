// The cost of a round trip to the host against the floor: a minimal sd-bus client and service
// (bench-floor-service) on the same private bus, in the same run. Every figure alternates the
// floor and the program's call inside one loop, so that drift of a shared machine lands on
// both sides of the ratio.
//
//   member_call    one property read, a single call (Invoke)          target <= 1.3 x floor
//   batch          one read with the snapshot of a plain dimension    (per round trip)
//   program_walk   every member the readers read, walking a program   (per round trip)
//
// Run: build/bin/bench_automation --benchmark_repetitions=5 (it starts its own bus daemon,
// talvex-sim and floor service); the medians of the `ratio` counters are the figures.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "Floor.h"
#include "ProgramGenerator.h"
#include "SimProcess.h"
#include "automation/DBusHost.h"
#include "automation/Errors.h"

using namespace automation;
using benchfloor::now;

namespace {

constexpr int CommandCount = 2000;

struct Context {
    std::unique_ptr<hostsim::testing::PrivateBus> bus;
    std::unique_ptr<hostsim::testing::SimProcess> sim;
    std::unique_ptr<benchfloor::Floor> floor;
    Object singleApp;   // reads one call at a time
    Object batchedApp;  // reads in batches
};
Context* ctx = nullptr;

// Plain dimensions, axis lines, comments, frames and assignments, repeated.
QJsonObject makeProgram() {
    QJsonArray commands;
    for (int i = 0; commands.size() < CommandCount; ++i) {
        const QString id = QStringLiteral("C%1").arg(i);
        switch (i % 5) {
            case 0:
            case 1:
                commands.append(
                    QJsonObject{{"type", 1002 + i % 3},
                                {"id", id},
                                {"dimension", QJsonObject{{"nominal", 10.0 + i},
                                                          {"measured", 10.01 + i},
                                                          {"plusTol", 0.05},
                                                          {"minusTol", 0.05},
                                                          {"axis", "X"},
                                                          {"features", QJsonArray{"CIR1"}}}}});
                break;
            case 2:
                commands.append(QJsonObject{
                    {"id", id}, {"comment", QJsonObject{{"lines", QJsonArray{"a", "b"}}}}});
                break;
            case 3:
                commands.append(
                    QJsonObject{{"type", 184},
                                {"id", id},
                                {"fields", QJsonObject{{"3", QJsonArray{"PLN1", "PLN2"}},
                                                       {"662", QJsonArray{0.01, 0.02}},
                                                       {"708/1", 2},
                                                       {"1131@SEG=1", QJsonArray{"X\nY"}}}}});
                break;
            default:
                commands.append(QJsonObject{
                    {"id", id}, {"assignment", QJsonObject{{"name", "N"}, {"value", "V"}}}});
        }
    }
    return QJsonObject{{"name", "BENCH"}, {"commands", commands}};
}

void readCommand(const Object& cmd) {
    for (DispId id : {6, 54, 17, 3, 21, 73, 130}) cmd.get(id);
    Variant a = 0, b = 0;
    cmd.call(83, {byRef(a), byRef(b)});
    for (int index = 1; index <= 3; ++index) {
        cmd.call(102, {3, index});
        cmd.call(79, {3, index});
    }
    cmd.call(104, {708, 1});
    cmd.callByName("gettextex", {1131, 1, "SEG=1"});
    if (cmd.get(17).toBool()) {
        const Object dim = cmd.getObject(8);
        for (DispId id :
             {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 22, 25, 29, 30, 31, 32, 33, 34})
            dim.get(id);
    } else if (cmd.get(54).toBool()) {
        const Object comment = cmd.getObject(53);
        comment.get(1);
        comment.get(3);
        comment.get(5, {1});
    } else if (const Object assignment = cmd.getObject(57); !assignment.isNothing()) {
        assignment.get(1);
        assignment.get(2);
    }
}

std::int64_t roundTrips(const Object& app) { return app.ref().transport->roundTrips(); }

void report(benchmark::State& state, std::int64_t programNs, std::int64_t floorNs,
            std::int64_t trips) {
    if (floorNs <= 0 || trips <= 0) return;
    state.counters["floor_us"] = static_cast<double>(floorNs) / 1e3 / static_cast<double>(trips);
    state.counters["program_us"] =
        static_cast<double>(programNs) / 1e3 / static_cast<double>(trips);
    state.counters["ratio"] = static_cast<double>(programNs) / static_cast<double>(floorNs);
}

// One floor round trip and one `call`, alternately, every iteration; `prepare` runs untimed
// before each pair.
template <typename Prepare, typename Call>
void alternateWithFloor(benchmark::State& state, Prepare prepare, Call call) {
    std::int64_t programNs = 0, floorNs = 0, trips = 0;
    for (auto _ : state) {
        prepare();
        const std::int64_t t0 = now();
        ctx->floor->ping();
        const std::int64_t t1 = now();
        call();
        const std::int64_t t2 = now();
        floorNs += t1 - t0;
        programNs += t2 - t1;
        ++trips;
    }
    report(state, programNs, floorNs, trips);
}

// One property read as a single call against one floor round trip, alternately.
void BM_MemberCall(benchmark::State& state) {
    const Object app = ctx->singleApp;
    alternateWithFloor(
        state, [] {}, [&] { benchmark::DoNotOptimize(app.get(31)); });
}

// One batched read that brings the snapshot of a plain dimension (command and view).
void BM_Batch(benchmark::State& state) {
    const Object app = ctx->batchedApp;
    const Object list = app.getObject(2).getObject(11);
    Enumerator e = list.enumerate();
    Object cmd;
    e.next(&cmd);
    Transport& transport = *app.ref().transport;
    alternateWithFloor(
        state, [&] { transport.forgetReads(); }, [&] { benchmark::DoNotOptimize(cmd.get(6)); });
}

// Walks the whole program reading what the readers read; then as many floor round trips as
// the walk made.
void BM_ProgramWalk(benchmark::State& state) {
    const Object app = ctx->batchedApp;
    std::int64_t programNs = 0, floorNs = 0, trips = 0;
    for (auto _ : state) {
        const std::int64_t before = roundTrips(app);
        const std::int64_t t0 = now();
        const Object list = app.getObject(2).getObject(11);
        Enumerator e = list.enumerate();
        for (Object cmd; e.next(&cmd);) readCommand(cmd);
        const std::int64_t t1 = now();
        const std::int64_t walked = roundTrips(app) - before;
        floorNs += ctx->floor->time(walked);
        programNs += t1 - t0;
        trips += walked;
    }
    report(state, programNs, floorNs, trips);
    state.counters["round_trips_per_command"] =
        static_cast<double>(trips) / static_cast<double>(state.iterations()) / CommandCount;
}

BENCHMARK(BM_MemberCall)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Batch)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ProgramWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString file = dir.filePath("bench.json");
    if (!benchdata::writePartProgram(file, makeProgram())) return 1;

    Context c;
    c.bus = std::make_unique<hostsim::testing::PrivateBus>();
    if (!c.bus->ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(c.bus->error()));
        return 1;
    }
    QDBusConnection probe = c.bus->connect();
    c.sim = std::make_unique<hostsim::testing::SimProcess>(*c.bus, QStringList{file});
    if (!c.sim->waitReady(probe)) {
        std::fprintf(stderr, "talvex-sim did not start: %s\n", qPrintable(c.sim->errorOutput()));
        return 1;
    }
    c.floor = std::make_unique<benchfloor::Floor>(c.bus->address());
    if (!c.floor->ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(c.floor->error()));
        return 1;
    }
    try {
        DBusConnector single(c.bus->address());
        single.setBatchedReads(false);
        c.singleApp = single.createApplication();
        c.batchedApp = DBusConnector(c.bus->address()).createApplication();
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    ctx = &c;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ctx = nullptr;
    return 0;
}
