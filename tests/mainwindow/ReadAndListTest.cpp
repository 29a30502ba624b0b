// Reading on demand into the list, the value grid, the comments and the counts; the
// host's toolbar state and window state around the read; the marking buttons; the grid's
// double click into the host.

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <array>
#include <random>

#include "MainWindowTestSupport.h"
#include "acquisition/MainView.h"

namespace {

using mwtest::MainWindowRun;

// Fixture that reads a part program on demand: start the host with a program, load the window,
// then press toolbar button 2, which every test here treats as the read; the helpers look at the
// value grid and at the output written by button 5.
class ReadOnDemand : public MainWindowRun {
  protected:
    // The order matters: the host must exist before the window loads, and the window must be
    // loaded before the toolbar click; with no argument the four-dimension program is read.
    void readProgram(const QString& program = QString::fromUtf8(mwtest::kFourDimensions)) {
        startHost(program);
        load();
        window->Toolbar1_ButtonClick(2);
    }
    // Column 1 of a grid row; the tests show that row 1 holds the ID of the current list line.
    QString valueRow(int row) const { return window->FlexGridMerkmalswerte->TextMatrix(row, 1); }
    // Toolbar button 5 into an output folder of the test's own; the names of the files in it.
    QStringList csvFromToolbar() {
        // A fixed name under the test's temporary folder, so a second call in the same test writes
        // into the same folder.
        outFolder = tmp_->filePath(QStringLiteral("out"));
        EXPECT_TRUE(QDir().mkpath(outFolder));
        core::DIR = outFolder;
        // With the boolean text "False" the file lands in core::DIR, where the test looks for it;
        // a text that is no boolean is reported instead, as a later test shows.
        core::SelectFolder = QStringLiteral("False");
        window->Toolbar1_ButtonClick(5);
        return QDir(outFolder).entryList(QDir::Files);
    }
    // Filled by csvFromToolbar; the tests open the written file from here.
    QString outFolder;
};

TEST_F(ReadOnDemand, FillsListGridCommentsCountsAndLamps) {
    // The four characteristics are counted as 2 out of tolerance, 1 critical and 1 OK, which adds
    // up to the four list lines checked below.
    readProgram();
    // Streaming the texts makes a failure show which message box appeared.
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(core::blnManuellerLauf);
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
    EXPECT_EQ(window->lblAnzOOT->text(), "2");
    EXPECT_EQ(window->lblAnzKritisch->text(), "1");
    EXPECT_EQ(window->lblAnzOK->text(), "1");
    // With two records out of tolerance, the Shape3 lamp is expected in LampRed.
    EXPECT_EQ(window->Shape3->FillColor(), acquisition::LampRed);
    // The grid shows the first record, in the colours of its status.
    EXPECT_EQ(window->FlexGridMerkmalswerte->Rows(), 24);
    EXPECT_EQ(valueRow(1), "DIST1.M");
    EXPECT_EQ(valueRow(2), "3D_DISTANCE");
    EXPECT_EQ(valueRow(13), "PLN1");
    EXPECT_EQ(valueRow(21), "True");
    EXPECT_EQ(valueRow(23), "12345");
    // The first record is the OK one, so the grid is green.
    EXPECT_EQ(window->FlexGridMerkmalswerte->BackColor(), QColor(0, 255, 0));
    EXPECT_TRUE(window->FlexGridMerkmalswerte->isEnabled());
    // The multi-line setting is on by default: the record's own line of its comment.
    EXPECT_EQ(window->vlstComment->lines(), QStringList{"Check the bore"});
    // The progress bar is back at 0 once the read has finished.
    EXPECT_EQ(window->ProgressBar_Hauptfenster->value(), 0);
}

TEST_F(ReadOnDemand, AClickShowsTheRecordOfTheLineInItsStatusColours) {
    // Each case's row differs from the one before, so every setCurrentRow is a real change of
    // line; row 0, already shown after the read, comes last.
    readProgram();
    const struct {
        int row;
        QColor back, text;
        QString nominal;
    } cases[] = {{2, QColor(255, 0, 0), QColor(255, 255, 255), "10"},
                 {1, QColor(255, 255, 0), QColor(0, 0, 0), "10"},
                 {3, QColor(255, 0, 0), QColor(255, 255, 255), "5"},
                 {0, QColor(0, 255, 0), QColor(0, 0, 0), "10"}};
    for (const auto& c : cases) {
        window->lst_MM_ID->setCurrentRow(c.row);
        // Grid row 1 must always match the clicked list line, which proves the grid follows the
        // click.
        EXPECT_EQ(valueRow(1), listLines().at(c.row)) << c.row;
        // Grid row 3 holds the nominal: 5 for the fourth record and 10 for the others.
        EXPECT_EQ(valueRow(3), c.nominal) << c.row;
        EXPECT_EQ(window->FlexGridMerkmalswerte->BackColor(), c.back) << c.row;
        EXPECT_EQ(window->FlexGridMerkmalswerte->ForeColor(), c.text) << c.row;
    }
}

TEST_F(ReadOnDemand, TheSignRuleListsIdsAloneAndMultiLineOffShowsTheWholeComment) {
    startHost();
    load();
    // Both settings are set after load and before the read button, so they are in force when the
    // read runs.
    core::MerrinRegel = true;
    core::MultiLine = "0";
    window->Toolbar1_ButtonClick(2);
    // With this rule on, the lines are the bare IDs, without the ".M" suffix shown by the default
    // read.
    EXPECT_EQ(listLines(), (QStringList{"DIST1", "DIST2", "DIST3", "DIST4"}));
    EXPECT_EQ(window->vlstComment->lines(),
              (QStringList{"Check the bore", "Clamp twice", "Third line"}));
}

TEST_F(ReadOnDemand, AProgramWithoutCharacteristicsIsNoError) {
    // A program whose only command is a comment: the read finds no characteristics.
    readProgram(R"({"name": "EMPTY", "commands": [{"comment": {"lines": ["nothing"]}}]})");
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(window->lst_MM_ID->count(), 0);
    // The OK count shows "0" rather than staying blank, and the Shape1 lamp is green.
    EXPECT_EQ(window->lblAnzOK->text(), "0");
    EXPECT_EQ(window->Shape1->FillColor(), acquisition::LampGreen);
}

TEST_F(ReadOnDemand, WithoutHostItTellsWhyAndChangesNothing) {
    noHost();
    load();
    // A line added by hand; it is still there afterwards, which shows the refused read cleared
    // nothing.
    window->lst_MM_ID->addItem("kept");
    window->Toolbar1_ButtonClick(2);
    ASSERT_EQ(boxTexts().size(), 1);
    // Only the start is compared, since the box may add text after boxText(41).
    EXPECT_TRUE(boxTexts().at(0).startsWith(boxText(41)));
    EXPECT_EQ(listLines(), QStringList{"kept"});
}

TEST_F(ReadOnDemand, AReadCutOffBeforeItCountsLeavesNoLinesWithoutRecords) {
    readProgram();
    // Everything is marked before the cut-off read, so the output button below would have lines to
    // write if the read had left stale ones.
    window->cmdMarkAll->click();
    // The host goes right after the second read has asked for its mode: the next call, the
    // number of its commands, fails.
    sim.host->setCallSink([&](const hostsim::CallRecord& c) {
        if (c.role == "application" && c.member == "29") sim.host->shutDown();
    });
    // Recording starts just before the second read, so the call sink sees that read's calls.
    sim.host->setRecording(true);
    window->Toolbar1_ButtonClick(2);
    ASSERT_EQ(boxTexts().size(), 1);
    // The error names the procedure and the line where the read stopped.
    EXPECT_TRUE(boxTexts().at(0).contains("in procedure Werte_lesen, line 50."));
    // The record store is empty as well as the list, grid and comments, so no line points at a
    // missing record.
    EXPECT_EQ(acquisition::AnzahlDerMerkmale(), 0);
    EXPECT_TRUE(listLines().isEmpty());
    EXPECT_TRUE(valueRow(1).isEmpty());
    EXPECT_TRUE(window->vlstComment->lines().isEmpty());
    // The output button says there is nothing to write, instead of failing on a line.
    platform::MessageBoxes::clearRecords();
    core::DIR = tmp_->filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(core::DIR));
    core::SelectFolder = QStringLiteral("False");
    window->Toolbar1_ButtonClick(5);
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().at(0).startsWith(boxText(45))) << boxTexts().at(0).toStdString();
    // Nothing is written to the output folder.
    EXPECT_TRUE(QDir(core::DIR).entryList(QDir::Files).isEmpty());
}

