#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "ExcelReportTestFixture.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsGlobals.h"
#include "excelreport/frm_BerichtDesign.h"
#include "platform/CommonDialog.h"
#include "platform/FlexGrid.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/HeaderDataFile.h"
#include "resultfiles/frm_Kopfdaten.h"

namespace {

using excelreport::frm_BerichtDesign;

class ReportDesignDialogTest : public excelreporttest::ExcelReportFixture {
  protected:
    // Every setting at its default in the INI file, as after a first start (built once
    // through the registry read-all, then copied).
    void SetUp() override {
        ExcelReportFixture::SetUp();
        static QByteArray defaultIni;
        if (defaultIni.isEmpty()) {
            useMode(1);
            core::RegLesen();
            ASSERT_TRUE(core::blnSettingsLoaded);
            useMode(0);
            core::CreateIni();
            defaultIni = readBytes(core::GetIniFileName());
        } else {
            writeBytes(core::GetIniFileName(), defaultIni);
        }
        core::RegLesen();
        ASSERT_TRUE(core::blnSettingsLoaded);
        platform::CommonDialog::reset();
    }

    // Forgets the design in memory, so that only a reading of the store brings it back.
    static void forgetDesign() {
        core::blnZeilen = false;
        core::FormStartRow = 0;
        core::FormEndRow = 0;
        for (QString* s : {&core::FormMeasColums, &core::FormIDColum, &core::FormNominalColum,
                           &core::CommentLength, &core::LfdNr, &core::SeitenAnzahlZeile,
                           &core::AnzahlDerKopfdatenZeilen, &core::LastUsedConfig})
            s->clear();
        core::Kopfdaten = core::HeaderDataCells();
    }

    void TearDown() override {
        if (frm_BerichtDesign::isLoaded()) frm_BerichtDesign::instance()->cmdCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ExcelReportFixture::TearDown();
    }

    // Stores a design with a description file in use, then forgets it in memory, so that
    // only the dialog's own reading of the store can bring it back.
    void storeDesign() {
        core::LastUsedConfig = QDir(data_).filePath("form.cfg");
        core::blnZeilen = false;
        core::FormStartRow = 12;
        core::FormEndRow = 40;
        core::FormMeasColums = "H,I-K";
        core::FormIDColum = "B";
        core::CommentLength = "25";
        core::LfdNr = "C";
        core::SeitenAnzahlZeile = "3";
        core::AnzahlDerKopfdatenZeilen = "2";
        core::Kopfdaten.redim(2);
        core::Kopfdaten(1, 1) = "4";
        core::Kopfdaten(2, 1) = "D";
        core::Kopfdaten(1, 2) = "5";
        core::Kopfdaten(2, 2) = "E";
        core::RegSchreiben();
        writeLines(core::LastUsedConfig, {"x", "[Kopfdaten]", "Operator", "Machine"});
        forgetDesign();
    }

    static QLineEdit* box(const char* name) {
        return frm_BerichtDesign::instance()->textBox(QString::fromLatin1(name));
    }

    // A key typed into a widget.
    static void press(QWidget* widget, int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &event);
    }

    // The grid's current cell as "row,column".
    static QString current(const frm_BerichtDesign* d) {
        return QString("%1,%2")
            .arg(d->MSFlexGrid1->currentRow())
            .arg(d->MSFlexGrid1->currentColumn());
    }

    QString path(const QString& name) const { return QDir(data_).filePath(name); }

    static QStringList fileLines(const QString& file) {
        return platform::splitLines(platform::TextCodec::decodeAnsi(readBytes(file)));
    }
};

TEST_F(ReportDesignDialogTest, WithoutDescriptionFileEveryBoxStaysEmpty) {
    storeDesign();
    core::WriteIni("ExcelReportSettings", "LastUsedConfig", QString());
    core::WriteIni("ProgSettings", "HEADER", QString("0"));
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    EXPECT_EQ(d->windowTitle(), "Berichtskonfiguration");
    for (const char* name : {"txtRoStart", "txtSpalteStart", "CtxtID", "CtxtLfdNr"})
        EXPECT_TRUE(box(name)->text().isEmpty()) << name;
    EXPECT_TRUE(d->OptRow[0]->isChecked());
    EXPECT_EQ(d->OptRow[0]->text(), "   Merkmale in Zeilen");
    EXPECT_TRUE(d->Frame2->isHidden());
    EXPECT_FALSE(d->blnKeineRueckfrage);
}

TEST_F(ReportDesignDialogTest, LoadingFillsControlsFromTheStore) {
    storeDesign();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    const std::vector<std::pair<const char*, QString>> expected = {
        {"txtRoStart", "12"},          {"txtRoEnd", "40"},
        {"txtSpalteStart", "H,I-K"},   {"CtxtID", "B"},
        {"NtxtKommentLen", "25"},      {"CtxtLfdNr", "C"},
        {"ZtxtSeitenAnzahlZeile", "3"}};
    for (const auto& [name, text] : expected) EXPECT_EQ(box(name)->text(), text) << name;
    EXPECT_TRUE(d->OptRow[1]->isChecked());
    // The grid is filled from the file's names even with the header frame hidden.
    ASSERT_EQ(d->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 0), "Machine");
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 2), "E");
    EXPECT_EQ(d->NtxtGrid->text(), "4");
}

TEST_F(ReportDesignDialogTest, OkStoresTheDesignAndCloses) {
    storeDesign();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    int closed = 0;
    frm_BerichtDesign::showModeless([&] { ++closed; });
    box("txtRoStart")->setText("15abc");
    box("NtxtKommentLen")->setText("");
    box("CtxtNominal")->setText("F");
    d->blnKeineRueckfrage = true;  // as a loaded description file sets it
    d->OptRow[0]->setChecked(true);
    d->blnKeineRueckfrage = false;
    d->MSFlexGrid1->setTextMatrix(1, 2, "  ");
    ASSERT_TRUE(d->cmdOK_Click());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(frm_BerichtDesign::isLoaded());
    EXPECT_TRUE(core::blnKopfdatenVomHauptfenster);

    forgetDesign();
    core::RegLesen();
    EXPECT_EQ(core::FormStartRow, 15);
    EXPECT_EQ(core::CommentLength, "0");
    EXPECT_EQ(core::FormNominalColum, "F");
    EXPECT_TRUE(core::blnZeilen);
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
    EXPECT_EQ(core::Kopfdaten(2, 1), "NotUsed");
    EXPECT_EQ(core::Kopfdaten(1, 2), "5");
}

// A comment length is stored as typed when a count can hold it; beyond that OK refuses it
// with the overflow message and stores nothing, where a negative length used to be stored.
TEST_F(ReportDesignDialogTest, OkStoresAHugeCommentLengthOrRefusesIt) {
    const struct {
        const char* typed;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"3000000000", "3000000000"},
        {"9000000000000000000", "9000000000000000000"},
        {"99999999999999999999", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        storeDesign();
        platform::MessageBoxes::clearRecords();
        frm_BerichtDesign* d = frm_BerichtDesign::instance();
        box("NtxtKommentLen")->setText(QString::fromLatin1(c.typed));
        const bool stored = d->cmdOK_Click();
        if (!stored) d->cmdCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        forgetDesign();
        core::RegLesen();
        if (c.stored) {
            EXPECT_TRUE(stored);
            EXPECT_EQ(core::CommentLength, c.stored);
            continue;
        }
        EXPECT_FALSE(stored);
        ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
        EXPECT_TRUE(platform::MessageBoxes::records()[0].text.startsWith("Error 6 (Overflow)"))
            << qPrintable(platform::MessageBoxes::records()[0].text);
        EXPECT_EQ(core::CommentLength, "25");
    }
}

TEST_F(ReportDesignDialogTest, OkWithOnlyTheHeadingRowStoresNoHeaderCells) {
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    d->MSFlexGrid1->setRows(1);
    box("txtRoStart")->setText("1");
    box("txtRoEnd")->setText("2");
    box("txtSpalteStart")->setText("H");
    ASSERT_TRUE(d->cmdOK_Click());
    forgetDesign();
    core::RegLesen();
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "0");
}

