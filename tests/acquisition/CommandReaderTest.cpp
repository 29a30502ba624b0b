// The command reader's own steps: keyword comments, assignments, the walk over the program,
// commands that fail halfway, programs beyond 16-bit counts.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <functional>

#include "AcquisitionTestSupport.h"
#include "acquisition/CommandReader.h"
#include "acquisition/Evaluation.h"
#include "acquisition/HostMembers.h"
#include "acquisition/ReaderSupport.h"
#include "automation/Errors.h"
#include "automation/InProcess.h"
#include "platform/ComError.h"

using namespace acquisition;

namespace {

class CommandReader : public acqtest::AcquisitionFixture {
  protected:
    // Reads the commands one by one as event mode does.
    void readEachCommand() {
        automation::Enumerator e = TvxObjekte.TvxCommands.enumerate();
        for (automation::Object c; e.next(&c);) {
            TvxObjekte.TvxCmd = c;
            ReadDimensions();
        }
    }
    static QString keywordComment(const QString& text) {
        QJsonObject program{
            {"path", "/parts/P1.PRG"},
            {"commands",
             QJsonArray{QJsonObject{{"comment", QJsonObject{{"kind", 3}, {"text", text}}}}}}};
        return QString::fromUtf8(QJsonDocument(program).toJson());
    }
};

// A host that stops answering in the middle of a command: from the first read of a field of
// the command at `hangAt`, or of any of its views, every call runs out of time; with
// `byNameOnly`, from the first read by name only (a reader deeper in the command). Each call
// it let run out ("path member") is kept.
class HangingHost : public hostsim::Host {
  public:
    QString hangAt;
    bool byNameOnly = false;
    QStringList unanswered;

    automation::Variant invoke(const QString& path, automation::DispId id,
                               automation::InvokeKind kind,
                               automation::VariantList& args) override {
        hang(path, QString::number(id),
             !byNameOnly && (id == host::command::FieldText || id == host::command::FieldValue ||
                             id == host::command::FieldInteger || id == host::command::FieldCount));
        return Host::invoke(path, id, kind, args);
    }
    automation::Variant invokeByName(const QString& path, const QString& name,
                                     automation::InvokeKind kind,
                                     automation::VariantList& args) override {
        hang(path, name, true);
        return Host::invokeByName(path, name, kind, args);
    }
    // Answers again, as a host that was stopped for a while and then resumed.
    void wake() { hung_ = false; }

