/*
 * Test support for the Excel report writer. A fake output view stands in for the main window,
 * SavedBook reopens a written workbook so tests can read it, and ReportWriterFixture wires the
 * fake into the writer. SetUp installs the fake view, hooks that record run-file writes, scrap
 * checks, window enabling, unattended-run ends and save-name prompts, and a fixed clock, then
 * resets the writer's and acquisition's globals. TearDown unhooks all of these. A test typically
 * calls useLayout and makeForm, adds records with addItem, calls write, and then inspects the
 * result through SavedBook or the recorded fields.
 */
#pragma once

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <memory>
#include <vector>

#include "ExcelReportTestFixture.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/ImportStavra.h"
#include "core/Language.h"
#include "excelreport/ReportWriter.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/FileNaming.h"
#include "resultfiles/OutputView.h"
#include "spreadsheet/Spreadsheet.h"

namespace excelreporttest {

// The main window's list, header grid and status bar as the report writer sees them.
class FakeOutputView : public resultfiles::OutputView {
  public:
    QStringList items;
    QSet<int> selected;
    QStringList headerValues;  // header-data line j has headerValues[j - 1]
    QStringList statuses;

    int listCount() const override { return static_cast<int>(items.size()); }
    int selectedCount() const override { return static_cast<int>(selected.size()); }
    bool isSelected(int item) const { return selected.contains(item); }
    std::vector<bool> selectedItems() const override {
        // Rows are sized to the list, and selected indices outside it are ignored. For example,
        // three items with selected {1, 5} give [false, true, false].
        std::vector<bool> rows(static_cast<size_t>(static_cast<int>(items.size())), false);
        for (int item : selected)
            if (item >= 0 && item < static_cast<int>(rows.size()))
                rows[static_cast<size_t>(item)] = true;
        return rows;
    }
    void setCurrentItem(int) override {}
    // Row 0 of the grid is reserved, so data line j sits at row j and the count is one more than
    // headerValues. For example, headerValues {"A", "B"} give 3 rows.
    int headerGridRows() const override { return static_cast<int>(headerValues.size()) + 1; }
    QString headerGridText(int row, int column) const override {
        // Only column 1 of rows from 1 up carries text. QStringList::value yields an empty string
        // past the end, so headerGridText(2, 1) with {"A", "B"} returns "B", and row 3 returns "".
        return column == 1 && row >= 1 ? headerValues.value(row - 1) : QString();
    }
    // Statuses are appended in call order, so a test can check the sequence of messages and not
    // just the last one.
    void setStatusText(const QString& text) override { statuses.append(text); }
};

// A saved workbook opened in an Excel of its own, closed again when it goes.
class SavedBook {
  public:
    // app_ is declared before book_, so it is constructed first and exists when Open runs.
    // Reordering the members would open the workbook through an unconstructed application.
    explicit SavedBook(const QString& path)
        : app_(spreadsheet::Application::create()), book_(app_.Workbooks().Open(path)) {}
    // Copying is deleted so only one object ever quits this Excel instance.
    ~SavedBook() { app_.Quit(); }
    SavedBook(const SavedBook&) = delete;
    SavedBook& operator=(const SavedBook&) = delete;

    QString text(const QString& sheet, const QString& address) const {
        // FormulaR1C1 returns a formula cell's formula in R1C1 notation rather than its computed
        // value.
        return book_.Worksheets().Item(sheet).Range(address).FormulaR1C1();
    }
    spreadsheet::Range range(const QString& sheet, const QString& address) const {
        return book_.Worksheets().Item(sheet).Range(address);
    }
    spreadsheet::Worksheet sheet(const QString& name) const {
        return book_.Worksheets().Item(name);
    }
    QStringList sheetNames() const {
        QStringList names;
        spreadsheet::Sheets sheets = book_.Worksheets();
        // Worksheet indices start at 1, so the loop runs from 1 to Count inclusive.
        for (int i = 1; i <= sheets.Count(); ++i) names.append(sheets.Item(i).Name());
        return names;
    }

