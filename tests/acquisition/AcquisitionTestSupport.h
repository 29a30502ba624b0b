#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <ostream>
#include <vector>

#include "Model.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "acquisition/MainView.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "core/SettingsStore.h"
#include "platform/MessageBoxes.h"

// Lets gtest print QString values in failure messages as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace acqtest {

// Records what the acquisition shows, as the main window would show it.
class FakeView : public acquisition::MainView {
  public:
    // Every call in order, as "name(args)", for tests of the order and of what did not happen.
    QStringList calls;

    // Progress state as the last calls left it. showProgress and hideProgress reset progressValue
    // to 0, but neither clears progressValues.
    bool progressVisible = false;
    int progressMaximum = -1;
    int progressValue = 0;
    // Every value set, in order, kept across showProgress calls so a test can check the steps of a
    // whole read.
    std::vector<int> progressValues;
    QString status;
    QStringList statusHistory;
    QMap<acquisition::CountLabel, QString> counts;
    QMap<acquisition::Lamp, QColor> lamps;
    QMap<acquisition::ProgramLabel, QString> labels;
    QColor fileNameColor;
    bool fileNameCentred = false;
    QString frameCaption;
    QStringList fieldCaptions;
    QColor valueGridBackground;
    QStringList headerNames;   // rows 1..n
    QStringList headerValues;  // rows 1..n
    int qzvTimerStarts = 0;
    int connectionTimerStops = 0;
    int toolbarEnables = 0;
    int listFills = 0;
    int eventToggles = 0;
    // The message boxes shown when event mode was last switched off (which outputs and, in an
    // unattended run, ends the program), or -1.
    qsizetype boxesAtEventToggle = -1;
    // Thrown by fillCharacteristicList when set (a list fill that fails).
    bool failListFill = false;

    // Gives each header row an empty value, so headerValues always has the same length as
    // headerNames and the row - 1 index in setHeaderGridValue stays inside the list.
    void setHeaderNames(const QStringList& names) {
        headerNames = names;
        headerValues = QStringList();
        for (int i = 0; i < names.size(); ++i) headerValues << QString();
    }

    void showProgress(int maximum) override {
        calls << QStringLiteral("showProgress(%1)").arg(maximum);
        progressVisible = true;
        progressMaximum = maximum;
        progressValue = 0;
    }
    // Not added to calls, so tests of call order do not depend on how many progress steps a read
    // reports.
    void setProgressValue(int value) override {
        progressValue = value;
        progressValues.push_back(value);
    }
    void hideProgress() override {
        calls << QStringLiteral("hideProgress");
        progressVisible = false;
        progressValue = 0;
    }
    // Only the last text is kept in status. statusHistory keeps each one so a passing message can
    // still be checked.
    void setStatusText(const QString& text) override {
        status = text;
        statusHistory << text;
    }
    void setCountLabel(acquisition::CountLabel label, const QString& text) override {
        counts[label] = text;
    }
    // Only "setLamp" goes to calls, without the lamp, so calls shows where lamp changes happen and
    // the colours are read from lamps.
    void setLamp(acquisition::Lamp lamp, const QColor& color) override {
        calls << QStringLiteral("setLamp");
        lamps[lamp] = color;
    }
    void setProgramLabel(acquisition::ProgramLabel label, const QString& text) override {
        labels[label] = text;
    }
    void setFileNameLabelLook(const QColor& color, bool centred) override {
        fileNameColor = color;
        fileNameCentred = centred;
    }
    void setProgramCaptions(const QString& frame, const QStringList& fields) override {
        frameCaption = frame;
        fieldCaptions = fields;
    }
    void setValueGridBackground(const QColor& color) override { valueGridBackground = color; }
    void clearValueGridValues() override { calls << QStringLiteral("clearValueGridValues"); }
    // Empties the values but keeps the names and the row count.
    void clearHeaderGridValues() override {
        calls << QStringLiteral("clearHeaderGridValues");
        for (QString& v : headerValues) v.clear();
    }
    // Rows are one-based as the acquisition addresses them: row 1 is element 0, so row 3 reads
    // headerNames.at(2).
    int headerGridRowCount() const override { return static_cast<int>(headerNames.size()); }
    QString headerGridName(int row) const override { return headerNames.at(row - 1); }
    void setHeaderGridValue(int row, const QString& value) override {
        calls << QStringLiteral("setHeaderGridValue(%1)").arg(row);
        headerValues[row - 1] = value;
    }
    void clearCommentList() override { calls << QStringLiteral("clearCommentList"); }
    void clearCharacteristicList() override { calls << QStringLiteral("clearCharacteristicList"); }
    void stopConnectionTimer() override { ++connectionTimerStops; }
    void enableToolbar() override { ++toolbarEnables; }
    void startQzvTimer() override { ++qzvTimerStarts; }
    // With failListFill set, indexing Merkmale at 1 raises only while the table is empty. Once it
    // holds a record, index 1 exists and the fill goes through.
    void fillCharacteristicList() override {
        calls << QStringLiteral("fillCharacteristicList");
        ++listFills;
        if (failListFill) acquisition::Merkmale[1];  // the index error of an empty table
    }
    // The count of recorded message boxes at this moment, so a test can tell which boxes came
    // before event mode was switched off and which came after.
    void toggleEventMode() override {
        calls << QStringLiteral("toggleEventMode");
        ++eventToggles;
        boxesAtEventToggle = platform::MessageBoxes::records().size();
    }
};

