#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>
#include <utility>
#include <vector>

#include "DialogTestSupport.h"
#include "core/AppInfo.h"
#include "core/BrowseFolder.h"
#include "core/CommandLine.h"
#include "core/SettingsStore.h"
#include "platform/CommonDialog.h"
#include "platform/Shell.h"
#include "platform/Twips.h"
#include "resultfiles/OutputSettingsFile.h"
#include "resultfiles/frm_Ausgabedatei_Setup.h"

namespace {

using resultfiles::frm_Ausgabedatei_Setup;

// The dialog over a data folder of its own, with an output folder that exists and the
// settings as a station might have them; the main window's hook, the file dialogs, the
// folder browser and the shell are recorded.
class OutputSetup : public dialogtest::DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Every setting at its default, as after the first start (the INI file is built
        // from the registry's defaults and read back), then the INI file removed again.
        core::RegLesenRegistry();
        core::CreateIni();
        core::RegLesen();
        ASSERT_TRUE(core::blnSettingsLoaded);
        QFile::remove(core::GetIniFileName());
        out_ = data_ + "/Results";
        QDir().mkpath(out_);
        core::DIR = out_;
        core::DRIVE = QStringLiteral("/ [DATA]");
        core::PartProgFolder = "False";
        core::SelectFolder = "False";
        core::DefaultFolder = "True";
        core::FileName1 = "1";
        core::FileName2 = "0";
        core::FileName3 = "3";
        core::FileName4 = "2";
        core::FileName5 = "1";
        core::SEPERATOR = "2";
        core::FileCounter = "1";
        core::HEADER = "0";
        core::MultiLine = "1";
        core::TolProzent = "90";
        core::MINIMIZE = "0";
        core::MerrinRegel = false;
        core::SchrottgrenzenTest = true;
        core::intUseNeueEinstellung = 0;
        core::useOutputFilter = false;
        core::OutputOption = "2";
        hookCalls.clear();
        frm_Ausgabedatei_Setup::setMainWindowHooks(
            [this](bool header, bool scrap) { hookCalls.emplace_back(header, scrap); });
        platform::CommonDialog::reset();
        platform::CommonDialog::setScript({});
        core::FolderBrowserScript::reset();
        core::FolderBrowserScript::setScript({});
        opened.clear();
        platform::SetShellOpenHandler([this](const QString& target) {
            opened << target;
            return true;
        });
    }
    void TearDown() override {
        if (frm_Ausgabedatei_Setup::isLoaded()) frm_Ausgabedatei_Setup::instance()->close();
        frm_Ausgabedatei_Setup::setMainWindowHooks({});
        platform::CommonDialog::reset();
        core::FolderBrowserScript::reset();
        platform::SetShellOpenHandler({});
        QLocale::setDefault(QLocale::system());
        DialogFixture::TearDown();
    }

    static frm_Ausgabedatei_Setup* dialog() { return frm_Ausgabedatei_Setup::instance(); }
    // Everything the controls hold, as the settings file would carry it.
    static QString controlState() {
        return resultfiles::formatOutputSettings(dialog()->itemsFromControls());
    }
    QString iniValue(const QString& section, const QString& key) const {
        return core::ReadIni(section, key, QStringLiteral("<missing>"));
    }
    QString tempFile(const QString& name) const { return data_ + "/" + name; }

    QString out_;
    std::vector<std::pair<bool, bool>> hookCalls;
    QStringList opened;
};

