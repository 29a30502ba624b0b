/*
 * These tests check the dbus:: encoding helpers by writing values, variant lists, batch calls and
 * batch replies into an sd-bus method-call message, sealing and rewinding it, and then reading it
 * back. The Messages fixture gives each test a started bus on one end of a socket pair. Its
 * toReading step must run between writing and reading. The batch-reply tests also feed decoded and
 * packed readings into ReadCache and require both to answer every lookup alike. They also require
 * a reply cut short at any byte to fail with errc::Failed. A last test maps bus error names and
 * messages to error numbers.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <optional>

#include "automation/DBusWire.h"
#include "automation/ReadCache.h"

using namespace automation;

namespace {

// A bus object on one end of a socket pair: enough to build messages and read them back.
class Messages : public ::testing::Test {
  protected:
    // The bus uses fds_[0] for both directions. Messages here are only built, sealed and read
    // locally, and none is sent, so the peer end fds_[1] only has to exist.
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        ASSERT_GE(sd_bus_new(&bus_), 0);
        ASSERT_GE(sd_bus_set_fd(bus_, fds_[0], fds_[0]), 0);
        ASSERT_GE(sd_bus_start(bus_), 0);
    }
    // Only fds_[1] is closed here, because fds_[0] was handed to the bus by sd_bus_set_fd.
    void TearDown() override {
        sd_bus_close_unref(bus_);
        close(fds_[1]);
    }

    // The destination, path, interface and member only need to be valid names. EXPECT is used
    // rather than ASSERT because gtest's ASSERT macros need a function returning void.
    dbus::Message newMessage() {
        sd_bus_message* m = nullptr;
        EXPECT_GE(sd_bus_message_new_method_call(bus_, &m, "a.b", "/", "a.b", "M"), 0);
        return dbus::Message(m);
    }
    // Seals what was written and goes back to its start, as the receiving end sees it.
    void toReading(sd_bus_message* m) {
        // A message needs a cookie to be sealed. The pre-increment gives every message of a test
        // its own cookie, starting at 1.
        ASSERT_GE(sd_bus_message_seal(m, ++cookie_, 0), 0);
        // Rewinding with the complete flag set goes back to the first field of the body, so reads
        // start where the appends started.
        ASSERT_GE(sd_bus_message_rewind(m, 1), 0);
    }

    // The reply cut short at any byte is refused as a whole.
    void expectEveryCutRefused(const BatchReply& reply, bool packed) {
        // The whole reply is read back as one byte array, so the test relies on appendBatchReply
        // writing the reply as a single 'y' array. Each shorter prefix, from 0 bytes up to size
        // minus one, is then wrapped in a fresh message and must be refused.
        dbus::Message whole = newMessage();
        dbus::appendBatchReply(whole.get(), reply);
        toReading(whole.get());
        const void* data = nullptr;
        size_t size = 0;
        ASSERT_GE(sd_bus_message_read_array(whole.get(), 'y', &data, &size), 0);
        for (size_t cut = 0; cut < size; ++cut) {
            dbus::Message part = newMessage();
            ASSERT_GE(sd_bus_message_append_array(part.get(), 'y', data, cut), 0);
            toReading(part.get());
            try {
                PackedSnapshot kept;
                // With packed set, the packed path is tried by passing a PackedSnapshot; otherwise
                // nullptr asks for a fully decoded reply. ADD_FAILURE does not stop the loop, so
                // one accepted cut still lets the remaining cuts be checked.
                dbus::readBatchReply(part.get(), packed ? &kept : nullptr);
                ADD_FAILURE() << "a reply cut at byte " << cut << " was read";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), errc::Failed);
            }
        }
    }

    sd_bus* bus_ = nullptr;
    int fds_[2] = {-1, -1};
    // A counter for seal cookies, shared by all messages of one test.
    std::uint64_t cookie_ = 0;
};

// Builds a Failed answer carrying only an error number and text, and leaves result and args empty.
MemberAnswer failed(long number, const QString& text) {
    MemberAnswer a;
    a.status = MemberAnswer::Status::Failed;
    a.errorNumber = number;
    a.errorText = text;
    return a;
}

// Builds an Answered answer with a result and optional returned arguments; the error fields keep
// their defaults.
MemberAnswer answered(const Variant& result, const VariantList& args = {}) {
    MemberAnswer a;
    a.status = MemberAnswer::Status::Answered;
    a.result = result;
    a.args = args;
    return a;
}

// Compares field by field, so a mismatch names the field that differs.
void expectSameAnswer(const MemberAnswer& got, const MemberAnswer& want) {
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.args, want.args);
    EXPECT_EQ(got.errorNumber, want.errorNumber);
    EXPECT_EQ(got.errorText, want.errorText);
}

}  // namespace

TEST_F(Messages, EveryKindSurvivesEncoding) {
    // The values cover a null variant, bool, int16, int, double, empty and non-ASCII texts, and
    // object paths including an empty one.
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
    // Each value is written three ways: as a variant, as a bare value, and inside a variant list.
    // Reading is sequential, so the reads below must follow the same order.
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
    // The signatures u, x and t hold an unsigned 32-bit, a signed 64-bit and an unsigned 64-bit
    // integer. The "as" entry with count 0 is an empty array of strings.
    ASSERT_GE(sd_bus_message_append(m.get(), "vvvv", "u", 7u, "x", std::int64_t(-5), "t",
                                    std::uint64_t(1) << 40, "as", 0),
              0);
    toReading(m.get());
    // Here the unsigned 7 and the signed -5 come back as plain int variants.
    EXPECT_EQ(dbus::readVariant(m.get()), Variant(7));
    EXPECT_EQ(dbus::readVariant(m.get()), Variant(-5));
    // 1 shifted left by 40 is 1099511627776, which is larger than 32 bits; it comes back as a
    // double.
    EXPECT_EQ(dbus::readVariant(m.get()), Variant(1099511627776.0));
    try {
        dbus::readVariant(m.get());
        FAIL() << "an array of texts is no value";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errc::TypeMismatch);
    }
}

TEST_F(Messages, BatchCallsAndRepliesSurviveEncoding) {
    // The calls are a property Get by id, a Method called by name with mixed arguments, and a
    // Method called by id.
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
    // readBatchCalls fills both output containers: the calls and the object list sent alongside
    // them.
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
    // The fourth answer is a default-constructed MemberAnswer, so its default status must also
    // survive the trip.
    reply.answers = {answered(Variant(1002)), failed(errc::TypeMismatchDisp, "Type mismatch."),
                     answered(Variant(), {Variant(3), Variant(0)}), MemberAnswer{}};
    // "/pp1/cmd3/comment" is listed as an object but has no snapshot entry, so an object without
    // entries must also come back.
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
    // Entries are looked up by path, id, kind and args rather than by position, so the order they
    // come back in is not assumed. The name is not part of the match, which only works because
    // every snapshot entry here has an empty name.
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

TEST_F(Messages, BatchReplyTextsArriveAsASingleCallsDoAndABrokenReplyIsAnError) {
    // The bus carries a text up to its first NUL, in UTF-8: a batch's texts arrive alike.
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    BatchReply reply;
    reply.answers = {answered(Variant(withNul)), answered(Variant("Ø 12 µm ±"))};
    reply.snapshotObjects = {"/pp1/cmd1"};
    reply.snapshot = {{{"/pp1/cmd1", 0, "gettextex", InvokeKind::Method, {3, 1, "SEG=1"}},
                       answered(Variant("Ä"))}};
    // A default holds path, id, name, kind, the argument kinds as a signature-like text, a result,
    // and the field numbers it covers.
    reply.defaults = {
        {"/pp1/cmd1", 79, QString(), InvokeKind::Method, "ii", Variant(QString()), {3, 1043}}};
    // The same text is also sent as a single variant, so the batch result can be compared with
    // what an ordinary call would read.
    dbus::Message single = newMessage();
    dbus::appendVariant(single.get(), Variant(withNul));
    dbus::Message r = newMessage();
    dbus::appendBatchReply(r.get(), reply);
    toReading(single.get());
    toReading(r.get());
    const BatchReply back = dbus::readBatchReply(r.get());
    ASSERT_EQ(back.answers.size(), 2u);
    EXPECT_EQ(back.answers[0].result, dbus::readVariant(single.get()));
    // The text is cut at the NUL: "abcd" with a NUL after "ab" arrives as "ab".
    EXPECT_EQ(back.answers[0].result, Variant("ab"));
    EXPECT_EQ(back.answers[1].result, Variant("Ø 12 µm ±"));
    ASSERT_EQ(back.snapshot.size(), 1u);
    EXPECT_EQ(back.snapshot[0].call.name, "gettextex");
    EXPECT_EQ(back.snapshot[0].call.args, (VariantList{3, 1, "SEG=1"}));
    ASSERT_EQ(back.defaults.size(), 1u);
    EXPECT_EQ(back.defaults[0].argKinds, "ii");
    EXPECT_EQ(back.defaults[0].fields, (QList<std::int32_t>{3, 1043}));

    // Cut short anywhere, the reply is refused as a whole.
    expectEveryCutRefused(reply, false);
}

TEST_F(Messages, ABatchNamesTheFieldFormsOfItsSnapshots) {
    const std::vector<MemberCall> calls{{"/pp1/cmd3", 6, QString(), InvokeKind::Get, {}}};
    FieldSelection named;
    // Clearing all means only the added forms are named.
    named.all = false;
    for (const FieldForm& f : {FieldForm{79, QString(), 3}, FieldForm{0, "gettextex", 1043},
                               FieldForm{106, QString(), -1}, FieldForm{79, QString(), 1}})
        EXPECT_TRUE(named.add(f));
    // Adding a form that is already named returns false and changes nothing.
    EXPECT_FALSE(named.add(FieldForm{79, QString(), 3}));
    // size counts forms, not members: four distinct forms give 4.
    EXPECT_EQ(named.size(), 4u);
    // The first member is id 79, and its fields are {1, 3} in ascending order, although 3 was
    // added before 1.
    EXPECT_EQ(named.members.front().fields, (std::vector<std::int32_t>{1, 3}));
    // Both a named selection and a default one are sent. The check at the end of the loop expects
    // empty members whenever all is set.
    for (const FieldSelection& sent : {named, FieldSelection{}}) {
        dbus::Message m = newMessage();
        dbus::appendBatchCalls(m.get(), calls, {"/pp1/cmd3"}, sent);
        toReading(m.get());
        std::vector<MemberCall> read;
        QStringList objects;
        FieldSelection got;
        // got.all starts opposite to what is sent, so the check proves that reading overwrote it.
        got.all = !sent.all;
        dbus::readBatchCalls(m.get(), read, objects, &got);
        EXPECT_EQ(got.all, sent.all);
        // Every form: none named.
        EXPECT_EQ(got.members, sent.all ? std::vector<FieldSelection::Member>{} : sent.members);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].id, 6);
        EXPECT_EQ(objects, QStringList{"/pp1/cmd3"});
    }
}

// A reply read with its snapshot left packed answers every read as the decoded reply does:
// the same entries found (names without regard to letter case, arguments by kind and value),
// the same misses, the same defaults, later answers replacing earlier ones.
TEST_F(Messages, APackedSnapshotAnswersEveryReadAsTheDecodedOneDoes) {
    const QString kelvin = QString(QChar(0x212A)) + QStringLiteral("ey");  // folds to "key"
    // Besides ordinary entries, the snapshot covers an int16 result and names differing in letter
    // case. It also includes ß and the Kelvin sign, a failed answer, a default-constructed
    // (refused) answer, an out-of-range status value 7, and a non-ASCII object path.
    BatchReply reply;
    reply.answers = {answered(Variant(1))};
    reply.snapshotObjects = {"/pp1/cmd3", "/pp1/cmd3/dim", "/pp1/ü"};
    reply.snapshot = {
        {{"/pp1/cmd3", 6, QString(), InvokeKind::Get, {}}, answered(Variant(1002))},
        {{"/pp1/cmd3", 7, QString(), InvokeKind::Get, {}}, answered(Variant("Ø 12 µm"))},
        {{"/pp1/cmd3", 9, QString(), InvokeKind::Get, {}}, answered(Variant(std::int16_t(-2)))},
        {{"/pp1/cmd3", 104, QString(), InvokeKind::Method, {3, 1}},
         failed(errc::TypeMismatchDisp, "Type mismatch.")},
        {{"/pp1/cmd3", 83, QString(), InvokeKind::Method, {0, 0}},
         answered(Variant(), {Variant(3), Variant(0)})},
        {{"/pp1/cmd3", 0, "gettextex", InvokeKind::Method, {3, 1, "SEG=1"}},
         answered(Variant("Ä"))},
        {{"/pp1/cmd3", 0, "gettextex", InvokeKind::Method, {3, 1, "Größe"}},
         answered(Variant("big"))},
        {{"/pp1/cmd3", 0, "getfieldvalueex", InvokeKind::Method, {3, std::int16_t(1), ""}},
         answered(Variant(2.5))},
        {{"/pp1/cmd3", 0, "Maß", InvokeKind::Get, {Variant::fromObjectPath("/pp1/cmd3/dim")}},
         answered(Variant(true))},
        {{"/pp1/cmd3", 0, "key", InvokeKind::Get, {}}, answered(Variant("k"))},
        {{"/pp1/cmd3", 5, QString(), InvokeKind::Method, {}}, MemberAnswer{}},  // refused
        {{"/pp1/cmd3", 11, QString(), InvokeKind::Get, {1}},
         MemberAnswer{static_cast<MemberAnswer::Status>(7), Variant(1), {}, 0, {}}},  // unknown
        {{"/pp1/cmd3/dim", 12, QString(), InvokeKind::Get, {}}, answered(Variant(10.02))},
        {{"/pp1/cmd3/dim", 8, QString(), InvokeKind::Get, {}},
         answered(Variant::fromObjectPath(QString()))},
        {{"/pp1/ü", 6, QString(), InvokeKind::Get, {}}, answered(Variant())},
    };
    // The three defaults are keyed by id with two int fields, by id with one int argument kind and
    // no fields, and by name with kinds "iis".
    reply.defaults = {
        {"/pp1/cmd3", 79, QString(), InvokeKind::Method, "ii", Variant(QString()), {3, 1043}},
        {"/pp1/cmd3/dim", 5, QString(), InvokeKind::Get, "i", Variant(0), {}},
        {"/pp1/cmd3", 0, "gettogglevalueex", InvokeKind::Method, "iis", Variant(), {}},
    };
    // A later reply brings one call again with another answer.
    BatchReply later;
    later.snapshotObjects = {"/pp1/cmd3/dim"};
    later.snapshot = {
        {{"/pp1/cmd3/dim", 12, QString(), InvokeKind::Get, {}}, answered(Variant(11.5))}};

    // Each cache stores the first reply and then the later one, in the same order, so both see the
    // same replacement of id 12 on "/pp1/cmd3/dim".
    auto fill = [&](ReadCache& cache, bool packed) {
        for (BatchReply* r : {&reply, &later}) {
            dbus::Message m = newMessage();
            dbus::appendBatchReply(m.get(), *r);
            toReading(m.get());
            PackedSnapshot kept;
            BatchReply back = dbus::readBatchReply(m.get(), packed ? &kept : nullptr);
            // When a PackedSnapshot is passed, the decoded snapshot stays empty and the entries go
            // to kept; without one it is the other way round.
            EXPECT_EQ(back.snapshot.empty(), packed);
            EXPECT_EQ(kept.entries.empty(), !packed);
            cache.storeSnapshot(back, kept);
        }
        // An answer to a call of the batch itself replaces the snapshot's.
        cache.store({"/pp1/cmd3", 6, QString(), InvokeKind::Get, {}}, answered(Variant(7)));
    };
    ReadCache decoded;
    ReadCache packed;
    fill(decoded, false);
    fill(packed, true);

    // The reads mix exact hits with near misses. These differ in kind, argument count, argument
    // type (int versus int16, int versus text), name case, case folding (Größe against Grösse, the
    // Kelvin sign against "key"), wrong object, and an unknown path.
    const std::vector<MemberCall> reads{
        {"/pp1/cmd3", 6, QString(), InvokeKind::Get, {}},
        {"/pp1/cmd3", 7, QString(), InvokeKind::Get, {}},
        {"/pp1/cmd3", 7, QString(), InvokeKind::Method, {}},
        {"/pp1/cmd3", 7, QString(), InvokeKind::Get, {1}},
        {"/pp1/cmd3", 9, QString(), InvokeKind::Get, {}},
        {"/pp1/cmd3", 104, QString(), InvokeKind::Method, {3, 1}},
        {"/pp1/cmd3", 104, QString(), InvokeKind::Method, {3, 2}},
        {"/pp1/cmd3", 104, QString(), InvokeKind::Method, {3, std::int16_t(1)}},
        {"/pp1/cmd3", 83, QString(), InvokeKind::Method, {0, 0}},
        {"/pp1/cmd3", 0, "GetTextEx", InvokeKind::Method, {3, 1, "SEG=1"}},
        {"/pp1/cmd3", 0, "gettextex", InvokeKind::Method, {3, 1, "seg=1"}},
        {"/pp1/cmd3", 0, "gettextex", InvokeKind::Method, {3, 1, "Größe"}},
        {"/pp1/cmd3", 0, "gettextex", InvokeKind::Method, {3, 1, "Grösse"}},
        {"/pp1/cmd3", 0, "gettext", InvokeKind::Method, {3, 1, "SEG=1"}},
        {"/pp1/cmd3", 0, "GETFIELDVALUEEX", InvokeKind::Method, {3, std::int16_t(1), ""}},
        {"/pp1/cmd3", 0, "getfieldvalueex", InvokeKind::Method, {3, 1, ""}},
        {"/pp1/cmd3", 0, "MAß", InvokeKind::Get, {Variant::fromObjectPath("/pp1/cmd3/dim")}},
        {"/pp1/cmd3", 0, "maß", InvokeKind::Get, {Variant::fromObjectPath("/pp1/cmd3")}},
        {"/pp1/cmd3", 0, kelvin, InvokeKind::Get, {}},
        {"/pp1/cmd3", 5, QString(), InvokeKind::Method, {}},
        {"/pp1/cmd3", 11, QString(), InvokeKind::Get, {1}},
        {"/pp1/cmd3/dim", 12, QString(), InvokeKind::Get, {}},
        {"/pp1/cmd3/dim", 8, QString(), InvokeKind::Get, {}},
        {"/pp1/cmd3/dim", 6, QString(), InvokeKind::Get, {}},
        {"/pp1/ü", 6, QString(), InvokeKind::Get, {}},
        {"/pp1/u", 6, QString(), InvokeKind::Get, {}},
        // Defaults: named fields only, the argument kinds exactly.
        {"/pp1/cmd3", 79, QString(), InvokeKind::Method, {1043, 4}},
        {"/pp1/cmd3", 79, QString(), InvokeKind::Method, {1044, 4}},
        {"/pp1/cmd3", 79, QString(), InvokeKind::Method, {1043, 4, 1}},
        {"/pp1/cmd3/dim", 5, QString(), InvokeKind::Get, {9}},
        {"/pp1/cmd3/dim", 5, QString(), InvokeKind::Get, {"9"}},
        {"/pp1/cmd3", 0, "GetToggleValueEx", InvokeKind::Method, {3, 1, "x"}},
        {"/pp1/cmd3", 0, "gettogglevalueex", InvokeKind::Method, {3, 1, 2}},
        {"/pp1/cmd9", 79, QString(), InvokeKind::Method, {1043, 4}},
    };
    int found = 0;
    for (const MemberCall& read : reads) {
        SCOPED_TRACE(read.path.toStdString() + " " + std::to_string(read.id) + " " +
                     read.name.toStdString());
        // decoded serves as the reference. packed must hit or miss exactly when decoded does, and
        // on a hit it must give the same answer.
        const MemberAnswer* want = decoded.find(read);
        const MemberAnswer* got = packed.find(read);
        ASSERT_EQ(got != nullptr, want != nullptr);
        if (!want) continue;
        ++found;
        expectSameAnswer(*got, *want);
    }
    // 16 of the reads must be answered, so the comparison is not passing merely because both
    // caches miss everything.
    EXPECT_EQ(found, 16);
    // reads[21] is the Get of id 12 on "/pp1/cmd3/dim". The packed cache must give the later
    // reply's 11.5, not the 10.02 of the first reply.
    const MemberAnswer* replaced = packed.find(reads[21]);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->result, Variant(11.5));

    // Cut short anywhere, a reply kept packed is refused as a whole too.
    expectEveryCutRefused(reply, true);
}

// A broken reply may hold a default that names fields for a member called without a field
// number first: it answers no such call, packed or decoded, and the reads go on.
TEST_F(Messages, ADefaultNamingFieldsAnswersOnlyCallsThatNameAField) {
    BatchReply reply;
    reply.answers = {answered(Variant(1))};
    reply.snapshotObjects = {"/pp1/cmd3"};
    // Each default names field 3. For ids 7, 8 and 9, the argument kinds ("", "s", "di") do not
    // start with an int that could carry a field number; only id 79 with "ii" does.
    reply.defaults = {
        {"/pp1/cmd3", 7, QString(), InvokeKind::Get, "", Variant(1), {3}},
        {"/pp1/cmd3", 8, QString(), InvokeKind::Get, "s", Variant(2), {3}},
        {"/pp1/cmd3", 9, QString(), InvokeKind::Get, "di", Variant(3), {3}},
        {"/pp1/cmd3", 79, QString(), InvokeKind::Method, "ii", Variant("x"), {3}},
    };
    const struct {
        MemberCall read;
        std::optional<Variant> result;
    } cases[] = {
        {{"/pp1/cmd3", 7, QString(), InvokeKind::Get, {}}, std::nullopt},
        {{"/pp1/cmd3", 8, QString(), InvokeKind::Get, {"three"}}, std::nullopt},
        {{"/pp1/cmd3", 9, QString(), InvokeKind::Get, {3.0, 3}}, std::nullopt},
        {{"/pp1/cmd3", 79, QString(), InvokeKind::Method, {3, 1}}, Variant("x")},
        {{"/pp1/cmd3", 79, QString(), InvokeKind::Method, {4, 1}}, std::nullopt},
    };
    for (const bool packed : {false, true}) {
        dbus::Message m = newMessage();
        dbus::appendBatchReply(m.get(), reply);
        toReading(m.get());
        PackedSnapshot kept;
        BatchReply back = dbus::readBatchReply(m.get(), packed ? &kept : nullptr);
        ReadCache cache;
        cache.storeSnapshot(back, kept);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.read.id) + (packed ? " packed" : " decoded"));
            const MemberAnswer* got = nullptr;
            // A lookup must not throw on these defaults; it may only miss.
            ASSERT_NO_THROW(got = cache.find(c.read));
            ASSERT_EQ(got != nullptr, c.result.has_value());
            if (got) {
                EXPECT_EQ(got->result, *c.result);
            }
        }
    }
}

// A snapshot read into one that held an earlier reply holds the new reply's entries only:
// none points into the earlier reply's bytes.
TEST_F(Messages, APackedSnapshotReadAgainHoldsOnlyTheNewReply) {
    // Builds a reply for one path with entries ids 1..entries, answering id*10, and one default.
    auto replyWith = [](const QString& path, int entries) {
        BatchReply r;
        r.answers = {answered(Variant(1))};
        r.snapshotObjects = {path};
        for (int id = 1; id <= entries; ++id)
            r.snapshot.push_back({{path, id, QString(), InvokeKind::Get, {}}, answered(id * 10)});
        r.defaults = {{path, 79, QString(), InvokeKind::Method, "ii", Variant(), {}}};
        return r;
    };
    // kept is reused across both reads. The second read must replace its contents, not add to
    // them: 2 entries, one object and one default afterwards.
    PackedSnapshot kept;
    for (const auto& [path, entries] : {std::pair{"/pp1/cmd1", 3}, std::pair{"/pp1/cmd2", 2}}) {
        dbus::Message m = newMessage();
        dbus::appendBatchReply(m.get(), replyWith(path, entries));
        toReading(m.get());
        dbus::readBatchReply(m.get(), &kept);
        EXPECT_EQ(kept.objects, QStringList{path});
        ASSERT_EQ(kept.entries.size(), static_cast<size_t>(entries));
        EXPECT_EQ(kept.defaults.size(), 1u);
        // Each entry's path points to text that reads as the new reply's path.
        for (const PackedEntry& e : kept.entries) EXPECT_EQ(*e.path, path);
    }
}

TEST(DBusWire, ErrorsKeepTheHostNumber) {
    struct Case {
        QString name;
        QString message;
        long number;
    };
    // For dbus::ErrorName, the number is taken from the start of the message. The other bus error
    // names map to fixed numbers, and an unknown name maps to errc::Failed.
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
    // errorMessage and errorFromBus form a round trip that keeps a negative number and a
    // description with a line feed.
    const Error e =
        dbus::errorFromBus(dbus::ErrorName, dbus::errorMessage(Error(-5, "two\nlines")));
    EXPECT_EQ(e.number(), -5);
    EXPECT_EQ(e.description(), "two\nlines");
}
