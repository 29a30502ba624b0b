// The scrap-limit editor: loading from the file as stored or from the part program, in-cell
// editing, writing the grid, and failures that leave the editor usable.

#include <QLineEdit>
#include <QPushButton>

#include "ScrapLimitTestSupport.h"
#include "platform/FlexGrid.h"
#include "platform/Twips.h"
#include "scraplimits/GridCellEditor.h"

namespace scraptest {
namespace {

using Editor = scraplimits::frm_Schrottgrenzen;

class ScrapEditor : public ScrapFixture {
  protected:
    Editor* open(std::function<void()> onClosed = {}) {
        Editor::showModeless(std::move(onClosed));
        Editor* e = Editor::instance();
        grid = e->FlexGridSchrottgrenzen;
        return e;
    }
    QStringList row(int r) const {
        QStringList cells;
        for (int c = 0; c < 8; ++c) cells << grid->TextMatrix(r, c);
        return cells;
    }
    platform::FlexGrid* grid = nullptr;
};

TEST_F(ScrapEditor, WithoutFileItReadsTheProgramAndShowsTheToleranceLimits) {
    attach();
    open();
    // D3 has no tolerance.
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(acquisition::AnzahlDerMerkmale(), 3);
    const acquisition::Merkmal& d1 = acquisition::Merkmale[1];
    EXPECT_EQ(row(1), QStringList({"D1", d1.Achse, "10", "0.1", "-0.1", "10.05", "10.1", "9.9"}));
    EXPECT_EQ(row(2)[0], QStringLiteral("D2"));
    EXPECT_EQ(grid->ColWidth(5), 0);
    EXPECT_FALSE(QFile::exists(xmlPath()));
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 1);
}

TEST_F(ScrapEditor, ShowsTheFileAsStoredWithoutMerging) {
    attach();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.05);
    writeText(xmlPath(), fileOf({{"OLD", "Z", "1", "0.5", "-0.5", "1", "3", "-1"}}));
    open();
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(row(1), QStringList({"OLD", "Z", "1", "0.5", "-0.5", "1", "3", "-1"}));
    EXPECT_FALSE(scraplimits::blnOhneAbgleich);
}

TEST_F(ScrapEditor, TypedTextGoesIntoTheFileAsTypedAndTheCheckThenReportsIt) {
    attach();
    Editor* e = open();
    e->show();
    grid->setCurrentCell(1, 6);
    ASSERT_TRUE(e->Text1->isVisible());
    e->Text1->setText(QStringLiteral("10.4"));
    e->cellEditor()->keyDown(Qt::Key_Return);  // down in the same column
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), 6);
    e->Text1->setText(QStringLiteral("viel"));
    ASSERT_TRUE(e->cmd_SchrottGraenzenSchreiben_Click());
    const QByteArray file = readBytes(xmlPath());
    EXPECT_TRUE(file.contains(record(
        {"D1", acquisition::Merkmale[1].Achse, "10", "0.1", "-0.1", "10.05", "10.4", "9.9"})));
    EXPECT_TRUE(file.contains("<ObereSchrottgrenze>viel</ObereSchrottgrenze>"));

    scraplimits::setExceedDialogOpener([] {});
    scraplimits::SchrottgrenzenPrueffen();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("Error 13 (")));
}

TEST_F(ScrapEditor, KeysMoveThroughTheDataCellsAndTheHiddenColumnStillEdits) {
    attach();
    Editor* e = open();
    e->show();
    scraplimits::GridCellEditor* editor = e->cellEditor();
    grid->setCurrentCell(1, 7);
    editor->keyDown(Qt::Key_Right);
    EXPECT_EQ(editor->editRow(), 2);
    EXPECT_EQ(editor->editColumn(), 1);
    EXPECT_FALSE(e->Text1->isVisible());
    grid->setCurrentCell(1, 4);
    editor->keyDown(Qt::Key_Right);
    EXPECT_EQ(editor->editColumn(), 5);
    EXPECT_TRUE(e->Text1->isVisible());
    EXPECT_EQ(e->Text1->width(), 0);
    e->Text1->setText(QStringLiteral("10.07"));
    EXPECT_EQ(grid->TextMatrix(1, 5), QStringLiteral("10.07"));
}

