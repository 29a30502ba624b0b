#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>
#include <map>
#include <set>

#include "CoreTestFixture.h"
#include "TestSupport.h"
#include "platform/ComError.h"

using namespace coretest;

namespace {

const QString kV202 = QStringLiteral("[Version 2.0.2]");
const QString kV210 = QStringLiteral("[Version 2.1.0]");
const QString kV431 = QStringLiteral("[Version 4.3.1]");
constexpr int kV202Index = 13;
constexpr int kV210Index = 14;
constexpr int kV431Index = 15;

class LanguageTest : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        languageFiles_ = program_ + "/LanguageFiles/";
        QDir().mkpath(languageFiles_);
        core::setLanguageMenuTicker([this](const QString& current) { ticks_ << current; });
    }

    void install(const QString& name) {
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(MENSARIX_SOURCE_DIR "/resources/LanguageFiles/") + name + ".dll",
            languageFiles_ + name + ".dll"));
    }

    static QStringList texts(const QStringList& section) { return section; }

    QString languageFiles_;
    QStringList ticks_;
};

TEST_F(LanguageTest, ParserCases) {
    struct Case {
        const char* name;
        QString text;
        bool result;
        QList<QPair<int, QStringList>> sections;  // every other section stays empty
    } const cases[] = {
        {"lines before the first header are ignored",
         "junk\r\nmore\r\n" + kV202 + "\r\nYes?\r\nNo\r\n",
         true,
         {{kV202Index, {"", kV202, "Yes?", "No"}}}},
        {"line feeds alone end lines",
         kV202 + "\nA\nB\n",
         true,
         {{kV202Index, {"", kV202, "A", "B"}}}},
        {"a last line without line end is kept",
         kV202 + "\r\nA\r\nB",
         true,
         {{kV202Index, {"", kV202, "A", "B"}}}},
        {"a lone CR is part of the text",
         kV202 + "\r\nA\rB\r\n",
         true,
         {{kV202Index, {"", kV202, "A\rB"}}}},
        {"a repeated header starts its section again",
         kV202 + "\r\nA\r\nB\r\n" + kV210 + "\r\nX\r\n" + kV202 + "\r\nC\r\n",
         true,
         {{kV202Index, {"", kV202, "C"}}, {kV210Index, {"", kV210, "X"}}}},
        {"headers match exactly",
         kV202 + "\r\n" + kV210 + " \r\n[version 4.3.1]\r\n",
         true,
         {{kV202Index, {"", kV202, kV210 + " ", "[version 4.3.1]"}}}},
        {"text lines are stored as read",
         kV202 + "\r\n\r\n  [x] ; y  \r\n",
         true,
         {{kV202Index, {"", kV202, "", "  [x] ; y  "}}}},
        {"only headers",
         kV202 + "\r\n" + kV431 + "\r\n",
         true,
         {{kV202Index, {"", kV202}}, {kV431Index, {"", kV431}}}},
        {"no header at all", "text\r\n", true, {}},
        {"empty text", "", false, {}},
        {"one line without line end", kV202, false, {}},
        {"carriage returns alone end no line", kV202 + "\rA\rB\r", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::LanguageTables tables;
        EXPECT_EQ(core::parseLanguageText(c.text, tables), c.result);
        for (int s = 0; s < core::LanguageTables::kSectionCount; ++s) {
            QStringList expected;
            for (const auto& [index, lines] : c.sections)
                if (index == s) expected = lines;
            EXPECT_EQ(tables.section(s), expected) << "section " << s;
        }
    }
}

TEST_F(LanguageTest, SectionMissingFromTheNextFileKeepsItsLines) {
    core::LanguageTables tables;
    ASSERT_TRUE(core::parseLanguageText(kV202 + "\r\nold\r\n" + kV431 + "\r\nkept\r\n", tables));
    ASSERT_TRUE(core::parseLanguageText(kV202 + "\r\nnew\r\n", tables));
    EXPECT_EQ(tables.Version_2_0_2, QStringList({"", kV202, "new"}));
    EXPECT_EQ(tables.Version_4_3_1, QStringList({"", kV431, "kept"}));
}

TEST_F(LanguageTest, LinesAreReadByNumberAndMissingOnesAreIndexErrors) {
    core::LanguageTables tables;
    core::parseLanguageText(kV202 + "\r\nfirst\r\n", tables);
    EXPECT_EQ(core::languageLine(tables.Version_2_0_2, 1), kV202);
    EXPECT_EQ(core::languageLine(tables.Version_2_0_2, 2), "first");
    for (int line : {3, -1}) {
        try {
            core::languageLine(tables.Version_2_0_2, line);
            FAIL() << line;
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    EXPECT_THROW(core::languageLine(tables.StatusBar, 2), platform::ComError);
}

TEST_F(LanguageTest, TooManyLinesFailTheLoadAndKeepTheLoadedTables) {
    core::LanguageStrings.Version_2_0_2 = {"", kV202, "loaded before"};
    core::blnLanguageLoaded = true;
    QString text = kV202 + "\r\n";
    for (int i = 0; i < 32767; ++i) text += "x\r\n";  // 32768 lines with the header
    QDir().mkpath(data_ + "/Language");
    core::ResourceDllPfad = data_ + "/Language/resource.dll";
    writeBytes(core::ResourceDllPfad, text.toLatin1());

    EXPECT_FALSE(core::fctLoadLanguageFile());
    EXPECT_FALSE(core::blnLanguageLoaded);
    EXPECT_EQ(core::LanguageStrings.Version_2_0_2, QStringList({"", kV202, "loaded before"}));
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].number, 6);
    EXPECT_EQ(reports[0].module, "mdl_Language");
    EXPECT_EQ(reports[0].procedure, "fctLoadLanguageFile");
    EXPECT_EQ(reports[0].style, core::BoxStyle::NoIcon);

    // One line fewer loads.
    text.chop(3);
    writeBytes(core::ResourceDllPfad, text.toLatin1());
    EXPECT_TRUE(core::fctLoadLanguageFile());
    EXPECT_EQ(core::LanguageStrings.Version_2_0_2.size(), 32768);
}

TEST_F(LanguageTest, InstallsAndLoadsTheChosenFile) {
    install("English");
    core::subChangeLanguageFile("English");
    EXPECT_TRUE(core::blnLanguageLoaded);
    EXPECT_EQ(core::AktuelleSprache, "English");
    EXPECT_EQ(core::ResourceDllPfad, data_ + "/Language/resource.dll");
    EXPECT_EQ(readBytes(core::ResourceDllPfad), readBytes(languageFiles_ + "English.dll"));
    EXPECT_EQ(ticks_, QStringList({"English"}));
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    // Every section of the file, read to the last line the program uses.
    const QStringList& headers = core::languageSectionHeaders();
    for (int s = 0; s < core::LanguageTables::kSectionCount; ++s)
        EXPECT_EQ(core::languageLine(core::LanguageStrings.section(s), 1), headers[s]);
    EXPECT_EQ(core::LanguageStrings.frm_MainWindow.size() - 1, 85);
    EXPECT_EQ(core::LanguageStrings.MessageBoxen.size() - 1, 55);
}

TEST_F(LanguageTest, SwitchingTheLanguageReloadsTheTexts) {
    install("English");
    install("German");
    core::subChangeLanguageFile("English");
    const QString englishFileMenu = core::languageLine(core::LanguageStrings.frm_MainWindow, 3);
    core::subChangeLanguageFile("German");
    EXPECT_TRUE(core::blnLanguageLoaded);
    EXPECT_EQ(core::AktuelleSprache, "German");
    EXPECT_NE(core::languageLine(core::LanguageStrings.frm_MainWindow, 3), englishFileMenu);
    EXPECT_EQ(readBytes(core::ResourceDllPfad), readBytes(languageFiles_ + "German.dll"));
    EXPECT_EQ(ticks_, QStringList({"English", "German"}));
}

TEST_F(LanguageTest, MissingFileFallsBackToEnglishWithAWarning) {
    install("English");
    core::subChangeLanguageFile("French");
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Language file " + languageFiles_ + "French.dll did not exist.");
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(boxes[0].buttons, platform::MsgButtons::OK);
    EXPECT_TRUE(core::blnLanguageLoaded);
    EXPECT_EQ(readBytes(core::ResourceDllPfad), readBytes(languageFiles_ + "English.dll"));
    // The chosen language stays the current one and keeps its menu tick.
    EXPECT_EQ(core::AktuelleSprache, "French");
    EXPECT_EQ(ticks_, QStringList({"French"}));
}

TEST_F(LanguageTest, WithoutAnyFileTheEarlierWorkingCopyIsLoaded) {
    QDir().mkpath(data_ + "/Language");
    writeBytes(data_ + "/Language/resource.dll", (kV202 + "\r\nearlier\r\n").toLatin1());
    core::subChangeLanguageFile("Polish");
    ASSERT_EQ(platform::MessageBoxes::records().size(), 1);  // the warning only
    EXPECT_TRUE(core::blnLanguageLoaded);
    EXPECT_EQ(core::languageLine(core::LanguageStrings.Version_2_0_2, 2), "earlier");
}

// The working copy still holds the Czech file when neither French.dll nor English.dll is
// there: it is read as the Czech file it is, not in French's code page.
TEST_F(LanguageTest, WithoutAnyFileTheWorkingCopyIsReadInTheCodePageOfItsLanguage) {
    // Windows-1250 0xF8 is "ř", Windows-1252 0xF8 is "ø".
    writeBytes(languageFiles_ + "Czech.dll", (kV202 + "\r\n").toLatin1() + "\xF8\r\n");
    core::subChangeLanguageFile("Czech");
    ASSERT_EQ(core::languageLine(core::LanguageStrings.Version_2_0_2, 2), QString::fromUtf8("ř"));
    QFile::remove(languageFiles_ + "Czech.dll");
    for (const char* next : {"French", "Czech", "Spanish"}) {
        SCOPED_TRACE(next);
        core::subChangeLanguageFile(next);
        EXPECT_TRUE(core::blnLanguageLoaded);
        EXPECT_EQ(core::languageLine(core::LanguageStrings.Version_2_0_2, 2),
                  QString::fromUtf8("ř"));
    }
}

TEST_F(LanguageTest, WithoutAnyFileOrWorkingCopyTheLoadFails) {
    core::subChangeLanguageFile("Polish");
    // The warning, the file reader's own report of the missing working copy, then the
    // failed load.
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_GE(boxes.size(), 3);
    EXPECT_TRUE(boxes.first().text.startsWith("Language file "));
    EXPECT_EQ(boxes.last().text,
              "Unable to use selected language file. Please choose another language or check, "
              "that the selected language file exist on your system.");
    EXPECT_EQ(boxes.last().icon, platform::MsgIcon::Critical);
    EXPECT_FALSE(core::blnLanguageLoaded);
}

TEST_F(LanguageTest, EachFileIsReadInItsLanguagesCodePageWhateverTheMachines) {
    // One line that both code pages can hold in other bytes: Windows-1250 0xF8 is "ř",
    // Windows-1252 0xF8 is "ø"; 0x8A is "Š" in both.
    const QByteArray bytes = (kV202 + "\r\n").toLatin1() + "\xF8\x8A\r\n";
    const struct {
        const char* name;
        const char* text;
    } cases[] = {{"Czech", "řŠ"},   {"Polish", "řŠ"},    {"Hungary", "řŠ"}, {"hungary", "řŠ"},
                 {"English", "øŠ"}, {"French", "øŠ"},    {"German", "øŠ"},  {"Italian", "øŠ"},
                 {"Spanish", "øŠ"}, {"Portuguese", "øŠ"}};
    for (const char* machine : {"C", "cs_CZ.UTF-8", "ru_RU.UTF-8"}) {
        testsupport::ScopedEnv locale("LC_ALL", machine);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(machine) + " " + c.name);
            writeBytes(languageFiles_ + c.name + ".dll", bytes);
            core::subChangeLanguageFile(c.name);
            EXPECT_EQ(core::languageLine(core::LanguageStrings.Version_2_0_2, 2),
                      QString::fromUtf8(c.text));
            QFile::remove(languageFiles_ + c.name + ".dll");
        }
        // A missing Czech file: the English one in its place is read as English.
        writeBytes(languageFiles_ + "English.dll", bytes);
        core::subChangeLanguageFile("Czech");
        EXPECT_EQ(core::languageLine(core::LanguageStrings.Version_2_0_2, 2),
                  QString::fromUtf8("øŠ"))
            << machine;
    }
    EXPECT_EQ(core::languageCharset("Polish"), "WINDOWS-1250");
    EXPECT_EQ(core::languageCharset("Spanish"), "WINDOWS-1252");
}

