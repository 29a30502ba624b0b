#pragma once

// The entry routine.

#include <functional>

namespace core {

// The program's start: records the command line in CommandLineArguments; when another
// instance of the program runs, writes one line on standard error and returns
// kExitAlreadyRunning at once (no window, no message box, the running instance is not
// told). When the single-instance lock cannot be taken for another reason, shows why (a
// critical message box, the same line on standard error and in Debug.log) and returns
// kExitCannotStart. Otherwise creates the application, calls showMainWindow, which shows
// the main window modeless (its load is the program's start-up), and runs the event loop
// until the program ends. Returns the exit status (core/ExitStatus.h).
int Main(int argc, char** argv, const std::function<void()>& showMainWindow);

// Ends the process at once with the status: no window's unload handling runs and
// nothing is written.
[[noreturn]] void EndAtOnce(int exitStatus = 0);

// From now on SIGTERM, SIGHUP and SIGINT (the session ends, the system shuts down, a script
// stops the program) first run the work that must not be lost (setBeforeEndAtOnce), then end
// the process by the same signal, as they did before. A signal ignored at the start stays
// ignored. Needs the application object; the work runs in its event loop.
void keepWorkAtEndSignals();

}  // namespace core
