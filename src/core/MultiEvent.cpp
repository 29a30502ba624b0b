#include "core/MultiEvent.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>

namespace core {

QString eventKindName(qint32 kind) {
    switch (kind) {
        case evClick:
            return QStringLiteral("Click");
        case evChange:
            return QStringLiteral("Change");
        case evGotFocus:
            return QStringLiteral("GotFocus");
        case evLostFocus:
            return QStringLiteral("LostFocus");
        case evDblClick:
            return QStringLiteral("DblClick");
        default:
            return QString();
    }
}

namespace {

// The control is exactly of this kind; a control derived from it is another kind.
template <typename T>
T* exactly(QWidget* control) {
    return control->metaObject() == &T::staticMetaObject ? static_cast<T*>(control) : nullptr;
}

// Focus that comes and goes with the whole window is no focus change of the control.
bool isControlFocusChange(const QEvent* event) {
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool isLeftRelease(const QEvent* event, const QWidget* control) {
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton &&
           control->rect().contains(mouse->position().toPoint());
}

}  // namespace

// --- clsConHandler ---

clsConHandler::clsConHandler() = default;

clsConHandler::~clsConHandler() { Terminate(); }

void clsConHandler::Init(QWidget* refCon, clsMultiEvent* Parent) {
    parent_ = Parent;
    bound_ = false;
    if (!refCon) return;
    // Controls of a group share one name; they are not bound.
    if (refCon->property("Index").isValid()) return;
    if (auto* t = exactly<QLineEdit>(refCon)) {
        control_ = t;
        connections_ << connect(t, &QLineEdit::textChanged, this, &clsConHandler::cTextbox_Change);
    } else if (auto* l = exactly<QListWidget>(refCon)) {
        control_ = l;
        connections_ << connect(l, &QListWidget::currentRowChanged, this,
                                &clsConHandler::cListBox_Click);
    } else if (auto* lb = exactly<QLabel>(refCon)) {
        control_ = lb;
    } else if (auto* c = exactly<QPushButton>(refCon)) {
        control_ = c;
        connections_ << connect(c, &QPushButton::clicked, this, &clsConHandler::cCommand_Click);
    } else if (auto* cb = exactly<QCheckBox>(refCon)) {
        control_ = cb;
        connections_ << connect(cb, &QCheckBox::stateChanged, this,
                                &clsConHandler::cCheckBox_Click);
    } else if (auto* o = exactly<QRadioButton>(refCon)) {
        control_ = o;
        connections_ << connect(o, &QRadioButton::toggled, this, [this](bool chosen) {
            if (chosen) cOptionButton_Click();
        });
    } else {
        return;
    }
    refCon->installEventFilter(this);
    bound_ = true;
}

void clsConHandler::Terminate() {
    for (const QMetaObject::Connection& c : connections_) disconnect(c);
    connections_.clear();
    if (QWidget* control = control_.data()) control->removeEventFilter(this);
    control_ = nullptr;
    parent_ = nullptr;
}

bool clsConHandler::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_.data()) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonDblClick) releaseEndsDoubleClick_ = true;
    if (cTextbox()) {
        switch (type) {
            case QEvent::MouseButtonRelease:
                if (releaseEndsDoubleClick_)
                    releaseEndsDoubleClick_ = false;
                else if (isLeftRelease(event, cTextbox()))
                    cTextbox_Click();
                break;
            case QEvent::MouseButtonDblClick:
                cTextbox_DblClick();
                break;
            case QEvent::FocusIn:
                if (isControlFocusChange(event)) cTextbox_GotFocus();
                break;
            case QEvent::FocusOut:
                if (isControlFocusChange(event)) cTextbox_LostFocus();
                break;
            default:
                break;
        }
    } else if (cLabel()) {
        if (type == QEvent::MouseButtonRelease) {
            if (releaseEndsDoubleClick_)
                releaseEndsDoubleClick_ = false;
            else if (isLeftRelease(event, cLabel()))
                cLabel_Click();
        } else if (type == QEvent::MouseButtonDblClick) {
            cLabel_DblClick();
        }
    } else if (type == QEvent::FocusIn && isControlFocusChange(event)) {
        if (cCheckBox())
            cCheckBox_GotFocus();
        else if (cCommand())
            cCommand_GotFocus();
        else if (cOptionButton())
            cOptionButton_GotFocus();
        else if (cListBox())
            cListBox_GotFocus();
    }
    return false;
}

