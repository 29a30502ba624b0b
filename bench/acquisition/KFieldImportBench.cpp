// The K-field import against a tight read-split-parse loop over the same file, interleaved
// in each iteration, for files of 5,000 to 80,000 characteristics. The figure is the ratio
// import / loop; the time per line shows whether the import stays linear in lines.
//
// Run: build/bin/bench_kfield_import --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string_view>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/ImportStavra.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"

namespace {

constexpr int ValueLines = 5;

struct GeneratedFile {
    QString path;
    std::int64_t lines = 0;
};

// A .dfq file as measuring programs write it: the description lines of every characteristic,
// then value lines of one part per characteristic, each with value, attribute, date/time,
// events, batch, nest and operator.
GeneratedFile writeFile(const QString& folder, int characteristics) {
    GeneratedFile out;
    out.path = QStringLiteral("%1/bench_%2.dfq").arg(folder).arg(characteristics);
    QByteArray text;
    auto line = [&](const QByteArray& l) {
        text += l;
        text += "\r\n";
        ++out.lines;
    };
    line("K0100 " + QByteArray::number(characteristics));
    line("K1001 Z-4711-03");
    line("K1002 Bracket 4711");
    line("K1004 C");
    for (int k = 1; k <= characteristics; ++k) {
        const QByteArray i = QByteArray::number(k);
        const double nominal = 10.0 + (k % 500) * 0.25;
        line("K2001/" + i + " D" + i);
        line("K2002/" + i + " Bore diameter " + i);
        if (k % 7 == 0) line("K2009/" + i + " 101");
        line("K2101/" + i + " " + QByteArray::number(nominal, 'f', 3));
        line("K2112/" + i + " -0,05");
        line("K2113/" + i + " 0.05");
        line("K2142/" + i + " mm");
    }
    for (int v = 0; v < ValueLines; ++v) {
        QByteArray values;
        for (int k = 1; k <= characteristics; ++k) {
            if (k > 1) values += '\x0F';
            const double nominal = 10.0 + (k % 500) * 0.25;
            const double measured = nominal + ((k * 7 + v * 13) % 120 - 60) * 0.001;
            values += QByteArray::number(measured, 'f', 4) +
                      "\x14"
                      "0\x14"
                      "15.03.2026/10:" +
                      QByteArray::number(10 + v) +
                      ":00\x14\x14"
                      "B-17\x14"
                      "1\x14"
                      "Op7";
        }
        line(values);
    }
    QFile file(out.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) out.path.clear();
    return out;
}

double number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The anchor: read the file, split it into lines, K-lines at their first blank and value
// lines into parts and fields, and read every number.
double tightLoop(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0.0;
    const QByteArray bytes = file.readAll();
    const std::string_view all(bytes.constData(), static_cast<size_t>(bytes.size()));
    double sum = 0.0;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos) end = all.size();
        std::string_view l = all.substr(start, end - start);
        start = end + 1;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.size() <= 5) continue;
        if (l[0] == 'K') {
            const size_t blank = l.find(' ');
            if (blank != std::string_view::npos) sum += number(l.substr(blank + 1));
            continue;
        }
        size_t p = 0;
        while (p <= l.size()) {
            size_t q = l.find('\x0F', p);
            if (q == std::string_view::npos) q = l.size();
            const std::string_view part = l.substr(p, q - p);
            sum += number(part.substr(0, part.find('\x14')));
            p = q + 1;
        }
    }
    return sum;
}

// CPU time of this thread: on a shared machine, time taken by other programs does not count
// against either side.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ImportAgainstTightLoop(benchmark::State& state) {
    static QTemporaryDir dir;
    const GeneratedFile file = writeFile(dir.path(), static_cast<int>(state.range(0)));
    if (file.path.isEmpty()) {
        state.SkipWithError("the K-field file could not be written");
        return;
    }
    double loop = 0.0;
    double import = 0.0;
    for (auto _ : state) {
        // Interleaved, like with like: the same file, the same cache state, one after the other.
        const double t0 = threadSeconds();
        benchmark::DoNotOptimize(tightLoop(file.path));
        const double t1 = threadSeconds();
        acquisition::ImportStavra(file.path);
        const double t2 = threadSeconds();
        loop += t1 - t0;
        import += t2 - t1;
        state.SetIterationTime(t2 - t0);
    }
    if (acquisition::AnzahlDerMerkmale() != state.range(0)) {
        state.SkipWithError("the import did not build every characteristic");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio"] = import / loop;
    state.counters["import_ms"] = import / n * 1e3;
    state.counters["loop_ms"] = loop / n * 1e3;
    state.counters["import_ns_per_line"] = import / n / static_cast<double>(file.lines) * 1e9;
}

BENCHMARK(BM_ImportAgainstTightLoop)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

// The ratio and the time per line of each size, one line each, after the usual table.
class Summary : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the size (the other aggregates are no
        // ratios); without, the single run.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                rows_[r.run_name.str()] = {r.counters.at("ratio").value,
                                           r.counters.at("import_ns_per_line").value};
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nK-field import / tight read-split-parse loop (interleaved):\n");
        for (const auto& [name, row] : rows_)
            std::printf("  %-40s ratio %.2f, import %.0f ns per line\n", name.c_str(), row.first,
                        row.second);
    }

  private:
    std::map<std::string, std::pair<double, double>> rows_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");  // a message box must never wait
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir data;
    core::setDataFolder(data.path());
    core::WorkingDir = data.path();
    core::DebugLogPause = std::chrono::milliseconds(0);
    Summary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
