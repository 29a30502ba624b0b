// The main window's texts and the language switch; wheel scrolling of the list and the
// grids; the menu items of the small dialogs.

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include "MainWindowTestSupport.h"
#include "core/AppStart.h"
#include "core/Scrolling.h"
#include "core/WindowOnTop.h"
#include "platform/IniFile.h"

namespace {

using mwtest::MainWindowRun;

// Uses MainWindowRun as it stands, with no members of its own; each test below drives the window
// only through the fixture's load, language lines and recorded message boxes.
class Texts : public MainWindowRun {};

TEST_F(Texts, EveryControlTakesItsLine) {
    noHost();
    load();
    const std::pair<QString, int> captions[] = {{window->Menue_Datei->title(), 3},
                                                {window->Menue_Hilfe->title(), 6},
                                                {window->menuLanguage->title(), 7},
                                                {window->menuGerman->text(), 8},
                                                {window->menuCzech->text(), 14},
                                                {window->menuPolnisch->text(), 75},
                                                {window->Menue_Beenden->text(), 15},
                                                {window->Menue_BatchFile->text(), 21},
                                                {window->Menue_Info->text(), 23},
                                                {window->menuManual->text(), 76},
                                                {window->Label1[0]->text(), 31},
                                                {window->Label1[3]->text(), 34},
                                                {window->Frame3->title(), 30},
                                                {window->lblTvxFileName->text(), 35},
                                                {window->Frame4->title(), 36},
                                                {window->frameMerkmaswerte->title(), 39},
                                                {window->frameKommentar->title(), 70},
                                                {window->Frame5->title(), 71},
                                                {window->Label3->text(), 73},
                                                {window->cmdMarkKritisch->toolTip(), 67},
                                                {window->Toolbar1->Buttons(10)->toolTip(), 80}};
    // The line number is streamed with each failure, so a mismatch names the language line it was
    // compared with.
    for (const auto& [text, line] : captions) EXPECT_EQ(text, mainText(line)) << line;
    // The Hungarian item keeps its fixed text instead of a language line, and toolbar button 4 and
    // cmdMarkAll are expected to carry no text.
    EXPECT_EQ(window->menuUngarisch->text(), "Hungary");
    EXPECT_EQ(window->Toolbar1->Buttons(4)->toolTip(), "");
    EXPECT_EQ(window->cmdMarkAll->text(), "");
    EXPECT_EQ(core::ProgrammnameText, mainText(32));
    EXPECT_EQ(window->Menue_SchrottgrenzenEinrichten->text(),
              core::languageLine(core::LanguageStrings.CheckingScrapLimit, 44));

    platform::FlexGrid* grid = window->FlexGridMerkmalswerte;
    // Rows 0 to 18 and 20 take main-window lines, row 19 a line of the ASCII-file-setup section
    // and row 23 a fixed text, all with a leading space.
    EXPECT_EQ(grid->Rows(), 24);
    EXPECT_EQ(grid->TextMatrix(0, 0), " " + mainText(61));
    EXPECT_EQ(grid->TextMatrix(1, 0), " " + mainText(40));
    EXPECT_EQ(grid->TextMatrix(18, 0), " " + mainText(57));
    EXPECT_EQ(grid->TextMatrix(19, 0),
              " " + core::languageLine(core::LanguageStrings.frm_AsciiFileSetup, 14));
    EXPECT_EQ(grid->TextMatrix(20, 0), " " + mainText(58));
    EXPECT_EQ(grid->TextMatrix(23, 0), " Talvex Unique-ID");
    EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(0, 1), " " + mainText(38) + " ");

    // Imported values name the part-program fields with the import's lines.
    acquisition::blnImportModus = true;
    window->SetLanguageTexts();
    EXPECT_EQ(window->Frame3->title(), mainText(81));
    EXPECT_EQ(window->Label1[2]->text(), mainText(84));
}

TEST_F(Texts, CaptionCarriesTheAdministratorMarkerAndTheReportDescription) {
    noHost();
    load();
    core::LastUsedConfig = "Bracket.cfg";
    mainwindow::setUserAnAdminAnswer([] { return true; });
    window->SetLanguageTexts();
    EXPECT_EQ(window->windowTitle(),
              core::GetVersionString() + " (" + mainText(77) + ")   ---   Bracket.cfg");
    mainwindow::setUserAnAdminAnswer([] { return false; });
    core::LastUsedConfig.clear();
    // With no admin and no report the caption ends with the bare separator.
    window->SetLanguageTexts();
    EXPECT_EQ(window->windowTitle(), core::GetVersionString() + "   ---   ");
}

