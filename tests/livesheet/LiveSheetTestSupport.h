#pragma once

// A live sheet on the in-process host: data folder, language texts, recorded message
// boxes, the host attached; the sheet's rows read back from the workbook copy it keeps.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "Model.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "livesheet/frm_Online.h"
#include "platform/MessageBoxes.h"
#include "spreadsheet/Spreadsheet.h"

namespace livetest {

// The section of the live sheet's texts as the language file gives it.
inline QStringList onlineTexts() {
    // Index 0 is unused: lines count from 1, line 1 is the section header.
    return {QString(),
            QStringLiteral("[Language Strings For frm_ExcelOnline]"),
            QStringLiteral("Live sheet"),
            QStringLiteral("Stop"),
            QStringLiteral("Pause taking values"),
            QStringLiteral("Resume taking values"),
            QStringLiteral("Pause or resume"),
            QStringLiteral("End the live sheet"),
            QStringLiteral("Mensarix live sheet"),
            QStringLiteral("Characteristic"),
            QStringLiteral("Nominal"),
            QStringLiteral("Measured"),
            QStringLiteral("Deviation"),
            QStringLiteral("Upper tol."),
            QStringLiteral("Lower tol."),
            QStringLiteral("Bonus"),
            QStringLiteral("Out of tol."),
            QStringLiteral("Talvex is no longer running. The live sheet stops."),
            QStringLiteral("The rows written so far are kept in:")};
}

// One sheet row as read back: column A as text, B to H as numbers (NaN when empty).
struct Row {
    QString a;
    std::vector<double> values;  // B..H
    bool hasValue(int column) const { return !std::isnan(values[column - 2]); }
    double value(int column) const { return values[column - 2]; }
};

class LiveSheet : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(tmp_->isValid());
        qputenv("KORVANE_PUBLIC_DOCUMENTS", tmp_->filePath(QStringLiteral("docs")).toUtf8());
        core::WorkingDir = tmp_->filePath(QStringLiteral("data"));
        QDir().mkpath(core::WorkingDir);
        core::DebugLogPause = std::chrono::milliseconds(0);
        core::AlwaysOnTop = 0;
        core::LanguageStrings.frm_ExcelOnline = onlineTexts();
        // The copy is saved as soon as the events pause, so the tests can read it back.
        livesheet::frm_Online::SaveGap = std::chrono::milliseconds(0);
        platform::MessageBoxes::reset();
        platform::MessageBoxes::setScript({});
        platform::MessageBoxes::setDefaultTitle(QStringLiteral("Mensarix"));
        livesheet::frm_Online::rows().strElement1.clear();
        livesheet::frm_Online::rows().strElement2.clear();
        livesheet::frm_Online::rows().strElement3.clear();
        stops = 0;
    }

    void TearDown() override {
        if (auto* w = livesheet::frm_Online::instance()) {
            w->cmdStopOnline->setEnabled(true);
            w->cmdStopOnline_Click();
        }
        QTest::qWait(10);
        for (spreadsheet::Application& app : apps_)
            if (!app.isNothing()) app.Quit();
        apps_.clear();
        acquisition::TvxDisconnect();
        acquisition::setHostConnector(nullptr);
        acquisition::PartProgName.clear();
        acquisition::PartProgPath.clear();
        core::LanguageStrings.frm_ExcelOnline.clear();
        platform::MessageBoxes::reset();
        sim = {};
    }

    // The host with this part program, attached as the main window leaves it.
    void startHost(const QString& program) {
        sim = hostsim::inProcess(program);
        acquisition::setHostConnector(sim.connector);
        ASSERT_TRUE(acquisition::CheckTvxConnection(false));
    }

    // Opens the live sheet as the main window's toolbar does.
    livesheet::frm_Online* open() {
        EXPECT_TRUE(livesheet::frm_Online::ShowOnline([this] { ++stops; }));
        apps_.push_back(livesheet::frm_Online::lastApplication());
        return livesheet::frm_Online::instance();
    }

    hostsim::PartProgram& program() { return *sim.host->activeProgram(); }

    // A folder in the open copy's place: every later save of it fails. Returns the copy's path.
    static QString blockSavesOfTheCopy() {
        const QString file = livesheet::frm_Online::lastSheetFile();
        EXPECT_TRUE(QFile::remove(file));
        EXPECT_TRUE(QDir().mkdir(file));
        return file;
    }

    // Makes room for the blocked copy again and ends the program at once, as its end does
    // after a failed save: the end saves the rows not saved yet, and the program ends with 1.
    // `ends` holds the statuses the test's end handler took; `lost` says what a missing copy
    // means.
    void expectTheEndSavesTheRows(const QString& file, const std::vector<int>& ends,
                                  const char* lost) {
        ASSERT_TRUE(QDir().rmdir(file));
        core::endProgramAtOnce(1);
        core::setEndProgramHandler({});
        EXPECT_EQ(ends, std::vector<int>{1});
        ASSERT_TRUE(QFileInfo(file).isFile()) << lost;
        QStringList columnA;
        for (const Row& r : savedRows(file)) columnA << r.a;
        EXPECT_EQ(columnA, (QStringList{"Characteristic", "D1", ""}));
    }

    static bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
        return QTest::qWaitFor(condition, ms);
    }
    static bool closed() { return !livesheet::frm_Online::isLoaded(); }

    // The rows of the kept workbook, read through a spreadsheet instance of the test's own.
    std::vector<Row> savedRows(const QString& file = livesheet::frm_Online::lastSheetFile()) {
        std::vector<Row> rows;
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        spreadsheet::Application reader = spreadsheet::Application::create();
        spreadsheet::Workbook book = reader.Workbooks().Open(file);
        spreadsheet::Worksheet sheet = book.Worksheets().Item(1);
        for (int r = 1;; ++r) {
            Row row;
            bool any = false;
            const QVariant a = sheet.Cells(r, 1).Value();
            if (a.isValid()) any = true;
            row.a = a.toString();
            for (int c = 2; c <= 8; ++c) {
                const QVariant v = sheet.Cells(r, c).Value();
                if (v.isValid()) any = true;
                row.values.push_back(v.isValid() ? v.toDouble() : std::nan(""));
            }
            if (!any) break;
            rows.push_back(row);
        }
        book.Close(false);
        reader.Quit();
        return rows;
    }

    hostsim::InProcessHost sim;
    int stops = 0;

  private:
    std::unique_ptr<QTemporaryDir> tmp_;
    std::vector<spreadsheet::Application> apps_;
};

}  // namespace livetest
