// The main window's load (the program's start-up), the maximise rule and the two exits.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "MainWindowTestSupport.h"
#include "core/AppStart.h"
#include "core/ApplicationStyle.h"
#include "core/FontWarmUp.h"
#include "excelreport/ExcelConnection.h"
#include "platform/ComError.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Twips.h"

namespace {

using mwtest::MainWindowRun;

class StartUp : public MainWindowRun {
  protected:
    QString iniPath() const { return dataFolder() + "/mensarix.ini"; }
    void writeDataFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(dataFolder());
        testsupport::writeBytes(dataFolder() + "/" + name, bytes);
    }
    QString iniValue(const QString& section, const QString& key) const {
        return platform::IniFile(iniPath()).read(section, key, "<none>");
    }
};

TEST_F(StartUp, WithoutHostTheToolbarIsEnabledAndTheWindowReadyInItsLanguage) {
    noHost();
    load({}, true);
    EXPECT_TRUE(endStatuses.empty());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_FALSE(window->TimerTvxConnect->isActive());
    EXPECT_TRUE(window->Toolbar1->isEnabled());
    EXPECT_FALSE(window->Toolbar1->Buttons(7)->isVisible());
    EXPECT_FALSE(core::blnInFormLoad);
    EXPECT_TRUE(core::blnKopfdatenVomHauptfenster);
    EXPECT_EQ(core::FarbeHellrot, QColor(255, 128, 128));
    EXPECT_EQ(core::MaxZeilenOhneScrollen, 40);
    EXPECT_EQ(core::ExcelVersion, "16.0");  // read from Excel, which is let go again
    EXPECT_FALSE(core::xlApp);
    EXPECT_EQ(core::WorkingDir, dataFolder());
    EXPECT_EQ(testsupport::readBytes(dataFolder() + "/app.ini"), "0\r\nEnglish\r\n0\r\n0\r\n");
    // The INI file is rebuilt from the registry before the read-all.
    EXPECT_EQ(iniValue("ProgSettings", "TolProzent"), "90");
    EXPECT_TRUE(core::blnSettingsLoaded);
    // Texts applied, the caption with the current report description after the version.
    EXPECT_EQ(window->Frame2->title(), mainText(63));
    EXPECT_EQ(window->windowTitle(), core::GetVersionString() + "   ---   ");
    EXPECT_EQ(window->StatusBar1->panelText(1), statusText(12));
    // HEADER is on by default and there is no HeaderData.cfg: the header frame goes.
    EXPECT_FALSE(window->Frame4->isVisibleTo(window));
    EXPECT_FALSE(window->recordedSizeTwips().isEmpty());
}

// Qt hands large fills to helper threads; starting them cost a sixth of the processor time of
// the start. The first paint of the main window, with the program's style, starts none.
TEST_F(StartUp, TheFirstPaintStartsNoHelperThreads) {
    const QString previousStyle = QApplication::style()->name();
    QApplication::setStyle(new core::ApplicationStyle);
    noHost();
    load({}, true);
    window->show();
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const QStringList before = threads();
    EXPECT_FALSE(window->grab().isNull());
    EXPECT_EQ(threads(), before);
    QApplication::setStyle(previousStyle);
}

// Qt reading the font configuration while the helper thread still reads it would read it all a
// second time: the window waits for the helper before it measures its first text.
TEST_F(StartUp, TheWindowWaitsForTheFontConfigurationBeforeItsFirstText) {
    std::atomic<bool> read{false};
    core::FontWarmUp fonts([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        read = true;
    });
    noHost();
    window = new frm_Hauptfenster;
    EXPECT_TRUE(read);
}

