// The main window's load (the program's start-up), its resize rule and its two exits.

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <exception>
#include <functional>

#include "acquisition/HostConnection.h"
#include "acquisition/ImportStavra.h"
#include "core/AdvFunctions.h"
#include "core/AppStart.h"
#include "core/CommandLine.h"
#include "core/DataFolderAccess.h"
#include "core/ExitStatus.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "core/UploadFiles.h"
#include "core/WindowOnTop.h"
#include "excelreport/ExcelConnection.h"
#include "excelreport/ReportDescriptionFile.h"
#include "excelreport/ReportWriter.h"
#include "excelreport/frm_BatchFile.h"
#include "excelreport/frm_BerichtDesign.h"
#include "excelreport/frm_SavePartProgram.h"
#include "livesheet/frm_Online.h"
#include "mainwindow/NeighbourWindows.h"
#include "mainwindow/RunFile.h"
#include "mainwindow/RunState.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "platform/Twips.h"
#include "resultfiles/frm_Ausgabedatei_Setup.h"
#include "resultfiles/frm_Kopfdaten.h"
#include "scraplimits/ScrapLimitCheck.h"
#include "scraplimits/frm_Schrottgrenzen.h"
#include "spreadsheet/Spreadsheet.h"

namespace {

const QString kModule = QStringLiteral("frm_Hauptfenster");

// Runs one statement whose failure is passed over (the statement-by-statement error
// ignoring of the registry branch, MainPos and the closing exit).
void ignoringErrors(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const std::exception&) {
    }
}

// "<number> (<description>)" of a caught error, as Debug.log shows it.
QString errorText(const std::exception& e) {
    if (const auto* com = dynamic_cast<const platform::ComError*>(&e))
        return QStringLiteral("%1 (%2)").arg(com->number()).arg(com->description());
    return QString::fromLocal8Bit(e.what());
}

qint16 clampToInt16(int value) { return static_cast<qint16>(qBound(0, value, 32767)); }

// A switch of the settings as a boolean; a failing one names the setting and its text.
bool settingSwitch(const QString& value, const QString& key) {
    try {
        return platform::toBool(value);
    } catch (const platform::ComError& e) {
        throw platform::ComError(e.number(),
                                 QStringLiteral("%1: the setting %2 holds \"%3\"")
                                     .arg(e.description(), key, value.left(60)),
                                 e.source());
    }
}

}  // namespace

void frm_Hauptfenster::checkpoint(int number) const {
    if (core::blnDebugmode)
        platform::MessageBoxes::show(QString::number(number), platform::mb::OKOnly);
}

