#pragma once

#include <QMainWindow>
#include <QSize>
#include <array>
#include <exception>
#include <memory>
#include <vector>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/MainView.h"
#include "automation/Events.h"
#include "mainwindow/EventMode.h"
#include "mainwindow/OutputDispatch.h"
#include "platform/CommonDialog.h"
#include "platform/Controls.h"
#include "platform/FlexGrid.h"
#include "resultfiles/OutputView.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QFrame;

// The operator's main window. It exists once (instance()). Every control, menu item,
// toolbar button and timer is a public member under its design name, and each widget,
// action and timer carries that name as its object name, so code and tests reach them
// directly or with findChild. The constructor leaves every control in its design state:
// German design captions, empty list, grids and comment list, dark lamps, timers off,
// progress bar at 0, the header-data menu item, the import menu and toolbar button 10
// hidden. Nothing runs until Form_Load: the load wires the handlers.
//
// Menus: the top-level menus are QMenu members; each item is a QAction (a submenu's
// item is its menuAction()). Separators are QActions too, so they can be hidden.
// Toolbar1 addresses its ten buttons by index: Toolbar1->Buttons(i), i = 1..10;
// button 1 is checkable (shown pressed in event mode); buttons 4, 8 and 9 carry no
// command; button 10 shows only with the K-field import option. The pictures are in ImageList1
// (ImageList1.ListImages(1) = button 1 off, 3 = button 1 pressed) and ImageList2 (the same set).
// Label1 is an array of four labels, Label1[0] .. Label1[3] (object names "Label1_0"
// .. "Label1_3").
//
// At run time the window is the program's driver: Form_Load is the start-up, the timers
// and the host's events run event mode, and the window is the view through which the
// acquisition shows its progress, counts and lamps (acquisition::MainView).
class frm_Hauptfenster : public QMainWindow,
                         public acquisition::MainView,
                         public mainwindow::DispatchView,
                         public resultfiles::OutputView {
    Q_OBJECT
  public:
    explicit frm_Hauptfenster(QWidget* parent = nullptr);
    ~frm_Hauptfenster() override;

    // The single instance, created on first use.
    static frm_Hauptfenster* instance();
    // True while the single instance exists.
    static bool exists();

    // --- start-up and exit ---
    // The start-up: settings store, language, settings, texts, header data, placement,
    // command line and start option. Run once, before the window is first shown.
    void Form_Load();
    // Store mode, language, window position and always-on-top from app.ini, or from the
    // registry (and app.ini written) when app.ini is missing or empty.
    void CheckIni();
    // Reads all settings and prepares the window (texts, Excel, header-data grid).
    void CheckSomeSettings();
    // Places the window at the stored position and sets always-on-top.
    void MainPos();
    // A maximised window returns to the size recorded at the end of the load.
    void Form_Resize();
    // The Exit menu item: releases the references, writes all settings, ends at once.
    void Menue_Beenden_Click();
    // Closing the window: removes the wheel hooks, releases the references, unloads every
    // other window and ends the program without writing settings. The Exit menu item and a
    // close by the operator end an unattended run that has not dispatched its outputs yet
    // with kExitWithoutOutput (and a Debug.log line), not as a run that is done.
    void Form_Unload();
    void UnloadAllForms();
    // Closes the main window, which ends the program with this exit status.
    void UnloadWithStatus(int exitStatus);
    // Height and width recorded at the end of the load, in twips.
    QSize recordedSizeTwips() const { return recordedSize_; }
    // <data folder>/app.ini
    const QString& appIniPath() const { return appIniPath_; }

    // --- host events, connection timer, event mode ---
    void TimerTvxConnect_Timer();
    void TvxEvents_OnOpenPartProgram(const automation::Object& partProg);
    void TimerPPIsOpen_Timer();
    void TvxEvents_OnObjectExecuted(const automation::Object& partProg,
                                    const automation::Object& cmmd);
    void TvxEvents_OnEndExecution(const automation::Object& partProg, int terminationType);
    void Timer_Schrottgraenze_Timer();
    void TimerQZVCommentDetected_Timer();
    // Switches event mode on (attached to the host) or off (then the output dispatch runs).
    void EventToggleOnline();
    // Switches event mode off without asking the host; with runDispatch the output
    // dispatch follows, as after every run.
    void SwitchEventModeOff(bool runDispatch);
    // A read on demand or an import is about to replace the characteristic table; an
    // event-mode run collected so far is given up (event mode stays on).
    void PrepareOtherReading();
    // Event mode as it is, whatever the status bar shows.
    const EventModeState& eventMode() const { return eventMode_; }

    // --- reading on demand ---
    // False when the read stopped before the output dispatch (no host or part program, a
    // failed read); the reason has been shown.
    bool Werte_lesen();

    // --- characteristic list, value grid, comments ---
    void WerteInListeEintragen();
    void lst_MM_ID_Click();
    void KommentareAnzeigen(int recordIndex);
    // Sets and returns the list's horizontal extent in pixels.
    int SetListHorizontalExtent(QListWidget* list);
    void FlexGridMerkmalswerte_DblClick();
    void AddScroll();
    void RemoveScroll();
    void lst_MM_ID_MouseMove();
    void FlexGridKopfdaten_MouseMove();
    void FlexGridMerkmalswerte_MouseMove();

    // --- marking buttons ---
    void cmdMarkAll_Click();
    void cmdMarkDelete_Click();
    void cmdMarkAT_Click();
    void cmdMarkOK_Click();
    void cmdMarkKritisch_Click();
    void cmdMarkMarked_Click();

    // --- texts and language ---
    void SetLanguageTexts();
    void SetLanguage(const QString& name);
    void menuEnglish_Click();
    void menuFrench_Click();
    void menuGerman_Click();
    void menuItalian_Click();
    void menuPortuguese_Click();
    void menuSpanish_Click();
    void menuUngarisch_Click();
    void menuPolnisch_Click();
    void menuCzech_Click();

    // --- toolbar, menus, start options and output dispatch (Toolbar.cpp, Dispatch.cpp,
    // StartOptions.cpp) ---
    void Toolbar1_ButtonClick(int index);
    // Toolbar button 3 after a successful attach: the live sheet takes over, the main window
    // hides until the sheet is stopped.
    void ShowOnlineSheet();
    // Toolbar button 6: the Excel-form dialog, then the report writer.
    void ExcelReportFromToolbar();
    void menuAusgabedatei_Click();
    void menuASCII_Click();
    void menuKopfdaten_Click();
    void menuFormular_Click();
    void Menue_Window_Pos_Click();
    void Menue_SchrottgrenzenEinrichten_Click();
    void Menue_BatchFile_Click();
    // The K-field import with its file dialog (also toolbar button 10).
    void Menue_Stavra_Click();
    void menuManual_Click();
    void Menue_Info_Click();
    // F1 (key code 112) opens the manual and is consumed (set to 0); other keys pass.
    void Form_KeyDown(qint16& keyCode, int shift);
    // The writers the dispatch, the Excel-form button and start option Q run; nullptr goes
    // back to the default ones. Not owned.
    void setOutputWriters(mainwindow::OutputWriters* writers) { outputWriters_.use(writers); }
    void StartoptionenAuswerten();
    // The start option of argument 1, carried out at the end of the load.
    void StartoptionBeimStart();

    // --- acquisition::MainView ---
    void showProgress(int maximum) override;
    void setProgressValue(int value) override;
    void hideProgress() override;
    void setStatusText(const QString& text) override;
    void setCountLabel(acquisition::CountLabel label, const QString& text) override;
    void setLamp(acquisition::Lamp lamp, const QColor& color) override;
    void setProgramLabel(acquisition::ProgramLabel label, const QString& text) override;
    void setFileNameLabelLook(const QColor& color, bool centred) override;
    void setProgramCaptions(const QString& frame, const QStringList& fields) override;
    void setValueGridBackground(const QColor& color) override;
    void clearValueGridValues() override;
    void clearHeaderGridValues() override;
    int headerGridRowCount() const override;
    QString headerGridName(int row) const override;
    void setHeaderGridValue(int row, const QString& value) override;
    void clearCommentList() override;
    void clearCharacteristicList() override;
    void stopConnectionTimer() override;
    void enableToolbar() override;
    void startQzvTimer() override;
    void fillCharacteristicList() override;
    void toggleEventMode() override;

    // --- mainwindow::DispatchView and resultfiles::OutputView (setStatusText above serves
    // both, so the event-mode marker survives the writers' status texts) ---
    int listCount() const override;
    void selectItems(const std::vector<bool>& items) override;
    void clearSelection() override;
    int headerGridRows() const override;
    void setHeaderGridRows(int rows) override;
    void setHeaderGridText(int row, int column, const QString& text) override;
    void endProgram(int exitStatus) override;
    void refresh() override;
    QWidget* window() override;
    int selectedCount() const override;
    std::vector<bool> selectedItems() const override;
    void setCurrentItem(int item) override;
    void showCurrentItem() override;
    QString headerGridText(int row, int column) const override;

    // The output dispatch that ends every run, with the writers it calls.
    mainwindow::OutputDispatch& outputDispatch() { return dispatch_; }

    // --- result display ---
    QGroupBox* Frame2 = nullptr;  // "Merkmalsliste"
    QListWidget* lst_MM_ID = nullptr;
    QPushButton* cmdMarkAll = nullptr;
    QPushButton* cmdMarkOK = nullptr;
    QPushButton* cmdMarkAT = nullptr;
    QPushButton* cmdMarkKritisch = nullptr;
    QPushButton* cmdMarkDelete = nullptr;
    QPushButton* cmdMarkMarked = nullptr;
    QGroupBox* frameMerkmaswerte = nullptr;  // "Merkmalswerte"
    platform::FlexGrid* FlexGridMerkmalswerte = nullptr;
    QGroupBox* Frame4 = nullptr;  // "Kopfdaten"
    platform::FlexGrid* FlexGridKopfdaten = nullptr;
    QGroupBox* frameKommentar = nullptr;  // "Kommentar"
    platform::VListBox* vlstComment = nullptr;
    QGroupBox* Frame5 = nullptr;  // "Teile Info"
    QLabel* lblAnzOOT = nullptr;
    QLabel* lblAnzKritisch = nullptr;
    QLabel* lblAnzOK = nullptr;
    QLabel* Label2 = nullptr;           // "Merkmale außer Toleranz"
    QLabel* Label3 = nullptr;           // "Merkmale über Eingriffsgrenze"
    QLabel* Label4 = nullptr;           // "Merkmale innerhalb Toleranz"
    platform::Shape* Shape1 = nullptr;  // lamp: OK (green)
    platform::Shape* Shape2 = nullptr;  // lamp: critical (yellow)
    platform::Shape* Shape3 = nullptr;  // lamp: out of tolerance (red)

    // --- part-program display ---
    QGroupBox* Frame3 = nullptr;  // "Talvex Programmdaten"
    QLabel* lblTvxFileName = nullptr;
    QLabel* lblProgName = nullptr;
    QLabel* lblIndex = nullptr;
    QLabel* lblZgNr = nullptr;
    std::array<QLabel*, 4> Label1{};

    // --- frame of the window ---
    platform::Toolbar* Toolbar1 = nullptr;
    platform::ImageList ImageList1;
    platform::ImageList ImageList2;
    QProgressBar* ProgressBar_Hauptfenster = nullptr;
    platform::StatusBarPanels* StatusBar1 = nullptr;
    platform::CommonDialog CommonDialog1;
    QTimer* TimerTvxConnect = nullptr;          // 100 ms, off
    QTimer* TimerPPIsOpen = nullptr;            // 100 ms, off
    QTimer* Timer_Schrottgraenze = nullptr;     // 100 ms, off
    QTimer* TimerQZVCommentDetected = nullptr;  // 10 ms, off
    // Subscription to the host's application events that the connection poll makes while
    // the host runs without a part program: only the opening of a part program is taken
    // from it. Event mode keeps a subscription of its own (eventMode()).
    std::unique_ptr<automation::EventSubscription> TvxEvents;
    QFrame* Frame1 = nullptr;           // decoration
    platform::Shape* Shape4 = nullptr;  // decoration
    QFrame* Line1 = nullptr;            // decoration

    // --- menus ---
    QMenu* Menue_Datei = nullptr;
    QMenu* menuLanguage = nullptr;
    QAction* menuGerman = nullptr;
    QAction* menuEnglish = nullptr;
    QAction* menuFrench = nullptr;
    QAction* menuItalian = nullptr;
    QAction* menuSpanish = nullptr;
    QAction* menuPortuguese = nullptr;
    QAction* menuCzech = nullptr;
    QAction* menuPolnisch = nullptr;
    QAction* menuUngarisch = nullptr;
    QAction* menuTrennlinieA = nullptr;
    QAction* Menue_Beenden = nullptr;

    QMenu* Menue_Einstellungen = nullptr;
    QAction* menuAusgabedatei = nullptr;
    QAction* menuASCII = nullptr;
    QAction* menuTrennlinie1 = nullptr;
    QAction* menuKopfdaten = nullptr;
    QAction* menuTrennlinie2 = nullptr;
    QAction* menuFormular = nullptr;
    QAction* menuTrennlinie3 = nullptr;
    QAction* Menue_Window_Pos = nullptr;
    QAction* menuTrennlinie4 = nullptr;
    QAction* Menue_SchrottgrenzenEinrichten = nullptr;

    QMenu* Menue_Aktionen = nullptr;
    QAction* Menue_BatchFile = nullptr;
    QMenu* Menue_Import = nullptr;
    QAction* Menue_Stavra = nullptr;

    QMenu* Menue_Hilfe = nullptr;
    QAction* menuManual = nullptr;
    QAction* Trennlinie_1_Help = nullptr;
    QAction* Menue_Info = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Pictures;
    void buildMenus();
    void buildToolbar(const Pictures& pictures);
    void buildCentralArea(const Pictures& pictures);
    void wireEvents();

    void checkpoint(int number) const;
    void StartoptionQ();
    // Opens a window of another subsystem; false (and a status text) when it is not there.
    bool openNeighbour(const std::function<bool(std::function<void()>)>& opener,
                       const QString& windowName, std::function<void()> onClosed = {});
    void keyPressEvent(QKeyEvent* event) override;
    void obtainExcel();
    void loadHeaderDataNames();
    void recordSize();
    // The exit status when the operator ends the program (closing the window, Exit).
    int statusOfOperatorEnd(const QString& procedure);
    void switchEventModeOn(int& line);
    // An event-mode run waits for the host's execution; should the host (or the bus under
    // it) end first, no event would ever reach the run, nor any run of a host started again.
    // A timer of its own (not one of the design's) asks every half second whether the host
    // still runs; when it does not, an unattended run (start option O) ends without output,
    // and the window's event mode shows that Talvex is not connected until a host is back,
    // whose events it then listens to.
    void watchHostDuringEventRun();
    void listenToHostAgain();
    void hostWatchTick();
    void startEventRun();
    bool isCurrentPartProgram(const automation::Object& partProg) const;
    // A host event's handler failed: logged; when the host has gone, its further events are
    // passed over until event mode is switched on again.
    void eventFailed(const std::exception& e, const QString& procedure);
    void endRunAfterEvaluation();
    void showValueRow(int recordIndex, bool afterClick, const QString& lineText);
    void selectByStatus(bool (*condition)(const acquisition::Merkmal&));
    void applyProgramCaptions();
    // The same outside the language texts: a line the language file lacks keeps the captions.
    void refreshProgramCaptions();
    QString eventModeMarker() const;
    void tickMenu(const QString& current);

    // The window's own reading or output: a message box or a file dialog of it lets the
    // event loop run, and with it the host's events and the end-of-run timers. They wait
    // until the reading or output is over, so that no run replaces the table, the list or
    // the selection under it; the held events then follow in their order.
    class Busy {
      public:
        explicit Busy(frm_Hauptfenster& window);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        frm_Hauptfenster& window_;
    };
    struct HeldEvent {
        automation::Object partProg;
        automation::Object command;  // none: the end of the execution
        int terminationType = 0;
    };
    // True when the event was held for later.
    bool holdWhileBusy(HeldEvent event);
    // True when the timer was started again to fire once the window is no longer busy.
    bool deferWhileBusy(QTimer* timer);
    void releaseHeldEvents();
    int busy_ = 0;
    std::vector<HeldEvent> heldEvents_;
    bool eventsHostGone_ = false;
    bool releasePosted_ = false;

    EventModeState eventMode_;
    mainwindow::OutputWriterSlot outputWriters_;
    mainwindow::OutputDispatch dispatch_{*this, outputWriters_};
    QString appIniPath_;
    QSize recordedSize_;  // twips; (0, 0) until recorded
    bool loaded_ = false;
    bool unloading_ = false;
    bool endRequested_ = false;  // the program itself closes the window (UnloadWithStatus)
    int exitStatus_ = 0;
    bool fillingList_ = false;
    // The click handling a writer's setCurrentItem left to showCurrentItem: as a change of
    // the current row runs it (guarded) or as the same row again (directly).
    enum class PendingClick { None, Guarded, Direct };
    PendingClick pendingClick_ = PendingClick::None;
    bool pendingClickPosted_ = false;
    int listHorizontalExtent_ = 0;
    // The part program whose values the list shows (none for a K-field file's), and the step
    // back to it before a command on the list's lines (an output, the double click).
    automation::Object listPartProg_;
    void returnToListPartProgram();
    // The connection poll's last failure, reported once until a tick succeeds.
    QString pollFailure_;
    bool attachFailing_ = false;
    bool pollRunning_ = false;
    QTimer* hostWatch_ = nullptr;
    // The host event mode listened to has gone (interactive event mode only).
    bool hostLost_ = false;
};
