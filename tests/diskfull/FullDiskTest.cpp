// Writers on a full disk: the old content stays, the failure is reported as run-time error
// 61 with the file's name, and nothing half-written is left behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>

namespace {

struct Outcome {
    bool shimLoaded = false;
    QString line;  // "ok" or "error <number>\t<description>"
    int endedBySignal = 0;
};

// Runs one writer with the disk below `dir` full after `budget` bytes; with failingFlush,
// flushing a file there fails as a failing disk does; with endSignal, the write that reaches
// the budget raises that signal instead.
Outcome runWriter(const QString& mode, const QString& target, const QString& dir, int budget,
                  bool failingFlush = false, int endSignal = 0, int heldSignal = 0) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", FULL_DISK_SHIM);
    env.insert("FULLDISK_DIR", QDir(dir).canonicalPath());
    env.insert("FULLDISK_BYTES", QString::number(budget));
    if (failingFlush) env.insert("FULLDISK_FSYNC", "fail");
    if (endSignal) env.insert("FULLDISK_SIGNAL", QString::number(endSignal));
    if (heldSignal) env.insert("FULLDISK_HELD_SIGNAL", QString::number(heldSignal));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KORVANE_PUBLIC_DOCUMENTS", dir);
    env.insert("KORVANE_REGISTRY_DIR", dir + "/registry");
    env.insert("XDG_RUNTIME_DIR", dir);
    p.setProcessEnvironment(env);
    p.start(FULL_DISK_WRITER, {mode, target});
    if (!p.waitForFinished(60000)) return {};
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() == QProcess::CrashExit) return {true, out, p.exitCode()};
    return {out != "no-shim" && p.exitCode() == 0, out};
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(FullDisk, RunFileBlockIsAppendedWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/TALVEX-Operator Interface/Files";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString runFile = folder + "/LastRunFile.dat";
    const QByteArray old = "New Part\r\nName=Earlier\r\nOOT=0\r\nOK=1\r\nCritical=0\r\n";
    for (int budget : {0, 20, 60}) {
        SCOPED_TRACE(budget);
        writeAll(runFile, old);
        const Outcome o = runWriter("runfile", dir.path() + "/", dir.path(), budget);
        if (!o.shimLoaded) GTEST_SKIP() << "the full-disk shim cannot be preloaded here";
        EXPECT_EQ(o.line, "error 61\tDisk full: " + runFile);
        EXPECT_EQ(readAll(runFile), old) << "nothing of the new block may stay";
    }
    {
        // A block the disk cannot keep is taken back as well.
        const Outcome o = runWriter("runfile", dir.path() + "/", dir.path(), 1 << 20, true);
        EXPECT_EQ(o.line, "error 75\tPath/File access error: the run file " + runFile +
                              " cannot be written");
        EXPECT_EQ(readAll(runFile), old);
    }
    const Outcome o = runWriter("runfile", dir.path() + "/", dir.path(), 1 << 20);
    EXPECT_EQ(o.line, "ok");
    EXPECT_EQ(readAll(runFile), old +
                                    "New Part\r\nName=Part program with a long name\r\nOOT=1\r\n"
                                    "OK=2\r\nCritical=3\r\n");
}

// The writers that replace a whole file, each with a valid older file to replace.
const struct AtomicWriter {
    const char* mode;
    const char* name;
    QByteArray old;
} kAtomicWriters[] = {
    {"scraplimits", "limits.xml", "the old content"},
    {"report", "Report.xlsx", "the old content"},
    {"batchfile", "Report.bat",
     "#!/bin/sh\nexec '/opt/m/mensarix' '/a' '/f/R.xlsx' '/f/R.cfg' 'ALL'\n"},
    {"headerdata", "HeaderData.cfg", "PARTNO\r\nOPERATOR\r\n"},
    {"settings", "mensarix.ini", "[Old]\r\nKey=the old content\r\n"},
    {"registry", "HKEY_CURRENT_USER.reg",
     "; Mensarix registry hive HKEY_CURRENT_USER\n\n[Software\\Old]\n\"Key\"=\"the old "
     "content\"\n"},
};

TEST(FullDisk, AtomicWritersKeepTheOldFileAndLeaveNoTemporary) {
    for (const AtomicWriter& w : kAtomicWriters) {
        for (int budget : {0, 300}) {
            SCOPED_TRACE(std::string(w.mode) + " " + std::to_string(budget));
            QTemporaryDir dir;
            const QString target = dir.path() + "/" + w.name;
            writeAll(target, w.old);
            const Outcome o = runWriter(w.mode, target, dir.path(), budget);
            if (!o.shimLoaded) GTEST_SKIP() << "the full-disk shim cannot be preloaded here";
            EXPECT_EQ(o.line, "error 61\tDisk full: " + target) << o.line.toStdString();
            EXPECT_EQ(readAll(target), w.old);
            EXPECT_EQ(filesIn(dir.path()), QStringList{w.name});
        }
    }
}

