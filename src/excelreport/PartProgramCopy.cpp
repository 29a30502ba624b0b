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
    QString base = programFile;
    base.chop(4);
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
