#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "ReportWriterTestFixture.h"
#include "TemplateBuilder.h"
#include "excelreport/NamedOutput.h"
#include "excelreport/ReportRun.h"
#include "excelreport/UniqueIdsSheet.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"

using namespace excelreporttest;

namespace {

class ReportWriter : public ReportWriterFixture {
  protected:
    // The built form's rows first to last, measured values in column C and nothing else of
    // the layout, with the given changes on top.
    void useBuiltFormLayout(const QString& first, const QString& last,
                            QMap<QString, QString> changes = {}) {
        const QMap<QString, QString> only = {
            {"FormStartRow", first},           {"FormEndRow", last},
            {"FormMeasColums", "C"},           {"FormNominalColum", "NotUsed"},
            {"FormOTolColum", "NotUsed"},      {"FormUTolColum", "NotUsed"},
            {"SeitennummerZeile", "NotUsed"},  {"SeitenAnzahlZeile", "NotUsed"},
            {"ZeileProgrammName", "NotUsed"},  {"ZeileZeichnungsnummer", "NotUsed"},
            {"FormDateRow", "NotUsed"},        {"FormTimeRow", "NotUsed"},
            {"AnzahlDerKopfdatenZeilen", "0"}, {"Kopfdaten_1_1", "<absent>"},
            {"Kopfdaten_2_1", "<absent>"},     {"Kopfdaten_1_2", "<absent>"},
            {"Kopfdaten_2_2", "<absent>"}};
        for (auto it = only.begin(); it != only.end(); ++it)
            if (!changes.contains(it.key())) changes.insert(it.key(), it.value());
        useLayout(rowsLayout(), changes);
    }
};

TEST_F(ReportWriter, RunsThatEndBeforeTheWorkbookIsWritten) {
    useLayout(rowsLayout());
    const QString form = makeForm("Form.xlsx");
    const QByteArray before = readBytes(form);
    const QString broken = QDir(data_).filePath("Broken.xlsx");
    writeBytes(broken, "PK\x03\x04 not really a workbook");
    const QString noMaster = QDir(data_).filePath("NoMaster.xlsx");
    {
        spreadsheet::Application app = spreadsheet::Application::create();
        app.Workbooks().Add().SaveAs(noMaster);
        app.Quit();
    }
    const QByteArray noMasterBefore = readBytes(noMaster);
    const QString binary = QDir(data_).filePath("Old.xls");
    writeBytes(binary, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 old binary form", 24));
    const QString binaryRenamed = QDir(data_).filePath("Renamed.xlsx");
    writeBytes(binaryRenamed, readBytes(binary));
    const QString xlsText = "The binary .xls format is not supported";
    const QString pipe = QDir(data_).filePath("Pipe.xlsx");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Forms whose "Master" sheet is damaged: they open, but the sheet cannot be read.
    const auto damagedMaster = [this](const char* name, const char* xml) {
        const QString path = makeForm(name);
        std::map<std::string, std::string> parts = spreadsheet::testing::readZip(path);
        EXPECT_TRUE(parts.count("xl/worksheets/sheet1.xml"));
        parts["xl/worksheets/sheet1.xml"] = xml;
        spreadsheet::testing::writeZip(path, parts);
        return path;
    };
    const QString cutShort = damagedMaster(
        "CutShort.xlsx",
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\">");
    const QString notASheet = damagedMaster("NotASheet.xlsx", "<notes/>");
    const QByteArray cutShortBefore = readBytes(cutShort);

    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString path;
        QString message;
        QStringList details = {};  // what the message says after the language line
    };
    const std::vector<Case> cases{
        {"empty list", [] {}, form, msg(23)},
        {"nothing selected", [this] { addItem("A", 1, 1, false); }, form, msg(24)},
        {"no template", [this] { addItem("A", 1, 1); }, "  ", msg(27)},
        {"missing template",
         [this] { addItem("A", 1, 1); },
         QDir(data_).filePath("Missing.xlsx"),
         msg(29),
         {QDir(data_).filePath("Missing.xlsx"), "could not be found"}},
        {"malformed template", [this] { addItem("A", 1, 1); }, broken, msg(29), {broken}},
        {"binary .xls form", [this] { addItem("A", 1, 1); }, binary, msg(29), {binary, xlsText}},
        {"form that is a pipe without a writer",
         [this] { addItem("A", 1, 1); },
         pipe,
         msg(29),
         {pipe, "cannot be read: Path/File access error: " + pipe + " gives nothing to read"}},
        {"binary form named .xlsx",
         [this] { addItem("A", 1, 1); },
         binaryRenamed,
         msg(29),
         {binaryRenamed, xlsText}},
        {"invalid layout",
         [this] {
             addItem("A", 1, 1);
             useLayout(rowsLayout(), {{"FormMeasColums", "F1"}});
         },
         form,
         msg(25),
         {core::GetIniFileName() + " [ExcelReportSettings]: FormMeasColums = \"F1\": only column "
                                   "letters"}},
        {"layout value of the wrong kind",
         [this] {
             addItem("A", 1, 1);
             useLayout(rowsLayout(), {{"FormEndRow", "forty"}});
         },
         form,
         msg(25),
         {"FormEndRow = \"forty\": Type mismatch"}},
        {"no Master sheet", [this] { addItem("A", 1, 1); }, noMaster, msg(30)},
        // Told as the form that cannot be opened: inside the run, whose page errors are passed
        // over, the run ended on "Subscript out of range" naming neither form nor damage.
        {"Master sheet not well-formed",
         [this] { addItem("A", 1, 1); },
         cutShort,
         msg(29),
         {cutShort, "'xl/worksheets/sheet1.xml' is not well-formed"}},
        {"Master sheet no worksheet",
         [this] { addItem("A", 1, 1); },
         notASheet,
         msg(29),
         {notASheet, "'xl/worksheets/sheet1.xml' is not a worksheet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        acquisition::Merkmale.clear();
        view_ = FakeOutputView();
        platform::MessageBoxes::clearRecords();
        useLayout(rowsLayout());
        c.setUp();
        EXPECT_FALSE(write(c.path));
        const QStringList texts = boxTexts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts.last().startsWith(c.message)) << texts.join(" | ").toStdString();
        for (const QString& detail : c.details)
            EXPECT_TRUE(texts.last().contains(detail)) << texts.last().toStdString();
        EXPECT_TRUE(runFile_.isEmpty());
        EXPECT_EQ(scrapChecks_ + enabled_ + ended_, 0);
        EXPECT_FALSE(QFileInfo::exists(QDir(data_).filePath("Missing.xlsx")));
    }
    EXPECT_EQ(readBytes(form), before);
    EXPECT_EQ(readBytes(noMaster), noMasterBefore);
    EXPECT_EQ(readBytes(cutShort), cutShortBefore);
}

TEST_F(ReportWriter, WhatFollowsTheOutput) {
    struct Case {
        const char* name;
        bool scrapTest, importMode, manual;
        const char* selection;
        int runFile, scrap, enabled, ended;
        bool aloFirstPass;
    };
    const Case cases[] = {
        {"toolbar run", false, false, true, "", 1, 0, 1, 0, false},
        {"scrap-limit check", true, false, false, "ALL", 1, 1, 0, 0, false},
        {"K-field import", false, true, false, "ALL", 0, 0, 0, 0, false},
        {"unattended run ends", false, false, false, "ALL", 1, 0, 1, 1, false},
        {"first ALO pass goes on", false, false, false, "alo", 1, 0, 1, 0, true},
    };
    useLayout(rowsLayout());
    addItem("A", 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString form = makeForm(QString("End%1.xlsx").arg(&c - cases));
        runFile_.clear();
        scrapChecks_ = enabled_ = ended_ = 0;
        excelreport::blnALOErsterLauf = false;
        core::SchrottgrenzenTest = c.scrapTest;
        acquisition::blnImportModus = c.importMode;
        core::blnManuellerLauf = c.manual;
        core::Startoptionen.set(1, c.manual ? "" : "A");
        core::Startoptionen.set(4, c.selection);
        ASSERT_TRUE(write(form));
        EXPECT_EQ(runFile_.size(), c.runFile);
        if (c.runFile) {
            EXPECT_EQ(runFile_.first(), "Excel=" + form);
        }
        EXPECT_EQ(scrapChecks_, c.scrap);
        EXPECT_EQ(enabled_, c.enabled);
        EXPECT_EQ(ended_, c.ended);
        EXPECT_EQ(excelreport::blnALOErsterLauf, c.aloFirstPass);
    }
    // The second ALO pass ends the run.
    core::SchrottgrenzenTest = false;
    acquisition::blnImportModus = false;
    ended_ = 0;
    ASSERT_TRUE(write(makeForm("Second.xlsx"), true));
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(view_.statuses.last(),
              excelreport::reportStatus(2) + " " +
                  QDir(data_).filePath("Second__" +
                                       platform::shortDate(QDate(2026, 3, 9)).replace('/', '-') +
                                       "__09-30-15.xlsx") +
                  " " + excelreport::reportStatus(3));
}

TEST_F(ReportWriter, SeparateFileGetsADatedNameAndLeavesTheFormAlone) {
    EXPECT_EQ(excelreport::SeparateFilePath("/f/Report.xlsm", "3/9/26", "09-30-15"),
              "/f/Report__3-9-26__09-30-15.xlsx");
    EXPECT_EQ(excelreport::SeparateFilePath("/f/Report.xls", "09.03.2026", "09-30-15"),
              "/f/Report__09.03.2026__09-30-15.xls");
    EXPECT_EQ(excelreport::SeparateFilePath("/f.d/Report", "x", "t"), "/f.d/Report__x__t.xlsx");
    {
        // A Bulgarian date on a machine of the Western code page: the run file names the
        // report, so the letter it cannot hold is left out of the name.
        const QByteArray before = qgetenv("MENSARIX_ANSI_CODEPAGE");
        qputenv("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1252");
        EXPECT_EQ(excelreport::SeparateFilePath(
                      "/f/Report.xlsx", QString::fromUtf8("31.12.2026 \u0433."), "23-59-59"),
                  "/f/Report__31.12.2026 _.__23-59-59.xlsx");
        if (before.isNull())
            qunsetenv("MENSARIX_ANSI_CODEPAGE");
        else
            qputenv("MENSARIX_ANSI_CODEPAGE", before);
    }

    useLayout(rowsLayout());
    const QString form = makeForm("Sep.xlsx");
    const QByteArray before = readBytes(form);
    addItem("A", 1, 1.5);
    QString path = form;
    ASSERT_TRUE(excelreport::Excel_Formular_schreiben(path, true));
    EXPECT_EQ(path, excelreport::SeparateFilePath(form, platform::shortDate(QDate(2026, 3, 9)),
                                                  "09-30-15"));
    EXPECT_EQ(readBytes(form), before);
    SavedBook book(path);
    EXPECT_EQ(book.text("Bericht1_Seite1", "F10"), "1.5");
}

// A form whose name fits its folder but not with the date and time behind it (120 Cyrillic
// letters are 240 bytes of the 255 a name holds) still gets its dated report: the form's name
// is shortened, the date and time stay.
TEST_F(ReportWriter, ADatedReportOfALongFormNameIsShortenedToAWritableName) {
    useLayout(rowsLayout());
    const QString name = QString(120, QChar(0x0416));
    const QString form = makeForm(name + ".xlsx");
    addItem("A", 1, 1.5);
    QString path = form;
    ASSERT_TRUE(excelreport::Excel_Formular_schreiben(path, true));
    const QString date = platform::shortDate(QDate(2026, 3, 9)).replace('/', '-');
    const QFileInfo report(path);
    EXPECT_EQ(report.absolutePath(), QFileInfo(form).absolutePath());
    EXPECT_LE(QFile::encodeName(report.fileName()).size(), 255);
    EXPECT_TRUE(report.fileName().startsWith(name.left(100))) << path.toStdString();
    EXPECT_TRUE(report.fileName().endsWith("__" + date + "__09-30-15.xlsx")) << path.toStdString();
    SavedBook book(path);
    EXPECT_EQ(book.text("Bericht1_Seite1", "F10"), "1.5");
}

// A quick batch of OOT runs within one second: each run keeps its own dated report, and the
// run file names each run's own file.
TEST_F(ReportWriter, RunsWithinOneSecondKeepTheirOwnDatedReports) {
    useLayout(rowsLayout());
    const QString form = makeForm("Sep.xlsx");
    const QString dated =
        excelreport::SeparateFilePath(form, platform::shortDate(QDate(2026, 3, 9)), "09-30-15");
    const QString base = dated.left(dated.size() - 5);
    const QStringList expected{dated, base + " (2).xlsx", base + " (3).xlsx"};
    QStringList written;
    for (int run = 0; run < expected.size(); ++run) {
        clearItems();
        addItem("A", 1, 1.5 + run);
        QString path = form;
        ASSERT_TRUE(excelreport::Excel_Formular_schreiben(path, true));
        written << path;
    }
    EXPECT_EQ(written, expected);
    for (int run = 0; run < expected.size(); ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(runFile_.at(run), "Excel=" + expected.at(run));
        SavedBook book(expected.at(run));
        EXPECT_EQ(book.text("Bericht1_Seite1", "F10"), QString::number(1.5 + run));
    }
}

// The clock passes a second while the run starts: the time cell and the dated name still
// show one second, the one the run began in, without its fraction.
TEST_F(ReportWriter, TimeCellAndDatedNameShowTheSameWholeSecond) {
    int reads = 0;
    resultfiles::setClock([&reads] {
        return QDateTime(QDate(2026, 3, 9),
                         ++reads == 1 ? QTime(9, 30, 15, 999) : QTime(9, 30, 16, 2));
    });
    useLayout(rowsLayout());
    const QString form = makeForm("Sep.xlsx");
    addItem("A", 1, 1.5);
    QString path = form;
    ASSERT_TRUE(excelreport::Excel_Formular_schreiben(path, true));
    EXPECT_EQ(path, excelreport::SeparateFilePath(form, platform::shortDate(QDate(2026, 3, 9)),
                                                  "09-30-15"));
    SavedBook book(path);
    const QVariant time = book.range("Bericht1_Seite1", "F9").Value();
    EXPECT_EQ(time.typeId() == QMetaType::QTime ? time.toTime() : time.toDateTime().time(),
              QTime(9, 30, 15));
}

TEST_F(ReportWriter, ReadOnlyFormAsksForTheSaveName) {
    EXPECT_EQ(excelreport::SaveDialogFilter("11.0"), "Excel Workbook (*.xls)|*.xls|");
    EXPECT_EQ(excelreport::SaveDialogFilter("16.0"), "Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*");
    EXPECT_EQ(excelreport::SaveDialogFilter("no Excel"), "");

    useLayout(rowsLayout());
    const QString form = makeForm("ReadOnly.xlsx");
    const QByteArray before = readBytes(form);
    addItem("A", 1, 1.5);
    core::blnFormularReadOnly = true;

    saveName_.reset();  // cancelled
    EXPECT_FALSE(write(form));
    EXPECT_EQ(view_.statuses.last(), "Transfer aborted");
    EXPECT_EQ(readBytes(form), before);
    EXPECT_TRUE(runFile_.isEmpty());
    EXPECT_EQ(core::xlApp, nullptr);

    saveName_ = QDir(data_).filePath("Chosen.xlsx");
    ASSERT_TRUE(write(form));
    EXPECT_EQ(filters_.last(), "Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*");
    EXPECT_EQ(readBytes(form), before);
    SavedBook book(*saveName_);
    EXPECT_EQ(book.text("Bericht1_Seite1", "F10"), "1.5");
    // The run file and the status line name the file written, not the untouched form.
    EXPECT_EQ(runFile_, QStringList({"Excel=" + *saveName_}));
    EXPECT_EQ(view_.statuses.last(),
              excelreport::reportStatus(2) + " " + *saveName_ + " " + excelreport::reportStatus(3));
}

TEST_F(ReportWriter, FormAlreadyOpenInExcelIsUsedAndStaysOpen) {
    useLayout(rowsLayout());
    const QString form = makeForm("Open.xlsx");
    addItem("A", 1, 2.5);
    spreadsheet::Application excel = spreadsheet::Application::create();
    excel.Workbooks().Add();  // another workbook comes first
    excel.Workbooks().Open(form);
    excelreport::setExcelBackend({{}, [excel] { return excel; }, {}});
    ASSERT_TRUE(write(form));
    EXPECT_EQ(excel.Workbooks().Count(), 2);
    EXPECT_TRUE(excel.Visible());  // shown again: another workbook was met
    EXPECT_EQ(
        excel.Workbooks().Item(2).Worksheets().Item("Bericht1_Seite1").Range("F10").FormulaR1C1(),
        "2.5");
    excel.setVisible(false);
    excel.Quit();
}

// An open workbook is the form only when it is the same file: one whose name differs in
// letter case is another file, and the report must not go into it and be saved there.
TEST_F(ReportWriter, AnOpenWorkbookIsTheFormOnlyWhenItIsTheSameFile) {
    useLayout(rowsLayout());
    QDir().mkpath(QDir(data_).filePath("forms"));
    const QString form = makeForm("forms/Report.xlsx");
    const QString other = makeForm("forms/report.xlsx");
    struct Case {
        const char* name;
        QString open;       // the workbook open in Excel before the run
        QString template_;  // the form the run is given
        bool written;       // the run writes the form
    };
    const std::vector<Case> cases{
        {"same file, untidy path", form, QDir(data_).filePath("forms/x/../Report.xlsx"), true},
        {"name in another letter case", other, form, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearItems();
        runFile_.clear();
        platform::MessageBoxes::clearRecords();
        addItem("A", 1, 2.5);
        const QByteArray formBefore = readBytes(form);
        const QByteArray otherBefore = readBytes(other);
        spreadsheet::Application excel = spreadsheet::Application::create();
        excel.Workbooks().Open(c.open);
        excelreport::setExcelBackend({{}, [excel] { return excel; }, {}});
        EXPECT_EQ(write(c.template_), c.written) << boxTexts().join(" | ").toStdString();
        EXPECT_EQ(readBytes(other), otherBefore);
        EXPECT_EQ(readBytes(form) != formBefore, c.written);
        if (!c.written) {
            ASSERT_FALSE(boxTexts().isEmpty());
            EXPECT_TRUE(boxTexts().last().startsWith(msg(29)));
            EXPECT_TRUE(runFile_.isEmpty());
        }
        EXPECT_EQ(excel.Workbooks().Count(), 1);  // the workbook open before stays open
        excel.Quit();
        excelreport::setExcelBackend({});
    }
}

TEST_F(ReportWriter, KeepsWhatTheTemplateHolds) {
    // A form with drawings, names, a table and formulas, rows 6 to 8, values in column C.
    useBuiltFormLayout("6", "8");
    const QString form = QDir(data_).filePath("Built.xlsx");
    spreadsheet::testing::writeTemplate(form);
    addItem("A", 1, 1.25);
    addItem("B", 1, 2.5);
    ASSERT_TRUE(write(form));
    EXPECT_TRUE(spreadsheet::testing::packageProblems(form).empty());
    const auto parts = spreadsheet::testing::readZip(form);
    EXPECT_EQ(parts.count(spreadsheet::testing::kLogoPart), 1u);
    SavedBook book(form);
    EXPECT_EQ(book.text("Bericht1_Seite1", "C6"), "1.25");
    EXPECT_EQ(book.text("Bericht1_Seite1", "C7"), "2.5");
    EXPECT_EQ(book.text("Bericht1_Seite1", "B3"), "4711");
}

// The form's characteristic rows begin at the header row of its table (A20:B22), so the ID
// of the first characteristic goes into the table's first header cell: the page's table
// takes it as the column's name, and the report opens without repair.
TEST_F(ReportWriter, WritingIntoATableHeaderRowRenamesItsColumns) {
    useBuiltFormLayout("20", "22", {{"FormIDColum", "A"}});
    const QString form = QDir(data_).filePath("Built.xlsx");
    spreadsheet::testing::writeTemplate(form);
    addItem("Bore", 1, 1.25);
    addItem("Slot", 1, 2.5);
    ASSERT_TRUE(write(form)) << boxTexts().join('|').toStdString();
    EXPECT_EQ(spreadsheet::testing::packageProblems(form), std::vector<std::string>{});
    SavedBook book(form);
    const QString a20 = book.range("Bericht1_Seite1", "A20").Value().toString();
    const QString b20 = book.range("Bericht1_Seite1", "B20").Value().toString();
    EXPECT_EQ(a20, "Bore");
    EXPECT_EQ(b20, "Value");
    // the page's table is named after its headers; the master's keeps its own
    const auto columns = [](const std::string& first) {
        return "<tableColumn id=\"1\" name=\"" + first +
               "\"/><tableColumn id=\"2\" name=\"Value\"/>";
    };
    int pageTables = 0;
    for (const auto& [name, xml] : spreadsheet::testing::readZip(form)) {
        if (!name.starts_with("xl/tables/")) continue;
        if (xml.find(columns(a20.toStdString())) != std::string::npos)
            ++pageTables;
        else
            EXPECT_NE(xml.find(columns("Name")), std::string::npos) << xml;
    }
    EXPECT_EQ(pageTables, 1);
}

class UniqueIds : public ReportWriterFixture {};

TEST_F(UniqueIds, RecordsTheProgramAndMarksChanges) {
    acquisition::Merkmal a;
    a.UniqueID1 = 123;
    a.UniqueID2 = 45;
    acquisition::Merkmal b;
    b.UniqueID1 = 12;
    b.UniqueID2 = 345;
    EXPECT_EQ(excelreport::RecordIdentity(a), "12345");
    EXPECT_EQ(excelreport::RecordIdentity(b), "12345");
    a.ID = "K-7";
    acquisition::blnImportModus = true;
    EXPECT_EQ(excelreport::RecordIdentity(a), "K-7");
    acquisition::blnImportModus = false;

    useLayout(rowsLayout());
    const QString form = makeForm("Ids.xlsx");
    addItem("Bore", 1, 1);
    addItem("Slot", 1, 1, false);
    ASSERT_TRUE(write(form));
    EXPECT_TRUE(boxTexts().isEmpty());
    {
        SavedBook book(form);
        EXPECT_EQ(book.text("UniqueIDs", "A1"), "ID");
        EXPECT_EQ(book.text("UniqueIDs", "B1"), "Unique-ID");
        EXPECT_EQ(book.text("UniqueIDs", "A3"), "Slot");  // every item, selected or not
        EXPECT_EQ(book.text("UniqueIDs", "B2"), "1017");
        EXPECT_EQ(book.text("UniqueIDs", "B3"), "1027");
        EXPECT_TRUE(book.text("UniqueIDs", "C1").isEmpty());
    }
    ASSERT_TRUE(write(form));  // same program
    EXPECT_TRUE(boxTexts().isEmpty());
    {
        SavedBook book(form);
        EXPECT_EQ(book.text("UniqueIDs", "C1"), "New Unique-ID");
        EXPECT_EQ(book.text("UniqueIDs", "C3"), "1027");
        EXPECT_EQ(book.range("UniqueIDs", "C3").Interior().ColorIndex(),
                  spreadsheet::xl::ColorIndexNone);
    }
    addItem("New", 1, 1);  // one characteristic more
    ASSERT_TRUE(write(form));
    EXPECT_EQ(boxTexts(), QStringList({msg(50) + "\r\n" + msg(51)}));
    {
        SavedBook book(form);
        EXPECT_EQ(book.range("UniqueIDs", "C4").Interior().ColorIndex(), 3);
        EXPECT_EQ(book.range("UniqueIDs", "C2").Interior().ColorIndex(),
                  spreadsheet::xl::ColorIndexNone);
        EXPECT_TRUE(book.text("UniqueIDs", "A4").isEmpty());  // column A stays
    }
    platform::MessageBoxes::clearRecords();
    core::ProgramChangedTesting = true;
    ASSERT_TRUE(write(form));
    EXPECT_TRUE(boxTexts().isEmpty());
}

// Each run writes the headings of its characteristics again. A changed program written into
// the report of the first one renamed the rows under the earlier runs' values: a bore's
// value stood under the slot's heading and nominal.
TEST_F(UniqueIds, AChangedProgramBeginsAReportOfItsOwn) {
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "rows" : "columns");
        useLayout(rows ? rowsLayout() : columnsLayout());
        const QString form = makeForm(rows ? "ChangedRows.xlsx" : "ChangedColumns.xlsx");
        // heading and first measured-value cell of item i (0-based) on a page
        const auto heading = [rows](int i) {
            return rows ? QString("A%1").arg(10 + i) : QString("%1%2").arg(QChar('C' + i)).arg(5);
        };
        const auto value = [rows](int i) {
            return rows ? QString("F%1").arg(10 + i) : QString("%1%2").arg(QChar('C' + i)).arg(20);
        };
        const auto run = [&](const QList<std::tuple<QString, int, double>>& items) {
            clearItems();
            for (const auto& [id, identity, measured] : items)
                addItem(id, 10, measured).UniqueID1 = identity;
            platform::MessageBoxes::clearRecords();
            return write(form);
        };
        ASSERT_TRUE(run({{"Bore", 501, 10.01}, {"Slot", 502, 10.02}}));
        EXPECT_TRUE(boxTexts().isEmpty());
        ASSERT_TRUE(run({{"Slot", 502, 10.06}, {"Bore", 501, 10.05}}));  // reordered
        EXPECT_EQ(boxTexts(), QStringList({msg(50) + "\r\n" + msg(51)}));
        SavedBook book(form);
        for (const auto& [sheet, item, id, measured] :
             QList<std::tuple<QString, int, QString, QString>>{
                 {"Bericht1_Seite1", 0, "Bore", "10.01"},
                 {"Bericht1_Seite1", 1, "Slot", "10.02"},
                 {"Bericht2_Seite1", 0, "Slot", "10.06"},
                 {"Bericht2_Seite1", 1, "Bore", "10.05"}}) {
            SCOPED_TRACE((sheet + " " + id).toStdString());
            EXPECT_EQ(book.text(sheet, heading(item)), id);
            EXPECT_EQ(book.text(sheet, value(item)), measured);
        }
    }
}

// Once its own report is full, the first program walks on through the reports: the report a
// changed program began is not its own, and writing there renamed that report's headings over
// the changed program's values.
TEST_F(UniqueIds, TheFirstProgramPassesOverAChangedProgramsReport) {
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "rows" : "columns");
        useLayout(rows ? rowsLayout() : columnsLayout());
        const QString form = makeForm(rows ? "WalkRows.xlsx" : "WalkColumns.xlsx");
        const int runsPerReport = rows ? 2 : 3;  // measured-value columns F-G, run rows 20-22
        // heading and measured-value cell of item i (0-based) in run k (0-based) of a report
        const auto heading = [rows](int i) {
            return rows ? QString("A%1").arg(10 + i) : QString("%1%2").arg(QChar('C' + i)).arg(5);
        };
        const auto value = [rows](int i, int k) {
            return rows ? QString("%1%2").arg(QChar('F' + k)).arg(10 + i)
                        : QString("%1%2").arg(QChar('C' + i)).arg(20 + k);
        };
        const auto run = [&](const QList<std::tuple<QString, int, double>>& items) {
            clearItems();
            for (const auto& [id, identity, measured] : items)
                addItem(id, 10, measured).UniqueID1 = identity;
            return write(form);
        };
        for (int k = 0; k < runsPerReport; ++k)
            ASSERT_TRUE(run({{"Bore", 501, 10.01 + k * 0.01}, {"Slot", 502, 20.01 + k * 0.01}}));
        ASSERT_TRUE(run({{"Slot", 502, 20.5}, {"Bore", 501, 10.5}}));  // reordered: report 2
        ASSERT_TRUE(run({{"Bore", 501, 10.9}, {"Slot", 502, 20.9}}));  // report 1 is full
        SavedBook book(form);
        for (const auto& [sheet, cell, text] : QList<std::tuple<QString, QString, QString>>{
                 {"Bericht2_Seite1", heading(0), "Slot"},
                 {"Bericht2_Seite1", value(0, 0), "20.5"},
                 {"Bericht2_Seite1", heading(1), "Bore"},
                 {"Bericht2_Seite1", value(1, 0), "10.5"},
                 {"Bericht2_Seite1", value(0, 1), ""},
                 {"Bericht3_Seite1", heading(0), "Bore"},
                 {"Bericht3_Seite1", value(0, 0), "10.9"},
                 {"Bericht3_Seite1", heading(1), "Slot"},
                 {"Bericht3_Seite1", value(1, 0), "20.9"}}) {
            SCOPED_TRACE((sheet + " " + cell).toStdString());
            EXPECT_EQ(book.text(sheet, cell), text);
        }
    }
}

