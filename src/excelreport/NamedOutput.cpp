#include "excelreport/NamedOutput.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "acquisition/CharacteristicTable.h"
#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"
#include "resultfiles/FileNaming.h"
#include "spreadsheet/Spreadsheet.h"

namespace excelreport {

namespace {

const QString kModule = QStringLiteral("mdl_ExcelFormular");

QString afterMarker(const QString& text, const QString& marker) {
    const int at = text.indexOf(marker);
    if (at < 0) return QString();
    QString rest = text.mid(at + marker.size());
    const int further = rest.indexOf(marker);
    if (further >= 0) rest.truncate(further);
    return rest;
}

QString cellText(const QVariant& value) {
    if (!value.isValid()) return QString();
    if (value.typeId() == QMetaType::Double) return platform::numberToText(value.toDouble());
    if (value.typeId() == QMetaType::Bool) return platform::boolToText(value.toBool());
    if (value.typeId() == QMetaType::QDateTime) {
        // A date as the text of a date value: the short date and the time of day, or the
        // time alone for a time of day (the sheet dates it on its first day, before 1900).
        const QDateTime when = value.toDateTime();
        if (when.date() < QDate(1900, 1, 1)) return platform::longTime(when.time());
        return platform::generalDate(when);
    }
    return value.toString();
}

// A name longer than a file name may be (a long cell text, or the date in front of a name
// that just fitted) would leave the report as the working copy, which the next run replaces:
// the name is shortened before its extension until prefix and name fit.
QString fittingName(const QString& prefix, const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return platform::FitNameLimit(prefix, name.left(name.size() - extension.size()), extension) +
           extension;
}

spreadsheet::Application& app() {
    if (!core::xlApp || core::xlApp->isNothing())
        throw platform::ComError(91, QStringLiteral("Object variable not set"));
    return *core::xlApp;
}

}  // namespace

QString NamedOutputExtension(const QString& templatePath) {
    // Taken from the file name only, so a folder named "x.xlforms" does not count.
    const QString name = QFileInfo(templatePath).fileName();
    // The form's own extension when it is a workbook's (".XLSX" too, or ".xlsx" after a name
    // that holds ".xl" itself, as "Lot.xlForms.xlsx"): the report must keep it, where the
    // rule below gave no extension or ".xlForms".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && name.mid(dot).startsWith(QLatin1String(".xl"), Qt::CaseInsensitive))
        return name.mid(dot);
    const int first = name.indexOf(QLatin1String(".xl"));
    if (first < 0) return QString();
    const int next = name.indexOf(QLatin1String(".xl"), first + 3);
    return QStringLiteral(".xl") + name.mid(first + 3, next < 0 ? -1 : next - first - 3);
}

QString PrepareNamedOutput(const QString& templatePath, const QString& extension) {
    const QFileInfo form(templatePath);
    const QString target = form.absoluteDir().filePath(QStringLiteral("Tempfile") + extension);
    // Copied beside the target first, so a failed copy leaves the older working copy whole.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    // Only a plain file is copied: a pipe would hold the copy until something writes into it,
    // and a device such as /dev/zero would fill the disk, so an unattended run never ended.
    if (!QFileInfo(templatePath).isFile())
        throw platform::ComError(
            53, QStringLiteral("The report form cannot be copied: ") + templatePath);
    // A form that is there but cannot be copied (a forms folder without write access, a full
    // disk) is no missing file: the message says where the copy goes and why it failed.
    try {
        platform::WriteFileAtomic(partial, platform::ReadAllBytes(templatePath));
    } catch (const platform::ComError& e) {
        throw platform::ComError(e.number(),
                                 QStringLiteral("The report form %1 cannot be copied to %2: %3")
                                     .arg(templatePath, partial, e.description()),
                                 e.source());
    }
    // The copy takes the form's permissions; a form its owner made read-only would pass that
    // on to the working copy, whose save is then refused. The copy is the program's own file.
    QFile::setPermissions(partial, QFile::permissions(templatePath) | QFileDevice::ReadOwner |
                                       QFileDevice::WriteOwner);
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw platform::ComError(75, QStringLiteral("Path/File access error: ") + target);
    }
    return target;
}

QString NamedOutputSheetName(const QString& sheetNamePattern) {
    return afterMarker(sheetNamePattern, QStringLiteral("Sheet name=|"));
}

