#include "core/AdvFunctions.h"

#include <QStandardPaths>
#include <new>
#include <stdexcept>
#include <thread>

#include "core/AppInfo.h"
#include "core/Globals.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

namespace core {

namespace {

const QString kModule = QStringLiteral("mdl_AdvFunctions");
const QString kCrLf = QStringLiteral("\r\n");

int boxStyle(ErrorBox style) {
    switch (style) {
        case ErrorBox::Critical:
            return platform::mb::Critical;
        case ErrorBox::CriticalSystemModal:
            return platform::mb::Critical + platform::mb::SystemModal;
        case ErrorBox::NoIcon:
        case ErrorBox::LogOnly:
            break;
    }
    return platform::mb::OKOnly;
}

QString oneLine(QString text) {
    text.replace(kCrLf, QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString publicDocumentsFolder() {
    const QString own = qEnvironmentVariable("KORVANE_PUBLIC_DOCUMENTS");
    if (!own.isEmpty()) return own;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The folder for the logs: the data folder, or the program folder while it is unknown.
QString logFolder() { return WorkingDir.isEmpty() ? platform::ProgramFolder() : WorkingDir; }

}  // namespace

QString ErrorMessage(long number, const QString& description, const QString& procedure, int line) {
    // One pass: a "%1" inside the description (a file name) is text, not a place for the line.
    return QStringLiteral("Error %1 (%2) in procedure %3, line %4.")
        .arg(QString::number(number), description, procedure, QString::number(line));
}

void ReportError(long number, const QString& description, const QString& module,
                 const QString& procedure, int line, ErrorBox style) {
    if (style != ErrorBox::LogOnly)
        platform::MessageBoxes::show(ErrorMessage(number, description, procedure, line),
                                     boxStyle(style));
    writeDebugFile(QStringLiteral("%1 (%2)").arg(number).arg(description), module, procedure, line);
}

void ReportError(const std::exception& error, const QString& module, const QString& procedure,
                 int line, ErrorBox style) {
    if (const auto* com = dynamic_cast<const platform::ComError*>(&error)) {
        ReportError(com->number(), com->description(), module, procedure, line, style);
    } else if (dynamic_cast<const std::out_of_range*>(&error)) {
        ReportError(platform::err::SubscriptOutOfRange,
                    platform::errorDescription(platform::err::SubscriptOutOfRange), module,
                    procedure, line, style);
    } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
        ReportError(platform::err::OutOfMemory,
                    platform::errorDescription(platform::err::OutOfMemory), module, procedure, line,
                    style);
    } else {
        ReportError(platform::err::InvalidCall, QString::fromLocal8Bit(error.what()), module,
                    procedure, line, style);
    }
}

QString getWorkingDir() {
    PublicDocsFolder = publicDocumentsFolder() + QStringLiteral("/Korvane/");
    const QString folder = PublicDocsFolder + AppTitle();
    try {
        MakeDirectory(folder, true);
        return folder;
    } catch (const platform::ComError& e) {
        ReportError(e.number(), e.description(), kModule, QStringLiteral("getWorkingDir"), 20);
    }
    return platform::ProgramFolder();
}

bool MakeDirectory(const QString& path, bool raiseOnFailure) {
    const QString full = AddBackslash(path);
    int line = 10;
    try {
        if (platform::FolderExists(full)) return true;
        line = 20;
        const QStringList parts = full.split(QLatin1Char('/'));
        QString prefix;
        // The empty part behind the final "/" is not visited.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            prefix += parts[i] + QLatin1Char('/');
            line = 30;
            if (!platform::EntryExists(prefix)) {
                line = 40;
                platform::CreateFolder(prefix);
            }
        }
        return true;
    } catch (const platform::ComError& e) {
        ReportError(e.number(), e.description(), kModule, QStringLiteral("MakeDirectory"), line,
                    ErrorBox::LogOnly);
        if (!raiseOnFailure) return false;
        throw platform::ComError(
            e.number(),
            QStringLiteral("Unexpected exception during creation of directory: ") + full + kCrLf +
                kCrLf + QStringLiteral("Please check your system privileges."),
            QStringLiteral("MakeDirectory:"));
    }
}

QString DebugLogEntry(const QDateTime& when, const QString& text, const QString& module,
                      const QString& procedure, int line) {
    return oneLine(platform::generalDate(when) + QStringLiteral(" - V") + VersionText() +
                   QStringLiteral(" - Error: ") + text + QStringLiteral("; ") + module +
                   QStringLiteral(" in Procedure ") + procedure + QStringLiteral(", Line ") +
                   QString::number(line) + QLatin1Char('.'));
}

void installDecodeWarningLog() {
    platform::TextCodec::setDecodeWarning([](const QString& message) {
        writeDebugFile(message, QStringLiteral("mdl_FileEncoding"), QStringLiteral("ReadFile"), 0);
    });
}

QString DebugLogPath() { return logFolder() + QStringLiteral("/Debug.log"); }

void writeDebugFile(const QString& text, const QString& module, const QString& procedure,
                    int line) {
    if (DebugLogPause.count() > 0) std::this_thread::sleep_for(DebugLogPause);
    appendDebugLogLine(DebugLogEntry(QDateTime::currentDateTime(), text, module, procedure, line));
}

void appendDebugLogLine(const QString& line) {
    try {
        platform::AppendToFile(DebugLogPath(), platform::TextCodec::encodeAnsi(line + kCrLf),
                               platform::AppendSync::Write);
    } catch (const platform::ComError& e) {
        platform::MessageBoxes::show(
            ErrorMessage(e.number(), e.description(), QStringLiteral("writeDebugFile"), 40),
            platform::mb::Critical);
    }
}

bool fKillFile(const QString& path) {
    if (!platform::FileExists(path)) return true;
    try {
        platform::DeleteFile(path, true);
    } catch (const platform::ComError& e) {
        if (e.number() == platform::err::PermissionDenied) {
            const QString message = QStringLiteral("Permission denied. The file <") + path +
                                    QStringLiteral("> cannot be deleted.");
            platform::MessageBoxes::show(message, platform::mb::Critical);
            writeDebugFile(message, QStringLiteral("modAdvFunctions"), QStringLiteral("fKillFile"),
                           0);
        }
    }
    return !platform::FileExists(path);
}

QString AddBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString GetDecimalSeparator() { return platform::numberToText(1.5).mid(1, 1); }

QString TraceLogFirstLine(const QDateTime& when) {
    return platform::generalDate(when) + QStringLiteral(" - V") + VersionText();
}

void WriteLogFile(const QString& text) {
    if (LogFileName.isEmpty()) return;
    int line = 10;
    try {
        const QDateTime now = QDateTime::currentDateTime();
        if (!platform::FileExists(LogFileName)) {
            line = 20;
            platform::AppendToFile(LogFileName,
                                   platform::TextCodec::encodeAnsi(TraceLogFirstLine(now) + kCrLf),
                                   platform::AppendSync::Write);
        }
        line = 30;
        platform::AppendToFile(
            LogFileName,
            platform::TextCodec::encodeAnsi(now.toString(QStringLiteral("HH:mm:ss")) +
                                            QLatin1Char('\t') + oneLine(text) + kCrLf),
            platform::AppendSync::Write);
    } catch (const platform::ComError& e) {
        ReportError(e.number(), e.description(), kModule, QStringLiteral("WriteLogFile"), line,
                    ErrorBox::CriticalSystemModal);
    }
}

void StartTraceLog() {
    blnLogging = true;
    LogFileName = AddBackslash(logFolder()) + QStringLiteral("Mensarix.log");
    fKillFile(LogFileName);
}

}  // namespace core
