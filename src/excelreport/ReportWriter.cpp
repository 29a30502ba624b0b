#include "excelreport/ReportWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "acquisition/CharacteristicTable.h"
#include "core/AdvFunctions.h"
#include "core/AppStart.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "excelreport/ExcelConnection.h"
#include "excelreport/GdtSymbols.h"
#include "excelreport/NamedOutput.h"
#include "excelreport/ReportDescriptionFile.h"
#include "excelreport/ReportLayout.h"
#include "excelreport/ReportLayouts.h"
#include "excelreport/ReportPages.h"
#include "excelreport/ReportRun.h"
#include "excelreport/UniqueIdsSheet.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"
#include "resultfiles/FileNaming.h"
#include "resultfiles/OutputView.h"

namespace excelreport {

namespace {

const QString kModule = QStringLiteral("mdl_ExcelFormular");
const QString kProcedure = QStringLiteral("Excel_Formular_schreiben");

ReportHooks& hooksStore() {
    static ReportHooks hooks;
    return hooks;
}

void trace(const QString& text) {
    if (core::blnLogging) core::WriteLogFile(text);
}

QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

void message(int line, int style) { platform::MessageBoxes::show(reportMessage(line), style); }

void status(const QString& text) { resultfiles::outputView().setStatusText(text); }

void hideProgress() {
    if (reportHooks().progress) reportHooks().progress(false, 0, 0);
}

const int kInfo = platform::mb::OKOnly + platform::mb::Information + platform::mb::SystemModal;
const QString kImportedFrom = QStringLiteral("Description file in use: ");
const int kCritical = platform::mb::OKOnly + platform::mb::Critical + platform::mb::SystemModal;

// Step 6: the report layout. False after message 25, which names the stored or imported
// description and what is wrong with it when it was refused, also when a cell the run would
// write names no cell of the sheet.
bool readReportLayout(QString& templatePath) {
    QString problem;
    try {
        if (Formular_Einstellungen_aus_Registrierung_lesen(templatePath)) {
            // A cell that names none would end the run halfway, the form half-written.
            const QString cell = UnusableReportCell();
            if (cell.isEmpty()) return true;
            problem = StoredDescriptionLocation() + QStringLiteral(": ") + cell;
            setDescriptionProblem(problem);
            core::writeDebugFile(QStringLiteral("Report layout not usable: ") + problem, kModule,
                                 kProcedure, 0);
        } else {
            problem = DescriptionProblem();
        }
    } catch (const platform::ComError& error) {
        // A value of the wrong kind: the run ends here like any other unusable layout.
        problem = DescriptionProblem();
        if (problem.isEmpty()) problem = StoredDescriptionLocation();
        problem += QStringLiteral(": ") + error.description();
        core::writeDebugFile(QStringLiteral("Report layout not usable: ") + problem, kModule,
                             kProcedure, 0);
    }
    QString text = reportMessage(25);
    if (!problem.isEmpty()) {
        text += QStringLiteral("\r\n\r\n") + problem;
        if (!core::LastUsedConfig.isEmpty() && !problem.startsWith(core::LastUsedConfig))
            text += QStringLiteral("\r\n") + kImportedFrom + core::LastUsedConfig;
    }
    platform::MessageBoxes::show(text, kInfo);
    return false;
}

// Whether the file is a workbook of the binary .xls format (by name or by content).
bool isBinaryWorkbook(const QString& path) {
    if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) return true;
    if (!QFileInfo(path).isFile()) return false;  // a pipe is not waited for a second time
    try {
        return platform::ReadFileHead(path, 8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    } catch (const platform::ComError&) {
        return false;  // opening the form reports why it cannot be read
    }
}

// Whether an open workbook is the form file. File names here tell letter case apart:
// "report.xlsx" open beside the form "Report.xlsx" is another file, and the report must not
// go into it. A relative or untidy form path names the same file as its absolute form.
bool sameWorkbookFile(const QString& fullName, const QString& templatePath) {
    if (!QFileInfo(fullName).isAbsolute()) return false;  // never saved: no file at all
    return QDir::cleanPath(fullName) == QDir::cleanPath(QFileInfo(templatePath).absoluteFilePath());
}

// Step 8: the report workbook, found among the open ones or opened. False after message 29,
// which names the form (`form`: the operator's, also when a working copy of it is opened)
// and, for a binary .xls form, says that this format is not supported.
bool openReportWorkbook(const QString& templatePath, const QString& form,
                        bool& anotherWorkbookMet) {
    try {
        core::xlWorkbook.reset();
        anotherWorkbookMet = false;
        if (!core::xlApp || core::xlApp->isNothing()) GetExcelObject();
        if (!core::xlApp || core::xlApp->isNothing())
            throw platform::ComError(91, QStringLiteral("Object variable not set"));
        spreadsheet::Workbooks books = core::xlApp->Workbooks();
        for (int i = 1; i <= books.Count(); ++i) {
            spreadsheet::Workbook book = books.Item(i);
            if (sameWorkbookFile(book.FullName(), templatePath)) {
                core::xlWorkbook = std::make_shared<spreadsheet::Workbook>(book);
                book.Activate();
                break;
            }
            anotherWorkbookMet = true;
        }
        if (!core::xlWorkbook) {
            spreadsheet::Workbook book = books.Open(templatePath);
            core::xlWorkbook = std::make_shared<spreadsheet::Workbook>(book);
            book.Activate();
        }
        // A sheet is read when first used: a damaged "Master" (not well-formed, not a
        // worksheet) failed inside the run, whose page errors are passed over, and the run
        // ended on an error that named neither the form nor the damage. Read here, it is told
        // as the form that cannot be opened; a form without "Master" is told later.
        spreadsheet::Worksheet master;
        try {
            master = core::xlWorkbook->Worksheets().Item(QStringLiteral("Master"));
        } catch (const std::exception&) {
        }
        if (master) master.Range(QStringLiteral("A1")).Value();
        core::xlApp->setVisible(false);
        return true;
    } catch (const std::exception& error) {
        core::writeDebugFile(
            QStringLiteral("Report form not opened: ") + QString::fromUtf8(error.what()), kModule,
            kProcedure, 0);
        const QString reason =
            isBinaryWorkbook(templatePath)
                ? QStringLiteral(
                      "The binary .xls format is not supported: only .xlsx and .xlsm "
                      "report forms can be filled. Save the form as .xlsx and name "
                      "that file.")
                : QString::fromUtf8(error.what());
        platform::MessageBoxes::show(
            reportMessage(29) + QStringLiteral("\r\n") + form + QStringLiteral("\r\n") + reason,
            kCritical);
        // Nothing was written; the run's own workbooks go again.
        if (core::xlApp && !core::xlApp->isNothing()) {
            try {
                CloseOwnWorkbooks();
            } catch (const std::exception&) {
            }
        }
        return false;
    }
}

// Step 14. False when the save dialog was cancelled.
bool saveReport(QString& templatePath, bool separateFile, const ReportRun& run,
                const QString& fileTime) {
    spreadsheet::Workbook book = core::xlApp->ActiveWorkbook();
    if (core::blnFormularReadOnly) {
        std::optional<QString> chosen;
        try {
            if (reportHooks().askSaveName)
                chosen = reportHooks().askSaveName(SaveDialogFilter(core::ExcelVersion));
        } catch (const std::exception&) {
            chosen.reset();
        }
        if (!chosen || chosen->isEmpty()) {
            status(QStringLiteral("Transfer aborted"));
            hideProgress();
            return false;
        }
        book.SaveAs(*chosen);
        // The form stays as it was: the status line and the run file name the file written.
        templatePath = book.FullName();
    } else if (separateFile) {
        // The dated name names the run's second only: a further run within it (a quick batch
        // of OOT runs) would replace the earlier run's report, which both run-file blocks
        // would then name. Another station's run writing into this folder may take the name
        // found free before the report is in place: its report stays, and this one takes
        // the next free name. The path names the report only once it is written, so the
        // cleanup of a failed run never removes the other station's.
        const QString dated =
            SeparateFilePath(templatePath, platform::shortDate(run.runDate), fileTime);
        spreadsheet::SaveAsOptions newFile;
        newFile.newFileOnly = true;
        for (int attempt = 0;; ++attempt) {
            const QString path = platform::FirstFreeNumberedPath(dated);
            try {
                book.SaveAs(path, newFile);
                templatePath = path;
                break;
            } catch (const platform::ComError& error) {
                if (error.number() != platform::err::FileAlreadyExists || attempt == 100) throw;
            }
        }
    } else {
        book.Save();
    }
    trace(QStringLiteral("Excel file save <done>"));
    return true;
}

// The files a named-output run made that no one names when the run fails: the working copy
// and the dated report saved from it (a separate report). Removed when the run fails before
// its report is finished, so no failed run leaves them behind; the next run makes its own.
class NamedOutputLeftovers {
  public:
    NamedOutputLeftovers(const QString& workingCopy, const QString& report, bool separateFile)
        : workingCopy_(workingCopy), report_(report), separateFile_(separateFile) {}
    NamedOutputLeftovers(const NamedOutputLeftovers&) = delete;
    NamedOutputLeftovers& operator=(const NamedOutputLeftovers&) = delete;
    ~NamedOutputLeftovers() {
        if (!armed_ || workingCopy_.isEmpty()) return;
        QFile::remove(workingCopy_);
        // Only the working copy's own dated copy: a name the operator chose is never touched.
        const QFileInfo copy(workingCopy_);
        const QFileInfo report(report_);
        if (separateFile_ && !core::blnFormularReadOnly && report_ != workingCopy_ &&
            report.absolutePath() == copy.absolutePath() &&
            report.fileName().startsWith(copy.completeBaseName() + QStringLiteral("__")))
            QFile::remove(report_);
    }
    void keep() { armed_ = false; }

