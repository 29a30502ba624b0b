// The dialog of exceeded scrap limits and the shifting of the marked rows' limits.

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "ScrapLimitTestSupport.h"
#include "platform/FlexGrid.h"
#include "platform/Twips.h"
#include "scraplimits/GridCellEditor.h"

namespace scraptest {
namespace {

using Dialog = scraplimits::frm_AnzeigeSchrottgrenzenUeberschritten;

class ExceedDialog : public ScrapFixture {
  protected:
    // Entry 1 (band 9.5 .. 10.5) exceeded by a measured 11, entry 2 (4.5 .. 5.5) by 4.
    void SetUp() override {
        ScrapFixture::SetUp();
        attach();
        addCharacteristic("D1", "X", 10, 0.1, -0.1, 11);
        addCharacteristic("D2", "Y", 5, 0.1, -0.1, 4);
        scraplimits::SchrottgrenzenListe = {{"D1", "X", 10, 0.1, -0.1, 10.05, 10.5, 9.5},
                                            {"D2", "Y", 5, 0.1, -0.1, 5.0, 5.5, 4.5}};
        scraplimits::Ueberschreitungen = {{1, 1, 1.0}, {2, 2, -1.0}};
    }
    Dialog* open() {
        Dialog* d = Dialog::openNew();
        grid = d->FlexGridSchrottgrenzen;
        return d;
    }
    QString cell(int row, int col) const { return grid->TextMatrix(row, col); }
    QStringList limits(int row) const { return {cell(row, 6), cell(row, 7)}; }

    platform::FlexGrid* grid = nullptr;
};

TEST_F(ExceedDialog, ShowsOneRowPerExceedanceWithTheMeasuredValueOfTheCharacteristic) {
    QStringList section{QString(), "[Language Strings For Checking scrap limit]"};
    for (int line = 2; line <= 53; ++line) section << QStringLiteral("L%1").arg(line);
    core::LanguageStrings.CheckingScrapLimit = section;
    Dialog* d = open();
    EXPECT_EQ(events, QStringList({"hide"}));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("L16"));
    EXPECT_EQ(d->cmd_SchrottGraenzenSchreiben->text(), QStringLiteral("L34"));
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(cell(0, 0), QStringLiteral("L36"));
    EXPECT_EQ(cell(0, 7), QStringLiteral("L43"));
    EXPECT_EQ(cell(0, 8), QString());
    QStringList row1;
    for (int c = 0; c <= 8; ++c) row1 << cell(1, c);
    EXPECT_EQ(row1, QStringList({"D1", "X", "10", "0.1", "-0.1", "11", "10.5", "9.5", ""}));
    EXPECT_FALSE(d->Text1->isVisible());
    EXPECT_FALSE(d->tbx_Wert->isEnabled());
    EXPECT_TRUE(d->cbx_ObereUndUntereGrenze->isChecked());
    EXPECT_TRUE(d->rbt_Vergroessen->isChecked());
}

TEST_F(ExceedDialog, GridFitsUpToFortyRowsThenScrolls) {
    const struct {
        int exceedances;
        bool fitted;
    } cases[] = {{39, true}, {40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exceedances);
        scraplimits::Ueberschreitungen.assign(static_cast<size_t>(c.exceedances), {1, 1, 1.0});
        Dialog* d = open();
        const int designed = platform::twipsToPixels(5955);
        if (c.fitted)
            EXPECT_GT(grid->height(), designed);
        else
            EXPECT_EQ(grid->height(), designed);
        delete d;
    }
}

TEST_F(ExceedDialog, ClickInTheMarkColumnTogglesTheMark) {
    Dialog* d = open();
    grid->setCurrentCell(1, 8);
    d->FlexGridSchrottgrenzen_Click();
    EXPECT_EQ(cell(1, 8), QStringLiteral("P"));
    d->FlexGridSchrottgrenzen_Click();
    EXPECT_EQ(cell(1, 8), QString());
    grid->setTextMatrix(1, 8, QStringLiteral("x"));
    d->FlexGridSchrottgrenzen_Click();
    EXPECT_EQ(cell(1, 8), QString());
    grid->setCurrentCell(1, 6);
    d->FlexGridSchrottgrenzen_Click();
    EXPECT_EQ(cell(1, 8), QString());
    d->cmd_Markieren_Click();
    EXPECT_EQ((QStringList{cell(1, 8), cell(2, 8)}), QStringList({"P", "P"}));
    d->cmd_Demarkieren_Click();
    EXPECT_EQ((QStringList{cell(1, 8), cell(2, 8)}), QStringList({"", ""}));
}

TEST_F(ExceedDialog, ShiftsTheMarkedRowsFromTheStoredLimitsEveryTime) {
    enum Kind { Percent, Increment };
    enum Side { Both, Upper, Lower };
    struct Case {
        const char* what;
        Kind kind;
        bool widen;
        Side side;
        const char* value;
        QStringList row1;
    };
    const Case cases[] = {
        {"widen 10 %", Percent, true, Both, "10", {"10.6", "9.4"}},
        {"narrow 10 %", Percent, false, Both, "10", {"10.4", "9.6"}},
        {"20 % after 10 % is 20 %", Percent, true, Both, "20", {"10.7", "9.3"}},
        {"upper by 10 % of the whole band", Percent, true, Upper, "10", {"10.6", "9.5"}},
        {"lower by an increment", Increment, true, Lower, "0.2", {"10.5", "9.3"}},
        {"upper increment", Increment, true, Upper, "0.2", {"10.7", "9.5"}},
        {"narrow past the middle", Increment, false, Both, "0.75", {"9.75", "10.25"}},
        {"value 0", Percent, true, Both, "0", {"10.5", "9.5"}},
        {"negative becomes 0", Percent, true, Both, "-5", {"10.5", "9.5"}},
    };
    Dialog* d = open();
    grid->setTextMatrix(1, 8, QStringLiteral("P"));  // row 2 stays unmarked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (c.kind == Percent ? d->rbt_Proc : d->rbt_Inkr)->setChecked(true);
        (c.widen ? d->rbt_Vergroessen : d->rbt_Verkleinern)->setChecked(true);
        QCheckBox* box = c.side == Both    ? d->cbx_ObereUndUntereGrenze
                         : c.side == Upper ? d->cbx_ObereGrenze
                                           : d->cbx_UntereGrenze;
        box->setChecked(true);
        d->tbx_Wert->setText(QString::fromLatin1(c.value));
        EXPECT_EQ(limits(1), c.row1);
        EXPECT_EQ(limits(2), QStringList({"5.5", "4.5"}));
    }
    EXPECT_EQ(d->tbx_Wert->text(), QStringLiteral("0"));
    EXPECT_TRUE(d->tbx_Wert->isEnabled());
}