TEST_F(OutputSetup, LoadFillsTheControlsFromTheSettings) {
    frm_Ausgabedatei_Setup* d = dialog();
    EXPECT_EQ(d->Label_Verzeichnis->text(), out_);
    EXPECT_EQ(d->driveText(), "/ [DATA]");
    EXPECT_TRUE(d->optUseDefaultFolder->isChecked());
    EXPECT_FALSE(d->optSelectedFolder->isChecked());
    EXPECT_FALSE(d->optUsePartProgramFolder->isChecked());
    EXPECT_EQ(d->comboFileName1->currentIndex(), 1);
    EXPECT_EQ(d->comboFileName2->currentIndex(), 0);
    EXPECT_EQ(d->comboFileName3->currentIndex(), 3);
    EXPECT_EQ(d->comboFileName4->currentIndex(), 2);
    EXPECT_EQ(d->comboFileName5->currentIndex(), 1);
    EXPECT_EQ(d->comboSeperator->currentText(), "_");
    EXPECT_TRUE(d->chkFileCounter->isChecked());
    EXPECT_FALSE(d->chkUseHeaderData->isChecked());
    EXPECT_TRUE(d->chkMultiLine->isChecked());
    EXPECT_EQ(d->txtTolProzent->text(), "90");
    EXPECT_FALSE(d->chkMinimize->isChecked());
    EXPECT_FALSE(d->chkMerrinRegel->isChecked());
    EXPECT_TRUE(d->chkUseSchrottgrenzenTest->isChecked());
    EXPECT_FALSE(d->chkCurrentUser->isChecked());
    EXPECT_FALSE(d->ChkNeueEinstellung->isChecked());
    EXPECT_TRUE(d->rbt_MitAchsen->isHidden());
    EXPECT_TRUE(d->rbt_OhneAchsen->isHidden());
    EXPECT_FALSE(d->frm_AchsenAusgabe->isHidden());
    EXPECT_TRUE(d->Label_Verzeichnis->isEnabled());
    EXPECT_TRUE(d->cmdBrowseFolder->isEnabled());
    // The built-in lists, shown while no language file is loaded.
    EXPECT_EQ(d->comboFileName2->itemText(1), QString::fromUtf8("\xC3\x84nderungsstand"));
    EXPECT_EQ(d->comboFileName3->count(), 4);
    EXPECT_EQ(d->windowTitle(), "Form1");
}

TEST_F(OutputSetup, OutputFilterAtLoad) {
    struct Case {
        bool filter;
        const char* option;
        const char* chosen;  // "" none
    } const cases[] = {
        {true, "1", "rbtBeide"},
        {true, "2", "rbtProtokoll"},
        {true, "", "rbtProtokoll"},
        {true, "3", "rbtStatistik"},
        {true, "7", ""},
        {false, "3", "rbtProtokoll"},
    };
    for (const Case& c : cases) {
        core::useOutputFilter = c.filter;
        core::OutputOption = c.option;
        frm_Ausgabedatei_Setup* d = dialog();
        SCOPED_TRACE(std::string(c.option) + (c.filter ? " on" : " off"));
        EXPECT_EQ(d->chkUseFilter_Output->isChecked(), c.filter);
        QString chosen;
        for (QRadioButton* b : {d->rbtBeide, d->rbtProtokoll, d->rbtStatistik}) {
            if (b->isChecked()) chosen = b->objectName();
            EXPECT_EQ(b->isHidden(), !c.filter);
        }
        EXPECT_EQ(chosen, c.chosen);
        // Loading changes neither setting.
        EXPECT_EQ(core::useOutputFilter, c.filter);
        EXPECT_EQ(core::OutputOption, c.option);
        d->CancelButton_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OutputSetup, OkStoresEveryControlAndWritesAllSettings) {
    frm_Ausgabedatei_Setup* d = dialog();
    d->optSelectedFolder->setChecked(true);
    d->comboFileName1->setCurrentIndex(0);
    d->comboFileName5->setCurrentIndex(0);
    d->comboSeperator->setCurrentIndex(5);
    d->chkFileCounter->setChecked(false);
    d->chkUseHeaderData->setChecked(true);
    d->chkMultiLine->setChecked(false);
    d->txtTolProzent->setText("80.5");  // stored as typed
    d->chkMinimize->setChecked(true);
    d->chkMerrinRegel->setChecked(true);
    d->chkUseSchrottgrenzenTest->setChecked(false);
    d->ChkNeueEinstellung->setChecked(true);
    d->rbt_OhneAchsen->setChecked(true);
    d->chkUseFilter_Output->setChecked(true);
    d->rbtStatistik->click();
    d->OKButton->click();

    EXPECT_FALSE(frm_Ausgabedatei_Setup::isLoaded());
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0], std::make_pair(true, false));
    EXPECT_EQ(core::DIR, out_);
    EXPECT_EQ(core::DRIVE, core::DriveDisplayName(out_));
    struct Stored {
        const char* section;
        const char* key;
        QString global;
        const char* value;
    } const stored[] = {
        {"FileSettings", "SelectFolder", core::SelectFolder, "True"},
        {"FileSettings", "PartProgFolder", core::PartProgFolder, "False"},
        {"FileSettings", "DefaultFolder", core::DefaultFolder, "False"},
        {"FileSettings", "FileName1", core::FileName1, "0"},
        {"FileSettings", "FileName3", core::FileName3, "3"},
        {"FileSettings", "FileName5", core::FileName5, "0"},
        {"FileSettings", "SEPERATOR", core::SEPERATOR, "5"},
        {"FileSettings", "FileCounter", core::FileCounter, "0"},
        {"FileSettings", "DIR", core::DIR, ""},
        {"ProgSettings", "HEADER", core::HEADER, "1"},
        {"ProgSettings", "MultiLine", core::MultiLine, "0"},
        {"ProgSettings", "TolProzent", core::TolProzent, "80.5"},
        {"ProgSettings", "MINIMIZE", core::MINIMIZE, "1"},
        {"ProgSettings", "OutputOption", core::OutputOption, "3"},
    };
    for (const Stored& s : stored) {
        SCOPED_TRACE(s.key);
        const QString expected = *s.value ? QString::fromLatin1(s.value) : out_;
        EXPECT_EQ(s.global, expected);
        EXPECT_EQ(iniValue(s.section, s.key), expected);
    }
    EXPECT_TRUE(core::MerrinRegel);
    EXPECT_FALSE(core::SchrottgrenzenTest);
    EXPECT_EQ(core::intUseNeueEinstellung, 1);
    EXPECT_FALSE(core::blnAusgabeMitAchsen);
    EXPECT_TRUE(core::blnAusgabeOhneAchsen);
    EXPECT_TRUE(core::useOutputFilter);
    EXPECT_EQ(core::CurrentUser, 0);
}