TEST_F(ReportDesignDialogTest, StartRowBeyondSixteenBitsStoresNothingAndStaysOpen) {
    storeDesign();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    box("txtRoStart")->setText("70000");
    box("txtRoEnd")->setText("70001");
    box("CtxtID")->setText("Z");
    int closed = 0;
    frm_BerichtDesign::showModeless([&] { ++closed; });
    EXPECT_FALSE(d->cmdOK_Click());
    EXPECT_TRUE(frm_BerichtDesign::isLoaded());
    EXPECT_EQ(closed, 0);
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).text, "Error 6 (Overflow) in procedure cmdOK_Click, line 30.");
    EXPECT_EQ(boxes.at(0).icon, platform::MsgIcon::None);
    EXPECT_TRUE(debugLog().contains("frm_BerichtDesign")) << qPrintable(debugLog());
    forgetDesign();
    core::RegLesen();
    EXPECT_EQ(core::FormIDColum, "B");
    EXPECT_EQ(core::FormStartRow, 12);
}

TEST_F(ReportDesignDialogTest, CancelAndCloseBoxStoreNothing) {
    storeDesign();
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        int closed = 0;
        frm_BerichtDesign::showModeless([&] { ++closed; });
        box("CtxtID")->setText("Q");
        if (closeBox)
            frm_BerichtDesign::instance()->close();
        else
            frm_BerichtDesign::instance()->cmdCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(frm_BerichtDesign::isLoaded());
        core::RegLesen();
        EXPECT_EQ(core::FormIDColum, "B");
    }
}

TEST_F(ReportDesignDialogTest, MissingHeaderDataFileIsReportedAndLoadingGoesOn) {
    storeDesign();
    core::WriteIni("ExcelReportSettings", "AnzahlDerKopfdatenZeilen", QString("3"));
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    EXPECT_TRUE(
        boxTexts().contains("File for header data configuration is missing (HeaderData.cfg)"));
    EXPECT_EQ(box("CtxtID")->text(), "B");
    EXPECT_EQ(d->MSFlexGrid1->Rows(), 2);
}

// Every line of HeaderData.cfg is one name, an empty last line included: the grid has the
// rows the main window's grid has, so the cells stay beside their names.
TEST_F(ReportDesignDialogTest, HeaderDataFileGivesOneRowPerLine) {
    struct Case {
        const char* file;
        QStringList column0;
    };
    const Case cases[] = {
        {"A\r\n\r\n", {" A", " "}},
        {"A\r\nB\r\n\r\n", {" A", " B", " "}},
        {"\r\n", {" "}},
        {"A\r\n\r\nC", {" A", " ", " C"}},
    };
    storeDesign();
    core::WriteIni("ExcelReportSettings", "AnzahlDerKopfdatenZeilen", QString("9"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeBytes(resultfiles::HeaderDataPath(), c.file);
        frm_BerichtDesign* d = frm_BerichtDesign::instance();
        QStringList column0;
        for (int row = 1; row < d->MSFlexGrid1->Rows(); ++row)
            column0 << d->MSFlexGrid1->TextMatrix(row, 0);
        EXPECT_EQ(column0, c.column0);
        d->cmdCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ReportDesignDialogTest, F1DoesNotReachTheFocusedBox) {
    frm_BerichtDesign::instance();
    QLineEdit* edit = box("CtxtID");
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(edit, &f1);
    EXPECT_TRUE(edit->text().isEmpty());
}

// Leaving a box normalises it by its class and the orientation, and says so when it changed.
TEST_F(ReportDesignDialogTest, LeavingABoxNormalisesItsReference) {
    struct Case {
        const char* box;
        bool rows;
        const char* typed;
        const char* result;
        bool message;
    };
    const Case cases[] = {
        {"StxtProgrammnameSpalte", true, "3", "C", true},
        {"StxtProgrammnameSpalte", true, "16384", "XFD", true},
        {"StxtProgrammnameSpalte", true, "ab", "ab", false},
        {"StxtProgrammnameSpalte", true, "abcd", "abc", true},
        {"StxtProgrammnameSpalte", true, "a1", "NotUsed", true},
        {"StxtProgrammnameSpalte", true, "", "NotUsed", true},
        {"StxtProgrammnameSpalte", true, "notused", "NotUsed", true},
        {"StxtProgrammnameSpalte", true, "NotUsed", "NotUsed", false},
        {"StxtProgrammnameSpalte", true, "0", "", true},
        {"ZtxtSeitennummerZeile", true, "AB", "28", true},
        {"ZtxtSeitennummerZeile", true, "XFE", "16384", true},
        {"ZtxtSeitennummerZeile", true, "12", "12", false},
        {"CtxtID", true, "27", "AA", true},
        {"CtxtID", false, "AA", "27", true},
        {"txtDate", true, "B", "2", true},
        {"txtDate", false, "2", "B", true},
        {"txtRoStart", true, "7", "7", false},
        {"NtxtGrid", true, "xy", "xy", false},
    };
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        d->blnKeineRueckfrage = true;
        d->OptRow[c.rows ? 0 : 1]->setChecked(true);
        d->blnKeineRueckfrage = false;
        platform::MessageBoxes::clearRecords();
        QLineEdit* edit = box(c.box);
        edit->setText(QString::fromLatin1(c.typed));
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(edit, &out);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.result));
        const auto texts = boxTexts();
        if (c.message)
            EXPECT_EQ(texts, QStringList{QString("This value is not allowed and will be changed "
                                                 "to <%1>")
                                             .arg(c.result)});
        else
            EXPECT_TRUE(texts.isEmpty());
    }
}

TEST_F(ReportDesignDialogTest, NumberBeyondThirtyTwoBitsBecomesNotUsed) {
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    EXPECT_EQ(d->getColLetter("99999999999"), "NotUsed");
    EXPECT_EQ(boxTexts(), QStringList{"This value is not allowed for Excel rows/columns"});
    EXPECT_TRUE(debugLog().contains("getColLetter")) << qPrintable(debugLog());
}

TEST_F(ReportDesignDialogTest, CheckBeforeStoringRefusesBadRows) {
    struct Case {
        const char* start;
        const char* end;
        const char* columns;
        const char* message;  // nullptr: refused silently; "" accepted
    };
    const std::string noNumber(400, '9');  // beyond any number: an overflow, refused
    const Case cases[] = {
        {"5", "3", "H", "Start row cannot be greater than end row."},
        {noNumber.c_str(), "5", "H", "Start/End row/column values not correct."},
        {"3", noNumber.c_str(), "H", "Start/End row/column values not correct."},
        {"", "3", "H", "Start/End row/column values not correct."},
        {"", "", "", "Empty settings are not allowed."},
        {"3", "5", " ", nullptr},
        {"3", "5", "H", ""},
    };
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "/" + c.end + "/" + c.columns);
        platform::MessageBoxes::clearRecords();
        box("txtRoStart")->setText(c.start);
        box("txtRoEnd")->setText(c.end);
        box("txtSpalteStart")->setText(c.columns);
        const bool accepted = c.message && QString(c.message).isEmpty();
        EXPECT_EQ(d->ValidateReportDesign(), accepted);
        if (c.message && !accepted)
            EXPECT_EQ(boxTexts(), QStringList{c.message});
        else
            EXPECT_TRUE(boxTexts().isEmpty());
    }
}

TEST_F(ReportDesignDialogTest, KeyFiltersRejectForeignCharacters) {
    frm_BerichtDesign::instance();
    const std::vector<std::tuple<const char*, QString, QString>> cases = {
        {"txtRoStart", "a", ""},      {"txtRoStart", "7", "7"},    {"NtxtKommentLen", " ", ""},
        {"txtSpalteStart", "1", ""},  {"txtSpalteStart", " ", ""}, {"txtSpalteStart", "-", "-"},
        {"txtSpalteStart", "k", "k"},
    };
    for (const auto& [name, typed, result] : cases) {
        SCOPED_TRACE(std::string(name) + " " + typed.toStdString());
        QLineEdit* edit = box(name);
        edit->clear();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(edit, &key);
        EXPECT_EQ(edit->text(), result);
    }
}

// With a language loaded the labels take the lines of the selected orientation.
TEST_F(ReportDesignDialogTest, LanguageLinesFollowTheOrientation) {
    storeDesign();
    for (int i = 0; i <= 60; ++i) {
        core::LanguageStrings.frm_ReportDesignSetup.append(QString("R%1").arg(i));
        core::LanguageStrings.frm_MainWindow.append(QString("M%1").arg(i));
    }
    core::blnLanguageLoaded = true;
    const QStringList& s = core::LanguageStrings.frm_ReportDesignSetup;
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    EXPECT_EQ(d->windowTitle(), core::languageLine(s, 5) + "   ---   " + core::LastUsedConfig);
    EXPECT_EQ(d->label("Label1")->text(), core::languageLine(s, 35));
    EXPECT_EQ(d->label("C")->text(), core::languageLine(s, 42) + " *");
    d->blnKeineRueckfrage = true;
    d->OptRow[0]->setChecked(true);
    EXPECT_EQ(d->label("Label1")->text(), core::languageLine(s, 19));
    EXPECT_EQ(d->label("Label9")->text(), core::languageLine(s, 25) + " *");
    EXPECT_EQ(d->label("Label13")->text(), "VM: " + core::languageLine(s, 14));
}

