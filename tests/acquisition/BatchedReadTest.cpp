// The command reader on batched reads against one call at a time: the same characteristic
// table, comment blocks, header data, log lines and host effects, errors included.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "ProgramGenerator.h"
#include "ReaderTestSupport.h"
#include "acquisition/CommandReader.h"
#include "automation/Transport.h"

using namespace acquisition;

namespace {

// One combination of output settings. withAxes sets both axis flags at once, as readWith shows.
struct Settings {
    const char* name;
    qint16 useNeue;
    bool withAxes;
    bool merrin;
};

// Every program in expectAlike is read under each of these.
const Settings kSettings[] = {
    {"without axes", 0, false, false},
    {"with axes", 1, true, false},
    {"merrin rule", 1, true, true},
};

class BatchedRead : public acqtest::ReaderFixture {
  protected:
    // Everything a whole read leaves behind, as text.
    struct Outcome {
        QStringList table;
        QStringList comments;
        QStringList log;
        QStringList header;
        QString results;
        // Round trips to the host during ReadAllDimensions alone.
        std::int64_t trips = 0;
    };

    // Restarts the fixture state, applies the settings, loads the host and switches batching
    // before attaching. If the attach fails, it returns an empty Outcome, whose empty table then
    // fails in expectAlike.
    Outcome readWith(const QString& program, const Settings& s, bool batched) {
        restart();
        core::intUseNeueEinstellung = s.useNeue;
        core::blnAusgabeMitAchsen = s.withAxes;
        core::blnAusgabeOhneAchsen = s.withAxes;
        core::MerrinRegel = s.merrin;
        core::HEADER = "1";
        view.setHeaderNames({"PARTNO", "OPERATOR", "ORDER"});
        host(program);
        sim_.connector->setBatchedReads(batched);
        Outcome o;
        if (!CheckTvxConnection(false)) {
            ADD_FAILURE() << "not attached";
            return o;
        }
        const automation::Transport& transport = *TvxObjekte.TvxApp.ref().transport;
        // Both baselines are taken after attaching, so connection traffic and attach log lines are
        // not counted.
        const std::int64_t before = transport.roundTrips();
        const qsizetype logged = debugLog().size();
        ReadAllDimensions();
        o.trips = transport.roundTrips() - before;
        o.table = acqtest::describeTable();
        for (const Kommentar& k : Kommentare) o.comments << k.Zeilen.join('|');
        // This read's log lines, without their time stamp.
        for (const QString& line : debugLog().mid(logged))
            o.log << line.section(QStringLiteral(" - "), 1);
        o.header = view.headerValues;
        // The directive's flag and patterns and the three counts in one string, compared as a
        // whole.
        o.results = QStringLiteral("%1 %2 %3 / %4 %5 %6")
                        .arg(ResultsFile.blnAktiv)
                        .arg(ResultsFile.SheetNamePattern, ResultsFile.FileNamePattern)
                        .arg(AnzOK)
                        .arg(AnzKritisch)
                        .arg(AnzOOT);
        return o;
    }

    // commands bounds the round trips. For 31 commands, the batched read may take at most 93 and
    // the single read must take more than 310.
    void expectAlike(const QString& program, int commands) {
        for (const Settings& s : kSettings) {
            SCOPED_TRACE(s.name);
            const Outcome single = readWith(program, s, false);
            const Outcome batched = readWith(program, s, true);
            EXPECT_FALSE(single.table.isEmpty());
            EXPECT_EQ(batched.table, single.table);
            EXPECT_EQ(batched.comments, single.comments);
            EXPECT_EQ(batched.log, single.log);
            EXPECT_EQ(batched.header, single.header);
            EXPECT_EQ(batched.results, single.results);
            // The point of it: at most three round trips a command, against about twenty.
            EXPECT_LE(batched.trips, 3 * commands);
            EXPECT_GT(single.trips, 10 * commands);
        }
    }
};

TEST_F(BatchedRead, ExampleProgramsGiveTheSameTable) {
    // 31 and 17 are the command counts used for the round-trip bounds.
    expectAlike(QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.json"), 31);
    expectAlike(QStringLiteral(MENSARIX_EXAMPLES_DIR "/shaft.json"), 17);
}

TEST_F(BatchedRead, AGeneratedProgramOfEveryCommandKindGivesTheSameTable) {
    // 600 commands, the same number handed to expectAlike as the bound.
    const QJsonObject program = benchdata::generatePartProgram(600, 3);
    // Every kind the readers know is in it.
    QSet<int> types;
    for (const QJsonValue& c : program.value("commands").toArray())
        types << c.toObject().value("type").toInt();
    // Checks that the generator covers each listed kind, so the equality below exercises every
    // reader.
    for (int type : {1106, 1108, 1000, 1002, 1001, 1200, 1209, 1201, 404,  405, 408,
                     409,  184,  1302, 1303, 1320, 1321, 2117, 2121, 2119, 213})
        EXPECT_TRUE(types.contains(type)) << type;
    expectAlike(QString::fromUtf8(QJsonDocument(program).toJson(QJsonDocument::Compact)), 600);
}

TEST_F(BatchedRead, AMemberErrorInsideABatchIsTheSameAutomationError) {
    // Each bad command fails on a member the host refuses with an error (an integer asked of
    // a text): the gage, the size kind and the frame symbol. The commands after them read on.
    const QString program = acqtest::programOf(R"([
        {"type": 1106, "id": "BEFORE", "dimension": {"nominal": 1, "measured": 1.01}},
        {"type": 2117, "id": "GAGE_BAD", "fields": {"3": ["PLN1"], "165/0": "three",
           "166/0": 5, "328/0": 5.01}},
        {"type": 1320, "id": "SIZE_BAD", "dimension": {}, "fields": {"58/0": "one"}},
        {"type": 184, "id": "FCF_BAD", "fields": {"2/0": "FCF_BAD", "708/1": "position",
           "3": ["CIR1"], "657": ["CIR1"], "662": [0.01]}},
        {"comment": {"lines": ["After the errors"]}},
        {"type": 1106, "id": "AFTER", "dimension": {"nominal": 2, "measured": 2.02}}])");
    // Only the first settings: the error path does not depend on the output options.
    const Outcome single = readWith(program, kSettings[0], false);
    const Outcome batched = readWith(program, kSettings[0], true);
    // The three bad commands should leave at least three log lines, and one must carry the host's
    // type-mismatch error.
    ASSERT_GE(single.log.size(), 3) << single.log.join('\n').toStdString();
    EXPECT_TRUE(single.log.join('\n').contains("-2147352571 (Type mismatch.)"))
        << single.log.join('\n').toStdString();
    EXPECT_EQ(batched.log, single.log);
    EXPECT_EQ(batched.table, single.table);
    EXPECT_EQ(batched.comments, single.comments);
    // Reading goes on past the errors: the commands before and after are in the table, while the
    // failed gage command is not.
    QStringList ids;
    for (const Merkmal& m : Merkmale) ids << m.ID;
    EXPECT_TRUE(ids.contains("BEFORE"));
    EXPECT_TRUE(ids.contains("AFTER"));
    EXPECT_FALSE(ids.contains("GAGE_BAD"));
}

}  // namespace
