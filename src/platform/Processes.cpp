#include "platform/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// Up to `size` bytes of a small file under /proc, with one open and one read: most entries of
// the table are kernel threads, which have neither an executable nor a command line.
QByteArray readProcFile(const QByteArray& path, size_t size) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return QByteArray();
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    ssize_t n;
    do n = ::read(fd, bytes.data(), size);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    bytes.truncate(n > 0 ? n : 0);
    return bytes;
}

QString executableName(const QByteArray& pidDir, Listed which) {
    // readlink directly: the list is read at every start, and a process table of some
    // hundred entries must not cost a file-information query per entry.
    char target[4096];
    const ssize_t n = ::readlink((pidDir + "/exe").constData(), target, sizeof target - 1);
    if (n > 0) {
        QString base = QFileInfo(QFile::decodeName(QByteArray(target, n))).fileName();
        // A replaced executable reads as "name (deleted)".
        if (base.endsWith(QLatin1String(" (deleted)"))) base.chop(10);
        if (!base.isEmpty()) return base;
    }
    // No executable at all (a kernel thread, a process that has ended) means no command line
    // either; a link that may not be read (another user's process) still has one.
    const bool noProgram = n < 0 && errno == ENOENT;
    if (noProgram && which == Listed::WithProgram) return QString();
    if (!noProgram) {
        const QByteArray args = readProcFile(pidDir + "/cmdline", 4096);
        const QByteArray argv0 = args.left(args.indexOf('\0'));
        if (!argv0.isEmpty()) return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
    }
    return QString::fromLocal8Bit(readProcFile(pidDir + "/comm", 256)).trimmed();
}

}  // namespace

QList<ProcessInfo> ListProcesses(Listed which) {
    QList<ProcessInfo> list;
    DIR* proc = ::opendir("/proc");
    if (!proc) return list;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long long pid = std::strtoll(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        const QString name = executableName(QByteArrayLiteral("/proc/") + entry->d_name, which);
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