TEST_F(ExceedDialog, ToTheMeasuredValueMovesOnlyTheExceededLimitOfMarkedRows) {
    scraplimits::SchrottgrenzenListe.push_back({"D3", "Z", 1, 1, -1, 1, 2, 0});
    addCharacteristic("D3", "Z", 1, 1, -1, 1.5);  // between the limits
    scraplimits::Ueberschreitungen.push_back({3, 3, 0.5});
    Dialog* d = open();
    d->cmd_Markieren_Click();
    d->rbt_AnMesswert->setChecked(true);
    EXPECT_EQ(limits(1), QStringList({"11", "9.5"}));
    EXPECT_EQ(limits(2), QStringList({"5.5", "4"}));
    EXPECT_EQ(limits(3), QStringList({"2", "0"}));
    EXPECT_FALSE(d->tbx_Wert->isEnabled());
    // A change of direction restores without shifting; reset clears the kind.
    d->rbt_Verkleinern->setChecked(true);
    EXPECT_EQ(limits(1), QStringList({"10.5", "9.5"}));
    d->rbt_Inkr->setChecked(true);
    d->tbx_Wert->setText(QStringLiteral("1"));
    EXPECT_EQ(limits(1), QStringList({"9.5", "10.5"}));
    d->cmd_AenderungenZueueck_Click();
    EXPECT_FALSE(d->rbt_Inkr->isChecked() || d->rbt_Proc->isChecked() ||
                 d->rbt_AnMesswert->isChecked());
    EXPECT_EQ(d->tbx_Wert->text(), QStringLiteral("0"));
    EXPECT_EQ(limits(1), QStringList({"10.5", "9.5"}));
}

TEST_F(ExceedDialog, SideBoxesActAsOneChoice) {
    Dialog* d = open();
    d->rbt_Proc->setChecked(true);
    d->cbx_ObereUndUntereGrenze->setChecked(false);  // clearing the ticked "both"
    EXPECT_TRUE(d->cbx_ObereGrenze->isChecked());
    EXPECT_FALSE(d->cbx_ObereUndUntereGrenze->isChecked());
    d->cbx_UntereGrenze->setChecked(true);
    EXPECT_FALSE(d->cbx_ObereGrenze->isChecked());
    d->cbx_UntereGrenze->setChecked(false);
    EXPECT_TRUE(d->cbx_ObereUndUntereGrenze->isChecked());
    EXPECT_FALSE(d->cbx_UntereGrenze->isChecked() || d->cbx_ObereGrenze->isChecked());
}

