// Sheet-name rules and the error numbers callers test for.
#include <gtest/gtest.h>

#include <QPoint>
#include <QTemporaryDir>

#include "TemplateBuilder.h"
#include "TestSupport.h"
#include "spreadsheet/Spreadsheet.h"

using namespace spreadsheet;
using namespace spreadsheet::testing;

namespace {

// A proposed sheet name and the error number setName must raise for it, where 0 means the rename
// succeeds.
struct NameCase {
    const char* name;
    long error;
};

// Names of up to 31 characters pass and 32 fail. Empty names, the characters [ ] : * ? / \, a
// quote at either end, tabs, names such as "History" or "data", and characters the XML cannot hold
// are all refused. The sheet's own name written in other letters is allowed.
const NameCase kNames[] = {
    {"Page1", 0},
    {"Bericht1_Seite1", 0},
    {"Ünïcödé Blatt", 0},
    {"mid'dle", 0},
    {"Master", 0},  // its own name
    {"MASTER", 0},  // its own name in other letters
    {"1234567890123456789012345678901", 0},
    {"12345678901234567890123456789012", 1004},
    {"", 1004},
    {"a[b", 1004},
    {"a]b", 1004},
    {"a:b", 1004},
    {"a*b", 1004},
    {"a?b", 1004},
    {"a/b", 1004},
    {"a\\b", 1004},
    {"'lead", 1004},
    {"trail'", 1004},
    {"History", 1004},
    {"data", 1004},  // another sheet's name ignoring case
    {"tab\there", 1004},
    {"Maß 测定 😀", 0},
    {"x\xEF\xBF\xBF", 1004},  // characters the workbook's XML cannot hold
    {"\xEF\xBF\xBEy", 1004},
};

TEST(SheetNames, FollowTheRulesOfTheFileFormat) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.xlsx");
    writeTemplate(path);
    Application app = Application::create();
    // The template is opened so that other sheets exist for the new name to clash with.
    Worksheet master = app.Workbooks().Open(path).Worksheets().Item("Master");
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        QString name = QString::fromUtf8(c.name);
        // A refused rename must raise the given number and leave the name "Master".
        EXPECT_EQ(errorOf([&] { master.setName(name); }), c.error);
        EXPECT_EQ(master.Name(), c.error ? QStringLiteral("Master") : name);
        // The name is reset after each case, so every case starts from "Master".
        master.setName("Master");
    }
    // A lone high or low UTF-16 surrogate cannot be written as a UTF-8 literal, so these names are
    // built from QChar; both must be refused.
    for (const QString& lone : {QString(QChar(0xD83D)) + "x", "x" + QString(QChar(0xDE00))}) {
        EXPECT_EQ(errorOf([&] { master.setName(lone); }), 1004);
        EXPECT_EQ(master.Name(), QStringLiteral("Master"));
    }
    app.Quit();
}

TEST(SheetNames, CopiesCountOnFromTheBaseName) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.xlsx");
    writeTemplate(path);
    Application app = Application::create();
    Sheets sheets = app.Workbooks().Open(path).Worksheets();
    Worksheet master = sheets.Item("Master");
    // Each copy is placed right after the master, so the second copy pushes the first copy to
    // index 3.
    master.CopyAfter(master);
    master.CopyAfter(master);
    EXPECT_EQ(sheets.Item(2).Name(), "Master (3)");  // each copy right after the master
    EXPECT_EQ(sheets.Item(3).Name(), "Master (2)");
    // Copying "Master (2)" counts on from the base name Master, so the copy becomes "Master (4)".
    sheets.Item("Master (2)").CopyAfter(master);
    EXPECT_EQ(sheets.Item(2).Name(), "Master (4)");
    Worksheet longName = sheets.Item("Data");
    // This name has 31 characters, the most allowed.
    longName.setName("A name of exactly thirty-one ch");
    // The copy's name keeps the first 27 characters, so adding " (2)" still fits in 31.
    longName.CopyAfter(longName);
    // The copy goes right after Data, and the test expects it to be the last sheet.
    EXPECT_EQ(app.ActiveWorkbook().Worksheets().Item(sheets.Count()).Name(),
              "A name of exactly thirty-on (2)");
    app.Quit();
}

