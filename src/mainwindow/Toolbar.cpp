// The toolbar, the menu items and F1 of the main window, with the two file dialogs of the
// main window: the Excel form for the report and the K-field file for the import.

#include <QAction>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

#include "acquisition/HostConnection.h"
#include "acquisition/ImportStavra.h"
#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "core/SettingsStore.h"
#include "core/UploadFiles.h"
#include "core/frm_About.h"
#include "core/frm_Fensterpos.h"
#include "mainwindow/NeighbourWindows.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/ComError.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/frm_ASCII_Setup.h"
#include "resultfiles/frm_Ausgabedatei_Setup.h"
#include "resultfiles/frm_Kopfdaten.h"

namespace {

// The Excel-form filter for Excel's version; empty: leave the filter of the previous use.
QString excelFormFilter(const QString& version) {
    static const QStringList oldFormats = {QStringLiteral("8.0"), QStringLiteral("9.0"),
                                           QStringLiteral("10.0"), QStringLiteral("11.0"),
                                           QStringLiteral("andere")};
    static const QStringList newFormats = {QStringLiteral("12.0"), QStringLiteral("14.0"),
                                           QStringLiteral("15.0"), QStringLiteral("16.0")};
    if (oldFormats.contains(version)) return QStringLiteral("Excel Workbook (*.xls)|*.xls|");
    if (newFormats.contains(version))
        return QStringLiteral("Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*");
    return {};
}

void informationBox(int line) {
    platform::MessageBoxes::show(core::languageLine(core::LanguageStrings.MessageBoxen, line),
                                 platform::mb::OKOnly + platform::mb::Information);
}

}  // namespace

void frm_Hauptfenster::Toolbar1_ButtonClick(int index) {
    // A click leaves event mode as it is unless its own command changes it: a button
    // without a command must not disturb an event-mode run.
    const Busy busy(*this);
    switch (index) {
        case 1:
            core::blnManuellerLauf = true;
            EventToggleOnline();
            // The button shows event mode, also when the switch did not happen.
            Toolbar1->Buttons(1)->setChecked(eventMode_.isOn());
            break;
        case 2:
            core::blnManuellerLauf = true;
            Werte_lesen();
            FlexGridMerkmalswerte->setEnabled(true);
            break;
        case 3:
            if (acquisition::CheckTvxConnection(true)) ShowOnlineSheet();
            break;
        case 5:
            returnToListPartProgram();
            dispatch_.ASCIIFromToolbar();
            break;
        case 6:
            returnToListPartProgram();
            ExcelReportFromToolbar();
            break;
        case 7:
            if (!acquisition::TvxObjekte.TvxPartProg.isNothing())
                openNeighbour(mainwindow::neighbourWindows().savePartProgram,
                              QStringLiteral("frm_SavePartProgram"));
            break;
        case 10:
            Menue_Stavra_Click();
            break;
        default:  // 4, 8, 9: no command
            break;
    }
}

bool frm_Hauptfenster::openNeighbour(const std::function<bool(std::function<void()>)>& opener,
                                     const QString& windowName, std::function<void()> onClosed) {
    return mainwindow::OpenNeighbourWindow(opener, windowName, std::move(onClosed),
                                           [this](const QString& text) { setStatusText(text); });
}

void frm_Hauptfenster::ShowOnlineSheet() {
    acquisition::blnImportModus = false;
    refreshProgramCaptions();
    // The main window hides only when the sheet took over; the sheet brings it back.
    const bool opened = openNeighbour(mainwindow::neighbourWindows().liveSheet,
                                      QStringLiteral("frm_Online"), [this] {
                                          show();
                                          if (core::AlwaysOnTop == 1) raise();
                                      });
    if (opened) hide();
}

