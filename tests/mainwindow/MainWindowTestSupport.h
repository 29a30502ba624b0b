#pragma once

// A fresh world for each run-time test of the main window: data folder, registry and
// program folder (the build tree's, with its language files) in place, every global of
// the settings store, the language tables and the acquisition back at its start value,
// message boxes answered from a script and recorded, the program's end recorded instead
// of ending the test, and the host in-process.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "Model.h"
#include "TestSupport.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/ErrorReportAccess.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsGlobals.h"
#include "core/SettingsStore.h"
#include "mainwindow/RunState.h"
#include "mainwindow/frm_Hauptfenster.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"

namespace mwtest {

// A part program of four plain dimensions after a three-line comment: DIST1 OK, DIST2
// critical (inside the tolerance, beyond the warning limit at 90 %), DIST3 above and DIST4
// below its tolerance. DIST1 and DIST3 are marked in the host.
inline const char* kFourDimensions = R"({
  "name": "BLOCK", "programName": "Block 17", "revision": "B", "drawingNumber": "Z-17",
  "path": "/parts/BLOCK.PRG",
  "commands": [
    {"comment": {"lines": ["Check the bore", "Clamp twice", "Third line"]}},
    {"type": 1106, "id": "DIST1", "identity": [12, 345], "marked": true,
     "dimension": {"features": ["PLN1", "PLN2"], "nominal": 10, "measured": 10.0,
                   "plusTol": 0.1, "minusTol": 0.1, "output": 2}},
    {"type": 1106, "id": "DIST2", "marked": false,
     "dimension": {"nominal": 10, "measured": 10.095, "plusTol": 0.1, "minusTol": 0.1,
                   "output": 1}},
    {"type": 1106, "id": "DIST3", "marked": true,
     "dimension": {"nominal": 10, "measured": 10.2, "plusTol": 0.1, "minusTol": 0.1,
                   "output": 0}},
    {"type": 1106, "id": "DIST4", "marked": false,
     "dimension": {"nominal": 5, "measured": 4.8, "plusTol": 0.1, "minusTol": 0.1,
                   "output": 2}}
  ]})";

