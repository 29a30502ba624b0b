#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>

#include "excelreport/BatchFile.h"
#include "platform/CommonDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace excelreport {

// The batch-file generator: the operator chooses the characteristic selection, the report
// kind, the Excel form(s), the report description file and an optional output-class
// filter; the window writes the start-option script (BatchFile.h) and closes. It exists
// once and is shown modeless. The three path labels are the only store of the chosen
// paths. Every close shows the main window again and runs the close callback given to
// showModeless.
class frm_BatchFile : public QDialog {
    Q_OBJECT
  public:
    static frm_BatchFile* instance();
    static bool isLoaded();
    // Loads (when needed) and shows the window modeless; onClosed runs when it closes.
    static void showModeless(std::function<void()> onClosed = {});

    QGroupBox* frXls1 = nullptr;
    QGroupBox* frXls2 = nullptr;
    QGroupBox* frCfg = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QGroupBox* frmLesenVonAusgabeAn = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdCreateBatchFile = nullptr;
    QPushButton* cmdSelectTabelle1 = nullptr;
    QPushButton* cmdSelectTabelle2 = nullptr;
    QPushButton* cmdSelectKonfig = nullptr;
    std::array<QRadioButton*, 3> Option1{};  // "/a", "/m", "/o"
    std::array<QRadioButton*, 3> Option2{};  // "ALL", "OOT", "ALO"
    QCheckBox* chkUseFilter_Batch = nullptr;
    QRadioButton* rbtBeide = nullptr;
    QRadioButton* rbtProtokoll = nullptr;
    QRadioButton* rbtStatistik = nullptr;
    QLabel* lblTabelle1 = nullptr;
    QLabel* lblTabelle2 = nullptr;
    QLabel* lblKonfig = nullptr;
    platform::CommonDialog CommonDialog1;  // shared by the four file choices

    void cmdSelectTabelle1_Click();
    void cmdSelectTabelle2_Click();
    void cmdSelectKonfig_Click();
    // Checks the choices, asks for the script's name and writes it. True when the script
    // was written (the window has closed then). A missing path is named in a box, a
    // cancelled save dialog changes nothing, a failed write is reported; in each case the
    // window stays open and an existing file keeps its content.
    bool cmdCreateBatchFile_Click();
    void cmdCancel_Click();

    // The choices as shown.
    BatchOptions options() const;

    // The filter of the Excel-form choice for an Excel version text; empty for a version
    // that sets none (the dialog keeps its previous filter then).
    static QString ExcelFormFilter(const QString& excelVersion);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    frm_BatchFile();
    ~frm_BatchFile() override;
    void Form_Load();
    void SetBatchFileTexts();
    void Option2_Click(int index);
    void chkUseFilter_Batch_Click();
    void selectForm(QLabel* label);
    void CloseBatchFileForm();

    std::function<void()> onClosed_;
    bool closing_ = false;
    static QPointer<frm_BatchFile> loaded_;
};

}  // namespace excelreport
