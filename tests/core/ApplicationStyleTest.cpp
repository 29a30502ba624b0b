// The application's style draws what the platform's style draws, pixel for pixel.

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <QTableWidget>
#include <QToolBar>
#include <functional>
#include <memory>

#include "core/ApplicationStyle.h"

namespace {

struct Case {
    const char* name;
    std::function<QWidget*()> make;  // the widget whose own drawing is compared
    std::function<QWidget*(QWidget*)> top = [](QWidget* w) { return w; };
};

QImage render(QWidget* top, QWidget* styled, QStyle* style) {
    styled->setStyle(style);
    QImage image(top->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    top->render(&image);
    return image;
}

TEST(ApplicationStyle, DrawsTheSamePixelsAsThePlatformStyle) {
    const Case cases[] = {
        {"group box with children side by side",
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
        {"group box, short",
         [] {
             auto* box = new QGroupBox(QStringLiteral("Kopf"));
             box->resize(393, 23);
             return box;
         }},
        {"horizontal progress bar",
         [] {
             auto* bar = new QProgressBar;
             bar->setValue(37);
             bar->resize(491, 22);
             return bar;
         }},
        {"vertical progress bar",
         [] {
             auto* bar = new QProgressBar;
             bar->setOrientation(Qt::Vertical);
             bar->setValue(61);
             bar->resize(22, 300);
             return bar;
         }},
        {"main window toolbar",
         [] {
             auto* window = new QMainWindow;
             auto* bar = window->addToolBar(QStringLiteral("Toolbar1"));
             bar->addAction(QStringLiteral("A"));
             window->setCentralWidget(new QLabel(QStringLiteral("x")));
             window->resize(1000, 300);
             return bar;
         },
         [](QWidget* bar) { return bar->window(); }},
        {"vertical toolbar",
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
        const QImage expected = render(top.get(), styled, plain.get());
        const QImage actual = render(top.get(), styled, ours.get());
        styled->setStyle(nullptr);
        EXPECT_TRUE(actual == expected) << c.name;
    }
}

}  // namespace
