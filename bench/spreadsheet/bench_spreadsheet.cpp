// Opens a report form, copies its master sheet 100 times, writes 50,000 cells and saves;
// then does the same with openpyxl and prints both side by side, cold against cold and warm
// against warm. Run: build/bin/bench_spreadsheet
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "TemplateBuilder.h"
#include "platform/ComError.h"
#include "spreadsheet/Spreadsheet.h"

using namespace spreadsheet;

namespace {

constexpr int kCopies = 100;
constexpr int kCells = 50000;

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

QString templatePath() {
    static const QString path = [] {
        QString p = workDir().filePath("Report.xlsx");
        testing::writeTemplate(p);
        return p;
    }();
    return path;
}

// The entries written: a name in the first column, measured values as text in the others.
const std::vector<QString>& entries() {
    static const std::vector<QString> list = [] {
        std::vector<QString> v;
        v.reserve(kCells);
        for (int p = 0; p < kCopies; ++p)
            for (int i = 0; i < kCells / kCopies; ++i) {
                int row = 11 + i / 10, col = 1 + i % 10;
                v.push_back(col == 1 ? QStringLiteral("C%1").arg(row)
                                     : QString::number(p + row * 0.001 + col * 0.0001, 'f', 4));
            }
        return v;
    }();
    return list;
}

// The measured work, as the report writer does it cell by cell.
void fillReport(const QString& templ, const QString& out) {
    const std::vector<QString>& values = entries();
    Application app = Application::create();
    Workbook wb = app.Workbooks().Open(templ);
    Sheets sheets = wb.Worksheets();
    Worksheet master = sheets.Item("Master");
    std::vector<Worksheet> pages;
    for (int i = 0; i < kCopies; ++i) {
        master.CopyAfter(master);
        pages.push_back(sheets.Item(2));
    }
    const int perPage = kCells / kCopies;
    size_t next = 0;
    for (int p = 0; p < kCopies; ++p) {
        Worksheet& ws = pages[static_cast<size_t>(p)];
        for (int i = 0; i < perPage; ++i)
            ws.Cells(11 + i / 10, 1 + i % 10).setFormulaR1C1(values[next++]);
    }
    wb.SaveAs(out);
    app.Quit();
}

void BM_FillReport(benchmark::State& state) {
    QString templ = templatePath();
    QString out = workDir().filePath("out.xlsx");
    entries();
    for (auto _ : state) fillReport(templ, out);
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_FillReport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A damaged form whose sheet part claims state.range(0) MB: how long until it is refused.
void BM_RefuseDamagedForm(benchmark::State& state) {
    const QString path = workDir().filePath("damaged.xlsx");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(testing::withClaimedPartSize(templatePath(), "xl/worksheets/sheet1.xml",
                                             static_cast<quint32>(state.range(0)) * 1024u * 1024u));
    }
    for (auto _ : state) {
        Application app = Application::create();
        try {
            app.Workbooks().Open(path).Worksheets().Item(1).Range("A1").Value();
        } catch (const platform::ComError&) {
        }
        app.Quit();
    }
}
BENCHMARK(BM_RefuseDamagedForm)->Arg(100)->Arg(1024)->Arg(4095)->Unit(benchmark::kMillisecond);

long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

double cpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// One run's figures: time and CPU of the work alone, peak memory above what the process
// held before it (MB).
struct Figures {
    double seconds = -1, cpu = -1, peakMb = -1;
};

Figures timedFill(const QString& templ, const QString& out) {
    Figures f;
    const long before = statusKb("VmRSS:");
    const double c = cpuSeconds();
    QElapsedTimer t;
    t.start();
    fillReport(templ, out);
    f.seconds = t.nsecsElapsed() / 1e9;
    f.cpu = cpuSeconds() - c;
    const long peak = statusKb("VmHWM:");
    f.peakMb = before < 0 || peak < 0 ? -1.0 : (peak - before) / 1024.0;
    return f;
}

Figures fromJson(const QByteArray& line) {
    const QJsonObject r = QJsonDocument::fromJson(line).object();
    Figures f;
    if (r.contains("seconds")) {
        f.seconds = r["seconds"].toDouble();
        f.cpu = r["cpu_seconds"].toDouble();
        f.peakMb = r["peak_mb"].toDouble();
    }
    return f;
}

// The child's side of a cold run: the first fill in a fresh process (the values are made
// before the clock starts, as openpyxl's are); prints its figures as a JSON line.
int runOnce(const QString& templ, const QString& out) {
    entries();
    const Figures f = timedFill(templ, out);
    std::printf("{\"seconds\": %.6f, \"cpu_seconds\": %.6f, \"peak_mb\": %.3f}\n", f.seconds, f.cpu,
                f.peakMb);
    return 0;
}

// A cold run of ours: a fresh process of this program.
Figures ourColdRun(const QString& templ, const QString& out) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run-once"), templ, out});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) return {};
    return fromJson(child.readAllStandardOutput().trimmed());
}

QStringList openpyxlArguments(const QString& templ) {
    return {QStringLiteral(OPENPYXL_BENCH_SCRIPT), templ, workDir().filePath("openpyxl.xlsx"),
            QString::number(kCopies), QString::number(kCells)};
}

