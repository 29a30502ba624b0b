#include "automation/DBusWire.h"

#include <poll.h>

#include <QElapsedTimer>
#include <QMetaObject>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <limits>

namespace automation::dbus {

namespace {

const char* const kNothingPath = "/";

Variant readBasic(sd_bus_message* m, char type, const char* contents) {
    switch (type) {
        case SD_BUS_TYPE_BOOLEAN: {
            int b = 0;
            check(sd_bus_message_read_basic(m, type, &b), "boolean");
            return Variant(b != 0);
        }
        case SD_BUS_TYPE_INT16: {
            std::int16_t v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "16-bit integer");
            return Variant(v);
        }
        case SD_BUS_TYPE_INT32: {
            std::int32_t v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "32-bit integer");
            return Variant(v);
        }
        case SD_BUS_TYPE_DOUBLE: {
            double v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "double");
            return Variant(v);
        }
        case SD_BUS_TYPE_STRING: {
            const char* s = nullptr;
            check(sd_bus_message_read_basic(m, type, &s), "text");
            return Variant(QString::fromUtf8(s));
        }
        case SD_BUS_TYPE_OBJECT_PATH: {
            const char* s = nullptr;
            check(sd_bus_message_read_basic(m, type, &s), "object path");
            return Variant::fromObjectPath(
                std::strcmp(s, kNothingPath) == 0 ? QString() : QString::fromUtf8(s));
        }
        case SD_BUS_TYPE_BYTE: {
            std::uint8_t v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "byte");
            return Variant(static_cast<std::int32_t>(v));
        }
        case SD_BUS_TYPE_UINT16: {
            std::uint16_t v = 0;
            check(sd_bus_message_read_basic(m, type, &v), "16-bit integer");
            return Variant(static_cast<std::int32_t>(v));
        }
        case SD_BUS_TYPE_UINT32:
        case SD_BUS_TYPE_INT64:
        case SD_BUS_TYPE_UINT64: {
            long double wide = 0;
            if (type == SD_BUS_TYPE_UINT32) {
                std::uint32_t v = 0;
                check(sd_bus_message_read_basic(m, type, &v), "integer");
                wide = v;
            } else if (type == SD_BUS_TYPE_INT64) {
                std::int64_t v = 0;
                check(sd_bus_message_read_basic(m, type, &v), "integer");
                wide = static_cast<long double>(v);
            } else {
                std::uint64_t v = 0;
                check(sd_bus_message_read_basic(m, type, &v), "integer");
                wide = static_cast<long double>(v);
            }
            if (wide >= std::numeric_limits<std::int32_t>::min() &&
                wide <= std::numeric_limits<std::int32_t>::max())
                return Variant(static_cast<std::int32_t>(wide));
            return Variant(static_cast<double>(wide));
        }
        case SD_BUS_TYPE_ARRAY:
            if (contents && std::strcmp(contents, "y") == 0) {
                const void* data = nullptr;
                size_t size = 0;
                check(sd_bus_message_read_array(m, SD_BUS_TYPE_BYTE, &data, &size), "empty");
                return Variant();
            }
            break;
        default:
            break;
    }
    QString kind = QString(QLatin1Char(type));
    if (contents) kind += QString::fromUtf8(contents);
    throw makeError(errc::TypeMismatch, QStringLiteral("(D-Bus value of type %1)").arg(kind));
}

MemberAnswer readAnswerFields(sd_bus_message* m) {
    MemberAnswer a;
    std::uint8_t status = 0;
    check(sd_bus_message_read_basic(m, SD_BUS_TYPE_BYTE, &status), "status");
    a.status =
        status > 2 ? MemberAnswer::Status::Refused : static_cast<MemberAnswer::Status>(status);
    a.result = readVariant(m);
    a.args = readVariantList(m);
    std::int32_t number = 0;
    const char* text = nullptr;
    check(sd_bus_message_read_basic(m, SD_BUS_TYPE_INT32, &number), "error number");
    check(sd_bus_message_read_basic(m, SD_BUS_TYPE_STRING, &text), "error text");
    a.errorNumber = number;
    if (*text) a.errorText = QString::fromUtf8(text);
    return a;
}

void appendAnswerFields(sd_bus_message* m, const MemberAnswer& a) {
    const auto status = static_cast<std::uint8_t>(a.status);
    check(sd_bus_message_append_basic(m, SD_BUS_TYPE_BYTE, &status), "status");
    appendVariant(m, a.result);
    appendVariantList(m, a.args);
    const auto number = static_cast<std::int32_t>(a.errorNumber);
    check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &number), "error number");
    const QByteArray text = a.errorText.toUtf8();
    check(sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, text.constData()), "error text");
}