// A switch stored in another form than "0" or "1" (by hand, or by an older version) is shown
// as the result writers and the main window read it, so that OK does not turn off a counter,
// multi-line comments or header data that are in use. A text that is no switch at all leaves
// the box off.
TEST_F(OutputSetup, SwitchesStoredInAnotherFormAreShownAsTheyAreUsed) {
    struct Case {
        QString* setting;
        QCheckBox* frm_Ausgabedatei_Setup::*box;
        const char* stored;
        bool ticked;
    } const cases[] = {
        {&core::FileCounter, &frm_Ausgabedatei_Setup::chkFileCounter, "-1", true},
        {&core::FileCounter, &frm_Ausgabedatei_Setup::chkFileCounter, "True", true},
        {&core::FileCounter, &frm_Ausgabedatei_Setup::chkFileCounter, "False", false},
        {&core::MultiLine, &frm_Ausgabedatei_Setup::chkMultiLine, "2", true},
        {&core::MultiLine, &frm_Ausgabedatei_Setup::chkMultiLine, " 1 ", true},
        {&core::HEADER, &frm_Ausgabedatei_Setup::chkUseHeaderData, "true", true},
        {&core::HEADER, &frm_Ausgabedatei_Setup::chkUseHeaderData, "0", false},
        {&core::MINIMIZE, &frm_Ausgabedatei_Setup::chkMinimize, "-1", true},
        {&core::MINIMIZE, &frm_Ausgabedatei_Setup::chkMinimize, "yes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString before = *c.setting;
        *c.setting = QString::fromLatin1(c.stored);
        frm_Ausgabedatei_Setup* d = dialog();
        EXPECT_EQ((d->*c.box)->isChecked(), c.ticked);
        d->OKButton_Click();
        EXPECT_EQ(*c.setting, QString::fromLatin1(c.ticked ? "1" : "0"));
        *c.setting = before;
    }
}

// The warning percentage is stored as typed when the evaluation reads it as 0 to 100 ("."
// or "," as the decimal separator under every locale, or empty: the default); anything else
// is refused with a message naming the field, and nothing is stored, where a word used to
// give 90 and "92.5" under a German locale 925 (no characteristic ever critical).
TEST_F(OutputSetup, OkStoresOnlyAWarningPercentageFrom0To100) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    const struct {
        QLocale locale;
        const char* typed;
        bool stored;
    } cases[] = {
        {english, "80", true},      {english, "92.5", true},   {english, "0", true},
        {english, "100", true},     {english, "", true},       {german, "92,5", true},
        {english, "eighty", false}, {english, "-5", false},    {english, "100.5", false},
        {english, "90,5", true},    {english, "1e300", false}, {english, "80%", false},
        {german, "92.5", true},     {english, "  ", true},     {czech, "92.5", true},
        {german, "1.000,5", false}, {english, "9,0,5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.locale.name() + " [" + c.typed + "]"));
        QLocale::setDefault(c.locale);
        QFile::remove(core::GetIniFileName());
        core::TolProzent = "90";
        hookCalls.clear();
        platform::MessageBoxes::clearRecords();
        frm_Ausgabedatei_Setup* d = dialog();
        d->txtTolProzent->setText(QString::fromLatin1(c.typed));
        d->OKButton_Click();
        if (c.stored) {
            EXPECT_FALSE(frm_Ausgabedatei_Setup::isLoaded());
            EXPECT_EQ(iniValue("ProgSettings", "TolProzent"), c.typed);
            EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
            continue;
        }
        EXPECT_TRUE(frm_Ausgabedatei_Setup::isLoaded());
        ASSERT_EQ(platform::MessageBoxes::records().size(), 1);
        EXPECT_EQ(platform::MessageBoxes::records()[0].text,
                  "Bitte geben Sie eine Zahl von 0 bis 100 ein.\r\n\r\nEingriffsgrenze in %: " +
                      QString::fromLatin1(c.typed));
        EXPECT_EQ(core::TolProzent, "90");
        EXPECT_TRUE(hookCalls.empty());
        EXPECT_FALSE(QFile::exists(core::GetIniFileName()));
        d->CancelButton_Click();
    }
}

TEST_F(OutputSetup, WithoutFeatureOneStoresNeitherAxisSetting) {
    core::intUseNeueEinstellung = 1;
    core::blnAusgabeMitAchsen = true;
    frm_Ausgabedatei_Setup* d = dialog();
    EXPECT_TRUE(d->rbt_MitAchsen->isChecked());
    EXPECT_FALSE(d->rbt_MitAchsen->isHidden());
    d->rbt_WithoutFeat1->click();
    d->OKButton_Click();
    EXPECT_FALSE(core::blnAusgabeMitAchsen);
    EXPECT_FALSE(core::blnAusgabeOhneAchsen);
    EXPECT_EQ(hookCalls, (std::vector<std::pair<bool, bool>>{{false, true}}));
}

TEST_F(OutputSetup, MissingFolderLeavesTheLabelEmptyAndOkStoresAnEmptyFolder) {
    core::DIR = data_ + "/gone";
    frm_Ausgabedatei_Setup* d = dialog();
    EXPECT_TRUE(d->Label_Verzeichnis->text().isEmpty());
    d->OKButton_Click();
    EXPECT_EQ(core::DIR, "");
    EXPECT_EQ(iniValue("FileSettings", "DIR"), "");
}

TEST_F(OutputSetup, PerUserStoreWritesUnderTheUsersKey) {
    dialog()->chkCurrentUser->setChecked(true);
    dialog()->OKButton_Click();
    EXPECT_EQ(core::CurrentUser, 1);
    EXPECT_EQ(core::RegistryBasis, core::kRegistryBaseMode1);
    EXPECT_EQ(core::shell().RegReadText(regPath(1, "FileSettings", "DIR")), out_);
    EXPECT_EQ(core::shell().RegReadText(regPath(1, "ProgSettings", "TolProzent")), "90");
    EXPECT_FALSE(QFile::exists(core::GetIniFileName()));
}

TEST_F(OutputSetup, FilterBoxChangesItsSettingsAtOnceAndCancelKeepsThem) {
    core::useOutputFilter = true;
    core::OutputOption = "3";
    frm_Ausgabedatei_Setup* d = dialog();
    EXPECT_TRUE(d->rbtStatistik->isChecked());
    d->chkUseFilter_Output->click();
    EXPECT_FALSE(core::useOutputFilter);
    EXPECT_EQ(core::OutputOption, "2");
    EXPECT_TRUE(d->rbtProtokoll->isChecked());
    EXPECT_TRUE(d->rbtBeide->isHidden());
    // Ticked again, the options can be chosen.
    d->chkUseFilter_Output->click();
    EXPECT_TRUE(core::useOutputFilter);
    EXPECT_FALSE(d->rbtBeide->isHidden());
    EXPECT_TRUE(d->rbtBeide->isEnabled());
    d->chkUseFilter_Output->click();
    d->CancelButton->click();
    EXPECT_FALSE(frm_Ausgabedatei_Setup::isLoaded());
    EXPECT_FALSE(core::useOutputFilter);
    EXPECT_EQ(core::OutputOption, "2");
    EXPECT_FALSE(QFile::exists(core::GetIniFileName()));
    EXPECT_TRUE(hookCalls.empty());
}

TEST_F(OutputSetup, SignRuleHidesTheAxisFrameAndTheLimitBoxShowsTheAxisOptions) {
    core::MerrinRegel = true;
    frm_Ausgabedatei_Setup* d = dialog();
    EXPECT_TRUE(d->frm_AchsenAusgabe->isHidden());
    d->chkMerrinRegel->click();
    EXPECT_FALSE(d->frm_AchsenAusgabe->isHidden());
    d->ChkNeueEinstellung->click();
    EXPECT_FALSE(d->rbt_MitAchsen->isHidden());
    EXPECT_FALSE(d->rbt_OhneAchsen->isHidden());
    EXPECT_FALSE(d->rbt_WithoutFeat1->isHidden());
    d->ChkNeueEinstellung->click();
    EXPECT_TRUE(d->rbt_MitAchsen->isHidden());
}

TEST_F(OutputSetup, FolderOptionsEnableTheFolderControls) {
    struct Case {
        const char* stored[3];  // SelectFolder, PartProgFolder, DefaultFolder
        bool enabled;
    } const cases[] = {
        {{"True", "False", "False"}, false},
        {{"False", "True", "False"}, false},
        {{"False", "False", "True"}, true},
        {{"False", "False", "False"}, true},
    };
    for (const Case& c : cases) {
        core::SelectFolder = c.stored[0];
        core::PartProgFolder = c.stored[1];
        core::DefaultFolder = c.stored[2];
        frm_Ausgabedatei_Setup* d = dialog();
        EXPECT_EQ(d->Label_Verzeichnis->isEnabled(), c.enabled) << c.stored[0] << c.stored[1];
        EXPECT_EQ(d->cmdBrowseFolder->isEnabled(), c.enabled);
        d->CancelButton_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frm_Ausgabedatei_Setup* d = dialog();
    d->optSelectedFolder->click();
    EXPECT_FALSE(d->cmdBrowseFolder->isEnabled());
    d->optUseDefaultFolder->click();
    EXPECT_TRUE(d->cmdBrowseFolder->isEnabled());
    d->optUsePartProgramFolder->click();
    EXPECT_FALSE(d->Label_Verzeichnis->isEnabled());
}

TEST_F(OutputSetup, LongFolderGrowsTheLabelShortOneKeepsItsDesignedHeight) {
    core::DIR = "/";
    frm_Ausgabedatei_Setup* d = dialog();
    const int designed = d->Label_Verzeichnis->height();
    EXPECT_EQ(d->GetLabelHeight("/", 6000), platform::pixelsToTwips(designed));

    QString deep = out_;
    for (int i = 0; i < 12; ++i) deep += QStringLiteral("/folder number %1").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    core::FolderBrowserScript::setScript({deep});
    d->cmdBrowseFolder_Click();
    EXPECT_EQ(d->Label_Verzeichnis->text(), deep);
    EXPECT_GT(d->Label_Verzeichnis->height(), 2 * designed);
    core::FolderBrowserScript::setScript({"/"});
    d->cmdBrowseFolder_Click();
    EXPECT_EQ(d->Label_Verzeichnis->height(), designed);
}

TEST_F(OutputSetup, BrowseChangesTheLabelAndOkStoresIt) {
    const QString other = data_ + "/Other";
    QDir().mkpath(other);
    core::FolderBrowserScript::setScript({"CANCEL", other});
    frm_Ausgabedatei_Setup* d = dialog();
    d->cmdBrowseFolder->click();
    EXPECT_EQ(d->Label_Verzeichnis->text(), out_);
    d->cmdBrowseFolder->click();
    EXPECT_EQ(d->Label_Verzeichnis->text(), other);
    EXPECT_EQ(core::DIR, out_);
    const auto records = core::FolderBrowserScript::records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1].title, "Select folder for output");
    EXPECT_EQ(records[1].startFolder, out_);
    d->OKButton_Click();
    EXPECT_EQ(core::DIR, other);
}

