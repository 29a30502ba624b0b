#include "excelreport/BatchFile.h"

#include <QDir>
#include <QFile>

#include "core/CommandLine.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"

namespace excelreport {

QString BatchModeOption(BatchMode mode) {
    switch (mode) {
        case BatchMode::All:
            return QStringLiteral("/a");
        case BatchMode::Marked:
            return QStringLiteral("/m");
        case BatchMode::Online:
            break;
    }
    return QStringLiteral("/o");
}

QString BatchSelectionOption(BatchSelection selection) {
    switch (selection) {
        case BatchSelection::All:
            return QStringLiteral("ALL");
        case BatchSelection::OutOfTolerance:
            return QStringLiteral("OOT");
        case BatchSelection::Both:
            break;
    }
    return QStringLiteral("ALO");
}

QString BatchFilterOption(BatchFilter filter) {
    switch (filter) {
        case BatchFilter::Both:
            return QStringLiteral("1");
        case BatchFilter::Report:
            return QStringLiteral("2");
        case BatchFilter::Statistics:
            return QStringLiteral("3");
        case BatchFilter::None:
            break;
    }
    return QString();
}

namespace {

// The script runs from any folder: a path relative to the current one is carried from the
// root, so that it still names the file chosen.
QString fromRoot(const QString& path) {
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
    return QDir::current().filePath(path);
}

}  // namespace

QStringList BatchArguments(const BatchOptions& options) {
    QStringList args{BatchModeOption(options.mode), fromRoot(options.firstForm),
                     fromRoot(options.description), BatchSelectionOption(options.selection)};
    if (options.selection == BatchSelection::Both) args.append(fromRoot(options.secondForm));
    const QString filter = BatchFilterOption(options.filter);
    if (!filter.isEmpty()) args.append(filter);
    return args;
}

QString PathTheProgramWouldChange(const BatchOptions& options) {
    const QStringList args = BatchArguments(options);
    const QStringList taken = core::SplitStartOptions(args, static_cast<int>(args.size()));
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (taken.value(i) != args.at(i)) return args.at(i);
    }
    return QString();
}

QString ShellQuote(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QStringList BatchFileLines(const BatchOptions& options, const QString& programFile) {
    const QString continuation = QStringLiteral(" \\");
    QStringList lines{QStringLiteral("#!/bin/sh"),
                      QStringLiteral("exec ") + ShellQuote(programFile) + continuation};
    const QStringList args = BatchArguments(options);
    for (int i = 0; i < args.size(); ++i) {
        QString line = QLatin1Char(' ') + ShellQuote(args.at(i));
        if (i + 1 < args.size()) line += continuation;
        lines.append(line);
    }
    return lines;
}

QString BatchProgramFile(const QString& programFolder, const QString& executableName) {
    if (programFolder.endsWith(QLatin1Char('/'))) return programFolder + executableName;
    return programFolder + QLatin1Char('/') + executableName;
}

QString GetFileNameFromPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString ProposedBatchFileName(const QString& formPath) {
    const QString firstFormPath = fromRoot(formPath);
    const qsizetype extension =
        firstFormPath.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) ? 4 : 5;
    // A file name shorter than that loses only its own characters: cutting into the folder
    // would propose a script in the folder above, named after a piece of the form's folder.
    const qsizetype nameLength =
        firstFormPath.size() - firstFormPath.lastIndexOf(QLatin1Char('/')) - 1;
    QString base = firstFormPath;
    base.chop(qMin(extension, nameLength));
    return base + QStringLiteral(".bat");
}

void WriteBatchFile(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += QFile::encodeName(line) + '\n';
    platform::WriteFileAtomic(path, bytes);
    // Execute where reading is allowed, as a new file's mode would give.
    QFile::Permissions now = QFile::permissions(path);
    QFile::Permissions wanted = now;
    if (now & QFile::ReadOwner) wanted |= QFile::ExeOwner | QFile::ExeUser;
    if (now & QFile::ReadGroup) wanted |= QFile::ExeGroup;
    if (now & QFile::ReadOther) wanted |= QFile::ExeOther;
    if (wanted != now && !QFile::setPermissions(path, wanted))
        throw platform::ComError(70, QStringLiteral("Permission denied"),
                                 QStringLiteral("WriteBatchFile"));
}

}  // namespace excelreport
