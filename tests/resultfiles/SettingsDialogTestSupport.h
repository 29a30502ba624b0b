#pragma once

#include <QCoreApplication>
#include <QEvent>

#include "DialogTestSupport.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "platform/CommonDialog.h"
#include "platform/IniFile.h"

namespace dialogtest {

// The core dialog fixture plus the file dialog's script, and a way to read what the
// settings store holds.
class SettingsDialogFixture : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        platform::CommonDialog::reset();
        platform::CommonDialog::setScript({});
        // Every setting at its default in a new INI file, as after a first start: the
        // registry read-all creates the defaults, the INI file is built from them. Building
        // it takes a while, so later tests start from a copy of the first one.
        static QByteArray defaultIni;
        if (defaultIni.isEmpty()) {
            useMode(1);
            core::RegLesen();
            ASSERT_TRUE(core::blnSettingsLoaded);
            useMode(0);
            core::CreateIni();
            defaultIni = readBytes(core::GetIniFileName());
            ASSERT_FALSE(defaultIni.isEmpty());
        } else {
            writeBytes(core::GetIniFileName(), defaultIni);
        }
        core::RegLesen();
        ASSERT_TRUE(core::blnSettingsLoaded);
    }
    void TearDown() override {
        platform::CommonDialog::reset();
        DialogFixture::TearDown();
    }

    // A value as the settings INI file holds it ("<missing>" when it does not).
    static QString stored(const QString& section, const QString& key) {
        return platform::IniFile(core::GetIniFileName())
            .read(section, key, QStringLiteral("<missing>"));
    }

    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace dialogtest
