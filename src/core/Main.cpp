#include "core/Main.h"

#include <unistd.h>

#include <QApplication>
#include <clocale>
#include <cstdio>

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
    // Qt takes the C library's locale from the environment; a German one would make strtod
    // and printf (the spreadsheet's cells, the number texts) read and write "," for ".". The
    // locale's own number format comes from QLocale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(AppTitle());
    platform::MessageBoxes::setDefaultTitle(AppTitle());
    showMainWindow();
    return QApplication::exec();
}

void EndAtOnce(int exitStatus) {
    std::fflush(nullptr);
    ::_exit(exitStatus);
}

}  // namespace core
