// HeaderData.cfg: the header-data names, read and written back.

#include "FuzzSupport.h"
#include "platform/ComError.h"
#include "resultfiles/HeaderDataFile.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Returning -1 keeps inputs over 64 KiB out of the libFuzzer corpus.
    if (size > 65536) return -1;
    const QString path = fuzzsupport::writeScratch(QStringLiteral("HeaderData.cfg"), data, size);
    try {
        // Only a file that counts as non-empty is read. Each name is passed to HeaderGridName and
        // the list is written back to the same path.
        if (resultfiles::HeaderDataFileNonEmpty(path)) {
            const QStringList names = resultfiles::ReadHeaderDataNames(path);
            for (const QString& n : names) resultfiles::HeaderGridName(n);
            resultfiles::WriteHeaderDataNames(path, names);
        }
    } catch (const platform::ComError&) {
    }
    fuzzsupport::afterInput();
    return 0;
}
