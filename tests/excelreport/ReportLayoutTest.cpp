/*
 * Tests how the Excel report layout is read, checked and derived. The layout comes from the
 * settings file's [ExcelReportSettings] section or, in mode 1, from the registry. When no layout
 * is stored at all, an example description file stands in. The ReportLayout fixture writes the
 * stored values and places the example, then calls Formular_Einstellungen_aus_Registrierung_lesen
 * through read(). Results are checked through shared core and excelreport globals, Debug.log, the
 * recorded message boxes and DescriptionProblem(). Each test sets those globals before read(),
 * because a read overwrites them.
 */
#include "ExcelReportTestFixture.h"
#include "core/Language.h"
#include "resultfiles/HeaderDataFile.h"

using namespace excelreporttest;

namespace {

// Helpers that write a stored layout in either store and run one read of it.
class ReportLayout : public ExcelReportFixture {
  protected:
    // A valid layout section of the settings INI file, with replacements.
    void writeIni(const QMap<QString, QString>& changes = {}, bool withSection = true) {
        // Default layout that passes every check. A change replaces a value by key, and "<absent>"
        // drops the key. For example, {{"FormIDColum", "B=C"}} writes the line "FormIDColum=B=C".
        // "25abc" and the letter "X" for a row are meant to be read in part or refused one by one,
        // without failing the read.
        QList<std::pair<QString, QString>> values{{"AnzahlDerKopfdatenZeilen", "2"},
                                                  {"Zeile_Spalte", "True"},
                                                  {"FormStartRow", "5"},
                                                  {"FormEndRow", "40"},
                                                  {"FormMeasColums", "D,F-H"},
                                                  {"FormIDColum", "B"},
                                                  {"FormNominalColum", "C"},
                                                  {"FormUTolColum", "NotUsed"},
                                                  {"FormOTolColum", "E"},
                                                  {"FormDevColum", "I"},
                                                  {"FormATolColum", "J"},
                                                  {"FormSymbolColum", "K"},
                                                  {"FormCommentColum", "NotUsed"},
                                                  {"CommentLength", "25abc"},
                                                  {"ZeileProgrammName", "1"},
                                                  {"SpalteProgrammName", "B"},
                                                  {"SeitennummerZeile", "X"},
                                                  {"LfdNr", "A"},
                                                  {"Kopfdaten_1_1", "2"},
                                                  {"Kopfdaten_2_1", "C"},
                                                  {"Kopfdaten_1_2", "NotUsed"},
                                                  {"Kopfdaten_2_2", "NotUsed"}};
        // The layout sits between two other sections, and [ASCIISettings] also has a FormIDColum.
        // A read that ignored sections would yield "Z" instead of "B".
        QStringList lines{"[Settings]", "Other=1"};
        // Without the header, the layout keys fall under [Settings], so the layout section is
        // absent but the keys are still in the file.
        if (withSection) lines.append("[ExcelReportSettings]");
        // The loop binds by reference so a change can overwrite the default in place before the
        // line is formed.
        for (auto& [key, value] : values) {
            if (changes.contains(key)) value = changes[key];
            // A key that is left out is not the same as an empty value. The no-layout test uses
            // both forms.
            if (value != "<absent>") lines.append(key + "=" + value);
        }
        lines += {"[ASCIISettings]", "FormIDColum=Z"};
        writeLines(core::GetIniFileName(), lines);
    }
    // The example description where the fallback looks for it.
    void provideExample(const QStringList& lines) {
        // mkpath also makes any missing parent folders, so the example can be placed before
        // anything else exists in data_.
        QDir().mkpath(QDir(data_).filePath("Examples"));
        writeLines(QDir(data_).filePath("Examples/Example_Report_Rows.cfg"), lines);
    }
    // The reader takes the template path by non-const reference, so a local copy is passed. The
    // ".xlsx" default gives the 16384-column limit.
    bool read(const QString& templatePath = "form.xlsx") {
        QString t = templatePath;
        return excelreport::Formular_Einstellungen_aus_Registrierung_lesen(t);
    }
    void writeRegistry(const QString& key, const QString& value) {
        // Every value goes to store mode 1, the mode that useMode(1) selects in the registry
        // tests.
        core::shell().RegWrite(regPath(1, "ExcelReportSettings", key), value);
    }
    void writeValidRegistry() {
        // A complete registry layout that passes the checks. Zeile_Spalte "-1" selects rows. An
        // empty LfdNr turns into "NotUsed". FormCommentColum is left out on purpose, to show a
        // missing optional value.
        const QList<std::pair<QString, QString>> values{
            {"Zeile_Spalte", "-1"},  {"FormStartRow", "5"},        {"FormEndRow", "40"},
            {"FormMeasColums", "D"}, {"FormIDColum", "B"},         {"FormNominalColum", "C"},
            {"FormUTolColum", "D"},  {"FormOTolColum", "E"},       {"FormDevColum", "NotUsed"},
            {"FormATolColum", "J"},  {"FormSymbolColum", "K"},     {"LfdNr", ""},
            {"Kopfdaten_1_1", "3"},  {"Kopfdaten_2_1", "NotUsed"}, {"EmptyCells", "1"}};
        for (const auto& [key, value] : values) writeRegistry(key, value);
    }
};

TEST_F(ReportLayout, MeasuredValueColumnLists) {
    struct Case {
        QString list;
        QString templatePath;
        bool ok;
        QStringList columns;
    };
    // The list keeps a leading "" so that positions count from 1. "F-H" expands to 6, 7, 8, and a
    // reversed range "H-F" yields only H. "A B" keeps only A. An empty part between commas becomes
    // column 0. "IV" (256) is the .xls limit, so "IW" fails there. "A,XFE" fails but keeps the A
    // that was parsed before it.
    const Case cases[] = {
        {"D,F-H", "", true, {"", "4", "6", "7", "8"}},
        {"H-F", "", true, {"", "8"}},
        {"A B", "", true, {"", "1"}},
        {"A,,B", "", true, {"", "1", "0", "2"}},
        {"IV", "form.xls", true, {"", "256"}},
        {"IW", "form.xls", false, {""}},
        {"XFD", "form.xlsx", true, {"", "16384"}},
        {"A,XFE", "form.xlsm", false, {"", "1"}},
        {"NotUsed", "", false, {""}},
    };
    for (const Case& c : cases) {
        // The report writer's template decides the column limit.
        excelreport::FormularPfad = c.templatePath;
        EXPECT_EQ(excelreport::canExport(c.list, c.templatePath), c.ok) << qPrintable(c.list);
        EXPECT_EQ(excelreport::MesswertSpalten, c.columns) << qPrintable(c.list);
        // The count leaves out the placeholder at index 0.
        EXPECT_EQ(excelreport::AnzahlMesswertSpalten, c.columns.size() - 1);
    }
}

TEST_F(ReportLayout, ColumnHelpers) {
    // Letters count in base 26 and ignore case, so "az" is 1*26 + 26 = 52. Text without letters
    // gives 0. A column past MaxSpalten gives -1: XFE is 24*676 + 6*26 + 5 = 16385.
    EXPECT_EQ(excelreport::getCol("A"), 1);
    EXPECT_EQ(excelreport::getCol("az"), 52);
    EXPECT_EQ(excelreport::getCol("12"), 0);
    EXPECT_EQ(excelreport::getCol(""), 0);
    EXPECT_EQ(excelreport::getCol("XFE"), -1);
    EXPECT_EQ(excelreport::MaxSpalten, 16384);
    // A letter maps to 1 to 26 in either case, and a blank maps to -32. A caller must reject
    // non-letters before summing.
    EXPECT_EQ(excelreport::GetLetterNumber("a"), 1);
    EXPECT_EQ(excelreport::GetLetterNumber(" "), -32);
    // Both "," and "-" split the text, so a range collapses to its two ends. Expanding the range
    // is left to the caller.
    EXPECT_EQ(excelreport::MultiSplit("D,F-H", {"", ",", "-"}), QStringList({"D", "F", "H"}));
    // The extension keeps its case and is taken only from the file name, so the dot in "/a.b/" is
    // ignored. No dot gives "".
    EXPECT_EQ(excelreport::GetExtension("/a.b/form.XLSM"), "XLSM");
    EXPECT_EQ(excelreport::GetExtension("form"), "");
}

TEST_F(ReportLayout, CellPositionCheckAndItsLogLines) {
    struct Case {
        QString name, value;
        bool isLfdNr, isRow, zeilen, ok;
        QString logged;
    };
    // Row keys need an integer, with blanks around it trimmed. LfdNr needs a letter only while
    // blnZeilen is true. "notused" in any case, or an empty value, fails without a log line,
    // because it means "not used".
    const Case cases[] = {
        {"ZeileProgrammName", "B", false, true, true, false,
         "The value <B> for <ZeileProgrammName> must be an integer. The converter can not be use "
         "this value"},
        {"LfdNr", "3", true, false, true, false,
         "The value <3> for <LfdNr> must be an letter for blnZeilen=True. The converter can not "
         "be use this value"},
        {"LfdNr", "3", true, false, false, true, ""},
        {"SpalteProgrammName", "AB", false, false, true, true, ""},
        {"ZeileProgrammName", " 12 ", false, true, false, true, ""},
        {"ZeileProgrammName", "notused", false, true, true, false, ""},
        {"ZeileProgrammName", "", false, true, true, false, ""},
    };
    for (const Case& c : cases) {
        // Debug.log is deleted before each case, so each case's log line is checked on its own.
        QFile::remove(QDir(data_).filePath("Debug.log"));
        // The check reads blnZeilen from the global, so it is set per case.
        core::blnZeilen = c.zeilen;
        EXPECT_EQ(excelreport::CheckCellPosition(c.name, c.value, c.isLfdNr, c.isRow), c.ok)
            << qPrintable(c.value);
        if (c.logged.isEmpty())
            EXPECT_TRUE(debugLog().isEmpty()) << qPrintable(debugLog());
        else
            EXPECT_TRUE(debugLog().contains(c.logged)) << qPrintable(debugLog());
    }
}

TEST_F(ReportLayout, IniLayoutSetsSettingsFlagsAndLists) {
    writeIni({{"FormIDColum", "B=C"}});
    // A stale value is set first to show that the read overwrites it rather than keeping it.
    core::FormSymbolColum = "old";
    ASSERT_TRUE(read());
    EXPECT_TRUE(core::blnZeilen);
    EXPECT_EQ(core::FormStartRow, 5);
    EXPECT_EQ(core::FormEndRow, 40);
    EXPECT_EQ(core::FormIDColum, "B");  // cut at the second "="
    EXPECT_EQ(core::FormSymbolColum, "K");
    EXPECT_TRUE(excelreport::blnFormIDColum);
    EXPECT_FALSE(excelreport::blnFormUTolColum);
    EXPECT_FALSE(excelreport::blnFormCommentColum);
    // Only the leading digits of "25abc" are kept.
    EXPECT_EQ(core::CommentLength, "25");
    EXPECT_TRUE(excelreport::blnZeileProgrammName);
    EXPECT_TRUE(excelreport::blnSpalteProgrammName);
    EXPECT_FALSE(excelreport::blnSeitennummerZeile);  // a letter where a row belongs
    EXPECT_TRUE(debugLog().contains("The value <X> for <SeitennummerZeile> must be an integer"));
    EXPECT_TRUE(excelreport::blnLfdNr);
    EXPECT_EQ(excelreport::LfdNrZelle, "A");
    EXPECT_EQ(excelreport::MesswertSpalten, QStringList({"", "4", "6", "7", "8"}));
    // AnzahlDerKopfdatenZeilen=2 gives two entries behind the placeholder. A "NotUsed" entry is
    // kept in the list, not dropped.
    EXPECT_EQ(excelreport::KopfdatenZeilen, QStringList({"", "2", "NotUsed"}));
    EXPECT_EQ(excelreport::KopfdatenSpalten, QStringList({"", "C", "NotUsed"}));
    EXPECT_EQ(core::Kopfdaten(2, 1), "C");
    EXPECT_TRUE(excelreport::blnKopfdaten);
    // Refused single values are only logged; no message box is shown.
    EXPECT_TRUE(boxTexts().isEmpty());
}

// A key given twice in a hand-edited file: the layout takes the line the settings store reads
// (and the design dialog shows and changes), the first; a later one is not seen.
TEST_F(ReportLayout, IniKeyGivenTwiceCountsOnceAsTheStoreReadsIt) {
    // The lowercase and blank-padded "kopfdaten_2_1 = Q" checks that a duplicate spelled
    // differently still loses to the first line.
    const struct {
        const char* key;
        QString later;  // the second line
        std::function<QString()> value;
    } cases[] = {
        {"FormIDColum", "FormIDColum=X", [] { return core::FormIDColum; }},
        {"FormStartRow", "FormStartRow=9", [] { return QString::number(core::FormStartRow); }},
        {"FormMeasColums", "FormMeasColums=F1", [] { return core::FormMeasColums; }},
        {"Kopfdaten_2_1", "kopfdaten_2_1 = Q", [] { return excelreport::KopfdatenSpalten[1]; }},
        {"LfdNr", "LfdNr=7", [] { return excelreport::LfdNrZelle; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        writeIni();
        // The file is decoded and re-encoded as ANSI, so it keeps its encoding. Inserting before
        // [ASCIISettings] puts the duplicate at the end of the layout section.
        QString text = platform::TextCodec::decodeAnsi(readBytes(core::GetIniFileName()));
        text.replace("[ASCIISettings]", c.later + "\r\n[ASCIISettings]");
        writeBytes(core::GetIniFileName(), platform::TextCodec::encodeAnsi(text));
        ASSERT_TRUE(read()) << qPrintable(excelreport::DescriptionProblem());
        // The result is compared with what the settings store reads, not with a literal, so the
        // test holds whichever line the store takes.
        EXPECT_EQ(c.value(), core::ReadIni("ExcelReportSettings", c.key));
    }
}

TEST_F(ReportLayout, IniWithoutTheSectionClearsTheStartingCellsOnly) {
    // With no layout section, only the start cells (FormIDColum, FormStartRow) are cleared. The
    // other globals keep what they held, and the read still succeeds.
    writeIni({}, false);
    core::FormIDColum = "B";
    core::FormSymbolColum = "K";
    core::FormStartRow = 9;
    ASSERT_TRUE(read());
    EXPECT_EQ(core::FormIDColum, "");
    EXPECT_EQ(core::FormStartRow, 0);
    EXPECT_EQ(core::FormSymbolColum, "K");
}

// A stored layout that fails a check is refused, naming the setting; the example does not
// replace it, so nothing the operator stored changes.
TEST_F(ReportLayout, InvalidIniLayoutIsRefusedNotReplaced) {
    const struct {
        QMap<QString, QString> change;
        const char* problem;
    } cases[] = {
        {{{"FormMeasColums", "D,4"}}, "FormMeasColums = \"D,4\": only column letters"},
        {{{"FormMeasColums", "D-XFE"}}, "FormMeasColums = \"D-XFE\": a column lies beyond"},
        {{{"FormStartRow", "0"}}, "FormStartRow = \"0\": rows are counted from 1"},
        // Characteristics in columns: one position given twice would be one column for two
        // characteristics, the later overwriting the earlier on the page.
        {{{"Zeile_Spalte", "False"}, {"FormMeasColums", "C-E,D"}},
         "FormMeasColums = \"C-E,D\": the column D is given twice"},
    };
    // The example is present, to show that a refused layout does not fall back to it.
    provideExample(descriptionLines({"Order"}));
    core::LastUsedConfig = QDir(data_).filePath("mine.cfg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        writeIni(c.change);
        // LastUsedConfig is stored and later compared, because taking the example would change it.
        core::WriteIni("ExcelReportSettings", "LastUsedConfig", core::LastUsedConfig);
        // A byte snapshot of the file proves the refused read rewrote nothing.
        const QByteArray stored = readBytes(core::GetIniFileName());
        EXPECT_FALSE(read());
        const QString problem = excelreport::DescriptionProblem();
        EXPECT_TRUE(problem.startsWith(core::GetIniFileName() + " [ExcelReportSettings]: "))
            << qPrintable(problem);
        EXPECT_TRUE(problem.contains(c.problem)) << qPrintable(problem);
        EXPECT_TRUE(debugLog().contains(problem)) << qPrintable(debugLog());
        EXPECT_EQ(readBytes(core::GetIniFileName()), stored);
        EXPECT_EQ(core::LastUsedConfig, QDir(data_).filePath("mine.cfg"));
        EXPECT_TRUE(boxTexts().isEmpty());  // the report writer shows it
    }
    // A value of the wrong kind raises to the caller; the problem names the setting.
    writeIni({{"FormEndRow", "many"}});
    // A row value that is not a number throws ComError instead of returning false. The problem
    // text is still set before the throw.
    EXPECT_THROW(read(), platform::ComError);
    EXPECT_TRUE(excelreport::DescriptionProblem().endsWith("FormEndRow = \"many\""));
    // A good layout leaves no problem behind. In rows a position given twice is only tested
    // twice for a free place.
    writeIni();
    EXPECT_TRUE(read());
    EXPECT_TRUE(excelreport::DescriptionProblem().isEmpty());
    // In the rows layout, a position given twice (F) passes. Only the columns layout refuses
    // duplicates.
    writeIni({{"FormMeasColums", "D,F-H,F"}});
    EXPECT_TRUE(read());
}

// Where no layout is stored at all (as in a fresh settings file) the example stands in.
TEST_F(ReportLayout, NoStoredLayoutTakesTheExampleAndDerivesFromIt) {
    // Two forms count as "no layout": zero rows with an empty list, or the row and list keys
    // missing entirely.
    const QMap<QString, QString> empty[] = {
        {{"FormStartRow", "0"}, {"FormEndRow", "0"}, {"FormMeasColums", ""}},
        {{"FormStartRow", "0"}, {"FormEndRow", "<absent>"}, {"FormMeasColums", "<absent>"}},
    };
    for (const auto& change : empty) {
        writeIni(change);
        provideExample(descriptionLines({"Order"}));
        ASSERT_TRUE(read());
        // The example is now the stored and derived layout.
        EXPECT_EQ(core::LastUsedConfig, QDir(data_).filePath("Examples/Example_Report_Rows.cfg"));
        // The example's list is written back into the store, not just used in memory.
        EXPECT_EQ(core::ReadIni("ExcelReportSettings", "FormMeasColums"), "F-H");
        EXPECT_EQ(excelreport::MesswertSpalten, QStringList({"", "6", "7", "8"}));
        EXPECT_EQ(excelreport::KopfdatenZeilen, QStringList({"", "1"}));
        EXPECT_TRUE(excelreport::blnFormIDColum);
        EXPECT_FALSE(debugLog().contains("New ini file created"));
        // The file is deleted so the next case starts from no file.
        QFile::remove(core::GetIniFileName());
    }
}

TEST_F(ReportLayout, MissingIniImportsTheExampleAndLogsTheNewFile) {
    provideExample(descriptionLines({}));
    ASSERT_TRUE(read());
    EXPECT_TRUE(QFile::exists(core::GetIniFileName()));
    EXPECT_EQ(core::FormIDColum, "B");
    // The line begins with " - Info: " and ends in CRLF. It appears only when the file did not
    // exist, unlike the empty-layout cases.
    EXPECT_TRUE(debugLog().contains(" - Info: New ini file created.\r\n"));
    EXPECT_TRUE(excelreport::EXCELInstallationGefunden);
}

// A Debug.log that cannot take the line (a folder in its place, a full disk) only costs the
// line: the new settings file is still made and read, so a first start goes on.
TEST_F(ReportLayout, NewIniFileLineThatCannotBeLoggedDoesNotStopTheRead) {
    provideExample(descriptionLines({}));
    // A folder named Debug.log makes the log write fail.
    ASSERT_TRUE(QDir(data_).mkdir("Debug.log"));
    ASSERT_TRUE(read());
    EXPECT_TRUE(QFile::exists(core::GetIniFileName()));
    EXPECT_EQ(core::FormIDColum, "B");
    // The failed write shows its own error box, but read() above still returned true.
    EXPECT_EQ(boxTexts(), QStringList{"Error 75 (Path/File access error) in procedure "
                                      "writeDebugFile, line 40."});
}

TEST_F(ReportLayout, TheExampleLeavesTheOperatorsHeaderDataNames) {
    const QString headerData = resultfiles::HeaderDataPath();
    resultfiles::WriteHeaderDataNames(headerData, {"PARTNO", "ORDER"});
    // The example has header-data names of its own. They must not replace the operator's existing
    // names.
    provideExample(descriptionLines({"Auftrag", "Bediener"}));
    ASSERT_TRUE(read());
    EXPECT_EQ(resultfiles::ReadHeaderDataNames(headerData), QStringList({"PARTNO", "ORDER"}));

    // Without names of its own the operator gets the example's.
    QFile::remove(headerData);
    // The settings file is also removed, so the read imports the example again.
    QFile::remove(core::GetIniFileName());
    ASSERT_TRUE(read());
    EXPECT_EQ(resultfiles::ReadHeaderDataNames(headerData), QStringList({"Auftrag", "Bediener"}));
}

TEST_F(ReportLayout, ExampleOfTheDataFolderComesBeforeTheShippedOne) {
    QDir().mkpath(QDir(program_).filePath("Examples"));
    const QString shipped = QDir(program_).filePath("Examples/Example_Report_Rows.cfg");
    writeLines(shipped, descriptionLines({}));
    // With only the shipped copy in the program folder, that copy is found.
    EXPECT_EQ(excelreport::ExampleDescriptionPath(), shipped);
    ASSERT_TRUE(read());
    EXPECT_EQ(core::LastUsedConfig, shipped);

    provideExample(descriptionLines({}));
    EXPECT_EQ(excelreport::ExampleDescriptionPath(),
              QDir(data_).filePath("Examples/Example_Report_Rows.cfg"));
    writeLines(QDir(data_).filePath("Examples/Beispiel_Protokoll_Zeilen.cfg"),
               descriptionLines({}));
    // In the data folder, the German file name wins over the English one.
    EXPECT_EQ(excelreport::ExampleDescriptionPath(),
              QDir(data_).filePath("Examples/Beispiel_Protokoll_Zeilen.cfg"));
    // A data folder that is the program folder holds the example directly.
    core::setProgramFolder(data_);
    writeLines(QDir(data_).filePath("Beispiel_Protokoll_Zeilen.cfg"), descriptionLines({}));
    EXPECT_EQ(excelreport::ExampleDescriptionPath(),
              QDir(data_).filePath("Beispiel_Protokoll_Zeilen.cfg"));
}

TEST_F(ReportLayout, ShippedExamplesImportWhole) {
    for (const char* name : {"Beispiel_Protokoll_Zeilen.cfg", "Example_Report_Rows.cfg"}) {
        // Both shipped descriptions are imported straight from the source tree. They must give
        // three header lines, columns F to J, and no log line.
        QString file = QString(MENSARIX_SOURCE_DIR "/resources/Examples/") + name;
        ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file))
            << name << qPrintable(debugLog());
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "3");
        QString t = "form.xlsx";
        ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Registrierung_lesen(t)) << name;
        EXPECT_EQ(excelreport::MesswertSpalten, QStringList({"", "6", "7", "8", "9", "10"}));
        EXPECT_TRUE(excelreport::blnKopfdaten);
        EXPECT_TRUE(debugLog().isEmpty()) << qPrintable(debugLog());
    }
}

