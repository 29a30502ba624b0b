#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <functional>
#include <vector>

#include "CoreTestFixture.h"
#include "TestSupport.h"
#include "platform/ComError.h"
#include "platform/IniFile.h"

using namespace coretest;

namespace {

const QString kReport = QStringLiteral("ExcelReportSettings");

class SettingsCatalogueTest : public CoreFixture {
  protected:
    // Every global a distinct value that the store reads back as its type.
    static void fillGlobals() {
        int n = 0;
        for (const core::SettingEntry& e : core::settingsCatalogue()) {
            ++n;
            if (auto* s = std::get_if<QString*>(&e.global)) **s = QStringLiteral("v%1").arg(n);
            if (auto* b = std::get_if<bool*>(&e.global)) **b = n % 2 == 0;
            if (auto* i = std::get_if<qint16*>(&e.global)) **i = static_cast<qint16>(n);
        }
        for (int i = 0; i < core::kAsciiColumnCount; ++i)
            core::ASCIISpalten[i] = i % 3 == 0 ? "0" : "1";
        core::KillEXCELProcesIfOpen = "1";
        core::PartProgFolder = "True";
        core::AnzahlDerKopfdatenZeilen = "2";
        core::Kopfdaten.redim(2);
        core::Kopfdaten(1, 1) = "10";
        core::Kopfdaten(2, 1) = "C";
        core::Kopfdaten(1, 2) = "11";
        core::Kopfdaten(2, 2) = "VM";
    }

    static QHash<QString, QString> snapshot() {
        QHash<QString, QString> texts;
        for (const core::SettingEntry& e : core::settingsCatalogue())
            texts.insert(e.name, e.text());
        return texts;
    }

    // Stored by the report layout reader, not by the read-all in registry mode.
    static bool layoutReaderKey(const core::SettingEntry& e) {
        return e.regSection == kReport &&
               e.registryDefault.kind == core::SettingDefault::Kind::None;
    }

    // A store filled by the write-all from fillGlobals().
    void writeFullStore(qint16 mode) {
        useMode(mode);
        fillGlobals();
        core::clearRecordedErrorReports();
        core::RegSchreiben();
        ASSERT_TRUE(core::recordedErrorReports().isEmpty())
            << qPrintable(core::recordedErrorReports().first().message());
        resetGlobals();
        useMode(mode);
    }

    // Sets (or with no value removes) one stored value in the store of `mode`.
    void storeValue(qint16 mode, const QString& iniSection, const QString& regSection,
                    const QString& key, const std::optional<QString>& value) {
        if (mode == 0) {
            platform::IniFile(core::GetIniFileName()).write(iniSection, key, value);
        } else if (value) {
            core::shell().RegWrite(regPath(1, regSection, key), *value);
        } else {
            core::RegDelete(regPath(1, regSection, key));
        }
    }

    static QString tmpRegistryHive() {
        return qEnvironmentVariable("KORVANE_REGISTRY_DIR") + "/HKEY_CURRENT_USER.reg";
    }

    static QStringList headerKeysIn(const QStringList& names) {
        QStringList keys;
        for (const QString& name : names)
            if (name.startsWith("Kopfdaten_")) keys << name;
        keys.sort();
        return keys;
    }

    QStringList storedHeaderKeys(qint16 mode) const {
        if (mode == 0) return headerKeysIn(platform::IniFile(core::GetIniFileName()).keys(kReport));
        return headerKeysIn(core::shell().valueNames(core::kRegistryBaseMode1 + kReport));
    }

    QString storedText(qint16 mode, const QString& iniSection, const QString& regSection,
                       const QString& key) const {
        if (mode == 0)
            return platform::IniFile(core::GetIniFileName())
                .value(iniSection, key)
                .value_or("<none>");
        try {
            return core::shell().RegReadText(regPath(1, regSection, key));
        } catch (const platform::ComError&) {
            return "<none>";
        }
    }
};

TEST_F(SettingsCatalogueTest, TableNamesEveryGlobalOnce) {
    QSet<QString> names;
    QSet<const void*> globals;
    for (const core::SettingEntry& e : core::settingsCatalogue()) {
        EXPECT_FALSE(names.contains(e.name)) << qPrintable(e.name);
        names.insert(e.name);
        std::visit([&](auto* p) { globals.insert(p); }, e.global);
    }
    EXPECT_EQ(globals.size(), names.size());
    EXPECT_EQ(core::findSetting("blnPartProgFolder")->key, "PartProgFolder");
    EXPECT_EQ(core::findSetting("ASCIISpalten(22)")->key, "Bonus type");
    EXPECT_EQ(core::findSetting("ASCIIPositionen(5)")->key, "Label1_5");
    EXPECT_EQ(core::findSetting("nothing"), nullptr);
}

class RoundTripTest : public SettingsCatalogueTest, public ::testing::WithParamInterface<int> {};

TEST_P(RoundTripTest, WriteAllThenReadAllGivesBackEverySetting) {
    const qint16 mode = static_cast<qint16>(GetParam());
    useMode(mode);
    fillGlobals();
    const QHash<QString, QString> written = snapshot();
    core::RegSchreiben();
    resetGlobals();
    useMode(mode);
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded)
        << qPrintable(core::recordedErrorReports().value(0).message());

