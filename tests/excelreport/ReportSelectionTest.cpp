/*
 * Unit tests for the report-selection rules: which output classes pass the filter, where the
 * filter code comes from in the start options, how running numbers are given out, and how
 * comment-line markers affect whether an item is written. The tests set global state directly
 * (Startoptionen, EmptyCells, LfdNrZaehler, Kommentare) and items added through the fixture. They
 * then check the results of PassesReportClassFilter, ReportFilterCode and SelectForReport.
 */
#include "ReportWriterTestFixture.h"
#include "excelreport/ReportSelection.h"

using namespace excelreporttest;
using excelreport::Auswahl;

namespace {

// Empty subclass that only gives these tests their suite name and the fixture's setup, including
// addItem and view_.
class ReportSelection : public ReportWriterFixture {};

TEST_F(ReportSelection, OutputClassFilter) {
    struct Case {
        const char* ausgabe;
        const char* code;
        bool resultsFile;
        bool interactive;
        const char* outputOption;
        bool passes;
    };
    // Each row gives the report class, filter code, results-file and interactive flags, output
    // option and expected verdict. Read across, STATISTIK passes with code 1, a results file,
    // option 3 or no option, and PROTOKOLL passes with code 2 or option 1.
    const Case cases[] = {
        {"KEINE", "1", false, true, "", false},
        {"STATISTIK", "1", false, false, "", true},
        {"STATISTIK", "2", false, false, "", false},
        {"PROTOKOLL", "2", false, false, "", true},
        {"PROTOKOLL", "3", false, false, "", false},
        {"PROTOKOLL", "", true, true, "", false},
        {"STATISTIK", "", true, true, "", true},
        {"STATISTIK", "", false, true, "1", false},
        {"STATISTIK", "", false, true, "2", false},
        {"PROTOKOLL", "", false, true, "1", true},
        {"PROTOKOLL", "", false, true, "3", false},
        {"STATISTIK", "", false, true, "3", true},
        {"STATISTIK", "", false, true, "", true},
        {"STATISTIK", "", false, false, "", false},  // unattended without a filter code
        {"BEIDE", "", false, false, "", true},
    };
    // The streamed message names the failing row, since the loop goes on past a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(excelreport::PassesReportClassFilter(c.ausgabe, c.code, c.resultsFile,
                                                       c.interactive, c.outputOption),
                  c.passes)
            << c.ausgabe << " code " << c.code << " results " << c.resultsFile << " interactive "
            << c.interactive << " option " << c.outputOption;
}

TEST_F(ReportSelection, FilterCodeComesFromOption6WithALO) {
    // With option 4 set to alo, option 5 holds a file name and the code is read from option 6.
    core::Startoptionen.set(4, "alo");
    core::Startoptionen.set(5, "form2.xlsx");
    core::Startoptionen.set(6, "3");
    EXPECT_EQ(excelreport::ReportFilterCode(), "3");
    // After switching option 4 to OOT, option 5 itself supplies the code.
    core::Startoptionen.set(4, "OOT");
    core::Startoptionen.set(5, "2");
    EXPECT_EQ(excelreport::ReportFilterCode(), "2");
}

TEST_F(ReportSelection, RunningNumbersOfUnselectedItems) {
    struct Case {
        const char* name;
        qint16 emptyCells;
        bool separateFile;
        QList<int> written;  // running numbers of the written items
    };
    const Case cases[] = {
        {"unselected item written", 0, false, {1, 2, 3, 4, 5}},
        {"separate file counts it", 0, true, {1, 3, 4, 5}},
        {"EmptyCells skips it", 1, false, {1, 2, 3, 4}},
    };
    // M2 (index 1) is the only unselected item.
    for (int i = 1; i <= 5; ++i) addItem(QString("M%1").arg(i), i, i, i != 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::EmptyCells = c.emptyCells;
        // The counter is reset for each case and read after each Schreiben, so gaps show numbers
        // used by skipped items. A separate file skips M2 but counts it (1,3,4,5), while
        // EmptyCells 1 skips it uncounted (1,2,3,4).
        excelreport::LfdNrZaehler = 0;
        QList<int> written;
        for (int item = 0; item < 5; ++item)
            if (excelreport::SelectForReport(item, view_.isSelected(item), c.separateFile) ==
                Auswahl::Schreiben)
                written.append(excelreport::LfdNrZaehler);
        EXPECT_EQ(written, c.written);
    }
}

TEST_F(ReportSelection, CommentMarkers) {
    // A leading "<<" marks a line that is shown with the marker and spaces removed, and "<<#"
    // marks a hidden one.
    acquisition::Kommentare.append().Zeilen = {"<<  word ", "<<#hidden", "plain"};
    acquisition::Merkmal& marked = addItem("A", 1, 1);
    marked.KommentarNr = 1;
    marked.KommentarZeile = 1;
    acquisition::Merkmal& hidden = addItem("B", 1, 1);
    hidden.KommentarNr = 1;
    hidden.KommentarZeile = 2;
    acquisition::Merkmal& beyond = addItem("C", 1, 1);
    beyond.KommentarNr = 1;
    beyond.KommentarZeile = 9;
    acquisition::Merkmal& noBlock = addItem("D", 1, 1);
    noBlock.KommentarNr = 5;
    noBlock.KommentarZeile = 1;

    EXPECT_EQ(excelreport::SelectForReport(0, true, false), Auswahl::Schreiben);
    EXPECT_EQ(acquisition::Kommentare[1].Zeilen[0], "word");
    // The call is repeated to show that a hidden line keeps skipping and stays unchanged.
    EXPECT_EQ(excelreport::SelectForReport(1, true, false), Auswahl::Ueberspringen);
    EXPECT_EQ(excelreport::SelectForReport(1, true, false), Auswahl::Ueberspringen);
    EXPECT_EQ(acquisition::Kommentare[1].Zeilen[1], "<<#hidden");
    // A line past the block's end (9) and a block that does not exist (5) are both still written.
    EXPECT_EQ(excelreport::SelectForReport(2, true, false), Auswahl::Schreiben);
    EXPECT_EQ(excelreport::SelectForReport(3, true, false), Auswahl::Schreiben);
    // Only A, C and D were written, so the skips of B added nothing to the counter.
    EXPECT_EQ(excelreport::LfdNrZaehler, 3);
}

}  // namespace
