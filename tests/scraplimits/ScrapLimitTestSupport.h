/*
 * Shared support for the scrap-limit tests. It gives googletest printers for Qt strings, a loader
 * for shipped language tables, a JSON part program for the in-process host, and ScrapFixture.
 * SetUp points the data folder at a temporary directory, resets every global the windows read, and
 * installs hooks that append to `events`. Tests then call attach() to bring up the host, add
 * characteristics, or write limit files built by record() and fileOf(). TearDown deletes any open
 * windows and flushes deferred deletes before it clears the hooks and connector, so the next test
 * starts from the same state.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <ostream>

#include "Model.h"
#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "scraplimits/ScrapLimitCheck.h"
#include "scraplimits/ScrapLimitList.h"
#include "scraplimits/frm_AnzeigeSchrottgrenzenDateiImport.h"
#include "scraplimits/frm_AnzeigeSchrottgrenzenUeberschritten.h"
#include "scraplimits/frm_Schrottgrenzen.h"

// Lets googletest show a failing QString as quoted text instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The line tables of a shipped language file, read in its own code page; "" leaves every
// table empty (no file loaded: the windows' built-in texts).
inline void loadShippedLanguage(const QString& name) {
    // The tables are cleared first, so an empty name or a failed assertion leaves no texts from
    // the previous language behind.
    core::LanguageStrings = core::LanguageTables{};
    core::blnLanguageLoaded = false;
    if (name.isEmpty()) return;
    // The language files carry a .dll extension but are read as text, decoded in the charset
    // languageCharset gives for that name.
    QFile file(QStringLiteral(MENSARIX_SOURCE_DIR "/resources/LanguageFiles/") + name + ".dll");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(core::parseLanguageText(
        platform::TextCodec::decode(file.readAll(), core::languageCharset(name)),
        core::LanguageStrings));
    // Set only after the parse succeeded; an ASSERT failure returns early and leaves the flag
    // false.
    core::blnLanguageLoaded = true;
}
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }

namespace scraptest {

// A part program of two toleranced distances and an untoleranced one.
inline QString programJson(const QString& path) {
    // D1 deviates 0.05 from its nominal, inside ±0.1. D2 deviates 0.3, past its upper tolerance of
    // 0.2. D3 has zero tolerances on both sides.
    return QStringLiteral(R"({
  "name": "BLOCK", "path": "%1",
  "commands": [
    {"type": 1106, "id": "D1",
     "dimension": {"nominal": 10, "measured": 10.05, "plusTol": 0.1, "minusTol": 0.1}},
    {"type": 1106, "id": "D2",
     "dimension": {"nominal": 5, "measured": 5.3, "plusTol": 0.2, "minusTol": 0.1}},
    {"type": 1106, "id": "D3",
     "dimension": {"nominal": 7, "measured": 7.5, "plusTol": 0, "minusTol": 0}}
  ]})")
        .arg(path);
}

// A fresh world: data folder, part-program folder, the host with BLOCK.PRG attached, no
// characteristics, recorded boxes, and the main window's reactions recorded in `events`.
class ScrapFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        // The C locale makes numbers read and print with a dot, as in "10.1". TearDown restores
        // the system locale.
        QLocale::setDefault(QLocale::c());
        QDir().mkpath(tmp_.filePath(QStringLiteral("data")));
        QDir().mkpath(tmp_.filePath(QStringLiteral("parts")));
        core::setDataFolder(tmp_.filePath(QStringLiteral("data")));
        core::WorkingDir = tmp_.filePath(QStringLiteral("data"));
        // With no pause, debug-log writes do not slow the tests down.
        core::DebugLogPause = std::chrono::milliseconds(0);
        platform::MessageBoxes::reset();
        platform::MessageBoxes::setScript({});
        platform::CommonDialog::reset();
        core::LanguageStrings = core::LanguageTables{};
        core::blnLanguageLoaded = false;
        core::Startoptionen.reset(6);
        core::blnManuellerLauf = false;
        core::AlwaysOnTop = 0;
        // Fixed colours keep results from depending on what an earlier test changed.
        core::FarbeInfoHintergrund = QColor(255, 255, 225);
        core::FarbeHellgruen = QColor(192, 255, 192);
        core::FarbeHellorange = QColor(255, 192, 128);
        core::FarbeOrange = QColor(255, 128, 0);
        core::FarbeHellrot = QColor(255, 128, 128);
        core::MaxZeilenOhneScrollen = 40;
        acquisition::Merkmale.clear();
        acquisition::TvxDisconnect();
        acquisition::PartProgName.clear();
        acquisition::PartProgPath.clear();
        scraplimits::SchrottgrenzenListe.clear();
        scraplimits::SchrottgrenzenListeDatei.clear();
        scraplimits::Ueberschreitungen.clear();
        scraplimits::blnOhneAbgleich = false;
        scraplimits::setExceedDialogOpener({});
        // The hooks run in the order show, hide, enable, unload. A status of 0 is recorded as
        // "unload" and any other status as e.g. "unload:2".
        scraplimits::setMainWindowHooks(
            {[this] { events << QStringLiteral("show"); },
             [this] { events << QStringLiteral("hide"); },
             [this] { events << QStringLiteral("enable"); },
             [this](int status) {
                 events << (status == 0 ? QStringLiteral("unload")
                                        : QStringLiteral("unload:%1").arg(status));
             }});
        core::setEndProgramHandler(
            [this](int status) { events << QStringLiteral("end:%1").arg(status); });
    }
    void TearDown() override {
        // Windows are deleted while the hooks still exist. Posted deferred deletes are then
        // flushed so no window outlives the test.
        for (auto* d : scraplimits::frm_AnzeigeSchrottgrenzenUeberschritten::instances()) delete d;
        if (scraplimits::frm_AnzeigeSchrottgrenzenDateiImport::isLoaded())
            delete scraplimits::frm_AnzeigeSchrottgrenzenDateiImport::instance();
        if (scraplimits::frm_Schrottgrenzen::isLoaded())
            delete scraplimits::frm_Schrottgrenzen::instance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The hooks capture `this`, so they are cleared before the fixture is destroyed.
        scraplimits::setMainWindowHooks({});
        scraplimits::setExceedDialogOpener({});
        scraplimits::setEditorGridSource({});
        core::setEndProgramHandler({});
        acquisition::TvxDisconnect();
        acquisition::setHostConnector({});
        platform::MessageBoxes::reset();
        platform::CommonDialog::reset();
        core::setDataFolder(QString());
        core::WorkingDir.clear();
        QLocale::setDefault(QLocale::system());
    }

    QString partPath() const { return tmp_.filePath(QStringLiteral("parts/BLOCK.PRG")); }
    QString xmlPath() const { return tmp_.filePath(QStringLiteral("parts/BLOCK.XML")); }

    // Loads BLOCK.PRG into the in-process host and attaches to it.
    void attach() {
        // The host lives in the fixture so its connector stays valid for the whole test. The part
        // program's path points into this test's temporary folder.
        sim_ = hostsim::inProcess(programJson(partPath()));
        acquisition::setHostConnector(sim_.connector);
        ASSERT_TRUE(acquisition::CheckTvxConnection(false));
    }

    static acquisition::Merkmal& addCharacteristic(const QString& id, const QString& axis,
                                                   double nominal, double oTol, double uTol,
                                                   double measured) {
        // The deviation is derived rather than passed in: nominal 10 and measured 10.05 give 0.05.
        acquisition::Merkmal& m = acquisition::Merkmale.append();
        m.ID = id;
        m.Achse = axis;
        m.Nennwert = nominal;
        m.OTol = oTol;
        m.UTol = uTol;
        m.Messwert = measured;
        m.Abweichung = measured - nominal;
        return m;
    }

    void writeText(const QString& path, const QByteArray& bytes) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readBytes(const QString& path) const {
        QFile f(path);
        // A missing or unreadable file yields an empty array, so debugLog() is "" when nothing was
        // logged.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList boxTexts() const {
        QStringList texts;
        for (const auto& r : platform::MessageBoxes::records()) texts << r.text;
        return texts;
    }
    QString debugLog() const { return QString::fromLatin1(readBytes(core::DebugLogPath())); }

    // One file record of eight texts.
    static QByteArray record(const QStringList& fields) {
        // Field i is wrapped in the tag of the i-th name, so `fields` may hold no more entries
        // than FeldNamen returns.
        static const QStringList names = scraplimits::FeldNamen();
        QByteArray out = "<myData>";
        for (int i = 0; i < fields.size(); ++i)
            out +=
                "<" + names[i].toUtf8() + ">" + fields[i].toUtf8() + "</" + names[i].toUtf8() + ">";
        return out + "</myData>";
    }
    static QByteArray fileOf(const QList<QStringList>& records) {
        // The file is one Messwertgrenzen element holding a myData element per record, in list
        // order.
        QByteArray out = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Messwertgrenzen>";
        for (const QStringList& r : records) out += record(r);
        return out + "</Messwertgrenzen>";
    }

    // The main window's reactions in call order, e.g. "hide", "show", "end:0".
    QStringList events;
    QTemporaryDir tmp_;
    hostsim::InProcessHost sim_;
};

}  // namespace scraptest
