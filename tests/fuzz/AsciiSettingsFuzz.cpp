// The ASCII settings file in both of its forms, imported as the ASCII dialog imports it.

#include "FuzzSupport.h"
#include "platform/ComError.h"
#include "resultfiles/AsciiSettingsFile.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    const QString path = fuzzsupport::writeScratch(QStringLiteral("ASCII.cfg"), data, size);
    try {
        resultfiles::ImportAsciiSettingsFile(path, resultfiles::AsciiSetupState{});
    } catch (const platform::ComError&) {
    }
    fuzzsupport::afterInput();
    return 0;
}