// Program, file and drawing names come from the host and may look like markup.
TEST_F(StartUp, TheProgramsNamesAreShownAsTheyStand) {
    noHost();
    load({}, true);
    const QString name = QStringLiteral("<b>BRACKET</b> <img src=\"x.png\"> & <i>2</i>");
    const acquisition::ProgramLabel labels[] = {
        acquisition::ProgramLabel::FileName, acquisition::ProgramLabel::ProgramName,
        acquisition::ProgramLabel::Revision, acquisition::ProgramLabel::DrawingNumber};
    QLabel* shown[] = {window->lblTvxFileName, window->lblProgName, window->lblIndex,
                       window->lblZgNr};
    for (int i = 0; i < 4; ++i) {
        window->setProgramLabel(labels[i], name);
        EXPECT_EQ(shown[i]->textFormat(), Qt::PlainText) << i;
        EXPECT_EQ(shown[i]->text(), name) << i;
    }
    window->StatusBar1->setPanelText(1, name);
    const auto* panel = window->StatusBar1->findChild<QLabel*>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->StatusBar1->panelText(1), name);
}

TEST_F(StartUp, ExcelThatCannotBeHadSwitchesTheReportCommandsOff) {
    // An Excel process runs but neither it nor a new Excel can be had, and none is registered.
    excelreport::setExcelBackend(
        {[] {
             return QList<platform::ProcessInfo>{{1, "EXCEL.EXE"}};
         },
         []() -> spreadsheet::Application { throw platform::ComError(429, "no object"); },
         []() -> spreadsheet::Application { throw platform::ComError(429, "no object"); }});
    noHost();
    load({}, true);
    excelreport::setExcelBackend({});
    EXPECT_EQ(boxTexts(), QStringList({"Excel not found on this system!"}));
    EXPECT_EQ(core::ExcelVersion, "no Excel");
    EXPECT_FALSE(window->Toolbar1->Buttons(3)->isEnabled());
    EXPECT_FALSE(window->Toolbar1->Buttons(6)->isEnabled());
    EXPECT_FALSE(window->menuFormular->isEnabled());
    EXPECT_FALSE(window->Menue_BatchFile->isEnabled());
    EXPECT_TRUE(window->Toolbar1->Buttons(2)->isEnabled());
    EXPECT_TRUE(endStatuses.empty());
}

