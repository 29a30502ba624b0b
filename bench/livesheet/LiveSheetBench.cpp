// The live sheet's cost per executed command, at 100 and at 5,000 commands in one run of
// the sheet: the host executes the commands, their events reach the sheet through the
// event loop (as from the bus), and the clock stops when the last row is in. Both sizes run
// in every iteration, one after the other; "ratio" is the cost per event at 5,000 over the
// cost per event at 100, which stays near 1 when an event's cost does not depend on the rows
// before it. Stop (which keeps the sheet's copy) is timed apart.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/livesheet/bench_livesheet

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include "Model.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "livesheet/frm_Online.h"
#include "platform/MessageBoxes.h"
#include "spreadsheet/Spreadsheet.h"

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QString program(int commands) {
    QString list;
    for (int i = 0; i < commands; ++i)
        list +=
            QStringLiteral(R"({"type": 1106, "id": "D%1", "marked": true, "dimension": )"
                           R"({"nominal": %2, "measured": %3, "plusTol": 0.1, "minusTol": 0.1}},)")
                .arg(i)
                .arg(10 + i % 50)
                .arg(10.01 + i % 50);
    list.chop(1);
    return QStringLiteral(R"({"name": "BLOCK", "path": "/parts/BLOCK.PRG", "commands": [)") + list +
           QStringLiteral("]}");
}

struct Run {
    double events = 0;  // seconds from the first execution to the last row
    double stop = 0;
};

Run runSheet(int commands) {
    hostsim::InProcessHost sim = hostsim::inProcess(program(commands));
    acquisition::setHostConnector(sim.connector);
    if (!acquisition::CheckTvxConnection(false)) throw std::runtime_error("no host");
    livesheet::frm_Online::ShowOnline([] {});
    livesheet::frm_Online* window = livesheet::frm_Online::instance();
    if (!window) throw std::runtime_error("the live sheet did not open");
    hostsim::PartProgram& part = *sim.host->activeProgram();
    const int lastRow = 1 + 2 * commands;  // a name row and a type row each

    Run run;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < commands; ++i) {
        sim.host->executeCommand(part, i);
        // The events arrive one by one, as the host executes the program.
        QCoreApplication::processEvents();
    }
    while (livesheet::frm_Online::rows().intZeile < lastRow)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    run.events = t.nsecsElapsed() / 1e9;

    t.restart();
    window->cmdStopOnline->setEnabled(true);
    window->cmdStopOnline_Click();
    run.stop = t.nsecsElapsed() / 1e9;
    QCoreApplication::processEvents();
    livesheet::frm_Online::lastApplication().Quit();
    acquisition::TvxDisconnect();
    acquisition::setHostConnector(nullptr);
    return run;
}

void BM_LiveSheetEvents(benchmark::State& state) {
    const int small = 100;
    const int large = static_cast<int>(state.range(0));
    qputenv("KORVANE_PUBLIC_DOCUMENTS", folder().filePath(QStringLiteral("docs")).toUtf8());
    core::WorkingDir = folder().filePath(QStringLiteral("data"));
    QDir().mkpath(core::WorkingDir);
    core::DebugLogPause = std::chrono::milliseconds(0);
    core::AlwaysOnTop = 0;
    core::LanguageStrings.frm_ExcelOnline = QStringList{QString(), QStringLiteral("[x]")};
    for (int line = 2; line <= 16; ++line)
        core::LanguageStrings.frm_ExcelOnline << QStringLiteral("Text %1").arg(line);
    platform::MessageBoxes::reset();
    platform::MessageBoxes::setScript({});

    double smallEvents = 0, largeEvents = 0, largeStop = 0;
    for (auto _ : state) {
        try {
            // The short run five times, so that its figure is not one short measurement.
            for (int k = 0; k < 5; ++k) smallEvents += runSheet(small).events / 5;
            const Run l = runSheet(large);
            state.SetIterationTime(l.events);
            largeEvents += l.events;
            largeStop += l.stop;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["per_event_small_ms"] = smallEvents / runs / small * 1e3;
    state.counters["per_event_large_ms"] = largeEvents / runs / large * 1e3;
    state.counters["stop_large_s"] = largeStop / runs;
    state.counters["ratio"] = (largeEvents / large) / (smallEvents / small);
}
BENCHMARK(BM_LiveSheetEvents)->Arg(5000)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