void frm_Hauptfenster::Form_Load() {
    if (loaded_) return;
    loaded_ = true;
    // The processes listed while the window was made serve the start-up's check for a running
    // Excel only: a later check lists those of its own time, however the load ends.
    const auto forgetListedProcesses =
        qScopeGuard([] { excelreport::ForgetProcessesListedAhead(); });
    wireEvents();
    int line = 10;
    try {
        core::blnInFormLoad = true;
        core::blnDebugmode = core::IsDebugmodeCommandLine();
        line = 20;
        Toolbar1->Buttons(7)->setVisible(false);
        line = 30;
        core::FarbeInfoHintergrund = QToolTip::palette().color(QPalette::ToolTipBase);
        core::FarbeHellgruen = QColor(192, 255, 192);
        core::FarbeHellorange = QColor(255, 192, 128);
        core::FarbeOrange = QColor(255, 128, 0);
        core::FarbeHellrot = QColor(255, 128, 128);
        core::MaxZeilenOhneScrollen = 40;
        core::blnKopfdatenVomHauptfenster = true;
        line = 40;
        acquisition::TvxObjekte.TvxApp = automation::Object();
        core::xlApp.reset();
        acquisition::setMainView(this);
        resultfiles::setOutputView(this);
        resultfiles::OutputHooks hooks;
        hooks.OIDateiFilesSchreiben = &mainwindow::OIDateiFilesSchreiben;
        hooks.SchrottgrenzenPrueffen = dispatch_.scrapCheckHook();
        hooks.importedProgramIdentity = [] {
            return resultfiles::ProgramIdentity{acquisition::ProgName, acquisition::ProgIndex,
                                                acquisition::ProgZgNr};
        };
        resultfiles::setOutputHooks(std::move(hooks));
        mainwindow::NeighbourWindows windows = mainwindow::neighbourWindows();
        windows.scrapLimitEditor = [](std::function<void()> onClosed) {
            return scraplimits::frm_Schrottgrenzen::showModeless(std::move(onClosed));
        };
        windows.liveSheet = [](std::function<void()> onStopped) {
            return livesheet::frm_Online::ShowOnline(std::move(onStopped));
        };
        mainwindow::setNeighbourWindows(std::move(windows));
        // The scrap-limit windows hide, show and enable this window, and the check and the
        // exceed dialog end an unattended run by unloading it. A window closed by this
        // window's own unload must not show it again or unload it a second time.
        scraplimits::MainWindowHooks scrapHooks;
        scrapHooks.show = [this] {
            if (!unloading_) show();
        };
        scrapHooks.hide = [this] { hide(); };
        scrapHooks.enable = [this] { setEnabled(true); };
        // A passed check (or the closed dialog of exceeded limits) ends with the dispatch's
        // status; a failed check in an unattended run ends with its own.
        scrapHooks.unload = [this](int status) {
            if (unloading_) return;
            endProgram(status != core::kExitDone ? status : dispatch_.statusAfterScrapCheck());
        };
        scraplimits::setMainWindowHooks(std::move(scrapHooks));
        // When Excel cannot be had, the report commands go off for the rest of the run.
        const QPointer<frm_Hauptfenster> self(this);
        excelreport::setExcelCommandsDisabler([self] {
            if (!self) return;
            self->Toolbar1->Buttons(3)->setEnabled(false);
            self->Toolbar1->Buttons(6)->setEnabled(false);
            self->menuFormular->setEnabled(false);
            self->Menue_BatchFile->setEnabled(false);
        });
        excelreport::setMainCaptionSetter([self](const QString& caption) {
            if (self) self->setWindowTitle(caption);
        });
        // The report writer's further needs. An unattended run is ended by the dispatch once
        // every output is written, so the writer is given no end of its own here.
        excelreport::ReportHooks reportHooks;
        reportHooks.listText = [this](int item) {
            const QListWidgetItem* entry = lst_MM_ID->item(item);
            return entry ? entry->text() : QString();
        };
        reportHooks.progress = [this](bool visible, int maximum, int value) {
            ProgressBar_Hauptfenster->setVisible(visible);
            ProgressBar_Hauptfenster->setMinimum(0);
            ProgressBar_Hauptfenster->setMaximum(qMax(0, maximum));
            ProgressBar_Hauptfenster->setValue(qBound(0, value, qMax(0, maximum)));
            ProgressBar_Hauptfenster->repaint();
        };
        reportHooks.askSaveName = [this](const QString& filter) -> std::optional<QString> {
            CommonDialog1.CancelError = true;
            if (!filter.isEmpty()) CommonDialog1.Filter = filter;
            CommonDialog1.FilterIndex = 1;
            CommonDialog1.Flags = platform::CommonDialog::OverwritePrompt;
            try {
                CommonDialog1.ShowSave();
            } catch (const platform::ComError&) {
                return std::nullopt;
            }
            return CommonDialog1.FileName;
        };
        reportHooks.enableMainWindow = [this] { setEnabled(true); };
        excelreport::setReportHooks(std::move(reportHooks));
        resultfiles::frm_Kopfdaten::setHeaderGridHook([this] { return FlexGridKopfdaten; });
        {
            mainwindow::NeighbourWindows windows = mainwindow::neighbourWindows();
            windows.batchFile = [](std::function<void()> onClosed) {
                excelreport::frm_BatchFile::showModeless(std::move(onClosed));
                return true;
            };
            windows.savePartProgram = [](std::function<void()> onClosed) {
                excelreport::frm_SavePartProgram::showModeless(std::move(onClosed));
                return true;
            };
            windows.reportDesign = [](std::function<void()> onClosed) {
                excelreport::frm_BerichtDesign::showModeless(std::move(onClosed));
                return true;
            };
            mainwindow::setNeighbourWindows(std::move(windows));
        }
        resultfiles::frm_Ausgabedatei_Setup::setMainWindowHooks(
            [this](bool headerVisible, bool scrapMenuVisible) {
                Frame4->setVisible(headerVisible);
                Menue_SchrottgrenzenEinrichten->setVisible(scrapMenuVisible);
            });
        core::setLanguageMenuTicker([this](const QString& current) { tickMenu(current); });
        checkpoint(1);
        line = 50;
        TimerTvxConnect->start();
        line = 60;
        core::createShell();
        checkpoint(2);
        line = 70;
        core::WorkingDir = core::getWorkingDir();
        appIniPath_ = core::WorkingDir + QStringLiteral("/app.ini");
        checkpoint(3);
        line = 80;
        CheckIni();
        line = 90;
        core::subChangeLanguageFile(core::Language);
        checkpoint(4);
        line = 100;
        setWindowTitle(core::GetVersionString());
        Toolbar1->setEnabled(false);
        line = 110;
        if (!acquisition::IsTvxRunning()) {
            // Without the host the program works on its own and attaches when a command
            // needs the host.
            TimerTvxConnect->stop();
            Toolbar1->setEnabled(true);
        }
        line = 120;
        CheckSomeSettings();
        if (unloading_) return;  // an unattended start ended there
        line = 130;
        MainPos();
        line = 140;
        core::blnInFormLoad = false;
        line = 150;
        core::ParseCommandLine();
        line = 160;
        StartoptionBeimStart();
        line = 170;
        recordSize();
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("Form_Load"), line);
        core::blnInFormLoad = false;
        // Interactively the window stays open with what was done; an unattended start
        // cannot go on to its output and must not wait for a person.
        if (mainwindow::IsUnattendedRun() && !unloading_) {
            core::LogUnattendedEnd(
                QStringLiteral("the start-up stopped after error ") + errorText(e), kModule,
                QStringLiteral("Form_Load"), line);
            UnloadWithStatus(core::kExitWithoutOutput);
            return;
        }
    }
    // A load that stopped early still records a size, so that the maximise rule never
    // shrinks the window to nothing.
    if (recordedSize_.isEmpty()) recordSize();
}

