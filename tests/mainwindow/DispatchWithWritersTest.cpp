#include <QSet>
#include <optional>

#include "DispatchTestSupport.h"
#include "Model.h"
#include "resultfiles/AsciiOutput.h"
#include "resultfiles/OutputView.h"
#include "scraplimits/ScrapLimitCheck.h"

namespace dispatchtest {
namespace {

// The list as the ASCII/CSV writer reads it: the same selection as the dispatch's view.
class SharedListView : public resultfiles::OutputView {
  public:
    explicit SharedListView(FakeDispatchView& view) : view_(view) {}
    int listCount() const override { return view_.items; }
    int selectedCount() const override { return static_cast<int>(view_.selected.size()); }
    std::vector<bool> selectedItems() const override {
        std::vector<bool> rows(static_cast<size_t>(view_.items), false);
        for (int item : view_.selected)
            if (item >= 0 && item < view_.items) rows[static_cast<size_t>(item)] = true;
        return rows;
    }
    void setCurrentItem(int) override {}
    int headerGridRows() const override { return 1; }
    QString headerGridText(int, int) const override { return QString(); }
    void setStatusText(const QString&) override {}

  private:
    FakeDispatchView& view_;
};

// The dispatch with the real ASCII/CSV writer and the real run file.
class DispatchWithWriters : public DispatchFixture {
  protected:
    void SetUp() override {
        DispatchFixture::SetUp();
        QDir().mkpath(core::DIR);
        QDir().mkpath(mainwindow::OIFilesFolder());
        for (QString& p : core::ASCIIPositionen) p = QStringLiteral("0");
        core::ASCIIPositionen[resultfiles::ColID] = QStringLiteral("1");
        core::ASCIIPositionen[resultfiles::ColMesswert] = QStringLiteral("2");
        core::ASCIITrennzeichen = QStringLiteral(";");
        core::CSV = QStringLiteral("True");
        core::TXT = QStringLiteral("False");
        core::PartProgFolder = QStringLiteral("False");
        core::FileName1 = core::FileName2 = core::FileName3 = QStringLiteral("0");
        core::FileName4 = core::FileName5 = QStringLiteral("0");
        core::SEPERATOR = QStringLiteral("2");
        core::FileCounter = QStringLiteral("0");
        core::MultiLine = QStringLiteral("0");
        core::HEADER = QStringLiteral("0");
        core::ASCII_AusgabeOption = QStringLiteral("1");
        core::MerrinRegel = false;
        resultfiles::setOutputView(&listView_);
        resultfiles::OutputHooks hooks;
        hooks.OIDateiFilesSchreiben = mainwindow::OIDateiFilesSchreiben;
        hooks.SchrottgrenzenPrueffen = dispatch_.scrapCheckHook();
        resultfiles::setOutputHooks(hooks);
        // The run block names the host's active part program; so does the result file.
        host_ = hostsim::inProcess(QStringLiteral(MENSARIX_SOURCE_DIR "/examples/bracket.json"));
        acquisition::TvxObjekte.TvxApp = host_.application();
        acquisition::TvxObjekte.TvxPartProg = acquisition::TvxObjekte.TvxApp.getObject(2);
        acquisition::AnzOOT = 1;
        acquisition::AnzOK = 1;
        acquisition::AnzKritisch = 0;
        addRecord("BEIDE").Messwert = 1.5;
        addRecord("PROTOKOLL", false, 0.2).Messwert = 2.25;
        addRecord("STATISTIK").Messwert = 3;
        setOptions({"A"});
    }
    void TearDown() override {
        scraplimits::setMainWindowHooks({});
        scraplimits::setExceedDialogOpener({});
        resultfiles::setOutputView(nullptr);
        resultfiles::setOutputHooks({});
        DispatchFixture::TearDown();
    }
    QStringList runFileLines() const {
        QFile f(mainwindow::LastRunFilePath());
        return f.open(QIODevice::ReadOnly)
                   ? platform::splitLines(platform::TextCodec::decodeAnsi(f.readAll()))
                   : QStringList();
    }

