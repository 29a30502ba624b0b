#include "core/ApplicationStyle.h"

#include <QGroupBox>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <algorithm>
#include <functional>
#include <optional>

namespace core {

namespace {

// A frame's picture gives a span per row for each stretch of the row between children that
// paint themselves whole, so its strips are shorter than the lines' (a span per pixel).
constexpr int kFrameStrip = 24;
constexpr int kLineStrip = 64;

// An icon made by `make` when it is first drawn or measured.
class DeferredIcon : public QIconEngine {
  public:
    explicit DeferredIcon(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Asked when the icon is set; the overflow button's picture is never missing.
    bool isNull() override { return made_ ? made_->isNull() : false; }
    QString key() const override { return QStringLiteral("DeferredIcon"); }
    QIconEngine* clone() const override {
        auto* copy = new DeferredIcon(make_);
        copy->made_ = made_;
        return copy;
    }

  private:
    const QIcon& icon() {
        if (!made_) made_ = make_();
        return *made_;
    }

    std::function<QIcon()> make_;
    std::optional<QIcon> made_;
};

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

// The platform style's group-box frame: a picture with corners of six pixels, whose sides are
// the same all along and whose inside, from a few pixels in, is one colour. Each line of a side
// and the inside are then single colours, which fill far faster than a stretched picture
// blends. Empty (not usable) when the picture is not so.
struct GroupBoxPicture {
    static constexpr int kCorner = 6;
    QImage image;
    int inset = 0;  // where the one colour of the inside begins
    QColor inside;
    QList<QColor> top, bottom, left, right;  // the lines of each side, outermost first
};

QColor colourOf(QRgb premultiplied, bool* exact) {
    const QColor colour = QColor::fromRgba(qUnpremultiply(premultiplied));
    if (qPremultiply(colour.rgba()) != premultiplied) *exact = false;
    return colour;
}

GroupBoxPicture readGroupBoxPicture() {
    constexpr int c = GroupBoxPicture::kCorner;
    // Read as what it is: a reader left to find out asks every image-format plug-in first.
    QImageReader reader(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"), "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.width() <= 2 * c || image.height() <= 2 * c) return {};
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    const auto at = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    };
    // Sides: every line the same along its length; the middle: the colour at the corner's end.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool alongTopOrBottom = x >= c && x < w - c;
            const bool alongLeftOrRight = y >= c && y < h - c;
            if (alongTopOrBottom && at(x, y) != at(c, y)) return {};
            if (alongLeftOrRight && at(x, y) != at(x, c)) return {};
        }
    GroupBoxPicture picture;
    const QRgb inside = at(c, c);
    int inset = c;
    while (inset > 0 && at(inset - 1, c) == inside && at(w - inset, c) == inside &&
           at(c, inset - 1) == inside && at(c, h - inset) == inside)
        --inset;
    // The corners must hold the inside's colour from the inset on, as the fills cover that.
    for (int y = inset; y < h - inset; ++y)
        for (int x = inset; x < w - inset; ++x)
            if (at(x, y) != inside) return {};
    bool exact = true;
    picture.inside = colourOf(inside, &exact);
    for (int i = 0; i < inset; ++i) {
        picture.top.append(colourOf(at(c, i), &exact));
        picture.bottom.append(colourOf(at(c, h - 1 - i), &exact));
        picture.left.append(colourOf(at(i, c), &exact));
        picture.right.append(colourOf(at(w - 1 - i, c), &exact));
    }
    if (!exact) return {};
    picture.image = image;
    picture.inset = inset;
    return picture;
}

const GroupBoxPicture& groupBoxPicture() {
    static const GroupBoxPicture picture = readGroupBoxPicture();
    return picture;
}

// Fills `rect` with `colour` in bands of rows, so that no fill is handed to helper threads
// (see inStrips); a transparent colour leaves the pixels as they are.
void fillInBands(QPainter* painter, const QRect& rect, const QColor& colour) {
    constexpr int kBand = 32;
    if (colour.alpha() == 0) return;
    for (int y = rect.top(); y <= rect.bottom(); y += kBand)
        painter->fillRect(
            QRect(rect.left(), y, rect.width(), std::min(kBand, rect.bottom() + 1 - y)), colour);
}

}  // namespace

