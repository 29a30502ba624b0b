#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Language files (module mdl_Language): the chosen <program folder>/LanguageFiles/<name>.dll
// is installed as the working copy resource.dll and parsed into LanguageStrings, one line
// table per section. A window reads line k of its section as element k; line 1 is the
// section's header line, so texts start at line 2 and element 0 stays empty.
namespace core {

// The names of the language menu, each the base name of its file; "English" is the
// fallback.
inline const QStringList kLanguageNames = {
    QStringLiteral("English"), QStringLiteral("French"),     QStringLiteral("German"),
    QStringLiteral("Italian"), QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
    QStringLiteral("Hungary"), QStringLiteral("Polish"),     QStringLiteral("Czech")};

// The code page a language file is stored in, whatever the machine's own: "WINDOWS-1250"
// for Czech, Hungary and Polish, "WINDOWS-1252" for the other six (letter case of the name
// does not matter, as for the file names). A name outside the nine: the machine's ANSI
// code page.
QString languageCharset(const QString& name);

// The main window's menu item ticked for a language name ("menuEnglish" ... "menuCzech");
// "" for a name that matches none exactly (letter case included).
QString languageMenuItem(const QString& name);

struct LanguageTables {
    QStringList frm_About;
    QStringList frm_AsciiFileSetup;
    QStringList frm_OutputFileSetup;
    QStringList frm_BatchFileEditor;
    QStringList frm_ReportDesignSetup;
    QStringList frm_WindowPositionSetup;
    QStringList frm_MainWindow;
    QStringList frm_HeaderDataSetup;
    QStringList frm_ExcelOnline;
    QStringList frm_SavePartProgram;
    QStringList frm_SelectOutputFolder;
    QStringList MessageBoxen;
    QStringList StatusBar;
    QStringList Version_2_0_2;
    QStringList Version_2_1_0;
    QStringList Version_4_3_1;
    QStringList CheckingScrapLimit;

    static constexpr int kSectionCount = 17;
    // Section by its place in languageSectionHeaders().
    QStringList& section(int index);
    const QStringList& section(int index) const;
};

// The 17 header lines, in the order of the fields above.
const QStringList& languageSectionHeaders();

// Line `line` of a section table; raises error 9 (subscript out of range) for a line the
// loaded files did not supply.
QString languageLine(const QStringList& section, int line);

inline LanguageTables LanguageStrings;
inline QString AktuelleSprache;         // the name last passed to subChangeLanguageFile
inline QString ResourceDllPfad;         // full path of the working copy resource.dll
inline bool blnLanguageLoaded = false;  // the last load succeeded

// The main window ticks its language menu through this: it gets AktuelleSprache after
// every parse, clears the nine ticks and ticks languageMenuItem(current).
using LanguageMenuTicker = std::function<void(const QString& current)>;
void setLanguageMenuTicker(LanguageMenuTicker ticker);

// Installs the file of `name` as the working copy and loads it; sets AktuelleSprache,
// ResourceDllPfad, LanguageStrings, blnLanguageLoaded and the menu tick. Ends the program
// at once when the working copy cannot be written.
void subChangeLanguageFile(const QString& name);
// Replaces the target by a copy of the source; on failure tells the user and returns false.
bool CopyLanguageFile(const QString& source, const QString& target);
// Parses the working copy into LanguageStrings, ticks the menu, sets blnLanguageLoaded.
// The working copy is read in the code page of the language it was copied from (a
// byte-order mark, if any, decides instead).
bool fctLoadLanguageFile();

// The parser: every section found in `text` replaces its table in `tables`; the others
// are kept. Lines end at CR LF or LF (a lone CR is text); a last line without a line end
// counts. False, and nothing stored, for a text without any line end. Raises error 6 for
// more than 32767 lines in the text or in one section.
bool parseLanguageText(const QString& text, LanguageTables& tables);

}  // namespace core