    // The part program in a folder of the test's own, where its scrap-limit file goes;
    // returns the folder.
    QString programInOwnFolder() {
        const QString parts = tmp_.filePath(QStringLiteral("parts"));
        QDir().mkpath(parts);
        host_ = hostsim::inProcess(
            QStringLiteral(R"({"name": "BRACKET", "programName": "Bracket 4711", "path": "%1"})")
                .arg(parts + QStringLiteral("/BRACKET.PRG")));
        acquisition::TvxObjekte.TvxApp = host_.application();
        acquisition::TvxObjekte.TvxPartProg = acquisition::TvxObjekte.TvxApp.getObject(2);
        return parts;
    }

    hostsim::InProcessHost host_;
    SharedListView listView_{view};
    mainwindow::DefaultOutputWriters writers_;
    mainwindow::OutputDispatch dispatch_{view, writers_};
};

TEST_F(DispatchWithWriters, StartOptionAWritesTheFileAndTheRunFileThenEndsWithZero) {
    dispatch_.StartoptionenAuswerten();
    const QStringList files = QDir(core::DIR).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files, QStringList({"Bracket 4711.csv"}));
    const QString path = QDir(core::DIR).filePath(files[0]);
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = platform::splitLines(platform::TextCodec::decodeAnsi(csv.readAll()));
    ASSERT_EQ(lines.size(), 3);  // title line and the BEIDE and PROTOKOLL records
    EXPECT_TRUE(lines[1].startsWith("M1;"));
    EXPECT_TRUE(lines[2].startsWith("M2;"));
    EXPECT_EQ(runFileLines(), QStringList({"New Part", "Name=Bracket 4711", "OOT=1", "OK=1",
                                           "Critical=0", "File OK=" + path, "File OOT=no file"}));
    EXPECT_EQ(view.events, QStringList({"end:0"}));
}

// A part name with characters the run file's code page cannot hold: the result file takes
// "_" for them, so the run file names the file that exists.
TEST_F(DispatchWithWriters, RunFileNamesTheResultFileThatExists) {
    struct CodePage {
        CodePage() { qputenv("MENSARIX_ANSI_CODEPAGE", "WINDOWS-1252"); }
        ~CodePage() { qunsetenv("MENSARIX_ANSI_CODEPAGE"); }
    } codePage;
    host_ = hostsim::inProcess(QStringLiteral(
        R"({"name": "P1", "programName": "Prüfteil Čáp €", "unit": 1, "commands": []})"));
    acquisition::TvxObjekte.TvxApp = host_.application();
    acquisition::TvxObjekte.TvxPartProg = acquisition::TvxObjekte.TvxApp.getObject(2);
    dispatch_.StartoptionenAuswerten();
    const QStringList files = QDir(core::DIR).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files, QStringList({QStringLiteral("Prüfteil _áp €.csv")}));
    const QStringList lines = runFileLines();
    ASSERT_EQ(lines.size(), 7);
    ASSERT_TRUE(lines[5].startsWith("File OK="));
    const QString named = lines[5].mid(8);
    EXPECT_EQ(named, QDir(core::DIR).filePath(files[0]));
    EXPECT_TRUE(QFileInfo::exists(named));
    EXPECT_EQ(view.events, QStringList({"end:0"}));
}

TEST_F(DispatchWithWriters, MissingOutputFolderIsAFailureEverywhere) {
    core::DIR = tmp_.filePath(QStringLiteral("gone"));
    platform::MessageBoxes::setScript({"OK"});
    dispatch_.StartoptionenAuswerten();
    EXPECT_EQ(runFileLines(),
              QStringList({"New Part", "Name=Bracket 4711", "OOT=1", "OK=1", "Critical=0"}));
    EXPECT_EQ(view.events, QStringList({"end:1"}));
    EXPECT_FALSE(QDir(core::DIR).exists());
}

