#include <sys/stat.h>

#include <QFile>

#include "ExcelReportTestFixture.h"
#include "resultfiles/HeaderDataFile.h"

using namespace excelreporttest;

namespace {

class ReportDescriptionFile : public ExcelReportFixture {
  protected:
    QString path(const QString& name) const { return QDir(data_).filePath(name); }
    QByteArray headerData() const { return readBytes(resultfiles::HeaderDataPath()); }

    // What an import must not touch when it fails.
    void giveCurrentState() {
        core::FormIDColum = "old";
        core::FormStartRow = 7;
        core::LastUsedConfig = "/old.cfg";
        core::AnzahlDerKopfdatenZeilen = "1";
        core::Kopfdaten.redim(1);
        core::Kopfdaten(1, 1) = "9";
        writeBytes(resultfiles::HeaderDataPath(), "Old\r\n");
    }
    // storeUntouched: no settings file has been written (false where a folder stands in its
    // place to make the store refuse the import).
    void expectCurrentStateKept(bool storeUntouched = true) {
        EXPECT_EQ(core::FormIDColum, "old");
        EXPECT_EQ(core::FormStartRow, 7);
        EXPECT_EQ(core::LastUsedConfig, "/old.cfg");
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "1");
        EXPECT_EQ(core::Kopfdaten(1, 1), "9");
        EXPECT_EQ(headerData(), QByteArray("Old\r\n"));
        if (storeUntouched) {
            EXPECT_FALSE(QFile::exists(core::GetIniFileName()));
            EXPECT_TRUE(captions_.isEmpty());
        } else {
            EXPECT_TRUE(captions_.isEmpty() || !captions_.last().contains("R.cfg"));
        }
    }
};

TEST_F(ReportDescriptionFile, ImportsEverySettingNamesAndPathAndWritesTheStore) {
    const QStringList lines = descriptionLines({"Order", " Operator ", "Machine"});
    ASSERT_EQ(lines.size(), 43);
    ASSERT_EQ(lines[39], "[Kopfdaten]");
    writeLines(path("R.cfg"), lines);

    QString file = path("R.cfg");
    ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file));

    EXPECT_EQ(core::FormATolColum, "K");
    EXPECT_EQ(core::FormDevColum, "J");
    EXPECT_EQ(core::FormIDColum, "B");
    EXPECT_EQ(core::FormCommentColum, "M");
    EXPECT_EQ(core::CommentLength, "20");
    EXPECT_EQ(core::FormNominalColum, "C");
    EXPECT_EQ(core::FormOTolColum, "D");
    EXPECT_EQ(core::FormMeasColums, "F-H");
    EXPECT_EQ(core::FormSymbolColum, "L");
    EXPECT_EQ(core::FormUTolColum, "E");
    EXPECT_EQ(core::FormEndRow, 40);
    EXPECT_EQ(core::FormStartRow, 5);
    EXPECT_TRUE(core::blnZeilen);
    EXPECT_EQ(core::FormDateRow, "2");
    EXPECT_EQ(core::FormTimeRow, "3");
    EXPECT_EQ(core::Element3Colum, "P");
    EXPECT_EQ(core::Bezug1Colum, "Q");
    EXPECT_EQ(core::EinheitColum, "T");
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "3");
    EXPECT_EQ(core::Kopfdaten(1, 3), "3");
    EXPECT_EQ(core::Kopfdaten(2, 1), "VM");
    EXPECT_EQ(core::LfdNr, "A");
    EXPECT_EQ(core::ZeileProgrammName, "1");
    EXPECT_EQ(core::SpalteAenderungsstand, "D");
    EXPECT_EQ(core::SeitennummerSpalte, "E");
    EXPECT_EQ(core::strSeitenAnzahlSpalte, "F");
    EXPECT_EQ(core::SeitenAnzahlZeile, "60");

    EXPECT_EQ(headerData(), QByteArray("Order\r\n Operator \r\nMachine\r\n"));
    EXPECT_EQ(core::LastUsedConfig, file);
    ASSERT_EQ(captions_.size(), 1);
    EXPECT_TRUE(captions_[0].endsWith("   ---   " + file));
    // Mode 0: all settings went to the settings INI file.
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "FormIDColum"), "B");
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "LastUsedConfig"), file);
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "Kopfdaten_2_3"), "VM");
}

