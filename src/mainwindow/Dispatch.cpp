// The output dispatch that ends every run: the window hands it to its OutputDispatch,
// which writes the run block and, in unattended runs, the output and the end of the program.

#include "mainwindow/frm_Hauptfenster.h"

void frm_Hauptfenster::StartoptionenAuswerten() {
    const Busy busy(*this);
    dispatch_.StartoptionenAuswerten();
}
