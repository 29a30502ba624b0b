// The window of a visible instance: it shows the active sheet, follows changes and saves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "TemplateBuilder.h"
#include "TestSupport.h"
#include "spreadsheet/SheetWindow.h"
#include "spreadsheet/Spreadsheet.h"

using namespace spreadsheet;
using namespace spreadsheet::testing;

namespace {

// The visible sheet window (tests run one visible instance at a time).
SheetWindow* visibleWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sw = qobject_cast<SheetWindow*>(w); sw && sw->isVisible()) return sw;
    return nullptr;
}

// The live sheet's start: a new visible instance with a formatted header row.
Worksheet startLiveSheet(Application& app) {
    app.setVisible(true);
    app.setWindowState(xl::Normal);
    app.setHeight(200);
    app.setLeft(1);
    app.setWidth(600);
    app.setTop(300);
    app.setCaption("Live values");
    Workbook wb = app.Workbooks().Add();
    Worksheet ws = app.ActiveWorkbook().Worksheets().Item(1);
    const char* headers[] = {"Name",  "Nominal", "Actual", "Deviation",
                             "Upper", "Lower",   "Bonus",  "Out"};
    for (int c = 1; c <= 8; ++c) ws.Cells(1, c).setFormulaR1C1(headers[c - 1]);
    Range cols = ws.Columns("B:H");
    cols.setHorizontalAlignment(xl::Center);
    cols.setVerticalAlignment(xl::Bottom);
    cols.setWrapText(false);
    cols.setOrientation(0);
    cols.setAddIndent(false);
    cols.setShrinkToFit(false);
    cols.setMergeCells(false);
    cols.setColumnWidth(20);
    Range all = ws.Cells();
    all.Borders().Item(xl::DiagonalDown).setLineStyle(xl::LineStyleNone);
    all.Borders().Item(xl::DiagonalUp).setLineStyle(xl::LineStyleNone);
    all.Borders().setLineStyle(xl::Continuous);
    all.Borders().setWeight(xl::Thin);
    all.Borders().setColorIndex(xl::ColorIndexAutomatic);
    Font f = all.Font();
    f.setName("Arial");
    f.setSize(9);
    f.setStrikethrough(false);
    f.setSuperscript(false);
    f.setSubscript(false);
    f.setOutlineFont(false);
    f.setShadow(false);
    f.setUnderline(xl::UnderlineStyleNone);
    f.setColorIndex(xl::ColorIndexAutomatic);
    ws.Range("A1:H1").Interior().setColorIndex(33);
    ws.Range("A1:H1").Font().setBold(true);
    ws.Range("A1").Select();
    wb.Windows(1).setSplitColumn(0);
    wb.Windows(1).setSplitRow(1);
    wb.Windows(1).setFreezePanes(true);
    ws.Cells(1, 1).Select();
    return ws;
}

// A name row and a value row, as each executed command adds them.
void addCommand(Worksheet& ws, int row, const QString& id) {
    ws.Cells(row, 1).setFormulaR1C1(id);
    Range name = ws.Range(QStringLiteral("A%1:H%1").arg(row));
    name.setHorizontalAlignment(xl::Center);
    name.setMergeCells(false);
    name.Merge();
    name.Interior().setColorIndex(15);
    name.Font().setBold(true);
    ws.Cells(row + 1, 1).setFormulaR1C1("DIAMETER ---> CIR1");
    ws.Cells(row + 1, 1).Font().setBold(true);
    ws.Cells(row + 1, 2).setFormulaR1C1("10.0000");
    ws.Cells(row + 1, 3).setFormulaR1C1("10.0123");
    ws.Cells(row + 1, 6).setFormulaR1C1("-0.0100");
    ws.Columns("A:A").EntireColumn().AutoFit();
    ws.Columns("B:H").setNumberFormat("#,##0.0000");
}

TEST(SheetWindow, ShowsTheActiveSheetAndFollowsChanges) {
    Application app = Application::create();
    Worksheet ws = startLiveSheet(app);
    // Waits for what it checks: a busy machine shows and updates the window later.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            const SheetWindow* shown = visibleWindow();
            const QAbstractItemModel* model = shown ? shown->view()->model() : nullptr;
            return model && model->data(model->index(0, 2)).toString() == "Actual";
        },
        10000));
    SheetWindow* w = visibleWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().startsWith("Live values"));
    EXPECT_EQ(w->geometry().width(), 800);  // 600 points
    QAbstractItemModel* m = w->view()->model();
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "Actual");
    EXPECT_TRUE(m->data(m->index(0, 2), Qt::FontRole).value<QFont>().bold());

    addCommand(ws, 2, "CIR1");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return m->data(m->index(1, 0)).toString() == "CIR1" &&
                   !m->data(m->index(2, 5)).toString().isEmpty() && w->view()->columnSpan(1, 0) > 1;
        },
        10000));
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), "CIR1");
    EXPECT_EQ(w->view()->columnSpan(1, 0), 8);  // the merged name row
    EXPECT_EQ(m->data(m->index(2, 2)).toString(), "10.0123");
    EXPECT_EQ(m->data(m->index(2, 5)).toString(), "-0.0100");
    EXPECT_EQ(m->data(m->index(2, 1), Qt::FontRole).value<QFont>().family(), "Arial");
    EXPECT_GT(ws.Range("A1").ColumnWidth(), 15);  // fitted to "DIAMETER ---> CIR1"

    QTemporaryDir dir;
    QString path = dir.filePath("live.xlsx");
    QString error;
    ASSERT_TRUE(w->saveActiveWorkbookAs(path, &error)) << error.toStdString();
    EXPECT_EQ(packageProblems(path), std::vector<std::string>{});
    app.Quit();
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleWindow() == nullptr; }, 10000));
    EXPECT_EQ(visibleWindow(), nullptr);

    if (!openpyxlAvailable()) return;
    QJsonDocument doc = readWithOpenpyxl(path, &error);
    ASSERT_FALSE(doc.isNull()) << error.toStdString();
    QJsonObject sheet = doc.object()["sheets"].toArray()[0].toObject();
    EXPECT_EQ(sheet["cells"].toObject()["A2"].toString(), "CIR1");
    EXPECT_EQ(sheet["cells"].toObject()["C3"].toDouble(), 10.0123);
    EXPECT_EQ(sheet["merged"].toArray(), QJsonArray({"A2:H2"}));
    EXPECT_EQ(sheet["fonts"].toObject()["C3"].toObject()["name"].toString(), "Arial");
    EXPECT_TRUE(sheet["fonts"].toObject()["A1"].toObject()["bold"].toBool());
}

