// The anchor of the start-up bench: a bare Qt Widgets main window of the main window's size
// (1000 x 800 pixels), shown and ended the way mensarix ends with MENSARIX_QUIT_WHEN_IDLE
// (once painted and idle).

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "core/QuitWhenIdle.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.installEventFilter(new core::QuitWhenIdle(&app));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setCentralWidget(new QLabel(QStringLiteral("Bare window")));
    window.resize(1000, 800);
    window.show();
    return QApplication::exec();
}