// Fixture with separate settings and work folders under "talvex" and a toolbar state file in the
// settings folder, holding a known text.
class ToolbarState : public ReadOnDemand {
  protected:
    void SetUp() override {
        ReadOnDemand::SetUp();
        settingsFolder = tmp_->filePath("talvex/settings");
        workFolder = tmp_->filePath("talvex/work");
        QDir().mkpath(settingsFolder);
        QDir().mkpath(workFolder);
        // This is the file that a read in modes 4 and 5 copies to the work folder and has the host
        // load; its text lets a test check that the original is untouched.
        testsupport::writeBytes(settingsFolder + "/gbarstate.dat", "toolbar state");
    }
    // Runs a read with the host in this mode and window state; the calls of the
    // application members 21 and 22 and of the part program's 41, in order.
    QStringList readIn(int mode, int windowState) {
        startHost();
        sim.host->settings().mode = mode;
        sim.host->settings().windowState = windowState;
        sim.host->settings().settingsFolder = settingsFolder;
        sim.host->settings().workFolder = workFolder;
        load();
        sim.host->setRecording(true);
        // Werte_lesen is called directly here, not through the toolbar button.
        window->Werte_lesen();
        QStringList calls;
        // Only the three members of interest are kept, as "role:member", in call order.
        for (const hostsim::CallRecord& c : sim.host->calls())
            if ((c.role == "application" && (c.member == "21" || c.member == "22")) ||
                (c.role == "partProgram" && c.member == "41"))
                calls << c.role + ":" + c.member;
        return calls;
    }
    QString settingsFolder, workFolder;
};

