#pragma once

// The windows of the report forms, the live sheet and the scrap limits that the main
// window's toolbar and menus open. Those subsystems sit below the main window, so each
// registers an opener here; the main window passes the routine to run when its window
// closes (show the main window again, hook its lists again). A window whose opener is not
// registered is not available in this build: the main window says so in its status bar and
// in Debug.log, and stays as it is.

#include <QString>
#include <functional>

namespace mainwindow {

struct NeighbourWindows {
    // Opens the window modeless (its single instance); true when it opened. The callback
    // runs when the window closes (for the live sheet: when the sheet is stopped).
    using Opener = std::function<bool(std::function<void()> onClosed)>;

    Opener reportDesign;      // frm_BerichtDesign
    Opener batchFile;         // frm_BatchFile
    Opener liveSheet;         // frm_Online
    Opener scrapLimitEditor;  // frm_Schrottgrenzen
    Opener savePartProgram;   // frm_SavePartProgram
};

void setNeighbourWindows(NeighbourWindows windows);
const NeighbourWindows& neighbourWindows();

// Runs the opener, or, when there is none, logs "<window> not available" in Debug.log and
// shows it in the status bar through showStatus. True when the window opened.
bool OpenNeighbourWindow(const NeighbourWindows::Opener& opener, const QString& windowName,
                         std::function<void()> onClosed,
                         const std::function<void(const QString&)>& showStatus);

}  // namespace mainwindow