// A language file of the user's own (a name outside the nine, from app.ini or the registry)
// was written on this machine: it reads as the machine's text, not as Western European.
TEST_F(LanguageTest, AFileOfAnotherNameIsReadInTheMachinesCodePage) {
    // 0xE8 0x9D: "čť" in Windows-1250, "è" and an undefined byte in Windows-1252, "и" and
    // "ќ" in Windows-1251.
    const QByteArray bytes = (kV202 + "\r\n").toLatin1() + "\xE8\x9D\r\n";
    const struct {
        const char* machine;
        const char* name;
        const char* text;
    } cases[] = {{"sk_SK.UTF-8", "Slovak", "čť"},
                 {"hr_HR.UTF-8", "Hrvatski jezik", "čť"},
                 {"ru_RU.UTF-8", "Russian", "иќ"},
                 {"C", "Slovak", "è\u009D"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + c.name);
        testsupport::ScopedEnv locale("LC_ALL", c.machine);
        writeBytes(languageFiles_ + c.name + ".dll", bytes);
        core::subChangeLanguageFile(c.name);
        EXPECT_TRUE(core::blnLanguageLoaded);
        EXPECT_EQ(core::languageLine(core::LanguageStrings.Version_2_0_2, 2),
                  QString::fromUtf8(c.text));
        QFile::remove(languageFiles_ + c.name + ".dll");
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(LanguageTest, NameInAnotherLetterCaseFindsTheFileButTicksNothing) {
    install("German");
    core::subChangeLanguageFile("german");
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    EXPECT_TRUE(core::blnLanguageLoaded);
    EXPECT_EQ(readBytes(core::ResourceDllPfad), readBytes(languageFiles_ + "German.dll"));
    EXPECT_EQ(ticks_, QStringList({"german"}));
    EXPECT_EQ(core::languageMenuItem("german"), "");
}

TEST_F(LanguageTest, MenuItemsOfTheLanguageNames) {
    const char* const items[] = {"menuEnglish",   "menuFrench",     "menuGerman",
                                 "menuItalian",   "menuPortuguese", "menuSpanish",
                                 "menuUngarisch", "menuPolnisch",   "menuCzech"};
    ASSERT_EQ(core::kLanguageNames.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(core::languageMenuItem(core::kLanguageNames[i]), items[i]);
    EXPECT_EQ(core::languageMenuItem("Hungarian"), "");
}

TEST_F(LanguageTest, DataFolderEqualToProgramFolderKeepsTheWorkingCopyBesideTheFiles) {
    install("English");
    core::setDataFolder(program_);
    core::subChangeLanguageFile("English");
    EXPECT_EQ(core::ResourceDllPfad, languageFiles_ + "resource.dll");
    EXPECT_TRUE(core::blnLanguageLoaded);
}

TEST_F(LanguageTest, WorkingFolderThatCannotBeMadeIsReportedAndNothingLoaded) {
    install("English");
    writeBytes(data_ + "/blocker", "a file where a folder should be");
    core::setDataFolder(data_ + "/blocker/data");
    core::blnLanguageLoaded = true;
    core::subChangeLanguageFile("English");
    EXPECT_TRUE(core::blnLanguageLoaded);  // unchanged
    EXPECT_TRUE(ticks_.isEmpty());
    // MakeDirectory logs its own failure; the loader reports it by the common rule.
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].module, "mdl_Language");
    EXPECT_EQ(reports[0].procedure, "subChangeLanguageFile");
    EXPECT_EQ(reports[0].style, core::BoxStyle::NoIcon);
    EXPECT_EQ(reports[0].description,
              "Unexpected exception during creation of directory: " + data_ +
                  "/blocker/data/Language/\r\n\r\nPlease check your system privileges.");
}

// The working copy is written only when it is not the chosen file already: a start costs
// no durable rewrite of it. A copy that differs is replaced.
TEST_F(LanguageTest, AnIdenticalWorkingCopyIsKeptAndADifferentOneReplaced) {
    install("English");
    core::subChangeLanguageFile("English");
    const QString copy = data_ + "/Language/resource.dll";
    const auto inode = [&copy] {
        struct stat st {};
        return ::stat(QFile::encodeName(copy).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));
    core::subChangeLanguageFile("English");
    EXPECT_EQ(inode(), first);
    EXPECT_TRUE(core::blnLanguageLoaded);

    writeBytes(copy, readBytes(copy) + "\r\nchanged by hand\r\n");
    core::subChangeLanguageFile("English");
    EXPECT_EQ(readBytes(copy), readBytes(languageFiles_ + "English.dll"));
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(LanguageTest, FailedCopyTellsTheUserAboutAccessRights) {
    EXPECT_FALSE(core::CopyLanguageFile(languageFiles_ + "Missing.dll", data_ + "/resource.dll"));
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text,
              "You don´t have the necessary access rights (full access) for the "
              "path <" +
                  data_ + ">\r\n\r\nPlease contact your administrator!");
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
    // The box names no cause; the log does.
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].number, 53);
    EXPECT_EQ(reports[0].procedure, "CopyLanguageFile");
    EXPECT_EQ(reports[0].style, core::BoxStyle::LogOnly);
}

