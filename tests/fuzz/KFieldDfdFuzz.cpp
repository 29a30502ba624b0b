// The K-field import of a .dfd description with its .dfx values: the input is split at its
// first NUL byte (no NUL: a .dfd without values file).

#include <QFile>

#include "FuzzSupport.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/ImportStavra.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString values = fuzzsupport::scratchFolder() + QStringLiteral("/import.dfx");
    if (nul < 0)
        QFile::remove(values);
    else
        fuzzsupport::writeScratch(QStringLiteral("import.dfx"), bytes.mid(nul + 1));
    acquisition::ImportStavra(
        fuzzsupport::writeScratch(QStringLiteral("import.dfd"), nul < 0 ? bytes : bytes.left(nul)));
    fuzzsupport::afterInput();
    return 0;
}
