#include "DispatchTestSupport.h"

#include "resultfiles/OutputView.h"

namespace dispatchtest {
namespace {

using Dispatch = DispatchFixture;

TEST(DispatchFilters, ClassMarkingAndToleranceRules) {
    struct Case {
        const char* ausgabe;
        bool resultsFile;
        bool passes;
    };
    const Case classes[] = {
        {"BEIDE", false, true},    {"PROTOKOLL", false, true}, {"STATISTIK", false, false},
        {"KEINE", false, false},   {"BEIDE", true, true},      {"PROTOKOLL", true, false},
        {"STATISTIK", true, true}, {"beide", false, false},    {"", false, false},
    };
    for (const Case& c : classes)
        EXPECT_EQ(mainwindow::PassesClassFilter(c.ausgabe, c.resultsFile), c.passes)
            << c.ausgabe << " results file " << c.resultsFile;

    EXPECT_TRUE(mainwindow::PassesMarkingFilter("a", false));
    EXPECT_TRUE(mainwindow::PassesMarkingFilter("M", true));
    EXPECT_FALSE(mainwindow::PassesMarkingFilter("M", false));
    EXPECT_FALSE(mainwindow::PassesMarkingFilter("o", false));

    EXPECT_TRUE(mainwindow::PassesOutOfToleranceFilter(-0.001, false));
    EXPECT_TRUE(mainwindow::PassesOutOfToleranceFilter(0.2, false));
    EXPECT_TRUE(mainwindow::PassesOutOfToleranceFilter(0.0, true));
    EXPECT_FALSE(mainwindow::PassesOutOfToleranceFilter(0.0, false));
}

struct UnattendedCase {
    QStringList options;  // start options 1, 2, 3, 4, 5
    bool resultsFile;
    QStringList events;  // what the writers and the window saw, in order
};

class UnattendedRuns : public DispatchFixture,
                       public ::testing::WithParamInterface<UnattendedCase> {
  public:
    void addRecords() {
        addRecord("BEIDE");                    // 0
        addRecord("PROTOKOLL", true, 0.1);     // 1 marked, above
        addRecord("STATISTIK", true, -0.2);    // 2 marked, below
        addRecord("KEINE", true, 1.0);         // 3 never output
        addRecord("BEIDE", true, 0.0, true);   // 4 marked, critical
        addRecord("PROTOKOLL", false, -0.05);  // 5 below
    }
};

TEST_P(UnattendedRuns, SelectOutputAndEnd) {
    const UnattendedCase& c = GetParam();
    addRecords();
    acquisition::ResultsFile.blnAktiv = c.resultsFile;
    view.selected = {0, 1, 2, 3, 4, 5};  // the operator's selection goes first
    setOptions(c.options);
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events, c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnattendedRuns,
    ::testing::Values(
        UnattendedCase{{"A"}, false, {"runblock", "ascii[0,1,4,5]", "end:0"}},
        UnattendedCase{{"a", "", "", "all"}, false, {"runblock", "ascii[0,1,4,5]", "end:0"}},
        UnattendedCase{{"A", "", "", "  "}, false, {"runblock", "ascii[0,1,4,5]", "end:0"}},
        UnattendedCase{{"A"}, true, {"runblock", "ascii[0,2,4]", "end:0"}},
        UnattendedCase{{"m"}, false, {"runblock", "ascii[1,4]", "end:0"}},
        UnattendedCase{{"A", "", "", "oot"}, false, {"runblock", "ascii[1,4,5]", "end:0"}},
        UnattendedCase{{"O", "", "", "OOT"}, false, {"runblock", "ascii[1,4]", "end:0"}},
        // A word not in the list selects nothing; the writer refuses and the run ends as one
        // without output.
        UnattendedCase{{"A", "", "", "SOME"}, false, {"runblock", "ascii[] failed", "end:1"}},
        UnattendedCase{{"M", "R.xlsx", "R.cfg"},
                       false,
                       {"runblock", "import:R.cfg", "report:R.xlsx:all[1,4]", "end:0"}},
        UnattendedCase{{"M", "R.xlsx", "R.cfg", "OOT", "9"},
                       false,
                       {"runblock", "import:R.cfg", "report:R.xlsx:OOT[1,4]", "end:0"}},
        UnattendedCase{{"A", "R.xlsx", "R.cfg", "ALO", "T.xlsx"},
                       false,
                       {"runblock", "import:R.cfg", "report:R.xlsx:all[0,1,4,5]",
                        "report:T.xlsx:OOT[1,4,5]", "end:0"}},
        UnattendedCase{{"A", "R.xlsx", "R.cfg", "alo", "T.xlsx"},
                       false,
                       {"runblock", "import:R.cfg", "report:R.xlsx:all[0,1,4,5]",
                        "report:T.xlsx:OOT[1,4,5]", "end:0"}},
        // ALO without a second template: one report, the list keeps the second selection.
        UnattendedCase{{"A", "R.xlsx", "R.cfg", "ALO", " "},
                       false,
                       {"runblock", "import:R.cfg", "report:R.xlsx:all[0,1,4,5]", "end:0"}}));

TEST_F(Dispatch, InteractiveRunWritesTheBlockOnly) {
    addRecord("BEIDE");
    addRecord("PROTOKOLL");
    view.selected = {1};
    for (const QString& option : {QString(), QStringLiteral("Q"), QStringLiteral("DEBUG")}) {
        view.events.clear();
        setOptions({option});
        dispatch.StartoptionenAuswerten();
        EXPECT_EQ(view.events, QStringList({"runblock", "refresh"})) << option.toStdString();
        EXPECT_EQ(view.selected, QSet<int>({1}));
    }
}

TEST_F(Dispatch, AloLeavesTheOutOfToleranceSelection) {
    addRecord("BEIDE");
    addRecord("BEIDE", false, 0.3);
    setOptions({"A", "R.xlsx", "R.cfg", "ALO"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.selected, QSet<int>({1}));
}

// A part with nothing out of tolerance gives the second report of ALO nothing to hold; its
// writer refuses, but the run wrote its report and ends as done, by itself or by the check.
TEST_F(Dispatch, AloOfAPartWithNothingOutOfToleranceEndsAsDone) {
    addRecord("BEIDE");
    addRecord("PROTOKOLL", false, 0.0);
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check ? "scrap-limit check on" : "scrap-limit check off");
        core::SchrottgrenzenTest = check;
        view.events.clear();
        setOptions({"A", "R.xlsx", "R.cfg", "ALO", "T.xlsx"});
        dispatch.StartoptionenAuswerten();
        ASSERT_GE(view.events.size(), 4);
        EXPECT_EQ(view.events.mid(0, 4),
                  QStringList({"runblock", "import:R.cfg", "report:R.xlsx:all[0,1]",
                               "report:T.xlsx:OOT[]"}));
        if (check)
            EXPECT_EQ(dispatch.statusAfterScrapCheck(), 0);
        else
            EXPECT_EQ(view.events.last(), "end:0");
    }
    EXPECT_FALSE(debugLog().contains("was not written")) << debugLog().toStdString();
}

// Interactively the program stays open after line 9; a batch run must not wait for a person,
// so it ends without a report, after the message and a Debug.log line naming the file.
TEST_F(Dispatch, FailedDescriptionImportShowsLineNineAndEndsWithoutOutput) {
    addRecord("BEIDE");
    writers.importResult = false;
    for (const char* option : {"A", "m", "O"}) {
        SCOPED_TRACE(option);
        view.events.clear();
        platform::MessageBoxes::clearRecords();
        setOptions({option, "R.xlsx", "missing"});
        dispatch.StartoptionenAuswerten();
        EXPECT_EQ(view.events, QStringList({"runblock", "import:missing", "end:1"}));
        ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
        EXPECT_EQ(platform::MessageBoxes::records()[0].text,
                  core::languageLine(core::LanguageStrings.MessageBoxen, 9));
        EXPECT_EQ(platform::MessageBoxes::records()[0].icon, platform::MsgIcon::Critical);
        EXPECT_TRUE(debugLog().contains(
            QStringLiteral("Start option %1: the report-form description \"missing.cfg\" cannot "
                           "be imported, no report, the program ends (exit status 1)")
                .arg(option)))
            << debugLog().toStdString();
    }
}

TEST_F(Dispatch, FailedReportEndsWithoutSuccess) {
    addRecord("BEIDE");
    writers.reportResult = false;
    setOptions({"A", "R.xlsx", "R.cfg"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events.last(), "end:1");
}

TEST_F(Dispatch, FailedAsciiWriteWithStartOptionAEndsNonZero) {
    addRecord("BEIDE");
    writers.asciiResult = false;
    setOptions({"A"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events, QStringList({"runblock", "ascii[0] failed", "end:1"}));
}

// An output the writers refuse for want of characteristics (they say so in a box only) is
// logged with that reason; a write that fails for another reason is logged without it.
TEST_F(Dispatch, NothingToOutputIsLoggedAsTheReason) {
    struct Case {
        QStringList options;
        int records;  // BEIDE, in tolerance, not marked
        bool asciiFails;
        const char* logged;  // the end of the reason
    };
    const Case cases[] = {
        {{"A"}, 0, false, "the ASCII/CSV file was not written: the run has no characteristic"},
        {{"M"}, 2, false, "not written: no characteristic is selected by \"ALL\""},
        {{"A", "", "", "oot"}, 2, false, "not written: no characteristic is selected by \"OOT\""},
        {{"A", "", "", "SOME"}, 1, false, "not written: no characteristic is selected by \"SOME\""},
        {{"O", "R.xlsx", "R.cfg", "OOT"},
         1,
         false,
         "the Excel report \"R.xlsx\" was not written: no characteristic is selected by \"OOT\""},
        {{"A"}, 1, true, "the ASCII/CSV file was not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join('/').toStdString());
        acquisition::Merkmale.clear();
        view.items = 0;
        for (int i = 0; i < c.records; ++i) addRecord("BEIDE");
        writers.asciiResult = !c.asciiFails;
        core::Startoptionen = core::StartOptionList{};
        setOptions(c.options);
        QFile::remove(core::DebugLogPath());
        dispatch.StartoptionenAuswerten();
        EXPECT_EQ(view.events.last(), "end:1");
        const QStringList lines = debugLog().split("\r\n", Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().contains(QString(c.logged) + ", the program ends (exit status 1)"))
            << lines.last().toStdString();
    }
}

// With the scrap-limit check on, the check ends the run, and it must not run before the
// last output: with ALO both reports come first.
TEST_F(Dispatch, ScrapCheckWaitsForEveryOutput) {
    core::SchrottgrenzenTest = true;
    addRecord("BEIDE", false, 0.3);
    setOptions({"A", "R.xlsx", "R.cfg", "ALO", "T.xlsx"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events, QStringList({"runblock", "import:R.cfg", "report:R.xlsx:all[0]",
                                        "report:T.xlsx:OOT[0]", "scrap", "refresh"}));
    EXPECT_TRUE(dispatch.scrapCheckRequested());
}

// Start option A with the ASCII/CSV file: the check ends the run as after a report, at once
// when nothing exceeds, else when the operator closes the dialog of exceeded limits. Ended
// right after the check, the run left with status 0 and the part beyond its scrap limit
// unseen. A check that is not available cannot end it, so the writer step does.
TEST_F(Dispatch, ScrapCheckOnWithAsciiAndOptionALeavesTheEndToTheCheck) {
    core::SchrottgrenzenTest = true;
    addRecord("BEIDE");
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available ? "check available" : "check not available");
        writers.scrapAvailable = available;
        view.events.clear();
        setOptions({"A"});
        dispatch.StartoptionenAuswerten();
        EXPECT_EQ(view.events, available ? QStringList({"runblock", "ascii[0]", "scrap"})
                                         : QStringList({"runblock", "ascii[0]", "scrap", "end:0"}));
    }
}

TEST_F(Dispatch, ScrapCheckOnWithMAndAReportLeavesTheEndToTheCheck) {
    core::SchrottgrenzenTest = true;
    addRecord("BEIDE", true);
    setOptions({"M", "R.xlsx", "R.cfg"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events, QStringList({"runblock", "import:R.cfg", "report:R.xlsx:all[0]", "scrap",
                                        "refresh"}));
}

// A check that is not available cannot end the run, so the dispatch does.
TEST_F(Dispatch, ScrapCheckNotAvailableStillEndsTheBatchRun) {
    core::SchrottgrenzenTest = true;
    writers.scrapAvailable = false;
    addRecord("BEIDE", true);
    setOptions({"M", "R.xlsx", "R.cfg"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events,
              QStringList({"runblock", "import:R.cfg", "report:R.xlsx:all[0]", "scrap", "end:0"}));
}

TEST_F(Dispatch, ScrapCheckOnButNoOutputStillEndsTheBatchRun) {
    core::SchrottgrenzenTest = true;
    addRecord("BEIDE");
    writers.reportResult = false;
    setOptions({"O", "R.xlsx", "R.cfg"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events.last(), "end:1");
}

// The check ends the run; the status it ends with is the dispatch's: 0 when every output
// was written, 1 (and a Debug.log line) when one of them was not.
TEST_F(Dispatch, ScrapCheckEndsWithTheStatusOfTheOutputs) {
    core::SchrottgrenzenTest = true;
    addRecord("BEIDE", false, 0.3);
    setOptions({"A", "R.xlsx", "R.cfg", "ALO", "T.xlsx"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(dispatch.statusAfterScrapCheck(), 0);

    writers.failingTemplates = {"T.xlsx"};
    view.events.clear();
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events, QStringList({"runblock", "import:R.cfg", "report:R.xlsx:all[0]",
                                        "report:T.xlsx:OOT[0]", "scrap", "refresh"}));
    EXPECT_EQ(dispatch.statusAfterScrapCheck(), 1);
    EXPECT_TRUE(
        debugLog().contains("Start option A: the second Excel report \"T.xlsx\" was not "
                            "written, the program ends (exit status 1)"))
        << debugLog().toStdString();
}

TEST_F(Dispatch, ScrapCheckOutsideADispatchRunsAtOnce) {
    dispatch.scrapCheckHook()();
    EXPECT_EQ(view.events, QStringList({"scrap"}));
}

// A run-time error is only logged; an unattended run then ends without
// output instead of staying open, an interactive one stays.
TEST_F(Dispatch, RunTimeErrorIsOnlyLoggedAndEndsOnlyAnUnattendedRun) {
    addRecord("BEIDE");
    dispatch.setRunBlockWriter([] { throw platform::ComError(70, "Permission denied"); });
    setOptions({"A"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events, QStringList({"end:1"}));
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    EXPECT_TRUE(debugLog().contains("70 (Permission denied)"));
    EXPECT_TRUE(
        debugLog().contains("Start option A: a run-time error stopped the output "
                            "dispatch, the program ends (exit status 1)"));

    view.events.clear();
    setOptions({""});
    dispatch.StartoptionenAuswerten();
    EXPECT_TRUE(view.events.isEmpty());
}

TEST_F(Dispatch, FolderChoiceBeforeTheAsciiOutput) {
    addRecord("BEIDE");
    const QString before = core::DIR;
    core::SelectFolder = QStringLiteral("true");
    core::FolderBrowserScript::setScript({"CANCEL", "/chosen/folder"});
    setOptions({"M"});  // nothing marked: nothing selected, but the browser comes first
    dispatch.ASCII();
    EXPECT_EQ(core::DIR, before);
    dispatch.ASCII();
    EXPECT_EQ(core::DIR, "/chosen/folder");
    const auto records = core::FolderBrowserScript::records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].title, "Select folder for output");
    EXPECT_EQ(records[0].startFolder, before);

    core::SelectFolder = QStringLiteral("0");
    dispatch.ASCII();
    EXPECT_EQ(core::FolderBrowserScript::records().size(), 2);
}

TEST_F(Dispatch, SelectFolderThatIsNoBooleanStopsTheDispatchWithALogLine) {
    addRecord("BEIDE");
    core::SelectFolder = QStringLiteral("maybe");
    setOptions({"A"});
    dispatch.StartoptionenAuswerten();
    EXPECT_EQ(view.events, QStringList({"runblock", "end:1"}));
    EXPECT_TRUE(debugLog().contains("StartoptionenAuswerten"));
    EXPECT_TRUE(debugLog().contains("Start option A: a run-time error stopped the output"));
}

TEST_F(Dispatch, ToolbarAsciiReportsABadSelectFolderValue) {
    addRecord("BEIDE");
    view.selected = {0};
    core::SelectFolder = QStringLiteral("maybe");
    dispatch.ASCIIFromToolbar();
    EXPECT_TRUE(view.events.isEmpty());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith("Error 13 ("));
    EXPECT_TRUE(boxTexts()[0].contains("procedure ASCII,"));

    core::SelectFolder = QStringLiteral("False");
    dispatch.ASCIIFromToolbar();
    EXPECT_EQ(view.events, QStringList({"ascii[0]"}));
}

TEST_F(Dispatch, NoHostEndsWithALogLine) {
    struct Case {
        const char* option;
        QString end;
    };
    for (const Case& c :
         {Case{"A", "end:1"}, Case{"m", "end:1"}, Case{"O", "end:1"}, Case{"Debugmode", "end:0"}}) {
        view.events.clear();
        setOptions({c.option});
        mainwindow::EndWithoutHost(view);
        EXPECT_EQ(view.events, QStringList({c.end})) << c.option;
        EXPECT_TRUE(debugLog().contains(
            QStringLiteral("Start option %1: Talvex is not running").arg(c.option)));
    }
}

struct HeaderCase {
    const char* name;
    QByteArray content;
    QStringList rows;
};

TEST_F(Dispatch, HeaderNamesFromADescription) {
    const HeaderCase cases[] = {
        {"no marker", "[Allgemein]\r\nA=1\r\n", {}},
        {"two names and an empty line",
         "[Allgemein]\r\nX\r\n[Kopfdaten]\r\nPARTNO\r\nORDER\r\n\r\n",
         {"PARTNO", "ORDER", ""}},
        {"later sections are names too",
         "[Kopfdaten]\r\n NAME \r\n[Other]\r\n[Kopfdaten]",
         {" NAME ", "[Other]", "[Kopfdaten]"}},
        {"marker letter case counts, blanks around it do not",
         "[kopfdaten]\r\nA\r\n [Kopfdaten]\r\nB\r\n",
         {"B"}},
        {"lone line feeds and a last line without end",
         "[Kopfdaten]\nP\xe4rt\nLAST",
         {QString::fromUtf8("P\xc3\xa4rt"), "LAST"}},
        // A file saved with a byte-order mark is read in its encoding, the mark no part of
        // the first line, as the description's import reads it.
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF[Kopfdaten]\r\nPr\xC5\xAFm\xC4\x9Br \xC5\x81\r\n",
         {QString::fromUtf8("Průměr Ł")}},
        {"UTF-16LE with its mark",
         QByteArray("\xFF\xFE[\0K\0o\0p\0f\0d\0a\0t\0e\0n\0]\0\r\0\n\0"
                    "\x41\x01\r\0\n\0",
                    34),
         {QString::fromUtf8("Ł")}},
        // A marker line left with a blank or tab after it by a hand edit, as the import takes.
        {"marker with a blank after it", "[Kopfdaten] \r\nNAME\r\n", {"NAME"}},
        {"marker with a tab after it", "[Kopfdaten]\t\r\nNAME\r\n", {"NAME"}},
    };
    for (const HeaderCase& c : cases) {
        const QString path = tmp_.filePath(QStringLiteral("H.cfg"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        view.headerRows = {{"OLD", "1"}, {"OLDER", "2"}};
        mainwindow::AktuelleKopfInformationenAnzeigen(view, path);
        QStringList names;
        for (const QStringList& row : view.headerRows) {
            names << row[0];
            EXPECT_EQ(row[1], QString()) << c.name;
        }
        EXPECT_EQ(names, c.rows) << c.name;
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

// A description with thousands of header-data names (start option O) gives the grid its
// rows at once: grown a row per name, the real grid restyled every row each time, and the
// run sat for minutes before it waited for the host.
TEST_F(Dispatch, ManyHeaderNamesFromADescriptionGoIntoTheGridAtOnce) {
    const int count = 5000;
    QByteArray content = "[Kopfdaten]\r\n";
    for (int i = 0; i < count; ++i) content += "N" + QByteArray::number(i) + "\r\n";
    QFile f(tmp_.filePath("Many.cfg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    view.headerRows = {{"OLD", "1"}};
    view.headerRowCountChanges = 0;
    mainwindow::AktuelleKopfInformationenAnzeigen(view, f.fileName());
    ASSERT_EQ(view.headerRows.size(), count);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(view.headerRows[i][0], QStringLiteral("N%1").arg(i));
        ASSERT_EQ(view.headerRows[i][1], QString());
    }
    EXPECT_LE(view.headerRowCountChanges, 2);
}

// Start option 3 names the description as the import finds it: "R" is the file "R.cfg".
TEST_F(Dispatch, HeaderNamesComeFromTheFileTheImportReads) {
    EXPECT_EQ(mainwindow::ReportDescriptionPath("/f/R"), "/f/R.cfg");
    EXPECT_EQ(mainwindow::ReportDescriptionPath("/f/R.cfg"), "/f/R.cfg");
    EXPECT_EQ(mainwindow::ReportDescriptionPath("/f/R.txt"), "/f/R.txt.cfg");
    EXPECT_EQ(mainwindow::ReportDescriptionPath(""), "");

    QFile cfg(tmp_.filePath("R.cfg"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("[Kopfdaten]\r\nFROM_CFG\r\n");
    cfg.close();
    QFile bare(tmp_.filePath("R"));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.write("[Kopfdaten]\r\nFROM_BARE\r\n");
    bare.close();
    mainwindow::AktuelleKopfInformationenAnzeigen(view, tmp_.filePath("R"));
    ASSERT_EQ(view.headerRows.size(), 1);
    EXPECT_EQ(view.headerRows[0][0], "FROM_CFG");
}

// A batch run reads its header values under the names of the description imported before
// (HeaderData.cfg at start), then imports its own description, whose header cells go by its
// own names. The grid takes those names and each value goes with its name, so that no value
// reaches the cell of another name; with HEADER off at start, or no names written, the grid
// stays as it was.
TEST_F(Dispatch, AnImportedDescriptionsNamesTakeTheirValuesAlong) {
    const QList<QStringList> read = {{" Order", "4711"}, {" Operator", "Smith"}};
    struct Case {
        const char* name;
        const char* headerAtStart;
        const char* written;  // HeaderData.cfg after the import; nullptr: none
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"other order, a new name",
         "1",
         "Operator\r\nMachine\r\nOrder\r\n",
         {{" Operator", "Smith"}, {" Machine", ""}, {" Order", "4711"}}},
        {"a name dropped", "1", "Operator\r\n", {{" Operator", "Smith"}}},
        {"no names", "1", "", {}},
        {"header off at start", "0", "Operator\r\n", read},
        {"no file written", "1", nullptr, read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cfg = core::WorkingDir + QStringLiteral("/HeaderData.cfg");
        QFile::remove(cfg);
        if (c.written) {
            QFile f(cfg);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.written);
        }
        core::HeaderBeimStart = QString::fromLatin1(c.headerAtStart);
        view.events.clear();
        view.selected.clear();
        view.items = 0;
        acquisition::Merkmale.clear();
        addRecord("BEIDE");
        view.headerRows = read;
        setOptions({"A", "R.xlsx", "R.cfg"});
        dispatch.StartoptionenAuswerten();
        EXPECT_EQ(view.events,
                  QStringList({"runblock", "import:R.cfg", "report:R.xlsx:all[0]", "end:0"}));
        EXPECT_EQ(view.headerRows, c.rows);
    }
}

// Before a batch run with a report reads, the grid takes the names of the report's description
// (the names its import will write), so that the assignments find them; the description named
// without ".cfg" is the file the import reads. With HEADER off at start, or a description that
// cannot be read (its import says why), the grid stays as the start-up filled it, silently.
TEST_F(Dispatch, ABatchReportTakesItsDescriptionsHeaderNamesBeforeTheRead) {
    const QList<QStringList> atStart = {{" Tester", ""}, {" Order", ""}};
    const QString cells = QStringLiteral("c\r\n").repeated(22 + 2 * 2 + 11);
    struct Case {
        const char* name;
        const char* headerAtStart;
        QString content;  // of R.cfg; empty: no file
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"the description's names",
         "1",
         cells + "[Kopfdaten]\r\nOrder\r\nMachine\r\n",
         {{" Order", ""}, {" Machine", ""}}},
        {"header off at start", "0", cells + "[Kopfdaten]\r\nOrder\r\nMachine\r\n", atStart},
        {"no description", "1", QString(), atStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp_.filePath(QStringLiteral("R.cfg"));
        QFile::remove(path);
        if (!c.content.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content.toLatin1());
        }
        core::HeaderBeimStart = QString::fromLatin1(c.headerAtStart);
        view.headerRows = atStart;
        mainwindow::TakeReportHeaderDataNames(view, tmp_.filePath(QStringLiteral("R")));
        EXPECT_EQ(view.headerRows, c.rows);
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(Dispatch, MissingDescriptionReportsFileNotFoundAndKeepsTheHeadingRow) {
    view.headerRows = {{"OLD", "1"}};
    mainwindow::AktuelleKopfInformationenAnzeigen(view, tmp_.filePath("missing.cfg"));
    EXPECT_TRUE(view.headerRows.isEmpty());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith("Error 53 ("));
    EXPECT_TRUE(boxTexts()[0].contains("procedure AktuelleKopfInformationenAnzeigen"));
}

}  // namespace
}  // namespace dispatchtest
