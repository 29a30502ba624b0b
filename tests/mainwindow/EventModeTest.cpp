// Event mode on the in-process host: switching on and off, reading every executed command,
// the end of the execution with the aborted-run question, the "QZV" end, events of other
// programs, and what may happen while event mode is on without disturbing it.

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include "MainWindowTestSupport.h"
#include "acquisition/Evaluation.h"
#include "automation/Errors.h"
#include "automation/InProcess.h"
#include "platform/CommonDialog.h"

namespace {

using mwtest::MainWindowRun;

// DIST1 and DIST2, then a "QZV" comment, then DIST3 and DIST4.
const char* kWithQzv = R"({"name": "QZVP", "path": "/parts/QZVP.PRG", "commands": [
  {"type": 1106, "id": "DIST1", "dimension": {"nominal": 10, "measured": 10.0, "plusTol": 0.1,
   "minusTol": 0.1}},
  {"type": 1106, "id": "DIST2", "dimension": {"nominal": 10, "measured": 10.2, "plusTol": 0.1,
   "minusTol": 0.1}},
  {"comment": {"kind": 3, "lines": ["qzv"]}},
  {"type": 1106, "id": "DIST3", "dimension": {"nominal": 10, "measured": 10.0}},
  {"type": 1106, "id": "DIST4", "dimension": {"nominal": 10, "measured": 10.0}}]})";

const char* kOther = R"({"name": "OTHER", "path": "/parts/OTHER.PRG", "commands": [
  {"type": 1106, "id": "OTHER1", "dimension": {"nominal": 1, "measured": 1.0}}]})";

class EventMode : public MainWindowRun {
  protected:
    void switchOn(const QString& program = QString::fromUtf8(mwtest::kFourDimensions)) {
        startHost(program);
        load();
        window->Toolbar1_ButtonClick(1);
        ASSERT_TRUE(window->eventMode().isOn()) << boxTexts().join('|').toStdString();
    }
    bool isOn() const { return window->eventMode().isOn(); }
    // A fresh start with event mode on: the operator's button without start options, the
    // start option O (which switches it on itself) otherwise.
    void switchOnAfresh(const QStringList& arguments) {
        TearDown();
        SetUp();
        startHost();
        load(arguments);
        if (arguments.isEmpty()) window->Toolbar1_ButtonClick(1);
        ASSERT_TRUE(isOn());
    }
    bool waitUntilOff() {
        return waitFor([&] { return !window->eventMode().isOn(); });
    }
    QString marker() const { return window->StatusBar1->panelText(1); }
    bool buttonPressed() const { return window->Toolbar1->Buttons(1)->isChecked(); }
    hostsim::PartProgram& other() {
        return sim.host->loadProgramJson(QByteArray(kOther), QString(), false);
    }
    // The other program at another path.
    hostsim::PartProgram& other(const QString& path) {
        QString json = QString::fromUtf8(kOther);
        json.replace(QStringLiteral("/parts/OTHER.PRG"), path);
        return sim.host->loadProgramJson(json.toUtf8(), QString(), false);
    }
};

