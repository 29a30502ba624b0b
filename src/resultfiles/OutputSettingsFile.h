#pragma once

// The output settings file: the output-file dialog's control states as 21 items, one a
// line, so that one station's output settings can be carried to another. Texts are
// written between double quotes, Booleans as #TRUE# / #FALSE#, integers as decimal
// digits; the file is in the ANSI code page with CR LF line ends.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace resultfiles {

// Default name, extension and file-type filter of the export and import dialogs.
inline const QString kOutputSettingsDefaultName = QStringLiteral("OutputSettings");
inline const QString kOutputSettingsExtension = QStringLiteral("cfg");
inline const QString kOutputSettingsFilter =
    QStringLiteral("Settings file Output file (*.cfg)|*.cfg|");

// Items of the file, in file order.
inline constexpr int kOutputSettingsItemCount = 21;
// Items that must be present and pass the check before a file is imported.
inline constexpr int kOutputSettingsCheckedItems = 19;

struct OutputSettingsItems {
    QString drive;                  // 1: drive display text of the output folder
    QString folder;                 // 2: output folder
    bool partProgFolder = false;    // 3: output into the part program's folder
    std::array<int, 5> fileName{};  // 4-8: name-part list positions
    int separator = 0;              // 9: separator list position
    int header = 0;                 // 10: header data on (0/1)
    int fileCounter = 0;            // 11: four-digit counter (0/1)
    bool selectFolder = false;      // 12: choose the folder at each output
    int multiLine = 0;              // 13: multi-line comments (0/1)
    bool defaultFolder = false;     // 14: use the default folder
    QString tolProzent;             // 15: critical share of the tolerance, as typed
    bool currentUser = false;       // 16: settings per user
    int minimize = 0;               // 17: minimise in event mode (0/1)
    int scrapLimitCheck = 0;        // 18: scrap-limit check (0/1)
    int merrinRegel = 0;            // 19: customer sign rule (0/1)
    bool useOutputFilter = false;   // 20: output-to filter on
    QString outputOption;           // 21: "1", "2" or "3"
};

// The file's text, 21 lines each ended by CR LF.
QString formatOutputSettings(const OutputSettingsItems& items);

// Writes the file: the bytes go to a temporary file that replaces the old file only when
// complete. Raises platform::ComError (76 folder missing, 70 refused, 61 disk full; 5, with
// nothing written, when a text holds a line break, which one item a line cannot carry).
void writeOutputSettingsFile(const QString& path, const OutputSettingsItems& items);

// The items of a file's text as read: a quoted text loses its quotes (everything between
// the first and the last quote of its line), #TRUE# / #FALSE# read as TRUE / FALSE, any
// other item is its line trimmed. One item per line; a last line without a line end
// counts.
QStringList parseOutputSettings(const QString& text);

// Whether a settings file's bytes have no byte-order mark and yet are UTF-8 beyond ASCII
// (an editor's UTF-8). Such a file is refused: read as ANSI, as a file without a mark is, its
// names would have other letters (ANSI text beyond ASCII hardly ever decodes as UTF-8).
bool isUnmarkedUtf8(const QByteArray& bytes);
// The refusal's reason for such a file.
QString unmarkedUtf8Problem();

// The items of a file (decoded by its byte-order mark, else as ANSI). Raises
// platform::ComError when the file cannot be read, and when it has no mark but its bytes
// are UTF-8 beyond ASCII (its names would read with other letters).
QStringList readOutputSettingsFile(const QString& path);

// True when the item list may be imported: at least 19 items, of which items 1 and 2 name
// a folder (or are both empty: exported without a folder), items 3, 12, 14, 16 hold TRUE or FALSE
// and the others are numbers in the locale; item 15, the warning percentage, may also have "." or
// "," as its decimal separator whatever the locale, as the evaluation reads it, or be empty (the
// default, as OK takes an empty box). Items 20 and 21 are not checked.
bool ValidateOutputSettings(const QStringList& items);
// What keeps the item list from being imported, for the message that refuses the file
// (the first failing item, or the missing items); "" when it may be imported.
QString outputSettingsProblem(const QStringList& items);

// The folder rule of items 1 and 2: an existing folder, or a drive-qualified path that
// may simply be missing on this station. On Windows stations that is a text with a
// colon ("D:\Results", "C: [System]"); here it is also an absolute path that is not a
// network path ("/mnt/results", "/ [DATA]"). Relative paths, network paths
// ("//server/share") that do not exist and the empty text fail.
bool isImportableFolderText(const QString& text);

// The height, in twips, of a word-wrapped label whose text measures `textPixels` high:
// one and a half times the text height (halves to the even twip), never below
// `minimumTwips`.
int labelHeightTwips(int textPixels, int minimumTwips);

}  // namespace resultfiles
