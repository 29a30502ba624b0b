// Reads in batches against reads one call at a time, on the in-process host: the same
// answers and errors, the same effects, and nothing kept across a change of the host.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>

#include "Model.h"
#include "ProgramGenerator.h"
#include "automation/Errors.h"
#include "automation/Transport.h"

using namespace automation;
using hostsim::inProcess;

namespace {

const QString Bracket = QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.json");
const QString Shaft = QStringLiteral(MENSARIX_EXAMPLES_DIR "/shaft.json");

// An answer as text: the value's kind and value, an object's presence, or the error's number
// and description.
QString answer(const std::function<Variant()>& f) {
    try {
        const Variant v = f();
        return v.isObject() ? QString(v.toObject().isNothing() ? "Nothing" : "Object")
                            : v.debugText();
    } catch (const Error& e) {
        return QStringLiteral("Error %1 %2").arg(e.number()).arg(e.description());
    }
}

// Every member the readers read of every command, and members they never read: as answers.
QStringList readEverything(const Object& app) {
    QStringList out;
    Enumerator e = app.getObject(2).getObject(11).enumerate();
    for (Object cmd; e.next(&cmd);) {
        for (DispId id : {3, 6, 8, 17, 21, 53, 54, 57, 73, 130, 4711})
            out << answer([&] { return cmd.get(id); });
        Variant a = 0, b = 0;
        out << answer([&] { return cmd.call(83, {byRef(a), byRef(b)}); });
        out << a.debugText() + " " + b.debugText();
        for (int field : {2, 3, 58, 165, 166, 169, 172, 328, 646, 690, 703, 708, 1045, 1066}) {
            for (int index : {0, 1, 2, 3, 7}) {
                for (DispId id : {79, 102, 104})
                    out << answer([&] { return cmd.call(id, {field, index}); });
                // Arguments of another kind than the snapshot's are asked, never guessed.
                out << answer([&] { return cmd.call(102, {std::int16_t(field), index}); });
                out << answer([&] { return cmd.call(79, {double(field), index}); });
            }
            Variant f = field;
            out << answer([&] { return cmd.call(106, {byRef(f)}); });
            out << answer([&] { return cmd.call(102, {field}); });  // one argument short
        }
        for (const char* name : {"gettextex", "GetFieldValueEx", "GetToggleValueEx", "nosuch"})
            for (const char* qualifier : {"SEG=1", "SEG=2", "SIZE", "DATUMSIZE", ""})
                for (int field : {3, 328, 1001, 1040, 1126, 1131, 728})
                    for (int index : {0, 1, 2})
                        out << answer([&] {
                            return cmd.callByName(name, {field, index, qualifier});
                        });
        if (cmd.get(17).toBool() || !cmd.getObject(8).isNothing()) {
            const Object dim = cmd.getObject(8);
            for (DispId id = 0; id <= 36; ++id) out << answer([&] { return dim.get(id); });
        }
        if (const Object comment = cmd.getObject(53); !comment.isNothing())
            for (int line = -1; line <= 5; ++line)
                out << answer([&] { return comment.get(5, {line}); }) + answer([&] {
                           return comment.get(1);
                       }) + answer([&] { return comment.get(3); });
        if (const Object assignment = cmd.getObject(57); !assignment.isNothing())
            out << answer([&] { return assignment.get(1); }) +
                       answer([&] { return assignment.get(2); });
    }
    const Object pp = app.getObject(2);
    for (DispId id : {0, 1, 2, 3, 4, 5, 6, 26, 99}) out << answer([&] { return pp.get(id); });
    out << answer([&] { return pp.getObject(43).get(6); });
    out << answer([&] { return pp.getObject(11).get(3); });
    for (DispId id : {2, 6, 8, 10, 29, 31, 61, 4711}) out << answer([&] { return app.get(id); });
    return out;
}

// A program of `count` commands of one type: command n has the id "Gn", field 3 the entries
// "En" and "F", field 165 the entries n and n + 1.
QString gageProgram(int count) {
    QJsonArray commands;
    for (int n = 0; n < count; ++n)
        commands.append(
            QJsonObject{{"type", 2117},
                        {"id", QStringLiteral("G%1").arg(n)},
                        {"fields", QJsonObject{{"3", QJsonArray{QStringLiteral("E%1").arg(n), "F"}},
                                               {"165", QJsonArray{n, n + 1}}}}});
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"commands", commands}}).toJson(QJsonDocument::Compact));
}

}  // namespace

