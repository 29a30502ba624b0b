#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include "TestSupport.h"
#include "core/ExitStatus.h"
#include "core/Globals.h"
#include "core/Main.h"
#include "platform/SingleInstance.h"

namespace {

// An environment in which the program touches only a temporary folder and answers every
// message box from the record's rule (never waiting for a person).
QProcessEnvironment isolated(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("KORVANE_PUBLIC_DOCUMENTS", dir.filePath("documents"));
    env.insert("KORVANE_REGISTRY_DIR", dir.filePath("registry"));
    env.insert("MENSARIX_MSGBOX_RECORD", dir.filePath("boxes.txt"));
    return env;
}

bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(Mensarix, SecondStartEndsAtOnceWhileTheFirstRunsOn) {
    QTemporaryDir dir;
    QProcess first;
    first.setProcessEnvironment(isolated(dir));
    first.start(MENSARIX_EXE, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir.filePath("mensarix.lock")); }, 15000));

    QProcess second;
    second.setProcessEnvironment(isolated(dir));
    QElapsedTimer clock;
    clock.start();
    second.start(MENSARIX_EXE, {"A/Form.xlsx/R.cfg/ALL"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Its own status and one line on standard error: a batch tells "skipped" from "done".
    EXPECT_EQ(second.exitCode(), core::kExitAlreadyRunning);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    const QList<QByteArray> lines = second.readAllStandardError().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("Mensarix is already running")) << lines[0].toStdString();

    // The first instance keeps running with its main window; no message box was shown.
    EXPECT_FALSE(first.waitForFinished(500));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(dir.filePath("boxes.txt")));

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(10000));
    // With the first instance gone, a new start runs again.
    QProcess third;
    third.setProcessEnvironment(isolated(dir));
    third.start(MENSARIX_EXE, {});
    ASSERT_TRUE(third.waitForStarted(10000));
    EXPECT_FALSE(third.waitForFinished(1500));
    third.terminate();
    third.waitForFinished(10000);
}

// The lock is taken while the display is opened: a second start stays a skipped start with
// its own status and line, whether or not a display can be opened, and shows or logs nothing.
TEST(Mensarix, SecondStartIsSkippedWithOrWithoutADisplay) {
    struct DisplayCase {
        const char* name;
        const char* platform;
        const char* display;
    };
    const DisplayCase cases[] = {
        {"a display", "offscreen", ""},
        {"a display that is not there", "xcb", ":9999"},
        {"a window system that is not known", "no-such-window-system", ""},
    };
    QTemporaryDir dir;
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().toUtf8());
    platform::SingleInstance other("mensarix");
    ASSERT_TRUE(other.tryAcquire());
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = isolated(dir);
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        env.insert("QT_QPA_PLATFORM", c.platform);
        if (*c.display) env.insert("DISPLAY", c.display);
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(MENSARIX_EXE, {"A"});
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), core::kExitAlreadyRunning);
        // Qt's own warnings may come first; the program's line is the last.
        const QString error = QString::fromLocal8Bit(second.readAllStandardError()).trimmed();
        EXPECT_TRUE(error.split('\n').last().startsWith("Mensarix is already running"))
            << error.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("boxes.txt")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("documents")));
    }
    EXPECT_TRUE(other.acquired());
}

TEST(Main, ReturnsWithoutShowingAWindowWhenAnotherInstanceHoldsTheLock) {
    QTemporaryDir dir;
    testsupport::ScopedEnv env("XDG_RUNTIME_DIR", dir.path().toUtf8());
    platform::SingleInstance other("mensarix");
    ASSERT_TRUE(other.tryAcquire());
    bool shown = false;
    char name[] = "mensarix";
    char arg[] = "Debugmode";
    char* argv[] = {name, arg, nullptr};
    EXPECT_EQ(core::Main(2, argv, [&] { shown = true; }), core::kExitAlreadyRunning);
    EXPECT_FALSE(shown);
    EXPECT_EQ(core::CommandLineArguments, QStringList{"Debugmode"});
}

// A lock that cannot be taken for another reason is no "already running": the start is an
// error with its message and a status of its own, and shows no window.
TEST(Main, ALockThatCannotBeTakenIsAnErrorWithItsOwnStatus) {
    QTemporaryDir dir;
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().toUtf8());
    testsupport::ScopedEnv docs("KORVANE_PUBLIC_DOCUMENTS", dir.filePath("documents").toUtf8());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("mensarix.lock")));
    platform::SingleInstance blocked("mensarix");
    EXPECT_EQ(blocked.acquire(), platform::SingleInstance::Outcome::Failed);
    EXPECT_TRUE(blocked.errorText().contains("a folder is in the way"))
        << blocked.errorText().toStdString();
    bool shown = false;
    char name[] = "mensarix";
    char arg[] = "A";
    char* argv[] = {name, arg, nullptr};
    EXPECT_EQ(core::Main(2, argv, [&] { shown = true; }), core::kExitCannotStart);
    EXPECT_FALSE(shown);
}

}  // namespace
