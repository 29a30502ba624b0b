// Reading the active part program at once, with the host's toolbar state and window state
// kept in the host modes that need it.

#include <QApplication>
#include <QFileInfo>
#include <exception>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/CommandReader.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/AppInfo.h"
#include "mainwindow/HostWindowState.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/FileSystem.h"

namespace {

const QString kModule = QStringLiteral("frm_Hauptfenster");
const QString kToolbarState = QStringLiteral("/gbarstate.dat");

constexpr automation::DispId AppWorkFolder = 6;
constexpr automation::DispId AppMinimise = 21;
constexpr automation::DispId AppMaximise = 22;
constexpr automation::DispId AppMode = 29;
constexpr automation::DispId AppSettingsFolder = 61;
constexpr automation::DispId PpLoadToolbarState = 41;

// The top-level windows in z-order as far as this program sees them: its own, then the
// host's main window.
QList<automation::HostWindow> topLevelWindows() {
    QList<automation::HostWindow> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isWindow() || !w->isVisible()) continue;
        automation::HostWindow own;
        own.exists = true;
        own.title = w->windowTitle();
        own.state = w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
        windows << own;
    }
    windows << acquisition::hostConnector().hostWindow();
    return windows;
}

// Two paths that name one existing file (the same text, or through another spelling or a
// link).
bool sameExistingFile(const QString& a, const QString& b) {
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

}  // namespace

bool frm_Hauptfenster::Werte_lesen() {
    using acquisition::TvxObjekte;
    int line = 10;
    QString workingCopy;  // exists from the copy until Talvex has taken it back
    const Busy busy(*this);
    try {
        if (!acquisition::CheckTvxConnection(true)) return false;
        line = 20;
        PrepareOtherReading();
        const qint16 state =
            mainwindow::GetHostWindowState(topLevelWindows(), core::AppTitle(), windowTitle());
        line = 30;
        const automation::Object app = TvxObjekte.TvxApp;
        const QString mode = QString::number(app.get(AppMode).toInt32());
        const bool keepsToolbarState = mode == QLatin1String("4") || mode == QLatin1String("5");
        line = 40;
        if (keepsToolbarState) {
            const QString source = app.get(AppSettingsFolder).toText() + kToolbarState;
            const QString target = app.get(AppWorkFolder).toText() + kToolbarState;
            // A host whose two folders are one has no working copy to make: the file there is
            // its own, and deleting it after the read would lose it, and every later read
            // would stop for want of it.
            if (!sameExistingFile(source, target)) {
                platform::CopyFile(source, target, true);
                workingCopy = target;
            }
        }
        line = 50;
        acquisition::ReadAllDimensions();
        line = 60;
        if (keepsToolbarState) {
            if (state == mainwindow::WindowMinimised)
                app.call(AppMinimise);
            else if (state == mainwindow::WindowMaximised)
                app.call(AppMaximise);
            const QString again = app.get(AppWorkFolder).toText() + kToolbarState;
            TvxObjekte.TvxPartProg.call(PpLoadToolbarState, {again});
            if (!workingCopy.isEmpty()) platform::DeleteFile(again, true);
            workingCopy.clear();
        }
        line = 70;
        clearCharacteristicList();
        clearCommentList();
        line = 80;
        WerteInListeEintragen();
        line = 90;
        StartoptionenAuswerten();
        return true;
    } catch (const std::exception& e) {
        // The working copy exists only during the read; a failed read does not leave it.
        if (!workingCopy.isEmpty()) {
            try {
                if (platform::FileExists(workingCopy)) platform::DeleteFile(workingCopy, true);
            } catch (const std::exception&) {
            }
        }
        // The read empties the table before it clears the window; cut off in between (the
        // host gone before its commands were counted), the list would go on showing lines
        // without records, and every click, marking and output would fail on them.
        if (lst_MM_ID->count() != acquisition::AnzahlDerMerkmale())
            acquisition::ClearResultDisplay();
        core::ReportError(e, kModule, QStringLiteral("Werte_lesen"), line);
    }
    return false;
}
