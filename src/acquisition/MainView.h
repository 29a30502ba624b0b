#pragma once

// What the host connection, the readers and the evaluation show in the main window. They
// run without widgets; the main window implements this interface and registers itself with
// setMainView. Without a registered view every call goes nowhere.

#include <QColor>
#include <QString>
#include <QStringList>

namespace acquisition {

// The three status lamps: Shape1, Shape2, Shape3.
enum class Lamp { Ok, Critical, OutOfTolerance };
// The count labels: lblAnzOK, lblAnzKritisch, lblAnzOOT.
enum class CountLabel { Ok, Critical, OutOfTolerance };
// The part-program labels: lblTvxFileName, lblProgName, lblIndex, lblZgNr.
enum class ProgramLabel { FileName, ProgramName, Revision, DrawingNumber };

// Lamp colours: on, and off (dark).
inline const QColor LampGreen{0, 255, 0};
inline const QColor LampYellow{255, 255, 0};
inline const QColor LampRed{255, 0, 0};
inline const QColor LampGreenOff{0, 64, 0};
inline const QColor LampYellowOff{64, 64, 0};
inline const QColor LampRedOff{64, 0, 0};

class MainView {
  public:
    virtual ~MainView() = default;

    // ProgressBar_Hauptfenster: shown and enabled with a maximum and value 0; moved; hidden,
    // disabled and back at 0.
    virtual void showProgress(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void hideProgress() = 0;
    // Panel 1 of StatusBar1.
    virtual void setStatusText(const QString& text) = 0;

    virtual void setCountLabel(CountLabel label, const QString& text) = 0;
    // Fills a lamp and repaints it.
    virtual void setLamp(Lamp lamp, const QColor& color) = 0;

    // Part-program labels; the file-name label also has a colour and an alignment (centred
    // for a connection message, left-aligned for a file name).
    virtual void setProgramLabel(ProgramLabel label, const QString& text) = 0;
    virtual void setFileNameLabelLook(const QColor& color, bool centred) = 0;
    // Captions of Frame3 and of Label1[0..3] (file name, program name, revision, drawing
    // number).
    virtual void setProgramCaptions(const QString& frame, const QStringList& fields) = 0;

    // FlexGridMerkmalswerte: background colour (repainted), value column of rows 1..last
    // emptied.
    virtual void setValueGridBackground(const QColor& color) = 0;
    virtual void clearValueGridValues() = 0;
    // FlexGridKopfdaten: the names stay, the value column of rows 1..last is emptied; rows
    // are counted from 1 below the fixed heading row.
    virtual void clearHeaderGridValues() = 0;
    virtual int headerGridRowCount() const = 0;
    virtual QString headerGridName(int row) const = 0;
    // Writes the value of a row and repaints the grid.
    virtual void setHeaderGridValue(int row, const QString& value) = 0;

    // vlstComment and lst_MM_ID emptied and repainted.
    virtual void clearCommentList() = 0;
    virtual void clearCharacteristicList() = 0;

    // The main window's own routines that the acquisition starts:
    // TimerTvxConnect switched off (a refused host version).
    virtual void stopConnectionTimer() = 0;
    // Toolbar1 enabled: after a K-field import the operator goes on without the host.
    virtual void enableToolbar() = 0;
    // TimerQZVCommentDetected switched on (a "QZV" comment in event mode).
    virtual void startQzvTimer() = 0;
    // WerteInListeEintragen: fills the characteristic list and the value grid from the table.
    virtual void fillCharacteristicList() = 0;
    // EventToggleOnline: switches event mode off, which leads to the output dispatch.
    virtual void toggleEventMode() = 0;
};

// The view the acquisition writes to. Not owned; nullptr restores the silent default.
void setMainView(MainView* view);
MainView& mainView();

}  // namespace acquisition
