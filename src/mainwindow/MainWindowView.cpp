// The main window as the view of the acquisition, and the wiring of its run-time events.

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

#include "acquisition/CharacteristicTable.h"
#include "core/AdvFunctions.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/Controls.h"

// Connects the four timers straight to their handlers and routes the user's actions (list, grids,
// buttons, toolbar, menus) to theirs. The buttons and most menu items go through the
// error-reporting wrapper below; the others are connected directly.
void frm_Hauptfenster::wireEvents() {
    connect(TimerTvxConnect, &QTimer::timeout, this, &frm_Hauptfenster::TimerTvxConnect_Timer);
    connect(TimerPPIsOpen, &QTimer::timeout, this, &frm_Hauptfenster::TimerPPIsOpen_Timer);
    connect(Timer_Schrottgraenze, &QTimer::timeout, this,
            &frm_Hauptfenster::Timer_Schrottgraenze_Timer);
    connect(TimerQZVCommentDetected, &QTimer::timeout, this,
            &frm_Hauptfenster::TimerQZVCommentDetected_Timer);

    // A handler of the user's doing reports what fails instead of letting it escape into the
    // event loop.
    const auto guarded = [this](const QString& procedure, void (frm_Hauptfenster::*handler)()) {
        // The closure copies the procedure name and member pointer, so it outlives the factory.
        // Only std::exception is caught; anything else still leaves the handler.
        return [this, procedure, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                core::ReportError(e, QStringLiteral("frm_Hauptfenster"), procedure, 0);
            }
        };
    };
    // One closure serves both list signals, so the click handling and its error report are the
    // same whichever signal fires.
    const auto click =
        guarded(QStringLiteral("lst_MM_ID_Click"), &frm_Hauptfenster::lst_MM_ID_Click);
    // currentRowChanged also fires for keyboard moves and for changes made in code. fillingList_
    // mutes it while the list is cleared or setCurrentItem moves the row, and row -1 (an emptied
    // list) is skipped.
    connect(lst_MM_ID, &QListWidget::currentRowChanged, this, [this, click](int row) {
        if (!fillingList_ && row >= 0) click();
    });
    // itemClicked covers a click on the row that is already current, where currentRowChanged stays
    // silent. A click on a new row emits both signals, so lst_MM_ID_Click runs twice then.
    connect(lst_MM_ID, &QListWidget::itemClicked, this, click);
    connect(FlexGridMerkmalswerte, &platform::FlexGrid::DblClick, this,
            &frm_Hauptfenster::FlexGridMerkmalswerte_DblClick);
    lst_MM_ID->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Events of these three widgets pass through this window's eventFilter before the widgets get
    // them.
    for (QWidget* w :
         {static_cast<QWidget*>(lst_MM_ID), static_cast<QWidget*>(FlexGridMerkmalswerte),
          static_cast<QWidget*>(FlexGridKopfdaten)})
        w->installEventFilter(this);

    // Each entry holds the button, the procedure name ReportError logs on failure, and the
    // handler.
    const std::tuple<QPushButton*, const char*, void (frm_Hauptfenster::*)()> marks[] = {
        {cmdMarkAll, "cmdMarkAll_Click", &frm_Hauptfenster::cmdMarkAll_Click},
        {cmdMarkDelete, "cmdMarkDelete_Click", &frm_Hauptfenster::cmdMarkDelete_Click},
        {cmdMarkAT, "cmdMarkAT_Click", &frm_Hauptfenster::cmdMarkAT_Click},
        {cmdMarkOK, "cmdMarkOK_Click", &frm_Hauptfenster::cmdMarkOK_Click},
        {cmdMarkKritisch, "cmdMarkKritisch_Click", &frm_Hauptfenster::cmdMarkKritisch_Click},
        {cmdMarkMarked, "cmdMarkMarked_Click", &frm_Hauptfenster::cmdMarkMarked_Click}};
    for (const auto& [button, name, handler] : marks)
        connect(button, &QPushButton::clicked, this, guarded(QLatin1String(name), handler));

    // The toolbar hands over a button index, which the no-argument wrapper cannot pass on, so the
    // same reporting is written out here.
    connect(Toolbar1, &platform::Toolbar::ButtonClick, this, [this](int index) {
        try {
            Toolbar1_ButtonClick(index);
        } catch (const std::exception& e) {
            core::ReportError(e, QStringLiteral("frm_Hauptfenster"),
                              QStringLiteral("Toolbar1_ButtonClick"), 0);
        }
    });
    connect(Menue_Beenden, &QAction::triggered, this, &frm_Hauptfenster::Menue_Beenden_Click);
    const std::tuple<QAction*, const char*, void (frm_Hauptfenster::*)()> items[] = {
        {menuAusgabedatei, "menuAusgabedatei_Click", &frm_Hauptfenster::menuAusgabedatei_Click},
        {menuASCII, "menuASCII_Click", &frm_Hauptfenster::menuASCII_Click},
        {menuKopfdaten, "menuKopfdaten_Click", &frm_Hauptfenster::menuKopfdaten_Click},
        {menuFormular, "menuFormular_Click", &frm_Hauptfenster::menuFormular_Click},
        {Menue_Window_Pos, "Menue_Window_Pos_Click", &frm_Hauptfenster::Menue_Window_Pos_Click},
        {Menue_SchrottgrenzenEinrichten, "Menue_SchrottgrenzenEinrichten_Click",
         &frm_Hauptfenster::Menue_SchrottgrenzenEinrichten_Click},
        {Menue_BatchFile, "Menue_BatchFile_Click", &frm_Hauptfenster::Menue_BatchFile_Click},
        {Menue_Stavra, "Menue_Stavra_Click", &frm_Hauptfenster::Menue_Stavra_Click},
        {menuManual, "menuManual_Click", &frm_Hauptfenster::menuManual_Click},
        {Menue_Info, "Menue_Info_Click", &frm_Hauptfenster::Menue_Info_Click}};
    for (const auto& [item, name, handler] : items)
        connect(item, &QAction::triggered, this, guarded(QLatin1String(name), handler));
    // The language items are connected without the wrapper, so exceptions from their handlers are
    // not caught here.
    const std::pair<QAction*, void (frm_Hauptfenster::*)()> languages[] = {
        {menuEnglish, &frm_Hauptfenster::menuEnglish_Click},
        {menuFrench, &frm_Hauptfenster::menuFrench_Click},
        {menuGerman, &frm_Hauptfenster::menuGerman_Click},
        {menuItalian, &frm_Hauptfenster::menuItalian_Click},
        {menuPortuguese, &frm_Hauptfenster::menuPortuguese_Click},
        {menuSpanish, &frm_Hauptfenster::menuSpanish_Click},
        {menuUngarisch, &frm_Hauptfenster::menuUngarisch_Click},
        {menuPolnisch, &frm_Hauptfenster::menuPolnisch_Click},
        {menuCzech, &frm_Hauptfenster::menuCzech_Click},
    };
    for (const auto& [item, handler] : languages) connect(item, &QAction::triggered, this, handler);
}