TEST_F(ExceedDialog, EditorFollowsTheKeysAndWritesIntoItsCell) {
    Dialog* d = open();
    d->show();
    scraplimits::GridCellEditor* editor = d->cellEditor();
    grid->setCurrentCell(1, 6);
    EXPECT_TRUE(d->Text1->isVisible());
    EXPECT_EQ(d->Text1->text(), QStringLiteral("10.5"));
    d->Text1->setText(QStringLiteral("12"));
    EXPECT_EQ(cell(1, 6), QStringLiteral("12"));
    const struct {
        int key;
        int fromRow, fromCol, toRow, toCol;
    } moves[] = {
        {Qt::Key_Right, 1, 7, 1, 8},  {Qt::Key_Right, 1, 8, 2, 1}, {Qt::Key_Right, 2, 8, 2, 8},
        {Qt::Key_Left, 2, 1, 1, 8},   {Qt::Key_Left, 1, 1, 1, 1},  {Qt::Key_Up, 1, 6, 1, 6},
        {Qt::Key_Return, 1, 6, 2, 6}, {Qt::Key_Down, 2, 6, 2, 6},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.key << " from " << m.fromRow << "," << m.fromCol);
        grid->setCurrentCell(m.fromRow, m.fromCol);
        editor->keyDown(m.key);
        EXPECT_EQ(editor->editRow(), m.toRow);
        EXPECT_EQ(editor->editColumn(), m.toCol);
        EXPECT_EQ(d->Text1->isVisible(), m.toCol == 6 || m.toCol == 7);
    }
}

