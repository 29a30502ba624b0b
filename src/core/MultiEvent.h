#pragma once

// The control-event multiplexer: a window that treats the clicks, changes and focus
// changes of many controls alike binds them to one clsMultiEvent and handles its single
// signal UniEvent, which names the control (its object name at that moment), passes the
// control, and names and numbers the kind of event.
//
// Supported controls and the events they pass on:
//   text box (QLineEdit)        Change, Click, DblClick, GotFocus, LostFocus
//   list box (QListWidget)      Click (the current line changed), GotFocus
//   label (QLabel)              Click, DblClick
//   command button (QPushButton) Click, GotFocus
//   check box (QCheckBox)       Click (its state changed), GotFocus
//   option button (QRadioButton) Click (it was chosen), GotFocus
// Any other control stays unbound, and so does a member of a control group (a control
// that carries the dynamic property "Index").

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <memory>
#include <vector>

namespace core {

// The kinds of event: each number is also the kind's bit in the filter mask.
enum EventKind : qint32 {
    evClick = 1,
    evChange = 2,
    evGotFocus = 4,
    evLostFocus = 8,
    evDblClick = 16,
};
inline constexpr qint32 kAllEventKinds = 31;

// "Click", "Change", "GotFocus", "LostFocus", "DblClick"; "" for another number.
QString eventKindName(qint32 kind);

class clsMultiEvent;

// One bound control: receives that control's own events and passes them to its
// multiplexer. At most one of the six control members is set.
class clsConHandler : public QObject {
    Q_OBJECT
  public:
    clsConHandler();
    ~clsConHandler() override;

    // Binds the control when its kind is supported and it is no member of a control
    // group; the multiplexer is not owned.
    void Init(QWidget* refCon, clsMultiEvent* Parent);
    // The control was bound.
    bool InitOK() const { return bound_; }
    // Releases the bound control and the multiplexer; nothing is passed on afterwards.
    void Terminate();

    // The bound control as its kind; nullptr when it is of another kind, gone, or being
    // destroyed.
    QLineEdit* cTextbox() const { return as<QLineEdit>(); }
    QListWidget* cListBox() const { return as<QListWidget>(); }
    QLabel* cLabel() const { return as<QLabel>(); }
    QPushButton* cCommand() const { return as<QPushButton>(); }
    QCheckBox* cCheckBox() const { return as<QCheckBox>(); }
    QRadioButton* cOptionButton() const { return as<QRadioButton>(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void cCheckBox_Click();
    void cCheckBox_GotFocus();
    void cCommand_Click();
    void cCommand_GotFocus();
    void cOptionButton_Click();
    void cOptionButton_GotFocus();
    void cTextbox_Change();
    void cTextbox_Click();
    void cTextbox_DblClick();
    void cTextbox_GotFocus();
    void cTextbox_LostFocus();
    void cListBox_Click();
    void cListBox_GotFocus();
    void cLabel_Click();
    void cLabel_DblClick();

    // A control being destroyed has already left its kind (its class's destructor has run)
    // while it still gets events: comparing the class first keeps every cast valid, and
    // such a control raises nothing.
    template <typename T>
    T* as() const {
        QWidget* w = control_.data();
        return w && w->metaObject() == &T::staticMetaObject ? static_cast<T*>(w) : nullptr;
    }

    QPointer<QWidget> control_;  // the bound control, of one of the six kinds
    QPointer<clsMultiEvent> parent_;
    QList<QMetaObject::Connection> connections_;
    bool bound_ = false;
    // The release that ends a double click is no click of its own.
    bool releaseEndsDoubleClick_ = false;
};

// The multiplexer a window holds. It owns one handler per bound control, in the order
// of binding, and raises UniEvent for the kinds of event whose bit is set in its filter
// mask (all five after construction).
class clsMultiEvent : public QObject {
    Q_OBJECT
  public:
    explicit clsMultiEvent(QObject* parent = nullptr);
    ~clsMultiEvent() override;

    // Unbinds every control and empties the list; the multiplexer can be used again.
    void Terminate();
    // Raise only the kinds whose bit is set in the mask (a sum of EventKind values).
    void Filter(qint32 OnlyRiseTheseEvents);
    qint32 filterMask() const { return mask_; }
    // Binds the control when its kind is supported; otherwise changes nothing.
    void Add(QWidget* refCon);
    // Replaces the handlers by one for each control of the list, in its order; a control
    // that cannot be bound keeps an unbound handler that never raises anything.
    void AddMulti(const QList<QWidget*>& refControls);
    // Replaces the handlers by handlers for every supported control of the window, in
    // the window's own order (controls inside frames and group boxes included).
    void AddFormComplete(QWidget* refForm);

    // The handlers (position i of the list is element i - 1).
    int handlerCount() const { return static_cast<int>(Handlers.size()); }
    clsConHandler* handler(int index) const { return Handlers.at(index).get(); }

    // Called by the handlers only: raise UniEvent for the control when the kind passes
    // the filter.
    void RaiseClick(QWidget* control);
    void RaiseDblClick(QWidget* control);
    void RaiseChange(QWidget* control);
    void RaiseGotFocus(QWidget* control);
    void RaiseLostFocus(QWidget* control);

  signals:
    // Raised synchronously inside the control's own event.
    void UniEvent(const QString& sourceName, QWidget* sourceObj, const QString& EventName,
                  qint32 EventNr);

  private:
    void raise(QWidget* control, qint32 kind);

    std::vector<std::unique_ptr<clsConHandler>> Handlers;
    qint32 mask_ = kAllEventKinds;
};

}  // namespace core