// --- acquisition::MainView ---

void frm_Hauptfenster::showProgress(int maximum) {
    // A negative maximum becomes 0. With the default minimum of 0 and a maximum of 0, QProgressBar
    // shows a busy indicator instead of a fill.
    ProgressBar_Hauptfenster->setMaximum(qMax(0, maximum));
    ProgressBar_Hauptfenster->setValue(0);
    ProgressBar_Hauptfenster->setVisible(true);
    ProgressBar_Hauptfenster->setEnabled(true);
}

void frm_Hauptfenster::setProgressValue(int value) {
    // QProgressBar ignores a value outside its range, so an overshoot is clamped to show as full.
    // With maximum 10, a value of 12 shows 10.
    ProgressBar_Hauptfenster->setValue(qMin(value, ProgressBar_Hauptfenster->maximum()));
}

void frm_Hauptfenster::hideProgress() {
    ProgressBar_Hauptfenster->setValue(0);
    ProgressBar_Hauptfenster->setVisible(false);
    ProgressBar_Hauptfenster->setEnabled(false);
}

void frm_Hauptfenster::setStatusText(const QString& text) {
    // A cleared panel shows event mode again while it is on.
    if (text.isEmpty() && eventMode_.isOn()) {
        try {
            StatusBar1->setPanelText(1, eventModeMarker());
            return;
        } catch (const std::exception&) {
        }
    }
    StatusBar1->setPanelText(1, text);
}