// While the window waits for the font configuration it lists the processes for the start-up's
// check for a running Excel; that check takes the list, and a check after the start lists the
// processes of its own time. Without a wait (no warm-up runs) the check lists them itself.
TEST_F(StartUp, TheProcessesListedDuringTheFontWaitServeTheStartUpsCheckOnly) {
    int listed = 0;
    QList<platform::ProcessInfo> running{{1, "EXCEL.EXE"}};
    excelreport::setExcelBackend({[&] {
                                      ++listed;
                                      return running;
                                  },
                                  {},
                                  {}});
    noHost();
    giveDefaultSettings();
    {
        core::FontWarmUp fonts([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
        window = new frm_Hauptfenster;
    }
    EXPECT_EQ(listed, 1);
    running.clear();  // Excel ends before the check: the list of the wait still counts
    window->Form_Load();
    EXPECT_EQ(listed, 1);
    EXPECT_FALSE(excelreport::IsEXERunning("EXCEL.exe"));
    EXPECT_EQ(listed, 2);
    delete window;

    load();
    EXPECT_EQ(listed, 3);
    excelreport::setExcelBackend({});
    EXPECT_TRUE(endStatuses.empty());
}

TEST_F(StartUp, DebugmodeShowsTheCheckpointsInOrderAndEndsWithoutHost) {
    noHost();
    load({"Debugmode"});
    EXPECT_TRUE(core::blnDebugmode);
    // 16 of the language loader follows 15 of the missing app.ini; the Excel connection shows
    // its own two between 8 and 7.
    EXPECT_EQ(boxTexts(), (QStringList{"1", "2", "3", "15", "16", "4", "5", "6", "8",
                                       "Create Excel Object", "ExcelApp 16.0", "7"}));
    for (const auto& r : platform::MessageBoxes::records()) {
        EXPECT_EQ(r.icon, platform::MsgIcon::None);
        EXPECT_EQ(r.buttons, platform::MsgButtons::OK);
    }
    // "Debugmode" is no start option the program knows: without host it ends, interactive.
    EXPECT_EQ(endStatuses, std::vector<int>{0});
}

TEST_F(StartUp, StoreModeAndLanguageComeFromTheRegistryWhenAppIniIsMissing) {
    const struct {
        const char* storedMode;  // nullptr: nothing stored
        qint16 mode;
        QString basis;
    } cases[] = {{nullptr, 0, core::kRegistryBaseMode0}, {"1", 1, core::kRegistryBaseMode1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedMode ? c.storedMode : "none");
        TearDown();
        SetUp();
        noHost();
        if (c.storedMode) core::shell().RegWrite(core::kRegistryStoreModePath, c.storedMode);
        core::shell().RegWrite(core::kRegistryLanguagePath, "German");
        load();
        EXPECT_EQ(core::CurrentUser, c.mode);
        EXPECT_EQ(core::RegistryBasis, c.basis);
        EXPECT_EQ(core::AktuelleSprache, "German");
        EXPECT_TRUE(window->menuGerman->isChecked());
        EXPECT_EQ(testsupport::readBytes(dataFolder() + "/app.ini"),
                  QByteArray::number(c.mode) + "\r\nGerman\r\n0\r\n0\r\n");
        // The default of a missing value is written back.
        EXPECT_EQ(core::shell().RegReadText(core::kRegistryStoreModePath),
                  c.storedMode ? c.storedMode : "0");
    }
}

TEST_F(StartUp, AppIniPlacesTheWindowAndKeepsItsStoredValues) {
    noHost();
    writeDataFile("app.ini", "0\r\nEnglish\r\n1500\r\n3000\r\n");
    load();
    EXPECT_EQ(window->pos(), QPoint(200, 100));
    EXPECT_EQ(testsupport::readBytes(dataFolder() + "/app.ini"),
              "0\r\nEnglish\r\n1500\r\n3000\r\n");
}

// A stored position where no screen is (a monitor since removed) opens the window at the
// top left of the screen; one partly off an edge stays as stored. app.ini keeps the values.
TEST_F(StartUp, APositionOffEveryScreenOpensTheWindowOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* top;
        const char* left;
        QPoint expected;
    } cases[] = {
        {"30000", "30000", screen.topLeft()}, {"-30000", "-30000", screen.topLeft()},
        {"0", "32767", screen.topLeft()},     {"-300", "-300", QPoint(-20, -20)},
        {"1500", "3000", QPoint(200, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.top) + "," + c.left);
        TearDown();
        SetUp();
        noHost();
        const QByteArray appIni = QByteArray("0\r\nEnglish\r\n") + c.top + "\r\n" + c.left + "\r\n";
        writeDataFile("app.ini", appIni);
        load();
        EXPECT_EQ(window->pos(), c.expected);
        EXPECT_EQ(testsupport::readBytes(dataFolder() + "/app.ini"), appIni);
    }
}

TEST_F(StartUp, HeaderDataNamesFillTheHeaderGrid) {
    noHost();
    writeDataFile("HeaderData.cfg", "OPERATOR\r\nMACHINE\r\n\r\n");
    load();
    EXPECT_TRUE(window->Frame4->isVisibleTo(window));
    ASSERT_EQ(window->FlexGridKopfdaten->Rows(), 4);
    EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(1, 0), " OPERATOR");
    EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(2, 0), " MACHINE");
    EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(3, 0), " ");
    EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(1, 1), "");
    EXPECT_EQ(window->FlexGridKopfdaten->ColWidth(0), 1905);  // 1900 twips on whole pixels
}

