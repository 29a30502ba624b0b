#include "core/WindowOnTop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

namespace core {

void WindowOnTop(QWidget* window, bool onTop) {
    if (!window) return;
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    // Changing a window flag hides the window; show it again where it was.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->setGeometry(geometry);
    if (visible) window->show();
}

// A position taken under another arrangement of screens (a monitor since removed, a larger
// desktop) or typed by hand would put the window where nobody can see or reach it: such a
// window goes to the top left of the primary screen instead. A window partly off an edge
// stays where it was put.
QPoint ReachablePosition(QPoint position, QSize size) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return position;
    const QRect frame(position, size);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = frame.intersected(screen->availableGeometry());
        if (seen.width() >= qMin(100, size.width()) && seen.height() >= qMin(30, size.height()))
            return position;
    }
    return primary->availableGeometry().topLeft();
}

bool IsFormLoaded(const QString& windowName) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString wanted = windowName.toLower();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isWindow() || qobject_cast<QMenu*>(w)) continue;
        if (w->objectName().toLower() == wanted) return true;
    }
    return false;
}

}  // namespace core
