#pragma once

// What every fuzz target shares: a private scratch folder for the program's folders, an
// application object for the readers that show windows, and helpers to hand the input to
// a reader as a file.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Sets up the process once: offscreen platform, message boxes that never wait, the data
// folder, public documents, registry and runtime folders inside one temporary folder.
void initialise(int* argc, char*** argv);

// The temporary folder of this process (no trailing "/").
QString scratchFolder();

// Writes the bytes into the scratch folder under the name and returns the full path.
QString writeScratch(const QString& name, const QByteArray& bytes);
QString writeScratch(const QString& name, const uint8_t* data, size_t size);

// Forgets what one input left behind: recorded message boxes and logs that would grow.
void afterInput();

}  // namespace fuzzsupport

// The two entry points every target defines (the libFuzzer interface).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Defines LLVMFuzzerInitialize with the common set-up.
#define MENSARIX_FUZZ_INITIALIZE                                   \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
        fuzzsupport::initialise(argc, argv);                       \
        return 0;                                                  \
    }
