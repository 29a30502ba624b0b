#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

#include "Model.h"
#include "SimProcess.h"
#include "automation/DBusHost.h"
#include "automation/DBusWire.h"
#include "automation/Errors.h"
#include "automation/Events.h"

using namespace automation;
using hostsim::testing::callWithTimeout;
using hostsim::testing::PrivateBus;
using hostsim::testing::SimProcess;

namespace {

const QString Bracket = QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.json");
const QString Shaft = QStringLiteral(MENSARIX_EXAMPLES_DIR "/shaft.json");

long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

// Runs the event loop until `done` holds or `ms` pass; the caller checks `done` itself.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class SimEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.ok()) << bus_.error().toStdString();
        connection_ = bus_.connect();
        ASSERT_TRUE(connection_.isConnected());
    }

    std::unique_ptr<SimProcess> start(const QStringList& args) {
        auto sim = std::make_unique<SimProcess>(bus_, args);
        const bool ready = sim->waitReady(connection_);
        EXPECT_TRUE(ready) << sim->errorOutput().toStdString();
        return sim;
    }

    DBusConnector connector(int timeoutMs = 5000) {
        return DBusConnector(bus_.address(), timeoutMs);
    }

    void run(const QString& step) {
        QDBusMessage m = QDBusMessage::createMethodCall(dbus::ServiceName, dbus::ControlPath,
                                                        dbus::ControlInterface, "Run");
        m.setArguments({step});
        callWithTimeout(connection_, m, 5000);
    }

    PrivateBus bus_;
    QDBusConnection connection_{QString()};
};

// A host on the bus that answers single calls by id only (no batch form, no connection of
// its own): every member answers its dispid as text. Its loop runs in a thread of its own,
// so that the caller may wait for it.
class SingleCallHost {
  public:
    explicit SingleCallHost(const QString& address) {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Invoke", "oiiav", "vav", &SingleCallHost::onInvoke, 0),
            SD_BUS_VTABLE_END};
        const QByteArray a = address.toUtf8();
        ok_ = sd_bus_new(&bus_) >= 0 && sd_bus_set_address(bus_, a.constData()) >= 0 &&
              sd_bus_set_bus_client(bus_, 1) >= 0 && sd_bus_start(bus_) >= 0 &&
              sd_bus_add_object_vtable(bus_, nullptr, dbus::ServicePath, dbus::AutomationInterface,
                                       vtable, this) >= 0 &&
              sd_bus_request_name(bus_, dbus::ServiceName, 0) >= 0;
        if (!ok_) return;
        thread_ = std::thread([this] {
            while (!stop_) {
                const int r = sd_bus_process(bus_, nullptr);
                if (r < 0) return;
                if (r == 0) sd_bus_wait(bus_, 20000);
            }
        });
    }
    ~SingleCallHost() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    bool ok() const { return ok_; }
    int calls() const { return calls_; }

  private:
    static int onInvoke(sd_bus_message* m, void* self, sd_bus_error*) {
        ++static_cast<SingleCallHost*>(self)->calls_;
        const char* path = nullptr;
        std::int32_t id = 0;
        std::int32_t kind = 0;
        if (sd_bus_message_read(m, "oii", &path, &id, &kind) < 0) return -EINVAL;
        sd_bus_message* raw = nullptr;
        if (sd_bus_message_new_method_return(m, &raw) < 0) return -ENOMEM;
        const dbus::Message reply(raw);
        dbus::appendVariant(reply.get(), Variant(QString::number(id)));
        dbus::appendVariantList(reply.get(), {});
        return sd_bus_send(nullptr, reply.get(), nullptr);
    }

    sd_bus* bus_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> calls_{0};
    std::thread thread_;
};

}  // namespace

TEST_F(SimEndToEnd, NoHostMeansNotAttached) {
    DBusConnector c = connector();
    EXPECT_FALSE(c.hostWindowExists());
    EXPECT_FALSE(c.hostWindow().exists);
    EXPECT_EQ(errorOf([&] { c.createApplication(); }), errc::CannotCreateObject);
}

