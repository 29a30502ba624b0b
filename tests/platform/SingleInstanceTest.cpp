#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <functional>
#include <iostream>

#include "TestSupport.h"

using platform::SingleInstance;

namespace {

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstReleases) {
    QTemporaryDir dir;
    SingleInstance first("mensarix", dir.path());
    SingleInstance second("mensarix", dir.path());
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_TRUE(first.acquired());
    EXPECT_FALSE(second.tryAcquire());
    first.release();
    EXPECT_TRUE(second.tryAcquire());
}

TEST(SingleInstance, LockOfADeadProcessIsTakenOver) {
    QTemporaryDir dir;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A lock file left behind by a process that no longer runs.
    testsupport::writeBytes(
        dir.filePath("mensarix.lock"),
        QByteArray::number(child) + "\nmensarix\n" + qgetenv("HOSTNAME") + "\n");
    SingleInstance instance("mensarix", dir.path());
    EXPECT_TRUE(instance.tryAcquire());
}

// A start that ends at once leaves its lock file behind; a later start that gets the same
// process number must not take that file for another instance.
TEST(SingleInstance, LeftoverLockWithThisProcessNumberIsTakenOver) {
    const QByteArray self = QFileInfo("/proc/self/exe").symLinkTarget().toUtf8();
    const struct {
        const char* name;
        QByteArray host;
        SingleInstance::Outcome outcome;
    } cases[] = {
        {"this host", QSysInfo::machineHostName().toUtf8(), SingleInstance::Outcome::Acquired},
        {"no host", "", SingleInstance::Outcome::Acquired},
        {"another host", "elsewhere.invalid", SingleInstance::Outcome::HeldByAnother},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        testsupport::writeBytes(
            dir.filePath("mensarix.lock"),
            QByteArray::number(::getpid()) + "\n" + self + "\n" + c.host + "\n");
        SingleInstance instance("mensarix", dir.path());
        EXPECT_EQ(instance.acquire(), c.outcome) << instance.errorText().toStdString();
    }
}

// A start killed between creating its lock file and writing into it leaves an empty file.
// The next start, also one right after the kill (a batch started again after a time-out),
// must run rather than end as one that cannot start. One dated ahead, from before the clock
// was set back, is such a leftover too.
TEST(SingleInstance, EmptyLockFileOfAKilledStartIsTakenOver) {
    const struct {
        const char* name;
        QByteArray content;
        qint64 ageSeconds;
    } cases[] = {
        {"empty, left a moment ago", "", 4},
        {"empty, left long ago", "", 600},
        {"no lock information, left a moment ago", "\n\n", 4},
        {"empty, dated a month ahead", "", -30 * 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString lock = dir.filePath("mensarix.lock");
        testsupport::writeBytes(lock, c.content);
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                                     QFileDevice::FileModificationTime));
        file.close();
        SingleInstance instance("mensarix", dir.path());
        EXPECT_EQ(instance.acquire(), SingleInstance::Outcome::Acquired)
            << instance.errorText().toStdString();
    }
}

// A start killed while it took over a dead process's lock leaves the lock file and the empty
// marker of that takeover ("<lock>.rmlock") behind. The next start must not take that for a
// running instance; a live owner's lock stays another's whatever marker lies beside it.
TEST(SingleInstance, EmptyTakeoverMarkerOfAKilledStartIsRemoved) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QByteArray self = QFileInfo("/proc/self/exe").symLinkTarget().toUtf8();
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char* name;
        pid_t owner;
        qint64 markerAgeSeconds;
        SingleInstance::Outcome outcome;
        bool markerKept;
    } cases[] = {
        {"dead owner, old marker", child, 60, SingleInstance::Outcome::Acquired, false},
        {"dead owner, marker left a moment ago", child, 4, SingleInstance::Outcome::Acquired,
         false},
        {"dead owner, marker dated ahead", child, -20, SingleInstance::Outcome::Acquired, false},
        {"live owner", ::getppid(), 60, SingleInstance::Outcome::HeldByAnother, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QByteArray app =
            c.owner == child
                ? self
                : QFileInfo(QString("/proc/%1/exe").arg(c.owner)).symLinkTarget().toUtf8();
        testsupport::writeBytes(dir.filePath("mensarix.lock"),
                                QByteArray::number(c.owner) + "\n" + app + "\n" + host + "\n");
        const QString marker = dir.filePath("mensarix.lock.rmlock");
        testsupport::writeBytes(marker, QByteArray());
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-c.markerAgeSeconds),
                                     QFileDevice::FileModificationTime));
        file.close();
        SingleInstance instance("mensarix", dir.path());
        EXPECT_EQ(instance.acquire(), c.outcome) << instance.errorText().toStdString();
        EXPECT_EQ(QFileInfo::exists(marker), c.markerKept);
    }
}