  private:
    spreadsheet::Application app_;
    spreadsheet::Workbook book_;
};

// The report writer's world: a fake main window, a fixed clock, the run-file and scrap-check
// hooks recorded, numbered message texts ("text <n>"), writer state at its start.
class ReportWriterFixture : public ExcelReportFixture {
  protected:
    void SetUp() override {
        ExcelReportFixture::SetUp();
        core::CurrentUser = 0;
        // Entries 0 to 60 are filled so that index n holds "text n", which is what msg(n) builds.
        // A test can then recognise which message the writer chose.
        for (int i = 0; i <= 60; ++i)
            core::LanguageStrings.MessageBoxen.append(QString("text %1").arg(i));
        resultfiles::setOutputView(&view_);
        resultfiles::OutputHooks hooks;
        hooks.OIDateiFilesSchreiben = [this](const QString& path, const QString& kind) {
            // Each run-file write is recorded as "kind=path".
            runFile_.append(kind + "=" + path);
        };
        hooks.SchrottgrenzenPrueffen = [this] { ++scrapChecks_; };
        resultfiles::setOutputHooks(std::move(hooks));
        excelreport::ReportHooks report;
        // The writer reads list text from the fake view, and an index past the end gives an empty
        // string.
        report.listText = [this](int item) { return view_.items.value(item); };
        report.enableMainWindow = [this] { ++enabled_; };
        report.endUnattendedRun = [this] { ++ended_; };
        // Each prompt records its file filter and answers with whatever saveName_ holds. saveName_
        // starts empty unless a test sets it.
        report.askSaveName = [this](const QString& filter) {
            filters_.append(filter);
            return saveName_;
        };
        excelreport::setReportHooks(std::move(report));
        // The clock is fixed so that dates and times written into the report are the same on every
        // run.
        resultfiles::setClock([] { return QDateTime(QDate(2026, 3, 9), QTime(9, 30, 15)); });
        // These writer globals persist between tests, so each one is zeroed here. Otherwise page
        // counts and running numbers would carry over from the previous test.
        excelreport::BerichtNr = 0;
        excelreport::SeitenAnzahl = 0;
        excelreport::LfdNrZaehler = 0;
        excelreport::blnNeueSeite = false;
        excelreport::blnSeiteAngelegt = false;
        excelreport::blnSeiteGewaehlt = false;
        excelreport::blnALOErsterLauf = false;
        acquisition::Merkmale.clear();
        acquisition::Kommentare.clear();
        acquisition::ResultsFile = {};
        acquisition::blnImportModus = false;
        acquisition::Zustand.blnMultiLine = false;
        // These program name, drawing number and index values are what tests expect in the
        // report's header cells.
        acquisition::ProgName = "PROG-1";
        acquisition::ProgZgNr = "DRW-7";
        acquisition::ProgIndex = "C";
        core::Startoptionen = {};
        core::blnManuellerLauf = true;
        core::blnFormularReadOnly = false;
        core::ExcelVersion = "16.0";
    }
    void TearDown() override {
        // The view and hooks are detached before the base teardown so nothing keeps pointers into
        // this destroyed fixture.
        resultfiles::setOutputView(nullptr);
        resultfiles::setOutputHooks({});
        excelreport::setReportHooks({});
        resultfiles::setClock({});
        acquisition::Merkmale.clear();
        acquisition::Kommentare.clear();
        acquisition::ResultsFile = {};
        ExcelReportFixture::TearDown();
    }

    // The report layout in the settings INI file: the given settings over `base`.
    void useLayout(QList<std::pair<QString, QString>> base,
                   const QMap<QString, QString>& changes = {}) {
        // The keys are written under the second section header; the [Settings] section stays
        // empty.
        QStringList lines{"[Settings]", "[ExcelReportSettings]"};
        for (auto& [key, value] : base) {
            if (changes.contains(key)) value = changes[key];
            if (value != "<absent>") lines.append(key + "=" + value);
        }
        writeLines(core::GetIniFileName(), lines);
    }
    // Characteristics in rows: rows 10 to 12, measured values in F and G.
    static QList<std::pair<QString, QString>> rowsLayout() {
        // AnzahlDerKopfdatenZeilen is 2 here, matching the two Kopfdaten_*_1 and Kopfdaten_*_2
        // pairs below.
        return {{"AnzahlDerKopfdatenZeilen", "2"},
                {"Zeile_Spalte", "True"},
                {"FormStartRow", "10"},
                {"FormEndRow", "12"},
                {"FormMeasColums", "F-G"},
                {"FormIDColum", "A"},
                {"FormNominalColum", "B"},
                {"FormOTolColum", "C"},
                {"FormUTolColum", "D"},
                {"FormDevColum", "H"},
                {"FormATolColum", "I"},
                {"FormSymbolColum", "J"},
                {"FormCommentColum", "K"},
                {"CommentLength", "12"},
                {"FormDateRow", "8"},
                {"FormTimeRow", "9"},
                {"Element1Colum", "L"},
                {"Element2Colum", "NotUsed"},
                {"Element3Colum", "NotUsed"},
                {"Bezug1Colum", "M"},
                {"Bezug2Colum", "NotUsed"},
                {"Bezug3Colum", "NotUsed"},
                {"EinheitColum", "N"},
                {"LfdNr", "O"},
                {"ZeileProgrammName", "1"},
                {"SpalteProgrammName", "B"},
                {"ZeileZeichnungsnummer", "2"},
                {"SpalteZeichnungsnummer", "B"},
                {"ZeileAenderungsstand", "NotUsed"},
                {"SpalteAenderungsstand", "NotUsed"},
                {"SeitennummerSpalte", "E"},
                {"SeitennummerZeile", "1"},
                {"SeitenAnzahlSpalte", "E"},
                {"SeitenAnzahlZeile", "2"},
                {"Kopfdaten_1_1", "5"},
                {"Kopfdaten_2_1", "VM"},
                {"Kopfdaten_1_2", "6"},
                {"Kopfdaten_2_2", "C"}};
    }
    // Characteristics in columns: characteristic columns C to E, runs in rows 20 to 22.
    static QList<std::pair<QString, QString>> columnsLayout() {
        // Compared with rowsLayout, the roles swap. The per-characteristic entries are row
        // numbers, while the date and time entries are column letters. There is one header-data
        // pair to match AnzahlDerKopfdatenZeilen = 1.
        return {{"AnzahlDerKopfdatenZeilen", "1"},
                {"Zeile_Spalte", "False"},
                {"FormStartRow", "20"},
                {"FormEndRow", "22"},
                {"FormMeasColums", "C-E"},
                {"FormIDColum", "5"},
                {"FormNominalColum", "6"},
                {"FormOTolColum", "7"},
                {"FormUTolColum", "8"},
                {"FormDevColum", "9"},
                {"FormATolColum", "10"},
                {"FormSymbolColum", "11"},
                {"FormCommentColum", "12"},
                {"CommentLength", "20"},
                {"FormDateRow", "A"},
                {"FormTimeRow", "B"},
                {"Element1Colum", "13"},
                {"Element2Colum", "NotUsed"},
                {"Element3Colum", "NotUsed"},
                {"Bezug1Colum", "NotUsed"},
                {"Bezug2Colum", "NotUsed"},
                {"Bezug3Colum", "NotUsed"},
                {"EinheitColum", "NotUsed"},
                {"LfdNr", "NotUsed"},
                {"ZeileProgrammName", "NotUsed"},
                {"SpalteProgrammName", "NotUsed"},
                {"ZeileZeichnungsnummer", "NotUsed"},
                {"SpalteZeichnungsnummer", "NotUsed"},
                {"ZeileAenderungsstand", "NotUsed"},
                {"SpalteAenderungsstand", "NotUsed"},
                {"SeitennummerSpalte", "C"},
                {"SeitennummerZeile", "1"},
                {"SeitenAnzahlSpalte", "NotUsed"},
                {"SeitenAnzahlZeile", "NotUsed"},
                {"Kopfdaten_1_1", "VM"},
                {"Kopfdaten_2_1", "H"}};
    }