TEST_F(ToolbarState, IsCopiedAndLoadedBackInModes4And5Only) {
    const struct {
        int mode, windowState;
        QStringList calls;
    } cases[] = {{5, 1, {"application:21", "partProgram:41"}},
                 {4, 2, {"application:22", "partProgram:41"}},
                 {4, 0, {"partProgram:41"}},
                 {0, 1, {}},
                 {3, 2, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.windowState));
        // Each case gets a fresh host, window and folder pair, so one case's copy or calls cannot
        // leak into the next.
        TearDown();
        SetUp();
        EXPECT_EQ(readIn(c.mode, c.windowState), c.calls);
        // The host loaded the working copy's path exactly when calls were expected; otherwise
        // nothing was loaded.
        EXPECT_EQ(sim.host->loadedToolbarState(),
                  c.calls.isEmpty() ? QString() : workFolder + "/gbarstate.dat");
        // In every case the working copy is gone after the read, even though the host loaded it.
        EXPECT_FALSE(QFile::exists(workFolder + "/gbarstate.dat"));
        // The toolbar state handling never changes the read's result: four lines in every mode.
        EXPECT_EQ(listLines().size(), 4);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    }
}

// When the work folder is the settings folder, the read must not delete the only toolbar state
// file, however the host spells the folder.
TEST_F(ToolbarState, AHostWhoseTwoFoldersAreOneKeepsItsFileThroughEveryRead) {
    // The work folder as the host names it: the settings folder itself, spelt otherwise, or
    // reached through a link.
    for (const char* spelling : {"same", "trailing slash", "link"}) {
        SCOPED_TRACE(spelling);
        TearDown();
        SetUp();
        QString work = settingsFolder;
        // For example, "…/settings/" gives a loaded path of "…/settings//gbarstate.dat", which is
        // still the settings file.
        if (QByteArray(spelling) == "trailing slash") work += "/";
        if (QByteArray(spelling) == "link") {
            work = tmp_->filePath("talvex/linked");
            // The symbolic link must be created, or the case cannot run.
            ASSERT_TRUE(QFile::link(settingsFolder, work));
        }
        startHost();
        sim.host->settings().mode = 5;
        sim.host->settings().settingsFolder = settingsFolder;
        sim.host->settings().workFolder = work;
        load();
        // Two reads in a row: if the first had removed the shared file, the second would fail with
        // file not found.
        for (int read = 1; read <= 2; ++read) {
            EXPECT_TRUE(window->Werte_lesen()) << read;
            // The loaded path is built from the work folder exactly as the host gave it, trailing
            // slash or link included.
            EXPECT_EQ(sim.host->loadedToolbarState(), work + "/gbarstate.dat");
            // The original file still holds its text after each read.
            EXPECT_EQ(testsupport::readBytes(settingsFolder + "/gbarstate.dat"), "toolbar state");
        }
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    }
}

