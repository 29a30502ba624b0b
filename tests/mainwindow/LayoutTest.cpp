// Every window in every language at its default size: no caption, label, button, grid
// heading or menu text is cut, no control covers another, and the main window shows all rows
// of its value grid and at least three header-data names, without a wide empty band beside
// the grids' columns.
//
// Rendered offscreen in one fixed font (Liberation Sans, which the setup script installs and
// fontconfig also gives for Arial), so that the result does not depend on the machine. Besides
// the nine shipped languages, "Pseudo" lengthens every English text by two fifths with
// accented letters, so that a longer translation to come still fits. With MENSARIX_SCREENSHOT_DIR
// set, the main window of each language is saved there after reading the example part program,
// and every other window in each state that is checked.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QToolBar>
#include <cmath>
#include <functional>

#include "MainWindowTestSupport.h"
#include "core/frm_SelectFolder.h"
#include "platform/FlexGrid.h"
#include "platform/IniFile.h"
#include "platform/Twips.h"
#include "scraplimits/ScrapLimitList.h"
#include "scraplimits/frm_AnzeigeSchrottgrenzenDateiImport.h"
#include "scraplimits/frm_AnzeigeSchrottgrenzenUeberschritten.h"

namespace {

using mwtest::MainWindowRun;

// The largest screen the windows must fit on.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// Empty grid width beside the last column that still counts as narrow.
constexpr int kNarrowBand = 32;

const QString kPseudo = QStringLiteral("Pseudo");

// One text a control cannot show whole.
struct Cut {
    QString control;
    QString text;
    int need;
    int have;
};

std::string describe(const QList<Cut>& cuts) {
    std::string out;
    for (const Cut& c : cuts) {
        out += "  " + c.control.toStdString();
        if (!c.text.isEmpty()) out += " \"" + c.text.toStdString() + "\"";
        out += " needs " + std::to_string(c.need) + ", has " + std::to_string(c.have) + "\n";
    }
    return out;
}

QString nameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    if (w->parentWidget() && !w->isWindow()) name = nameOf(w->parentWidget()) + "/" + name;
    return name;
}

int textWidth(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.size(Qt::TextShowMnemonic, line).width());
    return widest;
}

// The width a push button needs for its text and picture: the style's margins around
// them, without the smallest width the style gives every button.
int buttonNeed(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.features =
        button->autoDefault() ? QStyleOptionButton::AutoDefaultButton : QStyleOptionButton::None;
    const QFontMetrics fm(button->font());
    int content = textWidth(fm, button->text());
    if (!button->icon().isNull()) content += button->iconSize().width() + 4;
    return button->style()
        ->sizeFromContents(QStyle::CT_PushButton, &option, QSize(content, fm.height()), button)
        .width();
}

void checkLabel(const QLabel* label, QList<Cut>& cuts) {
    const QString text = label->text();
    if (text.isEmpty()) return;
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const QFontMetrics fm(label->font());
    if (label->wordWrap()) {
        const int need =
            fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text).height();
        if (need > room.height()) cuts << Cut{nameOf(label), text, need, room.height()};
        return;
    }
    const int need = textWidth(fm, text) + qMax(0, label->indent());
    if (need > room.width()) cuts << Cut{nameOf(label), text, need, room.width()};
}

void checkGroupBox(const QGroupBox* box, QList<Cut>& cuts) {
    if (box->title().isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    option.textAlignment = box->alignment();
    option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    const QRect title =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    if (!box->rect().contains(title))
        cuts << Cut{nameOf(box), box->title(), title.right() + 1, box->width()};
}

// Headings and row names of a grid, each within its column.
void checkGrid(const platform::FlexGrid* grid, QList<Cut>& cuts) {
    for (int c = 0; c < grid->Cols(); ++c) {
        if (grid->isColumnHidden(c) || grid->columnWidth(c) == 0) continue;
        const int rows = c < grid->FixedCols() ? grid->Rows() : grid->FixedRows();
        for (int r = 0; r < rows; ++r) {
            const int need = grid->cellTextWidth(r, c);
            if (need > grid->columnWidth(c))
                cuts << Cut{nameOf(grid) + QStringLiteral("(%1,%2)").arg(r).arg(c),
                            grid->TextMatrix(r, c), need, grid->columnWidth(c)};
        }
    }
}

// Controls that lie over a control beside them (same parent), which then hides part of its
// text or its box. Touching edges do not count.
void checkOverlaps(QWidget* window, const QList<QWidget*>& widgets, QList<Cut>& cuts) {
    const auto shown = [window](const QWidget* w) {
        return w->isVisibleTo(window) && !w->isWindow() && !qobject_cast<const QMenu*>(w);
    };
    for (QWidget* w : widgets) {
        if (w == window || w->window() != window || !shown(w)) continue;
        const QObjectList siblings = w->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            const auto* other = qobject_cast<const QWidget*>(siblings.at(i));
            if (!other || !shown(other)) continue;
            const QRect both = w->geometry() & other->geometry();
            if (both.width() > 1 && both.height() > 1)
                cuts << Cut{nameOf(w) + " (covered by " + nameOf(other) + ")", QString(),
                            both.width(), 0};
        }
    }
}