  private:
    void hang(const QString& path, const QString& member, bool fieldRead) {
        if (!hangAt.isEmpty() &&
            ((path == hangAt && fieldRead) || (!byNameOnly && path.startsWith(hangAt + "/"))))
            hung_ = true;
        if (!hung_) return;
        unanswered << path + " " + member;
        throw automation::makeError(automation::errc::Timeout, "(5000 ms)");
    }
    bool hung_ = false;
};

// Once a call of a command ran out of time, the command is logged and noted as "?", as the
// host would have let the ID run out too, without waiting for it another time-out: whatever
// reader was reading the command.
TEST_F(CommandReader, CommandCutOffByAHungHostIsNotedWithoutAskingItsIdAgain) {
    const struct {
        const char* kind;
        const char* command;
        bool byNameOnly;
    } cases[] = {
        {"dimension", R"({"type": 1002, "id": "HUNG", "dimension": {"axis": "X", "nominal": 2}})",
         false},
        {"size", R"({"type": 1321, "id": "HUNG", "dimension": {}, "fields": {"166/0": 10,
           "1049/0": 10.01, "1050/0": 10.0, "1043/0": 0.02, "1044/0": 0.02, "172/0": 2}})",
         false},
        {"feature control frame", R"({"type": 184, "id": "HUNG", "fields": {"2/0": "HUNG",
           "708/1": 10, "3": ["PLN1"], "662": [0.1]}})",
         false},
        // Cut off in a row of the tolerance: the row's failure report asks for no ID either.
        {"geometric tolerance", R"({"type": 1302, "id": "HUNG", "dimension": {}, "fields": {
           "1066/1": 12, "3": ["PLN1"], "1065": ["1"], "328@SEG=1": ["0.01"]}})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TearDown();
        SetUp();
        auto hanging = std::make_shared<HangingHost>();
        hanging->loadProgramJson(QStringLiteral(R"({"commands": [
                {"type": 1002, "id": "GOOD1", "dimension": {"axis": "X", "nominal": 1}}, %1]})")
                                     .arg(QString::fromUtf8(c.command))
                                     .toUtf8());
        const QString hungPath = hanging->activeProgram()->commands.at(1)->path;
        hanging->hangAt = hungPath;
        hanging->byNameOnly = c.byNameOnly;
        sim_.host = hanging;
        sim_.connector = std::make_shared<automation::InProcessConnector>(hanging);
        acquisition::setHostConnector(sim_.connector);
        ASSERT_TRUE(CheckTvxConnection(false));

        // The walk on to the next command runs out of time too, and ends the read.
        EXPECT_THROW(readEachCommand(), platform::ComError);
        for (const QString& call : hanging->unanswered)
            EXPECT_NE(call, hungPath + " " + QString::number(host::command::Id));
        ASSERT_FALSE(hanging->unanswered.isEmpty());
        EXPECT_TRUE(hanging->unanswered.last().contains("/enum"))
            << hanging->unanswered.join(", ").toStdString();
        EXPECT_EQ(NichtGeleseneBefehle, QStringList{"?"});
        QStringList ids;
        for (const Merkmal& m : Merkmale) ids << m.ID;
        EXPECT_EQ(ids, QStringList{"GOOD1"});
        const QStringList log = debugLog();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.join("\n").contains("(5000 ms)")) << log.join("\n").toStdString();
        if (c.byNameOnly) {
            ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
            EXPECT_TRUE(platform::MessageBoxes::records().at(0).text.contains(
                "<ID=> in procedure getGeoTolValues"))
                << platform::MessageBoxes::records().at(0).text.toStdString();
        }
    }
}

// A host stopped for a while during an event-mode run: each command it did not answer for in
// time is missing, and each one is named, even though none of them has an ID to name it by.
TEST_F(CommandReader, EveryCommandCutOffByAHungHostIsNamed) {
    auto hanging = std::make_shared<HangingHost>();
    hanging->loadProgramJson(QByteArray(R"({"commands": [
        {"type": 1106, "id": "GOOD1", "dimension": {"nominal": 1, "measured": 1}},
        {"type": 1106, "id": "HUNG1", "dimension": {"nominal": 2, "measured": 2}},
        {"type": 1106, "id": "HUNG2", "dimension": {"nominal": 3, "measured": 3}},
        {"type": 1106, "id": "GOOD2", "dimension": {"nominal": 4, "measured": 4}},
        {"type": 184, "id": "HUNG3", "fields": {"2/0": "HUNG3", "708/1": 10, "3": ["PLN1"],
         "662": [0.1]}}]})"));
    sim_.host = hanging;
    sim_.connector = std::make_shared<automation::InProcessConnector>(hanging);
    acquisition::setHostConnector(sim_.connector);
    ASSERT_TRUE(CheckTvxConnection(false));
    std::vector<automation::Object> commands;
    automation::Enumerator e = TvxObjekte.TvxCommands.enumerate();
    for (automation::Object c; e.next(&c);) commands.push_back(c);
    ASSERT_EQ(commands.size(), 5u);
    for (const automation::Object& c : commands) {
        hanging->wake();
        const QString id = c.get(host::command::Id).toText();
        hanging->hangAt = id.startsWith("HUNG") ? c.path() : QString();
        TvxObjekte.TvxCmd = c;
        ReadDimensions();
    }
    QStringList ids;
    for (const Merkmal& m : Merkmale) ids << m.ID;
    EXPECT_EQ(ids, (QStringList{"GOOD1", "GOOD2"}));
    EXPECT_EQ(NichtGeleseneBefehle, (QStringList{"?", "?", "?"}));
}