// A connection made ahead on a thread of its own answers each question at the time it is
// asked; without a bus the questions fail as they do without it, and one never asked ends
// cleanly.
TEST_F(SimEndToEnd, AConnectionMadeAheadAnswersAtTheTimeOfTheQuestion) {
    DBusConnector c = connector();
    c.connectAhead();
    EXPECT_FALSE(c.hostWindowExists());
    EXPECT_EQ(c.lastCheckError(), QString());
    auto sim = start({Bracket});
    ASSERT_TRUE(c.hostWindowExists());
    EXPECT_EQ(c.createApplication().getObject(2).get(0), Variant("BRACKET"));

    const QString noBus = QStringLiteral("unix:path=") + QDir::tempPath() + "/no-such-bus";
    DBusConnector ahead(noBus, 1000);
    ahead.connectAhead();
    DBusConnector plain(noBus, 1000);
    EXPECT_FALSE(ahead.hostWindowExists());
    EXPECT_EQ(errorOf([&] { ahead.createApplication(); }),
              errorOf([&] { plain.createApplication(); }));
    { connector().connectAhead(); }
}

// A bus daemon that has stopped (SIGSTOP) never answers a new connection's greeting, which
// the bus library would wait for without end before any question: the questions fail after
// the connector's time-out instead, made ahead or not, and the connector ends.
TEST_F(SimEndToEnd, AStoppedBusFailsTheQuestionsInsteadOfHoldingThem) {
    PrivateBus stopped;
    ASSERT_TRUE(stopped.ok()) << stopped.error().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.pid()), SIGSTOP), 0);
    const auto resume = qScopeGuard([&] { ::kill(static_cast<pid_t>(stopped.pid()), SIGCONT); });
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "made ahead" : "made at the question");
        DBusConnector c(stopped.address(), 300);
        if (ahead) c.connectAhead();
        EXPECT_FALSE(c.hostWindowExists());
        // Said as the bus's silence, not as a host that is not running.
        EXPECT_FALSE(c.lastCheckError().isEmpty());
        EXPECT_EQ(errorOf([&] { c.createApplication(); }), errc::CannotCreateObject);
    }
}

// A bus that does not answer in time (stopped, or starved of the processor) says nothing of
// the host: the host it was asked about still counts as running; one that ended does not.
TEST_F(SimEndToEnd, ABusWithoutAnAnswerDoesNotEndTheHost) {
    auto sim = start({Bracket});
    DBusConnector c = connector(300);
    const Object app = c.createApplication();
    ASSERT_TRUE(c.hostOfStillRuns(app));
    const auto busPid = static_cast<pid_t>(bus_.pid());
    ASSERT_EQ(::kill(busPid, SIGSTOP), 0);
    {
        const auto resume = qScopeGuard([&] { ::kill(busPid, SIGCONT); });
        EXPECT_TRUE(c.hostOfStillRuns(app));
    }
    EXPECT_TRUE(c.hostOfStillRuns(app));
    sim->kill();
    EXPECT_TRUE(waitUntil([&] { return !c.hostOfStillRuns(app); }));
}

TEST_F(SimEndToEnd, VersionAndHeaderValues) {
    for (const QString version : {"2014", "2015"}) {
        auto sim = start({"--host-version", version, Bracket});
        DBusConnector c = connector();
        ASSERT_TRUE(c.hostWindowExists());
        Object app = c.createApplication();
        EXPECT_EQ(app.get(31), Variant(version));
        Object pp = app.getObject(2);
        EXPECT_EQ(pp.get(0), Variant("BRACKET"));
        EXPECT_EQ(pp.get(1), Variant("Bracket 4711"));
        EXPECT_EQ(pp.get(3), Variant("C"));
        EXPECT_EQ(pp.get(4), Variant("Z-4711-03"));
        EXPECT_EQ(pp.get(5), Variant("BRACKET.PRG"));
        EXPECT_TRUE(pp.get(6).toText().endsWith("/examples/BRACKET.PRG"));
        EXPECT_EQ(c.hostWindow().title, "Talvex " + version + " - BRACKET.PRG");
    }
}

TEST_F(SimEndToEnd, EmptyNameAndNoActiveProgram) {
    QTemporaryDir dir;
    const QString file = dir.filePath("noname.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"name": "", "commands": [{"type": 1002}]})");
    f.close();
    {
        auto sim = start({file});
        Object pp = connector().createApplication().getObject(2);
        EXPECT_FALSE(pp.isNothing());
        EXPECT_EQ(pp.get(0), Variant(""));
    }
    auto sim = start({"--no-open", Bracket});
    Object app = connector().createApplication();
    EXPECT_TRUE(app.getObject(2).isNothing());
    EventSubscription sub(app.getObject(27));
    QString opened;
    QObject::connect(&sub, &EventSubscription::openPartProgram,
                     [&](const Object& pp) { opened = pp.get(0).toText(); });
    run("open 1");
    EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, "BRACKET");
    EXPECT_EQ(app.getObject(2).get(0), Variant("BRACKET"));
}

