// Start option Q's work in the main window at 5,000 and 20,000 characteristics: the report
// description import, the K-field import with its list fill, marking every line, and the
// report written from the rows layout (one page per 29 characteristics, so 690 pages at
// 20,000). Both sizes run in every iteration, one after the other; the figure "growth" is
// the cost per characteristic at 20,000 over the cost per characteristic at 5,000 (import,
// marking and report; the description import does not depend on the count). It stays at
// or below 1 when no step grows faster than the characteristics (fixed costs pull it
// below 1); a step that grows with the square shows as a figure above 1.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/mainwindow/bench_mainwindow
//        --benchmark_filter=KField

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "Model.h"
#include "acquisition/HostConnection.h"
#include "acquisition/ImportStavra.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/ErrorReportAccess.h"
#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "mainwindow/OutputDispatch.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/OutputView.h"
#include "spreadsheet/Spreadsheet.h"

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A K-field file of n characteristics with one value each.
QString kFieldFile(int n) {
    const QString path = folder().filePath(QStringLiteral("part%1.dfq").arg(n));
    if (QFile::exists(path)) return path;
    QByteArray text = QByteArray("K0100 ") + QByteArray::number(n) + "\r\n";
    text += "K1001 Z-4711\r\nK1002 Bracket\r\nK1004 C\r\n";
    QByteArray values;
    for (int i = 1; i <= n; ++i) {
        const QByteArray k = "/" + QByteArray::number(i) + " ";
        text += "K2001" + k + "DIM" + QByteArray::number(i) + "\r\n";
        text += "K2009" + k + "200\r\n";
        text += "K2101" + k + QByteArray::number(10 + i % 50) + "\r\n";
        text += "K2112" + k + "-0.05\r\nK2113" + k + "0.05\r\nK2142" + k + "mm\r\n";
        if (i > 1) values += '\x0f';
        values += QByteArray::number(10 + i % 50 + (i % 9 == 0 ? 0.07 : 0.01), 'f', 3) +
                  "\x14"
                  "0\x14"
                  "14.12.2026/09:15:00";
    }
    text += values + "\r\n";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// A blank form of one sheet "Master", copied afresh for every run (the writer fills the form it is
// given).
QString freshForm() {
    static const QString pristine = [] {
        const QString path = folder().filePath(QStringLiteral("pristine.xlsx"));
        spreadsheet::Application app = spreadsheet::Application::create();
        spreadsheet::Workbook book = app.Workbooks().Add();
        book.Worksheets().Item(1).setName(QStringLiteral("Master"));
        book.SaveAs(path);
        app.Quit();
        return path;
    }();
    const QString form = folder().filePath(QStringLiteral("Report.xlsx"));
    QFile::remove(form);
    QFile::copy(pristine, form);
    return form;
}

struct Phases {
    double description = 0, import = 0, markAll = 0, report = 0;
    // What depends on the characteristics (the description import does not).
    double total() const { return import + markAll + report; }
};

double timed(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

// One run of start option Q's steps on a freshly loaded main window.
Phases runQ(int n, hostsim::InProcessHost& host) {
    const QString kField = kFieldFile(n);
    const QString form = freshForm();
    const QString description =
        QStringLiteral(MENSARIX_SOURCE_DIR "/resources/Examples/Example_Report_Rows.cfg");
    acquisition::setHostConnector(host.connector);
    auto window = std::make_unique<frm_Hauptfenster>();
    window->Form_Load();
    mainwindow::DefaultOutputWriters writers;
    Phases p;
    p.description = timed([&] { writers.importReportDescription(description); });
    p.import = timed([&] { acquisition::ImportStavra(kField); });
    p.markAll = timed([&] { window->cmdMarkAll_Click(); });
    p.report = timed([&] { writers.writeExcelReport(form, false); });
    if (window->listCount() != n) throw std::runtime_error("the import did not fill the list");
    if (!platform::MessageBoxes::records().isEmpty())
        throw std::runtime_error(platform::MessageBoxes::records().first().text.toStdString());
    resultfiles::setOutputView(nullptr);
    acquisition::setMainView(nullptr);
    window.reset();
    acquisition::setHostConnector(nullptr);
    return p;
}

void BM_KFieldImportAndReport(benchmark::State& state) {
    const QString docs = folder().filePath(QStringLiteral("docs"));
    qputenv("KORVANE_PUBLIC_DOCUMENTS", docs.toUtf8());
    qputenv("KORVANE_REGISTRY_DIR", folder().filePath(QStringLiteral("registry")).toUtf8());
    core::createShell();
    core::setProgramFolder(QStringLiteral(MENSARIX_PROGRAM_DIR));
    core::setExecutableName(QStringLiteral("mensarix"));
    core::DebugLogPause = std::chrono::milliseconds(0);
    core::setEndProgramHandler([](int) {});
    core::recordErrorReports();
    platform::MessageBoxes::reset();
    hostsim::InProcessHost host = hostsim::inProcess();
    host.host->shutDown();

    constexpr int kSmall = 5000;
    constexpr int kLarge = 20000;
    // One run of each first, not counted: the first form, file and sheet cost extra.
    runQ(kSmall, host);
    runQ(kLarge, host);
    Phases small, large;
    for (auto _ : state) {
        try {
            const Phases s = runQ(kSmall, host);
            const Phases l = runQ(kLarge, host);
            state.SetIterationTime(l.total());
            small.description += s.description;
            small.import += s.import;
            small.markAll += s.markAll;
            small.report += s.report;
            large.description += l.description;
            large.import += l.import;
            large.markAll += l.markAll;
            large.report += l.report;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    auto perCharacteristic = [](double seconds, int n) { return seconds / n; };
    state.counters["import20k_s"] = large.import / runs;
    state.counters["report20k_s"] = large.report / runs;
    state.counters["mark20k_s"] = large.markAll / runs;
    state.counters["growth_import"] =
        perCharacteristic(large.import, kLarge) / perCharacteristic(small.import, kSmall);
    state.counters["growth_report"] =
        perCharacteristic(large.report, kLarge) / perCharacteristic(small.report, kSmall);
    state.counters["growth"] =
        perCharacteristic(large.total(), kLarge) / perCharacteristic(small.total(), kSmall);
}
BENCHMARK(BM_KFieldImportAndReport)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
