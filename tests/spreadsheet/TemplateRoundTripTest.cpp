// A report form goes through what the report writer does to it: open, fill, copy the
// master sheet, rename the copies, delete a sheet, save; then it is read back by this layer
// and by an independent reader.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <set>

#include "TemplateBuilder.h"
#include "TestSupport.h"
#include "spreadsheet/Spreadsheet.h"

using namespace spreadsheet;
using namespace spreadsheet::testing;

namespace {

class TemplateRoundTrip : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (qEnvironmentVariableIsSet("KEEP_TEST_FILES")) {
            dir.setAutoRemove(false);
            fprintf(stderr, "dir %s\n", qPrintable(dir.path()));
        }
        templ = dir.filePath("Report.xlsx");
        writeTemplate(templ);
        app = Application::create();
    }
    void TearDown() override { app.Quit(); }

    // Fills the form like three report pages and removes the master.
    QString fillCopyDelete() {
        Workbook wb = app.Workbooks().Open(templ);
        Sheets sheets = wb.Worksheets();
        Worksheet master = sheets.Item("MASTER");
        master.Range("B3").setFormulaR1C1("4712");
        Worksheet last = master;
        for (int page = 1; page <= 3; ++page) {
            master.CopyAfter(last);
            Worksheet copy = sheets.Item("Master (2)");
            copy.setName(QStringLiteral("Page%1").arg(page));
            copy.Cells(6, 3).setFormulaR1C1(QString::number(page * 1.5));
            copy.Cells(7, 3).setFormulaR1C1("'0815");
            copy.Range("C8").setFormulaR1C1("OK");
            copy.Cells(6, 3).Font().setUnderline(xl::UnderlineStyleSingle);
            copy.Cells(6, 3).Font().setColorIndex(3);
            last = copy;
        }
        master.Delete();
        QString out = dir.filePath("Filled.xlsx");
        wb.SaveAs(out);
        return out;
    }

    // Makes the pages "Page1", "Page2" ... from the master, deletes the master, then runs
    // `after` and saves.
    QString pagesFromMaster(int pages, const std::function<void(Sheets&)>& after = {}) {
        Workbook wb = app.Workbooks().Open(templ);
        Sheets sheets = wb.Worksheets();
        Worksheet master = sheets.Item("Master");
        Worksheet last = master;
        for (int page = 1; page <= pages; ++page) {
            master.CopyAfter(last);
            last = sheets.Item("Master (2)");
            last.setName(QStringLiteral("Page%1").arg(page));
        }
        master.Delete();
        if (after) after(sheets);
        QString out = dir.filePath("Filled.xlsx");
        wb.SaveAs(out);
        return out;
    }

    QTemporaryDir dir;
    QString templ;
    Application app;
};

TEST_F(TemplateRoundTrip, UnchangedWorkbookSavesEveryPartByteForByte) {
    Workbook wb = app.Workbooks().Open(templ);
    wb.Worksheets().Item(1).Range("B3").FormulaR1C1();  // reading changes nothing
    QString out = dir.filePath("Same.xlsx");
    wb.SaveAs(out);
    EXPECT_EQ(readZip(out), readZip(templ));
}