TEST_F(Texts, ImportOptionShowsTheImportCommandsInAnyStoreMode) {
    const struct {
        const char* value;
        bool shown;
    } cases[] = {{"True", true}, {"tRuE", true}, {"1", true},  {"-1", true},
                 {"yes", false}, {"", false},    {"0", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        // The cases share one test body, so the fixture is torn down and set up again by hand for
        // each.
        TearDown();
        SetUp();
        noHost();
        giveDefaultSettings();
        if (c.value)
            platform::IniFile(dataFolder() + "/mensarix.ini")
                .write("ProgSettings", "OPTIONSTAVRAIMPORT", QString(c.value));
        load();
        // The registry store: the option is still read from the INI file.
        core::CurrentUser = 1;
        // Texts are reapplied after CurrentUser is set to 1, so the visibility checked below is
        // decided while the registry store mode is current.
        window->SetLanguageTexts();
        // The Import menu and toolbar button 10 follow the same option.
        EXPECT_EQ(window->Menue_Import->menuAction()->isVisible(), c.shown);
        EXPECT_EQ(window->Toolbar1->Buttons(10)->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(window->Menue_Stavra->text(), mainText(79));
        }
    }
}

TEST_F(Texts, TheLanguageSwitchStoresTheChoiceAndReappliesTheTexts) {
    noHost();
    load();
    const QString englishList = window->Frame2->title();
    // The grid is grown to 30 rows first, so finding 24 after the switch shows the switch rebuilds
    // the value grid's rows.
    window->FlexGridMerkmalswerte->setRows(30);
    window->menuGerman->trigger();
    EXPECT_EQ(core::Language, "German");
    EXPECT_TRUE(window->menuGerman->isChecked());
    EXPECT_FALSE(window->menuEnglish->isChecked());
    EXPECT_EQ(window->Frame2->title(), mainText(63));
    EXPECT_NE(window->Frame2->title(), englishList);
    EXPECT_EQ(window->StatusBar1->panelText(1), statusText(12));
    EXPECT_EQ(window->FlexGridMerkmalswerte->Rows(), 24);
    // app.ini is rewritten with the new language on its second line; the store mode and the two
    // position values stay 0.
    EXPECT_EQ(testsupport::readBytes(dataFolder() + "/app.ini"), "0\r\nGerman\r\n0\r\n0\r\n");

    // Switching back must restore the English title captured before the switch.
    window->menuEnglish->trigger();
    EXPECT_EQ(window->Frame2->title(), englishList);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// The choice cannot be kept for the next start: the user is told, and the window still
// takes the texts of the language that every other window now shows.
TEST_F(Texts, ASwitchWhoseAppIniCannotBeWrittenStillReappliesTheTexts) {
    noHost();
    load();
    QFile::remove(dataFolder() + "/app.ini");
    // A folder put where app.ini was makes the file's writing fail with error 70 (Permission
    // denied).
    ASSERT_TRUE(QDir().mkpath(dataFolder() + "/app.ini"));
    window->menuGerman->trigger();
    EXPECT_EQ(boxTexts(),
              QStringList({"Error 70 (Permission denied) in procedure SetLanguage, line 0."}));
    // Despite the failed write, the German item is checked and the texts are German.
    EXPECT_TRUE(window->menuGerman->isChecked());
    EXPECT_EQ(window->Frame2->title(), mainText(63));
    EXPECT_EQ(window->Menue_Datei->title(), mainText(3));
}

TEST_F(Texts, ALanguageFileThatEndsEarlyStopsTheTextsThereWithAMessage) {
    // A program folder of its own, with a Polish file whose main-window section ends
    // after line 74.
    const QString program = tmp_->filePath("program");
    QDir().mkpath(program + "/LanguageFiles");
    for (const QString& name : {QStringLiteral("English.dll"), QStringLiteral("Polish.dll")})
        QFile::copy(QStringLiteral(MENSARIX_PROGRAM_DIR "/LanguageFiles/") + "English.dll",
                    program + "/LanguageFiles/" + name);
    // Lines 75 to 85 of the section go; line 3 gets a text of its own.
    QList<QByteArray> lines =
        testsupport::readBytes(program + "/LanguageFiles/Polish.dll").split('\n');
    const qsizetype header = lines.indexOf("[Language Strings For frm_MainWindow]\r");
    ASSERT_GT(header, 0);
    lines[header + 2] = "Plik\r";
    lines.remove(header + 74, 11);
    const QByteArray polish = lines.join('\n');
    testsupport::writeBytes(program + "/LanguageFiles/Polish.dll", polish);
    core::setProgramFolder(program);
    noHost();
    load();
    // The settings menu title and a marker title on Frame2 are recorded, so the checks below tell
    // texts applied before the stop from texts never reached.
    const QString settingsCaption = window->Menue_Einstellungen->title();
    window->Frame2->setTitle("before");

    window->menuPolnisch->trigger();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(
        boxTexts().at(0).startsWith("Error 9 (Subscript out of range) in procedure "
                                    "SetLanguage"))
        << boxTexts().at(0).toStdString();
    EXPECT_EQ(window->Menue_Datei->title(), "Plik");
    EXPECT_EQ(window->Menue_Einstellungen->title(), settingsCaption);
    EXPECT_EQ(window->Frame2->title(), "before");
}

class Scrolling : public MainWindowRun {
  protected:
    // Sends a wheel event straight to the widget at local point (5, 5), inside it; the angle is in
    // eighths of a degree, 120 being one usual notch and a negative angle scrolling down.
    static void wheel(QWidget* target, int angle) {
        const QPointF local(5, 5);
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(Scrolling, OneRowPerWheelEventOverTheListAndTheValueGrid) {
    QString commands;
    // Builds a host program of 100 commands with ids D1 to D100; the first has no leading comma,
    // so the JSON array stays valid.
    for (int i = 1; i <= 100; ++i)
        commands += QStringLiteral(R"(%1{"type": 1106, "id": "D%2", "dimension": {}})")
                        .arg(i == 1 ? "" : ",")
                        .arg(i);
    startHost(R"({"name": "MANY", "commands": [)" + commands + "]}");
    load();
    window->show();
    // A 400 by 300 window leaves the list far shorter than its 100 items, so it has room to
    // scroll.
    window->resize(400, 300);
    window->Werte_lesen();
    ASSERT_EQ(window->lst_MM_ID->count(), 100);
    settle(20);
    QScrollBar* bar = window->lst_MM_ID->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    // One row per event whatever the angle: -120 then -360 move the top row from 0 to 1 to 2, not
    // to 4; two ups return to 0 and a third stays at the top.
    const struct { int angle, top; } steps[] = {{-120, 1}, {-360, 2}, {120, 1}, {120, 0}, {120, 0}};
    for (const auto& s : steps) {
        wheel(window->lst_MM_ID->viewport(), s.angle);
        EXPECT_EQ(bar->value(), s.top) << s.angle;
    }

    platform::FlexGrid* grid = window->FlexGridMerkmalswerte;
    // The grid shows all its rows at any window size; made smaller, it has rows to scroll.
    grid->setFixedHeight(grid->heightOfRows(6));
    settle(20);
    ASSERT_EQ(grid->TopRow(), 0);
    // The grid must follow the same steps, read through TopRow instead of a scroll bar value.
    for (const auto& s : steps) {
        wheel(grid->viewport(), s.angle);
        EXPECT_EQ(grid->TopRow(), s.top) << s.angle;
    }

    // Unhooked (the report-design dialog is open, or the window closes): no steps of ours.
    window->RemoveScroll();
    EXPECT_EQ(core::FindHookedWindow(window->lst_MM_ID), 0);
    // AddScroll hooks the list again, so a removed hook can be restored on the same window.
    window->AddScroll();
    EXPECT_NE(core::FindHookedWindow(window->lst_MM_ID), 0);
}

TEST_F(Scrolling, ClosingTheWindowRemovesTheHooks) {
    noHost();
    load();
    // The header grid is hooked after the load, so the close below is what removes it.
    EXPECT_NE(core::FindHookedWindow(window->FlexGridKopfdaten), 0);
    window->close();
    EXPECT_EQ(core::FindHookedWindow(window->FlexGridKopfdaten), 0);
    EXPECT_EQ(core::FindHookedWindow(window->lst_MM_ID), 0);
}

TEST_F(Texts, TheInfoAndWindowPositionItemsOpenTheirDialogsModeless) {
    noHost();
    load();
    // Both dialogs are looked up by object name among the top-level widgets, as the menu items
    // hand back no pointer to them.
    window->Menue_Info->trigger();
    EXPECT_TRUE(core::IsFormLoaded("frm_About"));
    window->Menue_Window_Pos->trigger();
    EXPECT_TRUE(core::IsFormLoaded("frm_Fensterpos"));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "frm_About" || w->objectName() == "frm_Fensterpos") {
            // Modeless: each dialog is shown and does not block the main window.
            EXPECT_FALSE(w->isModal());
            EXPECT_TRUE(w->isVisible());
        }
    }
    // Closing the main window unloads every other window.
    window->close();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "frm_About" || w->objectName() == "frm_Fensterpos") {
            // The dialogs may still exist as widgets after the close, but none may remain visible.
            EXPECT_FALSE(w->isVisible());
        }
    }
}

}  // namespace