// The text box lies over its limit cell: a shift, a restore and a reset show in it what the
// cell now holds, so typing on starts from the limit that the write back would write.
TEST_F(ExceedDialog, TextBoxShowsTheLimitAShiftLeftInItsCell) {
    Dialog* d = open();
    d->show();
    grid->setTextMatrix(1, 8, QStringLiteral("P"));
    grid->setCurrentCell(1, 6);
    d->Text1->setText(QStringLiteral("12"));
    const struct {
        const char* what;
        std::function<void()> act;
        const char* shown;
    } steps[] = {
        {"percentage", [d] { d->rbt_Proc->setChecked(true); }, "10.5"},
        {"value", [d] { d->tbx_Wert->setText(QStringLiteral("10")); }, "10.6"},
        {"narrow", [d] { d->rbt_Verkleinern->setChecked(true); }, "10.4"},
        {"lower side only", [d] { d->cbx_UntereGrenze->setChecked(true); }, "10.5"},
        {"to the measured value", [d] { d->rbt_AnMesswert->setChecked(true); }, "11"},
        {"reset", [d] { d->cmd_AenderungenZueueck_Click(); }, "10.5"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(cell(1, 6), QString::fromLatin1(step.shown));
        EXPECT_EQ(d->Text1->text(), QString::fromLatin1(step.shown));
    }
    d->Text1->setText(d->Text1->text() + QStringLiteral("5"));
    EXPECT_EQ(cell(1, 6), QStringLiteral("10.55"));
}

TEST_F(ExceedDialog, WriteBackTakesEveryRowIntoListAndFileThenShowsTheMainWindow) {
    Dialog* d = open();
    grid->setTextMatrix(2, 6, QStringLiteral("6"));  // typed, unmarked, no shift
    ASSERT_TRUE(d->cmd_SchrottGraenzenSchreiben_Click());
    const auto& list = scraplimits::SchrottgrenzenListe;
    EXPECT_DOUBLE_EQ(list[1].ObereSchrottgrenze, 6);
    EXPECT_DOUBLE_EQ(list[1].Istwert, 5.0);  // never from the measured-value column
    EXPECT_TRUE(
        readBytes(xmlPath()).contains(record({"D2", "Y", "5", "0.1", "-0.1", "5", "6", "4.5"})));
    EXPECT_EQ(events, QStringList({"hide", "show"}));
    EXPECT_TRUE(Dialog::instances().isEmpty());
}

// The refusal names the cell by its column heading and row, in the dialog's language read
// from each shipped file in its own code page (the design's German without one); it said the
// same English words in every language.
TEST_F(ExceedDialog, WriteBackRefusesATextThatIsNoNumber) {
    const struct {
        const char* language;
        const char* begins;
    } cases[] = {
        {"", "Dieser Wert ist keine Zahl."},
        {"English", "This value is not a number."},
        {"German", "Dieser Wert ist keine Zahl."},
        {"French", "Cette valeur n'est pas un nombre. Les limites de rebut n'ont pas été"},
        {"Italian", "Questo valore non è un numero."},
        {"Portuguese", "Este valor não é um número."},
        {"Spanish", "Este valor no es un número."},
        {"Hungary", "Ez az érték nem szám. A selejthatárok"},
        {"Polish", "Ta wartość nie jest liczbą."},
        {"Czech", "Tato hodnota není číslo."},
    };
    const QByteArray old = fileOf({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        loadShippedLanguage(QString::fromUtf8(c.language));
        writeText(xmlPath(), old);
        platform::MessageBoxes::clearRecords();
        Dialog* d = open();
        grid->setTextMatrix(1, 7, QStringLiteral("abc"));
        EXPECT_FALSE(d->cmd_SchrottGraenzenSchreiben_Click());
        ASSERT_EQ(boxTexts().size(), 1);
        const QString text = boxTexts()[0];
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.begins))) << qPrintable(text);
        EXPECT_TRUE(text.endsWith(":\r\n\r\n" + cell(0, 7) + " (1): \"abc\"")) << qPrintable(text);
        EXPECT_EQ(readBytes(xmlPath()), old);
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[0].UntereSchrottgrenze, 9.5);
        EXPECT_EQ(Dialog::instances().size(), 1);
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A write back that fails (the file cannot be replaced, or the file on disk cannot be read any
// more) is reported; the file stays as it was, the list keeps its limits, and the dialog stays
// open with the shifted limits, so that a second try after the cause is mended writes them.
TEST_F(ExceedDialog, AFailedWriteBackKeepsFileListAndShiftedLimits) {
    const QByteArray stored = fileOf({{"D1", "X", "10", "0.1", "-0.1", "10.05", "10.5", "9.5"},
                                      {"D2", "Y", "5", "0.1", "-0.1", "5", "5.5", "4.5"}});
    const QString parts = QFileInfo(xmlPath()).absolutePath();
    const struct {
        const char* what;
        std::function<void()> spoil, mend;
        QByteArray left;  // what the file holds after the failed write
    } cases[] = {
        {"a folder in the file's place",
         [&] {
             QFile::remove(xmlPath());
             QDir().mkpath(xmlPath());
         },
         [&] { QDir(xmlPath()).removeRecursively(); }, QByteArray()},
        {"the file no longer reads", [&] { writeText(xmlPath(), "<Messwertgrenzen><myData>"); },
         [&] { writeText(xmlPath(), stored); }, "<Messwertgrenzen><myData>"},
        {"the folder is gone", [&] { QDir(parts).removeRecursively(); },
         [&] { QDir().mkpath(parts); }, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(parts);
        writeText(xmlPath(), stored);
        scraplimits::SchrottgrenzenListe = {{"D1", "X", 10, 0.1, -0.1, 10.05, 10.5, 9.5},
                                            {"D2", "Y", 5, 0.1, -0.1, 5.0, 5.5, 4.5}};
        Dialog* d = open();
        grid->setTextMatrix(1, 8, QStringLiteral("P"));
        d->rbt_Inkr->setChecked(true);
        d->tbx_Wert->setText(QStringLiteral("0.25"));
        ASSERT_EQ(limits(1), QStringList({"10.75", "9.25"}));
        c.spoil();
        platform::MessageBoxes::clearRecords();
        EXPECT_FALSE(d->cmd_SchrottGraenzenSchreiben_Click());
        EXPECT_EQ(boxTexts().size(), 1);
        EXPECT_EQ(readBytes(xmlPath()), c.left);
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[0].ObereSchrottgrenze, 10.5);
        ASSERT_EQ(Dialog::instances().size(), 1);
        EXPECT_EQ(limits(1), QStringList({"10.75", "9.25"}));
        c.mend();
        ASSERT_TRUE(d->cmd_SchrottGraenzenSchreiben_Click());
        EXPECT_TRUE(readBytes(xmlPath()).contains(
            record({"D1", "X", "10", "0.1", "-0.1", "10.05", "10.75", "9.25"})));
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[0].ObereSchrottgrenze, 10.75);
    }
}

// A typed text holding "%1" is quoted as it is, and the row keeps its number.
TEST_F(ExceedDialog, WriteBackQuotesATypedTextWithPercentMarkersAsItIs) {
    writeText(xmlPath(), fileOf({}));
    Dialog* d = open();
    grid->setTextMatrix(1, 7, QStringLiteral("9%1"));
    EXPECT_FALSE(d->cmd_SchrottGraenzenSchreiben_Click());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].endsWith(QStringLiteral(" (1): \"9%1\"")))
        << qPrintable(boxTexts()[0]);
}