    for (const core::SettingEntry& e : core::settingsCatalogue()) {
        if (e.name == "ProgramChangedTesting" || e.name == "EmptyCells") continue;  // never written
        if (mode == 1 && layoutReaderKey(e)) continue;
        QString expected = written.value(e.name);
        if (e.name == "HeaderBeimStart") expected = written.value("HEADER");
        if (e.name == "blnPartProgFolder") expected = "True";
        EXPECT_EQ(e.text(), expected) << qPrintable(e.name);
    }
    ASSERT_EQ(core::Kopfdaten.upperBound(), 2);
    EXPECT_EQ(core::Kopfdaten(1, 1), "10");
    EXPECT_EQ(core::Kopfdaten(2, 1), "C");
    EXPECT_EQ(core::Kopfdaten(1, 2), "11");
    EXPECT_EQ(core::Kopfdaten(2, 2), "VM");
    EXPECT_FALSE(core::ProgramChangedTesting);
    EXPECT_TRUE(QFile::exists(core::appIniPath()));
}

INSTANTIATE_TEST_SUITE_P(BothModes, RoundTripTest, ::testing::Values(0, 1));

// A folder or file name may begin or end with a blank; read back without it, the output
// folder would be another one (or none) at the next start.
TEST_P(RoundTripTest, FolderAndFileNamesKeepTheirBlanksThroughWriteAllAndTheSingleWriters) {
    const qint16 mode = static_cast<qint16>(GetParam());
    useMode(mode);
    fillGlobals();
    core::DIR = "/results/line 1 ";
    core::LastUsedFolder = " /forms ";
    core::LastUsedConfig = "/forms/Rows .cfg ";
    ASSERT_TRUE(core::RegSchreiben());
    resetGlobals();
    useMode(mode);
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded);
    EXPECT_EQ(core::DIR, "/results/line 1 ");
    EXPECT_EQ(core::LastUsedFolder, " /forms ");
    EXPECT_EQ(core::LastUsedConfig, "/forms/Rows .cfg ");

    // Each written alone, as the form dialogs do.
    core::LastUsedFolder = "/forms/old ";
    core::SaveLastUsedFolder();
    core::LastUsedConfig = " Columns.cfg";
    core::SaveLastUsedConfig();
    resetGlobals();
    useMode(mode);
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded);
    EXPECT_EQ(core::LastUsedFolder, "/forms/old ");
    EXPECT_EQ(core::LastUsedConfig, " Columns.cfg");
    EXPECT_EQ(core::DIR, "/results/line 1 ");
}

TEST_F(SettingsCatalogueTest, IniReadAllWithMissingKeys) {
    struct Case {
        const char* section;
        const char* key;
        bool loaded;
        const char* global;  // checked when loaded
        QString expected;
    } const cases[] = {
        {"Settings", "KillEXCELProcesIfOpen", true, "KillEXCELProcesIfOpen", "0"},
        {"FileSettings", "MerrinRegel", true, "MerrinRegel", "False"},
        {"FileSettings", "PartProgFolder", false, "", ""},
        {"FileSettings", "intUseNeueEinstellung", false, "", ""},
        {"FileSettings", "blnAusgabeMitAchsen", false, "", ""},
        {"FileSettings", "DIR", true, "DIR", program_},
        {"ProgSettings", "MultiLine", true, "MultiLine", ""},
        {"ProgSettings", "useOutputFilter", true, "useOutputFilter", "False"},
        {"ProgSettings", "OutputOption", true, "OutputOption", "2"},
        {"ASCIISettings", "Bonus type", true, "ASCIISpalten(22)", "0"},
        {"ASCIISettings", "ASCII_FuerAusgabeFilterVerwenden", true,
         "ASCII_FuerAusgabeFilterVerwenden", "False"},
        {"ASCIISettings", "ASCII_AusgabeOption", true, "ASCII_AusgabeOption", "1"},
        {"ExcelReportSettings", "Zeile_Spalte", false, "", ""},
        {"ExcelReportSettings", "FormEndRow", false, "", ""},
        {"ExcelReportSettings", "FormMeasColums", true, "FormMeasColums", ""},
    };
    writeFullStore(0);
    const QByteArray full = readBytes(core::GetIniFileName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        writeBytes(core::GetIniFileName(), full);
        platform::IniFile(core::GetIniFileName()).deleteKey(c.section, c.key);
        core::clearRecordedErrorReports();
        core::RegLesen();
        EXPECT_EQ(core::blnSettingsLoaded, c.loaded);
        if (c.loaded) {
            EXPECT_EQ(core::findSetting(c.global)->text(), c.expected);
            EXPECT_TRUE(core::recordedErrorReports().isEmpty());
        } else {
            const auto reports = core::recordedErrorReports();
            ASSERT_EQ(reports.size(), 1);
            EXPECT_EQ(reports[0].number, 13);
            // The message says which line of which file to mend.
            EXPECT_EQ(reports[0].description,
                      QStringLiteral("Type mismatch: %1 in section [%2] of %3 is missing")
                          .arg(c.key, c.section, core::GetIniFileName()));
            EXPECT_EQ(reports[0].procedure, "RegLesen");
            EXPECT_EQ(reports[0].module, "mdl_Registrierung");
            EXPECT_EQ(reports[0].style, core::BoxStyle::NoIcon);
        }
    }
}

