#pragma once

// What the scrap-limit windows share: their language texts, twips geometry and cell
// colours.

#include <QColor>
#include <QString>

class QWidget;

namespace platform {
class FlexGrid;
}

namespace scraplimits {

// Line `line` of the scrap-limit language section, or the built-in text when the section
// lacks the line (no language file loaded, or an older one).
QString scrapText(int line, const QString& builtIn);

// The heading row of a scrap-limit grid: its eight column names from the language lines
// firstLine to firstLine + 7, or the built-in ones.
void SetScrapGridHeadings(platform::FlexGrid* grid, int firstLine);

// Places a child widget, all values in twips.
void placeTwips(QWidget* widget, int left, int top, int width, int height);
int twipsLeft(const QWidget* widget);
int twipsTop(const QWidget* widget);
int twipsWidth(const QWidget* widget);
int twipsHeight(const QWidget* widget);

// Twips a control needs to show its text whole (a button's or a check box's caption with
// the style's margins, a label's text, a frame's title), at least `designed`.
int fitTwips(const QWidget* control, int designed);

// The background colour of a button or a grid cell.
void setButtonColour(QWidget* button, const QColor& colour);
void setCellColour(platform::FlexGrid* grid, int row, int column, const QColor& colour);
// One grid row in twips, as the fitting of a grid to its rows uses it.
int rowHeightTwips(const platform::FlexGrid* grid);

}  // namespace scraplimits
