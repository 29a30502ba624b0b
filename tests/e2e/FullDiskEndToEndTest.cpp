// Whole unattended runs on a disk that fills up at every write in turn: whatever write is the
// first to fail, the files the operator had before the run stay as they were.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "EndToEnd.h"

namespace {

// The program folder of the build (beside the executable): its examples.
QString programFolder() { return QFileInfo(QStringLiteral(MENSARIX_EXE)).absolutePath(); }

QString contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : "(missing)";
}

class FullDiskEndToEnd : public e2e::EndToEnd {
  protected:
    // The disk below `folder` is full for the program after this many writes.
    void fullDisk(const QString& folder, int writes) {
        setProgramVariable("LD_PRELOAD", FULL_DISK_SHIM);
        setProgramVariable("FULLDISK_DIR", QDir(folder).canonicalPath());
        setProgramVariable("FULLDISK_WRITES", QString::number(writes));
    }
    // A data folder and registry as before a first start: nothing but these files.
    void freshStart(const QList<std::pair<QString, QByteArray>>& files) {
        QDir(dir_.filePath("documents")).removeRecursively();
        QDir(dir_.filePath("registry")).removeRecursively();
        QDir().mkpath(dataFolder());
        for (const auto& [name, content] : files)
            file("documents/Korvane/Mensarix/" + name, content);
    }
};

// A first start with the operator's HeaderData.cfg already in place takes its layout from the
// example description, whose header-data names must not take the operator's place: not even
// when the disk fills up halfway through the start.
TEST_F(FullDiskEndToEnd, AFirstStartKeepsTheOperatorsHeaderDataNamesWhereverTheDiskFills) {
    startSim({"--step", "execute", MENSARIX_EXAMPLES_DIR "/bracket.json"});
    const QByteArray ownNames("Order\r\nOperator\r\nMachine\r\n");
    // A first start writes some ten files into the data folder: the disk fills at each.
    for (int writes = 0; writes <= 10; ++writes) {
        SCOPED_TRACE(writes);
        freshStart({{"HeaderData.cfg", ownNames}});
        fullDisk(dataFolder(), writes);
        startProgram({"A"});
        ASSERT_TRUE(waitForProgram(60000)) << output().toStdString();
        EXPECT_EQ(contentOf(dataFolder() + "/HeaderData.cfg"), QString::fromLatin1(ownNames));
    }
}

// The example part program asks for a named report; the disk of the form's folder fills at
// each write in turn. A run that fails leaves the form folder as it was: no working copy of
// the form, no dated copy of it, and the form itself untouched.
TEST_F(FullDiskEndToEnd, ANamedReportThatCannotBeWrittenLeavesNoWorkingCopy) {
    startSim({"--step", "execute", MENSARIX_EXAMPLES_DIR "/bracket.json"});
    const QString forms = dir_.filePath("forms");
    QDir().mkpath(forms);
    QFile::copy(programFolder() + "/Examples/Example_Report_Rows.xlsx", forms + "/Report.xlsx");
    QFile::copy(programFolder() + "/Examples/Example_Report_Rows.cfg", forms + "/Report.cfg");
    const QString form = contentOf(forms + "/Report.xlsx");
    for (const char* reports : {"ALL", "OOT"}) {
        for (int writes = 0; writes <= 3; ++writes) {
            SCOPED_TRACE(std::string(reports) + " after " + std::to_string(writes) + " writes");
            fullDisk(forms, writes);
            startProgram({"A", forms + "/Report.xlsx", forms + "/Report.cfg", reports});
            ASSERT_TRUE(waitForProgram(60000)) << output().toStdString();
            EXPECT_EQ(contentOf(forms + "/Report.xlsx"), form);
            QStringList left = QDir(forms).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            left.removeAll("Report.cfg");
            left.removeAll("Report.xlsx");
            // A run that got through leaves its report, and nothing else.
            if (program_.exitCode() == 0) {
                EXPECT_EQ(left.size(), 1) << left.join('|').toStdString();
                for (const QString& name : left) QFile::remove(forms + "/" + name);
            } else {
                EXPECT_TRUE(left.isEmpty()) << left.join('|').toStdString();
            }
        }
    }
}

}  // namespace
