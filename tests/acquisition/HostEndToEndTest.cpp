// The host connection against talvex-sim on a private session bus of the test's own.

#include <gtest/gtest.h>

#include <signal.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "AcquisitionTestSupport.h"
#include "ProgramGenerator.h"
#include "ReaderTestSupport.h"
#include "SimProcess.h"
#include "acquisition/CommandReader.h"
#include "acquisition/HostConnection.h"
#include "automation/DBusHost.h"
#include "automation/Errors.h"

using namespace acquisition;
using hostsim::testing::PrivateBus;
using hostsim::testing::SimProcess;

namespace {

const QString kBracket = QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.json");

class HostOverBus : public acqtest::AcquisitionFixture {
  protected:
    void SetUp() override {
        AcquisitionFixture::SetUp();
        ASSERT_TRUE(bus_.ok()) << bus_.error().toStdString();
        connection_ = bus_.connect();
        ASSERT_TRUE(connection_.isConnected());
        setHostConnector(std::make_shared<automation::DBusConnector>(bus_.address(), 5000));
    }
    void TearDown() override {
        TvxDisconnect();
        sim_.reset();
        AcquisitionFixture::TearDown();
    }
    void start(const QStringList& args) {
        sim_ = std::make_unique<SimProcess>(bus_, args);
        ASSERT_TRUE(sim_->waitReady(connection_)) << sim_->errorOutput().toStdString();
    }

    PrivateBus bus_;
    QDBusConnection connection_{QString()};
    std::unique_ptr<SimProcess> sim_;
};

TEST_F(HostOverBus, NoHostMeansNotAttachedAndNoMessageUnlessAsked) {
    EXPECT_FALSE(IsTvxRunning());
    EXPECT_FALSE(TvxConnect());
    EXPECT_TRUE(TvxObjekte.TvxApp.isNothing());
    EXPECT_FALSE(CheckTvxConnection(false));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(view.labels[ProgramLabel::FileName], " ----- Talvex is not running. ----- ");
    EXPECT_EQ(view.fileNameColor, QColor(255, 0, 0));

    EXPECT_FALSE(CheckTvxConnection(true));
    EXPECT_EQ(boxTexts(), QStringList{"Talvex is not running.\r\n\r\nStart Talvex and try again."});
}

TEST_F(HostOverBus, Version2014IsRefused) {
    start({"--host-version", "2014", kBracket});
    EXPECT_TRUE(IsTvxRunning());
    EXPECT_FALSE(CheckTvxConnection(true));
    EXPECT_FALSE(blnTvxVerbunden);
    EXPECT_EQ(endStatuses, std::vector<int>{1});
    EXPECT_EQ(view.connectionTimerStops, 1);
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_EQ(boxTexts().at(0), "Talvex 2014 is not supported for this version of application.");
    EXPECT_TRUE(TvxObjekte.TvxApp.isNothing());
}

TEST_F(HostOverBus, Version2015IsAttachedAndTheHeaderLabelsFilled) {
    start({"--host-version", "2015", kBracket});
    EXPECT_TRUE(CheckTvxConnection(true));
    EXPECT_TRUE(blnTvxVerbunden);
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_TRUE(PartProgName.endsWith("/examples/BRACKET"));
    EXPECT_EQ(view.labels[ProgramLabel::FileName], "BRACKET.PRG");
    EXPECT_EQ(view.labels[ProgramLabel::ProgramName], "Bracket 4711");
    EXPECT_EQ(view.labels[ProgramLabel::Revision], "C");
    EXPECT_EQ(view.labels[ProgramLabel::DrawingNumber], "Z-4711-03");
    EXPECT_EQ(view.fileNameColor, QColor(0, 0, 0));
    EXPECT_FALSE(view.fileNameCentred);
}

TEST_F(HostOverBus, ProgramWithAnEmptyNameIsNoPartProgram) {
    QTemporaryDir dir;
    const QString file = dir.filePath("noname.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"name": "", "commands": [{"type": 1002}]})");
    f.close();
    start({file});
    EXPECT_FALSE(CheckTvxConnection(true));
    EXPECT_TRUE(blnTvxVerbunden);
    EXPECT_EQ(boxTexts(),
              QStringList{"No part program is open.\r\n\r\nOpen a part program in Talvex."});
    EXPECT_EQ(view.labels[ProgramLabel::FileName], " ----- No part program is open. ----- ");
    EXPECT_TRUE(view.labels[ProgramLabel::ProgramName].isEmpty());
}

TEST_F(HostOverBus, ReadsTheExampleProgramAndLeavesTheHostAsItWas) {
    start({kBracket});
    ASSERT_TRUE(CheckTvxConnection(false));
    ReadAllDimensions();
    EXPECT_GT(AnzahlDerMerkmale(), 5);
    EXPECT_EQ(Merkmale[1].Typ, "X_TEMPERATURE");
    EXPECT_TRUE(ResultsFile.blnAktiv);
    EXPECT_TRUE(TvxObjekte.TvxApp.get(8).toBool());
    EXPECT_EQ(AnzOK + AnzKritisch + AnzOOT, AnzahlDerMerkmale());
}

// The same reads one call at a time over the bus (the form every host answers) and in
// batches over the connection of the reader's own: the same table, comment blocks and log.
TEST_F(HostOverBus, ReadsAlikeOneCallAtATimeAndInBatches) {
    QTemporaryDir dir;
    const QString generated = dir.filePath("generated.json");
    QFile f(generated);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(benchdata::generatePartProgram(300, 5)).toJson());
    f.close();
    for (const QString& program : {kBracket, generated}) {
        SCOPED_TRACE(program.toStdString());
        start({program});
        QStringList tables[2], comments[2], logs[2];
        for (int batched = 0; batched < 2; ++batched) {
            auto connector = std::make_shared<automation::DBusConnector>(bus_.address(), 5000);
            connector->setBatchedReads(batched == 1);
            connector->setDirectCalls(batched == 1);
            setHostConnector(connector);
            ASSERT_TRUE(CheckTvxConnection(false));
            const qsizetype logged = debugLog().size();
            ReadAllDimensions();
            tables[batched] = acqtest::describeTable();
            for (const Kommentar& k : Kommentare) comments[batched] << k.Zeilen.join('|');
            for (const QString& line : debugLog().mid(logged))
                logs[batched] << line.section(QStringLiteral(" - "), 1);
            TvxDisconnect();
        }
        EXPECT_GT(tables[0].size(), 5);
        EXPECT_EQ(tables[1], tables[0]);
        EXPECT_EQ(comments[1], comments[0]);
        EXPECT_EQ(logs[1], logs[0]);
        sim_.reset();
    }
}