TEST_F(LanguageTest, WorkingCopyThatCannotBeWrittenEndsTheProgram) {
    install("English");
    // A folder in the working copy's place, holding a folder of the source's name.
    QDir().mkpath(data_ + "/Language/resource.dll/English.dll/inside");
    core::subChangeLanguageFile("English");
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("You don´t have the necessary access rights"));
    EXPECT_EQ(endCalls_, std::vector<int>({1}));
    EXPECT_TRUE(ticks_.isEmpty());
    EXPECT_FALSE(core::blnLanguageLoaded);
}

TEST_F(LanguageTest, DebugModeShowsCheckpointSixteenFirst) {
    install("English");
    core::setDebugMode(true);
    core::subChangeLanguageFile("English");
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "16");
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::None);
}

}  // namespace

namespace {

// The texts of a language's source in tools/langfiles (UTF-8, "<line><TAB><text>" under
// the section headers), as the tables of a loaded file must hold them: {header: lines,
// element 0 empty, element 1 the header}.
std::map<QString, QStringList> sourceTables(const QString& language) {
    const QString folder = QStringLiteral(MENSARIX_SOURCE_DIR "/tools/langfiles/");
    QFile file(folder + language + ".txt");
    std::map<QString, QStringList> tables;
    if (!file.open(QIODevice::ReadOnly)) return tables;
    QStringList* current = nullptr;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (core::languageSectionHeaders().contains(line)) {
            current = &tables[line];
            *current = {QString(), line};
        } else if (current) {
            const qsizetype tab = line.indexOf('\t');
            *current << (tab < 0 ? QString() : line.mid(tab + 1));
        }
    }
    return tables;
}

