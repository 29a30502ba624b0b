// What the main window does after the last host call of a read, at 10,000 and 60,000
// characteristics: the evaluation, the list fill, the dispatch of start option A (clear the
// selection, select the report classes, write the CSV file, which makes every line current
// and reads its selection), and the marking buttons. Each figure is a ratio to filling a
// plain list widget with the same number of lines, measured in the same iteration (anchor
// and work alternate), so a growth faster than the lines shows as a ratio that grows with N.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/mainwindow/bench_mainwindow
//        --benchmark_filter=AfterRead

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/Evaluation.h"
#include "acquisition/MainView.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/ErrorReportAccess.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "resultfiles/OutputView.h"

namespace {

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

void loadEnglishTexts() {
    QFile file(QStringLiteral(MENSARIX_SOURCE_DIR "/resources/LanguageFiles/English.dll"));
    if (!file.open(QIODevice::ReadOnly)) return;
    core::LanguageStrings = core::LanguageTables{};
    core::parseLanguageText(platform::TextCodec::decodeAnsi(file.readAll()), core::LanguageStrings);
    core::blnLanguageLoaded = true;
}

// The settings of the CSV writer: a few columns, output into the work folder.
void setUpWorld() {
    static bool done = false;
    if (done) return;
    done = true;
    const QString data = workDir().filePath(QStringLiteral("data"));
    const QString out = workDir().filePath(QStringLiteral("out"));
    QDir().mkpath(data);
    QDir().mkpath(out);
    qputenv("KORVANE_PUBLIC_DOCUMENTS", workDir().filePath(QStringLiteral("docs")).toUtf8());
    qputenv("KORVANE_REGISTRY_DIR", workDir().filePath(QStringLiteral("registry")).toUtf8());
    core::setDataFolder(data);
    core::DebugLogPause = std::chrono::milliseconds(0);
    core::setEndProgramHandler([](int) {});
    core::recordErrorReports();
    platform::MessageBoxes::reset();
    loadEnglishTexts();
    for (QString& p : core::ASCIIPositionen) p = QStringLiteral("0");
    core::ASCIIPositionen[0] = QStringLiteral("1");  // ID
    core::ASCIIPositionen[1] = QStringLiteral("2");  // nominal
    core::ASCIIPositionen[5] = QStringLiteral("3");  // measured
    core::ASCIIPositionen[7] = QStringLiteral("4");  // out of tolerance
    core::ASCIITrennzeichen = QStringLiteral(";");
    core::CSV = QStringLiteral("True");
    core::TXT = QStringLiteral("False");
    core::PartProgFolder = QStringLiteral("False");
    core::SelectFolder = QStringLiteral("False");
    core::DIR = out;
    core::FileName1 = QStringLiteral("0");
    core::FileName2 = QStringLiteral("0");
    core::FileName3 = QStringLiteral("0");
    core::FileName4 = QStringLiteral("0");
    core::FileName5 = QStringLiteral("0");
    core::SEPERATOR = QStringLiteral("2");
    core::FileCounter = QStringLiteral("1");
    core::MultiLine = QStringLiteral("0");
    core::HEADER = QStringLiteral("0");
    core::ASCII_AusgabeOption = QStringLiteral("1");
    core::SchrottgrenzenTest = false;
}

// n characteristics of every class and status, in an order that leaves the selection of
// the report classes in many separate runs (the hard case for a selection of ranges).
void makeTable(int n) {
    static const char* const classes[] = {"BEIDE", "PROTOKOLL", "STATISTIK", "KEINE"};
    static const char* const axes[] = {"X", "Y", "Z"};
    acquisition::Merkmale.clear();
    acquisition::Kommentare.clear();
    acquisition::Merkmale.reserve(n);
    for (int i = 0; i < n; ++i) {
        acquisition::Merkmal& m = acquisition::Merkmale.append();
        m.ID = QStringLiteral("DIM%1").arg(i / 3);
        m.Achse = QString::fromLatin1(axes[i % 3]);
        m.Typ = QStringLiteral("DISTANCE");
        m.Nennwert = 10.0 + i * 0.001;
        m.OTol = 0.1;
        m.UTol = -0.1;
        m.Messwert = m.Nennwert + (i % 7 == 0 ? 0.2 : (i % 5 == 0 ? 0.095 : 0.01));
        m.Abweichung = m.Messwert - m.Nennwert;
        m.ATol = i % 7 == 0 ? 0.1 : 0.0;
        m.Ausgabe = QString::fromLatin1(classes[i % 4]);
        m.Markierung = i % 2 == 0;
    }
}

// A fresh main window as the start-up leaves it for the writers, the table of n lines, and
// the start option A with the CSV output.
std::unique_ptr<frm_Hauptfenster> freshWindow(int n) {
    setUpWorld();
    makeTable(n);
    auto window = std::make_unique<frm_Hauptfenster>();
    acquisition::setMainView(window.get());
    resultfiles::setOutputView(window.get());
    core::Startoptionen.reset(6);
    core::Startoptionen.set(1, QStringLiteral("A"));
    core::Startoptionen.set(4, QStringLiteral("ALL"));
    window->outputDispatch().setRunBlockWriter([] {});
    return window;
}

void dropWindow(std::unique_ptr<frm_Hauptfenster>& window) {
    resultfiles::setOutputView(nullptr);
    acquisition::setMainView(nullptr);
    window.reset();
}

// The like-with-like anchor: a plain list widget filled with n lines.
double anchorSeconds(int n) {
    QStringList texts;
    texts.reserve(n);
    for (int i = 0; i < n; ++i) texts << QStringLiteral("DIM%1.X").arg(i / 3);
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QElapsedTimer t;
    t.start();
    for (const QString& text : texts) list.addItem(text);
    return t.nsecsElapsed() / 1e9;
}

double seconds(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e9;
}

// The evaluation, the list fill and the dispatch of start option A with its CSV file.
void BM_AfterRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double anchor = 0, evaluate = 0, fill = 0, dispatch = 0;
    for (auto _ : state) {
        anchor += anchorSeconds(n);
        auto window = freshWindow(n);
        const double e = seconds([] { acquisition::fctEndProgram(); });
        const double f = seconds([&] { window->WerteInListeEintragen(); });
        const double d = seconds([&] { window->StartoptionenAuswerten(); });
        state.SetIterationTime(e + f + d);
        evaluate += e;
        fill += f;
        dispatch += d;
        if (window->selectedCount() == 0) state.SkipWithError("nothing was selected");
        dropWindow(window);
    }
    const double work = evaluate + fill + dispatch;
    state.counters["anchor_s"] = anchor / state.iterations();
    state.counters["fill_s"] = fill / state.iterations();
    state.counters["dispatch_s"] = dispatch / state.iterations();
    state.counters["ratio"] = work / anchor;
    state.counters["ratio_dispatch"] = dispatch / anchor;
}
BENCHMARK(BM_AfterRead)
    ->Arg(10000)
    ->Arg(60000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The marking buttons on a filled list: all, none, out of tolerance over an existing
// selection (answered "replace"), marked in the host.
void BM_MarkingButtons(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double anchor = 0, marking = 0;
    for (auto _ : state) {
        anchor += anchorSeconds(n);
        auto window = freshWindow(n);
        acquisition::fctEndProgram();
        window->WerteInListeEintragen();
        platform::MessageBoxes::setScript({QStringLiteral("Yes")});
        const double m = seconds([&] {
            window->cmdMarkAll_Click();
            window->cmdMarkDelete_Click();
            window->cmdMarkOK_Click();
            window->cmdMarkAT_Click();
            window->cmdMarkMarked_Click();
        });
        state.SetIterationTime(m);
        marking += m;
        dropWindow(window);
    }
    state.counters["anchor_s"] = anchor / state.iterations();
    state.counters["ratio"] = marking / anchor;
}
BENCHMARK(BM_MarkingButtons)
    ->Arg(10000)
    ->Arg(60000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