// A property in the compact part of a snapshot: answered, by id, a get without arguments.
bool isPlainProperty(const SnapshotEntry& e) {
    return e.answer.status == MemberAnswer::Status::Answered && e.call.name.isEmpty() &&
           e.call.kind == InvokeKind::Get && e.call.args.isEmpty() && e.answer.args.isEmpty();
}

}  // namespace

void check(int r, const char* what) {
    if (r < 0)
        throw makeError(errc::Failed, QStringLiteral("(D-Bus message, %1: %2)")
                                          .arg(QString::fromUtf8(what),
                                               QString::fromLocal8Bit(std::strerror(-r))));
}

void appendValue(sd_bus_message* m, const Variant& value) {
    switch (value.kind()) {
        case VariantKind::Empty:
            check(sd_bus_message_append_array(m, SD_BUS_TYPE_BYTE, "", 0), "empty");
            return;
        case VariantKind::Bool: {
            const int b = value.toBool() ? 1 : 0;
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_BOOLEAN, &b), "boolean");
            return;
        }
        case VariantKind::Int16: {
            const std::int16_t v = value.toInt16();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT16, &v), "16-bit integer");
            return;
        }
        case VariantKind::Int32: {
            const std::int32_t v = value.toInt32();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &v), "32-bit integer");
            return;
        }
        case VariantKind::Double: {
            const double v = value.toDouble();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_DOUBLE, &v), "double");
            return;
        }
        case VariantKind::Text: {
            const QByteArray s = value.toText().toUtf8();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, s.constData()), "text");
            return;
        }
        case VariantKind::Object: {
            const QString& path = value.objectRef()->path;
            const QByteArray p = path.isEmpty() ? QByteArray(kNothingPath) : path.toUtf8();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_OBJECT_PATH, p.constData()),
                  "object path");
            return;
        }
    }
}

void appendVariant(sd_bus_message* m, const Variant& value) {
    const char* signature = "ay";
    switch (value.kind()) {
        case VariantKind::Empty:
            break;
        case VariantKind::Bool:
            signature = "b";
            break;
        case VariantKind::Int16:
            signature = "n";
            break;
        case VariantKind::Int32:
            signature = "i";
            break;
        case VariantKind::Double:
            signature = "d";
            break;
        case VariantKind::Text:
            signature = "s";
            break;
        case VariantKind::Object:
            signature = "o";
            break;
    }
    check(sd_bus_message_open_container(m, SD_BUS_TYPE_VARIANT, signature), "variant");
    appendValue(m, value);
    check(sd_bus_message_close_container(m), "variant");
}

void appendVariantList(sd_bus_message* m, const VariantList& values) {
    check(sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "v"), "list");
    for (const Variant& v : values) appendVariant(m, v);
    check(sd_bus_message_close_container(m), "list");
}

Variant readValue(sd_bus_message* m) {
    char type = 0;
    const char* contents = nullptr;
    const int r = sd_bus_message_peek_type(m, &type, &contents);
    check(r, "value");
    if (r == 0) throw makeError(errc::Failed, QStringLiteral("(D-Bus message: value missing)"));
    if (type != SD_BUS_TYPE_VARIANT) return readBasic(m, type, contents);
    check(sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, contents), "variant");
    char inner = 0;
    const char* innerContents = nullptr;
    check(sd_bus_message_peek_type(m, &inner, &innerContents), "variant");
    Variant v = readBasic(m, inner, innerContents);
    check(sd_bus_message_exit_container(m), "variant");
    return v;
}

Variant readVariant(sd_bus_message* m) { return readValue(m); }

VariantList readVariantList(sd_bus_message* m) {
    VariantList out;
    check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "v"), "list");
    while (sd_bus_message_at_end(m, 0) == 0) out.append(readValue(m));
    check(sd_bus_message_exit_container(m), "list");
    return out;
}