// A program made from another one has the same commands, so its lines keep their identities
// while they hold other characteristics: it went into the first program's report as if each
// line were only renamed, under which the first program's values then stood.
TEST_F(UniqueIds, AProgramWithTheSameCommandsButOtherCharacteristicsKeepsItsOwnReport) {
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "rows" : "columns");
        useLayout(rows ? rowsLayout() : columnsLayout());
        const QString form = makeForm(rows ? "CopiedRows.xlsx" : "CopiedColumns.xlsx");
        const QString heading = rows ? "A10" : "C5";
        const auto value = [rows](int k) {
            return rows ? QString("%1%2").arg(QChar('F' + k)).arg(10) : QString("C%1").arg(20 + k);
        };
        const auto run = [&](const QString& id, double nominal, double measured) {
            clearItems();
            addItem(id, nominal, measured).UniqueID1 = 501;
            return write(form);
        };
        ASSERT_TRUE(run("Bore", 10, 10.01));
        ASSERT_TRUE(run("Pin", 30, 30.01));
        ASSERT_TRUE(run("Bore", 10, 10.02));
        ASSERT_TRUE(run("Pin", 30, 30.02));
        SavedBook book(form);
        for (const auto& [sheet, cell, text] :
             QList<std::tuple<QString, QString, QString>>{{"Bericht1_Seite1", heading, "Bore"},
                                                          {"Bericht1_Seite1", value(0), "10.01"},
                                                          {"Bericht1_Seite1", value(1), "10.02"},
                                                          {"Bericht2_Seite1", heading, "Pin"},
                                                          {"Bericht2_Seite1", value(0), "30.01"},
                                                          {"Bericht2_Seite1", value(1), "30.02"}}) {
            SCOPED_TRACE((sheet + " " + cell).toStdString());
            EXPECT_EQ(book.text(sheet, cell), text);
        }
    }
}

