/*
 * Tests the settings layer: an INI file in the data folder read and written by section and key,
 * registry values under a base path chosen by the store mode in CurrentUser, and the app.ini of
 * four or five lines that fills CurrentUser, Language, FensterTop, FensterLeft and AlwaysOnTop.
 * The fixture and coretest helpers supply data_, useMode, regPath, writeBytes, readBytes and the
 * recorded error reports, and each test sets core's globals directly before it calls. Order
 * matters in several places. ReadAppIni must succeed before WriteAppIni, RegSchreiben and the
 * single writers accept a write, and RegReadDefault leaves RegistryPfad at the last section it
 * read. Failures surface either as platform::ComError with a number or as recorded error reports.
 */
#include <QFile>

#include "CoreTestFixture.h"
#include "TestSupport.h"
#include "platform/ComError.h"
#include "platform/IniFile.h"

using namespace coretest;
using core::ErrorReport;

namespace {

// Fixture whose only addition is ini(), the settings path as core computes it, so expectations use
// the same name as the code under test.
class SettingsStoreTest : public CoreFixture {
  protected:
    QString ini() const { return core::GetIniFileName(); }
};

TEST_F(SettingsStoreTest, IniFileLiesInTheDataFolderUnderTheExecutableName) {
    // Mode 0 is the default here, and the path is data_ joined with mensarix.ini.
    EXPECT_EQ(ini(), data_ + "/mensarix.ini");
    // Worked out once: a later change of the data folder does not move it.
    core::setDataFolder(data_ + "/elsewhere");
    EXPECT_EQ(ini(), data_ + "/mensarix.ini");
}

TEST_F(SettingsStoreTest, ReadIniReturnsWholeValuesDefaultsOnlyForMissingKeys) {
    // At 313 characters the value is longer than the 254-character limit named below, so an intact
    // read shows ReadIni does not truncate.
    const QString longPath = "/mnt/results/" + QString(300, QChar('x'));
    // CRLF line ends in Latin-1 bytes; Empty= gives a key that is present with an empty value.
    writeBytes(ini(), ("[FileSettings]\r\nDIR=" + longPath + "\r\nEmpty=\r\n").toLatin1());
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    } const cases[] = {
        {"FileSettings", "DIR", longPath},  // not cut at 254 characters
        {"FileSettings", "Empty", ""},      // present but empty: not the default
        {"FileSettings", "Missing", "dflt"},
        {"NoSection", "DIR", "dflt"},
    };
    // Every case passes dflt, so only an absent key or section should return it.
    for (const Case& c : cases)
        EXPECT_EQ(core::ReadIni(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
    // The fourth argument names another file, and a missing file returns the default rather than
    // raising an error.
    EXPECT_EQ(core::ReadIni("FileSettings", "DIR", "dflt", data_ + "/none.ini"), "dflt");
}

TEST_F(SettingsStoreTest, ReadIniSizedCutsToItsBufferAndListsKeyNames) {
    writeBytes(ini(), "[ExcelReportSettings]\r\nKopfdaten_1_1=3\r\nLfdNr=ABCDEF\r\n");
    // A buffer of 4 returns 3 characters, so ABCDEF becomes ABC and one place is held back.
    EXPECT_EQ(core::ReadIniSized("ExcelReportSettings", QString("LfdNr"), "", ini(), 4), "ABC");
    // With no key, the result lists the section's key names, each followed by a QChar(0).
    const QString all = core::ReadIniSized("ExcelReportSettings", std::nullopt, "", ini(), 32767);
    EXPECT_EQ(all, QString("Kopfdaten_1_1") + QChar(0) + "LfdNr" + QChar(0));
    // A buffer of 7 yields only Kopfd, 5 characters without a trailing zero, so a key list loses
    // two places to the buffer.
    EXPECT_EQ(core::ReadIniSized("ExcelReportSettings", std::nullopt, "", ini(), 7), "Kopfd");
}

TEST_F(SettingsStoreTest, WriteIniRemovesWithoutValueKeepsEmptyValueAndRaisesFiveOnFailure) {
    // A and B are written first so that the calls that follow change keys that exist.
    core::WriteIni("ProgSettings", "A", QString("1"));
    core::WriteIni("ProgSettings", "B", QString("2"));
    // nullopt removes key A.
    core::WriteIni("ProgSettings", "A", std::nullopt);
    // An empty QString keeps B with an empty value, which is not the same as removing it.
    core::WriteIni("ProgSettings", "B", QString(""));
    // The file is read back through platform::IniFile, so the check sees what is stored and not
    // ReadIni's view of it.
    const platform::IniFile file(ini());
    EXPECT_FALSE(file.value("ProgSettings", "A").has_value());
    EXPECT_EQ(file.value("ProgSettings", "B"), QString(""));
    EXPECT_TRUE(readBytes(ini()).contains("\r\n"));

    try {
        // A file inside a folder that does not exist cannot be written; WriteIni raises ComError 5
        // instead of creating the folder.
        core::WriteIni("ProgSettings", "A", QString("1"), data_ + "/missing/folder.ini");
        FAIL() << "no error";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

TEST_F(SettingsStoreTest, RegReadDefaultCreatesMissingValuesAndSetsThePath) {
    // Mode 1 sends settings to the registry under kRegistryBaseMode1.
    useMode(1);
    // The value is absent at first, so the default 90 comes back and is also stored, as the next
    // two checks show.
    EXPECT_EQ(core::RegReadDefault("ProgSettings", "TolProzent", "90"), "90");
    EXPECT_EQ(core::RegistryPfad, core::kRegistryBaseMode1 + "ProgSettings\\");
    EXPECT_EQ(core::shell().RegReadText(regPath(1, "ProgSettings", "TolProzent")), "90");
    // Once a stored value exists, it is returned instead of the default.
    core::shell().RegWrite(regPath(1, "ProgSettings", "TolProzent"), "75");
    EXPECT_EQ(core::RegReadDefault("ProgSettings", "TolProzent", "90"), "75");

    // The root section is the base key itself.
    EXPECT_EQ(core::RegReadDefault("", "MerrinRegel", "0"), "0");
    // With an empty section, RegistryPfad is left at the bare base with no section part.
    EXPECT_EQ(core::RegistryPfad, core::kRegistryBaseMode1);
    EXPECT_TRUE(core::shell().valueNames(core::kRegistryBaseMode1).contains("MerrinRegel"));

    // RegReadDefaultPath takes a full path and creates the value the same way, but RegistryPfad
    // keeps the base set by the previous call.
    EXPECT_EQ(core::RegReadDefaultPath(core::kRegistryLanguagePath, "English"), "English");
    EXPECT_EQ(core::RegistryPfad, core::kRegistryBaseMode1);
    EXPECT_EQ(core::shell().RegReadText(core::kRegistryLanguagePath), "English");
    EXPECT_TRUE(core::recordedErrorReports().isEmpty());
}

TEST_F(SettingsStoreTest, RegReadDefaultKeepsAndLogsAValueItCannotReadAsText) {
    useMode(1);
    const QString path = regPath(1, "", "MerrinRegel");
    core::shell().RegWrite(path, QByteArray("\x01\x02", 2), "REG_BINARY");
    // The stored binary value cannot be read as text, so the default is returned but not written
    // over it; one LogOnly report names the procedure and the path.
    EXPECT_EQ(core::RegReadDefault("", "MerrinRegel", "0"), "0");
    EXPECT_EQ(core::shell().RegRead(path).type, platform::RegValue::Type::Binary);
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].style, core::BoxStyle::LogOnly);
    EXPECT_EQ(reports[0].procedure, "RegReadDefault");
    EXPECT_TRUE(reports[0].description.contains(path));
}

TEST_F(SettingsStoreTest, RegDeleteIgnoresMissingValues) {
    // Deleting a value that was never written must not raise.
    core::RegDelete(regPath(0, "ProgSettings", "Nothing"));
    core::shell().RegWrite(regPath(0, "ProgSettings", "X"), "1");
    core::RegDelete(regPath(0, "ProgSettings", "X"));
    // Once X is deleted, the ProgSettings key holds no value names.
    EXPECT_TRUE(core::shell().valueNames(core::kRegistryBaseMode0 + "ProgSettings").isEmpty());
}

TEST_F(SettingsStoreTest, SingleWritersUseTheStoreOfTheMode) {
    // The two single writers save these globals; they are set once and used in both modes.
    core::LastUsedConfig = "/forms/A.cfg";
    core::AnzahlDerKopfdatenZeilen = "3";

    // In mode 0 the writes go to the INI file, read back here without a default.
    useMode(0);
    core::SaveLastUsedConfig();
    core::SaveKopfdatenCount();
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "LastUsedConfig"), "/forms/A.cfg");
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "3");

    useMode(1);
    core::RegReadDefault("FileSettings", "DIR", "/x");  // leaves RegistryPfad elsewhere
    core::SaveKopfdatenCount();
    core::SaveLastUsedConfig();
    EXPECT_EQ(
        core::shell().RegReadText(regPath(1, "ExcelReportSettings", "AnzahlDerKopfdatenZeilen")),
        "3");
    EXPECT_EQ(core::shell().RegReadText(regPath(1, "ExcelReportSettings", "LastUsedConfig")),
              "/forms/A.cfg");
    // The writers choose their own section whatever RegistryPfad held, and leave it pointing at
    // ExcelReportSettings.
    EXPECT_EQ(core::RegistryPfad, core::kRegistryBaseMode1 + "ExcelReportSettings\\");
}