void ApplicationStyle::readPicturesAhead() { groupBoxPicture(); }

// Draws what the platform style draws for a group box's frame, its picture stretched over the
// frame, as fills of single colours. False where that would not give the same pixels.
bool ApplicationStyle::drawGroupBoxFrame(const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget) const {
    const QStyle* platform = baseStyle();
    if (!option || !painter ||
        platform->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return false;
    if (painter->device()->devicePixelRatio() != 1 ||
        painter->transform().type() > QTransform::TxTranslate || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const GroupBoxPicture& picture = groupBoxPicture();
    if (picture.image.isNull()) return false;

    // The frame starts below the title, or just below the top of an untitled box.
    constexpr int kTitleGap = 3;
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    const int top = box && !box->isCheckable() && box->title().isEmpty()
                        ? kTitleGap
                        : std::max(platform->pixelMetric(PM_ExclusiveIndicatorHeight),
                                   option->fontMetrics.height()) +
                              kTitleGap;
    const QRect frame = option->rect.adjusted(0, top, 0, 0);
    // A frame smaller than the picture shrinks it, smoothing its lines into each other.
    const QImage& image = picture.image;
    if (frame.width() <= image.width() || frame.height() <= image.height()) return false;

    constexpr int c = GroupBoxPicture::kCorner;
    const int k = picture.inset;
    const int w = image.width();
    const int h = image.height();
    const QRect inner = frame.adjusted(c, c, -c, -c);  // between the corners
    painter->drawImage(frame.topLeft(), image, QRect(0, 0, c, c));
    painter->drawImage(QPoint(inner.right() + 1, frame.top()), image, QRect(w - c, 0, c, c));
    painter->drawImage(QPoint(frame.left(), inner.bottom() + 1), image, QRect(0, h - c, c, c));
    painter->drawImage(inner.bottomRight() + QPoint(1, 1), image, QRect(w - c, h - c, c, c));
    for (int i = 0; i < k; ++i) {
        fillInBands(painter, QRect(inner.left(), frame.top() + i, inner.width(), 1),
                    picture.top[i]);
        fillInBands(painter, QRect(inner.left(), frame.bottom() - i, inner.width(), 1),
                    picture.bottom[i]);
        fillInBands(painter, QRect(frame.left() + i, inner.top(), 1, inner.height()),
                    picture.left[i]);
        fillInBands(painter, QRect(frame.right() - i, inner.top(), 1, inner.height()),
                    picture.right[i]);
    }
    // The inside: between the sides' lines, less the corners, which hold it already.
    fillInBands(painter,
                QRect(frame.left() + k, inner.top(), frame.width() - 2 * k, inner.height()),
                picture.inside);
    fillInBands(painter, QRect(inner.left(), frame.top() + k, inner.width(), c - k),
                picture.inside);
    fillInBands(painter, QRect(inner.left(), inner.bottom() + 1, inner.width(), c - k),
                picture.inside);
    return true;
}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                     QPainter* painter, const QWidget* widget) const {
    const auto draw = [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); };
    // A group box's frame is a small picture stretched over the box.
    if (element == PE_FrameGroupBox && drawGroupBoxFrame(option, painter, widget)) return;
    if (element == PE_FrameGroupBox && option && painter)
        inStrips(painter, option->rect, Qt::Vertical, kFrameStrip, draw);
    else
        draw();
}

QIcon ApplicationStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                     const QWidget* widget) const {
    if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(which, option, widget);
    // What the picture depends on is kept; the style and the widget may be gone by then.
    const std::optional<QStyleOption> kept =
        option ? std::optional<QStyleOption>(*option) : std::nullopt;
    QPointer<const ApplicationStyle> style(this);
    QPointer<QWidget> owner(const_cast<QWidget*>(widget));
    return QIcon(new DeferredIcon([style, which, kept, owner] {
        return style
                   ? style->QProxyStyle::standardIcon(which, kept ? &*kept : nullptr, owner.data())
                   : QIcon();
    }));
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
