// Instances, workbooks and sheets as the report writer and the live sheet use them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "TemplateBuilder.h"
#include "TestSupport.h"
#include "platform/ComError.h"
#include "spreadsheet/Spreadsheet.h"
#include "spreadsheet/XlConstants.h"

using namespace spreadsheet;
using namespace spreadsheet::testing;

namespace {

// Each test gets a fresh temporary folder holding Report.xlsx from writeTemplate. Every test quits
// each instance it creates, so no instance carries over into the next test.
class Instances : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        templ = dir.filePath("Report.xlsx");
        writeTemplate(templ);
    }
    QTemporaryDir dir;
    QString templ;
};

// Two create() calls give two instances. running() returns the first one while it lives, and
// returns the second once the first has quit. After both have quit, isRunning() is false.
TEST_F(Instances, LaterRequestsFindTheRunningInstance) {
    Application first = Application::create();
    Application second = Application::create();
    EXPECT_EQ(first.Version(), "16.0");
    EXPECT_EQ(Application::running(), first);
    first.Workbooks().Add();
    EXPECT_EQ(Application::running().Workbooks().Count(), 1);
    first.Quit();
    EXPECT_EQ(Application::running(), second);
    second.Quit();
    EXPECT_FALSE(Application::isRunning());
}

// The hidden instance ends when its handle leaves the block, even with a workbook open. The
// visible one outlives its handle, and running() can still reach it with its workbook.
TEST_F(Instances, AnInvisibleInstanceEndsWithItsLastReferenceAVisibleOneStays) {
    {
        Application hidden = Application::create();
        hidden.Workbooks().Open(templ);
    }
    EXPECT_FALSE(Application::isRunning());
    {
        Application shown = Application::create();
        shown.setVisible(true);
        shown.Workbooks().Add();
    }
    ASSERT_TRUE(Application::isRunning());
    Application found = Application::running();
    EXPECT_TRUE(found.Visible());
    EXPECT_EQ(found.Workbooks().Count(), 1);
    found.Quit();
    EXPECT_FALSE(Application::isRunning());
}

// Item numbers follow the order of Open and Add. Closing b shifts c from index 3 to index 2.
TEST_F(Instances, WorkbooksKeepOpeningOrderAndOpenEachFileOnce) {
    Application app = Application::create();
    QString other = dir.filePath("Other.xlsx");
    QFile::copy(templ, other);
    Workbook a = app.Workbooks().Open(templ);
    Workbook b = app.Workbooks().Add();
    Workbook c = app.Workbooks().Open(other);
    EXPECT_EQ(app.Workbooks().Count(), 3);
    EXPECT_EQ(app.Workbooks().Item(1), a);
    EXPECT_EQ(app.Workbooks().Item(2).Name(), "Book1");
    EXPECT_EQ(app.Workbooks().Item(3).FullName(), QFileInfo(other).absoluteFilePath());
    EXPECT_EQ(app.ActiveWorkbook(), c);
    // Opening a path that is already open returns the same workbook and makes it active, so Count
    // stays at 3.
    EXPECT_EQ(app.Workbooks().Open(templ), a);  // already open: activated, not opened again
    EXPECT_EQ(app.ActiveWorkbook(), a);
    EXPECT_EQ(app.Workbooks().Count(), 3);
    QDir(dir.path()).mkdir("elsewhere");
    QFile::copy(templ, dir.filePath("elsewhere/Report.xlsx"));
    // A second file named Report.xlsx in another folder is refused while the first one is open.
    EXPECT_EQ(errorOf([&] { app.Workbooks().Open(dir.filePath("elsewhere/Report.xlsx")); }), 1004);
    b.Activate();
    EXPECT_EQ(app.ActiveWorkbook(), b);
    b.Close();
    EXPECT_EQ(app.Workbooks().Count(), 2);
    EXPECT_EQ(app.Workbooks().Item(2), c);
    app.Quit();
}

// Close() with no argument drops the change, so the reopened template still holds its stored 4711.
// Close(true) writes the 2 back to the file.
TEST_F(Instances, CloseDropsChangesUnlessAskedToSave) {
    Application app = Application::create();
    Workbook wb = app.Workbooks().Open(templ);
    wb.Worksheets().Item(1).Range("B3").setFormulaR1C1("1");
    EXPECT_FALSE(wb.Saved());
    wb.Close();
    wb = app.Workbooks().Open(templ);
    EXPECT_EQ(wb.Worksheets().Item(1).Range("B3").Value().toInt(), 4711);
    wb.Worksheets().Item(1).Range("B3").setFormulaR1C1("2");
    wb.Close(true);
    EXPECT_EQ(app.Workbooks().Open(templ).Worksheets().Item(1).Range("B3").Value().toInt(), 2);
    app.Quit();
}