TEST_F(OutputSetup, ExportThenImportRestoresEveryControl) {
    core::useOutputFilter = true;
    core::OutputOption = "1";
    core::HEADER = "1";
    core::MerrinRegel = true;
    core::TolProzent = "92.5";
    frm_Ausgabedatei_Setup* d = dialog();
    d->chkCurrentUser->setChecked(true);
    d->optUsePartProgramFolder->setChecked(true);
    const QString file = tempFile("Station1.cfg");
    platform::CommonDialog::setScript({file, file});
    d->cmdExport->click();
    ASSERT_TRUE(QFile::exists(file));
    // Export takes the drive text from the folder shown.
    EXPECT_EQ(d->driveText(), core::DriveDisplayName(out_));
    const QString exported = controlState();
    EXPECT_EQ(platform::TextCodec::decodeAnsi(readBytes(file)), exported);
    const auto save = platform::CommonDialog::records().at(0);
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.filter, "Settings file Output file (*.cfg)|*.cfg|");
    EXPECT_EQ(d->OpenFileDialog().DefaultExt, "cfg");

    // Every control away from what was exported.
    const QString elsewhere = data_ + "/Elsewhere";
    QDir().mkpath(elsewhere);
    core::FolderBrowserScript::setScript({elsewhere});
    d->optUseDefaultFolder->setChecked(true);
    d->cmdBrowseFolder_Click();
    for (QComboBox* list : {d->comboFileName1, d->comboFileName2, d->comboFileName3,
                            d->comboFileName4, d->comboFileName5, d->comboSeperator})
        list->setCurrentIndex(list->currentIndex() == 0 ? 1 : 0);
    for (QCheckBox* box :
         {d->chkUseHeaderData, d->chkFileCounter, d->chkMultiLine, d->chkCurrentUser,
          d->chkMinimize, d->chkUseSchrottgrenzenTest, d->chkMerrinRegel, d->chkUseFilter_Output})
        box->click();
    d->txtTolProzent->setText("50");
    core::DIR = elsewhere;
    ASSERT_NE(controlState(), exported);

    d->cmdImport->click();
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    EXPECT_EQ(controlState(), exported);
    EXPECT_EQ(core::DIR, out_);
    EXPECT_TRUE(core::useOutputFilter);
    EXPECT_EQ(core::OutputOption, "1");
    EXPECT_TRUE(d->rbtBeide->isChecked());
    EXPECT_TRUE(d->frm_AchsenAusgabe->isHidden());
    EXPECT_FALSE(d->cmdBrowseFolder->isEnabled());
    // Nothing is stored before OK.
    EXPECT_FALSE(QFile::exists(core::GetIniFileName()));
}

