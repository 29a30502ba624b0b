/*
 * Helpers the scrap-limit windows share: language texts with built-in fallbacks, widget geometry
 * converted between twips and pixels, the width a control needs for its text, and button and
 * grid-cell colours. The functions keep no state of their own; each call works only on its
 * arguments and the loaded language section.
 */
#include "scraplimits/ScrapLimitWindows.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTableWidgetItem>
#include <QWidget>

#include "core/Globals.h"
#include "core/Language.h"
#include "platform/FlexGrid.h"
#include "platform/Twips.h"

namespace scraplimits {

QString scrapText(int line, const QString& builtIn) {
    const QStringList& section = core::LanguageStrings.CheckingScrapLimit;
    if (line >= 0 && line < section.size()) return section.at(line);
    return builtIn;
}

void SetScrapGridHeadings(platform::FlexGrid* grid, int firstLine) {
    static const char* const builtIn[] = {"Merkmal",
                                          "Richtung",
                                          "Sollwert",
                                          "Obere Toleranz",
                                          "Untere Toleranz",
                                          "Messwert",
                                          "Obere Schrottgrenze",
                                          "Untere Schrottgrenze"};
    for (int c = 0; c < 8; ++c)
        grid->setTextMatrix(0, c, scrapText(firstLine + c, QString::fromUtf8(builtIn[c])));
}

void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(platform::twipsToPixels(left), platform::twipsToPixels(top),
                        platform::twipsToPixels(width), platform::twipsToPixels(height));
}

// These read the pixel geometry back as twips, so a value placed in twips can come back shifted by
// the rounding to whole pixels.
int twipsLeft(const QWidget* widget) { return platform::pixelsToTwips(widget->x()); }
int twipsTop(const QWidget* widget) { return platform::pixelsToTwips(widget->y()); }
int twipsWidth(const QWidget* widget) { return platform::pixelsToTwips(widget->width()); }
int twipsHeight(const QWidget* widget) { return platform::pixelsToTwips(widget->height()); }

int fitTwips(const QWidget* control, int designed) {
    int pixels = 0;
    const QFontMetrics fm(control->font());
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        // The text with the style's margins, without the smallest width of every button.
        QStyleOptionButton option;
        option.initFrom(button);
        // The auto-default feature is passed as the button has it, because the style may size
        // auto-default buttons differently.
        option.features = button->autoDefault() ? QStyleOptionButton::AutoDefaultButton
                                                : QStyleOptionButton::None;
        const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
        pixels =
            button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button).width();
    } else if (const auto* box = qobject_cast<const QGroupBox*>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.textAlignment = box->alignment();
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        // Right edge plus one plus the left offset is the title's width with the same margin on
        // both sides, e.g. left 8 and right 57 give 66; a frame without a title needs no width for
        // it.
        pixels = box->title().isEmpty() ? 0 : title.right() + 1 + title.left();
    } else {
        // Labels, check boxes and other controls use their own size hint.
        pixels = control->sizeHint().width();
    }
    // One pixel more than the text: twips round to whole pixels.
    return qMax(designed, platform::pixelsToTwips(pixels + 1));
}

void setButtonColour(QWidget* button, const QColor& colour) {
    // An invalid colour leaves the button's look as it was.
    if (!colour.isValid()) return;
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

void setCellColour(platform::FlexGrid* grid, int row, int column, const QColor& colour) {
    if (!colour.isValid()) return;
    // A cell that has no item yet is left uncoloured.
    if (QTableWidgetItem* item = grid->item(row, column)) item->setBackground(colour);
}

int rowHeightTwips(const platform::FlexGrid* grid) {
    // Uses the header's default section size, so a row resized on its own is not reflected.
    return platform::pixelsToTwips(grid->verticalHeader()->defaultSectionSize());
}

}  // namespace scraplimits