TEST_F(CommandReader, QzvCommentEndsOnlyAnEventModeRun) {
    const std::pair<const char*, int> cases[] = {
        {"QZV", 1},  {"qzv", 1},         {"Qzv", 1},  {" QZV", 0},
        {"QZV ", 0}, {"QZV\r\nmore", 0}, {"QZV1", 0},
    };
    for (const auto& [text, starts] : cases) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(attach(keywordComment(text)));
        view.qzvTimerStarts = 0;
        blnEventModus = true;
        readEachCommand();
        EXPECT_EQ(view.qzvTimerStarts, starts);
        blnEventModus = false;
        readEachCommand();
        EXPECT_EQ(view.qzvTimerStarts, starts);
        EXPECT_EQ(AnzahlDerMerkmale(), 0);
        EXPECT_EQ(AnzahlDerKommentare(), 0);  // keyword comments are no operator blocks
    }
}

TEST_F(CommandReader, ResultsFileDirective) {
    struct Case {
        const char* text;
        bool active;
        const char* sheet;
        const char* file;
    };
    const Case cases[] = {
        {"CREATE ASN/COA RESULTS FILE\r\nSheet=|A\r\nFile=|B", true, "Sheet=|A", "File=|B"},
        {"create asn/coa results file\r\n  sheet  \r\n file \r\nextra", true, "  sheet  ",
         " file "},
        {"Create ASN/COA Results File\r\nOnly sheet", true, "Only sheet", ""},
        {"CREATE ASN/COA RESULTS FILE", false, "", ""},
        {"CREATE ASN/COA RESULTS FILE \r\nSheet", false, "", ""},
        {"NOTE\r\nCREATE ASN/COA RESULTS FILE\r\nSheet", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(attach(keywordComment(c.text)));
        ReadAllDimensions();
        EXPECT_EQ(ResultsFile.blnAktiv, c.active);
        EXPECT_EQ(ResultsFile.SheetNamePattern, c.sheet);
        EXPECT_EQ(ResultsFile.FileNamePattern, c.file);
        EXPECT_EQ(ResultsFile.PartProgram, c.active ? "/parts/P1.PRG" : "");
    }
}

TEST_F(CommandReader, DirectiveIsNotTakenInEventMode) {
    ASSERT_TRUE(attach(keywordComment("CREATE ASN/COA RESULTS FILE\r\nS\r\nF")));
    blnEventModus = true;
    readEachCommand();
    EXPECT_FALSE(ResultsFile.blnAktiv);
}

TEST_F(CommandReader, EventModeKeepsTheDirectiveOfTheSameProgramOnly) {
    // Another program opened in the host, also one whose path differs from the directive's
    // program only in its extension: its run never takes the old directive.
    for (const char* otherPath : {"/parts/OTHER.PRG", "/parts/P1.PRH", "/parts/P1_PRG"}) {
        SCOPED_TRACE(otherPath);
        ASSERT_TRUE(attach(keywordComment("CREATE ASN/COA RESULTS FILE\r\nS\r\nF")));
        ReadAllDimensions();
        ASSERT_TRUE(ResultsFile.blnAktiv);

        // Event mode on the same program: the directive stays.
        ResetReaderRunState(PartProgPath);
        EXPECT_TRUE(ResultsFile.blnAktiv);

        hostsim::PartProgram& other = sim_.host->loadProgramJson(
            QStringLiteral(R"({"path": "%1", "commands": []})").arg(otherPath).toUtf8(), "", false);
        sim_.host->openProgram(other);
        ASSERT_TRUE(CheckTvxConnection(false));
        ASSERT_EQ(PartProgPath, otherPath);
        ResetReaderRunState(PartProgPath);
        EXPECT_FALSE(ResultsFile.blnAktiv);
        EXPECT_TRUE(ResultsFile.SheetNamePattern.isEmpty());
    }
}

TEST_F(CommandReader, AssignmentFillsTheFirstMatchingHeaderRow) {
    ASSERT_TRUE(attach(R"({"commands": [
        {"assignment": {"name": "partno", "value": "  4711-A  "}},
        {"assignment": {"name": " OPERATOR", "value": "Shift A"}},
        {"assignment": {"name": "ORDER", "value": 815}},
        {"assignment": {"name": "MISSING", "value": "x"}}]})"));
    core::HEADER = "1";
    view.setHeaderNames({"  PartNo ", "OPERATOR", "PARTNO", "Order"});
    ReadAllDimensions();
    EXPECT_EQ(view.headerValues, QStringList({"4711-A", "", "", "815"}));
    EXPECT_EQ(Zustand.ZuweisungName, "MISSING");
    EXPECT_EQ(AnzahlDerMerkmale(), 0);

    core::HEADER = "0";
    view.setHeaderNames({"PARTNO"});
    ReadAllDimensions();
    EXPECT_EQ(view.headerValues, QStringList({""}));
}

