// The K-field import of a .dfq file (description and values in one file).

#include "FuzzSupport.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/ImportStavra.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    acquisition::ImportStavra(fuzzsupport::writeScratch(QStringLiteral("import.dfq"), bytes));
    fuzzsupport::afterInput();
    return 0;
}
