#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "automation/DBusWire.h"

using namespace automation;

namespace {

// A bus object on one end of a socket pair: enough to build messages and read them back.
class Messages : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        ASSERT_GE(sd_bus_new(&bus_), 0);
        ASSERT_GE(sd_bus_set_fd(bus_, fds_[0], fds_[0]), 0);
        ASSERT_GE(sd_bus_start(bus_), 0);
    }
    void TearDown() override {
        sd_bus_close_unref(bus_);
        close(fds_[1]);
    }

    dbus::Message newMessage() {
        sd_bus_message* m = nullptr;
        EXPECT_GE(sd_bus_message_new_method_call(bus_, &m, "a.b", "/", "a.b", "M"), 0);
        return dbus::Message(m);
    }
    // Seals what was written and goes back to its start, as the receiving end sees it.
    void toReading(sd_bus_message* m) {
        ASSERT_GE(sd_bus_message_seal(m, ++cookie_, 0), 0);
        ASSERT_GE(sd_bus_message_rewind(m, 1), 0);
    }

    sd_bus* bus_ = nullptr;
    int fds_[2] = {-1, -1};
    std::uint64_t cookie_ = 0;
};

MemberAnswer failed(long number, const QString& text) {
    MemberAnswer a;
    a.status = MemberAnswer::Status::Failed;
    a.errorNumber = number;
    a.errorText = text;
    return a;
}

MemberAnswer answered(const Variant& result, const VariantList& args = {}) {
    MemberAnswer a;
    a.status = MemberAnswer::Status::Answered;
    a.result = result;
    a.args = args;
    return a;
}

void expectSameAnswer(const MemberAnswer& got, const MemberAnswer& want) {
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.args, want.args);
    EXPECT_EQ(got.errorNumber, want.errorNumber);
    EXPECT_EQ(got.errorText, want.errorText);
}

}  // namespace

TEST_F(Messages, EveryKindSurvivesEncoding) {
    const VariantList values{Variant(),
                             Variant(true),
                             Variant(std::int16_t(-3)),
                             Variant(7),
                             Variant(2.5),
                             Variant("text"),
                             Variant(""),
                             Variant("Ümlaut µm"),
                             Variant::fromObjectPath("/pp1/cmd3"),
                             Variant::fromObjectPath(QString())};
    dbus::Message m = newMessage();
    for (const Variant& v : values) dbus::appendVariant(m.get(), v);
    for (const Variant& v : values) dbus::appendValue(m.get(), v);
    dbus::appendVariantList(m.get(), values);
    toReading(m.get());
    for (const Variant& v : values)
        EXPECT_EQ(dbus::readVariant(m.get()), v) << v.debugText().toStdString();
    for (const Variant& v : values)
        EXPECT_EQ(dbus::readValue(m.get()), v) << v.debugText().toStdString();
    EXPECT_EQ(dbus::readVariantList(m.get()), values);
}

TEST_F(Messages, OtherIntegersReadAsNumbersAndUnknownTypesAsTypeMismatch) {
    dbus::Message m = newMessage();
    ASSERT_GE(sd_bus_message_append(m.get(), "vvvv", "u", 7u, "x", std::int64_t(-5), "t",
                                    std::uint64_t(1) << 40, "as", 0),
              0);
    toReading(m.get());
    EXPECT_EQ(dbus::readVariant(m.get()), Variant(7));
    EXPECT_EQ(dbus::readVariant(m.get()), Variant(-5));
    EXPECT_EQ(dbus::readVariant(m.get()), Variant(1099511627776.0));
    try {
        dbus::readVariant(m.get());
        FAIL() << "an array of texts is no value";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errc::TypeMismatch);
    }
}

