#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>

#include "SettingsDialogTestSupport.h"
#include "core/AppInfo.h"
#include "platform/Shell.h"
#include "platform/TextCodec.h"
#include "resultfiles/frm_ASCII_Setup.h"
#include "resultfiles/frm_Kopfdaten.h"

namespace {

using resultfiles::frm_ASCII_Setup;

const QString kAscii = QStringLiteral("ASCIISettings");

// One line of the sequential form: the switches of columns 0 to 18, the separator ",",
// columns 19 to 21 off, the file type, the positions by column, the filter box and class.
QByteArray legacyLine(const QString& switches, const QMap<int, QString>& places, const char* csv,
                      const char* txt, const char* useFilter, const char* filter) {
    QStringList items = switches.split(',');
    items << "\",\""
          << "0"
          << "0"
          << "0" << csv << txt;
    for (int c = 0; c < 23; ++c) items << places.value(c);
    items << useFilter << filter;
    return items.join(',').toLatin1() + "\r\n";
}

class AsciiSetupDialog : public dialogtest::SettingsDialogFixture {
  protected:
    void SetUp() override {
        SettingsDialogFixture::SetUp();
        // Stored: columns 1 and 3 at places 2 and 1, separator ";", txt, filter on with
        // the report class.
        for (size_t i = 0; i < 23; ++i) {
            core::ASCIISpalten[i] = "0";
            core::ASCIIPositionen[i] = "";
        }
        core::ASCIISpalten[1] = "1";
        core::ASCIIPositionen[1] = "2";
        core::ASCIISpalten[3] = "1";
        core::ASCIIPositionen[3] = "1";
        core::ASCIITrennzeichen = ";";
        core::CSV = "False";
        core::TXT = "True";
        core::ASCII_FuerAusgabeFilterVerwenden = true;
        core::ASCII_AusgabeOption = "2";
        core::RegSchreiben();
        ASSERT_EQ(stored(kAscii, "SOLL"), "1");
    }
    void TearDown() override {
        if (frm_ASCII_Setup::isLoaded()) frm_ASCII_Setup::instance()->close();
        SettingsDialogFixture::TearDown();
    }

    static frm_ASCII_Setup* dialog() { return frm_ASCII_Setup::instance(); }

    // The position labels of all columns.
    static QStringList positions() {
        QStringList p;
        for (QLabel* l : dialog()->Label1) p << l->text();
        return p;
    }
    static QStringList placed(std::initializer_list<std::pair<int, const char*>> places) {
        QStringList p;
        for (int i = 0; i < 23; ++i) p << QString();
        for (const auto& [column, place] : places) p[column] = place;
        return p;
    }
    static bool filterOptionsShown() {
        auto* d = dialog();
        return !d->rbtBeide->isHidden() && !d->rbtProtokoll->isHidden() &&
               !d->rbtStatistik->isHidden();
    }
};

TEST_F(AsciiSetupDialog, LoadingShowsTheStoredSettings) {
    // The globals differ from the store: loading reads the store afresh.
    core::ASCIITrennzeichen = "#";
    auto* d = dialog();
    EXPECT_EQ(d->objectName(), "frm_ASCII_Setup");
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->txt_ASCII->text(), ";");
    EXPECT_FALSE(d->optCSV->isChecked());
    EXPECT_TRUE(d->optTXT->isChecked());
    EXPECT_EQ(positions(), placed({{1, "2"}, {3, "1"}}));
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(d->Check1[size_t(i)]->isChecked(), i == 1 || i == 3) << i;
    EXPECT_TRUE(d->chkUseFilter_Ascii->isChecked());
    EXPECT_TRUE(d->rbtProtokoll->isChecked());
    EXPECT_TRUE(filterOptionsShown());
    EXPECT_EQ(frm_ASCII_Setup::instance(), d);
}

TEST_F(AsciiSetupDialog, LoadingChoosesTheFilterOptionOfTheStoredClass) {
    struct Case {
        bool use;
        const char* option;
        int chosen;  // 0 none
        bool shown;
    } const cases[] = {
        {false, "3", 1, false}, {true, "1", 1, true}, {true, "2", 2, true},
        {true, "3", 3, true},   {true, "9", 0, true},
    };
    for (const Case& c : cases) {
        core::ASCII_FuerAusgabeFilterVerwenden = c.use;
        core::ASCII_AusgabeOption = c.option;
        core::RegSchreiben();
        auto* d = dialog();
        EXPECT_EQ(d->chkUseFilter_Ascii->isChecked(), c.use) << c.option;
        EXPECT_EQ(d->chosenFilter(), c.chosen) << c.option;
        EXPECT_EQ(filterOptionsShown(), c.shown) << c.option;
        d->CancelButton->click();
        EXPECT_FALSE(frm_ASCII_Setup::isLoaded());
        flushDeletes();
    }
}

