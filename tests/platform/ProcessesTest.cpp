#include "platform/Processes.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <map>

#include "TestSupport.h"

using namespace platform;

namespace {

TEST(Processes, ListsOwnProcessByExecutableName) {
    const auto list = ListProcesses();
    const qint64 self = ::getpid();
    auto it =
        std::find_if(list.begin(), list.end(), [&](const ProcessInfo& p) { return p.pid == self; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->name, "platform_tests");
}

// The thread name of every process that has neither an executable nor a command line, as
// /proc shows it now.
std::map<qint64, QString> bareThreadNames() {
    std::map<qint64, QString> names;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        const QString dir = QStringLiteral("/proc/") + entry;
        if (!QFile::symLinkTarget(dir + "/exe").isEmpty()) continue;
        QFile cmdline(dir + "/cmdline"), comm(dir + "/comm");
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().isEmpty()) continue;
        if (!comm.open(QIODevice::ReadOnly)) continue;  // ended meanwhile
        names[pid] = QString::fromLocal8Bit(comm.readAll()).trimmed();
    }
    return names;
}

// Kernel threads, and processes that ended and are not yet reaped, have no executable and no
// command line: they are listed by their thread name, without its line end.
TEST(Processes, ProcessesWithoutExecutableAreListedByTheirThreadName) {
    // One of our own: a child that names its thread and ends, kept unreaped.
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_NAME, "mxended");
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    // Other processes come and go, and a workqueue worker names the work it is doing in its
    // thread name: only those whose state is the same before and after the listing count.
    const std::map<qint64, QString> before = bareThreadNames();
    const QList<ProcessInfo> list = ListProcesses();
    const std::map<qint64, QString> after = bareThreadNames();
    // Asked only for processes that run a program, the ended child and the kernel threads
    // are left out; this very process is not.
    const QList<ProcessInfo> programs = ListProcesses(Listed::WithProgram);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    bool selfAmongPrograms = false;
    for (const ProcessInfo& p : programs) {
        EXPECT_NE(p.pid, child);
        EXPECT_FALSE(before.count(p.pid) && after.count(p.pid))
            << p.pid << " " << p.name.toStdString();
        selfAmongPrograms = selfAmongPrograms || p.pid == ::getpid();
    }
    EXPECT_TRUE(selfAmongPrograms);

    bool ownListed = false;
    for (const ProcessInfo& p : list) {
        if (p.pid == child) {
            EXPECT_EQ(p.name, "mxended");
            ownListed = true;
            continue;
        }
        const auto b = before.find(p.pid), a = after.find(p.pid);
        if (b == before.end() || a == after.end() || b->second != a->second ||
            b->second.startsWith(QLatin1String("kworker/")))
            continue;
        EXPECT_EQ(p.name, b->second) << p.pid;
    }
    EXPECT_TRUE(ownListed);
}

TEST(Processes, TerminatesEveryProcessOfTheNameIgnoringCase) {
    QTemporaryDir dir;
    const QString exe = dir.filePath("mxsleeper");
    ASSERT_TRUE(QFile::copy("/bin/sleep", exe));
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        if (child == 0) {
            const QByteArray path = QFile::encodeName(exe);
            ::execl(path.constData(), "mxsleeper", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Wait until both children run the copied executable.
    for (int i = 0; i < 200; ++i) {
        int found = 0;
        for (const ProcessInfo& p : ListProcesses()) found += p.name == "mxsleeper";
        if (found == 2) break;
        ::usleep(10000);
    }
    EXPECT_EQ(TerminateProcessesByName("no-such-program"), 0);
    EXPECT_EQ(TerminateProcessesByName("MXSLEEPER"), 2);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
}

}  // namespace
