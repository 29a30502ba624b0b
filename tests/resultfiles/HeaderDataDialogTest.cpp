/*
 * Tests the header-data names dialog, which loads names from HeaderData.cfg, lets the user edit
 * them in a list, and on OK writes the file and rewrites the grids and the stored line count. The
 * fixture builds two grids with the same content, hooks them into the dialog, and sets the count
 * to 2 both in memory and in the ini file. Each test opens the dialog through instance(), drives
 * its buttons or handlers, then checks the file bytes, the grid columns, the stored count and the
 * recorded message boxes. TearDown closes a dialog that is still loaded and runs its deferred
 * deletion before it clears the hooks.
 */
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>

#include "SettingsDialogTestSupport.h"
#include "core/AppInfo.h"
#include "core/Scrolling.h"
#include "platform/FlexGrid.h"
#include "resultfiles/HeaderDataFile.h"
#include "resultfiles/frm_Kopfdaten.h"

namespace {

using resultfiles::frm_Kopfdaten;

class HeaderDataDialog : public dialogtest::SettingsDialogFixture {
  protected:
    // Row 0 holds the heading "Name". Column 0 holds each name with a leading space, which is the
    // form OK writes, and column 1 holds its value. The count "2" matches the two name rows, so a
    // test can compare stored() against a known start.
    void SetUp() override {
        SettingsDialogFixture::SetUp();
        main = std::make_unique<dialogtest::MainWindowStandIn>();
        headerGrid = std::make_unique<platform::FlexGrid>();
        designGrid = std::make_unique<platform::FlexGrid>();
        for (platform::FlexGrid* g : {headerGrid.get(), designGrid.get()}) {
            g->setCols(2);
            g->setRows(3);
            g->setTextMatrix(0, 0, "Name");
            g->setTextMatrix(1, 0, " old1");
            g->setTextMatrix(1, 1, "value1");
            g->setTextMatrix(2, 0, " old2");
            g->setTextMatrix(2, 1, "value2");
        }
        // The hooks hand the dialog the fixture's grids, so OK reads and rewrites these instead of
        // a real window's grids.
        frm_Kopfdaten::setHeaderGridHook([this]() { return headerGrid.get(); });
        frm_Kopfdaten::setDesignGridHook([this]() { return designGrid.get(); });
        // True means the dialog was opened from the main window. OK then fills only the header
        // grid, and closing shows the main window again.
        resultfiles::blnKopfdatenVomHauptfenster = true;
        core::AnzahlDerKopfdatenZeilen = "2";
        platform::IniFile(core::GetIniFileName())
            .write("ExcelReportSettings", "AnzahlDerKopfdatenZeilen", QStringLiteral("2"));
        // This is the baseline for checking that an open dialog adds one hooked window and that
        // closing it removes that window again.
        hooksBefore = core::HookedWindowCount();
    }
    void TearDown() override {
        // A test may leave the dialog open. Closing it and flushing its deferred deletion comes
        // before the hooks are cleared, so it cannot ask for a grid after that.
        if (frm_Kopfdaten::isLoaded()) frm_Kopfdaten::instance()->close();
        flushDeletes();
        frm_Kopfdaten::setHeaderGridHook({});
        frm_Kopfdaten::setDesignGridHook({});
        main.reset();
        SettingsDialogFixture::TearDown();
    }

