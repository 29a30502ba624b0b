// The report description (.cfg): the header-line count and the import into the settings.

#include "FuzzSupport.h"
#include "excelreport/ReportDescriptionFile.h"
#include "platform/ComError.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    QString path = fuzzsupport::writeScratch(QStringLiteral("Report.cfg"), data, size);
    try {
        excelreport::ZahlDerKopfZeilenErmitteln(path);
        excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(path);
    } catch (const std::exception&) {
    }
    fuzzsupport::afterInput();
    return 0;
}