TEST_F(ReportDescriptionFile, RegistryModeStoresInTheRegistry) {
    useMode(1);
    writeLines(path("R.cfg"), descriptionLines({"Order"}));
    QString file = path("R.cfg");
    ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file));
    EXPECT_EQ(core::shell().RegReadText(regPath(1, "ExcelReportSettings", "FormIDColum")), "B");
    EXPECT_EQ(core::shell().RegReadText(regPath(1, "ExcelReportSettings", "LastUsedConfig")), file);
    EXPECT_EQ(core::RegistryPfad, regPath(1, "ExcelReportSettings", ""));
}

TEST_F(ReportDescriptionFile, CfgIsAppendedUnlessTheNameEndsInLowerCaseCfg) {
    writeLines(path("R.cfg"), descriptionLines({"Order"}));
    struct Case {
        QString given;
        QString after;
        bool imported;
    };
    const Case cases[] = {
        {path("R"), path("R.cfg"), true},
        {path("R.cfg"), path("R.cfg"), true},
        {path("R.CFG"), path("R.CFG.cfg"), false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        QString file = c.given;
        EXPECT_EQ(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file),
                  c.imported)
            << qPrintable(c.given);
        EXPECT_EQ(file, c.after);
    }
}

TEST_F(ReportDescriptionFile, MissingOrEmptyFileGivesFalseAndChangesNothing) {
    giveCurrentState();
    writeBytes(path("Empty.cfg"), "");
    for (const QString& name : {path("Gone.cfg"), path("Empty.cfg")}) {
        QString file = name;
        EXPECT_FALSE(
            excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file));
    }
    expectCurrentStateKept();
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(excelreport::DescriptionProblem(), path("Empty.cfg") + ": the file is empty");
    QString gone = path("Gone");
    EXPECT_FALSE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(gone));
    EXPECT_EQ(excelreport::DescriptionProblem(), path("Gone.cfg") + ": no such file");
    // A pipe or a device has no length either; it was said to be an empty file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("Pipe.cfg")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", path("Device.cfg")));
    for (const QString& name : {path("Pipe.cfg"), path("Device.cfg")}) {
        QString file = name;
        EXPECT_FALSE(
            excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file));
        EXPECT_EQ(excelreport::DescriptionProblem(), name + ": not a file but a pipe or a device");
    }
    expectCurrentStateKept();
}

TEST_F(ReportDescriptionFile, GroupsCutShortByTheMarkerReadAsNotUsed) {
    for (int groups = 0; groups < 3; ++groups) {
        writeLines(path("R.cfg"), descriptionLines({"Order", "Part"}, groups));
        QString file = path("R.cfg");
        ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file))
            << groups;
        const QStringList values{core::ZeileProgrammName,     core::SpalteProgrammName,
                                 core::ZeileZeichnungsnummer, core::SpalteZeichnungsnummer,
                                 core::ZeileAenderungsstand,  core::SpalteAenderungsstand,
                                 core::SeitennummerSpalte,    core::SeitennummerZeile,
                                 core::strSeitenAnzahlSpalte, core::SeitenAnzahlZeile};
        const int kept = groups == 0 ? 0 : groups == 1 ? 2 : 6;
        for (int k = 0; k < values.size(); ++k)
            EXPECT_EQ(values[k] == "NotUsed", k >= kept) << groups << " " << k;
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
        EXPECT_EQ(core::Kopfdaten(2, 2), "VM");
    }
}

// Blank lines at the end of a hand-edited file are no header-data names: counted as names
// they moved the header-data cells, the running number and the page cells to other lines.
// An empty name whose cells the file holds stays a name.
TEST_F(ReportDescriptionFile, BlankLinesAtTheEndAreNoNames) {
    struct Case {
        const char* what;
        QStringList names;
        int groups;
        QStringList blankLines;
    };
    const std::vector<Case> cases{
        {"two blank lines", {"Order", "Part"}, 3, {"", ""}},
        {"one blank line", {"Order", "Part"}, 3, {""}},
        {"three blank lines of blanks", {"Order", "Part"}, 3, {" ", "", "  "}},
        {"two blank lines, groups cut short", {"Order", "Part"}, 1, {"", ""}},
        {"an empty last name with its cells", {"Order", ""}, 3, {}},
        {"an empty last name and a blank line", {"Order", ""}, 3, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLines(path("R.cfg"), descriptionLines(c.names, c.groups) + c.blankLines);
        QString file = path("R.cfg");
        ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file))
            << qPrintable(excelreport::DescriptionProblem());
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
        EXPECT_EQ(core::Kopfdaten(1, 2), "2");
        EXPECT_EQ(core::Kopfdaten(2, 2), "VM");
        EXPECT_EQ(core::LfdNr, "A");
        EXPECT_EQ(core::ZeileProgrammName, "1");
        EXPECT_EQ(core::SeitenAnzahlZeile, c.groups == 3 ? "60" : "NotUsed");
        EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()), c.names);
    }
}