TEST_F(ScrapEditor, LoadButtonsReplaceTheGrid) {
    attach();
    Editor* e = open();
    ASSERT_EQ(grid->Rows(), 3);
    writeText(xmlPath(), fileOf({{"F1", "X", "1", "1", "-1", "1", "2", "0"}}));
    e->cmd_SchrottGraenzenLaden_Click();
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(row(1)[0], QStringLiteral("F1"));
    e->cmd_SchrottGraenzenAusPPLaden_Click();
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_TRUE(e->isVisible());
}

TEST_F(ScrapEditor, OnlyTheHeadingLeftWritesAnEmptyRoot) {
    attach();
    Editor* e = open();
    grid->setRows(1);
    ASSERT_TRUE(e->cmd_SchrottGraenzenSchreiben_Click());
    EXPECT_EQ(readBytes(xmlPath()),
              QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Messwertgrenzen/>"));
}

TEST_F(ScrapEditor, BrokenFileIsReportedAndTheEditorStaysUsable) {
    attach();
    const QByteArray broken = "<Messwertgrenzen><myData><Sollwert>1";
    writeText(xmlPath(), broken);
    Editor* e = open();
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].contains(QStringLiteral("cannot be read")));
    EXPECT_EQ(grid->Rows(), 1);
    // The empty grid is not the operator's limits: it must not replace the file.
    EXPECT_FALSE(e->cmd_SchrottGraenzenSchreiben->isEnabled());
    EXPECT_FALSE(e->cmd_SchrottGraenzenSchreiben_Click());
    EXPECT_EQ(readBytes(xmlPath()), broken);
    e->cmd_SchrottGraenzenAusPPLaden_Click();
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_TRUE(e->cmd_SchrottGraenzenSchreiben->isEnabled());

    // A later load that fails switches the write off again.
    writeText(xmlPath(), broken);
    e->cmd_SchrottGraenzenLaden_Click();
    EXPECT_EQ(grid->Rows(), 1);
    EXPECT_FALSE(e->cmd_SchrottGraenzenSchreiben->isEnabled());
    EXPECT_FALSE(e->cmd_SchrottGraenzenSchreiben_Click());
    EXPECT_EQ(readBytes(xmlPath()), broken);
}

// A limit typed as text goes into the file as typed, and the check reports it from then on.
// The editor reports it too but shows the file's texts as they stand, so the operator mends
// that one cell instead of loading the tolerance limits over all stored ones.
TEST_F(ScrapEditor, FileWithATextThatIsNoNumberIsShownForMending) {
    attach();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 10.05);
    addCharacteristic("D2", "Y", 5, 0.2, -0.1, 5.1);
    const struct {
        const char* what;
        const char* upper;
        const char* message;
    } cases[] = {{"no number", "viel", "Error 13 ("}, {"too large", "1E+400", "Error 6 ("}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MessageBoxes::clearRecords();
        writeText(xmlPath(), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10.05", c.upper, "9.9"},
                                     {"D2", "Y", "5,0", "0.2", "-0.1", "5.3", "5.2", "4.9"}}));
        Editor* e = open();
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].startsWith(QString::fromLatin1(c.message)))
            << boxTexts()[0].toStdString();
        ASSERT_EQ(grid->Rows(), 3);
        EXPECT_EQ(row(1), QStringList({"D1", "X", "10", "0.1", "-0.1", "10.05", c.upper, "9.9"}));
        EXPECT_EQ(row(2), QStringList({"D2", "Y", "5,0", "0.2", "-0.1", "5.3", "5.2", "4.9"}));
        ASSERT_TRUE(e->cmd_SchrottGraenzenSchreiben->isEnabled());
        grid->setTextMatrix(1, 6, QStringLiteral("10.2"));
        ASSERT_TRUE(e->cmd_SchrottGraenzenSchreiben_Click());
        e->close();
        scraplimits::setExceedDialogOpener([] {});
        platform::MessageBoxes::clearRecords();
        scraplimits::SchrottgrenzenPrueffen();
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 2);
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[0].ObereSchrottgrenze, 10.2);
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[1].Sollwert, 5.0);
    }
}

