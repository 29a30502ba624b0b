// Cost of the settings file: every read parses the file afresh, so a read of all settings
// (about 300 keys) would parse it about 300 times; the read-all reads it under a read cache,
// once. Writing every key: one durable replace per key against one edit saved once. The
// read-all and write-all figures are the `ratio` counters, each against its one-key-at-a-time
// anchor measured in the same iteration. The registry's write of all settings with many
// header-data lines is measured against one replace of its hive file.
// Run: build/bench/platform/platform_bench

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace {

const char* const kSections[] = {"Settings", "FileSettings", "ProgSettings", "ASCIISettings",
                                 "ExcelReportSettings"};
constexpr int kKeysPerSection = 60;

// A settings file of the size the program keeps: five sections of 60 keys.
struct SettingsFile {
    SettingsFile() : ini(dir.filePath("mensarix.ini")) {
        for (const char* section : kSections)
            for (int k = 0; k < kKeysPerSection; ++k)
                ini.write(section, QStringLiteral("Key_%1").arg(k),
                          QStringLiteral("/data/results/value %1").arg(k));
    }
    QTemporaryDir dir;
    platform::IniFile ini;
};

void BM_IniReadOneKey(benchmark::State& state) {
    SettingsFile file;
    for (auto _ : state)
        benchmark::DoNotOptimize(file.ini.read("ExcelReportSettings", "Key_59", "x"));
}
BENCHMARK(BM_IniReadOneKey);

// Every key of the file, each read on its own.
void readAll(const platform::IniFile& ini) {
    for (const char* section : kSections)
        for (int k = 0; k < kKeysPerSection; ++k)
            benchmark::DoNotOptimize(ini.read(section, QStringLiteral("Key_%1").arg(k)));
}

template <typename Work>
double seconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_IniReadAllKeys(benchmark::State& state) {
    SettingsFile file;
    for (auto _ : state) readAll(file.ini);
    state.SetItemsProcessed(state.iterations() * 5 * kKeysPerSection);
}
BENCHMARK(BM_IniReadAllKeys)->Unit(benchmark::kMillisecond);

// The same reads as the read-all makes them, under a read cache that reads and parses the
// file once, against the reads without it, alternately in every iteration. "ratio" is
// cached / uncached.
void BM_IniReadAllKeysOnce(benchmark::State& state) {
    SettingsFile file;
    double uncached = 0, cached = 0;
    for (auto _ : state) {
        uncached += seconds([&] { readAll(file.ini); });
        const double c = seconds([&] {
            platform::IniReadCache cache;
            readAll(file.ini);
        });
        state.SetIterationTime(c);
        cached += c;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["uncached_ms"] = uncached / n * 1e3;
    state.counters["cached_ms"] = cached / n * 1e3;
    state.counters["ratio"] = cached / uncached;
}
// The clock counts only the cached side, so the iterations are set, not left to the clock.
BENCHMARK(BM_IniReadAllKeysOnce)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Writing every key as one edit saved once (as the write-all does) against each key as its
// own durable replace, alternately in every iteration; the two write different values, so
// neither finds the file as it wants it. "ratio" is one edit / one replace per key.
void BM_IniWriteAllKeys(benchmark::State& state) {
    SettingsFile file;
    int n = 0;
    double perKey = 0, oneEdit = 0;
    for (auto _ : state) {
        perKey += seconds([&] {
            for (const char* section : kSections)
                for (int k = 0; k < kKeysPerSection; ++k)
                    file.ini.write(section, QStringLiteral("Key_%1").arg(k),
                                   QStringLiteral("a%1").arg(n));
        });
        const double e = seconds([&] {
            platform::IniEdit edit(file.ini.path());
            for (const char* section : kSections)
                for (int k = 0; k < kKeysPerSection; ++k)
                    edit.write(section, QStringLiteral("Key_%1").arg(k),
                               QStringLiteral("b%1").arg(n));
            edit.save();
        });
        state.SetIterationTime(e);
        oneEdit += e;
        ++n;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["per_key_ms"] = perKey / runs * 1e3;
    state.counters["one_edit_ms"] = oneEdit / runs * 1e3;
    state.counters["ratio"] = oneEdit / perKey;
}
// Each iteration makes some 300 durable replaces: a few are enough.
BENCHMARK(BM_IniWriteAllKeys)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_IniWriteOneKey(benchmark::State& state) {
    SettingsFile file;
    int n = 0;
    for (auto _ : state) file.ini.write("ProgSettings", "Key_30", QString::number(n++));
}
BENCHMARK(BM_IniWriteOneKey);

void BM_RegistryReadOneValue(benchmark::State& state) {
    QTemporaryDir dir;
    platform::Registry reg(dir.path());
    const QString base =
        QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\Settings\\");
    for (const char* section : kSections)
        for (int k = 0; k < kKeysPerSection; ++k)
            reg.RegWrite(base + section + QStringLiteral("\\Key_%1").arg(k),
                         QStringLiteral("value %1").arg(k));
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.RegReadText(base + "ExcelReportSettings\\Key_59"));
}
BENCHMARK(BM_RegistryReadOneValue);

// Writing all settings to the registry with a header-data section of n lines (2n values in
// one key) in one batch, as the write-all does, against one durable replace of the same hive
// file, alternately in every iteration. "ratio" is batch / replace; "us_per_value" shows
// whether the cost per value stays the same as n grows.
void BM_RegistryWriteAllHeaderLines(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    platform::Registry reg(dir.path());
    const QString key = QStringLiteral(
        "HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\Settings\\ExcelReportSettings\\");
    const QString hive = dir.filePath(QStringLiteral("HKEY_CURRENT_USER.reg"));
    const QString copy = dir.filePath(QStringLiteral("copy.reg"));
    int n = 0;
    double batch = 0, replace = 0;
    for (auto _ : state) {
        const double b = seconds([&] {
            platform::RegistryBatch all;
            for (int i = 1; i <= 2; ++i)
                for (int j = 1; j <= lines; ++j)
                    reg.RegWrite(key + QStringLiteral("Kopfdaten_%1_%2").arg(i).arg(j),
                                 QStringLiteral("C%1_%2").arg(j).arg(n % 10));
            all.commit();
        });
        const QByteArray bytes = platform::ReadAllBytes(hive);
        replace += seconds([&] { platform::WriteFileAtomic(copy, bytes); });
        state.SetIterationTime(b);
        batch += b;
        ++n;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["batch_ms"] = batch / runs * 1e3;
    state.counters["replace_ms"] = replace / runs * 1e3;
    state.counters["ratio"] = batch / replace;
    state.counters["us_per_value"] = batch / runs / (2.0 * lines) * 1e6;
}
BENCHMARK(BM_RegistryWriteAllHeaderLines)
    ->Arg(2000)
    ->Arg(8000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
