// Start-up of mensarix to its main window painted and idle, against a bare Qt Widgets
// main window with the same Qt: both are started as whole processes, offscreen, in turn
// (the order switching every round), each ending once its window is painted and idle
// (mensarix through MENSARIX_QUIT_WHEN_IDLE). The data folder is set up by a first start
// before the rounds; the host is not running (a private bus without it). The runtime folder
// lies in /dev/shm where there is one, as a session's does ("runtime_in_memory" 1).
//
// Figures: the median of each and "ratio", the median of the ratios of the rounds.
// Run: build/bench/startup/bench_startup

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "SimProcess.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Seconds from the start of the process to its end; negative when it failed.
double runOnce(const QString& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    process.start();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e9;
}

void BM_StartUp(benchmark::State& state) {
    static hostsim::testing::PrivateBus bus;
    QTemporaryDir dir;
    // The runtime folder (the single-instance lock) in memory, as a login session has it; in
    // a folder on disk, taking the lock waits for a flush to that disk.
    const QString memory = QStringLiteral("/dev/shm");
    QTemporaryDir runtimeInMemory(memory + QStringLiteral("/mensarix-bench-XXXXXX"));
    const bool inMemory = QFileInfo(memory).isDir() && runtimeInMemory.isValid();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MENSARIX_QUIT_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("KORVANE_PUBLIC_DOCUMENTS"), dir.filePath(QStringLiteral("docs")));
    env.insert(QStringLiteral("KORVANE_REGISTRY_DIR"), dir.filePath(QStringLiteral("registry")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), inMemory ? runtimeInMemory.path() : dir.path());
    if (bus.ok()) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    const QString mensarix = QStringLiteral(MENSARIX_PROGRAM_DIR "/mensarix");
    const QString bare =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window");

    // The first start sets up the data folder; both once more to warm the file cache.
    for (const QString& program : {mensarix, mensarix, bare})
        if (runOnce(program, env) < 0) {
            state.SkipWithError(qPrintable(program + QStringLiteral(" did not end by itself")));
            return;
        }

    std::vector<double> ours, anchor, ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (oursFirst) {
            a = runOnce(mensarix, env);
            b = runOnce(bare, env);
        } else {
            b = runOnce(bare, env);
            a = runOnce(mensarix, env);
        }
        oursFirst = !oursFirst;
        if (a < 0 || b < 0) {
            state.SkipWithError("a start did not end by itself");
            return;
        }
        state.SetIterationTime(a);
        ours.push_back(a);
        anchor.push_back(b);
        ratios.push_back(a / b);
    }
    state.counters["mensarix_ms"] = median(ours) * 1e3;
    state.counters["bare_ms"] = median(anchor) * 1e3;
    state.counters["ratio"] = median(ratios);
    state.counters["runtime_in_memory"] = inMemory ? 1 : 0;
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
