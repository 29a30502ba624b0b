// The start-option parser: the input is the argument list, one argument per NUL-separated
// piece (one piece: the one-argument form split at "/" and tab).

#include "FuzzSupport.h"
#include "core/CommandLine.h"
#include "core/Globals.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return -1;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    for (const QByteArray& piece : bytes.split('\0')) arguments << QString::fromUtf8(piece);
    core::CommandLineArguments = arguments;
    core::ParseCommandLine();
    for (int i = 1; i <= 6; ++i) core::Startoptionen[i];
    core::ArgumentText();
    return 0;
}