    // The dialog reads and writes one name per CRLF-terminated line in this file.
    QString cfg() const { return data_ + "/HeaderData.cfg"; }
    static frm_Kopfdaten* dialog() { return frm_Kopfdaten::instance(); }
    // Reads the column from row 0 down, so the heading is included. For example, the starting grid
    // gives {"Name", " old1", " old2"} for column 0.
    static QStringList gridColumn(const platform::FlexGrid& g, int col) {
        QStringList texts;
        for (int r = 0; r < g.Rows(); ++r) texts << g.TextMatrix(r, col);
        return texts;
    }
    // Press and release events carry LeftButton as the acting button. Move events carry NoButton
    // there and report the held buttons only in `buttons`, which is what decides whether a move
    // drags.
    static void mouse(QWidget* target, QEvent::Type type, const QPoint& pos,
                      Qt::MouseButtons buttons) {
        const QPointF global = target->mapToGlobal(QPointF(pos));
        QMouseEvent e(type, QPointF(pos), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    // This is the item's centre in viewport coordinates, which are the coordinates mouse() sends
    // to the viewport.
    static QPoint rowCentre(QListWidget* list, int row) {
        return list->visualItemRect(list->item(row)).center();
    }
    QStringList boxTexts() const { return DialogFixture::boxTexts(); }

    std::unique_ptr<dialogtest::MainWindowStandIn> main;
    std::unique_ptr<platform::FlexGrid> headerGrid;
    std::unique_ptr<platform::FlexGrid> designGrid;
    int hooksBefore = 0;
};

// The file has an empty line and a name with a trailing space. Both are kept exactly as read, so
// OK writes back the same bytes and the empty name shows as " " in the grid.
TEST_F(HeaderDataDialog, LoadsTheNamesAndOkWritesThemBackUnchanged) {
    writeBytes(cfg(), "Operator\r\n\r\nMachine \r\n");
    auto* d = dialog();
    EXPECT_EQ(d->objectName(), "frm_Kopfdaten");
    EXPECT_EQ(d->names(), (QStringList{"Operator", "", "Machine "}));
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    EXPECT_EQ(core::HookedWindowCount(), hooksBefore + 1);

    // cmdOK_Click returns true when everything was written, and the dialog then unloads.
    EXPECT_TRUE(d->cmdOK_Click());
    EXPECT_FALSE(frm_Kopfdaten::isLoaded());
    EXPECT_EQ(readBytes(cfg()), "Operator\r\n\r\nMachine \r\n");
    EXPECT_EQ(gridColumn(*headerGrid, 0), (QStringList{"Name", " Operator", " ", " Machine "}));
    // None of the names was in the grid before: no value of another name stays beside them.
    EXPECT_EQ(gridColumn(*headerGrid, 1), (QStringList{"", "", "", ""}));
    // Opened from the main window: the report-design grid is not touched.
    EXPECT_EQ(gridColumn(*designGrid, 0), (QStringList{"Name", " old1", " old2"}));
    // The count becomes the number of names, here 3. It is set in memory and in the ini file.
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "3");
    EXPECT_EQ(stored("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "3");
    EXPECT_EQ(core::HookedWindowCount(), hooksBefore);
}

// When the dialog is opened from the report design, OK fills both grids with the same names and
// empty values.
TEST_F(HeaderDataDialog, OkFromTheReportDesignDialogFillsItsGridToo) {
    writeBytes(cfg(), "A\r\nB\r\n");
    resultfiles::blnKopfdatenVomHauptfenster = false;
    auto* d = dialog();
    d->txtNewVariable->setText("C");
    d->cmdAddInList->click();
    d->cmdOK->click();
    EXPECT_FALSE(frm_Kopfdaten::isLoaded());
    for (platform::FlexGrid* g : {headerGrid.get(), designGrid.get()}) {
        EXPECT_EQ(gridColumn(*g, 0), (QStringList{"Name", " A", " B", " C"}));
        EXPECT_EQ(gridColumn(*g, 1), (QStringList{"", "", "", ""}));
    }
}

// The grids start with old1 = value1 and old2 = value2. Whatever OK does to the names, a value
// stays beside its own name and never beside another one.
TEST_F(HeaderDataDialog, OkKeepsEveryValueBesideItsOwnName) {
    struct Case {
        const char* file;
        QStringList values;
    };
    // The first expected value is the heading row's. A name takes the old value only on an exact
    // match, so "old1 " gets none, and a repeated old1 gets value1 only in its first row.
    const Case cases[] = {
        {"old2\r\nold1\r\n", {"", "value2", "value1"}},
        {"old2\r\n", {"", "value2"}},
        {"new\r\nold1\r\nold2\r\n", {"", "", "value1", "value2"}},
        {"old1 \r\n", {"", "value1"}},
        {"old1\r\nold1\r\n", {"", "value1", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The previous case's OK rewrote the grids, so each case rebuilds the starting rows.
        for (platform::FlexGrid* g : {headerGrid.get(), designGrid.get()}) {
            g->setRows(3);
            g->setTextMatrix(1, 0, " old1");
            g->setTextMatrix(1, 1, "value1");
            g->setTextMatrix(2, 0, " old2");
            g->setTextMatrix(2, 1, "value2");
        }
        writeBytes(cfg(), c.file);
        resultfiles::blnKopfdatenVomHauptfenster = false;
        ASSERT_TRUE(dialog()->cmdOK_Click());
        flushDeletes();
        for (platform::FlexGrid* g : {headerGrid.get(), designGrid.get()})
            EXPECT_EQ(gridColumn(*g, 1), c.values);
    }
}

TEST_F(HeaderDataDialog, AMissingOrEmptyFileIsReportedOnLoading) {
    // On the first pass no file has been written, so it is missing. The second pass writes an
    // empty file. Both passes give the same critical "not found" box and an empty list.
    for (bool empty : {false, true}) {
        if (empty) writeBytes(cfg(), "");
        platform::MessageBoxes::clearRecords();
        auto* d = dialog();
        EXPECT_EQ(d->lstVariables->count(), 0);
        const auto boxes = platform::MessageBoxes::records();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
        EXPECT_EQ(boxes[0].text, "File <" + cfg() + "> not found.");
        d->close();
        flushDeletes();
    }
}

TEST_F(HeaderDataDialog, AddRemoveAndClearEditTheList) {
    writeBytes(cfg(), "A\r\n");
    auto* d = dialog();
    // Typed text is trimmed before it is added. Text of only spaces adds nothing, and a duplicate
    // name is accepted.
    struct Step {
        const char* typed;  // nullptr: remove the selected row (row -1: none selected)
        int row;
        QStringList after;
    } const steps[] = {
        {"  Part no  ", 0, {"A", "Part no"}},
        {"   ", 0, {"A", "Part no"}},
        {"A", 0, {"A", "Part no", "A"}},
        {nullptr, -1, {"A", "Part no", "A"}},
        {nullptr, 1, {"A", "A"}},
    };
    for (const Step& s : steps) {
        if (s.typed) {
            d->txtNewVariable->setText(s.typed);
            d->cmdAddInList->click();
            // The text box is emptied after a name is added, and left as typed when nothing was
            // added.
            EXPECT_EQ(d->txtNewVariable->text(),
                      QString(s.typed).trimmed().isEmpty() ? s.typed : "");
        } else {
            d->lstVariables->setCurrentRow(s.row);
            d->cmdRemoveFromList->click();
        }
        EXPECT_EQ(d->names(), s.after) << (s.typed ? s.typed : "remove");
    }
    d->cmdClearList->click();
    EXPECT_EQ(d->lstVariables->count(), 0);
    // With no row selected, removing does nothing and shows no message.
    d->cmdRemoveFromList->click();  // nothing left: nothing happens
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

// A name pasted with line breaks becomes one line at once: the list, the grids and the file
// then hold the same name, not one in the grids and another in HeaderData.cfg.
TEST_F(HeaderDataDialog, ANamePastedWithLineBreaksIsOneLineEverywhere) {
    struct Case {
        const char* typed;
        const char* name;
    };
    // Each line break becomes one space, with a CR LF pair counting as one break, and the result
    // is trimmed. Text made only of breaks adds no name.
    const Case cases[] = {
        {"Part\nno", "Part no"},
        {"  Order\r\nnumber\r\n", "Order number"},
        {"\rShift\r", "Shift"},
        {"\r\n\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        writeBytes(cfg(), "A\r\n");
        auto* d = dialog();
        d->txtNewVariable->setText(QString::fromUtf8(c.typed));
        d->cmdAddInList->click();
        const QStringList names = c.name ? QStringList{"A", c.name} : QStringList{"A"};
        EXPECT_EQ(d->names(), names);
        ASSERT_TRUE(d->cmdOK_Click());
        flushDeletes();
        // The file is read back to show that it holds the same single-line names as the list.
        EXPECT_EQ(resultfiles::ReadHeaderDataNames(cfg()), names);
        QStringList shown;
        for (const QString& n : names) shown << " " + n;
        // mid(1) skips the heading row. Each name shows with its leading space.
        EXPECT_EQ(gridColumn(*headerGrid, 0).mid(1), shown);
    }
}

TEST_F(HeaderDataDialog, DraggingANameExchangesItWithEachRowPassed) {
    writeBytes(cfg(), "a\r\nb\r\nc\r\n");
    // Showing the dialog gives the list real geometry, so visualItemRect and hit testing match
    // rows.
    frm_Kopfdaten::showModeless();
    auto* d = dialog();
    QWidget* viewport = d->lstVariables->viewport();
    mouse(viewport, QEvent::MouseButtonPress, rowCentre(d->lstVariables, 2), Qt::LeftButton);
    // A press stores the pressed row as the drag index.
    EXPECT_EQ(d->intDragIndex, 2);
    mouse(viewport, QEvent::MouseMove, rowCentre(d->lstVariables, 1), Qt::LeftButton);
    // Each move over another row swaps the dragged name with that row. Moving c from row 2 to row
    // 1 gives a, c, b, and moving on to row 0 gives c, a, b.
    EXPECT_EQ(d->names(), (QStringList{"a", "c", "b"}));
    mouse(viewport, QEvent::MouseMove, rowCentre(d->lstVariables, 0), Qt::LeftButton);
    EXPECT_EQ(d->names(), (QStringList{"c", "a", "b"}));
    mouse(viewport, QEvent::MouseButtonRelease, rowCentre(d->lstVariables, 0), Qt::NoButton);
    // Releasing the button ends the drag and resets the index to -1.
    EXPECT_EQ(d->intDragIndex, -1);
    // Moving without a button drags nothing.
    mouse(viewport, QEvent::MouseMove, rowCentre(d->lstVariables, 2), Qt::NoButton);
    EXPECT_EQ(d->names(), (QStringList{"c", "a", "b"}));
}

TEST_F(HeaderDataDialog, TheWheelScrollsOneRowPerTurn) {
    QByteArray many;
    for (int i = 0; i < 60; ++i) many += "Name " + QByteArray::number(i) + "\r\n";
    writeBytes(cfg(), many);
    frm_Kopfdaten::showModeless();
    auto* d = dialog();
    // With 60 names in a list 120 pixels high, the list must scroll.
    d->lstVariables->setFixedHeight(120);
    // The pending layout is applied first, so the scroll bar's maximum is up to date.
    QApplication::processEvents();
    QScrollBar* bar = d->lstVariables->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2);
    auto turn = [&](int delta) {
        const QPointF pos(10, 10);
        QWheelEvent e(pos, d->lstVariables->viewport()->mapToGlobal(pos), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(d->lstVariables->viewport(), &e);
    };
    turn(-120);  // towards the user: one row on
    turn(-120);
    // Two notches of -120 move the bar by exactly two rows, not by the platform's usual several
    // lines per notch.
    EXPECT_EQ(bar->value(), 2);
    turn(120);
    turn(120);
    turn(120);  // already at the top: stays there
    EXPECT_EQ(bar->value(), 0);
}

// With an empty list, OK still writes the file, now empty. The grid keeps only its heading row and
// the count becomes 0.
TEST_F(HeaderDataDialog, OkWithAnEmptyListLeavesOnlyTheHeadingRow) {
    writeBytes(cfg(), "A\r\n");
    auto* d = dialog();
    d->cmdClearList->click();
    d->cmdOK->click();
    EXPECT_TRUE(QFile::exists(cfg()));
    EXPECT_EQ(readBytes(cfg()), "");
    EXPECT_EQ(headerGrid->Rows(), 1);
    EXPECT_EQ(stored("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "0");
    flushDeletes();
    platform::MessageBoxes::clearRecords();
    dialog();
    // Opening the dialog again treats the empty file like a missing one.
    EXPECT_EQ(boxTexts(), QStringList{"File <" + cfg() + "> not found."});
}

TEST_F(HeaderDataDialog, ExportAndImportGoThroughTheFileWithAMessage) {
    writeBytes(cfg(), "A\r\nB\r\n");
    auto* d = dialog();
    d->cmdClearList->click();
    // Export writes the current list even when it is empty, and reports success with an
    // information box.
    d->cmdExport->click();
    EXPECT_EQ(readBytes(cfg()), "");
    EXPECT_EQ(boxTexts(), QStringList{"File successfully exported."});
    EXPECT_EQ(platform::MessageBoxes::records().at(0).icon, platform::MsgIcon::Information);

    // An empty file is not imported: the list keeps its names.
    platform::MessageBoxes::clearRecords();
    d->txtNewVariable->setText("X");
    d->cmdAddInList->click();
    // Importing an empty file is refused with the "not found" box and the list stays unchanged.
    d->cmdImport->click();
    EXPECT_EQ(d->names(), QStringList{"X"});
    EXPECT_EQ(boxTexts(), QStringList{"File <" + cfg() + "> not found."});

    platform::MessageBoxes::clearRecords();
    writeBytes(cfg(), "P\r\nQ\r\n");
    // A non-empty import replaces the whole list.
    d->cmdImport->click();
    EXPECT_EQ(d->names(), (QStringList{"P", "Q"}));
    EXPECT_EQ(boxTexts(), QStringList{"File successfully imported."});
    // Export and import change neither the grids nor the stored count.
    EXPECT_EQ(headerGrid->Rows(), 3);
    EXPECT_EQ(stored("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "2");
}

TEST_F(HeaderDataDialog, AFileThatCannotBeWrittenKeepsTheDialogOpenAndChangesNothing) {
    writeBytes(cfg(), "A\r\n");
    auto* d = dialog();
    d->txtNewVariable->setText("B");
    d->cmdAddInList->click();
    // A folder in the file's place makes every write fail.
    ASSERT_TRUE(QFile::remove(cfg()));
    ASSERT_TRUE(QDir().mkpath(cfg()));

    // The failed write returns false and leaves the dialog loaded. Export then fails the same way,
    // which gives two critical boxes.
    EXPECT_FALSE(d->cmdOK_Click());
    EXPECT_TRUE(frm_Kopfdaten::isLoaded());
    d->cmdExport->click();
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 2);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.icon, platform::MsgIcon::Critical);
        EXPECT_TRUE(box.text.startsWith("File <" + cfg() + "> could not be written."))
            << box.text.toStdString();
    }
    // After the failed writes, the grid, the count and the list all keep their earlier content.
    EXPECT_EQ(gridColumn(*headerGrid, 0), (QStringList{"Name", " old1", " old2"}));
    EXPECT_EQ(stored("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "2");
    EXPECT_EQ(d->names(), (QStringList{"A", "B"}));
}

// The store counts at most 32,767 header-data lines. OK with more names (a generated file
// imported) is refused before anything changes: stored, the count would fail every later
// reading of the settings (the next start ends at once), and kept in memory it made every
// later write of the settings fail. At the limit, OK goes through.
TEST_F(HeaderDataDialog, OkWithMoreNamesThanTheStoreCountsIsRefusedAndChangesNothing) {
    // 32768 names is one over the limit and must be refused. 32767 is exactly at the limit and
    // must be accepted.
    for (const int count : {32768, 32767}) {
        SCOPED_TRACE(count);
        QByteArray file;
        for (int i = 0; i < count; ++i) file += "N" + QByteArray::number(i) + "\r\n";
        writeBytes(cfg(), "A\r\n");
        platform::MessageBoxes::clearRecords();
        auto* d = dialog();
        // The large file only fills the list through import. Resetting the file to "A\r\n" before
        // OK lets a refused OK be seen to leave the file untouched.
        writeBytes(cfg(), file);
        d->cmdImport->click();
        ASSERT_EQ(d->names().size(), count);
        writeBytes(cfg(), "A\r\n");
        platform::MessageBoxes::clearRecords();
        const bool accepted = count <= 32767;
        EXPECT_EQ(d->cmdOK_Click(), accepted);
        EXPECT_EQ(frm_Kopfdaten::isLoaded(), !accepted);
        if (!accepted) {
            ASSERT_EQ(boxTexts().size(), 1);
            EXPECT_TRUE(boxTexts()[0].contains("32767") || boxTexts()[0].contains("32,767"))
                << boxTexts()[0].toStdString();
            EXPECT_EQ(readBytes(cfg()), "A\r\n");
            EXPECT_EQ(gridColumn(*headerGrid, 0), (QStringList{"Name", " old1", " old2"}));
            EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
            EXPECT_EQ(stored("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "2");
            // Cancel unloads the refused dialog, so the next pass gets a fresh one.
            d->cmdCancel_Click();
            flushDeletes();
        } else {
            EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
            EXPECT_EQ(stored("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "32767");
            // Reading the settings again shows that a stored count of 32767 still loads.
            core::RegLesen();
            EXPECT_TRUE(core::blnSettingsLoaded);
        }
    }
}

TEST_F(HeaderDataDialog, ClosingShowsTheMainWindowOnlyWhenItOpenedTheDialog) {
    writeBytes(cfg(), "A\r\n");
    for (bool fromMain : {true, false}) {
        resultfiles::blnKopfdatenVomHauptfenster = fromMain;
        main->hide();
        auto* d = dialog();
        d->cmdCancel->click();
        EXPECT_FALSE(frm_Kopfdaten::isLoaded());
        // The main window is shown again only when it was the one that opened the dialog.
        EXPECT_EQ(main->isVisible(), fromMain);
        flushDeletes();
    }
    // Cancel writes nothing.
    EXPECT_EQ(readBytes(cfg()), "A\r\n");
    EXPECT_EQ(gridColumn(*headerGrid, 0), (QStringList{"Name", " old1", " old2"}));
}

TEST_F(HeaderDataDialog, TextsComeFromTheLanguageFileWhenOneIsLoaded) {
    writeBytes(cfg(), "A\r\n");
    auto* d = dialog();
    // With no language file loaded, the built-in texts appear.
    EXPECT_EQ(d->cmdCancel->text(), "Abbrechen");
    EXPECT_EQ(d->cmdClearList->toolTip(), "Alle Variablen l\u00f6schen");
    d->close();
    flushDeletes();

    loadLanguage("English");
    d = dialog();
    const QStringList& s = core::LanguageStrings.frm_HeaderDataSetup;
    // Once a language is loaded, the texts come from frm_HeaderDataSetup by index. The title is
    // entry 2 followed by the application title.
    EXPECT_EQ(d->windowTitle(), s.at(2) + " " + core::AppTitle());
    EXPECT_EQ(d->cmdImport->text(), s.at(6));
    EXPECT_EQ(d->cmdAddInList->toolTip(), s.at(7));
    EXPECT_EQ(d->lstVariables->toolTip(), s.at(10));
    EXPECT_EQ(d->cmdImport->toolTip(), s.at(15));
}

}  // namespace
