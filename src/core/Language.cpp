#include "core/Language.h"

#include "core/AdvFunctions.h"
#include "core/FileEncoding.h"

#include <QDir>
#include <array>

#include "core/DataFolderAccess.h"
#include "core/ErrorReportAccess.h"
#include "core/ExitStatus.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"

namespace core {
namespace {

const QString kModule = QStringLiteral("mdl_Language");
constexpr int kMaxLines = 32767;

constexpr std::array<QStringList LanguageTables::*, LanguageTables::kSectionCount> kSections = {
    &LanguageTables::frm_About,
    &LanguageTables::frm_AsciiFileSetup,
    &LanguageTables::frm_OutputFileSetup,
    &LanguageTables::frm_BatchFileEditor,
    &LanguageTables::frm_ReportDesignSetup,
    &LanguageTables::frm_WindowPositionSetup,
    &LanguageTables::frm_MainWindow,
    &LanguageTables::frm_HeaderDataSetup,
    &LanguageTables::frm_ExcelOnline,
    &LanguageTables::frm_SavePartProgram,
    &LanguageTables::frm_SelectOutputFolder,
    &LanguageTables::MessageBoxen,
    &LanguageTables::StatusBar,
    &LanguageTables::Version_2_0_2,
    &LanguageTables::Version_2_1_0,
    &LanguageTables::Version_4_3_1,
    &LanguageTables::CheckingScrapLimit,
};

LanguageMenuTicker g_ticker;
// The language whose file the working copy at g_workingCopyPath holds: the chosen one,
// English in its place, or, when neither file was there, what this run installed there
// last, else the chosen one as the best guess for a copy left by an earlier run.
QString g_workingCopyLanguage;
QString g_workingCopyPath;

void workingCopyHolds(const QString& language) {
    g_workingCopyLanguage = language;
    g_workingCopyPath = ResourceDllPfad;
}

// Lines end at CR LF and, for files edited on Linux, at a lone LF; a lone CR is part of
// the text. A last line without a line end is kept.
QStringList splitLanguageLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\n')) continue;
        qsizetype end = i;
        if (end > start && text.at(end - 1) == QLatin1Char('\r')) --end;
        lines.append(text.mid(start, end - start));
        start = i + 1;
    }
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

// The file in `folder` (ending in "/") whose name is `fileName` without regard to letter
// case, as the language names have always been looked up; "" when there is none.
QString findFile(const QString& folder, const QString& fileName) {
    if (platform::FileExists(folder + fileName)) return folder + fileName;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0) return folder + entry;
    return QString();
}

}  // namespace

QString languageMenuItem(const QString& name) {
    static const QStringList items = {
        QStringLiteral("menuEnglish"),    QStringLiteral("menuFrench"),
        QStringLiteral("menuGerman"),     QStringLiteral("menuItalian"),
        QStringLiteral("menuPortuguese"), QStringLiteral("menuSpanish"),
        QStringLiteral("menuUngarisch"),  QStringLiteral("menuPolnisch"),
        QStringLiteral("menuCzech")};
    const qsizetype index = kLanguageNames.indexOf(name);
    return index < 0 ? QString() : items.at(index);
}

QString languageCharset(const QString& name) {
    static const QStringList centralEuropean = {QStringLiteral("Czech"), QStringLiteral("Hungary"),
                                                QStringLiteral("Polish")};
    if (centralEuropean.contains(name, Qt::CaseInsensitive)) return QStringLiteral("WINDOWS-1250");
    if (kLanguageNames.contains(name, Qt::CaseInsensitive)) return QStringLiteral("WINDOWS-1252");
    // A language of the user's own has no code page of ours: it was written on this
    // machine, so it is read as the machine's own text files are.
    return platform::TextCodec::ansiCharset();
}

QStringList& LanguageTables::section(int index) { return this->*kSections.at(index); }
const QStringList& LanguageTables::section(int index) const { return this->*kSections.at(index); }

const QStringList& languageSectionHeaders() {
    static const QStringList headers = {
        QStringLiteral("[Language Strings For frm_About]"),
        QStringLiteral("[Language Strings For frm_AsciiFileSetup]"),
        QStringLiteral("[Language Strings For frm_OutputFileSetup]"),
        QStringLiteral("[Language Strings For frm_BatchFileEditor]"),
        QStringLiteral("[Language Strings For frm_ReportDesignSetup]"),
        QStringLiteral("[Language Strings For frm_WindowPositionSetup]"),
        QStringLiteral("[Language Strings For frm_MainWindow]"),
        QStringLiteral("[Language Strings For frm_HeaderDataSetup]"),
        QStringLiteral("[Language Strings For frm_ExcelOnline]"),
        QStringLiteral("[Language Strings For frm_SavePartProgram]"),
        QStringLiteral("[Language Strings For frm_SelectOutputFolder]"),
        QStringLiteral("[Language Strings For MessageBoxen]"),
        QStringLiteral("[Language Strings For StatusBar]"),
        QStringLiteral("[Version 2.0.2]"),
        QStringLiteral("[Version 2.1.0]"),
        QStringLiteral("[Version 4.3.1]"),
        QStringLiteral("[Language Strings For Checking scrap limit]"),
    };
    return headers;
}

QString languageLine(const QStringList& section, int line) {
    if (line < 0 || line >= section.size())
        throw platform::runtimeError(platform::err::SubscriptOutOfRange);
    return section.at(line);
}

void setLanguageMenuTicker(LanguageMenuTicker ticker) { g_ticker = std::move(ticker); }

