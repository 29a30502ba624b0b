// Opens a report form, copies its master sheet 100 times, writes 50,000 cells and saves;
// then does the same with openpyxl and prints both figures side by side.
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

// Peak memory of one run above what the process held before it, in MB: measured in a fresh
// process of this program, so that memory kept by earlier runs does not hide it.
double peakMemoryMb(const QString& templ, const QString& out) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure-memory"), templ, out});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) return -1;
    return child.readAllStandardOutput().trimmed().toDouble();
}

int measureMemory(const QString& templ, const QString& out) {
    entries();  // the caller's values are not the layer's memory
    long before = statusKb("VmRSS:");
    fillReport(templ, out);
    long peak = statusKb("VmHWM:");
    std::printf("%.2f\n", before < 0 || peak < 0 ? -1.0 : (peak - before) / 1024.0);
    return 0;
}

double unpackedMb(const QString& path) {
    uint64_t total = 0;
    for (const auto& [name, data] : testing::readZip(path)) total += data.size();
    return total / (1024.0 * 1024.0);
}

double cpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void compareWithOpenpyxl() {
    QString templ = templatePath();
    QString out = workDir().filePath("ours.xlsx");
    entries();
    std::vector<double> wall, cpu;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        double c = cpuSeconds();
        t.start();
        fillReport(templ, out);
        wall.push_back(t.nsecsElapsed() / 1e9);
        cpu.push_back(cpuSeconds() - c);
    }
    double ours = median(wall), oursCpu = median(cpu);
    double ourMemory = peakMemoryMb(templ, out);
    double unpacked = unpackedMb(out);

    std::vector<double> theirWall, theirCpu, theirMemory;
    QString failure;
    for (int i = 0; i < 3 && failure.isEmpty(); ++i) {
        QProcess py;
        py.start(QStringLiteral(MENSARIX_PYTHON3),
                 {QStringLiteral(OPENPYXL_BENCH_SCRIPT), templ, workDir().filePath("openpyxl.xlsx"),
                  QString::number(kCopies), QString::number(kCells)});
        if (!py.waitForFinished(600000) || py.exitStatus() != QProcess::NormalExit ||
            py.exitCode() != 0) {
            failure =
                QString::fromUtf8(py.readAllStandardError()).trimmed().left(200) + py.errorString();
            break;
        }
        QJsonObject r = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
        theirWall.push_back(r["seconds"].toDouble());
        theirCpu.push_back(r["cpu_seconds"].toDouble());
        theirMemory.push_back(r["peak_mb"].toDouble());
    }

    std::printf("\nWork: open the form, copy its master sheet %d times, write %d cells, save\n",
                kCopies, kCells);
    std::printf("(medians; memory: peak above what the process held before the work)\n");
    std::printf("%-20s %10s %10s %18s\n", "", "time [s]", "CPU [s]", "peak memory [MB]");
    std::printf("%-20s %10.3f %10.3f %18.1f\n", "spreadsheet layer", ours, oursCpu, ourMemory);
    if (failure.isEmpty()) {
        double t = median(theirWall), c = median(theirCpu);
        std::printf("%-20s %10.3f %10.3f %18.1f\n", "openpyxl", t, c, median(theirMemory));
        std::printf("speed-up: %.1f x in time, %.1f x in CPU (target at least 20 x)\n", t / ours,
                    c / oursCpu);
    } else {
        std::printf("%-20s %10s   (%s)\n", "openpyxl", "n/a", qPrintable(failure));
    }
    std::printf(
        "unpacked size of the saved workbook: %.1f MB; memory / unpacked size: %.2f "
        "(target below 10)\n",
        unpacked, ourMemory / unpacked);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--measure-memory")
        return measureMemory(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    compareWithOpenpyxl();
    benchmark::Shutdown();
    return 0;
}
