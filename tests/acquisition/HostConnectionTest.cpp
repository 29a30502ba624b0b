#include <gtest/gtest.h>

#include "AcquisitionTestSupport.h"
#include "acquisition/HostConnection.h"

using namespace acquisition;

namespace {

const char* kProgram = R"({"name": "BRACKET", "programName": "Bracket 4711", "revision": "C",
    "drawingNumber": "Z-4711-03", "path": "/parts/BRACKET.PRG",
    "commands": [{"type": 1106, "id": "D1", "dimension": {"nominal": 5}}]})";

class HostConnection : public acqtest::AcquisitionFixture {};

TEST_F(HostConnection, VersionGate) {
    struct Case {
        const char* version;
        bool attached;
    };
    const Case cases[] = {{"2015", true},  {"2019 R1", true}, {"20150", true},
                          {"2014", false}, {"12", false},     {"2014.9", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        host(kProgram).host->settings().version = c.version;
        view.connectionTimerStops = 0;
        endStatuses.clear();
        platform::MessageBoxes::clearRecords();
        EXPECT_EQ(TvxConnect(), c.attached);
        EXPECT_EQ(blnTvxVerbunden, c.attached);
        EXPECT_EQ(TvxObjekte.TvxApp.isNothing(), !c.attached);
        if (c.attached) {
            EXPECT_TRUE(boxTexts().isEmpty());
            EXPECT_TRUE(endStatuses.empty());
            continue;
        }
        const QString text =
            QString(c.version) + " is not supported for this version of application.";
        EXPECT_EQ(view.connectionTimerStops, 1);
        EXPECT_EQ(endStatuses, std::vector<int>{1});
        ASSERT_EQ(boxTexts(), QStringList{"Talvex " + text});
        EXPECT_EQ(platform::MessageBoxes::records().at(0).icon, platform::MsgIcon::Critical);
        EXPECT_TRUE(debugLog().last().contains(
            "Error: 0 (" + text + "); mdl_TALVEX_VERBINDEN in Procedure TvxConnect, Line 50."))
            << debugLog().last().toStdString();
    }
}

TEST_F(HostConnection, RefusedVersionReleasesEveryReference) {
    ASSERT_TRUE(attach(kProgram));
    TvxObjekte.TvxCmd = TvxObjekte.TvxCommands;  // any reference
    sim_.host->settings().version = "2014";
    EXPECT_FALSE(TvxConnect());
    for (const automation::Object* o :
         {&TvxObjekte.TvxApp, &TvxObjekte.TvxPartProg, &TvxObjekte.TvxCommands, &TvxObjekte.TvxCmd})
        EXPECT_TRUE(o->isNothing());
}

TEST_F(HostConnection, VersionThatIsNoNumberIsReportedAndLeavesItUnattached) {
    host(kProgram).host->settings().version = "V15";
    EXPECT_FALSE(TvxConnect());
    EXPECT_TRUE(TvxObjekte.TvxApp.isNothing());
    EXPECT_TRUE(endStatuses.empty());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts().at(0), "Error 13 (Type mismatch) in procedure TvxConnect, line 40.");
}

TEST_F(HostConnection, NoHostWindowMeansNotAttachedWithoutAMessage) {
    host(kProgram).host->shutDown();
    EXPECT_FALSE(IsTvxRunning());
    EXPECT_FALSE(TvxConnect());
    EXPECT_TRUE(TvxAttachError.isEmpty());  // an unattended start logs "not running"
    EXPECT_TRUE(TvxObjekte.TvxApp.isNothing());
    EXPECT_FALSE(TvxMrLoaded());
    EXPECT_FALSE(CheckTvxConnection(false));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(view.labels[ProgramLabel::FileName], " ----- Talvex is not running. ----- ");
    EXPECT_EQ(view.fileNameColor, QColor(255, 0, 0));
    EXPECT_TRUE(view.fileNameCentred);

    EXPECT_FALSE(CheckTvxConnection(true));
    ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
    const auto box = platform::MessageBoxes::records().at(0);
    EXPECT_EQ(box.text, "Talvex is not running.\r\n\r\nStart Talvex and try again.");
    EXPECT_EQ(box.title, "Talvex Connection");
    EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
}