// Thousands of names (a generated HeaderData.cfg) fill the grid in one step: grown a row per
// name, the grid restyled all its rows each time, and an unattended start with 100,000 names
// ran for many minutes before it read a value.
TEST_F(StartUp, ManyHeaderDataNamesFillTheHeaderGridInOneStep) {
    noHost();
    const int count = 3000;
    QByteArray file;
    for (int i = 0; i < count; ++i)
        file += i % 1000 == 500 ? QByteArray("\r\n") : "Name " + QByteArray::number(i) + " \r\n";
    writeDataFile("HeaderData.cfg", file);
    giveDefaultSettings();
    window = new frm_Hauptfenster;
    int grown = 0;
    QObject::connect(window->FlexGridKopfdaten->model(), &QAbstractItemModel::rowsInserted,
                     [&grown] { ++grown; });
    window->Form_Load();
    ASSERT_EQ(window->FlexGridKopfdaten->Rows(), count + 1);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(window->FlexGridKopfdaten->TextMatrix(i + 1, 0),
                  i % 1000 == 500 ? QString(" ") : QStringLiteral(" Name %1 ").arg(i))
            << i;
    EXPECT_EQ(grown, 1);
}

// A language file that ends a section before a line the main window reads stops the window's
// texts with the error report, and the start-up goes on: the header-data names (which the
// reports take their header data by) and Excel's version are still read.
TEST_F(StartUp, ALanguageFileShortOfAWindowLineStillFillsTheHeaderGrid) {
    const struct {
        const char* header;
        int firstLineCut;  // this line and every later one of the section go
    } cases[] = {
        {"[Language Strings For frm_MainWindow]", 75},
        {"[Language Strings For frm_MainWindow]", 3},
        {"[Language Strings For StatusBar]", 12},
        {"[Language Strings For Checking scrap limit]", 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " from line " + std::to_string(c.firstLineCut));
        TearDown();
        SetUp();
        const QString program = tmp_->filePath("program");
        QDir().mkpath(program + "/LanguageFiles");
        QList<QByteArray> lines =
            testsupport::readBytes(
                QStringLiteral(MENSARIX_PROGRAM_DIR "/LanguageFiles/English.dll"))
                .split('\n');
        const qsizetype header = lines.indexOf(QByteArray(c.header) + "\r");
        ASSERT_GT(header, 0);
        qsizetype end = header + 1;
        while (end < lines.size() && !core::languageSectionHeaders().contains(
                                         QString::fromLatin1(lines.at(end).trimmed())))
            ++end;
        lines.remove(header + c.firstLineCut - 1, end - (header + c.firstLineCut - 1));
        testsupport::writeBytes(program + "/LanguageFiles/English.dll", lines.join('\n'));
        core::setProgramFolder(program);
        noHost();
        writeDataFile("HeaderData.cfg", "OPERATOR\r\nMACHINE\r\n");
        load();
        EXPECT_EQ(boxTexts(), QStringList({"Error 9 (Subscript out of range) in procedure "
                                           "CheckSomeSettings, line 50."}));
        EXPECT_TRUE(endStatuses.empty());
        ASSERT_EQ(window->FlexGridKopfdaten->Rows(), 3);
        EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(1, 0), " OPERATOR");
        EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(2, 0), " MACHINE");
        EXPECT_EQ(core::ExcelVersion, "16.0");
        EXPECT_FALSE(window->Menue_SchrottgrenzenEinrichten->isVisible());
    }
}

// Without names (no file, or an empty one) the grid keeps only its heading: the CSV writer
// writes a header-data line for every row below it.
TEST_F(StartUp, WithoutHeaderDataNamesTheHeaderGridHasOnlyItsHeading) {
    for (const bool emptyFile : {false, true}) {
        SCOPED_TRACE(emptyFile ? "empty file" : "no file");
        noHost();
        if (emptyFile) writeDataFile("HeaderData.cfg", "");
        load();
        EXPECT_EQ(window->FlexGridKopfdaten->Rows(), 1);
        TearDown();
        SetUp();
    }
}