// An assigned number is header text in the locale's own number form, as the data numbers of
// the result file beside it are; texts, whole numbers and flags read alike everywhere.
TEST_F(CommandReader, AssignedNumbersAreHeaderTextInTheLocale) {
    ASSERT_TRUE(attach(R"({"commands": [
        {"assignment": {"name": "A", "value": 1234.5}},
        {"assignment": {"name": "B", "value": 0.000012}},
        {"assignment": {"name": "C", "value": {"int": 815}}},
        {"assignment": {"name": "D", "value": "12.5"}},
        {"assignment": {"name": "E", "value": true}},
        {"assignment": {"name": "F", "value": -0.25}}]})"));
    core::HEADER = "1";
    const struct {
        const char* locale;
        QStringList values;
    } cases[] = {
        {"C", {"1234.5", "1.2E-05", "815", "12.5", "True", "-0.25"}},
        {"en_US", {"1234.5", "1.2E-05", "815", "12.5", "True", "-0.25"}},
        {"de_DE", {"1234,5", "1,2E-05", "815", "12.5", "True", "-0,25"}},
        {"fr_FR", {"1234,5", "1,2E-05", "815", "12.5", "True", "-0,25"}},
    };
    const QLocale before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        view.setHeaderNames({"A", "B", "C", "D", "E", "F"});
        ReadAllDimensions();
        EXPECT_EQ(view.headerValues, c.values);
    }
    QLocale::setDefault(before);
}

// Names in another letter case meet letter for letter: a capital dotted I is a small i, not
// an i with a combining dot, in whichever of the two names it stands.
TEST_F(CommandReader, AssignmentNamesMeetInAnyLetterCase) {
    ASSERT_TRUE(attach(R"({"commands": [
        {"assignment": {"name": "iş emri", "value": "A1"}},
        {"assignment": {"name": "SİPARİŞ", "value": "B2"}},
        {"assignment": {"name": "ΜΉΚΟΣ", "value": "C3"}},
        {"assignment": {"name": "ŘEZ Č.", "value": "D4"}},
        {"assignment": {"name": "ılık", "value": "E5"}}]})"));
    core::HEADER = "1";
    view.setHeaderNames({QString::fromUtf8("İŞ EMRİ"), QString::fromUtf8("sipariş"),
                         QString::fromUtf8("μήκοσ"), QString::fromUtf8("řez č."),
                         QString::fromUtf8("ILIK")});
    ReadAllDimensions();
    // "ılık" has a dotless i, which no case change turns into "I".
    EXPECT_EQ(view.headerValues, QStringList({"A1", "B2", "C3", "D4", ""}));
}

