#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "automation/Events.h"
#include "automation/Object.h"
#include "livesheet/LiveSheetRows.h"
#include "spreadsheet/Spreadsheet.h"

class QPushButton;

namespace livesheet {

// The live-sheet window: while it is loaded it owns a spreadsheet instance of its own with
// a new workbook, and its own subscription to the host's application events; every
// executed (or added) command appends its rows to the sheet. Stop, pause and resume are
// its two buttons. It exists once: ShowOnline() loads it, Stop unloads it and runs the
// callback that brings the main window back.
//
// The workbook is left open for the operator in the spreadsheet's window. A copy of it is
// kept as a file in the data folder's "LiveSheet" folder, so the rows written are not lost
// when the program ends. A save rewrites the whole workbook, so it does not follow every
// event: it comes when the event loop is free again, at most once per SaveGap, and always
// at Stop, when the host goes and when the program ends.
class frm_Online : public QWidget {
    Q_OBJECT
  public:
    // Loads the window (its load starts the live sheet) and shows it; `onStopped` runs
    // when the sheet is stopped. True: the window is open (also when its load reported
    // an error, as the operator still has to stop it).
    static bool ShowOnline(std::function<void()> onStopped);
    // The loaded window, or nullptr.
    static frm_Online* instance();
    static bool isLoaded();

    // The row writer; it keeps the sheet, the row counter and the features of the last
    // name row from one load to the next.
    static LiveSheetRows& rows();
    // The spreadsheet instance of the last load, also after Stop (it stays open for the
    // operator); Nothing before the first load.
    static spreadsheet::Application lastApplication();
    // The file that keeps a copy of the workbook of the last load; empty when none could
    // be saved.
    static QString lastSheetFile();
    // The shortest time between two saves of the copy while events arrive.
    static inline std::chrono::milliseconds SaveGap{3000};

    QPushButton* cmdStopOnline = nullptr;
    QPushButton* cmdPause = nullptr;

    // The state of the window (each load sets it again).
    spreadsheet::Application xlAppOnline;  // Nothing after Stop
    spreadsheet::Workbook xlBookOnline;
    std::unique_ptr<automation::EventSubscription> AppEvents;  // none while paused
    QString strPartProgOnline;      // PartProgName at the load: names the sheet's copy
    QString strPartProgPathOnline;  // PartProgPath at the load: the sheet's own program

    // Running: drops the subscription and shows the paused caption. Paused: subscribes
    // again and shows the running caption.
    void cmdPause_Click();
    // Stop: leaves the workbook open, unloads the window and brings the main window back.
    void cmdStopOnline_Click();

    // The host's events.
    void AppEvents_OnObjectExecuted(const automation::Object& partProgram,
                                    const automation::Object& command);
    void AppEvents_OnAddObject(const automation::Object& partProgram,
                               const automation::Object& command);
    void AppEvents_OnEndExecution(const automation::Object& partProgram, int terminationType);

    // Looks whether the host still runs; when it has gone, says so, keeps the rows written
    // and stops the sheet. Runs every second while the window is loaded.
    void checkHost();

    // A failed save of the sheet's copy: a full disk is told to the operator, anything
    // else written to Debug.log; either only once per sheet.
    void reportSaveFailure(const std::exception& e);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    frm_Online();
    ~frm_Online() override;
    void fitButtons();
    void Form_Load();
    void subscribe();
    void dropSubscription();
    // False when the copy could not be saved (the failure is reported).
    bool saveSheetCopy();
    // Rows were written: the copy is saved once the event loop is free and SaveGap has
    // passed since the last save.
    void saveSoon();
    void saveIfUnsaved();
    void setUnsaved(bool unsaved);
    void unload();
    static QString text(int line);

    std::function<void()> onStopped_;
    QTimer hostWatch_;
    QTimer saveTimer_;
    QElapsedTimer lastSave_;
    bool unsaved_ = false;
    bool unloading_ = false;
    bool hostLostShown_ = false;
    bool saveFailureLogged_ = false;
    static QPointer<frm_Online> loaded_;
};

}  // namespace livesheet