TEST_F(TemplateRoundTrip, FilledFormKeepsStructureAndUntouchedParts) {
    QString out = fillCopyDelete();
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});

    auto before = readZip(templ);
    auto after = readZip(out);
    // parts nobody touched come through unchanged
    for (const char* part :
         {kLogoPart, "xl/theme/theme1.xml", "docProps/core.xml", "docProps/app.xml"})
        EXPECT_EQ(after[part], before[part]) << part;
    // the master's own parts went with it; each page has its own copies
    EXPECT_EQ(after.count("xl/worksheets/sheet1.xml"), 0u);
    EXPECT_EQ(after.count("xl/calcChain.xml"), 0u);
    int drawings = 0, notes = 0, tables = 0, printers = 0;
    for (const auto& [name, data] : after) {
        if (name.starts_with("xl/drawings/drawing") && name.ends_with(".xml")) {
            ++drawings;
            EXPECT_EQ(data, before["xl/drawings/drawing1.xml"]);
        }
        if (name.starts_with("xl/drawings/_rels/drawing")) {
            EXPECT_EQ(data, before["xl/drawings/_rels/drawing1.xml.rels"]) << name;
        }
        if (name.starts_with("xl/comments")) ++notes;
        if (name.starts_with("xl/tables/")) ++tables;
        if (name.starts_with("xl/printerSettings/")) {
            ++printers;
            EXPECT_EQ(data, before["xl/printerSettings/printerSettings1.bin"]);
        }
    }
    // each copied note drawing claims its own block of shape ids
    std::set<std::string> blocks, shapes;
    for (const auto& [name, data] : after) {
        if (!name.ends_with(".vml")) continue;
        size_t d = data.find("data=\"", data.find("idmap"));
        EXPECT_TRUE(blocks.insert(data.substr(d, data.find('"', d + 6) - d)).second) << name;
        for (size_t p = data.find("id=\"_x0000_s"); p != std::string::npos;
             p = data.find("id=\"_x0000_s", p + 1))
            EXPECT_TRUE(shapes.insert(data.substr(p, data.find('"', p + 4) - p)).second) << name;
    }
    EXPECT_EQ(blocks.size(), 3u);
    EXPECT_EQ(shapes.size(), 6u);
    EXPECT_EQ(drawings, 3);
    EXPECT_EQ(notes, 3);
    EXPECT_EQ(tables, 3);
    EXPECT_EQ(printers, 3);
    EXPECT_NE(after["xl/workbook.xml"].find("fullCalcOnLoad=\"1\""), std::string::npos);
}

TEST_F(TemplateRoundTrip, ReopenedFormHoldsEveryCellAndName) {
    QString out = fillCopyDelete();
    Workbook wb = app.Workbooks().Open(out);
    Sheets sheets = wb.Worksheets();
    ASSERT_EQ(sheets.Count(), 4);
    QStringList names;
    for (int i = 1; i <= sheets.Count(); ++i) names << sheets.Item(i).Name();
    EXPECT_EQ(names, QStringList({"Page1", "Page2", "Page3", "Data"}));

    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        Worksheet ws = sheets.Item(page);
        EXPECT_EQ(ws.Range("A1").FormulaR1C1(), "Inspection report");
        EXPECT_TRUE(ws.Range("A1:H1").MergeCells());
        EXPECT_TRUE(ws.Range("A1").Font().Bold());
        EXPECT_EQ(ws.Range("A1").Font().Size(), 14.0);
        EXPECT_EQ(ws.Range("B3").Value().toDouble(), 4712.0);
        EXPECT_EQ(ws.Range("C3").FormulaR1C1(), "Rich text");
        EXPECT_EQ(ws.Cells(6, 3).Value().toDouble(), page * 1.5);
        EXPECT_EQ(ws.Cells(6, 3).NumberFormat(), "0.000");  // the form's own format
        EXPECT_EQ(ws.Cells(6, 3).Font().Underline(), xl::UnderlineStyleSingle);
        EXPECT_EQ(ws.Cells(6, 3).Font().ColorIndex(), 3);
        EXPECT_EQ(ws.Cells(6, 3).Borders().LineStyle(), xl::Continuous);
        EXPECT_EQ(ws.Cells(7, 3).Value().toString(), "0815");
        EXPECT_EQ(ws.Cells(8, 3).FormulaR1C1(), "OK");
        // the shared formula became one formula per cell
        EXPECT_EQ(ws.Range("D7").FormulaR1C1(), "=RC[-2]*2");
        EXPECT_TRUE(ws.Range("D6:D8").HasFormula());
        EXPECT_EQ(ws.Range("C10").FormulaR1C1(), "=SUM(R[-4]C:R[-2]C)");
        EXPECT_NEAR(ws.Range("A1").ColumnWidth(), 12, 0.01);
        EXPECT_NEAR(ws.Range("H1").ColumnWidth(), 15, 0.01);
    }
    Worksheet data = sheets.Item("Data");
    EXPECT_EQ(data.Range("A1").FormulaR1C1(), "=#REF!R[2]C[1]");
    EXPECT_EQ(data.Range("A2").FormulaR1C1(), "=#REF!R[8]C[2]+1");
}