TEST(Batch, EveryReadAnswersAsASingleCall) {
    const QString programs[] = {Bracket, Shaft};
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        auto single = inProcess(program);
        auto batched = inProcess(program);
        batched.connector->setBatchedReads(true);
        const Object singleApp = single.application();
        const Object batchedApp = batched.application();
        const QStringList expected = readEverything(singleApp);
        const QStringList got = readEverything(batchedApp);
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "read " << i;
    }
}

TEST(Batch, EveryCommandKindOfAGeneratedProgramAnswersAlike) {
    const QString json = QString::fromUtf8(
        QJsonDocument(benchdata::generatePartProgram(400, 7)).toJson(QJsonDocument::Compact));
    auto single = inProcess(json);
    auto batched = inProcess(json);
    batched.connector->setBatchedReads(true);
    EXPECT_EQ(readEverything(batched.application()), readEverything(single.application()));
}

TEST(Batch, SettledSnapshotsListTheFieldFormsReadAndANewOneBringsTheWholeSnapshot) {
    const QString json = gageProgram(150);
    auto single = inProcess(json);
    auto batched = inProcess(json);
    batched.connector->setBatchedReads(true);
    const Object batchedApp = batched.application();
    const Transport& transport = *batchedApp.ref().transport;
    // Each command reads its type and two field forms; command 120, long after the reads
    // settled, reads other forms too: of a member read before for another field (its
    // default must not answer for this one), of entries past the last, and a count.
    const auto walk = [&](const Object& app, std::vector<std::int64_t>* trips) {
        QStringList out;
        Enumerator e = app.getObject(2).getObject(11).enumerate();
        int n = 0;
        for (Object cmd; e.next(&cmd); ++n) {
            const std::int64_t before = trips ? transport.roundTrips() : 0;
            out << answer([&] { return cmd.get(6); }) << answer([&] {
                return cmd.call(79, {3, 1});
            }) << answer([&] {
                return cmd.call(102, {165, 1});
            });
            if (n == 120) {
                for (DispId id : {102, 104, 79})
                    for (int index : {1, 2, 3})
                        out << answer([&] {
                            return cmd.call(id, {3, index});
                        }) << answer([&] {
                            return cmd.call(id, {165, index});
                        });
                out << answer([&] { return cmd.call(106, {3}); }) << answer([&] {
                    return cmd.callByName("gettextex", {3, 1, ""});
                });
            }
            if (trips) trips->push_back(transport.roundTrips() - before);
        }
        return out;
    };
    std::vector<std::int64_t> trips;
    const QStringList got = walk(batchedApp, &trips);
    const QStringList expected = walk(single.application(), nullptr);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(expected.contains("Text \"E120\""));
    ASSERT_EQ(trips.size(), 150u);
    // One batch a command; at 120 one more, for the first new form, which brings the whole
    // snapshot along: the other new forms of that command are answered from it.
    for (size_t n = 0; n < trips.size(); ++n) EXPECT_EQ(trips[n], n == 120 ? 2 : 1) << n;
}

