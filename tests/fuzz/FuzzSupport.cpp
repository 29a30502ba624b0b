#include "FuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"

namespace fuzzsupport {

namespace {
QTemporaryDir* g_dir = nullptr;
std::string g_dirPath;  // removed at exit, without Qt, whose globals may be gone by then
int g_argc = 1;
char g_arg0[] = "fuzz";
char* g_argv[] = {g_arg0, nullptr};
}  // namespace

void initialise(int*, char***) {
    if (g_dir) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/mensarix-fuzz-XXXXXX"));
    const QString root = g_dir->path();
    // The folder outlives main (the application and readers hold paths into it), so it goes
    // when the process exits; a crash keeps it for a look.
    g_dirPath = QFile::encodeName(root).toStdString();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_dirPath, ignored);
    });
    for (const char* sub : {"docs", "registry", "runtime", "files"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // Qt ignores a runtime folder that others may read, and falls back to one of its own
    // outside the scratch folder.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("KORVANE_PUBLIC_DOCUMENTS", QFile::encodeName(root + QStringLiteral("/docs")));
    qputenv("KORVANE_REGISTRY_DIR", QFile::encodeName(root + QStringLiteral("/registry")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    // The application lives as long as the process: readers create widgets.
    new QApplication(g_argc, g_argv);
    core::DebugLogPause = std::chrono::milliseconds(0);
    core::installDecodeWarningLog();
    core::setDataFolder(root + QStringLiteral("/docs"));
    platform::MessageBoxes::setDefaultTitle(QStringLiteral("Mensarix"));
}

QString scratchFolder() { return g_dir->path() + QStringLiteral("/files"); }

QString writeScratch(const QString& name, const QByteArray& bytes) {
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

QString writeScratch(const QString& name, const uint8_t* data, size_t size) {
    return writeScratch(
        name, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

void afterInput() {
    platform::MessageBoxes::reset();
    // Error logs grow with every rejected input; a few kilobytes show that they work.
    for (const QString& log :
         {core::DebugLogPath(), core::WorkingDir + QStringLiteral("/Mensarix.log")})
        if (QFileInfo(log).size() > 65536) QFile::remove(log);
}

}  // namespace fuzzsupport