// The count a store holds is read without creating it: a store without one counts no lines.
TEST_F(SettingsStoreTest, StoredHeaderDataCountIsReadFromTheStoreOfTheMode) {
    for (const qint16 mode : {0, 1}) {
        SCOPED_TRACE(mode);
        useMode(mode);
        EXPECT_EQ(core::StoredKopfdatenCount(), "0");
        // An explicit argument is saved in place of the global.
        core::SaveKopfdatenCount(QStringLiteral("7"));
        core::AnzahlDerKopfdatenZeilen = "3";
        // Changing the global after the save does not change the result, so StoredKopfdatenCount
        // reads the store and not AnzahlDerKopfdatenZeilen.
        EXPECT_EQ(core::StoredKopfdatenCount(), "7");
    }
}

TEST_F(SettingsStoreTest, UnknownStoreModeIsAnErrorForTheSingleWriters) {
    // Mode 2 is neither the INI mode 0 nor the registry mode 1.
    core::CurrentUser = 2;
    // Both writers are called through function pointers; each must raise ComError 5 with a
    // description that contains the mode 2.
    for (auto write : {&core::SaveLastUsedConfig, &core::SaveKopfdatenCount}) {
        try {
            write();
            FAIL() << "no error";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 5);
            EXPECT_TRUE(e.description().contains("2"));
        }
    }
    // The failed writes did not create the INI file.
    EXPECT_FALSE(QFile::exists(ini()));
}

