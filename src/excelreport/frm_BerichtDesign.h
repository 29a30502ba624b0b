#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "excelreport/ReportDescriptionFile.h"
#include "platform/CommonDialog.h"
#include "resultfiles/HeaderDataFile.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class FlexGrid;
}

namespace excelreport {

// The report-design dialog: edits the report-form description (section ExcelReportSettings)
// in one text box per cell reference, two orientation option buttons and the header-data
// grid. It exists once: instance() loads it (reading all settings afresh from the store and
// filling the controls when a description file is in use), showModeless() loads it when
// needed and brings it up. OK stores the whole design (the header-data count first, then all
// settings) and closes; Cancel and the close box store nothing. Every close calls the
// onClosed callback given to showModeless (the main window shows itself and hooks its wheel
// again). F1 opens the user manual.
class frm_BerichtDesign : public QDialog {
    Q_OBJECT
  public:
    static frm_BerichtDesign* instance();
    static bool isLoaded();
    static void showModeless(std::function<void()> onClosed = {});

    QGroupBox* frm_Tabelle = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdSaveAs = nullptr;
    QPushButton* CmdKopfSetup = nullptr;
    QRadioButton* OptRow[2] = {nullptr, nullptr};
    platform::FlexGrid* MSFlexGrid1 = nullptr;
    QLineEdit* NtxtGrid = nullptr;

    // The reference text box of the given design name ("CtxtID", "txtRoStart" ...), or
    // nullptr.
    QLineEdit* textBox(const QString& name) const;

    // Takes the design over into the settings and the store and closes. False when the
    // check refused it or a value could not be taken (the dialog then stays open).
    bool cmdOK_Click();
    void cmdCancel_Click();
    void CmdKopfSetup_Click();

    // The normalised text of a cell-reference box (the box keeps its text): S boxes hold
    // column letters, Z boxes row numbers, C boxes letters with the characteristics in rows
    // and numbers in columns, txtDate/txtTime the other way round; other boxes unchanged.
    // A change is announced in a message box.
    QString NormalizeCellRef(const QString& controlName, QLineEdit* box);
    // Column number (or letters) to letters: 1 "A", 16384 "XFD"; blank or "NotUsed" gives
    // "NotUsed", a text with other than letters and blanks too; letters are cut to three.
    QString getColLetter(const QString& iCol);
    // Letters to column number, at most 16384; numbers stay as typed.
    QString getColIndex(const QString& sColRef);
    static qint16 LetterIndex(QChar c);
    // Whether a typed character may enter the box (row and length boxes take digits, the
    // measured-value columns letters, comma and hyphen; Backspace always).
    static bool KeyAllowed(const QString& controlName, QChar c);
    bool AllTextBoxesEmpty() const;
    // Focus events of every text box: 4 (got) selects the whole text, 8 (lost) puts the
    // normalised reference into the box.
    void MultiEvent_UniEvent(const QString& sName, QLineEdit* sObj, int EventNr);
    // The check before a design is stored; false (after saying why, except for blank
    // measured-value columns) when it may not be stored.
    bool ValidateReportDesign();

    // The orientation-dependent label captions (0: characteristics in rows); only with a
    // language loaded.
    void SetOrientationCaptions(int index);
    // A selected orientation button: asks, then empties the design (Yes) or selects the
    // other button again (No). While the program sets the buttons only the captions change.
    void OptRow_Click(int Index);
    // Empties every box and the grid's reference cells; no setting changes.
    void ResetReportDesign();
    QLabel* label(const QString& name) const { return labels_.value(name); }

    // The header-data grid is edited in place: NtxtGrid lies over the current cell of
    // columns 1 and 2 (row and column of each header-data line). Clicking a cell, or the
    // current cell changing, puts the box over it with the cell's text; leaving the cell
    // (another cell, or the focus going elsewhere) writes the box's text back unchanged.
    void MSFlexGrid1_Click();
    // The current cell changed or the grid got the focus: the box follows to a new cell.
    void MSFlexGrid1_RowColChange();
    // Just before the current cell changes: the cell being left takes the box's text.
    void MSFlexGrid1_LeaveCell(int row, int column);
    void PlaceGridEditBox();
    // A key in the box (Qt key code): Right and Tab (also with Shift) go to the next cell
    // (on to the next row), Left to the one before, Up, Down and Enter a row. True when the
    // key is one of these (the box does not take it as typing).
    bool NtxtGrid_KeyDown(int key);
    void NtxtGrid_LostFocus();