TEST_F(ToolbarState, AMissingToolbarStateFileStopsTheReadBeforeItBegins) {
    QFile::remove(settingsFolder + "/gbarstate.dat");
    // The returned calls are not needed; the message box and the empty state are what count.
    readIn(5, 0);
    ASSERT_EQ(boxTexts().size(), 1);
    // Error 53 in Werte_lesen, raised before any value is read.
    EXPECT_TRUE(boxTexts().at(0).startsWith("Error 53 (File not found) in procedure Werte_lesen"))
        << boxTexts().at(0).toStdString();
    EXPECT_EQ(window->lst_MM_ID->count(), 0);
    // Neither the list nor the record store got anything.
    EXPECT_EQ(acquisition::AnzahlDerMerkmale(), 0);
}

TEST_F(ToolbarState, AReadThatFailsAfterTheCopyLeavesNoWorkingCopy) {
    startHost();
    sim.host->settings().mode = 5;
    sim.host->settings().settingsFolder = settingsFolder;
    sim.host->settings().workFolder = workFolder;
    load();
    // The host goes away while the read walks the program.
    sim.host->setCallSink([&](const hostsim::CallRecord& c) {
        // The host goes away at the command list's member "3", after the toolbar state was already
        // copied.
        if (c.role == "commandList" && c.member == "3") sim.host->shutDown();
    });
    sim.host->setRecording(true);
    window->Werte_lesen();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().at(0).contains("in procedure Werte_lesen, line 50."))
        << boxTexts().at(0).toStdString();
    // The copy is removed on the failing path as well.
    EXPECT_FALSE(QFile::exists(workFolder + "/gbarstate.dat"));
}

// Fixture for the marking buttons, on top of the read.
class Marking : public ReadOnDemand {
  protected:
    void select(const QList<int>& rows) {
        // The delete handler clears the selection without a question, so every call starts from no
        // selection before the given rows are set.
        window->cmdMarkDelete_Click();
        for (int r : rows) window->lst_MM_ID->item(r)->setSelected(true);
    }
};