void appendBatchCalls(sd_bus_message* m, const std::vector<MemberCall>& calls,
                      const QStringList& snapshotObjects) {
    check(sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "(oisiav)"), "calls");
    for (const MemberCall& c : calls) {
        check(sd_bus_message_open_container(m, SD_BUS_TYPE_STRUCT, "oisiav"), "call");
        const QByteArray path = c.path.toUtf8();
        const QByteArray name = c.name.toUtf8();
        const std::int32_t id = c.id;
        const auto kind = static_cast<std::int32_t>(c.kind);
        check(sd_bus_message_append_basic(m, SD_BUS_TYPE_OBJECT_PATH, path.constData()), "call");
        check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &id), "call");
        check(sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, name.constData()), "call");
        check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &kind), "call");
        appendVariantList(m, c.args);
        check(sd_bus_message_close_container(m), "call");
    }
    check(sd_bus_message_close_container(m), "calls");
    check(sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "o"), "snapshots");
    for (const QString& p : snapshotObjects) {
        const QByteArray path = p.toUtf8();
        check(sd_bus_message_append_basic(m, SD_BUS_TYPE_OBJECT_PATH, path.constData()),
              "snapshots");
    }
    check(sd_bus_message_close_container(m), "snapshots");
}

void readBatchCalls(sd_bus_message* m, std::vector<MemberCall>& calls,
                    QStringList& snapshotObjects) {
    check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(oisiav)"), "calls");
    while (sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "oisiav") > 0) {
        MemberCall c;
        const char* path = nullptr;
        const char* name = nullptr;
        std::int32_t id = 0, kind = 0;
        check(sd_bus_message_read(m, "oisi", &path, &id, &name, &kind), "call");
        c.path = QString::fromUtf8(path);
        c.id = id;
        c.name = QString::fromUtf8(name);
        c.kind = static_cast<InvokeKind>(kind);
        c.args = readVariantList(m);
        check(sd_bus_message_exit_container(m), "call");
        calls.push_back(std::move(c));
    }
    check(sd_bus_message_exit_container(m), "calls");
    check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "o"), "snapshots");
    const char* path = nullptr;
    while (sd_bus_message_read_basic(m, SD_BUS_TYPE_OBJECT_PATH, &path) > 0)
        snapshotObjects.append(QString::fromUtf8(path));
    check(sd_bus_message_exit_container(m), "snapshots");
}

void appendBatchReply(sd_bus_message* m, const BatchReply& reply) {
    check(sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "(yvavis)"), "answers");
    for (const MemberAnswer& a : reply.answers) {
        check(sd_bus_message_open_container(m, SD_BUS_TYPE_STRUCT, "yvavis"), "answer");
        appendAnswerFields(m, a);
        check(sd_bus_message_close_container(m), "answer");
    }
    check(sd_bus_message_close_container(m), "answers");

    check(sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "(oa{iv}a(isiavyvavis)a(isisv))"),
          "snapshots");
    size_t next = 0;
    const size_t count = reply.snapshot.size();
    for (const QString& object : reply.snapshotObjects) {
        size_t end = next;
        while (end < count && reply.snapshot[end].call.path == object) ++end;
        check(sd_bus_message_open_container(m, SD_BUS_TYPE_STRUCT, "oa{iv}a(isiavyvavis)a(isisv)"),
              "snapshot");
        const QByteArray path = object.toUtf8();
        check(sd_bus_message_append_basic(m, SD_BUS_TYPE_OBJECT_PATH, path.constData()),
              "snapshot");
        check(sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{iv}"), "properties");
        for (size_t i = next; i < end; ++i) {
            const SnapshotEntry& e = reply.snapshot[i];
            if (!isPlainProperty(e)) continue;
            check(sd_bus_message_open_container(m, SD_BUS_TYPE_DICT_ENTRY, "iv"), "property");
            const std::int32_t id = e.call.id;
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &id), "property");
            appendVariant(m, e.answer.result);
            check(sd_bus_message_close_container(m), "property");
        }
        check(sd_bus_message_close_container(m), "properties");
        check(sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "(isiavyvavis)"), "entries");
        for (size_t i = next; i < end; ++i) {
            const SnapshotEntry& e = reply.snapshot[i];
            if (isPlainProperty(e)) continue;
            check(sd_bus_message_open_container(m, SD_BUS_TYPE_STRUCT, "isiavyvavis"), "entry");
            const std::int32_t id = e.call.id;
            const auto kind = static_cast<std::int32_t>(e.call.kind);
            const QByteArray name = e.call.name.toUtf8();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &id), "entry");
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, name.constData()), "entry");
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &kind), "entry");
            appendVariantList(m, e.call.args);
            appendAnswerFields(m, e.answer);
            check(sd_bus_message_close_container(m), "entry");
        }
        check(sd_bus_message_close_container(m), "entries");
        check(sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "(isisv)"), "defaults");
        for (const DefaultAnswer& d : reply.defaults) {
            if (d.path != object) continue;
            check(sd_bus_message_open_container(m, SD_BUS_TYPE_STRUCT, "isisv"), "default");
            const std::int32_t id = d.id;
            const auto kind = static_cast<std::int32_t>(d.kind);
            const QByteArray name = d.name.toUtf8();
            const QByteArray kinds = d.argKinds.toUtf8();
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &id), "default");
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, name.constData()), "default");
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_INT32, &kind), "default");
            check(sd_bus_message_append_basic(m, SD_BUS_TYPE_STRING, kinds.constData()), "default");
            appendVariant(m, d.result);
            check(sd_bus_message_close_container(m), "default");
        }
        check(sd_bus_message_close_container(m), "defaults");
        check(sd_bus_message_close_container(m), "snapshot");
        next = end;
    }
    check(sd_bus_message_close_container(m), "snapshots");
}

