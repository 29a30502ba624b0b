#pragma once

// Small toolkit controls the windows are built from: filled shapes, a status bar of
// panels, a list of comment lines, a toolbar of buttons addressed by index, image lists.

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>
#include <vector>

class QAbstractItemView;

namespace platform {

// Selection of the rows of a list or table view in one step each way, so that a long
// list costs time in proportion to its rows: a row-by-row selection through the items
// re-reads the whole selection at every row, which grows with the square of the list.
//
// Adds the rows whose entry is true to the view's selection (the others keep their
// state), as one selection of contiguous ranges; the view is told once. Entries beyond the
// view's rows are ignored.
void selectRows(QAbstractItemView* view, const std::vector<bool>& rows);
// Every row's selected state (one entry per row), read once from the selection's ranges.
std::vector<bool> selectedRows(const QAbstractItemView* view);

// A filled rectangle or oval, e.g. a status lamp.
class Shape : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { Rectangle, Square, Oval, Circle, RoundedRectangle };
    explicit Shape(Kind kind = Kind::Rectangle, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    QColor FillColor() const { return fill_; }
    void setFillColor(const QColor& color);
    QColor BorderColor() const { return border_; }
    void setBorderColor(const QColor& color);
    QSize sizeHint() const override { return {24, 24}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Kind kind_;
    QColor fill_{Qt::white};
    QColor border_{Qt::black};
};

// A status bar made of panels addressed from 1; panel 1 stretches.
class StatusBarPanels : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusBarPanels(int panels = 1, QWidget* parent = nullptr);
    int panelCount() const { return static_cast<int>(panels_.size()); }
    // Panel `index` (from 1), or nullptr.
    QLabel* panel(int index) const;
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);

  private:
    QList<QLabel*> panels_;
};

// A list of text lines that is only emptied and appended to.
class VListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit VListBox(QWidget* parent = nullptr);
    void Clear() { clear(); }
    void AddItem(const QString& text) { addItem(text); }
    QStringList lines() const;
};

// Pictures addressed from 1.
class ImageList {
  public:
    void add(const QIcon& icon) { icons_.append(icon); }
    int count() const { return static_cast<int>(icons_.size()); }
    // Picture `index` (from 1), or a null icon.
    QIcon ListImages(int index) const {
        return index >= 1 && index <= count() ? icons_[index - 1] : QIcon();
    }

  private:
    QList<QIcon> icons_;
};

// A toolbar of buttons addressed by their index from 1. A button may be hidden,
// disabled, checkable (shown pressed) and carry a tooltip and a picture.
class Toolbar : public QToolBar {
    Q_OBJECT
  public:
    explicit Toolbar(const QString& title, QWidget* parent = nullptr);
    // Appends a button; returns its index.
    int addButton(const QIcon& icon, const QString& toolTip, bool checkable = false);
    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    // Button `index` (from 1), or nullptr.
    QAction* Buttons(int index) const;

  signals:
    // A click on button `index`.
    void ButtonClick(int index);

  private:
    QList<QAction*> buttons_;
};

}  // namespace platform
