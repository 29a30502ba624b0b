#include "Model.h"
#include "ReportWriterTestFixture.h"
#include "TemplateBuilder.h"
#include "acquisition/HostConnection.h"
#include "excelreport/GdtSymbols.h"
#include "excelreport/ReportDescriptionFile.h"
#include "excelreport/ReportRun.h"
#include "spreadsheet/XlConstants.h"

using namespace excelreporttest;

namespace {

class ReportRows : public ReportWriterFixture {};
class ReportColumns : public ReportWriterFixture {};

// A report description file with one header-data name "Lot", as a hand edit leaves it: the
// line `line` (from 1) holds `value`. Characteristics in rows: the lines of
// descriptionLines(); in columns: rows 20 to 22 for the runs, characteristic columns C to E,
// the characteristic cells in rows 5 to 13, header data in column H of the run row and the
// page number in C1.
class DescriptionCells : public ReportWriterFixture {
  protected:
    QString importDescription(bool rows, int line = 0, const QString& value = {}) {
        return importDescription(rows, QList<std::pair<int, QString>>{{line, value}});
    }
    QString importDescription(bool rows, const QList<std::pair<int, QString>>& changes) {
        QStringList lines =
            rows ? descriptionLines({"Lot"})
                 : QStringList{"10",      "9",       "5",       "12",      "20",      "6",
                               "7",       "C-E",     "11",      "8",       "22",      "20",
                               "0",       "A",       "B",       "13",      "NotUsed", "NotUsed",
                               "NotUsed", "NotUsed", "NotUsed", "NotUsed", "VM",      "H",
                               "NotUsed", "NotUsed", "NotUsed", "NotUsed", "NotUsed", "NotUsed",
                               "NotUsed", "C",       "1",       "NotUsed", "NotUsed", "[Kopfdaten]",
                               "Lot"};
        for (const auto& [line, value] : changes)
            if (line > 0) lines[line - 1] = value;
        QString file = QDir(data_).filePath("Hand.cfg");
        writeLines(file, lines);
        EXPECT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(file))
            << excelreport::DescriptionProblem().toStdString();
        return file;
    }
    // Writes one item into `form`, expects the run refused with message 25, and gives its box
    // (empty when the run was not refused so).
    QString refusedRun(const QString& form) {
        clearItems();
        addItem("Bore", 1.0, 1.0);
        view_.headerValues = {"Lot 9"};
        platform::MessageBoxes::clearRecords();
        EXPECT_FALSE(write(form));
        EXPECT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
        const QString box = boxTexts().value(0);
        EXPECT_TRUE(box.startsWith(msg(25))) << box.toStdString();
        return box;
    }
};

// A hand-edited cell that names no cell of the sheet (a row of 0, below or beyond what a row
// holds, an absolute "$" reference, a list place without a column) ends the run with message
// 25 naming the setting and the description file, before the form is opened: nothing is
// written, not even into a form the operator has open in Excel. The writer met such a cell
// only halfway through the run, after the identities' sheet and a page were made, with an
// error that named no setting; a page-number row of 0 left every page unnumbered unreported,
// a header row of 0 in the columns layout dropped the header value unreported.
TEST_F(DescriptionCells, CellThatNamesNoCellEndsTheRunBeforeAnythingIsWritten) {
    struct Case {
        bool rows;
        int line;
        const char* value;
        const char* key;
    };
    const std::vector<Case> cases{
        {true, 3, "$B", "FormIDColum"},
        {true, 3, "$B$5", "FormIDColum"},
        {true, 8, ",F-H", "FormMeasColums"},
        {true, 14, "0", "FormDateRow"},
        {true, 23, "-2", "Kopfdaten_1_1"},
        {true, 25, "$A", "LfdNr"},
        {true, 26, "0", "ZeileProgrammName"},
        {true, 33, "0", "SeitennummerZeile"},
        {true, 35, "1048577", "SeitenAnzahlZeile"},
        {false, 3, "0", "FormIDColum"},
        {false, 6, "$6", "FormNominalColum"},
        {false, 14, "$A", "FormDateRow"},
        {false, 23, "0", "Kopfdaten_1_1"},
        {false, 24, "$H", "Kopfdaten_2_1"},
        {false, 33, "-1", "SeitennummerZeile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rows ? "rows" : "columns") << ", line " << c.line
                                        << " \"" << c.value << "\"");
        const QString file = importDescription(c.rows, c.line, c.value);
        const QString form = makeForm(QString("Hand%1.xlsx").arg(&c - cases.data()));
        const QByteArray before = readBytes(form);
        const QString box = refusedRun(form);
        EXPECT_TRUE(box.contains(QString("%1 = \"%2\"").arg(c.key, c.value))) << box.toStdString();
        EXPECT_TRUE(box.contains(file)) << box.toStdString();
        EXPECT_EQ(readBytes(form), before);
        EXPECT_TRUE(runFile_.isEmpty());
    }

    // The form open in Excel keeps what it held.
    importDescription(true, 3, "$B");
    const QString form = makeForm("HandOpen.xlsx");
    clearItems();
    addItem("Bore", 1.0, 1.0);
    spreadsheet::Application excel = spreadsheet::Application::create();
    spreadsheet::Workbook open = excel.Workbooks().Open(form);
    excelreport::setExcelBackend({{}, [excel] { return excel; }, {}});
    EXPECT_FALSE(write(form));
    ASSERT_EQ(excel.Workbooks().Count(), 1);
    spreadsheet::Sheets sheets = open.Worksheets();
    ASSERT_EQ(sheets.Count(), 1);
    EXPECT_EQ(sheets.Item(1).Name(), "Master");
    excel.Quit();
    excelreport::setExcelBackend({});
}