// A cold run of openpyxl: the first in a fresh interpreter.
Figures theirColdRun(const QString& templ, QString& failure) {
    QProcess py;
    py.start(QStringLiteral(MENSARIX_PYTHON3), openpyxlArguments(templ));
    if (!py.waitForFinished(600000) || py.exitStatus() != QProcess::NormalExit ||
        py.exitCode() != 0) {
        failure =
            QString::fromUtf8(py.readAllStandardError()).trimmed().left(200) + py.errorString();
        return {};
    }
    return fromJson(py.readAllStandardOutput());
}

// Warm runs of openpyxl: one interpreter that does the work again for every request.
class WarmOpenpyxl {
  public:
    explicit WarmOpenpyxl(const QString& templ) {
        QStringList args = openpyxlArguments(templ);
        args << QStringLiteral("--serve");
        py_.start(QStringLiteral(MENSARIX_PYTHON3), args);
    }
    ~WarmOpenpyxl() {
        py_.closeWriteChannel();
        if (!py_.waitForFinished(10000)) py_.kill();
    }
    Figures run() {
        py_.write("run\n");
        while (!py_.canReadLine())
            if (!py_.waitForReadyRead(600000)) return {};
        return fromJson(py_.readLine());
    }

  private:
    QProcess py_;
};

double unpackedMb(const QString& path) {
    uint64_t total = 0;
    for (const auto& [name, data] : testing::readZip(path)) total += data.size();
    return total / (1024.0 * 1024.0);
}

// Each side cold against the other cold (the first run in a fresh process or interpreter)
// and warm against warm (later runs in the same process or interpreter), in pairs that
// alternate, so that a change of the machine's speed lands on both.
void compareWithOpenpyxl() {
    constexpr int kPairs = 5;
    const QString templ = templatePath();
    const QString out = workDir().filePath("ours.xlsx");
    entries();
    QString failure;
    std::vector<double> oursCold, theirsCold, coldRatios, oursColdCpu, theirsColdCpu, coldMemory;
    for (int i = 0; i < kPairs && failure.isEmpty(); ++i) {
        Figures ours, theirs;
        if (i % 2 == 0) {
            ours = ourColdRun(templ, out);
            theirs = theirColdRun(templ, failure);
        } else {
            theirs = theirColdRun(templ, failure);
            ours = ourColdRun(templ, out);
        }
        if (ours.seconds < 0 || theirs.seconds < 0) break;
        oursCold.push_back(ours.seconds);
        oursColdCpu.push_back(ours.cpu);
        coldMemory.push_back(ours.peakMb);
        theirsCold.push_back(theirs.seconds);
        theirsColdCpu.push_back(theirs.cpu);
        coldRatios.push_back(theirs.seconds / ours.seconds);
    }

    std::vector<double> oursWarm, theirsWarm, warmRatios, oursWarmCpu, theirsWarmCpu;
    if (failure.isEmpty()) {
        WarmOpenpyxl warm(templ);
        timedFill(templ, out);  // both warmed up by one run that is not counted
        warm.run();
        for (int i = 0; i < kPairs; ++i) {
            Figures ours, theirs;
            if (i % 2 == 0) {
                ours = timedFill(templ, out);
                theirs = warm.run();
            } else {
                theirs = warm.run();
                ours = timedFill(templ, out);
            }
            if (theirs.seconds < 0) {
                failure = QStringLiteral("the openpyxl process stopped answering");
                break;
            }
            oursWarm.push_back(ours.seconds);
            oursWarmCpu.push_back(ours.cpu);
            theirsWarm.push_back(theirs.seconds);
            theirsWarmCpu.push_back(theirs.cpu);
            warmRatios.push_back(theirs.seconds / ours.seconds);
        }
    }
    const double ourMemory = median(coldMemory);
    const double unpacked = unpackedMb(out);

    std::printf("\nWork: open the form, copy its master sheet %d times, write %d cells, save\n",
                kCopies, kCells);
    std::printf(
        "(medians of %d alternating pairs; cold: the first run in a fresh process or "
        "interpreter,\n warm: later runs in the same one; memory: peak above what the process "
        "held before the work)\n",
        kPairs);
    std::printf("%-26s %10s %10s %18s\n", "", "time [s]", "CPU [s]", "peak memory [MB]");
    std::printf("%-26s %10.3f %10.3f %18.1f\n", "spreadsheet layer, cold", median(oursCold),
                median(oursColdCpu), ourMemory);
    std::printf("%-26s %10.3f %10.3f\n", "spreadsheet layer, warm", median(oursWarm),
                median(oursWarmCpu));
    if (failure.isEmpty()) {
        std::printf("%-26s %10.3f %10.3f\n", "openpyxl, cold", median(theirsCold),
                    median(theirsColdCpu));
        std::printf("%-26s %10.3f %10.3f\n", "openpyxl, warm", median(theirsWarm),
                    median(theirsWarmCpu));
        std::printf("speed-up cold/cold: %.1f x in time, %.1f x in CPU\n", median(coldRatios),
                    median(theirsColdCpu) / median(oursColdCpu));
        std::printf("speed-up warm/warm: %.1f x in time, %.1f x in CPU (target at least 20 x)\n",
                    median(warmRatios), median(theirsWarmCpu) / median(oursWarmCpu));
    } else {
        std::printf("%-26s %10s   (%s)\n", "openpyxl", "n/a", qPrintable(failure));
    }
    std::printf(
        "unpacked size of the saved workbook: %.1f MB; memory / unpacked size: %.2f "
        "(target below 10)\n",
        unpacked, ourMemory / unpacked);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--run-once")
        return runOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    compareWithOpenpyxl();
    benchmark::Shutdown();
    return 0;
}
