#pragma once

// The real program against talvex-sim, both on a private session bus that each test starts
// for itself, with a temporary folder for everything the program keeps: documents (data
// folder, operator-interface folder), registry stand-in, runtime folder and output folder.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

#include "SimProcess.h"

// Texts in failure messages as text (found by argument-dependent lookup, so global).
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace e2e {

// Runs the event loop until done() holds or ms have passed; done() at the end.
bool waitUntil(const std::function<bool()>& done, int ms = 15000);

// The file's lines (split at CR LF, empty lines dropped), or none when it cannot be read.
QStringList fileLines(const QString& path);

// A result file as fields: the lines before the title line (header data), the title line
// ("ID" first) and the data lines, each split at the separator (a field in double quotes
// keeps its separators).
struct ResultFile {
    QStringList headerLines;
    QStringList title;
    QList<QStringList> rows;
};
ResultFile readResultFile(const QString& path, QChar separator = QLatin1Char(','));

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A file of the test folder with this content; its path.
    QString file(const QString& name, const QByteArray& content);

    // talvex-sim with these arguments (the call record is added); waits until it owns the
    // host's bus name.
    void startSim(QStringList args);
    QString record() const { return dir_.filePath("calls.jsonl"); }
    // The simulator answered this member (any member when empty) of an object of this role.
    bool recorded(const QString& role, const QString& member = {}) const;
    // Queues a step of the simulator (its control interface).
    void run(const QString& step);

    // The program's environment: the private bus, the temporary folders, offscreen, the C
    // locale (numbers with "."), message-box answers from `answers` and a record of every box.
    QProcessEnvironment environment(const QStringList& answers = {});
    // A setting that the first start takes into its new settings file from the registry:
    // "FileSettings\\DIR", or a bare name for a value of the settings key itself.
    void presetSetting(const QString& path, const QString& value);
    // A variable the program's environment gets besides the fixture's own.
    void setProgramVariable(const QString& name, const QString& value) {
        programVariables_.insert(name, value);
    }
    // Starts mensarix with these start options.
    void startProgram(const QStringList& options, const QStringList& answers = {});
    // Waits for the program to end by itself; false when it is still running after ms.
    bool waitForProgram(int ms = 20000);
    // Everything the program wrote to stderr so far.
    QString output();

    // $KORVANE_PUBLIC_DOCUMENTS/Korvane: the public documents folder the program uses.
    QString publicDocs() const { return dir_.filePath("documents/Korvane"); }
    QString dataFolder() const { return publicDocs() + "/Mensarix"; }
    // The output folder (setting DIR) the fixture gives the program, so that no run writes
    // into the build's program folder (DIR's default).
    QString outputFolder() const { return dir_.filePath("output"); }
    // Gives the program this DIR instead (a test of a failing output).
    void setOutputSetting(const QString& dir) { outputSetting_ = dir; }

    QString runFileFolder() const { return publicDocs() + "/TALVEX-Operator Interface/Files"; }
    QStringList runFileLines() const;
    // The runs the program's dispatch ended: "<OOT> <OK> <critical>" from each run block.
    QStringList runsEnded() const;
    // The ASCII/CSV file the run file records as written.
    QString recordedFile() const;
    // Every message box the program showed (one line each).
    QString boxText() const;

    QTemporaryDir dir_;
    hostsim::testing::PrivateBus bus_;
    QDBusConnection connection_{QString()};
    std::unique_ptr<hostsim::testing::SimProcess> sim_;
    QProcess program_;
    QString output_;
    QString outputSetting_;
    QProcessEnvironment programVariables_;
};

}  // namespace e2e
