// The output settings file, read and checked as the output-file dialog imports it.

#include "FuzzSupport.h"
#include "platform/ComError.h"
#include "resultfiles/OutputSettingsFile.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Returning -1 keeps inputs over 64 KiB out of the libFuzzer corpus.
    if (size > 65536) return -1;
    const QString path =
        fuzzsupport::writeScratch(QStringLiteral("OutputSettings.cfg"), data, size);
    try {
        // The items read are passed through validation, the problem check and the folder-text
        // check; a ComError from any of them ends this input.
        const QStringList items = resultfiles::readOutputSettingsFile(path);
        resultfiles::ValidateOutputSettings(items);
        resultfiles::outputSettingsProblem(items);
        for (const QString& item : items) resultfiles::isImportableFolderText(item);
    } catch (const platform::ComError&) {
    }
    fuzzsupport::afterInput();
    return 0;
}
