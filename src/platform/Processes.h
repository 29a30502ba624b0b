#pragma once

#include <QList>
#include <QString>

namespace platform {

struct ProcessInfo {
    qint64 pid = 0;
    QString name;  // executable file name, e.g. "soffice.bin"
};

// Which processes ListProcesses lists.
enum class Listed {
    All,          // kernel threads and ended, unreaped processes too, by their thread name
    WithProgram,  // only those that run a program: one query per process instead of four
};

// The running processes as /proc lists them; the name is the base name of the
// executable (of argv[0] when the executable link cannot be read, e.g. for processes of
// other users).
QList<ProcessInfo> ListProcesses(Listed which = Listed::All);

// Sends SIGTERM to every process whose executable name equals the given name, ignoring
// letter case; a name given without extension also matches that name followed by
// ".exe". The own process is never signalled. A process that cannot be signalled is
// skipped silently. Does not wait. Returns the number of processes signalled.
int TerminateProcessesByName(const QString& name);

}  // namespace platform