void frm_Hauptfenster::recordSize() {
    recordedSize_ = QSize(clampToInt16(platform::pixelsToTwips(width())),
                          clampToInt16(platform::pixelsToTwips(height())));
}

void frm_Hauptfenster::CheckIni() {
    if (core::FileExistsNonEmpty(appIniPath_)) {
        checkpoint(16);
        core::ReadAppIni(appIniPath_);
    } else {
        checkpoint(15);
        ignoringErrors([] {
            core::CurrentUser = platform::toInt16(
                core::RegReadDefaultPath(core::kRegistryStoreModePath, QStringLiteral("0")));
        });
        ignoringErrors([] {
            core::Language =
                core::RegReadDefaultPath(core::kRegistryLanguagePath, QStringLiteral("English"));
        });
        core::FensterTop = 0;
        core::FensterLeft = 0;
        ignoringErrors([this] { core::WriteAppIni(appIniPath_); });
    }
    if (core::CurrentUser == 0)
        core::RegistryBasis = core::kRegistryBaseMode0;
    else if (core::CurrentUser == 1)
        core::RegistryBasis = core::kRegistryBaseMode1;
}

void frm_Hauptfenster::CheckSomeSettings() {
    int line = 10;
    try {
        checkpoint(5);
        line = 20;
        if (core::CurrentUser != 1) {
            // A missing INI file is rebuilt from the registry before the read-all.
            if (!platform::FileExists(core::GetIniFileName())) {
                core::RegLesenRegistry();
                core::CreateIni();
            }
        }
        line = 30;
        checkpoint(6);
        core::RegLesen();
        line = 40;
        if (!core::blnSettingsLoaded) {
            platform::MessageBoxes::show(
                QStringLiteral("Setting reading error. Please remove the converter INI file and "
                               "restart this application."),
                platform::mb::Critical);
            if (mainwindow::IsUnattendedRun())
                core::LogUnattendedEnd(QStringLiteral("the settings cannot be read"), kModule,
                                       QStringLiteral("CheckSomeSettings"), line);
            core::endProgramAtOnce(core::kExitWithoutOutput);
            return;
        }
        line = 50;
        checkpoint(8);
        // A language file short of a line the window reads costs the texts from that line on,
        // not the rest of the start-up: the header-data names, which every report takes its
        // header data by, and the Excel version still come.
        try {
            SetLanguageTexts();
        } catch (const std::exception& e) {
            core::ReportError(e, kModule, QStringLiteral("CheckSomeSettings"), line);
        }
        line = 60;
        if (settingSwitch(core::KillEXCELProcesIfOpen, QStringLiteral("KillEXCELProcesIfOpen"))) {
            excelreport::ForgetProcessesListedAhead();
            core::ReleaseExcelObjects();
            QThread::msleep(100);
            core::TerminateProcessByName(QStringLiteral("EXCEL"));
            QThread::msleep(1000);
        }
        line = 70;
        if (!core::xlApp) obtainExcel();
        line = 80;
        Menue_SchrottgrenzenEinrichten->setVisible(core::SchrottgrenzenTest);
        line = 90;
        if (settingSwitch(core::HeaderBeimStart, QStringLiteral("HEADER"))) loadHeaderDataNames();
        line = 150;
        if (!core::xlApp) {
            core::ExcelVersion = QStringLiteral("no Excel");
        } else {
            const QString version = core::xlApp->Version();
            core::ExcelVersion = version.isEmpty() ? QStringLiteral("andere") : version;
        }
        line = 160;
        core::xlApp.reset();
        line = 170;
        AddScroll();
        line = 180;
        core::DecimalSeparator = core::GetDecimalSeparator();
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("CheckSomeSettings"), line);
        // Before the read-all (a store mode other than 0 and 1, say) nothing of the settings
        // is known: an unattended start would run on defaults, so it ends here. After it, the
        // steps left out (the header-data names above all) would leave the output without
        // its header data, written as if nothing had happened: it ends as well.
        if (mainwindow::IsUnattendedRun()) {
            core::LogUnattendedEnd(
                (core::blnSettingsLoaded
                     ? QStringLiteral("the start-up stopped after error ")
                     : QStringLiteral("the settings cannot be read after error ")) +
                    errorText(e),
                kModule, QStringLiteral("CheckSomeSettings"), line);
            UnloadWithStatus(core::kExitWithoutOutput);
        }
    }
}