class MainWindowRun : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(tmp_->isValid());
        docs_ = tmp_->filePath(QStringLiteral("docs"));
        qputenv("KORVANE_PUBLIC_DOCUMENTS", docs_.toUtf8());
        // The operator-interface folder, so that every dispatched run leaves its block.
        QDir().mkpath(runFileFolder());
        qputenv("KORVANE_REGISTRY_DIR", tmp_->filePath(QStringLiteral("registry")).toUtf8());
        core::createShell();
        core::setProgramFolder(QStringLiteral(MENSARIX_PROGRAM_DIR));
        core::setExecutableName(QStringLiteral("mensarix"));
        core::forgetIniFileName();
        core::DebugLogPause = std::chrono::milliseconds(0);
        core::setErrorReportHandler({});
        endStatuses.clear();
        core::setEndProgramHandler([this](int status) { endStatuses.push_back(status); });
        platform::MessageBoxes::reset();
        platform::MessageBoxes::setScript({});
        platform::MessageBoxes::setDefaultTitle(QStringLiteral("Mensarix"));
        mainwindow::setUserAnAdminAnswer([] { return false; });
        resetGlobals();
        logLines().clear();
        previousHandler_ = qInstallMessageHandler(&MainWindowRun::keepLogLine);
    }

    void TearDown() override {
        qInstallMessageHandler(previousHandler_);
        delete window;
        window = nullptr;
        acquisition::TvxDisconnect();
        acquisition::setMainView(nullptr);
        acquisition::setHostConnector(nullptr);
        core::setEndProgramHandler({});
        core::setProgramFolder({});
        core::setLanguageMenuTicker({});
        mainwindow::setUserAnAdminAnswer({});
        platform::MessageBoxes::reset();
        sim = {};
    }

    static void resetGlobals() {
        for (const core::SettingEntry& e : core::settingsCatalogue()) {
            if (auto* s = std::get_if<QString*>(&e.global)) **s = QString();
            if (auto* b = std::get_if<bool*>(&e.global)) **b = false;
            if (auto* i = std::get_if<qint16*>(&e.global)) **i = 0;
        }
        core::Kopfdaten = core::HeaderDataCells();
        core::CurrentUser = 0;
        core::RegistryBasis.clear();
        core::blnSettingsLoaded = false;
        core::Language.clear();
        core::FensterTop = 0;
        core::FensterLeft = 0;
        core::AlwaysOnTop = 0;
        core::LanguageStrings = core::LanguageTables();
        core::AktuelleSprache.clear();
        core::blnLanguageLoaded = false;
        core::WorkingDir.clear();
        core::CommandLineArguments.clear();
        core::Startoptionen.reset(6);
        core::blnDebugmode = false;
        core::blnManuellerLauf = false;
        core::ExcelVersion.clear();
        acquisition::Merkmale.clear();
        acquisition::Kommentare.clear();
        acquisition::AnzOOT = acquisition::AnzOK = acquisition::AnzKritisch = 0;
        acquisition::ResultsFile = acquisition::ResultsFileDirective{};
        acquisition::Zustand = acquisition::LeseZustand{};
        acquisition::blnEventModus = false;
        acquisition::blnImportModus = false;
        acquisition::PartProgName.clear();
        acquisition::PartProgPath.clear();
        mainwindow::blnLaufAbgebrochen = false;
    }

    // The host: a part program's JSON, or none at all (the host is not running).
    void startHost(const QString& program = QString::fromUtf8(kFourDimensions)) {
        sim = hostsim::inProcess(program);
        acquisition::setHostConnector(sim.connector);
    }
    void noHost() {
        sim = hostsim::inProcess();
        sim.host->shutDown();
        acquisition::setHostConnector(sim.connector);
    }

    // The settings INI file that a first start builds from the registry's defaults. Built
    // once (the registry stand-in is slow to fill) and given to every load that does not
    // test the rebuilding itself.
    static const QByteArray& defaultSettingsFile() {
        static const QByteArray bytes = [] {
            QTemporaryDir dir;
            const QByteArray oldRegistry = qgetenv("KORVANE_REGISTRY_DIR");
            qputenv("KORVANE_REGISTRY_DIR", dir.filePath(QStringLiteral("registry")).toUtf8());
            core::createShell();
            const QString oldData = core::dataFolder();
            core::setDataFolder(dir.path());
            core::forgetIniFileName();
            core::RegistryBasis = core::kRegistryBaseMode0;
            core::RegLesenRegistry();
            core::CreateIni();
            const QByteArray ini = testsupport::readBytes(core::GetIniFileName());
            core::forgetIniFileName();
            core::setDataFolder(oldData);
            qputenv("KORVANE_REGISTRY_DIR", oldRegistry);
            core::createShell();
            return ini;
        }();
        return bytes;
    }
    // Puts the default settings file into the data folder, unless one is there already. Its
    // output folder (DIR, by default the program folder, which is the build's) is the test's
    // own, so that no run writes into the build tree.
    void giveDefaultSettings() {
        const QString ini = dataFolder() + QStringLiteral("/mensarix.ini");
        if (QFile::exists(ini)) return;
        const QByteArray bytes = defaultSettingsFile();
        resetGlobals();
        QDir().mkpath(dataFolder());
        testsupport::writeBytes(ini, bytes);
        QDir().mkpath(outputFolder());
        platform::IniFile(ini).write(QStringLiteral("FileSettings"), QStringLiteral("DIR"),
                                     outputFolder());
    }
    // The output folder that giveDefaultSettings puts into the settings file.
    QString outputFolder() const { return tmp_->filePath(QStringLiteral("output")); }

    // Creates the main window and runs its load with these command-line arguments; with
    // a settings file of defaults unless the test rebuilds it.
    frm_Hauptfenster* load(const QStringList& arguments = {}, bool rebuildSettings = false) {
        if (!rebuildSettings) giveDefaultSettings();
        core::CommandLineArguments = arguments;
        window = new frm_Hauptfenster;
        window->Form_Load();
        return window;
    }

    // Lets queued host events and due timers run until the condition holds.
    static bool waitFor(const std::function<bool()>& condition, int ms = 3000) {
        return QTest::qWaitFor(condition, ms);
    }
    static void settle(int ms = 50) { QTest::qWait(ms); }

    // What the program logged.
    static QStringList& logLines() {
        static QStringList lines;
        return lines;
    }
    static void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& text) {
        logLines() << text;
    }
    QString runFileFolder() const {
        return docs_ + QStringLiteral("/Korvane/TALVEX-Operator Interface/Files");
    }
    // The runs the output dispatch ended, one "OOT=<n> OK=<n> Critical=<n>" for each block
    // it appended to the run file.
    QStringList dispatches() const {
        QFile file(runFileFolder() + QStringLiteral("/LastRunFile.dat"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList runs;
        for (const QString& line :
             QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"))) {
            if (line == QLatin1String("New Part"))
                runs << QString();
            else if (!runs.isEmpty() && (line.startsWith(QLatin1String("OOT=")) ||
                                         line.startsWith(QLatin1String("OK=")) ||
                                         line.startsWith(QLatin1String("Critical="))))
                runs.last() += (runs.last().isEmpty() ? QString() : QStringLiteral(" ")) + line;
        }
        return runs;
    }

    static QStringList boxTexts() {
        QStringList texts;
        for (const auto& r : platform::MessageBoxes::records()) texts << r.text;
        return texts;
    }
    QStringList listLines() const {
        QStringList lines;
        for (int i = 0; i < window->lst_MM_ID->count(); ++i)
            lines << window->lst_MM_ID->item(i)->text();
        return lines;
    }
    QList<int> selectedRows() const {
        QList<int> rows;
        for (int i = 0; i < window->lst_MM_ID->count(); ++i)
            if (window->lst_MM_ID->item(i)->isSelected()) rows << i;
        return rows;
    }
    static QString mainText(int line) {
        return core::languageLine(core::LanguageStrings.frm_MainWindow, line);
    }
    static QString boxText(int line) {
        return core::languageLine(core::LanguageStrings.MessageBoxen, line);
    }
    static QString statusText(int line) {
        return core::languageLine(core::LanguageStrings.StatusBar, line);
    }
    QString dataFolder() const { return docs_ + QStringLiteral("/Korvane/Mensarix"); }
    // Debug.log of the data folder, whole, and its last line.
    static QString debugLog() {
        QFile f(core::DebugLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    static QString lastDebugLogLine() {
        const QStringList lines = debugLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.last();
    }

    hostsim::InProcessHost sim;
    frm_Hauptfenster* window = nullptr;
    std::vector<int> endStatuses;
    QString docs_;
    QtMessageHandler previousHandler_ = nullptr;
    // A folder of its own for every SetUp (a test may run SetUp again for a second case).
    std::unique_ptr<QTemporaryDir> tmp_;
};

}  // namespace mwtest