TEST_F(ReportLayout, MissingExampleShowsMessage39) {
    // Entries "text 0" to "text 40" make sure index 39 exists in the loaded language table.
    for (int i = 0; i <= 40; ++i)
        core::LanguageStrings.MessageBoxen.append(QString("text %1").arg(i));
    ASSERT_FALSE(read());
    EXPECT_EQ(boxTexts(),
              QStringList({core::languageLine(core::LanguageStrings.MessageBoxen, 39)}));
    EXPECT_EQ(platform::MessageBoxes::records()[0].icon, platform::MsgIcon::Critical);
    EXPECT_TRUE(platform::MessageBoxes::records()[0].systemModal);
    // The message also goes to Debug.log.
    EXPECT_TRUE(debugLog().contains("text 39"));

    // Without a language file the box still says what is missing.
    core::LanguageStrings.MessageBoxen.clear();
    platform::MessageBoxes::clearRecords();
    // With the table cleared, the built-in English text is used.
    ASSERT_FALSE(read());
    EXPECT_EQ(boxTexts(), QStringList({"No report layout is stored and the example report "
                                       "description was not found."}));
}

TEST_F(ReportLayout, NoExcelNoFallback) {
    // The backend finds no running processes and fails to start Excel (ComError 429). The reader
    // then gives up instead of importing the example.
    excelreport::setExcelBackend(
        {[] { return QList<platform::ProcessInfo>(); }, nullptr,
         []() -> spreadsheet::Application { throw platform::ComError(429, "cannot start"); }});
    provideExample(descriptionLines({}));
    platform::MessageBoxes::setScript({"OK"});
    ASSERT_FALSE(read());
    // No settings file is created when Excel cannot be started.
    EXPECT_FALSE(QFile::exists(core::GetIniFileName()));
    EXPECT_EQ(disabled_, 1);
}

