// The main window's texts from the language tables, and the language switch.

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <exception>
#include <functional>

#include "acquisition/CharacteristicTable.h"
#include "core/AdvFunctions.h"
#include "core/AppStart.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "core/SettingsStore.h"
#include "mainwindow/RunState.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/Conversions.h"

namespace {

const QString kModule = QStringLiteral("frm_Hauptfenster");

void skipOnError(const std::function<void()>& statement) {
    try {
        statement();
    } catch (const std::exception&) {
    }
}

}  // namespace

void frm_Hauptfenster::SetLanguageTexts() {
    if (!core::blnLanguageLoaded) return;
    const QStringList& t = core::LanguageStrings.frm_MainWindow;
    const auto L = [&](int line) { return core::languageLine(t, line); };

    // Menus, in the order of the menu bar.
    Menue_Datei->setTitle(L(3));
    Menue_Einstellungen->setTitle(L(4));
    Menue_Aktionen->setTitle(L(5));
    Menue_Hilfe->setTitle(L(6));
    menuLanguage->setTitle(L(7));
    menuGerman->setText(L(8));
    menuEnglish->setText(L(9));
    menuFrench->setText(L(10));
    menuItalian->setText(L(11));
    menuSpanish->setText(L(12));
    menuPortuguese->setText(L(13));
    menuCzech->setText(L(14));
    menuPolnisch->setText(L(75));
    Menue_Beenden->setText(L(15));
    menuAusgabedatei->setText(L(16));
    menuASCII->setText(L(17));
    menuKopfdaten->setText(L(18));
    menuFormular->setText(L(19));
    Menue_Window_Pos->setText(L(20));
    Menue_BatchFile->setText(L(21));
    Menue_Info->setText(L(23));

    // Toolbar tooltips; buttons 4, 8 and 9 carry none.
    const std::pair<int, int> tips[] = {{1, 24}, {2, 25}, {3, 26}, {5, 27},
                                        {6, 28}, {7, 29}, {10, 80}};
    for (const auto& [button, line] : tips) Toolbar1->Buttons(button)->setToolTip(L(line));

    core::ProgrammnameText = L(32);
    lblTvxFileName->setText(L(35));
    applyProgramCaptions();

    Frame4->setTitle(L(36));
    FlexGridKopfdaten->setTextMatrix(0, 0, QLatin1Char(' ') + L(37) + QLatin1Char(' '));
    FlexGridKopfdaten->setTextMatrix(0, 1, QLatin1Char(' ') + L(38) + QLatin1Char(' '));

    frameMerkmaswerte->setTitle(L(39));
    platform::FlexGrid* grid = FlexGridMerkmalswerte;
    grid->setColWidth(0, 1700);
    grid->setColWidth(1, 4850);
    grid->setRows(24);
    for (int row = 1; row <= 23; ++row) {
        QString name;
        if (row <= 18)
            name = L(39 + row);  // rows 1..18: lines 40..57
        else if (row == 19)
            name = core::languageLine(core::LanguageStrings.frm_AsciiFileSetup, 14);
        else if (row <= 22)
            name = L(38 + row);  // rows 20..22: lines 58..60
        else
            name = QStringLiteral("Talvex Unique-ID");
        grid->setTextMatrix(row, 0, QLatin1Char(' ') + name);
    }
    grid->setTextMatrix(0, 0, QLatin1Char(' ') + L(61));
    grid->setTextMatrix(0, 1, QLatin1Char(' ') + L(62));

    Frame2->setTitle(L(63));
    const std::pair<QPushButton*, int> marks[] = {{cmdMarkAll, 64},    {cmdMarkOK, 65},
                                                  {cmdMarkAT, 66},     {cmdMarkKritisch, 67},
                                                  {cmdMarkDelete, 68}, {cmdMarkMarked, 69}};
    for (const auto& [button, line] : marks) {
        button->setText(QString());
        button->setToolTip(L(line));
    }

    frameKommentar->setTitle(L(70));
    // While event mode is on the panel keeps showing it, in the new language.
    StatusBar1->setPanelText(1, eventMode_.isOn()
                                    ? eventModeMarker()
                                    : core::languageLine(core::LanguageStrings.StatusBar, 12));
    Frame5->setTitle(L(71));
    Label2->setText(L(72));
    Label3->setText(L(73));
    Label4->setText(L(74));
    Menue_SchrottgrenzenEinrichten->setText(
        core::languageLine(core::LanguageStrings.CheckingScrapLimit, 44));
    menuManual->setText(L(76));

    QString caption = core::GetVersionString();
    if (mainwindow::IsUserAnAdmin()) caption += QStringLiteral(" (") + L(77) + QLatin1Char(')');
    caption += QStringLiteral("   ---   ") + core::LastUsedConfig;
    setWindowTitle(caption);

    // The K-field import commands, when the option is on in the settings INI file (read
    // there whatever the store mode). Each statement on its own: a failing one is skipped.
    bool importOption = false;
    skipOnError([&] {
        importOption = platform::toBool(core::ReadIni(QStringLiteral("ProgSettings"),
                                                      QStringLiteral("OPTIONSTAVRAIMPORT"),
                                                      QStringLiteral("False")));
    });
    if (importOption) {
        skipOnError([this] { Menue_Import->menuAction()->setVisible(true); });
        skipOnError([this] { Toolbar1->Buttons(10)->setVisible(true); });
        skipOnError([&] { Menue_Import->setTitle(L(78)); });
        skipOnError([&] { Menue_Stavra->setText(L(79)); });
    }
    update();
}

void frm_Hauptfenster::SetLanguage(const QString& name) {
    try {
        core::Language = name;
        core::subChangeLanguageFile(core::Language);
        try {
            core::WriteAppIni(appIniPath_);
        } catch (const std::exception& e) {
            // The choice is not kept for the next start, but the tables hold the new language
            // now: the window takes it too rather than stay apart from every window opened next.
            core::ReportError(e, kModule, QStringLiteral("SetLanguage"), 0);
        }
        SetLanguageTexts();
    } catch (const std::exception& e) {
        // A language file that lacks a line of the main window: the texts set before it
        // stay, and the user learns which procedure stopped.
        core::ReportError(e, kModule, QStringLiteral("SetLanguage"), 0);
    }
}

void frm_Hauptfenster::tickMenu(const QString& current) {
    const QString wanted = core::languageMenuItem(current);
    for (QAction* a : menuLanguage->actions()) a->setChecked(a->objectName() == wanted);
}

void frm_Hauptfenster::menuEnglish_Click() { SetLanguage(QStringLiteral("English")); }
void frm_Hauptfenster::menuFrench_Click() { SetLanguage(QStringLiteral("French")); }
void frm_Hauptfenster::menuGerman_Click() { SetLanguage(QStringLiteral("German")); }
void frm_Hauptfenster::menuItalian_Click() { SetLanguage(QStringLiteral("Italian")); }
void frm_Hauptfenster::menuPortuguese_Click() { SetLanguage(QStringLiteral("Portuguese")); }
void frm_Hauptfenster::menuSpanish_Click() { SetLanguage(QStringLiteral("Spanish")); }
void frm_Hauptfenster::menuUngarisch_Click() { SetLanguage(QStringLiteral("Hungary")); }
void frm_Hauptfenster::menuPolnisch_Click() { SetLanguage(QStringLiteral("Polish")); }
void frm_Hauptfenster::menuCzech_Click() { SetLanguage(QStringLiteral("Czech")); }