TEST_F(SimEndToEnd, EventsArriveInOrderWithTheirArguments) {
    auto sim = start({Bracket, Shaft});
    Object app = connector().createApplication();
    Object pp = app.getObject(2);
    QStringList expected;
    Enumerator e = pp.getObject(11).enumerate();
    for (Object cmd; e.next(&cmd);) expected << cmd.path() + " " + cmd.get(3).toText();

    EventSubscription sub(app.getObject(27));
    QStringList executed;
    QString ended, added, opened;
    QObject::connect(&sub, &EventSubscription::objectExecuted,
                     [&](const Object& p, const Object& cmd) {
                         EXPECT_EQ(p.path(), pp.path());
                         executed << cmd.path() + " " + cmd.get(3).toText();
                     });
    QObject::connect(&sub, &EventSubscription::endExecution, [&](const Object& p, int type) {
        ended = p.get(6).toText() + " " + QString::number(type);
    });
    QObject::connect(&sub, &EventSubscription::addObject,
                     [&](const Object&, const Object& cmd) { added = cmd.get(3).toText(); });
    QObject::connect(&sub, &EventSubscription::openPartProgram,
                     [&](const Object& p) { opened = p.get(0).toText(); });

    run("execute end=2");
    ASSERT_TRUE(waitUntil([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(executed, expected);
    EXPECT_EQ(ended, pp.get(6).toText() + " 2");

    run(R"(add {"type": 1002, "id": "ADDED", "dimension": {"nominal": 1}})");
    ASSERT_TRUE(waitUntil([&] { return !added.isEmpty(); }));
    EXPECT_EQ(added, "ADDED");
    EXPECT_EQ(pp.getObject(11).get(3), Variant(static_cast<std::int32_t>(expected.size() + 1)));

    run("open 2");
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, "SHAFT");
}

// Events the bus library read while it waited for the answer to a later subscription (the
// event mode subscribes more than once, the host may be executing meanwhile) wait in its
// queue, not on the socket: they reach their subscription all the same, without a further
// message on the bus to wake the connection.
TEST_F(SimEndToEnd, EventsReadWhileSubscribingAgainAreDelivered) {
    auto sim = start({Bracket});
    Object app = connector().createApplication();
    EventSubscription first(app.getObject(27));
    int ended = 0;
    QObject::connect(&first, &EventSubscription::endExecution,
                     [&](const Object&, int) { ++ended; });
    // Nothing left for the connection to handle from the questions so far.
    QCoreApplication::processEvents();
    // Its events are on our socket before the next subscription is asked.
    run("execute end=2");
    QThread::msleep(300);
    EventSubscription second(app.getObject(27));
    EXPECT_TRUE(waitUntil([&] { return ended == 1; }, 3000));
}

// Every member the readers use answers the same over the bus as in-process.
TEST_F(SimEndToEnd, BusAnswersAsTheModel) {
    auto sim = start({Bracket});
    auto local = hostsim::inProcess(Bracket);
    const Object remoteApp = connector().createApplication();
    const Object localApp = local.application();
    auto commands = [](const Object& app) {
        std::vector<Object> out;
        Enumerator e = app.getObject(2).getObject(11).enumerate();
        for (Object c; e.next(&c);) out.push_back(c);
        return out;
    };
    const std::vector<Object> remote = commands(remoteApp), mine = commands(localApp);
    ASSERT_EQ(remote.size(), mine.size());
    auto answer = [](const std::function<Variant()>& f) -> QString {
        try {
            const Variant v = f();
            return v.isObject() ? QString(v.toObject().isNothing() ? "Nothing" : "Object")
                                : v.debugText();
        } catch (const Error& e) {
            return "Error " + QString::number(e.number());
        }
    };
    int compared = 0;
    for (size_t i = 0; i < remote.size(); ++i) {
        for (DispId id : {3, 6, 8, 17, 21, 53, 54, 57, 73, 130}) {
            EXPECT_EQ(answer([&] { return remote[i].get(id); }),
                      answer([&] { return mine[i].get(id); }))
                << "command " << i << " member " << id;
            ++compared;
        }
        for (int field : {3, 166, 690, 1066}) {
            for (int index : {0, 1, 2, 7}) {
                for (DispId id : {79, 102, 104}) {
                    EXPECT_EQ(answer([&] {
                                  return remote[i].call(id, {field, index});
                              }),
                              answer([&] {
                                  return mine[i].call(id, {field, index});
                              }));
                    ++compared;
                }
            }
        }
        EXPECT_EQ(answer([&] {
                      return remote[i].callByName("gettextex", {1131, 1, "SEG=1"});
                  }),
                  answer([&] {
                      return mine[i].callByName("gettextex", {1131, 1, "SEG=1"});
                  }));
        Variant a = 0, b = 0, c = 0, d = 0;
        remote[i].call(83, {byRef(a), byRef(b)});
        mine[i].call(83, {byRef(c), byRef(d)});
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, d);
        if (remote[i].get(17).toBool()) {
            const Object rd = remote[i].getObject(8), md = mine[i].getObject(8);
            for (DispId id = 2; id <= 34; ++id)
                EXPECT_EQ(answer([&] { return rd.get(id); }), answer([&] { return md.get(id); }))
                    << "dimension member " << id;
        }
    }
    EXPECT_GT(compared, 1000);
}

// The simulator writes a batch's reply as it lists the snapshots; the bytes are those of the
// in-process host's reply, also where an object is named twice or comes within another's.
TEST_F(SimEndToEnd, BatchRepliesOnTheBusAreTheModelsReply) {
    auto sim = start({Bracket});
    auto local = hostsim::inProcess(Bracket);
    sd_bus* bus = nullptr;
    const QByteArray address = bus_.address().toUtf8();
    ASSERT_GE(sd_bus_new(&bus), 0);
    ASSERT_GE(sd_bus_set_address(bus, address.constData()), 0);
    ASSERT_GE(sd_bus_set_bus_client(bus, 1), 0);
    ASSERT_GE(sd_bus_start(bus), 0);
    FieldSelection some;
    some.all = false;
    some.members = {{79, QString(), {3, 166}}, {106, QString(), {3}}, {0, "gettextex", {1131}}};
    const std::vector<MemberCall> calls{{"/pp1/cmd26", 6, QString(), InvokeKind::Get, {}},
                                        {"/pp1/cmd26", 83, QString(), InvokeKind::Method, {0, 0}},
                                        {"/pp1/cmd26", 25, QString(), InvokeKind::Method, {}}};
    const struct {
        QStringList objects;
        FieldSelection fields;
    } cases[] = {
        {{"/pp1/cmd26"}, {}},
        {{"/pp1/cmd24", "/pp1/cmd25", "/pp1/cmd2"}, some},
        {{"/app"}, {}},
        {{"/app", "/pp1"}, {}},                      // the program within the application's
        {{"/pp1/cmd26", "/pp1/cmd26"}, some},        // named twice in a row
        {{"/pp1/cmd26/dim", "/pp1/cmd26"}, {}},      // the view within its command's
        {{"/pp1/cmd1/comment", "/pp1/cmd1"}, some},  // with a default of its own
        {{"/nosuch", "/pp1/commands"}, some},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objects.join(" ").toStdString());
        sd_bus_message* raw = nullptr;
        ASSERT_GE(sd_bus_message_new_method_call(bus, &raw, dbus::ServiceName, dbus::ServicePath,
                                                 dbus::AutomationInterface, "InvokeBatch"),
                  0);
        const dbus::Message call(raw);
        dbus::appendBatchCalls(call.get(), calls, c.objects, c.fields);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* answer = nullptr;
        ASSERT_GE(sd_bus_call(bus, call.get(), 5000000, &error, &answer), 0) << error.message;
        const dbus::Message reply(answer);
        const void* data = nullptr;
        size_t size = 0;
        ASSERT_GE(sd_bus_message_read_array(reply.get(), 'y', &data, &size), 0);

        ASSERT_GE(sd_bus_message_new_method_call(bus, &raw, "a.b", "/", "a.b", "M"), 0);
        const dbus::Message mine(raw);
        dbus::appendBatchReply(mine.get(), local.host->readBatch(calls, c.objects, c.fields));
        ASSERT_GE(sd_bus_message_seal(mine.get(), 1, 0), 0);
        ASSERT_GE(sd_bus_message_rewind(mine.get(), 1), 0);
        const void* want = nullptr;
        size_t wantSize = 0;
        ASSERT_GE(sd_bus_message_read_array(mine.get(), 'y', &want, &wantSize), 0);
        EXPECT_EQ(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)),
                  QByteArray(static_cast<const char*>(want), static_cast<qsizetype>(wantSize)));
    }
    sd_bus_flush_close_unref(bus);
}

