// The registry stand-in's hive file: every key and value read, one value written and read
// back.

#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/ComError.h"
#include "platform/Registry.h"

MENSARIX_FUZZ_INITIALIZE

namespace {
// Stops below depth 8 or after 500 calls, the budget shared by the whole walk, so a deep or wide
// hive ends quickly. Each value is read as text.
void walk(const platform::Registry& reg, const QString& key, int depth, int& budget) {
    if (depth > 8 || --budget < 0) return;
    for (const QString& name : reg.valueNames(key)) reg.RegRead(key + name).toText();
    for (const QString& sub : reg.subKeys(key))
        walk(reg, key + sub + QLatin1Char('\\'), depth + 1, budget);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    // The hive file takes this name in the scratch folder on which the Registry is built.
    fuzzsupport::writeScratch(QStringLiteral("HKEY_CURRENT_USER.reg"), data, size);
    platform::Registry reg(fuzzsupport::scratchFolder());
    const QString base = QStringLiteral("HKEY_CURRENT_USER\\");
    try {
        int budget = 500;
        walk(reg, base, 0, budget);
    } catch (const platform::ComError&) {
        // a damaged hive is reported by a raised error
    }
    const QString path = base + QStringLiteral("Software\\Fuzz\\Value");
    try {
        // A value holding a backslash, a quote and an equals sign must read back unchanged; a
        // mismatch aborts so the fuzzer reports a crash.
        reg.RegWrite(path, QStringLiteral("a\\b\"c=d"));
    } catch (const platform::ComError&) {
        // A hive that cannot be rewritten ends the input without the read-back check.
        fuzzsupport::afterInput();
        return 0;
    }
    if (reg.RegReadText(path) != QStringLiteral("a\\b\"c=d")) {
        std::fprintf(stderr, "written value reads back as \"%s\"\n",
                     qPrintable(reg.RegReadText(path)));
        std::abort();
    }
    fuzzsupport::afterInput();
    return 0;
}
