// The INI reader and writer: read every section and key, write one key, and read it back.

#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/ComError.h"
#include "platform/IniFile.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    platform::IniFile ini(fuzzsupport::writeScratch(QStringLiteral("app.ini"), data, size));
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section)) ini.read(section, key, QStringLiteral("-"));
    const QString value = QStringLiteral("5 \u00b5m");
    try {
        ini.write(QStringLiteral("Fuzz"), QStringLiteral("Written"), value);
    } catch (const platform::ComError&) {
        fuzzsupport::afterInput();
        return 0;  // a file that cannot be rewritten is refused as a whole
    }
    const auto back = ini.value(QStringLiteral("Fuzz"), QStringLiteral("Written"));
    if (back != value) {
        std::fprintf(stderr, "written key reads back as \"%s\"\n",
                     back ? qPrintable(*back) : "(missing)");
        std::abort();
    }
    ini.deleteSection(QStringLiteral("Fuzz"));
    fuzzsupport::afterInput();
    return 0;
}