TEST_F(EventMode, SwitchOnExecuteAndTheEndOfExecutionEvaluatesAndSwitchesOff) {
    switchOn();
    EXPECT_EQ(marker(), statusText(13));
    EXPECT_TRUE(buttonPressed());
    EXPECT_TRUE(acquisition::blnEventModus);
    EXPECT_TRUE(window->eventMode().isListening());
    EXPECT_TRUE(core::blnManuellerLauf);
    EXPECT_EQ(window->lst_MM_ID->count(), 0);
    EXPECT_EQ(window->Shape3->FillColor(), acquisition::LampRedOff);
    EXPECT_EQ(acquisition::Zustand.AnzahlBefehle, 5);

    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
    EXPECT_EQ(acquisition::Zustand.BefehleGelesen, 5);
    EXPECT_EQ(window->lblAnzOOT->text(), "2");
    EXPECT_EQ(window->lblAnzKritisch->text(), "1");
    EXPECT_EQ(window->FlexGridMerkmalswerte->TextMatrix(1, 1), "DIST1.M");
    EXPECT_EQ(window->FlexGridMerkmalswerte->BackColor(), QColor(0, 255, 0));
    EXPECT_EQ(marker(), statusText(14));
    EXPECT_FALSE(buttonPressed());
    EXPECT_FALSE(acquisition::blnEventModus);
    EXPECT_FALSE(window->eventMode().isListening());
    EXPECT_EQ(dispatches(), QStringList{"OOT=2 OK=1 Critical=1"});
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(EventMode, AnAbortedRunAsksFirstAndNoEndsTheProgram) {
    const struct {
        QStringList arguments;
        const char* answer;
        std::vector<int> ends;
        int dispatched;
    } cases[] = {{{}, "No", {0}, 0}, {{}, "Yes", {}, 1}, {{"O"}, "No", {1}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " " + c.answer);
        switchOnAfresh(c.arguments);
        if (HasFatalFailure()) return;
        platform::MessageBoxes::setScript({c.answer});
        sim.host->execute(2);
        ASSERT_TRUE(waitFor([&] { return !platform::MessageBoxes::records().isEmpty(); }));
        settle();
        const auto box = platform::MessageBoxes::records().at(0);
        EXPECT_EQ(box.text, core::languageLine(core::LanguageStrings.Version_2_0_2, 2) + "\r\n" +
                                core::languageLine(core::LanguageStrings.Version_2_0_2, 3));
        EXPECT_EQ(box.buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(box.icon, platform::MsgIcon::Question);
        EXPECT_EQ(endStatuses, c.ends);
        EXPECT_EQ(dispatches().size(), c.dispatched);
        EXPECT_TRUE(mainwindow::blnLaufAbgebrochen);
    }
}

TEST_F(EventMode, AQzvCommentEndsTheRunAndOutsideEventModeDoesNothing) {
    switchOn(QString::fromUtf8(kWithQzv));
    // The host executes one command after the other, some time apart.
    hostsim::PartProgram& program = *sim.host->activeProgram();
    for (int i = 0; i < static_cast<int>(program.commands.size()); ++i) {
        sim.host->executeCommand(program, i);
        settle(40);
    }
    sim.host->endExecution(program, 0);
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M"}));
    EXPECT_EQ(dispatches().size(), 1);
    EXPECT_FALSE(window->eventMode().isListening());
    settle(200);
    EXPECT_EQ(dispatches().size(), 1);

    // The same program read on demand: the comment is no end there.
    window->Toolbar1_ButtonClick(2);
    settle(50);
    EXPECT_EQ(listLines().size(), 4);
    EXPECT_FALSE(window->TimerQZVCommentDetected->isActive());
}

TEST_F(EventMode, CommandsQueuedBehindAQzvCommentAreNotRead) {
    switchOn(QString::fromUtf8(kWithQzv));
    // A busy machine: the host's events for the commands after the comment arrive before
    // the comment's timer had its turn.
    hostsim::PartProgram& program = *sim.host->activeProgram();
    for (int i = 0; i < static_cast<int>(program.commands.size()); ++i)
        sim.host->executeCommand(program, i);
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M"}));
    EXPECT_EQ(dispatches().size(), 1);
}

// The end of an aborted execution queued behind a "QZV" comment comes after that comment
// ended the run: the run is output once, and no question about it follows the output (where
// No would end the program).
TEST_F(EventMode, AnAbortedEndQueuedBehindAQzvCommentAsksNothingAfterTheOutput) {
    switchOn(QString::fromUtf8(kWithQzv));
    platform::MessageBoxes::setScript({"No"});
    sim.host->execute(2);
    ASSERT_TRUE(waitUntilOff());
    settle(300);
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M"}));
    EXPECT_EQ(dispatches().size(), 1);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(endStatuses.empty());
}

// A read on demand right after a "QZV" comment, before the comment's timer had its turn,
// gives up the run and passes over the rest of its execution. The end of that execution,
// arriving while the timer still waits, closes what is passed over: the next execution is
// a run of its own again, not passed over too.
TEST_F(EventMode, TheEndOfAnExecutionGivenUpAfterAQzvCommentLetsTheNextOneRun) {
    switchOn(QString::fromUtf8(kWithQzv));
    hostsim::PartProgram& program = *sim.host->activeProgram();
    sim.host->executeCommand(program, 0);
    sim.host->executeCommand(program, 1);
    ASSERT_TRUE(waitFor([] { return acquisition::Zustand.BefehleGelesen == 2; }));
    window->startQzvTimer();  // what reading the comment does
    window->Toolbar1_ButtonClick(2);
    window->TvxEvents_OnEndExecution(acquisition::TvxObjekte.TvxPartProg, 0);
    settle(100);
    ASSERT_TRUE(isOn());
    ASSERT_EQ(dispatches().size(), 1);

    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M"}));
    EXPECT_EQ(dispatches().size(), 2);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(EventMode, EventsOfAnotherProgramAreIgnored) {
    // The running program is /parts/BLOCK.PRG; the others differ in their name, only in
    // their extension, or only in the letter case of it.
    for (const char* path : {"/parts/OTHER.PRG", "/parts/BLOCK.PRH", "/parts/BLOCK.PRG2",
                             "/parts/BLOCK.prg", "/parts/BLOCK_PRG"}) {
        SCOPED_TRACE(path);
        TearDown();
        SetUp();
        switchOn();
        if (HasFatalFailure()) return;
        hostsim::PartProgram& program = other(QString::fromUtf8(path));
        sim.host->executeCommand(program, 0);
        sim.host->endExecution(program, 0);
        settle(250);
        EXPECT_TRUE(isOn());
        EXPECT_EQ(acquisition::AnzahlDerMerkmale(), 0);
        EXPECT_EQ(acquisition::Zustand.BefehleGelesen, 0);
        EXPECT_TRUE(dispatches().isEmpty());

        sim.host->execute();
        ASSERT_TRUE(waitUntilOff());
        EXPECT_EQ(acquisition::AnzahlDerMerkmale(), 4);
        EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
        EXPECT_EQ(dispatches().size(), 1);
    }
}

// The "CREATE ASN/COA RESULTS FILE" directive read from a program stays with that program:
// an event-mode run of another one, also of one whose path differs only in its extension,
// runs without it.
TEST_F(EventMode, TheResultsFileDirectiveGoesWithItsOwnProgramOnly) {
    const char* withDirective = R"({"name": "BLOCK", "path": "/parts/BLOCK.PRG", "commands": [
      {"comment": {"kind": 3, "text": "CREATE ASN/COA RESULTS FILE\r\nSheet\r\nFile"}},
      {"type": 1106, "id": "DIST1", "dimension": {"nominal": 10, "measured": 10.0}}]})";
    const struct {
        const char* path;  // of the program that runs in event mode
        bool directive;
    } cases[] = {{"/parts/BLOCK.PRG", true},
                 {"/parts/BLOCK.PRH", false},
                 {"/parts/BLOCK_PRG", false},
                 {"/parts/OTHER.PRG", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TearDown();
        SetUp();
        startHost(QString::fromUtf8(withDirective));
        load();
        window->Toolbar1_ButtonClick(2);
        ASSERT_TRUE(acquisition::ResultsFile.blnAktiv);
        if (QString::fromUtf8(c.path) != "/parts/BLOCK.PRG") {
            sim.host->openProgram(other(QString::fromUtf8(c.path)));
            settle(100);
        }
        window->Toolbar1_ButtonClick(1);
        ASSERT_TRUE(isOn()) << boxTexts().join('|').toStdString();
        ASSERT_EQ(acquisition::PartProgPath, c.path);
        EXPECT_EQ(acquisition::ResultsFile.blnAktiv, c.directive);
        EXPECT_EQ(acquisition::ResultsFile.SheetNamePattern, c.directive ? "Sheet" : "");

        sim.host->execute();
        ASSERT_TRUE(waitUntilOff());
        EXPECT_EQ(acquisition::ResultsFile.blnAktiv, c.directive);
        EXPECT_EQ(dispatches().size(), 2);
    }
}

TEST_F(EventMode, TheButtonAgainSwitchesOffAtOnceWithoutEvaluation) {
    switchOn();
    sim.host->execute(0, 2);  // two commands and the end would come; take only the commands
    settle(20);
    window->Toolbar1_ButtonClick(1);
    EXPECT_FALSE(isOn());
    EXPECT_FALSE(buttonPressed());
    EXPECT_EQ(marker(), statusText(14));
    EXPECT_EQ(dispatches().size(), 1);
    settle(250);
    // The end of that execution, arriving after the switch-off, changes nothing.
    EXPECT_EQ(dispatches().size(), 1);
    EXPECT_EQ(window->lst_MM_ID->count(), 0);
}

// Button 1 pressed just as an aborted run ended: the run is output at once, as the button
// does, and its pending end asks nothing afterwards (where No would end the program).
TEST_F(EventMode, TheButtonJustAfterAnAbortedEndLeavesNoQuestionBehind) {
    switchOn();
    platform::MessageBoxes::setScript({"No"});
    sim.host->execute(2);
    ASSERT_TRUE(waitFor([&] { return window->Timer_Schrottgraenze->isActive(); }));
    window->Toolbar1_ButtonClick(1);
    settle(250);
    EXPECT_FALSE(isOn());
    EXPECT_EQ(dispatches().size(), 1);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(endStatuses.empty());
}

TEST_F(EventMode, AClickWithoutCommandDoesNotDisturbTheRun) {
    switchOn();
    for (int button : {4, 8, 9}) window->Toolbar1_ButtonClick(button);
    EXPECT_TRUE(isOn());
    EXPECT_TRUE(acquisition::blnEventModus);
    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(window->lst_MM_ID->count(), 4);
    EXPECT_EQ(dispatches().size(), 1);
}

TEST_F(EventMode, AReadOnDemandKeepsItOnAndTheNextExecutionIsARunOfItsOwn) {
    switchOn();
    window->Toolbar1_ButtonClick(2);
    EXPECT_EQ(listLines().size(), 4);
    EXPECT_EQ(dispatches().size(), 1);
    EXPECT_TRUE(isOn());
    EXPECT_TRUE(buttonPressed());
    EXPECT_TRUE(window->eventMode().isListening());
    EXPECT_EQ(marker(), statusText(13));

    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    // Four records of the run, not the read's four and the run's four.
    EXPECT_EQ(acquisition::AnzahlDerMerkmale(), 4);
    EXPECT_EQ(listLines().size(), 4);
    EXPECT_EQ(dispatches().size(), 2);
}

// Between the end of a run and its evaluation (a one-shot timer later) the host may go on
// executing and the operator may go on clicking: none of it may reach the ended run, and the
// timer must not evaluate or output a run that is no longer waiting for it.
TEST_F(EventMode, WhatComesBetweenTheEndOfARunAndItsEvaluationBelongsToNoRun) {
    enum class Meanwhile { SecondExecution, ReadOnDemand, SwitchOff, AbortedEndBehindQzv };
    const struct {
        const char* name;
        Meanwhile meanwhile;
        int lines;       // list lines once everything has settled
        int dispatched;  // run blocks written
        bool stillOn;    // event mode waits for the next execution
    } cases[] = {
        {"the host executes again at once", Meanwhile::SecondExecution, 4, 1, false},
        {"a read on demand", Meanwhile::ReadOnDemand, 4, 1, true},
        {"event mode switched off", Meanwhile::SwitchOff, 0, 1, false},
        {"an aborted end queued behind a QZV comment", Meanwhile::AbortedEndBehindQzv, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.meanwhile == Meanwhile::AbortedEndBehindQzv) {
            switchOn(QString::fromUtf8(kWithQzv));
            sim.host->execute(2);
        } else {
            switchOn();
            sim.host->execute();
            ASSERT_TRUE(waitFor([&] { return window->Timer_Schrottgraenze->isActive(); }));
        }
        QString oot;
        switch (c.meanwhile) {
            case Meanwhile::SecondExecution:
                sim.host->execute();
                break;
            case Meanwhile::ReadOnDemand:
                window->Toolbar1_ButtonClick(2);
                break;
            case Meanwhile::SwitchOff:
                window->Toolbar1_ButtonClick(1);
                oot = window->lblAnzOOT->text();
                break;
            case Meanwhile::AbortedEndBehindQzv:
                break;
        }
        settle(350);
        EXPECT_EQ(listLines().size(), c.lines) << listLines().join(',').toStdString();
        EXPECT_EQ(dispatches().size(), c.dispatched) << dispatches().join('|').toStdString();
        EXPECT_EQ(isOn(), c.stillOn);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        if (c.meanwhile == Meanwhile::SwitchOff) {
            EXPECT_EQ(window->lblAnzOOT->text(), oot) << "no evaluation after the output";
        }
        if (c.stillOn) {
            sim.host->execute();
            ASSERT_TRUE(waitUntilOff());
            EXPECT_EQ(acquisition::AnzahlDerMerkmale(), 4);
            EXPECT_EQ(dispatches().size(), c.dispatched + 1);
        }
    }
}

// A K-field file imported while event mode waits replaces the table; the next execution is
// a run of the host again: its lines carry their axes, and the window names the host's
// part program, not the file's.
TEST_F(EventMode, AnImportWhileOnGivesWayToTheNextExecutionAsARunOfTheHost) {
    switchOn();
    platform::CommonDialog::setScript({QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.dfq")});
    window->Toolbar1_ButtonClick(10);
    ASSERT_EQ(listLines().size(), 6);
    ASSERT_EQ(window->lblProgName->text(), "Bracket 4711");
    ASSERT_TRUE(isOn());

    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    EXPECT_FALSE(acquisition::blnImportModus);
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
    EXPECT_EQ(window->Frame3->title(), mainText(30));
    EXPECT_EQ(window->Label1[1]->text(), mainText(32));
    EXPECT_EQ(window->lblProgName->text(), "Block 17");
    EXPECT_EQ(window->lblZgNr->text(), "Z-17");
    EXPECT_EQ(dispatches(), QStringList{"OOT=2 OK=1 Critical=1"});
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// A language file whose main-window section ends before the part-program captions (line 30):
// the captions stay as they are, and event mode still switches, and its next run after a
// K-field import is a run of the host alone, not added to the imported table.
TEST_F(EventMode, AMainWindowSectionShortOfTheProgramCaptionsLeavesThemAndStillRuns) {
    switchOn();
    platform::CommonDialog::setScript({QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.dfq")});
    window->Toolbar1_ButtonClick(10);
    ASSERT_EQ(listLines().size(), 6);
    const QString importFrame = window->Frame3->title();
    core::LanguageStrings.frm_MainWindow = core::LanguageStrings.frm_MainWindow.mid(0, 30);

    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
    EXPECT_EQ(dispatches(), QStringList{"OOT=2 OK=1 Critical=1"});
    EXPECT_EQ(window->Frame3->title(), importFrame);

    window->Toolbar1_ButtonClick(1);
    EXPECT_TRUE(isOn());
    window->Toolbar1_ButtonClick(1);
    EXPECT_FALSE(isOn());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// A writer that shows a message box (the form's program has changed, a file cannot be
// closed ...) lets the event loop run until the operator answers. Meanwhile the host may
// execute the part program in event mode: the run must wait until the output is over, not
// replace the table, the list and the selection that the writer is writing.
TEST_F(EventMode, AHostRunDuringAnOutputWaitsUntilTheOutputIsOver) {
    struct WritersWithABox : mainwindow::OutputWriters {
        frm_Hauptfenster* window = nullptr;
        QStringList seen;  // before and after the box
        void boxOpen() {
            const auto state = [&] {
                return QStringLiteral("records=%1 lines=%2 selected=%3")
                    .arg(acquisition::AnzahlDerMerkmale())
                    .arg(window->lst_MM_ID->count())
                    .arg(window->selectedCount());
            };
            seen << state();
            QTest::qWait(200);
            seen << state();
        }
        bool writeAscii() override {
            boxOpen();
            return true;
        }
        bool importReportDescription(const QString&) override { return true; }
        bool writeExcelReport(const QString&, bool) override {
            boxOpen();
            return true;
        }
        bool checkScrapLimits() override { return true; }
    };
    const struct {
        const char* name;
        int button;
    } cases[] = {{"ASCII/CSV output", 5}, {"Excel report", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        switchOn();
        WritersWithABox writers;
        writers.window = window;
        window->setOutputWriters(&writers);
        window->Toolbar1_ButtonClick(2);
        window->cmdMarkAll_Click();
        ASSERT_EQ(dispatches().size(), 1);
        platform::CommonDialog::setScript({tmp_->filePath(QStringLiteral("Report.xlsx"))});
        sim.host->execute();
        window->Toolbar1_ButtonClick(c.button);
        const QString unchanged = QStringLiteral("records=4 lines=4 selected=4");
        EXPECT_EQ(writers.seen, (QStringList{unchanged, unchanged}));
        // Then the run of the host has its turn: evaluated, listed and output as always.
        ASSERT_TRUE(waitUntilOff());
        EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
        EXPECT_EQ(dispatches().size(), 2);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        window->setOutputWriters(nullptr);
    }
}

// The host goes on sending while the output finishes after its box: those events reach the
// window before the release of the ones held during the box. They must not overtake them,
// or the run would end without its first commands and then pass over them.
TEST_F(EventMode, EventsSentAsAnOutputFinishesWaitBehindThoseHeldDuringIt) {
    struct WriterThatRunsTheHost : mainwindow::OutputWriters {
        hostsim::Host* host = nullptr;
        bool writeAscii() override {
            hostsim::PartProgram& program = *host->activeProgram();
            const int count = static_cast<int>(program.commands.size());
            host->executeCommand(program, 0);
            host->executeCommand(program, 1);
            QTest::qWait(100);  // the box: these two are held
            for (int i = 2; i < count; ++i) host->executeCommand(program, i);
            host->endExecution(program, 0);
            return true;
        }
        bool importReportDescription(const QString&) override { return true; }
        bool writeExcelReport(const QString&, bool) override { return true; }
        bool checkScrapLimits() override { return true; }
    };
    switchOn();
    WriterThatRunsTheHost writer;
    writer.host = sim.host.get();
    window->setOutputWriters(&writer);
    window->Toolbar1_ButtonClick(5);
    ASSERT_TRUE(waitUntilOff());
    settle(150);
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
    EXPECT_EQ(acquisition::Zustand.BefehleGelesen, 5);
    EXPECT_EQ(dispatches(), QStringList{"OOT=2 OK=1 Critical=1"});
    window->setOutputWriters(nullptr);
}

TEST_F(EventMode, ALanguageSwitchKeepsItOnAndShowsItInTheNewLanguage) {
    switchOn();
    window->menuGerman->trigger();
    EXPECT_EQ(core::AktuelleSprache, "German");
    EXPECT_TRUE(isOn());
    EXPECT_EQ(marker(), statusText(13));
    EXPECT_EQ(marker(), "Ereignismodus EIN") << marker().toStdString();
    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(marker(), statusText(14));
}

TEST_F(EventMode, OpeningAnotherProgramSwitchesItOffCleanly) {
    switchOn();
    sim.host->openProgram(other());
    ASSERT_TRUE(waitUntilOff());
    EXPECT_FALSE(window->eventMode().isListening());
    EXPECT_FALSE(acquisition::blnEventModus);
    EXPECT_FALSE(buttonPressed());
    EXPECT_EQ(marker(), statusText(14));
    EXPECT_TRUE(dispatches().isEmpty());
    EXPECT_TRUE(window->Toolbar1->isEnabled());
}

// The next part program opened in the host after the run's end, before its evaluation (the
// aborted-run question waits for the operator, who meanwhile loads the next part): the ended
// run is still evaluated and output as answered, interactively and unattended.
TEST_F(EventMode, AnotherProgramOpenedAfterTheEndStillOutputsTheEndedRun) {
    const struct {
        QStringList arguments;
        std::vector<int> ends;
    } cases[] = {{{}, {}}, {{"O"}, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        switchOnAfresh(c.arguments);
        if (HasFatalFailure()) return;
        platform::MessageBoxes::setScript({"Yes"});
        sim.host->execute(2);
        ASSERT_TRUE(waitFor([&] { return window->Timer_Schrottgraenze->isActive(); }));
        // The opening's timer has its turn while the question waits.
        window->TimerPPIsOpen_Timer();
        ASSERT_TRUE(waitUntilOff());
        settle(150);
        EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
        EXPECT_EQ(dispatches(), QStringList{"OOT=2 OK=1 Critical=1"});
        EXPECT_EQ(endStatuses, c.ends);
    }
}

TEST_F(EventMode, AnEvaluationAfterTheRunNeverTakesTheEventModePath) {
    switchOn();
    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    // What a K-field import does at its end: the evaluation of its own table.
    acquisition::blnImportModus = true;
    acquisition::fctEndProgram();
    EXPECT_FALSE(isOn());
    EXPECT_EQ(marker(), statusText(14));
    EXPECT_EQ(dispatches().size(), 1);
}

TEST_F(EventMode, WithoutHostItStaysOffAfterTheConnectionMessage) {
    noHost();
    load();
    window->Toolbar1_ButtonClick(1);
    EXPECT_FALSE(isOn());
    EXPECT_FALSE(buttonPressed());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().at(0).startsWith(boxText(41)));
}

TEST_F(EventMode, AHostThatWentAwayDoesNotKeepTheRunFromItsEnd) {
    switchOn();
    sim.host->shutDown();
    window->Toolbar1_ButtonClick(1);
    EXPECT_FALSE(isOn());
    // The dispatch runs, but the run block needs the host's part-program name: its failure
    // is only logged, and no half block is left.
    EXPECT_TRUE(dispatches().isEmpty());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(EventMode, MinimiseSettingMinimisesWhileOn) {
    startHost();
    load();
    core::MINIMIZE = "1";
    window->Toolbar1_ButtonClick(1);
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    window->Toolbar1_ButtonClick(1);
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
}

TEST_F(EventMode, StartOptionOShowsTheHeaderNamesOfItsReportDescriptionFirst) {
    // Argument 3 names the description; ".cfg" is added as the import adds it.
    const QString description = tmp_->filePath(QStringLiteral("Report"));
    QFile file(description + QStringLiteral(".cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Formular]\r\nSheet=1\r\n[Kopfdaten]\r\nOperator\r\nMachine\r\n");
    file.close();
    startHost();
    load({"O", "", description});
    EXPECT_TRUE(isOn());
    ASSERT_EQ(window->FlexGridKopfdaten->Rows(), 3);
    EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(1, 0), "Operator");
    EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(2, 0), "Machine");
}

TEST_F(EventMode, StartOptionOSwitchesItOnAtTheEndOfTheLoad) {
    startHost();
    load({"O"});
    EXPECT_TRUE(isOn());
    EXPECT_FALSE(core::blnManuellerLauf);
    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(dispatches().size(), 1);
}

// Start option O must end by itself whatever happens before the host's execution: the
// connection message and nothing else would leave it open for good.
TEST_F(EventMode, StartOptionOWithoutAPartProgramEndsAfterTheMessage) {
    startHost();
    sim.host->closeProgram();
    load({"O"});
    EXPECT_FALSE(isOn());
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().at(0).startsWith(boxText(43)));
    EXPECT_EQ(endStatuses, std::vector<int>({mainwindow::kExitWithoutOutput}));
    EXPECT_TRUE(
        lastDebugLogLine().contains("Start option O: no part program is open in Talvex, "
                                    "the program ends (exit status 1)"))
        << lastDebugLogLine().toStdString();
}

TEST_F(EventMode, StartOptionOWhoseHostEndsBeforeTheExecutionEndsWithoutOutput) {
    startHost();
    load({"O"});
    ASSERT_TRUE(isOn());
    settle(700);
    EXPECT_TRUE(endStatuses.empty()) << "the host still runs: the run waits";
    sim.host->shutDown();
    ASSERT_TRUE(waitFor([&] { return !endStatuses.empty(); }, 20000));
    EXPECT_EQ(endStatuses, std::vector<int>({mainwindow::kExitWithoutOutput}));
    EXPECT_TRUE(dispatches().isEmpty());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(lastDebugLogLine().contains(
        "Start option O: Talvex ended before the run was complete, the program ends (exit "
        "status 1)"))
        << lastDebugLogLine().toStdString();
}

// A K-field file imported under start option O between the end of an execution and its
// evaluation gives up that run: the batch waits for the next execution again, and the host
// going away meanwhile still ends it.
TEST_F(EventMode, StartOptionOWhoseRunWasGivenUpAfterItsEndStillEndsWhenTheHostGoes) {
    startHost();
    load({"O"});
    ASSERT_TRUE(isOn());
    sim.host->execute();
    ASSERT_TRUE(waitFor([&] { return window->Timer_Schrottgraenze->isActive(); }));
    platform::CommonDialog::setScript({QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.dfq")});
    window->Menue_Stavra_Click();
    settle(300);
    ASSERT_TRUE(isOn());
    ASSERT_TRUE(endStatuses.empty());
    sim.host->shutDown();
    ASSERT_TRUE(waitFor([&] { return !endStatuses.empty(); }, 5000)) << "nothing ends the batch";
    EXPECT_EQ(endStatuses, std::vector<int>({mainwindow::kExitWithoutOutput}));
    EXPECT_TRUE(dispatches().isEmpty());
}

TEST_F(EventMode, StartOptionOEndsWithoutOutputWhenAnotherProgramIsOpened) {
    startHost();
    load({"O"});
    ASSERT_TRUE(isOn());
    sim.host->openProgram(other());
    ASSERT_TRUE(waitFor([&] { return !endStatuses.empty(); }, 20000));
    EXPECT_FALSE(isOn());
    EXPECT_EQ(endStatuses, std::vector<int>({mainwindow::kExitWithoutOutput}));
    EXPECT_TRUE(dispatches().isEmpty());
    EXPECT_TRUE(lastDebugLogLine().contains("Start option O: another part program was opened"))
        << lastDebugLogLine().toStdString();
}

// The operator may end the program while start option O waits for the host: the batch must
// not take that for a run that wrote its output. Interactively the end is a normal one.
TEST_F(EventMode, AnOperatorWhoEndsAnUnattendedRunBeforeItsOutputGivesNoSuccess) {
    const struct {
        const char* name;
        QStringList arguments;
        bool viaExitMenu;
        int status;
    } cases[] = {
        {"O, window closed", {"O"}, false, mainwindow::kExitWithoutOutput},
        {"O, Exit menu", {"O"}, true, mainwindow::kExitWithoutOutput},
        {"interactive, window closed", {}, false, 0},
        {"interactive, Exit menu", {}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        startHost();
        load(c.arguments);
        if (!c.arguments.isEmpty()) {
            ASSERT_TRUE(isOn());
        }
        if (c.viaExitMenu)
            window->Menue_Beenden->trigger();
        else
            window->close();
        EXPECT_EQ(endStatuses, std::vector<int>({c.status}));
        EXPECT_TRUE(dispatches().isEmpty());
        if (c.status == 0) {
            EXPECT_FALSE(debugLog().contains("the program ends")) << debugLog().toStdString();
        } else {
            EXPECT_TRUE(lastDebugLogLine().contains(
                "Start option O: the program was ended before the output, the program ends "
                "(exit status 1)"))
                << lastDebugLogLine().toStdString();
        }
    }
}

// A host that ends in the middle of a long execution leaves its events queued. Each would ask
// the host that is gone and log the failure, every log line after its pause: an unattended run
// waited minutes past the host's end, and the window did not answer meanwhile. Only the first
// failure is logged; the run ends (O) or waits for the operator (interactive) at once.
TEST_F(EventMode, TheQueuedEventsOfAHostThatWentAreNotEachAskedOfIt) {
    const struct {
        const char* name;
        QStringList arguments;
        std::vector<int> ends;
    } cases[] = {
        {"O", {"O"}, {mainwindow::kExitWithoutOutput}},
        {"interactive", {}, {}},
    };
    // Enough commands that their events are still queued when the host goes.
    QString program =
        QStringLiteral(R"({"name": "LONG", "path": "/parts/LONG.PRG", "commands": [)");
    for (int i = 1; i <= 200; ++i)
        program += QStringLiteral(
                       R"({"type": 1106, "id": "D%1", "dimension": {"nominal": 1, "measured": 1}})")
                       .arg(i) +
                   QLatin1String(i < 200 ? "," : "]}");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        startHost(program);
        load(c.arguments);
        if (c.arguments.isEmpty()) window->Toolbar1_ButtonClick(1);
        ASSERT_TRUE(isOn());
        sim.host->execute();
        sim.host->shutDown();
        settle(1200);
        EXPECT_EQ(debugLog().count(QStringLiteral("in Procedure TvxEvents_On")), 1)
            << debugLog().toStdString();
        EXPECT_EQ(endStatuses, c.ends);
        EXPECT_TRUE(dispatches().isEmpty());
        if (!c.ends.empty()) {
            EXPECT_TRUE(lastDebugLogLine().contains(
                "Start option O: Talvex ended before the run was complete"))
                << lastDebugLogLine().toStdString();
        }
    }
}

// A host that lets one question of a part program's full path (member 6) run out of time: the
// `failAt`-th one asked after it was armed.
class PathTimesOutHost : public hostsim::Host {
  public:
    int failAt = 0;
    automation::Variant invoke(const QString& path, automation::DispId id,
                               automation::InvokeKind kind,
                               automation::VariantList& args) override {
        if (failAt > 0 && id == 6 && kind == automation::InvokeKind::Get && path != "/app" &&
            path.count('/') == 1 && --failAt == 0)
            throw automation::makeError(automation::errc::Timeout, "(5000 ms)");
        return Host::invoke(path, id, kind, args);
    }
};

// The host did not say in time which part program executed a command: the command is not
// lost without a word. It is reported as not read (and the run still ends on its end).
TEST_F(EventMode, ACommandWhoseProgramCouldNotBeAskedIsReportedAsNotRead) {
    auto host = std::make_shared<PathTimesOutHost>();
    host->loadProgramJson(QByteArray(mwtest::kFourDimensions));
    sim.host = host;
    sim.connector = std::make_shared<automation::InProcessConnector>(host);
    acquisition::setHostConnector(sim.connector);
    load();
    window->Toolbar1_ButtonClick(1);
    ASSERT_TRUE(isOn());
    host->failAt = 2;  // the event of the second command, DIST1
    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(listLines(), (QStringList{"DIST2.M", "DIST3.M", "DIST4.M"}));
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().at(0).contains("could not be read")) << boxTexts().at(0).toStdString();
    EXPECT_EQ(dispatches().size(), 1);
}

// The same at the end of the execution: the run is not left waiting for an end that came.
TEST_F(EventMode, AnEndWhoseProgramCouldNotBeAskedStillEndsTheRun) {
    auto host = std::make_shared<PathTimesOutHost>();
    host->loadProgramJson(QByteArray(mwtest::kFourDimensions));
    sim.host = host;
    sim.connector = std::make_shared<automation::InProcessConnector>(host);
    acquisition::setHostConnector(sim.connector);
    load({"O"});
    ASSERT_TRUE(isOn());
    host->failAt = 6;  // five commands, then the end of the execution
    sim.host->execute();
    ASSERT_TRUE(waitUntilOff()) << "the run waits for an end that came";
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
    EXPECT_EQ(dispatches().size(), 1);
}

// An end whose program the host did not name in time before any command of the run was
// executed: it cannot be this run's end (the host executes one program at a time), so the
// run waits for its execution. Taken as the end, it output an empty run as done.
TEST_F(EventMode, AnEndWhoseProgramCouldNotBeAskedBeforeAnyCommandEndsNoRun) {
    auto host = std::make_shared<PathTimesOutHost>();
    host->loadProgramJson(QByteArray(mwtest::kFourDimensions));
    hostsim::PartProgram& otherProgram =
        host->loadProgramJson(QByteArray(kOther), QString(), false);
    sim.host = host;
    sim.connector = std::make_shared<automation::InProcessConnector>(host);
    acquisition::setHostConnector(sim.connector);
    load({"O"});
    ASSERT_TRUE(isOn());
    host->failAt = 1;  // the end of the other program's execution
    sim.host->endExecution(otherProgram, 0);
    settle(250);
    EXPECT_TRUE(isOn());
    EXPECT_TRUE(dispatches().isEmpty());
    EXPECT_TRUE(endStatuses.empty());
    sim.host->execute();
    ASSERT_TRUE(waitUntilOff());
    EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
    EXPECT_EQ(dispatches().size(), 1);
}

// Interactively the host's going ends nothing: event mode waits for the operator.
TEST_F(EventMode, InteractiveEventModeOutlivesTheHost) {
    switchOn();
    sim.host->shutDown();
    settle(1200);
    EXPECT_TRUE(isOn());
    EXPECT_TRUE(endStatuses.empty());
}

// The host that event mode listens to goes and another one comes (Talvex started again,
// with the same or another program): the window says that Talvex is not connected while it
// is gone, and reads the next run of the new one instead of waiting for good for the old.
TEST_F(EventMode, InteractiveEventModeListensToAHostStartedAgain) {
    const struct {
        const char* name;
        const char* program;
        QStringList lines;
    } cases[] = {
        {"same program", mwtest::kFourDimensions, {"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}},
        {"another program", kOther, {"OTHER1.M"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        switchOn();
        sim.host->shutDown();
        ASSERT_TRUE(waitFor([&] { return window->lblTvxFileName->text().contains(boxText(41)); }))
            << window->lblTvxFileName->text().toStdString();
        EXPECT_TRUE(isOn());
        EXPECT_TRUE(window->lblProgName->text().isEmpty());
        startHost(QString::fromUtf8(c.program));
        ASSERT_TRUE(waitFor([&] { return !window->lblTvxFileName->text().contains(boxText(41)); }));
        settle(1200);  // the watch's next ticks listen to the new host
        EXPECT_TRUE(isOn());
        sim.host->execute();
        ASSERT_TRUE(waitUntilOff())
            << listLines().join(',').toStdString() << " boxes "
            << boxTexts().join('|').toStdString() << " log " << logLines().join('|').toStdString();
        EXPECT_EQ(listLines(), c.lines);
        EXPECT_EQ(dispatches().size(), 1);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    }
}

// A machine that starts the next part at once: the next execution's events arrive before
// the ended run is evaluated (its timer, or the aborted-run question, still waits). They
// belong to no run: the output holds the ended run alone, and its end decides the question.
TEST_F(EventMode, TheNextExecutionBeforeTheEvaluationIsNotAddedToTheEndedRun) {
    const struct {
        const char* name;
        std::int32_t termination;
        int questions;
    } cases[] = {{"complete", 0, 0}, {"aborted", 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        switchOn();
        platform::MessageBoxes::setScript({"Yes"});
        sim.host->execute(c.termination);
        sim.host->execute(0, 2);  // the next part: two commands, then its end
        ASSERT_TRUE(waitUntilOff());
        settle(250);
        EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
        EXPECT_EQ(acquisition::AnzahlDerMerkmale(), 4);
        EXPECT_EQ(dispatches(), QStringList{"OOT=2 OK=1 Critical=1"});
        EXPECT_EQ(platform::MessageBoxes::records().size(), c.questions)
            << boxTexts().join('|').toStdString();
    }
}

// A box the reader shows in the middle of a command (a member the host could not answer)
// runs the event loop until the operator answers it. The host's events that arrive
// meanwhile wait until that command is read, and then come in their order: the rest of the
// run is neither read into the middle of that command nor evaluated before it, also when a
// command handed on after the box shows a box of its own.
TEST_F(EventMode, EventsArrivingWhileACommandIsReadWaitUntilItIsRead) {
    using Host = hostsim::Host;
    int opened = 0;
    const auto box = [&opened] {
        ++opened;
        QTest::qWait(150);
    };
    const struct {
        const char* name;
        std::function<void(Host&)> run;  // what the host sends at first
        // What happens while the command of this ID is read (the first time).
        std::function<void(Host&, const QString&)> whileReading;
        int boxes;
    } cases[] = {
        {"the whole run at once", [](Host& host) { host.execute(); },
         [&](Host&, const QString& id) {
             if (id == "DIST2") box();
         },
         1},
        {"an aborted run answered Yes", [](Host& host) { host.execute(2); },
         [&](Host&, const QString& id) {
             if (id == "DIST2") box();
         },
         1},
        {"a second box after the first, while the end of the execution arrives",
         [](Host& host) {
             for (int i = 0; i < 5; ++i) host.executeCommand(*host.activeProgram(), i);
         },
         [&](Host& host, const QString& id) {
             if (id == "DIST2") box();
             if (id != "DIST3") return;
             host.endExecution(*host.activeProgram(), 0);
             box();
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        switchOn();
        if (HasFatalFailure()) return;
        platform::MessageBoxes::setScript({"Yes"});
        opened = 0;
        QStringList read;
        // Stands in for the box: the event loop runs while the command is being read.
        sim.host->setCallSink([&](const hostsim::CallRecord& call) {
            if (call.result.kind() != automation::VariantKind::Text) return;
            const QString id = call.result.toText();
            if (!id.startsWith("DIST") || read.contains(id)) return;
            read << id;
            c.whileReading(*sim.host, id);
        });
        c.run(*sim.host);
        ASSERT_TRUE(waitUntilOff());
        settle(150);
        sim.host->setCallSink({});
        ASSERT_EQ(opened, c.boxes);
        EXPECT_EQ(listLines(), (QStringList{"DIST1.M", "DIST2.M", "DIST3.M", "DIST4.M"}));
        EXPECT_EQ(acquisition::Zustand.BefehleGelesen, 5);
        EXPECT_EQ(acquisition::AnzahlDerMerkmale(), 4);
        EXPECT_EQ(dispatches(), QStringList{"OOT=2 OK=1 Critical=1"});
    }
}

}  // namespace
