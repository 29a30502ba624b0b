/*
 * Runs the scrap-limit check. SchrottgrenzenPrueffen clears the shared lists, stops when the host
 * application object is absent, and then picks the file or the characteristics' tolerances as the
 * source. Schrottgrenze fills SchrottgrenzenListe and hands it to VergleichStarten, which stores
 * the exceedances and then either ends an unattended run or opens the dialog. Main-window actions
 * go through registered hooks, with fallbacks. Each step records its position in `line`, so a
 * caught std::exception is reported with that procedure and step, and an unattended run then ends
 * with core::kExitWithoutOutput.
 */
#include "scraplimits/ScrapLimitCheck.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <exception>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/DialogSupport.h"
#include "core/ExitStatus.h"
#include "core/Globals.h"
#include "core/UploadFiles.h"
#include "platform/MessageBoxes.h"
#include "scraplimits/ScrapLimitList.h"
#include "scraplimits/frm_AnzeigeSchrottgrenzenUeberschritten.h"

namespace scraplimits {

namespace {

const QString kModule = QStringLiteral("mdl_Schrottgrenzen");

// Both are empty until set, and each caller tests them before use.
MainWindowHooks g_hooks;
std::function<void()> g_dialogOpener;

QWidget* mainWindow() { return core::FindForm(core::kMainWindowForm); }

// A check that failed cannot end an unattended run the usual way; the batch must not wait.
void endUnattendedRun(const QString& reason, const QString& procedure, int line) {
    // In an interactive run the message already shown is the only outcome, and the program goes
    // on.
    if (!IsUnattendedRun()) return;
    core::LogUnattendedEnd(reason, kModule, procedure, line);
    UnloadMainWindow(core::kExitWithoutOutput);
}

void report(const std::exception& error, const QString& procedure, int line) {
    // The message comes first, then the possible end of the run, so the error is logged and shown
    // before the program stops.
    core::ReportError(error, kModule, procedure, line, core::ErrorBox::CriticalSystemModal);
    endUnattendedRun(QStringLiteral("the scrap-limit check failed in ") + procedure, procedure,
                     line);
}

}  // namespace

// All four hooks are replaced together; a member left empty brings back its fallback.
void setMainWindowHooks(MainWindowHooks hooks) { g_hooks = std::move(hooks); }

void ShowMainWindow() {
    if (g_hooks.show) {
        g_hooks.show();
    } else if (QWidget* w = mainWindow()) {
        w->show();
    }
}

void HideMainWindow() {
    if (g_hooks.hide) {
        g_hooks.hide();
    } else if (QWidget* w = mainWindow()) {
        w->hide();
    }
}

void EnableMainWindow() {
    if (g_hooks.enable) {
        g_hooks.enable();
    } else if (QWidget* w = mainWindow()) {
        w->setEnabled(true);
    }
}

void UnloadMainWindow(int exitStatus) {
    // Unlike the other three actions, there is no window lookup here: without a hook the program
    // ends at once with exitStatus.
    if (g_hooks.unload)
        g_hooks.unload(exitStatus);
    else
        core::endProgramAtOnce(exitStatus);
}

bool IsUnattendedRun() {
    const QString option = core::Startoptionen[1];
    // The compare ignores case, so "m" counts as M.
    return option.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0 ||
           option.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0 ||
           option.compare(QLatin1String("O"), Qt::CaseInsensitive) == 0;
}

void setExceedDialogOpener(std::function<void()> opener) { g_dialogOpener = std::move(opener); }

void SchrottgrenzenPrueffen() {
    // The catch reports the last value set; for example, 40 means reading the file failed.
    int line = 10;
    try {
        // Cleared before the host test, so a run that stops there leaves no limits or exceedances
        // from an earlier check.
        SchrottgrenzenListe.clear();
        SchrottgrenzenListeDatei.clear();
        Ueberschreitungen.clear();
        line = 20;
        if (acquisition::TvxObjekte.TvxApp.isNothing()) {
            platform::MessageBoxes::show(
                QStringLiteral("Talvex not connected!"),
                platform::mb::OKOnly + platform::mb::Exclamation + platform::mb::SystemModal);
            endUnattendedRun(QStringLiteral("Talvex is not connected for the scrap-limit check"),
                             QStringLiteral("SchrottgrenzenPrueffen"), line);
            return;
        }
        line = 30;
        if (core::FileExistsNonEmpty(SchrottgrenzenDateiPfad())) {
            line = 40;
            Schrottgrenze(QStringLiteral("AusDatei"));
        } else {
            line = 50;
            Schrottgrenze(QStringLiteral("AusProgramm"));
        }
    } catch (const std::exception& error) {
        report(error, QStringLiteral("SchrottgrenzenPrueffen"), line);
    }
}

void Schrottgrenze(const QString& Quelle) {
    int line = 10;
    try {
        if (Quelle == QLatin1String("AusDatei")) {
            line = 20;
            // With this false, SchrottgrenzenXMLLesen merges the read entries with the current
            // characteristics.
            blnOhneAbgleich = false;
            SchrottgrenzenXMLLesen();
        } else if (Quelle == QLatin1String("AusProgramm")) {
            line = 30;
            SchrottgrenzenListe.clear();
            // Only characteristics with a non-zero tolerance get an entry; OTol 0 and UTol 0
            // together are skipped.
            for (const acquisition::Merkmal& m : acquisition::Merkmale)
                if (isToleranced(m.OTol, m.UTol))
                    SchrottgrenzenListe.push_back(EintragAusToleranzen(m));
            line = 40;
            SchrottgrenzenListeDatei = SchrottgrenzenDateiPfad();
            SchrottgrenzenXMLSchreiben(QStringLiteral("AusProgramm"));
        }
        // Any other Quelle leaves the list untouched and still compares.
        line = 50;
        VergleichStarten();
    } catch (const std::exception& error) {
        report(error, QStringLiteral("Schrottgrenze"), line);
    }
}

void VergleichStarten() {
    int line = 10;
    try {
        EnableMainWindow();
        line = 20;
        // The limits by key, each key's in list order: comparing every characteristic with
        // every limit grew with the square of a large import.
        QHash<QString, QList<int>> limitsByKey;
        limitsByKey.reserve(AnzahlSchrottgrenzen());
        for (int j = 1; j <= AnzahlSchrottgrenzen(); ++j) limitsByKey[Eintrag(j).key()].append(j);
        std::vector<Ueberschreitung> found;
        for (int i = 1; i <= acquisition::AnzahlDerMerkmale(); ++i) {
            const acquisition::Merkmal& m = acquisition::Merkmale[i];
            // Lookup uses ID + '.' + Achse, so an entry is reached only if its key has that form.
            const auto limits = limitsByKey.constFind(m.ID + QLatin1Char('.') + m.Achse);
            if (limits == limitsByKey.cend()) continue;
            for (const int j : *limits) {
                const SchrottgrenzenEintrag& e = Eintrag(j);
                // Written so that a measured value that is no number exceeds as well.
                const bool within =
                    e.UntereSchrottgrenze <= m.Messwert && m.Messwert <= e.ObereSchrottgrenze;
                // Both j and i are 1-based positions into the entry and characteristic lists.
                if (!within) found.push_back({j, i, m.Abweichung});
            }
        }
        line = 30;
        // Assigned only after the loop, so an exception during the comparison leaves the earlier
        // list in place.
        Ueberschreitungen = std::move(found);
        if (Ueberschreitungen.empty()) {
            line = 40;
            // In an interactive run with nothing exceeded, the main window simply stays enabled.
            if (IsUnattendedRun()) UnloadMainWindow();
            return;
        }
        line = 50;
        if (g_dialogOpener)
            g_dialogOpener();
        else
            frm_AnzeigeSchrottgrenzenUeberschritten::openNew();
    } catch (const std::exception& error) {
        report(error, QStringLiteral("VergleichStarten"), line);
    }
}

}  // namespace scraplimits