TEST_F(AsciiSetupDialog, ClickedColumnsTakeTheNextPlaceAndCloseTheGap) {
    auto* d = dialog();
    d->cmd_AUS->click();
    d->Check1[5]->click();
    d->Check1[0]->click();
    d->Check1[12]->click();
    EXPECT_EQ(positions(), placed({{5, "1"}, {0, "2"}, {12, "3"}}));
    d->Check1[0]->click();
    EXPECT_FALSE(d->Check1[0]->isChecked());
    EXPECT_EQ(positions(), placed({{5, "1"}, {12, "2"}}));
    d->Check1[5]->click();
    d->Check1[12]->click();
    EXPECT_EQ(positions(), placed({}));
}

TEST_F(AsciiSetupDialog, StoredInconsistenciesAreShownAndKept) {
    // Gaps, repeats and a grey switch as stored.
    core::ASCIISpalten[7] = "1";
    core::ASCIIPositionen[7] = "5";
    core::ASCIISpalten[8] = "2";
    core::ASCIIPositionen[8] = "5";
    core::ASCIISpalten[9] = "abc";
    core::RegSchreiben();
    auto* d = dialog();
    EXPECT_EQ(positions(), placed({{1, "2"}, {3, "1"}, {7, "5"}, {8, "5"}}));
    EXPECT_EQ(d->Check1[8]->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(d->Check1[9]->checkState(), Qt::Unchecked);

    // Off and on again: a column that already holds a number keeps it.
    d->Check1[7]->setChecked(false);  // put in without the rule
    d->Check1[7]->click();
    EXPECT_TRUE(d->Check1[7]->isChecked());
    EXPECT_EQ(d->Label1[7]->text(), "5");
    // A grey box counts as off: a click turns it on, keeping its number.
    d->Check1[8]->click();
    EXPECT_EQ(d->Check1[8]->checkState(), Qt::Checked);
    EXPECT_EQ(d->Label1[8]->text(), "5");
    // Switching the first place off moves every later place up.
    d->Check1[3]->click();
    EXPECT_EQ(positions(), placed({{1, "1"}, {7, "4"}, {8, "4"}}));
}

// A hand-edited place that no number can hold does not stop the dialog: switching its
// column off empties it, switching another column off leaves it as it is.
TEST_F(AsciiSetupDialog, APlaceBeyondAnyNumberIsEmptiedWithoutStoppingTheDialog) {
    core::ASCIISpalten[7] = "1";
    core::ASCIIPositionen[7] = "1e400";
    core::RegSchreiben();
    auto* d = dialog();
    EXPECT_EQ(positions(), placed({{1, "2"}, {3, "1"}, {7, "1e400"}}));
    d->Check1[3]->click();
    EXPECT_EQ(positions(), placed({{1, "1"}, {7, "1e400"}}));
    d->Check1[7]->click();
    EXPECT_EQ(positions(), placed({{1, "1"}}));
}

// Places run from 1: a hand-edited place that is no place (a word, 0, a negative number)
// holds no gap to close, so switching its column off empties only its own label, where it
// used to move every other column one place down and the first out of the line.
TEST_F(AsciiSetupDialog, SwitchingOffAColumnWithNoPlaceKeepsTheOtherPlaces) {
    for (const char* junk : {"abc", "0", "-2", "x5"}) {
        SCOPED_TRACE(junk);
        core::ASCIISpalten[7] = "1";
        core::ASCIIPositionen[7] = junk;
        core::RegSchreiben();
        auto* d = dialog();
        ASSERT_EQ(positions(), placed({{1, "2"}, {3, "1"}, {7, junk}}));
        d->Check1[7]->click();
        EXPECT_FALSE(d->Check1[7]->isChecked());
        EXPECT_EQ(positions(), placed({{1, "2"}, {3, "1"}}));
        d->close();
        flushDeletes();
    }
}

TEST_F(AsciiSetupDialog, AllOnNumbersTheColumnsInOrderAndAllOffEmptiesThem) {
    auto* d = dialog();
    d->cmd_EIN->click();
    for (int i = 0; i < 23; ++i) {
        EXPECT_TRUE(d->Check1[size_t(i)]->isChecked()) << i;
        EXPECT_EQ(d->Label1[size_t(i)]->text(), QString::number(i + 1)) << i;
    }
    d->cmd_AUS->click();
    for (int i = 0; i < 23; ++i) EXPECT_FALSE(d->Check1[size_t(i)]->isChecked()) << i;
    EXPECT_EQ(positions(), placed({}));
}

TEST_F(AsciiSetupDialog, OkStoresTheControls) {
    auto* d = dialog();
    d->Check1[3]->click();  // off: column 1 moves to place 1
    d->Check1[22]->click();
    d->txt_ASCII->clear();
    d->optCSV->click();
    d->rbtStatistik->click();
    d->OKButton->click();
    EXPECT_FALSE(frm_ASCII_Setup::isLoaded());

    EXPECT_EQ(core::ASCIITrennzeichen, "");
    EXPECT_EQ(core::CSV, "True");
    EXPECT_EQ(core::TXT, "False");
    EXPECT_EQ(core::ASCIISpalten[3], "0");
    EXPECT_EQ(core::ASCIIPositionen[1], "1");
    EXPECT_EQ(core::ASCIISpalten[22], "1");
    EXPECT_EQ(core::ASCIIPositionen[22], "2");
    EXPECT_TRUE(core::ASCII_FuerAusgabeFilterVerwenden);
    EXPECT_EQ(core::ASCII_AusgabeOption, "3");
    // ... and in the store.
    EXPECT_EQ(stored(kAscii, "ASCII"), "");
    EXPECT_EQ(stored(kAscii, "CSV"), "True");
    EXPECT_EQ(stored(kAscii, "UTOL"), "0");
    EXPECT_EQ(stored(kAscii, "Label1_1"), "1");
    EXPECT_EQ(stored(kAscii, "Bonus type"), "1");
    EXPECT_EQ(stored(kAscii, "Label1_22"), "2");
    EXPECT_EQ(stored(kAscii, "ASCII_AusgabeOption"), "3");
}

// The separator as typed is the one the next start writes with, blanks at its ends
// included; other keys keep losing them on reading.
TEST_F(AsciiSetupDialog, TheSeparatorComesBackAsTyped) {
    const QString separators[] = {" ; ", "\t;\t", " x", "x ", " ",  "\t",  ";",
                                  "\"",  "' | '", "",   "=",  ";x", "[x]", "→"};
    for (const QString& separator : separators) {
        SCOPED_TRACE(qPrintable("[" + separator + "]"));
        dialog()->txt_ASCII->setText(separator);
        // Blanks around a percentage are no part of it; a folder's are (its own test).
        core::TolProzent = " 95 ";
        dialog()->OKButton->click();
        flushDeletes();
        core::ASCIITrennzeichen = "#";
        core::RegLesen();
        EXPECT_EQ(core::ASCIITrennzeichen, separator);
        EXPECT_EQ(core::TolProzent, "95");
        EXPECT_EQ(dialog()->txt_ASCII->text(), separator);
    }
}

TEST_F(AsciiSetupDialog, TheFilterBoxActsAtOnceAndCancelKeepsOnlyThat) {
    auto* d = dialog();
    d->Check1[0]->click();
    d->txt_ASCII->setText("|");
    d->chkUseFilter_Ascii->click();  // cleared
    EXPECT_FALSE(core::ASCII_FuerAusgabeFilterVerwenden);
    EXPECT_EQ(core::ASCII_AusgabeOption, "1");
    EXPECT_TRUE(d->rbtBeide->isChecked());
    EXPECT_FALSE(filterOptionsShown());
    d->CancelButton->click();
    EXPECT_FALSE(frm_ASCII_Setup::isLoaded());

    // The filter stays at "1" for the writer; nothing else changed, nothing was stored.
    EXPECT_EQ(core::ASCII_AusgabeOption, "1");
    EXPECT_EQ(core::ASCIITrennzeichen, ";");
    EXPECT_EQ(core::ASCIISpalten[0], "0");
    EXPECT_EQ(stored(kAscii, "ASCII_AusgabeOption"), "2");

    // Ticking it again chooses the option of the current class.
    flushDeletes();
    core::ASCII_FuerAusgabeFilterVerwenden = false;
    core::RegSchreiben();
    d = dialog();
    core::ASCII_AusgabeOption = "3";
    d->chkUseFilter_Ascii->click();
    EXPECT_TRUE(core::ASCII_FuerAusgabeFilterVerwenden);
    EXPECT_TRUE(d->rbtStatistik->isChecked());
    EXPECT_TRUE(filterOptionsShown());
}

TEST_F(AsciiSetupDialog, ClosingTheWindowStoresNothing) {
    auto* d = dialog();
    d->cmd_EIN->click();
    d->close();
    EXPECT_FALSE(frm_ASCII_Setup::isLoaded());
    EXPECT_EQ(core::ASCIISpalten[0], "0");
    EXPECT_EQ(stored(kAscii, "ID"), "0");
}

TEST_F(AsciiSetupDialog, CaptionsComeFromTheLanguageFileWhenOneIsLoaded) {
    auto* d = dialog();
    EXPECT_EQ(d->Check1[0]->text(), "ID (Merkmals- und Achsbezeichnung)");
    EXPECT_EQ(d->Check1[22]->text(), "Bonus Typ");
    EXPECT_EQ(d->cmd_AUS->text(), "Alle Markierungen l\u00f6schen");
    d->close();
    flushDeletes();

    loadLanguage("English");
    d = dialog();
    EXPECT_EQ(d->windowTitle(), "ASCII settings " + core::AppTitle());
    EXPECT_EQ(d->Check1[0]->text(), "ID (characteristic and axis name)");
    EXPECT_EQ(d->Check1[21]->text(), "Comment");
    EXPECT_EQ(d->Check1[22]->text(), "Bonus type");
    EXPECT_EQ(d->cmd_EIN->text(), "Set all marks");
    EXPECT_EQ(d->frmLesenVonAusgabeAn->title(), "Output characteristics of the output class ...");
    EXPECT_EQ(d->rbtStatistik->text(), "Statistics...");
}

TEST_F(AsciiSetupDialog, ExportThenImportRestoresTheControls) {
    const QString file = data_ + "/mine.cfg";
    auto* d = dialog();
    d->cmd_AUS->click();
    d->Check1[4]->click();
    d->Check1[2]->click();
    d->optCSV->click();
    d->rbtStatistik->click();
    const resultfiles::AsciiSetupState exported = d->controlsState();
    platform::CommonDialog::setScript({file});
    d->cmdExport->click();
    const auto records = platform::CommonDialog::records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].save);
    EXPECT_EQ(records[0].filter, "ASCII settings file (*.cfg)|*.cfg|");
    EXPECT_EQ(records[0].filterIndex, 2);
    EXPECT_TRUE(readBytes(file).startsWith("[Selection]\r\nValue_0=0\r\nCaption_0=\r\n"));
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());

    d->cmd_EIN->click();
    d->optTXT->click();
    d->rbtBeide->click();
    platform::CommonDialog::setScript({file});
    d->cmdImport->click();
    EXPECT_EQ(d->controlsState(), exported);
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    // Only the controls changed.
    EXPECT_EQ(core::ASCIISpalten[2], "0");
    EXPECT_EQ(stored(kAscii, "OTOL"), "0");
}