// The five cells of the part-program data: each row box stands under the heading Label20 with
// its column box beside it under Label21, on the line of the cell's caption, and Tab goes
// through them in that order.
TEST_F(ReportDesignDialogTest, CellBoxesStandUnderTheirHeadingsInPairs) {
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    d->show();
    QApplication::processEvents();
    const auto left = [d](const QWidget* w) { return w->mapTo(d, QPoint(0, 0)).x(); };
    const auto middle = [d](const QWidget* w) {
        return w->mapTo(d, QPoint(0, w->height() / 2)).y();
    };
    // The control that Tab leads to from `w`.
    const auto nextTabStop = [](const QWidget* w) {
        QWidget* next = w->nextInFocusChain();
        while (next != w && !((next->focusPolicy() & Qt::TabFocus) && next->isVisible()))
            next = next->nextInFocusChain();
        return next;
    };
    const QLabel* rowHeading = d->label("Label20");
    const QLabel* columnHeading = d->label("Label21");
    const struct {
        const char* row;
        const char* column;
        const char* caption;
    } cells[] = {{"ZtxtProgrammnameZeile", "StxtProgrammnameSpalte", "Label22"},
                 {"ZtxtZeichnungsnummerZeile", "StxtZeichnungsnummerSpalte", "Label23"},
                 {"ZtxtAenderungsstandZeile", "StxtAenderungsstandSpalte", "Label24"},
                 {"ZtxtSeitennummerZeile", "StxtSeitennummerSpalte", "Label25"},
                 {"ZtxtSeitenAnzahlZeile", "StxtSeitenAnzahlSpalte", "Label26"}};
    const QWidget* above = rowHeading;
    const QWidget* before = box("CtxtEinheit");
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.row);
        const QLineEdit* row = box(cell.row);
        const QLineEdit* column = box(cell.column);
        EXPECT_EQ(left(row), left(rowHeading));
        EXPECT_EQ(left(column), left(columnHeading));
        EXPECT_GT(left(column), left(row) + row->width() - 1);
        EXPECT_EQ(middle(row), middle(column));
        EXPECT_EQ(middle(row), middle(d->label(cell.caption)));
        EXPECT_GT(middle(row), middle(above));
        above = row;
        EXPECT_EQ(nextTabStop(before), row);
        EXPECT_EQ(nextTabStop(row), column);
        before = column;
    }
}

// Changing the orientation asks; No selects the old one again, Yes empties the design but
// stores nothing.
TEST_F(ReportDesignDialogTest, OrientationChangeAsksAndResets) {
    storeDesign();
    QStringList mainCaptions;
    excelreport::setMainCaptionSetter([&](const QString& c) { mainCaptions.append(c); });
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    ASSERT_TRUE(d->OptRow[1]->isChecked());

    platform::MessageBoxes::setScript({"No"});
    d->OptRow[0]->setChecked(true);
    EXPECT_TRUE(d->OptRow[1]->isChecked());
    EXPECT_EQ(platform::MessageBoxes::records().size(), 1);
    EXPECT_EQ(box("CtxtID")->text(), "B");
    EXPECT_TRUE(mainCaptions.isEmpty());

    platform::MessageBoxes::setScript({"Yes"});
    d->OptRow[0]->setChecked(true);
    EXPECT_TRUE(d->OptRow[0]->isChecked());
    for (const char* name : {"CtxtID", "txtRoStart", "NtxtGrid"})
        EXPECT_TRUE(box(name) ? box(name)->text().isEmpty() : d->NtxtGrid->text().isEmpty());
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 0), "Operator");
    EXPECT_TRUE(d->MSFlexGrid1->TextMatrix(1, 1).isEmpty());
    EXPECT_TRUE(d->windowTitle().endsWith("   ---   "));
    ASSERT_EQ(mainCaptions.size(), 1);
    EXPECT_TRUE(mainCaptions.at(0).endsWith("   ---   "));

    d->cmdCancel_Click();
    forgetDesign();
    core::RegLesen();
    EXPECT_EQ(core::FormIDColum, "B");
    EXPECT_FALSE(core::blnZeilen);
}

// A language file whose section of this dialog ends before the captions of the characteristics
// in columns: changing the orientation still asks (in the built-in words), changes and empties
// the design, and the missing captions are reported instead of ending the program.
TEST_F(ReportDesignDialogTest, ASectionShortOfTheOrientationLinesStillChangesTheOrientation) {
    storeDesign();
    for (int i = 0; i <= 40; ++i)
        core::LanguageStrings.frm_ReportDesignSetup.append(QString("R%1").arg(i));
    for (int i = 0; i <= 60; ++i)
        core::LanguageStrings.frm_MainWindow.append(QString("M%1").arg(i));
    core::blnLanguageLoaded = true;
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    ASSERT_TRUE(d->OptRow[1]->isChecked());
    platform::MessageBoxes::reset();

    platform::MessageBoxes::setScript({"Yes"});
    EXPECT_NO_THROW(d->OptRow[0]->setChecked(true));
    EXPECT_TRUE(d->OptRow[0]->isChecked());
    EXPECT_EQ(d->label("Label1")->text(), "R19");
    EXPECT_TRUE(box("CtxtID")->text().isEmpty());

    platform::MessageBoxes::setScript({"Yes"});
    EXPECT_NO_THROW(d->OptRow[1]->setChecked(true));
    EXPECT_TRUE(d->OptRow[1]->isChecked());
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].text, "Change the report orientation? The design is emptied.");
    EXPECT_EQ(boxes[1].text, boxes[0].text);
    EXPECT_TRUE(
        boxes[2].text.startsWith("Error 9 (Subscript out of range) in procedure "
                                 "OptRow_Click"))
        << boxes[2].text.toStdString();
}

// The header-data grid is edited in place: the box lies over the current cell, the keys move
// it as a flex grid's edit box moves, and the cell left takes the box's text.
TEST_F(ReportDesignDialogTest, GridBoxMovesWithTheKeysAndWritesBackTheCellLeft) {
    storeDesign();  // rows 4 and 5, columns D and E
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    ASSERT_FALSE(d->Frame2->isHidden());
    EXPECT_FALSE(d->NtxtGrid->isVisible());

    d->MSFlexGrid1->setCurrentCell(1, 1);
    d->MSFlexGrid1_Click();
    ASSERT_TRUE(d->NtxtGrid->isVisible());
    EXPECT_EQ(d->NtxtGrid->text(), "4");
    EXPECT_EQ(d->NtxtGrid->selectedText(), "4");
    // Over the cell (cut at the grid's right edge).
    const QRect cell = d->MSFlexGrid1->visualRect(d->MSFlexGrid1->model()->index(1, 1));
    EXPECT_EQ(d->NtxtGrid->pos(), d->MSFlexGrid1->viewport()->mapTo(d->Frame2, cell.topLeft()));
    EXPECT_EQ(d->NtxtGrid->height(), cell.height());
    EXPECT_LE(d->NtxtGrid->width(), cell.width());

    const struct {
        int key;
        const char* typed;  // replaces the box's text before the key
        const char* after;  // current cell after the key
    } steps[] = {
        {Qt::Key_Right, "7", "1,2"},        // the typed 7 goes into (1, 1)
        {Qt::Key_Right, nullptr, "2,1"},    // from the last column to the next row
        {Qt::Key_Left, nullptr, "1,2"},     // and back
        {Qt::Key_Up, nullptr, "1,2"},       // nothing above row 1
        {Qt::Key_Backtab, nullptr, "2,1"},  // Shift+Tab too moves as Right
        {Qt::Key_Left, nullptr, "1,2"},
        {Qt::Key_Tab, "VM", "2,1"},  // Tab as Right; VM goes into (1, 2)
        {Qt::Key_Right, nullptr, "2,2"},
        {Qt::Key_Right, nullptr, "2,2"},   // last cell of the last row
        {Qt::Key_Return, nullptr, "2,2"},  // Enter in the last row
        {Qt::Key_Up, nullptr, "1,2"},
        {Qt::Key_Left, nullptr, "1,1"},
        {Qt::Key_Left, nullptr, "1,1"},  // first cell of row 1
        {Qt::Key_Down, nullptr, "2,1"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(&step - steps));
        if (step.typed) d->NtxtGrid->setText(step.typed);
        const bool tab = step.key == Qt::Key_Tab || step.key == Qt::Key_Backtab;
        press(d->NtxtGrid, step.key, tab ? "\t" : QString());
        EXPECT_EQ(current(d), step.after);
        EXPECT_EQ(d->NtxtGrid->text(), d->MSFlexGrid1->TextMatrix(d->MSFlexGrid1->currentRow(),
                                                                  d->MSFlexGrid1->currentColumn()));
        EXPECT_FALSE(d->NtxtGrid->text().contains('\t'));
    }
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 1), "7");
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 2), "VM");

    // Another cell chosen with the mouse: the value typed goes into the cell left.
    d->NtxtGrid->setText("9");
    d->MSFlexGrid1->setCurrentCell(2, 2);
    d->MSFlexGrid1_Click();
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 1), "9");
    EXPECT_EQ(d->NtxtGrid->text(), "E");
    // A name is no data cell: its row's first data cell takes the box.
    d->MSFlexGrid1->setCurrentCell(1, 0);
    EXPECT_EQ(current(d), "1,1");
    EXPECT_EQ(d->NtxtGrid->text(), "7");

    // The focus going elsewhere ends the edit: the cell keeps the text, the box hides.
    d->NtxtGrid->setText("8");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(d->NtxtGrid, &out);
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 1), "8");
    EXPECT_FALSE(d->NtxtGrid->isVisible());

    // What is typed last reaches the settings through OK, also without leaving the box.
    d->MSFlexGrid1->setCurrentCell(2, 2);
    d->MSFlexGrid1_Click();
    d->NtxtGrid->setText("G");
    ASSERT_TRUE(d->cmdOK_Click());
    forgetDesign();
    core::RegLesen();
    EXPECT_EQ(core::Kopfdaten(1, 1), "8");
    EXPECT_EQ(core::Kopfdaten(2, 1), "VM");
    EXPECT_EQ(core::Kopfdaten(1, 2), "9");
    EXPECT_EQ(core::Kopfdaten(2, 2), "G");
}