// The language lines the acquisition reads, as the language loader keeps them (element k is
// line k).
inline QStringList sectionWith(const QMap<int, QString>& lines, int size) {
    // Fills elements 0 through size, one more than size, with "-" where no line is given. For
    // example, sectionWith({{4, "x"}}, 14) gives 15 elements, with "x" at 4 and "-" everywhere
    // else.
    QStringList section;
    for (int i = 0; i <= size; ++i) section << lines.value(i, QStringLiteral("-"));
    return section;
}

// Marks the language as loaded and supplies only the lines the tests compare; every other line
// reads as "-".
inline void loadTestTexts() {
    core::blnLanguageLoaded = true;
    core::LanguageStrings.MessageBoxen = sectionWith({{41, "Talvex is not running."},
                                                      {42, "Start Talvex and try again."},
                                                      {43, "No part program is open."},
                                                      {44, "Open a part program in Talvex."},
                                                      {52, "These values are not numbers:"}},
                                                     53);
    core::LanguageStrings.StatusBar = sectionWith({{4, "Reading the part program ..."}}, 14);
    QMap<int, QString> main{{30, "Talvex program data"},
                            {31, "File"},
                            {32, "Program"},
                            {33, "Revision"},
                            {34, "Drawing"},
                            {81, "K-field file"},
                            {82, "File name"},
                            {83, "Part"},
                            {84, "Part number"},
                            {85, "Order"}};
    core::LanguageStrings.frm_MainWindow = sectionWith(main, 85);
}

// The fields a reader fills (Kritisch, the evaluation's, left out) that differ from a new
// record, in declaration order, as
// "Name=value" separated by blanks: compact to write down and readable in a failure.
inline QString describe(const acquisition::Merkmal& m) {
    // Zero numbers, empty texts and false flags are left out, so a new record describes as "". A
    // record with ID "D1" and Nennwert 2 gives "ID=D1 Nennwert=2".
    QStringList parts;
    auto num = [&](const char* name, double v) {
        // Twelve significant digits: 1.01 prints as "1.01", while noise beyond the twelfth digit
        // does not show.
        if (v != 0.0) parts << QStringLiteral("%1=%2").arg(name, QString::number(v, 'g', 12));
    };
    auto txt = [&](const char* name, const QString& v) {
        if (!v.isEmpty()) parts << QStringLiteral("%1=%2").arg(name, v);
    };
    auto flag = [&](const char* name, bool v) {
        if (v) parts << QString::fromLatin1(name);
    };
    // Shown when either part is non-zero, e.g. "Identity=5/0".
    if (m.UniqueID1 != 0 || m.UniqueID2 != 0)
        parts << QStringLiteral("Identity=%1/%2").arg(m.UniqueID1).arg(m.UniqueID2);
    txt("Typ", m.Typ);
    txt("Achse", m.Achse);
    num("Bonus", m.Bonus);
    txt("Bezug1", m.Bezug1);
    txt("Bezug2", m.Bezug2);
    txt("Bezug3", m.Bezug3);
    num("Abweichung", m.Abweichung);
    txt("Element1", m.Element1);
    txt("Element2", m.Element2);
    txt("Element3", m.Element3);
    txt("ID", m.ID);
    num("Bezugslaenge", m.Bezugslaenge);
    num("Max", m.Max);
    num("Messwert", m.Messwert);
    num("Min", m.Min);
    num("UTol", m.UTol);
    num("Nennwert", m.Nennwert);
    txt("Ausgabe", m.Ausgabe);
    num("ATol", m.ATol);
    num("OTol", m.OTol);
    txt("BonusTyp", m.BonusTyp);
    txt("Einheit", m.Einheit);
    num("KommentarNr", m.KommentarNr);
    flag("Markierung", m.Markierung);
    num("KommentarZeile", m.KommentarZeile);
    txt("Warnung", m.Warnung);
    return parts.join(QLatin1Char(' '));
}