bool parseLanguageText(const QString& text, LanguageTables& tables) {
    // A text without a single line end (empty, or its line ends lost or turned into lone CRs)
    // is no language file, whatever a last unterminated line would hold.
    if (!text.contains(QLatin1Char('\n'))) return false;
    const QStringList lines = splitLanguageLines(text);
    if (lines.size() > kMaxLines) throw platform::runtimeError(platform::err::Overflow);
    const QStringList& headers = languageSectionHeaders();
    int current = -1;
    int counter = 0;
    for (const QString& line : lines) {
        const qsizetype header = headers.indexOf(line);
        if (header >= 0) {
            current = static_cast<int>(header);
            counter = 0;
        }
        if (current < 0) continue;  // lines before the first header
        if (++counter > kMaxLines) throw platform::runtimeError(platform::err::Overflow);
        QStringList& section = tables.section(current);
        // A header that comes again starts its section afresh.
        if (counter == 1)
            section = QStringList{QString(), line};
        else
            section.append(line);
    }
    return true;
}

bool fctLoadLanguageFile() {
    int line = 10;
    bool loaded = false;
    try {
        const QString text =
            ReadFile(ResourceDllPfad, languageCharset(g_workingCopyLanguage)).value_or(QString());
        line = 20;
        // Parsed into a copy: a file that fails halfway leaves the tables of the last load.
        LanguageTables tables = LanguageStrings;
        loaded = parseLanguageText(text, tables);
        LanguageStrings = std::move(tables);
        line = 30;
        if (g_ticker) g_ticker(AktuelleSprache);
    } catch (const platform::ComError& e) {
        loaded = false;
        reportError(e.number(), e.description(), kModule, QStringLiteral("fctLoadLanguageFile"),
                    line, BoxStyle::NoIcon);
    }
    blnLanguageLoaded = loaded;
    return loaded;
}

bool CopyLanguageFile(const QString& source, const QString& target) {
    try {
        // A working copy that is the file already is left as it is: a durable rewrite at every
        // start costs more than the whole rest of reading the language. That it could be
        // replaced is still checked, so missing rights are told as before.
        if (platform::FileExists(target) &&
            platform::ReadAllBytes(target) == platform::ReadAllBytes(source)) {
            platform::CheckWriteFileAtomic(target);
            return true;
        }
    } catch (const platform::ComError&) {
        // Not the same, or not to be read: the copy below decides.
    }
    try {
        platform::DeleteFile(target, true);
    } catch (const platform::ComError&) {
        // Usually there is no working copy yet.
    }
    try {
        platform::CopyFile(source, target, true);
        return true;
    } catch (const platform::ComError& e) {
        platform::MessageBoxes::show(
            QStringLiteral("You don´t have the necessary access rights (full access) for the "
                           "path <") +
                dataFolder() + QStringLiteral(">\r\n\r\nPlease contact your administrator!"),
            platform::mb::OKOnly + platform::mb::Critical);
        // The box blames the rights whatever failed: the log keeps the cause (a full disk).
        reportError(e.number(), e.description(), kModule, QStringLiteral("CopyLanguageFile"), 20,
                    BoxStyle::LogOnly);
        return false;
    }
}

// The working copy of the language file cannot be made: the program ends (an unattended
// start after a Debug.log line saying why).
static void endWithoutLanguageFile(int line) {
    if (IsUnattendedStart())
        LogUnattendedEnd(QStringLiteral("the language file cannot be copied to ") + ResourceDllPfad,
                         kModule, QStringLiteral("subChangeLanguageFile"), line);
    endProgramAtOnce(kExitWithoutOutput);
}

void subChangeLanguageFile(const QString& name) {
    int line = 10;
    try {
        AktuelleSprache = name;
        line = 20;
        if (debugModeOn()) platform::MessageBoxes::show(QStringLiteral("16"));
        line = 30;
        const QString languageFiles = programFolder() + QStringLiteral("/LanguageFiles/");
        const QString workingFolder = programFolder() == dataFolder()
                                          ? languageFiles
                                          : dataFolder() + QStringLiteral("/Language/");
        line = 40;
        MakeDirectory(workingFolder, true);
        line = 50;
        ResourceDllPfad = workingFolder + QStringLiteral("resource.dll");
        line = 60;
        const QString source = findFile(languageFiles, name + QStringLiteral(".dll"));
        if (!source.isEmpty()) {
            line = 70;
            if (!CopyLanguageFile(source, ResourceDllPfad)) {
                endWithoutLanguageFile(line);
                return;
            }
            workingCopyHolds(name);
        } else {
            line = 80;
            platform::MessageBoxes::show(QStringLiteral("Language file ") + languageFiles + name +
                                             QStringLiteral(".dll did not exist."),
                                         platform::mb::OKOnly + platform::mb::Exclamation);
            line = 90;
            const QString english = findFile(languageFiles, QStringLiteral("English.dll"));
            if (!english.isEmpty()) {
                line = 100;
                if (!CopyLanguageFile(english, ResourceDllPfad)) {
                    endWithoutLanguageFile(line);
                    return;
                }
                workingCopyHolds(QStringLiteral("English"));
            } else if (g_workingCopyPath != ResourceDllPfad) {
                // Without English.dll the working copy of an earlier run is loaded, if any.
                workingCopyHolds(name);
            }
        }
        line = 110;
        if (!fctLoadLanguageFile()) {
            line = 120;
            platform::MessageBoxes::show(
                QStringLiteral("Unable to use selected language file. Please choose another "
                               "language or check, that the selected language file exist on "
                               "your system."),
                platform::mb::OKOnly + platform::mb::Critical);
        }
    } catch (const platform::ComError& e) {
        reportError(e.number(), e.description(), kModule, QStringLiteral("subChangeLanguageFile"),
                    line, BoxStyle::NoIcon);
    }
}

}  // namespace core