TEST_F(SettingsCatalogueTest, FailedReadAllKeepsWhatItReadBeforeTheFailure) {
    // An empty INI file is not rebuilt; the read-all stops at PartProgFolder.
    writeBytes(core::GetIniFileName(), "");
    core::DIR = "old";
    core::RegLesen();
    EXPECT_FALSE(core::blnSettingsLoaded);
    EXPECT_EQ(core::KillEXCELProcesIfOpen, "0");  // read before the failure
    EXPECT_EQ(core::DIR, "old");                  // not reached
    ASSERT_EQ(core::recordedErrorReports().size(), 1);
    EXPECT_EQ(core::recordedErrorReports()[0].line, 30);  // the second key of the order
}

// A settings file that is there but cannot be read (copied from another user with its owner
// and mode, or grown beyond what the program reads) is reported as such, not as a file that
// lacks its first setting without a default; the write-all after it leaves the file alone.
TEST_F(SettingsCatalogueTest, AnUnreadableSettingsFileIsNamedWithItsCauseAndKept) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
        const char* cause;
    };
    std::vector<Case> cases{{"larger than the program reads",
                             [](const QString& f) { QFile(f).resize((qint64(1) << 30) + 1); },
                             "larger than"}};
    if (::geteuid() != 0)  // the super-user reads any file
        cases.push_back({"no right to read it",
                         [](const QString& f) { QFile::setPermissions(f, {}); },
                         "Permission denied"});
    writeFullStore(0);
    const QString file = core::GetIniFileName();
    const QByteArray full = readBytes(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(file);
        const qint64 size = QFileInfo(file).size();
        core::clearRecordedErrorReports();
        core::RegLesen();
        EXPECT_FALSE(core::blnSettingsLoaded);
        const auto reports = core::recordedErrorReports();
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0].procedure, "RegLesen");
        EXPECT_TRUE(reports[0].description.contains(file)) << qPrintable(reports[0].message());
        EXPECT_TRUE(reports[0].description.contains(c.cause)) << qPrintable(reports[0].message());
        EXPECT_FALSE(reports[0].description.contains("missing"))
            << qPrintable(reports[0].message());
        EXPECT_FALSE(core::RegSchreiben());
        EXPECT_EQ(QFileInfo(file).size(), size);

        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        writeBytes(file, full);
        core::RegLesen();
        ASSERT_TRUE(core::blnSettingsLoaded);
    }
}

// A read-all that stops at a value (a settings dialog re-reads the store while the file was
// edited by hand) leaves the settings after it as they were in memory: a write-all then would
// put those over what is stored. It is refused and reported until a read-all succeeds.
TEST_P(RoundTripTest, AWriteAllAfterAFailedReadAllKeepsTheStore) {
    const qint16 mode = static_cast<qint16>(GetParam());
    writeFullStore(mode);
    storeValue(mode, "FileSettings", "", "MerrinRegel", QString("perhaps"));
    storeValue(mode, "ProgSettings", "ProgSettings", "TolProzent", QString("55"));
    const QByteArray iniBefore = readBytes(core::GetIniFileName());
    fillGlobals();
    core::RegLesen();
    ASSERT_FALSE(core::blnSettingsLoaded);
    core::clearRecordedErrorReports();

    EXPECT_FALSE(core::RegSchreiben());
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].procedure, "RegSchreiben");
    EXPECT_TRUE(reports[0].description.contains("could not be read"))
        << qPrintable(reports[0].message());
    EXPECT_EQ(storedText(mode, "ProgSettings", "ProgSettings", "TolProzent"), "55");
    EXPECT_EQ(storedText(mode, "FileSettings", "", "MerrinRegel"), "perhaps");
    if (mode == 0) {
        EXPECT_EQ(readBytes(core::GetIniFileName()), iniBefore);
    }

    // Mended by hand, the store reads whole and is written again.
    storeValue(mode, "FileSettings", "", "MerrinRegel", QString("1"));
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded);
    core::TolProzent = "65";
    EXPECT_TRUE(core::RegSchreiben());
    EXPECT_EQ(storedText(mode, "ProgSettings", "ProgSettings", "TolProzent"), "65");
}