// A settings store that refuses the description keeps the old one, which the report would
// be written with: the import must not report success (an unattended run ends with its
// error instead).
TEST_F(ReportDescriptionFile, StoreThatCannotBeWrittenFailsTheImport) {
    writeLines(path("R.cfg"), descriptionLines({"Order"}));
    QDir().mkpath(core::GetIniFileName());  // in the settings file's place: a folder
    QString file = path("R.cfg");
    EXPECT_FALSE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file));
    EXPECT_EQ(excelreport::DescriptionProblem(), file + ": the settings could not be stored");
    const QList<core::ErrorReport> reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].procedure, "RegSchreiben");
}

// The registry store takes the description's name first, while the header-data names are
// already written: a registry that refuses it fails the import as a store that cannot be
// written, naming the hive, not as header-data names that could not be written.
TEST_F(ReportDescriptionFile, RegistryThatRefusesTheDescriptionsNameIsNamed) {
    useMode(1);
    writeLines(path("R.cfg"), descriptionLines({"Order"}));
    const QString hive = qEnvironmentVariable("KORVANE_REGISTRY_DIR") + "/HKEY_CURRENT_USER.reg";
    QFile::remove(hive);
    ASSERT_TRUE(QDir().mkpath(hive));  // in the hive file's place: a folder
    QString file = path("R.cfg");
    EXPECT_FALSE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file));
    const QString problem = excelreport::DescriptionProblem();
    EXPECT_TRUE(problem.startsWith(file + ": the settings could not be stored"))
        << qPrintable(problem);
    EXPECT_TRUE(problem.contains(hive)) << qPrintable(problem);
    QDir(hive).removeRecursively();
}

// A store that takes the description while app.ini cannot be written afterwards holds it: the
// import succeeds (the store has said what it could not write), nothing is put back.
TEST_F(ReportDescriptionFile, AppIniThatCannotBeWrittenKeepsTheStoredImport) {
    writeLines(path("R.cfg"), descriptionLines({"Order", "Part"}));
    QFile::remove(core::appIniPath());
    ASSERT_TRUE(QDir().mkpath(core::appIniPath()));  // in app.ini's place: a folder
    QString file = path("R.cfg");
    EXPECT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file));
    QDir(core::appIniPath()).removeRecursively();
    const QList<core::ErrorReport> reports = core::recordedErrorReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].procedure, "RegSchreiben");
    EXPECT_EQ(core::LastUsedConfig, file);
    EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()),
              QStringList({"Order", "Part"}));
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "2");
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "LastUsedConfig"), file);
}

// A store that refuses the description leaves the layout, HeaderData.cfg and the last
// description as they were: new header-data names beside the old layout in the store would
// put every report's header data into the wrong cells, and the caption would name a
// description that was never stored.
TEST_F(ReportDescriptionFile, StoreThatCannotBeWrittenLeavesTheCurrentLayout) {
    writeLines(path("R.cfg"), descriptionLines({"Order", "Part"}));
    giveCurrentState();
    QDir().mkpath(core::GetIniFileName());  // in the settings file's place: a folder
    QString file = path("R.cfg");
    EXPECT_FALSE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file));
    expectCurrentStateKept(false);
}

TEST_F(ReportDescriptionFile, ASecondMarkerIsAName) {
    writeLines(path("R.cfg"), descriptionLines({"Order", "[Kopfdaten]", "Part"}));
    QString file = path("R.cfg");
    ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file));
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "3");
    EXPECT_EQ(headerData(), QByteArray("Order\r\n[Kopfdaten]\r\nPart\r\n"));
}