// A limit or shift value typed with either decimal separator means that decimal under any
// locale, as the scrap-limit file reads it; never a group separator that makes 10.5 into 105.
TEST_F(ExceedDialog, TypedDecimalsMeanTheSameUnderEveryLocale) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QLocale locale;
        const char* upper;  // typed into row 1's upper limit
        const char* shift;  // typed as the increment that widens row 2
        double written;     // row 1's upper limit in the list
        QStringList row2;   // row 2's limits after the shift
    };
    const Case cases[] = {
        {german, "10.75", "0.5", 10.75, {"6", "4"}},
        {german, "10,75", "0,5", 10.75, {"6", "4"}},
        {english, "10,75", "0,5", 10.75, {"6", "4"}},
        {english, "10.75", "0.5", 10.75, {"6", "4"}},
        {QLocale::c(), "10,75", "0,5", 10.75, {"6", "4"}},
        {english, "1,010.75", "0.5", 1010.75, {"6", "4"}},
        {german, "1.010,75", "0,5", 1010.75, {"6", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.upper);
        QLocale::setDefault(c.locale);
        scraplimits::SchrottgrenzenListe = {{"D1", "X", 10, 0.1, -0.1, 10.05, 10.5, 9.5},
                                            {"D2", "Y", 5, 0.1, -0.1, 5.0, 5.5, 4.5}};
        Dialog* d = open();
        grid->setTextMatrix(2, 8, QStringLiteral("P"));
        d->rbt_Inkr->setChecked(true);
        d->tbx_Wert->setText(QString::fromLatin1(c.shift));
        EXPECT_EQ(limits(2), c.row2);
        grid->setTextMatrix(1, 6, QString::fromLatin1(c.upper));
        ASSERT_TRUE(d->cmd_SchrottGraenzenSchreiben_Click());
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[0].ObereSchrottgrenze, c.written);
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[1].ObereSchrottgrenze, 6);
        EXPECT_DOUBLE_EQ(scraplimits::SchrottgrenzenListe[1].UntereSchrottgrenze, 4);
    }
}

// A check after a run that read only some of the program's characteristics (part of the
// program executed, a K-field file's characteristics) lists only those; writing back keeps
// the stored limits of all the others, and of a characteristic no longer read, in the file.
TEST_F(ExceedDialog, WriteBackKeepsTheStoredLimitsOfCharacteristicsNotRead) {
    writeText(xmlPath(), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "10.5", "9.5"},
                                 {"GONE", "X", "1", "0.1", "-0.1", "1", "1.4", "0.6"},
                                 {"D2", "Y", "5", "0.1", "-0.1", "5", "5.7", "4.3"}}));
    acquisition::Merkmale.clear();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 11);  // only D1 read this time
    scraplimits::SchrottgrenzenPrueffen();
    ASSERT_EQ(scraplimits::AnzahlUeberschreitungen(), 1);
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
    ASSERT_EQ(Dialog::instances().size(), 1);
    Dialog* d = Dialog::instances().first();
    d->FlexGridSchrottgrenzen->setTextMatrix(1, 6, QStringLiteral("11"));
    ASSERT_TRUE(d->cmd_SchrottGraenzenSchreiben_Click());
    EXPECT_EQ(readBytes(xmlPath()), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "11", "9.5"},
                                            {"GONE", "X", "1", "0.1", "-0.1", "1", "1.4", "0.6"},
                                            {"D2", "Y", "5", "0.1", "-0.1", "5", "5.7", "4.3"}}));
    // The in-memory list stays that of the characteristics read.
    EXPECT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);

    // A file damaged since the check is reported and left as it is; the dialog stays open.
    const QByteArray damaged = "<Messwertgrenzen><myData>";
    writeText(xmlPath(), damaged);
    scraplimits::SchrottgrenzenPrueffen();
    writeText(xmlPath(), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "10.5", "9.5"}}));
    scraplimits::SchrottgrenzenPrueffen();
    ASSERT_EQ(Dialog::instances().size(), 1);
    d = Dialog::instances().first();
    writeText(xmlPath(), damaged);
    platform::MessageBoxes::clearRecords();
    EXPECT_FALSE(d->cmd_SchrottGraenzenSchreiben_Click());
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(readBytes(xmlPath()), damaged);
    EXPECT_EQ(Dialog::instances().size(), 1);
}

// Two dialogs open: a later check that read fewer characteristics replaced the shared list.
// Writing back the earlier dialog still stores every one of its rows, also those the later
// list has no entry for.
TEST_F(ExceedDialog, AnEarlierDialogWritesItsRowsAfterALaterCheckReadFewerCharacteristics) {
    writeText(xmlPath(), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "10.5", "9.5"},
                                 {"D2", "Y", "5", "0.1", "-0.1", "5", "5.5", "4.5"}}));
    scraplimits::SchrottgrenzenPrueffen();  // D1 and D2 exceeded
    ASSERT_EQ(Dialog::instances().size(), 1);
    Dialog* first = Dialog::instances().first();
    ASSERT_EQ(first->rowCount(), 2);
    acquisition::Merkmale.clear();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 11);  // part of the program run again
    scraplimits::SchrottgrenzenPrueffen();
    ASSERT_EQ(Dialog::instances().size(), 2);
    ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
    first->FlexGridSchrottgrenzen->setTextMatrix(1, 6, QStringLiteral("11"));
    first->FlexGridSchrottgrenzen->setTextMatrix(2, 7, QStringLiteral("3.5"));
    ASSERT_TRUE(first->cmd_SchrottGraenzenSchreiben_Click());
    EXPECT_EQ(readBytes(xmlPath()), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "11", "9.5"},
                                            {"D2", "Y", "5", "0.1", "-0.1", "5", "5.5", "3.5"}}));
    EXPECT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
}

