/*
 * Tests the one-based characteristic and comment tables and the functions that reset them.
 * ResetDimensionData empties the tables, counts and run state, and copies HEADER and MultiLine
 * into Zustand. ResetReaderRunState keeps the results-file directive only for the same program
 * path. ClearResultDisplay drives the FakeView back to a blank display. Each test starts from the
 * freshly reset globals of AcquisitionFixture.
 */
#include <gtest/gtest.h>

#include "AcquisitionTestSupport.h"
#include "acquisition/CharacteristicTable.h"
#include "platform/ComError.h"

using namespace acquisition;

namespace {

class CharacteristicTable : public acqtest::AcquisitionFixture {
  protected:
    // A table as a previous reading left it.
    void fillAsAfterAReading() {
        // Every value a reset might touch is set to something other than its default, so each
        // check shows whether the reset changed it or left it. "/parts/OLD" is the path
        // ResetReaderRunState compares against.
        Merkmale.append().ID = "D1";
        Merkmale.append().ID = "D2";
        Kommentare.append().Zeilen << "note";
        AnzOOT = 1;
        AnzOK = 1;
        AnzKritisch = 3;
        ResultsFile = {true, "Sheet", "File", "/parts/OLD"};
        Zustand.AnzahlBefehle = 7;
        Zustand.BefehleGelesen = 7;
        Zustand.MerkmalNrImBefehl = 2;
        Zustand.KommentarZeileAktuell = 3;
        Zustand.KopfID = "H";
        Zustand.KopfElement1 = "E1";
        Zustand.ZuweisungName = "N";
        Zustand.ZuweisungWert = "V";
        Zustand.KommentarText = "t";
        Zustand.KopfEinheit = "1";
        Zustand.KopfAusgabe = 2;
        Zustand.blnKommentarDavor = true;
        Zustand.blnThicknessGageBlock = true;
    }
};

TEST_F(CharacteristicTable, TablesAreOneBasedAndRaiseError9Outside) {
    EXPECT_EQ(AnzahlDerMerkmale(), 0);
    Merkmale.append().ID = "A";
    Merkmale.append().ID = "B";
    EXPECT_EQ(Merkmale[1].ID, "A");
    EXPECT_EQ(Merkmale[2].ID, "B");
    // Index 0, one past the end and a negative index all raise error 9.
    for (int bad : {0, 3, -1}) {
        try {
            (void)Merkmale[bad];
            ADD_FAILURE() << "index " << bad;
        } catch (const platform::ComError& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    Merkmale.truncate(1);
    EXPECT_EQ(AnzahlDerMerkmale(), 1);
    Kommentare.append().Zeilen << "first"
                               << " ";
    // A comment with two lines answers line(2) and raises at line(3).
    EXPECT_EQ(Kommentare[1].line(2), " ");
    EXPECT_THROW(Kommentare[1].line(3), platform::ComError);
}

TEST_F(CharacteristicTable, ResetEmptiesTheTableAndTheRunStateButNotTheCarriedValues) {
    fillAsAfterAReading();
    core::HEADER = "1";
    core::MultiLine = "True";
    ResetDimensionData();

    EXPECT_EQ(AnzahlDerMerkmale(), 0);
    EXPECT_EQ(AnzahlDerKommentare(), 0);
    EXPECT_EQ(AnzOOT + AnzOK + AnzKritisch, 0);
    EXPECT_FALSE(ResultsFile.blnAktiv);
    EXPECT_TRUE(ResultsFile.SheetNamePattern.isEmpty());
    EXPECT_TRUE(ResultsFile.FileNamePattern.isEmpty());
    // HEADER and MultiLine are copied into the run state on each reset.
    EXPECT_EQ(Zustand.HEADERLauf, "1");
    EXPECT_TRUE(Zustand.blnMultiLine);
    EXPECT_EQ(Zustand.AnzahlBefehle, 0);
    EXPECT_EQ(Zustand.BefehleGelesen, 0);
    EXPECT_EQ(Zustand.MerkmalNrImBefehl, 0);
    EXPECT_EQ(Zustand.KommentarZeileAktuell, 0);
    for (const QString* s : {&Zustand.KopfID, &Zustand.KopfElement1, &Zustand.ZuweisungName,
                             &Zustand.ZuweisungWert, &Zustand.KommentarText})
        EXPECT_TRUE(s->isEmpty());
    // Left alone by the reset: a header command sets them before any record uses them.
    EXPECT_EQ(Zustand.KopfEinheit, "1");
    EXPECT_EQ(Zustand.KopfAusgabe, 2);
    EXPECT_TRUE(Zustand.blnKommentarDavor);
    // A reading starts outside any thickness-gage block, also after one cut off inside it.
    EXPECT_FALSE(Zustand.blnThicknessGageBlock);
}

// "true" in any case, "1" and "-1" read as true; anything else, the empty text included, reads as
// false.
TEST_F(CharacteristicTable, MultiLineCopyIsFalseUnlessTheSettingReadsAsTrue) {
    const std::pair<const char*, bool> cases[] = {
        {"True", true},   {"tRUE", true}, {"1", true},      {"-1", true},
        {"False", false}, {"0", false},   {"maybe", false}, {"", false},
    };
    for (const auto& [text, expected] : cases) {
        // Starting from the opposite value shows that the reset writes the flag rather than
        // leaving it.
        Zustand.blnMultiLine = !expected;
        core::MultiLine = text;
        ResetDimensionData();
        EXPECT_EQ(Zustand.blnMultiLine, expected) << text;
    }
}

TEST_F(CharacteristicTable, CaptionsFollowTheSourceOfTheValues) {
    ResetDimensionData();
    EXPECT_EQ(view.frameCaption, "Talvex program data");
    EXPECT_EQ(view.fieldCaptions, QStringList({"File", "Program", "Revision", "Drawing"}));
    blnImportModus = true;
    ResetDimensionData();
    EXPECT_EQ(view.frameCaption, "K-field file");
    EXPECT_EQ(view.fieldCaptions, QStringList({"File name", "Part", "Part number", "Order"}));
}

TEST_F(CharacteristicTable, MissingLanguageLinesLeaveTheCaptionsAndResetTheRest) {
    view.frameCaption = "as before";
    // Without the window's language lines, the captions keep their old text, yet the table is
    // still emptied.
    core::LanguageStrings.frm_MainWindow.clear();
    Merkmale.append();
    ResetDimensionData();
    EXPECT_EQ(view.frameCaption, "as before");
    EXPECT_EQ(AnzahlDerMerkmale(), 0);
}

TEST_F(CharacteristicTable, EventModeResetKeepsOnlyTheDirectiveOfTheSameProgram) {
    fillAsAfterAReading();
    ResetReaderRunState("/parts/OLD");
    EXPECT_TRUE(ResultsFile.blnAktiv);
    EXPECT_EQ(ResultsFile.SheetNamePattern, "Sheet");
    EXPECT_EQ(AnzahlDerMerkmale(), 0);
    EXPECT_EQ(Zustand.MerkmalNrImBefehl, 0);

    // A different program path drops the directive together with both patterns.
    ResetReaderRunState("/parts/OTHER");
    EXPECT_FALSE(ResultsFile.blnAktiv);
    EXPECT_TRUE(ResultsFile.SheetNamePattern.isEmpty());
    EXPECT_TRUE(ResultsFile.FileNamePattern.isEmpty());
}

TEST_F(CharacteristicTable, ClearResultDisplaySwitchesEverythingOffAndKeepsHeaderNames) {
    view.setHeaderNames({"PARTNO", "OPERATOR"});
    view.headerValues = QStringList({"4711", "Shift A"});
    // Set beforehand so the checks show the clear switched them: the Ok lamp drops from green to a
    // dark shade.
    view.lamps[Lamp::Ok] = LampGreen;
    view.counts[CountLabel::Ok] = "5";
    ClearResultDisplay();
    EXPECT_EQ(view.valueGridBackground, QColor(255, 255, 255));
    EXPECT_EQ(view.lamps[Lamp::Ok], QColor(0, 64, 0));
    EXPECT_EQ(view.lamps[Lamp::Critical], QColor(64, 64, 0));
    EXPECT_EQ(view.lamps[Lamp::OutOfTolerance], QColor(64, 0, 0));
    EXPECT_EQ(view.headerNames, QStringList({"PARTNO", "OPERATOR"}));
    EXPECT_EQ(view.headerValues, QStringList({"", ""}));
    // The counts must be set to "" rather than left unset, which would read as "unset" here.
    for (CountLabel l : {CountLabel::Ok, CountLabel::Critical, CountLabel::OutOfTolerance})
        EXPECT_EQ(view.counts.value(l, "unset"), "");
    // Exactly these four clears, in this order, among the recorded calls.
    EXPECT_EQ(view.calls.filter("clear"),
              QStringList({"clearValueGridValues", "clearHeaderGridValues", "clearCommentList",
                           "clearCharacteristicList"}));
}

}  // namespace