TEST(SheetNames, ReferencesFollowARename) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.xlsx");
    writeTemplate(path);
    Application app = Application::create();
    Workbook wb = app.Workbooks().Open(path);
    wb.Worksheets().Item("Master").setName("Form 1");
    Worksheet data = wb.Worksheets().Item("Data");
    // Data's formulas that refer to the master carry the new name, quoted because of the space,
    // and keep their relative offsets.
    EXPECT_EQ(data.Range("A1").FormulaR1C1(), "='Form 1'!R[2]C[1]");
    EXPECT_EQ(data.Range("A2").FormulaR1C1(), "='Form 1'!R[8]C[2]+1");
    QString out = dir.filePath("renamed.xlsx");
    wb.SaveAs(out);
    std::string workbook = readZip(out)["xl/workbook.xml"];
    EXPECT_NE(workbook.find("'Form 1'!$A$1:$H$30"), std::string::npos);  // the print area
    EXPECT_NE(workbook.find(">'Form 1'!$B$3<"), std::string::npos);      // a workbook name
    // The saved package must show no problems after the rename.
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    app.Quit();
}

// A summary adding a cell over a span of pages ("Page1:Page3!A1"): its ends follow their
// pages through renames; a deleted end moves to the next page inside the span, as long as
// one is left. A page copied from a master that uses such a span keeps it as it was.
TEST(SheetNames, ReferencesThroughSeveralSheetsFollowTheirEnds) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.xlsx");
    writeTemplate(path);
    Application app = Application::create();
    Workbook wb = app.Workbooks().Open(path);
    Sheets sheets = wb.Worksheets();
    Worksheet master = sheets.Item("Master");
    // H20 on the master sums R1C1 over every sheet from Master to Data.
    master.Range("H20").setFormulaR1C1("=SUM(Master:Data!R1C1)");
    Worksheet last = master;
    for (int page = 1; page <= 3; ++page) {
        // Each copy goes after the previous one, so the pages follow the master in the order
        // Page1, Page2, Page3; each copy keeps the master's span formula as written.
        master.CopyAfter(last);
        last = app.ActiveSheet();
        last.setName(QStringLiteral("Page%1").arg(page));
        EXPECT_EQ(last.Range("H20").FormulaR1C1(), "=SUM(Master:Data!R1C1)");
    }
    Worksheet data = sheets.Item("Data");
    // Two spans cover Page1 to Page3, the second quoted and over a range; the third starts at
    // Page2.
    const char* spans[] = {"=SUM(Page1:Page3!R1C1)", "=SUM('Page1:Page3'!R1C1:R2C2)",
                           "=SUM(Page2:Page3!R1C1)"};
    for (int i = 0; i < 3; ++i) data.Cells(20 + i, 1).setFormulaR1C1(spans[i]);
    auto formulas = [&] {
        QStringList f;
        for (int i = 0; i < 3; ++i) f << data.Cells(20 + i, 1).FormulaR1C1();
        return f;
    };

    // Renaming a span's end updates every span that uses it and adds quotes where the new name has
    // a space.
    sheets.Item("Page1").setName("First page");
    sheets.Item("Page3").setName("Last");
    EXPECT_EQ(formulas(),
              QStringList({"=SUM('First page:Last'!R1C1)", "=SUM('First page:Last'!R1C1:R2C2)",
                           "=SUM(Page2:Last!R1C1)"}));
    // Deleting a span's first sheet moves that end to the next page inside the span, Page2.
    sheets.Item("First page").Delete();
    EXPECT_EQ(formulas(), QStringList({"=SUM(Page2:Last!R1C1)", "=SUM(Page2:Last!R1C1:R2C2)",
                                       "=SUM(Page2:Last!R1C1)"}));
    // With Last gone, each span shrinks to the one page left inside it and is written as a single
    // sheet.
    sheets.Item("Last").Delete();
    EXPECT_EQ(formulas(),
              QStringList({"=SUM(Page2!R1C1)", "=SUM(Page2!R1C1:R2C2)", "=SUM(Page2!R1C1)"}));
    // the master and the data sheet still span what lies between them
    EXPECT_EQ(master.Range("H20").FormulaR1C1(), "=SUM(Master:Data!R1C1)");
    // Deleting the master moves the copied span's start to the next sheet still inside it, which
    // is now Page2.
    master.Delete();
    EXPECT_EQ(sheets.Item("Page2").Range("H20").FormulaR1C1(), "=SUM(Page2:Data!R1C1)");

    QString out = dir.filePath("spans.xlsx");
    wb.SaveAs(out);
    // The package must still be consistent after span ends have been renamed and deleted.
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    app.Quit();
}

