// The whole read as the operator meets it: `mensarix A` (read everything, write the ASCII/CSV
// file, end) against talvex-sim, on the example programs and on generated programs of 1,000
// and 10,000 commands, against as many floor round trips (bench-floor-service on the same
// private bus) as the run makes, half of them just before the run and half just after.
//
//   trips_per_command  round trips the host answered for the whole run, per command
//   whole_ratio        the run from start to end / (round trips x floor)
//   read_ratio         what the program's commands add to a run (the run minus a run on a
//                      one-command program, which starts, attaches and writes alike) / (the
//                      round trips they add x floor)                      target <= 1.5
//
// Run: build/bin/bench_whole_read --benchmark_repetitions=5 (each program gets its own bus
// daemon, host, floor service and data folder; a first run, not counted, builds the settings).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "Floor.h"
#include "ProgramGenerator.h"
#include "SimProcess.h"
#include "automation/DBusWire.h"
#include "core/SettingsStore.h"
#include "platform/Registry.h"

namespace {

// One program with its own bus, host, floor and folders.
class Setup {
  public:
    Setup(const QString& name, const QString& programFile, int commands)
        : name_(name), commands_(commands) {
        if (!dir_.isValid() || !bus_.ok()) {
            error_ = "no temporary folder or bus daemon";
            return;
        }
        probe_ = bus_.connect();
        sim_ = std::make_unique<hostsim::testing::SimProcess>(bus_, QStringList{programFile});
        if (!sim_->waitReady(probe_)) {
            error_ = "talvex-sim did not start: " + sim_->errorOutput().toStdString();
            return;
        }
        floor_ = std::make_unique<benchfloor::Floor>(bus_.address());
        if (!floor_->ok()) {
            error_ = floor_->error().toStdString();
            return;
        }
        QDir().mkpath(dir_.filePath("documents/Korvane/TALVEX-Operator Interface/Files"));
        QDir().mkpath(dir_.filePath("output"));
        platform::Registry(dir_.filePath("registry"))
            .RegWrite(core::kRegistryBaseMode0 + "FileSettings\\DIR", dir_.filePath("output"));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("LC_ALL", "C");
        env_.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        env_.insert("XDG_RUNTIME_DIR", dir_.path());
        env_.insert("KORVANE_PUBLIC_DOCUMENTS", dir_.filePath("documents"));
        env_.insert("KORVANE_REGISTRY_DIR", dir_.filePath("registry"));
        env_.insert("MENSARIX_MSGBOX_RECORD", dir_.filePath("boxes.txt"));
        // The first start builds the settings and data folder: not part of a read. It also
        // tells how many round trips a run makes (the same every run).
        const std::int64_t before = requests();
        if (run() < 0) error_ = "the first run of mensarix A failed";
        trips_ = requests() - before;
    }

    // Round trips of one run.
    std::int64_t trips() const { return trips_; }
    // A run between two halves of its floor round trips, so that the machine's drift during
    // the run lands on both sides of the ratio; the run's nanoseconds, the floor's in `floorNs`.
    std::int64_t runBetweenFloors(std::int64_t* floorNs) {
        *floorNs = floor_->time(trips_ / 2);
        const std::int64_t t = run();
        *floorNs += floor_->time(trips_ - trips_ / 2);
        return t;
    }

    const std::string& error() const { return error_; }
    int commands() const { return commands_; }
    const QString& name() const { return name_; }
    benchfloor::Floor& floor() { return *floor_; }

