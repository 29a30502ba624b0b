// The start option of argument 1, carried out at the end of the start-up: Q turns a K-field
// file into an Excel report; DEBUG, LOG and LOGGING start the trace log; A, M and O attach to
// the host (ending the program when it is absent) and start their run, O after showing the
// header-data names of its report description. A and M end the program when their read
// fails.

#include "acquisition/HostConnection.h"
#include "acquisition/ImportStavra.h"
#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "mainwindow/OutputDispatch.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/MessageBoxes.h"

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
    if (TvxObjekte.TvxApp.isNothing()) return;
    if (TvxObjekte.TvxPartProg.isNothing()) TvxObjekte.TvxPartProg = TvxObjekte.TvxApp.getObject(2);
    if (option == QLatin1String("A") || option == QLatin1String("M")) {
        // A batch read that stops before its output (no part program open, the host gone
        // during the read) has shown why; waiting for a person would hang the batch.
        if (!Werte_lesen())
            mainwindow::EndWithoutOutput(*this,
                                         QStringLiteral("the read stopped before the output"));
    } else if (option == QLatin1String("O")) {
        if (!core::Startoptionen[3].isEmpty())
            mainwindow::AktuelleKopfInformationenAnzeigen(*this, core::Startoptionen[3]);
        EventToggleOnline();
    }
}

void frm_Hauptfenster::StartoptionQ() {
    const QString kFieldFile = core::Startoptionen[2];
    const QString excelForm = core::Startoptionen[3];
    if (kFieldFile.isEmpty()) return;
    if (!outputWriters_.importReportDescription(core::Startoptionen[4])) {
        platform::MessageBoxes::show(core::languageLine(core::LanguageStrings.MessageBoxen, 9),
                                     platform::mb::OKOnly + platform::mb::Critical);
        UnloadWithStatus(mainwindow::kExitWithoutOutput);
        return;
    }
    acquisition::ImportStavra(kFieldFile);
    if (excelForm.isEmpty()) return;  // the imported values stay on show
    cmdMarkAll_Click();
    // An unattended run that wrote no report must not end as if it had.
    const bool written = outputWriters_.writeExcelReport(excelForm, false);
    UnloadWithStatus(written ? 0 : mainwindow::kExitWithoutOutput);
}
