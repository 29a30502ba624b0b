// The scrap-limit check of a large import at 5,000 and 20,000 characteristics: the stored file
// read, its merge with the characteristics and the comparison of each characteristic with its
// limits. Both sizes run in every iteration, one after the other; "growth" is the cost per
// characteristic at 20,000 over the cost per characteristic at 5,000. It stays near or below
// 1 when no step grows faster than the characteristics; a step that grows with the square
// shows as a figure near 4.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/scraplimits/bench_scraplimits

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <stdexcept>

#include "Model.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"
#include "platform/MessageBoxes.h"
#include "scraplimits/ScrapLimitCheck.h"
#include "scraplimits/ScrapLimitList.h"

namespace {

// n toleranced characteristics, none beyond its limits.
void characteristics(int n) {
    acquisition::Merkmale.clear();
    for (int i = 1; i <= n; ++i) {
        acquisition::Merkmal& m = acquisition::Merkmale.append();
        m.ID = QStringLiteral("DIM%1").arg(i);
        m.Achse = QStringLiteral("X");
        m.Nennwert = 10 + i % 50;
        m.OTol = 0.05;
        m.UTol = -0.05;
        m.Messwert = m.Nennwert + 0.01;
        m.Abweichung = 0.01;
    }
}

// Seconds of one check against the stored file of the same n characteristics.
double check(int n, const QString& xml) {
    characteristics(n);
    QFile::remove(xml);
    scraplimits::SchrottgrenzenPrueffen();  // writes the file from the characteristics
    if (!QFile::exists(xml)) throw std::runtime_error("no scrap-limit file was written");
    QElapsedTimer t;
    t.start();
    scraplimits::SchrottgrenzenPrueffen();  // reads, merges and compares
    const double seconds = t.nsecsElapsed() / 1e9;
    if (scraplimits::AnzahlSchrottgrenzen() != n || !scraplimits::Ueberschreitungen.empty())
        throw std::runtime_error("the check did not take every characteristic");
    if (!platform::MessageBoxes::records().isEmpty())
        throw std::runtime_error(platform::MessageBoxes::records().first().text.toStdString());
    return seconds;
}

void BM_ScrapLimitCheck(benchmark::State& state) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    QDir().mkpath(dir.filePath(QStringLiteral("parts")));
    core::setDataFolder(dir.filePath(QStringLiteral("data")));
    core::WorkingDir = dir.filePath(QStringLiteral("data"));
    core::DebugLogPause = std::chrono::milliseconds(0);
    core::setEndProgramHandler([](int) {});
    platform::MessageBoxes::reset();
    scraplimits::setMainWindowHooks({[] {}, [] {}, [] {}, [](int) {}});
    scraplimits::setExceedDialogOpener([] {});
    const QString part = dir.filePath(QStringLiteral("parts/BLOCK.PRG"));
    hostsim::InProcessHost host = hostsim::inProcess(
        QStringLiteral(R"({"name": "BLOCK", "path": "%1", "commands": []})").arg(part));
    acquisition::setHostConnector(host.connector);
    if (!acquisition::CheckTvxConnection(false)) {
        state.SkipWithError("the in-process host cannot be attached");
        return;
    }
    const QString xml = dir.filePath(QStringLiteral("parts/BLOCK.XML"));

    constexpr int kSmall = 5000;
    constexpr int kLarge = 20000;
    double small = 0, large = 0;
    for (auto _ : state) {
        try {
            const double s = check(kSmall, xml);
            const double l = check(kLarge, xml);
            state.SetIterationTime(l);
            small += s;
            large += l;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["check5k_s"] = small / runs;
    state.counters["check20k_s"] = large / runs;
    state.counters["growth"] = (large / kLarge) / (small / kSmall);
    acquisition::TvxDisconnect();
    acquisition::setHostConnector({});
    core::setDataFolder(QString());
}
BENCHMARK(BM_ScrapLimitCheck)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
