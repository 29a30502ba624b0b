#pragma once

// The dialog of exceeded scrap limits: one row per exceedance of the last check, with marks,
// in-cell editing of the two limits, shifting of the marked rows' limits (by a percentage of
// the band, by an increment, or out to the measured value) and writing every row back into
// the scrap-limit list and its file. Every check that finds exceedances opens a new
// instance; while one is open the main window is hidden.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "scraplimits/ScrapLimitList.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class FlexGrid;
}

namespace scraplimits {

class GridCellEditor;

class frm_AnzeigeSchrottgrenzenUeberschritten : public QWidget {
    Q_OBJECT
  public:
    // Creates a new instance over the current exceedance list, runs its load and shows it
    // non-modally. The instance deletes itself when it unloads.
    static frm_AnzeigeSchrottgrenzenUeberschritten* openNew();
    // The instances that are loaded now, oldest first.
    static QList<frm_AnzeigeSchrottgrenzenUeberschritten*> instances();

    ~frm_AnzeigeSchrottgrenzenUeberschritten() override;

    // Grid columns.
    static constexpr int kColName = 0, kColDirection = 1, kColNominal = 2, kColUpperTol = 3,
                         kColLowerTol = 4, kColMeasured = 5, kColUpper = 6, kColLower = 7,
                         kColMark = 8;
    // The text of a marked row's mark cell (a check mark in the mark font).
    static inline const QString kMark = QStringLiteral("P");

    QGroupBox* frm_Modifikation = nullptr;
    QGroupBox* frm_Verschiebung = nullptr;
    QGroupBox* frm_SGArtDerVerschiebung = nullptr;
    QRadioButton* rbt_AnMesswert = nullptr;
    QRadioButton* rbt_Proc = nullptr;
    QRadioButton* rbt_Inkr = nullptr;
    QGroupBox* frm_SGRichtungDerVerschiebung = nullptr;
    QRadioButton* rbt_Vergroessen = nullptr;
    QRadioButton* rbt_Verkleinern = nullptr;
    QGroupBox* frm_SGWert = nullptr;
    QLineEdit* tbx_Wert = nullptr;
    QGroupBox* frm_SGSeiteDerVerschiebung = nullptr;
    QCheckBox* cbx_UntereGrenze = nullptr;
    QCheckBox* cbx_ObereGrenze = nullptr;
    QCheckBox* cbx_ObereUndUntereGrenze = nullptr;
    QPushButton* cmd_Markieren = nullptr;
    QPushButton* cmd_Demarkieren = nullptr;
    QPushButton* cmd_AenderungenZueueck = nullptr;
    QPushButton* cmd_SchrottGraenzenSchreiben = nullptr;
    QPushButton* cmd_SchrottGraenzenSchliessen = nullptr;
    platform::FlexGrid* FlexGridSchrottgrenzen = nullptr;
    QLineEdit* Text1 = nullptr;

    // Exceedances shown (rows 1..N).
    int rowCount() const { return static_cast<int>(rows_.size()); }
    GridCellEditor* cellEditor() const { return cellEditor_; }

    // Handlers.
    void cmd_Markieren_Click();
    void cmd_Demarkieren_Click();
    // Writes every row into the list and the list into the file, which keeps its entries of
    // characteristics the list has none of, then unloads. A limit or value cell that holds
    // no number, or a file that cannot be read or written, is reported and the dialog stays
    // open with the list and the file unchanged. True when written.
    bool cmd_SchrottGraenzenSchreiben_Click();
    void cmd_SchrottGraenzenSchliessen_Click();
    void cmd_AenderungenZueueck_Click();
    // A click on the grid: toggles the mark when the edit cell is in the mark column.
    void FlexGridSchrottgrenzen_Click();

    // Shifting.
    void RestoreSG();
    void SGProcOderInkAnpassen();
    void SGAnMesswertAnpassen();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    frm_AnzeigeSchrottgrenzenUeberschritten();
    void build();
    void Form_Load();
    void FillGrid();
    void GridLayout();
    void fitShiftFrames();
    void sideClicked(QCheckBox* box);
    void valueChanged();
    void kindSelected(QRadioButton* option);
    void showLimitInTextBox();

    // One exceedance as it was when the dialog opened: the exceeded entry and the measured
    // value of the characteristic, so that a later check cannot pull the rows away.
    struct Row {
        SchrottgrenzenEintrag entry;
        int place = 0;  // among the list's entries of its key (keyPlaces)
        double messwert = 0.0;
    };
    std::vector<Row> rows_;
    // The scrap-limit file of the program whose check opened the dialog (empty: the active
    // program's, looked up at the write).
    QString listFile_;
    GridCellEditor* cellEditor_ = nullptr;
    bool unloaded_ = false;
};

}  // namespace scraplimits