// On a client's own connection the host answers its automation calls ahead of the bus
// library's lookup: each call is answered (not left to time out) as the same call through the
// bus is, and
// whatever is not one of its calls (another object, interface or signature) takes the
// ordinary way, with the ordinary error.
TEST_F(SimEndToEnd, ACallOnTheClientsOwnConnectionIsAnsweredAsThroughTheBus) {
    auto sim = start({Bracket});
    auto open = [](const QByteArray& address, bool client) {
        sd_bus* bus = nullptr;
        EXPECT_GE(sd_bus_new(&bus), 0);
        EXPECT_GE(sd_bus_set_address(bus, address.constData()), 0);
        if (client) {
            EXPECT_GE(sd_bus_set_bus_client(bus, 1), 0);
        }
        EXPECT_GE(sd_bus_start(bus), 0);
        return bus;
    };
    sd_bus* viaBus = open(bus_.address().toUtf8(), true);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* raw = nullptr;
    ASSERT_GE(sd_bus_call_method(viaBus, dbus::ServiceName, dbus::ServicePath,
                                 dbus::AutomationInterface, "PeerAddress", &error, &raw, ""),
              0)
        << error.message;
    const dbus::Message addressReply(raw);
    const char* address = nullptr;
    ASSERT_GE(sd_bus_message_read(addressReply.get(), "s", &address), 0);
    sd_bus* peer = open(QByteArray(address), false);

    const std::int32_t get = static_cast<std::int32_t>(InvokeKind::Get);
    const QByteArray broken("\x05\x00", 2);
    const struct {
        const char* name;
        const char* path;
        const char* interface;
        const char* member;
        std::function<void(sd_bus_message*)> args;
    } cases[] = {
        {"Invoke", dbus::ServicePath, dbus::AutomationInterface, "Invoke",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "oiiav", "/app", 2, get, 0); }},
        {"InvokeUnknownObject", dbus::ServicePath, dbus::AutomationInterface, "Invoke",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "oiiav", "/nosuch", 2, get, 0); }},
        {"InvokeByName", dbus::ServicePath, dbus::AutomationInterface, "InvokeByName",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "osiav", "/app", "nosuch", get, 0); }},
        {"InvokeShortSignature", dbus::ServicePath, dbus::AutomationInterface, "Invoke",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "oii", "/app", 2, get); }},
        {"InvokeByNameWithDispid", dbus::ServicePath, dbus::AutomationInterface, "InvokeByName",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "oiiav", "/app", 2, get, 0); }},
        {"InvokeOtherPath", "/elsewhere", dbus::AutomationInterface, "Invoke",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "oiiav", "/app", 2, get, 0); }},
        {"InvokeOtherInterface", dbus::ServicePath, "a.b", "Invoke",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "oiiav", "/app", 2, get, 0); }},
        {"InvokeBatchText", dbus::ServicePath, dbus::AutomationInterface, "InvokeBatch",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "s", "batch"); }},
        {"InvokeBatchBroken", dbus::ServicePath, dbus::AutomationInterface, "InvokeBatch",
         [&](sd_bus_message* m) {
             sd_bus_message_append_array(m, 'y', broken.constData(),
                                         static_cast<size_t>(broken.size()));
         }},
        {"PeerAddress", dbus::ServicePath, dbus::AutomationInterface, "PeerAddress",
         [](sd_bus_message*) {}},
    };
    // The error's name and text, or the reply's signature.
    auto outcome = [&](sd_bus* bus, const char* destination, const auto& c) {
        sd_bus_message* m = nullptr;
        EXPECT_GE(
            sd_bus_message_new_method_call(bus, &m, destination, c.path, c.interface, c.member), 0);
        const dbus::Message call(m);
        c.args(call.get());
        sd_bus_error e = SD_BUS_ERROR_NULL;
        sd_bus_message* answer = nullptr;
        const int r = sd_bus_call(bus, call.get(), 5000000, &e, &answer);
        const dbus::Message reply(answer);
        std::string got =
            r >= 0 ? std::string("reply ") + sd_bus_message_get_signature(answer, 1)
                   : std::string(e.name ? e.name : "?") + ": " + (e.message ? e.message : "");
        sd_bus_error_free(&e);
        return got;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string want = outcome(viaBus, dbus::ServiceName, c);
        EXPECT_EQ(outcome(peer, nullptr, c), want);
        // The connection goes on answering.
        EXPECT_EQ(outcome(peer, nullptr, cases[0]), "reply vav");
    }
    EXPECT_EQ(outcome(viaBus, dbus::ServiceName, cases[0]), "reply vav");
    sd_bus_flush_close_unref(peer);
    sd_bus_flush_close_unref(viaBus);
}