TEST(Batch, AHostAnsweringEveryScopeDifferentlyKeepsABoundedNumberOfPlans) {
    // Every command's first read answers an id of its own: every scope has a name of its own,
    // more of them than plans are kept.
    constexpr int Commands = 1100;
    const QString json = gageProgram(Commands);
    auto single = inProcess(json);
    auto batched = inProcess(json);
    batched.connector->setBatchedReads(true);
    struct Walk {
        QStringList answers;
        std::vector<size_t> plans;        // after each scope
        std::vector<std::int64_t> trips;  // each command's
    };
    // Each command is read in two scopes of the same name: a name whose plan is kept never
    // drops the others, however many there are.
    const auto walk = [](const Object& app) {
        Walk w;
        Transport& transport = *app.ref().transport;
        Enumerator e = app.getObject(2).getObject(11).enumerate();
        for (Object cmd; e.next(&cmd);) {
            const std::int64_t before = transport.roundTrips();
            for (int scope = 0; scope < 2; ++scope) {
                transport.forgetReads();
                w.answers << answer([&] { return cmd.get(3); }) << answer([&] {
                    return cmd.call(79, {3, 1});
                }) << answer([&] {
                    return cmd.call(102, {165, 1});
                });
                w.plans.push_back(transport.planCount());
            }
            w.trips.push_back(transport.roundTrips() - before);
        }
        return w;
    };
    const Walk got = walk(batched.application());
    const Walk expected = walk(single.application());
    EXPECT_EQ(got.answers, expected.answers);
    EXPECT_TRUE(expected.answers.contains("Text \"E1099\""));
    ASSERT_EQ(got.plans.size(), 2u * Commands);
    EXPECT_EQ(*std::max_element(got.plans.begin(), got.plans.end()), 1024u);
    int dropped = 0;
    for (size_t i = 0; i < got.plans.size(); i += 2) {
        EXPECT_EQ(got.plans[i + 1], got.plans[i]) << "command " << i / 2;
        if (i > 0 && got.plans[i] < got.plans[i - 1]) {
            // Dropped only when full, for the new scope's plan alone.
            EXPECT_EQ(got.plans[i - 1], 1024u) << "command " << i / 2;
            EXPECT_EQ(got.plans[i], 1u) << "command " << i / 2;
            ++dropped;
        }
    }
    EXPECT_EQ(dropped, 1);
    // Each scope one round trip: its first read brings the command's snapshot along.
    ASSERT_EQ(got.trips.size(), size_t(Commands));
    for (size_t n = 0; n < got.trips.size(); ++n) EXPECT_EQ(got.trips[n], 2) << n;
}

TEST(Batch, ACallThatChangesTheHostIsMadeOnceAndForgetsWhatWasKept) {
    auto sim = inProcess(Bracket);
    sim.connector->setBatchedReads(true);
    sim.host->setRecording(true);
    const Object app = sim.application();
    EXPECT_EQ(app.get(8), Variant(true));
    app.put(8, false);
    EXPECT_EQ(app.get(8), Variant(false));
    // A get that minimises the window is no read: refused in the batch, made alone, once.
    EXPECT_EQ(sim.host->window().state, 0);
    app.get(21);
    EXPECT_EQ(sim.host->window().state, 1);
    int minimised = 0;
    for (const hostsim::CallRecord& c : sim.host->calls())
        if (c.role == "application" && c.member == "21") ++minimised;
    EXPECT_EQ(minimised, 1);
    // Walking moves the host's enumerator: every Next is a call of its own.
    Enumerator e = app.getObject(2).getObject(11).enumerate();
    QStringList ids;
    for (Object cmd; e.next(&cmd);) ids << cmd.get(3).toText();
    EXPECT_EQ(ids.size(), 31);
    EXPECT_TRUE(ids.contains("FCF_POS1"));
}

TEST(Batch, WhatWasKeptIsForgottenWhenTheEventLoopRuns) {
    auto sim = inProcess(Bracket);
    sim.connector->setBatchedReads(true);
    const Object app = sim.application();
    EXPECT_EQ(app.get(31), Variant("2019"));
    // The host changes by itself (as between two events): the next read in the same stretch
    // of code may answer from what was kept, the first after the event loop ran does not.
    sim.host->settings().version = "2020";
    QCoreApplication::processEvents();
    EXPECT_EQ(app.get(31), Variant("2020"));
}

TEST(Batch, OnceAReadFindsTheHostGoneNoKeptReadAnswers) {
    auto sim = inProcess(Bracket);
    sim.connector->setBatchedReads(true);
    const Object app = sim.application();
    const Object pp = app.getObject(2);
    const Transport& transport = *app.ref().transport;
    // Reads the first batch brought along with the application's snapshot.
    const std::vector<std::function<Variant()>> kept{
        [&] { return app.get(31); }, [&] { return app.get(8); }, [&] { return pp.get(1); }};
    const std::int64_t before = transport.roundTrips();
    for (const auto& read : kept) EXPECT_FALSE(answer(read).startsWith("Error"));
    ASSERT_EQ(transport.roundTrips(), before);
    sim.host->shutDown();
    // A read nothing kept meets the host gone; from then on every read fails as a single
    // call would, also those answered a moment ago from what was kept.
    EXPECT_EQ(answer([&] { return app.get(4711); }).section(' ', 0, 1),
              QStringLiteral("Error %1").arg(errc::Disconnected));
    for (const auto& read : kept)
        EXPECT_EQ(answer(read).section(' ', 0, 1),
                  QStringLiteral("Error %1").arg(errc::Disconnected));
}

