#include "core/Main.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <iterator>

#include "core/AdvFunctions.h"
#include "core/AppInfo.h"
#include "core/ApplicationStyle.h"
#include "core/DataFolderAccess.h"
#include "core/ExitStatus.h"
#include "core/FontWarmUp.h"
#include "core/Globals.h"
#include "core/QuitWhenIdle.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/SingleInstance.h"

namespace core {

namespace {

void printLine(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Which of them are caught here (one ignored at the start is not).
volatile sig_atomic_t g_endSignalCaught[std::size(kEndSignals)] = {};
int g_endSignalPipe[2] = {-1, -1};
std::atomic<bool> g_endSignalsHeld{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read inside a signal handler");

// Ends the process by `signal` as its default does, after removing the temporaries of the
// replaces under way. Only what is safe inside a signal handler.
void endNow(int signal) {
    platform::RemovePendingTemporaries();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
}

// A second end signal while the first waits for the event loop.
void onLastEndSignal(int signal) {
    const int saved = errno;
    endNow(signal);
    errno = saved;
}

// Only what is safe inside a signal handler. Every end signal after this one, the same or
// another (a hang-up, then a stop), ends the program at once, even while this one waits for
// the event loop. Without work held back the signal ends the program at once, as it always
// did: a long read does not return to the event loop, and a script's stop must not wait for
// it.
void onEndSignal(int signal) {
    const int saved = errno;
    struct sigaction lastly {};
    lastly.sa_handler = onLastEndSignal;
    sigemptyset(&lastly.sa_mask);
    for (size_t i = 0; i < std::size(kEndSignals); ++i)
        if (g_endSignalCaught[i]) ::sigaction(kEndSignals[i], &lastly, nullptr);
    const unsigned char number = static_cast<unsigned char>(signal);
    if (!g_endSignalsHeld.load() || ::write(g_endSignalPipe[1], &number, 1) != 1) endNow(signal);
    errno = saved;
}

void endBySignal() {
    unsigned char number = 0;
    if (::read(g_endSignalPipe[0], &number, 1) != 1) return;
    runBeforeEndAtOnce();
    std::fflush(nullptr);
    endNow(number);
}

// Set while the application object is built: the one time Qt gives up for want of a display.
bool g_openingDisplay = false;
QtMessageHandler g_previousMessageHandler = nullptr;

// The same end as a lock that cannot be taken: one line on standard error and in Debug.log,
// and status 3.
int cannotStart(const QString& reason) {
    const QString text = AppTitle() + QStringLiteral(" cannot start: ") + reason + QLatin1Char('.');
    printLine(text);
    platform::MessageBoxes::show(text, platform::mb::OKOnly + platform::mb::Critical);
    WorkingDir = getWorkingDir();
    writeDebugFile(text, QStringLiteral("mdl_Main"), QStringLiteral("Main"), 0);
    return kExitCannotStart;
}

// Without a display (a batch started from a scheduler or a remote shell, a window system
// that has gone) Qt ends the program with an abort: a script would see a crash and nothing
// would say why. Nothing has been done yet, so it is a start that cannot start.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg || !g_openingDisplay) {
        if (g_previousMessageHandler) g_previousMessageHandler(type, context, message);
        return;
    }
    g_openingDisplay = false;
    // No window can be shown: the box only goes into the record.
    platform::MessageBoxes::setScript({});
    QStringList where;
    if (const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM"); !platform.isEmpty())
        where << QStringLiteral("QT_QPA_PLATFORM ") + platform;
    const QString display = qEnvironmentVariable("DISPLAY");
    where << (display.isEmpty() ? QStringLiteral("DISPLAY is not set")
                                : QStringLiteral("DISPLAY ") + display);
    EndAtOnce(cannotStart(QStringLiteral("no display can be opened (") +
                          where.join(QStringLiteral(", ")) + QLatin1Char(')')));
}

}  // namespace

void keepWorkAtEndSignals() {
    if (g_endSignalPipe[0] >= 0 || !QCoreApplication::instance()) return;
    if (::pipe2(g_endSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_endSignalPipe[0], QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { endBySignal(); });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        // A signal the starter ignores (nohup, a background job) stays ignored.
        struct sigaction before {};
        if (::sigaction(kEndSignals[i], nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        g_endSignalCaught[i] = 1;
        ::sigaction(kEndSignals[i], &action, nullptr);
    }
}

void holdEndSignals(bool held) { g_endSignalsHeld.store(held); }

int Main(int argc, char** argv, const std::function<void()>& showMainWindow) {
    // A script that reads standard error may stop reading (a pipe into a filter that has
    // ended): a line the program or Qt writes there then must not end a run that is writing
    // its output; the write fails instead. Caught rather than ignored, so a program the shell
    // opens (a file, the manual) starts with the signal as usual.
    struct sigaction onBrokenPipe {};
    onBrokenPipe.sa_handler = [](int) {};
    sigemptyset(&onBrokenPipe.sa_mask);
    ::sigaction(SIGPIPE, &onBrokenPipe, nullptr);
    CommandLineArguments.clear();
    for (int i = 1; i < argc; ++i) CommandLineArguments << QString::fromLocal8Bit(argv[i]);

    // The font configuration is read while the lock file is taken (a flush to its disk) and
    // the display opened; a second start waits for it only as it ends.
    FontWarmUp fonts;
    // A second start ends here, before anything is loaded; its status and its line on
    // standard error tell a batch that it was skipped.
    platform::SingleInstance instance(QStringLiteral("mensarix"));
    const platform::SingleInstance::Outcome lock = instance.acquire();
    if (lock == platform::SingleInstance::Outcome::HeldByAnother) {
        printLine(AppTitle() + QStringLiteral(" is already running; this start does nothing."));
        return kExitAlreadyRunning;
    }

    platform::MessageBoxes::setDefaultTitle(AppTitle());
    g_previousMessageHandler = qInstallMessageHandler(onQtMessage);
    g_openingDisplay = true;
    QApplication app(argc, argv);
    g_openingDisplay = false;
    FontWarmUp::applicationReady();
    qInstallMessageHandler(g_previousMessageHandler);
    // Qt takes the C library's locale from the environment; a German one would make strtod
    // and printf (the spreadsheet's cells, the number texts) read and write "," for ".". The
    // locale's own number format comes from QLocale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(AppTitle());
    QApplication::setStyle(new ApplicationStyle);
    installDecodeWarningLog();
    keepWorkAtEndSignals();
    // Not knowing whether another instance runs, the program cannot start.
    if (lock == platform::SingleInstance::Outcome::Failed) return cannotStart(instance.errorText());
    if (qEnvironmentVariableIsSet("MENSARIX_QUIT_WHEN_IDLE"))
        app.installEventFilter(new QuitWhenIdle(&app));
    showMainWindow();
    return QApplication::exec();
}

void EndAtOnce(int exitStatus) {
    std::fflush(nullptr);
    ::_exit(exitStatus);
}

}  // namespace core