// A design saved with Save is a description file that Load (and the import of an unattended
// run) reads back to the same design.
TEST_F(ReportDesignDialogTest, SaveAndLoadGiveTheSameDesign) {
    core::WriteIni("ExcelReportSettings", "LastUsedConfig", QString());
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    d->MSFlexGrid1->setRows(4);
    const QStringList names{"Order", "Operator", "Machine"};
    const QStringList rows{"5", "6", ""}, columns{"c", "VM", "7"};
    for (int j = 1; j <= 3; ++j) {
        d->MSFlexGrid1->setTextMatrix(j, 0, " " + names[j - 1]);
        d->MSFlexGrid1->setTextMatrix(j, 1, rows[j - 1]);
        d->MSFlexGrid1->setTextMatrix(j, 2, columns[j - 1]);
    }
    const std::vector<std::pair<const char*, QString>> typed = {{"txtRoStart", "12"},
                                                                {"txtRoEnd", "40"},
                                                                {"txtSpalteStart", "F-J"},
                                                                {"CtxtID", "b"},
                                                                {"CtxtNominal", "3"},
                                                                {"CtxtOTol", "D"},
                                                                {"CtxtUTol", "E"},
                                                                {"CtxtDev", "K"},
                                                                {"CtxtATol", "L"},
                                                                {"CtxtSymbol", "A"},
                                                                {"CtxtKommentar", ""},
                                                                {"NtxtKommentLen", "20"},
                                                                {"txtDate", "9"},
                                                                {"txtTime", "J"},
                                                                {"CtxtLfdNr", "NotUsed"},
                                                                {"ZtxtProgrammnameZeile", "2"},
                                                                {"StxtProgrammnameSpalte", "C"},
                                                                {"ZtxtSeitenAnzahlZeile", "3"},
                                                                {"StxtSeitenAnzahlSpalte", "J"}};
    for (const auto& [name, text] : typed) box(name)->setText(text);

    const QString file = path("forms/Design");
    QDir().mkpath(path("forms"));
    const QString storedId = core::ReadIni("ExcelReportSettings", "FormIDColum");
    const bool headerData = QFile::exists(resultfiles::HeaderDataPath());
    platform::CommonDialog::setScript({file});
    ASSERT_TRUE(d->cmdSaveAs_Click()) << boxTexts().join('|').toStdString();
    const QString saved = file + ".cfg";
    const QStringList lines = fileLines(saved);
    ASSERT_EQ(lines.size(), 22 + 6 + 11 + 1 + 3);
    EXPECT_EQ(lines.mid(0, 13), QStringList({"L", "K", "b", "NotUsed", "20", "C", "D", "F-J", "A",
                                             "E", "40", "12", "-1"}));
    EXPECT_EQ(lines[13], "9");   // date row: numbers with the characteristics in rows
    EXPECT_EQ(lines[14], "10");  // J as a row
    // Header cells: a blank becomes NotUsed, a number where letters belong VM.
    EXPECT_EQ(lines.mid(22, 6), QStringList({"5", "6", "NotUsed", "c", "VM", "VM"}));
    EXPECT_EQ(lines.mid(28, 3), QStringList({"NotUsed", "2", "C"}));
    EXPECT_EQ(lines.mid(39), QStringList({"[Kopfdaten]", "Order", "Operator", "Machine"}));
    EXPECT_TRUE(readBytes(saved).endsWith("Machine\r\n"));
    EXPECT_EQ(core::LastUsedConfig, saved);
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "LastUsedConfig"), saved);
    EXPECT_TRUE(d->windowTitle().endsWith("   ---   " + saved));
    ASSERT_FALSE(captions_.isEmpty());
    EXPECT_TRUE(captions_.last().endsWith(saved));
    // Saving leaves the store's layout and HeaderData.cfg alone.
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "FormIDColum"), storedId);
    EXPECT_EQ(QFile::exists(resultfiles::HeaderDataPath()), headerData);
    const auto dialogs = platform::CommonDialog::records();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].save);
    EXPECT_EQ(dialogs[0].filter, "CFG Datei (*.cfg)|*.cfg|");
    d->cmdCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The unattended import reads the same file.
    QString imported = saved;
    ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(imported))
        << qPrintable(excelreport::DescriptionProblem());
    EXPECT_EQ(core::Kopfdaten(2, 2), "VM");

    // Load it into a dialog opened without a description.
    core::WriteIni("ExcelReportSettings", "LastUsedConfig", QString());
    QFile::remove(resultfiles::HeaderDataPath());
    core::LastUsedConfig.clear();
    frm_BerichtDesign::showModeless();
    d = frm_BerichtDesign::instance();
    d->blnKeineRueckfrage = true;
    d->OptRow[1]->setChecked(true);
    d->blnKeineRueckfrage = false;
    platform::CommonDialog::setScript({saved});
    platform::MessageBoxes::clearRecords();
    d->cmdLoad_Click();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();  // no question
    EXPECT_FALSE(d->blnKeineRueckfrage);
    EXPECT_TRUE(d->OptRow[0]->isChecked());
    for (const auto& [name, text] :
         std::vector<std::pair<const char*, QString>>{{"txtRoStart", "12"},
                                                      {"txtSpalteStart", "F-J"},
                                                      {"CtxtID", "b"},
                                                      {"CtxtNominal", "C"},
                                                      {"CtxtKommentar", "NotUsed"},
                                                      {"txtTime", "10"},
                                                      {"CtxtLfdNr", "NotUsed"},
                                                      {"ZtxtProgrammnameZeile", "2"},
                                                      {"StxtSeitenAnzahlSpalte", "J"},
                                                      {"ZtxtSeitenAnzahlZeile", "3"}})
        EXPECT_EQ(box(name)->text(), text) << name;
    ASSERT_EQ(d->MSFlexGrid1->Rows(), 4);
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(3, 0), " Machine");
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 1), "6");
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(3, 1), "NotUsed");
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 2), "c");
    EXPECT_EQ(core::LastUsedConfig, saved);
    EXPECT_TRUE(d->windowTitle().endsWith("   ---   " + saved));
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "3");
    EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()), names);
    // Loading alone stores no setting but the last folder.
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "LastUsedConfig"), "");
    // OK takes the loaded design over.
    ASSERT_TRUE(d->cmdOK_Click());
    forgetDesign();
    core::RegLesen();
    EXPECT_EQ(core::FormMeasColums, "F-J");
    EXPECT_EQ(core::LastUsedConfig, saved);
    EXPECT_EQ(core::Kopfdaten(1, 3), "NotUsed");
}