TEST_F(TemplateRoundTrip, IndependentReaderSeesTheSameWorkbook) {
    QString out = fillCopyDelete();
    if (!openpyxlAvailable()) GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup)";
    QString error;
    QJsonDocument doc = readWithOpenpyxl(out, &error);
    ASSERT_FALSE(doc.isNull()) << error.toStdString();
    QJsonObject root = doc.object();
    QJsonArray sheetsJson = root["sheets"].toArray();
    ASSERT_EQ(sheetsJson.size(), 4);
    QStringList names;
    for (const auto& s : sheetsJson) names << s.toObject()["name"].toString();
    EXPECT_EQ(names, QStringList({"Page1", "Page2", "Page3", "Data"}));

    std::set<QString> tableNames;
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        QJsonObject s = sheetsJson[page - 1].toObject();
        QJsonObject cells = s["cells"].toObject();
        EXPECT_EQ(cells["A1"].toString(), "Inspection report");
        EXPECT_EQ(cells["B3"].toDouble(), 4712.0);
        EXPECT_EQ(cells["C6"].toDouble(), page * 1.5);
        EXPECT_EQ(cells["C7"].toString(), "0815");
        EXPECT_EQ(cells["C8"].toString(), "OK");
        EXPECT_EQ(cells["D7"].toString(), "=B7*2");
        EXPECT_EQ(s["merged"].toArray(), QJsonArray({"A1:H1"}));
        QJsonObject fonts = s["fonts"].toObject();
        EXPECT_TRUE(fonts["A1"].toObject()["bold"].toBool());
        EXPECT_EQ(fonts["A1"].toObject()["size"].toDouble(), 14.0);
        EXPECT_EQ(fonts["C6"].toObject()["underline"].toString(), "single");
        EXPECT_EQ(fonts["C6"].toObject()["color"].toObject()["indexed"].toInt(), 10);
        EXPECT_EQ(s["comments"].toObject()["B3"].toString(), "Lot number from the order");
        EXPECT_EQ(s["print_area"].toString(), "$A$1:$H$30");
        for (const auto& t : s["tables"].toArray()) tableNames.insert(t.toString());
    }
    EXPECT_EQ(tableNames.size(), 3u);  // each copy's table has its own name
    QJsonObject data = sheetsJson[3].toObject()["cells"].toObject();
    EXPECT_EQ(data["A1"].toString(), "=#REF!B3");
    EXPECT_EQ(root["names"].toObject()["DataTotal"].toString(), "Data!$A$2");
}

}  // namespace

namespace {

struct SelfReference {
    const char* onMaster;  // entered on the master
    const char* onPage;    // what the page copy holds once the master is gone
};

const SelfReference kSelfReferences[] = {
    {"=Master!R3C2*2", "=Page1!R3C2*2"},
    {"='Master'!R3C2", "=Page1!R3C2"},
    {"=SUM(MASTER!R6C3:R8C3)", "=SUM(Page1!R6C3:R8C3)"},
    {"=Data!R1C1+Master!R1C1", "=Data!R1C1+Page1!R1C1"},
    {"=\"Master!A1\"", "=\"Master!A1\""},
    {"=R3C2", "=R3C2"},
    // the form's table of limits: the page has a copy of its own
    {"=SUM(Limits[Value])", "=SUM(Limits_2[Value])"},
    {"=VLOOKUP(\"Max\",LIMITS,2,FALSE)", "=VLOOKUP(\"Max\",Limits_2,2,FALSE)"},
    {"=Limits[[#This Row],[Value]]&\"Limits[Value]\"",
     "=Limits_2[[#This Row],[Value]]&\"Limits[Value]\""},
    {"=LimitsOld+Limits.x", "=LimitsOld+Limits.x"},
};

// A form may name its own sheet in a formula, a conditional format or a workbook name; on a
// page copy that reference means the page, not the master the report deletes at the end.
TEST_F(TemplateRoundTrip, PageCopyReferencesToItsOwnSheetPointAtThePage) {
    auto parts = templateParts();
    std::string& master = parts["xl/worksheets/sheet1.xml"];
    const std::string cf = "<formula>$B6</formula>";
    ASSERT_NE(master.find(cf), std::string::npos);
    master.replace(master.find(cf), cf.size(), "<formula>Master!$B6</formula>");
    writeZip(templ, parts);

    Workbook wb = app.Workbooks().Open(templ);
    Sheets sheets = wb.Worksheets();
    Worksheet form = sheets.Item("Master");
    for (size_t i = 0; i < std::size(kSelfReferences); ++i)
        form.Cells(40 + static_cast<int>(i), 1).setFormulaR1C1(kSelfReferences[i].onMaster);
    Worksheet data = sheets.Item("Data");
    data.Range("C1").setFormulaR1C1("=SUM(Limits[Value])+COUNT(Limits)");
    form.CopyAfter(form);
    sheets.Item("Master (2)").setName("Page1");
    form.Delete();
    // the master's table went with it
    EXPECT_EQ(data.Range("C1").FormulaR1C1(), "=SUM(#REF!)+COUNT(#REF!)");
    Worksheet page = sheets.Item("Page1");
    for (size_t i = 0; i < std::size(kSelfReferences); ++i) {
        SCOPED_TRACE(kSelfReferences[i].onMaster);
        EXPECT_EQ(page.Cells(40 + static_cast<int>(i), 1).FormulaR1C1(),
                  QString::fromUtf8(kSelfReferences[i].onPage));
    }
    QString out = dir.filePath("Filled.xlsx");
    wb.SaveAs(out);
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    auto after = readZip(out);
    std::string saved = after["xl/worksheets/sheet3.xml"];
    EXPECT_NE(saved.find("<formula>Page1!$B6</formula>"), std::string::npos) << saved;
    // the workbook name of the master's lot cell has a twin on the page
    std::string book = after["xl/workbook.xml"];
    EXPECT_NE(book.find("<definedName name=\"LotCell\" localSheetId=\"0\">Page1!$B$3<"),
              std::string::npos)
        << book;
    EXPECT_NE(book.find("<definedName name=\"LotCell\">#REF!$B$3<"), std::string::npos) << book;
    EXPECT_NE(book.find("<definedName name=\"DataTotal\">Data!$A$2<"), std::string::npos) << book;
    EXPECT_EQ(book.find("<definedName name=\"DataTotal\" localSheetId"), std::string::npos) << book;
}

}  // namespace