void frm_Hauptfenster::obtainExcel() {
    // The report writer's connection: it reports a missing or unsuitable Excel itself.
    excelreport::GetExcelObject();
}

void frm_Hauptfenster::loadHeaderDataNames() {
    Frame4->setVisible(true);
    FlexGridKopfdaten->setColWidth(0, 1900);
    FlexGridKopfdaten->setColWidth(1, 3128);
    FlexGridKopfdaten->setColAlignment(1, Qt::AlignLeft);
    // The grid holds exactly the names of the file: the empty row it is designed with would
    // give every CSV file a header line of no name and no value.
    FlexGridKopfdaten->setRows(1);
    const QString path = core::WorkingDir + QStringLiteral("/HeaderData.cfg");
    const bool exists = platform::FileExists(path);
    checkpoint(7);
    if (!exists) {
        Frame4->setVisible(false);
        return;
    }
    const QStringList names = platform::ReadTextLines(path);
    // Every row at once: grown a row per name, the grid restyled all its rows each time.
    FlexGridKopfdaten->setRows(static_cast<int>(names.size()) + 1);
    for (int n = 1; n <= names.size(); ++n)
        FlexGridKopfdaten->setTextMatrix(n, 0, QLatin1Char(' ') + names.at(n - 1));
}

void frm_Hauptfenster::MainPos() {
    ignoringErrors([this] {
        move(core::ReachablePosition(QPoint(platform::twipsToPixels(core::FensterLeft),
                                            platform::twipsToPixels(core::FensterTop)),
                                     size()));
    });
    ignoringErrors([this] { core::WindowOnTop(this, core::AlwaysOnTop == 1); });
}