BatchReply readBatchReply(sd_bus_message* m) {
    BatchReply reply;
    reply.snapshot.reserve(64);
    check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(yvavis)"), "answers");
    while (sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "yvavis") > 0) {
        reply.answers.push_back(readAnswerFields(m));
        check(sd_bus_message_exit_container(m), "answer");
    }
    check(sd_bus_message_exit_container(m), "answers");

    check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(oa{iv}a(isiavyvavis)a(isisv))"),
          "snapshots");
    while (sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "oa{iv}a(isiavyvavis)a(isisv)") >
           0) {
        const char* p = nullptr;
        check(sd_bus_message_read_basic(m, SD_BUS_TYPE_OBJECT_PATH, &p), "snapshot");
        const QString path = QString::fromUtf8(p);
        reply.snapshotObjects.append(path);
        check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{iv}"), "properties");
        while (sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "iv") > 0) {
            SnapshotEntry e;
            std::int32_t id = 0;
            check(sd_bus_message_read_basic(m, SD_BUS_TYPE_INT32, &id), "property");
            e.call = MemberCall{path, id, QString(), InvokeKind::Get, {}};
            e.answer.status = MemberAnswer::Status::Answered;
            e.answer.result = readVariant(m);
            check(sd_bus_message_exit_container(m), "property");
            reply.snapshot.push_back(std::move(e));
        }
        check(sd_bus_message_exit_container(m), "properties");
        check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(isiavyvavis)"), "entries");
        while (sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "isiavyvavis") > 0) {
            SnapshotEntry e;
            std::int32_t id = 0, kind = 0;
            const char* name = nullptr;
            check(sd_bus_message_read(m, "isi", &id, &name, &kind), "entry");
            e.call = MemberCall{path, id, QString::fromUtf8(name), static_cast<InvokeKind>(kind),
                                readVariantList(m)};
            e.answer = readAnswerFields(m);
            check(sd_bus_message_exit_container(m), "entry");
            reply.snapshot.push_back(std::move(e));
        }
        check(sd_bus_message_exit_container(m), "entries");
        check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(isisv)"), "defaults");
        while (sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "isisv") > 0) {
            DefaultAnswer d;
            std::int32_t id = 0, kind = 0;
            const char* name = nullptr;
            const char* kinds = nullptr;
            check(sd_bus_message_read(m, "isis", &id, &name, &kind, &kinds), "default");
            d.path = path;
            d.id = id;
            d.name = QString::fromUtf8(name);
            d.kind = static_cast<InvokeKind>(kind);
            d.argKinds = QString::fromUtf8(kinds);
            d.result = readVariant(m);
            check(sd_bus_message_exit_container(m), "default");
            reply.defaults.push_back(std::move(d));
        }
        check(sd_bus_message_exit_container(m), "defaults");
        check(sd_bus_message_exit_container(m), "snapshot");
    }
    check(sd_bus_message_exit_container(m), "snapshots");
    return reply;
}

QString errorMessage(const Error& error) {
    return QString::number(error.number()) + QLatin1Char(' ') + error.description();
}

