#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include "DialogTestSupport.h"
#include "core/AppInfo.h"
#include "core/CommandLine.h"
#include "core/SettingsStore.h"
#include "core/WindowOnTop.h"
#include "core/frm_About.h"
#include "core/frm_Fensterpos.h"
#include "core/frm_SelectFolder.h"
#include "platform/Shell.h"
#include "platform/Twips.h"

namespace {

using dialogtest::DialogFixture;
using dialogtest::MainWindowStandIn;

class Dialogs : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        opened.clear();
        platform::SetShellOpenHandler([this](const QString& target) {
            opened << target;
            return shellAnswer;
        });
        main = std::make_unique<MainWindowStandIn>();
    }
    void TearDown() override {
        for (QWidget* w :
             {static_cast<QWidget*>(core::frm_About::isLoaded() ? core::frm_About::instance()
                                                                : nullptr),
              static_cast<QWidget*>(
                  core::frm_Fensterpos::isLoaded() ? core::frm_Fensterpos::instance() : nullptr),
              static_cast<QWidget*>(core::frm_SelectFolder::isLoaded()
                                        ? core::frm_SelectFolder::instance()
                                        : nullptr)})
            if (w) w->close();
        main.reset();
        platform::SetShellOpenHandler({});
        DialogFixture::TearDown();
    }

    static void pressF1(QWidget* w) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

    std::unique_ptr<MainWindowStandIn> main;
    QStringList opened;
    bool shellAnswer = true;
};

// --- about box ---