TEST_F(ReportDescriptionFile, MalformedFileIsLoggedWithItsLineAndNothingIsStored) {
    const QStringList good = descriptionLines({"Order", "Part"});
    struct Case {
        const char* what;
        QStringList lines;
        const char* logged;
    };
    QStringList rowText = good, orientation = good, truncated = good.mid(0, 20), shifted = good;
    QStringList rowZero = good, digitColumn = good, farColumn = good, sharedColumn = good;
    rowText[11] = "five";
    orientation[12] = "rows";
    rowZero[11] = "0";
    digitColumn[7] = "F1";
    farColumn[7] = "F-XFE";
    sharedColumn[7] = "F-H,G";
    sharedColumn[12] = "0";  // characteristics in columns
    shifted.insert(23, "extra");
    QStringList noMarkerShort = descriptionLines({}, 3).mid(0, 30);
    QStringList manyNames;
    for (int k = 1; k <= 32768; ++k) manyNames << QString("N%1").arg(k);
    manyNames = descriptionLines(manyNames);
    const Case cases[] = {
        {"first row not a number", rowText, "line 12: not a row number: \"five\""},
        {"orientation not a boolean", orientation, "line 13: not an orientation"},
        {"file ends early", truncated, "line 21 is missing"},
        {"header marker out of place", shifted,
         "is on line 39, where the description expects line 38"},
        {"groups end without marker", noMarkerShort, "line 31 is missing"},
        // Values the report writer would refuse are refused here, before anything changes.
        {"first row 0", rowZero, "line 12: the first row is 0; rows are counted from 1"},
        {"digit in the column list", digitColumn,
         "line 8: the measured-value columns \"F1\" may hold only column letters"},
        {"column beyond the last", farColumn, "\"F-XFE\" go beyond the last column (XFD)"},
        {"one column for two characteristics", sharedColumn, "\"F-H,G\" give the column G twice"},
        // The store counts the header-data lines in 16 bits.
        {"more names than the store counts", manyNames,
         "32768 header-data names; the settings hold at most 32767"},
    };
    for (const Case& c : cases) {
        giveCurrentState();
        QFile::remove(core::GetIniFileName());
        writeLines(path("Bad.cfg"), c.lines);
        QString file = path("Bad.cfg");
        EXPECT_FALSE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file))
            << c.what;
        expectCurrentStateKept();
        EXPECT_TRUE(debugLog().contains(QString::fromUtf8(c.logged))) << c.what << "\n"
                                                                      << qPrintable(debugLog());
        EXPECT_TRUE(
            debugLog().contains("Formular_Einstellungen_aus_Datei_in_Registrierung_speichern"));
        // The caller's message names the file and what is wrong.
        EXPECT_TRUE(excelreport::DescriptionProblem().startsWith(file + ": "));
        EXPECT_TRUE(excelreport::DescriptionProblem().contains(QString::fromUtf8(c.logged)));
    }
}

TEST_F(ReportDescriptionFile, HeaderLineCountWritesNamesAndRemembersTheFile) {
    writeLines(path("R.cfg"), descriptionLines({"A", "", "C"}));
    // Without a settings file it creates none: one holding a single key would pass for a
    // complete one at the next start.
    EXPECT_EQ(excelreport::ZahlDerKopfZeilenErmitteln(path("R.cfg")), 3);
    EXPECT_EQ(core::LastUsedConfig, path("R.cfg"));
    EXPECT_FALSE(QFile::exists(core::GetIniFileName()));

    writeLines(core::GetIniFileName(), {"[Settings]", "Other=1"});
    EXPECT_EQ(excelreport::ZahlDerKopfZeilenErmitteln(path("R.cfg")), 3);
    EXPECT_EQ(headerData(), QByteArray("A\r\n\r\nC\r\n"));
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "LastUsedConfig"), path("R.cfg"));

    // A file without a header-data section empties HeaderData.cfg.
    writeLines(path("N.cfg"), descriptionLines({}));
    EXPECT_EQ(excelreport::ZahlDerKopfZeilenErmitteln(path("N.cfg")), 0);
    EXPECT_EQ(headerData(), QByteArray());
    EXPECT_EQ(excelreport::ZahlDerKopfZeilenErmitteln(path("Gone.cfg")), 0);
    EXPECT_EQ(core::LastUsedConfig, path("N.cfg"));
}