TEST_F(CommandReader, WalkShowsProgressAndPutsTheHostPropertyBack) {
    ASSERT_TRUE(attach(R"({"commands": [
        {"type": 1002, "id": "A", "dimension": {"axis": "X"}},
        {"type": 1001},
        {"type": 1002, "id": "B", "dimension": {"axis": "X"}}]})"));
    for (const bool initially : {true, false}) {
        SCOPED_TRACE(initially);
        sim_.host->settings().property8 = initially;
        sim_.host->setRecording(true);
        sim_.host->clearCalls();
        view.progressValues.clear();
        view.statusHistory.clear();
        ReadAllDimensions();
        QStringList puts;
        for (const hostsim::CallRecord& c : sim_.host->calls())
            if (c.role == "application" && c.member == "8" && c.kind == automation::InvokeKind::Put)
                puts << c.args.value(0).debugText();
        if (initially)
            EXPECT_EQ(puts, QStringList({"Bool False", "Bool True", "Bool True"}));
        else
            EXPECT_EQ(puts, QStringList({"Bool False", "Bool True"}));
        EXPECT_TRUE(sim_.host->settings().property8);
        EXPECT_EQ(view.progressMaximum, 3);
        EXPECT_EQ(view.progressValues, std::vector<int>({1, 2, 3}));
        EXPECT_FALSE(view.progressVisible);
        EXPECT_EQ(view.statusHistory, QStringList({"Reading the part program ...", ""}));
        EXPECT_EQ(Zustand.BefehleGelesen, 3);
        EXPECT_TRUE(TvxObjekte.TvxCmd.isNothing());
        EXPECT_EQ(AnzahlDerMerkmale(), 2);
    }
}

TEST_F(CommandReader, ProgramWithoutCommandsEvaluatesAnEmptyTable) {
    ASSERT_TRUE(attach(R"({"commands": []})"));
    Merkmale.append();  // left from an earlier reading
    ReadAllDimensions();
    EXPECT_EQ(view.progressMaximum, 0);
    EXPECT_EQ(AnzahlDerMerkmale(), 0);
    EXPECT_EQ(view.counts[CountLabel::Ok], "0");
    EXPECT_EQ(view.counts[CountLabel::Critical], "0");
    EXPECT_EQ(view.counts[CountLabel::OutOfTolerance], "0");
    EXPECT_EQ(view.lamps[Lamp::Ok], LampGreen);
}

TEST_F(CommandReader, CommandFailingHalfwayLeavesNothingAndIsLoggedWithItsId) {
    ASSERT_TRUE(attach(R"({"commands": [
        {"comment": {"lines": ["Note"]}},
        {"type": 1002, "id": "GOOD1", "dimension": {"axis": "X", "nominal": 1}},
        {"type": 1000, "id": "HDR", "dimension": {"features": ["CIR1"]}},
        {"type": 1002, "id": "HDR", "dimension": {"headerLine": true, "axis": "X"}},
        {"type": 1003, "id": "HDR", "dimension": {"headerLine": true, "axis": "Y",
           "members": {"12": "n/a"}}},
        {"type": 1001},
        {"type": 1106, "id": "BAD", "dimension": {"members": {"10": "12,5 mm"}}},
        {"type": 1002, "id": "GOOD2", "dimension": {"axis": "X", "nominal": 2}}]})"));
    ReadAllDimensions();
    QStringList ids;
    QList<int> lines;
    for (const Merkmal& m : Merkmale) {
        ids << m.ID + "/" + m.Achse;
        lines << m.KommentarZeile;
    }
    EXPECT_EQ(ids, QStringList({"GOOD1/X", "HDR/X", "GOOD2/X"}));
    EXPECT_EQ(lines, QList<int>({1, 1, 1}));
    const QStringList log = debugLog();
    ASSERT_EQ(log.size(), 4) << log.join("\n").toStdString();
    EXPECT_TRUE(
        log[0].contains("Error: 13 (Type mismatch), command ID HDR; mdl_MERKMALE_LESEN in "
                        "Procedure ReadDimensions, Line 70."))
        << log[0].toStdString();
    EXPECT_TRUE(log[1].contains("command ID BAD;")) << log[1].toStdString();
    // At the end of the read the operator learns which commands are missing, and the log
    // names each of them.
    EXPECT_TRUE(
        log[2].endsWith("Error: Command HDR could not be read; it is missing from the "
                        "list and from every output; mdl_MERKMALE_LESEN in Procedure "
                        "fctEndProgram, Line 85."))
        << log[2].toStdString();
    EXPECT_TRUE(log[3].contains("Command BAD could not be read")) << log[3].toStdString();
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.endsWith(":\r\n\r\nHDR\r\nBAD")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
    EXPECT_TRUE(NichtGeleseneBefehle.isEmpty());

    // The next read starts without them.
    ReadAllDimensions();
    EXPECT_EQ(platform::MessageBoxes::records().size(), 2);
    EXPECT_EQ(platform::MessageBoxes::records().last().text, boxes[0].text);
}