TEST_F(Dialogs, AboutBoxTexts) {
    struct Case {
        const char* language;  // "" = none loaded
        QString caption, title, version, cmdOK, web, copyright;
        QString noteStart;
    } const cases[] = {
        {"", "Info über Mensarix", "Name der Anwendung", "Version", "OK",
         "https://downloads.example.com/mensarix/", "Copyright", "Dieses Produkt wurde für Talvex"},
        {"English", "About Mensarix", "Mensarix", "Version " + core::VersionText(), "OK",
         "https://downloads.example.com/mensarix/", core::LegalCopyright(),
         "This program was developed for Talvex version 3.5. Using it with a newer Talvex "
         "version can make an update of this program necessary, for which"},
        {"German", "Info über Mensarix", "Mensarix", "Version " + core::VersionText(), "OK",
         "https://downloads.example.com/mensarix/", core::LegalCopyright(),
         "Dieses Programm wurde für Talvex Version 3.5 entwickelt. Der Einsatz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        resetGlobals();
        if (*c.language) loadLanguage(c.language);
        core::frm_About* about = core::frm_About::instance();
        EXPECT_EQ(about->windowTitle(), c.caption);
        EXPECT_EQ(about->lblTitle->text(), c.title);
        EXPECT_EQ(about->lblVersion->text(), c.version);
        EXPECT_EQ(about->cmdOK->text(), c.cmdOK);
        EXPECT_EQ(about->lblWeb->text(), c.web);
        EXPECT_EQ(about->lblCopyRight->text(), c.copyright);
        EXPECT_TRUE(about->Label1->text().startsWith(c.noteStart))
            << about->Label1->text().toStdString();
        EXPECT_FALSE(about->picIcon->pixmap().isNull());
        about->cmdOK_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(Dialogs, AboutWrapsALongNoteWithinItsWidthOnASmallScreen) {
    // A long address makes the box want more width than the window system gives a first
    // window on this (800 pixels wide) screen; the note then needs more lines.
    loadLanguage("English");
    QStringList& texts = core::LanguageStrings.frm_About;
    for (int line : {5, 6, 7}) texts[line] = texts[line].repeated(3);
    texts[9] = "https://downloads.example.com/" + QString("mensarix/").repeated(8);
    core::frm_About::showModeless();
    core::frm_About* about = core::frm_About::instance();
    QCoreApplication::processEvents();
    QLabel* note = about->Label1;
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    about->close();
}

TEST_F(Dialogs, AboutVersionHasNoLeadingZeros) {
    loadLanguage("English");
    const core::Version v = core::AppVersion();
    EXPECT_EQ(core::frm_About::instance()->lblVersion->text(),
              QString("Version %1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision));
}

TEST_F(Dialogs, AboutWithAShortLanguageFileReportsTheMissingLine) {
    loadLanguage("English");
    core::LanguageStrings.frm_About = core::LanguageStrings.frm_About.mid(0, 5);  // lines 1-4
    core::frm_About* about = core::frm_About::instance();
    ASSERT_EQ(boxTexts(),
              QStringList({"Error 9 (Subscript out of range) in procedure Form_Load, line 10."}));
    EXPECT_EQ(about->lblTitle->text(), "Mensarix");
    EXPECT_EQ(about->cmdOK->text(), "OK") << "built-in text kept";
}

TEST_F(Dialogs, AboutIsOneModelessWindowAndEveryCloseShowsTheMainWindow) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "OK");
        main->hide();
        core::frm_About::showModeless();
        core::frm_About* about = core::frm_About::instance();
        EXPECT_EQ(core::frm_About::instance(), about);
        EXPECT_TRUE(about->isVisible());
        EXPECT_FALSE(about->isModal());
        if (closeBox)
            about->close();
        else
            about->cmdOK->click();
        EXPECT_FALSE(core::frm_About::isLoaded());
        EXPECT_TRUE(main->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Dialogs, AboutWebLabelOpensItsAddress) {
    loadLanguage("English");
    core::frm_About* about = core::frm_About::instance();
    about->show();
    const QPointF at(3, 3);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, about->lblWeb->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(about->lblWeb, &e);
    }
    EXPECT_EQ(opened, QStringList({"https://downloads.example.com/mensarix/"}));
    EXPECT_EQ(about->lblWeb->cursor().shape(), Qt::PointingHandCursor);

    // An address that cannot be opened shows nothing.
    shellAnswer = false;
    about->lblWeb_Click();
    platform::SetShellOpenHandler([](const QString&) -> bool { throw std::runtime_error("x"); });
    about->lblWeb_Click();
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(Dialogs, EachDialogIsOnTopOnlyWhenAlwaysOnTopIsOne) {
    for (const qint16 onTop : {qint16(0), qint16(1)}) {
        SCOPED_TRACE(onTop);
        core::AlwaysOnTop = onTop;
        QList<QWidget*> windows{core::frm_About::instance(), core::frm_Fensterpos::instance(),
                                core::frm_SelectFolder::instance()};
        for (QWidget* w : windows) {
            EXPECT_EQ(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), onTop == 1)
                << w->objectName().toStdString();
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Dialogs, F1OpensTheManualInInteractiveRunsOnly) {
    core::AktuelleSprache = "German";
    const QList<QWidget*> windows{core::frm_About::instance(), core::frm_Fensterpos::instance(),
                                  core::frm_SelectFolder::instance()};
    for (QWidget* w : windows) pressF1(w);
    ASSERT_EQ(opened.size(), 3);
    for (const QString& target : opened)
        EXPECT_TRUE(target.endsWith("/Docs/Bedienerhandbuch.pdf")) << target.toStdString();
    core::Startoptionen.set(1, "A");
    for (QWidget* w : windows) pressF1(w);
    EXPECT_EQ(opened.size(), 3);
}

// --- window-position dialog ---

class PositionDialog : public Dialogs {
  protected:
    void SetUp() override {
        Dialogs::SetUp();
        core::Language = "English";
        core::FensterTop = 300;
        core::FensterLeft = 450;
    }
    QByteArray appIni() const { return readBytes(core::appIniPath()); }
};

TEST_F(PositionDialog, LoadShowsTheStoredValuesAndTheTexts) {
    core::AlwaysOnTop = 1;
    core::frm_Fensterpos* d = core::frm_Fensterpos::instance();
    EXPECT_EQ(d->txt_POS_TOP->text(), "300");
    EXPECT_EQ(d->txt_POS_TOP_ALT->text(), "300");
    EXPECT_EQ(d->txt_POS_LEFT->text(), "450");
    EXPECT_EQ(d->txt_POS_LEFT_ALT->text(), "450");
    EXPECT_TRUE(d->chAlwaysOnTop->isChecked());
    EXPECT_EQ(d->Frame1->title(), "Fensterposition Hauptfenster");
    EXPECT_EQ(d->Label1->text(), "Oben");
    EXPECT_EQ(d->cmd_CANCEL->text(), "Abbrechen");
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    loadLanguage("English");
    core::AlwaysOnTop = 0;
    d = core::frm_Fensterpos::instance();
    EXPECT_FALSE(d->chAlwaysOnTop->isChecked());
    const QStringList shown{d->windowTitle(),         d->Frame1->title(),
                            d->Label1->text(),        d->Label2->text(),
                            d->Label3->text(),        d->Label4->text(),
                            d->cmd_POS_LESEN->text(), d->cmd_POS_SAVE->text(),
                            d->cmd_CANCEL->text(),    d->chAlwaysOnTop->text()};
    EXPECT_EQ(shown, core::LanguageStrings.frm_WindowPositionSetup.mid(2, 10));
    EXPECT_EQ(shown.front(), "Window position");
}

TEST_F(PositionDialog, OkStoresTheValuesAndWritesAppIni) {
    struct Case {
        const char* name;
        bool tick;
        QString top, left;
        QByteArray file;
    } const cases[] = {
        {"unchanged, box clear", false, "300", "450", "0\r\nEnglish\r\n300\r\n450\r\n"},
        {"unchanged, box ticked", true, "300", "450", "0\r\nEnglish\r\n300\r\n450\r\n1\r\n"},
        {"new values", false, "-15", "32767", "0\r\nEnglish\r\n-15\r\n32767\r\n"},
        {"rounded to whole twips", false, "120.5", " 1E3 ", "0\r\nEnglish\r\n120\r\n1000\r\n"},
        {"lowest position", false, "-32768", "0", "0\r\nEnglish\r\n-32768\r\n0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::FensterTop = 300;
        core::FensterLeft = 450;
        // The main window's state before, so that OK must change it at once.
        core::WindowOnTop(main.get(), !c.tick);
        main->hide();
        core::frm_Fensterpos::showModeless();
        core::frm_Fensterpos* d = core::frm_Fensterpos::instance();
        d->chAlwaysOnTop->setChecked(c.tick);
        d->txt_POS_TOP->setText(c.top);
        d->txt_POS_LEFT->setText(c.left);
        const QRect before = main->geometry();
        d->cmd_POS_SAVE->click();
        EXPECT_EQ(appIni(), c.file);
        EXPECT_EQ(core::AlwaysOnTop, c.tick ? 1 : 0);
        EXPECT_FALSE(core::frm_Fensterpos::isLoaded());
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(main->geometry(), before) << "the stored place takes effect at the next start";
        EXPECT_EQ(bool(main->windowFlags() & Qt::WindowStaysOnTopHint), c.tick);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(PositionDialog, OkRefusesWhatIsNoPositionAndSaysWhy) {
    struct Case {
        const char* name;
        QString top, left;
        QString message;  // English lines 12/13 and the field
        bool topField;
    } const cases[] = {
        {"top is no number", "abc", "450",
         "Please enter the position as a number of twips.\r\n\r\nTop: abc", true},
        {"empty left", "300", "",
         "Please enter the position as a number of twips.\r\n\r\nLeft: ", false},
        {"left beyond 32767", "300", "40000",
         "The position must lie between -32768 and 32767 twips.\r\n\r\nLeft: 40000", false},
        {"rounds to beyond 32767", "32767.5", "0",
         "The position must lie between -32768 and 32767 twips.\r\n\r\nTop: 32767.5", true},
        {"below -32768", "-32769", "0",
         "The position must lie between -32768 and 32767 twips.\r\n\r\nTop: -32769", true},
    };
    loadLanguage("English");
    const QByteArray before = "stored before\r\n";
    writeBytes(core::appIniPath(), before);
    core::frm_Fensterpos* d = core::frm_Fensterpos::instance();
    d->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MessageBoxes::clearRecords();
        d->txt_POS_TOP->setText(c.top);
        d->txt_POS_LEFT->setText(c.left);
        EXPECT_FALSE(d->cmd_POS_SAVE_Click());
        const auto boxes = platform::MessageBoxes::records();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_TRUE(core::frm_Fensterpos::isLoaded()) << "the dialog stays open";
        EXPECT_EQ(core::FensterTop, 300);
        EXPECT_EQ(core::FensterLeft, 450);
        EXPECT_EQ(appIni(), before);
        QLineEdit* field = c.topField ? d->txt_POS_TOP : d->txt_POS_LEFT;
        EXPECT_EQ(field->selectedText(), field->text());
    }
}

TEST_F(PositionDialog, NumbersAreReadInTheLocalesFormat) {
    testsupport::ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    core::frm_Fensterpos* d = core::frm_Fensterpos::instance();
    d->txt_POS_TOP->setText("1500,4");
    d->txt_POS_LEFT->setText("2.250");  // a group separator
    ASSERT_TRUE(d->cmd_POS_SAVE_Click());
    EXPECT_EQ(core::FensterTop, 1500);
    EXPECT_EQ(core::FensterLeft, 2250);
}

TEST_F(PositionDialog, BuiltInMessageWithoutLanguageFile) {
    core::frm_Fensterpos* d = core::frm_Fensterpos::instance();
    d->txt_POS_LEFT->setText("x");
    EXPECT_FALSE(d->cmd_POS_SAVE_Click());
    EXPECT_EQ(boxTexts(), QStringList({"Bitte geben Sie die Position als Zahl in Twips ein."
                                       "\r\n\r\nLinks: x"}));
}

TEST_F(PositionDialog, ReadCurrentPositionAndAPlaceBeyondTheLargestPosition) {
    loadLanguage("English");
    main->move(150, 90);
    core::frm_Fensterpos* d = core::frm_Fensterpos::instance();
    d->cmd_POS_LESEN->click();
    EXPECT_EQ(d->txt_POS_TOP->text(), QString::number(platform::pixelsToTwips(main->pos().y())));
    EXPECT_EQ(d->txt_POS_LEFT->text(), QString::number(platform::pixelsToTwips(main->pos().x())));
    EXPECT_EQ(d->txt_POS_TOP_ALT->text(), "300") << "the stored column does not change";

    // A main window on a second screen far to the right.
    main->move(2200, 90);
    d->cmd_POS_LESEN->click();
    EXPECT_EQ(d->txt_POS_LEFT->text(), "33000");
    EXPECT_FALSE(d->cmd_POS_SAVE_Click());
    EXPECT_EQ(boxTexts(), QStringList({"The position must lie between -32768 and 32767 twips."
                                       "\r\n\r\nLeft: 33000"}));
    EXPECT_EQ(core::FensterLeft, 450);
}

TEST_F(PositionDialog, CancelMovesTheMainWindowWithoutStoring) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        std::function<void(core::frm_Fensterpos*)> act;
        QPoint expected;
    } const cases[] = {
        {"at once: back to the stored place",
         [](core::frm_Fensterpos* d) { d->cmd_CANCEL->click(); },
         {platform::twipsToPixels(450), platform::twipsToPixels(300)}},
        {"after reading the position: stays",
         [](core::frm_Fensterpos* d) {
             d->cmd_POS_LESEN->click();
             d->cmd_CANCEL->click();
         },
         {77, 66}},
        {"typed values, by the close box",
         [](core::frm_Fensterpos* d) {
             d->txt_POS_TOP->setText("1500");
             d->txt_POS_LEFT->setText("3000");
             d->close();
         },
         {200, 100}},
        {"an edge that holds no number stays",
         [](core::frm_Fensterpos* d) {
             d->txt_POS_TOP->setText("1500");
             d->txt_POS_LEFT->setText("far right");
             d->cmd_CANCEL->click();
         },
         {77, 100}},
        {"a number too large for the screen moves nothing",
         [](core::frm_Fensterpos* d) {
             d->txt_POS_TOP->setText("1E+30");
             d->cmd_CANCEL->click();
         },
         {platform::twipsToPixels(450), 66}},
        {"a typed place above and left of every screen: the top left of the screen",
         [](core::frm_Fensterpos* d) {
             d->txt_POS_TOP->setText("-30000");
             d->txt_POS_LEFT->setText("-30000");
             d->cmd_CANCEL->click();
         },
         screen.topLeft()},
        {"a typed place right of every screen: the top left of the screen",
         [](core::frm_Fensterpos* d) {
             d->txt_POS_LEFT->setText("99999999");
             d->cmd_CANCEL->click();
         },
         screen.topLeft()},
        {"a typed place partly off an edge stays",
         [](core::frm_Fensterpos* d) {
             d->txt_POS_TOP->setText("-300");
             d->txt_POS_LEFT->setText("-300");
             d->cmd_CANCEL->click();
         },
         {-20, -20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main->move(77, 66);
        main->hide();
        core::frm_Fensterpos::showModeless();
        c.act(core::frm_Fensterpos::instance());
        EXPECT_EQ(main->pos(), c.expected);
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(core::frm_Fensterpos::isLoaded());
        EXPECT_EQ(core::FensterTop, 300);
        EXPECT_EQ(core::FensterLeft, 450);
        EXPECT_TRUE(appIni().isEmpty()) << "nothing written";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(platform::MessageBoxes::records().isEmpty());
}

TEST_F(PositionDialog, AppIniThatCannotBeWrittenKeepsEverything) {
    loadLanguage("English");
    writeBytes(data_ + "/plain file", "x");
    core::setDataFolder(data_ + "/plain file/data");
    core::AlwaysOnTop = 0;
    core::frm_Fensterpos* d = core::frm_Fensterpos::instance();
    d->txt_POS_TOP->setText("600");
    d->chAlwaysOnTop->setChecked(true);
    EXPECT_FALSE(d->cmd_POS_SAVE_Click());
    const auto boxes = platform::MessageBoxes::records();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("The window position could not be stored:\r\n\r\n" +
                                         core::appIniPath() + "\r\n"))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Critical);
    EXPECT_EQ(core::FensterTop, 300);
    EXPECT_EQ(core::AlwaysOnTop, 0);
    EXPECT_FALSE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(core::frm_Fensterpos::isLoaded());
}

// --- folder picker ---

class FolderPicker : public Dialogs {
  protected:
    void SetUp() override {
        Dialogs::SetUp();
        out_ = data_ + "/results/line 4";
        QDir().mkpath(out_);
        core::DIR = out_;
        core::DRIVE = core::DriveDisplayName(out_);
        core::RegistryBasis = core::kRegistryBaseMode1;
    }
    QString out_;
};

TEST_F(FolderPicker, OpensAtTheOutputFolderAndOkCopiesTheChoice) {
    loadLanguage("English");
    main->hide();
    core::frm_SelectFolder::showModeless();
    core::frm_SelectFolder* p = core::frm_SelectFolder::instance();
    EXPECT_EQ(p->windowTitle(), "Select output folder");
    EXPECT_EQ(p->cmdOK->toolTip(), core::LanguageStrings.frm_SelectOutputFolder.at(4));
    EXPECT_EQ(p->cmdCancel->text(), core::LanguageStrings.frm_SelectOutputFolder.at(5));
    EXPECT_EQ(p->cmdCancel->toolTip(), core::LanguageStrings.frm_SelectOutputFolder.at(6));
    EXPECT_EQ(p->Drive1->currentText(), core::DRIVE);
    EXPECT_EQ(p->Dir1Path(), out_);

    ASSERT_TRUE(p->setDir1Path(data_ + "/results"));
    p->cmdOK->click();
    EXPECT_EQ(core::DIR, data_ + "/results");
    EXPECT_EQ(core::DRIVE, core::DriveDisplayName(out_));
    EXPECT_EQ(core::RegistryPfad, core::kRegistryBaseMode1 + "FileSettings\\");
    EXPECT_FALSE(core::frm_SelectFolder::isLoaded());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(QFile::exists(data_ + "/mensarix.ini")) << "nothing is written to the store";
}

TEST_F(FolderPicker, CancelAndCloseBoxChangeNothing) {
    for (const bool closeBox : {false, true}) {
        core::frm_SelectFolder* p = core::frm_SelectFolder::instance();
        EXPECT_EQ(p->windowTitle(), "Ausgabeverzeichnis wählen");
        p->setDir1Path(data_);
        main->hide();
        if (closeBox)
            p->close();
        else
            p->cmdCancel->click();
        EXPECT_EQ(core::DIR, out_);
        EXPECT_TRUE(core::RegistryPfad.isEmpty());
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(core::frm_SelectFolder::isLoaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FolderPicker, MissingFolderOrUnknownDriveFallBack) {
    core::DIR = data_ + "/gone";
    core::DRIVE = "no such drive";
    core::frm_SelectFolder* p = core::frm_SelectFolder::instance();
    EXPECT_EQ(p->Drive1->currentText(), core::DriveDisplayName(data_))
        << "the drive that holds the folder";
    EXPECT_EQ(p->Dir1Path(), p->Drive1Path()) << "the drive's top folder";
    EXPECT_FALSE(p->setDir1Path(data_ + "/gone"));
}

TEST_F(FolderPicker, ChangingTheDrivePointsTheFolderListAtIt) {
    core::frm_SelectFolder* p = core::frm_SelectFolder::instance();
    if (p->Drive1->count() < 2) GTEST_SKIP() << "this machine shows a single drive";
    const int other = p->Drive1->currentIndex() == 0 ? 1 : 0;
    p->Drive1->setCurrentIndex(other);
    EXPECT_EQ(p->Dir1Path(), p->Drive1->itemData(other).toString());
    p->cmdOK_Click();
    EXPECT_EQ(core::DRIVE, p->Drive1->itemText(other));
    EXPECT_EQ(core::DIR, p->Drive1->itemData(other).toString());
}

}  // namespace
