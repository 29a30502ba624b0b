#include "core/DataFolderAccess.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/Globals.h"
#include "core/Main.h"
#include "platform/FileSystem.h"

namespace core {
namespace {

QString g_programFolder;
QString g_executableName;
std::function<void(int)> g_endProgram;
std::function<void()> g_beforeEnd;

QString runningProgramFileName() {
    return ProgramFileName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
}

QString runningExecutableName() { return QFileInfo(runningProgramFileName()).completeBaseName(); }

}  // namespace

QString dataFolder() { return WorkingDir; }
void setDataFolder(const QString& folder) { WorkingDir = folder; }

QString programFolder() {
    return g_programFolder.isEmpty() ? platform::ProgramFolder() : g_programFolder;
}
void setProgramFolder(const QString& folder) { g_programFolder = folder; }

QString executableName() {
    return g_executableName.isEmpty() ? runningExecutableName() : g_executableName;
}
void setExecutableName(const QString& name) { g_executableName = name; }

QString executableFileName() {
    return g_executableName.isEmpty() ? runningProgramFileName() : g_executableName;
}

QString ProgramFileName(const QString& linkTarget) {
    const QString replaced = QStringLiteral(" (deleted)");
    const QString file = linkTarget.endsWith(replaced) && !QFileInfo::exists(linkTarget)
                             ? linkTarget.chopped(replaced.size())
                             : linkTarget;
    return QFileInfo(file).fileName();
}

bool debugModeOn() { return blnDebugmode; }
void setDebugMode(bool on) { blnDebugmode = on; }

void runBeforeEndAtOnce() {
    if (!g_beforeEnd) return;
    try {
        g_beforeEnd();
    } catch (const std::exception&) {
        // Nothing may keep the program from ending.
    }
}

void endProgramAtOnce(int exitCode) {
    runBeforeEndAtOnce();
    if (g_endProgram) {
        g_endProgram(exitCode);
        return;
    }
    EndAtOnce(exitCode);
}
void setEndProgramHandler(std::function<void(int)> handler) { g_endProgram = std::move(handler); }
void setBeforeEndAtOnce(std::function<void()> work) { g_beforeEnd = std::move(work); }

}  // namespace core
