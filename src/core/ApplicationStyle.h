#pragma once

#include <QProxyStyle>

namespace core {

// The application's style: the platform's own, with a few large elements drawn in strips.
//
// Qt's raster engine hands a single fill of more than about 96 spans (the rows of a stretched
// picture, the pixels of a long one-pixel line) to a pool of helper threads. At the main
// window's first paint its toolbar, group-box frames and progress bar did so about 110 times:
// eight threads started and some 250 thread switches, a sixth of the processor time of the
// start. Each strip is clipped and small enough to stay on the painting thread; the pixels are
// the same.
//
// The frame of a group box is a picture with a centre of one translucent colour, stretched over
// the whole box: blending it was a tenth of the start's instructions. Where the picture allows,
// each line of its sides and its centre are filled as single colours; only its corners are drawn
// as pictures.
//
// The menu bar and the toolbar ask for the picture of their overflow button when they are made.
// Reading it from its file first loads every image-format plug-in to ask whether it reads it:
// four libraries at each start, for a button that shows only in a window too narrow for its
// menus. That picture is read when the button is first drawn.
class ApplicationStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Reads the group-box frame's picture now rather than at the first paint. Reading it asks
    // every image-format plug-in's file whether it reads the format: a few hundred
    // microseconds that the start-up spends while it waits for the font configuration.
    static void readPicturesAhead();

  private:
    bool drawGroupBoxFrame(const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const;
};

}  // namespace core
