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
// stops the program) end the process by the same signal, as they did before; while work that
// must not be lost is held (holdEndSignals), they first run it (setBeforeEndAtOnce) in the
// event loop, and a second signal ends the process at once. A signal ignored at the start
// stays ignored. Needs the application object.
void keepWorkAtEndSignals();
// Whether an end signal waits for the work that must not be lost (unsaved live-sheet rows).
void holdEndSignals(bool held);

}  // namespace core
