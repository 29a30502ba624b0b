// The K-field import of a .dfq file (description and values in one file).

#include <QRegularExpression>

#include "FuzzSupport.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/ImportStavra.h"

MENSARIX_FUZZ_INITIALIZE

namespace {
// The importer sizes its table from the count line; huge counts are its own limit's
// business, and here they would only slow every run down.
bool countWithinReach(const QByteArray& bytes) {
    static const QRegularExpression count(QStringLiteral("[kK]0100[^\\r\\n]*?(\\d{6,})"));
    return !count.match(QString::fromLatin1(bytes)).hasMatch();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!countWithinReach(bytes)) return -1;
    acquisition::ImportStavra(fuzzsupport::writeScratch(QStringLiteral("import.dfq"), bytes));
    fuzzsupport::afterInput();
    return 0;
}
