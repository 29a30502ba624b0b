#pragma once

// The scrap-limit check after an output (module mdl_Schrottgrenzen): the measured values
// of every characteristic read are compared with the scrap limits of the part program. A
// part program without a scrap-limit file gets one with its tolerance limits. Nothing
// exceeded ends an unattended run; otherwise a new dialog of exceeded limits opens.

#include <QString>
#include <functional>

namespace scraplimits {

// What the scrap-limit windows do with the main window, which sits above this library.
// The main window registers them at its load; unset members fall back to the loaded
// window found by name, and `unload` to ending the program at once.
struct MainWindowHooks {
    std::function<void()> show;    // show non-modally
    std::function<void()> hide;    // hide
    std::function<void()> enable;  // Enabled = True
    // Unloads the main window, which ends the program with this exit status: 0 when the
    // check passed or its dialog was closed (the main window may still make it non-zero
    // when the run's output is incomplete), core::kExitWithoutOutput when the check failed.
    std::function<void(int exitStatus)> unload;
};
void setMainWindowHooks(MainWindowHooks hooks);

// The main window, through the hooks.
void ShowMainWindow();
void HideMainWindow();
void EnableMainWindow();
void UnloadMainWindow(int exitStatus = 0);

// True when the first start option is A, M or O in either letter case.
bool IsUnattendedRun();

// The whole check. Errors (a scrap-limit file that is not well-formed or cannot be read, a
// number that does not convert, a file that cannot be written) are reported by the common
// rule, system-modal; then nothing is compared. An interactive run goes on; an unattended
// run (IsUnattendedRun) ends after the message with core::kExitWithoutOutput and a Debug.log
// line naming the reason, as it does after the message that the host is not connected.
void SchrottgrenzenPrueffen();
// Fills the list from "AusDatei" (read and fitted to the characteristics) or "AusProgramm"
// (the tolerance limits, also written to the file), then VergleichStarten.
void Schrottgrenze(const QString& Quelle);
// Compares, fills the exceedance list and finishes: ends an unattended run when nothing is
// exceeded, opens a new dialog of exceeded limits otherwise.
void VergleichStarten();

// How the check opens a dialog of exceeded limits (default: a new
// frm_AnzeigeSchrottgrenzenUeberschritten shown non-modally). Tests may replace it.
void setExceedDialogOpener(std::function<void()> opener);

}  // namespace scraplimits
