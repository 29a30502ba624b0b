#pragma once

// For start-up measurements (MENSARIX_QUIT_WHEN_IDLE): ends the event loop with status 0
// once a main window has been painted and the event loop has nothing more to do. Header only
// and Qt only, so that the start-up bench's bare window ends by the very same rule without
// linking any of the program.

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

namespace core {

class QuitWhenIdle : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!armed_ && event->type() == QEvent::Paint) {
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && qobject_cast<const QMainWindow*>(widget->window())) {
                armed_ = true;
                // A zero timer runs once the events queued so far are done.
                QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); });
            }
        }
        return false;
    }

  private:
    bool armed_ = false;
};

}  // namespace core
