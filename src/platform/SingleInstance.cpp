#include "platform/SingleInstance.h"

#include "platform/FileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>

namespace platform {

namespace {

// A lock file that holds no lock information is taken to be in the middle of being written
// by another start for this long; older, it is a leftover and is removed.
constexpr qint64 kUnfinishedLockMs = 5000;

// Whether the process that wrote a lock of this machine still runs: a number that no process
// has, or that another program now has, is an ended owner.
bool ownerRuns(qint64 pid, const QString& app) {
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) return false;
    QString running = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    running.remove(QLatin1String(" (deleted)"));
    return running.isEmpty() || QFileInfo(running).fileName() == QFileInfo(app).fileName();
}

// Whether a live process holds a lock on the file: a start holds its lock file, and a takeover
// its marker, from the moment it creates them, before it writes them.
bool heldByLiveProcess(const QString& path) { return platform::FileLockHeld(path, false); }

// The marker that the takeover of a dead owner's lock holds while it removes that lock. A
// start ended between creating it and writing it (a kill, a batch's time-out) leaves it empty,
// and an empty marker is kept for half a minute: every start would meanwhile take the dead
// owner's lock for a running instance. Once it is as old as an unfinished lock file may be, or
// dated ahead by as much (the clock set back since), it is removed. It is looked at again
// while it ages: one that another start's takeover writes, holds or removes meanwhile (many
// starts at once) is that start at work, which becomes the instance, and this start ends at
// once instead of after the seconds of a leftover's wait.
bool removeEmptyTakeoverMarker(const QString& lockPath) {
    const QString marker = lockPath + QLatin1String(".rmlock");
    for (;;) {
        const QFileInfo info(marker);
        if (!info.isFile() || info.isSymLink() || info.size() != 0 || heldByLiveProcess(marker))
            return false;
        const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
        if (age > kUnfinishedLockMs || age < -kUnfinishedLockMs) return QFile::remove(marker);
        QThread::msleep(25);
    }
}

// Writes a line into a file just made at `path` (open as `fd`), closes and removes it: false,
// `cause` the system's text, when the line cannot be written. A full disk may take the file
// but not what is written into it.
bool madeFileTakesALine(int fd, const QByteArray& path, QString& cause) {
    const bool written = ::write(fd, "0\n", 2) == 2;
    const int e = errno;
    ::close(fd);
    ::unlink(path.constData());
    if (!written) cause = QString::fromLocal8Bit(std::strerror(e));
    return written;
}

// Whether a takeover marker can be made beside the lock (`cause`: why not). The takeover of
// a dead owner's lock needs one; where none can be (a full disk, a folder made read-only),
// the dead owner's lock stays, and every start would take it for a running instance. One
// that exists is another start's takeover at work.
bool takeoverMarkerCanBeMade(const QString& lockPath, QString& cause) {
    const QByteArray marker = QFile::encodeName(lockPath + QLatin1String(".rmlock"));
    const int fd = ::open(marker.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        if (e == EEXIST) return true;
        cause = QString::fromLocal8Bit(std::strerror(e));
        return false;
    }
    return madeFileTakesALine(fd, marker, cause);
}

// Why no lock file can be made beside `lockPath` (the system's text), empty when a file can be
// made after all. The lock's own failure tells a full disk, a read-only file system and a
// folder without write access apart no better than "permission denied" or nothing; a file of
// this start's own beside it does. Never the lock's name: that is another start's to make.
QString whyNoLockFileCanBeMade(const QString& lockPath) {
    QByteArray probe = QFile::encodeName(lockPath + QLatin1String(".probe.XXXXXX"));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    QString cause;
    madeFileTakesALine(fd, probe, cause);
    return cause;
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder) {
    folder_ = folder.isEmpty() ? runtimeFolder() : folder;
    folderCreated_ = QDir().mkpath(folder_);
    lockPath_ = folder_ + QLatin1Char('/') + name + QLatin1String(".lock");
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Only a dead owner makes the lock stale; an old lock of a live process is kept.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::acquire() {
    error_.clear();
    if (lock_->isLocked()) return Outcome::Acquired;
    if (!folderCreated_ && !QFileInfo(folder_).isDir()) {
        error_ = QStringLiteral("the folder %1 cannot be created").arg(folder_);
        return Outcome::Failed;
    }
    // Long enough for a lock file without information to come of age and be removed: one
    // that a killed start left just now must not stop this start.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() <= kUnfinishedLockMs + 1000) {
        if (lock_->tryLock(0)) return Outcome::Acquired;
        switch (lock_->error()) {
            case QLockFile::LockFailedError: {
                qint64 pid = 0;
                QString host, app;
                if (lock_->getLockInfo(&pid, &host, &app)) {
                    // A lock left by an ended process (the program ends at once without
                    // removing it) whose number this start now has is removed; one that is
                    // still held (by this very process) cannot be, and stays another's.
                    const bool thisHost = host.isEmpty() || host == QSysInfo::machineHostName();
                    const bool ownNumber = pid == ::getpid() && thisHost;
                    if (ownNumber && lock_->removeStaleLockFile()) continue;
                    if (thisHost && !ownNumber && !ownerRuns(pid, app)) {
                        if (removeEmptyTakeoverMarker(lockPath_)) continue;
                        QString cause;
                        if (!takeoverMarkerCanBeMade(lockPath_, cause)) {
                            error_ = QStringLiteral(
                                         "the lock file %1 of an ended instance "
                                         "cannot be taken over: %2")
                                         .arg(lockPath_, cause);
                            return Outcome::Failed;
                        }
                    }
                    return Outcome::HeldByAnother;
                }
                const QFileInfo info(lockPath_);
                if (info.exists() && !info.isFile()) {
                    error_ = QStringLiteral("%1 is in the way of the lock file %2")
                                 .arg(info.isDir() ? QStringLiteral("a folder")
                                                   : QStringLiteral("something that is no file"),
                                      lockPath_);
                    return Outcome::Failed;
                }
                // A file without lock information that a live process holds: another start
                // writing it just now (a slow disk may keep it empty for seconds), which is
                // the running instance.
                if (info.isFile() && heldByLiveProcess(lockPath_)) return Outcome::HeldByAnother;
                // A file without lock information: another start writing it just now, or a
                // leftover (an empty file, say, of a start killed before it wrote into it),
                // which is removed once it is old enough. One dated ahead is a leftover too,
                // from before the clock was set back: waiting for it to age kept every start out
                // until the clock caught up.
                const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
                const bool leftover = age > kUnfinishedLockMs || age < -kUnfinishedLockMs;
                if (info.exists() && leftover && !lock_->removeStaleLockFile()) {
                    error_ = QStringLiteral("the lock file %1 holds no lock and cannot be removed")
                                 .arg(lockPath_);
                    return Outcome::Failed;
                }
                QThread::msleep(25);
                break;
            }
            case QLockFile::PermissionError:
            default: {
                QString cause = whyNoLockFileCanBeMade(lockPath_);
                if (cause.isEmpty() && lock_->error() == QLockFile::PermissionError)
                    cause = QStringLiteral("permission denied");
                error_ = QStringLiteral("the lock file %1 cannot be created").arg(lockPath_);
                if (!cause.isEmpty()) error_ += QStringLiteral(": ") + cause;
                return Outcome::Failed;
            }
        }
    }
    error_ = QStringLiteral("the lock file %1 holds no lock information").arg(lockPath_);
    return Outcome::Failed;
}

bool SingleInstance::tryAcquire() { return acquire() == Outcome::Acquired; }

bool SingleInstance::acquired() const { return lock_->isLocked(); }

void SingleInstance::release() { lock_->unlock(); }

QString SingleInstance::runtimeFolder(const QString& sessionFolders) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
    // A start without the session's environment (a scheduler, a remote shell) looks where the
    // user's session keeps its runtime files, so that it sees an instance running there.
    const QFileInfo session(sessionFolders + QLatin1Char('/') + QString::number(::getuid()));
    if (session.isDir() && !session.isSymLink() && session.ownerId() == ::getuid())
        return session.filePath();
    return QDir::tempPath() + QStringLiteral("/mensarix-%1").arg(::getuid());
}

}  // namespace platform