// Errors of members answered in a batch, and of members read one call at a time over the bus
// (the form every host answers), reach the caller alike: number and description.
TEST_F(SimEndToEnd, ErrorsAreTheSameInABatchAndInASingleCall) {
    QTemporaryDir dir;
    const QString file = dir.filePath("errors.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"commands": [{"type": 2117, "id": "G", "fields": {"165/0": "three", "3": ["P"]}},
                             {"type": 1106, "id": "D", "dimension": {"nominal": 1}}]})");
    f.close();
    auto sim = start({file});
    DBusConnector single = connector();
    single.setBatchedReads(false);
    single.setDirectCalls(false);
    const Object apps[] = {single.createApplication(), connector().createApplication()};
    QStringList answers[2];
    for (int i = 0; i < 2; ++i) {
        Enumerator e = apps[i].getObject(2).getObject(11).enumerate();
        for (Object cmd; e.next(&cmd);) {
            for (const auto& read : std::vector<std::function<Variant()>>{
                     [&] { return cmd.get(6); },
                     [&] {
                         return cmd.call(104, {165, 0});
                     },  // a text asked as an integer
                     [&] {
                         return cmd.call(79, {3, 1});
                     },
                     [&] { return cmd.call(102, {3}); },  // an argument short
                     [&] { return cmd.get(4711); }, [&] { return cmd.getObject(8).get(10); },
                     [&] { return cmd.callByName("nosuch", {1}); }}) {
                try {
                    answers[i] << read().debugText();
                } catch (const Error& err) {
                    answers[i] << QString::number(err.number()) + " " + err.description();
                }
            }
        }
    }
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_TRUE(answers[0].contains("-2147352571 Type mismatch."))
        << answers[0].join("; ").toStdString();
    EXPECT_TRUE(answers[0].contains("-2147352562 Invalid number of parameters."));
}