// A changed program goes on in the report it began, run after run, and only there: each of its
// runs began yet another report. Its first line is the first program's, so only the headings
// further on tell the two reports apart.
TEST_F(UniqueIds, AChangedProgramFillsItsOwnReportRunAfterRun) {
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "rows" : "columns");
        useLayout(rows ? rowsLayout() : columnsLayout());
        const QString form = makeForm(rows ? "OwnRows.xlsx" : "OwnColumns.xlsx");
        // heading and measured-value cell of item i (0-based) in run k (0-based) of a report
        const auto heading = [rows](int i) {
            return rows ? QString("A%1").arg(10 + i) : QString("%1%2").arg(QChar('C' + i)).arg(5);
        };
        const auto value = [rows](int i, int k) {
            return rows ? QString("%1%2").arg(QChar('F' + k)).arg(10 + i)
                        : QString("%1%2").arg(QChar('C' + i)).arg(20 + k);
        };
        const auto run = [&](const QStringList& ids, double measured) {
            clearItems();
            for (const QString& id : ids)
                addItem(id, 10, measured).UniqueID1 = id == "Bore" ? 501 : id == "Slot" ? 502 : 503;
            return write(form);
        };
        const QStringList first{"Bore", "Slot", "Pin"};
        const QStringList changed{"Bore", "Pin", "Slot"};
        ASSERT_TRUE(run(first, 10.1));
        ASSERT_TRUE(run(changed, 10.2));
        ASSERT_TRUE(run(changed, 10.3));
        ASSERT_TRUE(run(first, 10.4));
        SavedBook book(form);
        EXPECT_FALSE(book.sheetNames().contains("Bericht3_Seite1"));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(book.text("Bericht1_Seite1", heading(i)), first[i]);
            EXPECT_EQ(book.text("Bericht1_Seite1", value(i, 0)), "10.1");
            EXPECT_EQ(book.text("Bericht1_Seite1", value(i, 1)), "10.4");
            EXPECT_EQ(book.text("Bericht2_Seite1", heading(i)), changed[i]);
            EXPECT_EQ(book.text("Bericht2_Seite1", value(i, 0)), "10.2");
            EXPECT_EQ(book.text("Bericht2_Seite1", value(i, 1)), "10.3");
        }
    }
}