TEST_F(AsciiSetupDialog, CancelledOrEmptyChoicesDoNothing) {
    writeBytes(data_ + "/empty.cfg", "");
    auto* d = dialog();
    const resultfiles::AsciiSetupState before = d->controlsState();
    platform::CommonDialog::setScript(
        {"CANCEL", "CANCEL", data_ + "/missing.cfg", data_ + "/empty.cfg"});
    d->cmdExport->click();
    d->cmdImport->click();
    d->cmdImport->click();
    d->cmdImport->click();
    EXPECT_EQ(platform::CommonDialog::records().size(), 4);
    EXPECT_EQ(d->controlsState(), before);
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    EXPECT_EQ(QDir(data_).entryList({"*.cfg"}), QStringList{"empty.cfg"});
}

TEST_F(AsciiSetupDialog, AFileInNeitherFormIsRefusedAndChangesNothing) {
    loadLanguage("English");
    const QString file = data_ + "/bad.cfg";
    // Eleven numbers, but column 4 is off with a position.
    const QByteArray legacy = legacyLine("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", {{4, "7"}},
                                         "True", "False", "False", "1");
    for (const QByteArray& bytes : {QByteArray("just some text\r\n"), legacy}) {
        platform::MessageBoxes::clearRecords();
        writeBytes(file, bytes);
        auto* d = dialog();
        const resultfiles::AsciiSetupState before = d->controlsState();
        platform::CommonDialog::setScript({file});
        d->cmdImport->click();
        EXPECT_EQ(d->controlsState(), before);
        const auto boxes = platform::MessageBoxes::records();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Information);
        EXPECT_TRUE(boxes[0].text.startsWith(core::LanguageStrings.MessageBoxen.at(2) +
                                             "\r\n\r\n<" + file + ">\r\n\r\n" +
                                             core::LanguageStrings.MessageBoxen.at(3) + "\r\n\r\n"))
            << boxes[0].text.toStdString();
    }
}

