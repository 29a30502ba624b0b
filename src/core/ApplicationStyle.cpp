#include "core/ApplicationStyle.h"

#include <QPainter>
#include <QStyleOption>
#include <algorithm>

namespace core {

namespace {

// A frame's picture gives a span per row for each stretch of the row between children that
// paint themselves whole, so its strips are shorter than the lines' (a span per pixel).
constexpr int kFrameStrip = 24;
constexpr int kLineStrip = 64;

// Calls `draw` once per strip of `rect`, clipped to it: strips of rows down a tall element,
// of columns along a wide one.
template <typename Draw>
void inStrips(QPainter* painter, const QRect& rect, Qt::Orientation along, int stripSize,
              Draw draw) {
    const int length = along == Qt::Vertical ? rect.height() : rect.width();
    if (length <= stripSize) {
        draw();
        return;
    }
    for (int offset = 0; offset < length; offset += stripSize) {
        const int size = std::min(stripSize, length - offset);
        const QRect strip = along == Qt::Vertical
                                ? QRect(rect.left(), rect.top() + offset, rect.width(), size)
                                : QRect(rect.left() + offset, rect.top(), size, rect.height());
        painter->save();
        painter->setClipRect(strip, Qt::IntersectClip);
        draw();
        painter->restore();
    }
}

}  // namespace

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    const auto draw = [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); };
    // A group box's frame is a small picture stretched over the box.
    if (element == PE_FrameGroupBox && option && painter)
        inStrips(painter, option->rect, Qt::Vertical, kFrameStrip, draw);
    else
        draw();
}

void ApplicationStyle::drawControl(ControlElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    const auto draw = [&] { QProxyStyle::drawControl(element, option, painter, widget); };
    // Their lines run along them.
    if ((element == CE_ToolBar || element == CE_ProgressBarGroove) && option && painter)
        inStrips(painter, option->rect,
                 option->state & State_Horizontal ? Qt::Horizontal : Qt::Vertical, kLineStrip,
                 draw);
    else
        draw();
}

}  // namespace core