// A form may come with its first page made already, a copy of "Master" whose heading cells
// hold the form's own text: no run wrote that, so the first run fills that page.
TEST_F(UniqueIds, APageMadeBeforeAnyRunIsFilled) {
    useLayout(rowsLayout());
    const QString form = makeForm("Premade.xlsx", [](spreadsheet::Worksheet& master) {
        master.Range("A10").setFormulaR1C1("Characteristic");
    });
    {
        spreadsheet::Application app = spreadsheet::Application::create();
        spreadsheet::Workbook book = app.Workbooks().Open(form);
        spreadsheet::Worksheet master = book.Worksheets().Item("Master");
        master.CopyAfter(master);
        app.ActiveSheet().setName("Bericht1_Seite1");
        book.Save();
        app.Quit();
    }
    clearItems();
    addItem("Bore", 10, 10.01);
    ASSERT_TRUE(write(form));
    SavedBook book(form);
    EXPECT_FALSE(book.sheetNames().contains("Bericht2_Seite1"));
    EXPECT_EQ(book.text("Bericht1_Seite1", "A10"), "Bore");
    EXPECT_EQ(book.text("Bericht1_Seite1", "F10"), "10.01");
}

// A page made before any run and labelled by hand, other names in its heading cells than the
// list's: no value stands under them, so the first run fills that page and writes its own
// headings there, and the next run goes on in it.
TEST_F(UniqueIds, APageLabelledByHandBeforeAnyRunIsFilled) {
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "rows" : "columns");
        useLayout(rows ? rowsLayout() : columnsLayout());
        const QString form = makeForm(rows ? "LabelledRows.xlsx" : "LabelledColumns.xlsx");
        const QString heading = rows ? "A10" : "C5";
        {
            spreadsheet::Application app = spreadsheet::Application::create();
            spreadsheet::Workbook book = app.Workbooks().Open(form);
            spreadsheet::Worksheet master = book.Worksheets().Item("Master");
            master.CopyAfter(master);
            app.ActiveSheet().setName("Bericht1_Seite1");
            app.ActiveSheet().Range(heading).setFormulaR1C1("Bore 12H7");
            book.Save();
            app.Quit();
        }
        for (const double measured : {10.01, 10.02}) {
            clearItems();
            addItem("Bore", 10, measured);
            ASSERT_TRUE(write(form));
        }
        SavedBook book(form);
        EXPECT_FALSE(book.sheetNames().contains("Bericht2_Seite1"));
        EXPECT_EQ(book.text("Bericht1_Seite1", heading), "Bore");
        EXPECT_EQ(book.text("Bericht1_Seite1", rows ? "F10" : "C20"), "10.01");
        EXPECT_EQ(book.text("Bericht1_Seite1", rows ? "G10" : "C21"), "10.02");
    }
}

