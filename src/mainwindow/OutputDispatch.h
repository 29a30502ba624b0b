#pragma once

// The output dispatch that ends every run (StartoptionenAuswerten with ASCII and
// subWerteAusgeben), and the header-data names of a report-form description
// (AktuelleKopfInformationenAnzeigen). The logic runs without widgets: the main window
// implements DispatchView, the writers sit behind OutputWriters.

#include <QString>
#include <functional>
#include <vector>

#include "core/ExitStatus.h"

class QWidget;

namespace mainwindow {

// What the dispatch needs of the main window.
class DispatchView {
  public:
    virtual ~DispatchView() = default;

    // lst_MM_ID: item k (from 0) shows Merkmale entry k + 1.
    virtual int listCount() const = 0;
    // Adds the items whose entry is true to the selection, in one step; the others keep
    // their state.
    virtual void selectItems(const std::vector<bool>& items) = 0;
    // cmdMarkDelete_Click: clears every selection of the list.
    virtual void clearSelection() = 0;

    // FlexGridKopfdaten: rows including the heading row 0; column 0 holds the names.
    virtual int headerGridRows() const = 0;
    virtual void setHeaderGridRows(int rows) = 0;
    virtual void setHeaderGridText(int row, int column, const QString& text) = 0;
    virtual QString headerGridText(int row, int column) const = 0;

    // Unloads the main window, which ends the program with this exit status.
    virtual void endProgram(int exitStatus) = 0;
    // Repaints the main window.
    virtual void refresh() = 0;
    // Owner of the folder browser.
    virtual QWidget* window() = 0;
};

// The writers the dispatch calls.
class OutputWriters {
  public:
    virtual ~OutputWriters() = default;
    // WriteASCIIFile: true when the file was written whole.
    virtual bool writeAscii() = 0;
    // Formular_Einstellungen_aus_Datei_in_Registrierung_speichern: false on failure.
    virtual bool importReportDescription(const QString& descriptionFile) = 0;
    // Excel_Formular_schreiben: true when the report was written.
    virtual bool writeExcelReport(const QString& templatePath, bool outOfTolerance) = 0;
    // SchrottgrenzenPrueffen: the scrap-limit check after an output. True when a check ran
    // (it then ends an unattended run itself); false when no check is available.
    virtual bool checkScrapLimits() = 0;
};

// The writers of the program: the ASCII/CSV writer, the report description import, the Excel
// report writer and the scrap-limit check.
class DefaultOutputWriters : public OutputWriters {
  public:
    bool writeAscii() override;
    bool importReportDescription(const QString& descriptionFile) override;
    bool writeExcelReport(const QString& templatePath, bool outOfTolerance) override;
    bool checkScrapLimits() override;
};

// The writers the main window runs: DefaultOutputWriters unless others are put in (the
// report writer once it is there, or a test's fakes). Forwards every call.
class OutputWriterSlot : public OutputWriters {
  public:
    // Not owned; nullptr goes back to the default writers.
    void use(OutputWriters* writers) { current_ = writers ? writers : &defaults_; }
    bool writeAscii() override { return current_->writeAscii(); }
    bool importReportDescription(const QString& descriptionFile) override {
        return current_->importReportDescription(descriptionFile);
    }
    bool writeExcelReport(const QString& templatePath, bool outOfTolerance) override {
        return current_->writeExcelReport(templatePath, outOfTolerance);
    }
    bool checkScrapLimits() override { return current_->checkScrapLimits(); }

  private:
    DefaultOutputWriters defaults_;
    OutputWriters* current_ = &defaults_;
};

// Exit status of an unattended run that ends without its output (core/ExitStatus.h).
inline constexpr int kExitWithoutOutput = core::kExitWithoutOutput;

class OutputDispatch {
  public:
    // Neither is owned; both must outlive the dispatch.
    OutputDispatch(DispatchView& view, OutputWriters& writers) : view_(view), writers_(writers) {}

    // After every run: the run-file block, and in unattended runs (start option A, M, O)
    // selection, output and the end of the program. Run-time errors are only logged. An
    // unattended run always ends here (or in the scrap-limit check it leaves to end it):
    // also after a failed description import (line 9 shown) and after a run-time error,
    // then with kExitWithoutOutput and a Debug.log line that names the reason.
    void StartoptionenAuswerten();
    // Optional choice of the output folder (SelectFolder), then subWerteAusgeben. Raises
    // on a SelectFolder value that is no boolean text.
    void ASCII();
    // The toolbar's ASCII/CSV button: ASCII with a failure outside the writer (a SelectFolder
    // value that is no boolean text) reported by the common rule instead of escaping.
    void ASCIIFromToolbar();
    // Writes the ASCII/CSV file; with start option A ends the program after a success.
    // True when the file was written.
    bool subWerteAusgeben();

