// The characteristic list, the value grid and the comment list of the main window, the
// grid's double click into the host, and wheel scrolling of the list and both grids.

#include <QFontMetrics>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <cmath>
#include <exception>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "automation/Errors.h"
#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "core/Scrolling.h"
#include "core/SettingsGlobals.h"
#include "mainwindow/ResultRows.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/ComError.h"

namespace {

const QString kModule = QStringLiteral("frm_Hauptfenster");

constexpr automation::DispId PpCommandList = 11;
constexpr automation::DispId ListCommandByIdentity = 10;
constexpr automation::DispId CmdIsDimension = 17;
constexpr automation::DispId CmdDimension = 8;
constexpr automation::DispId CmdNext = 23;
constexpr automation::DispId CmdShow = 25;
constexpr automation::DispId DimHeaderLine = 30;
constexpr automation::DispId DimAxisLine = 31;

}  // namespace

void frm_Hauptfenster::showValueRow(int recordIndex, bool afterClick, const QString& lineText) {
    platform::FlexGrid* grid = FlexGridMerkmalswerte;
    const acquisition::Merkmal& record = acquisition::Merkmale[recordIndex];
    const auto texts = mainwindow::ValueGridTexts(record, afterClick);
    const mainwindow::StatusColours colours = mainwindow::ValueGridColours(record);
    // The record reaches the grid's view at once, not cell by cell.
    grid->setRedraw(false);
    try {
        if (afterClick) grid->setTextMatrix(1, 1, lineText);
        for (int i = 0; i < static_cast<int>(texts.size()); ++i)
            grid->setTextMatrix(i + 2, 1, texts[i]);
        grid->setColors(colours.back, colours.text);
    } catch (...) {
        grid->setRedraw(true);
        throw;
    }
    grid->setRedraw(true);
    grid->Refresh();
}

void frm_Hauptfenster::WerteInListeEintragen() {
    listPartProg_ =
        acquisition::blnImportModus ? automation::Object() : acquisition::TvxObjekte.TvxPartProg;
    FlexGridMerkmalswerte->setColAlignment(1, Qt::AlignLeft);
    clearValueGridValues();
    FlexGridMerkmalswerte->Refresh();
    // A run without characteristics shows an empty list and grid; it is no error, and the
    // run goes on to its output dispatch.
    const int count = acquisition::AnzahlDerMerkmale();
    if (count > 0) {
        showValueRow(1, false, QString());
        KommentareAnzeigen(1);
    }
    const QString option = core::Startoptionen[1].toUpper();
    if (option != QLatin1String("A") && option != QLatin1String("M") &&
        option != QLatin1String("Q"))
        lst_MM_ID->setFocus();
    // All lines in one insertion: the list is told once, not once per line.
    QStringList lines;
    lines.reserve(count);
    for (int k = 1; k <= count; ++k)
        lines << mainwindow::ListLineText(acquisition::Merkmale[k], core::MerrinRegel,
                                          acquisition::blnImportModus);
    fillingList_ = true;
    lst_MM_ID->addItems(lines);
    fillingList_ = false;
    SetListHorizontalExtent(lst_MM_ID);
    if (lst_MM_ID->count() > 0)
        FlexGridMerkmalswerte->setTextMatrix(1, 1, lst_MM_ID->item(0)->text());
    FlexGridMerkmalswerte->setEnabled(true);
    lst_MM_ID->update();
}

void frm_Hauptfenster::lst_MM_ID_Click() {
    const int row = lst_MM_ID->currentRow();
    if (row < 0) return;
    FlexGridMerkmalswerte->setColAlignment(1, Qt::AlignLeft);
    // The line's values replace the grid's cell by cell (cells beyond them are emptied):
    // emptying the grid first would change each cell twice. A line without a record leaves
    // the grid empty, as the failed lookup below reports.
    if (row + 1 > acquisition::AnzahlDerMerkmale()) clearValueGridValues();
    showValueRow(row + 1, true, lst_MM_ID->item(row)->text());
    for (int r = mainwindow::ValueGridRows + 2; r < FlexGridMerkmalswerte->Rows(); ++r)
        FlexGridMerkmalswerte->setTextMatrix(r, 1, QString());
    KommentareAnzeigen(row + 1);
}

void frm_Hauptfenster::KommentareAnzeigen(int recordIndex) {
    vlstComment->Clear();
    for (const QString& line : mainwindow::CommentLines(recordIndex, acquisition::blnImportModus,
                                                        acquisition::Zustand.blnMultiLine))
        vlstComment->AddItem(line);
}

int frm_Hauptfenster::SetListHorizontalExtent(QListWidget* list) {
    // Widths in the main window's font, plus a margin; a half rounds to the even pixel.
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i) {
        const double width = metrics.horizontalAdvance(list->item(i)->text()) + 20.0;
        widest = std::max(widest, static_cast<int>(std::nearbyint(width)));
    }
    listHorizontalExtent_ = widest;
    // The list scrolls sideways as soon as a line is wider than the list.
    list->setProperty("HorizontalExtent", widest);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return widest;
}