TEST_F(AsciiSetupDialog, ALegacyImportTicksTheFilterAndDropsTheBonusTypeColumn) {
    const QString file = data_ + "/old.cfg";
    // Columns 0 and 2 on at places 1 and 2, separator ",", txt, filter on for statistics.
    writeBytes(file, legacyLine("1,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", {{0, "1"}, {2, "2"}},
                                "False", "True", "True", "3"));
    core::ASCII_FuerAusgabeFilterVerwenden = false;
    core::ASCIISpalten[22] = "1";
    core::ASCIIPositionen[22] = "3";
    core::RegSchreiben();
    auto* d = dialog();
    EXPECT_TRUE(d->Check1[22]->isChecked());
    EXPECT_FALSE(filterOptionsShown());

    platform::CommonDialog::setScript({file});
    d->cmdImport->click();
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
    EXPECT_EQ(positions(), placed({{0, "1"}, {2, "2"}}));
    EXPECT_FALSE(d->Check1[22]->isChecked());
    EXPECT_EQ(d->txt_ASCII->text(), ",");
    EXPECT_TRUE(d->optTXT->isChecked());
    EXPECT_TRUE(d->chkUseFilter_Ascii->isChecked());
    EXPECT_TRUE(core::ASCII_FuerAusgabeFilterVerwenden);
    EXPECT_TRUE(filterOptionsShown());
    EXPECT_TRUE(d->rbtStatistik->isChecked());
}