TEST_F(ReportLayout, RegistryLayoutAndItsRequiredValues) {
    useMode(1);
    // The registry layout carries no header-line count, so it is set directly. KopfdatenZeilen
    // then holds one entry.
    core::AnzahlDerKopfdatenZeilen = "1";
    writeValidRegistry();
    ASSERT_TRUE(read());
    EXPECT_TRUE(core::blnZeilen);
    EXPECT_EQ(core::FormCommentColum, "NotUsed");  // missing: not used, no fallback
    EXPECT_FALSE(excelreport::blnFormCommentColum);
    EXPECT_FALSE(excelreport::blnFormDevColum);
    // Missing optional registry values default to "0" for CommentLength and "NotUsed" for
    // SeitenAnzahlZeile.
    EXPECT_EQ(core::CommentLength, "0");
    EXPECT_EQ(core::LfdNr, "");
    EXPECT_EQ(excelreport::LfdNrZelle, "NotUsed");
    EXPECT_FALSE(excelreport::blnLfdNr);
    EXPECT_EQ(excelreport::KopfdatenZeilen, QStringList({"", "3"}));
    EXPECT_TRUE(excelreport::blnKopfdaten);
    EXPECT_EQ(core::EmptyCells, 1);
    EXPECT_EQ(core::SeitenAnzahlZeile, "NotUsed");

    // A digit part of the column list is column 0 here.
    writeRegistry("FormMeasColums", "D,4");
    ASSERT_TRUE(read());
    EXPECT_EQ(excelreport::MesswertSpalten, QStringList({"", "4", "0"}));
    // With the characteristics in columns a position given twice is refused.
    writeRegistry("Zeile_Spalte", "0");
    writeRegistry("FormMeasColums", "D-F,E");
    EXPECT_FALSE(read());
    EXPECT_TRUE(excelreport::DescriptionProblem().endsWith(
        "FormMeasColums = \"D-F,E\": the column E is given twice, and with the characteristics "
        "in columns two characteristics would share it"))
        << qPrintable(excelreport::DescriptionProblem());
    // The valid values are restored so the next steps check only the deleted key.
    writeRegistry("Zeile_Spalte", "-1");
    writeRegistry("FormMeasColums", "D");

    // A required value missing from a stored layout: refused, the example does not take over.
    core::shell().RegDelete(regPath(1, "ExcelReportSettings", "FormIDColum"));
    provideExample(descriptionLines({}));
    EXPECT_FALSE(read());
    EXPECT_EQ(excelreport::DescriptionProblem(),
              core::RegistryBasis + "ExcelReportSettings: FormIDColum is missing");
    EXPECT_THROW(core::shell().RegReadText(regPath(1, "ExcelReportSettings", "FormIDColum")),
                 platform::ComError);

    // No layout stored at all: the example takes over.
    for (const char* key : {"FormStartRow", "FormEndRow", "FormMeasColums"})
        core::shell().RegDelete(regPath(1, "ExcelReportSettings", key));
    ASSERT_TRUE(read());
    EXPECT_EQ(core::shell().RegReadText(regPath(1, "ExcelReportSettings", "FormIDColum")), "B");
    EXPECT_FALSE(debugLog().contains("New ini file created"));
}