// Switching the store to the registry when the registry cannot be written (a full disk, a
// folder without rights) keeps app.ini on the settings file: the next start reads the
// settings that are stored, instead of the defaults of an empty registry.
TEST_F(SettingsCatalogueTest, AStoreSwitchThatCannotBeWrittenKeepsTheOldStoreInAppIni) {
    writeFullStore(0);
    const QByteArray appIni = readBytes(core::appIniPath());
    ASSERT_TRUE(appIni.startsWith("0\r\n"));
    writeBytes(data_ + "/blocked", "a file where the registry folder would be");
    qputenv("KORVANE_REGISTRY_DIR", (data_ + "/blocked/registry").toUtf8());
    fillGlobals();
    useMode(1);
    EXPECT_FALSE(core::RegSchreiben());
    ASSERT_EQ(core::recordedErrorReports().size(), 1);
    EXPECT_EQ(core::recordedErrorReports()[0].procedure, "RegSchreiben");
    EXPECT_EQ(readBytes(core::appIniPath()), appIni);
}

// The write-all in registry mode replaces the hive once, at its end: with room, the hive
// holds every header-data line when it returns; when that replace fails (no room for the
// larger hive), the write-all reports it, the old hive stays whole, and a read-all gives the
// stored settings back, not those that were not stored.
TEST_F(SettingsCatalogueTest, ARegistryWriteAllStoresEverythingAtItsEndOrKeepsTheOldHive) {
    writeFullStore(1);
    const QString hive = tmpRegistryHive();
    const auto manyLines = [] {
        fillGlobals();
        core::AnzahlDerKopfdatenZeilen = "300";
        core::Kopfdaten.redim(300);
        for (int j = 1; j <= 300; ++j) {
            core::Kopfdaten(1, j) = QString::number(j);
            core::Kopfdaten(2, j) = QStringLiteral("C");
        }
    };
    const QByteArray old = readBytes(hive);
    const QByteArray appIni = readBytes(core::appIniPath());
    manyLines();
    {
        testsupport::ScopedFileSizeLimit noRoom(old.size());
        EXPECT_FALSE(core::RegSchreiben());
    }
    ASSERT_EQ(core::recordedErrorReports().size(), 1);
    EXPECT_EQ(core::recordedErrorReports()[0].procedure, "RegSchreiben");
    EXPECT_EQ(readBytes(hive), old);
    EXPECT_EQ(readBytes(core::appIniPath()), appIni);
    resetGlobals();
    useMode(1);
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded);
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
    EXPECT_EQ(core::Kopfdaten(2, 2), "VM");

    manyLines();
    ASSERT_TRUE(core::RegSchreiben());
    const QByteArray stored = readBytes(hive);
    EXPECT_TRUE(stored.contains("\"Kopfdaten_1_300\"=\"300\"\n"));
    EXPECT_TRUE(stored.contains("\"AnzahlDerKopfdatenZeilen\"=\"300\"\n"));
}

TEST_F(SettingsCatalogueTest, BadHeaderCountFailsTheReadAll) {
    writeFullStore(0);
    const QByteArray full = readBytes(core::GetIniFileName());
    for (const char* count : {"abc", "-1", ""}) {
        SCOPED_TRACE(count);
        writeBytes(core::GetIniFileName(), full);
        platform::IniFile(core::GetIniFileName())
            .write(kReport, "AnzahlDerKopfdatenZeilen", QString(count));
        core::clearRecordedErrorReports();
        core::RegLesen();
        EXPECT_FALSE(core::blnSettingsLoaded);
        ASSERT_EQ(core::recordedErrorReports().size(), 1);
        EXPECT_TRUE(core::recordedErrorReports()[0].description.contains(
            QStringLiteral("AnzahlDerKopfdatenZeilen holds \"%1\"").arg(count)))
            << qPrintable(core::recordedErrorReports()[0].description);
    }
}

