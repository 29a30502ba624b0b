#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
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
    d->OptRow[0]->setChecked(true);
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
    ASSERT_TRUE(d->cmdOK_Click());
    forgetDesign();
    core::RegLesen();
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "0");
}

TEST_F(ReportDesignDialogTest, StartRowBeyondSixteenBitsStoresNothingAndStaysOpen) {
    storeDesign();
    frm_BerichtDesign* d = frm_BerichtDesign::instance();
    box("txtRoStart")->setText("70000");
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

}  // namespace
