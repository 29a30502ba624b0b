#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <array>

#include "platform/CommonDialog.h"
#include "resultfiles/AsciiSettingsFile.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace resultfiles {

// The ASCII-settings dialog: which of the 23 columns the ASCII/CSV writer puts into its
// file and in which order, the field separator, the file type and the output-class filter.
// It exists once: instance() loads it (building it and running Form_Load, which reads all
// settings afresh), showModeless() loads it when needed and shows it without making it
// modal. OK copies the controls into the settings globals and writes all settings; Cancel
// and the close box drop the changes. F1 opens the user manual.
//
// Clicking a column's box on gives it the next free position, clicking it off closes the
// gap behind it; values that the dialog puts in itself (loading, import, all on, all off)
// keep the positions they come with. The filter box sets ASCII_FuerAusgabeFilterVerwenden
// and ASCII_AusgabeOption the moment it changes, not only on OK.
//
// Export and import go through OpenFileDialog and the ASCII settings file
// (AsciiSettingsFile.h); an import changes only the controls.
class frm_ASCII_Setup : public QDialog {
    Q_OBJECT
  public:
    static frm_ASCII_Setup* instance();
    static bool isLoaded();
    // What the ASCII settings menu item does: load and show modeless.
    static void showModeless();

    std::array<QCheckBox*, kAsciiSetupColumns> Check1{};
    std::array<QLabel*, kAsciiSetupColumns> Label1{};
    QGroupBox* Frame1 = nullptr;
    QPushButton* cmd_EIN = nullptr;
    QPushButton* cmd_AUS = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txt_ASCII = nullptr;
    QGroupBox* Frame4 = nullptr;
    QRadioButton* optCSV = nullptr;
    QRadioButton* optTXT = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdImport = nullptr;
    QGroupBox* frmLesenVonAusgabeAn = nullptr;
    QCheckBox* chkUseFilter_Ascii = nullptr;
    QRadioButton* rbtBeide = nullptr;
    QRadioButton* rbtProtokoll = nullptr;
    QRadioButton* rbtStatistik = nullptr;
    platform::CommonDialog OpenFileDialog;

    // The operator clicked column `index`'s box (its new value is already in the box).
    void Check1_Click(int index);
    void cmd_EIN_Click();
    void cmd_AUS_Click();
    // The filter box changed (by the operator, loading or an import).
    void chkUseFilter_Ascii_Click();
    void OKButton_Click();
    void CancelButton_Click();
    void cmdExport_Click();
    void cmdImport_Click();

    // A check box value: 0 off, 1 on, 2 grey.
    static int boxValue(const QCheckBox* box);
    // Puts a value into a box without running the numbering rule; a value other than 0, 1
    // and 2 shows the box off.
    static void setBoxValue(QCheckBox* box, int value);

    // The controls as the settings file carries them, and putting such a state back.
    AsciiSetupState controlsState() const;
    // The filter option chosen now: 1, 2, 3, or 0 when none is.
    int chosenFilter() const;
    // Chooses filter option 1, 2 or 3; any other value chooses none.
    void chooseFilter(int option);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    frm_ASCII_Setup();
    ~frm_ASCII_Setup() override;
    void Form_Load();
    void unload();
    void setFileType(bool csv, bool txt);
    void applyImport(const AsciiSettingsImport& imported);

    QButtonGroup* fileTypeGroup_ = nullptr;
    QButtonGroup* filterGroup_ = nullptr;
    bool unloading_ = false;
    static QPointer<frm_ASCII_Setup> loaded_;
};

// The name the language file gives this dialog.
using frm_AsciiFileSetup = frm_ASCII_Setup;

}  // namespace resultfiles