// Hand-edited settings files: each reads as the store reads it and a write-all keeps every
// line it does not own, or the read fails with its message; none stops the program for long.
TEST_F(SettingsCatalogueTest, HostileSettingsFilesReadAsStoredOrFailWithTheirMessage) {
    writeFullStore(0);
    const QByteArray full = readBytes(core::GetIniFileName());
    QByteArray duplicates;
    for (int i = 0; i < 20000; ++i) duplicates += "DIR=/copy" + QByteArray::number(i) + "\r\n";
    const QByteArray longLine = "Note=" + QByteArray(1 << 20, 'x') + "\r\n";
    const struct {
        const char* name;
        QByteArray added;  // lines put after the section header [FileSettings]
        bool loaded;
        const char* dir;  // DIR as read, when loaded
    } cases[] = {
        {"binary junk", QByteArray("\x01\xff\xfe\x81\x8d junk\r\n", 12), true, nullptr},
        {"a NUL byte in a line of its own", QByteArray("a\0b\r\n", 5), true, nullptr},
        {"a NUL byte in a boolean", QByteArray("MerrinRegel=1\0\r\n", 17), false, nullptr},
        {"a line of 1 MB", longLine, true, nullptr},
        {"duplicate keys: the first counts", "DIR=/first\r\n" + duplicates, true, "/first"},
        {"lines without a key", "just words\r\n=\r\n= value\r\n;DIR=/comment\r\n", true, nullptr},
        {"a value in quotes", "DIR=\"/mnt/a b\"\r\n", true, "/mnt/a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = full;
        file.insert(file.indexOf("[FileSettings]\r\n") + 16, c.added);
        writeBytes(core::GetIniFileName(), file);
        resetGlobals();
        core::clearRecordedErrorReports();
        core::RegLesen();
        EXPECT_EQ(core::blnSettingsLoaded, c.loaded);
        if (!c.loaded) {
            ASSERT_EQ(core::recordedErrorReports().size(), 1);
            EXPECT_EQ(core::recordedErrorReports()[0].procedure, "RegLesen");
            continue;
        }
        if (c.dir) {
            EXPECT_EQ(core::DIR, c.dir);
        }
        const QHash<QString, QString> read = snapshot();
        ASSERT_TRUE(core::RegSchreiben());
        const QByteArray rewritten = readBytes(core::GetIniFileName());
        // Nothing but the settings' own lines changes: the later copies of a key stay.
        if (c.dir)
            EXPECT_TRUE(rewritten.contains(c.added.mid(c.added.indexOf('\n') + 1)));
        else
            EXPECT_EQ(rewritten, file);
        resetGlobals();
        core::RegLesen();
        ASSERT_TRUE(core::blnSettingsLoaded);
        EXPECT_EQ(snapshot(), read);
    }
}

// The defaults a read creates are written together at its end; a registry that cannot be
// written still reads with its defaults, and a value whose creation failed is missing for
// the second read of the same key, whose default then counts.
TEST_F(SettingsCatalogueTest, RegistryReadAllWritesItsDefaultsOnceOrReadsWithoutThem) {
    useMode(1);
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded);
    EXPECT_EQ(core::intUseNeueEinstellung, 0);
    const QString hive =
        qEnvironmentVariable("KORVANE_REGISTRY_DIR") + QStringLiteral("/HKEY_CURRENT_USER.reg");
    const QByteArray written = readBytes(hive);
    EXPECT_TRUE(written.contains("\"intUseNeueEinstellung\"=\"0\""));
    core::RegLesen();  // everything there: nothing to create, the file stays as it was
    EXPECT_EQ(readBytes(hive), written);

    writeBytes(data_ + "/blocked", "a file where the registry folder would be");
    qputenv("KORVANE_REGISTRY_DIR", (data_ + "/blocked/registry").toUtf8());
    core::createShell();
    resetGlobals();
    useMode(1);
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded);
    EXPECT_EQ(core::intUseNeueEinstellung, 1);
    EXPECT_EQ(core::TolProzent, "90");
}

TEST_F(SettingsCatalogueTest, RegistryReadAllOnAnEmptyRegistryCreatesEveryKeyWithItsDefault) {
    useMode(1);
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded);
    struct Case {
        const char* subkey;
        const char* value;
        QString expected;
    } const cases[] = {
        {"", "KillEXCELProcesIfOpen", "0"},
        {"", "MerrinRegel", "0"},
        {"", "intUseNeueEinstellung", "0"},
        {"", "blnAusgabeMitAchsen", "1"},
        {"", "ProgramChangedTesting", "0"},
        {"FileSettings", "PartProgFolder", "0"},
        {"FileSettings", "DIR", program_},
        {"FileSettings", "FileName3", "1"},
        {"ProgSettings", "HEADER", "1"},
        {"ProgSettings", "LastUsedFolder", program_},
        {"ProgSettings", "TolProzent", "90"},
        {"ProgSettings", "useOutputFilter", "False"},
        {"ASCIISettings", "ID", "1"},
        {"ASCIISettings", "Bonus type", "0"},
        {"ASCIISettings", "Label1_0", "1"},
        {"ASCIISettings", "Label1_21", "22"},
        {"ASCIISettings", "Label1_22", ""},  // switch "0": created with the empty default
        {"ASCIISettings", "ASCII", ","},
        {"ExcelReportSettings", "Zeile_Spalte", "-1"},
        {"ExcelReportSettings", "LfdNr", "6"},
        {"ExcelReportSettings", "LastUsedConfig", ""},
        {"ExcelReportSettings", "AnzahlDerKopfdatenZeilen", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::shell().RegReadText(regPath(1, c.subkey, c.value)), c.expected)
            << c.subkey << "\\" << c.value;
    EXPECT_EQ(core::intUseNeueEinstellung, 0);
    EXPECT_TRUE(core::blnZeilen);
    EXPECT_TRUE(core::blnAusgabeMitAchsen);
    EXPECT_EQ(core::Kopfdaten.upperBound(), 0);
    EXPECT_TRUE(storedHeaderKeys(1).isEmpty());
    // The layout keys are the layout reader's; the interim one creates none.
    EXPECT_FALSE(
        core::shell().valueNames(core::kRegistryBaseMode1 + kReport).contains("FormStartRow"));
}