  private:
    const QString& workingCopy_;
    const QString& report_;
    bool separateFile_;
    bool armed_ = true;
};

}  // namespace

void setReportHooks(ReportHooks hooks) { hooksStore() = std::move(hooks); }
const ReportHooks& reportHooks() { return hooksStore(); }

QString SaveDialogFilter(const QString& excelVersion) {
    static const QStringList oldVersions{"8.0", "9.0", "10.0", "11.0", "andere"};
    static const QStringList newVersions{"12.0", "14.0", "15.0", "16.0"};
    if (oldVersions.contains(excelVersion)) return QStringLiteral("Excel Workbook (*.xls)|*.xls|");
    if (newVersions.contains(excelVersion))
        return QStringLiteral("Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*");
    return QString();
}

QString SeparateFilePath(const QString& templatePath, const QString& dateText,
                         const QString& timeText) {
    QString base = templatePath;
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    const int slash = base.lastIndexOf(QLatin1Char('/'));
    if (dot > slash) base.truncate(dot);
    // A short date such as 12/14/26 must not add folders to the name, and the run file must
    // be able to name the report: a date's letter its code page cannot hold (the Cyrillic
    // "г." of a Bulgarian date on a machine of another code page) becomes "_", as in the
    // result-file names.
    QString date = platform::TextCodec::ansiHoldable(dateText);
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    date.replace(QLatin1Char('\\'), QLatin1Char('-'));
    const bool xls = templatePath.endsWith(QLatin1String(".xls"));
    const QString tail = QStringLiteral("__") + date + QStringLiteral("__") + timeText +
                         (xls ? QStringLiteral(".xls") : QStringLiteral(".xlsx"));
    // A form whose name just fits leaves no room for the date and time (a file name holds 255
    // bytes): its name is shortened, and the run's report is saved after all.
    const QString folder = base.left(slash + 1);
    return folder + platform::FitNameLimit(QString(), base.mid(slash + 1), tail) + tail;
}

bool Excel_Formular_schreiben(QString& templatePath, bool separateFile) {
    resultfiles::OutputView& view = resultfiles::outputView();
    FormularPfad = templatePath;
    trace(QStringLiteral("ExcelFileName = ") + templatePath);
    status(reportStatus(5) + QStringLiteral(" ") + templatePath + QStringLiteral(" ") +
           reportStatus(6));

    ReportRun run;
    // One reading of the clock, in whole seconds as the run's time text holds it: the time
    // cells and the dated file name of one run show the same second.
    const QDateTime now = resultfiles::currentDateTime();
    run.runDate = now.date();
    run.runTime = QTime(now.time().hour(), now.time().minute(), now.time().second());
    run.separateFile = separateFile;
    const QString fileTime = resultfiles::GetTimeString(now);

    if (view.listCount() == 0) {
        message(23, kInfo);
        return false;
    }
    if (view.selectedCount() == 0) {
        message(24, kInfo);
        return false;
    }

    // A blank path is refused before the settings are read: reading them for no form would
    // let the example-description fallback replace the stored layout.
    if (templatePath.trimmed().isEmpty()) {
        message(27, kInfo);
        return false;
    }

    QString extension;
    QString workingCopy;
    const bool namedOutput = acquisition::ResultsFile.blnAktiv && core::blnZeilen;
    if (namedOutput) {
        extension = NamedOutputExtension(templatePath);
        templatePath = PrepareNamedOutput(templatePath, extension);
        workingCopy = templatePath;
    }
    NamedOutputLeftovers leftovers(workingCopy, templatePath, separateFile);

    trace(QStringLiteral("Formular_Einstellungen_aus_Registrierung_lesen <begin>"));
    if (!readReportLayout(templatePath)) return false;
    trace(QStringLiteral("Formular_Einstellungen_aus_Registrierung_lesen <done>"));

    if (templatePath.trimmed().isEmpty()) {
        message(27, kInfo);
        return false;
    }
    if (!fctExcelConnect()) {
        message(26, kCritical);
        return false;
    }

    bool anotherWorkbookMet = false;
    // In named-output mode the working copy is opened; the operator knows the form.
    if (!openReportWorkbook(templatePath, FormularPfad, anotherWorkbookMet)) return false;

    int line = 90;
    try {
        core::xlWorksheets = std::make_shared<spreadsheet::Sheets>(core::xlApp->Worksheets());
        bool linesMoved = false;
        CheckUniqueIDs(&linesMoved);

        line = 100;
        // The layouts write each characteristic's heading afresh into its row or column: a
        // program whose lines now hold other characteristics, written into an existing
        // report, would put the earlier runs' values under this run's headings. A report
        // whose headings name other characteristics is passed over; without ID cells they
        // cannot be told, and a changed program begins a report of its own.
        BerichtNr = linesMoved && !blnFormIDColum ? FirstUnusedReport() : 1;
        run.page = 1;
        for (;;) {
            // Set afresh by NewReportPage, so they tell how this report's page was had.
            blnSeiteAngelegt = false;
            blnSeiteGewaehlt = false;
            if (!NewReportPage(run.page, run.lastSheet)) {
                status(QStringLiteral("Error writing Excel file"));
                hideProgress();
                return false;
            }
            // A report whose first page was just made from "Master" and is full at once
            // means the template itself has no free place: beginning yet another report
            // would never end.
            const bool freshReport = blnSeiteAngelegt;
            if (blnSeiteGewaehlt && ReportHoldsOtherCharacteristics(run, linesMoved)) {
                ++BerichtNr;
                run.page = 1;
                continue;
            }
            line = 110;
            run.rowOnPage = 0;
            blnNeueSeite = true;
            run.fontInstalled = IsFontInstalled(kGdtSymbolFont);
            trace(QStringLiteral("BlnZeilen = ") + boolText(core::blnZeilen));

            line = 120;
            const LayoutResult result = core::blnZeilen ? WriteCharacteristicsInRows(run)
                                                        : WriteCharacteristicsInColumns(run);
            if (result == LayoutResult::Stopped) return false;
            if (result == LayoutResult::Done) break;
            if (freshReport)
                throw platform::ComError(
                    1004, QStringLiteral("The report form has no free measured-value place"));
            ++BerichtNr;
            run.page = 1;
        }

        line = 130;
        trace(QStringLiteral("Data export <done>"));
        WritePageCount();

        line = 140;
        if (!saveReport(templatePath, separateFile, run, fileTime)) {
            // The form is left as it was: the run's workbooks close unsaved.
            CloseAndRelease();
            return false;
        }

        QString outputName;
        QString refusedSheetName;
        if (namedOutput) {
            line = 150;
            outputName = FinishNamedOutput(extension, refusedSheetName);
        }
        // The report is whole from here on: whatever fails later, it is not removed.
        leftovers.keep();

        line = 160;
        bool closed = false;
        try {
            closed = CloseOwnWorkbooks();
        } catch (const std::exception&) {
            closed = false;
        }
        if (!closed) message(36, kCritical);
        if (core::xlApp && !core::xlApp->isNothing()) core::xlApp->setVisible(anotherWorkbookMet);
        anotherWorkbookMet = false;
        if (!fctExcelDisconnect()) message(37, platform::mb::OKOnly + platform::mb::Critical);
        if (core::blnLogging)
            trace(QStringLiteral("Excel release = ") + boolText(fctExcelDisconnect()));

        if (namedOutput) {
            line = 170;
            // The status line and the run file name the file the report now is.
            const QString renamed = RenameFile(templatePath, outputName);
            if (!renamed.isEmpty()) templatePath = renamed;
            // A separate report (the second one of ALO) was saved under a name of its own, so
            // the working copy is still the blank form: nothing names it, it is not left over.
            if (templatePath != workingCopy) QFile::remove(workingCopy);
            // Told once the report is whole under its own name; the run goes on from there.
            if (!refusedSheetName.isEmpty())
                core::ReportError(1004, refusedSheetName, kModule, kProcedure, 150,
                                  core::ErrorBox::Critical);
        }

        line = 180;
        status(reportStatus(2) + QStringLiteral(" ") + templatePath + QStringLiteral(" ") +
               reportStatus(3));
        hideProgress();

        line = 190;
        const resultfiles::OutputHooks& hooks = resultfiles::outputHooks();
        if (!acquisition::blnImportModus && hooks.OIDateiFilesSchreiben)
            hooks.OIDateiFilesSchreiben(templatePath, QStringLiteral("Excel"));

        line = 200;
        if (core::SchrottgrenzenTest) {
            if (hooks.SchrottgrenzenPrueffen) hooks.SchrottgrenzenPrueffen();
        } else if (acquisition::blnImportModus) {
            // A K-field import ends its run itself.
        } else if (core::blnManuellerLauf) {
            if (reportHooks().enableMainWindow) reportHooks().enableMainWindow();
        } else {
            if (core::Startoptionen[4].toUpper() == QLatin1String("ALO") && !blnALOErsterLauf) {
                blnALOErsterLauf = true;
            } else if (reportHooks().endUnattendedRun) {
                reportHooks().endUnattendedRun();
            }
            if (reportHooks().enableMainWindow) reportHooks().enableMainWindow();
        }
        trace(QStringLiteral("Excel export <done>"));
        return true;
    } catch (const std::exception& error) {
        core::ReportError(error, kModule, kProcedure, line, core::ErrorBox::Critical);
        status(QStringLiteral("Error writing Excel file"));
        hideProgress();
        // The half-filled form is not saved: the run's workbooks close unsaved.
        if (core::xlApp && !core::xlApp->isNothing()) {
            try {
                CloseOwnWorkbooks();
            } catch (const std::exception&) {
            }
        }
        core::xlApp.reset();
        return false;
    }
}

}  // namespace excelreport
