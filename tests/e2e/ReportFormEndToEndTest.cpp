// The Excel report of an unattended run on the real executables: start option A with the
// example report form and description shipped in the program folder's Examples, against
// talvex-sim. The filled form is read back by independent readers: openpyxl for what the
// file holds (types, number formats, merged cells, borders) and LibreOffice for what a reader
// shows once it has loaded the file (formulas computed).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include "EndToEnd.h"

namespace {

// 33 characteristics: 29 fill the rows 12 to 40 of the first page, 4 go to a second page.
// The header-data assignments hold texts that a cell entry would turn into other values.
QByteArray partProgram() {
    QJsonArray commands;
    const QList<std::pair<QString, QString>> assignments{
        {"ORDER", "0042"}, {"OPERATOR", "3-4"}, {"MACHINE", "12345678901234567890"}};
    for (const auto& [name, value] : assignments)
        commands.append(QJsonObject{{"id", "SET_" + name},
                                    {"assignment", QJsonObject{{"name", name}, {"value", value}}}});
    for (int i = 1; i <= 33; ++i)
        commands.append(QJsonObject{{"type", 1106},
                                    {"id", QStringLiteral("D%1").arg(i)},
                                    {"dimension", QJsonObject{{"nominal", 10 + i},
                                                              {"measured", 10 + i + 0.001 * i},
                                                              {"plusTol", 0.1},
                                                              {"minusTol", 0.1},
                                                              {"output", 2}}}});
    return QJsonDocument(QJsonObject{{"name", "PLATE"},
                                     {"programName", "Plate 12"},
                                     {"revision", "B"},
                                     {"drawingNumber", "0007"},
                                     {"commands", commands}})
        .toJson();
}

class ReportFormEndToEnd : public e2e::EndToEnd {
  protected:
    // The program folder's Examples, where the build puts what the installation ships.
    static QString shipped(const char* name) {
        return QFileInfo(QStringLiteral(MENSARIX_EXE)).absolutePath() + "/Examples/" + name;
    }

    // The filled form as show_report.py reads it with openpyxl and LibreOffice (without
    // LibreOffice when `calculated` is false: what the file holds only).
    QJsonObject readBack(const QString& workbook, bool calculated = true) {
        QString soffice;
        if (calculated) {
            soffice = QStandardPaths::findExecutable("soffice");
            EXPECT_FALSE(soffice.isEmpty()) << "LibreOffice (soffice) is missing: scripts/setup "
                                               "installs it as a test dependency";
            if (soffice.isEmpty()) return {};
        }
        QProcess reader;
        reader.start(MENSARIX_PYTHON3, {MENSARIX_SOURCE_DIR "/tools/reportform/show_report.py",
                                        "--json", "--soffice", soffice, workbook});
        const bool ended = reader.waitForFinished(280000);
        EXPECT_TRUE(ended && reader.exitCode() == 0) << reader.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    }

