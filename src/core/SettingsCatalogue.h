#pragma once

#include <QList>
#include <QString>
#include <variant>

// The settings catalogue: one table of every key of the settings store (where it lies,
// the global that holds it, its type and its defaults), and the operations that move all
// settings at once: the read-all RegLesen, the write-all RegSchreiben, and RegLesenRegistry
// followed by CreateIni, which rebuild a missing INI file from the registry. Each
// operation walks its own order list over the one table.
namespace core {

enum class SettingType { Text, Boolean, Int16 };

// A default of one column of the table.
struct SettingDefault {
    enum class Kind {
        None,           // read with no default: a missing key gives ""
        Text,           // the text
        ProgramFolder,  // the program folder
        ProgramDrive    // the root of the file system that holds the program folder
    };
    Kind kind = Kind::None;
    QString text;

    QString resolve() const;
};

struct SettingEntry {
    QString name;        // name of the global, unique in the table ("blnPartProgFolder")
    QString key;         // key in the store ("PartProgFolder")
    QString iniSection;  // section in the INI file; "" when it is not kept there
    QString regSection;  // registry subkey below the base key; "" for the base key itself
    SettingType type = SettingType::Text;
    std::variant<QString*, bool*, qint16*> global;
    SettingDefault iniDefault;        // read-all, mode 0
    SettingDefault registryDefault;   // read-all, mode 1
    SettingDefault migrationDefault;  // RegLesenRegistry
    // Blanks at an end of the value are part of it (the ASCII separator " ; ", a folder whose
    // name ends with a blank): the INI file keeps them.
    bool keepsBlanks = false;

    // The global as stored text: "True"/"False" for booleans, decimal text for integers.
    QString text() const;
    // Sets the global from stored text; raises 13 (not a boolean or number) or 6 (overflow).
    void setFromText(const QString& value) const;
};

// Every entry, in the order of the catalogue's sections.
const QList<SettingEntry>& settingsCatalogue();
// The entry of a global; nullptr for a name the table does not hold.
const SettingEntry* findSetting(const QString& name);

// Read-all from the store of the current mode; sets blnSettingsLoaded. Reports its own
// failure (message box without icon, Debug.log) and leaves blnSettingsLoaded false.
void RegLesen();
// Write-all: every setting into the store of the current mode, then app.ini (once the store took
// them). Reports its own failure; false after one, so that a caller relying on the store can tell.
// `stored`, when given, says whether the store took the settings before a failure (app.ini
// not written): the settings in use are then the stored ones.
bool RegSchreiben(bool* stored = nullptr);
// How many write-alls the store has taken in this process: a change made in memory is in the
// store too when one has run since.
quint64 SettingsWriteCount();
// Raises when the last read-all of the current store stopped at a value: what memory holds from
// there on is not what is stored, and a write would put it over the stored settings.
void requireReadStore();
// Reads every setting from the registry under RegistryBasis with the migration defaults;
// errors go to the caller.
void RegLesenRegistry();
// Writes a new settings INI file from the globals; reports its own failure (critical).
void CreateIni();

}  // namespace core