// A bus that did not answer the question whether the host runs (its daemon stopped) tells
// nothing of the host: what an unattended start logs is that silence, not an absent host.
TEST_F(HostConnection, ABusWithoutAnAnswerIsNamedAsTheReasonNotToAttach) {
    struct SilentBus : automation::HostConnector {
        bool hostWindowExists() override { return false; }
        QString lastCheckError() const override { return QStringLiteral("no answer in time"); }
        automation::Object createApplication() override { return {}; }
        automation::HostWindow hostWindow() override { return {}; }
    };
    acquisition::setHostConnector(std::make_shared<SilentBus>());
    EXPECT_FALSE(TvxConnect());
    EXPECT_EQ(TvxAttachError, "no answer in time");
    EXPECT_TRUE(TvxObjekte.TvxApp.isNothing());
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(HostConnection, AttachedWithoutAPartProgram) {
    const char* programs[] = {
        "",                                               // none open
        R"({"name": "", "commands": [{"type": 1002}]})",  // a program without a name
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        platform::MessageBoxes::clearRecords();
        view.labels[ProgramLabel::ProgramName] = "old";
        host(program);
        EXPECT_FALSE(CheckTvxConnection(true));
        EXPECT_TRUE(blnTvxVerbunden);
        EXPECT_FALSE(TvxMrLoaded());
        ASSERT_EQ(boxTexts(),
                  QStringList{"No part program is open.\r\n\r\nOpen a part program in Talvex."});
        EXPECT_EQ(view.labels[ProgramLabel::FileName], " ----- No part program is open. ----- ");
        EXPECT_EQ(view.fileNameColor, QColor(255, 0, 0));
        EXPECT_TRUE(view.labels[ProgramLabel::ProgramName].isEmpty());
        EXPECT_TRUE(view.labels[ProgramLabel::Revision].isEmpty());
        EXPECT_TRUE(view.labels[ProgramLabel::DrawingNumber].isEmpty());
    }
}

TEST_F(HostConnection, WithoutLanguageTextsTheMessageIsFixed) {
    core::blnLanguageLoaded = false;
    host(kProgram).host->shutDown();
    EXPECT_FALSE(CheckTvxConnection(true));
    ASSERT_FALSE(platform::MessageBoxes::records().isEmpty());
    const auto box = platform::MessageBoxes::records().at(0);
    EXPECT_EQ(box.text, "Talvex Connection fails");
    EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(box.title, "Mensarix");
}

TEST_F(HostConnection, PartProgramFoundShowsItsHeaderTexts) {
    view.fileNameCentred = true;
    EXPECT_TRUE(attach(kProgram));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(PartProgName, "/parts/BRACKET");
    EXPECT_EQ(PartProgPath, "/parts/BRACKET.PRG");
    EXPECT_FALSE(TvxObjekte.TvxCommands.isNothing());
    EXPECT_EQ(view.labels[ProgramLabel::FileName], "BRACKET.PRG");
    EXPECT_EQ(view.labels[ProgramLabel::ProgramName], "Bracket 4711");
    EXPECT_EQ(view.labels[ProgramLabel::Revision], "C");
    EXPECT_EQ(view.labels[ProgramLabel::DrawingNumber], "Z-4711-03");
    EXPECT_EQ(view.fileNameColor, QColor(0, 0, 0));
    EXPECT_FALSE(view.fileNameCentred);
}

TEST_F(HostConnection, ProgramPathLessItsExtension) {
    EXPECT_EQ(PathLessExtension("/parts/BLOCK.PRG"), "/parts/BLOCK");
    EXPECT_EQ(PathLessExtension(".PRG"), "");
    EXPECT_EQ(PathLessExtension("PRG"), "");
}

TEST_F(HostConnection, DisconnectKeepsTheAttachFlagAndTheProgramName) {
    ASSERT_TRUE(attach(kProgram));
    TvxDisconnect();
    TvxDisconnect();  // harmless when already released
    EXPECT_TRUE(TvxObjekte.TvxApp.isNothing());
    EXPECT_TRUE(TvxObjekte.TvxPartProg.isNothing());
    EXPECT_TRUE(blnTvxVerbunden);
    EXPECT_EQ(PartProgName, "/parts/BRACKET");
    EXPECT_EQ(PartProgPath, "/parts/BRACKET.PRG");
}

TEST_F(HostConnection, EveryCheckPicksUpTheProgramOpenNow) {
    ASSERT_TRUE(attach(kProgram));
    hostsim::PartProgram& other = sim_.host->loadProgramJson(
        R"({"name": "SHAFT", "path": "/parts/SHAFT.PRG", "commands": []})", "", false);
    sim_.host->openProgram(other);
    EXPECT_TRUE(CheckTvxConnection(false));
    EXPECT_EQ(PartProgName, "/parts/SHAFT");
    EXPECT_EQ(PartProgPath, "/parts/SHAFT.PRG");
    EXPECT_EQ(view.labels[ProgramLabel::FileName], "SHAFT.PRG");
}

}  // namespace
