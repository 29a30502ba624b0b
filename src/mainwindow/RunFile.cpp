#include "mainwindow/RunFile.h"

#include <QDir>
#include <QFileInfo>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

namespace mainwindow {

namespace {

int g_failedRecords = 0;

const QString kModule = QStringLiteral("mdl_AppStart");

// Enough of the run file's end to hold its last line (a path and its key) many times over.
constexpr qsizetype kRunFileTail = 256 * 1024;

// The file's last character is CR or LF, told from its last bytes in the encoding its
// byte-order mark names: the file grows with every run and need not be decoded whole. A
// UTF-16 file cut in the middle of a character ends in no line end.
bool endsWithLineEnd(const QByteArray& bytes, qint64 size, platform::Bom bom) {
    const qsizetype last = bytes.size();
    const auto lineEnd = [](char c) { return c == '\n' || c == '\r'; };
    switch (bom) {
        case platform::Bom::Utf16LE:
            return last >= 2 && size % 2 == 0 && bytes[last - 1] == '\0' &&
                   lineEnd(bytes[last - 2]);
        case platform::Bom::Utf16BE:
            return last >= 2 && size % 2 == 0 && bytes[last - 2] == '\0' &&
                   lineEnd(bytes[last - 1]);
        case platform::Bom::Utf8:
        case platform::Bom::None:
            break;
    }
    return last > 0 && lineEnd(bytes[last - 1]);
}

// The run file's byte-order mark, length and last bytes (at most `tail`): it only grows, and
// only its start and its end count, so a file grown large over the years reads as a small one.
struct RunFileEnd {
    platform::Bom bom = platform::Bom::None;
    qint64 size = 0;
    QByteArray end;
};

RunFileEnd readRunFileEnd(const QString& path, qsizetype tail) {
    RunFileEnd r;
    r.bom = platform::TextCodec::detectBom(platform::ReadFileHead(path, 4));
    r.end = platform::ReadFileTail(path, tail, &r.size);
    return r;
}

// The lines go on lines of their own, appended as one piece, in the encoding the file
// already has: a file saved with a byte-order mark (edited by hand) gets its lines in that
// encoding, so whoever reads the whole file reads them too; others get the ANSI code page.
void appendLines(const QStringList& lines) {
    const QString path = LastRunFilePath();
    const RunFileEnd existing = platform::FileExists(path) ? readRunFileEnd(path, 4) : RunFileEnd{};
    const platform::Bom bom = existing.bom;
    const qint64 size = existing.size;
    QString text = platform::joinLinesCrLf(lines);
    // A last line without a line end (a file edited by hand) is not continued.
    if (size > platform::TextCodec::bomLength(bom) && !endsWithLineEnd(existing.end, size, bom))
        text.prepend(QLatin1String("\r\n"));
    QByteArray bytes;
    // A UTF-16 file cut in the middle of a character gets that character completed first,
    // so the new lines start on a character of their own.
    if ((bom == platform::Bom::Utf16LE || bom == platform::Bom::Utf16BE) && size % 2 != 0)
        bytes.append('\0');
    bytes += platform::TextCodec::encodeByBom(text, bom);
    platform::AppendToFile(path, bytes);
}

// The file a failure is about goes into its description: the output dispatch only logs it,
// and "Permission denied" alone does not tell which of the run's files to mend.
void appendLinesNamingTheFile(const QStringList& lines) {
    const QString path = LastRunFilePath();
    try {
        appendLines(lines);
    } catch (const platform::ComError& e) {
        if (e.description().contains(path)) throw;
        throw platform::ComError(e.number(),
                                 e.description() + QStringLiteral(": the run file ") + path +
                                     QStringLiteral(" cannot be written"),
                                 e.source());
    }
}

// The operator interface reads the run file from a process of its own, whose working folder
// is not ours: a path given relative to ours (a start option or an output folder named so in
// a batch script) is recorded as the absolute path of the file written. An absolute path is
// recorded as given.
QString pathForTheRunFile(const QString& file) {
    if (file.isEmpty() || QFileInfo(file).isAbsolute()) return file;
    return QDir::cleanPath(QDir::current().absoluteFilePath(file));
}

// An entry stays on its line: a line break in a name becomes a blank (CR LF one blank).
QString oneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

QString OIFilesFolder() {
    return core::AddBackslash(core::PublicDocsFolder) +
           QStringLiteral("TALVEX-Operator Interface/Files/");
}

QString LastRunFilePath() { return OIFilesFolder() + QStringLiteral("LastRunFile.dat"); }

QString RunFileLineKey(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? line : line.left(equals);
}

void WriteLastRunFile(const QString& partProgramName, int oot, int ok, int critical) {
    if (!platform::FolderExists(OIFilesFolder())) return;
    appendLinesNamingTheFile({QStringLiteral("New Part"),
                              QStringLiteral("Name=") + oneLine(partProgramName),
                              QStringLiteral("OOT=%1").arg(oot), QStringLiteral("OK=%1").arg(ok),
                              QStringLiteral("Critical=%1").arg(critical)});
}

void WriteLastRunFile() {
    if (!platform::FolderExists(OIFilesFolder())) return;
    const automation::Object& program = acquisition::TvxObjekte.TvxPartProg;
    if (program.isNothing())
        throw platform::ComError(91,
                                 QStringLiteral("Object variable or With block variable not set"));
    WriteLastRunFile(program.get(1).toText(), acquisition::AnzOOT, acquisition::AnzOK,
                     acquisition::AnzKritisch);
}

void OIDateiFilesSchreiben(const QString& written, const QString& kind) {
    int line = 10;
    const QString file = pathForTheRunFile(written);
    try {
        if (!platform::FolderExists(OIFilesFolder())) return;
        line = 20;
        // Only the last line counts.
        RunFileEnd tail = readRunFileEnd(LastRunFilePath(), kRunFileTail);
        const platform::Bom bom = tail.bom;
        QByteArray& end = tail.end;
        const bool whole = end.size() >= tail.size;
        if (whole) end = end.mid(platform::TextCodec::bomLength(bom));
        QStringList lines = platform::splitLines(
            platform::TextCodec::decodeByBom(platform::TextCodec::bomBytes(bom) + end));
        // A line the end begins in may have begun earlier: it is no last line to judge by.
        if (!whole && !lines.isEmpty()) lines.removeFirst();
        // An empty file or an empty last line has no key: nothing to record under.
        const QString key = lines.isEmpty() ? QString() : RunFileLineKey(lines.last());
        line = 30;
        QStringList record;
        if (kind == QLatin1String("Excel")) {
            if (key == QLatin1String("Critical"))
                record = {QStringLiteral("File OK=") + file};
            else if (key == QLatin1String("File OK"))
                record = {QStringLiteral("File OOT=") + file};
        } else if (kind == QLatin1String("ASCII")) {
            line = 40;
            if (key == QLatin1String("Critical"))
                record = {QStringLiteral("File OK=") + file, QStringLiteral("File OOT=no file")};
        }
        if (record.isEmpty()) return;
        line = 50;
        // A path with a line break would be recorded as a path cut short and a line of its
        // own: the record fails.
        if (file.contains(QLatin1Char('\r')) || file.contains(QLatin1Char('\n')))
            throw platform::ComError(
                platform::err::BadFileNameOrNumber,
                platform::errorDescription(platform::err::BadFileNameOrNumber) +
                    QStringLiteral(": the run file cannot name a path with a line break: ") +
                    oneLine(file));
        // A path in a folder whose name the code page cannot hold would be recorded with "?"
        // in place of those letters, naming a file that is not there: the record fails.
        if (bom == platform::Bom::None &&
            platform::TextCodec::decodeAnsi(platform::TextCodec::encodeAnsi(file)) != file)
            throw platform::ComError(
                platform::err::BadFileNameOrNumber,
                platform::errorDescription(platform::err::BadFileNameOrNumber) +
                    QStringLiteral(": the run file's code page cannot hold the path ") + file);
        appendLinesNamingTheFile(record);
    } catch (const std::exception& error) {
        ++g_failedRecords;
        core::ReportError(error, kModule, QStringLiteral("OIDateiFilesSchreiben"), line);
    }
}

int FailedRunFileRecords() { return g_failedRecords; }

}  // namespace mainwindow