QString FinishNamedOutput(const QString& extension, QString& refusedSheetName) {
    refusedSheetName.clear();
    const QString sheetName = NamedOutputSheetName(acquisition::ResultsFile.SheetNamePattern);
    const QString outputName = MyOutputFileName(extension);
    spreadsheet::Application& excel = app();
    excel.setDisplayAlerts(false);
    spreadsheet::Sheets sheets = excel.Worksheets();
    for (int i = 1; i <= sheets.Count(); ++i) {
        if (sheets.Item(i).Name() == QLatin1String("UniqueIDs")) {
            sheets.Item(i).Delete();
            break;
        }
    }
    for (int i = 1; i <= sheets.Count(); ++i) {
        if (sheets.Item(i).Name().toUpper() == QLatin1String("MASTER")) {
            sheets.Item(i).Delete();
            break;
        }
    }
    for (int i = 1; i <= sheets.Count(); ++i) {
        if (sheets.Item(i).Name() == QLatin1String("Bericht1_Seite1")) {
            // A name the workbook refuses must not cost the run its report: the page keeps
            // its own name and the writer says which name was refused and why.
            try {
                sheets.Item(i).setName(sheetName);
            } catch (const platform::ComError& error) {
                refusedSheetName = QStringLiteral("The sheet name \"") + sheetName +
                                   QStringLiteral(
                                       "\" of the results-file directive cannot be "
                                       "used: ") +
                                   error.description() +
                                   QStringLiteral(
                                       " The first page keeps the name "
                                       "\"Bericht1_Seite1\".");
            }
            break;
        }
    }
    excel.ActiveWorkbook().Save();
    excel.setDisplayAlerts(true);
    return outputName;
}

QString MyOutputFileName(const QString& extension) {
    try {
        const QStringList parts =
            afterMarker(acquisition::ResultsFile.FileNamePattern, QStringLiteral("File name=|"))
                .split(QLatin1Char('|'));
        QString result;
        for (const QString& part : parts) {
            const int at = part.indexOf(QLatin1String("cell="));
            if (at >= 0)
                result += cellText(app().Range(part.mid(at + 5)).Value());
            else
                result += part;
        }
        // Cell values and the directive name one file, never another folder, by the rule of
        // the result files' names (a cell of several lines would split the run file's line);
        // and the run file must be able to name it in its code page.
        return platform::TextCodec::ansiHoldable(resultfiles::SafeNamePart(result)) + extension;
    } catch (const std::exception& error) {
        core::ReportError(error, kModule, QStringLiteral("MyOutputFileName"), 0,
                          core::ErrorBox::NoIcon);
        return QString();
    }
}

QString RenameFile(const QString& path, const QString& newName) {
    try {
        const QFileInfo file(path);
        if (!file.exists()) throw platform::ComError(53, QStringLiteral("File not found: ") + path);
        if (newName.isEmpty() || newName.contains(QLatin1Char('/')))
            throw platform::ComError(52, QStringLiteral("Bad file name or number: ") + newName);
        const QDir folder = file.absoluteDir();
        // Another station's run writing into this folder may take a name found free before
        // the rename: its report stays, and this one takes the name it would have had a
        // moment later.
        const QString plain = folder.filePath(fittingName(QString(), newName));
        if (!platform::EntryExists(plain) && platform::RenameToNewName(path, plain)) return plain;
        const QDateTime now = resultfiles::currentDateTime();
        const QString prefix = now.toString(QStringLiteral("ddMMyyyy")) +
                               now.toString(QStringLiteral("hhmmss")) +
                               QStringLiteral("__________");
        const QString dated = folder.filePath(prefix + fittingName(prefix, newName));
        // A further run within the same second (the second report of ALO, a quick batch)
        // finds the dated name taken too; failing here would leave its report as the working
        // copy, which the next run replaces.
        for (int attempt = 0;; ++attempt) {
            const QString target = platform::FirstFreeNumberedPath(dated);
            if (platform::RenameToNewName(path, target)) return target;
            if (attempt == 100) throw platform::runtimeError(platform::err::FileAlreadyExists);
        }
    } catch (const std::exception& error) {
        core::ReportError(error, kModule, QStringLiteral("RenameFile"), 0, core::ErrorBox::NoIcon);
        return QString();
    }
}

}  // namespace excelreport
