// talvex-sim: plays the measuring host on the session bus (see hostsim/README.md).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <memory>

#include "DBusService.h"
#include "Model.h"
#include "Steps.h"
#include "automation/DBusWire.h"

namespace {

int fail(int code, const QString& text) {
    std::fprintf(stderr, "talvex-sim: %s\n", qPrintable(text));
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // The plain poll loop wakes for each call with less work than the GLib one.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvex-sim"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Plays the measuring host Talvex on the session bus: loads the part programs (JSON), "
        "opens the first one and answers the automation interface until it is told to quit."));
    cli.addHelpOption();
    cli.addPositionalArgument(QStringLiteral("programs"),
                              QStringLiteral("Part-program JSON files."),
                              QStringLiteral("PROGRAM.json..."));
    const QCommandLineOption versionOpt(QStringLiteral("host-version"),
                                        QStringLiteral("Version text (member 31), default 2019."),
                                        QStringLiteral("text"));
    const QCommandLineOption modeOpt(QStringLiteral("mode"),
                                     QStringLiteral("Mode value (member 29), default 0."),
                                     QStringLiteral("n"));
    const QCommandLineOption stateOpt(
        QStringLiteral("window-state"),
        QStringLiteral("Window state: 0 normal, 1 minimised, 2 maximised."), QStringLiteral("n"));
    const QCommandLineOption titleOpt(QStringLiteral("title"), QStringLiteral("Main window title."),
                                      QStringLiteral("text"));
    const QCommandLineOption settingsOpt(QStringLiteral("settings-folder"),
                                         QStringLiteral("Folder answered by member 61."),
                                         QStringLiteral("dir"));
    const QCommandLineOption workOpt(QStringLiteral("work-folder"),
                                     QStringLiteral("Folder answered by member 6."),
                                     QStringLiteral("dir"));
    const QCommandLineOption noOpenOpt(QStringLiteral("no-open"),
                                       QStringLiteral("Start without an active part program."));
    const QCommandLineOption recordOpt(QStringLiteral("record"),
                                       QStringLiteral("Append every answered member call to FILE "
                                                      "(one JSON object per line)."),
                                       QStringLiteral("file"));
    const QCommandLineOption delayOpt(QStringLiteral("answer-delay"),
                                      QStringLiteral("Wait MS before each answer (tests of slow "
                                                     "or vanishing hosts)."),
                                      QStringLiteral("ms"));
    const QCommandLineOption scriptOpt(QStringLiteral("script"),
                                       QStringLiteral("Run the steps of FILE, one per line."),
                                       QStringLiteral("file"));
    const QCommandLineOption stepOpt(QStringLiteral("step"),
                                     QStringLiteral("Run one step (repeatable), after the script."),
                                     QStringLiteral("step"));
    cli.addOptions({versionOpt, modeOpt, stateOpt, titleOpt, settingsOpt, workOpt, noOpenOpt,
                    recordOpt, delayOpt, scriptOpt, stepOpt});
    cli.process(app);

    auto host = std::make_shared<hostsim::Host>();
    hostsim::ApplicationSettings& s = host->settings();
    bool ok = true;
    if (cli.isSet(versionOpt)) s.version = cli.value(versionOpt);
    if (cli.isSet(modeOpt)) s.mode = cli.value(modeOpt).toInt(&ok);
    if (!ok) return fail(2, QStringLiteral("--mode needs a whole number"));
    if (cli.isSet(stateOpt)) s.windowState = cli.value(stateOpt).toInt(&ok);
    if (!ok) return fail(2, QStringLiteral("--window-state needs a whole number"));
    if (cli.isSet(titleOpt)) s.title = cli.value(titleOpt);
    if (cli.isSet(settingsOpt)) s.settingsFolder = cli.value(settingsOpt);
    if (cli.isSet(workOpt)) s.workFolder = cli.value(workOpt);
    const int delay = cli.isSet(delayOpt) ? cli.value(delayOpt).toInt(&ok) : 0;
    if (!ok) return fail(2, QStringLiteral("--answer-delay needs a whole number"));

    const QStringList files = cli.positionalArguments();
    try {
        for (int i = 0; i < files.size(); ++i)
            host->loadProgramFile(files[i], i == 0 && !cli.isSet(noOpenOpt));
    } catch (const hostsim::ProgramError& e) {
        return fail(2, QString::fromUtf8(e.what()));
    }

    std::unique_ptr<QFile> record;
    if (cli.isSet(recordOpt)) {
        record = std::make_unique<QFile>(cli.value(recordOpt));
        if (!record->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return fail(2, QStringLiteral("%1: %2").arg(record->fileName(), record->errorString()));
        host->setCallSink([file = record.get()](const hostsim::CallRecord& call) {
            file->write(call.toJsonLine() + '\n');
        });
    }

    hostsim::StepRunner steps(host);
    QStringList queued;
    try {
        if (cli.isSet(scriptOpt)) queued = hostsim::StepRunner::readScript(cli.value(scriptOpt));
        queued += cli.values(stepOpt);
    } catch (const hostsim::StepError& e) {
        return fail(2, QString::fromUtf8(e.what()));
    }

    QString busError;
    const auto bus = automation::dbus::Connection::open(QString(), &busError);
    if (!bus) return fail(3, QStringLiteral("no session bus: %1").arg(busError));
    hostsim::BusService service(host, &steps, bus, delay);
    if (!service.registerObjects() || !service.listen())
        return fail(3, QStringLiteral("cannot register objects"));
    QObject::connect(&steps, &hostsim::StepRunner::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    // Owning the name is the host's main window: taken last, when everything answers.
    if (!service.claimName())
        return fail(3, QStringLiteral("cannot own %1 (another host running?)")
                           .arg(QLatin1String(automation::dbus::ServiceName)));

    try {
        for (const QString& step : queued) steps.enqueue(step);
    } catch (const hostsim::StepError& e) {
        return fail(2, QString::fromUtf8(e.what()));
    }
    std::printf("talvex-sim: ready, %d part program(s), version %s\n",
                static_cast<int>(files.size()), qPrintable(s.version));
    std::fflush(stdout);
    return app.exec();
}