    // Runs `mensarix A` to its end: its nanoseconds, or -1 when it failed.
    std::int64_t run() {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const std::int64_t start = benchfloor::now();
        p.start(QStringLiteral(MENSARIX_EXE), {QStringLiteral("A")});
        if (!p.waitForFinished(3600 * 1000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return -1;
        return benchfloor::now() - start;
    }

    // Round trips the host answered so far (single calls and batches).
    std::int64_t requests() {
        QDBusMessage m = QDBusMessage::createMethodCall(
            automation::dbus::ServiceName, automation::dbus::ControlPath,
            automation::dbus::ControlInterface, QStringLiteral("Requests"));
        const QDBusMessage reply = hostsim::testing::callWithTimeout(probe_, m, 5000);
        std::int64_t total = 0;
        for (const QVariant& v : reply.arguments()) total += v.toLongLong();
        return total;
    }

  private:
    QString name_;
    int commands_;
    QTemporaryDir dir_;
    hostsim::testing::PrivateBus bus_;
    QDBusConnection probe_{QString()};
    std::unique_ptr<hostsim::testing::SimProcess> sim_;
    std::unique_ptr<benchfloor::Floor> floor_;
    QProcessEnvironment env_;
    std::string error_;
    std::int64_t trips_ = 0;
};

struct Context {
    QTemporaryDir dir;
    std::unique_ptr<Setup> empty;
    std::vector<std::unique_ptr<Setup>> programs;
};
Context* ctx = nullptr;

QString writeProgram(const QString& name, const QJsonObject& program) {
    const QString file = ctx->dir.filePath(name + ".json");
    benchdata::writePartProgram(file, program);
    return file;
}

void BM_MensarixA(benchmark::State& state) {
    Setup& s = *ctx->programs.at(static_cast<size_t>(state.range(0)));
    Setup& e = *ctx->empty;
    state.SetLabel(s.name().toStdString());
    std::int64_t runNs = 0, emptyNs = 0, floorNs = 0, emptyFloorNs = 0, trips = 0, emptyTrips = 0;
    for (auto _ : state) {
        std::int64_t f = 0, fe = 0;
        const std::int64_t t = s.runBetweenFloors(&f);
        const std::int64_t te = e.runBetweenFloors(&fe);
        if (t < 0 || te < 0) {
            state.SkipWithError("mensarix A failed");
            return;
        }
        runNs += t;
        emptyNs += te;
        trips += s.trips();
        emptyTrips += e.trips();
        floorNs += f;
        emptyFloorNs += fe;
    }
    const double n = static_cast<double>(state.iterations());
    const double floorPerTrip =
        static_cast<double>(floorNs + emptyFloorNs) / static_cast<double>(trips + emptyTrips);
    state.counters["commands"] = s.commands();
    state.counters["trips_per_command"] = static_cast<double>(trips) / n / s.commands();
    state.counters["floor_us"] = floorPerTrip / 1e3;
    state.counters["run_s"] = static_cast<double>(runNs) / n / 1e9;
    state.counters["empty_run_s"] = static_cast<double>(emptyNs) / n / 1e9;
    state.counters["whole_ratio"] = static_cast<double>(runNs) / static_cast<double>(floorNs);
    state.counters["read_ratio"] = static_cast<double>(runNs - emptyNs) /
                                   (static_cast<double>(trips - emptyTrips) * floorPerTrip);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Context c;
    ctx = &c;

    // A run must write its file to end well: the baseline has one plain dimension.
    const QJsonObject one{
        {"name", "ONE"},
        {"path", "/parts/ONE.PRG"},
        {"commands", QJsonArray{QJsonObject{{"type", 1106},
                                            {"id", "D1"},
                                            {"dimension", QJsonObject{{"nominal", 10},
                                                                      {"measured", 10.01},
                                                                      {"plusTol", 0.05},
                                                                      {"minusTol", 0.05}}}}}}};
    c.empty = std::make_unique<Setup>("one command", writeProgram("one", one), 1);
    if (!c.empty->error().empty()) {
        std::fprintf(stderr, "empty program: %s\n", c.empty->error().c_str());
        return 1;
    }
    struct Input {
        const char* name;
        QString file;
    };
    std::vector<Input> inputs{
        {"bracket", QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.json")},
        {"shaft", QStringLiteral(MENSARIX_EXAMPLES_DIR "/shaft.json")},
    };
    for (int n : {1000, 10000})
        inputs.push_back({n == 1000 ? "generated 1000" : "generated 10000",
                          writeProgram(QStringLiteral("generated%1").arg(n),
                                       benchdata::generatePartProgram(n))});
    for (const Input& in : inputs) {
        c.programs.push_back(
            std::make_unique<Setup>(in.name, in.file, benchdata::commandCount(in.file)));
        if (!c.programs.back()->error().empty()) {
            std::fprintf(stderr, "%s: %s\n", in.name, c.programs.back()->error().c_str());
            return 1;
        }
    }
    benchmark::RegisterBenchmark("BM_MensarixA", BM_MensarixA)
        ->DenseRange(0, static_cast<int>(c.programs.size()) - 1)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