// A start holds its lock file, and a takeover of a dead process's lock its marker, from the
// moment it creates them; on a slow disk they may stay empty for seconds. Such a file is
// another start at work, which becomes the instance: this start is the second one, and
// neither removes that start's marker nor ends as one that cannot start.
TEST(SingleInstance, EmptyFileThatAnotherStartHoldsIsAnotherInstance) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QByteArray deadOwner = QByteArray::number(child) + "\n" +
                                 QFileInfo("/proc/self/exe").symLinkTarget().toUtf8() + "\n" +
                                 QSysInfo::machineHostName().toUtf8() + "\n";
    const struct {
        const char* name;
        QByteArray lockContent;
        const char* heldFile;
    } cases[] = {
        {"lock file being written", "", "mensarix.lock"},
        {"marker of a takeover being written", deadOwner, "mensarix.lock.rmlock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        testsupport::writeBytes(dir.filePath("mensarix.lock"), c.lockContent);
        const QString held = dir.filePath(c.heldFile);
        if (!QFileInfo::exists(held)) testsupport::writeBytes(held, QByteArray());
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Held as another process holds it: a lock of this open file, which this process's
        // own opening and closing of the file (reading it) does not drop.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        SingleInstance instance("mensarix", dir.path());
        EXPECT_EQ(instance.acquire(), SingleInstance::Outcome::HeldByAnother)
            << instance.errorText().toStdString();
        EXPECT_TRUE(QFileInfo::exists(held));
        ::close(fd);
    }
}

// The takeover of a dead instance's lock needs a marker beside it. Where none can be made (a
// full disk, a folder made read-only), the start cannot become the instance; it must say so
// (status 3) rather than take the dead instance for a running one and be skipped, as every
// later start would be. Run as another user when run as the administrator, whom a read-only
// folder does not stop.
TEST(SingleInstance, DeadLockThatCannotBeTakenOverIsNoRunningInstance) {
    QTemporaryDir dir;
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    int status = 0;
    ::waitpid(dead, &status, 0);
    const QString lock = dir.filePath("mensarix.lock");
    testsupport::writeBytes(lock, QByteArray::number(dead) + "\n" +
                                      QFileInfo("/proc/self/exe").symLinkTarget().toUtf8() + "\n" +
                                      QSysInfo::machineHostName().toUtf8() + "\n");
    ::chmod(QFile::encodeName(lock).constData(), 0644);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kOperator = 60031;
        if (::geteuid() == 0 && (::setresgid(kOperator, kOperator, kOperator) != 0 ||
                                 ::setresuid(kOperator, kOperator, kOperator) != 0))
            ::_exit(10);
        SingleInstance instance("mensarix", dir.path());
        const SingleInstance::Outcome outcome = instance.acquire();
        const bool named = instance.errorText().contains(lock);
        ::_exit(static_cast<int>(outcome) + (named ? 0 : 5));
    }
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(SingleInstance::Outcome::Failed));
    EXPECT_TRUE(QFileInfo::exists(lock));
}