// A line renamed (same command) or a characteristic added at the end leaves every earlier
// value under its own characteristic: the run goes on in the report as before.
TEST_F(UniqueIds, ARenamedOrAddedLineStaysInTheReport) {
    useLayout(rowsLayout());
    const QString form = makeForm("Renamed.xlsx");
    addItem("Bore", 10, 10.01).UniqueID1 = 501;
    ASSERT_TRUE(write(form));
    clearItems();
    addItem("Bore A", 10, 10.02).UniqueID1 = 501;
    addItem("Slot", 10, 10.03).UniqueID1 = 502;
    ASSERT_TRUE(write(form));
    EXPECT_EQ(boxTexts(), QStringList({msg(50) + "\r\n" + msg(51)}));
    SavedBook book(form);
    EXPECT_FALSE(book.sheetNames().contains("Bericht2_Seite1"));
    EXPECT_EQ(book.text("Bericht1_Seite1", "A10"), "Bore A");
    EXPECT_EQ(book.text("Bericht1_Seite1", "F10"), "10.01");
    EXPECT_EQ(book.text("Bericht1_Seite1", "G10"), "10.02");
    EXPECT_EQ(book.text("Bericht1_Seite1", "F11"), "10.03");  // its row's first free place
}

// A later run with fewer characteristics than the first one: the lines of the missing ones
// are a change as much as a line more, and no new identity of an earlier, longer run stays
// behind as if it were this run's. The last characteristic's removal went unnoticed.
TEST_F(UniqueIds, LinesOfTheFirstRunBeyondTheListAreChecked) {
    struct Case {
        std::vector<int> runs;  // characteristics per run, the first run's identities first
        bool warned;            // by the last run
        const char* lastFill;   // C4 after the last run: "red" or "none"
    };
    const std::vector<Case> cases{
        {{3, 2}, true, "red"},       // the third characteristic was removed
        {{3, 3, 2}, true, "red"},    // the same after a run that had it
        {{2, 3, 2}, false, "none"},  // one more, then the program as at first again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases.data());
        useLayout(rowsLayout());
        const QString form = makeForm(QString("Fewer%1.xlsx").arg(&c - cases.data()));
        for (int count : c.runs) {
            clearItems();
            for (int i = 1; i <= count; ++i) addItem(QString("K%1").arg(i), 1, 1);
            platform::MessageBoxes::clearRecords();
            ASSERT_TRUE(write(form));
        }
        if (c.warned)
            EXPECT_EQ(boxTexts(), QStringList({msg(50) + "\r\n" + msg(51)}));
        else
            EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        SavedBook book(form);
        EXPECT_TRUE(book.text("UniqueIDs", "C4").isEmpty());
        EXPECT_EQ(book.range("UniqueIDs", "C4").Interior().ColorIndex(),
                  std::string(c.lastFill) == "red" ? 3 : spreadsheet::xl::ColorIndexNone);
        EXPECT_EQ(book.range("UniqueIDs", "C3").Interior().ColorIndex(),
                  spreadsheet::xl::ColorIndexNone);
        EXPECT_TRUE(book.text("UniqueIDs", "A5").isEmpty());
    }
}

