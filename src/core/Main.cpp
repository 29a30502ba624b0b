#include "core/Main.h"

#include <unistd.h>

#include <QApplication>
#include <clocale>
#include <cstdio>

#include "core/AdvFunctions.h"
#include "core/AppInfo.h"
#include "core/ExitStatus.h"
#include "core/Globals.h"
#include "core/QuitWhenIdle.h"
#include "platform/MessageBoxes.h"
#include "platform/SingleInstance.h"

namespace core {

namespace {

void printLine(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

int Main(int argc, char** argv, const std::function<void()>& showMainWindow) {
    CommandLineArguments.clear();
    for (int i = 1; i < argc; ++i) CommandLineArguments << QString::fromLocal8Bit(argv[i]);

    // A second start ends here, before anything is loaded; its status and its line on
    // standard error tell a batch that it was skipped.
    platform::SingleInstance instance(QStringLiteral("mensarix"));
    const platform::SingleInstance::Outcome lock = instance.acquire();
    if (lock == platform::SingleInstance::Outcome::HeldByAnother) {
        printLine(AppTitle() + QStringLiteral(" is already running; this start does nothing."));
        return kExitAlreadyRunning;
    }

    QApplication app(argc, argv);
    // Qt takes the C library's locale from the environment; a German one would make strtod
    // and printf (the spreadsheet's cells, the number texts) read and write "," for ".". The
    // locale's own number format comes from QLocale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(AppTitle());
    platform::MessageBoxes::setDefaultTitle(AppTitle());
    installDecodeWarningLog();
    if (lock == platform::SingleInstance::Outcome::Failed) {
        // Not knowing whether another instance runs, the program cannot start.
        const QString text = AppTitle() + QStringLiteral(" cannot start: ") + instance.errorText() +
                             QLatin1Char('.');
        printLine(text);
        platform::MessageBoxes::show(text, platform::mb::OKOnly + platform::mb::Critical);
        WorkingDir = getWorkingDir();
        writeDebugFile(text, QStringLiteral("mdl_Main"), QStringLiteral("Main"), 0);
        return kExitCannotStart;
    }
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