// Header-data names in another script than the code page's come back whole from a saved
// description, in the dialog and in the import of an unattended start.
TEST_F(ReportDesignDialogTest, SavedNamesInAnotherScriptComeBackWhole) {
    core::WriteIni("ExcelReportSettings", "LastUsedConfig", QString());
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    const QStringList names{QString::fromUtf8("Prüfer"), QString::fromUtf8("Łódź"),
                            QString::fromUtf8("Приёмка")};
    d->MSFlexGrid1->setRows(4);
    for (int j = 1; j <= 3; ++j) d->MSFlexGrid1->setTextMatrix(j, 0, " " + names[j - 1]);
    box("txtRoStart")->setText("10");
    box("txtRoEnd")->setText("40");
    box("txtSpalteStart")->setText("F");
    QDir().mkpath(path("forms"));
    platform::CommonDialog::setScript({path("forms/Names.cfg")});
    ASSERT_TRUE(d->cmdSaveAs_Click()) << boxTexts().join('|').toStdString();
    d->cmdCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QString imported = path("forms/Names.cfg");
    ASSERT_TRUE(excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(imported))
        << qPrintable(excelreport::DescriptionProblem());
    EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()), names);
}

// Blank lines at the end of a hand-edited file are no header-data names: the dialog shows the
// same design as for the file without them, and OK stores it.
TEST_F(ReportDesignDialogTest, LoadTakesBlankLinesAtTheEndForNoNames) {
    const QStringList names{"Order", "Part"};
    for (const QStringList& blankLines : {QStringList{""}, QStringList{"", " "}}) {
        SCOPED_TRACE(blankLines.size());
        const QString file = path("Blank.cfg");
        writeLines(file, descriptionLines(names) + blankLines);
        frm_BerichtDesign::showModeless();
        frm_BerichtDesign* d = frm_BerichtDesign::instance();
        platform::MessageBoxes::clearRecords();
        platform::CommonDialog::setScript({file});
        d->cmdLoad_Click();
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
        ASSERT_EQ(d->MSFlexGrid1->Rows(), 3);
        EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 0), " Part");
        EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 1), "2");
        EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 2), "VM");
        EXPECT_EQ(box("CtxtLfdNr")->text(), "A");
        EXPECT_EQ(box("ZtxtProgrammnameZeile")->text(), "1");
        EXPECT_EQ(box("ZtxtSeitenAnzahlZeile")->text(), "60");
        EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()), names);
        ASSERT_TRUE(d->cmdOK_Click()) << boxTexts().join('|').toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        forgetDesign();
        core::RegLesen();
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
        EXPECT_EQ(core::LfdNr, "A");
        EXPECT_EQ(core::Kopfdaten(2, 2), "VM");
    }
}

// Load checks the lines first: a file that is not a description is refused and changes
// nothing; a cancelled dialog changes nothing either.
TEST_F(ReportDesignDialogTest, LoadRefusesWhatIsNoDescription) {
    storeDesign();
    QStringList good = descriptionLines({"Order"});
    QStringList blank = good, orientation = good, comma = good, padded = good, noMarker = good;
    blank[2] = "B C";
    orientation[12] = "2";
    comma[3] = "A,B";
    padded[2] = "  B  ";
    noMarker = descriptionLines({}).mid(0, 33);  // all cells, no marker
    const struct {
        const char* name;
        QStringList lines;
        bool valid;
    } cases[] = {
        {"blank inside a value", blank, false},
        {"orientation 2", orientation, false},
        {"comma outside the column list", comma, false},
        {"blanks around a value", padded, true},
        {"no marker", noMarker, true},
    };
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    const QString before = core::LastUsedConfig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeLines(path("In.cfg"), c.lines);
        box("CtxtID")->setText("Q");
        platform::MessageBoxes::clearRecords();
        platform::CommonDialog::setScript({path("In")});
        d->cmdLoad_Click();
        EXPECT_FALSE(d->blnKeineRueckfrage);
        if (c.valid) {
            EXPECT_TRUE(boxTexts().isEmpty());
            EXPECT_EQ(box("CtxtID")->text(), "B");
            EXPECT_EQ(core::LastUsedConfig, path("In.cfg"));
            core::LastUsedConfig = before;
        } else {
            EXPECT_EQ(boxTexts(), QStringList({"These file is not valid for the report "
                                               "design.\r\nPlease use any other or create a new "
                                               "file."}));
            EXPECT_EQ(platform::MessageBoxes::records()[0].icon, platform::MsgIcon::Critical);
            EXPECT_TRUE(debugLog().contains("Invalid cfg file: " + path("In.cfg")));
            EXPECT_EQ(box("CtxtID")->text(), "Q");
            EXPECT_EQ(core::LastUsedConfig, before);
        }
    }
    // Without the marker the boxes after the header cells stay empty.
    EXPECT_TRUE(box("ZtxtProgrammnameZeile")->text().isEmpty());

    // A file that cannot be read is reported by the reader, and its empty text empties
    // neither the design nor the header-data names.
    writeLines(path("In.cfg"), good);
    platform::CommonDialog::setScript({path("In")});
    d->cmdLoad_Click();
    ASSERT_EQ(box("CtxtID")->text(), "B");
    const QByteArray headerNames = [] {
        QFile f(resultfiles::HeaderDataPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }();
    ASSERT_TRUE(headerNames.contains("Order"));
    const int gridRows = d->MSFlexGrid1->Rows();
    const QString used = core::LastUsedConfig;
    ASSERT_TRUE(QDir().mkpath(path("Folder.cfg")));
    for (const char* unreadable : {"Missing", "Folder.cfg"}) {
        SCOPED_TRACE(unreadable);
        platform::MessageBoxes::clearRecords();
        platform::CommonDialog::setScript({path(unreadable)});
        d->cmdLoad_Click();
        EXPECT_FALSE(d->blnKeineRueckfrage);
        EXPECT_FALSE(boxTexts().isEmpty());
        EXPECT_EQ(box("CtxtID")->text(), "B");
        EXPECT_EQ(d->MSFlexGrid1->Rows(), gridRows);
        EXPECT_EQ(core::LastUsedConfig, used);
        QFile f(resultfiles::HeaderDataPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), headerNames);
    }

    platform::CommonDialog::setScript({"CANCEL"});
    box("CtxtID")->setText("Q");
    d->cmdLoad_Click();
    EXPECT_FALSE(d->blnKeineRueckfrage);
    EXPECT_EQ(box("CtxtID")->text(), "Q");
}

// A last-used folder the settings store cannot keep is reported, and the design still loads.
TEST_F(ReportDesignDialogTest, LoadGoesOnWhenTheLastFolderCannotBeStored) {
    writeLines(path("In.cfg"), descriptionLines({"Order"}));
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    box("CtxtID")->setText("Q");
    core::LastUsedFolder = path("a\nb") + "/";
    platform::MessageBoxes::clearRecords();
    platform::CommonDialog::setScript({path("In")});
    d->cmdLoad_Click();
    const QStringList boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes[0].startsWith("Error ")) << qPrintable(boxes[0]);
    EXPECT_EQ(box("CtxtID")->text(), "B");
    EXPECT_EQ(core::LastUsedConfig, path("In.cfg"));
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 0).trimmed(), "Order");
}

// Save writes nothing for a design the check refuses or a cancelled dialog, and a file that
// cannot be written leaves the old one and LastUsedConfig as they were.
TEST_F(ReportDesignDialogTest, SaveWritesNothingItShouldNot) {
    storeDesign();
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    const QString used = core::LastUsedConfig;

    box("txtRoStart")->setText("");
    EXPECT_FALSE(d->cmdSaveAs_Click());
    EXPECT_TRUE(platform::CommonDialog::records().isEmpty());  // no dialog
    box("txtRoStart")->setText("12");

    platform::CommonDialog::setScript({"CANCEL"});
    EXPECT_FALSE(d->cmdSaveAs_Click());
    EXPECT_EQ(QDir(data_).entryList({"*.cfg"}, QDir::Files), QStringList({"form.cfg"}));

    // A folder without write access: the old file stays whole.
    if (::geteuid() != 0) {
        QDir().mkpath(path("locked"));
        writeLines(path("locked/Old.cfg"), {"old"});
        QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        platform::CommonDialog::setScript({path("locked/Old.cfg")});
        EXPECT_FALSE(d->cmdSaveAs_Click());
        QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        EXPECT_EQ(fileLines(path("locked/Old.cfg")), QStringList{"old"});
        ASSERT_EQ(boxTexts().size(), 1);
        EXPECT_TRUE(boxTexts()[0].contains("cmdSaveAs_Click"));
    }
    // A name that is a folder cannot be written either.
    QDir().mkpath(path("Folder.cfg"));
    platform::MessageBoxes::clearRecords();
    platform::CommonDialog::setScript({path("Folder.cfg")});
    EXPECT_FALSE(d->cmdSaveAs_Click());
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(core::LastUsedConfig, used);
}