Error errorFromBus(const QString& name, const QString& message) {
    if (name == QLatin1String(ErrorName)) {
        static const QRegularExpression form(QStringLiteral("^(-?\\d+) (.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = form.match(message);
        if (m.hasMatch()) return Error(m.captured(1).toLong(), m.captured(2));
        return makeError(errc::Failed, message);
    }
    const QString detail = QStringLiteral("(%1: %2)").arg(name, message);
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return makeError(errc::Disconnected, detail);
    if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoServer"))
        return makeError(errc::ServerUnavailable, detail);
    if (name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return makeError(errc::Timeout, detail);
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        return makeError(errc::MemberNotFound, detail);
    if (name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs"))
        return makeError(errc::TypeMismatchDisp, detail);
    return makeError(errc::Failed, detail);
}

std::shared_ptr<Connection> Connection::open(const QString& address, QString* error) {
    sd_bus* bus = nullptr;
    int r = 0;
    if (address.isEmpty()) {
        r = sd_bus_open_user(&bus);
    } else {
        r = sd_bus_new(&bus);
        if (r >= 0) r = sd_bus_set_address(bus, address.toUtf8().constData());
        if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
        if (r >= 0) r = sd_bus_start(bus);
    }
    if (r < 0) {
        if (bus) sd_bus_unref(bus);
        if (error) *error = QString::fromLocal8Bit(std::strerror(-r));
        return nullptr;
    }
    return std::shared_ptr<Connection>(new Connection(bus, errc::ServerUnavailable));
}

std::shared_ptr<Connection> Connection::openPeer(const QString& address, QString* error) {
    sd_bus* bus = nullptr;
    int r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, address.toUtf8().constData());
    if (r >= 0) r = sd_bus_start(bus);
    if (r < 0) {
        if (bus) sd_bus_unref(bus);
        if (error) *error = QString::fromLocal8Bit(std::strerror(-r));
        return nullptr;
    }
    return std::shared_ptr<Connection>(new Connection(bus, errc::Disconnected));
}

std::shared_ptr<Connection> Connection::adopt(sd_bus* bus) {
    return std::shared_ptr<Connection>(new Connection(bus, errc::Disconnected));
}

Connection::Connection(sd_bus* bus, long lostError) : bus_(bus), lostError_(lostError) {
    const int fd = sd_bus_get_fd(bus_);
    if (fd >= 0) {
        readNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        writeNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        writeNotifier_->setEnabled(false);
        connect(readNotifier_, &QSocketNotifier::activated, this, &Connection::process);
        connect(writeNotifier_, &QSocketNotifier::activated, this, &Connection::process);
    }
    updateNotifiers();
}

Connection::~Connection() { sd_bus_flush_close_unref(bus_); }

void Connection::updateNotifiers() {
    if (!writeNotifier_) return;
    const int events = sd_bus_get_events(bus_);
    if (events < 0) {
        readNotifier_->setEnabled(false);
        writeNotifier_->setEnabled(false);
        return;
    }
    writeNotifier_->setEnabled((events & POLLOUT) != 0);
}

void Connection::process() {
    processPosted_ = false;
    if (processing_) return;
    processing_ = true;
    for (;;) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r <= 0) break;
    }
    processing_ = false;
    updateNotifiers();
}

void Connection::scheduleProcess() {
    if (processPosted_) return;
    processPosted_ = true;
    QMetaObject::invokeMethod(this, &Connection::process, Qt::QueuedConnection);
}

Message Connection::call(sd_bus_message* m, int timeoutMs) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    QElapsedTimer clock;
    clock.start();
    const int r =
        sd_bus_call(bus_, m, static_cast<std::uint64_t>(timeoutMs) * 1000, &error, &reply);
    // Signals read while waiting for the reply wait in the library's queue.
    scheduleProcess();
    if (r >= 0) {
        sd_bus_error_free(&error);
        return Message(reply);
    }
    const QString name = error.name ? QString::fromUtf8(error.name) : QString();
    const QString message = error.message ? QString::fromUtf8(error.message) : QString();
    sd_bus_error_free(&error);
    // The bus answers "no reply" both when the peer left with the call pending and when the
    // wait ran out; only the clock tells them apart.
    const bool timedOut = r == -ETIMEDOUT && clock.elapsed() >= timeoutMs - 20;
    if (timedOut) throw makeError(errc::Timeout, QStringLiteral("(%1 ms)").arg(timeoutMs));
    const bool lost = r == -ENOTCONN || r == -ECONNRESET || r == -EPIPE || r == -ESHUTDOWN;
    if (name.isEmpty() || lost)
        throw makeError(lost ? lostError_ : errc::ServerUnavailable,
                        QStringLiteral("(%1)").arg(QString::fromLocal8Bit(std::strerror(-r))));
    throw errorFromBus(name, message);
}

void Connection::send(sd_bus_message* m) {
    check(sd_bus_send(bus_, m, nullptr), "send");
    updateNotifiers();
}

}  // namespace automation::dbus
