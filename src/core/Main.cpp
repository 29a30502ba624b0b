#include "core/Main.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>

#include "core/AdvFunctions.h"
#include "core/AppInfo.h"
#include "core/Globals.h"
#include "platform/MessageBoxes.h"
#include "platform/SingleInstance.h"

namespace core {

int Main(int argc, char** argv, const std::function<void()>& showMainWindow) {
    CommandLineArguments.clear();
    for (int i = 1; i < argc; ++i) CommandLineArguments << QString::fromLocal8Bit(argv[i]);

    // A second start ends here, before anything is loaded.
    platform::SingleInstance instance(QStringLiteral("mensarix"));
    if (!instance.tryAcquire()) return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle());
    platform::MessageBoxes::setDefaultTitle(AppTitle());
    installDecodeWarningLog();
    showMainWindow();
    return QApplication::exec();
}

void EndAtOnce(int exitStatus) {
    std::fflush(nullptr);
    ::_exit(exitStatus);
}

}  // namespace core