// The window shows numbers with the machine's separators, as the rest of the program does;
// the format codes keep their "." and ",", and texts and literal parts stay as written.
TEST(SheetWindow, ShowsNumbersWithTheLocalesSeparators) {
    const struct {
        const char* locale;
        QStringList shown;  // B2 to F2
    } cases[] = {
        {"C", {"1,234.5000", "12.5", "1.5", "0.50 mm.", "-0.0100"}},
        {"en_US", {"1,234.5000", "12.5", "1.5", "0.50 mm.", "-0.0100"}},
        {"de_DE", {"1.234,5000", "12,5", "1.5", "0,50 mm.", "-0,0100"}},
        {"fr_FR", {"1\u202F234,5000", "12,5", "1.5", "0,50 mm.", "-0,0100"}},
        {"cs_CZ", {"1\u00A0234,5000", "12,5", "1.5", "0,50 mm.", "-0,0100"}},
    };
    const QLocale before;
    Application app = Application::create();
    app.setVisible(true);
    Worksheet ws = app.Workbooks().Add().Worksheets().Item(1);
    ws.Range("B2").setValue(1234.5);
    ws.Range("B2").setNumberFormat("#,##0.0000");
    ws.Range("C2").setValue(12.5);
    ws.Range("D2").setFormulaR1C1("'1.5");
    ws.Range("E2").setValue(0.5);
    ws.Range("E2").setNumberFormat("0.00 \"mm.\"");
    ws.Range("F2").setValue(-0.01);
    ws.Range("F2").setNumberFormat("#,##0.0000");
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            const SheetWindow* shown = visibleWindow();
            const QAbstractItemModel* model = shown ? shown->view()->model() : nullptr;
            return model && !model->data(model->index(1, 5)).toString().isEmpty();
        },
        10000));
    SheetWindow* w = visibleWindow();
    ASSERT_NE(w, nullptr);
    const QAbstractItemModel* m = w->view()->model();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        QStringList shown;
        for (int column = 1; column <= 5; ++column)
            shown << m->data(m->index(1, column)).toString();
        EXPECT_EQ(shown, c.shown);
    }
    QLocale::setDefault(before);
    // The sheet itself keeps the numbers.
    EXPECT_EQ(ws.Range("B2").Value().toDouble(), 1234.5);
    app.Quit();
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleWindow() == nullptr; }, 10000));
}

TEST(SheetWindow, ClosingAWindowWithoutChangesEndsTheInstance) {
    Application app = Application::create();
    app.setVisible(true);
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleWindow() != nullptr; }, 10000));
    SheetWindow* w = visibleWindow();
    ASSERT_NE(w, nullptr);
    w->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return !Application::isRunning(); }, 10000));
    EXPECT_EQ(errorOf([&] { app.Visible(); }), -2147417848);
    EXPECT_FALSE(Application::isRunning());
}

TEST(SheetWindow, ClosingWithUnsavedChangesAsksFirst) {
    Application app = Application::create();
    app.setVisible(true);
    app.Workbooks().Add().Worksheets().Item(1).Range("A1").setFormulaR1C1("unsaved");
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleWindow() != nullptr; }, 10000));
    SheetWindow* w = visibleWindow();
    ASSERT_NE(w, nullptr);
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    SheetWindow::setSaveQuestion([&](QWidget*, const QString& text) {
        asked << text;
        return answer;
    });
    w->close();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(app.Visible());  // cancelled: nothing changed
    answer = QMessageBox::Discard;
    w->close();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(errorOf([&] { app.Visible(); }), -2147417848);  // the changes were dropped
    SheetWindow::setSaveQuestion({});
}

TEST(SheetWindow, SaveAsReportsFailures) {
    Application app = Application::create();
    startLiveSheet(app);
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleWindow() != nullptr; }, 10000));
    SheetWindow* w = visibleWindow();
    ASSERT_NE(w, nullptr);
    QString error;
    EXPECT_FALSE(w->saveActiveWorkbookAs("/no/such/folder/x.xlsx", &error));
    EXPECT_TRUE(error.startsWith("Error 1004 (")) << error.toStdString();
    app.Quit();
}

}  // namespace