// One line per record in table order, so two reads can be compared with a single list equality.
inline QStringList describeTable() {
    QStringList out;
    for (const acquisition::Merkmal& m : acquisition::Merkmale) out << describe(m);
    return out;
}

// Every program-wide value the acquisition reads or writes, reset for each test; message
// boxes answered without a person; Debug.log in a folder of the test's own.
class AcquisitionFixture : public ::testing::Test {
  protected:
    // Message boxes are reset and scripted first, before any step that could show one. The data
    // folder and the working directory point into dir_, so Debug.log and any settings file land in
    // this test's folder.
    void SetUp() override {
        platform::MessageBoxes::reset();
        platform::MessageBoxes::setScript({});
        platform::MessageBoxes::setDefaultTitle("Mensarix");
        core::WorkingDir = dir_.path();
        core::DebugLogPause = std::chrono::milliseconds(0);
        core::blnLogging = false;
        core::LogFileName.clear();
        core::setDataFolder(dir_.path());
        core::setExecutableName(QStringLiteral("mensarix"));
        core::forgetIniFileName();
        core::CurrentUser = 0;
        core::RegistryBasis = core::registryBaseFor(0);
        core::HEADER.clear();
        core::MultiLine.clear();
        core::MerrinRegel = false;
        core::intUseNeueEinstellung = 0;
        core::blnAusgabeMitAchsen = false;
        core::blnAusgabeOhneAchsen = false;
        loadTestTexts();
        acquisition::Merkmale.clear();
        acquisition::Kommentare.clear();
        acquisition::Zustand = acquisition::LeseZustand{};
        acquisition::ResultsFile = acquisition::ResultsFileDirective{};
        acquisition::AnzOOT = acquisition::AnzOK = acquisition::AnzKritisch = 0;
        acquisition::blnEventModus = false;
        acquisition::blnImportModus = false;
        acquisition::blnNichtNumerisch = false;
        acquisition::NichtNumerischID.clear();
        acquisition::NichtGeleseneBefehle.clear();
        // Drops any connection an earlier test left, then clears the connected flag so the next
        // attach starts from nothing.
        acquisition::TvxDisconnect();
        acquisition::blnTvxVerbunden = false;
        acquisition::PartProgName.clear();
        acquisition::PartProgPath.clear();
        acquisition::setMainView(&view);
        // Records the exit status instead of ending the test process. A test checks endStatuses to
        // see whether the program would have ended.
        core::setEndProgramHandler([this](int status) { endStatuses.push_back(status); });
    }
    // The view is a fixture member, so it is detached first. Otherwise the acquisition would keep
    // a pointer to it after the fixture is gone. The connector is cleared for the same reason
    // before sim_ goes away.
    void TearDown() override {
        acquisition::setMainView(nullptr);
        core::setEndProgramHandler({});
        acquisition::setHostConnector({});
        acquisition::TvxDisconnect();
        platform::MessageBoxes::reset();
        core::WorkingDir.clear();
        core::setDataFolder(QString());
        core::setExecutableName(QString());
        core::forgetIniFileName();
        core::LanguageStrings = core::LanguageTables{};
        core::blnLanguageLoaded = false;
    }

    // Loads a part program into an in-process host and attaches to it.
    hostsim::InProcessHost& host(const QString& program) {
        // Replaces any earlier host, so a test can reload between reads; the returned reference is
        // the member itself.
        sim_ = hostsim::inProcess(program);
        acquisition::setHostConnector(sim_.connector);
        return sim_;
    }
    bool attach(const QString& program) {
        host(program);
        return acquisition::CheckTvxConnection(false);
    }

    // Reads as Latin-1 and splits at CRLF, dropping empty lines. A log that was never written
    // gives an empty list.
    QStringList debugLog() const {
        QFile f(core::DebugLogPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        return lines;
    }
    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& r : platform::MessageBoxes::records()) texts << r.text;
        return texts;
    }

    FakeView view;
    std::vector<int> endStatuses;
    hostsim::InProcessHost sim_;
    QTemporaryDir dir_;
};

}  // namespace acqtest