// A value the host gives as text that is no number drops the command whatever reader reads
// it; the end of the read names every such command once, in reading order, and the
// language line of the message.
TEST_F(CommandReader, EveryReaderNamesTheCommandsItCouldNotReadAtTheEnd) {
    core::LanguageStrings.MessageBoxen = QStringList(55, "-");
    core::LanguageStrings.MessageBoxen << "Not read:";  // line 55
    ASSERT_TRUE(attach(R"({"signConvention": 0, "commands": [
        {"type": 1321, "id": "SIZE1", "dimension": {}, "fields": {"166/0": 10, "1049/0": "n/a",
           "1050/0": "n/a", "1043/0": 0.02, "1044/0": 0.02, "172/0": 2}},
        {"type": 1106, "id": "OK1", "dimension": {"nominal": 5, "measured": 5.01}},
        {"type": 1106, "id": "DIST1", "dimension": {"members": {"12": "n/a"}}},
        {"type": 184, "id": "FCF1", "fields": {"2/0": "FCF1", "708/1": 10, "3": ["PLN1"],
           "662": ["n/a"]}}]})"));
    ReadAllDimensions();
    QStringList ids;
    for (const Merkmal& m : Merkmale) ids << m.ID;
    EXPECT_EQ(ids, QStringList{"OK1"});
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_FALSE(boxes.isEmpty());
    // The size and frame readers report each failure as it happens; the last box names all.
    EXPECT_EQ(boxes.last().text, "Not read:\r\n\r\nSIZE1\r\nDIST1\r\nFCF1");
    QStringList named;
    for (const QString& line : debugLog())
        if (line.contains("could not be read; it is missing")) named << line.section(' ', 7, 7);
    EXPECT_EQ(named, (QStringList{"SIZE1", "DIST1", "FCF1"}));
    // The rest of the read is evaluated as before.
    EXPECT_EQ(AnzOK + AnzKritisch + AnzOOT, 1);
}

