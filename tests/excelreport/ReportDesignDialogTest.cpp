#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ExcelReportTestFixture.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsGlobals.h"
#include "excelreport/frm_BerichtDesign.h"
#include "platform/FlexGrid.h"
#include "platform/MessageBoxes.h"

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
    const Case cases[] = {
        {"5", "3", "H", "Start row cannot be greater than end row."},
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

}  // namespace
