// The start option of argument 1, carried out at the end of the start-up: Q turns a K-field
// file into an Excel report; DEBUG, LOG and LOGGING start the trace log; A, M and O attach to
// the host (ending the program when it is absent) and start their run, O after showing the
// header-data names of its report description. Every unattended start ends by itself: A and
// M end the program when their read fails, O when event mode cannot be switched on or the
// host goes before the run is evaluated, Q when it has no K-field file or Excel form to work
// with; each with kExitWithoutOutput and a Debug.log line naming the reason.

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "acquisition/ImportStavra.h"
#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "mainwindow/OutputDispatch.h"
#include "mainwindow/RunState.h"
#include "mainwindow/frm_Hauptfenster.h"

void frm_Hauptfenster::StartoptionBeimStart() {
    using acquisition::TvxObjekte;
    const QString option = core::Startoptionen[1].toUpper();
    if (option.isEmpty()) return;
    if (option == QLatin1String("Q")) {
        StartoptionQ();
        return;
    }
    if (option == QLatin1String("DEBUG") || option == QLatin1String("LOG") ||
        option == QLatin1String("LOGGING")) {
        core::StartTraceLog();
        return;
    }
    if (TvxObjekte.TvxApp.isNothing() && !acquisition::TvxConnect()) {
        mainwindow::EndWithoutHost(*this);
        return;
    }
    if (TvxObjekte.TvxApp.isNothing()) {
        // Not reached after a successful attach; should it be, A, M and O must not wait.
        if (mainwindow::IsUnattendedRun()) mainwindow::EndWithoutHost(*this);
        return;
    }
    if (TvxObjekte.TvxPartProg.isNothing()) TvxObjekte.TvxPartProg = TvxObjekte.TvxApp.getObject(2);
    if (option == QLatin1String("A") || option == QLatin1String("M")) {
        if (!core::Startoptionen[2].isEmpty())
            mainwindow::TakeReportHeaderDataNames(*this, core::Startoptionen[3]);
        // A batch read that stops before its output (no part program open, the host gone
        // during the read) has shown why; waiting for a person would hang the batch.
        if (!Werte_lesen())
            mainwindow::EndWithoutOutput(*this,
                                         QStringLiteral("the read stopped before the output"));
    } else if (option == QLatin1String("O")) {
        if (!core::Startoptionen[3].isEmpty())
            mainwindow::AktuelleKopfInformationenAnzeigen(*this, core::Startoptionen[3]);
        EventToggleOnline();
        // EventToggleOnline has said why it could not switch on; nothing would ever end
        // this run then.
        if (!eventMode_.isOn()) {
            QString reason;
            if (TvxObjekte.TvxApp.isNothing())
                reason = QStringLiteral("Talvex cannot be attached");
            else if (TvxObjekte.TvxPartProg.isNothing())
                reason = QStringLiteral("no part program is open in Talvex");
            else if (!core::blnLanguageLoaded)
                reason = QStringLiteral("no language file is loaded");
            else
                reason = QStringLiteral("event mode cannot be switched on");
            mainwindow::EndWithoutOutput(*this, reason);
            return;
        }
    }
}

void frm_Hauptfenster::StartoptionQ() {
    const QString kFieldFile = core::Startoptionen[2];
    const QString excelForm = core::Startoptionen[3];
    // Q is an unattended start: without a K-field file or an Excel form it has nothing to
    // write, and a batch must not wait for a person.
    if (kFieldFile.isEmpty()) {
        mainwindow::EndWithoutOutput(*this, QStringLiteral("no K-field file is given"));
        return;
    }
    const QString description = core::Startoptionen[4];
    if (!outputWriters_.importReportDescription(description)) {
        mainwindow::ShowDescriptionImportFailure();
        mainwindow::EndWithoutOutput(*this, QStringLiteral("the report-form description \"") +
                                                mainwindow::ReportDescriptionPath(description) +
                                                QStringLiteral("\" cannot be imported, no report"));
        return;
    }
    // The file's header keys fill the rows of the names the description has just written.
    mainwindow::FollowImportedHeaderDataNames(*this);
    acquisition::ImportStavra(kFieldFile);
    // The table was empty before: a file the import could not take (missing, unreadable, a
    // .dfd without its .dfx, not a K-field file) leaves it so, and that is why no report
    // comes, whatever the report writer says about an empty list.
    const bool imported = acquisition::AnzahlDerMerkmale() > 0;
    if (excelForm.isEmpty()) {
        mainwindow::EndWithoutOutput(
            *this, QStringLiteral("no Excel form is given, no report is written"));
        return;
    }
    cmdMarkAll_Click();
    // An unattended run that wrote no report must not end as if it had.
    const bool written = outputWriters_.writeExcelReport(excelForm, false);
    if (!written) {
        mainwindow::EndWithoutOutput(
            *this, imported ? QStringLiteral("the Excel report \"") + excelForm +
                                  QStringLiteral("\" was not written")
                            : QStringLiteral("no characteristic was imported from the K-field "
                                             "file \"") +
                                  kFieldFile + QStringLiteral("\", no report"));
        return;
    }
    UnloadWithStatus(core::kExitDone);
}
