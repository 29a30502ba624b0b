#pragma once

// The text import of scrap limits: a delimited text file is split into a grid, the operator
// marks by double-click the columns of the characteristic name, the upper and the lower
// scrap limit, and the take-over writes the two limits into every editor row whose name is
// found. Exists once; the scrap-limit editor is hidden while it is open.

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class FlexGrid;
}

namespace scraplimits {

class frm_AnzeigeSchrottgrenzenDateiImport : public QWidget {
    Q_OBJECT
  public:
    static frm_AnzeigeSchrottgrenzenDateiImport* instance();
    static bool isLoaded();
    static void showModeless();
    ~frm_AnzeigeSchrottgrenzenDateiImport() override;

    QGroupBox* fra_BereichImport = nullptr;
    QLabel* lbl_Trennzeichen = nullptr;
    QLineEdit* tbx_Trennzeichen = nullptr;
    QGroupBox* fra_Bereiche = nullptr;
    QRadioButton* rbt_Merkmal = nullptr;
    QRadioButton* rbt_ObereSG = nullptr;
    QRadioButton* rbt_UntereSG = nullptr;
    QPushButton* cmd_SG_ASCIImport = nullptr;
    platform::FlexGrid* FlexGridSchrottgrenzenImport = nullptr;
    QPushButton* but_Uebernehmen = nullptr;
    QPushButton* but_Schliessen = nullptr;

    // The roles' cells, -1 when not assigned.
    struct RoleCell {
        int column = -1;
        int row = -1;
    };
    RoleCell nameCell, upperCell, lowerCell;
    int linesRead() const { return linesRead_; }

    // Asks for the file (common file dialog) and reads it into the grid. A file that
    // cannot be read is reported and the grid stays as it was.
    void cmd_SG_ASCIImport_Click();
    // Reads the file into the grid; false (after a message) when it cannot be read, is larger
    // than 64 MB or has more than 32767 lines. The grid then keeps what it held.
    bool readFile(const QString& path);
    // Assigns the grid's current cell to the selected role.
    void FlexGridSchrottgrenzenImport_DblClick();
    // Takes the limits into the editor's grid and unloads. A role's cell outside the grid
    // (assigned before a later import) is reported and nothing is taken over. A limit field
    // that is empty or blank (a short line) leaves the row's limit on that side as it is.
    bool but_Uebernehmen_Click();
    void but_Schliessen_Click();

    // Splits a line at the separator into at most 100 parts, letters matching in either
    // case; an empty separator keeps the line whole.
    static QStringList splitFields(const QString& line, const QString& separator);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    frm_AnzeigeSchrottgrenzenDateiImport();
    void fitTexts();
    void Form_Load();
    void ImportGridLayout();
    void showRoleColours();

    int linesRead_ = 0;
    bool unloading_ = false;
    static QPointer<frm_AnzeigeSchrottgrenzenDateiImport> loaded_;
};

}  // namespace scraplimits
