#include "excelreport/PartProgramCopy.h"

#include "acquisition/HostMembers.h"
#include "platform/FileSystem.h"

namespace excelreport {

namespace {
constexpr automation::DispId kSave = 21;
}

QString PartProgramFile(const automation::Object& partProgram) {
    return partProgram.get(acquisition::host::program::FullPath).toText();
}

QString ProgramPathWithoutExtension(const QString& programFile) {
    // A file name shorter than an extension loses only its own characters: cutting into
    // the folder would put the copy into the folder above, under a name nobody chose.
    const qsizetype nameLength = programFile.size() - programFile.lastIndexOf(QLatin1Char('/')) - 1;
    QString base = programFile;
    base.chop(qMin<qsizetype>(4, nameLength));
    return base;
}

QString DatedCopyName(const QString& programWithoutExtension, const QString& date,
                      const QString& time, const QString& partIdentification) {
    const QString sep = QStringLiteral("__");
    return programWithoutExtension + sep + date + sep + time + sep + partIdentification +
           QStringLiteral(".sav");
}

bool PartIdentificationUsable(const QString& partIdentification) {
    return !partIdentification.contains(QLatin1Char('/')) &&
           !partIdentification.contains(QChar(u'\0'));
}

void SaveDatedCopy(const automation::Object& partProgram, const QString& copyPath) {
    partProgram.call(kSave);
    platform::CopyFile(PartProgramFile(partProgram), copyPath, true);
}

}  // namespace excelreport
