#include "resultfiles/HeaderDataFile.h"

#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace resultfiles {

QString HeaderDataPath() { return core::AddBackslash(core::dataFolder()) + HeaderDataFileName; }

bool HeaderDataFileNonEmpty(const QString& path) {
    try {
        return platform::FileExists(path) && platform::FileLength(path) > 0;
    } catch (const platform::ComError&) {
        return false;
    }
}

QStringList ReadHeaderDataNames(const QString& path) {
    return platform::splitLines(platform::TextCodec::decodeByBom(platform::ReadAllBytes(path)));
}

void WriteHeaderDataNames(const QString& path, const QStringList& names) {
    QString text;
    for (QString name : names) {
        name.replace(QLatin1String("\r\n"), QLatin1String(" "));
        name.replace(QLatin1Char('\r'), QLatin1Char(' '));
        name.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += name + QLatin1String("\r\n");
    }
    // A name in another script than the code page's would come back as "?" and never meet
    // its value again.
    platform::WriteFileAtomic(path, platform::TextCodec::encodeAnsiKeepingText(text));
}

QString HeaderGridName(const QString& name) { return QLatin1Char(' ') + name; }

}  // namespace resultfiles
