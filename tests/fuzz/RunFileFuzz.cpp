// The run file: an existing file of any content gets the file lines and a new block. The
// old content stays as it was, and the new block is whole lines of its own.

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "core/Globals.h"
#include "mainwindow/RunFile.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return -1;
    core::PublicDocsFolder = fuzzsupport::scratchFolder();
    QDir().mkpath(mainwindow::OIFilesFolder());
    const QByteArray old(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QString path = mainwindow::LastRunFilePath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(old);
    }
    mainwindow::OIDateiFilesSchreiben(
        QStringLiteral("/out/result.csv"),
        data[0] % 2 ? QStringLiteral("Excel") : QStringLiteral("ASCII"));
    mainwindow::WriteLastRunFile(QStringLiteral("Part program"), 1, 2, 3);
    const QByteArray now = platform::ReadAllBytes(path);
    if (!now.startsWith(old)) {
        std::fprintf(stderr, "the run file lost its old content\n");
        std::abort();
    }
    // A file in the ANSI code page: the new lines never continue an open last line.
    if (platform::TextCodec::detectBom(old) == platform::Bom::None && !old.isEmpty() &&
        !old.endsWith('\n') && !old.endsWith('\r') && !now.mid(old.size()).startsWith("\r\n")) {
        std::fprintf(stderr, "a new line was glued to the open last line\n");
        std::abort();
    }
    // In any encoding the file has, the new block reads back as whole lines at its end.
    const QString text = platform::TextCodec::decodeByBom(now);
    const QStringList lines = platform::splitLines(text);
    const QStringList block{QStringLiteral("New Part"), QStringLiteral("Name=Part program"),
                            QStringLiteral("OOT=1"), QStringLiteral("OK=2"),
                            QStringLiteral("Critical=3")};
    if (lines.size() < block.size() || lines.mid(lines.size() - block.size()) != block ||
        !text.endsWith(QStringLiteral("Critical=3\r\n"))) {
        std::fprintf(stderr, "the new block is not whole lines of its own\n");
        std::abort();
    }
    fuzzsupport::afterInput();
    return 0;
}