// Data is selected first, so the added sheet takes index 2 and Data moves to index 3.
TEST_F(Instances, AddedSheetGoesBeforeTheActiveOneAndBecomesActive) {
    Application app = Application::create();
    Workbook wb = app.Workbooks().Open(templ);
    Sheets sheets = wb.Worksheets();
    sheets.Item("Data").Select();
    Worksheet added = sheets.Add();
    EXPECT_EQ(added.Name(), "Sheet3");
    EXPECT_EQ(sheets.Item(2), added);
    EXPECT_EQ(sheets.Item(3).Name(), "Data");
    added.setName("UniqueIDs");
    // Range and Cells called on the application address whatever sheet is active, here the one
    // just added.
    app.Range("A1").setFormulaR1C1("ID");  // the active sheet is the new one
    app.Cells(2, 1).setFormulaR1C1("4711");
    EXPECT_EQ(app.ActiveSheet(), added);
    // The sheet is looked up by name without regard to case.
    EXPECT_EQ(sheets.Item("uniqueids").Range("A1").FormulaR1C1(), "ID");
    EXPECT_EQ(sheets.Item("uniqueids").Range("A2").Value().toInt(), 4711);
    // A sheet-qualified reference reaches Data although it is not the active sheet.
    EXPECT_EQ(app.Range("Data!B1").FormulaR1C1(), "Part A");
    QString out = dir.filePath("added.xlsx");
    wb.SaveAs(out);
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    auto wbXml = readZip(out)["xl/workbook.xml"];
    // activeTab counts from zero, so the value 1 names the second tab, the added sheet.
    EXPECT_NE(wbXml.find("activeTab=\"1\""), std::string::npos);
    // only the active sheet is selected, or the sheets would open grouped
    auto parts = readZip(out);
    int selected = 0;
    // Count the sheet parts that carry the selected flag.
    for (const auto& [name, data] : parts)
        if (name.starts_with("xl/worksheets/sheet") &&
            data.find("tabSelected=\"1\"") != std::string::npos)
            ++selected;
    EXPECT_EQ(selected, 1);
    app.Quit();
}

// Copying Master after itself names the copy "Master (2)". Once the active copy is deleted, Data
// becomes active, as the A1 written through the application shows.
TEST_F(Instances, DeletingTheActiveSheetActivatesItsNeighbourAndDropsItsNames) {
    Application app = Application::create();
    Workbook wb = app.Workbooks().Open(templ);
    Worksheet master = wb.Worksheets().Item("Master");
    master.CopyAfter(master);
    Worksheet copy = wb.Worksheets().Item("Master (2)");
    copy.Select();
    copy.Delete();
    app.Range("A1").setFormulaR1C1("next");
    EXPECT_EQ(wb.Worksheets().Item("Data").Range("A1").FormulaR1C1(), "next");
    QString out = dir.filePath("deleted.xlsx");
    wb.SaveAs(out);
    std::string wbXml = readZip(out)["xl/workbook.xml"];
    EXPECT_EQ(wbXml.find("Master (2)"), std::string::npos);
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    app.Quit();
}

// Hiding the active Data sheet moves activation to Master. Master is then the only visible sheet,
// so no call may hide it.
TEST_F(Instances, SheetsAreHiddenAndShownAgainAndOneStaysVisible) {
    Application app = Application::create();
    Workbook wb = app.Workbooks().Open(templ);
    Worksheet master = wb.Worksheets().Item("Master");
    Worksheet data = wb.Worksheets().Item("Data");
    data.Select();
    data.setVisible(xl::SheetVeryHidden);
    EXPECT_EQ(data.Visible(), xl::SheetVeryHidden);
    EXPECT_EQ(app.ActiveSheet(), master);  // a hidden sheet passes the activation on
    EXPECT_THROW(data.Select(), platform::ComError);
    EXPECT_THROW(master.setVisible(xl::SheetHidden), platform::ComError);  // the last one
    // The value 1 is refused in the same way and leaves Master visible.
    EXPECT_THROW(master.setVisible(1), platform::ComError);
    EXPECT_EQ(master.Visible(), xl::SheetVisible);
    QString out = dir.filePath("hidden.xlsx");
    wb.SaveAs(out);
    EXPECT_NE(readZip(out)["xl/workbook.xml"].find("state=\"veryHidden\""), std::string::npos);
    data.setVisible(xl::SheetHidden);
    EXPECT_EQ(data.Visible(), xl::SheetHidden);
    data.setVisible(xl::SheetVisible);
    data.Select();
    EXPECT_EQ(app.ActiveSheet(), data);
    wb.Save();
    // SaveAs made out the workbook's file, so Save rewrites out. With every sheet visible, no
    // state attribute is left.
    EXPECT_EQ(readZip(out)["xl/workbook.xml"].find("state="), std::string::npos);
    EXPECT_EQ(packageProblems(out), std::vector<std::string>{});
    app.Quit();
}

// A split of one row and no columns, once frozen, is saved as a frozen pane whose scrolling part
// starts at A2.
TEST_F(Instances, WindowFreezesTheHeaderRow) {
    Application app = Application::create();
    Workbook wb = app.Workbooks().Add();
    Worksheet ws = wb.Worksheets().Item(1);
    ws.Range("A1").Select();
    Window w = wb.Windows(1);
    w.setSplitColumn(0);
    w.setSplitRow(1);
    EXPECT_EQ(w.SplitRow(), 1);
    EXPECT_FALSE(w.FreezePanes());
    w.setFreezePanes(true);
    EXPECT_TRUE(w.FreezePanes());
    EXPECT_EQ(w.SplitRow(), 1);
    EXPECT_EQ(w.SplitColumn(), 0);
    ws.Cells(1, 1).Select();
    QString out = dir.filePath("frozen.xlsx");
    wb.SaveAs(out);
    std::string sheet = readZip(out)["xl/worksheets/sheet1.xml"];
    EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                         "state=\"frozen\"/>"),
              std::string::npos)
        << sheet;
    app.Quit();
}

}  // namespace