// Empty or NotUsed in any case gives NotUsed, and vm in any case gives VM. Kind 1 keeps 12 but
// turns AB into VM, and kind 2 does the reverse. Values with a leading space come back unchanged,
// and kinds 0 and 3 give an empty string.
TEST_F(SettingsStoreTest, NormKopfdatenCellTable) {
    struct Case {
        QString value;
        qint16 kind;
        QString expected;
    } const cases[] = {
        {"", 1, "NotUsed"},
        {"", 2, "NotUsed"},
        {"notUSED", 1, "NotUsed"},
        {"NotUsed", 2, "NotUsed"},
        {"vM", 1, "VM"},
        {"Vm", 2, "VM"},
        {"12", 1, "12"},
        {"12", 2, "VM"},
        {"AB", 2, "AB"},
        {"AB", 1, "VM"},
        {" 12", 1, " 12"},
        {" vm", 2, " vm"},
        {"12", 3, ""},
        {"AB", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::NormKopfdatenCell(c.value, c.kind), c.expected)
            << "'" << qPrintable(c.value) << "' kind " << c.kind;
}

// Adds appIni(), the path of app.ini as core gives it.
class AppIniTest : public SettingsStoreTest {
  protected:
    QString appIni() const { return core::appIniPath(); }
};

TEST_F(AppIniTest, ReadsTheFormsOfTheFile) {
    // error is the expected ComError number. The other columns are the globals after the read, and
    // 9, 7 and unchanged are the markers set before it. For example, three lines fail with 62
    // after mode, language and top were set, so left stays 9.
    struct Case {
        const char* name;
        QByteArray content;
        long error;  // 0: read without error
        qint16 mode, top, left, onTop;
        const char* language;
    } const cases[] = {
        {"four lines", "1\r\nGerman\r\n-150\r\n300\r\n", 0, 1, -150, 300, 7, "German"},
        {"fifth line 1", "0\r\nEnglish\r\n10\r\n20\r\n1\r\n", 0, 0, 10, 20, 1, "English"},
        {"fifth line 0", "0\r\nEnglish\r\n10\r\n20\r\n0\r\n", 0, 0, 10, 20, 0, "English"},
        {"empty fifth line", "1\r\nCzech\r\n1\r\n2\r\n\r\n", 0, 1, 1, 2, 7, "Czech"},
        {"line feeds only", "1\nPolish\n3\n4\n", 0, 1, 3, 4, 7, "Polish"},
        {"no line end at the end", "1\r\nSpanish\r\n3\r\n4", 0, 1, 3, 4, 7, "Spanish"},
        {"empty file", "", 0, 9, 9, 9, 7, "unchanged"},
        {"three lines", "1\r\nGerman\r\n5\r\n", 62, 1, 5, 9, 7, "German"},
        {"top no number", "0\r\nGerman\r\nabc\r\n4\r\n", 13, 0, 9, 9, 7, "German"},
        {"store mode 2", "2\r\nGerman\r\n3\r\n4\r\n", 5, 9, 9, 9, 7, "unchanged"},
    };
    // The markers are set again before every case, so a field still holding its marker was not
    // assigned by that read; store mode 2 fails with 5 before CurrentUser changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::CurrentUser = 9;
        core::Language = "unchanged";
        core::FensterTop = 9;
        core::FensterLeft = 9;
        core::AlwaysOnTop = 7;
        writeBytes(appIni(), c.content);
        long error = 0;
        // A ComError is caught as its number, so the globals can be checked after a failed read as
        // well.
        try {
            core::ReadAppIni(appIni());
        } catch (const platform::ComError& e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(core::CurrentUser, c.mode);
        EXPECT_EQ(core::Language, c.language);
        EXPECT_EQ(core::FensterTop, c.top);
        EXPECT_EQ(core::FensterLeft, c.left);
        EXPECT_EQ(core::AlwaysOnTop, c.onTop);
    }
}

// An app.ini that a read could not take whole leaves globals that are not its lines (and a
// start-up that stopped before reading the settings): writing app.ini or the settings then
// would put defaults in place of what is stored. Every such write is refused and reported,
// and both files stay as they were, until a read of app.ini succeeds.
TEST_F(AppIniTest, AnAppIniThatCouldNotBeReadIsNotWrittenOver) {
    // Fixed settings bytes, checked at the end to be left exactly as they were.
    const QByteArray settings = "[ProgSettings]\r\nTolProzent=75\r\nHEADER=0\r\n";
    const struct {
        const char* name;
        QByteArray content;
        const char* problem;  // the failing line, as the message names it (%1: app.ini)
    } cases[] = {
        {"store mode no number", "1x\r\nGerman\r\n10\r\n20\r\n1\r\n",
         "Type mismatch: line 1 of %1 holds \"1x\""},
        {"top no number", "1\r\nGerman\r\nabc\r\n20\r\n1\r\n",
         "Type mismatch: line 3 of %1 holds \"abc\""},
        {"left out of range", "1\r\nGerman\r\n10\r\n40000\r\n",
         "Overflow: line 4 of %1 holds \"40000\""},
        {"always-on-top no number", "0\r\nCzech\r\n10\r\n20\r\nyes\r\n",
         "Type mismatch: line 5 of %1 holds \"yes\""},
        {"two lines", "1\r\nGerman\r\n", "Input past end of file: line 3 of %1 is missing"},
        {"binary junk", QByteArray("\x01\xff\x00\x7f\r\n\x80", 6), "line 1 of %1 holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGlobals();
        writeBytes(appIni(), c.content);
        writeBytes(ini(), settings);
        try {
            // Each content fails to read, and the message must name the line and its text, with
            // the app.ini path put in for %1.
            core::ReadAppIni(appIni());
            ADD_FAILURE() << "read";
        } catch (const platform::ComError& e) {
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.problem).arg(appIni())))
                << qPrintable(e.description());
        }

        EXPECT_THROW(core::WriteAppIni(appIni()), platform::ComError);
        // Earlier reports are cleared so that the count below sees only RegSchreiben's report.
        core::clearRecordedErrorReports();
        // RegSchreiben refuses by returning false rather than raising, and records one report that
        // names app.ini.
        EXPECT_FALSE(core::RegSchreiben());
        const auto reports = core::recordedErrorReports();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0].procedure, "RegSchreiben");
        EXPECT_TRUE(reports[0].description.contains(appIni())) << qPrintable(reports[0].message());
        // LastUsedConfig is changed so that a write would alter the store, yet each single writer
        // still raises.
        core::LastUsedConfig = "/forms/other.cfg";
        EXPECT_THROW(core::SaveLastUsedConfig(), platform::ComError);
        EXPECT_THROW(core::SaveKopfdatenCount(), platform::ComError);
        EXPECT_THROW(core::SaveLastUsedFolder(), platform::ComError);

        EXPECT_EQ(readBytes(appIni()), c.content);
        EXPECT_EQ(readBytes(ini()), settings);
    }

    // Once app.ini reads whole, writing works again.
    writeBytes(appIni(), "0\r\nGerman\r\n10\r\n20\r\n");
    // A complete read lifts the refusal. The write then stores the new FensterTop and, as in the
    // four-line file it read, writes no fifth line.
    core::ReadAppIni(appIni());
    core::FensterTop = 30;
    core::WriteAppIni(appIni());
    EXPECT_EQ(readBytes(appIni()), "0\r\nGerman\r\n30\r\n20\r\n");
}