TEST_F(StartUp, HeaderOffLeavesTheHeaderFrameAsDesigned) {
    noHost();
    writeDataFile("HeaderData.cfg", "OPERATOR\r\n");
    giveDefaultSettings();
    platform::IniFile(iniPath()).write("ProgSettings", "HEADER", QString("0"));
    load();
    EXPECT_TRUE(window->Frame4->isVisibleTo(window));
    EXPECT_EQ(window->FlexGridKopfdaten->Rows(), 2);
    EXPECT_EQ(window->FlexGridKopfdaten->TextMatrix(1, 0), "");
}

TEST_F(StartUp, UnreadableSettingsEndTheProgramWithTheirMessage) {
    noHost();
    giveDefaultSettings();
    platform::IniFile(iniPath()).write("FileSettings", "MerrinRegel", QString("perhaps"));
    load();
    ASSERT_FALSE(endStatuses.empty());
    EXPECT_EQ(endStatuses.front(), 1);
    EXPECT_TRUE(
        boxTexts().contains("Setting reading error. Please remove the converter INI file "
                            "and restart this application."))
        << boxTexts().join('|').toStdString();
}

TEST_F(StartUp, AFailedLoadStillRecordsTheWindowSizeForTheMaximiseRule) {
    noHost();
    writeDataFile("app.ini", "zero\r\nEnglish\r\n0\r\n0\r\n");
    load();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().at(0).contains("in procedure Form_Load, line 80."))
        << boxTexts().at(0).toStdString();
    const QSize recorded = window->recordedSizeTwips();
    EXPECT_FALSE(recorded.isEmpty());
    window->show();
    window->showMaximized();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->size(), QSize(platform::twipsToPixels(recorded.width()),
                                    platform::twipsToPixels(recorded.height())));
}

// A start-up that stops in the load: interactively the window stays open with what was done;
// an unattended start shows the same message, logs why and ends without output.
struct LoadFailure {
    const char* name;
    const char* file;  // of the data folder
    QByteArray content;
    const char* box;  // part of the message
    const char* log;  // part of the last Debug.log line of the unattended start
    // For the settings file: the value put in place of a good one.
    const char* section = "FileSettings";
    const char* key = "MerrinRegel";
    const char* value = "perhaps";
    bool endsEveryStart = true;  // else an interactive start keeps its window
};

TEST_F(StartUp, ALoadThatStopsEndsAnUnattendedStartOnly) {
    const LoadFailure cases[] = {
        {"app.ini line not a number", "app.ini", "zero\r\nEnglish\r\n0\r\n0\r\n",
         "in procedure Form_Load, line 80.",
         "the start-up stopped after error 13 (Type mismatch: line 1 of "},
        {"app.ini of three lines", "app.ini", "0\r\nEnglish\r\n0\r\n", "Input past end of file",
         "the start-up stopped after error 62 (Input past end of file: line 4 of "},
        {"store mode 2", "app.ini", "2\r\nEnglish\r\n0\r\n0\r\n", "Unknown settings store mode 2",
         "the start-up stopped after error 5 (Unknown settings store mode 2"},
        {"settings value no boolean",
         "mensarix.ini",
         {},
         "Setting reading error",
         "the settings cannot be read"},
        // Read as text, converted only after the read-all: the start-up stops before it
        // has the header-data names, which every output would then lack.
        {"Excel-ending switch no boolean",
         "mensarix.ini",
         {},
         "(Type mismatch: the setting KillEXCELProcesIfOpen holds \"yes\") in procedure "
         "CheckSomeSettings, line 60.",
         "the start-up stopped after error 13 (Type mismatch",
         "Settings",
         "KillEXCELProcesIfOpen",
         "yes",
         false},
        {"header switch no boolean",
         "mensarix.ini",
         {},
         "(Type mismatch: the setting HEADER holds \"\") in procedure CheckSomeSettings, line 90.",
         "the start-up stopped after error 13 (Type mismatch",
         "ProgSettings",
         "HEADER",
         "",
         false},
    };
    for (const LoadFailure& c : cases) {
        for (const bool unattended : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (unattended ? " unattended" : " interactive"));
            TearDown();
            SetUp();
            startHost();
            giveDefaultSettings();
            writeDataFile("HeaderData.cfg", "OPERATOR\r\n");
            if (c.content.isEmpty())
                platform::IniFile(iniPath()).write(c.section, c.key, QString(c.value));
            else
                writeDataFile(c.file, c.content);
            load(unattended ? QStringList{"A"} : QStringList{});
            EXPECT_TRUE(boxTexts().join('|').contains(c.box)) << boxTexts().join('|').toStdString();
            const bool settingsFile = QByteArray(c.file) == "mensarix.ini";
            if (unattended || (settingsFile && c.endsEveryStart)) {
                // The settings failure ends every start at once. (Here the
                // end is only recorded, so the load goes on behind it.)
                ASSERT_FALSE(endStatuses.empty());
                EXPECT_EQ(endStatuses.front(), mainwindow::kExitWithoutOutput);
            } else {
                EXPECT_TRUE(endStatuses.empty());
            }
            if (unattended) {
                EXPECT_TRUE(debugLog().contains(QStringLiteral("Start option A: ") + c.log))
                    << debugLog().toStdString();
                EXPECT_TRUE(debugLog().contains(", the program ends (exit status 1)"));
            }
            if (unattended && (!settingsFile || !c.endsEveryStart)) {
                EXPECT_EQ(endStatuses.size(), 1u);
                EXPECT_TRUE(dispatches().isEmpty());
            }
        }
    }
}

