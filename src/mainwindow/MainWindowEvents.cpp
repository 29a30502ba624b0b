// The run-time driver toward the host: the connection poll, the host's events, the
// one-shot end-of-run timers and event mode.

#include <QScopedValueRollback>
#include <QTimer>
#include <exception>
#include <iterator>
#include <utility>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/CommandReader.h"
#include "acquisition/Evaluation.h"
#include "acquisition/HostConnection.h"
#include "acquisition/ReaderSupport.h"
#include "automation/Errors.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/ExitStatus.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "mainwindow/OutputDispatch.h"
#include "mainwindow/RunState.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"

namespace {

const QString kModule = QStringLiteral("frm_Hauptfenster");
const QString kFrame = QStringLiteral(" ----- ");

constexpr automation::DispId AppActivePartProgram = 2;
constexpr automation::DispId AppEventSource = 27;
constexpr automation::DispId AppVersion = 31;
constexpr automation::DispId PpFullPath = 6;
constexpr automation::DispId ListCount = 3;

// A handler of a host event or a timer must not let an error escape into the event loop.
void logFailure(const std::exception& e, const QString& procedure) {
    core::ReportError(e, kModule, procedure, 0, core::ErrorBox::LogOnly);
}

// The host has ended (its process, or the bus): whatever it sent before is of no use.
bool hostHasGone(const std::exception& e) {
    const auto* com = dynamic_cast<const platform::ComError*>(&e);
    return com && (com->number() == automation::errc::Disconnected ||
                   com->number() == automation::errc::ServerUnavailable);
}

// What tells one failure of the poll from another.
QString failureKey(const std::exception& e, int line) {
    if (const auto* com = dynamic_cast<const platform::ComError*>(&e))
        return QStringLiteral("%1 %2 %3").arg(com->number()).arg(com->description()).arg(line);
    return QStringLiteral("%1 %2").arg(QString::fromLocal8Bit(e.what())).arg(line);
}

// The host would let an attach through again: its application object and a version that
// reads as a number. Asked without any report while an earlier attach failed; a host that
// is not running counts as answering (an attach then fails without a report).
bool hostAnswersQuietly() {
    try {
        automation::HostConnector& connector = acquisition::hostConnector();
        if (!connector.hostWindowExists()) return true;
        platform::toInt16(connector.createApplication().get(AppVersion).toText().left(4));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void frm_Hauptfenster::TimerTvxConnect_Timer() {
    // A tick that waits in a message box lets the timer fire again; that tick is skipped,
    // so one failure never stacks up boxes.
    if (pollRunning_) return;
    const QScopedValueRollback<bool> running(pollRunning_, true);
    int line = 10;
    try {
        using acquisition::TvxObjekte;
        bool attached = false;
        // After a failed attach the poll asks quietly until the host answers again, so the
        // failure is reported once and not on every tick.
        if (!attachFailing_ || hostAnswersQuietly()) {
            attachFailing_ = false;
            const bool running = acquisition::IsTvxRunning();
            attached = running && acquisition::TvxConnect();
            if (running && !attached && TimerTvxConnect->isActive()) attachFailing_ = true;
        }
        line = 20;
        if (attached) {
            const automation::Object partProg = TvxObjekte.TvxApp.getObject(AppActivePartProgram);
            if (partProg.isNothing()) {
                // Waiting for a part program: its opening arrives as an event.
                if (!TvxEvents) {
                    auto subscription = std::make_unique<automation::EventSubscription>(
                        TvxObjekte.TvxApp.getObject(AppEventSource));
                    connect(subscription.get(), &automation::EventSubscription::openPartProgram,
                            this, &frm_Hauptfenster::TvxEvents_OnOpenPartProgram);
                    TvxEvents = std::move(subscription);
                }
            } else {
                line = 30;
                TimerTvxConnect->stop();
                acquisition::GetTvxHeaderData();
            }
        }
        line = 40;
        if (TimerTvxConnect->isActive()) {
            Toolbar1->setEnabled(false);
            const int message = TvxObjekte.TvxApp.isNothing() ? 41 : 43;
            setFileNameLabelLook(QColor(255, 0, 0), true);
            lblTvxFileName->setText(
                kFrame + core::languageLine(core::LanguageStrings.MessageBoxen, message) + kFrame);
        } else {
            Toolbar1->setEnabled(true);
        }
        pollFailure_.clear();
    } catch (const std::exception& e) {
        // The poll goes on; the same failure is shown once until a tick succeeds.
        const QString key = failureKey(e, line);
        if (key != pollFailure_) {
            pollFailure_ = key;
            core::ReportError(e, kModule, QStringLiteral("TimerTvxConnect_Timer"), line);
        }
    }
}

frm_Hauptfenster::Busy::Busy(frm_Hauptfenster& window) : window_(window) { ++window_.busy_; }

frm_Hauptfenster::Busy::~Busy() {
    if (--window_.busy_ > 0 || window_.heldEvents_.empty() ||
        std::exchange(window_.releasePosted_, true))
        return;
    // Delivered from the event loop, as the host's events are, not inside the caller.
    QMetaObject::invokeMethod(
        &window_,
        [w = &window_] {
            w->releasePosted_ = false;
            w->releaseHeldEvents();
        },
        Qt::QueuedConnection);
}

bool frm_Hauptfenster::holdWhileBusy(HeldEvent event) {
    // Events the host sent while the reading or output was finishing reach the window before
    // the release of those held during it: they wait behind them, so the run sees its
    // commands and its end in the host's order.
    if (busy_ == 0 && heldEvents_.empty()) return false;
    heldEvents_.push_back(std::move(event));
    return true;
}

bool frm_Hauptfenster::deferWhileBusy(QTimer* timer) {
    if (busy_ == 0) return false;
    timer->start();
    return true;
}

void frm_Hauptfenster::releaseHeldEvents() {
    std::vector<HeldEvent> events = std::exchange(heldEvents_, {});
    for (size_t i = 0; i < events.size(); ++i) {
        // A handler may make the window busy again, or have held events that came during a
        // box of its own: the rest waits once more, in front of those, in order.
        if (busy_ > 0 || !heldEvents_.empty()) {
            heldEvents_.insert(heldEvents_.begin(), std::make_move_iterator(events.begin() + i),
                               std::make_move_iterator(events.end()));
            return;
        }
        HeldEvent& e = events[i];
        if (e.command.isNothing())
            TvxEvents_OnEndExecution(e.partProg, e.terminationType);
        else
            TvxEvents_OnObjectExecuted(e.partProg, e.command);
    }
}

void frm_Hauptfenster::TvxEvents_OnOpenPartProgram(const automation::Object&) {
    TimerPPIsOpen->start();
}

void frm_Hauptfenster::TimerPPIsOpen_Timer() {
    TimerPPIsOpen->stop();
    if (deferWhileBusy(TimerPPIsOpen)) return;
    TvxEvents.reset();
    Toolbar1->setEnabled(true);
    // Another part program: the event-mode run of the previous one ends here, without
    // an evaluation and without output. A run whose execution had already ended (its
    // aborted-run question may be waiting) is still evaluated and output as answered.
    if (eventMode_.isOn() && !eventMode_.runEnded()) {
        SwitchEventModeOff(false);
        // Nothing would end an unattended run any more.
        if (mainwindow::IsUnattendedRun())
            mainwindow::EndWithoutOutput(
                *this,
                QStringLiteral("another part program was opened in Talvex before the run ended"),
                QStringLiteral("TimerPPIsOpen_Timer"));
    }
}

bool frm_Hauptfenster::isCurrentPartProgram(const automation::Object& partProg) const {
    const QString path = partProg.get(PpFullPath).toText();
    // The whole path: programs that differ only in their extension are different programs.
    return !path.isEmpty() && path == acquisition::PartProgPath;
}

void frm_Hauptfenster::eventFailed(const std::exception& e, const QString& procedure) {
    // The events a gone host left queued would each ask it again and log the same failure,
    // every log line after its pause: a long execution kept the run from its end for
    // minutes. They are passed over; an unattended run then ends on its host watch.
    if (eventsHostGone_) return;
    logFailure(e, procedure);
    if (!hostHasGone(e)) return;
    eventsHostGone_ = true;
    heldEvents_.clear();
    eventMode_.stopListening();
}

void frm_Hauptfenster::TvxEvents_OnObjectExecuted(const automation::Object& partProg,
                                                  const automation::Object& cmmd) {
    if (eventsHostGone_) return;
    if (holdWhileBusy({partProg, cmmd, 0})) return;
    // A box the reader shows runs the event loop: the host's events that arrive meanwhile
    // wait until this command is read, and then come in their order.
    const Busy busy(*this);
    try {
        // A host that did not say in time whose command it executed (it hung for a while):
        // the command is taken as the run's and reported as not read, not passed over
        // without a word, which left a characteristic out of the output unnoticed.
        std::exception_ptr programUnknown;
        try {
            if (!isCurrentPartProgram(partProg)) return;
        } catch (const std::exception& e) {
            if (hostHasGone(e)) throw;
            programUnknown = std::current_exception();
        }
        // A run ended by a "QZV" comment takes none of the commands executed after it, whose
        // events arrived before the comment's timer ran: the state passes them over.
        switch (eventMode_.commandExecuted()) {
            case EventModeState::Command::Ignore:
                return;
            case EventModeState::Command::StartFreshRun:
                // The table held another reading, perhaps a K-field file's: the run's
                // values come from the host again, and so do the captions and the labels.
                if (acquisition::blnImportModus) {
                    acquisition::blnImportModus = false;
                    refreshProgramCaptions();
                    acquisition::GetTvxHeaderData();
                }
                startEventRun();
                break;
            case EventModeState::Command::Collect:
                break;
        }
        if (programUnknown) {
            try {
                std::rethrow_exception(programUnknown);
            } catch (const std::exception& e) {
                acquisition::NoteUnreadCommand(cmmd, e);
                throw;
            }
        }
        acquisition::TvxObjekte.TvxCmd = cmmd;
        ++acquisition::Zustand.BefehleGelesen;
        acquisition::ReadDimensions();
        lst_MM_ID->update();
    } catch (const std::exception& e) {
        eventFailed(e, QStringLiteral("TvxEvents_OnObjectExecuted"));
    }
}

void frm_Hauptfenster::TvxEvents_OnEndExecution(const automation::Object& partProg,
                                                int terminationType) {
    if (eventsHostGone_) return;
    if (holdWhileBusy({partProg, automation::Object(), terminationType})) return;
    try {
        try {
            if (!isCurrentPartProgram(partProg)) return;
        } catch (const std::exception& e) {
            if (hostHasGone(e)) throw;
            // A host that did not say in time whose execution ended: taken as the run's end,
            // so that the run does not wait for good for an end that has come. Before any
            // command of the run it is another program's end (the host executes one program
            // at a time), which would output an empty run.
            logFailure(e, QStringLiteral("TvxEvents_OnEndExecution"));
            if (!eventMode_.executionUnderway()) return;
        }
        // An execution that was cut short by another reading has nothing to evaluate. Nor has
        // one whose run a "QZV" comment ended: that run is evaluated and output on the
        // comment's timer, once, and how the host ended it asks nothing.
        if (!eventMode_.executionEnded()) return;
        mainwindow::blnLaufAbgebrochen = terminationType == 2;
        Timer_Schrottgraenze->start();
    } catch (const std::exception& e) {
        eventFailed(e, QStringLiteral("TvxEvents_OnEndExecution"));
    }
}

void frm_Hauptfenster::Timer_Schrottgraenze_Timer() {
    Timer_Schrottgraenze->stop();
    if (deferWhileBusy(Timer_Schrottgraenze)) return;
    // Switched off or given up for another reading since its end: nothing left to evaluate.
    if (!eventMode_.runEnded()) return;
    try {
        if (mainwindow::blnLaufAbgebrochen) {
            const QStringList& t = core::LanguageStrings.Version_2_0_2;
            const QString question =
                core::languageLine(t, 2) + QStringLiteral("\r\n") + core::languageLine(t, 3);
            if (platform::MessageBoxes::show(question,
                                             platform::mb::YesNo + platform::mb::Question) ==
                platform::MsgResult::No) {
                if (mainwindow::IsUnattendedRun())
                    core::LogUnattendedEnd(
                        QStringLiteral("the run was aborted in Talvex and is not to be output"),
                        kModule, QStringLiteral("Timer_Schrottgraenze_Timer"), 0);
                core::endProgramAtOnce(mainwindow::EndStatusWithoutOutput());
                return;
            }
        }
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("Timer_Schrottgraenze_Timer"), 0);
    }
    endRunAfterEvaluation();
}

void frm_Hauptfenster::TimerQZVCommentDetected_Timer() {
    TimerQZVCommentDetected->stop();
    if (deferWhileBusy(TimerQZVCommentDetected)) return;
    if (!eventMode_.runEnded()) return;
    eventMode_.stopListening();
    endRunAfterEvaluation();
}

void frm_Hauptfenster::endRunAfterEvaluation() {
    try {
        acquisition::fctEndProgram();
    } catch (const std::exception& e) {
        logFailure(e, QStringLiteral("fctEndProgram"));
    }
    // The evaluation switches event mode off itself; should it have stopped before that,
    // the run still ends here, in the output dispatch.
    if (eventMode_.isOn()) SwitchEventModeOff(true);
}

void frm_Hauptfenster::applyProgramCaptions() {
    if (!core::blnLanguageLoaded) return;
    const int first = acquisition::blnImportModus ? 81 : 30;
    const QStringList& t = core::LanguageStrings.frm_MainWindow;
    QStringList fields;
    for (int i = 1; i <= 4; ++i) fields << core::languageLine(t, first + i);
    setProgramCaptions(core::languageLine(t, first), fields);
}

void frm_Hauptfenster::refreshProgramCaptions() {
    // Captions only: switching event mode, its next run and the live sheet go on without them.
    try {
        applyProgramCaptions();
    } catch (const std::exception&) {
    }
}

QString frm_Hauptfenster::eventModeMarker() const {
    return core::languageLine(core::LanguageStrings.StatusBar, 13);
}

void frm_Hauptfenster::EventToggleOnline() {
    int line = 10;
    try {
        acquisition::blnImportModus = false;
        line = 20;
        refreshProgramCaptions();
        line = 30;
        // Switching off needs no host: a host that went away cannot keep a run from its end.
        if (eventMode_.isOn()) {
            SwitchEventModeOff(true);
            return;
        }
        line = 40;
        if (!acquisition::CheckTvxConnection(true) || !core::blnLanguageLoaded) return;
        line = 50;
        switchEventModeOn(line);
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("EventToggleOnline"), line);
    }
}

void frm_Hauptfenster::switchEventModeOn(int& line) {
    using acquisition::TvxObjekte;
    // Everything that can fail comes first, so that a failure leaves event mode off.
    line = 60;
    const QString marker = eventModeMarker();
    const bool minimise = platform::Val(core::MINIMIZE) != 0;
    line = 70;
    const int commands = TvxObjekte.TvxCommands.get(ListCount).toInt32();
    line = 80;
    auto subscription = std::make_unique<automation::EventSubscription>(
        TvxObjekte.TvxApp.getObject(AppEventSource));
    connect(subscription.get(), &automation::EventSubscription::openPartProgram, this,
            &frm_Hauptfenster::TvxEvents_OnOpenPartProgram);
    connect(subscription.get(), &automation::EventSubscription::objectExecuted, this,
            &frm_Hauptfenster::TvxEvents_OnObjectExecuted);
    connect(subscription.get(), &automation::EventSubscription::endExecution, this,
            &frm_Hauptfenster::TvxEvents_OnEndExecution);
    line = 90;
    if (minimise) setWindowState(windowState() | Qt::WindowMinimized);
    Toolbar1->Buttons(1)->setChecked(true);
    Toolbar1->Buttons(1)->setIcon(ImageList1.ListImages(3));
    eventMode_.switchOn(std::move(subscription));
    eventsHostGone_ = false;
    hostLost_ = false;
    StatusBar1->setPanelText(1, marker);
    startEventRun();
    acquisition::Zustand.AnzahlBefehle = commands;
    watchHostDuringEventRun();
}

void frm_Hauptfenster::startEventRun() {
    lst_MM_ID->clear();
    vlstComment->Clear();
    clearValueGridValues();
    setValueGridBackground(QColor(255, 255, 255));
    setLamp(acquisition::Lamp::Ok, acquisition::LampGreenOff);
    setLamp(acquisition::Lamp::Critical, acquisition::LampYellowOff);
    setLamp(acquisition::Lamp::OutOfTolerance, acquisition::LampRedOff);
    const int commands = acquisition::Zustand.AnzahlBefehle;
    acquisition::ResetReaderRunState(acquisition::PartProgPath);
    acquisition::Zustand.AnzahlBefehle = commands;
}

void frm_Hauptfenster::SwitchEventModeOff(bool runDispatch) {
    eventMode_.switchOff();
    hostLost_ = false;
    Toolbar1->Buttons(1)->setChecked(false);
    Toolbar1->Buttons(1)->setIcon(ImageList1.ListImages(1));
    QString marker;
    try {
        marker = core::languageLine(core::LanguageStrings.StatusBar, 14);
    } catch (const std::exception&) {
    }
    StatusBar1->setPanelText(1, marker);
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    if (runDispatch) StartoptionenAuswerten();
}

void frm_Hauptfenster::PrepareOtherReading() { eventMode_.tableReplaced(); }

void frm_Hauptfenster::watchHostDuringEventRun() {
    if (!hostWatch_) {
        hostWatch_ = new QTimer(this);
        hostWatch_->setInterval(500);
        connect(hostWatch_, &QTimer::timeout, this, &frm_Hauptfenster::hostWatchTick);
    }
    hostWatch_->start();
}

void frm_Hauptfenster::hostWatchTick() {
    if (!eventMode_.isOn() || unloading_) {
        hostWatch_->stop();
        return;
    }
    // The execution has ended (or a "QZV" comment ended the run): the evaluation and the
    // output need no host. A run given up before its evaluation waits for the next
    // execution, and the watch is needed again.
    if (eventMode_.runEnded()) return;
    if (hostLost_) {
        listenToHostAgain();
        return;
    }
    bool running = true;
    try {
        // The host event mode listens to: one restarted between two ticks is another host,
        // whose execution would never reach this run. A host whose going a handler met has
        // gone, whatever runs under its name now.
        const automation::EventSubscription* subscription = eventMode_.subscription();
        if (eventsHostGone_)
            running = false;
        else if (subscription)
            running = acquisition::hostConnector().hostOfStillRuns(subscription->source());
        else
            running = acquisition::IsTvxRunning();
    } catch (const std::exception&) {
        running = false;
    }
    if (running) return;
    if (!mainwindow::IsUnattendedRun()) {
        // The window's event mode waits for the operator, but no run of a gone host, nor of
        // one started again, would ever reach it while the window showed the host's program.
        // It says that Talvex is not connected, and listens to Talvex again once it is back.
        hostLost_ = true;
        acquisition::TvxDisconnect();
        acquisition::blnTvxVerbunden = false;
        acquisition::GetTvxHeaderData();
        return;
    }
    hostWatch_->stop();
    SwitchEventModeOff(false);
    mainwindow::EndWithoutOutput(*this, QStringLiteral("Talvex ended before the run was complete"),
                                 QStringLiteral("EventToggleOnline"));
}

void frm_Hauptfenster::listenToHostAgain() {
    // Asked quietly: a host that is coming up must not raise a box every half second.
    if (!acquisition::IsTvxRunning() || !hostAnswersQuietly() ||
        !acquisition::CheckTvxConnection(false))
        return;
    SwitchEventModeOff(false);
    int line = 50;
    try {
        switchEventModeOn(line);
    } catch (const std::exception& e) {
        core::ReportError(e, kModule, QStringLiteral("EventToggleOnline"), line);
    }
}