namespace {

// A chart on the form plots the form's own cells and a list on another sheet; after the
// pages are made and the master is gone, each page's chart shows that page. The newer chart
// kinds (a histogram of the measured values) are parts of another type and namespace.
struct ChartKind {
    const char* part;
    const char* prefix;
    const char* ns;
    const char* relType;
    const char* contentType;
    const char* series;  // the series and its data, in the kind's own elements
};
const ChartKind kChartKinds[] = {
    {"xl/charts/chart1.xml", "c", "http://schemas.openxmlformats.org/drawingml/2006/chart",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart",
     "application/vnd.openxmlformats-officedocument.drawingml.chart+xml",
     "<c:chart><c:plotArea><c:lineChart><c:ser><c:idx val=\"0\"/>"
     "<c:tx><c:strRef><c:f>Master!$C$5</c:f></c:strRef></c:tx>"
     "<c:cat><c:numRef><c:f>'Data'!$A$1:$A$2</c:f></c:numRef></c:cat>"
     "<c:val><c:numRef><c:f>Master!$C$6:$C$8</c:f><c:numCache><c:ptCount val=\"0\"/>"
     "</c:numCache></c:numRef></c:val></c:ser></c:lineChart></c:plotArea></c:chart>"},
    {"xl/charts/chartEx1.xml", "cx", "http://schemas.microsoft.com/office/drawing/2014/chartex",
     "http://schemas.microsoft.com/office/2014/relationships/chartEx",
     "application/vnd.ms-office.chartex+xml",
     "<cx:chartData><cx:data id=\"0\"><cx:strDim type=\"cat\"><cx:f>'Data'!$A$1:$A$2</cx:f>"
     "</cx:strDim><cx:numDim type=\"val\"><cx:f>Master!$C$6:$C$8</cx:f></cx:numDim></cx:data>"
     "</cx:chartData><cx:chart><cx:plotArea><cx:plotAreaRegion><cx:series "
     "layoutId=\"clusteredColumn\"><cx:tx><cx:txData><cx:f>Master!$C$5</cx:f></cx:txData>"
     "</cx:tx><cx:dataId val=\"0\"/></cx:series></cx:plotAreaRegion></cx:plotArea></cx:chart>"},
};

TEST_F(TemplateRoundTrip, PageChartsFollowTheirPageAndRenamedSheets) {
    for (const ChartKind& kind : kChartKinds) {
        SCOPED_TRACE(kind.part);
        const std::string prefix = kind.prefix;
        auto parts = templateParts();
        parts[kind.part] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" +
                           prefix + ":chartSpace xmlns:" + prefix + "=\"" + kind.ns + "\">" +
                           kind.series + "</" + prefix + ":chartSpace>";
        std::string& rels = parts["xl/drawings/_rels/drawing1.xml.rels"];
        rels.insert(rels.find("</Relationships>"),
                    std::string("<Relationship Id=\"rId2\" Type=\"") + kind.relType +
                        "\" Target=\"../charts/" + (kind.part + 10) + "\"/>");
        std::string& types = parts["[Content_Types].xml"];
        types.insert(types.find("</Types>"), std::string("<Override PartName=\"/") + kind.part +
                                                 "\" ContentType=\"" + kind.contentType + "\"/>");
        writeZip(templ, parts);

        QString out =
            pagesFromMaster(2, [](Sheets& sheets) { sheets.Item("Data").setName("Werte"); });
        EXPECT_EQ(packageProblems(out), std::vector<std::string>{});

        // each page's drawing names a chart of its own
        auto after = readZip(out);
        std::set<std::string> targets;
        for (const auto& [name, data] : after) {
            if (!name.starts_with("xl/drawings/_rels/drawing")) continue;
            size_t t = data.find("Target=\"", data.find(kind.relType));
            ASSERT_NE(t, std::string::npos) << data;
            EXPECT_TRUE(targets.insert(data.substr(t, data.find('"', t + 8) - t)).second)
                << name << " shares its chart";
        }
        EXPECT_EQ(targets.size(), 2u);

        const std::string open = "<" + prefix + ":f>";
        std::multiset<std::string> found;
        for (const auto& [name, data] : after) {
            if (!name.starts_with("xl/charts/")) continue;
            std::string refs;
            for (size_t p = data.find(open); p != std::string::npos; p = data.find(open, p + 1))
                refs += data.substr(p + open.size(),
                                    data.find('<', p + open.size()) - p - open.size()) +
                        ' ';
            if (!refs.empty()) found.insert(refs);
        }
        const bool classic = prefix == "c";
        EXPECT_EQ(found, (std::multiset<std::string>{
                             classic ? "Page1!$C$5 Werte!$A$1:$A$2 Page1!$C$6:$C$8 "
                                     : "Werte!$A$1:$A$2 Page1!$C$6:$C$8 Page1!$C$5 ",
                             classic ? "Page2!$C$5 Werte!$A$1:$A$2 Page2!$C$6:$C$8 "
                                     : "Werte!$A$1:$A$2 Page2!$C$6:$C$8 Page2!$C$5 ",
                         }));
        while (app.Workbooks().Count() > 0) app.Workbooks().Item(1).Close(false);
    }
}

}  // namespace