TEST_F(StartUp, MaximisingReturnsToTheSizeOfTheEndOfTheLoad) {
    noHost();
    load();
    const QSize atLoad = window->size();
    window->show();
    window->resize(atLoad.width() / 2, atLoad.height() / 2);
    window->showMaximized();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->size(), atLoad);
}

TEST_F(StartUp, TheExitMenuWritesAllSettingsAndClosingDoesNot) {
    for (const bool viaMenu : {true, false}) {
        SCOPED_TRACE(viaMenu ? "Exit menu" : "closing");
        TearDown();
        SetUp();
        startHost();
        load();
        ASSERT_TRUE(acquisition::CheckTvxConnection(false));
        core::TolProzent = "77";
        if (viaMenu)
            window->Menue_Beenden->trigger();
        else
            window->close();
        EXPECT_EQ(endStatuses, std::vector<int>{0});
        EXPECT_EQ(iniValue("ProgSettings", "TolProzent"), viaMenu ? "77" : "90");
        EXPECT_TRUE(acquisition::TvxObjekte.TvxApp.isNothing());
        EXPECT_TRUE(acquisition::TvxObjekte.TvxPartProg.isNothing());
    }
}

// A load that stopped at app.ini read no settings: the Exit menu then tells that it writes
// none, and app.ini and the settings file keep every line, instead of taking the defaults
// in place of the stored settings.
TEST_F(StartUp, TheExitMenuAfterAnUnreadableAppIniKeepsTheStoredSettings) {
    noHost();
    giveDefaultSettings();
    platform::IniFile(iniPath()).write("ProgSettings", "TolProzent", QString("77"));
    const QByteArray settings = testsupport::readBytes(iniPath());
    const QByteArray appIni = "0\r\nGerman\r\nabc\r\n120\r\n1\r\n";
    writeDataFile("app.ini", appIni);
    load();
    ASSERT_EQ(boxTexts().size(), 1);
    window->Menue_Beenden->trigger();
    EXPECT_EQ(endStatuses, std::vector<int>{0});
    ASSERT_EQ(boxTexts().size(), 2);
    EXPECT_TRUE(boxTexts().at(1).contains("in procedure RegSchreiben"))
        << boxTexts().at(1).toStdString();
    EXPECT_EQ(testsupport::readBytes(dataFolder() + "/app.ini"), appIni);
    EXPECT_EQ(testsupport::readBytes(iniPath()), settings);
}

