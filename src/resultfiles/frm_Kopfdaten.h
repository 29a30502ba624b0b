#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "core/Globals.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace platform {
class FlexGrid;
}

namespace resultfiles {

// True when the header-data names dialog is opened from the main window, false when the
// report-design dialog opens it (that dialog clears it just before, and sets it again on its
// OK). The main window's load sets it. One flag, shared with the core.
using core::blnKopfdatenVomHauptfenster;

// The header-data names dialog: edits the list of names in HeaderData.cfg (add, remove,
// clear, reorder by dragging a name over the others, export to and import from the file).
// It exists once: instance() loads it (hooking the list for the wheel and reading the file),
// showModeless() loads it when needed and shows it without making it modal.
//
// OK writes HeaderData.cfg, puts the names into column 0 of the main window's header-data
// grid (and of the report-design dialog's header grid when that dialog opened this one),
// stores their number as AnzahlDerKopfdatenZeilen, writes all settings and closes. When
// the file cannot be written, OK says so and changes nothing else; the dialog stays open.
// Cancel closes without writing. Every close unhooks the list and, when the main window
// opened the dialog, shows the main window. F1 opens the user manual.
class frm_Kopfdaten : public QDialog {
    Q_OBJECT
  public:
    static frm_Kopfdaten* instance();
    static bool isLoaded();
    // What the header-data menu item (and the report-design dialog's button) does.
    static void showModeless();

    // The grids OK fills: each hook gives the grid at the moment of the OK, or nullptr when
    // there is none. The main window sets the first (its FlexGridKopfdaten); the
    // report-design dialog sets the second (its MSFlexGrid1), used only while
    // blnKopfdatenVomHauptfenster is false. OK gives the grid n + 1 rows (row 0 stays its
    // heading) and puts " " + name k into row k + 1, column 0; column 1 is left alone.
    using GridHook = std::function<platform::FlexGrid*()>;
    static void setHeaderGridHook(GridHook hook);
    static void setDesignGridHook(GridHook hook);
    // The main window's header-data grid through its hook; nullptr without one.
    static platform::FlexGrid* headerGrid();

    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdImport = nullptr;
    QToolButton* cmdAddInList = nullptr;
    QToolButton* cmdRemoveFromList = nullptr;
    QToolButton* cmdClearList = nullptr;
    QListWidget* lstVariables = nullptr;
    QLineEdit* txtNewVariable = nullptr;
    // The row being dragged; -1 while none is.
    int intDragIndex = 0;

    QStringList names() const;

    void cmdAddInList_Click();
    void cmdRemoveFromList_Click();
    void cmdClearList_Click();
    void lstVariables_MouseDown();
    // The pointer moved over the list (or the wheel turned over it): scrolls one row for a
    // wheel turn, and carries the dragged name to the row under the pointer while a button
    // is held.
    void lstVariables_MouseMove(Qt::MouseButtons buttons);
    void lstVariables_MouseUp();
    void cmdExport_Click();
    void cmdImport_Click();
    // False when HeaderData.cfg could not be written (the dialog then stays open).
    bool cmdOK_Click();
    void cmdCancel_Click();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    frm_Kopfdaten();
    ~frm_Kopfdaten() override;
    void Form_Load();
    void unload();
    // Refills the list from HeaderData.cfg; false (after saying why) when the file is
    // missing, empty or unreadable.
    bool loadNames();

    bool unloading_ = false;
    static QPointer<frm_Kopfdaten> loaded_;
};

// The name the language file gives this dialog.
using frm_HeaderDataSetup = frm_Kopfdaten;

}  // namespace resultfiles