// An option chosen before Export goes into the file as shown, though OutputOption itself
// changes only on OK; the file then brings that option back.
TEST_F(OutputSetup, ExportCarriesTheFilterOptionShown) {
    struct Case {
        const char* stored;
        QRadioButton* frm_Ausgabedatei_Setup::*chosen;
        const char* exported;
    } const cases[] = {
        {"2", &frm_Ausgabedatei_Setup::rbtStatistik, "3"},
        {"3", &frm_Ausgabedatei_Setup::rbtBeide, "1"},
        {"1", &frm_Ausgabedatei_Setup::rbtProtokoll, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exported);
        core::useOutputFilter = true;
        core::OutputOption = c.stored;
        frm_Ausgabedatei_Setup* d = dialog();
        (d->*c.chosen)->click();
        const QString file = tempFile(QStringLiteral("Option%1.cfg").arg(c.exported));
        platform::CommonDialog::setScript({file});
        d->cmdExport_Click();
        const QStringList items = resultfiles::readOutputSettingsFile(file);
        ASSERT_EQ(items.size(), 21);
        EXPECT_EQ(items[19], "TRUE");
        EXPECT_EQ(items[20], c.exported);
        EXPECT_EQ(core::OutputOption, c.stored);
        d->close();

        core::OutputOption = c.stored;
        d = dialog();
        platform::CommonDialog::setScript({file});
        d->cmdImport_Click();
        EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
        EXPECT_TRUE((d->*c.chosen)->isChecked());
        EXPECT_EQ(core::OutputOption, c.exported);
        d->close();
    }
}

