#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/SettingsGlobals.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

// Primitives of the settings store (module mdl_Registrierung): registry reads with
// defaults, INI-file reads and writes, the two settings written singly, app.ini and the
// normalising of header-data cells. The store mode is CurrentUser: 0 the settings INI file
// <data folder>/<executable name>.ini, 1 the current user's registry key.
namespace core {

inline const QString kRegistryBaseMode0 =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\Settings\\");
inline const QString kRegistryBaseMode1 =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\Settings\\");
// Read at start-up when app.ini is missing (defaults "0" and "English").
inline const QString kRegistryStoreModePath =
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_Mensaro\\Settings\\CurrentUser");
inline const QString kRegistryLanguagePath = QStringLiteral(
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\QUELLMARK\\TALVEX_"
    "Mensaro\\Settings\\LanguageSettings\\Language");
// Last folder of the Excel-form and report-description dialogs in mode 1.
inline const QString kRegistryLastUsedFolderPath = QStringLiteral(
    "HKEY_CURRENT_USER\\SOFTWARE\\QUELLMARK\\TALVEX_"
    "Mensaro\\Settings\\ProgSettings\\LastUsedFolder");

// The base key of a store mode; empty for a mode other than 0 and 1.
QString registryBaseFor(qint16 mode);

// Raises error 5 with a description naming the mode when CurrentUser is neither 0 nor 1:
// every store operation that depends on the mode refuses to run in an unknown one.
void requireKnownStoreMode();

// The shell object through which every registry access runs (WshShell); created on first
// use. createShell makes it afresh (the registry folder is read from the environment).
platform::Registry& shell();
void createShell();

// One value under a section of RegistryBasis ("" = the base key itself); sets
// RegistryPfad. A missing value is created with the default and the default returned. A
// value that exists but cannot be read as text is left as it is, logged, and the default
// returned.
QString RegReadDefault(const QString& section, const QString& key, const QString& defaultValue);
// The same for a full value path; RegistryPfad is left alone.
QString RegReadDefaultPath(const QString& path, const QString& defaultValue);
// Deletes a value, or a key when the path ends in "\"; failures are ignored.
void RegDelete(const QString& path);

// <data folder>/<executable name>.ini, worked out on first use and then kept.
QString GetIniFileName();
// Forgets the kept path (the next GetIniFileName works it out again).
void forgetIniFileName();

// One INI value, whole; an empty file means the settings INI file. A missing file,
// section or key gives the default; a key present with an empty value gives "".
QString ReadIni(const QString& section, const QString& key, const QString& defaultValue = {},
                const QString& file = {});
// As ReadIni with a buffer of `size` characters: a value is cut to size - 1 characters.
// With no key it gives the section's key names, each followed by a NUL character, cut to
// size - 2 characters.
QString ReadIniSized(const QString& section, const std::optional<QString>& key,
                     const QString& defaultValue, const QString& file, qint16 size);
// Writes one INI value; no value (std::nullopt) removes the key, an empty one keeps it
// with an empty value. Raises error 5 when the file cannot be written.
void WriteIni(const QString& section, const QString& key, const std::optional<QString>& value,
              const QString& file = {}, platform::KeepBlanks keep = platform::KeepBlanks::No);

// Store LastUsedConfig / AnzahlDerKopfdatenZeilen alone in section ExcelReportSettings of
// the current store. Errors (and an unknown store mode) go to the caller.
void SaveLastUsedConfig();
// Store LastUsedFolder alone: key LastUsedFolder of section ProgSettings of the settings INI
// file in mode 0, the registry value kRegistryLastUsedFolderPath in mode 1, nothing in any
// other mode. Errors go to the caller.
void SaveLastUsedFolder();
void SaveKopfdatenCount();
// Stores `count` as AnzahlDerKopfdatenZeilen alone (a count stored alone put back).
void SaveKopfdatenCount(const QString& count);
// The AnzahlDerKopfdatenZeilen the current store holds now; "0" when it holds none. Errors go
// to the caller.
QString StoredKopfdatenCount();

// Header-data cell position normalised for storing: kind 1 a row, kind 2 a column.
QString NormKopfdatenCell(const QString& value, qint16 kind);

// <data folder>/app.ini
QString appIniPath();
// Loads CurrentUser, Language, FensterTop, FensterLeft and, from a non-empty fifth line,
// AlwaysOnTop. A missing or empty file changes nothing. Raises for a missing line, a
// line that is no number and a store mode other than 0 and 1; the globals then are not
// what is stored, so until the file reads whole, WriteAppIni of it, the write-all and the
// single writers refuse (error 75) rather than write defaults over the stored values.
void ReadAppIni(const QString& path);
// Writes app.ini afresh (four lines, a fifth "1" when AlwaysOnTop is 1).
void WriteAppIni(const QString& path);
// Raises the error WriteAppIni would raise for an app.ini that could not be read, so that a
// writer can refuse before it changes anything else.
void requireWritableAppIni(const QString& path);

}  // namespace core