// The user may hide the bookkeeping sheet: it is still the record of the first run. It could
// not be selected, so a new one was added that could not take its name; every run left a stray
// sheet in the workbook and compared nothing.
TEST_F(UniqueIds, AHiddenSheetIsStillCheckedAndNoSheetIsAdded) {
    useLayout(rowsLayout());
    const QString form = makeForm("Hidden.xlsx");
    addItem("Bore", 1, 1);
    ASSERT_TRUE(write(form));
    std::map<std::string, std::string> parts = spreadsheet::testing::readZip(form);
    std::string& workbook = parts["xl/workbook.xml"];
    const size_t at = workbook.find("name=\"UniqueIDs\"");
    ASSERT_NE(at, std::string::npos);
    workbook.insert(at, "state=\"hidden\" ");
    spreadsheet::testing::writeZip(form, parts);
    const QStringList sheets = SavedBook(form).sheetNames();

    addItem("New", 1, 1);  // one characteristic more
    ASSERT_TRUE(write(form));
    EXPECT_EQ(boxTexts(), QStringList({msg(50) + "\r\n" + msg(51)}));
    SavedBook book(form);
    EXPECT_EQ(book.sheetNames(), sheets);
    EXPECT_EQ(book.text("UniqueIDs", "C1"), "New Unique-ID");
    EXPECT_EQ(book.range("UniqueIDs", "C3").Interior().ColorIndex(), 3);
}

// Two joined 10-digit identities are 20 digits, more than a number cell keeps: they are
// stored and compared as text. A form an earlier version filled holds numbers there, and
// still compares as it did.
TEST_F(UniqueIds, LongIdentitiesCompareExactlyAndOldNumbersStillMatch) {
    useLayout(rowsLayout());
    const QString form = makeForm("Long.xlsx");
    acquisition::Merkmal& bore = addItem("Bore", 1, 1);
    bore.UniqueID1 = 1234567890;
    bore.UniqueID2 = 1234567891;
    ASSERT_TRUE(write(form));
    {
        SavedBook book(form);
        EXPECT_EQ(book.range("UniqueIDs", "B2").Value(), QVariant("12345678901234567891"));
    }
    ASSERT_TRUE(write(form));
    EXPECT_TRUE(boxTexts().isEmpty());
    acquisition::Merkmale[1].UniqueID2 = 1234567892;  // a changed command, same leading digits
    ASSERT_TRUE(write(form));
    EXPECT_EQ(boxTexts(), QStringList({msg(50) + "\r\n" + msg(51)}));
    {
        SavedBook book(form);
        EXPECT_EQ(book.text("UniqueIDs", "C2"), "12345678901234567892");
        EXPECT_EQ(book.range("UniqueIDs", "C2").Interior().ColorIndex(), 3);
    }

    // An earlier version's form: the identities as numbers.
    const QString old = makeForm("Old.xlsx", [](spreadsheet::Worksheet& master) {
        spreadsheet::Sheets sheets = master.Parent().Worksheets();
        spreadsheet::Worksheet ids = sheets.Add();
        ids.setName("UniqueIDs");
        ids.Range("A1").setFormulaR1C1("ID");
        ids.Range("B1").setFormulaR1C1("Unique-ID");
        ids.Range("B2").setFormulaR1C1("12345678901234567892");
        ids.Range("B3").setFormulaR1C1("1027");
    });
    addItem("Slot", 1, 1);  // identity 1027
    platform::MessageBoxes::clearRecords();
    ASSERT_TRUE(write(old));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    acquisition::Merkmale[2].UniqueID1 = 104;  // 1047: the old number differs
    ASSERT_TRUE(write(old));
    EXPECT_EQ(boxTexts(), QStringList({msg(50) + "\r\n" + msg(51)}));
    SavedBook book(old);
    EXPECT_EQ(book.range("UniqueIDs", "C2").Interior().ColorIndex(),
              spreadsheet::xl::ColorIndexNone);
    EXPECT_EQ(book.range("UniqueIDs", "C3").Interior().ColorIndex(), 3);
}

class NamedOutput : public ReportWriterFixture {
  protected:
    void SetUp() override {
        ReportWriterFixture::SetUp();
        useLayout(rowsLayout(), {{"FormStartRow", "6"},
                                 {"FormEndRow", "8"},
                                 {"FormMeasColums", "C"},
                                 {"FormNominalColum", "NotUsed"},
                                 {"FormOTolColum", "NotUsed"},
                                 {"FormUTolColum", "NotUsed"},
                                 {"FormDateRow", "NotUsed"},
                                 {"FormTimeRow", "NotUsed"},
                                 {"SeitennummerZeile", "NotUsed"},
                                 {"SeitenAnzahlZeile", "NotUsed"},
                                 {"ZeileProgrammName", "NotUsed"},
                                 {"ZeileZeichnungsnummer", "NotUsed"},
                                 {"AnzahlDerKopfdatenZeilen", "0"},
                                 {"Kopfdaten_1_1", "<absent>"},
                                 {"Kopfdaten_2_1", "<absent>"},
                                 {"Kopfdaten_1_2", "<absent>"},
                                 {"Kopfdaten_2_2", "<absent>"}});
        core::blnZeilen = true;  // as the start-up read it
        acquisition::ResultsFile.blnAktiv = true;
        acquisition::ResultsFile.SheetNamePattern = "Sheet name=|COA";
        acquisition::ResultsFile.FileNamePattern = "File name=|Lot_|cell=B3|_A|";
        form_ = QDir(data_).filePath("Report.xlsx");
        spreadsheet::testing::writeTemplate(form_);
        addItem("A", 1, 1.25);
    }
    QString form_;
};

TEST_F(NamedOutput, FillsACopyNamedFromTheDirective) {
    EXPECT_EQ(excelreport::NamedOutputExtension("/forms/Report.xlsx"), ".xlsx");
    EXPECT_EQ(excelreport::NamedOutputExtension("/forms.xlsx.d/Report.xlsm"), ".xlsm");
    EXPECT_EQ(excelreport::NamedOutputSheetName("Sheet name=|COA|"), "COA|");

    const QByteArray before = readBytes(form_);
    ASSERT_TRUE(write(form_));
    const QString output = QDir(data_).filePath("Lot_4711_A.xlsx");
    ASSERT_TRUE(QFileInfo::exists(output));
    EXPECT_FALSE(QFileInfo::exists(QDir(data_).filePath("Tempfile.xlsx")));
    EXPECT_EQ(readBytes(form_), before);  // the form itself is never written
    // The run file names the output as it is named now, not the working copy.
    EXPECT_EQ(runFile_, QStringList({"Excel=" + output}));
    {
        SavedBook book(output);
        const QStringList names = book.sheetNames();
        EXPECT_TRUE(names.contains("COA"));
        EXPECT_FALSE(names.contains("UniqueIDs"));
        EXPECT_FALSE(names.contains("Master"));
        EXPECT_EQ(book.text("COA", "C6"), "1.25");
    }
    // The name is taken: the next output gets the date and time in front.
    ASSERT_TRUE(write(form_));
    const QString dated = QDir(data_).filePath("09032026093015__________Lot_4711_A.xlsx");
    EXPECT_TRUE(QFileInfo::exists(dated));
    EXPECT_EQ(runFile_.last(), "Excel=" + dated);
}