// A report of many pages: each copy of the master is renamed at once, other sheets name
// some pages in formulas, pages go again. Lookups, renames and references must stay exact.
TEST(SheetNames, ManyRenamedPageCopiesAreFoundAndKeepTheReferencesToThem) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.xlsx");
    writeTemplate(path);
    Application app = Application::create();
    Workbook wb = app.Workbooks().Open(path);
    Sheets sheets = wb.Worksheets();
    Worksheet master = sheets.Item("Master");
    Worksheet last = master;
    // Each of the thirty copies first gets the name "Master (2)" and is renamed straight away.
    for (int page = 1; page <= 30; ++page) {
        master.CopyAfter(last);
        last = app.ActiveSheet();
        EXPECT_EQ(last.Name(), "Master (2)");  // the name the previous copy gave up
        last.setName(QStringLiteral("Bericht1_Seite%1").arg(page));
        if (page == 7) {
            Worksheet data = sheets.Item("Data");
            // Once page 7 exists, Data gets a reference to it, quoted though the name needs no
            // quotes, next to a reference to the master.
            data.Range("C1").setFormulaR1C1("='Bericht1_Seite7'!R1C1+Master!R1C1");
        }
    }
    // Lookup by name ignores case.
    for (int page = 1; page <= 30; ++page)
        EXPECT_EQ(sheets.Item(QStringLiteral("BERICHT1_seite%1").arg(page)).Name(),
                  QStringLiteral("Bericht1_Seite%1").arg(page));

    Worksheet seven = sheets.Item("Bericht1_Seite7");
    seven.setName("Seite sieben");
    Worksheet data = sheets.Item("Data");
    // The rename reaches Data's formula, and the reference to the master stays as it was.
    EXPECT_EQ(data.Range("C1").FormulaR1C1(), "='Seite sieben'!R1C1+Master!R1C1");
    // The old name no longer finds a sheet.
    EXPECT_EQ(errorOf([&] { sheets.Item("Bericht1_Seite7"); }), 9);
    // Giving another sheet the new name in other letters is refused as a duplicate.
    EXPECT_EQ(errorOf([&] { sheets.Item(31).setName("seite SIEBEN"); }), 1004);
    // The handle kept from before the rename equals the sheet found under the new name in other
    // letters.
    EXPECT_EQ(sheets.Item("seite sieben"), seven);

    sheets.Item("Bericht1_Seite3").Delete();
    EXPECT_EQ(errorOf([&] { sheets.Item("Bericht1_Seite3"); }), 9);
    // A freed name can be reused; the lookup then returns the renamed sheet, a copy of the master.
    sheets.Item("Bericht1_Seite4").setName("Bericht1_Seite3");
    EXPECT_EQ(sheets.Item("Bericht1_Seite3").Range("A1").FormulaR1C1(),
              master.Range("A1").FormulaR1C1());
    EXPECT_EQ(errorOf([&] { sheets.Item("Bericht1_Seite4"); }), 9);
    // Deleting a referenced page turns its prefix in Data's formula into #REF!.
    seven.Delete();
    EXPECT_EQ(data.Range("C1").FormulaR1C1(), "=#REF!R1C1+Master!R1C1");
    app.Quit();
}

// XML text as a desktop spreadsheet program writes it: "&", "<" and ">" escaped.
std::string escapedText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Each search resumes after the inserted text, so a replacement that contains from, such as "'" to
// "''", is not replaced again.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

