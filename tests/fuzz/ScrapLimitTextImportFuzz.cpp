// The text import of scrap limits: a delimited text file read into the import grid. The
// first byte picks the separator.

#include "FuzzSupport.h"
#include "scraplimits/frm_AnzeigeSchrottgrenzenDateiImport.h"

#include <QLineEdit>

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return -1;
    static const char* const separators[] = {",", ";", "\t", "", "ab", " "};
    auto* form = scraplimits::frm_AnzeigeSchrottgrenzenDateiImport::instance();
    form->tbx_Trennzeichen->setText(QString::fromLatin1(separators[data[0] % 6]));
    form->readFile(fuzzsupport::writeScratch(QStringLiteral("limits.txt"), data + 1, size - 1));
    fuzzsupport::afterInput();
    return 0;
}
