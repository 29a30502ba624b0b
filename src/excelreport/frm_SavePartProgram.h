#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace excelreport {

// The save-part-program dialog: shows the attached part program's path (without its
// extension) with the date and time of the dialog's opening, takes a part identification
// and, on OK, has the host save the part program and copies its file beside it as a dated
// ".sav" copy (PartProgramCopy.h). It exists once and is shown modeless; OK and Cancel
// close it and show the main window. A refused identification, a failing host or a failed
// copy is reported and the dialog stays open.
class frm_SavePartProgram : public QDialog {
    Q_OBJECT
  public:
    static frm_SavePartProgram* instance();
    static bool isLoaded();
    static void showModeless(std::function<void()> onClosed = {});

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lblProgramName = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* lblTime = nullptr;
    QLineEdit* txtPartNumber = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // True when the copy was written (the dialog has closed then).
    bool cmdOK_Click();
    void cmdCancel_Click();

    // The copy's full path as OK would write it.
    QString copyPath() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    frm_SavePartProgram();
    ~frm_SavePartProgram() override;
    void Form_Load();
    void closeDialog();

    std::function<void()> onClosed_;
    bool closing_ = false;
    static QPointer<frm_SavePartProgram> loaded_;
};

}  // namespace excelreport
