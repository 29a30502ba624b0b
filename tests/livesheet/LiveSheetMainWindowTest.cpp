// The live sheet reached from the main window's toolbar: the main window hides while the
// sheet runs and comes back when it stops.

#include <QPushButton>

#include "MainWindowTestSupport.h"
#include "livesheet/frm_Online.h"
#include "mainwindow/NeighbourWindows.h"
#include "spreadsheet/Spreadsheet.h"

namespace {

class LiveSheetFromMainWindow : public mwtest::MainWindowRun {
  protected:
    void TearDown() override {
        if (auto* live = livesheet::frm_Online::instance()) {
            live->cmdStopOnline->setEnabled(true);
            live->cmdStopOnline_Click();
        }
        QTest::qWait(10);
        for (spreadsheet::Application& app : apps)
            if (!app.isNothing()) app.Quit();
        mainwindow::setNeighbourWindows({});
        mwtest::MainWindowRun::TearDown();
    }
    std::vector<spreadsheet::Application> apps;
};

TEST_F(LiveSheetFromMainWindow, ToolbarButtonThreeOpensTheSheetAndStopBringsTheWindowBack) {
    startHost();
    load();
    window->show();
    window->Toolbar1_ButtonClick(3);
    ASSERT_TRUE(livesheet::frm_Online::isLoaded());
    apps.push_back(livesheet::frm_Online::lastApplication());
    EXPECT_FALSE(window->isVisible());
    livesheet::frm_Online* live = livesheet::frm_Online::instance();
    // The texts come from the language file the main window loaded.
    EXPECT_EQ(live->cmdPause->text(), core::languageLine(core::LanguageStrings.frm_ExcelOnline, 4));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();

    sim.host->execute();
    ASSERT_TRUE(waitFor([] { return !livesheet::frm_Online::isLoaded(); }));
    EXPECT_TRUE(window->isVisible());
    // The sheet's copy lies in the data folder.
    EXPECT_TRUE(
        livesheet::frm_Online::lastSheetFile().startsWith(core::WorkingDir + "/LiveSheet/BLOCK_"));
    EXPECT_EQ(livesheet::frm_Online::rows().intZeile, 1 + 2 * 2);  // the two marked dimensions
}

TEST_F(LiveSheetFromMainWindow, StopBeforeTheRunBringsTheWindowBack) {
    startHost();
    load();
    window->show();
    window->Toolbar1_ButtonClick(3);
    ASSERT_TRUE(livesheet::frm_Online::isLoaded());
    apps.push_back(livesheet::frm_Online::lastApplication());
    livesheet::frm_Online::instance()->cmdStopOnline->click();
    EXPECT_FALSE(livesheet::frm_Online::isLoaded());
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
