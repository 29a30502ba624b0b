#include "mainwindow/OutputDispatch.h"

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/BrowseFolder.h"
#include "core/ExitStatus.h"
#include "core/Globals.h"
#include "excelreport/ReportDescriptionFile.h"
#include "excelreport/ReportWriter.h"
#include "mainwindow/RunFile.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "resultfiles/AsciiOutput.h"
#include "resultfiles/HeaderDataFile.h"
#include "scraplimits/ScrapLimitCheck.h"

namespace mainwindow {

namespace {

const QString kModule = QStringLiteral("frm_Hauptfenster");

bool isUnattendedLetter(const QString& option1) {
    const QString lower = option1.toLower();
    return lower == QLatin1String("a") || lower == QLatin1String("m") ||
           lower == QLatin1String("o");
}

// Clears a flag when the scope ends, also by an exception.
class FlagGuard {
  public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& flag_;
};

// A result file was written, but the run file could not record it: whoever reads the run
// file does not get it.
QString unnamedOutputReason() {
    return QStringLiteral("the run file \"") + LastRunFilePath() +
           QStringLiteral("\" does not name the output written");
}

}  // namespace

bool DefaultOutputWriters::writeAscii() { return resultfiles::WriteASCIIFile(); }

bool DefaultOutputWriters::importReportDescription(const QString& descriptionFile) {
    QString file = descriptionFile;
    return excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file);
}

bool DefaultOutputWriters::writeExcelReport(const QString& templatePath, bool outOfTolerance) {
    QString path = templatePath;
    return excelreport::Excel_Formular_schreiben(path, outOfTolerance);
}

bool DefaultOutputWriters::checkScrapLimits() {
    scraplimits::SchrottgrenzenPrueffen();
    return true;
}

bool PassesClassFilter(const QString& ausgabe, bool resultsFileActive) {
    if (ausgabe == QLatin1String("BEIDE")) return true;
    return ausgabe == (resultsFileActive ? QLatin1String("STATISTIK") : QLatin1String("PROTOKOLL"));
}

bool PassesMarkingFilter(const QString& startOption1, bool markierung) {
    return startOption1.toUpper() == QLatin1String("A") || markierung;
}

bool PassesOutOfToleranceFilter(double aTol, bool kritisch) { return aTol != 0.0 || kritisch; }

int OutputDispatch::select(Pass pass) {
    const QString option1 = core::Startoptionen[1];
    const bool resultsFile = acquisition::ResultsFile.blnAktiv;
    const int count = view_.listCount();
    std::vector<bool> items(static_cast<size_t>(count), false);
    int selected = 0;
    for (int item = 0; item < count; ++item) {
        // A list longer than the table (it should never be) must not read past it.
        if (item + 1 > acquisition::AnzahlDerMerkmale()) break;
        const acquisition::Merkmal& record = acquisition::Merkmale[item + 1];
        if (!PassesClassFilter(record.Ausgabe, resultsFile)) continue;
        if (!PassesMarkingFilter(option1, record.Markierung)) continue;
        if (pass == Pass::OutOfTolerance &&
            !PassesOutOfToleranceFilter(record.ATol, record.Kritisch))
            continue;
        items[static_cast<size_t>(item)] = true;
        ++selected;
    }
    view_.selectItems(items);
    return selected;
}

std::function<void()> OutputDispatch::scrapCheckHook() {
    return [this] { requestScrapCheck(); };
}

void OutputDispatch::requestScrapCheck() {
    scrapRequested_ = true;
    if (dispatching_) {
        scrapPending_ = true;
        return;
    }
    writers_.checkScrapLimits();
}