// A batch run names its description relative to its own working folder; the design dialog
// reads the header-data names from the remembered file later, from another working folder.
TEST_F(ReportDescriptionFile, DescriptionNamedRelativeIsRememberedByItsFullPath) {
    writeLines(path("R.cfg"), descriptionLines({"Order", "Operator"}));
    writeLines(core::GetIniFileName(), {"[Settings]", "Other=1"});
    struct WorkingFolder {
        QString before = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(before); }
    } kept;
    ASSERT_TRUE(QDir::setCurrent(data_));
    // A linked folder with ".." after it: the system goes up from the link's target, so
    // "current/../R" is the description beside that target's folder, not the one here.
    ASSERT_TRUE(QDir(data_).mkpath("versions/v2"));
    writeLines(path("versions/R.cfg"), descriptionLines({"Machine"}));
    ASSERT_TRUE(QFile::link("versions/v2", path("current")));
    const QString versions = QDir(path("versions")).canonicalPath() + "/R.cfg";
    const struct {
        QString given;
        QString remembered;
    } named[] = {
        {"R.cfg", path("R.cfg")},
        {"./R", path("R.cfg")},
        {"../" + QDir(data_).dirName() + "/R", path("R.cfg")},
        {"current/../R", versions},
        {"./current/../R.cfg", versions},
    };
    for (const auto& c : named) {
        SCOPED_TRACE(c.given.toStdString());
        core::LastUsedConfig = "/old.cfg";
        QString file = c.given;
        const bool imported =
            excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file);
        EXPECT_TRUE(imported);
        EXPECT_EQ(core::LastUsedConfig, c.remembered);
        EXPECT_EQ(core::ReadIni("ExcelReportSettings", "LastUsedConfig"), c.remembered);
        ASSERT_FALSE(captions_.isEmpty());
        EXPECT_TRUE(captions_.last().endsWith("   ---   " + c.remembered));
    }
}

// A description saved as UTF-16 and cut by one byte is read with a replacement character
// at the cut: the header lines before it count, and no error stops the import.
TEST_F(ReportDescriptionFile, DamagedUnicodeDescriptionStillCountsItsHeaderLines) {
    const QString text = descriptionLines({"A", "B"}).join("\r\n") + "\r\n";
    QByteArray bytes("\xFF\xFE");
    bytes += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    writeBytes(path("R.cfg"), bytes + "C");
    EXPECT_EQ(excelreport::ZahlDerKopfZeilenErmitteln(path("R.cfg")), 3);
    // The replacement character is kept as read (UTF-8 with its mark), not turned into "?".
    EXPECT_EQ(headerData(),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("A\r\nB\r\n\uFFFD\r\n").toUtf8());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// Hand-edited and copied descriptions: line ends, byte-order marks, UTF-16 and a marker line
// with a blank after it all give the same settings and names.
TEST_F(ReportDescriptionFile, LineEndsEncodingsAndMarkerBlanksReadAlike) {
    const QStringList names{QStringLiteral("Prüfer"), QStringLiteral("Оператор"),
                            QStringLiteral("検査員")};
    const QStringList lines = descriptionLines(names);
    const auto utf16 = [](const QString& text) {
        return QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    QStringList markerBlank = lines, markerTab = lines;
    markerBlank[39] = "[Kopfdaten] ";
    markerTab[39] = "[Kopfdaten]\t";
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-8 with mark, CR LF", "\xEF\xBB\xBF" + lines.join("\r\n").toUtf8() + "\r\n"},
        {"UTF-8 with mark, LF", "\xEF\xBB\xBF" + lines.join("\n").toUtf8() + "\n"},
        {"UTF-8 with mark, no end", "\xEF\xBB\xBF" + lines.join("\r\n").toUtf8()},
        {"UTF-16, CR LF", utf16(lines.join("\r\n") + "\r\n")},
        {"marker with a blank", "\xEF\xBB\xBF" + markerBlank.join("\r\n").toUtf8() + "\r\n"},
        {"marker with a tab", "\xEF\xBB\xBF" + markerTab.join("\n").toUtf8() + "\n"},
    };
    for (const Case& c : cases) {
        writeBytes(path("R.cfg"), c.bytes);
        QString file = path("R.cfg");
        ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file))
            << c.what << ": " << qPrintable(excelreport::DescriptionProblem());
        EXPECT_EQ(core::FormIDColum, "B") << c.what;
        EXPECT_EQ(core::FormStartRow, 5) << c.what;
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "3") << c.what;
        EXPECT_EQ(core::SeitenAnzahlZeile, "60") << c.what;
        EXPECT_EQ(headerData(), QByteArray("\xEF\xBB\xBF") + (names.join("\r\n") + "\r\n").toUtf8())
            << c.what;
    }
}

}  // namespace