TEST_F(OutputSetup, ImportRefusesABadFileAndChangesNothing) {
    loadLanguage("English");
    // A valid file to spoil item by item.
    frm_Ausgabedatei_Setup* d = dialog();
    const QStringList good =
        platform::splitLines(resultfiles::formatOutputSettings(d->itemsFromControls()));
    auto spoiled = [&good](int item, const QString& line) {
        QStringList lines = good;
        lines[item - 1] = line;
        return platform::TextCodec::encodeAnsi(platform::joinLinesCrLf(lines));
    };
    struct Case {
        const char* name;
        std::optional<QByteArray> content;  // nullopt: no file at all
        const char* problem;
    } const cases[] = {
        {"missing file", std::nullopt, "File not found"},
        {"empty file", QByteArray(), "The file holds 0 items; 19 are needed."},
        {"eighteen items",
         platform::TextCodec::encodeAnsi(platform::joinLinesCrLf(good.mid(0, 18))),
         "The file holds 18 items; 19 are needed."},
        {"network folder", spoiled(2, "\"//nas/results\""),
         "Item 2: \"//nas/results\" names no folder."},
        {"option without a word", spoiled(3, "1"), "Item 3: \"1\" holds neither TRUE nor FALSE."},
        {"tolerance no number", spoiled(15, "\"ninety\""), "Item 15: \"ninety\" is not a number."},
        {"some other file", QByteArray("[Settings]\r\nLanguage=English\r\n"),
         "The file holds 2 items; 19 are needed."},
        {"UTF-8 without a mark",
         QString(good.join("\r\n")).replace(out_, out_ + QString::fromUtf8("/Prüfung")).toUtf8(),
         "The file is in UTF-8 without a byte-order mark; a settings file is in the ANSI code "
         "page or carries a byte-order mark."},
    };
    core::useOutputFilter = true;
    core::OutputOption = "3";
    const QString before = controlState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = tempFile(QString::fromLatin1(c.name) + ".cfg");
        if (c.content) writeBytes(file, *c.content);
        platform::MessageBoxes::clearRecords();
        platform::CommonDialog::setScript({file});
        d->cmdImport_Click();
        const auto boxes = platform::MessageBoxes::records();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Information);
        EXPECT_EQ(boxes[0].text,
                  "The file is not a valid settings file:\r\n\r\n<" + file +
                      ">\r\n\r\nNothing was imported. Please choose another file.\r\n\r\n" +
                      c.problem);
        EXPECT_EQ(controlState(), before);
        EXPECT_EQ(core::DIR, out_);
        EXPECT_TRUE(core::useOutputFilter);
        EXPECT_EQ(core::OutputOption, "3");
    }
}