void frm_Hauptfenster::setCountLabel(acquisition::CountLabel label, const QString& text) {
    switch (label) {
        case acquisition::CountLabel::Ok:
            lblAnzOK->setText(text);
            break;
        case acquisition::CountLabel::Critical:
            lblAnzKritisch->setText(text);
            break;
        case acquisition::CountLabel::OutOfTolerance:
            lblAnzOOT->setText(text);
            break;
    }
}

void frm_Hauptfenster::setLamp(acquisition::Lamp lamp, const QColor& color) {
    // Any lamp other than Ok or Critical lands on Shape3.
    platform::Shape* shape = lamp == acquisition::Lamp::Ok         ? Shape1
                             : lamp == acquisition::Lamp::Critical ? Shape2
                                                                   : Shape3;
    shape->setFillColor(color);
    shape->update();
}

void frm_Hauptfenster::setProgramLabel(acquisition::ProgramLabel label, const QString& text) {
    switch (label) {
        case acquisition::ProgramLabel::FileName:
            lblTvxFileName->setText(text);
            break;
        case acquisition::ProgramLabel::ProgramName:
            lblProgName->setText(text);
            break;
        case acquisition::ProgramLabel::Revision:
            lblIndex->setText(text);
            break;
        case acquisition::ProgramLabel::DrawingNumber:
            lblZgNr->setText(text);
            break;
    }
}

void frm_Hauptfenster::setFileNameLabelLook(const QColor& color, bool centred) {
    // The palette is copied and only WindowText changed, so the label's other colour roles stay as
    // they were.
    QPalette palette = lblTvxFileName->palette();
    palette.setColor(QPalette::WindowText, color);
    lblTvxFileName->setPalette(palette);
    lblTvxFileName->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
}

void frm_Hauptfenster::setProgramCaptions(const QString& frame, const QStringList& fields) {
    Frame3->setTitle(frame);
    // At most four captions are set. With three fields, Label1[3] keeps its old text, and fields
    // past the fourth are ignored.
    for (int i = 0; i < 4 && i < fields.size(); ++i) Label1[i]->setText(fields.at(i));
}

void frm_Hauptfenster::setValueGridBackground(const QColor& color) {
    FlexGridMerkmalswerte->setBackColor(color);
    FlexGridMerkmalswerte->Refresh();
}

void frm_Hauptfenster::clearValueGridValues() {
    // Row 0 is the header row. Only column 1, the values, is blanked; the names in column 0 stay.
    for (int row = 1; row < FlexGridMerkmalswerte->Rows(); ++row)
        FlexGridMerkmalswerte->setTextMatrix(row, 1, QString());
}

void frm_Hauptfenster::clearHeaderGridValues() {
    for (int row = 1; row < FlexGridKopfdaten->Rows(); ++row)
        FlexGridKopfdaten->setTextMatrix(row, 1, QString());
}

// Excludes the header row, so valid rows run 1..count. Rows() == 5 gives 4.
int frm_Hauptfenster::headerGridRowCount() const { return FlexGridKopfdaten->Rows() - 1; }

QString frm_Hauptfenster::headerGridName(int row) const {
    return FlexGridKopfdaten->TextMatrix(row, 0);
}

void frm_Hauptfenster::setHeaderGridValue(int row, const QString& value) {
    FlexGridKopfdaten->setTextMatrix(row, 1, value);
    FlexGridKopfdaten->Refresh();
}

void frm_Hauptfenster::clearCommentList() {
    vlstComment->Clear();
    vlstComment->update();
}

void frm_Hauptfenster::clearCharacteristicList() {
    // QListWidget::clear moves the current row to -1 and emits currentRowChanged. The flag keeps
    // that emission from reaching the click handling.
    fillingList_ = true;
    lst_MM_ID->clear();
    fillingList_ = false;
    lst_MM_ID->update();
}

void frm_Hauptfenster::stopConnectionTimer() { TimerTvxConnect->stop(); }

void frm_Hauptfenster::enableToolbar() { Toolbar1->setEnabled(true); }

void frm_Hauptfenster::startQzvTimer() {
    // Event mode is told the run ended by a comment before the timer can fire.
    eventMode_.runEndedByComment();
    TimerQZVCommentDetected->start();
}

void frm_Hauptfenster::fillCharacteristicList() { WerteInListeEintragen(); }

