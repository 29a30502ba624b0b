#pragma once

// The scrap-limit editor: the scrap limits of the active part program in a grid, loaded
// from the scrap-limit file or from the part program, or taken from a delimited text file;
// the upper and lower limits are edited in place and written to the file by its write
// button only. Exists once; the main window hides itself while it is open.

#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}

namespace scraplimits {

class GridCellEditor;

class frm_Schrottgrenzen : public QWidget {
    Q_OBJECT
  public:
    // The single instance, loaded (and filled) when needed.
    static frm_Schrottgrenzen* instance();
    static bool isLoaded();
    // The main window's menu item: loads and shows the editor non-modally; `onClosed` runs
    // when it unloads (default: the main window is shown again). True when it opened.
    static bool showModeless(std::function<void()> onClosed = {});

    ~frm_Schrottgrenzen() override;

    QPushButton* cmd_SchrottGraenzenAusPPLaden = nullptr;
    QPushButton* cmd_SchrottGraenzenLaden = nullptr;
    QPushButton* cmd_SchrottGraenzenImportieren = nullptr;
    QPushButton* cmd_SchrottGraenzenSchreiben = nullptr;
    QPushButton* cmd_SchrottGraenzenSchliessen = nullptr;
    platform::FlexGrid* FlexGridSchrottgrenzen = nullptr;
    QLineEdit* Text1 = nullptr;

    GridCellEditor* cellEditor() const { return cellEditor_; }
    // The editor is unloading (its import window then does not show it again).
    bool unloading() const { return unloading_; }

    // Fills the grid from the file when it exists and is not empty, else from the part
    // program (read first when no characteristic is read yet). A file that cannot be read
    // or a missing part program is reported; the grid then keeps only its heading and the
    // write button stays disabled until a load succeeds.
    void SchrottGraenzenLaden();

    void cmd_SchrottGraenzenLaden_Click();
    void cmd_SchrottGraenzenAusPPLaden_Click();
    void cmd_SchrottGraenzenImportieren_Click();
    // Writes the file from the grid; a failure is reported. True when written. Until a load
    // has succeeded (and after one that failed) the grid does not hold the limits, so the
    // button is disabled and a write is refused: the file is never replaced by an empty list.
    bool cmd_SchrottGraenzenSchreiben_Click();
    void cmd_SchrottGraenzenSchliessen_Click();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    frm_Schrottgrenzen();
    void Form_Load();
    void FillGrid(const QString& Quelle);
    void GridLayout();
    void fillFromProgram();
    void reportError(const std::exception& error, const QString& procedure);
    // Whether the grid holds what the last load read; switches the write button.
    void setLoaded(bool loaded);

    GridCellEditor* cellEditor_ = nullptr;
    std::function<void()> onClosed_;
    bool unloading_ = false;
    bool gridLoaded_ = false;
    static QPointer<frm_Schrottgrenzen> loaded_;
};

}  // namespace scraplimits
