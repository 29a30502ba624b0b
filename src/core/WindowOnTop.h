#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

namespace core {

// Makes the window stay on top of all other windows, or not, keeping its size and place.
void WindowOnTop(QWidget* window, bool onTop);

// Where a window of this size placed at `position` can be seen: the position itself when
// some screen shows a good part of the window, else the top left of the primary screen.
QPoint ReachablePosition(QPoint position, QSize size);

// True when one of the program's windows (top-level widgets, menus excluded) has this
// object name, letter case ignored. Windows set their object name to their form name,
// e.g. "frm_Hauptfenster".
bool IsFormLoaded(const QString& windowName);

}  // namespace core
