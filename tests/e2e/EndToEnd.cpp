/*
 * Drives the program under test from a test fixture. The fixture starts an optional simulator that
 * writes each call it receives to a record file as one JSON line. It starts the program with an
 * environment that moves its folders, registry and message boxes into the fixture's temporary
 * folder. Tests send steps over the bus and wait while the event loop keeps serving the fixture's
 * connection, then read back the run file's blocks, the recorded calls, the message-box text and
 * the result files. The environment presets the registry before the program starts, so the
 * program's first start sees those values.
 */
#include "EndToEnd.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "automation/DBusHost.h"
#include "automation/DBusWire.h"
#include "core/SettingsStore.h"
#include "platform/Registry.h"

namespace e2e {

// Polls done between event-processing slices of up to 20 ms, then checks once more after the
// deadline, so a condition met during the last slice still counts; false means the time ran out.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Lines are CRLF-separated and read as Latin-1; empty lines are dropped, and a file that
    // cannot be opened yields an empty list.
    return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

namespace {

// A quote opens a quoted field only at the field's start; inside it a doubled quote is one quote
// and separators are kept. Example with ';': `"a;""b""";c` gives `a;"b"` and `c`. A quote later in
// an unquoted field stays as text.
QStringList splitFields(const QString& line, QChar separator) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
        } else if (c == separator) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is always appended, so a trailing separator yields a final empty field.
    fields << field;
    return fields;
}

}  // namespace

// Lines before the first one that starts with "ID" plus the separator are header lines. That line
// becomes the title, and every later line is a data row, even one that starts with "ID" again.
ResultFile readResultFile(const QString& path, QChar separator) {
    ResultFile result;
    bool inData = false;
    for (const QString& line : fileLines(path)) {
        if (inData) {
            result.rows << splitFields(line, separator);
        } else if (line.startsWith(QStringLiteral("ID") + separator)) {
            result.title = splitFields(line, separator);
            inData = true;
        } else {
            result.headerLines << line;
        }
    }
    return result;
}

void EndToEnd::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(bus_.ok()) << bus_.error().toStdString();
    connection_ = bus_.connect();
    ASSERT_TRUE(connection_.isConnected());
}

void EndToEnd::TearDown() {
    // A program still running is killed before the simulator is released, so nothing outlives the
    // test.
    if (program_.state() != QProcess::NotRunning) {
        program_.kill();
        program_.waitForFinished(5000);
    }
    sim_.reset();
}

QString EndToEnd::file(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

void EndToEnd::startSim(QStringList args) {
    args.prepend(record());
    args.prepend("--record");
    sim_ = std::make_unique<hostsim::testing::SimProcess>(bus_, args);
    ASSERT_TRUE(sim_->waitReady(connection_)) << sim_->errorOutput().toStdString();
}

bool EndToEnd::recorded(const QString& role, const QString& member) const {
    QFile f(record());
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A line that is not valid JSON gives an empty object and matches nothing; an empty member
    // matches any call of the role.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject call = QJsonDocument::fromJson(line).object();
        if (call.value("role").toString() == role &&
            (member.isEmpty() || call.value("member").toString() == member))
            return true;
    }
    return false;
}

void EndToEnd::run(const QString& step) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(automation::dbus::ServiceName, automation::dbus::ControlPath,
                                       automation::dbus::ControlInterface, "Run");
    m.setArguments({step});
    hostsim::testing::callWithTimeout(connection_, m, 5000);
}

QProcessEnvironment EndToEnd::environment(const QStringList& answers) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_ALL", "C");
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    env.insert("XDG_RUNTIME_DIR", dir_.path());
    env.insert("KORVANE_PUBLIC_DOCUMENTS", dir_.filePath("documents"));
    env.insert("KORVANE_REGISTRY_DIR", dir_.filePath("registry"));
    env.insert("MENSARIX_MSGBOX_RECORD", dir_.filePath("boxes.txt"));
    env.insert("MENSARIX_MSGBOX_SCRIPT", file("answers.txt", answers.join('\n').toUtf8()));
    // The operator-interface folder, so that the run file gets its blocks.
    QDir().mkpath(runFileFolder());
    QDir().mkpath(outputFolder());
    // An empty outputSetting_ falls back to the output folder; programVariables_ go in last, so
    // they override any value set above.
    presetSetting("FileSettings\\DIR", outputSetting_.isEmpty() ? outputFolder() : outputSetting_);
    env.insert(programVariables_);
    return env;
}

void EndToEnd::presetSetting(const QString& path, const QString& value) {
    // With no settings file, the first start builds one from the registry's machine key.
    platform::Registry(dir_.filePath("registry")).RegWrite(core::kRegistryBaseMode0 + path, value);
}

void EndToEnd::startProgram(const QStringList& options, const QStringList& answers) {
    program_.setProcessEnvironment(environment(answers));
    program_.start(MENSARIX_EXE, options);
    ASSERT_TRUE(program_.waitForStarted(10000));
}

bool EndToEnd::waitForProgram(int ms) {
    // The event loop keeps running meanwhile, so the test's own bus connection stays served.
    return waitUntil([&] { return program_.state() == QProcess::NotRunning; }, ms);
}

QString EndToEnd::output() {
    // readAllStandardError returns only what arrived since the last read, so output_ keeps the
    // whole text across calls.
    output_ += QString::fromUtf8(program_.readAllStandardError());
    return output_;
}

QStringList EndToEnd::runFileLines() const {
    return fileLines(runFileFolder() + "/LastRunFile.dat");
}

QStringList EndToEnd::runsEnded() const {
    QStringList runs;
    QStringList counts;
    // Values of OOT=, OK= and Critical= are collected in file order, and every three form one run;
    // for example OOT=1, OK=2, Critical=3 gives "1 2 3". Incomplete leftovers are dropped.
    for (const QString& line : runFileLines()) {
        for (const char* key : {"OOT=", "OK=", "Critical="})
            if (line.startsWith(key)) counts << line.mid(qsizetype(qstrlen(key)));
        if (counts.size() == 3) {
            runs << counts.join(' ');
            counts.clear();
        }
    }
    return runs;
}

QString EndToEnd::recordedFile() const {
    for (const QString& line : runFileLines())
        if (line.startsWith("File OK=")) return line.mid(8);
    return {};
}

QString EndToEnd::boxText() const {
    QFile f(dir_.filePath("boxes.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace e2e