TEST_F(SettingsCatalogueTest, RegistryReadAllFailsOnAValueThatDoesNotConvert) {
    useMode(1);
    core::shell().RegWrite(regPath(1, "", "SchrottgrenzenTest"), "yes");
    core::RegLesen();
    EXPECT_FALSE(core::blnSettingsLoaded);
    ASSERT_EQ(core::recordedErrorReports().size(), 1);
    EXPECT_EQ(core::recordedErrorReports()[0].number, 13);
    EXPECT_EQ(
        core::recordedErrorReports()[0].description,
        "Type mismatch: registry value " + regPath(1, "", "SchrottgrenzenTest") + " holds \"yes\"");
}

// A hive file that cannot be read (a line cut or garbled by hand) yields no value at all: the
// read-all says which file and line at once, instead of reading on with every default and
// failing on a consequence ("Type mismatch") that points at nothing. The file stays as it is.
TEST_F(SettingsCatalogueTest, RegistryReadAllOnADamagedHiveNamesTheFileAndKeepsIt) {
    writeFullStore(1);
    const QByteArray good = readBytes(tmpRegistryHive());
    const QByteArray cut = good.left(good.indexOf("\"", good.indexOf("FileSettings]")) + 5);
    static const char kBinary[] = "\x01\xff\xfe\x81\x8d\x00junk\n";
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"a value line garbled",
         QByteArray(good).insert(good.indexOf("FileSettings]") + 14, "\"ABW=\x01\x02 junk\n")},
        {"cut short inside a value", cut},
        {"binary", QByteArray::fromRawData(kBinary, sizeof kBinary - 1)},
        {"a folder in its place", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(tmpRegistryHive());
        if (c.file.isEmpty())
            ASSERT_TRUE(QDir().mkpath(tmpRegistryHive()));
        else
            writeBytes(tmpRegistryHive(), c.file);
        resetGlobals();
        useMode(1);
        core::clearRecordedErrorReports();
        core::RegLesen();
        EXPECT_FALSE(core::blnSettingsLoaded);
        ASSERT_FALSE(core::recordedErrorReports().isEmpty());
        const core::ErrorReport last = core::recordedErrorReports().last();
        EXPECT_EQ(last.procedure, "RegLesen");
        EXPECT_TRUE(last.message().contains(" is ")) << qPrintable(last.message());
        EXPECT_TRUE(last.message().contains(tmpRegistryHive())) << qPrintable(last.message());
        if (c.file.isEmpty())
            EXPECT_TRUE(QFileInfo(tmpRegistryHive()).isDir());
        else
            EXPECT_EQ(readBytes(tmpRegistryHive()), c.file);
    }
}

TEST_F(SettingsCatalogueTest, RegistryReadAllCallsTheLayoutReaderBetweenCountAndCells) {
    useMode(1);
    core::shell().RegWrite(regPath(1, kReport, "AnzahlDerKopfdatenZeilen"), "3");
    int calls = 0;
    core::setReportLayoutReader([&](QString& name) {
        ++calls;
        EXPECT_TRUE(name.isEmpty());
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "3");
        EXPECT_EQ(core::Kopfdaten.upperBound(), -1);
        return false;  // the result is not looked at
    });
    core::RegLesen();
    EXPECT_TRUE(core::blnSettingsLoaded);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(core::Kopfdaten(2, 3), "NotUsed");
    EXPECT_EQ(storedHeaderKeys(1).size(), 6);
}

class PositionRuleTest : public SettingsCatalogueTest, public ::testing::WithParamInterface<int> {};

TEST_P(PositionRuleTest, PositionsFollowTheirSwitch) {
    const qint16 mode = static_cast<qint16>(GetParam());
    writeFullStore(mode);
    struct Case {
        int column;
        const char* switchValue;
        std::optional<QString> stored;  // nullopt: no stored position
        const char* expected;
    } const cases[] =
        {
            {3, "1", std::nullopt, "4"},    {4, "0", std::nullopt, ""},
            {5, "1", QString("9"), "9"},    {6, "0", QString("8"), "8"},
            {7, "x", QString("9"), "keep"},  // neither "1" nor "0": not read
        };
    const QString a = "ASCIISettings";
    for (const Case& c : cases) {
        const core::SettingEntry& sw =
            *core::findSetting(QStringLiteral("ASCIISpalten(%1)").arg(c.column));
        storeValue(mode, a, a, sw.key, QString(c.switchValue));
        storeValue(mode, a, a, QStringLiteral("Label1_%1").arg(c.column), c.stored);
    }
    core::ASCIIPositionen[7] = "keep";
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded);
    for (const Case& c : cases)
        EXPECT_EQ(core::ASCIIPositionen[c.column], c.expected) << "column " << c.column;
}

INSTANTIATE_TEST_SUITE_P(BothModes, PositionRuleTest, ::testing::Values(0, 1));

class HeaderCellsTest : public SettingsCatalogueTest, public ::testing::WithParamInterface<int> {};