TEST_F(Messages, BatchCallsAndRepliesSurviveEncoding) {
    const std::vector<MemberCall> calls{
        {"/pp1/cmd3", 6, QString(), InvokeKind::Get, {}},
        {"/pp1/cmd3", 0, "gettextex", InvokeKind::Method, {1131, 1, "SEG=1"}},
        {"/pp1/cmd3", 83, QString(), InvokeKind::Method, {0, 0}},
    };
    dbus::Message m = newMessage();
    dbus::appendBatchCalls(m.get(), calls, {"/pp1/cmd3", "/app"});
    toReading(m.get());
    std::vector<MemberCall> read;
    QStringList objects;
    dbus::readBatchCalls(m.get(), read, objects);
    ASSERT_EQ(read.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(read[i].path, calls[i].path);
        EXPECT_EQ(read[i].id, calls[i].id);
        EXPECT_EQ(read[i].name, calls[i].name);
        EXPECT_EQ(read[i].kind, calls[i].kind);
        EXPECT_EQ(read[i].args, calls[i].args);
    }
    EXPECT_EQ(objects, (QStringList{"/pp1/cmd3", "/app"}));

    // Properties travel in the compact part, everything else whole; both come back alike.
    BatchReply reply;
    reply.answers = {answered(Variant(1002)), failed(errc::TypeMismatchDisp, "Type mismatch."),
                     answered(Variant(), {Variant(3), Variant(0)}), MemberAnswer{}};
    reply.snapshotObjects = {"/pp1/cmd3", "/pp1/cmd3/dim", "/pp1/cmd3/comment"};
    reply.snapshot = {
        {{"/pp1/cmd3", 6, QString(), InvokeKind::Get, {}}, answered(Variant(1002))},
        {{"/pp1/cmd3", 104, QString(), InvokeKind::Method, {3, 1}},
         failed(errc::TypeMismatchDisp, "Type mismatch.")},
        {{"/pp1/cmd3", 83, QString(), InvokeKind::Method, {0, 0}},
         answered(Variant(), {Variant(3), Variant(0)})},
        {{"/pp1/cmd3/dim", 12, QString(), InvokeKind::Get, {}}, answered(Variant(10.02))},
        {{"/pp1/cmd3/dim", 8, QString(), InvokeKind::Get, {}},
         answered(Variant::fromObjectPath(QString()))},
    };
    dbus::Message r = newMessage();
    dbus::appendBatchReply(r.get(), reply);
    toReading(r.get());
    const BatchReply back = dbus::readBatchReply(r.get());
    ASSERT_EQ(back.answers.size(), reply.answers.size());
    for (size_t i = 0; i < reply.answers.size(); ++i)
        expectSameAnswer(back.answers[i], reply.answers[i]);
    EXPECT_EQ(back.snapshotObjects, reply.snapshotObjects);
    ASSERT_EQ(back.snapshot.size(), reply.snapshot.size());
    for (const SnapshotEntry& want : reply.snapshot) {
        bool found = false;
        for (const SnapshotEntry& got : back.snapshot) {
            if (got.call.path != want.call.path || got.call.id != want.call.id ||
                got.call.kind != want.call.kind || got.call.args != want.call.args)
                continue;
            found = true;
            expectSameAnswer(got.answer, want.answer);
        }
        EXPECT_TRUE(found) << want.call.path.toStdString() << " " << want.call.id;
    }
}

TEST(DBusWire, ErrorsKeepTheHostNumber) {
    struct Case {
        QString name;
        QString message;
        long number;
    };
    const std::vector<Case> cases{
        {dbus::ErrorName, "-2147352573 Member not found.", errc::MemberNotFound},
        {dbus::ErrorName, "91 Object variable or With block variable not set", 91},
        {"org.freedesktop.DBus.Error.ServiceUnknown", "gone", errc::Disconnected},
        {"org.freedesktop.DBus.Error.NoReply", "recipient disconnected", errc::Disconnected},
        {"org.freedesktop.DBus.Error.Disconnected", "Not connected", errc::ServerUnavailable},
        {"org.example.Other", "whatever", errc::Failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbus::errorFromBus(c.name, c.message).number(), c.number) << c.name.toStdString();
    const Error e =
        dbus::errorFromBus(dbus::ErrorName, dbus::errorMessage(Error(-5, "two\nlines")));
    EXPECT_EQ(e.number(), -5);
    EXPECT_EQ(e.description(), "two\nlines");
}