// Each handler hands its control to the multiplexer; the multiplexer may drop this
// handler while it raises, so nothing of the handler is touched afterwards.
void clsConHandler::cCheckBox_Click() {
    if (parent_) parent_->RaiseClick(cCheckBox());
}
void clsConHandler::cCheckBox_GotFocus() {
    if (parent_) parent_->RaiseGotFocus(cCheckBox());
}
void clsConHandler::cCommand_Click() {
    if (parent_) parent_->RaiseClick(cCommand());
}
void clsConHandler::cCommand_GotFocus() {
    if (parent_) parent_->RaiseGotFocus(cCommand());
}
void clsConHandler::cOptionButton_Click() {
    if (parent_) parent_->RaiseClick(cOptionButton());
}
void clsConHandler::cOptionButton_GotFocus() {
    if (parent_) parent_->RaiseGotFocus(cOptionButton());
}
void clsConHandler::cTextbox_Change() {
    if (parent_) parent_->RaiseChange(cTextbox());
}
void clsConHandler::cTextbox_Click() {
    if (parent_) parent_->RaiseClick(cTextbox());
}
void clsConHandler::cTextbox_DblClick() {
    if (parent_) parent_->RaiseDblClick(cTextbox());
}
void clsConHandler::cTextbox_GotFocus() {
    if (parent_) parent_->RaiseGotFocus(cTextbox());
}
void clsConHandler::cTextbox_LostFocus() {
    if (parent_) parent_->RaiseLostFocus(cTextbox());
}
void clsConHandler::cListBox_Click() {
    if (parent_) parent_->RaiseClick(cListBox());
}
void clsConHandler::cListBox_GotFocus() {
    if (parent_) parent_->RaiseGotFocus(cListBox());
}
void clsConHandler::cLabel_Click() {
    if (parent_) parent_->RaiseClick(cLabel());
}
void clsConHandler::cLabel_DblClick() {
    if (parent_) parent_->RaiseDblClick(cLabel());
}

// --- clsMultiEvent ---

namespace {

// Controls that are made of controls of their own (a combo box's text box, a list's
// scroll bars ...): their parts are no controls of the window.
bool isComposite(const QWidget* w) {
    if (qobject_cast<const QAbstractScrollArea*>(w))
        return !w->inherits("QScrollArea");  // a scroll area only holds the window's controls
    return w->inherits("QComboBox") || w->inherits("QAbstractSpinBox") ||
           w->inherits("QLineEdit") || w->inherits("QAbstractButton") || w->inherits("QLabel");
}

void collectControls(const QWidget* container, QList<QWidget*>& controls) {
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        controls << w;
        if (!isComposite(w)) collectControls(w, controls);
    }
}

}  // namespace

clsMultiEvent::clsMultiEvent(QObject* parent) : QObject(parent) {}

clsMultiEvent::~clsMultiEvent() { Terminate(); }

void clsMultiEvent::Terminate() {
    for (auto& h : Handlers) {
        h->Terminate();
        // A handler may be the one whose event is being raised right now.
        h.release()->deleteLater();
    }
    Handlers.clear();
}

void clsMultiEvent::Filter(qint32 OnlyRiseTheseEvents) { mask_ = OnlyRiseTheseEvents; }

void clsMultiEvent::Add(QWidget* refCon) {
    auto handler = std::make_unique<clsConHandler>();
    handler->Init(refCon, this);
    if (!handler->InitOK()) {
        handler->Terminate();
        return;
    }
    Handlers.push_back(std::move(handler));
}

void clsMultiEvent::AddMulti(const QList<QWidget*>& refControls) {
    Terminate();
    for (QWidget* control : refControls) {
        auto handler = std::make_unique<clsConHandler>();
        handler->Init(control, this);
        Handlers.push_back(std::move(handler));
    }
}

void clsMultiEvent::AddFormComplete(QWidget* refForm) {
    Terminate();
    if (!refForm) return;
    QList<QWidget*> controls;
    collectControls(refForm, controls);
    for (QWidget* control : controls) Add(control);
}

void clsMultiEvent::raise(QWidget* control, qint32 kind) {
    if (!(mask_ & kind) || !control) return;
    emit UniEvent(control->objectName(), control, eventKindName(kind), kind);
}

void clsMultiEvent::RaiseClick(QWidget* control) { raise(control, evClick); }
void clsMultiEvent::RaiseDblClick(QWidget* control) { raise(control, evDblClick); }
void clsMultiEvent::RaiseChange(QWidget* control) { raise(control, evChange); }
void clsMultiEvent::RaiseGotFocus(QWidget* control) { raise(control, evGotFocus); }
void clsMultiEvent::RaiseLostFocus(QWidget* control) { raise(control, evLostFocus); }

}  // namespace core