    void runReport(const QString& form, const QString& description) {
        startProgram({"A", form, description, "ALL"});
        ASSERT_TRUE(waitForProgram(60000)) << output().toStdString();
        EXPECT_EQ(program_.exitCode(), 0) << output().toStdString();
        EXPECT_TRUE(boxText().isEmpty()) << boxText().toStdString();
    }
};

TEST_F(ReportFormEndToEnd, ExampleFormShowsTheRightFiguresInAnotherReader) {
    startSim({file("plate.json", partProgram())});
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    file("documents/Korvane/Mensarix/HeaderData.cfg", "Order\r\nOperator\r\nMachine\r\n");
    const QString form = dir_.filePath("Report.xlsx");
    const QString description = dir_.filePath("Report.cfg");
    ASSERT_TRUE(QFile::copy(shipped("Example_Report_Rows.xlsx"), form));
    ASSERT_TRUE(QFile::copy(shipped("Example_Report_Rows.cfg"), description));

    // Two runs: the first fills the measured-value column F, the second G.
    runReport(form, description);
    runReport(form, description);
    EXPECT_EQ(runsEnded(), QStringList({"0 33 0", "0 33 0"}));

    const QJsonObject book = readBack(form);
    const QJsonObject sheets = book["sheets"].toObject();
    ASSERT_TRUE(sheets.contains("Bericht1_Seite1"))
        << QStringList(sheets.keys()).join(',').toStdString();
    ASSERT_TRUE(sheets.contains("Bericht1_Seite2"));
    const QJsonObject master = sheets["Master"].toObject();
    const QJsonObject masterCells = master["cells"].toObject();

    for (const char* page : {"Bericht1_Seite1", "Bericht1_Seite2"}) {
        SCOPED_TRACE(page);
        const QJsonObject sheet = sheets[page].toObject();
        const QJsonObject cells = sheet["cells"].toObject();
        // The template's merged cells, borders and number formats are on every page.
        EXPECT_EQ(sheet["merged"], master["merged"]);
        for (const char* address : {"A1", "C2", "F9", "F10", "F11", "A12", "F12", "L40", "F41"}) {
            const QJsonObject cell = cells[address].toObject();
            const QJsonObject templ = masterCells[address].toObject();
            EXPECT_EQ(cell["format"], templ["format"]) << address;
            EXPECT_EQ(cell["border"], templ["border"]) << address;
        }
        EXPECT_EQ(cells["F12"].toObject()["format"], "0.000");
        EXPECT_EQ(cells["L40"].toObject()["border"].toObject()["bottom"], "thin");
        // Header data keep the characters of the assignments.
        EXPECT_EQ(cells["C5"].toObject()["value"], "0042");
        EXPECT_EQ(cells["C6"].toObject()["value"], "3-4");
        EXPECT_EQ(cells["C7"].toObject()["value"], "12345678901234567890");
        EXPECT_EQ(cells["C5"].toObject()["type"], "s");
        EXPECT_EQ(cells["C3"].toObject()["value"], "0007");
    }

    // The values are numbers: D1 on row 12 of page 1, D30 on row 12 of page 2, both runs.
    const QJsonObject first = sheets["Bericht1_Seite1"].toObject()["cells"].toObject();
    const QJsonObject second = sheets["Bericht1_Seite2"].toObject()["cells"].toObject();
    for (const char* column : {"F", "G"}) {
        SCOPED_TRACE(column);
        const QJsonObject d1 = first[QString(column) + "12"].toObject();
        EXPECT_EQ(d1["type"], "n");
        EXPECT_DOUBLE_EQ(d1["value"].toDouble(), 11.001);
        EXPECT_DOUBLE_EQ(second[QString(column) + "12"].toObject()["value"].toDouble(), 40.03);
        EXPECT_FALSE(second[QString(column) + "16"].toObject().contains("value"));
    }
    EXPECT_EQ(first["C12"].toObject()["type"], "n");
    EXPECT_EQ(first["B12"].toObject()["value"], "D1.M");
    EXPECT_EQ(first["J2"].toObject()["value"].toDouble(), 1);  // page number
    EXPECT_EQ(second["J2"].toObject()["value"].toDouble(), 2);

    // What LibreOffice shows after loading: the counts of the filled values, computed.
    const QJsonObject shown = book["calculated"].toObject();
    const auto at = [&](const char* page, int row, int column) {
        const QJsonArray rows = shown[page].toArray();
        return rows.at(row - 1).toArray().at(column - 1).toString();
    };
    for (int column : {6, 7}) {  // F, G: COUNT of the run's values
        EXPECT_EQ(at("Bericht1_Seite1", 41, column), "29") << column;
        EXPECT_EQ(at("Bericht1_Seite2", 41, column), "4") << column;
    }
    EXPECT_EQ(at("Bericht1_Seite1", 41, 8), "0");   // H: no third run yet
    EXPECT_EQ(at("Bericht1_Seite1", 42, 6), "29");  // COUNTA of the characteristic IDs
    EXPECT_EQ(at("Bericht1_Seite2", 42, 6), "4");
    EXPECT_EQ(at("Bericht1_Seite1", 12, 6), "11.001");
    EXPECT_EQ(at("Bericht1_Seite1", 5, 3), "0042");

    // The program-change identities are texts.
    const QJsonObject ids = sheets["UniqueIDs"].toObject()["cells"].toObject();
    EXPECT_EQ(ids["B2"].toObject()["type"], "s");
}

// The first batch run of a description fills all its header-data cells, whatever names
// HeaderData.cfg held at the start: none on a new station, or those of the description another
// batch imported last. The part program's assignments are read before the description is
// imported, so they must find the rows of the description's names.
TEST_F(ReportFormEndToEnd, FirstRunOfADescriptionFillsItsHeaderData) {
    startSim({file("plate.json", partProgram())});
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    const QString description = dir_.filePath("Report.cfg");
    ASSERT_TRUE(QFile::copy(shipped("Example_Report_Rows.cfg"), description));
    const struct {
        const char* name;
        const char* headerData;  // HeaderData.cfg at the start; nullptr: none
    } cases[] = {
        {"a new station", nullptr},
        {"names of another description", "Tester\r\nOrder\r\n"},
        {"the description's own names", "Order\r\nOperator\r\nMachine\r\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString form = dir_.filePath(QStringLiteral("Report%1.xlsx").arg(++n));
        ASSERT_TRUE(QFile::copy(shipped("Example_Report_Rows.xlsx"), form));
        const QString headerData = dataFolder() + "/HeaderData.cfg";
        QFile::remove(headerData);
        if (c.headerData) file("documents/Korvane/Mensarix/HeaderData.cfg", c.headerData);
        runReport(form, description);
        const QJsonObject cells = readBack(form, false)["sheets"]
                                      .toObject()["Bericht1_Seite1"]
                                      .toObject()["cells"]
                                      .toObject();
        EXPECT_EQ(cells["C5"].toObject()["value"].toString(), "0042");
        EXPECT_EQ(cells["C6"].toObject()["value"].toString(), "3-4");
        EXPECT_EQ(cells["C7"].toObject()["value"].toString(), "12345678901234567890");
    }
}

}  // namespace
