// The application's style draws what the platform's style draws, pixel for pixel; a group box's
// frame within one level of each colour, since the platform blends its stretched picture with
// rounding of its own.

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTableWidget>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "core/ApplicationStyle.h"

namespace {

struct Case {
    const char* name;
    int tolerance;                   // levels any colour channel of a pixel may differ by
    std::function<QWidget*()> make;  // the widget whose own drawing is compared
    std::function<QWidget*(QWidget*)> top = [](QWidget* w) { return w; };
};

int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            largest = std::max(
                {largest, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                 std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
    }
    return largest;
}

QImage render(QWidget* top, QWidget* styled, QStyle* style, QImage::Format format) {
    styled->setStyle(style);
    QImage image(top->size(), format);
    image.fill(Qt::magenta);
    top->render(&image);
    return image;
}

TEST(ApplicationStyle, DrawsTheSamePixelsAsThePlatformStyle) {
    const Case cases[] = {
        {"group box with children side by side", 1,
         [] {
             auto* box = new QGroupBox(QStringLiteral("Programmdaten"));
             auto* grid = new QGridLayout(box);
             for (int row = 0; row < 8; ++row) {
                 grid->addWidget(new QLabel(QStringLiteral("Name %1").arg(row)), row, 0);
                 grid->addWidget(new QLineEdit(QStringLiteral("Wert")), row, 1);
                 grid->addWidget(new QTableWidget(1, 1), row, 2);
             }
             box->resize(589, 517);
             return box;
         }},
        {"group box without a title, taller than a band of rows", 1,
         [] {
             auto* box = new QGroupBox;
             box->resize(250, 301);
             return box;
         }},
        {"checkable group box, inside a window", 1,
         [] {
             auto* window = new QWidget;
             auto* box = new QGroupBox(QStringLiteral("Ausgabe"), window);
             box->setCheckable(true);
             box->setGeometry(7, 11, 300, 129);
             window->resize(320, 150);
             return box;
         },
         [](QWidget* box) { return box->window(); }},
        {"group box, as small as its rim", 1,
         [] {
             auto* box = new QGroupBox;
             box->resize(13, 16);
             return box;
         }},
        {"group box, short", 1,
         [] {
             auto* box = new QGroupBox(QStringLiteral("Kopf"));
             box->resize(393, 23);
             return box;
         }},
        {"horizontal progress bar", 0,
         [] {
             auto* bar = new QProgressBar;
             bar->setValue(37);
             bar->resize(491, 22);
             return bar;
         }},
        {"vertical progress bar", 0,
         [] {
             auto* bar = new QProgressBar;
             bar->setOrientation(Qt::Vertical);
             bar->setValue(61);
             bar->resize(22, 300);
             return bar;
         }},
        {"main window toolbar", 0,
         [] {
             auto* window = new QMainWindow;
             auto* bar = window->addToolBar(QStringLiteral("Toolbar1"));
             bar->addAction(QStringLiteral("A"));
             window->setCentralWidget(new QLabel(QStringLiteral("x")));
             window->resize(1000, 300);
             return bar;
         },
         [](QWidget* bar) { return bar->window(); }},
        {"vertical toolbar", 0,
         [] {
             auto* window = new QMainWindow;
             auto* bar = new QToolBar(QStringLiteral("Toolbar2"));
             window->addToolBar(Qt::LeftToolBarArea, bar);
             bar->addAction(QStringLiteral("B"));
             window->resize(400, 700);
             return bar;
         },
         [](QWidget* bar) { return bar->window(); }},
    };
    for (const Case& c : cases) {
        QWidget* styled = c.make();
        std::unique_ptr<QWidget> top(c.top(styled));
        top->ensurePolished();
        if (QLayout* layout = top->layout()) layout->activate();
        std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        std::unique_ptr<QStyle> ours(
            new core::ApplicationStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        // Translucent and opaque targets take different blending paths.
        for (const QImage::Format format :
             {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            const QImage expected = render(top.get(), styled, plain.get(), format);
            const QImage actual = render(top.get(), styled, ours.get(), format);
            EXPECT_LE(largestDifference(actual, expected), c.tolerance)
                << c.name << ", format " << format;
        }
        styled->setStyle(nullptr);
    }
}

// The overflow buttons' pictures are read when first drawn, and are the platform style's own, for
// either direction, even once the widget that asked for them is gone.
TEST(ApplicationStyle, OverflowButtonPicturesAreThePlatformStyles) {
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    core::ApplicationStyle ours(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QStyleOption option;
            option.direction = direction;
            auto* owner = new QWidget;
            const QIcon icon = ours.standardIcon(which, &option, owner);
            const QIcon expected = plain->standardIcon(which, &option, owner);
            delete owner;
            EXPECT_FALSE(icon.isNull());
            EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
            for (const int size : {16, 32}) {
                const QImage actual = icon.pixmap(size).toImage();
                EXPECT_FALSE(actual.isNull());
                EXPECT_EQ(actual, expected.pixmap(size).toImage())
                    << which << " " << direction << " " << size;
            }
        }
    // Every other picture is the platform style's at once.
    EXPECT_EQ(ours.standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage(),
              plain->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage());
}

}  // namespace