TEST_F(ReportRows, FillsPagesAndTheNextMeasuredColumnEachRun) {
    useLayout(rowsLayout());
    const QString form = makeForm("Rows.xlsx", [](spreadsheet::Worksheet& master) {
        master.Range("A7").setFormulaR1C1("header of the form");
    });
    addItem("Bore 1", 10.0, 10.05);
    addItem("Bore 2", 20.0, 19.95).ATol = 0.01;
    addItem("Flatness", 0.0, 0.02).Typ = "FLATNESS";
    addItem("Bore 4", 40.0, 40.0);
    view_.headerValues = {"Lot 17", "Anna"};

    ASSERT_TRUE(write(form));
    {
        SavedBook book(form);
        const QStringList names = book.sheetNames();
        EXPECT_EQ(names.size(), 4);
        EXPECT_EQ(names.indexOf("Bericht1_Seite1"), names.indexOf("Master") + 1);
        EXPECT_EQ(names.indexOf("Bericht1_Seite2"), names.indexOf("Master") + 2);
        EXPECT_TRUE(names.contains("UniqueIDs"));
        const QString p1 = "Bericht1_Seite1";
        // Items 1 to 3 fill rows 10 to 12 of page 1, item 4 row 10 of page 2.
        EXPECT_EQ(book.text(p1, "A10"), "Bore 1");
        EXPECT_EQ(book.text(p1, "A12"), "Flatness");
        EXPECT_EQ(book.text("Bericht1_Seite2", "A10"), "Bore 4");
        EXPECT_EQ(book.text("Bericht1_Seite2", "F10"), "40");
        EXPECT_EQ(book.text(p1, "B11"), "20");
        EXPECT_EQ(book.text(p1, "C11"), "0.1");
        EXPECT_EQ(book.text(p1, "D11"), "-0.2");
        EXPECT_EQ(book.text(p1, "F10"), "10.05");
        EXPECT_EQ(book.text(p1, "F11"), "19.95");
        EXPECT_EQ(book.range(p1, "F11").Font().ColorIndex(), 3);  // out of tolerance
        EXPECT_EQ(book.range(p1, "F11").Font().Underline(), 2);
        EXPECT_NE(book.range(p1, "F10").Font().ColorIndex(), 3);
        EXPECT_EQ(book.text(p1, "I11"), "0.01");
        EXPECT_EQ(book.text(p1, "J12"), excelreport::GetGDTSymbol("FLATNESS"));
        EXPECT_EQ(book.text(p1, "N10"), "mm");
        EXPECT_EQ(book.text(p1, "O10"), "1");  // running numbers
        EXPECT_EQ(book.text(p1, "O12"), "3");
        EXPECT_EQ(book.text("Bericht1_Seite2", "O10"), "4");
        // Header data of the page's first row: line 1 in the measured column, line 2 in C.
        EXPECT_EQ(book.text(p1, "F5"), "Lot 17");
        EXPECT_EQ(book.text(p1, "C6"), "Anna");
        EXPECT_EQ(book.text(p1, "B1"), "PROG-1");
        EXPECT_EQ(book.text(p1, "B2"), "DRW-7");
        EXPECT_EQ(book.range(p1, "F8").Value().toDateTime().date(), QDate(2026, 3, 9));
        EXPECT_FALSE(book.text(p1, "F9").isEmpty());
        // Page numbers and the page count.
        EXPECT_EQ(book.text(p1, "E1"), "1");
        EXPECT_EQ(book.text("Bericht1_Seite2", "E1"), "2");
        EXPECT_EQ(book.text(p1, "E2"), "2");
        EXPECT_EQ(book.text("Bericht1_Seite2", "E2"), "2");
        EXPECT_EQ(book.text(p1, "A7"), "header of the form");
        EXPECT_TRUE(book.text("Master", "A10").isEmpty());
    }

    // The second run takes the same pages and fills column G.
    acquisition::Merkmale[1].Messwert = 10.07;
    ASSERT_TRUE(write(form));
    {
        SavedBook book(form);
        EXPECT_EQ(book.sheetNames().size(), 4);
        EXPECT_EQ(book.text("Bericht1_Seite1", "F10"), "10.05");
        EXPECT_EQ(book.text("Bericht1_Seite1", "G10"), "10.07");
        EXPECT_EQ(book.text("Bericht1_Seite1", "G5"), "Lot 17");
    }

    // The third finds F and G full and begins report 2.
    ASSERT_TRUE(write(form));
    SavedBook book(form);
    EXPECT_TRUE(book.sheetNames().contains("Bericht2_Seite1"));
    EXPECT_TRUE(book.sheetNames().contains("Bericht2_Seite2"));
    EXPECT_EQ(book.text("Bericht2_Seite1", "F10"), "10.07");
    EXPECT_EQ(book.text("Bericht2_Seite1", "E2"), "2");
    // A new report's first page goes right behind Master.
    EXPECT_EQ(book.sheetNames().indexOf("Bericht2_Seite1"),
              book.sheetNames().indexOf("Master") + 1);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(ReportRows, ValueRules) {
    struct Case {
        const char* name;
        std::function<void(acquisition::Merkmal&)> setUp;
        bool merrin;
        std::map<std::string, QString> expected;  // address on page 1 -> entry
    };
    const std::vector<Case> cases{
        {"negative nominal under the sign rule",
         [](acquisition::Merkmal& r) {
             r.Nennwert = -5.0;
             r.OTol = 0.1;
             r.UTol = -0.2;
             r.Abweichung = 0.05;
             r.Messwert = -4.9;
         },
         true,
         {{"B10", "5"}, {"C10", "0.2"}, {"D10", "-0.1"}, {"H10", "-0.05"}, {"F10", "4.9"}}},
        {"negative nominal without the rule",
         [](acquisition::Merkmal& r) {
             r.Nennwert = -5.0;
             r.Messwert = -4.9;
         },
         false,
         {{"B10", "-5"}, {"C10", "0.1"}, {"F10", "-4.9"}}},
        {"true position axis has no tolerances",
         [](acquisition::Merkmal& r) { r.Typ = "TRUE_X_LOCATION"; },
         false,
         {{"C10", " "}, {"D10", " "}}},
        {"texts beginning with = stay text",
         [](acquisition::Merkmal& r) {
             r.Element1 = "=HYPERLINK(\"x\")";
             r.Bezug1 = "=1+1";
         },
         false,
         {{"L10", "=HYPERLINK(\"x\")"}, {"M10", "=1+1"}}},
        {"data texts keep their characters",
         [](acquisition::Merkmal& r) {
             r.Element1 = "0042";
             r.Bezug1 = "1/2";
             r.Einheit = "3-4";
         },
         false,
         {{"L10", "0042"}, {"M10", "1/2"}, {"N10", "3-4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        acquisition::Merkmale.clear();
        view_ = FakeOutputView();
        useLayout(rowsLayout());
        core::MerrinRegel = c.merrin;
        const QString form = makeForm(QString("Rule%1.xlsx").arg(&c - cases.data()));
        c.setUp(addItem("A", 1.0, 1.0));
        ASSERT_TRUE(write(form));
        SavedBook book(form);
        for (const auto& [address, entry] : c.expected)
            EXPECT_EQ(
                book.range("Bericht1_Seite1", QString::fromStdString(address)).Value().toString(),
                entry)
                << address;
        EXPECT_FALSE(book.range("Bericht1_Seite1", "L10").HasFormula());
    }
}

// The upper tolerance goes in as an entry; under a locale with a decimal comma it must still
// become its own number, not 125 for 0.125 ("0,125" read with "," grouping) nor a text.
TEST_F(ReportRows, UpperToleranceIsItsNumberUnderEveryLocale) {
    // Three characteristics to a page.
    const std::vector<std::vector<double>> pages{{0.125, 1.234, 0.1}, {-0.05, 0.00001, 1234567.5}};
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        for (const std::vector<double>& tolerances : pages) {
            SCOPED_TRACE(locale.name().toStdString());
            QLocale::setDefault(locale);
            acquisition::Merkmale.clear();
            view_ = FakeOutputView();
            useLayout(rowsLayout());
            for (double t : tolerances) addItem("A", 1.0, 1.0).OTol = t;
            const QString form = makeForm(QStringLiteral("Tol_%1_%2.xlsx")
                                              .arg(locale.name())
                                              .arg(&tolerances - pages.data()));
            const bool written = write(form);
            QLocale::setDefault(before);
            ASSERT_TRUE(written);
            SavedBook book(form);
            for (size_t i = 0; i < tolerances.size(); ++i) {
                const QVariant value =
                    book.range("Bericht1_Seite1", QStringLiteral("C%1").arg(10 + i)).Value();
                EXPECT_EQ(value.typeId(), QMetaType::Double) << tolerances[i];
                EXPECT_EQ(value.toDouble(), tolerances[i]);
            }
        }
    }
}

// A number the header grid holds in the locale's own form (an assigned number) is that number
// in the report under every locale, not a text "1234,5"; a value that only looks like a
// number ("0815") stays the text it is.
TEST_F(ReportRows, HeaderNumbersInTheLocalesFormAreNumbers) {
    const struct {
        const char* locale;
        QStringList values;  // header lines 1 (F5) and 2 (C6)
        QVariant f5, c6;
    } cases[] = {
        {"en_US", {"1234.5", "0815"}, 1234.5, "0815"},
        {"de_DE", {"1234,5", "0815"}, 1234.5, "0815"},
        {"de_DE", {"-0,25", "Lot 9"}, -0.25, "Lot 9"},
        {"fr_FR", {"-12,5", "12,50"}, -12.5, "12,50"},
        // An exponent form stays a text, as "1.2E-05" does under a "." locale.
        {"pl_PL", {"1,2E-05", "1,2E-05"}, "1,2E-05", "1,2E-05"},
        {"cs_CZ", {"0,125", "1 234,5"}, 0.125, "1 234,5"},
    };
    const QLocale before;
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        acquisition::Merkmale.clear();
        view_ = FakeOutputView();
        useLayout(rowsLayout());
        addItem("A", 1.0, 1.0);
        view_.headerValues = c.values;
        const QString form = makeForm(QStringLiteral("Header_%1.xlsx").arg(++run));
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const bool written = write(form);
        QLocale::setDefault(before);
        ASSERT_TRUE(written);
        SavedBook book(form);
        const QVariant f5 = book.range("Bericht1_Seite1", "F5").Value();
        const QVariant c6 = book.range("Bericht1_Seite1", "C6").Value();
        EXPECT_EQ(f5.typeId(), c.f5.typeId()) << f5.toString().toStdString();
        EXPECT_EQ(f5.toString(), c.f5.toString());
        EXPECT_EQ(c6.typeId(), c.c6.typeId()) << c6.toString().toStdString();
        EXPECT_EQ(c6.toString(), c.c6.toString());
    }
}

TEST_F(ReportRows, CommentsFromBlocksAndImport) {
    useLayout(rowsLayout());
    const QString form = makeForm("Comments.xlsx");
    acquisition::Kommentare.append().Zeilen = {"=first", "second", "", "after the gap"};
    addItem("Joined", 1, 1).KommentarNr = 1;
    acquisition::Merkmal& multi = addItem("Line 2", 1, 1);
    multi.KommentarNr = 1;
    multi.KommentarZeile = 2;
    ASSERT_TRUE(write(form));
    {
        SavedBook book(form);
        // Lines joined up to the first empty one, cut to 12 characters, "=" behind a blank.
        EXPECT_EQ(book.text("Bericht1_Seite1", "K10"), " =firstsecond");
        EXPECT_FALSE(book.range("Bericht1_Seite1", "K10").HasFormula());
        EXPECT_EQ(book.text("Bericht1_Seite1", "K11"), " =firstsecond");
    }
    acquisition::Zustand.blnMultiLine = true;
    ASSERT_TRUE(write(form));
    {
        SavedBook book(form);
        EXPECT_EQ(book.text("Bericht1_Seite1", "K11"), "second");
    }
    // After a K-field import the record's own remark is the comment.
    acquisition::blnImportModus = true;
    acquisition::Merkmale[1].Bemerkung = "remark of a long text";
    ASSERT_TRUE(write(form));
    SavedBook book(form);
    EXPECT_EQ(book.text("Bericht1_Seite1", "K10"), "remark of a ");
}

// The part named in the report's head is the part the values belong to: after a K-field
// import that is the file's part, also while the host still has a part program attached or
// has gone since.
TEST_F(ReportRows, ProgramHeadNamesThePartOfTheValues) {
    useLayout(rowsLayout(), {{"ZeileAenderungsstand", "3"}, {"SpalteAenderungsstand", "B"}});
    const struct {
        const char* name;
        bool imported;
        bool hostGone;
        QStringList head;  // name, drawing number, revision
    } cases[] = {
        {"Imported", true, false, {"PROG-1", "DRW-7", "C"}},
        {"ImportedHostGone", true, true, {"PROG-1", "DRW-7", "C"}},
        {"Read", false, false, {"Drive shaft 220", "W-220-01", "A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const hostsim::InProcessHost host =
            hostsim::inProcess(QStringLiteral(MENSARIX_SOURCE_DIR "/examples/shaft.json"));
        acquisition::TvxObjekte.TvxApp = host.application();
        acquisition::TvxObjekte.TvxPartProg = acquisition::TvxObjekte.TvxApp.getObject(2);
        if (c.hostGone) host.host->shutDown();
        acquisition::ProgName = "PROG-1";
        acquisition::ProgZgNr = "DRW-7";
        acquisition::ProgIndex = "C";
        acquisition::blnImportModus = c.imported;
        const QString form = makeForm(QString::fromLatin1(c.name) + ".xlsx");
        clearItems();
        addItem("Bore", 10.0, 10.01);
        ASSERT_TRUE(write(form));
        SavedBook book(form);
        const QString page = "Bericht1_Seite1";
        EXPECT_EQ(QStringList({book.text(page, "B1"), book.text(page, "B2"), book.text(page, "B3")})
                      .join(" | ")
                      .toStdString(),
                  c.head.join(" | ").toStdString());
        // What names the result files later is the same part.
        EXPECT_EQ(
            QStringList({acquisition::ProgName, acquisition::ProgZgNr, acquisition::ProgIndex})
                .join(" | ")
                .toStdString(),
            c.head.join(" | ").toStdString());
    }
    acquisition::blnImportModus = false;
    acquisition::TvxObjekte.TvxPartProg = automation::Object();
    acquisition::TvxObjekte.TvxApp = automation::Object();
}

// A comment length typed as a huge number means the whole text, from a block and from an
// import's remark alike; none or a negative one writes no comment.
TEST_F(ReportRows, CommentLengthBeyondACountKeepsTheWholeText) {
    useLayout(rowsLayout());
    acquisition::Kommentare.append().Zeilen = {"checked twice"};
    addItem("Block", 1, 1).KommentarNr = 1;
    addItem("Remark", 2, 2).Bemerkung = "remark of a long text";
    const struct {
        const char* length;
        const char* block;
        const char* remark;
    } cases[] = {
        {"7", "checked", "remark "},
        {"3000000000", "checked twice", "remark of a long text"},
        {"99999999999999999999", "checked twice", "remark of a long text"},
        {"1E+20", "checked twice", "remark of a long text"},
        {"-9223372036854775808", "", ""},
        {"0", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        core::CommentLength = QString::fromLatin1(c.length);
        acquisition::blnImportModus = false;
        EXPECT_EQ(excelreport::reportCommentText(1, false), c.block);
        acquisition::blnImportModus = true;
        EXPECT_EQ(excelreport::reportCommentText(2, false), c.remark);
    }
    acquisition::blnImportModus = false;
}

// A comment length that ends inside a character of two units (an emoji, a rare CJK sign)
// leaves that character out whole: its first half alone reached the report as "?".
TEST_F(ReportRows, CommentLengthNeverHalvesACharacter) {
    useLayout(rowsLayout());
    const QString text = QString::fromUtf8("ok \xF0\x9F\x98\x80 \xF0\xA0\x80\x80!");
    acquisition::Kommentare.append().Zeilen = {text};
    addItem("Block", 1, 1).KommentarNr = 1;
    addItem("Remark", 2, 2).Bemerkung = text;
    const struct {
        const char* length;
        const char* expected;  // UTF-8
    } cases[] = {
        {"3", "ok "},
        {"4", "ok "},  // would end on the emoji's first half
        {"5", "ok \xF0\x9F\x98\x80"},
        {"7", "ok \xF0\x9F\x98\x80 "},  // would end on the CJK sign's first half
        {"8", "ok \xF0\x9F\x98\x80 \xF0\xA0\x80\x80"},
        {"9", "ok \xF0\x9F\x98\x80 \xF0\xA0\x80\x80!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        core::CommentLength = QString::fromLatin1(c.length);
        acquisition::blnImportModus = false;
        EXPECT_EQ(excelreport::reportCommentText(1, false), QString::fromUtf8(c.expected));
        acquisition::blnImportModus = true;
        EXPECT_EQ(excelreport::reportCommentText(2, false), QString::fromUtf8(c.expected));
    }
    acquisition::blnImportModus = false;
}

TEST_F(ReportRows, FormulaInTheMeasuredCellAbortsWithoutSaving) {
    useLayout(rowsLayout());
    const QString form = makeForm("Formula.xlsx", [](spreadsheet::Worksheet& master) {
        master.Range("F11").setFormulaR1C1("=1+1");
    });
    const QByteArray before = readBytes(form);
    addItem("A", 1, 1);
    addItem("B", 2, 2);
    EXPECT_FALSE(write(form));
    EXPECT_EQ(boxTexts(), QStringList({msg(53) + "\r\nF11"}));
    EXPECT_EQ(view_.statuses.last(), "Transfer aborted");
    EXPECT_EQ(readBytes(form), before);
    EXPECT_TRUE(runFile_.isEmpty());
    EXPECT_EQ(core::xlApp, nullptr);
}

TEST_F(ReportRows, HeaderLineWithoutColumnIsReportedOncePerPage) {
    useLayout(rowsLayout(), {{"Kopfdaten_2_2", "NotUsed"}});
    const QString form = makeForm("Header.xlsx");
    for (int i = 1; i <= 4; ++i) addItem(QString("M%1").arg(i), i, i);
    ASSERT_TRUE(write(form));
    EXPECT_EQ(boxTexts(), QStringList({msg(31) + " 2 " + msg(32), msg(31) + " 2 " + msg(32)}));
}

TEST_F(ReportRows, EveryPageCountsAllPagesOfItsReport) {
    struct Case {
        int firstRun, secondRun;  // items per run; a page holds three
        int pages;
    };
    const std::vector<Case> cases{{3, 3, 1}, {4, 7, 3}, {7, 4, 3}, {9, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstRun << " then " << c.secondRun);
        useLayout(rowsLayout());
        const QString form = makeForm(QString("Count%1.xlsx").arg(&c - cases.data()));
        for (int items : {c.firstRun, c.secondRun}) {
            clearItems();
            for (int i = 1; i <= items; ++i) addItem(QString("Bore %1").arg(i), i, i);
            ASSERT_TRUE(write(form));
        }
        SavedBook book(form);
        for (int page = 1; page <= c.pages; ++page) {
            const QString sheet = QString("Bericht1_Seite%1").arg(page);
            EXPECT_EQ(book.text(sheet, "E1"), QString::number(page));
            EXPECT_EQ(book.text(sheet, "E2"), QString::number(c.pages)) << sheet.toStdString();
        }
        EXPECT_FALSE(book.sheetNames().contains(QString("Bericht1_Seite%1").arg(c.pages + 1)));
    }
}

// A page of the report that the user has hidden is written all the same, and shown again. It
// could not be selected hidden: the run wrote its values on the sheet that happened to be
// active (the identities' record) and the page went without them, unnoticed.
TEST_F(ReportRows, AHiddenPageTakesItsValuesAndIsShownAgain) {
    struct Case {
        const char* page;
        const char* state;
    };
    const Case cases[] = {{"Bericht1_Seite1", "hidden"},
                          {"Bericht1_Seite2", "hidden"},
                          {"Bericht1_Seite1", "veryHidden"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.state);
        useLayout(rowsLayout());
        const QString form = makeForm(QString("HiddenPage%1.xlsx").arg(&c - cases));
        clearItems();
        addItem("Bore 1", 10.0, 10.05);
        addItem("Bore 2", 20.0, 20.0);
        addItem("Bore 3", 30.0, 30.0);
        addItem("Bore 4", 40.0, 40.0);  // on page 2
        ASSERT_TRUE(write(form));
        std::map<std::string, std::string> parts = spreadsheet::testing::readZip(form);
        std::string& workbook = parts["xl/workbook.xml"];
        const size_t at = workbook.find("name=\"" + std::string(c.page) + "\"");
        ASSERT_NE(at, std::string::npos);
        workbook.insert(at, "state=\"" + std::string(c.state) + "\" ");
        spreadsheet::testing::writeZip(form, parts);

        acquisition::Merkmale[1].Messwert = 10.07;
        acquisition::Merkmale[4].Messwert = 40.07;
        platform::MessageBoxes::clearRecords();
        ASSERT_TRUE(write(form));
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        SavedBook book(form);
        EXPECT_EQ(book.text("Bericht1_Seite1", "G10"), "10.07");
        EXPECT_EQ(book.text("Bericht1_Seite2", "G10"), "40.07");
        for (const QString& other : {QStringLiteral("Master"), QStringLiteral("UniqueIDs")}) {
            EXPECT_TRUE(book.text(other, "F10").isEmpty()) << other.toStdString();
            EXPECT_TRUE(book.text(other, "G10").isEmpty()) << other.toStdString();
        }
        EXPECT_EQ(book.sheet(QString::fromLatin1(c.page)).Visible(), spreadsheet::xl::SheetVisible);
    }
}

TEST_F(ReportRows, LastRowAboveTheFirstIsAnErrorAndTheFormStaysAsItWas) {
    struct Case {
        bool rows;
        const char* start;
        const char* end;
    };
    const std::vector<Case> cases{{true, "12", "10"}, {false, "22", "20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows ? "rows" : "columns");
        useLayout(c.rows ? rowsLayout() : columnsLayout(),
                  {{"FormStartRow", c.start}, {"FormEndRow", c.end}});
        const QString form = makeForm(QString("Upside%1.xlsx").arg(c.rows));
        clearItems();
        addItem("Bore 1", 1.0, 1.0);
        addItem("Bore 2", 2.0, 2.0);
        platform::MessageBoxes::clearRecords();
        EXPECT_FALSE(write(form));
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts().first().startsWith("Error 1004"))
            << boxTexts().first().toStdString();
        // Said as it is, not as a form without a free place.
        EXPECT_TRUE(boxTexts().first().contains("last row is above its first"))
            << boxTexts().first().toStdString();
        EXPECT_EQ(view_.statuses.last(), "Error writing Excel file");
        EXPECT_TRUE(runFile_.isEmpty());
        SavedBook book(form);
        EXPECT_EQ(book.sheetNames(), QStringList{"Master"});
    }
}

// A column setting is its letters: blanks around them (as the design dialog keeps them) do
// not move the value, and a text with a digit or blank inside names no column at all. The
// conversion counted such characters as letters and wrote into a far column unnoticed. The
// header grid's word "VM" is that word in any letter case and with blanks around, never the
// column VM.
TEST_F(ReportRows, ColumnSettingsAddressTheirLettersOrNone) {
    struct Case {
        bool rows;
        const char* key;
        const char* value;
        const char* cell;  // where the value must land on page 1; nullptr: the run fails
        const char* text;
    };
    const std::vector<Case> cases{
        {true, "SeitennummerSpalte", "E ", "E1", "1"},
        {true, "SeitenAnzahlSpalte", "E ", "E2", "1"},
        {true, "Kopfdaten_2_2", "C ", "C6", "Op 2"},
        {true, "Kopfdaten_2_2", "c", "C6", "Op 2"},
        {true, "FormIDColum", "A ", "A10", "Bore"},
        {true, "SpalteProgrammName", " B ", "B1", "PROG-1"},
        {true, "Kopfdaten_2_2", "B3", nullptr, nullptr},
        {true, "FormIDColum", "A1", nullptr, nullptr},
        {true, "Kopfdaten_2_1", "vm", "F5", "Lot 9"},
        {true, "Kopfdaten_2_1", "VM ", "F5", "Lot 9"},
        {false, "Kopfdaten_2_1", "H ", "H20", "Lot 9"},
        {false, "Kopfdaten_1_1", " vm", "H20", "Lot 9"},
        {false, "FormDateRow", "A ", "A20", nullptr},
        {false, "Kopfdaten_2_1", "H1", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = \"" << c.value << "\"");
        useLayout(c.rows ? rowsLayout() : columnsLayout(), {{c.key, c.value}});
        const QString form = makeForm(QString("Letters%1.xlsx").arg(&c - cases.data()));
        clearItems();
        addItem("Bore", 1.0, 1.0);
        view_.headerValues = {"Lot 9", "Op 2"};
        platform::MessageBoxes::clearRecords();
        if (!c.cell) {
            EXPECT_FALSE(write(form));
            ASSERT_EQ(boxTexts().size(), 1);
            // Refused before anything is written, the setting named.
            EXPECT_TRUE(boxTexts().first().startsWith(msg(25))) << boxTexts().first().toStdString();
            EXPECT_TRUE(boxTexts().first().contains(QString("%1 = \"%2\"").arg(c.key, c.value)))
                << boxTexts().first().toStdString();
            SavedBook book(form);
            EXPECT_EQ(book.sheetNames(), QStringList{"Master"});
            continue;
        }
        ASSERT_TRUE(write(form)) << boxTexts().join('|').toStdString();
        SavedBook book(form);
        spreadsheet::Range cell = book.range("Bericht1_Seite1", c.cell);
        if (c.text)
            EXPECT_EQ(cell.FormulaR1C1(), c.text);
        else
            EXPECT_EQ(cell.Value().toDateTime().date(), QDate(2026, 3, 9));
    }
}

// A cell whose value would go where the runs' measured values stand is refused like one that
// names no cell: a date row among the characteristic rows, a characteristic row among the run
// rows, a header-data or page cell in a measured-value cell. Each run overwrote an earlier
// run's measured value with it.
TEST_F(DescriptionCells, CellAmongTheMeasuredValuesIsRefused) {
    struct Case {
        bool rows;
        QList<std::pair<int, QString>> lines;
        const char* key;
        const char* value;
    };
    const std::vector<Case> cases{
        {true, {{14, "10"}}, "FormDateRow", "10"},
        {true, {{15, "40"}}, "FormTimeRow", "40"},
        {true, {{23, "5"}}, "Kopfdaten_1_1", "5"},
        {true, {{34, "G"}, {35, "7"}}, "SeitenAnzahlZeile", "7"},
        {false, {{3, "21"}}, "FormIDColum", "21"},
        {false, {{14, "D"}}, "FormDateRow", "D"},
        {false, {{24, "E"}}, "Kopfdaten_2_1", "E"},
        {false, {{34, "C"}, {35, "20"}}, "SeitenAnzahlZeile", "20"},
        {false, {{26, "21"}, {27, "D"}}, "ZeileProgrammName", "21"},
        {false, {{23, "22"}, {24, "D"}}, "Kopfdaten_1_1", "22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rows ? "rows " : "columns ") << c.key);
        importDescription(c.rows, c.lines);
        const QString form = makeForm(QString("Among%1.xlsx").arg(&c - cases.data()));
        const QByteArray before = readBytes(form);
        const QString box = refusedRun(form);
        EXPECT_TRUE(box.contains(
            QString("%1 = \"%2\": lies where the measured values stand").arg(c.key, c.value)))
            << box.toStdString();
        EXPECT_EQ(readBytes(form), before);
    }

    // A cell written before the measured values only takes a place that the search for a free
    // one passes over: the page number, and in the rows layout the program header and a
    // header-data cell of fixed column. Two runs keep every value.
    const std::vector<std::pair<bool, QList<std::pair<int, QString>>>> takers{
        {true, {{32, "F"}, {33, "6"}}},
        {true, {{26, "7"}, {27, "F"}}},
        {true, {{23, "8"}, {24, "F"}}},
        {false, {{32, "C"}, {33, "20"}}},
    };
    for (size_t t = 0; t < takers.size(); ++t) {
        const bool rows = takers[t].first;
        SCOPED_TRACE(testing::Message() << (rows ? "rows, line " : "columns, line ")
                                        << takers[t].second.first().first);
        importDescription(rows, takers[t].second);
        const QString form = makeForm(QString("Taker%1.xlsx").arg(t));
        clearItems();
        for (int i = 1; i <= 4; ++i) addItem(QString("Bore %1").arg(i), i, i + 0.5);
        platform::MessageBoxes::clearRecords();
        ASSERT_TRUE(write(form)) << boxTexts().join('|').toStdString();
        ASSERT_TRUE(write(form)) << boxTexts().join('|').toStdString();
        SavedBook book(form);
        QStringList values;
        for (const QString& column : rows ? QStringList{"F", "G", "H"} : QStringList{"C", "D", "E"})
            for (int row = rows ? 5 : 20; row <= (rows ? 8 : 22); ++row)
                values.append(book.text("Bericht1_Seite1", column + QString::number(row)));
        // Items 1 to 3 (on page 1 in both layouts) of both runs, none overwritten.
        for (const char* value : {"1.5", "2.5", "3.5"})
            EXPECT_EQ(values.count(value), 2) << value << ": " << values.join(' ').toStdString();
    }
}

// What the design dialog reads alike still writes: letters in any case and with blanks around,
// and the word "NotUsed" in any letter case and with blanks around, which writes nothing. As
// column letters or a row "notused" named no cell, and the run ended with an error.
TEST_F(DescriptionCells, WordsAndLettersTheDesignReadsAlikeStillWrite) {
    struct Case {
        bool rows;
        int line;
        const char* value;
        const char* cell;  // where the ID lands; nullptr: nowhere
    };
    const std::vector<Case> cases{
        {true, 3, " b ", "B5"},         {true, 3, "notused", nullptr},
        {true, 3, " NOTUSED", nullptr}, {false, 3, "NotUsed ", nullptr},
        {false, 3, " 5 ", "C5"},        {true, 3, "B", "B5"},
        {false, 3, "5", "C5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.rows ? "rows" : "columns") << " \"" << c.value << "\"");
        importDescription(c.rows, c.line, c.value);
        const QString form = makeForm(QString("Alike%1.xlsx").arg(&c - cases.data()));
        clearItems();
        addItem("Bore", 1.0, 1.5);
        view_.headerValues = {"Lot 9"};
        platform::MessageBoxes::clearRecords();
        ASSERT_TRUE(write(form)) << boxTexts().join('|').toStdString();
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        SavedBook book(form);
        const QString page = "Bericht1_Seite1";
        EXPECT_EQ(book.text(page, c.rows ? "F5" : "C20"), "1.5");
        if (c.cell) {
            EXPECT_EQ(book.text(page, c.cell), "Bore");
        } else {
            for (const char* other : {"A5", "B5", "C5", "D5", "C4", "C6"})
                EXPECT_NE(book.text(page, other), "Bore") << other;
        }
    }
}

TEST_F(ReportColumns, FillsCharacteristicColumnsAndTheFreeRunRow) {
    useLayout(columnsLayout());
    const QString form = makeForm("Columns.xlsx");
    for (int i = 1; i <= 5; ++i) addItem(QString("C%1").arg(i), i, i + 0.5, i != 2);
    view_.headerValues = {"Lot 9"};
    ASSERT_TRUE(write(form));
    {
        SavedBook book(form);
        const QString p1 = "Bericht1_Seite1", p2 = "Bericht1_Seite2";
        EXPECT_EQ(book.text(p1, "C5"), "C1");
        EXPECT_EQ(book.text(p1, "D5"), "C2");
        EXPECT_EQ(book.text(p1, "E5"), "C3");
        EXPECT_EQ(book.text(p2, "C5"), "C4");
        EXPECT_EQ(book.text(p2, "D5"), "C5");
        EXPECT_EQ(book.text(p1, "C20"), "1.5");
        EXPECT_EQ(book.text(p1, "E20"), "3.5");
        EXPECT_EQ(book.text(p2, "D20"), "5.5");
        // The unselected item keeps its identifying data, "n.g." and a blank value.
        EXPECT_EQ(book.text(p1, "D6"), "2");
        EXPECT_EQ(book.text(p1, "D9"), "n.g.");
        EXPECT_EQ(book.text(p1, "D10"), "n.g.");
        EXPECT_EQ(book.text(p1, "D20"), " ");
        // Header data and date in the run row, once per page.
        EXPECT_EQ(book.text(p1, "H20"), "Lot 9");
        EXPECT_EQ(book.text(p2, "H20"), "Lot 9");
        EXPECT_EQ(book.range(p1, "A20").Value().toDateTime().date(), QDate(2026, 3, 9));
        EXPECT_EQ(book.text(p1, "C1"), "1");
        EXPECT_EQ(book.text(p2, "C1"), "2");
    }
    // With more than one selected item the free row is tested in D (C plus one).
    ASSERT_TRUE(write(form));
    {
        SavedBook book(form);
        EXPECT_EQ(book.text("Bericht1_Seite1", "C21"), "1.5");
    }
    ASSERT_TRUE(write(form));
    ASSERT_TRUE(write(form));  // rows 20 to 22 full: report 2
    SavedBook book(form);
    EXPECT_EQ(book.text("Bericht2_Seite1", "C20"), "1.5");
    EXPECT_TRUE(book.text("Bericht1_Seite1", "C23").isEmpty());
}

TEST_F(ReportColumns, SeparateFileLeavesUnselectedOutAndCountsThem) {
    useLayout(columnsLayout(), {{"FormIDColum", "NotUsed"}});
    const QString form = makeForm("Sep.xlsx");
    for (int i = 1; i <= 3; ++i) addItem(QString("C%1").arg(i), i, i, i != 2);
    QString path = form;
    ASSERT_TRUE(excelreport::Excel_Formular_schreiben(path, true));
    EXPECT_NE(path, form);
    SavedBook book(path);
    EXPECT_EQ(book.text("Bericht1_Seite1", "C20"), "1");
    EXPECT_EQ(book.text("Bericht1_Seite1", "D20"), "3");  // item 2 takes no place
}

TEST_F(ReportColumns, EachRunTakesTheNextRowWhateverThePositions) {
    struct Case {
        const char* measured;
        QString firstColumn;  // where item 1 is written
    };
    const std::vector<Case> cases{
        {"C-E", "C"},  // adjacent positions
        {"C,E", "C"},  // a gap: the column beside the first holds no characteristic
        {"C", "C"},    // one position: every item on a page of its own
        {"E,C", "E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        useLayout(columnsLayout(), {{"FormMeasColums", c.measured}});
        const QString form = makeForm(QString("Runs%1.xlsx").arg(&c - cases.data()));
        clearItems();
        addItem("Bore 1", 10.0, 10.0);
        addItem("Bore 2", 20.0, 20.0);
        for (int run = 0; run < 3; ++run) {
            acquisition::Merkmale[1].Messwert = 10.0 + run;
            ASSERT_TRUE(write(form));
        }
        SavedBook book(form);
        // Three runs, three rows: no run overwrites an earlier one.
        EXPECT_EQ(book.text("Bericht1_Seite1", c.firstColumn + "20"), "10");
        EXPECT_EQ(book.text("Bericht1_Seite1", c.firstColumn + "21"), "11");
        EXPECT_EQ(book.text("Bericht1_Seite1", c.firstColumn + "22"), "12");
        EXPECT_FALSE(book.sheetNames().contains("Bericht2_Seite1"));
    }
}

}  // namespace