// {section field: line numbers some code reads}, from the rows of LINES.md whose last
// column names a reader.
std::map<QString, std::set<int>> linesRead() {
    QFile file(QStringLiteral(MENSARIX_SOURCE_DIR "/tools/langfiles/LINES.md"));
    std::map<QString, std::set<int>> read;
    if (!file.open(QIODevice::ReadOnly)) return read;
    const QRegularExpression heading(QStringLiteral("^## `(\\w+)`"));
    const QRegularExpression row(QStringLiteral("^\\| (\\d+) \\|.*\\| ([^|]*) \\|$"));
    QString field;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (const auto m = heading.match(line); m.hasMatch()) field = m.captured(1);
        if (const auto m = row.match(line); m.hasMatch() && m.captured(2).trimmed() != "-")
            read[field].insert(m.captured(1).toInt());
    }
    return read;
}

const char* const kFields[] = {
    "frm_About",           "frm_AsciiFileSetup",     "frm_OutputFileSetup",
    "frm_BatchFileEditor", "frm_ReportDesignSetup",  "frm_WindowPositionSetup",
    "frm_MainWindow",      "frm_HeaderDataSetup",    "frm_ExcelOnline",
    "frm_SavePartProgram", "frm_SelectOutputFolder", "MessageBoxen",
    "StatusBar",           "Version_2_0_2",          "Version_2_1_0",
    "Version_4_3_1",       "CheckingScrapLimit"};

