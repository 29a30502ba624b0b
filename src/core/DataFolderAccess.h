#pragma once

#include <QString>
#include <functional>

// Program-wide places and switches that the start-up code owns (the data folder, the
// program folder, the debug switch, ending the program at once). The settings store and
// the language loader reach them only through these functions, so they do not depend on
// how the start-up finds them. Each has a settable value; tests set them directly.
namespace core {

// The data folder, without a trailing "/" (empty until set).
QString dataFolder();
void setDataFolder(const QString& folder);

// The folder of the program file, without a trailing "/". Defaults to the running
// executable's folder; an empty value restores that default.
QString programFolder();
void setProgramFolder(const QString& folder);

// The program file's name without its extension ("mensarix"). Defaults to the running
// executable's; an empty value restores that default.
QString executableName();
void setExecutableName(const QString& name);
// The program file's name as it is, dots and all ("mensarix", "mensarix-2.1"): the file a
// start script must run. Defaults to the running executable's; setExecutableName sets it too.
QString executableFileName();

// The name of the program file that a link to the running executable (/proc/self/exe)
// points to. The kernel appends " (deleted)" once the file has been replaced while the
// program runs (an update); the file now in its place is the program.
QString ProgramFileName(const QString& linkTarget);

// The start-up checkpoints are on (the argument text "Debugmode").
bool debugModeOn();
void setDebugMode(bool on);

// Ends the program at once: no window's unload handling, nothing written. The handler
// replaces the process exit (tests record the call instead); an empty one restores it.
// When a handler returns, the caller leaves what it was doing.
void endProgramAtOnce(int exitCode);
void setEndProgramHandler(std::function<void(int exitCode)> handler);
// Work that must not be lost when the program ends at once (the live sheet's copy of rows
// not saved yet): endProgramAtOnce runs it first, also when a handler replaces the end.
// An empty one removes it.
void setBeforeEndAtOnce(std::function<void()> work);
// Runs that work now; a failure of it is dropped, as nothing may keep the program from ending.
void runBeforeEndAtOnce();

}  // namespace core