TEST_F(SimEndToEnd, AHandlerMayEndItsOwnSubscription) {
    auto sim = start({Bracket});
    Object app = connector().createApplication();
    auto* sub = new EventSubscription(app.getObject(27));
    int seen = 0;
    QObject::connect(sub, &EventSubscription::objectExecuted, [&](const Object&, const Object&) {
        ++seen;
        delete sub;
    });
    run("execute");
    // The end of the run is seen by a second subscription; the first saw one event only.
    EventSubscription watcher(app.getObject(27));
    bool ended = false;
    QObject::connect(&watcher, &EventSubscription::endExecution,
                     [&](const Object&, int) { ended = true; });
    run("execute");
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(seen, 1);
}

TEST_F(SimEndToEnd, HostKilledMidCallGivesAnError) {
    auto sim = start({"--answer-delay", "3000", Bracket});
    DBusConnector c = connector(60000);
    Object app = c.createApplication();
    const qint64 pid = sim->pid();
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    // The caller learns at once that the host left (its connection to the host closes); the
    // long time-out is never reached.
    EXPECT_EQ(errorOf([&] { app.get(31); }), errc::Disconnected);
    killer.join();
    EXPECT_EQ(errorOf([&] { app.get(31); }), errc::Disconnected);
    EXPECT_FALSE(c.hostWindowExists());
}

TEST_F(SimEndToEnd, HostKilledMidRunGivesAnError) {
    auto sim = start({Bracket});
    Object app = connector().createApplication();
    EventSubscription sub(app.getObject(27));
    std::vector<Object> executed;
    QObject::connect(&sub, &EventSubscription::objectExecuted,
                     [&](const Object&, const Object& cmd) { executed.push_back(cmd); });
    run("execute interval=200");
    ASSERT_TRUE(waitUntil([&] { return !executed.empty(); }));
    sim->kill();
    EXPECT_EQ(errorOf([&] { executed.front().get(3); }), errc::Disconnected);
    EXPECT_LT(executed.size(), 10u);
}

