#include "platform/SingleInstance.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSysInfo>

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

TEST(SingleInstance, RuntimeFolderFromEnvironment) {
    QTemporaryDir dir;
    testsupport::ScopedEnv env("XDG_RUNTIME_DIR", dir.path().toUtf8());
    EXPECT_EQ(SingleInstance::runtimeFolder(), dir.path());
    EXPECT_EQ(SingleInstance("x").lockPath(), dir.filePath("x.lock"));
}

}  // namespace