TEST_F(AppIniTest, MissingFileChangesNothing) {
    core::Language = "unchanged";
    // No app.ini has been written, and the read neither raises nor changes Language.
    core::ReadAppIni(appIni());
    EXPECT_EQ(core::Language, "unchanged");
}

TEST_F(AppIniTest, WritesFourOrFiveCrLfLinesThatReadBack) {
    core::CurrentUser = 1;
    core::Language = "Hungary";
    core::FensterTop = -45;
    core::FensterLeft = 1200;
    core::AlwaysOnTop = 0;
    // With AlwaysOnTop at 0 only four lines are written; at 1 a fifth line holding 1 follows.
    core::WriteAppIni(appIni());
    EXPECT_EQ(readBytes(appIni()), "1\r\nHungary\r\n-45\r\n1200\r\n");

    core::AlwaysOnTop = 1;
    core::WriteAppIni(appIni());
    EXPECT_EQ(readBytes(appIni()), "1\r\nHungary\r\n-45\r\n1200\r\n1\r\n");

    // The globals are reset and read back from the five-line file, closing the round trip.
    resetGlobals();
    core::ReadAppIni(appIni());
    EXPECT_EQ(core::CurrentUser, 1);
    EXPECT_EQ(core::Language, "Hungary");
    EXPECT_EQ(core::FensterTop, -45);
    EXPECT_EQ(core::FensterLeft, 1200);
    EXPECT_EQ(core::AlwaysOnTop, 1);
}