void frm_Hauptfenster::returnToListPartProgram() {
    // A command that attached to the host since the read (the live sheet, the scrap-limit
    // editor, a read refused for want of a part program) took the program active now, or none.
    // The list's lines are the read program's: their file name, report header, scrap-limit
    // file and host commands are its own, not those of the program opened meanwhile.
    if (!acquisition::blnImportModus && !listPartProg_.isNothing())
        acquisition::TvxObjekte.TvxPartProg = listPartProg_;
}

void frm_Hauptfenster::FlexGridMerkmalswerte_DblClick() {
    using acquisition::TvxObjekte;
    returnToListPartProgram();
    if (acquisition::blnImportModus || TvxObjekte.TvxPartProg.isNothing()) return;
    const int row = lst_MM_ID->currentRow();
    if (row < 0) return;
    int line = 10;
    try {
        const acquisition::Merkmal& record = acquisition::Merkmale[row + 1];
        automation::Variant id1(record.UniqueID1);
        automation::Variant id2(record.UniqueID2);
        line = 20;
        TvxObjekte.TvxCmd =
            TvxObjekte.TvxPartProg.getObject(PpCommandList)
                .call(ListCommandByIdentity, {automation::byRef(id1), automation::byRef(id2)})
                .toObject();
        const automation::Object& cmd = TvxObjekte.TvxCmd;
        line = 30;
        if (cmd.isNothing() || !cmd.get(CmdIsDimension).toBool()) return;
        TvxObjekte.TvxDimension = cmd.getObject(CmdDimension);
        line = 40;
        // Member 23 moves the command object on until it stands on a line of its own. A
        // block that ends the program has nothing after it: the host refuses the move, and
        // the block's last line is the one brought into view.
        while (TvxObjekte.TvxDimension.get(DimAxisLine).toBool() ||
               TvxObjekte.TvxDimension.get(DimHeaderLine).toBool()) {
            try {
                cmd.call(CmdNext);
            } catch (const automation::Error& e) {
                if (e.number() != automation::errc::BadIndex) throw;
                break;
            }
            TvxObjekte.TvxDimension = cmd.getObject(CmdDimension);
        }
        line = 50;
        cmd.call(CmdShow);
    } catch (const std::exception& e) {
        // The host may know no such command (any more): say so instead of failing.
        core::ReportError(e, kModule, QStringLiteral("FlexGridMerkmalswerte_DblClick"), line);
    }
}

void frm_Hauptfenster::AddScroll() {
    core::AddScrollness(FlexGridMerkmalswerte);
    core::AddScrollness(FlexGridKopfdaten);
    core::AddScrollness(lst_MM_ID);
}

void frm_Hauptfenster::RemoveScroll() {
    core::RemoveScrollness(FlexGridMerkmalswerte);
    core::RemoveScrollness(FlexGridKopfdaten);
    core::RemoveScrollness(lst_MM_ID);
}

bool frm_Hauptfenster::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == lst_MM_ID)
            lst_MM_ID_MouseMove();
        else if (watched == FlexGridMerkmalswerte)
            FlexGridMerkmalswerte_MouseMove();
        else if (watched == FlexGridKopfdaten)
            FlexGridKopfdaten_MouseMove();
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// One wheel notch scrolls a grid by one row; only a grid with rows below its heading.
void scrollGrid(platform::FlexGrid* grid) {
    const qint16 direction = core::GetScrollMovement(grid);
    if (grid->Rows() <= 1 || direction == 0) return;
    // The grid scrolls its heading row with the others, so its top row counts from 0: at 0
    // the heading and the first row below it show, and a turn away stops there.
    const int top = grid->TopRow();
    const int wanted = mainwindow::TopAfterWheel(top, direction, 0);
    if (wanted != top) grid->setTopRow(wanted);
}

}  // namespace

void frm_Hauptfenster::FlexGridMerkmalswerte_MouseMove() {
    if (!isEnabled()) return;
    try {
        scrollGrid(FlexGridMerkmalswerte);
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("FlexGridMerkmalswerte_MouseMove"), 0,
                          core::ErrorBox::LogOnly);
    }
}

void frm_Hauptfenster::FlexGridKopfdaten_MouseMove() {
    if (!isEnabled()) return;
    try {
        scrollGrid(FlexGridKopfdaten);
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("FlexGridKopfdaten_MouseMove"), 0,
                          core::ErrorBox::LogOnly);
    }
}

void frm_Hauptfenster::lst_MM_ID_MouseMove() {
    if (!isEnabled()) return;
    try {
        const qint16 direction = core::GetScrollMovement(lst_MM_ID);
        if (lst_MM_ID->count() < 1 || direction == 0) return;
        QScrollBar* bar = lst_MM_ID->verticalScrollBar();
        const int top = bar->value();
        const int wanted = mainwindow::TopAfterWheel(top, direction, 0);
        if (wanted == top) return;
        if (wanted >= lst_MM_ID->count())
            throw platform::ComError(380, QStringLiteral("Invalid property value"));
        bar->setValue(wanted);
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("lst_MM_ID_MouseMove"), 0,
                          core::ErrorBox::LogOnly);
    }
}