TEST_F(StartUp, WithAHostThePollWaitsForAPartProgramInRedAndOpeningOneEnablesTheToolbar) {
    startHost();
    sim.host->closeProgram();
    load();
    EXPECT_TRUE(window->TimerTvxConnect->isActive());
    EXPECT_FALSE(window->Toolbar1->isEnabled());

    ASSERT_TRUE(waitFor([&] { return window->TvxEvents != nullptr; }));
    EXPECT_EQ(window->lblTvxFileName->text(), " ----- " + boxText(43) + " ----- ");
    EXPECT_EQ(window->lblTvxFileName->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(window->lblTvxFileName->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(window->Toolbar1->isEnabled());

    sim.host->openProgram(sim.host->program(1));
    // The opening event drops the subscription and enables the toolbar; the next tick of the
    // poll shows the header texts and ends the poll.
    ASSERT_TRUE(waitFor([&] {
        return window->Toolbar1->isEnabled() && !window->TvxEvents &&
               !window->TimerTvxConnect->isActive();
    }));
    EXPECT_EQ(window->lblTvxFileName->text(), "BLOCK.PRG");
    EXPECT_EQ(window->lblProgName->text(), "Block 17");
    EXPECT_EQ(window->lblZgNr->text(), "Z-17");
    EXPECT_TRUE(window->Toolbar1->isEnabled());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(StartUp, TheHostGoneWhileWaitingShowsThatItIsNotConnected) {
    startHost();
    sim.host->closeProgram();
    load();
    sim.host->shutDown();
    window->TimerTvxConnect_Timer();
    EXPECT_EQ(window->lblTvxFileName->text(), " ----- " + boxText(41) + " ----- ");
    EXPECT_FALSE(window->Toolbar1->isEnabled());
}

TEST_F(StartUp, AFailingAttachIsReportedOnceAndNotOnEveryTick) {
    startHost();
    sim.host->closeProgram();
    sim.host->settings().version = "20x9";
    load();
    // The timer fires again while the first tick is still busy (in the field: while its
    // message box waits for the user).
    bool nested = false;
    sim.host->setRecording(true);
    sim.host->setCallSink([&](const hostsim::CallRecord& c) {
        if (c.member == "31" && !nested) {
            nested = true;
            window->TimerTvxConnect_Timer();
        }
    });
    for (int tick = 0; tick < 5; ++tick) window->TimerTvxConnect_Timer();
    ASSERT_TRUE(nested);
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().at(0).startsWith("Error 13 (Type mismatch) in procedure TvxConnect"));
    EXPECT_TRUE(window->TimerTvxConnect->isActive());

    // The host answers again: the poll attaches and waits for a part program.
    sim.host->settings().version = "2019";
    window->TimerTvxConnect_Timer();
    EXPECT_NE(window->TvxEvents, nullptr);
    EXPECT_EQ(window->lblTvxFileName->text(), " ----- " + boxText(43) + " ----- ");
    // A new failure is reported again, once.
    sim.host->settings().version = "x";
    for (int tick = 0; tick < 3; ++tick) window->TimerTvxConnect_Timer();
    EXPECT_EQ(boxTexts().size(), 2);
}

}  // namespace

namespace {

TEST_F(StartUp, RunningExcelProcessesEndWhenTheSettingSaysSo) {
    // A process of that name stands in for a running Excel.
    const QString excel = tmp_->filePath("EXCEL");
    ASSERT_TRUE(QFile::copy("/bin/sleep", excel));
    QFile::setPermissions(excel, QFile::ReadOwner | QFile::ExeOwner);
    QProcess running;
    running.start(excel, {"30"});
    ASSERT_TRUE(running.waitForStarted());
    noHost();
    giveDefaultSettings();
    platform::IniFile(dataFolder() + "/mensarix.ini")
        .write("Settings", "KillEXCELProcesIfOpen", QString("True"));
    load();
    EXPECT_TRUE(running.waitForFinished(5000));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

}  // namespace
