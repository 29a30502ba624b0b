#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>
#include <utility>
#include <vector>

#include "Model.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/ErrorReportAccess.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "resultfiles/FileNaming.h"
#include "resultfiles/OutputView.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rftest {

// The main window as the writer sees it: a list with a selection, the header grid and the
// status bar, recording what the writer did to them.
class FakeOutputView : public resultfiles::OutputView {
  public:
    int items = 0;
    QSet<int> selected;
    QList<QStringList> headerRows;  // rows 1..n: name, value
    QStringList statusHistory;
    std::vector<int> currentItems;

    int listCount() const override { return items; }
    int selectedCount() const override { return static_cast<int>(selected.size()); }
    bool isSelected(int item) const { return selected.contains(item); }
    std::vector<bool> selectedItems() const override {
        std::vector<bool> rows(static_cast<size_t>(items), false);
        for (int item : selected)
            if (item >= 0 && item < static_cast<int>(rows.size()))
                rows[static_cast<size_t>(item)] = true;
        return rows;
    }
    void setCurrentItem(int item) override { currentItems.push_back(item); }
    int headerGridRows() const override { return static_cast<int>(headerRows.size()) + 1; }
    QString headerGridText(int row, int column) const override {
        if (row == 0) return column == 0 ? QStringLiteral("Name") : QStringLiteral("Wert");
        return headerRows.at(row - 1).at(column);
    }
    void setStatusText(const QString& text) override { statusHistory << text; }

    QString status() const { return statusHistory.isEmpty() ? QString() : statusHistory.last(); }
};

// The texts of the shipped English language file.
inline void loadEnglishTexts() {
    QFile file(QStringLiteral(MENSARIX_SOURCE_DIR "/resources/LanguageFiles/English.dll"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    core::LanguageStrings = core::LanguageTables{};
    ASSERT_TRUE(core::parseLanguageText(
        platform::TextCodec::decode(file.readAll(),
                                    core::languageCharset(QStringLiteral("English"))),
        core::LanguageStrings));
    core::blnLanguageLoaded = true;
}

inline QString englishMessage(int line) {
    return core::languageLine(core::LanguageStrings.MessageBoxen, line);
}
inline QString englishStatus(int line) {
    return core::languageLine(core::LanguageStrings.StatusBar, line);
}

// A fresh world for each test: an output folder and a data folder of its own, the settings
// of the writer at plain values (every column off, ";" separator, output into DIR, name
// from the program name, no counter), an empty table, no host, a fixed clock, the English
// texts, boxes and error reports recorded, and hooks that record their calls.
class ResultFilesFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        out_ = tmp_.filePath(QStringLiteral("out"));
        QDir().mkpath(out_);
        QDir().mkpath(tmp_.filePath(QStringLiteral("data")));
        core::setDataFolder(tmp_.filePath(QStringLiteral("data")));
        core::DebugLogPause = std::chrono::milliseconds(0);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::MessageBoxes::reset();
        platform::MessageBoxes::setScript({});
        core::recordErrorReports();
        core::clearRecordedErrorReports();
        loadEnglishTexts();

        for (QString& p : core::ASCIIPositionen) p = QStringLiteral("0");
        core::ASCIITrennzeichen = QStringLiteral(";");
        core::CSV = QStringLiteral("True");
        core::TXT = QStringLiteral("False");
        core::PartProgFolder = QStringLiteral("False");
        core::DIR = out_;
        core::FileName1 = QStringLiteral("0");
        core::FileName2 = QStringLiteral("0");
        core::FileName3 = QStringLiteral("0");
        core::FileName4 = QStringLiteral("0");
        core::FileName5 = QStringLiteral("0");
        core::SEPERATOR = QStringLiteral("2");
        core::FileCounter = QStringLiteral("0");
        core::MultiLine = QStringLiteral("0");
        core::HEADER = QStringLiteral("0");
        core::ASCII_AusgabeOption = QStringLiteral("1");
        core::MerrinRegel = false;
        core::SchrottgrenzenTest = false;

        view = FakeOutputView{};
        runFileCalls.clear();
        scrapChecks = 0;
        imported = resultfiles::ProgramIdentity{};
        acquisition::Merkmale.clear();
        acquisition::Kommentare.clear();
        acquisition::Zustand = acquisition::LeseZustand{};
        acquisition::blnImportModus = false;
        acquisition::TvxObjekte = acquisition::TvxReferences{};

        resultfiles::setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1)); });
        resultfiles::OutputHooks hooks;
        hooks.OIDateiFilesSchreiben = [this](const QString& path, const QString& kind) {
            runFileCalls.push_back({path, kind});
        };
        hooks.SchrottgrenzenPrueffen = [this] { ++scrapChecks; };
        hooks.importedProgramIdentity = [this] { return imported; };
        resultfiles::setOutputHooks(hooks);
        resultfiles::setOutputView(&view);
    }

    void TearDown() override {
        resultfiles::setOutputView(nullptr);
        resultfiles::setOutputHooks({});
        resultfiles::setClock({});
        acquisition::TvxObjekte = acquisition::TvxReferences{};
        acquisition::Merkmale.clear();
        acquisition::Kommentare.clear();
        platform::MessageBoxes::reset();
        core::setErrorReportHandler({});
        QLocale::setDefault(QLocale::c());
    }

    // Appends a record and its list item; selected unless told otherwise.
    acquisition::Merkmal& addRecord(const QString& id, const QString& ausgabe = "BEIDE",
                                    bool select = true) {
        acquisition::Merkmal& m = acquisition::Merkmale.append();
        m.ID = id;
        m.Achse = QStringLiteral("M");
        m.Ausgabe = ausgabe;
        if (select) view.selected.insert(view.items);
        ++view.items;
        return m;
    }

    // Puts column `column` at `position`.
    static void place(int column, int position) {
        core::ASCIIPositionen[static_cast<size_t>(column)] = QString::number(position);
    }

    // Attaches a part program of the in-process host.
    void attachProgram(const QString& json) {
        sim_ = hostsim::inProcess(json);
        acquisition::TvxObjekte.TvxApp = sim_.application();
        acquisition::TvxObjekte.TvxPartProg = acquisition::TvxObjekte.TvxApp.getObject(2);
    }

    static QByteArray readBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The lines of a written file (ANSI, CR LF), without the empty piece after the last.
    static QStringList fileLines(const QString& path) {
        QString text = platform::TextCodec::decodeAnsi(readBytes(path));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    QStringList outputFiles() const {
        return QDir(out_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    static QStringList boxTexts() {
        QStringList texts;
        for (const auto& r : platform::MessageBoxes::records()) texts << r.text;
        return texts;
    }

    QTemporaryDir tmp_;
    QString out_;
    FakeOutputView view;
    std::vector<std::pair<QString, QString>> runFileCalls;
    int scrapChecks = 0;
    resultfiles::ProgramIdentity imported;
    hostsim::InProcessHost sim_;
};

}  // namespace rftest
