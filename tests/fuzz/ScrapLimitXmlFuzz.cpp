// The scrap-limit XML file, read as the check reads it.

#include "FuzzSupport.h"
#include "platform/ComError.h"
#include "scraplimits/ScrapLimitList.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 262144) return -1;
    const QString path = fuzzsupport::writeScratch(QStringLiteral("limits.xml"), data, size);
    try {
        for (const scraplimits::SchrottgrenzenEintrag& e : scraplimits::readScrapLimitFile(path))
            e.key();
    } catch (const std::exception&) {
        // an unreadable file is refused with an error
    }
    fuzzsupport::afterInput();
    return 0;
}