namespace {

// A list on another sheet that takes its choices from the form, as newer files store it (in
// the sheet's extension list, the formula in an element of its own): once the form is
// deleted, the list names no sheet that is gone, and a rename reaches it.
TEST_F(TemplateRoundTrip, ExtendedValidationListsFollowRenamedAndDeletedSheets) {
    auto parts = templateParts();
    std::string& data = parts["xl/worksheets/sheet2.xml"];
    data.insert(data.find("</worksheet>"),
                "<extLst><ext uri=\"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}\" "
                "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
                "<x14:dataValidations count=\"2\" "
                "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
                "<x14:dataValidation type=\"list\" allowBlank=\"1\"><x14:formula1>"
                "<xm:f>Master!$C$6:$C$8</xm:f></x14:formula1><xm:sqref>B2</xm:sqref>"
                "</x14:dataValidation><x14:dataValidation type=\"whole\"><x14:formula1>"
                "<xm:f>Master!$C$6</xm:f></x14:formula1><x14:formula2><xm:f>Info!$A$1</xm:f>"
                "</x14:formula2><xm:sqref>B3</xm:sqref></x14:dataValidation>"
                "</x14:dataValidations></ext></extLst>");
    writeZip(templ, parts);

    // the sheet Info is added (and renamed) after the pages, so that it exists in the file
    QString out = pagesFromMaster(1, [&](Sheets& sheets) {
        Worksheet info = sheets.Add();
        info.setName("Info");
        info.setName("Notes");
    });
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    std::string saved;
    for (const auto& [name, xml] : readZip(out))
        if (name.starts_with("xl/worksheets/sheet") && xml.find("x14:dataValidations") != xml.npos)
            saved = xml;
    EXPECT_NE(saved.find("<xm:f>#REF!$C$6:$C$8</xm:f>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<xm:f>#REF!$C$6</xm:f>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<xm:f>Notes!$A$1</xm:f>"), std::string::npos) << saved;
}

}  // namespace

