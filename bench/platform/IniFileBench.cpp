// Cost of the settings file: every read parses the file afresh, so a read of all settings
// (about 300 keys) would parse it about 300 times; the read-all reads it under a read cache,
// once. Writing every key: one durable replace per key against one edit saved once.
// Run: build/bench/platform/platform_bench

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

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

void BM_IniReadAllKeys(benchmark::State& state) {
    SettingsFile file;
    for (auto _ : state)
        for (const char* section : kSections)
            for (int k = 0; k < kKeysPerSection; ++k)
                benchmark::DoNotOptimize(file.ini.read(section, QStringLiteral("Key_%1").arg(k)));
    state.SetItemsProcessed(state.iterations() * 5 * kKeysPerSection);
}
BENCHMARK(BM_IniReadAllKeys)->Unit(benchmark::kMillisecond);

// The same reads as the read-all makes them: under a read cache, which reads and parses the
// file once (compare with BM_IniReadAllKeys).
void BM_IniReadAllKeysOnce(benchmark::State& state) {
    SettingsFile file;
    for (auto _ : state) {
        platform::IniReadCache cache;
        for (const char* section : kSections)
            for (int k = 0; k < kKeysPerSection; ++k)
                benchmark::DoNotOptimize(file.ini.read(section, QStringLiteral("Key_%1").arg(k)));
    }
    state.SetItemsProcessed(state.iterations() * 5 * kKeysPerSection);
}
BENCHMARK(BM_IniReadAllKeysOnce)->Unit(benchmark::kMillisecond);

// Writing every key, each as its own durable replace, and all of them as one edit saved
// once (as the write-all does).
void BM_IniWriteAllKeys(benchmark::State& state) {
    SettingsFile file;
    int n = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            for (const char* section : kSections)
                for (int k = 0; k < kKeysPerSection; ++k)
                    file.ini.write(section, QStringLiteral("Key_%1").arg(k), QString::number(n));
        } else {
            platform::IniEdit edit(file.ini.path());
            for (const char* section : kSections)
                for (int k = 0; k < kKeysPerSection; ++k)
                    edit.write(section, QStringLiteral("Key_%1").arg(k), QString::number(n));
            edit.save();
        }
        ++n;
    }
}
BENCHMARK(BM_IniWriteAllKeys)->ArgName("one_edit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

}  // namespace

BENCHMARK_MAIN();