TEST_P(HeaderCellsTest, LoweringTheCountFromFiveToTwoLeavesFourKeys) {
    const qint16 mode = static_cast<qint16>(GetParam());
    useMode(mode);
    fillGlobals();
    core::AnzahlDerKopfdatenZeilen = "5";
    core::Kopfdaten.redim(5);
    for (int j = 1; j <= 5; ++j) {
        core::Kopfdaten(1, j) = QString::number(j + 10);
        core::Kopfdaten(2, j) = "D";
    }
    core::RegSchreiben();
    ASSERT_EQ(storedHeaderKeys(mode).size(), 10);
    if (mode == 1) {
        // Values the write-all does not write stay.
        core::shell().RegWrite(regPath(1, kReport, "EmptyCells"), "1");
        core::shell().RegWrite(regPath(1, kReport, "OtherValue"), "x");
    }

    core::AnzahlDerKopfdatenZeilen = "2";
    core::RegSchreiben();
    EXPECT_EQ(storedHeaderKeys(mode),
              QStringList({"Kopfdaten_1_1", "Kopfdaten_1_2", "Kopfdaten_2_1", "Kopfdaten_2_2"}));
    EXPECT_EQ(storedText(mode, kReport, kReport, "Kopfdaten_1_2"), "12");
    if (mode == 1) {
        EXPECT_EQ(storedText(1, kReport, kReport, "EmptyCells"), "1");
        EXPECT_EQ(storedText(1, kReport, kReport, "OtherValue"), "x");
    }
    EXPECT_TRUE(core::recordedErrorReports().isEmpty());
}

// A header-line count near its limit (a hand-edited count) is written, read back and lowered
// again in moments; the settings file was walked once per key, so a write-all took hours.
TEST_F(SettingsCatalogueTest, TensOfThousandsOfHeaderLinesAreWrittenAndReadBack) {
    const int count = 30000;
    useMode(0);
    fillGlobals();
    core::AnzahlDerKopfdatenZeilen = QString::number(count);
    core::Kopfdaten.redim(count);
    for (int j = 1; j <= count; ++j) {
        core::Kopfdaten(1, j) = QString::number(j);
        core::Kopfdaten(2, j) = "C";
    }
    ASSERT_TRUE(core::RegSchreiben());
    resetGlobals();
    useMode(0);
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded);
    ASSERT_EQ(core::Kopfdaten.upperBound(), count);
    EXPECT_EQ(core::Kopfdaten(1, count), QString::number(count));
    EXPECT_EQ(core::Kopfdaten(2, count / 2), "C");

    core::AnzahlDerKopfdatenZeilen = "1";
    ASSERT_TRUE(core::RegSchreiben());
    EXPECT_EQ(storedHeaderKeys(0), (QStringList{"Kopfdaten_1_1", "Kopfdaten_2_1"}));
}

TEST_P(HeaderCellsTest, CellsAreStoredInTheFormOfTheMode) {
    const qint16 mode = static_cast<qint16>(GetParam());
    useMode(mode);
    fillGlobals();
    core::AnzahlDerKopfdatenZeilen = "2";
    core::Kopfdaten.redim(2);
    core::Kopfdaten(1, 1) = "AB";   // letters as a row
    core::Kopfdaten(2, 1) = "";     // empty
    core::Kopfdaten(1, 2) = " 7 ";  // surrounding blanks
    core::Kopfdaten(2, 2) = "c";
    core::RegSchreiben();
    const QString rowLetters = mode == 0 ? "VM" : "AB";
    EXPECT_EQ(storedText(mode, kReport, kReport, "Kopfdaten_1_1"), rowLetters);
    EXPECT_EQ(core::Kopfdaten(1, 1), rowLetters);
    EXPECT_EQ(storedText(mode, kReport, kReport, "Kopfdaten_2_1"), "NotUsed");
    EXPECT_EQ(core::Kopfdaten(2, 1), "NotUsed");
    EXPECT_EQ(core::Kopfdaten(1, 2), " 7 ");
    if (mode == 1) {
        EXPECT_EQ(storedText(1, kReport, kReport, "Kopfdaten_1_2"), "7");
    }
    if (mode == 0) {
        EXPECT_TRUE(readBytes(core::GetIniFileName()).contains("Kopfdaten_1_2= 7 \r\n"));
    }
    EXPECT_EQ(storedText(mode, kReport, kReport, "Kopfdaten_2_2"), "c");
}

TEST_P(HeaderCellsTest, WriteAllWithABadCountLeavesTheStoredLayout) {
    const qint16 mode = static_cast<qint16>(GetParam());
    writeFullStore(mode);
    const QStringList before = storedHeaderKeys(mode);
    ASSERT_EQ(before.size(), 4);
    const QString measColumns = storedText(mode, kReport, kReport, "FormMeasColums");
    if (mode == 1) core::shell().RegWrite(regPath(1, kReport, "EmptyCells"), "1");

    fillGlobals();
    core::FormMeasColums = "changed";
    core::AnzahlDerKopfdatenZeilen = "abc";
    core::RegSchreiben();

    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].number, 13);
    EXPECT_EQ(reports[0].procedure, "RegSchreiben");
    EXPECT_EQ(reports[0].style, core::BoxStyle::NoIcon);
    EXPECT_EQ(storedHeaderKeys(mode), before);
    EXPECT_EQ(storedText(mode, kReport, kReport, "FormMeasColums"), measColumns);
    if (mode == 1) {
        EXPECT_EQ(storedText(1, kReport, kReport, "EmptyCells"), "1");
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, HeaderCellsTest, ::testing::Values(0, 1));

