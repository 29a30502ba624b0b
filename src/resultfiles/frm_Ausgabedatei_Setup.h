#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "resultfiles/OutputSettingsFile.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class CommonDialog;
}

namespace resultfiles {

// The output-file settings dialog: where and under which name result files are written,
// plus the program settings that have no window of their own (header data, multi-line
// comments, critical share of the tolerance, minimising, store mode, customer sign rule,
// true-position axes, scrap-limit check, output-to filter of unattended runs).
//
// It exists once: instance() loads it (building it and filling the controls from the
// settings globals), showModeless() loads it when needed and shows it without making it
// modal. OK copies the controls back and writes all settings (RegSchreiben); Cancel and
// the close box close it without storing. The filter box changes useOutputFilter and
// OutputOption at once, Export changes DIR and Import changes DIR, useOutputFilter and
// OutputOption at once; Cancel keeps those in-memory changes. F1 opens the user manual.
class frm_Ausgabedatei_Setup : public QDialog {
    Q_OBJECT
  public:
    static frm_Ausgabedatei_Setup* instance();
    static bool isLoaded();
    // What the main window's menu item menuAusgabedatei does: load and show modeless.
    static void showModeless();

    // What OK does to the main window: Frame4 is shown exactly when headerVisible (HEADER
    // is not "0"), Menue_SchrottgrenzenEinrichten exactly when scrapMenuVisible
    // (SchrottgrenzenTest). The main window sets it when it loads; empty does nothing.
    using MainWindowHook = std::function<void(bool headerVisible, bool scrapMenuVisible)>;
    static void setMainWindowHooks(MainWindowHook hook);

    // Output folder
    QGroupBox* Frame1 = nullptr;
    QRadioButton* optUsePartProgramFolder = nullptr;
    QRadioButton* optSelectedFolder = nullptr;
    QRadioButton* optUseDefaultFolder = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label_Verzeichnis = nullptr;
    QPushButton* cmdBrowseFolder = nullptr;
    // Program settings
    QGroupBox* Frame5 = nullptr;
    QCheckBox* chkMultiLine = nullptr;
    QCheckBox* chkCurrentUser = nullptr;
    QCheckBox* chkMinimize = nullptr;
    QCheckBox* chkUseHeaderData = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtTolProzent = nullptr;
    QCheckBox* chkMerrinRegel = nullptr;
    QCheckBox* chkUseSchrottgrenzenTest = nullptr;
    // Result file name
    QGroupBox* frameFileName = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* comboFileName1 = nullptr;
    QComboBox* comboFileName2 = nullptr;
    QComboBox* comboFileName3 = nullptr;
    QComboBox* comboFileName4 = nullptr;
    QComboBox* comboFileName5 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* comboSeperator = nullptr;
    QCheckBox* chkFileCounter = nullptr;
    // Output-to filter
    QGroupBox* frmOutputOption = nullptr;
    QCheckBox* chkUseFilter_Output = nullptr;
    QRadioButton* rbtBeide = nullptr;
    QRadioButton* rbtProtokoll = nullptr;
    QRadioButton* rbtStatistik = nullptr;
    // Axes of true-position dimensions
    QGroupBox* frm_AchsenAusgabe = nullptr;
    QCheckBox* ChkNeueEinstellung = nullptr;
    QRadioButton* rbt_MitAchsen = nullptr;
    QRadioButton* rbt_OhneAchsen = nullptr;
    QRadioButton* rbt_WithoutFeat1 = nullptr;
    // Buttons
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdImport = nullptr;

    // The dialog's common file dialog (export and import).
    platform::CommonDialog& OpenFileDialog();

    // The drive display text the window keeps (from DRIVE; stored back by OK, written by
    // Export).
    QString driveText() const { return driveText_; }

    // Stores the controls and writes all settings, then closes; a warning percentage that is
    // no number from 0 to 100 is refused with a message, and nothing is stored.
    void OKButton_Click();
    void CancelButton_Click();
    void cmdBrowseFolder_Click();
    // Writes the output settings file chosen in a save dialog. A file that cannot be
    // written is reported; the old file then stays as it was.
    void cmdExport_Click();
    // Reads an output settings file chosen in an open dialog into the controls. A file
    // that cannot be read or does not pass ValidateOutputSettings changes nothing and is
    // named in an information box, with what is wrong with it.
    void cmdImport_Click();

    // The height, in twips, of Label_Verzeichnis for `text` word-wrapped at `widthTwips`;
    // never below the label's height at load.
    int GetLabelHeight(const QString& text, int widthTwips) const;

    // The dialog's current control states as the items of the output settings file.
    OutputSettingsItems itemsFromControls() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    frm_Ausgabedatei_Setup();
    ~frm_Ausgabedatei_Setup() override;
    void Form_Load();
    void applyLanguageTexts();
    void unload();

    void setFolderLabel(const QString& folder);
    void folderOptionChosen();
    void chkUseFilter_Output_Click();
    void chkMerrinRegel_Click();
    void ChkNeueEinstellung_Click();
    // The filter box and options as load sets them from useOutputFilter and OutputOption.
    void showOutputFilter();
    void chooseOutputOption();
    // With the filter box ticked, the first chosen of the three options ("1", "2", "3");
    // otherwise, or with none chosen, OutputOption as it stands.
    QString shownOutputOption() const;
    void applyItems(const QStringList& items);
    bool tolerancePercentageAccepted();

    QString driveText_;
    int labelMinTwips_ = 0;
    bool unloading_ = false;
    std::unique_ptr<platform::CommonDialog> fileDialog_;
    static QPointer<frm_Ausgabedatei_Setup> loaded_;
};

// The name the language file gives this dialog.
using frm_OutputFileSetup = frm_Ausgabedatei_Setup;

}  // namespace resultfiles