TEST_F(DispatchWithWriters, ScrapCheckRunsOnceWritesTheScrapLimitFileAndEndsTheRun) {
    const QString parts = programInOwnFolder();
    acquisition::Merkmal& toleranced = acquisition::Merkmale[1];
    toleranced.Nennwert = 1.5;
    toleranced.OTol = 0.1;
    toleranced.UTol = -0.1;
    scraplimits::setMainWindowHooks({{}, {}, {}, [this](int status) {
                                         view.events
                                             << QStringLiteral("check:unload:%1").arg(status);
                                     }});
    scraplimits::setExceedDialogOpener([this] { view.events << QStringLiteral("dialog"); });
    core::SchrottgrenzenTest = true;
    dispatch_.StartoptionenAuswerten();
    // Nothing exceeded: the check unloads the main window, which ends the program.
    EXPECT_EQ(view.events, QStringList({"check:unload:0"}));
    QFile xml(parts + QStringLiteral("/BRACKET.XML"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(xml.readAll().count("<myData>"), 1);
    EXPECT_FALSE(debugLog().contains("Scrap-limit check not available"));

    // Beyond the scrap limit the file holds: the dialog of exceeded limits opens, and the run
    // waits for the operator to close it instead of ending as done.
    toleranced.Messwert = 1.7;
    view.events.clear();
    dispatch_.StartoptionenAuswerten();
    EXPECT_EQ(view.events, QStringList({"dialog"}));
}

// The result file is written but the run file cannot name it (a folder in its place here, a
// full disk in the field): whoever reads the run file never gets the file, so the run ends
// without output, also when the scrap-limit check ends it.
TEST_F(DispatchWithWriters, ARunFileThatCannotNameTheFileEndsWithoutOutput) {
    programInOwnFolder();
    for (bool scrapCheck : {false, true}) {
        SCOPED_TRACE(scrapCheck ? "with the scrap-limit check" : "without");
        view.events.clear();
        std::optional<int> checkStatus;
        scraplimits::setMainWindowHooks(
            {{}, {}, {}, [&](int) {
                 checkStatus = dispatch_.statusAfterScrapCheck();
                 view.events << QStringLiteral("check:unload:%1").arg(*checkStatus);
             }});
        core::SchrottgrenzenTest = scrapCheck;
        dispatch_.setRunBlockWriter([] { QDir().mkpath(mainwindow::LastRunFilePath()); });
        platform::MessageBoxes::setScript({"OK"});
        const qsizetype reasonsBefore = debugLog().count("does not name the output written");
        dispatch_.StartoptionenAuswerten();
        EXPECT_EQ(view.events.last(), "end:1");
        if (scrapCheck) {
            EXPECT_EQ(checkStatus, std::optional<int>(1));
        }
        // One line names the reason, also when the check ended the run before the dispatch.
        EXPECT_EQ(debugLog().count("does not name the output written"), reasonsBefore + 1);
        QDir(mainwindow::LastRunFilePath()).removeRecursively();
    }
}

TEST_F(DispatchWithWriters, MissingReportDescriptionStopsWithMessage9AndEndsWithoutOutput) {
    setOptions({"M", "R.xlsx", tmp_.filePath("R.cfg")});
    dispatch_.StartoptionenAuswerten();
    EXPECT_FALSE(debugLog().contains("Excel report writer not available"));
    // Line 9 names the file and what is wrong with it; the unattended run then ends.
    EXPECT_EQ(boxTexts(), QStringList({core::languageLine(core::LanguageStrings.MessageBoxen, 9) +
                                       "\r\n" + tmp_.filePath("R.cfg") + ": no such file"}));
    EXPECT_EQ(view.events, QStringList({"end:1"}));
}

TEST_F(DispatchWithWriters, ReportDescriptionIsImportedBeforeTheReport) {
    // Named without ".cfg", as batch files may name it.
    const QString description =
        QStringLiteral(MENSARIX_SOURCE_DIR "/resources/Examples/Example_Report_Rows");
    setOptions({"M", "R.xlsx", description});
    dispatch_.StartoptionenAuswerten();
    EXPECT_EQ(core::LastUsedConfig, description + ".cfg");
    EXPECT_EQ(core::AnzahlDerKopfdatenZeilen, "3");
    // The report writer refuses the missing form with its own message; the run ends
    // without output.
    EXPECT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_FALSE(debugLog().contains("Excel report writer not available"));
    EXPECT_EQ(view.events, QStringList({"end:1"}));
}

TEST_F(DispatchWithWriters, ExcelReportGoesToTheReportWriter) {
    // The writer itself answers: an unselected list is refused with its own message.
    view.selected.clear();
    mainwindow::DefaultOutputWriters writers;
    EXPECT_FALSE(writers.writeExcelReport(tmp_.filePath(QStringLiteral("R.xlsx")), false));
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_FALSE(debugLog().contains(QStringLiteral("report writer not available")));
    EXPECT_FALSE(QFileInfo::exists(tmp_.filePath(QStringLiteral("R.xlsx"))));
}

}  // namespace
}  // namespace dispatchtest
