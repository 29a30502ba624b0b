#include "excelreport/ReportPages.h"

#include <climits>

#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "excelreport/ExcelConnection.h"
#include "excelreport/ReportLayout.h"
#include "excelreport/ReportWriter.h"
#include "platform/ComError.h"
#include "platform/MessageBoxes.h"
#include "spreadsheet/XlConstants.h"

namespace excelreport {

namespace {

const QString kMaster = QStringLiteral("Master");

spreadsheet::Application& app() {
    if (!core::xlApp || core::xlApp->isNothing())
        throw platform::ComError(91, QStringLiteral("Object variable not set"));
    return *core::xlApp;
}

// The sheet of this name, or Nothing.
spreadsheet::Worksheet findSheet(const QString& name) {
    try {
        return app().Worksheets().Item(name);
    } catch (const std::exception&) {
        return {};
    }
}

// Makes a page that an earlier run left the active sheet. A page the user has hidden is shown
// again: hidden it cannot be selected, and the run wrote its values on whatever sheet was
// active (another page, the identities' record) while the page went without them.
void selectPage(spreadsheet::Worksheet& page) {
    try {
        if (page.Visible() != spreadsheet::xl::SheetVisible)
            page.setVisible(spreadsheet::xl::SheetVisible);
        page.Select();
    } catch (const std::exception&) {
    }
}

void writePageNumber(qint16 page) {
    if (!blnSeitennummerZeile || !blnSeitennummerSpalte) return;
    activeSheet()
        .Cells(rowOf(core::SeitennummerZeile), columnOf(core::SeitennummerSpalte))
        .setValue(static_cast<double>(page));
}

// Copies "Master" behind `after`, names the copy and makes it the active sheet.
bool copyMaster(const spreadsheet::Worksheet& after, const QString& name, qint16 page) {
    spreadsheet::Worksheet master = findSheet(kMaster);
    if (!master) return false;
    try {
        master.CopyAfter(after ? after : master);
        spreadsheet::Worksheet copy = app().ActiveSheet();
        copy.setName(name);
        copy.Select();
        writePageNumber(page);
    } catch (const std::exception&) {
        // A page that cannot be copied or named is passed over, as every page error is.
    }
    return true;
}

void masterMissing() {
    platform::MessageBoxes::show(
        reportMessage(30),
        platform::mb::OKOnly + platform::mb::Information + platform::mb::SystemModal);
    CloseAndRelease();
}

}  // namespace

QString PageSheetName(int report, int page) {
    return QStringLiteral("Bericht") + QString::number(report) + QStringLiteral("_Seite") +
           QString::number(page);
}

void CloseAndRelease() {
    bool closed = false;
    try {
        closed = CloseOwnWorkbooks();
    } catch (const std::exception&) {
        closed = false;
    }
    if (!closed)
        platform::MessageBoxes::show(
            reportMessage(36),
            platform::mb::OKOnly + platform::mb::Critical + platform::mb::SystemModal);
    if (!fctExcelDisconnect())
        platform::MessageBoxes::show(reportMessage(37),
                                     platform::mb::OKOnly + platform::mb::Critical);
}

qint16 FirstUnusedReport() {
    qint16 report = 1;
    while (report < SHRT_MAX && findSheet(PageSheetName(report, 1))) ++report;
    return report;
}

bool NewReportPage(qint16 page, QString& sheetName) {
    LfdNrZaehler = 0;
    sheetName = PageSheetName(BerichtNr, page);
    bool ok = true;
    spreadsheet::Worksheet existing = findSheet(sheetName);
    if (existing) {
        selectPage(existing);
        blnSeiteGewaehlt = true;
    } else if (copyMaster({}, sheetName, page)) {
        blnSeiteAngelegt = true;
    } else {
        masterMissing();
        ok = false;
    }
    SeitenAnzahl = page;
    return ok;
}

bool FurtherPage(ReportRun& run) {
    ++run.page;
    SeitenAnzahl = run.page;
    const QString name = PageSheetName(BerichtNr, run.page);
    spreadsheet::Worksheet existing = findSheet(name);
    if (existing) {
        selectPage(existing);
        run.lastSheet = name;
        return true;
    }
    if (!copyMaster(findSheet(run.lastSheet), name, run.page)) {
        // Writing on would overwrite the previous page: stop as a missing first page does.
        masterMissing();
        return false;
    }
    run.lastSheet = name;
    return true;
}

void WritePageCount() {
    if (!blnSeitenAnzahlZeile || !blnSeitenAnzahlSpalte) return;
    // The setting keeps its letters; only this write uses the number.
    const int col = columnOf(core::strSeitenAnzahlSpalte);
    if (core::blnLogging)
        core::WriteLogFile(QStringLiteral("strSeitenAnzahlSpalte = ") + QString::number(col));
    const int row = rowOf(core::SeitenAnzahlZeile);
    // Pages that an earlier, longer run left behind this run's last page belong to the same
    // report: every page counts them, so no page says "of 2" in a report of three.
    while (SeitenAnzahl < SHRT_MAX && findSheet(PageSheetName(BerichtNr, SeitenAnzahl + 1)))
        ++SeitenAnzahl;
    for (int p = 1; p <= SeitenAnzahl; ++p)
        app()
            .Worksheets()
            .Item(PageSheetName(BerichtNr, p))
            .Cells(row, col)
            .setValue(static_cast<double>(SeitenAnzahl));
    SeitenAnzahl = 0;
}

}  // namespace excelreport
