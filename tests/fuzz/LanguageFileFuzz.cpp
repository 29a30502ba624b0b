// Language files: loaded as the language menu loads them (by byte-order mark or code page).

#include "FuzzSupport.h"
#include "core/Language.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 262144) return -1;
    core::ResourceDllPfad = fuzzsupport::writeScratch(QStringLiteral("resource.dll"), data, size);
    core::fctLoadLanguageFile();
    // Every line the program may ask for, also past the end of a short section.
    for (int s = 0; s < core::LanguageTables::kSectionCount; ++s)
        for (int line = -1; line < 120; ++line) {
            try {
                core::languageLine(core::LanguageStrings.section(s), line);
            } catch (const std::exception&) {
                // a line the file lacks is an error the caller reports
            }
        }
    fuzzsupport::afterInput();
    return 0;
}