void frm_Hauptfenster::toggleEventMode() {
    // The evaluation ends event mode; with event mode already off (a reading of its own)
    // there is nothing to end.
    if (eventMode_.isOn()) EventToggleOnline();
}

// --- the dispatch's and the writers' view of the window ---

int frm_Hauptfenster::listCount() const { return lst_MM_ID->count(); }

void frm_Hauptfenster::selectItems(const std::vector<bool>& items) {
    platform::selectRows(lst_MM_ID, items);
}

// Runs the same handling as the button that deletes the marks.
void frm_Hauptfenster::clearSelection() { cmdMarkDelete_Click(); }

int frm_Hauptfenster::headerGridRows() const { return FlexGridKopfdaten->Rows(); }

void frm_Hauptfenster::setHeaderGridRows(int rows) { FlexGridKopfdaten->setRows(rows); }

void frm_Hauptfenster::setHeaderGridText(int row, int column, const QString& text) {
    FlexGridKopfdaten->setTextMatrix(row, column, text);
}

QString frm_Hauptfenster::headerGridText(int row, int column) const {
    return FlexGridKopfdaten->TextMatrix(row, column);
}

void frm_Hauptfenster::endProgram(int exitStatus) { UnloadWithStatus(exitStatus); }

void frm_Hauptfenster::refresh() { update(); }

// Returns the form itself, for use as the parent of dialogs such as the folder browser.
QWidget* frm_Hauptfenster::window() { return this; }

int frm_Hauptfenster::selectedCount() const {
    const std::vector<bool> rows = platform::selectedRows(lst_MM_ID);
    // selectedRows yields one flag per row, so the count of true entries is the number of selected
    // rows.
    return static_cast<int>(std::count(rows.begin(), rows.end(), true));
}

std::vector<bool> frm_Hauptfenster::selectedItems() const {
    return platform::selectedRows(lst_MM_ID);
}

void frm_Hauptfenster::setCurrentItem(int item) {
    // Out-of-range rows, -1 included, are ignored without posting anything.
    if (item < 0 || item >= lst_MM_ID->count()) return;
    // A writer makes each line it writes current in turn: the grids show the last of them
    // when it has walked the list (showCurrentItem), and in any case before the window is
    // drawn again. A change of the current row runs the click handling as currentRowChanged
    // does; the same row again gets it directly. NoUpdate keeps the operator's selection.
    if (lst_MM_ID->currentRow() == item) {
        // Setting the same row again would not emit currentRowChanged, so the click is recorded to
        // run directly.
        pendingClick_ = PendingClick::Direct;
    } else {
        // The rollback sets fillingList_ to true and restores its earlier value at scope end, so
        // the signal handler skips this move and only the pending click runs.
        const QScopedValueRollback quiet(fillingList_, true);
        lst_MM_ID->setCurrentRow(item, QItemSelectionModel::NoUpdate);
        pendingClick_ = PendingClick::Guarded;
    }
    // std::exchange returns the old flag, so only the first call since the last posted run queues
    // one. A writer that makes rows 3, 4 and 5 current in one pass gets a single queued call,
    // which shows row 5.
    if (!std::exchange(pendingClickPosted_, true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag is cleared first, so a setCurrentItem made during showCurrentItem posts
                // a fresh call.
                pendingClickPosted_ = false;
                // From the event loop, any pending click runs guarded. A Direct left by the
                // same-row case is upgraded so that its exception is reported rather than
                // escaping.
                if (pendingClick_ != PendingClick::None) pendingClick_ = PendingClick::Guarded;
                showCurrentItem();
            },
            Qt::QueuedConnection);
}

void frm_Hauptfenster::showCurrentItem() {
    // The pending state is reset to None before the click runs, so a second call (queued after a
    // direct one, or the reverse) does nothing. Direct lets lst_MM_ID_Click's exceptions reach the
    // caller, while Guarded reports them.
    switch (std::exchange(pendingClick_, PendingClick::None)) {
        case PendingClick::None:
            return;
        case PendingClick::Direct:
            lst_MM_ID_Click();
            return;
        case PendingClick::Guarded:
            try {
                lst_MM_ID_Click();
            } catch (const std::exception& e) {
                core::ReportError(e, QStringLiteral("frm_Hauptfenster"),
                                  QStringLiteral("lst_MM_ID_Click"), 0);
            }
            return;
    }
}