    // The hook the writers call for the scrap-limit check (OutputHooks::SchrottgrenzenPrueffen
    // and the report writer's equivalent). While the dispatch writes its outputs the check
    // waits, and runs once after the last output, so that its end of the program cannot cut
    // off a second report.
    std::function<void()> scrapCheckHook();
    // The writers asked for the scrap-limit check (and it ran or waits to run).
    bool scrapCheckRequested() const { return scrapRequested_; }
    // The exit status with which the scrap-limit check ends an unattended run whose check
    // passed (or whose dialog of exceeded limits was closed): 0 when the dispatch wrote every
    // output, else kExitWithoutOutput after a Debug.log line saying what is missing.
    int statusAfterScrapCheck() const;
    // An unattended dispatch has written (or tried) every output; what remains is the
    // scrap-limit check's end.
    bool unattendedOutputsDispatched() const { return outputsDispatched_; }

    // The run block writer, replaceable for tests (default: WriteLastRunFile()).
    void setRunBlockWriter(std::function<void()> writer) { runBlockWriter_ = std::move(writer); }

  private:
    enum class Pass { Marked, OutOfTolerance };
    // Selects the items of this pass; how many.
    int select(Pass pass);
    void requestScrapCheck();
    // Ends an unattended run with this status; a non-zero one after the Debug.log line that
    // names the reason.
    void endUnattended(int status, const QString& reason, int line);

    DispatchView& view_;
    OutputWriters& writers_;
    std::function<void()> runBlockWriter_;
    bool dispatching_ = false;
    bool ended_ = false;  // endProgram was called, or the run left to end to the check
    bool lastAsciiWritten_ = false;
    bool scrapRequested_ = false;
    bool scrapPending_ = false;
    bool outputProduced_ = true;  // the last unattended dispatch wrote every output
    QString missingOutput_;       // ... else what it did not write
    bool outputsDispatched_ = false;
    // This run's end has its Debug.log line: the check and the dispatch may both end the run,
    // and the reason is said once.
    mutable bool endLogged_ = false;
};

// The selection filters of the dispatch for one record.
bool PassesClassFilter(const QString& ausgabe, bool resultsFileActive);
bool PassesMarkingFilter(const QString& startOption1, bool markierung);
bool PassesOutOfToleranceFilter(double aTol, bool kritisch);

// The message of a report-form description that the start options name and that cannot be
// imported: line 9 of the message-box texts, then the file and what is wrong with it.
void ShowDescriptionImportFailure();

// The file a report-form description path names, by the rule of the description import: a
// path that is not empty and does not end in ".cfg" gets ".cfg" appended.
QString ReportDescriptionPath(const QString& path);

// Header-data names of a report-form description (the file ReportDescriptionPath names, so
// the names come from the file the dispatch imports): the grid is cut to its heading row,
// then every line after the first "[Kopfdaten]" line becomes a row, unchanged. Errors follow
// the common rule (rows added before stay).
void AktuelleKopfInformationenAnzeigen(DispatchView& view, const QString& descriptionFile);

// After an unattended run imported a report-form description: the header grid, when the
// start-up filled it from HeaderData.cfg, takes the names the import has just written there,
// each value going with its name. The description's header-data cells are numbered by its own
// names, and the values of the run were filled by the names of the description imported
// before; without this a value would land in the cell of the name that had its row.
void FollowImportedHeaderDataNames(DispatchView& view);

// Before a batch run with a report reads the part program (start options A and M with a
// form): the grid, when the start-up filled it, takes the header-data names of the report's
// description, so that the assignments fill every row its report writes. HeaderData.cfg names
// those of the description imported last, or none on a new station; a name only the new
// description has would get no value. A description that cannot be read changes nothing here:
// its import says why.
void TakeReportHeaderDataNames(DispatchView& view, const QString& descriptionFile);

// Start option A, M or O, or an unrecognised word, found no host: logs the reason in
// Debug.log and ends the program, with a non-zero status for A, M and O.
void EndWithoutHost(DispatchView& view);
// An unattended run that cannot reach its output: logs the reason in Debug.log
// (core::LogUnattendedEnd, for the procedure named) and ends the program with
// kExitWithoutOutput.
void EndWithoutOutput(DispatchView& view, const QString& reason,
                      const QString& procedure = QStringLiteral("Form_Load"));

}  // namespace mainwindow
