#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace hostsim::testing {

// A dbus-daemon of our own, so that tests never touch a bus of the machine.
class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    const QString& error() const { return error_; }
    qint64 pid() const { return daemon_.processId(); }
    // A client connection to this bus (one per name).
    QDBusConnection connect(const QString& name = QStringLiteral("client"));

  private:
    QProcess daemon_;
    QString address_;
    QString error_;
    QStringList connections_;
};

// talvex-sim started on a private bus.
class SimProcess {
  public:
    SimProcess(const PrivateBus& bus, const QStringList& arguments);
    ~SimProcess();

    // Waits until the simulator owns the host's bus name (its window exists); false when it
    // ended first or did not get there within `timeoutMs`.
    bool waitReady(QDBusConnection& connection, int timeoutMs = 10000);
    void kill();
    // Waits for the process to end by itself; its exit code, or -1.
    int waitFinished(int timeoutMs = 10000);
    QString errorOutput();
    qint64 pid() const { return process_.processId(); }

    static QString executable();

  private:
    QProcess process_;
};

// Sends `message` over a QtDBus connection (tests driving the simulator's control interface)
// and waits at most `timeoutMs`; every failure raises automation::Error.
QDBusMessage callWithTimeout(const QDBusConnection& connection, const QDBusMessage& message,
                             int timeoutMs = 5000);

}  // namespace hostsim::testing