// A header command that cannot be read leaves the cache of the header before it. The lines
// that would take their name from it are not read either, so that no value appears under
// another characteristic's name; the next header that is read makes its lines readable again.
TEST_F(CommandReader, LinesOfAHeaderThatCouldNotBeReadAreNotNamedAfterAnEarlierHeader) {
    struct Case {
        const char* name;
        const char* commands;  // after a header LOC1 that is read, with one axis line
        QStringList records;   // ID/Achse/Element1 of each record after LOC1's
        QStringList unread;
    };
    const Case cases[] = {
        {"axis lines",
         R"({"type": 1000, "id": "LOC2", "dimension": {"features": ["CIR2"],
               "members": {"22": "x"}}},
             {"type": 1002, "id": "LOC2", "dimension": {"headerLine": true, "axis": "X"}},
             {"type": 1003, "id": "LOC2", "dimension": {"headerLine": true, "axis": "Y"}},
             {"type": 1001, "id": "END2"},
             {"type": 1002, "id": "D1", "dimension": {"axis": "X"}}]})",
         {"D1/X/"},
         {"LOC2"}},
        {"header failing after its cache was filled",
         R"({"type": 1000, "id": "LOC2", "dimension": {"features": ["CIR2"],
               "members": {"30": "x"}}},
             {"type": 1002, "id": "LOC2", "dimension": {"headerLine": true, "axis": "X"}},
             {"type": 1001, "id": "END2"}]})",
         {},
         {"LOC2"}},
        {"axis reader lines",
         R"({"type": 1200, "id": "TP2", "dimension": {"features": ["CIR2"],
               "members": {"25": "x"}}},
             {"type": 1202, "id": "TP2", "dimension": {"axisLine": true, "axis": "X"}},
             {"type": 1201, "id": "END2"}]})",
         {},
         {"TP2"}},
        {"temperatures",
         R"({"type": 404, "id": "TEMP", "dimension": {"members": {"22": "x"}}},
             {"type": 405, "id": "TEMP", "dimension": {"nominal": 20}},
             {"type": 409, "id": "END2"}]})",
         {},
         {"TEMP"}},
        {"thickness-gage block",
         R"({"type": 2119, "id": "TG"},
             {"type": 1000, "id": "TH", "dimension": {"members": {"25": "x"}}},
             {"type": 1002, "id": "TH", "dimension": {"axis": "X"}},
             {"type": 213, "id": "END2"}]})",
         {},
         {"TH"}},
        {"a header read again",
         R"({"type": 1000, "id": "LOC2", "dimension": {"members": {"22": "x"}}},
             {"type": 1002, "id": "LOC2", "dimension": {"headerLine": true, "axis": "X"}},
             {"type": 1001, "id": "END2"},
             {"type": 1000, "id": "LOC3", "dimension": {"features": ["CIR3"]}},
             {"type": 1002, "id": "LOC3", "dimension": {"headerLine": true, "axis": "X"}},
             {"type": 1001, "id": "END3"}]})",
         {"LOC3/X/CIR3"},
         {"LOC2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(attach(QStringLiteral(R"({"commands": [
            {"type": 1000, "id": "LOC1", "dimension": {"features": ["CIR1"]}},
            {"type": 1002, "id": "LOC1", "dimension": {"headerLine": true, "axis": "X"}},
            {"type": 1001, "id": "END1"},)") +
                           QString::fromUtf8(c.commands)));
        ResetDimensionData();
        readEachCommand();
        QStringList records;
        for (const Merkmal& m : Merkmale) records << m.ID + "/" + m.Achse + "/" + m.Element1;
        ASSERT_FALSE(records.isEmpty());
        EXPECT_EQ(records.takeFirst(), "LOC1/X/CIR1");
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(NichtGeleseneBefehle, c.unread);
        NichtGeleseneBefehle.clear();
    }
}

// A read that ended without its evaluation inside a thickness-gage block (the host went away
// there, or event mode was switched off) leaves no block behind: the next reading reads its
// dimensions as they stand, whichever way it starts.
TEST_F(CommandReader, AReadingCutOffInsideABlockLeavesNoBlockToTheNext) {
    const char* const block = R"({"commands": [
        {"type": 2119, "id": "TG1"},
        {"type": 1000, "id": "HEAD", "dimension": {"unit": 1}},
        {"type": 1002, "id": "HEAD", "dimension": {"axis": "X"}}]})";
    const char* const plain = R"({"commands": [
        {"type": 1005, "id": "DIA1", "dimension": {"nominal": 10, "measured": 10.01,
         "plusTol": 0.1, "minusTol": 0.1}},
        {"type": 213, "id": "END"}]})";
    struct Restart {
        const char* name;
        std::function<void()> read;
    };
    const Restart restarts[] = {
        {"read on demand", [] { ReadAllDimensions(); }},
        {"event-mode run",
         [this] {
             ResetReaderRunState(PartProgPath);
             readEachCommand();
             fctEndProgram();
         }},
    };
    for (const Restart& r : restarts) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(attach(block));
        ResetDimensionData();
        readEachCommand();  // no evaluation follows: the reading was cut off
        ASSERT_TRUE(Zustand.blnThicknessGageBlock);
        ASSERT_TRUE(attach(plain));
        r.read();
        ASSERT_EQ(AnzahlDerMerkmale(), 1);
        EXPECT_EQ(Merkmale[1].ID, "DIA1");
        EXPECT_EQ(Merkmale[1].Achse, "M");
        EXPECT_EQ(Merkmale[1].Typ, "D_LOCATION");
        EXPECT_EQ(AnzOK, 1);
    }
}