namespace {

// A check box on the form is a shape of the sheet's legacy drawing, named by its number in
// the sheet. Each page's drawing numbers its shapes anew; the page's check box must name
// its own shape.
TEST_F(TemplateRoundTrip, PageFormControlsNameTheirOwnShapes) {
    auto parts = templateParts();
    std::string& master = parts["xl/worksheets/sheet1.xml"];
    master.insert(master.find("<tableParts"),
                  "<controls><control shapeId=\"1026\" r:id=\"rId3\" name=\"Check Box 1\"/>"
                  "</controls>");
    writeZip(templ, parts);
    QString out = pagesFromMaster(2);

    auto after = readZip(out);
    std::set<std::string> shapeIds;
    int pages = 0;
    for (const auto& [name, xml] : after) {
        if (!name.starts_with("xl/worksheets/sheet") || xml.find("<controls>") == xml.npos)
            continue;
        ++pages;
        size_t p = xml.find("shapeId=\"") + 9;
        std::string id = xml.substr(p, xml.find('"', p) - p);
        EXPECT_TRUE(shapeIds.insert(id).second) << name << " shares shape " << id;
        std::string rels = after["xl/worksheets/_rels/" + name.substr(14) + ".rels"];
        size_t t = rels.find("vmlDrawing");
        ASSERT_NE(t, std::string::npos) << rels;
        t = rels.find("Target=\"../", t) + 11;
        std::string vml = after["xl/" + rels.substr(t, rels.find('"', t) - t)];
        EXPECT_NE(vml.find("id=\"_x0000_s" + id + "\""), std::string::npos) << name << ' ' << id;
    }
    EXPECT_EQ(pages, 2);
}

}  // namespace