// A command whose snapshot is more than one reply on the bus carries (one field entry of 14
// MB, listed in each field member's form): over the bus and over the reader's own connection
// it is read as one call at a time reads it, and the host stays on the bus.
TEST_F(HostOverBus, ACommandTooLargeForOneBatchReplyIsReadAsSingleCallsReadIt) {
    QTemporaryDir dir;
    const QString program = dir.filePath("large.json");
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(acqtest::programOf(QStringLiteral(R"([
        {"type": 1106, "id": "BEFORE", "dimension": {"nominal": 1, "measured": 1.01}},
        {"type": 1106, "id": "LARGE", "dimension": {"nominal": 2, "measured": 2.02},
         "fields": {"999/1": "%1"}},
        {"type": 1106, "id": "AFTER", "dimension": {"nominal": 3, "measured": 3.03}}])")
                                   .arg(QString(14 << 20, QLatin1Char('x'))))
                .toUtf8());
    f.close();
    struct Way {
        const char* name;
        bool batched;
        bool direct;
    };
    QStringList expected;
    for (const Way& way :
         {Way{"single calls", false, false}, Way{"batches over the bus", true, false},
          Way{"batches over the own connection", true, true}}) {
        SCOPED_TRACE(way.name);
        start({program});
        auto connector = std::make_shared<automation::DBusConnector>(bus_.address(), 20000);
        connector->setBatchedReads(way.batched);
        connector->setDirectCalls(way.direct);
        setHostConnector(connector);
        ASSERT_TRUE(CheckTvxConnection(false));
        const qsizetype logged = debugLog().size();
        ReadAllDimensions();
        const QStringList table = acqtest::describeTable();
        if (expected.isEmpty()) expected = table;
        EXPECT_EQ(table.size(), 3);
        EXPECT_EQ(table, expected);
        EXPECT_EQ(debugLog().mid(logged), QStringList());
        EXPECT_TRUE(IsTvxRunning());
        TvxDisconnect();
        sim_.reset();
    }
}

TEST_F(HostOverBus, HostVanishingMidReadEndsTheReadWithTheAutomationError) {
    QTemporaryDir dir;
    const QString program = dir.filePath("long.json");
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(benchdata::generatePartProgram(20000, 9)).toJson());
    f.close();
    start({"--answer-delay", "1", program});
    ASSERT_TRUE(CheckTvxConnection(false));
    const qint64 pid = sim_->pid();
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    long number = 0;
    try {
        ReadAllDimensions();
    } catch (const platform::ComError& e) {
        number = e.number();
    }
    killer.join();
    EXPECT_EQ(number, automation::errc::Disconnected);
    EXPECT_GT(Zustand.BefehleGelesen, 0);
    EXPECT_LT(Zustand.BefehleGelesen, 20000);
    EXPECT_FALSE(view.progressVisible);
}

TEST_F(HostOverBus, HostEndingMidReadRaisesInsteadOfHanging) {
    start({kBracket});
    ASSERT_TRUE(CheckTvxConnection(false));
    sim_->kill();
    EXPECT_THROW(ReadAllDimensions(), platform::ComError);
    EXPECT_FALSE(view.progressVisible);
}

}  // namespace