    // A form whose only sheet is "Master", prepared by `fill`.
    QString makeForm(const QString& name,
                     const std::function<void(spreadsheet::Worksheet&)>& fill = {}) {
        // The form is saved under the fixture's data_ directory.
        const QString path = QDir(data_).filePath(name);
        spreadsheet::Application app = spreadsheet::Application::create();
        spreadsheet::Workbook book = app.Workbooks().Add();
        spreadsheet::Worksheet master = book.Worksheets().Item(1);
        master.setName("Master");
        if (fill) fill(master);
        book.SaveAs(path);
        // Excel is quit after saving so the writer can open the file later in its own Excel
        // instance.
        app.Quit();
        return path;
    }

    // No list items and no records, for a test that writes several runs of its own.
    void clearItems() {
        // Records and list items are cleared together so that item index n keeps matching record
        // n.
        acquisition::Merkmale.clear();
        view_.items.clear();
        view_.selected.clear();
    }

    // One list item and its record, selected unless told.
    acquisition::Merkmal& addItem(const QString& id, double nominal, double measured,
                                  bool selected = true) {
        acquisition::Merkmal& record = acquisition::Merkmale.append();
        record.ID = id;
        record.Typ = "DISTANCE";
        record.Ausgabe = "BEIDE";
        record.Nennwert = nominal;
        record.Messwert = measured;
        // The deviation is derived from the arguments. For example, a nominal of 10 and a measured
        // value of 10.05 give 0.05, which lies inside the fixed tolerance band of +0.1 / -0.2.
        record.Abweichung = measured - nominal;
        record.OTol = 0.1;
        record.UTol = -0.2;
        record.Einheit = "mm";
        record.UniqueID1 = 100 + acquisition::AnzahlDerMerkmale();
        record.UniqueID2 = 7;
        // listCount is read before the append, so it equals the new item's index. For example,
        // with two items already present, the new one is selected as index 2.
        if (selected) view_.selected.insert(view_.listCount());
        view_.items.append(id);
        return record;
    }

    bool write(QString path, bool separateFile = false) {
        // Returns the writer's result unchanged.
        return excelreport::Excel_Formular_schreiben(path, separateFile);
    }
    static QString msg(int line) { return QString("text %1").arg(line); }

    FakeOutputView view_;
    // Entries are "kind=path", one per run-file write, in call order.
    QStringList runFile_;
    // These are the file filters passed to each save-name prompt, in order.
    QStringList filters_;
    std::optional<QString> saveName_;
    // These three counters count scrap checks, main-window enables and unattended-run ends.
    int scrapChecks_ = 0;
    int enabled_ = 0;
    int ended_ = 0;
};

}  // namespace excelreporttest
