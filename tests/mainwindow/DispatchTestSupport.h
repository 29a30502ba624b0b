#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <ostream>
#include <vector>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/BrowseFolder.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "mainwindow/OutputDispatch.h"
#include "mainwindow/RunFile.h"
#include "platform/ComError.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace dispatchtest {

inline QString listText(const QSet<int>& items) {
    QList<int> sorted(items.begin(), items.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int i : sorted) parts << QString::number(i);
    return parts.join(QLatin1Char(','));
}

// The main window as the dispatch sees it; every visible effect goes into `events`.
class FakeDispatchView : public mainwindow::DispatchView {
  public:
    int items = 0;
    QSet<int> selected;
    QList<QStringList> headerRows;  // rows 1..n, columns 0 and 1
    QStringList events;

    int listCount() const override { return items; }
    void selectItems(const std::vector<bool>& rows) override {
        for (size_t item = 0; item < rows.size(); ++item)
            if (rows[item]) selected.insert(static_cast<int>(item));
    }
    void clearSelection() override { selected.clear(); }
    int headerGridRows() const override { return static_cast<int>(headerRows.size()) + 1; }
    int headerRowCountChanges = 0;
    void setHeaderGridRows(int rows) override {
        ++headerRowCountChanges;
        while (headerGridRows() > rows) headerRows.removeLast();
        while (headerGridRows() < rows) headerRows.append(QStringList{QString(), QString()});
    }
    void setHeaderGridText(int row, int column, const QString& text) override {
        headerRows[row - 1][column] = text;
    }
    QString headerGridText(int row, int column) const override {
        return headerRows[row - 1][column];
    }
    void endProgram(int exitStatus) override { events << QStringLiteral("end:%1").arg(exitStatus); }
    void refresh() override { events << QStringLiteral("refresh"); }
    QWidget* window() override { return nullptr; }
};

// Writers that record what they were given: the selection at the moment of each output.
// With SchrottgrenzenTest on, a successful output asks for the scrap-limit check as the
// real writers do.
class FakeWriters : public mainwindow::OutputWriters {
  public:
    explicit FakeWriters(FakeDispatchView& view) : view_(view) {}
    QStringList& events() { return view_.events; }
    bool asciiResult = true;
    bool importResult = true;
    bool reportResult = true;
    std::function<void()> scrapHook;
    bool scrapAvailable = true;

    bool writeAscii() override {
        const bool ok = asciiResult && !view_.selected.isEmpty();
        events()
            << QStringLiteral("ascii[%1]%2").arg(listText(view_.selected), ok ? "" : " failed");
        if (ok && core::SchrottgrenzenTest && scrapHook) scrapHook();
        return ok;
    }
    bool importReportDescription(const QString& file) override {
        events() << QStringLiteral("import:") + file;
        return importResult;
    }
    // Templates whose report fails although reportResult is true.
    QStringList failingTemplates;
    bool writeExcelReport(const QString& templatePath, bool oot) override {
        events() << QStringLiteral("report:%1:%2[%3]")
                        .arg(templatePath, oot ? "OOT" : "all", listText(view_.selected));
        // As the real writer, none without a selected item.
        const bool ok =
            reportResult && !failingTemplates.contains(templatePath) && !view_.selected.isEmpty();
        if (ok && core::SchrottgrenzenTest && scrapHook) scrapHook();
        return ok;
    }
    bool checkScrapLimits() override {
        events() << QStringLiteral("scrap");
        return scrapAvailable;
    }

  private:
    FakeDispatchView& view_;
};

// A fresh world: data and public documents folders of their own, English texts, recorded
// boxes, an empty table, no start options, and the dispatch on fakes.
class DispatchFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        QDir().mkpath(tmp_.filePath(QStringLiteral("data")));
        core::setDataFolder(tmp_.filePath(QStringLiteral("data")));
        core::WorkingDir = tmp_.filePath(QStringLiteral("data"));
        core::PublicDocsFolder = tmp_.filePath(QStringLiteral("public")) + QLatin1Char('/');
        QDir().mkpath(core::PublicDocsFolder);
        core::DebugLogPause = std::chrono::milliseconds(0);
        platform::MessageBoxes::reset();
        platform::MessageBoxes::setScript({});
        core::FolderBrowserScript::reset();
        loadEnglishTexts();
        core::Startoptionen = core::StartOptionList{};
        core::SchrottgrenzenTest = false;
        core::SelectFolder = QStringLiteral("False");
        core::DIR = tmp_.filePath(QStringLiteral("out"));
        acquisition::Merkmale.clear();
        acquisition::Kommentare.clear();
        acquisition::ResultsFile = acquisition::ResultsFileDirective{};
        acquisition::TvxObjekte = acquisition::TvxReferences{};
        writers.scrapHook = dispatch.scrapCheckHook();
        dispatch.setRunBlockWriter([this] { view.events << QStringLiteral("runblock"); });
    }

    void TearDown() override {
        acquisition::Merkmale.clear();
        acquisition::TvxObjekte = acquisition::TvxReferences{};
        platform::MessageBoxes::reset();
        core::FolderBrowserScript::reset();
        core::Startoptionen = core::StartOptionList{};
    }

    static void loadEnglishTexts() {
        QFile file(QStringLiteral(MENSARIX_SOURCE_DIR "/resources/LanguageFiles/English.dll"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        core::LanguageStrings = core::LanguageTables{};
        ASSERT_TRUE(core::parseLanguageText(
            platform::TextCodec::decode(file.readAll(),
                                        core::languageCharset(QStringLiteral("English"))),
            core::LanguageStrings));
        core::blnLanguageLoaded = true;
    }

    static void setOptions(const QStringList& options) {
        for (int i = 0; i < options.size(); ++i) core::Startoptionen.set(i + 1, options[i]);
    }

    acquisition::Merkmal& addRecord(const QString& ausgabe, bool marked = false, double aTol = 0.0,
                                    bool critical = false) {
        acquisition::Merkmal& m = acquisition::Merkmale.append();
        m.ID = QStringLiteral("M%1").arg(view.items + 1);
        m.Ausgabe = ausgabe;
        m.Markierung = marked;
        m.ATol = aTol;
        m.Kritisch = critical;
        ++view.items;
        return m;
    }

    QString debugLog() const {
        QFile f(core::DebugLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    static QStringList boxTexts() {
        QStringList texts;
        for (const auto& r : platform::MessageBoxes::records()) texts << r.text;
        return texts;
    }

    QTemporaryDir tmp_;
    FakeDispatchView view;
    FakeWriters writers{view};
    mainwindow::OutputDispatch dispatch{view, writers};
};

}  // namespace dispatchtest