TEST_F(OutputSetup, FileWithoutTheFilterItemsKeepsTheFilterSettings) {
    frm_Ausgabedatei_Setup* d = dialog();
    QStringList lines =
        platform::splitLines(resultfiles::formatOutputSettings(d->itemsFromControls()));
    lines = lines.mid(0, 19);
    lines[14] = "\"75\"";
    lines[19 - 1] = "1";  // the sign rule on
    const QString file = tempFile("Nineteen.cfg");
    writeBytes(file, platform::TextCodec::encodeAnsi(platform::joinLinesCrLf(lines)));
    core::useOutputFilter = true;
    core::OutputOption = "3";
    platform::CommonDialog::setScript({file});
    d->cmdImport_Click();
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    EXPECT_EQ(d->txtTolProzent->text(), "75");
    EXPECT_TRUE(d->chkMerrinRegel->isChecked());
    EXPECT_TRUE(core::useOutputFilter);
    EXPECT_EQ(core::OutputOption, "3");
    EXPECT_TRUE(d->chkUseFilter_Output->isChecked());
    EXPECT_TRUE(d->rbtStatistik->isChecked());
}

TEST_F(OutputSetup, CancelledFileDialogsChangeNothing) {
    core::FolderBrowserScript::setScript({data_});
    frm_Ausgabedatei_Setup* d = dialog();
    d->cmdBrowseFolder_Click();  // the label now differs from DIR
    const QString before = controlState();
    platform::CommonDialog::setScript({"CANCEL", "CANCEL"});
    d->cmdExport_Click();
    d->cmdImport_Click();
    EXPECT_EQ(platform::CommonDialog::records().size(), 2);
    EXPECT_EQ(controlState(), before);
    EXPECT_EQ(core::DIR, out_);
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    EXPECT_EQ(QDir(data_).entryList({"*.cfg"}, QDir::Files), QStringList());
}

// What OK accepts is what Export writes, and Import takes that file back whole.
TEST_F(OutputSetup, ExportOfWhatOkAcceptsImportsAgain) {
    struct Case {
        const char* name;
        QString tolerance;
        QString subfolder;  // browsed to before the export; empty: the stored folder
    } const cases[] = {
        {"empty warning percentage (the default)", "", {}},
        {"blank warning percentage", "  ", {}},
        {"percentage with a decimal comma", " 92,5 ", {}},
        {"folder with quotes and blanks", "90", " \"Line 2\" "},
        {"folder in Greek", "90", QString::fromUtf8("Μετρήσεις")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MessageBoxes::clearRecords();
        frm_Ausgabedatei_Setup* d = dialog();
        if (!c.subfolder.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(out_ + "/" + c.subfolder));
            core::FolderBrowserScript::setScript({out_ + "/" + c.subfolder});
            d->cmdBrowseFolder_Click();
        }
        d->txtTolProzent->setText(c.tolerance);
        const QString file = tempFile("RoundTrip.cfg");
        platform::CommonDialog::setScript({file, file});
        d->cmdExport_Click();
        const QString exported = controlState();
        d->txtTolProzent->setText("50");
        d->comboSeperator->setCurrentIndex(0);
        d->cmdImport_Click();
        EXPECT_TRUE(platform::MessageBoxes::records().isEmpty())
            << platform::MessageBoxes::records().value(0).text.toStdString();
        EXPECT_EQ(controlState(), exported);
        d->close();
    }
}