// The language name comes back at the next start as it was chosen: in the machine's code
// page when that holds it, else the file keeps it in UTF-8 with a byte-order mark.
TEST_F(AppIniTest, ALanguageNameComesBackWhateverTheCodePageHolds) {
    const struct {
        const char* machine;
        const char* language;
        QByteArray bytes;  // "" for UTF-8 with its mark
    } cases[] = {{"C", "German", "0\r\nGerman\r\n0\r\n0\r\n"},
                 {"cs_CZ.UTF-8", "Slovenčina", "0\r\nSloven\xE8ina\r\n0\r\n0\r\n"},
                 {"C", "Slovenčina", ""},
                 {"pl_PL.UTF-8", "Русский", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + c.language);
        // LC_ALL sets the machine's code page for this case only.
        testsupport::ScopedEnv locale("LC_ALL", c.machine);
        resetGlobals();
        core::Language = QString::fromUtf8(c.language);
        core::WriteAppIni(appIni());
        // An empty bytes entry means the name does not fit the code page, so the file must hold
        // the UTF-8 mark followed by the lines in UTF-8.
        const QByteArray expected =
            c.bytes.isEmpty() ? QByteArray("\xEF\xBB\xBF") + "0\r\n" + c.language + "\r\n0\r\n0\r\n"
                              : c.bytes;
        EXPECT_EQ(readBytes(appIni()), expected);
        core::Language.clear();
        // Language is cleared first, so only the read can bring the name back.
        core::ReadAppIni(appIni());
        EXPECT_EQ(core::Language, QString::fromUtf8(c.language));
    }
}

}  // namespace