// The report keeps the form's own extension: a form named in capitals (from another
// system) gave a report without any extension, and a form whose name holds ".xl" before its
// extension gave one named ".xlForms".
TEST_F(NamedOutput, TheReportKeepsTheFormsExtension) {
    const std::pair<QString, QString> extensions[] = {
        {"/forms/Report.xlsx", ".xlsx"},
        {"/forms.xlsx.d/Report.xlsm", ".xlsm"},
        {"/forms/REPORT.XLSX", ".XLSX"},
        {"/forms/Lot.xlForms.xlsx", ".xlsx"},
        {"/forms/R.xlsx.bak", ".xlsx.bak"},
        {"/forms/.xlsx", ".xlsx"},
        {"/forms/Report", ""},
    };
    for (const auto& [form, extension] : extensions)
        EXPECT_EQ(excelreport::NamedOutputExtension(form), extension) << form.toStdString();

    for (const QString name : {"REPORT.XLSX", "Lot.xlForms.xlsx"}) {
        SCOPED_TRACE(name.toStdString());
        const QString form = QDir(data_).filePath(name);
        spreadsheet::testing::writeTemplate(form);
        runFile_.clear();
        ASSERT_TRUE(write(form));
        const QString extension = QFileInfo(name).suffix();
        const QString output = QDir(data_).filePath("Lot_4711_A." + extension);
        EXPECT_EQ(runFile_, QStringList({"Excel=" + output}));
        ASSERT_TRUE(QFileInfo::exists(output));
        SavedBook book(output);
        EXPECT_EQ(book.text("COA", "C6"), "1.25");
        QFile::remove(output);
    }
}

// A sheet name the workbook refuses (taken from the part program) used to end the run after
// the report was saved, and the error path then deleted that report with the run's values.
// The report is kept under its file name, its first page keeps "Bericht1_Seite1", and the
// user is told which name was refused and why; reports written before are untouched.
TEST_F(NamedOutput, ARefusedSheetNameKeepsTheReportAndSaysWhy) {
    ASSERT_TRUE(write(form_));
    const QString earlier = QDir(data_).filePath("Lot_4711_A.xlsx");
    const QByteArray earlierBytes = readBytes(earlier);
    const QString names[] = {"A/B",         "Lot[1]",         "COA:1",   "a*b?c",
                             "back\\slash", QString(32, 'N'), "'quoted'"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        platform::MessageBoxes::clearRecords();
        runFile_.clear();
        acquisition::ResultsFile.SheetNamePattern = "Sheet name=|" + name;
        ASSERT_TRUE(write(form_));
        ASSERT_EQ(runFile_.size(), 1);
        const QString output = runFile_[0].mid(QStringLiteral("Excel=").size());
        EXPECT_TRUE(output.contains("Lot_4711_A")) << output.toStdString();
        ASSERT_TRUE(QFileInfo::exists(output));
        EXPECT_FALSE(QFileInfo::exists(QDir(data_).filePath("Tempfile.xlsx")));
        {
            SavedBook book(output);
            const QStringList sheets = book.sheetNames();
            EXPECT_TRUE(sheets.contains("Bericht1_Seite1"));
            EXPECT_FALSE(sheets.contains("UniqueIDs"));
            EXPECT_FALSE(sheets.contains("Master"));
            EXPECT_EQ(book.text("Bericht1_Seite1", "C6"), "1.25");
        }
        ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
        const QString box = boxTexts()[0];
        EXPECT_TRUE(box.startsWith("Error 1004 (The sheet name \"" + name + "\""))
            << box.toStdString();
        EXPECT_TRUE(box.contains("31 characters")) << box.toStdString();
        EXPECT_TRUE(box.contains("keeps the name \"Bericht1_Seite1\""));
        EXPECT_TRUE(box.endsWith("in procedure Excel_Formular_schreiben, line 150."));
        EXPECT_TRUE(debugLog().contains("The sheet name \"" + name + "\""));
    }
    EXPECT_EQ(readBytes(earlier), earlierBytes);
}

// Runs within one second (the second report of ALO, a quick batch) each keep their report
// under a name of their own; the third used to stay the working copy that the next run replaced.
TEST_F(NamedOutput, RunsWithinOneSecondEachKeepTheirReport) {
    for (int run = 0; run < 4; ++run) ASSERT_TRUE(write(form_));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(data_).filePath("Tempfile.xlsx")));
    const QString dated = QDir(data_).filePath("09032026093015__________Lot_4711_A");
    const QStringList expected{"Excel=" + QDir(data_).filePath("Lot_4711_A.xlsx"),
                               "Excel=" + dated + ".xlsx", "Excel=" + dated + " (2).xlsx",
                               "Excel=" + dated + " (3).xlsx"};
    EXPECT_EQ(runFile_, expected);
    for (const QString& line : expected)
        EXPECT_TRUE(QFileInfo::exists(line.mid(QStringLiteral("Excel=").size())))
            << line.toStdString();
}

// ALO writes the whole report and then a separate one of the out-of-tolerance values; the
// separate one is saved under a name of its own, which left the working copy behind as a
// blank form beside the reports.
TEST_F(NamedOutput, BothReportsOfALOLeaveNoWorkingCopy) {
    ASSERT_TRUE(write(form_));
    ASSERT_TRUE(write(form_, true));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(data_).filePath("Tempfile.xlsx")));
    const QStringList expected{
        "Excel=" + QDir(data_).filePath("Lot_4711_A.xlsx"),
        "Excel=" + QDir(data_).filePath("09032026093015__________Lot_4711_A.xlsx")};
    EXPECT_EQ(runFile_, expected);
    EXPECT_EQ(
        QDir(data_).entryList({"*.xlsx"}, QDir::Files),
        QStringList({"09032026093015__________Lot_4711_A.xlsx", "Lot_4711_A.xlsx", "Report.xlsx"}));
}