// Loading a description gives the main window the description's header-data names; the
// values already read there stay beside their own names (new names start empty).
TEST_F(ReportDesignDialogTest, LoadKeepsTheMainWindowsValuesBesideTheirNames) {
    platform::FlexGrid main;
    main.setCols(2);
    main.setRows(3);
    main.setTextMatrix(1, 0, " Order");
    main.setTextMatrix(1, 1, "4711");
    main.setTextMatrix(2, 0, " Operator");
    main.setTextMatrix(2, 1, "Smith");
    resultfiles::frm_Kopfdaten::setHeaderGridHook([&main] { return &main; });
    writeLines(path("In.cfg"), descriptionLines({"Operator", "Machine", "Order"}));
    frm_BerichtDesign::showModeless();
    platform::CommonDialog::setScript({path("In.cfg")});
    frm_BerichtDesign::instance()->cmdLoad_Click();
    resultfiles::frm_Kopfdaten::setHeaderGridHook({});
    QList<QStringList> rows;
    for (int row = 1; row < main.Rows(); ++row)
        rows.append({main.TextMatrix(row, 0), main.TextMatrix(row, 1)});
    EXPECT_EQ(rows,
              (QList<QStringList>{{" Operator", "Smith"}, {" Machine", ""}, {" Order", "4711"}}));
}

// The names dialog refills the grid while the edit box still lies over a cell (the box lost
// the focus to that dialog, so the typed value is already in its cell): the values follow their
// names, and the box, now over another name's cell, must not write its old text there.
TEST_F(ReportDesignDialogTest, NamesChangedUnderTheGridBoxKeepEachValueWithItsName) {
    const struct {
        QStringList names;
        QStringList stored;  // "name row column" as OK stores them
    } cases[] = {
        {{"Machine"}, {"Machine 5 E"}},
        {{"Machine", "Operator"}, {"Machine 5 E", "Operator 44 D"}},
        {{"Order", "Operator", "Machine"},
         {"Order NotUsed NotUsed", "Operator 44 D", "Machine 5 E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join(',').toStdString());
        storeDesign();  // Operator 4/D, Machine 5/E
        frm_BerichtDesign::showModeless();
        frm_BerichtDesign* d = frm_BerichtDesign::instance();
        d->MSFlexGrid1->setCurrentCell(1, 1);
        d->MSFlexGrid1_Click();
        ASSERT_TRUE(d->NtxtGrid->isVisible());
        d->NtxtGrid->setText("44");
        QFocusEvent toNamesDialog(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(d->NtxtGrid, &toNamesDialog);
        ASSERT_EQ(d->MSFlexGrid1->TextMatrix(1, 1), "44");
        // As the names dialog's OK fills the grid of this dialog.
        resultfiles::SetHeaderGridNames(*d->MSFlexGrid1, c.names);
        ASSERT_TRUE(d->cmdOK_Click()) << boxTexts().join('|').toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        forgetDesign();
        core::RegLesen();
        ASSERT_EQ(core::AnzahlDerKopfdatenZeilen, QString::number(c.names.size()));
        QStringList stored;
        for (int j = 1; j <= c.names.size(); ++j)
            stored.append(c.names[j - 1] + ' ' + core::Kopfdaten(1, j) + ' ' +
                          core::Kopfdaten(2, j));
        EXPECT_EQ(stored, c.stored);
    }
}

// What Save writes, Load takes back: a box left empty (or emptied by its normalisation) is
// saved as what it means, and a value that no line of a description can carry is refused before
// the file dialog, with the value named, instead of a file that Load then calls invalid.
TEST_F(ReportDesignDialogTest, SaveWritesOnlyWhatLoadTakesBack) {
    const struct {
        const char* box;  // nullptr: the grid cell (1, column)
        int column;
        const char* typed;
        int line;           // index of the line in the file
        const char* saved;  // nullptr: refused
        const char* loaded;
    } cases[] = {
        {"NtxtKommentLen", 0, "", 4, "0", "0"},
        {"StxtProgrammnameSpalte", 0, "0", 26, "NotUsed", "NotUsed"},
        {"CtxtID", 0, "-2", 2, "NotUsed", "NotUsed"},
        {"CtxtID", 0, " C ", 2, "C", "C"},
        {"CtxtID", 0, "A B", 0, nullptr, nullptr},
        {"ZtxtSeitenAnzahlZeile", 0, "1.5", 0, nullptr, nullptr},
        {"txtSpalteStart", 0, "F G", 0, nullptr, nullptr},
        {nullptr, 1, "2.5", 0, nullptr, nullptr},
        {nullptr, 2, "A B", 0, nullptr, nullptr},
        {nullptr, 2, "[Kopfdaten]", 0, nullptr, nullptr},
    };
    core::WriteIni("ExcelReportSettings", "LastUsedConfig", QString());
    QDir().mkpath(path("forms"));
    const QString file = path("forms/Design.cfg");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box ? c.box : "grid") + " " + c.typed);
        writeLines(file, {"old"});
        frm_BerichtDesign::showModeless();
        frm_BerichtDesign* d = frm_BerichtDesign::instance();
        d->MSFlexGrid1->setRows(2);
        d->MSFlexGrid1->setTextMatrix(1, 0, " Order");
        d->MSFlexGrid1->setTextMatrix(1, 1, "5");
        d->MSFlexGrid1->setTextMatrix(1, 2, "C");
        box("txtRoStart")->setText("10");
        box("txtRoEnd")->setText("40");
        box("txtSpalteStart")->setText("F");
        box("NtxtKommentLen")->setText("20");
        if (c.box)
            box(c.box)->setText(QString::fromLatin1(c.typed));
        else
            d->MSFlexGrid1->setTextMatrix(1, c.column, QString::fromLatin1(c.typed));
        platform::CommonDialog::reset();
        platform::CommonDialog::setScript({file});
        platform::MessageBoxes::clearRecords();
        const bool saved = d->cmdSaveAs_Click();
        if (!c.saved) {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(platform::CommonDialog::records().isEmpty());
            EXPECT_EQ(fileLines(file), QStringList{"old"});
            const QStringList texts = boxTexts();
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_TRUE(texts.last().startsWith(
                QString("This value cannot be saved in a report description file: <%1>")
                    .arg(c.typed)))
                << qPrintable(texts.last());
        } else {
            ASSERT_TRUE(saved) << boxTexts().join('|').toStdString();
            const QStringList lines = fileLines(file);
            ASSERT_GT(lines.size(), c.line);
            EXPECT_EQ(lines[c.line], c.saved);
            platform::MessageBoxes::clearRecords();
            platform::CommonDialog::setScript({file});
            d->cmdLoad_Click();
            EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
            EXPECT_EQ(box(c.box)->text(), c.loaded);
            EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 1), "5");
            // The unattended import reads the same file.
            QString imported = file;
            EXPECT_TRUE(
                excelreport::Formular_Einstellungen_aus_Datei_in_Registrierung_speichern(imported))
                << qPrintable(excelreport::DescriptionProblem());
        }
        d->cmdCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A damaged description, whose marker stands where the lines before it cannot hold the cells
// of the names after it, is refused like any invalid file: its cell lines would be read as
// header-data names, and the operator's names in HeaderData.cfg replaced by them. A file
// whose groups end early at the marker still loads.
TEST_F(ReportDesignDialogTest, LoadRefusesAMarkerOutOfPlace) {
    const QStringList good = descriptionLines({"Order", "Part"});
    QStringList cut = good.mid(0, 5);  // cut off after line 5, then the names
    cut << "[Kopfdaten]"
        << "Order"
        << "Part";
    QStringList extra = good;
    extra.insert(extra.indexOf("[Kopfdaten]"), "Z");  // one line too many before the marker
    QStringList inColumnList = good;
    inColumnList[7] = "[Kopfdaten]";
    const struct {
        const char* name;
        QStringList lines;
        bool valid;
    } cases[] = {
        {"cut after line 5", cut, false},
        {"a line too many", extra, false},
        {"marker on the measured-value line", inColumnList, false},
        {"complete", good, true},
        {"groups ended early", descriptionLines({"Order", "Part"}, 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeDesign();
        writeLines(resultfiles::HeaderDataPath(), {"Operator", "Machine"});
        frm_BerichtDesign::showModeless();
        frm_BerichtDesign* d = frm_BerichtDesign::instance();
        const QString before = core::LastUsedConfig;
        writeLines(path("In.cfg"), c.lines);
        platform::MessageBoxes::clearRecords();
        platform::CommonDialog::setScript({path("In.cfg")});
        d->cmdLoad_Click();
        if (c.valid) {
            EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
            EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()),
                      QStringList({"Order", "Part"}));
            EXPECT_EQ(box("CtxtLfdNr")->text(), "A");
        } else {
            EXPECT_EQ(boxTexts(), QStringList({"These file is not valid for the report "
                                               "design.\r\nPlease use any other or create a new "
                                               "file."}));
            EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()),
                      QStringList({"Operator", "Machine"}));
            EXPECT_EQ(box("CtxtID")->text(), "B");
            EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 0), "Machine");
            EXPECT_EQ(core::LastUsedConfig, before);
        }
        d->cmdCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Loading a valid description when HeaderData.cfg cannot be written: the error is told, and
