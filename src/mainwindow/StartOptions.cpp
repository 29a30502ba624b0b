// The start option of argument 1, carried out at the end of the start-up.
//
// Still to come here: Q (Excel report from a K-field file). A, M and O attach to the host
// (ending the program when it is absent) and start their run; O first shows the header-data
// names of its report description. A and M end the program when their read fails.

#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "mainwindow/OutputDispatch.h"
#include "mainwindow/frm_Hauptfenster.h"

void frm_Hauptfenster::StartoptionBeimStart() {
    using acquisition::TvxObjekte;
    const QString option = core::Startoptionen[1].toUpper();
    if (option.isEmpty() || option == QLatin1String("Q")) return;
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