void OutputDispatch::StartoptionenAuswerten() {
    int line = 10;
    scrapRequested_ = false;
    scrapPending_ = false;
    ended_ = false;
    endLogged_ = false;
    outputProduced_ = true;
    const QString option1 = core::Startoptionen[1];
    try {
        if (runBlockWriter_)
            runBlockWriter_();
        else
            WriteLastRunFile();
        line = 20;
        if (isUnattendedLetter(option1)) {
            bool produced = false;
            QString missing;  // what was not written
            const int failedRecordsBefore = FailedRunFileRecords();
            {
                FlagGuard guard(dispatching_);
                line = 30;
                view_.clearSelection();
                QString word = core::Startoptionen[4].toUpper();
                if (word.trimmed().isEmpty()) word = QStringLiteral("ALL");
                line = 40;
                int selected = 0;
                if (word == QLatin1String("ALL") || word == QLatin1String("ALO"))
                    selected = select(Pass::Marked);
                else if (word == QLatin1String("OOT"))
                    selected = select(Pass::OutOfTolerance);
                // The writers refuse an empty list or selection with a box only: the log
                // says so, or a script's operator could not tell it from a write error.
                QString why;
                if (view_.listCount() == 0)
                    why = QStringLiteral(": the run has no characteristic");
                else if (selected == 0)
                    why = QStringLiteral(": no characteristic is selected by \"") + word +
                          QStringLiteral("\"");
                if (core::Startoptionen[2].isEmpty()) {
                    line = 50;
                    ASCII();
                    if (ended_) return;
                    produced = lastAsciiWritten_;
                    missing = QStringLiteral("the ASCII/CSV file was not written") + why;
                } else {
                    line = 60;
                    const QString description = core::Startoptionen[3];
                    if (!writers_.importReportDescription(description)) {
                        ShowDescriptionImportFailure();
                        // A batch run must not wait for a person: it ends without a report.
                        endUnattended(kExitWithoutOutput,
                                      QStringLiteral("the report-form description \"") +
                                          ReportDescriptionPath(description) +
                                          QStringLiteral("\" cannot be imported, no report"),
                                      line);
                        return;
                    }
                    FollowImportedHeaderDataNames(view_);
                    line = 70;
                    produced = writers_.writeExcelReport(core::Startoptionen[2],
                                                         word == QLatin1String("OOT"));
                    missing = QStringLiteral("the Excel report \"") + core::Startoptionen[2] +
                              QStringLiteral("\" was not written") + why;
                    if (word == QLatin1String("ALO")) {
                        line = 80;
                        view_.clearSelection();
                        const bool anyOutOfTolerance = select(Pass::OutOfTolerance) > 0;
                        const QString second = core::Startoptionen[5];
                        if (!second.trimmed().isEmpty()) {
                            // A part with nothing out of tolerance has nothing for the second
                            // report: the writer says so, and the run still wrote all it had.
                            const bool secondWritten =
                                writers_.writeExcelReport(second, true) || !anyOutOfTolerance;
                            if (produced && !secondWritten)
                                missing = QStringLiteral("the second Excel report \"") + second +
                                          QStringLiteral("\" was not written");
                            produced = secondWritten && produced;
                        }
                    }
                }
            }
            line = 90;
            if (produced && FailedRunFileRecords() != failedRecordsBefore) {
                produced = false;
                missing = unnamedOutputReason();
            }
            outputProduced_ = produced;
            missingOutput_ = produced ? QString() : missing;
            outputsDispatched_ = true;
            // The check the writers asked for runs now that every output is written; it
            // ends the run itself.
            bool scrapCheckRan = false;
            if (scrapPending_) {
                scrapPending_ = false;
                scrapCheckRan = writers_.checkScrapLimits();
            }
            if (!core::SchrottgrenzenTest) {
                endUnattended(produced ? core::kExitDone : kExitWithoutOutput, missing, line);
                return;
            }
            if (!scrapRequested_) {
                // No writer ran the check, so nothing else would end this batch run.
                endUnattended(kExitWithoutOutput,
                              missing + QStringLiteral(" and the scrap-limit check did not run"),
                              line);
                return;
            }
            if (!scrapCheckRan) {
                // Without a check nothing else would end this batch run either.
                endUnattended(produced ? core::kExitDone : kExitWithoutOutput, missing, line);
                return;
            }
        }
        line = 100;
        view_.refresh();
    } catch (const std::exception& error) {
        core::ReportError(error, kModule, QStringLiteral("StartoptionenAuswerten"), line,
                          core::ErrorBox::LogOnly);
        // Staying open here would leave a batch run waiting for good.
        if (isUnattendedLetter(option1) && !ended_)
            endUnattended(kExitWithoutOutput,
                          QStringLiteral("a run-time error stopped the output dispatch"), line);
    }
}

void OutputDispatch::endUnattended(int status, const QString& reason, int line) {
    if (status != core::kExitDone && !endLogged_) {
        core::LogUnattendedEnd(reason, kModule, QStringLiteral("StartoptionenAuswerten"), line,
                               status);
        endLogged_ = true;
    }
    ended_ = true;
    view_.endProgram(status);
}

int OutputDispatch::statusAfterScrapCheck() const {
    if (outputProduced_) return core::kExitDone;
    if (!endLogged_) {
        core::LogUnattendedEnd(missingOutput_, kModule, QStringLiteral("StartoptionenAuswerten"),
                               90);
        endLogged_ = true;
    }
    return kExitWithoutOutput;
}

void OutputDispatch::ASCII() {
    if (platform::toBool(core::SelectFolder)) {
        const QString chosen =
            core::BrowseForFolder(QStringLiteral("Select folder for output"), core::DIR,
                                  view_.window(), true, QString(), true);
        if (!chosen.isEmpty()) core::DIR = chosen;
    }
    subWerteAusgeben();
}

void OutputDispatch::ASCIIFromToolbar() {
    try {
        ASCII();
    } catch (const std::exception& error) {
        core::ReportError(error, kModule, QStringLiteral("ASCII"), 0);
    }
}

