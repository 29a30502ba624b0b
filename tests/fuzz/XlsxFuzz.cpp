// The spreadsheet stand-in's .xlsx reader: open the bytes as a workbook, read cells of
// every sheet, change one, save under a new name.

#include <QFile>

#include "FuzzSupport.h"
#include "platform/ComError.h"
#include "spreadsheet/Spreadsheet.h"

MENSARIX_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 262144) return -1;
    const QString path = fuzzsupport::writeScratch(QStringLiteral("form.xlsx"), data, size);
    const QString copy = fuzzsupport::scratchFolder() + QStringLiteral("/saved.xlsx");
    QFile::remove(copy);
    spreadsheet::Application app = spreadsheet::Application::create();
    app.setDisplayAlerts(false);
    try {
        spreadsheet::Workbook wb = app.Workbooks().Open(path);
        spreadsheet::Sheets sheets = wb.Worksheets();
        const int count = sheets.Count();
        for (int s = 1; s <= count && s <= 4; ++s) {
            spreadsheet::Worksheet ws = sheets.Item(s);
            ws.Name();
            for (int row = 1; row <= 12; ++row)
                for (int column = 1; column <= 8; ++column) {
                    spreadsheet::Range cell = ws.Cells(row, column);
                    cell.Value();
                    cell.FormulaR1C1();
                }
        }
        if (count >= 1) sheets.Item(1).Cells(2, 2).setValue(QStringLiteral("4.25"));
        wb.SaveAs(copy);
        wb.Close(false);
    } catch (const platform::ComError&) {
        // damaged workbooks are refused with an error
    }
    fuzzsupport::afterInput();
    return 0;
}