// A host that cannot give the snapshot of one command (as when it is more than one reply on
// the bus carries): it raises `number` for a batch that asks it, or with `number` 0 leaves it
// out of the reply. It counts the batches that ask it.
class SnapshotRefusingHost : public hostsim::Host {
  public:
    BatchReply readBatch(const std::vector<MemberCall>& calls, const QStringList& objects,
                         const FieldSelection& fields) override {
        if (!objects.contains(refused)) return Host::readBatch(calls, objects, fields);
        ++asked;
        if (number != 0) throw makeError(number, "(batch reply)");
        QStringList others = objects;
        others.removeAll(refused);
        return Host::readBatch(calls, others, fields);
    }
    QString refused;
    long number = 0;
    int asked = 0;
};

TEST(Batch, ASnapshotTheHostCannotGiveIsAskedOnceAndItsReadsAnswerAsSingleCalls) {
    // Left out, or the batch refused as a whole: every read answers as a single call, and the
    // snapshot is not asked again with every read of that command (each would be refused
    // alike) until the program is idle.
    for (long number : {0L, errc::Failed}) {
        SCOPED_TRACE(number);
        auto host = std::make_shared<SnapshotRefusingHost>();
        host->loadProgramFile(Bracket);
        host->refused = host->activeProgram()->commands.at(1)->path;
        host->number = number;
        InProcessConnector connector(host);
        connector.setBatchedReads(true);
        EXPECT_EQ(readEverything(connector.createApplication()),
                  readEverything(inProcess(Bracket).application()));
        EXPECT_EQ(host->asked, 1);
    }
}

TEST(Batch, AReadMeetingTheHostGoneOrSilentInABatchRaisesThatError) {
    // Not asked again alone: a single call would meet the same, after another time-out.
    for (long number : {errc::Disconnected, errc::Timeout}) {
        SCOPED_TRACE(number);
        auto host = std::make_shared<SnapshotRefusingHost>();
        host->loadProgramFile(Bracket);
        host->refused = host->activeProgram()->commands.at(1)->path;
        host->number = number;
        host->setRecording(true);
        InProcessConnector connector(host);
        connector.setBatchedReads(true);
        const Object app = connector.createApplication();
        Enumerator e = app.getObject(2).getObject(11).enumerate();
        Object first, second;
        ASSERT_TRUE(e.next(&first) && e.next(&second));
        EXPECT_EQ(answer([&] { return first.get(3); }), "Text \"INTRO\"");
        host->clearCalls();
        EXPECT_TRUE(answer([&] {
                        return second.get(3);
                    }).startsWith(QStringLiteral("Error %1 ").arg(number)));
        EXPECT_TRUE(host->calls().empty());
    }
}

TEST(Batch, AHostWithoutTheBatchFormIsCalledOneCallAtATime) {
    // The host service's own readBatch refuses everything, as a host that never heard of it.
    class PlainHost : public HostService {
      public:
        Variant invoke(const QString&, DispId id, InvokeKind, VariantList&) override {
            ++calls;
            if (id == 13) throw Error(-5, "refused by the host");
            return Variant(id * 2);
        }
        Variant invokeByName(const QString&, const QString&, InvokeKind, VariantList&) override {
            return Variant();
        }
        QString applicationPath() const override { return "/app"; }
        HostWindow window() const override { return {true, "Talvex", 0}; }
        bool isRunning() const override { return true; }
        int calls = 0;
    };
    auto host = std::make_shared<PlainHost>();
    InProcessConnector connector(host);
    connector.setBatchedReads(true);
    const Object app = connector.createApplication();
    EXPECT_EQ(app.get(4), Variant(8));
    EXPECT_EQ(app.get(4), Variant(8));
    EXPECT_EQ(answer([&] { return app.get(13); }), "Error -5 refused by the host");
    EXPECT_EQ(host->calls, 3);
}