namespace {

// The names of a table part's columns, in order.
std::vector<std::string> tableColumnNames(const std::string& xml) {
    std::vector<std::string> names;
    for (size_t p = xml.find("<tableColumn "); p != std::string::npos;
         p = xml.find("<tableColumn ", p + 1)) {
        size_t n = xml.find(" name=\"", p) + 7;
        names.push_back(xml.substr(n, xml.find('"', n) - n));
    }
    return names;
}

struct HeaderWrite {
    const char* name;
    std::vector<std::pair<const char*, QVariant>> writes;  // header cells of the form's table
    std::vector<std::string> columns;                      // the table's column names then
    const char* sum;                                       // =SUM(Limits[Value]) then
    const char* thisRow;                                   // =Limits[[#This Row],[Name]] then
    const char* span;                                      // =COUNTA(Limits[[Name]:[Value]])
};

const char* const kOtherTableText = "=\"Limits[Value]\"&Limits[#Headers]";

// Excel refuses a table whose column names differ from its header cells. When the report
// writes into the header row of a table on the form, the columns take the new names (an
// empty header "Column1" ..., a repeated one a number), the header cells show them, and the
// formulas that name a renamed column follow it.
TEST_F(TemplateRoundTrip, TableColumnsFollowTheHeadersTheReportWrites) {
    const HeaderWrite cases[] = {
        {"same text",
         {{"A20", "Name"}},
         {"Name", "Value"},
         "=SUM(Limits[Value])",
         "=Limits[[#This Row],[Name]]",
         "=COUNTA(Limits[[Name]:[Value]])"},
        {"new name",
         {{"B20", "Limit"}},
         {"Name", "Limit"},
         "=SUM(Limits[Limit])",
         "=Limits[[#This Row],[Name]]",
         "=COUNTA(Limits[[Name]:[Limit]])"},
        {"repeats the other column",
         {{"B20", "name"}},
         {"Name", "name2"},
         "=SUM(Limits[name2])",
         "=Limits[[#This Row],[Name]]",
         "=COUNTA(Limits[[Name]:[name2]])"},
        {"repeats a column it comes before",
         {{"A20", "Value"}},
         {"Value2", "Value"},
         "=SUM(Limits[Value])",
         "=Limits[[#This Row],[Value2]]",
         "=COUNTA(Limits[[Value2]:[Value]])"},
        {"emptied",
         {{"A20", ""}},
         {"Column1", "Value"},
         "=SUM(Limits[Value])",
         "=Limits[[#This Row],[Column1]]",
         "=COUNTA(Limits[[Column1]:[Value]])"},
        {"number",
         {{"A20", 2024.0}},
         {"2024", "Value"},
         "=SUM(Limits[Value])",
         "=Limits[[#This Row],[2024]]",
         "=COUNTA(Limits[[2024]:[Value]])"},
        {"swapped",
         {{"A20", "Value"}, {"B20", "Name"}},
         {"Value", "Name"},
         "=SUM(Limits[Name])",
         "=Limits[[#This Row],[Value]]",
         "=COUNTA(Limits[[Value]:[Name]])"},
        {"characters a reference escapes",
         {{"B20", "Max [mm]"}},
         {"Name", "Max [mm]"},
         "=SUM(Limits[[Max '[mm']]])",
         "=Limits[[#This Row],[Name]]",
         "=COUNTA(Limits[[Name]:[Max '[mm']]])"},
    };
    for (const HeaderWrite& c : cases) {
        SCOPED_TRACE(c.name);
        writeTemplate(templ);
        Workbook wb = app.Workbooks().Open(templ);
        Worksheet data = wb.Worksheets().Item("Data");
        data.Range("C1").setFormulaR1C1("=SUM(Limits[Value])");
        data.Range("C2").setFormulaR1C1("=Limits[[#This Row],[Name]]");
        data.Range("C3").setFormulaR1C1("=COUNTA(Limits[[Name]:[Value]])");
        data.Range("C4").setFormulaR1C1(kOtherTableText);
        Worksheet master = wb.Worksheets().Item("Master");
        for (const auto& [cell, value] : c.writes) master.Range(cell).setValue(value);
        QString out = dir.filePath("Filled.xlsx");
        wb.SaveAs(out);
        wb.Close(false);

        EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
        auto after = readZip(out);
        EXPECT_EQ(tableColumnNames(after["xl/tables/table1.xml"]), c.columns);
        Workbook again = app.Workbooks().Open(out);
        Worksheet form = again.Worksheets().Item("Master");
        EXPECT_EQ(form.Range("A20").Value().typeId(), QMetaType::QString);
        EXPECT_EQ(form.Range("A20").Value().toString(), QString::fromStdString(c.columns[0]));
        EXPECT_EQ(form.Range("B20").Value().toString(), QString::fromStdString(c.columns[1]));
        Worksheet list = again.Worksheets().Item("Data");
        EXPECT_EQ(list.Range("C1").FormulaR1C1(), QString::fromUtf8(c.sum));
        EXPECT_EQ(list.Range("C2").FormulaR1C1(), QString::fromUtf8(c.thisRow));
        EXPECT_EQ(list.Range("C3").FormulaR1C1(), QString::fromUtf8(c.span));
        EXPECT_EQ(list.Range("C4").FormulaR1C1(), QString::fromUtf8(kOtherTableText));
        again.Close(false);
    }
}

// The formulas the table holds itself (a calculated column, a total) follow a renamed
// column too; a page copy's table is named after its own headers.
TEST_F(TemplateRoundTrip, TableFormulasAndPageCopiesFollowRenamedColumns) {
    auto parts = templateParts();
    std::string& table = parts["xl/tables/table1.xml"];
    table.replace(table.find("<tableColumn id=\"2\" name=\"Value\"/>"),
                  std::string("<tableColumn id=\"2\" name=\"Value\"/>").size(),
                  "<tableColumn id=\"2\" name=\"Value\" totalsRowFunction=\"custom\">"
                  "<calculatedColumnFormula>Limits[[#This Row],[Value]]*1</calculatedColumnFormula>"
                  "<totalsRowFormula>SUM(Limits[Value])</totalsRowFormula></tableColumn>");
    writeZip(templ, parts);
    QString out = pagesFromMaster(2, [](Sheets& sheets) {
        sheets.Item("Page2").Range("B20").setValue(QStringLiteral("Limit"));
    });
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    auto after = readZip(out);
    int renamed = 0, kept = 0;
    for (const auto& [name, xml] : after) {
        if (!name.starts_with("xl/tables/")) continue;
        std::vector<std::string> columns = tableColumnNames(xml);
        std::string own = xml.substr(xml.find("displayName=\"") + 13);
        own = own.substr(0, own.find('"'));
        if (columns == std::vector<std::string>{"Name", "Limit"}) {
            ++renamed;
            EXPECT_NE(xml.find(">" + own + "[[#This Row],[Limit]]*1<"), std::string::npos) << xml;
            EXPECT_NE(xml.find(">SUM(" + own + "[Limit])<"), std::string::npos) << xml;
        } else {
            ++kept;
            EXPECT_EQ(columns, (std::vector<std::string>{"Name", "Value"}));
            EXPECT_NE(xml.find(">SUM(" + own + "[Value])<"), std::string::npos) << xml;
        }
    }
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(kept, 1);
}

// A table part this layer cannot read is left exactly as it came, whatever is written
// into its header row.
TEST_F(TemplateRoundTrip, UnreadableTablePartIsKeptByteForByte) {
    auto parts = templateParts();
    std::string& table = parts["xl/tables/table1.xml"];
    table.erase(table.find("</tableColumns>"), std::string("</tableColumns>").size());
    writeZip(templ, parts);
    Workbook wb = app.Workbooks().Open(templ);
    wb.Worksheets().Item("Master").Range("B20").setValue(QStringLiteral("Limit"));
    QString out = dir.filePath("Filled.xlsx");
    wb.SaveAs(out);
    auto after = readZip(out);
    ASSERT_EQ(after.count("xl/tables/table1.xml"), 1u);
    EXPECT_EQ(after["xl/tables/table1.xml"], table);
    EXPECT_EQ(wb.Worksheets().Item("Master").Range("B20").Value(), QVariant("Limit"));
}

}  // namespace