// A stored first or last row below 1 is refused from the registry as from the settings file;
// a negative one was taken, and the report run failed on it halfway.
TEST_F(ReportLayout, RegistryRowsBelowOneAreRefused) {
    useMode(1);
    core::AnzahlDerKopfdatenZeilen = "1";
    // Negative and zero rows are refused whether they are first or last. The exact problem text
    // names the key and value.
    const std::vector<std::pair<QString, QString>> cases{
        {"FormStartRow", "-5"}, {"FormEndRow", "-1"}, {"FormStartRow", "0"}};
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(qPrintable(key + " " + value));
        writeValidRegistry();
        writeRegistry(key, value);
        EXPECT_FALSE(read());
        EXPECT_EQ(excelreport::DescriptionProblem(), core::RegistryBasis +
                                                         "ExcelReportSettings: " + key + " = \"" +
                                                         value + "\": rows are counted from 1");
    }
    // A final valid read shows that the refusals left nothing behind.
    writeValidRegistry();
    EXPECT_TRUE(read());
}

TEST_F(ReportLayout, UnknownStoreModeReadsNothing) {
    // User mode 2 matches no store. The read succeeds, clears the start cell, and creates no
    // settings file.
    core::CurrentUser = 2;
    core::FormIDColum = "B";
    EXPECT_TRUE(read());
    EXPECT_EQ(core::FormIDColum, "");
    EXPECT_FALSE(QFile::exists(core::GetIniFileName()));
}

TEST_F(ReportLayout, InstalledReaderServesTheSettingsStore) {
    // After installation, core's reader entry point runs this reader, as the derived column list
    // shows.
    excelreport::installReportLayoutReader();
    writeIni();
    QString name;
    EXPECT_TRUE(core::Formular_Einstellungen_aus_Registrierung_lesen(name));
    EXPECT_EQ(excelreport::MesswertSpalten, QStringList({"", "4", "6", "7", "8"}));
}

}  // namespace