// Every text of a window that its controls cannot show whole: captions of labels, buttons,
// check boxes, option buttons and frames, the items of lists that drop down, grid headings
// and row names, menu titles and toolbar buttons; and every control that another covers.
QList<Cut> cutTexts(QWidget* window) {
    QList<Cut> cuts;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (w != window && (!w->isVisibleTo(window) || w->window() != window)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            checkLabel(label, cuts);
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            if (!check->text().isEmpty() && check->sizeHint().width() > check->width())
                cuts << Cut{nameOf(w), check->text(), check->sizeHint().width(), check->width()};
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (!radio->text().isEmpty() && radio->sizeHint().width() > radio->width())
                cuts << Cut{nameOf(w), radio->text(), radio->sizeHint().width(), radio->width()};
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            if (!button->text().isEmpty() && buttonNeed(button) > button->width())
                cuts << Cut{nameOf(w), button->text(), buttonNeed(button), button->width()};
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            checkGroupBox(box, cuts);
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            // Its items: the widest as wide as the box shows it.
            QComboBox probe;
            probe.setFont(list->font());
            for (int i = 0; i < list->count(); ++i) probe.addItem(list->itemText(i));
            probe.setSizeAdjustPolicy(QComboBox::AdjustToContents);
            if (probe.sizeHint().width() > list->width())
                cuts << Cut{nameOf(w), list->currentText(), probe.sizeHint().width(),
                            list->width()};
        } else if (auto* grid = qobject_cast<platform::FlexGrid*>(w)) {
            checkGrid(grid, cuts);
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) {
                if (!a->isVisible() || a->isSeparator()) continue;
                const QRect at = bar->actionGeometry(a);
                if (at.isEmpty() || !bar->rect().contains(at))
                    cuts << Cut{nameOf(w), a->text(), at.right() + 1, bar->width()};
            }
        } else if (auto* tools = qobject_cast<QToolBar*>(w)) {
            for (QAction* a : tools->actions()) {
                if (!a->isVisible()) continue;
                const QWidget* shown = tools->widgetForAction(a);
                if (!shown || !shown->isVisible() || !tools->rect().contains(shown->geometry()))
                    cuts << Cut{nameOf(w), a->toolTip(), 0, tools->width()};
            }
        }
        // Whatever the kind, a control with a text lies inside its parent.
        const bool hasText =
            (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) ||
            (qobject_cast<QAbstractButton*>(w) &&
             !static_cast<QAbstractButton*>(w)->text().isEmpty()) ||
            qobject_cast<QGroupBox*>(w);
        if (w != window && hasText && !w->parentWidget()->rect().contains(w->geometry()))
            cuts << Cut{nameOf(w) + " (outside its parent)", QString(), w->geometry().right() + 1,
                        w->parentWidget()->width()};
    }
    checkOverlaps(window, widgets, cuts);
    if (window->width() > kScreenWidth || window->height() > kScreenHeight)
        cuts << Cut{nameOf(window) + " (larger than the screen)", QString(),
                    qMax(window->width(), window->height()), qMax(kScreenWidth, kScreenHeight)};
    return cuts;
}

// Empty width beside a grid's last shown column.
int emptyBand(const platform::FlexGrid* grid) {
    int columns = 0;
    for (int c = 0; c < grid->Cols(); ++c) columns += grid->columnWidth(c);
    return grid->viewport()->width() - columns;
}

// A text two fifths longer, with letters of the language files' code pages that reach
// higher and lower than ASCII ones; words stay words, so that wrapping still works.
QString lengthened(const QString& text) {
    if (text.isEmpty() || text == QLatin1String("-")) return text;
    static const QString plain = QStringLiteral("aeiouAEIOUcnys");
    static const QString accented = QStringLiteral("àéîõüÀÉÎÕÜçñýš");
    QString out;
    for (QChar c : text) {
        const qsizetype at = plain.indexOf(c);
        out += at < 0 ? c : accented.at(at);
    }
    const int extra = static_cast<int>(std::ceil(text.size() * 0.4));
    static const QString filler = QStringLiteral("ÂÊÎÔÛŽŒÆ");
    QString word;
    for (int i = 0; i < extra; ++i) word += filler.at(i % filler.size());
    return out + QLatin1Char(' ') + word.left(qMax(1, extra - 1));
}

