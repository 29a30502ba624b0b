/*
 * Keeps one process-wide set of window openers, which setNeighbourWindows replaces as a whole.
 * OpenNeighbourWindow runs the opener it is given, or logs and reports when that opener is empty.
 */
#include "mainwindow/NeighbourWindows.h"

#include "core/AdvFunctions.h"

namespace mainwindow {

namespace {
// Default-constructed, so every opener is empty until setNeighbourWindows is called.
NeighbourWindows g_windows;
}

void setNeighbourWindows(NeighbourWindows windows) { g_windows = std::move(windows); }

const NeighbourWindows& neighbourWindows() { return g_windows; }

bool OpenNeighbourWindow(const NeighbourWindows::Opener& opener, const QString& windowName,
                         std::function<void()> onClosed,
                         const std::function<void(const QString&)>& showStatus) {
    // onClosed is moved into the opener, which decides when to call it.
    if (opener) return opener(std::move(onClosed));
    const QString text = windowName + QStringLiteral(" not available");
    core::writeDebugFile(text, QStringLiteral("frm_Hauptfenster"), windowName, 0);
    if (showStatus) showStatus(text);
    return false;
}

}  // namespace mainwindow