class ShippedLanguageFile : public LanguageTest, public ::testing::WithParamInterface<QString> {};

// Every shipped file, installed by the program's loader on a machine whose own code page
// is neither of the files' (Cyrillic): the tables hold the source's texts character for
// character, each section as long as English's, and every line that is read has a text.
TEST_P(ShippedLanguageFile, LoadsItsSourceTextsWhateverTheMachinesCodePage) {
    testsupport::ScopedEnv locale("LC_ALL", "ru_RU.UTF-8");
    install("English");
    core::subChangeLanguageFile("English");
    const core::LanguageTables english = core::LanguageStrings;
    const QString language = GetParam();
    if (language != "English") install(language);
    core::LanguageStrings = core::LanguageTables();
    core::subChangeLanguageFile(language);
    ASSERT_TRUE(core::blnLanguageLoaded);
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());

    const std::map<QString, QStringList> source = sourceTables(language);
    const std::map<QString, std::set<int>> read = linesRead();
    ASSERT_FALSE(read.empty());
    const QStringList& headers = core::languageSectionHeaders();
    for (int s = 0; s < core::LanguageTables::kSectionCount; ++s) {
        SCOPED_TRACE(kFields[s]);
        const QStringList& loaded = core::LanguageStrings.section(s);
        EXPECT_EQ(loaded.size(), english.section(s).size());
        ASSERT_TRUE(source.count(headers[s]));
        const QStringList& expected = source.at(headers[s]);
        ASSERT_EQ(loaded.size(), expected.size());
        for (qsizetype line = 1; line < loaded.size(); ++line) {
            EXPECT_EQ(loaded.at(line).toStdString(), expected.at(line).toStdString())
                << "line " << line;
            for (QChar c : loaded.at(line))
                EXPECT_FALSE(c.unicode() >= 0x80 && c.unicode() < 0xA0)
                    << "a byte the code page leaves undefined, line " << line;
        }
        const auto lines = read.find(QLatin1String(kFields[s]));
        if (lines == read.end()) continue;
        for (int line : lines->second) {
            ASSERT_LT(line, loaded.size());
            EXPECT_FALSE(loaded.at(line).trimmed().isEmpty()) << "line " << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllNine, ShippedLanguageFile,
                         ::testing::ValuesIn(core::kLanguageNames.begin(),
                                             core::kLanguageNames.end()),
                         [](const auto& info) { return info.param.toStdString(); });

}  // namespace
