#pragma once

// The ASCII settings file (.cfg): export and import of the ASCII-settings dialog's state.
//
// Export writes the INI form: section "Selection" with "Value_<i>" (switch) and
// "Caption_<i>" (position) for every column i = 0..22, then section "Settings" with
// "Separator", "CSV", "TXT", "Use output filter" and "Filter", nothing else, in the ANSI
// code page with CR LF. Import reads that form and the older sequential form of 50 items,
// which is no longer written. Nothing here touches a window or a settings global: the
// dialog applies what an import returns.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/SettingsGlobals.h"

namespace resultfiles {

inline constexpr int kAsciiSetupColumns = core::kAsciiColumnCount;

// The controls of the ASCII-settings dialog that the file carries.
struct AsciiSetupState {
    std::array<int, kAsciiSetupColumns> switches{};     // check box values: 0 off, 1 on, 2 grey
    std::array<QString, kAsciiSetupColumns> positions;  // the position labels
    QString separator;
    bool csv = false;
    bool txt = false;
    bool useFilter = false;  // the filter box
    int filter = 1;          // the chosen filter option 1, 2 or 3; 0 when none is chosen

    bool operator==(const AsciiSetupState&) const = default;
};

// The whole INI form of a state, as export writes it.
QByteArray AsciiSettingsIniText(const AsciiSetupState& state);

// Writes the INI form to the file, replacing an old file only once the new one is complete.
// Raises the file error (ComError 76 folder missing, 70 no access, 61 disk full ...).
void WriteAsciiSettingsFile(const QString& path, const AsciiSetupState& state);

// The items of a file's text as the sequential form reads them: an item ends at a comma or
// a line end, blanks in front of it are skipped, and an item in double quotes may hold
// commas and loses its quotes.
QStringList AsciiSettingsItems(const QString& text);

// The form test: false when item 0 is "[Selection]" (the INI form); true when items 0 to 10
// are all numbers (the sequential form).
bool IsLegacySettingsFile(const QStringList& items);

// The content test of the sequential form: for every column c = 0..18, item c is "0" with
// item 25 + c empty, or "1" with item 25 + c a number. On failure `reason` says which
// column is wrong (or that the file is too short).
bool ValidateLegacyAsciiSettings(const QStringList& items, QString* reason = nullptr);

// What an import puts into the dialog. `state` is the dialog's state before the import with
// the file's values put in; the filter option and (sequential form only) the filter flag
// are set only when the file gave them, since the filter box's own rule chooses an option
// first when the box changes.
struct AsciiSettingsImport {
    AsciiSetupState state;
    std::optional<int> filterOption;  // 0 none, 1..3
    std::optional<bool> filterFlag;   // sets ASCII_FuerAusgabeFilterVerwenden at once
};

// Reads the sequential form (already validated). An item that is missing or does not
// convert leaves its control as it was; column 22, which the form does not hold, ends up
// off with no position.
AsciiSettingsImport ReadLegacyAsciiSettings(const QStringList& items,
                                            const AsciiSetupState& current);

// Reads the INI form from the file: a missing switch counts as off, a missing or "0"
// caption as no position, a missing separator as empty; a missing "CSV", "TXT" or "Use
// output filter" leaves its control as it was; "Filter" (missing: "1") is read only when
// the filter box ends up ticked. Values are cut after 254 characters. Returns nullopt with
// `reason` set when a present value does not convert (a switch other than 0, 1, 2, a file
// type that is no Boolean, a filter box other than 0, 1, 2): such a file changes nothing.
std::optional<AsciiSettingsImport> ReadAsciiSettingsIni(const QString& path,
                                                        const AsciiSetupState& current,
                                                        QString* reason = nullptr);

// The outcome of importing a chosen file.
struct AsciiSettingsImportResult {
    enum class Kind {
        Nothing,   // empty path, missing or empty file: ends silently
        Refused,   // in neither form, its content is wrong, or it is in UTF-8 without a
                   // byte-order mark: `reason` says why
        Imported,  // `data` holds the new state
    };
    Kind kind = Kind::Nothing;
    AsciiSettingsImport data;
    QString reason;
};

// Reads the file in whichever form it is in.
AsciiSettingsImportResult ImportAsciiSettingsFile(const QString& path,
                                                  const AsciiSetupState& current);

}  // namespace resultfiles