// A limit saved in the editor while a dialog stayed open, of a characteristic the dialog does
// not show: writing the dialog back stores its own rows and leaves that limit as saved.
TEST_F(ExceedDialog, WriteBackLeavesWhatTheEditorSavedMeanwhileOfEntriesItDoesNotShow) {
    writeText(xmlPath(), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "10.5", "9.5"},
                                 {"D2", "Y", "5", "0.1", "-0.1", "5", "5.5", "4.5"}}));
    acquisition::Merkmale.clear();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 11);  // exceeded
    addCharacteristic("D2", "Y", 5, 0.1, -0.1, 5);    // within
    scraplimits::SchrottgrenzenPrueffen();
    ASSERT_EQ(Dialog::instances().size(), 1);
    Dialog* d = Dialog::instances().first();
    ASSERT_EQ(d->rowCount(), 1);

    ASSERT_TRUE(scraplimits::frm_Schrottgrenzen::showModeless([] {}));
    scraplimits::frm_Schrottgrenzen* editor = scraplimits::frm_Schrottgrenzen::instance();
    ASSERT_EQ(editor->FlexGridSchrottgrenzen->TextMatrix(2, 0), QStringLiteral("D2"));
    editor->FlexGridSchrottgrenzen->setTextMatrix(2, 6, QStringLiteral("5.75"));
    ASSERT_TRUE(editor->cmd_SchrottGraenzenSchreiben_Click());
    editor->cmd_SchrottGraenzenSchliessen_Click();

    d->FlexGridSchrottgrenzen->setTextMatrix(1, 6, QStringLiteral("11"));
    ASSERT_TRUE(d->cmd_SchrottGraenzenSchreiben_Click());
    EXPECT_EQ(readBytes(xmlPath()), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "11", "9.5"},
                                            {"D2", "Y", "5", "0.1", "-0.1", "5", "5.75", "4.5"}}));
}

// A feature measured more often than the file has entries of its key: the check gives each
// further characteristic the key's last entry. A limit the editor (open since before the check,
// as in event mode) saved there meanwhile holds for those characteristics too after the dialog
// wrote rows of other characteristics back; the dialog wrote the value the check had read into
// the further places, so that the next check compared the second measurement with the old limit.
TEST_F(ExceedDialog, WriteBackLeavesWhatTheEditorSavedMeanwhileOfAKeyMeasuredMoreOften) {
    writeText(xmlPath(), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "10.5", "9.5"},
                                 {"DUP", "X", "20", "0.1", "-0.1", "20", "20.1", "19.9"}}));
    ASSERT_TRUE(scraplimits::frm_Schrottgrenzen::showModeless([] {}));
    scraplimits::frm_Schrottgrenzen* editor = scraplimits::frm_Schrottgrenzen::instance();
    ASSERT_EQ(editor->FlexGridSchrottgrenzen->TextMatrix(2, 0), QStringLiteral("DUP"));

    acquisition::Merkmale.clear();
    addCharacteristic("D1", "X", 10, 0.1, -0.1, 11);      // exceeded
    addCharacteristic("DUP", "X", 20, 0.1, -0.1, 20);     // within
    addCharacteristic("DUP", "X", 20, 0.1, -0.1, 20.05);  // within
    scraplimits::SchrottgrenzenPrueffen();
    ASSERT_EQ(Dialog::instances().size(), 1);
    Dialog* d = Dialog::instances().first();
    ASSERT_EQ(d->rowCount(), 1);

    editor->FlexGridSchrottgrenzen->setTextMatrix(2, 6, QStringLiteral("20.5"));
    ASSERT_TRUE(editor->cmd_SchrottGraenzenSchreiben_Click());
    editor->cmd_SchrottGraenzenSchliessen_Click();

    d->FlexGridSchrottgrenzen->setTextMatrix(1, 6, QStringLiteral("11"));
    ASSERT_TRUE(d->cmd_SchrottGraenzenSchreiben_Click());
    const QStringList dup{"DUP", "X", "20", "0.1", "-0.1", "20", "20.5", "19.9"};
    EXPECT_EQ(readBytes(xmlPath()),
              fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "11", "9.5"}, dup, dup}));
}

