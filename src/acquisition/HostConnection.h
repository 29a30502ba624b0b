#pragma once

// Attaching to the measuring host: finding its main window, obtaining its application
// object behind a version gate, finding the active part program and its command list,
// showing the part program's header texts, and releasing every host reference.

#include <QString>
#include <memory>

#include "automation/Object.h"
#include "automation/Transport.h"

namespace acquisition {

// The references to host objects held while the program runs; each is Nothing or one
// reference.
struct TvxReferences {
    automation::Object TvxApp;        // the application
    automation::Object TvxPartProg;   // the active part program
    automation::Object TvxCommands;   // its command list
    automation::Object TvxCmd;        // the current command (readers, event handler)
    automation::Object TvxDimension;  // views of the current command
    automation::Object TvxComment;
    automation::Object TvxAssignment;
};
inline TvxReferences TvxObjekte;

// The last attach passed the version gate. Cleared at the start of every attach; releasing
// the references leaves it alone.
inline bool blnTvxVerbunden = false;
// Why the last attach failed with an error (its description): empty when it succeeded or the
// host was not running.
inline QString TvxAttachError;
// Full path of the active part program less its extension (the last four characters).
inline QString PartProgName;
// Full path of the active part program, extension included. Two programs that differ only
// in their extension share PartProgName; whether a host event, a directive or a live sheet
// belongs to the active program is decided on this one.
inline QString PartProgPath;

// The oldest host version that is served.
constexpr int MinimumTvxVersion = 2015;

// How the host is found and its application object obtained. The default reaches the host
// over the session bus; tests plug in the in-process host or a private bus.
void setHostConnector(std::shared_ptr<automation::HostConnector> connector);
automation::HostConnector& hostConnector();

// A full part-program path less its last four characters ("" when it is shorter).
QString PathLessExtension(const QString& fullPath);

// True while the host's main window exists.
bool IsTvxRunning();
// Connects to the host's bus ahead of the start-up's IsTvxRunning, on a thread of its own.
void ConnectToHostAhead();
// Attaches to the host and applies the version gate: a version below 2015 switches the
// connection timer off, releases the references, logs and shows
// "Talvex <version> is not supported for this version of application." and ends the
// program at once (core::endProgramAtOnce with status 1; when a test's handler returns,
// the attach reports failure). Failures are reported and leave the program unattached.
bool TvxConnect();
// True when an active part program with a non-empty name and a command list exists; sets
// TvxPartProg, TvxCommands, PartProgName and PartProgPath.
bool TvxMrLoaded();
// Attaches, looks for a part program, refreshes the header labels and, with
// `blnMitMeldung`, explains a failure in a message box.
bool CheckTvxConnection(bool blnMitMeldung);
// Shows the part program's file name, program name, revision and drawing number, or in red
// why there are none.
void GetTvxHeaderData();
// Releases every host reference; never fails.
void TvxDisconnect();

}  // namespace acquisition
