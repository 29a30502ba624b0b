#include "SimProcess.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

#include "automation/DBusWire.h"

namespace hostsim::testing {

PrivateBus::PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) {
        error_ = QStringLiteral("cannot start dbus-daemon: ") + daemon_.errorString();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (!daemon_.canReadLine() && clock.elapsed() < 5000) daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) error_ = QStringLiteral("dbus-daemon printed no address");
}

PrivateBus::~PrivateBus() {
    for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000)) daemon_.kill();
        daemon_.waitForFinished(3000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name) {
    const QString full = address_ + QLatin1Char('#') + name;
    connections_.append(full);
    return QDBusConnection::connectToBus(address_, full);
}

QString SimProcess::executable() { return QStringLiteral(TALVEX_SIM_PATH); }

SimProcess::SimProcess(const PrivateBus& bus, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    process_.setProcessEnvironment(env);
    process_.setProgram(executable());
    process_.setArguments(arguments);
    process_.start();
    process_.waitForStarted(5000);
}

SimProcess::~SimProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
}

bool SimProcess::waitReady(QDBusConnection& connection, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (process_.state() == QProcess::NotRunning) return false;
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        m.setArguments({QString::fromLatin1(automation::dbus::ServiceName)});
        const QDBusMessage reply = connection.call(m, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            reply.arguments().at(0).toBool())
            return true;
        QThread::msleep(20);
    }
    return false;
}

void SimProcess::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

int SimProcess::waitFinished(int timeoutMs) {
    if (!process_.waitForFinished(timeoutMs)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QDBusMessage callWithTimeout(const QDBusConnection& connection, const QDBusMessage& message,
                             int timeoutMs) {
    if (!connection.isConnected())
        throw automation::makeError(automation::errc::ServerUnavailable,
                                    QStringLiteral("(no session bus)"));
    const QDBusMessage reply = connection.call(message, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return reply;
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw automation::dbus::errorFromBus(reply.errorName(), reply.errorMessage());
    throw automation::makeError(automation::errc::Failed, QStringLiteral("(no reply)"));
}

QString SimProcess::errorOutput() { return QString::fromUtf8(process_.readAllStandardError()); }

}  // namespace hostsim::testing