void frm_Hauptfenster::ExcelReportFromToolbar() {
    if (lst_MM_ID->count() == 0) {
        informationBox(23);
        return;
    }
    if (selectedCount() == 0) {
        informationBox(24);
        return;
    }
    CommonDialog1.parent = this;
    CommonDialog1.Flags = 0;
    CommonDialog1.CancelError = true;
    const QString filter = excelFormFilter(core::ExcelVersion);
    if (!filter.isEmpty()) CommonDialog1.Filter = filter;
    CommonDialog1.FilterIndex = 1;
    CommonDialog1.InitDir = core::LastUsedFolder;
    CommonDialog1.FileName.clear();
    try {
        CommonDialog1.ShowOpen();
    } catch (const platform::ComError&) {
        return;  // cancelled, or the dialog failed: silently, LastUsedFolder unchanged
    }
    const QString path = CommonDialog1.FileName;
    // The folder part keeps its trailing separator.
    const QString folder = path.left(path.size() - CommonDialog1.FileTitle().size());
    core::blnFormularReadOnly = CommonDialog1.Flags == (platform::CommonDialog::ReadOnly |
                                                        platform::CommonDialog::ExtensionDifferent);
    if (path.isEmpty()) return;
    core::LastUsedFolder = folder;
    try {
        core::SaveLastUsedFolder();
    } catch (const std::exception& e) {
        // A folder the store cannot keep (settings file or registry not writable, a name it
        // cannot hold) costs only the next dialog's starting folder, not the report.
        core::ReportError(e, QStringLiteral("frm_Hauptfenster"),
                          QStringLiteral("Toolbar1_ButtonClick"), 60);
    }
    outputWriters_.writeExcelReport(path, false);
}

void frm_Hauptfenster::Menue_Stavra_Click() {
    const Busy busy(*this);
    CommonDialog1.parent = this;
    CommonDialog1.CancelError = true;
    CommonDialog1.Filter = QStringLiteral("Shared file (*.dfq)|*.dfq|") +
                           QStringLiteral("Description file (*.dfd)|*.dfd|");
    CommonDialog1.FileName.clear();
    try {
        CommonDialog1.ShowOpen();
    } catch (const platform::ComError&) {
        return;  // cancelled: nothing imported, nothing shown
    }
    const QString path = CommonDialog1.FileName;
    if (path.isEmpty()) return;
    // An event-mode run collected so far gives way to the file's values.
    PrepareOtherReading();
    acquisition::ImportStavra(path);
}

void frm_Hauptfenster::menuAusgabedatei_Click() {
    resultfiles::frm_Ausgabedatei_Setup::showModeless();
}

void frm_Hauptfenster::menuASCII_Click() { resultfiles::frm_ASCII_Setup::showModeless(); }

void frm_Hauptfenster::menuKopfdaten_Click() { resultfiles::frm_Kopfdaten::showModeless(); }

void frm_Hauptfenster::menuFormular_Click() {
    RemoveScroll();
    const bool opened = openNeighbour(mainwindow::neighbourWindows().reportDesign,
                                      QStringLiteral("frm_BerichtDesign"), [this] {
                                          show();
                                          AddScroll();
                                      });
    if (!opened) AddScroll();
}

void frm_Hauptfenster::Menue_Window_Pos_Click() { core::frm_Fensterpos::showModeless(); }

void frm_Hauptfenster::Menue_SchrottgrenzenEinrichten_Click() {
    acquisition::PartProgName.clear();
    acquisition::PartProgPath.clear();
    if (!acquisition::CheckTvxConnection(true)) return;
    const bool opened = openNeighbour(mainwindow::neighbourWindows().scrapLimitEditor,
                                      QStringLiteral("frm_Schrottgrenzen"), [this] { show(); });
    if (opened) hide();
}

void frm_Hauptfenster::Menue_BatchFile_Click() {
    openNeighbour(mainwindow::neighbourWindows().batchFile, QStringLiteral("frm_BatchFile"));
}

void frm_Hauptfenster::menuManual_Click() { core::ManualOpen(this); }

void frm_Hauptfenster::Menue_Info_Click() { core::frm_About::showModeless(); }

void frm_Hauptfenster::Form_KeyDown(qint16& keyCode, int) {
    if (keyCode != 112) return;
    keyCode = 0;
    core::ManualOpen(this);
}

void frm_Hauptfenster::keyPressEvent(QKeyEvent* event) {
    qint16 keyCode = event->key() == Qt::Key_F1 ? 112 : 0;
    if (keyCode == 0) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    Form_KeyDown(keyCode, static_cast<int>(event->modifiers()));
    event->accept();
}
