// Names in the languages the program offers and a value the host cannot give, through a
// whole unattended run: the result file, the scrap-limit file and the run file name the
// same characteristics and files, and the command without a value is reported.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "EndToEnd.h"
#include "platform/TextCodec.h"

namespace {

// A Czech and Polish part program; DIST_NA's measured value comes from the host as "n/a".
const char* const kProgram = R"({"name": "PRUEFTEIL", "programName": "Příruba Łódź 7",
 "commands": [
  {"type": 1106, "id": "Průměr 1", "marked": true, "dimension": {"nominal": 20,
   "measured": 20.01, "plusTol": 0.05, "minusTol": 0.05, "output": 2}},
  {"type": 1106, "id": "Łożysko źródło", "marked": true, "dimension": {"nominal": 12,
   "measured": 12.02, "plusTol": 0.05, "minusTol": 0.05, "output": 2}},
  {"type": 1106, "id": "DIST_NA", "marked": true, "dimension": {"nominal": 5,
   "plusTol": 0.1, "minusTol": 0.1, "output": 2, "members": {"12": "n/a"}}},
  {"type": 1106, "id": "Šířka žebra", "marked": true, "dimension": {"nominal": 8,
   "measured": 8.0, "plusTol": 0.1, "minusTol": 0.1, "output": 2}}]})";

const QString kCodePage = QStringLiteral("WINDOWS-1250");  // a Czech or Polish machine

QStringList linesIn(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return platform::TextCodec::decode(f.readAll(), kCodePage).split("\r\n", Qt::SkipEmptyParts);
}

class NamesEndToEnd : public e2e::EndToEnd {};

TEST_F(NamesEndToEnd, ResultFileScrapLimitsAndRunFileAgreeAndTheMissingCommandIsReported) {
    setProgramVariable("MENSARIX_ANSI_CODEPAGE", kCodePage);
    presetSetting("SchrottgrenzenTest", "1");
    const QString program = file("pruefteil.json", kProgram);
    startSim({program});
    startProgram({"M"});
    ASSERT_TRUE(waitForProgram(60000)) << output().toStdString();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();

    const QStringList expected{QStringLiteral("Průměr 1"), QStringLiteral("Łożysko źródło"),
                               QStringLiteral("Šířka žebra")};

    // The run file names the result file that exists.
    const QStringList run = linesIn(runFileFolder() + "/LastRunFile.dat");
    ASSERT_EQ(run.size(), 7) << run.join('|').toStdString();
    EXPECT_EQ(run[1], QStringLiteral("Name=Příruba Łódź 7"));
    ASSERT_TRUE(run[5].startsWith("File OK="));
    const QString written = run[5].mid(8);
    const QStringList files = QDir(outputFolder()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("Příruba Łódź 7"))) << files[0].toStdString();
    EXPECT_EQ(written, QDir(outputFolder()).filePath(files[0]));

    // The result file lists the characteristics by the same names.
    QStringList inResultFile;
    bool data = false;
    for (const QString& line : linesIn(written)) {
        if (data) inResultFile << line.section(',', 0, 0);
        if (line.startsWith("ID,")) data = true;
    }
    EXPECT_EQ(inResultFile, expected);

    // And so does the scrap-limit file beside the part program.
    QFile xml(QFileInfo(program).path() + "/PRUEFTEIL.XML");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray bytes = xml.readAll();
    EXPECT_EQ(bytes.count('?'), 2) << bytes.data();  // the declaration's, no lost letter
    QXmlStreamReader reader(bytes);
    QStringList inScrapFile;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == QLatin1String("Merkmalsname"))
            inScrapFile << reader.readElementText();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(inScrapFile, expected);

    // The command without a value is named to the operator and in Debug.log.
    EXPECT_TRUE(boxText().contains("could not be read")) << boxText().toStdString();
    EXPECT_TRUE(boxText().contains("DIST_NA")) << boxText().toStdString();
    bool logged = false;
    for (const QString& line : e2e::fileLines(dataFolder() + "/Debug.log"))
        logged = logged || line.contains("Command DIST_NA could not be read");
    EXPECT_TRUE(logged);
}

}  // namespace
