#include "core/CommandLine.h"

#include "core/Globals.h"
#include "platform/FileSystem.h"

namespace core {

namespace {

// Blanks and line-end characters: a start script saved with CR LF ends its last option in
// a CR (and a LF when the line end is passed on whole).
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// A script written with another system's habits may leave the double quotes around an
// option (or around the whole command line) in the argument: they are no part of the option.
QString unquoted(const QString& option) {
    if (option.size() >= 2 && option.startsWith(QLatin1Char('"')) &&
        option.endsWith(QLatin1Char('"')) &&
        !option.mid(1, option.size() - 2).contains(QLatin1Char('"')))
        return trimBlanks(option.mid(1, option.size() - 2));
    return option;
}

// Option 1 is a word, never a path: separators around it, as in "/A/" or "//A", are
// separators, not part of it.
QString firstOption(const QString& argument) {
    QString option = unquoted(argument.trimmed());
    qsizetype b = 0, e = option.size();
    while (b < e && option[b] == QLatin1Char('/')) ++b;
    while (e > b && option[e - 1] == QLatin1Char('/')) --e;
    return unquoted(option.mid(b, e - b).trimmed());
}

QStringList splitOne(const QString& commandLine, int maxArguments) {
    QString text = unquoted(trimBlanks(commandLine));
    const QString trimmed = trimBlanks(text);
    if (trimmed.startsWith(QLatin1Char('/'))) text = trimmed.mid(1);
    QStringList options;
    bool inProgress = false;
    for (QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\t')) {
            inProgress = false;
            continue;
        }
        if (!inProgress) {
            if (options.size() >= maxArguments) break;
            options.append(QString());
            inProgress = true;
        }
        options.back() += c;
    }
    for (QString& o : options) o = unquoted(trimBlanks(o));
    return options;
}

}  // namespace

QStringList SplitStartOptions(const QStringList& arguments, int maxArguments) {
    if (maxArguments < 0) maxArguments = 0;
    QStringList options;
    if (arguments.size() == 1) {
        options = splitOne(arguments.front(), maxArguments);
    } else {
        // Leading arguments that hold no option ("/" alone, as in `mensarix / A ...`, or
        // nothing) are separators, as in the one-argument form: option 1 is the first word.
        qsizetype first = 0;
        while (first + 1 < arguments.size() && firstOption(arguments[first]).isEmpty()) ++first;
        for (qsizetype i = first; i < arguments.size() && options.size() < maxArguments; ++i)
            options.append(i == first ? firstOption(arguments[i])
                                      : unquoted(arguments[i].trimmed()));
    }
    while (options.size() < maxArguments) options.append(QString());
    return options;
}

bool ParseCommandLine(int maxArguments) {
    const QStringList options = SplitStartOptions(CommandLineArguments, maxArguments);
    Startoptionen.reset(static_cast<int>(options.size()));
    for (qsizetype i = 0; i < options.size(); ++i)
        Startoptionen.set(static_cast<int>(i + 1), options[i]);
    return true;
}

QString ArgumentText() { return CommandLineArguments.join(QLatin1Char(' ')); }

bool IsDebugmodeCommandLine() {
    QString text = ArgumentText();
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text == QLatin1String("Debugmode");
}

QString DriveDisplayName(const QString& path) {
    const platform::MountInfo mount = platform::MountOf(path);
    if (mount.mountPoint.isEmpty()) return QString();
    if (mount.label.isEmpty()) return mount.mountPoint;
    return mount.mountPoint + QStringLiteral(" [") + mount.label + QLatin1Char(']');
}

}  // namespace core