// A station whose output folder is gone shows no folder and stores none on OK (the part
// program's folder may be the one in use); its export carries no folder and no drive, and
// another station takes that file as it is instead of refusing it.
TEST_F(OutputSetup, ExportWithoutAFolderImportsAgain) {
    core::DIR = data_ + "/gone";
    core::PartProgFolder = "True";
    core::DefaultFolder = "False";
    frm_Ausgabedatei_Setup* d = dialog();
    ASSERT_TRUE(d->Label_Verzeichnis->text().isEmpty());
    const QString file = tempFile("NoFolder.cfg");
    platform::CommonDialog::setScript({file});
    d->cmdExport_Click();
    const QStringList items = resultfiles::readOutputSettingsFile(file);
    ASSERT_EQ(items.size(), 21);
    EXPECT_EQ(items[0], "");
    EXPECT_EQ(items[1], "");
    const QString exported = controlState();
    d->close();

    core::DIR = out_;
    d = dialog();
    d->txtTolProzent->setText("50");
    platform::CommonDialog::setScript({file});
    d->cmdImport_Click();
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty())
        << platform::MessageBoxes::records().value(0).text.toStdString();
    EXPECT_EQ(controlState(), exported);
    EXPECT_EQ(core::DIR, QString());
}

// A folder whose name holds a line break cannot go into a file of one item a line: Export
// says so and leaves the old file as it was, instead of writing a file Import would refuse.
TEST_F(OutputSetup, ExportRefusesAFolderWithALineBreak) {
    const QString folder = out_ + "/two\nlines";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = tempFile("Kept.cfg");
    writeBytes(file, "old");
    core::FolderBrowserScript::setScript({folder});
    frm_Ausgabedatei_Setup* d = dialog();
    d->cmdBrowseFolder_Click();
    platform::CommonDialog::setScript({file});
    d->cmdExport_Click();
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
    EXPECT_TRUE(boxes[0].text.contains("line break")) << boxes[0].text.toStdString();
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_TRUE(frm_Ausgabedatei_Setup::isLoaded());
}

TEST_F(OutputSetup, ExportThatCannotWriteSaysSoAndKeepsTheOldFile) {
    const QString file = tempFile("Kept.cfg");
    writeBytes(file, "old");
    frm_Ausgabedatei_Setup* d = dialog();
    platform::CommonDialog::setScript({data_ + "/missing/New.cfg", file + "/"});
    d->cmdExport_Click();
    d->cmdExport_Click();
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 2);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.icon, platform::MsgIcon::Critical);
        EXPECT_TRUE(box.text.contains("cmdExport_Click")) << box.text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(data_ + "/missing"));
    EXPECT_EQ(readBytes(file), "old");
}

TEST_F(OutputSetup, LanguageTextsReplaceTheBuiltInCaptions) {
    loadLanguage("English");
    frm_Ausgabedatei_Setup* d = dialog();
    EXPECT_EQ(d->windowTitle(), "Output file settings " + core::AppTitle());
    EXPECT_EQ(d->chkMultiLine->text(), " Multi-line comments");
    EXPECT_EQ(d->chkMerrinRegel->text(), "Use the customer sign rule");
    EXPECT_EQ(d->frm_AchsenAusgabe->title(), "Output - axes of true position dimensions");
    EXPECT_EQ(d->rbt_OhneAchsen->text(), "Without axes");
    EXPECT_EQ(d->chkUseSchrottgrenzenTest->text(), "Check scrap limits");
    EXPECT_EQ(d->rbtStatistik->text(), "Statistics...");
    EXPECT_EQ(d->chkUseHeaderData->text(), QString::fromUtf8(" Kopfdaten unterst\xC3\xBCtzen"));
    const QStringList second{"none", "Revision", "Program name", "Drawing no."};
    QStringList items;
    for (int i = 0; i < d->comboFileName2->count(); ++i) items << d->comboFileName2->itemText(i);
    EXPECT_EQ(items, second);
    // The stored positions are set after the lists are refilled.
    EXPECT_EQ(d->comboFileName3->currentText(), "Date");
}

TEST_F(OutputSetup, F1OpensTheManualInInteractiveRunsOnly) {
    frm_Ausgabedatei_Setup* d = dialog();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(d->txtTolProzent, &f1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith("/Docs/User Manual.pdf"));
    EXPECT_EQ(d->txtTolProzent->text(), "90");
    core::Startoptionen.set(1, "A");
    QCoreApplication::sendEvent(d, &f1);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(OutputSetup, ShowModelessShowsTheOneInstance) {
    frm_Ausgabedatei_Setup::showModeless();
    frm_Ausgabedatei_Setup* first = dialog();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    frm_Ausgabedatei_Setup::showModeless();
    EXPECT_EQ(dialog(), first);
    first->close();
    EXPECT_FALSE(frm_Ausgabedatei_Setup::isLoaded());
    EXPECT_FALSE(QFile::exists(core::GetIniFileName()));
}

}  // namespace