TEST_F(Marking, EachButtonSelectsItsCharacteristics) {
    readProgram();
    // DIST1 OK (marked, BEIDE), DIST2 critical, DIST3 above (marked, STATISTIK), DIST4 below.
    const struct {
        QPushButton* frm_Hauptfenster::*button;
        QList<int> rows;
    } cases[] = {
        {&frm_Hauptfenster::cmdMarkAll, {0, 1, 2, 3}}, {&frm_Hauptfenster::cmdMarkDelete, {}},
        {&frm_Hauptfenster::cmdMarkAT, {2, 3}},        {&frm_Hauptfenster::cmdMarkOK, {0}},
        {&frm_Hauptfenster::cmdMarkKritisch, {1}},     {&frm_Hauptfenster::cmdMarkMarked, {0}}};
    // Each button is pressed with nothing selected, so none of them asks a question.
    for (const auto& c : cases) {
        select({});
        (window->*c.button)->click();
        // From the listed statuses: the AT button takes the rows above and below (2 and 3); the
        // marked button takes only DIST1, because DIST3's output class is STATISTIK.
        EXPECT_EQ(selectedRows(), c.rows) << (window->*c.button)->objectName().toStdString();
    }
    // No box appears, since each press starts from an empty selection.
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(Marking, AnExistingSelectionIsReplacedOnYesAndAddedToOnNo) {
    readProgram();
    const struct {
        const char* answer;
        QList<int> rows;
    } cases[] = {{"Yes", {2, 3}}, {"No", {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        // Rows 0 and 1 are selected first, so the AT button finds a selection and asks.
        select({0, 1});
        // The records are cleared after the selection, so only the question from the AT button is
        // counted.
        platform::MessageBoxes::clearRecords();
        platform::MessageBoxes::setScript({c.answer});
        window->cmdMarkAT->click();
        // Yes replaces {0,1} with {2,3}; No adds them, giving {0,1,2,3}.
        EXPECT_EQ(selectedRows(), c.rows) << c.answer;
        const auto boxes = platform::MessageBoxes::records();
        ASSERT_EQ(boxes.size(), 1);
        // One question only: the boxText(8) text with Yes/No buttons and the question icon.
        EXPECT_EQ(boxes[0].text, boxText(8));
        EXPECT_EQ(boxes[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Question);
    }
    // The marked button clears without asking.
    select({1, 2});
    platform::MessageBoxes::clearRecords();
    // {1,2} becomes {0}: the old selection is dropped with no box at all.
    window->cmdMarkMarked->click();
    EXPECT_EQ(selectedRows(), QList<int>{0});
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(Marking, AnEmptyListAsksNothingAndSelectsNothing) {
    // No host, so the list stays empty after load.
    noHost();
    load();
    window->cmdMarkOK->click();
    window->cmdMarkAll->click();
    // Neither an asking button nor the All button selects anything, and no question is put.
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_TRUE(boxTexts().isEmpty());
}

// The buttons change the selection in one step; line by line, as the operator expects, is
// the reference. Random lists (none, one, two lines and longer ones; every status, class and
// marking), random presses, Yes and No answers and the operator's own clicks between them.
TEST_F(Marking, EveryPressSelectsAsLineByLineWould) {
    using acquisition::Merkmal;
    // Without a host the lists below are built straight from acquisition::Merkmale.
    noHost();
    load();
    // A fixed seed makes the run repeatable, so the list and press named in a failing trace can be
    // replayed.
    std::mt19937 random(7);
    // Lower-case "beide" and the empty class check that only the exact texts "BEIDE" and
    // "PROTOKOLL" count for the marked button.
    const QString classes[] = {"BEIDE", "PROTOKOLL", "STATISTIK", "KEINE", "beide", ""};
    // asks: the button puts the Yes/No question, but only when something is already selected.
    const struct {
        QPushButton* frm_Hauptfenster::*button;
        bool asks;
        bool (*condition)(const Merkmal&);  // null: every line (All) or none (Delete)
    } buttons[] = {
        {&frm_Hauptfenster::cmdMarkAll, false, nullptr},
        {&frm_Hauptfenster::cmdMarkDelete, false, nullptr},
        {&frm_Hauptfenster::cmdMarkAT, true, [](const Merkmal& m) { return m.ATol != 0; }},
        {&frm_Hauptfenster::cmdMarkOK, true,
         [](const Merkmal& m) { return m.ATol == 0 && !m.Kritisch; }},
        {&frm_Hauptfenster::cmdMarkKritisch, true, [](const Merkmal& m) { return m.Kritisch; }},
        {&frm_Hauptfenster::cmdMarkMarked, false, [](const Merkmal& m) {
             return m.Markierung && (m.Ausgabe == "BEIDE" || m.Ausgabe == "PROTOKOLL");
         }}};
    // Sixty lists of 0, 1, 2, 3, 31 or 200 lines.
    for (int list = 0; list < 60; ++list) {
        const int lines = std::array{0, 1, 2, 3, 31, 200}[random() % 6];
        // The list and the store are both emptied before the store is refilled, so neither keeps
        // lines from the list before.
        window->clearCharacteristicList();
        acquisition::Merkmale.clear();
        for (int i = 0; i < lines; ++i) {
            Merkmal& m = acquisition::Merkmale.append();
            m.ID = QStringLiteral("D%1").arg(i);
            // 0.0 appears twice, so about half of the records are in tolerance.
            m.ATol = std::array{0.0, 0.5, -0.25, 0.0}[random() % 4];
            // A record is only ever critical when in tolerance, so the AT, OK and critical
            // conditions never overlap.
            m.Kritisch = m.ATol == 0.0 && random() % 3 == 0;
            m.Markierung = random() % 2;
            m.Ausgabe = classes[random() % 6];
        }
        // The lines are rebuilt from the store; expected mirrors the selection, all false at
        // first.
        window->WerteInListeEintragen();
        std::vector<bool> expected(static_cast<size_t>(lines), false);
        for (int press = 0; press < 25; ++press) {
            SCOPED_TRACE(testing::Message() << "list " << list << ", press " << press);
            // Picks 0 to 5 press a button; 6 stands for the operator's own click on a line.
            const size_t pick = random() % (std::size(buttons) + 1);
            if (pick == std::size(buttons)) {
                // The operator clicks a line in or out of the selection.
                if (lines == 0) continue;
                const int line = static_cast<int>(random() % lines);
                expected[line] = !expected[line];
                // The click toggles the line, and the reference toggles with it.
                window->lst_MM_ID->item(line)->setSelected(expected[line]);
                continue;
            }
            const auto& b = buttons[pick];
            // The selection before the press decides whether a question is asked and what Yes
            // clears.
            const bool anySelected = std::count(expected.begin(), expected.end(), true) > 0;
            // An answer is drawn for every press; buttons that ask nothing leave it unused.
            const bool yes = random() % 2;
            platform::MessageBoxes::clearRecords();
            platform::MessageBoxes::setScript({yes ? "Yes" : "No"});
            const bool clears = b.button == &frm_Hauptfenster::cmdMarkDelete ||
                                b.button == &frm_Hauptfenster::cmdMarkMarked ||
                                (b.asks && anySelected && yes);
            for (int i = 0; i < lines; ++i) {
                if (clears) expected[i] = false;
                // With no condition, All sets every line and Delete none; records are read at i +
                // 1 because line i shows store entry i + 1.
                if (!b.condition ? b.button == &frm_Hauptfenster::cmdMarkAll
                                 : b.condition(acquisition::Merkmale[i + 1]))
                    expected[i] = true;
            }
            (window->*b.button)->click();
            QList<int> rows;
            for (int i = 0; i < lines; ++i)
                if (expected[i]) rows << i;
            ASSERT_EQ(selectedRows(), rows) << (window->*b.button)->objectName().toStdString();
            // selectedItems must agree with the list widget as well as with the reference.
            ASSERT_EQ(window->selectedItems(), expected);
            // Exactly one box when the button asks and something was selected, otherwise none.
            ASSERT_EQ(platform::MessageBoxes::records().size(), b.asks && anySelected ? 1 : 0);
        }
    }
}

// Thirty distances D0 .. D29: every third one above its tolerance.
QString thirtyDistances() {
    // Nominal 10 with ±0.1: D0, D3 … D27 measure 10.5 and are out; the other twenty measure 10.0.
    QString commands;
    for (int i = 0; i < 30; ++i)
        commands +=
            QStringLiteral(R"({"type": 1106, "id": "D%1", "dimension": {"nominal": 10, )"
                           R"("measured": %2, "plusTol": 0.1, "minusTol": 0.1, "output": 2}},)")
                .arg(i)
                .arg(i % 3 == 0 ? 10.5 : 10.0);
    // Drops the comma after the last command, so the array is valid JSON.
    commands.chop(1);
    return QStringLiteral(R"({"name": "LONG", "path": "/parts/LONG.PRG", "commands": [)") +
           commands + QStringLiteral("]}");
}

TEST_F(Marking, AScatteredSelectionStaysWholeThroughTheButtonsAndIntoTheCsvFile) {
    // The thirty distances are read through the fixture's read.
    readProgram(thirtyDistances());
    ASSERT_EQ(window->lst_MM_ID->count(), 30);
    // The operator's scattered lines, then the out-of-tolerance ones added to them.
    select({1, 2, 5, 11, 29});
    platform::MessageBoxes::setScript({"No"});
    window->cmdMarkAT->click();
    // 5 chosen rows plus 10 out-of-tolerance rows make 15, in row order.
    const QList<int> expected{0, 1, 2, 3, 5, 6, 9, 11, 12, 15, 18, 21, 24, 27, 29};
    EXPECT_EQ(selectedRows(), expected);
    EXPECT_EQ(window->selectedCount(), expected.size());
    std::vector<bool> items = window->selectedItems();
    ASSERT_EQ(items.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(items[i], expected.contains(i)) << i;

    const QStringList written = csvFromToolbar();
    ASSERT_EQ(written.size(), 1);
    // The single file written by the toolbar is opened from the output folder.
    QFile csv(outFolder + QLatin1Char('/') + written.first());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The data lines begin with the ID (the lines above them are headings).
    QStringList ids;
    for (const QString& line :
         QString::fromLatin1(csv.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
        // The ID is the text before the first core::ASCIITrennzeichen.
        const QString id = line.section(core::ASCIITrennzeichen, 0, 0);
        // Only fields shaped like "D" and digits count, which skips the heading lines.
        if (QRegularExpression(QStringLiteral("^D\\d+$")).match(id).hasMatch()) ids << id;
    }
    QStringList wanted;
    for (int row : expected) wanted << QStringLiteral("D%1").arg(row);
    // Exactly the selected IDs are written, in list order, none missing or repeated.
    EXPECT_EQ(ids, wanted);
    // The selection is the operator's still; the last line written is the current one.
    EXPECT_EQ(selectedRows(), expected);
    // Row 29, the last selected line, is left current after the write.
    EXPECT_EQ(window->lst_MM_ID->currentRow(), 29);
}

TEST_F(Marking, AfterTheCsvFileTheGridsShowTheLastLineWritten) {
    readProgram(thirtyDistances());
    ASSERT_EQ(window->lst_MM_ID->count(), 30);
    // Row 4 is made current before the write, so the final check shows the write moved it.
    window->lst_MM_ID->setCurrentRow(4);
    select({2, 27});
    ASSERT_EQ(csvFromToolbar().size(), 1);
    // Every line was current in turn; the last one shows, at once, before any drawing.
    EXPECT_EQ(window->lst_MM_ID->currentRow(), 29);
    EXPECT_EQ(window->FlexGridMerkmalswerte->TextMatrix(1, 1), window->lst_MM_ID->item(29)->text());
    // The cell's own background is checked, so the colour is already in the grid's items; D29
    // measures 10.0 and is in tolerance, hence green.
    EXPECT_EQ(window->FlexGridMerkmalswerte->item(2, 1)->background().color(), QColor(0, 255, 0));
    // The selection of rows 2 and 27 comes through the write unchanged.
    EXPECT_EQ(selectedRows(), (QList<int>{2, 27}));
}

TEST_F(ReadOnDemand, DoubleClickOnTheGridBringsTheCommandIntoViewInTheHost) {
    readProgram();
    window->lst_MM_ID->setCurrentRow(0);
    window->FlexGridMerkmalswerte_DblClick();
    ASSERT_NE(sim.host->shownCommand(), nullptr);
    // Row 0's command is the one with identity 12 and 345.
    EXPECT_EQ(sim.host->shownCommand()->identity1, 12);
    EXPECT_EQ(sim.host->shownCommand()->identity2, 345);

    // Imported values did not come from the host.
    acquisition::blnImportModus = true;
    window->lst_MM_ID->setCurrentRow(2);
    window->FlexGridMerkmalswerte_DblClick();
    EXPECT_EQ(sim.host->shownCommand()->identity1, 12);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(ReadOnDemand, ToolbarButtonFiveWritesTheSelectionIntoTheOutputFolder) {
    readProgram();
    const QString out = tmp_->filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    core::DIR = out;
    core::SelectFolder = QStringLiteral("False");
    // Everything is marked, so the write has all four lines.
    window->cmdMarkAll->click();
    window->Toolbar1_ButtonClick(5);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    const QStringList written = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    // The operator's selection stays.
    EXPECT_EQ(selectedRows().size(), window->lst_MM_ID->count());

    // A folder choice that is no boolean text is reported, and nothing more is written.
    core::SelectFolder = QStringLiteral("maybe");
    // With "maybe" one box appears and the folder still holds only the first file.
    window->Toolbar1_ButtonClick(5);
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 1);
}

TEST_F(ReadOnDemand, OutputsAndTheDoubleClickKeepToTheProgramTheListWasReadFrom) {
    // Another part program is opened in the host after the read, and a command attaches to
    // the host before the output: the list still holds the first program's values.
    const struct {
        const char* attach;
        // Each case attaches something to the host, or tries a read, after the other program has
        // been opened.
        std::function<void()> run;
    } cases[] = {
        {"live-sheet button", [this] { window->Toolbar1_ButtonClick(3); }},
        {"scrap-limit editor item", [this] { window->Menue_SchrottgrenzenEinrichten_Click(); }},
        {"read refused, no part program open",
         [this] {
             // The host has no program open, so the read is refused and must keep the old lines.
             sim.host->closeProgram();
             window->Toolbar1_ButtonClick(2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attach);
        TearDown();
        SetUp();
        readProgram();
        window->cmdMarkAll->click();
        // The other program reuses identity 12 and 345, so finding a command by identity alone
        // would land in the wrong program.
        hostsim::PartProgram& other = sim.host->loadProgramJson(
            R"({"name": "OTHER", "programName": "Other 9", "path": "/parts/OTHER.PRG",
                "commands": [{"type": 1106, "id": "Z9", "identity": [12, 345],
                              "dimension": {"nominal": 1, "measured": 1.0}}]})",
            {}, false);
        sim.host->openProgram(other);
        settle(200);
        c.run();
        // The four lines of the first read are still there.
        ASSERT_EQ(listLines().size(), 4);

        const QStringList written = csvFromToolbar();
        ASSERT_EQ(written.size(), 1);
        // The file name starts with the read program's prefix, not with anything from "Other 9".
        EXPECT_TRUE(written.first().startsWith("Block 17__B__Z-17__"))
            << written.first().toStdString();

        // The same identity in the other program is not the line's command.
        window->lst_MM_ID->setCurrentRow(0);
        window->FlexGridMerkmalswerte_DblClick();
        ASSERT_NE(sim.host->shownCommand(), nullptr);
        // The command shown is the read program's command at index 1, not Z9 in the other program.
        EXPECT_EQ(sim.host->shownCommand(), sim.host->program(1).commands.at(1).get());
    }
}

TEST_F(ReadOnDemand, DoubleClickOnAPositionBlockShowsTheCommandAfterItOrTheProgramsLast) {
    // The host is moved on past a block's header and axis lines; a block that ends the
    // program leaves nothing to move on to, and its last line is brought into view.
    const char* block = R"(
        {"type": 1200, "id": "TP%1", "identity": [%2, 1], "dimension": {"features": ["CIR1"]}},
        {"type": 1202, "id": "TP%1", "identity": [%2, 2],
         "dimension": {"axis": "X", "axisLine": true, "nominal": 5, "measured": 5.01,
                       "plusTol": 0.05, "minusTol": 0.05}},
        {"type": 1203, "id": "TP%1", "identity": [%2, 3],
         "dimension": {"axis": "Y", "axisLine": true, "nominal": 7, "measured": 7.02,
                       "plusTol": 0.05, "minusTol": 0.05}})";
    // Block 1 takes indices 0 to 2, DIST1 index 3 and block 2 indices 4 to 6; each block is a
    // header and two axis lines.
    const QString program = QStringLiteral(R"({"name": "POS", "commands": [%1,
            {"type": 1106, "id": "DIST1", "identity": [2, 1],
             "dimension": {"nominal": 10, "measured": 10.0, "plusTol": 0.1, "minusTol": 0.1}},
            %2]})")
                                .arg(QString::fromLatin1(block).arg(1).arg(1),
                                     QString::fromLatin1(block).arg(2).arg(3));
    readProgram(program);
    // The block headers make no list line; each axis line does.
    ASSERT_EQ(listLines(), (QStringList{"TP1.X", "TP1.Y", "DIST1.M", "TP2.X", "TP2.Y"}));
    const struct {
        int row;
        int shown;  // position of the command brought into view
    } cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 6}, {4, 6}};
    for (const auto& c : cases) {
        window->lst_MM_ID->setCurrentRow(c.row);
        window->FlexGridMerkmalswerte_DblClick();
        ASSERT_NE(sim.host->shownCommand(), nullptr) << c.row;
        EXPECT_EQ(sim.host->shownCommand(), sim.host->program(1).commands.at(c.shown).get())
            << c.row;
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(ReadOnDemand, DoubleClickOnARecordTheHostNoLongerHasSaysWhatFailed) {
    readProgram();
    // Row 0's record is store entry 1; its identity is changed and the host is shut down, so the
    // lookup fails.
    acquisition::Merkmale[1].UniqueID1 = 999;
    sim.host->shutDown();
    window->lst_MM_ID->setCurrentRow(0);
    window->FlexGridMerkmalswerte_DblClick();
    ASSERT_EQ(boxTexts().size(), 1);
    // The error names the double-click procedure.
    EXPECT_TRUE(boxTexts().at(0).contains("in procedure FlexGridMerkmalswerte_DblClick"));
}

TEST_F(ReadOnDemand, HorizontalExtentIsTheWidestLinePlusAMargin) {
    readProgram();
    const QFontMetrics metrics(window->font());
    int widest = 0;
    for (const QString& line : listLines())
        widest = std::max(widest, metrics.horizontalAdvance(line) + 20);
    EXPECT_EQ(window->SetListHorizontalExtent(window->lst_MM_ID), widest);
    window->lst_MM_ID->clear();
    // With the list empty the extent is 0, not the margin alone.
    EXPECT_EQ(window->SetListHorizontalExtent(window->lst_MM_ID), 0);
}

}  // namespace

namespace {

TEST_F(ReadOnDemand, StartOptionAReadsAtTheEndOfTheLoadWithoutTakingTheFocus) {
    startHost();
    // The load is given the start option "A", which makes it read the four lines at its end.
    load({"A"});
    EXPECT_EQ(listLines().size(), 4);
    // The load with option A records exactly one dispatch.
    EXPECT_EQ(dispatches().size(), 1);
    // The flag that the interactive read sets is left false by this read.
    EXPECT_FALSE(core::blnManuellerLauf);
    // focusWidget: the child that last asked for the focus, shown or not.
    EXPECT_NE(window->focusWidget(), window->lst_MM_ID);

    // An interactive read gives the list the focus.
    core::Startoptionen.reset(6);
    // A read from toolbar button 2 afterwards counts as interactive and moves the focus to the
    // list.
    window->Toolbar1_ButtonClick(2);
    EXPECT_EQ(window->focusWidget(), window->lst_MM_ID);
}

}  // namespace
