#include "core/Main.h"
#include "excelreport/ReportLayout.h"
#include "mainwindow/frm_Hauptfenster.h"

int main(int argc, char** argv) {
    // The settings read-all reads the report layout through the report-form code.
    excelreport::installReportLayoutReader();
    return core::Main(argc, argv, [] {
        // Loading the main window is the start-up; it may end the program on its own.
        frm_Hauptfenster* window = frm_Hauptfenster::instance();
        window->Form_Load();
        window->show();
    });
}