TEST_F(CommandReader, HostGoneMidWalkRaisesAfterPuttingTheDisplayBack) {
    ASSERT_TRUE(attach(R"({"commands": [
        {"type": 1002, "id": "A", "dimension": {"axis": "X"}},
        {"type": 1002, "id": "B", "dimension": {"axis": "X"}},
        {"type": 1002, "id": "C", "dimension": {"axis": "X"}}]})"));
    struct StoppingView : acqtest::FakeView {
        hostsim::Host* host = nullptr;
        void setProgressValue(int value) override {
            FakeView::setProgressValue(value);
            if (value == 2) host->shutDown();
        }
    } stopping;
    stopping.host = sim_.host.get();
    setMainView(&stopping);
    EXPECT_THROW(ReadAllDimensions(), platform::ComError);
    EXPECT_FALSE(stopping.progressVisible);
    EXPECT_EQ(stopping.status, "");
    EXPECT_EQ(AnzahlDerMerkmale(), 1);
    EXPECT_EQ(stopping.lamps.value(Lamp::Ok), LampGreenOff);  // no evaluation ran
}

TEST_F(CommandReader, AxisReaderRunsAtMostOnce) {
    struct Case {
        bool merrin;
        qint32 type;
        qint16 useNeue;
        const char* axis;
        bool ohne;
        bool mit;
        int runs;
    };
    const Case cases[] = {
        {false, 1202, 0, "X", false, false, 1},
        {false, 1202, 0, "X", true, true, 1},
        {true, 1202, 0, "X", false, false, 0},  // MerrinRegel: only TRUE_DIAM_LOCATION
        {true, 1209, 0, "TP", false, false, 1},
        {false, 1209, 1, "TP", true, false, 1},
        {false, 1209, 1, "TP", false, true, 1},
        {false, 1209, 1, "TP", true, true, 1},  // both switches: still once
        {false, 1202, 1, "X", true, false, 0},
        {false, 1202, 1, "X", false, true, 1},
        {false, 1209, 1, "tp", true, false, 0},
        {false, 1209, 1, "TP", false, false, 0},
        {false, 1209, -1, "TP", true, true, 0},  // true but not 1
        {false, 1209, 2, "TP", true, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AxisReaderRuns(c.merrin, c.type, c.useNeue, c.axis, c.ohne, c.mit), c.runs)
            << c.merrin << " " << c.type << " " << c.useNeue << " " << c.axis << " " << c.ohne
            << " " << c.mit;
}

TEST_F(CommandReader, ProgramsBeyondSixteenBitCountsReadCompletely) {
    constexpr int kRecords = 33000;
    QJsonArray commands;
    commands.append(QJsonObject{{"comment", QJsonObject{{"lines", QJsonArray{"Start"}}}}});
    for (int i = 0; i < kRecords; ++i)
        commands.append(QJsonObject{
            {"type", 1002},
            {"id", QStringLiteral("D%1").arg(i)},
            {"dimension",
             QJsonObject{{"axis", "X"}, {"nominal", i}, {"plusTol", 1}, {"minusTol", 1}}}});
    for (int i = 0; i < 33000; ++i)
        commands.append(QJsonObject{{"comment", QJsonObject{{"lines", QJsonArray{"c"}}}}});
    commands.append(
        QJsonObject{{"type", 1002}, {"id", "LAST"}, {"dimension", QJsonObject{{"plusTol", 1}}}});
    ASSERT_TRUE(attach(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"commands", commands}}).toJson(QJsonDocument::Compact))));
    ReadAllDimensions();
    ASSERT_EQ(AnzahlDerMerkmale(), kRecords + 1);
    EXPECT_EQ(Zustand.AnzahlBefehle, kRecords + 33002);
    EXPECT_EQ(Zustand.BefehleGelesen, kRecords + 33002);
    EXPECT_EQ(Merkmale[kRecords].ID, "D32999");
    EXPECT_EQ(Merkmale[kRecords + 1].KommentarNr, 33001);
    EXPECT_EQ(AnzOK + AnzKritisch + AnzOOT, kRecords + 1);
    EXPECT_EQ(AnzOK, kRecords);
    EXPECT_EQ(AnzKritisch, 1);  // LAST: measured on its lower limit
    EXPECT_TRUE(debugLog().isEmpty());
}

}  // namespace