TEST_F(SimEndToEnd, SlowHostTimesOut) {
    auto sim = start({"--answer-delay", "1500", Bracket});
    Object app = connector(200).createApplication();
    EXPECT_EQ(errorOf([&] { app.get(31); }), errc::Timeout);
}

TEST_F(SimEndToEnd, AHostWithoutTheBatchFormIsReadOneCallAtATime) {
    SingleCallHost host(bus_.address());
    ASSERT_TRUE(host.ok());
    const Object app = connector().createApplication();
    // The first read finds no batch form and is called alone; so is every read after it, each
    // asked again (nothing is kept without a snapshot).
    for (DispId id : {31, 6, 31}) EXPECT_EQ(app.get(id), Variant(QString::number(id)));
    EXPECT_EQ(host.calls(), 3);
}

TEST_F(SimEndToEnd, RestartedHostDoesNotAdoptOldObjects) {
    auto first = start({Bracket});
    Object old = connector().createApplication();
    first->kill();
    auto second = start({"--host-version", "2020", Shaft});
    EXPECT_EQ(errorOf([&] { old.get(31); }), errc::Disconnected);
    EXPECT_EQ(connector().createApplication().get(31), Variant("2020"));
}

TEST_F(SimEndToEnd, WindowStateAndRecordedCalls) {
    QTemporaryDir dir;
    const QString record = dir.filePath("calls.jsonl");
    auto sim = start({"--window-state", "1", "--record", record, Bracket});
    DBusConnector c = connector();
    EXPECT_EQ(c.hostWindow().state, 1);
    Object app = c.createApplication();
    app.call(22);
    EXPECT_EQ(c.hostWindow().state, 2);
    app.getObject(2).call(41, {"/work/gbarstate.dat"});
    errorOf([&] { app.get(4711); });
    QDBusMessage quit = QDBusMessage::createMethodCall(dbus::ServiceName, dbus::ControlPath,
                                                       dbus::ControlInterface, "Quit");
    callWithTimeout(connection_, quit, 5000);
    EXPECT_EQ(sim->waitFinished(), 0);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList members;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        members << o.value("role").toString() + " " + o.value("member").toString() +
                       (o.contains("error") ? " error" : "");
    }
    EXPECT_EQ(members, (QStringList{"application 22", "application 2", "partProgram 41",
                                    "application 4711 error"}));
}

TEST_F(SimEndToEnd, ScriptedRun) {
    QTemporaryDir dir;
    const QString script = dir.filePath("run.txt");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "# open, run aborted after two commands, end\nwait 1000\nopen 1\n"
        "execute end=2 count=2\nquit\n");
    f.close();
    auto sim = start({"--no-open", "--script", script, Shaft});
    Object app = connector().createApplication();
    EventSubscription sub(app.getObject(27));
    QStringList seen;
    QObject::connect(&sub, &EventSubscription::hostEvent,
                     [&](const QString& name, const VariantList&) { seen << name; });
    EXPECT_EQ(sim->waitFinished(), 0);
    waitUntil([&] { return seen.size() >= 4; }, 2000);
    EXPECT_EQ(seen, (QStringList{"OnOpenPartProgram", "OnObjectExecuted", "OnObjectExecuted",
                                 "OnEndExecution"}));
}

TEST_F(SimEndToEnd, CommandLineErrorsAreClear) {
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.json");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"commands\": [\n  {\"type\": 1002,}\n]}");
    f.close();
    {
        SimProcess sim(bus_, {bad});
        EXPECT_EQ(sim.waitFinished(), 2);
        EXPECT_TRUE(sim.errorOutput().contains(bad + ":2:")) << sim.errorOutput().toStdString();
    }
    {
        SimProcess sim(bus_, {"--step", "explode now", Bracket});
        EXPECT_EQ(sim.waitFinished(), 2);
        EXPECT_TRUE(sim.errorOutput().contains("unknown step"));
    }
    auto owner = start({Bracket});
    SimProcess second(bus_, {Shaft});
    EXPECT_EQ(second.waitFinished(), 3);
    EXPECT_TRUE(second.errorOutput().contains("another host"));
}
