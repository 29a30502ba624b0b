#include "core/ExitStatus.h"

#include "core/AdvFunctions.h"
#include "core/CommandLine.h"
#include "core/Globals.h"

namespace core {

QString FirstStartOption() { return SplitStartOptions(CommandLineArguments).value(0).toUpper(); }

bool IsUnattendedStart() {
    const QString first = FirstStartOption();
    return first == QLatin1String("A") || first == QLatin1String("M") ||
           first == QLatin1String("O") || first == QLatin1String("Q");
}

QString UnattendedEndText(const QString& reason, int status) {
    // The split options once the start-up has split them, the command line before.
    QString option = Startoptionen[1];
    if (option.isEmpty()) option = SplitStartOptions(CommandLineArguments).value(0);
    return QStringLiteral("Start option %1: %2, the program ends (exit status %3)")
        .arg(option, reason, QString::number(status));
}

void LogUnattendedEnd(const QString& reason, const QString& module, const QString& procedure,
                      int line, int status) {
    writeDebugFile(UnattendedEndText(reason, status), module, procedure, line);
}

}  // namespace core
