// Event mode of the real program against talvex-sim: the program starts with start option O
// (event mode at start), the simulator executes a part program, and the end of the execution
// evaluates the run and switches event mode off. The output dispatch appends a block for each
// run it ends to the operator-interface run file, which these tests read; with start option O
// and no report form it then writes the ASCII/CSV file of the marked characteristics and ends
// the program.

#include <QElapsedTimer>
#include <QFile>

#include "EndToEnd.h"

namespace {

using e2e::waitUntil;

const QString kBracket = QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.json");

// Two programs of the same shape: DIST1 in, DIST2 out of tolerance, a "QZV" comment, then
// DIST3 and DIST4.
QByteArray program(const char* name) {
    return QByteArray(R"({"name": ")") + name + R"(", "commands": [
  {"type": 1106, "id": "DIST1", "dimension": {"nominal": 10, "measured": 10.0, "plusTol": 0.1,
   "minusTol": 0.1}},
  {"type": 1106, "id": "DIST2", "dimension": {"nominal": 10, "measured": 10.3, "plusTol": 0.1,
   "minusTol": 0.1}},
  {"comment": {"kind": 3, "lines": ["Qzv"]}},
  {"type": 1106, "id": "DIST3", "dimension": {"nominal": 10, "measured": 10.0, "plusTol": 0.1,
   "minusTol": 0.1}},
  {"type": 1106, "id": "DIST4", "dimension": {"nominal": 10, "measured": 10.0, "plusTol": 0.1,
   "minusTol": 0.1}}]})";
}

class EventModeEndToEnd : public e2e::EndToEnd {
  protected:
    // Starts the program with start option O and waits until its event-mode subscription
    // stands: the switch-on asks for the event source, and the match rule that it then sends
    // reaches the bus at once.
    void startProgramInEventMode(const QStringList& answers = {}) {
        startProgram({"O"}, answers);
        ASSERT_TRUE(waitUntil([&] { return recorded("application", "27"); }))
            << output().toStdString();
        QElapsedTimer settle;
        settle.start();
        waitUntil([&] { return settle.elapsed() > 300; });
    }
};

TEST_F(EventModeEndToEnd, TheEndOfExecutionEvaluatesTheRunAndSwitchesOff) {
    startSim({kBracket});
    startProgramInEventMode();
    run("execute interval=5");
    // The unattended run writes its output and ends the program.
    ASSERT_TRUE(waitForProgram()) << output().toStdString();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
    const QString written = recordedFile();
    EXPECT_EQ(runFileLines(),
              QStringList({"New Part", "Name=Bracket 4711", "OOT=3", "OK=18", "Critical=0",
                           "File OK=" + written, "File OOT=no file"}));
    ASSERT_TRUE(written.startsWith(outputFolder() + "/")) << written.toStdString();
    // The results-file directive counts only in a read on demand, so event mode writes the
    // classes BEIDE and PROTOKOLL: the angle ANG1, not the temperatures.
    QStringList rows;
    for (const QStringList& row : e2e::readResultFile(written).rows)
        rows << row.mid(0, 2).join(' ');
    EXPECT_EQ(rows, QStringList({"LOC1 X", "LOC1 Y", "LOC1 D", "DIST1 M", "ANG1 M", "TP1 X",
                                 "TP1 Y", "TP1 TP", "FCF_POS1 M", "FCF_POS1 M", "FLAT1 M",
                                 "POS1 TP.CIR5", "PROF1 M.1", "PROF1 M.2", "BORE_H7 GG",
                                 "BORE_H7 M", "WIDTH1 GG", "WIDTH1 LOCAL", "GAGE1 M"}));
    EXPECT_TRUE(boxText().isEmpty()) << boxText().toStdString();
}

TEST_F(EventModeEndToEnd, AnAbortedExecutionAsksAndNoEndsTheProgram) {
    startSim({kBracket});
    startProgramInEventMode({"No"});
    run("execute end=2");
    ASSERT_TRUE(waitForProgram()) << output().toStdString();
    // An unattended run that ends without its output ends with a non-zero status.
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 1);
    EXPECT_TRUE(runsEnded().isEmpty());
    EXPECT_TRUE(boxText().contains("icon=Question\tbuttons=YesNo")) << boxText().toStdString();
    EXPECT_TRUE(boxText().contains("answer=No")) << boxText().toStdString();
}

TEST_F(EventModeEndToEnd, AnAbortedExecutionAnsweredYesIsEvaluated) {
    startSim({kBracket});
    startProgramInEventMode({"Yes"});
    run("execute end=2");
    ASSERT_TRUE(waitUntil([&] { return !runsEnded().isEmpty(); })) << output().toStdString();
    ASSERT_TRUE(waitForProgram()) << output().toStdString();
    EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
}

TEST_F(EventModeEndToEnd, AQzvCommentEndsTheRun) {
    startSim({file("block.json", program("BLOCK"))});
    startProgramInEventMode();
    run("execute interval=100");
    ASSERT_TRUE(waitUntil([&] { return !runsEnded().isEmpty(); })) << output().toStdString();
    EXPECT_EQ(runsEnded().at(0), "1 1 0");
}

TEST_F(EventModeEndToEnd, EventsOfAnotherProgramAreIgnored) {
    startSim({file("block.json", program("BLOCK")), file("other.json", program("OTHER"))});
    startProgramInEventMode();
    run("execute program=2 interval=20");
    EXPECT_FALSE(waitUntil([&] { return !runsEnded().isEmpty(); }, 2000));
    run("execute interval=100");
    ASSERT_TRUE(waitUntil([&] { return !runsEnded().isEmpty(); })) << output().toStdString();
    EXPECT_EQ(runsEnded(), QStringList{"1 1 0"});
}

TEST_F(EventModeEndToEnd, WithoutTheHostStartOptionOEndsTheProgramAtOnce) {
    startProgram({"O"});
    ASSERT_TRUE(waitForProgram());
    EXPECT_NE(program_.exitCode(), 0);
    EXPECT_TRUE(boxText().isEmpty()) << boxText().toStdString();
}

}  // namespace