// A record that lost a limit element holds no limit on that side, and the check takes the
// tolerance limit there. Opening the file in the editor and writing it must not turn that
// into a limit of 0, which lets every undersized part pass: the editor shows the tolerance
// limit, of the characteristic when it is read, else of the record's own nominal value.
TEST_F(ScrapEditor, AMissingLimitIsShownAndWrittenAsTheToleranceLimitNotZero) {
    attach();
    addCharacteristic("LOW", "X", 10, 0.1, -0.1, 10);
    addCharacteristic("UP", "X", 5, 0.2, -0.1, 5);
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Messwertgrenzen>";
    const QByteArray file =
        head +
        "<myData><Merkmalsname>LOW</Merkmalsname><Richtung>X</Richtung><Sollwert>10</Sollwert>"
        "<ObereToleranz>0.1</ObereToleranz><UntereToleranz>-0.1</UntereToleranz>"
        "<ObereSchrottgrenze>10.3</ObereSchrottgrenze></myData>"
        "<myData><Merkmalsname>UP</Merkmalsname><Richtung>X</Richtung>"
        "<UntereSchrottgrenze>4.5</UntereSchrottgrenze></myData>"
        "<myData><Merkmalsname>OWN</Merkmalsname><Richtung>Z</Richtung><Sollwert>2</Sollwert>"
        "<ObereToleranz>0.5</ObereToleranz><UntereToleranz>-0.25</UntereToleranz></myData>"
        "</Messwertgrenzen>";
    writeText(xmlPath(), file);
    scraplimits::setExceedDialogOpener([] {});
    scraplimits::SchrottgrenzenPrueffen();
    ASSERT_TRUE(boxTexts().isEmpty());
    const std::vector<scraplimits::SchrottgrenzenEintrag> checked =
        scraplimits::SchrottgrenzenListe;
    ASSERT_EQ(checked.size(), 2u);

    // Shown so, also when the file is shown for mending a text that is no number.
    const QByteArray toMend =
        "<myData><Merkmalsname>BAD</Merkmalsname><Richtung>X</Richtung>"
        "<Sollwert>viel</Sollwert></myData></Messwertgrenzen>";
    for (const QByteArray& content :
         {QByteArray(file).replace("</Messwertgrenzen>", toMend), file}) {
        writeText(xmlPath(), content);
        Editor* e = open();
        ASSERT_EQ(grid->Rows(), content == file ? 4 : 5);
        const QStringList expected[] = {{"10.3", "9.9"}, {"5.2", "4.5"}, {"2.5", "1.75"}};
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(QStringList({row(r)[6], row(r)[7]}), expected[r - 1])
                << row(r)[0].toStdString();
        if (content == file) {
            ASSERT_TRUE(e->cmd_SchrottGraenzenSchreiben_Click());
        }
        delete e;
    }
    platform::MessageBoxes::clearRecords();

    // The check decides as it did before the file was opened and written.
    scraplimits::SchrottgrenzenPrueffen();
    ASSERT_TRUE(boxTexts().isEmpty());
    ASSERT_EQ(scraplimits::SchrottgrenzenListe.size(), checked.size());
    for (size_t i = 0; i < checked.size(); ++i) {
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[i].ObereSchrottgrenze,
                         checked[i].ObereSchrottgrenze);
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[i].UntereSchrottgrenze,
                         checked[i].UntereSchrottgrenze);
    }
}

TEST_F(ScrapEditor, WithoutTheHostNothingLoadsAndNothingIsWritten) {
    Editor* e = open();
    EXPECT_EQ(grid->Rows(), 1);
    EXPECT_FALSE(e->cmd_SchrottGraenzenSchreiben->isEnabled());
    EXPECT_FALSE(e->cmd_SchrottGraenzenSchreiben_Click());
}

TEST_F(ScrapEditor, GridFitsUpToFortyRows) {
    attach();
    for (int rows : {39, 40}) {
        SCOPED_TRACE(rows);
        QList<QStringList> records;
        for (int i = 0; i < rows; ++i)
            records << QStringList{
                QStringLiteral("M%1").arg(i), "X", "1", "1", "-1", "1", "2", "0"};
        writeText(xmlPath(), fileOf(records));
        Editor* e = open();
        const int close = e->cmd_SchrottGraenzenSchliessen->y();
        if (rows == 39)
            EXPECT_GT(close, platform::twipsToPixels(1200 + 39 * 200));
        else
            EXPECT_EQ(close, platform::twipsToPixels(7300));
        delete e;
    }
}

TEST_F(ScrapEditor, ClosingRunsTheMainWindowsRoutineOnce) {
    attach();
    int closed = 0;
    Editor* e = open([&closed] { ++closed; });
    e->cmd_SchrottGraenzenSchliessen_Click();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Editor::isLoaded());
}

}  // namespace
}  // namespace scraptest