// The operator opened another program in the host while a dialog stayed open (the main window
// comes back when another dialog is closed, and its commands attach to the active program):
// the dialog's rows go into the file of the program whose check opened it, also after the
// other program's check has filled the shared list, which then stays that program's.
TEST_F(ExceedDialog, RowsGoIntoTheFileOfTheirOwnProgramAfterAnotherWasOpened) {
    const QByteArray stored = fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "10.5", "9.5"},
                                      {"D2", "Y", "5", "0.1", "-0.1", "5", "5.5", "4.5"}});
    writeText(xmlPath(), stored);
    const QString otherXml = tmp_.filePath(QStringLiteral("other/OTHER.XML"));
    QDir().mkpath(QFileInfo(otherXml).path());
    hostsim::PartProgram& block = sim_.host->program(1);
    hostsim::PartProgram& other = sim_.host->loadProgramJson(
        programJson(tmp_.filePath(QStringLiteral("other/OTHER.PRG"))).toUtf8(), QString(), false);
    const auto activate = [&](hostsim::PartProgram& program) {
        sim_.host->openProgram(program);
        ASSERT_TRUE(acquisition::CheckTvxConnection(false));
    };

    scraplimits::SchrottgrenzenPrueffen();  // D1 and D2 of BLOCK exceeded
    ASSERT_EQ(Dialog::instances().size(), 1);
    Dialog* first = Dialog::instances().first();
    activate(other);
    first->FlexGridSchrottgrenzen->setTextMatrix(1, 6, QStringLiteral("11"));
    ASSERT_TRUE(first->cmd_SchrottGraenzenSchreiben_Click());
    const QByteArray firstWritten = fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "11", "9.5"},
                                            {"D2", "Y", "5", "0.1", "-0.1", "5", "5.5", "4.5"}});
    EXPECT_EQ(readBytes(xmlPath()), firstWritten);
    EXPECT_FALSE(QFileInfo::exists(otherXml));

    activate(block);
    scraplimits::SchrottgrenzenPrueffen();  // D2 of BLOCK exceeded, D1 within now
    ASSERT_EQ(Dialog::instances().size(), 1);
    Dialog* second = Dialog::instances().first();
    ASSERT_EQ(second->rowCount(), 1);
    activate(other);
    scraplimits::SchrottgrenzenPrueffen();  // OTHER's check: its file, its list, its dialog
    ASSERT_EQ(Dialog::instances().size(), 2);
    const QByteArray otherStored = readBytes(otherXml);
    ASSERT_FALSE(otherStored.isEmpty());
    const QStringList otherList = [] {
        QStringList keys;
        for (const auto& e : scraplimits::SchrottgrenzenListe)
            keys << e.key() + QLatin1Char('=') + QString::number(e.ObereSchrottgrenze);
        return keys;
    }();
    second->FlexGridSchrottgrenzen->setTextMatrix(1, 7, QStringLiteral("3.5"));
    ASSERT_TRUE(second->cmd_SchrottGraenzenSchreiben_Click());
    EXPECT_EQ(readBytes(xmlPath()), fileOf({{"D1", "X", "10", "0.1", "-0.1", "10", "11", "9.5"},
                                            {"D2", "Y", "5", "0.1", "-0.1", "5", "5.5", "3.5"}}));
    EXPECT_EQ(readBytes(otherXml), otherStored);
    QStringList listAfter;
    for (const auto& e : scraplimits::SchrottgrenzenListe)
        listAfter << e.key() + QLatin1Char('=') + QString::number(e.ObereSchrottgrenze);
    EXPECT_EQ(listAfter, otherList);
}