namespace {

// Note drawings as other programs or larger forms have them: written with single quotes, or
// claiming two blocks of shape ids (a drawing of more than 1024 shapes). Each page's copy
// claims blocks of its own, and every shape is numbered in a block its drawing claims.
struct NoteDrawingIds {
    const char* name;
    const char* idmap;        // replaces data="1"
    std::string extraShapes;  // added to the drawing
    int shapesPerDrawing;
};

TEST_F(TemplateRoundTrip, PageNoteDrawingsClaimShapeIdBlocksOfTheirOwn) {
    const NoteDrawingIds cases[] = {
        {"single quotes", "data='1'", "", 2},
        {"two blocks", "data=\"1,2\"",
         "<v:shape id=\"_x0000_s2049\" type=\"#_x0000_t202\" style=\"position:absolute\"/>", 3},
    };
    for (const NoteDrawingIds& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = templateParts();
        std::string& vml = parts["xl/drawings/vmlDrawing1.vml"];
        const std::string idmap = "data=\"1\"";
        ASSERT_NE(vml.find(idmap), std::string::npos);
        vml.replace(vml.find(idmap), idmap.size(), c.idmap);
        vml.insert(vml.find("</xml>"), c.extraShapes);
        writeZip(templ, parts);
        QString out = pagesFromMaster(2);
        while (app.Workbooks().Count() > 0) app.Workbooks().Item(1).Close(false);
        std::set<int> blocks;
        std::set<int> ids;
        int drawings = 0;
        for (const auto& [name, data] : readZip(out)) {
            if (!name.ends_with(".vml")) continue;
            ++drawings;
            size_t d = data.find("data=", data.find("idmap"));
            ASSERT_NE(d, std::string::npos) << data;
            const char quote = data[d + 5];
            std::set<int> claimed;
            for (QString b :
                 QString::fromStdString(data.substr(d + 6, data.find(quote, d + 6) - d - 6))
                     .split(u','))
                claimed.insert(b.toInt());
            for (int b : claimed) EXPECT_TRUE(blocks.insert(b).second) << name << ' ' << b;
            int shapes = 0;
            for (size_t p = data.find("id=\"_x0000_s"); p != std::string::npos;
                 p = data.find("id=\"_x0000_s", p + 1), ++shapes) {
                const int id = std::stoi(data.substr(p + 12));
                EXPECT_TRUE(ids.insert(id).second) << name << ' ' << id;
                EXPECT_TRUE(claimed.count(id / 1024)) << name << ' ' << id;
            }
            EXPECT_EQ(shapes, c.shapesPerDrawing) << name;
        }
        EXPECT_EQ(drawings, 2);
    }
}

}  // namespace
