#pragma once

#include <QApplication>
#include <QFile>
#include <QWidget>

#include "CoreTestFixture.h"
#include "TestSupport.h"
#include "core/AdvFunctions.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "platform/TextCodec.h"

namespace dialogtest {

// The core fixture plus what the windows of the core need: no start options (an
// interactive run), a language that can be loaded from the shipped files, and the
// Debug.log of the test's data folder.
class DialogFixture : public coretest::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        core::Startoptionen.reset(6);
        platform::MessageBoxes::setScript({});
    }
    void TearDown() override {
        // Windows that a test unloaded are deleted by the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CoreFixture::TearDown();
    }

    // Loads a shipped language file into LanguageStrings as the language loader does.
    static void loadLanguage(const QString& name) {
        QFile file(QStringLiteral(MENSARIX_SOURCE_DIR "/resources/LanguageFiles/") + name + ".dll");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        ASSERT_TRUE(core::parseLanguageText(
            platform::TextCodec::decode(file.readAll(), core::languageCharset(name)),
            core::LanguageStrings));
        core::blnLanguageLoaded = true;
        core::AktuelleSprache = name;
    }

    QString debugLog() const { return QString::fromLatin1(readBytes(core::DebugLogPath())); }
    static QStringList boxTexts() {
        QStringList texts;
        for (const auto& r : platform::MessageBoxes::records()) texts << r.text;
        return texts;
    }
};

// A stand-in for the main window: found by its form name like the real one.
class MainWindowStandIn : public QWidget {
  public:
    MainWindowStandIn() {
        setObjectName(QStringLiteral("frm_Hauptfenster"));
        setGeometry(150, 90, 400, 300);
    }
};

}  // namespace dialogtest