// A feature measured twice (the segments of a composite frame) has two entries of one key:
// each row of the dialog writes back into its own entry, and the other entry keeps its limits,
// also when this run read the feature only once.
TEST_F(ExceedDialog, RowsOfOneKeyWriteBackIntoTheirOwnEntries) {
    const QStringList first{"DUP", "X", "20", "0.1", "-0.1", "20", "20.1", "19.9"};
    const QStringList second{"DUP", "X", "20", "0.1", "-0.1", "20", "20.01", "19.9"};
    const auto upper = [](QStringList record, const QString& limit) {
        record[6] = limit;
        return record;
    };
    const struct {
        const char* name;
        std::vector<double> measured;
        int rows;
        int typedRow;             // its upper limit typed as 20.3
        QList<QStringList> file;  // after the write-back
    } cases[] = {
        {"only the second beyond", {20.0, 20.02}, 1, 1, {first, upper(second, "20.3")}},
        // The first is held to both entries of its key, as the check compares them: rows of
        // the first entry, of the second with the first characteristic, of the second.
        {"both beyond", {20.15, 20.02}, 3, 1, {upper(first, "20.3"), second}},
        {"both beyond, the second entry typed in its first row",
         {20.15, 20.02},
         3,
         2,
         {first, upper(second, "20.3")}},
        {"read once", {20.15}, 1, 1, {upper(first, "20.3"), second}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(xmlPath(), fileOf({first, second}));
        acquisition::Merkmale.clear();
        for (const double value : c.measured) addCharacteristic("DUP", "X", 20, 0.1, -0.1, value);
        scraplimits::SchrottgrenzenPrueffen();
        ASSERT_EQ(Dialog::instances().size(), 1);
        Dialog* d = Dialog::instances().first();
        ASSERT_EQ(d->rowCount(), c.rows);
        d->FlexGridSchrottgrenzen->setTextMatrix(c.typedRow, 6, QStringLiteral("20.3"));
        ASSERT_TRUE(d->cmd_SchrottGraenzenSchreiben_Click());
        EXPECT_EQ(readBytes(xmlPath()), fileOf(c.file));
        ASSERT_TRUE(Dialog::instances().isEmpty());
    }
}

// Of the rows of one entry the one the operator changed is written back, also when an
// untouched row of it shows a number rounded (a tolerance stored with more digits than the
// grid shows reads back as another double), and also when a later check replaced the list so
// that the rows of that entry go to the file without a list entry.
TEST_F(ExceedDialog, TheRowTheOperatorChangedWinsOverTheEntrysOtherRows) {
    const auto record = [](const char* upperTol, const char* upperLimit) {
        return QStringList{"DUP", "X", "20", upperTol, "-0.1", "20", upperLimit, "19.9"};
    };
    const struct {
        const char* name;
        const char* storedUpperTol;
        bool laterCheck;  // reads the feature only once, so the second entry has no list entry
        const char* writtenUpperTol;
    } cases[] = {
        {"as stored", "0.1", false, "0.1"},
        {"tolerance stored with more digits than shown", "0.30000000000000004", false, "0.3"},
        {"list replaced by a later check", "0.1", true, "0.1"},
        {"both", "0.30000000000000004", true, "0.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(xmlPath(),
                  fileOf({record(c.storedUpperTol, "20.1"), record(c.storedUpperTol, "20.01")}));
        acquisition::Merkmale.clear();
        // Rows: the first entry with the first characteristic, the second entry with the
        // first, the second entry with the second.
        addCharacteristic("DUP", "X", 20, 0.1, -0.1, 20.15);
        addCharacteristic("DUP", "X", 20, 0.1, -0.1, 20.02);
        scraplimits::SchrottgrenzenPrueffen();
        ASSERT_EQ(Dialog::instances().size(), 1);
        Dialog* d = Dialog::instances().first();
        ASSERT_EQ(d->rowCount(), 3);
        if (c.laterCheck) {
            acquisition::Merkmale.clear();
            addCharacteristic("DUP", "X", 20, 0.1, -0.1, 20.15);
            scraplimits::SchrottgrenzenPrueffen();
            ASSERT_EQ(Dialog::instances().size(), 2);
            ASSERT_EQ(scraplimits::AnzahlSchrottgrenzen(), 1);
        }
        d->FlexGridSchrottgrenzen->setTextMatrix(2, 6, QStringLiteral("20.3"));
        ASSERT_TRUE(d->cmd_SchrottGraenzenSchreiben_Click());
        EXPECT_EQ(readBytes(xmlPath()),
                  fileOf({record(c.writtenUpperTol, "20.1"), record(c.writtenUpperTol, "20.3")}));
        for (Dialog* open : Dialog::instances()) delete open;
    }
}

TEST_F(ExceedDialog, WaysOutFollowTheRunMode) {
    const struct {
        const char* what;
        const char* option;
        bool manual;
        bool byButton;
        QStringList events;
    } cases[] = {
        {"close button after a toolbar run", "", true, true, {"hide", "show", "enable"}},
        {"close button, no toolbar run", "", false, true, {"hide", "show", "end:0"}},
        {"close box, no toolbar run", "", false, false, {"hide", "show"}},
        {"close button, unattended", "M", false, true, {"hide", "unload"}},
        {"close box, unattended", "o", true, false, {"hide", "unload"}},
        {"start option Q", "Q", true, true, {"hide", "show", "enable"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        core::Startoptionen.set(1, QString::fromLatin1(c.option));
        core::blnManuellerLauf = c.manual;
        Dialog* d = open();
        if (c.byButton)
            d->cmd_SchrottGraenzenSchliessen_Click();
        else
            d->close();
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(ExceedDialog, EveryCheckWithExceedancesOpensAnotherDialog) {
    scraplimits::setExceedDialogOpener({});
    scraplimits::SchrottgrenzenPrueffen();
    scraplimits::SchrottgrenzenPrueffen();
    const auto dialogs = Dialog::instances();
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[1]->FlexGridSchrottgrenzen->Rows(), 3);
}

}  // namespace
}  // namespace scraptest
