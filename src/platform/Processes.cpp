#include "platform/Processes.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

QString executableName(const QString& pidDir) {
    // readlink directly: the list is read at every start, and a process table of some
    // hundred entries must not cost a file-information query per entry.
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(pidDir + QLatin1String("/exe")).constData(),
                                 target, sizeof target - 1);
    if (n > 0) {
        QString base = QFileInfo(QFile::decodeName(QByteArray(target, n))).fileName();
        // A replaced executable reads as "name (deleted)".
        if (base.endsWith(QLatin1String(" (deleted)"))) base.chop(10);
        if (!base.isEmpty()) return base;
    }
    QFile cmdline(pidDir + QLatin1String("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray args = cmdline.read(4096);
        const QByteArray argv0 = args.left(args.indexOf('\0'));
        if (!argv0.isEmpty()) return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
    }
    QFile comm(pidDir + QLatin1String("/comm"));
    if (comm.open(QIODevice::ReadOnly)) return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QString();
}

}  // namespace

QList<ProcessInfo> ListProcesses() {
    QList<ProcessInfo> list;
    DIR* proc = ::opendir("/proc");
    if (!proc) return list;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        const QString name =
            executableName(QStringLiteral("/proc/") + QString::fromLatin1(entry->d_name));
        if (!name.isEmpty()) list.append({pid, name});
    }
    ::closedir(proc);
    std::sort(list.begin(), list.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return list;
}

int TerminateProcessesByName(const QString& name) {
    if (name.isEmpty()) return 0;
    const QString withExe = name + QLatin1String(".exe");
    const qint64 self = ::getpid();
    int count = 0;
    for (const ProcessInfo& p : ListProcesses()) {
        if (p.pid == self) continue;
        if (p.name.compare(name, Qt::CaseInsensitive) != 0 &&
            p.name.compare(withExe, Qt::CaseInsensitive) != 0)
            continue;
        if (::kill(static_cast<pid_t>(p.pid), SIGTERM) == 0) ++count;
    }
    return count;
}

}  // namespace platform
