#include <QApplication>

#include "TestSupport.h"

#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <vector>

#include "platform/ComError.h"
#include "platform/CommonDialog.h"
#include "platform/Controls.h"
#include "platform/FlexGrid.h"
#include "platform/Twips.h"

using namespace platform;

namespace {

TEST(FlexGrid, CellsAddressedFromZeroWithFixedHeadings) {
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(3);
    grid.setTextMatrix(0, 0, " Name");
    grid.setTextMatrix(2, 1, "12,5");
    grid.setRows(5);  // growing keeps the texts
    EXPECT_EQ(grid.TextMatrix(0, 0), " Name");
    EXPECT_EQ(grid.TextMatrix(2, 1), "12,5");
    EXPECT_EQ(grid.TextMatrix(4, 1), "");
    for (auto bad : {std::pair{5, 0}, std::pair{0, 2}, std::pair{-1, 0}}) {
        try {
            grid.setTextMatrix(bad.first, bad.second, "x");
            FAIL();
        } catch (const ComError& e) {
            EXPECT_EQ(e.number(), 381);
        }
    }
    // Colours reach the non-fixed cells only; fixed cells cannot be selected.
    grid.setBackColor(QColor(255, 0, 0));
    grid.setForeColor(QColor(255, 255, 255));
    EXPECT_EQ(grid.item(2, 1)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(grid.item(2, 1)->foreground().color(), QColor(255, 255, 255));
    EXPECT_NE(grid.item(0, 1)->background().color(), QColor(255, 0, 0));
    EXPECT_NE(grid.item(2, 0)->background().color(), QColor(255, 0, 0));
    EXPECT_FALSE(grid.item(0, 1)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(grid.item(2, 1)->flags() & Qt::ItemIsSelectable);
    grid.setColWidth(1, 4850);
    EXPECT_NEAR(grid.ColWidth(1), 4850, 15);
    grid.Clear();
    EXPECT_EQ(grid.TextMatrix(0, 0), "");
}

// The grid draws its lines and its empty cells itself, as a plain table draws them: the two,
// with the same cells, sizes and scroll position, give the same pixels, drawn whole and in
// parts (a part beyond the last column or row too), scrolled, with a hidden row and a hidden
// column, with cells selected.
TEST(FlexGrid, DrawsItsLinesAndEmptyCellsAsAPlainTableDoes) {
    FlexGrid grid;
    grid.setCols(4);
    grid.setRows(14);
    grid.setColWidth(0, 1200);
    grid.setColWidth(1, 1500);
    grid.setColWidth(3, 900);
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            if ((r + c) % 3 != 0) grid.setTextMatrix(r, c, QStringLiteral(" %1/%2").arg(r).arg(c));
    grid.setBackColor(QColor(255, 255, 192));
    grid.resize(grid.widthOfColumns() + 60, 230);  // room right of the last column

    QTableWidget plain(grid.rowCount(), grid.columnCount());
    plain.horizontalHeader()->hide();
    plain.verticalHeader()->hide();
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    plain.setSelectionMode(grid.selectionMode());
    for (int r = 0; r < grid.rowCount(); ++r) {
        plain.setRowHeight(r, grid.rowHeight(r));
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.item(r, c)) plain.setItem(r, c, grid.item(r, c)->clone());
    }
    const auto sameSizes = [&] {
        for (int c = 0; c < grid.columnCount(); ++c) {
            plain.setColumnWidth(c, grid.columnWidth(c));
            plain.setColumnHidden(c, grid.isColumnHidden(c));
        }
        for (int r = 0; r < grid.rowCount(); ++r) plain.setRowHidden(r, grid.isRowHidden(r));
        plain.horizontalHeader()->setStretchLastSection(
            grid.horizontalHeader()->stretchLastSection());
        plain.resize(grid.size());
        plain.verticalScrollBar()->setValue(grid.verticalScrollBar()->value());
    };
    const auto drawn = [](QWidget& w, const QRegion& part) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        w.render(&image, QPoint(), part);
        return image;
    };
    const auto compare = [&](const char* state) {
        sameSizes();
        const int w = grid.width();
        const int h = grid.height();
        const QRegion parts[] = {QRegion(0, 0, w, h), QRegion(25, 17, 60, 41),
                                 QRegion(w - 30, 0, 30, h), QRegion(0, h - 12, w, 12),
                                 QRegion(3, 3, 40, 40) + QRegion(90, 120, 70, 30)};
        for (const QRegion& part : parts)
            EXPECT_EQ(drawn(grid, part), drawn(plain, part))
                << state << " " << part.boundingRect().x() << "," << part.boundingRect().y();
    };
    compare("whole");
    grid.setTopRow(4);
    compare("scrolled");
    grid.setRowHidden(6, true);
    grid.setColWidth(2, 0);
    compare("hidden row and column");
    grid.setStretchLastColumn(true);
    compare("last column stretched");
    // An empty cell and a cell with text selected: the selection's colour over the cell.
    for (QTableWidget* table : {static_cast<QTableWidget*>(&grid), &plain}) {
        table->setCurrentCell(7, 1);
        table->item(9, 1)->setSelected(true);
        table->item(8, 1)->setSelected(true);
    }
    compare("selected");
}

TEST(FlexGrid, ColumnsWidenToTheirHeadingsButNeverShowAHiddenColumn) {
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setColWidth(0, 600);
    grid.setColWidth(1, 600);
    grid.setColWidth(2, 0);
    const int given = grid.columnWidth(0);
    // A long heading widens its column, also when it comes after the width; a short one
    // leaves the given width. A long value in a data row does not widen it.
    grid.setTextMatrix(0, 0, "Obere Schrottgrenze der Toleranz");
    grid.setTextMatrix(0, 1, "X");
    grid.setTextMatrix(0, 2, "Messwert, verborgen");
    grid.setTextMatrix(1, 1, "a value far longer than its column is wide");
    EXPECT_EQ(grid.columnWidth(0), grid.cellTextWidth(0, 0));
    EXPECT_GT(grid.columnWidth(0), given);
    EXPECT_EQ(grid.columnWidth(1), given);
    EXPECT_EQ(grid.columnWidth(2), 0);
    // Setting the width again keeps the heading whole.
    grid.setColWidth(0, 600);
    EXPECT_EQ(grid.columnWidth(0), grid.cellTextWidth(0, 0));

    // The row names of a fixed column count with setFitFixedColumns.
    grid.setTextMatrix(2, 0, "a row name longer than the long heading above it");
    EXPECT_EQ(grid.columnWidth(0), grid.cellTextWidth(0, 0));
    grid.setFitFixedColumns(true);
    EXPECT_EQ(grid.columnWidth(0), grid.cellTextWidth(2, 0));

    // A stretched last column fills the grid and asks for room for all columns.
    FlexGrid values;
    values.setStretchLastColumn(true);
    values.setCols(2);
    values.setColWidth(0, 1500);
    values.setColWidth(1, 4500);
    EXPECT_GE(values.minimumWidth(), values.columnWidth(0) + platform::twipsToPixels(4500));
    values.resize(values.minimumWidth() + 200, 300);
    values.show();
    QApplication::processEvents();
    EXPECT_EQ(values.columnWidth(0) + values.columnWidth(1), values.viewport()->width());
    values.setRows(10);
    EXPECT_EQ(values.heightOfRows(), 2 * values.frameWidth() + 10 * values.rowHeight(0));
    EXPECT_EQ(values.heightOfRows(12), 2 * values.frameWidth() + 12 * values.rowHeight(0));
}

TEST(FlexGrid, AColourChangeRestylesWhatOthersChangedButNotNewTexts) {
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(3);
    grid.setBackColor(QColor(0, 128, 0));
    // A cell coloured by hand keeps its colour until the grid's colours are set again, even to
    // the same colour, as before.
    grid.item(1, 1)->setBackground(QColor(255, 255, 0));
    grid.setTextMatrix(2, 1, "10.5");
    EXPECT_EQ(grid.item(1, 1)->background().color(), QColor(255, 255, 0));
    grid.setBackColor(QColor(0, 128, 0));
    EXPECT_EQ(grid.item(1, 1)->background().color(), QColor(0, 128, 0));
    // Selectability and alignment too; a replaced cell and new rows are styled.
    grid.item(2, 1)->setFlags(Qt::ItemIsEnabled);
    grid.setItem(1, 1, new QTableWidgetItem("x"));
    grid.setColAlignment(1, Qt::AlignRight);
    EXPECT_TRUE(grid.item(2, 1)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(grid.item(1, 1)->background().color(), QColor(0, 128, 0));
    EXPECT_EQ(grid.item(1, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    grid.setRows(5);
    EXPECT_EQ(grid.item(4, 1)->background().color(), QColor(0, 128, 0));
    EXPECT_EQ(grid.item(4, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(grid.item(0, 1)->flags() & Qt::ItemIsSelectable);
}

TEST(FlexGrid, WithRedrawOffTheViewsHearOfAllChangesOnceAtTheEnd) {
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(4);
    int told = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, &grid, [&] { ++told; });
    grid.setRedraw(false);
    grid.setTextMatrix(1, 1, "a");
    grid.setTextMatrix(2, 1, "b");
    grid.setColors(QColor(255, 0, 0), QColor(255, 255, 255));
    EXPECT_EQ(told, 0);
    EXPECT_EQ(grid.TextMatrix(2, 1), "b");
    grid.setRedraw(true);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(grid.item(3, 1)->background().color(), QColor(255, 0, 0));
    // The grid knows its style after it: a colour changed by hand is restyled as before.
    grid.item(1, 1)->setBackground(QColor(0, 0, 255));
    grid.setColors(QColor(255, 0, 0), QColor(255, 255, 255));
    EXPECT_EQ(grid.item(1, 1)->background().color(), QColor(255, 0, 0));
    // A row added while redraw is off is styled too.
    grid.setRedraw(false);
    grid.setRows(5);
    grid.setTextMatrix(4, 1, "c");
    grid.setRedraw(true);
    EXPECT_EQ(grid.item(4, 1)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(grid.TextMatrix(4, 1), "c");
}

// Row names set one by one (a language switch) keep the fixed column exactly as wide as its
// widest name: it grows with a longer one and shrinks when the widest is replaced.
TEST(FlexGrid, AFixedColumnFollowsItsWidestNameThroughReplacements) {
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(4);
    grid.setFixedCols(1);
    grid.setFitFixedColumns(true);
    grid.setColWidth(0, 300);
    const int given = grid.columnWidth(0);
    const auto widest = [&] {
        int w = given;
        for (int r = 0; r < grid.rowCount(); ++r) w = qMax(w, grid.cellTextWidth(r, 0));
        return w;
    };
    const QStringList steps[] = {
        {"Merkmal", "Nennwert", "Obere Toleranz", "Untere Toleranz"},
        {"Characteristic", "Nominal", "Upper tol.", "Lower tol."},
        {"Caractéristique avec un nom très long", "Nominal", "Upper tol.", "Lower tol."},
        {"Znak", "Nominal", "Upper tol.", "Lower tol."},
        {"", "", "", ""},
    };
    for (const QStringList& names : steps) {
        for (int r = 0; r < names.size(); ++r) {
            grid.setTextMatrix(r, 0, names[r]);
            EXPECT_EQ(grid.columnWidth(0), widest()) << names[r].toStdString();
        }
    }
    EXPECT_EQ(grid.columnWidth(0), given);
}

TEST(Controls, StatusBarPanelsImageListAndCommentList) {
    StatusBarPanels bar(2);
    bar.setPanelText(1, "IMPORT: /data/k.dfq");
    EXPECT_EQ(bar.panelText(1), "IMPORT: /data/k.dfq");
    EXPECT_EQ(bar.panel(0), nullptr);
    EXPECT_EQ(bar.panel(3), nullptr);
    bar.setPanelText(3, "ignored");

    ImageList images;
    images.add(QIcon());
    EXPECT_EQ(images.count(), 1);
    EXPECT_TRUE(images.ListImages(2).isNull());

    VListBox comments;
    comments.AddItem("line 1");
    comments.AddItem("line 2");
    EXPECT_EQ(comments.lines(), (QStringList{"line 1", "line 2"}));
    comments.Clear();
    EXPECT_EQ(comments.count(), 0);
}

// The rows as the list's own items report them: the oracle for the helpers.
QList<int> itemsSelected(const QListWidget& list) {
    QList<int> rows;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected()) rows << i;
    return rows;
}

std::vector<bool> rowsOf(const QList<int>& rows, int size) {
    std::vector<bool> v(static_cast<size_t>(size), false);
    for (int r : rows) v[static_cast<size_t>(r)] = true;
    return v;
}

TEST(Controls, RowsAreAddedToTheSelectionInOneStepAndReadBackWhole) {
    const struct Case {
        const char* name;
        QList<int> before;  // selected item by item, as an operator's clicks leave it
        std::vector<bool> add;
        QList<int> after;
    } cases[] = {
        {"runs at both ends", {}, rowsOf({0, 1, 4, 6, 7, 8, 9}, 10), {0, 1, 4, 6, 7, 8, 9}},
        {"union with a scattered selection",
         {1, 3, 9},
         rowsOf({0, 2, 3, 5}, 10),
         {0, 1, 2, 3, 5, 9}},
        {"nothing new keeps it", {2, 3, 4}, rowsOf({3}, 10), {2, 3, 4}},
        {"nothing to add", {5}, {}, {5}},
        {"entries beyond the list", {}, rowsOf({8, 9, 10, 11}, 12), {8, 9}},
        {"a shorter vector", {9}, {true, false, true}, {0, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget list;
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int i = 0; i < 10; ++i) list.addItem(QStringLiteral("L%1").arg(i));
        for (int r : c.before) list.item(r)->setSelected(true);
        list.setCurrentRow(7, QItemSelectionModel::NoUpdate);
        int notices = 0;
        QObject::connect(list.selectionModel(), &QItemSelectionModel::selectionChanged,
                         [&notices] { ++notices; });
        selectRows(&list, c.add);
        EXPECT_EQ(itemsSelected(list), c.after);
        EXPECT_EQ(selectedRows(&list), rowsOf(c.after, 10));
        EXPECT_EQ(list.currentRow(), 7);
        EXPECT_LE(notices, 2);
    }
}

TEST(Controls, ASelectionDraggedByTheOperatorReadsBackWhole) {
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < 6; ++i) list.addItem(QStringLiteral("L%1").arg(i));
    QItemSelectionModel* model = list.selectionModel();
    // A click on 1, then a press on 3 with Ctrl and a drag to 4 still in progress (held
    // apart from the rest as the current selection).
    model->select(list.model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    model->select(list.model()->index(3, 0), QItemSelectionModel::Select);
    model->select(QItemSelection(list.model()->index(3, 0), list.model()->index(4, 0)),
                  QItemSelectionModel::Select | QItemSelectionModel::Current);
    ASSERT_EQ(itemsSelected(list), (QList<int>{1, 3, 4}));
    EXPECT_EQ(selectedRows(&list), rowsOf({1, 3, 4}, 6));
    selectRows(&list, rowsOf({5}, 6));
    EXPECT_EQ(itemsSelected(list), (QList<int>{1, 3, 4, 5}));
    list.clear();
    EXPECT_TRUE(selectedRows(&list).empty());
}

TEST(CommonDialog, FiltersOfTheDialogText) {
    EXPECT_EQ(CommonDialog::nameFilters("Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*"),
              QStringList{"Excel Files (*.xls;*.xlsx;*.xlsm) (*.xls*)"});
    EXPECT_EQ(
        CommonDialog::nameFilters("Shared file (*.dfq)|*.dfq|Description file (*.dfd)|*.dfd|"),
        (QStringList{"Shared file (*.dfq) (*.dfq)", "Description file (*.dfd) (*.dfd)"}));
    EXPECT_TRUE(CommonDialog::nameFilters("").isEmpty());
}

TEST(CommonDialog, ScriptedAnswersSetFileNameFlagsAndCancel) {
    CommonDialog::reset();
    CommonDialog::setScript(
        {"READONLY:/forms/Report.xlsx", "CANCEL", "/forms/plain", "/forms/Other.xlsx"});
    CommonDialog dialog;
    dialog.Filter = "Excel Files (*.xls;*.xlsx;*.xlsm)|*.xls*";
    dialog.FilterIndex = 1;
    dialog.InitDir = "/forms/";
    dialog.CancelError = true;
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, "/forms/Report.xlsx");
    EXPECT_EQ(dialog.FileTitle(), "Report.xlsx");
    EXPECT_EQ(dialog.Flags, CommonDialog::ReadOnly | CommonDialog::ExtensionDifferent);  // 1025

    try {
        dialog.ShowOpen();
        FAIL() << "cancel did not raise";
    } catch (const ComError& e) {
        EXPECT_EQ(e.number(), 32755);
    }
    EXPECT_EQ(dialog.FileName, "/forms/Report.xlsx");

    dialog.ShowOpen();
    EXPECT_EQ(dialog.Flags, 0);  // no read-only box, no extension
    dialog.DefaultExt = "xlsx";
    dialog.ShowSave();
    EXPECT_EQ(dialog.Flags, 0);  // the default extension
    // No answer left: cancelled, without error when cancel errors are off.
    dialog.CancelError = false;
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, "/forms/Other.xlsx");
    const auto records = CommonDialog::records();
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records[0].initDir, "/forms/");
    EXPECT_TRUE(records[3].save);
    EXPECT_EQ(records[1].answer, "");
    CommonDialog::reset();
}

}  // namespace
