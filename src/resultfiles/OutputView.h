#pragma once

// What the result writers read from and show in the main window, and the main window's and
// the scrap-limit check's routines they call at the end. The writers run without widgets:
// the main window implements OutputView and fills OutputHooks when it starts; tests use
// fakes.

#include <QString>
#include <functional>
#include <vector>

namespace resultfiles {

class OutputView {
  public:
    virtual ~OutputView() = default;

    // lst_MM_ID: item k (from 0) shows Merkmale entry k + 1.
    virtual int listCount() const = 0;
    virtual int selectedCount() const = 0;
    // The selected state of every item, one entry per item, read in one pass: a writer
    // takes it once instead of asking item by item.
    virtual std::vector<bool> selectedItems() const = 0;
    // Makes item k the current item, with the list's click handling (the value grid shows
    // that characteristic). The operator's selection must stay as it is.
    virtual void setCurrentItem(int item) = 0;

    // FlexGridKopfdaten: rows including the heading row 0; column 0 the names, column 1 the
    // values.
    virtual int headerGridRows() const = 0;
    virtual QString headerGridText(int row, int column) const = 0;

    // Panel 1 of StatusBar1.
    virtual void setStatusText(const QString& text) = 0;
};

// The view the writers use. Not owned; nullptr restores the default, an empty list.
void setOutputView(OutputView* view);
OutputView& outputView();

// The name parts of the part program after a K-field import (keys K1002, K1004, K1001).
struct ProgramIdentity {
    QString ProgName;   // program name
    QString ProgIndex;  // revision
    QString ProgZgNr;   // drawing number
};

// Routines of other subsystems that the writers call. An empty hook does nothing (the run
// file and the scrap-limit check are then simply not there; an import reads as no
// identity).
struct OutputHooks {
    // OIDateiFilesSchreiben(path, kind): records a written result file in the
    // operator-interface run file; kind "ASCII" or "Excel".
    std::function<void(const QString& path, const QString& kind)> OIDateiFilesSchreiben;
    // SchrottgrenzenPrueffen(): the scrap-limit check after an output.
    std::function<void()> SchrottgrenzenPrueffen;
    // ProgName, ProgIndex, ProgZgNr as the K-field import left them (import mode only).
    std::function<ProgramIdentity()> importedProgramIdentity;
};

void setOutputHooks(OutputHooks hooks);
const OutputHooks& outputHooks();

}  // namespace resultfiles
