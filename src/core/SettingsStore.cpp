#include "core/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include "core/DataFolderAccess.h"
#include "core/ErrorReportAccess.h"
#include "core/SettingsCatalogue.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

namespace core {
namespace {

const QString kModule = QStringLiteral("mdl_Registrierung");
const QString kReportSection = QStringLiteral("ExcelReportSettings");

std::optional<platform::Registry> g_shell;
QString g_iniFileName;
// The app.ini files that a read could not take whole in this run, with the reason.
QHash<QString, QString> g_unreadAppIni;

QString appIniKey(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// After app.ini of the data folder could not be read, the globals do not hold what is stored
// (the mode may be wrong, and the start-up stopped before reading the settings): a write would
// put defaults in place of the stored values. So nothing is written until it reads whole.
void requireReadableAppIni(const QString& path) {
    const auto unread = g_unreadAppIni.constFind(appIniKey(path));
    if (unread == g_unreadAppIni.constEnd()) return;
    throw platform::ComError(
        platform::err::PathFileAccessError,
        QStringLiteral("%1: %2 could not be read at start-up (%3), so the settings are not "
                       "written, to keep what is stored; correct or remove the file and start "
                       "the program again")
            .arg(platform::errorDescription(platform::err::PathFileAccessError), path, *unread),
        path);
}

// Reads a registry value as text. Only a value (or key) that does not exist is created
// with the default: anything else that keeps the value from being read as text (binary
// data, a damaged hive) must not cost the stored value, so it is logged and left alone.
QString readOrCreate(const QString& path, const QString& defaultValue, const QString& procedure) {
    try {
        return shell().RegReadText(path);
    } catch (const platform::ComError& e) {
        if (e.number() == platform::err::RegistryNotFound) {
            try {
                shell().RegWrite(path, defaultValue);
            } catch (const platform::ComError&) {
                // No right to create it (machine key in mode 0): the default serves anyway.
            }
        } else {
            reportError(e.number(),
                        QStringLiteral("%1; the value \"%2\" was kept and the default \"%3\" used")
                            .arg(e.description(), path, defaultValue),
                        kModule, procedure, 0, BoxStyle::LogOnly);
        }
        return defaultValue;
    }
}

QString iniPathOr(const QString& file) { return file.isEmpty() ? GetIniFileName() : file; }

bool fileExistsNonEmpty(const QString& path) {
    try {
        return platform::FileExists(path) && platform::FileLength(path) > 0;
    } catch (const platform::ComError&) {
        return false;
    }
}

// Loads the globals of app.ini's lines; raises for a line that does not read.
void readAppIniLines(const QString& path) {
    if (!fileExistsNonEmpty(path)) return;
    const QStringList lines = platform::ReadTextLines(path);
    // A failing line is named with its file: "Type mismatch" alone does not say that app.ini,
    // not the settings file, is the one to mend.
    auto line = [&lines, &path](int number) {
        if (number > lines.size())
            throw platform::ComError(62, QStringLiteral("Input past end of file: line %1 of %2 is "
                                                        "missing")
                                             .arg(number)
                                             .arg(path));
        return lines.at(number - 1);
    };
    auto number = [&lines, &path](int lineNumber, const QString& text) {
        try {
            return platform::toInt16(text);
        } catch (const platform::ComError& e) {
            throw platform::ComError(e.number(),
                                     QStringLiteral("%1: line %2 of %3 holds \"%4\"")
                                         .arg(e.description())
                                         .arg(lineNumber)
                                         .arg(path, text.left(60)),
                                     e.source());
        }
    };
    const qint16 mode = number(1, line(1));
    if (mode != 0 && mode != 1)
        throw platform::ComError(
            platform::err::InvalidCall,
            QStringLiteral("Unknown settings store mode %1 in line 1 of %2: 0 (INI file) or 1 "
                           "(registry) expected")
                .arg(mode)
                .arg(path));
    CurrentUser = mode;
    Language = line(2);
    FensterTop = number(3, line(3));
    FensterLeft = number(4, line(4));
    // An empty fifth line (a line end after the fourth, added by an editor) is no
    // always-on-top line.
    if (lines.size() >= 5 && !lines.at(4).isEmpty()) AlwaysOnTop = number(5, lines.at(4));
}

// The single writers store one value in section ExcelReportSettings of the current store.
void saveReportValue(const QString& key, const QString& value,
                     platform::KeepBlanks keep = platform::KeepBlanks::No) {
    requireKnownStoreMode();
    requireReadableAppIni(appIniPath());
    if (CurrentUser == 0) {
        WriteIni(kReportSection, key, value, GetIniFileName(), keep);
    } else {
        RegistryPfad = RegistryBasis + kReportSection + QLatin1Char('\\');
        shell().RegWrite(RegistryPfad + key, value);
    }
}

}  // namespace

QString registryBaseFor(qint16 mode) {
    if (mode == 0) return kRegistryBaseMode0;
    if (mode == 1) return kRegistryBaseMode1;
    return QString();
}

void requireKnownStoreMode() {
    if (CurrentUser == 0 || CurrentUser == 1) return;
    throw platform::ComError(
        platform::err::InvalidCall,
        QStringLiteral("Unknown settings store mode %1: app.ini must hold 0 (INI file) or 1 "
                       "(registry) in its first line")
            .arg(CurrentUser));
}

platform::Registry& shell() {
    if (!g_shell) g_shell.emplace();
    return *g_shell;
}

void createShell() { g_shell.emplace(); }

QString RegReadDefault(const QString& section, const QString& key, const QString& defaultValue) {
    // The root section addresses the base key itself.
    RegistryPfad = section.isEmpty() ? RegistryBasis : RegistryBasis + section + QLatin1Char('\\');
    return readOrCreate(RegistryPfad + key, defaultValue, QStringLiteral("RegReadDefault"));
}

QString RegReadDefaultPath(const QString& path, const QString& defaultValue) {
    return readOrCreate(path, defaultValue, QStringLiteral("RegReadDefaultPath"));
}

void RegDelete(const QString& path) {
    try {
        shell().RegDelete(path);
    } catch (const platform::ComError&) {
        // A value that is already gone is what the caller wants.
    }
}

QString GetIniFileName() {
    if (g_iniFileName.isEmpty())
        g_iniFileName = dataFolder() + QLatin1Char('/') + executableName() + QLatin1String(".ini");
    return g_iniFileName;
}

void forgetIniFileName() { g_iniFileName.clear(); }

QString ReadIni(const QString& section, const QString& key, const QString& defaultValue,
                const QString& file) {
    // The whole value: a long folder path cut short here would be written back cut.
    return platform::IniFile(iniPathOr(file)).read(section, key, defaultValue);
}

QString ReadIniSized(const QString& section, const std::optional<QString>& key,
                     const QString& defaultValue, const QString& file, qint16 size) {
    if (size <= 0) return QString();
    const platform::IniFile ini(iniPathOr(file));
    if (key) return ini.read(section, *key, defaultValue).left(size - 1);
    QString names;
    for (const QString& name : ini.keys(section)) names += name + QChar(u'\0');
    return names.size() > size - 2 ? names.left(qMax(0, size - 2)) : names;
}

void WriteIni(const QString& section, const QString& key, const std::optional<QString>& value,
              const QString& file, platform::KeepBlanks keep) {
    platform::IniFile ini(iniPathOr(file));
    try {
        ini.write(section, key, value, keep);
    } catch (const platform::ComError& e) {
        throw platform::ComError(platform::err::InvalidCall,
                                 platform::errorDescription(platform::err::InvalidCall),
                                 ini.path() + QStringLiteral(": ") + e.description());
    }
}

// A file or folder name may begin or end with a blank, which the INI file keeps.
void SaveLastUsedConfig() {
    saveReportValue(QStringLiteral("LastUsedConfig"), LastUsedConfig, platform::KeepBlanks::Yes);
}

void SaveLastUsedFolder() {
    requireReadableAppIni(appIniPath());
    if (CurrentUser == 0)
        WriteIni(QStringLiteral("ProgSettings"), QStringLiteral("LastUsedFolder"), LastUsedFolder,
                 GetIniFileName(), platform::KeepBlanks::Yes);
    else if (CurrentUser == 1)
        shell().RegWrite(kRegistryLastUsedFolderPath, LastUsedFolder);
}

void SaveKopfdatenCount() { SaveKopfdatenCount(AnzahlDerKopfdatenZeilen); }

void SaveKopfdatenCount(const QString& count) {
    // Alone, as the write-all: not into a store whose settings memory does not hold.
    requireReadStore();
    saveReportValue(QStringLiteral("AnzahlDerKopfdatenZeilen"), count);
}

QString StoredKopfdatenCount() {
    requireKnownStoreMode();
    const QString key = QStringLiteral("AnzahlDerKopfdatenZeilen");
    // A store without the value counts no lines, as its reading does.
    const QString none = QStringLiteral("0");
    if (CurrentUser == 0) return ReadIni(kReportSection, key, none, GetIniFileName());
    try {
        return shell().RegReadText(RegistryBasis + kReportSection + QLatin1Char('\\') + key);
    } catch (const platform::ComError& e) {
        if (e.number() == platform::err::RegistryNotFound) return none;
        throw;
    }
}

QString NormKopfdatenCell(const QString& value, qint16 kind) {
    if (kind != 1 && kind != 2) return QString();
    const QString lower = value.toLower();
    if (value.isEmpty() || lower == QLatin1String("notused")) return QStringLiteral("NotUsed");
    if (lower == QLatin1String("vm")) return QStringLiteral("VM");
    const bool number = platform::isNumeric(value);
    if (kind == 1) return number ? value : QStringLiteral("VM");
    return number ? QStringLiteral("VM") : value;
}

QString appIniPath() { return dataFolder() + QStringLiteral("/app.ini"); }

void ReadAppIni(const QString& path) {
    try {
        readAppIniLines(path);
        g_unreadAppIni.remove(appIniKey(path));
    } catch (const platform::ComError& e) {
        g_unreadAppIni.insert(appIniKey(path), e.description());
        throw;
    }
}

void requireWritableAppIni(const QString& path) { requireReadableAppIni(path); }

void WriteAppIni(const QString& path) {
    requireReadableAppIni(path);
    QStringList lines{QString::number(CurrentUser), Language, QString::number(FensterTop),
                      QString::number(FensterLeft)};
    if (AlwaysOnTop == 1) lines << QStringLiteral("1");
    // A language name the code page cannot hold would come back as "?" at the next start:
    // such a file is kept in UTF-8 with its mark, which the reading above takes.
    platform::WriteFileAtomic(
        path, platform::TextCodec::encodeAnsiKeepingText(platform::joinLinesCrLf(lines)));
}

}  // namespace core
