// The anchor of the start-up bench: a bare Qt Widgets main window of the main window's size
// (1000 x 800 pixels), shown and ended the way mensarix ends with MENSARIX_QUIT_WHEN_IDLE
// (once painted and idle).

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

class QuitWhenIdle : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!armed_ && event->type() == QEvent::Paint) {
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && qobject_cast<const QMainWindow*>(widget->window())) {
                armed_ = true;
                QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); });
            }
        }
        return false;
    }

  private:
    bool armed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.installEventFilter(new QuitWhenIdle(&app));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setCentralWidget(new QLabel(QStringLiteral("Bare window")));
    window.resize(1000, 800);
    window.show();
    return QApplication::exec();
}