// the dialog, the header-data names and the description in use stay as they were, instead of
// an emptied design under the new file's name.
TEST_F(ReportDesignDialogTest, LoadThatCannotWriteTheNamesChangesNothing) {
    storeDesign();
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    const QString before = core::LastUsedConfig;
    const QString title = d->windowTitle();
    writeLines(path("In.cfg"), descriptionLines({"Order"}));
    QFile::remove(resultfiles::HeaderDataPath());
    ASSERT_TRUE(QDir().mkpath(resultfiles::HeaderDataPath()));  // a folder in its place
    platform::MessageBoxes::clearRecords();
    platform::CommonDialog::setScript({path("In.cfg")});
    d->cmdLoad_Click();
    EXPECT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_FALSE(d->blnKeineRueckfrage);
    EXPECT_EQ(box("CtxtID")->text(), "B");
    EXPECT_EQ(box("txtRoStart")->text(), "12");
    ASSERT_EQ(d->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 0), "Operator");
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 1), "4");
    EXPECT_EQ(core::LastUsedConfig, before);
    EXPECT_EQ(d->windowTitle(), title);
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
    // Nothing was loaded, so closing has nothing to put back and nothing to say.
    platform::MessageBoxes::clearRecords();
    d->cmdCancel_Click();
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(core::LastUsedConfig, before);
}

// The store counts header-data lines in 16 bits. A description with more names than that is
// refused by Load, and OK refuses a grid of more rows with the overflow message before it
// stores anything: the count stored alone first made every later reading of the settings fail.
TEST_F(ReportDesignDialogTest, MoreHeaderDataNamesThanTheStoreCountsAreRefused) {
    storeDesign();
    const QByteArray storedSettings = readBytes(core::GetIniFileName());
    QStringList names;
    for (int k = 1; k <= 32768; ++k) names << QString("N%1").arg(k);
    writeLines(path("Many.cfg"), descriptionLines(names));
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    platform::MessageBoxes::clearRecords();
    platform::CommonDialog::setScript({path("Many.cfg")});
    d->cmdLoad_Click();
    EXPECT_EQ(boxTexts(), QStringList({"These file is not valid for the report "
                                       "design.\r\nPlease use any other or create a new file."}));
    EXPECT_EQ(d->MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");

    d->MSFlexGrid1->setRows(32769);
    platform::MessageBoxes::clearRecords();
    EXPECT_FALSE(d->cmdOK_Click());
    EXPECT_TRUE(frm_BerichtDesign::isLoaded());
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().startsWith("Error 6 (Overflow) in procedure cmdOK_Click"))
        << qPrintable(boxTexts().last());
    EXPECT_EQ(readBytes(core::GetIniFileName()), storedSettings);
    forgetDesign();
    core::RegLesen();
    EXPECT_TRUE(core::blnSettingsLoaded);
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
}

// OK keeps the dialog open when the settings could not all be stored (the store has said
// why): closed, the design would be gone while the report goes on with the old one.
// OK with a store that refuses the design (its settings could not be read, so nothing may be
// written over them) keeps the dialog open and the stored layout in use, typed or loaded; a Cancel
// after a load then gives the old names back without leaving the loaded cells behind, and the
// store is not written at all, not even the count.
TEST_F(ReportDesignDialogTest, OkStaysOpenWhenTheStoreFails) {
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded, then cancelled" : "typed");
        storeDesign();
        resultfiles::WriteHeaderDataNames(resultfiles::HeaderDataPath(), {"Operator", "Machine"});
        writeLines(path("In.cfg"), descriptionLines({"Order"}));
        frm_BerichtDesign::showModeless();
        frm_BerichtDesign* d = frm_BerichtDesign::instance();
        if (loaded) {
            platform::CommonDialog::setScript({path("In.cfg")});
            d->cmdLoad_Click();
            ASSERT_EQ(core::LastUsedConfig, path("In.cfg"));
        }
        box("CtxtID")->setText("Q");
        // A hand edit the read-all stops at.
        const QByteArray good = readBytes(core::GetIniFileName());
        QByteArray bad = good;
        bad.replace("\r\nMerrinRegel=", "\r\nMerrinRegel=perhaps");
        ASSERT_NE(bad, good);
        writeBytes(core::GetIniFileName(), bad);
        core::RegLesen();  // stops before any setting of the report
        ASSERT_FALSE(core::blnSettingsLoaded);
        EXPECT_FALSE(d->cmdOK_Click());
        EXPECT_TRUE(frm_BerichtDesign::isLoaded());
        EXPECT_EQ(box("CtxtID")->text(), "Q");
        EXPECT_EQ(readBytes(core::GetIniFileName()), bad);
        if (loaded) {
            d->cmdCancel_Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(core::FormIDColum, "B");
        EXPECT_EQ(core::FormStartRow, 12);
        EXPECT_EQ(core::FormMeasColums, "H,I-K");
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
        ASSERT_EQ(core::Kopfdaten.upperBound(), 2);
        EXPECT_EQ(core::Kopfdaten(1, 1), "4");
        EXPECT_EQ(core::Kopfdaten(2, 2), "E");
        EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()),
                  QStringList({"Operator", "Machine"}));
        if (frm_BerichtDesign::isLoaded()) frm_BerichtDesign::instance()->cmdCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        writeBytes(core::GetIniFileName(), good);
        core::RegLesen();
    }
}

// A store that takes the design while app.ini cannot be written afterwards (said in a message)
// holds the design: OK closes as stored, and the loaded names stay with the stored layout.
TEST_F(ReportDesignDialogTest, OkWithAppIniUnwritableKeepsTheStoredDesign) {
    storeDesign();
    resultfiles::WriteHeaderDataNames(resultfiles::HeaderDataPath(), {"Operator", "Machine"});
    writeLines(path("In.cfg"), descriptionLines({"Order"}));
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    platform::CommonDialog::setScript({path("In.cfg")});
    d->cmdLoad_Click();
    box("CtxtID")->setText("Q");
    QFile::remove(core::appIniPath());
    ASSERT_TRUE(QDir().mkpath(core::appIniPath()));  // a folder where app.ini is written
    EXPECT_TRUE(d->cmdOK_Click());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frm_BerichtDesign::isLoaded());
    QDir(core::appIniPath()).removeRecursively();
    EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()),
              QStringList{"Order"});
    forgetDesign();
    core::RegLesen();
    EXPECT_EQ(core::FormIDColum, "Q");
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "1");
    EXPECT_EQ(core::LastUsedConfig, path("In.cfg"));
}

// A write-all refused after OK stored the count alone (a number the settings file cannot take):
// the count goes back to what the store held, not to the loaded description's count that memory
// held, and Cancel then leaves store, names and memory on the stored description.
TEST_F(ReportDesignDialogTest, RefusedOkAfterALoadPutsTheStoredCountBack) {
    storeDesign();
    resultfiles::WriteHeaderDataNames(resultfiles::HeaderDataPath(), {"Operator", "Machine"});
    writeLines(path("In.cfg"), descriptionLines({"Order"}));
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    platform::CommonDialog::setScript({path("In.cfg")});
    d->cmdLoad_Click();
    ASSERT_EQ(core::AnzahlDerKopfdatenZeilen, "1");
    const QString kill = core::KillEXCELProcesIfOpen;
    core::KillEXCELProcesIfOpen = "1e400";  // the write-all's number text overflows
    EXPECT_FALSE(d->cmdOK_Click());
    core::KillEXCELProcesIfOpen = kill;
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "2");
    d->cmdCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
    EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()),
              QStringList({"Operator", "Machine"}));
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "2");
}