// A runtime folder without a lock file that takes none: the start cannot start and says why
// in the system's own words (a full disk is in the full-disk tests), and leaves nothing of its
// own in the folder. A folder made read-only is tried as another user when run as the
// administrator, whom it does not stop; a read-only file system only where a mount of its own
// can be made.
TEST(SingleInstance, ALockFileThatCannotBeCreatedIsFailedWithItsCause) {
    constexpr int kCannotPrepare = 12;
    const struct {
        const char* name;
        std::function<bool(const QString&)> prepareInChild;
        const char* cause;
        bool mayBeUnavailable;  // a mount namespace of its own is not given everywhere
    } cases[] = {
        {"folder without write access",
         [](const QString&) {
             constexpr uid_t kOperator = 60031;
             return ::geteuid() != 0 || (::setresgid(kOperator, kOperator, kOperator) == 0 &&
                                         ::setresuid(kOperator, kOperator, kOperator) == 0);
         },
         "Permission denied", false},
        {"read-only file system",
         [](const QString& folder) {
             return ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY,
                            nullptr) == 0;
         },
         "Read-only file system", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString lock = dir.filePath("mensarix.lock");
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            if (!c.prepareInChild(dir.path())) ::_exit(kCannotPrepare);
            SingleInstance instance("mensarix", dir.path());
            const SingleInstance::Outcome outcome = instance.acquire();
            const QByteArray text = instance.errorText().toUtf8();
            const bool sent = ::write(fds[1], text.constData(), text.size()) == text.size();
            ::_exit(sent ? static_cast<int>(outcome) : 11);
        }
        ::close(fds[1]);
        QByteArray text;
        char buffer[512];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kCannotPrepare && c.mayBeUnavailable) {
            std::cout << "[  SKIPPED ] " << c.name << ": no mount of its own can be made here\n";
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(SingleInstance::Outcome::Failed));
        EXPECT_EQ(text.toStdString(),
                  ("the lock file " + lock + " cannot be created: " + c.cause).toStdString());
        EXPECT_TRUE(
            QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST(SingleInstance, RuntimeFolderFromEnvironment) {
    QTemporaryDir dir;
    testsupport::ScopedEnv env("XDG_RUNTIME_DIR", dir.path().toUtf8());
    EXPECT_EQ(SingleInstance::runtimeFolder(), dir.path());
    EXPECT_EQ(SingleInstance("x").lockPath(), dir.filePath("x.lock"));
}

// A start from a scheduler or a remote shell has no XDG_RUNTIME_DIR: it must still find the
// lock of an instance that runs in the user's session, whose runtime folder is the one of the
// user's id below the sessions' folder.
TEST(SingleInstance, StartWithoutTheSessionsEnvironmentLooksInTheSessionsFolder) {
    QTemporaryDir dir;
    const QString sessions = dir.filePath("user");
    const QString own = sessions + "/" + QString::number(::getuid());
    const QString elsewhere = dir.filePath("elsewhere");
    QDir().mkpath(elsewhere);
    const QString temporary = QDir::tempPath() + "/mensarix-" + QString::number(::getuid());
    struct Case {
        const char* name;
        QByteArray environment;  // XDG_RUNTIME_DIR; empty: unset
        bool sessionFolder;      // the user's session runtime folder exists
        QString expected;
    };
    const std::vector<Case> cases{
        {"environment wins", elsewhere.toUtf8(), true, elsewhere},
        {"no environment: the session's folder", {}, true, own},
        {"environment names no folder: the session's folder", "/nonexistent/run", true, own},
        {"no session either: the temporary folder", {}, false, temporary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sessionFolder)
            QDir().mkpath(own);
        else
            QDir(sessions).removeRecursively();
        testsupport::ScopedEnv env("XDG_RUNTIME_DIR", c.environment);  // restored at the end
        if (c.environment.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(SingleInstance::runtimeFolder(sessions), c.expected);
    }
}

}  // namespace