// The failure is said in the loaded language (read from each shipped file in its own code
// page), naming the file and the cause; it was English whatever the language.
TEST_F(AsciiSetupDialog, AFailedExportIsReported) {
    const struct {
        const char* language;  // "": no language file loaded
        const char* begins;
    } cases[] = {
        {"", "The ASCII settings could not be exported to:"},
        {"English", "The ASCII settings could not be exported to:"},
        {"German", "Die ASCII-Einstellungen konnten nicht exportiert werden nach:"},
        {"French", "Les paramètres ASCII n'ont pas pu être exportés vers"},
        {"Italian", "Non è stato possibile esportare le impostazioni ASCII in:"},
        {"Portuguese", "Não foi possível exportar as configurações ASCII para:"},
        {"Spanish", "No se ha podido exportar la configuración ASCII a:"},
        {"Hungary", "Az ASCII-beállításokat nem sikerült exportálni ide:"},
        {"Polish", "Nie można wyeksportować ustawień ASCII do:"},
        {"Czech", "Nastavení ASCII nebylo možné exportovat do:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        core::LanguageStrings = core::LanguageTables{};
        core::blnLanguageLoaded = false;
        if (*c.language) loadLanguage(QString::fromUtf8(c.language));
        platform::MessageBoxes::clearRecords();
        auto* d = dialog();
        platform::CommonDialog::setScript({data_ + "/no/such/folder/a.cfg"});
        d->cmdExport->click();
        const auto boxes = platform::MessageBoxes::records();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
        EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(c.begins)))
            << qPrintable(boxes[0].text);
        EXPECT_TRUE(boxes[0].text.contains(":\r\n\r\n<" + data_ + "/no/such/folder/a.cfg>\r\n\r\n"))
            << qPrintable(boxes[0].text);
        EXPECT_TRUE(frm_ASCII_Setup::isLoaded());
        d->close();
    }
}

TEST_F(AsciiSetupDialog, ShowModelessShowsTheOneWindow) {
    frm_ASCII_Setup::showModeless();
    auto* d = dialog();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    frm_ASCII_Setup::showModeless();
    EXPECT_EQ(dialog(), d);
}

TEST_F(AsciiSetupDialog, BothDialogsStayOnTopWhenAskedAndOpenTheManualOnF1) {
    QStringList opened;
    platform::SetShellOpenHandler([&opened](const QString& target) {
        opened << target;
        return true;
    });
    core::AktuelleSprache = "English";
    for (qint16 onTop : {0, 1}) {
        core::AlwaysOnTop = onTop;
        const QList<QWidget*> windows{frm_ASCII_Setup::instance(),
                                      resultfiles::frm_Kopfdaten::instance()};
        for (QWidget* w : windows) {
            EXPECT_EQ(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), onTop == 1)
                << w->objectName().toStdString();
            QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &f1);
            w->close();
        }
        flushDeletes();
    }
    platform::SetShellOpenHandler({});
    ASSERT_EQ(opened.size(), 4);
    for (const QString& target : opened)
        EXPECT_TRUE(target.endsWith("/Docs/User Manual.pdf")) << target.toStdString();
}

}  // namespace