// The master of a stored form carries a name that is escaped in the file ("&amp;", a doubled
// quote); the sheet that refers to it has not been looked at yet when the master is renamed
// or deleted. Its cell formulas and its conditional format must follow all the same.
TEST(SheetNames, ReferencesToANameEscapedInTheFileFollowRenamesAndDeletes) {
    // Names that need XML escaping or quoting in a formula: an ampersand, angle brackets, an
    // apostrophe, double quotes and non-ASCII letters with an ampersand.
    const char* const names[] = {"Q&A", "A<1>", "O'Neil", "Say \"hi\"", "Prüf & Maß"};
    for (const char* name : names) {
        for (bool rename : {true, false}) {
            SCOPED_TRACE(std::string(name) + (rename ? " renamed" : " deleted"));
            // Each name, renamed or deleted, gets its own directory and application.
            QTemporaryDir dir;
            QString path = dir.filePath("t.xlsx");
            auto parts = templateParts();
            // In formulas the name is wrapped in quotes with inner quotes doubled, so O'Neil gives
            // 'O''Neil'!.
            std::string quoted = "'" + replaceAll(name, "'", "''") + "'!";
            // The attribute also needs its double quotes escaped; this runs after escapedText so
            // the "&" of "&quot;" is not escaped a second time.
            std::string attr = replaceAll(escapedText(name), "\"", "&quot;");
            std::string& book = parts["xl/workbook.xml"];
            // The master's sheet entry takes the new name; the next line rewrites workbook-level
            // formulas that begin with Master!.
            book = replaceAll(book, "<sheet name=\"Master\"", "<sheet name=\"" + attr + "\"");
            book = replaceAll(book, ">Master!", ">" + escapedText(quoted));
            std::string& data = parts["xl/worksheets/sheet2.xml"];
            // Both the quoted and the plain references to Master in the data sheet become the
            // escaped, quoted form.
            data = replaceAll(data, "'Master'!", escapedText(quoted));
            data = replaceAll(data, "Master!", escapedText(quoted));
            // A conditional format on A1 that refers to the master's B3 is inserted before
            // pageMargins, so it also has to follow the rename or delete.
            data = replaceAll(data, "<pageMargins",
                              "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" "
                              "dxfId=\"0\" priority=\"1\"><formula>" +
                                  escapedText(quoted + "$B$3>0") +
                                  "</formula></cfRule></conditionalFormatting><pageMargins");
            writeZip(path, parts);

            Application app = Application::create();
            Workbook wb = app.Workbooks().Open(path);
            // The sheet is looked up by its unescaped name.
            Worksheet master = wb.Worksheets().Item(QString::fromUtf8(name));
            if (rename)
                master.setName("Page1");
            else
                master.Delete();
            // A rename leaves "Page1!", which needs no quotes; a delete leaves "#REF!".
            const std::string now = rename ? "Page1!" : "#REF!";
            Worksheet other = wb.Worksheets().Item("Data");
            EXPECT_EQ(other.Range("A1").FormulaR1C1().toStdString(), "=" + now + "R[2]C[1]");
            EXPECT_EQ(other.Range("A2").FormulaR1C1().toStdString(), "=" + now + "R[8]C[2]+1");
            QString out = dir.filePath("out.xlsx");
            wb.SaveAs(out);
            std::string saved = readZip(out)["xl/worksheets/sheet2.xml"];
            // In the saved file the conditional format's ">" is escaped again.
            EXPECT_NE(saved.find("<formula>" + now + "$B$3&gt;0</formula>"), std::string::npos)
                << saved;
            app.Quit();
        }
    }
}

// A label for the trace, the error number expected and the call that must raise it.
struct ErrorCase {
    const char* what;
    long number;
    std::function<void(Application&, Workbook&, Worksheet&)> call;
};