void frm_Hauptfenster::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (loaded_ && event->type() == QEvent::WindowStateChange) Form_Resize();
}

void frm_Hauptfenster::Form_Resize() {
    if (!(windowState() & Qt::WindowMaximized)) return;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    if (!recordedSize_.isEmpty())
        resize(platform::twipsToPixels(recordedSize_.width()),
               platform::twipsToPixels(recordedSize_.height()));
}

void frm_Hauptfenster::Menue_Beenden_Click() {
    acquisition::TvxDisconnect();
    core::ReleaseExcelObjects();
    // The shell and file-system objects are created on use; there is nothing to release.
    core::RegSchreiben();
    core::endProgramAtOnce(statusOfOperatorEnd(QStringLiteral("Menue_Beenden_Click")));
}

int frm_Hauptfenster::statusOfOperatorEnd(const QString& procedure) {
    if (!mainwindow::IsUnattendedRun()) return core::kExitDone;
    // Once its outputs are written a run may still wait for the dialog of exceeded limits.
    if (dispatch_.unattendedOutputsDispatched()) return dispatch_.statusAfterScrapCheck();
    // A batch must not take an ended run for a done one.
    core::LogUnattendedEnd(QStringLiteral("the program was ended before the output"), kModule,
                           procedure);
    return core::kExitWithoutOutput;
}

void frm_Hauptfenster::closeEvent(QCloseEvent* event) {
    if (loaded_) {
        if (!endRequested_ && !unloading_)
            exitStatus_ = statusOfOperatorEnd(QStringLiteral("Form_Unload"));
        Form_Unload();
    }
    event->accept();
}

void frm_Hauptfenster::UnloadWithStatus(int exitStatus) {
    exitStatus_ = exitStatus;
    endRequested_ = true;
    close();
    // A window that refused the close event still ends the program.
    if (!unloading_) Form_Unload();
}

void frm_Hauptfenster::Form_Unload() {
    if (unloading_) return;
    unloading_ = true;
    ignoringErrors([this] { RemoveScroll(); });
    ignoringErrors([this] {
        for (QTimer* t :
             {TimerTvxConnect, TimerPPIsOpen, Timer_Schrottgraenze, TimerQZVCommentDetected})
            t->stop();
    });
    ignoringErrors([this] {
        eventMode_.switchOff();
        TvxEvents.reset();
        acquisition::TvxDisconnect();
    });
    ignoringErrors([] { core::ReleaseExcelObjects(); });
    ignoringErrors([this] { UnloadAllForms(); });
    core::endProgramAtOnce(exitStatus_);
}

void frm_Hauptfenster::UnloadAllForms() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isWindow() || qobject_cast<QMenu*>(w)) continue;
        if (w->objectName() == objectName()) continue;
        w->close();
    }
}
