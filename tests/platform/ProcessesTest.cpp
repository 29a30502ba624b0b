#include "platform/Processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>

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

// Kernel threads have no executable and no command line: they are listed by their thread
// name, as the process table shows them.
TEST(Processes, ThreadsWithoutExecutableAreListedByTheirName) {
    int checked = 0;
    for (const ProcessInfo& p : ListProcesses()) {
        const QString dir = QStringLiteral("/proc/%1").arg(p.pid);
        if (!QFile::symLinkTarget(dir + "/exe").isEmpty()) continue;
        QFile cmdline(dir + "/cmdline"), comm(dir + "/comm");
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().isEmpty()) continue;
        if (!comm.open(QIODevice::ReadOnly)) continue;  // ended meanwhile
        EXPECT_EQ(p.name, QString::fromLocal8Bit(comm.readAll()).trimmed()) << p.pid;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no kernel threads visible here";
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
