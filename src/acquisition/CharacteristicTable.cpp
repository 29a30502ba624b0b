#include "acquisition/CharacteristicTable.h"

#include <QColor>
#include <functional>

#include "acquisition/MainView.h"
#include "acquisition/ReaderSettings.h"
#include "platform/Conversions.h"
#include "platform/RuntimeErrors.h"

namespace acquisition {

namespace {

// Runs one step of a reset; a failing step is passed over and the next one runs.
void skipOnError(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

void resetRunState() {
    skipOnError([] { Zustand.HEADERLauf = settings::HEADER(); });
    Zustand.AnzahlBefehle = 0;
    Zustand.BefehleGelesen = 0;
    Zustand.KommentarZeileAktuell = 0;
    Zustand.MerkmalNrImBefehl = 0;
    Zustand.KopfID.clear();
    Zustand.KopfElement1.clear();
    Zustand.KopfElement2.clear();
    Zustand.KopfElement3.clear();
    Zustand.blnKopfUngelesen = false;
    Zustand.KommentarText.clear();
    Zustand.ZuweisungName.clear();
    Zustand.ZuweisungWert.clear();
    // A reading cut off before its evaluation (the host gone, event mode switched off) may
    // have stopped inside a thickness-gage block; the next one starts outside any block, or
    // it would take its dimensions for block lines up to the first block end.
    Zustand.blnThicknessGageBlock = false;
    Zustand.blnMultiLine = false;
    skipOnError([] { Zustand.blnMultiLine = platform::toBool(settings::MultiLine()); });
    AnzOOT = 0;
    AnzOK = 0;
    AnzKritisch = 0;
    Merkmale.clear();
    Kommentare.clear();
    NichtGeleseneBefehle.clear();
    // A reading cut off before its evaluation leaves its not-a-number mark: kept, the ID in it
    // would keep the same command's value from being noted in this reading, and the end of
    // the read would show the list's heading without it.
    blnNichtNumerisch = false;
    NichtNumerischID.clear();
}

}  // namespace

void raiseSubscriptOutOfRange() {
    throw platform::runtimeError(platform::err::SubscriptOutOfRange);
}

const QString& Kommentar::line(int n) const {
    if (n < 1 || n > lineCount()) raiseSubscriptOutOfRange();
    return Zeilen[n - 1];
}

void ResetDimensionData() {
    ResultsFile = ResultsFileDirective{};
    resetRunState();
    skipOnError([] {
        // Import wording: lines 81..85; host wording: lines 30..34.
        const int first = blnImportModus ? 81 : 30;
        const QString frame = texts::mainWindow(first);
        QStringList fields;
        for (int i = 1; i <= 4; ++i) fields << texts::mainWindow(first + i);
        mainView().setProgramCaptions(frame, fields);
    });
}

void ResetReaderRunState(const QString& partProgram) {
    if (ResultsFile.PartProgram != partProgram) ResultsFile = ResultsFileDirective{};
    resetRunState();
}

void ClearResultDisplay() {
    MainView& view = mainView();
    view.setValueGridBackground(QColor(255, 255, 255));
    view.setLamp(Lamp::Ok, LampGreenOff);
    view.setLamp(Lamp::Critical, LampYellowOff);
    view.setLamp(Lamp::OutOfTolerance, LampRedOff);
    view.clearValueGridValues();
    view.clearHeaderGridValues();
    view.clearCommentList();
    view.clearCharacteristicList();
    view.setCountLabel(CountLabel::Critical, QString());
    view.setCountLabel(CountLabel::OutOfTolerance, QString());
    view.setCountLabel(CountLabel::Ok, QString());
}

}  // namespace acquisition