TEST(ErrorNumbers, AreTheOnesCallersTestFor) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.xlsx");
    writeTemplate(path);
    // Each call must raise a ComError with the number given: out-of-range indexes and missing
    // items give 9, invalid addresses, property values and file operations give 1004, a QPoint
    // value gives 13, and a call on a default Worksheet gives 91.
    const std::vector<ErrorCase> cases = {
        {"missing sheet by name", 9, [](auto&, auto& wb, auto&) { wb.Worksheets().Item("nope"); }},
        {"sheet index 0", 9, [](auto&, auto& wb, auto&) { wb.Worksheets().Item(0); }},
        {"sheet index past the end", 9, [](auto&, auto& wb, auto&) { wb.Worksheets().Item(3); }},
        {"workbook index", 9, [](auto& app, auto&, auto&) { app.Workbooks().Item(2); }},
        {"second window", 9, [](auto&, auto& wb, auto&) { wb.Windows(2); }},
        {"row 0", 1004, [](auto&, auto&, auto& ws) { ws.Cells(0, 1); }},
        {"row past the end", 1004, [](auto&, auto&, auto& ws) { ws.Cells(1048577, 1); }},
        {"column past the end", 1004, [](auto&, auto&, auto& ws) { ws.Cells(1, 16385); }},
        {"address A0", 1004, [](auto&, auto&, auto& ws) { ws.Range("A0"); }},
        {"address XFE1", 1004, [](auto&, auto&, auto& ws) { ws.Range("XFE1"); }},
        {"address text", 1004, [](auto&, auto&, auto& ws) { ws.Range("total"); }},
        {"broken formula", 1004,
         [](auto&, auto&, auto& ws) { ws.Range("A1").setFormulaR1C1("=SUM("); }},
        {"font size", 1004, [](auto&, auto&, auto& ws) { ws.Range("A1").Font().setSize(0); }},
        {"font colour", 1004,
         [](auto&, auto&, auto& ws) { ws.Range("A1").Font().setColorIndex(57); }},
        {"pattern", 1004, [](auto&, auto&, auto& ws) { ws.Range("A1").Interior().setPattern(99); }},
        {"line style", 1004,
         [](auto&, auto&, auto& ws) { ws.Range("A1").Borders().setLineStyle(42); }},
        {"border item", 1004, [](auto&, auto&, auto& ws) { ws.Range("A1").Borders().Item(4); }},
        {"orientation", 1004, [](auto&, auto&, auto& ws) { ws.Range("A1").setOrientation(91); }},
        {"column width", 1004, [](auto&, auto&, auto& ws) { ws.Range("A1").setColumnWidth(256); }},
        {"alignment", 1004,
         [](auto&, auto&, auto& ws) { ws.Range("A1").setHorizontalAlignment(12345); }},
        {"automatic indent", 1004,
         [](auto&, auto&, auto& ws) { ws.Range("A1").setAddIndent(true); }},
        {"fit a block", 1004, [](auto&, auto&, auto& ws) { ws.Range("A1:B2").AutoFit(); }},
        {"value of a point", 13,
         [](auto&, auto&, auto& ws) { ws.Range("A1").setValue(QPoint(1, 2)); }},
        {"infinite value", 1004,
         [](auto&, auto&, auto& ws) { ws.Range("A1").setValue(1.0 / 0.0); }},
        {"missing file", 1004,
         [&](auto& app, auto&, auto&) { app.Workbooks().Open(dir.filePath("no.xlsx")); }},
        {"binary format", 1004, [&](auto&, auto& wb, auto&) { wb.SaveAs(dir.filePath("x.xls")); }},
        {"password", 1004,
         [&](auto&, auto& wb, auto&) {
             SaveAsOptions o;
             o.password = "secret";
             wb.SaveAs(dir.filePath("p.xlsx"), o);
         }},
        {"never saved", 1004, [](auto& app, auto&, auto&) { app.Workbooks().Add().Save(); }},
        {"select on another sheet", 1004,
         [](auto&, auto& wb, auto&) { wb.Worksheets().Item("Data").Range("A1").Select(); }},
        {"Nothing", 91, [](auto&, auto&, auto&) { Worksheet().Range("A1"); }},
    };
    // Each case gets a fresh application and the template opened again, so state left by one call
    // cannot reach the next.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        Application app = Application::create();
        Workbook wb = app.Workbooks().Open(path);
        Worksheet ws = wb.Worksheets().Item("Master");
        try {
            c.call(app, wb, ws);
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "no error raised";
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), c.number);
            // Every error must also carry a description.
            EXPECT_FALSE(e.description().isEmpty());
        }
        app.Quit();
    }
}

TEST(ErrorNumbers, StaleReferencesRaiseAutomationErrors) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.xlsx");
    writeTemplate(path);
    Application app = Application::create();
    Workbook wb = app.Workbooks().Open(path);
    Worksheet data = wb.Worksheets().Item("Data");
    Range cell = data.Range("A1");
    // Handles taken before the delete remain with the test and must raise when used.
    data.Delete();
    EXPECT_EQ(errorOf([&] { data.Name(); }), -2147221080);
    EXPECT_EQ(errorOf([&] { cell.FormulaR1C1(); }), -2147221080);
    Worksheet master = wb.Worksheets().Item(1);
    EXPECT_EQ(errorOf([&] { master.Delete(); }), 1004);  // the last visible sheet
    // After Close, the workbook handle and handles into its sheets raise the same number as
    // deleted objects.
    wb.Close();
    EXPECT_EQ(errorOf([&] { wb.Name(); }), -2147221080);
    EXPECT_EQ(errorOf([&] { master.Range("A1").Value(); }), -2147221080);
    Workbook other = app.Workbooks().Add();
    // After Quit, handles into a workbook still open and the application handle itself raise a
    // number different from the one for closed or deleted objects.
    app.Quit();
    EXPECT_EQ(errorOf([&] { other.Name(); }), -2147417848);
    EXPECT_EQ(errorOf([&] { app.Visible(); }), -2147417848);
}

TEST(ErrorNumbers, NoRunningInstanceIs429) {
    // The test requires that no instance is running when it starts.
    ASSERT_FALSE(Application::isRunning());
    EXPECT_EQ(errorOf([] { Application::running(); }), 429);
    Application a = Application::create();
    // running() returns a handle equal to the one create gave.
    EXPECT_EQ(Application::running(), a);
    a.Quit();
    // After Quit, no instance is running again.
    EXPECT_EQ(errorOf([] { Application::running(); }), 429);
}

}  // namespace