bool OutputDispatch::subWerteAusgeben() {
    const int failedRecordsBefore = FailedRunFileRecords();
    lastAsciiWritten_ = writers_.writeAscii();
    if (lastAsciiWritten_ && core::Startoptionen[1].toUpper() == QLatin1String("A")) {
        // The check may end the run itself, with the dispatch's status.
        const bool named = FailedRunFileRecords() == failedRecordsBefore;
        if (!named) {
            outputProduced_ = false;
            missingOutput_ = unnamedOutputReason();
        }
        bool scrapCheckRan = false;
        if (scrapPending_) {
            scrapPending_ = false;
            scrapCheckRan = writers_.checkScrapLimits();
        }
        if (!named) {
            endUnattended(kExitWithoutOutput, missingOutput_, 50);
            return lastAsciiWritten_;
        }
        ended_ = true;
        // A check that ran ends the run itself: at once when nothing exceeds, else when the
        // operator closes the dialog of exceeded limits. Ended here, a part beyond its scrap
        // limit left the batch as done, its dialog gone unseen.
        if (!scrapCheckRan) view_.endProgram(0);
    }
    return lastAsciiWritten_;
}

void ShowDescriptionImportFailure() {
    // Line 9, then which file and what is wrong with it.
    QString text = core::languageLine(core::LanguageStrings.MessageBoxen, 9);
    const QString problem = excelreport::DescriptionProblem();
    if (!problem.isEmpty()) text += QStringLiteral("\r\n") + problem;
    platform::MessageBoxes::show(text, platform::mb::OKOnly + platform::mb::Critical);
}

QString ReportDescriptionPath(const QString& path) {
    if (path.isEmpty() || path.endsWith(QLatin1String(".cfg"))) return path;
    return path + QStringLiteral(".cfg");
}

void AktuelleKopfInformationenAnzeigen(DispatchView& view, const QString& descriptionFile) {
    int line = 10;
    try {
        view.setHeaderGridRows(1);
        line = 20;
        // Read as the description's import reads it: a byte-order mark names the encoding.
        const QStringList lines = platform::ReadTextLines(ReportDescriptionPath(descriptionFile));
        line = 30;
        QStringList names;
        bool inSection = false;
        for (const QString& text : lines) {
            if (inSection) names.append(text);
            if (!inSection && excelreport::IsHeaderDataMarker(text)) inSection = true;
        }
        // Every row at once: grown a row per name, the grid restyled all its rows each time.
        view.setHeaderGridRows(static_cast<int>(names.size()) + 1);
        for (int row = 1; row <= names.size(); ++row)
            view.setHeaderGridText(row, 0, names.at(row - 1));
    } catch (const std::exception& error) {
        core::ReportError(error, kModule, QStringLiteral("AktuelleKopfInformationenAnzeigen"),
                          line);
    }
}

namespace {

// The grid's rows for these names, each value going with its name.
void LayHeaderGridFor(DispatchView& view, const QStringList& names) {
    constexpr int kColumns = 2;
    QList<QStringList> rows;
    for (int row = 1; row < view.headerGridRows(); ++row)
        rows.append({view.headerGridText(row, 0), view.headerGridText(row, 1)});
    rows = resultfiles::HeaderRowsForNames(rows, names, kColumns);
    view.setHeaderGridRows(static_cast<int>(rows.size()) + 1);
    for (int row = 1; row <= rows.size(); ++row)
        for (int column = 0; column < kColumns; ++column)
            view.setHeaderGridText(row, column, rows.at(row - 1).at(column));
}

}  // namespace

void FollowImportedHeaderDataNames(DispatchView& view) {
    QStringList names;
    try {
        // A start-up that did not fill the grid (HEADER off) leaves it alone here too.
        if (!platform::toBool(core::HeaderBeimStart)) return;
        names = resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath());
    } catch (const std::exception&) {
        return;  // no names written: the grid stays as the start-up filled it
    }
    LayHeaderGridFor(view, names);
}

void TakeReportHeaderDataNames(DispatchView& view, const QString& descriptionFile) {
    QStringList names;
    try {
        if (!platform::toBool(core::HeaderBeimStart)) return;
        // Read as the import reads it, and the names it will write to HeaderData.cfg.
        const QStringList lines = platform::ReadTextLines(ReportDescriptionPath(descriptionFile));
        names = excelreport::DescriptionHeaderNames(lines);
    } catch (const std::exception&) {
        return;
    }
    LayHeaderGridFor(view, names);
}

void EndWithoutHost(DispatchView& view) {
    const int status = isUnattendedLetter(core::Startoptionen[1]) ? kExitWithoutOutput : 0;
    // A host that runs but cannot be attached (it does not answer in time, its version is no
    // number) is no absent host: the log says what the attach met.
    const QString& error = acquisition::TvxAttachError;
    core::LogUnattendedEnd(
        error.isEmpty() ? QStringLiteral("Talvex is not running")
                        : QStringLiteral("Talvex cannot be attached (") + error + QLatin1Char(')'),
        kModule, QStringLiteral("Form_Load"), 0, status);
    view.endProgram(status);
}

void EndWithoutOutput(DispatchView& view, const QString& reason, const QString& procedure) {
    core::LogUnattendedEnd(reason, kModule, procedure);
    view.endProgram(kExitWithoutOutput);
}

}  // namespace mainwindow