// Cancel after a Load whose names were confirmed (the names dialog wrote all settings) writes
// the old settings back; a store that refuses them keeps the loaded description, and the names
// and what is in use stay with it instead of going back beside the loaded store.
TEST_F(ReportDesignDialogTest, CancelWhoseWriteAllIsRefusedKeepsTheLoadedDescription) {
    storeDesign();
    resultfiles::WriteHeaderDataNames(resultfiles::HeaderDataPath(), {"Operator", "Machine"});
    writeLines(path("In.cfg"), descriptionLines({"Order"}));
    frm_BerichtDesign::showModeless();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    platform::CommonDialog::setScript({path("In.cfg")});
    d->cmdLoad_Click();
    d->CmdKopfSetup_Click();
    ASSERT_TRUE(resultfiles::frm_Kopfdaten::instance()->cmdOK_Click());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(core::ReadIni("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "1");
    const QString kill = core::KillEXCELProcesIfOpen;
    core::KillEXCELProcesIfOpen = "1e400";
    d->cmdCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core::KillEXCELProcesIfOpen = kill;
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "AnzahlDerKopfdatenZeilen"), "1");
    EXPECT_EQ(core::ReadIni("ExcelReportSettings", "LastUsedConfig"), path("In.cfg"));
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "1");
    EXPECT_EQ(core::LastUsedConfig, path("In.cfg"));
    ASSERT_EQ(core::Kopfdaten.upperBound(), 1);
    EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()),
              QStringList{"Order"});
}

// Escape in the grid's edit box cancels that cell's edit: the box shows the cell's text again
// and the dialog stays open with everything else typed, where Escape closed the whole dialog
// and dropped the design.
TEST_F(ReportDesignDialogTest, EscapeInTheGridBoxCancelsOnlyThatEdit) {
    storeDesign();
    int closed = 0;
    frm_BerichtDesign::showModeless([&] { ++closed; });
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    box("CtxtID")->setText("7");
    d->MSFlexGrid1->setCurrentCell(1, 2);
    d->MSFlexGrid1_Click();
    d->NtxtGrid->setText("X");
    press(d->NtxtGrid, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(frm_BerichtDesign::isLoaded());
    EXPECT_EQ(d->NtxtGrid->text(), "D");
    press(d->NtxtGrid, Qt::Key_Down);
    EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, 2), "D");
    ASSERT_TRUE(d->cmdOK_Click());
    forgetDesign();
    core::RegLesen();
    EXPECT_EQ(core::FormIDColum, "7");
    EXPECT_EQ(core::Kopfdaten(2, 1), "D");
}

// A description loaded into the dialog and then cancelled (Cancel or the close box) leaves the
// description in use as it was: its header-data names in HeaderData.cfg and the main window,
// the count and the file in use. Kept, the report would put the values of the loaded names into
// the cells the stored layout has for the old ones. OK takes the loaded description over.
TEST_F(ReportDesignDialogTest, LoadThenCancelKeepsTheDescriptionInUse) {
    for (const char* ending :
         {"cancel", "close box", "ok", "second load, cancel", "names confirmed, cancel"}) {
        SCOPED_TRACE(ending);
        storeDesign();
        const QStringList oldNames{"Operator", "Machine"};
        resultfiles::WriteHeaderDataNames(resultfiles::HeaderDataPath(), oldNames);
        platform::FlexGrid main;
        main.setCols(2);
        main.setRows(3);
        main.setTextMatrix(1, 0, " Operator");
        main.setTextMatrix(1, 1, "Smith");
        main.setTextMatrix(2, 0, " Machine");
        main.setTextMatrix(2, 1, "M7");
        resultfiles::frm_Kopfdaten::setHeaderGridHook([&main] { return &main; });
        writeLines(path("In.cfg"), descriptionLines({"Order"}));
        frm_BerichtDesign::showModeless();
        frm_BerichtDesign* d = frm_BerichtDesign::instance();
        const QString before = core::LastUsedConfig;
        ASSERT_EQ(before, path("form.cfg"));
        platform::CommonDialog::setScript({path("In.cfg")});
        d->cmdLoad_Click();
        ASSERT_EQ(core::LastUsedConfig, path("In.cfg"));
        if (QString(ending).startsWith("second load")) {
            writeLines(path("In2.cfg"), descriptionLines({"Part", "Order"}));
            platform::CommonDialog::setScript({path("In2.cfg")});
            d->cmdLoad_Click();
            ASSERT_EQ(core::LastUsedConfig, path("In2.cfg"));
        }
        if (QString(ending).startsWith("names confirmed")) {
            // The names dialog's OK with the loaded names unchanged writes all settings.
            d->CmdKopfSetup_Click();
            ASSERT_TRUE(resultfiles::frm_Kopfdaten::instance()->cmdOK_Click());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        captions_.clear();
        const bool ok = QString(ending) == "ok";
        if (ok)
            ASSERT_TRUE(d->cmdOK_Click());
        else if (QString(ending) != "close box")
            d->cmdCancel_Click();
        else
            d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resultfiles::frm_Kopfdaten::setHeaderGridHook({});
        QStringList mainRows;
        for (int row = 1; row < main.Rows(); ++row)
            mainRows << main.TextMatrix(row, 0).trimmed() + "=" + main.TextMatrix(row, 1);
        if (ok) {
            EXPECT_EQ(core::LastUsedConfig, path("In.cfg"));
            EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()),
                      QStringList{"Order"});
            EXPECT_EQ(mainRows, QStringList{"Order="});
            continue;
        }
        EXPECT_EQ(core::LastUsedConfig, before);
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
        ASSERT_EQ(core::Kopfdaten.upperBound(), 2);
        EXPECT_EQ(core::Kopfdaten(1, 2), "5");
        EXPECT_EQ(resultfiles::ReadHeaderDataNames(resultfiles::HeaderDataPath()), oldNames);
        EXPECT_EQ(mainRows, QStringList({"Operator=Smith", "Machine=M7"}));
        ASSERT_FALSE(captions_.isEmpty());
        EXPECT_TRUE(captions_.last().endsWith("   ---   " + before));
        // The next opening shows the stored design with its names and cells.
        forgetDesign();
        d = frm_BerichtDesign::instance();
        EXPECT_EQ(core::LastUsedConfig, before);
        EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "2");
        EXPECT_EQ(d->MSFlexGrid1->Rows(), 3);
        EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 0).trimmed(), "Machine");
        EXPECT_EQ(d->MSFlexGrid1->TextMatrix(2, 1), "5");
        d->cmdCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Save writes the header-data cells in their saved form ("NotUsed" for a blank one, "VM" for a
// number where letters belong) into the grid; the edit box lying over such a cell shows that
// form too, so that leaving it afterwards does not put the unsaved text back into the cell.
TEST_F(ReportDesignDialogTest, SaveShowsTheSavedCellInTheGridBox) {
    const struct {
        int column;
        const char* typed;
        const char* saved;
    } cases[] = {{2, "7", "VM"}, {1, "  ", "NotUsed"}, {2, "notused", "NotUsed"}};
    core::WriteIni("ExcelReportSettings", "LastUsedConfig", QString());
    QDir().mkpath(path("forms"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        frm_BerichtDesign::showModeless();
        frm_BerichtDesign* d = frm_BerichtDesign::instance();
        d->MSFlexGrid1->setRows(3);
        for (int row = 1; row <= 2; ++row) {
            d->MSFlexGrid1->setTextMatrix(row, 0, QString(" N%1").arg(row));
            d->MSFlexGrid1->setTextMatrix(row, 1, "5");
            d->MSFlexGrid1->setTextMatrix(row, 2, "C");
        }
        box("txtRoStart")->setText("10");
        box("txtRoEnd")->setText("40");
        box("txtSpalteStart")->setText("F");
        d->MSFlexGrid1->setCurrentCell(1, c.column);
        d->MSFlexGrid1_Click();
        d->NtxtGrid->setText(c.typed);
        platform::CommonDialog::setScript({path("forms/Cells.cfg")});
        ASSERT_TRUE(d->cmdSaveAs_Click()) << boxTexts().join('|').toStdString();
        EXPECT_EQ(d->NtxtGrid->text(), c.saved);
        press(d->NtxtGrid, Qt::Key_Down);
        EXPECT_EQ(d->MSFlexGrid1->TextMatrix(1, c.column), c.saved);
        EXPECT_EQ(fileLines(path("forms/Cells.cfg")).at(22 + 2 * (c.column - 1)), c.saved);
        d->cmdCancel_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