TEST_F(NamedOutput, NameKeepsOnlyWhatTheRunFileCanWrite) {
    struct CodePage {
        CodePage() { qputenv("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1252"); }
        ~CodePage() { qunsetenv("MENSARIX_ANSI_CODEPAGE"); }
    } codePage;
    acquisition::ResultsFile.FileNamePattern = "File name=|Lot_|cell=A3|_A|";
    {
        spreadsheet::Application app = spreadsheet::Application::create();
        spreadsheet::Workbook book = app.Workbooks().Open(form_);
        book.Worksheets().Item("Master").Range("A3").setFormulaR1C1(QStringLiteral("Čáp 8812-ß"));
        book.Save();
        app.Quit();
    }
    ASSERT_TRUE(write(form_));
    const QString output = QDir(data_).filePath(QStringLiteral("Lot__áp 8812-ß_A.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(output));
    EXPECT_EQ(runFile_, QStringList({"Excel=" + output}));
}

// Dates and times of the report name the file as their texts read: the short date, the
// time of day, never a day of 1899 for a time alone.
TEST_F(NamedOutput, DateAndTimeCellsNameTheFileByTheirTexts) {
    acquisition::ResultsFile.FileNamePattern =
        "File name=|Lot_|cell=A3|_|cell=A4|_|cell=A5|_|cell=B3|";
    {
        spreadsheet::Application app = spreadsheet::Application::create();
        spreadsheet::Workbook book = app.Workbooks().Open(form_);
        spreadsheet::Worksheet master = book.Worksheets().Item("Master");
        master.Range("A3").setValue(QDate(2026, 3, 9));
        master.Range("A4").setValue(QTime(9, 30, 15));
        master.Range("A5").setValue(QDateTime(QDate(2026, 3, 9), QTime(9, 30, 15)));
        book.Save();
        app.Quit();
    }
    ASSERT_TRUE(write(form_));
    const QString date = platform::shortDate(QDate(2026, 3, 9));
    const QString time = platform::longTime(QTime(9, 30, 15));
    const QString name =
        resultfiles::SafeNamePart("Lot_" + date + "_" + time + "_" + date + " " + time + "_4711") +
        ".xlsx";
    EXPECT_EQ(runFile_, QStringList({"Excel=" + QDir(data_).filePath(name)}));
    EXPECT_TRUE(QFileInfo::exists(QDir(data_).filePath(name))) << name.toStdString();
}

// The working copy is the program's own: a form that cannot be opened is named as the
// operator gave it.
TEST_F(NamedOutput, AFormThatCannotBeOpenedIsNamedNotItsWorkingCopy) {
    const QString binary = QDir(data_).filePath("Report.xls");
    writeBytes(binary, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 old binary form", 24));
    EXPECT_FALSE(write(binary));
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_EQ(boxTexts()[0], msg(29) + "\r\n" + binary +
                                 "\r\nThe binary .xls format is not supported: only .xlsx and "
                                 ".xlsm report forms can be filled. Save the form as .xlsx and "
                                 "name that file.");
    EXPECT_TRUE(runFile_.isEmpty());
}

// A form its owner made read-only is still filled through its working copy, which is the
// program's own file: the copy used to take the form's protection, and its save was refused.
TEST_F(NamedOutput, AReadOnlyFormIsFilledThroughAWritableCopy) {
    const QByteArray before = readBytes(form_);
    ASSERT_TRUE(QFile::setPermissions(
        form_, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString copy = excelreport::PrepareNamedOutput(form_, ".xlsx");
    EXPECT_TRUE(QFile::permissions(copy) & QFileDevice::WriteOwner);
    EXPECT_TRUE(QFile::permissions(copy) & QFileDevice::ReadOwner);
    ASSERT_TRUE(QFile::remove(copy));

    ASSERT_TRUE(write(form_)) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(data_).filePath("Lot_4711_A.xlsx")));
    EXPECT_EQ(readBytes(form_), before);
    EXPECT_FALSE(QFile::permissions(form_) & QFileDevice::WriteOwner);
}

// A forms folder the operator may not write into (an administrator made it read-only) keeps
// the form from its working copy: the error says so and names the copy, instead of "File not
// found" for a form that is there.
TEST_F(NamedOutput, AFormThatCannotBeCopiedSaysWhereAndWhy) {
    if (::geteuid() == 0) GTEST_SKIP() << "the super-user writes into read-only folders";
    const QString folder = QFileInfo(form_).absolutePath();
    const QFile::Permissions before = QFile::permissions(folder);
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    try {
        excelreport::PrepareNamedOutput(form_, ".xlsx");
        ADD_FAILURE() << "copied";
    } catch (const platform::ComError& e) {
        EXPECT_EQ(e.number(), 70);
        EXPECT_TRUE(e.description().contains(form_)) << qPrintable(e.description());
        EXPECT_TRUE(e.description().contains("Tempfile.xlsx.part")) << qPrintable(e.description());
        EXPECT_TRUE(e.description().contains("Permission denied")) << qPrintable(e.description());
    }
    QFile::setPermissions(folder, before);
}

// A form path that names a pipe is refused as a form that cannot be copied, at once and
// without a working copy; the copy used to wait for a writer for good.
TEST_F(NamedOutput, AFormThatIsAPipeIsNotCopied) {
    const QString pipe = QDir(data_).filePath("Pipe.xlsx");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto copy = std::async(std::launch::async, [&]() -> long {
        try {
            excelreport::PrepareNamedOutput(pipe, ".xlsx");
            return 0;
        } catch (const platform::ComError& e) {
            return e.number();
        }
    });
    if (copy.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Gives the waiting copy its writer, so that the test ends.
        QFile writer(pipe);
        if (writer.open(QIODevice::WriteOnly)) writer.close();
        copy.wait();
        FAIL() << "the copy waited on the pipe";
    }
    EXPECT_EQ(copy.get(), 53);
    EXPECT_FALSE(QFile::exists(QDir(data_).filePath("Tempfile.xlsx")));
    EXPECT_FALSE(QFile::exists(QDir(data_).filePath("Tempfile.xlsx.part")));
}

TEST_F(NamedOutput, CellValuesNameAFileNotAFolder) {
    acquisition::ResultsFile.FileNamePattern = "File name=|cell=A3|";
    {
        spreadsheet::Application app = spreadsheet::Application::create();
        spreadsheet::Workbook book = app.Workbooks().Open(form_);
        book.Worksheets().Item("Master").Range("A3").setFormulaR1C1("../../escape");
        book.Save();
        app.Quit();
    }
    ASSERT_TRUE(write(form_));
    EXPECT_TRUE(QFileInfo::exists(QDir(data_).filePath(".._.._escape.xlsx")));
    EXPECT_FALSE(QFileInfo::exists(QDir(data_).filePath("../../escape.xlsx")));
}

// A cell of several lines or with a tab names one file, and the run file one line: control
// characters and the other characters a result-file name leaves out become "_".
TEST_F(NamedOutput, CellTextsOfSeveralLinesNameOneFile) {
    acquisition::ResultsFile.FileNamePattern = "File name=|Lot_|cell=A3|_A|";
    const struct {
        QString cell;
        QString name;
    } cases[] = {
        {QStringLiteral("Los 12\nB"), QStringLiteral("Lot_Los 12_B_A.xlsx")},
        {QStringLiteral("a\tb\r\nc"), QStringLiteral("Lot_a_b__c_A.xlsx")},
        {QStringLiteral("08:15 Nacht"), QStringLiteral("Lot_08_15 Nacht_A.xlsx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        {
            spreadsheet::Application app = spreadsheet::Application::create();
            spreadsheet::Workbook book = app.Workbooks().Open(form_);
            book.Worksheets().Item("Master").Range("A3").setValue(c.cell);
            book.Save();
            app.Quit();
        }
        runFile_.clear();
        ASSERT_TRUE(write(form_));
        const QString output = QDir(data_).filePath(c.name);
        EXPECT_TRUE(QFileInfo::exists(output));
        EXPECT_EQ(runFile_, QStringList({"Excel=" + output}));
    }
}

// A name longer than the file system takes is shortened before its extension, also with
// the date in front: the report never stays the working copy that the next run replaces.
TEST_F(NamedOutput, LongCellTextsAreShortenedToAFileName) {
    acquisition::ResultsFile.FileNamePattern = "File name=|Lot_|cell=A3|";
    const QString cells[] = {QString(300, 'L'), QString(240, 'M'), QString(200, QChar(0xD8))};
    for (const QString& cell : cells) {
        SCOPED_TRACE(cell.size());
        {
            spreadsheet::Application app = spreadsheet::Application::create();
            spreadsheet::Workbook book = app.Workbooks().Open(form_);
            book.Worksheets().Item("Master").Range("A3").setValue(cell);
            book.Save();
            app.Quit();
        }
        runFile_.clear();
        ASSERT_TRUE(write(form_));
        ASSERT_TRUE(write(form_));
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(data_).filePath("Tempfile.xlsx")));
        ASSERT_EQ(runFile_.size(), 2);
        for (const QString& line : runFile_) {
            const QFileInfo output(line.mid(QStringLiteral("Excel=").size()));
            EXPECT_TRUE(output.exists());
            EXPECT_EQ(output.suffix(), "xlsx");
            EXPECT_LE(QFile::encodeName(output.fileName()).size(), 255);
            EXPECT_TRUE(output.fileName().contains("Lot_" + cell.left(100)));
        }
        EXPECT_TRUE(runFile_[1].contains("/09032026093015__________Lot_"));
    }
}

TEST_F(NamedOutput, ColumnsLayoutIgnoresTheDirective) {
    core::blnZeilen = false;
    useLayout(columnsLayout(), {{"AnzahlDerKopfdatenZeilen", "0"},
                                {"Kopfdaten_1_1", "<absent>"},
                                {"Kopfdaten_2_1", "<absent>"},
                                {"Kopfdaten_1_2", "<absent>"},
                                {"Kopfdaten_2_2", "<absent>"}});
    const QString form = makeForm("Cols.xlsx");
    ASSERT_TRUE(write(form));
    EXPECT_FALSE(QFileInfo::exists(QDir(data_).filePath("Tempfile.xlsx")));
    SavedBook book(form);
    EXPECT_TRUE(book.sheetNames().contains("Bericht1_Seite1"));
}

}  // namespace