// A script stops the program (TERM, HUP, INT) while a writer replaces its file: the signal
// ends the program as it always did, the old file stays as it was, and the half-written
// temporary does not stay beside it in the user's folder.
TEST(FullDisk, AnEndSignalDuringAReplaceKeepsTheOldFileAndLeavesNoTemporary) {
    for (const AtomicWriter& w : kAtomicWriters) {
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(std::string(w.mode) + " signal " + std::to_string(signal));
            QTemporaryDir dir;
            const QString target = dir.path() + "/" + w.name;
            writeAll(target, w.old);
            const Outcome o = runWriter(w.mode, target, dir.path(), 300, false, signal);
            if (!o.shimLoaded) GTEST_SKIP() << "the full-disk shim cannot be preloaded here";
            EXPECT_EQ(o.endedBySignal, signal) << o.line.toStdString();
            EXPECT_EQ(readAll(target), w.old);
            EXPECT_EQ(filesIn(dir.path()), QStringList{w.name});
        }
        // A second signal while a first one waits for held work (the live sheet's rows) ends
        // the program at once, and cleans up alike.
        SCOPED_TRACE(std::string(w.mode) + " second signal");
        QTemporaryDir dir;
        const QString target = dir.path() + "/" + w.name;
        writeAll(target, w.old);
        const Outcome o = runWriter(w.mode, target, dir.path(), 300, false, SIGTERM, SIGHUP);
        EXPECT_EQ(o.endedBySignal, SIGTERM) << o.line.toStdString();
        EXPECT_EQ(readAll(target), w.old);
        EXPECT_EQ(filesIn(dir.path()), QStringList{w.name});
    }
}

// With room on the disk the writers replace the old file, leave nothing beside it and flush
// the folder, so the new file outlives a power failure; a flush that fails is an error and
// keeps the old file.
TEST(FullDisk, AtomicWritersReplaceDurablyOrKeepTheOldFile) {
    for (const AtomicWriter& w : kAtomicWriters) {
        for (bool failingFlush : {false, true}) {
            SCOPED_TRACE(std::string(w.mode) + (failingFlush ? " failing flush" : ""));
            QTemporaryDir dir;
            const QString target = dir.path() + "/" + w.name;
            writeAll(target, w.old);
            const Outcome o = runWriter(w.mode, target, dir.path(), 1 << 24, failingFlush);
            if (!o.shimLoaded) GTEST_SKIP() << "the full-disk shim cannot be preloaded here";
            if (failingFlush) {
                EXPECT_TRUE(o.line.startsWith("error ")) << o.line.toStdString();
                EXPECT_EQ(readAll(target), w.old);
            } else {
                EXPECT_EQ(o.line, "ok") << o.line.toStdString();
                EXPECT_NE(readAll(target), w.old);
            }
            EXPECT_EQ(filesIn(dir.path()), QStringList{w.name});
        }
    }
}

// The working copy of a form for a named output: a copy that finds the disk full keeps the
// older working copy whole and leaves nothing beside it.
TEST(FullDisk, FormCopyForANamedOutputKeepsTheOlderCopy) {
    QTemporaryDir dir;
    const QString form = dir.path() + "/Form.xlsx";
    writeAll(form, QByteArray(200000, 'f'));
    writeAll(dir.path() + "/Tempfile.xlsx", "the older copy");
    const Outcome o = runWriter("namedoutput", form, dir.path(), 1000);
    if (!o.shimLoaded) GTEST_SKIP() << "the full-disk shim cannot be preloaded here";
    // A form that is there is no missing file: the message says where the copy went and why.
    const QString part = dir.path() + "/Tempfile.xlsx.part";
    EXPECT_EQ(o.line, "error 61\tThe report form " + form + " cannot be copied to " + part +
                          ": Disk full: " + part)
        << o.line.toStdString();
    EXPECT_EQ(readAll(dir.path() + "/Tempfile.xlsx"), "the older copy");
    EXPECT_EQ(filesIn(dir.path()), QStringList({"Form.xlsx", "Tempfile.xlsx"}));
}

// A runtime folder on a full disk without a lock file in it: the start cannot start, and
// says that the disk is full, not just that the lock file cannot be created.
TEST(FullDisk, ALockFileThatCannotBeWrittenNamesTheFullDisk) {
    QTemporaryDir dir;
    const Outcome o = runWriter("lock", dir.path(), dir.path(), 0);
    if (!o.shimLoaded) GTEST_SKIP() << "the full-disk shim cannot be preloaded here";
    EXPECT_EQ(o.line.toStdString(), ("failed\tthe lock file " + dir.path() +
                                     "/mensarix.lock cannot be created: No space left on device")
                                        .toStdString());
    EXPECT_EQ(filesIn(dir.path()), QStringList());
}

}  // namespace