class Layout : public MainWindowRun, public ::testing::WithParamInterface<QString> {
  protected:
    void SetUp() override {
        MainWindowRun::SetUp();
        QDir().mkpath(dataFolder());
        testsupport::writeBytes(dataFolder() + "/HeaderData.cfg",
                                "PARTNO\r\nOPERATOR\r\nORDER\r\nMACHINE\r\nSHIFT\r\n");
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window && w->isVisible() && !qobject_cast<QMenu*>(w)) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowRun::TearDown();
    }

    // Loads the main window on the example part program in the test's language.
    void loadInLanguage() {
        startHost(QStringLiteral(MENSARIX_EXAMPLES_DIR "/bracket.json"));
        load();
        if (GetParam() == kPseudo) {
            window->SetLanguage(QStringLiteral("English"));
            for (int s = 0; s < core::LanguageTables::kSectionCount; ++s) {
                QStringList& section = core::LanguageStrings.section(s);
                for (qsizetype line = 2; line < section.size(); ++line)
                    section[line] = lengthened(section[line]);
            }
            window->SetLanguageTexts();
        } else {
            window->SetLanguage(GetParam());
        }
        ASSERT_TRUE(core::blnLanguageLoaded);
        ASSERT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    }

    static void saveScreenshot(QWidget* w, const QString& name) {
        const QString folder = qEnvironmentVariable("MENSARIX_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

TEST_P(Layout, MainWindowShowsItsRowsAndWholeTextsAtItsDefaultSize) {
    // With the K-field import commands: one more menu and toolbar button.
    giveDefaultSettings();
    platform::IniFile(dataFolder() + "/mensarix.ini")
        .write("ProgSettings", "OPTIONSTAVRAIMPORT", QStringLiteral("True"));
    loadInLanguage();
    ASSERT_TRUE(window->Toolbar1->Buttons(10)->isVisible());
    window->show();
    window->Toolbar1_ButtonClick(2);
    ASSERT_GT(window->lst_MM_ID->count(), 3);
    window->lst_MM_ID->setCurrentRow(2);
    settle(50);
    const QSize defaultSize(platform::twipsToPixels(15000), platform::twipsToPixels(12000));
    EXPECT_EQ(window->size(), defaultSize);
    const QList<Cut> cuts = cutTexts(window);
    EXPECT_TRUE(cuts.isEmpty()) << describe(cuts);

    // Every row of the value grid, no scrolling.
    platform::FlexGrid* values = window->FlexGridMerkmalswerte;
    ASSERT_EQ(values->Rows(), 24);
    EXPECT_GE(values->viewport()->height(), values->heightOfRows() - 2 * values->frameWidth());
    EXPECT_EQ(values->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(values->horizontalScrollBar()->isVisible());
    // The heading and at least three names of the header data.
    platform::FlexGrid* header = window->FlexGridKopfdaten;
    ASSERT_GE(header->Rows(), 4);
    EXPECT_GE(header->viewport()->height(), header->heightOfRows(4) - 2 * header->frameWidth());
    for (const platform::FlexGrid* grid : {values, header})
        EXPECT_LE(emptyBand(grid), kNarrowBand) << grid->objectName().toStdString();

    saveScreenshot(window, QStringLiteral("main-") + GetParam());

    // The connection messages, in red and centred, are not cut either.
    for (int line : {41, 43}) {
        window->setFileNameLabelLook(Qt::red, true);
        window->setProgramLabel(acquisition::ProgramLabel::FileName,
                                " ----- " + boxText(line) + " ----- ");
        // The label's new size is laid out by posted events: on a busy machine one short wait
        // may not see them run, so wait a while for the cuts to go.
        settle(10);
        QList<Cut> messageCuts = cutTexts(window);
        for (int wait = 0; wait < 100 && !messageCuts.isEmpty(); ++wait) {
            settle(10);
            messageCuts = cutTexts(window);
        }
        EXPECT_TRUE(messageCuts.isEmpty()) << line << "\n" << describe(messageCuts);
        EXPECT_EQ(window->size(), defaultSize) << line;
    }

    // The captions of imported values.
    acquisition::blnImportModus = true;
    window->SetLanguageTexts();
    settle(10);
    const QList<Cut> importCuts = cutTexts(window);
    EXPECT_TRUE(importCuts.isEmpty()) << describe(importCuts);
    EXPECT_EQ(window->size(), defaultSize);
}

TEST_P(Layout, EveryWindowShowsItsTextsWhole) {
    loadInLanguage();
    window->show();
    window->Toolbar1_ButtonClick(2);
    settle(20);
    // Checks a window in one state; its screenshot is named by the language, the window and
    // the state's word.
    const auto verify = [](QWidget* w, const char* state, const char* word) {
        saveScreenshot(w, GetParam() + QLatin1Char('-') + w->objectName() + QLatin1String(word));
        const QList<Cut> cuts = cutTexts(w);
        EXPECT_TRUE(cuts.isEmpty()) << w->objectName().toStdString() << " " << state << "\n"
                                    << describe(cuts);
        for (const auto* grid : w->findChildren<platform::FlexGrid*>()) {
            if (grid->isVisibleTo(w) && grid->Rows() > 1) {
                EXPECT_LE(emptyBand(grid), kNarrowBand)
                    << grid->objectName().toStdString() << " " << state;
            }
        }
    };
    // Opens a window and checks it as it opens, again with the controls shown that a ticked
    // filter or axis option shows, and in the state `other` leads it to.
    const auto check = [&](const char* what, const std::function<void()>& open,
                           const std::function<void(QWidget*)>& other = {}) {
        SCOPED_TRACE(what);
        const QWidgetList before = QApplication::topLevelWidgets();
        open();
        settle(20);
        int opened = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || qobject_cast<QMenu*>(w)) continue;
            // The live sheet's own spreadsheet view is the Excel stand-in, not a window of
            // ours.
            if (w->objectName().isEmpty()) continue;
            ++opened;
            verify(w, "as opened", "");
            for (QCheckBox* box : w->findChildren<QCheckBox*>())
                if (box->objectName().startsWith(QLatin1String("chkUseFilter")) ||
                    box->objectName() == QLatin1String("ChkNeueEinstellung"))
                    box->setChecked(true);
            settle(10);
            verify(w, "with the options ticked", "-ticked");
            if (other) {
                other(w);
                settle(10);
                verify(w, "in its other state", "-other");
            }
            w->close();
        }
        EXPECT_GE(opened, 1) << "no window opened";
        settle(20);
    };
    check("about", [&] { window->Menue_Info->trigger(); });
    check("window position", [&] { window->Menue_Window_Pos->trigger(); });
    check("folder picker", [&] { core::frm_SelectFolder::showModeless(); });
    check("output-file settings", [&] { window->menuAusgabedatei->trigger(); });
    check("ASCII settings", [&] { window->menuASCII->trigger(); });
    check("header-data names", [&] { window->menuKopfdaten->trigger(); });
    check(
        "report design", [&] { window->menuFormular->trigger(); },
        [](QWidget* w) {
            // The characteristics in columns: the other captions of the orientation.
            platform::MessageBoxes::setScript({QStringLiteral("Yes")});
            auto* columns = w->findChild<QRadioButton*>(QStringLiteral("OptRow1"));
            columns->setChecked(true);
            EXPECT_TRUE(columns->isChecked());
        });
    check("batch file", [&] { window->Menue_BatchFile->trigger(); });
    check("save part program", [&] { window->Toolbar1_ButtonClick(7); });
    check("live sheet", [&] { window->Toolbar1_ButtonClick(3); });
    check("scrap-limit editor", [&] { window->Menue_SchrottgrenzenEinrichten->trigger(); });
    // The text import with a file read: its grid and its role options show.
    const QString limits = tmp_->filePath(QStringLiteral("limits.txt"));
    testsupport::writeBytes(limits, "LOC1.X,35.1,34.9\r\nLOC1.Y,20.1,19.9\r\n");
    check("scrap-limit text import", [&] {
        scraplimits::frm_AnzeigeSchrottgrenzenDateiImport::showModeless();
        ASSERT_TRUE(
            scraplimits::frm_AnzeigeSchrottgrenzenDateiImport::instance()->readFile(limits));
    });
    scraplimits::SchrottgrenzenListe = {{"LOC1", "X", 35, 0.05, -0.05, 35.0, 35.1, 34.9},
                                        {"LOC1", "Y", 20, 0.05, -0.05, 20.0, 20.1, 19.9}};
    scraplimits::Ueberschreitungen = {{1, 3, 1.0}, {2, 4, -1.0}};
    check("exceeded scrap limits",
          [&] { scraplimits::frm_AnzeigeSchrottgrenzenUeberschritten::openNew(); });
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, Layout,
                         ::testing::Values(QStringLiteral("English"), QStringLiteral("French"),
                                           QStringLiteral("German"), QStringLiteral("Italian"),
                                           QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                                           QStringLiteral("Hungary"), QStringLiteral("Polish"),
                                           QStringLiteral("Czech"), kPseudo),
                         [](const auto& info) { return info.param.toStdString(); });

}  // namespace

// An offscreen screen of the size the windows must fit on, at 96 dots per inch, and one
// fixed font for every window.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write(QStringLiteral(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1,
        "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(kScreenWidth)
                   .arg(kScreenHeight)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 9));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