TEST_F(SettingsCatalogueTest, KillExcelKeepsItsMeaningInTheIniFile) {
    struct Case {
        const char* value;
        const char* stored;
    } const cases[] = {
        {"1", "1"}, {"0", "0"}, {"True", "1"}, {"false", "0"}, {"2", "2"}, {"yes", "0"}, {"", "0"},
    };
    for (const Case& c : cases) {
        useMode(0);
        fillGlobals();
        core::KillEXCELProcesIfOpen = c.value;
        core::RegSchreiben();
        EXPECT_EQ(core::ReadIni("Settings", "KillEXCELProcesIfOpen"), c.stored) << c.value;
    }
    useMode(1);
    fillGlobals();
    core::KillEXCELProcesIfOpen = "True";
    core::RegSchreiben();
    EXPECT_EQ(storedText(1, "", "", "KillEXCELProcesIfOpen"), "True");
}

TEST_F(SettingsCatalogueTest, UnknownStoreModeIsReportedNotSilentlyAccepted) {
    core::CurrentUser = 2;
    core::RegLesen();
    EXPECT_FALSE(core::blnSettingsLoaded);
    core::RegSchreiben();
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].procedure, "RegLesen");
    EXPECT_EQ(reports[1].procedure, "RegSchreiben");
    for (const auto& r : reports) EXPECT_EQ(r.number, 5);
    EXPECT_FALSE(QFile::exists(core::appIniPath()));
    EXPECT_FALSE(QFile::exists(core::GetIniFileName()));
}

TEST_F(SettingsCatalogueTest, MissingIniFileIsRebuiltFromTheRegistry) {
    useMode(0);
    // The machine key holds a few settings of an earlier installation.
    core::shell().RegWrite(regPath(0, "FileSettings", "DIR"), "/results");
    core::shell().RegWrite(regPath(0, "ProgSettings", "TolProzent"), "80");
    core::shell().RegWrite(regPath(0, "ProgSettings", "OutputOption"), "3");
    core::shell().RegWrite(regPath(0, kReport, "AnzahlDerKopfdatenZeilen"), "1");
    core::shell().RegWrite(regPath(0, kReport, "Kopfdaten_1_1"), "");
    core::OutputOption = "3";
    core::RegLesenRegistry();
    core::CreateIni();
    ASSERT_TRUE(core::recordedErrorReports().isEmpty());

    const platform::IniFile ini(core::GetIniFileName());
    EXPECT_FALSE(ini.sections().contains("Settings"));
    EXPECT_EQ(ini.value("ProgSettings", "OutputOption"), QString("2"));
    EXPECT_FALSE(ini.value("ASCIISettings", "ASCII_FuerAusgabeFilterVerwenden").has_value());
    EXPECT_FALSE(ini.value("ASCIISettings", "ASCII_AusgabeOption").has_value());
    EXPECT_EQ(ini.value("ASCIISettings", "Bonus type"), QString("1"));
    EXPECT_EQ(ini.value("ASCIISettings", "Label1_22"), QString("23"));
    EXPECT_EQ(ini.value(kReport, "Kopfdaten_1_1"), QString("NotUsed"));
    EXPECT_EQ(ini.value(kReport, "FormStartRow"), QString("0"));  // cleared by the layout reader

    resetGlobals();
    useMode(0);
    core::RegLesen();
    ASSERT_TRUE(core::blnSettingsLoaded)
        << qPrintable(core::recordedErrorReports().value(0).message());
    EXPECT_EQ(core::KillEXCELProcesIfOpen, "0");
    EXPECT_FALSE(core::ASCII_FuerAusgabeFilterVerwenden);
    EXPECT_EQ(core::ASCII_AusgabeOption, "1");
    EXPECT_EQ(core::OutputOption, "2");
    EXPECT_EQ(core::DIR, "/results");
    EXPECT_EQ(core::TolProzent, "80");
    EXPECT_EQ(core::intUseNeueEinstellung, 0);
    EXPECT_EQ(core::Kopfdaten(2, 1), "NotUsed");
}

TEST_F(SettingsCatalogueTest, CreateIniReportsAFileItCannotWrite) {
    useMode(0);
    core::setDataFolder(data_ + "/gone");
    core::forgetIniFileName();
    core::RegLesenRegistry();
    core::CreateIni();
    const auto reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].number, 5);
    EXPECT_EQ(reports[0].procedure, "CreateIni");
    EXPECT_EQ(reports[0].style, core::BoxStyle::Critical);
}

}  // namespace