    // Load: a description file chosen in the open dialog fills the dialog (checked first:
    // an invalid file, also one whose marker is out of place or that has more names than the
    // store counts, is refused with a message and changes nothing). The file becomes
    // LastUsedConfig in memory, its names HeaderData.cfg and the main window's; the settings
    // reach the store only through OK, and closing without OK puts the description in use back.
    void cmdLoad_Click();
    // Save: the checked and normalised design is written to a description file chosen in
    // the save dialog, which becomes LastUsedConfig (stored). An existing file is replaced
    // only once the new one is complete. Only what Load takes back is written: empty boxes as
    // what they mean, and a value no line can carry is named before the dialog. False when
    // nothing was written.
    bool cmdSaveAs_Click();
    // A line of a description file as the Load check wants it: not empty, only letters,
    // digits, "-", "[" and "]" (the column list of line 8 also ",").
    static bool IsValidCfgLine(const QString& line);
    static bool IsValidCfgColumnList(const QString& line);
    // Fills every box, the orientation and the grid from CfgZeilen (Load has written the
    // names to HeaderData.cfg before).
    void RefreshData();
    // Every cell-reference box normalised as on leaving it (the row and column-list boxes
    // excepted).
    void NormalizeAllCellRefs();

    bool blnKeineRueckfrage = false;
    QStringList KopfdatenNamen;  // from index 0; name j of the file is KopfdatenNamen[j - 1]
    QStringList CfgZeilen;       // the lines of the last loaded description file
    platform::CommonDialog CommonDialog1;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    frm_BerichtDesign();
    ~frm_BerichtDesign() override;
    void Form_Load();
    void fillGrid();
    void setTexts();
    // Blank header cells become "NotUsed", then all settings are stored; false when the store
    // did not take them (it has said why). A store that took them while app.ini could not be
    // written has them: that counts as stored.
    bool Formular_Einstellungen_in_Registrierung_speichern();
    void unload();
    // Hides the grid's edit box and forgets its cell (after the grid was filled anew);
    // shows it over the current cell with that cell's text, selected, with the focus.
    void resetGridEditBox();
    void showGridEditBox();
    void showCellInGridEditBox();
    void setDesignCaption(const QString& file);
    // The lines Save writes, each with where it comes from (a box, or a grid cell).
    struct FileLine {
        QString text;
        QLineEdit* box = nullptr;
        int gridRow = 0;
        int gridColumn = 0;
    };
    std::vector<FileLine> descriptionFileLines() const;

    // What Load changed outside the dialog (the description in use, its header-data names in
    // HeaderData.cfg and the main window), from before the first Load: put back when the
    // dialog closes without OK, unless other names have been confirmed elsewhere since. A
    // write-all of the settings since (the names dialog's OK) is written again as it was.
    struct LoadUndo {
        QString lastUsedConfig;
        resultfiles::HeaderDataFileSnapshot headerData{resultfiles::HeaderDataPath()};
        QList<QStringList> mainRows;  // the main window's header rows, all their cells
        QStringList loadedNames;      // the names the last Load wrote
        ReportLayoutSnapshot layout;  // the layout in use before (with the count), taken when made
        quint64 settingsWrites = 0;   // write-alls of the store before the first Load
    };
    std::optional<LoadUndo> loadUndo_;
    LoadUndo stateBeforeLoad() const;
    void undoLoad();

    struct RefBox {
        const char* name;
        QString* setting;
        QLineEdit* box;
    };
    std::vector<RefBox> refBoxes_;  // the 28 cell references, in the order OK stores them
    QLineEdit* txtRoStart_ = nullptr;
    QLineEdit* txtRoEnd_ = nullptr;
    QLineEdit* txtSpalteStart_ = nullptr;
    QLineEdit* NtxtKommentLen_ = nullptr;
    QHash<QString, QLabel*> labels_;
    std::function<void()> onClosed_;
    bool unloading_ = false;
    int gridEditRow_ = 0;  // the cell the edit box was last placed over
    int gridEditColumn_ = 0;
    bool gridGuard_ = false;
    static QPointer<frm_BerichtDesign> loaded_;
};

}  // namespace excelreport
