#include "mainwindow/frm_Hauptfenster.h"

#include "excelreport/ExcelConnection.h"
#include "excelreport/ReportWriter.h"
#include "resultfiles/frm_Ausgabedatei_Setup.h"
#include "resultfiles/frm_Kopfdaten.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "acquisition/HostConnection.h"
#include "core/ApplicationStyle.h"
#include "core/FontWarmUp.h"
#include "core/Language.h"
#include "platform/Twips.h"
#include "scraplimits/ScrapLimitCheck.h"

namespace {

QPointer<frm_Hauptfenster> theInstance;

// A small picture: a coloured tile with a symbol, for buttons that show pictures.
QIcon tile(const QColor& fill, const QString& symbol, const QColor& ink = Qt::black) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 5, 5);
    // The window's face and size, in bold: each further size would be one more font to load
    // while the window starts.
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    if (symbol.size() > 1) {
        p.setFont(font);
        p.setPen(ink);
        // The window's size in points is wider than the tile on most screens ("XLS" takes 31
        // pixels at 96 dpi): the letters are scaled down to fit inside its border.
        const qreal room = 23;
        const qreal width = p.fontMetrics().horizontalAdvance(symbol);
        if (width > room) {
            p.translate(16, 16);
            p.scale(room / width, room / width);
            p.translate(-16, -16);
        }
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, symbol);
    } else {
        // A single sign is drawn in strokes, larger than the letters and without a font of
        // its own.
        p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        switch (symbol.at(0).unicode()) {
            case '*':
                p.drawLine(QLineF(16, 9, 16, 23));
                p.drawLine(QLineF(10, 12.5, 22, 19.5));
                p.drawLine(QLineF(10, 19.5, 22, 12.5));
                break;
            case '+':
                p.drawLine(QLineF(16, 9, 16, 23));
                p.drawLine(QLineF(9, 16, 23, 16));
                break;
            case '!':
                p.drawLine(QLineF(16, 8, 16, 18));
                p.drawPoint(QPointF(16, 23.5));
                break;
            case '~': {
                QPainterPath wave(QPointF(9, 17.5));
                wave.cubicTo(QPointF(12, 11), QPointF(20, 21), QPointF(23, 14.5));
                p.drawPath(wave);
                break;
            }
            case '-':
                p.drawLine(QLineF(10, 16, 22, 16));
                break;
            default:
                p.drawPolyline(QPolygonF{{10, 23}, {10, 9}, {16, 17}, {22, 9}, {22, 23}});
                break;
        }
    }
    return QIcon(pixmap);
}

// The pictures of the commands that have no letters: drawn, since the style's stock icons
// are decoded from image files and cost a noticeable part of the start.
enum class Symbol { Play, Reload, Stop, Save, Open };

QIcon symbol(Symbol which) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    switch (which) {
        case Symbol::Play:
            p.setBrush(QColor(40, 160, 60));
            p.drawPolygon(QPolygonF{{9, 5}, {27, 16}, {9, 27}});
            break;
        case Symbol::Stop:
            p.setBrush(QColor(200, 40, 40));
            p.drawRoundedRect(QRectF(7.5, 7.5, 17, 17), 2, 2);
            break;
        case Symbol::Reload: {
            p.setPen(QPen(QColor(30, 90, 170), 3, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(6, 6, 20, 20), 90 * 16, 270 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 90, 170));
            p.drawPolygon(QPolygonF{{16, 1}, {23, 6}, {16, 11}});
            break;
        }
        case Symbol::Save:
            p.setBrush(QColor(70, 110, 180));
            p.drawRoundedRect(QRectF(4.5, 4.5, 23, 23), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(9.5, 4.5, 13, 9));
            p.setBrush(QColor(220, 220, 220));
            p.drawRect(QRectF(8.5, 18.5, 15, 9));
            break;
        case Symbol::Open:
            p.setBrush(QColor(230, 190, 90));
            p.drawPolygon(QPolygonF{
                {3.5, 8.5}, {12.5, 8.5}, {15.5, 11.5}, {28.5, 11.5}, {28.5, 26.5}, {3.5, 26.5}});
            p.setBrush(QColor(245, 215, 120));
            p.drawPolygon(QPolygonF{{3.5, 26.5}, {8.5, 15.5}, {31.5, 15.5}, {28.5, 26.5}});
            break;
    }
    return QIcon(pixmap);
}

// The picture of a button without a command: a thin vertical rule.
QIcon rule() {
    QPixmap pixmap(8, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::gray, 1));
    p.drawLine(4, 4, 4, 28);
    return QIcon(pixmap);
}

QGroupBox* frame(const QString& name, const QString& caption, QWidget* parent) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLabel* label(const QString& name, const QString& caption, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    // Program, file and drawing names from the host are shown as they stand, never as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QTimer* timer(const QString& name, int intervalMs, QObject* parent) {
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    t->setInterval(intervalMs);
    return t;
}

QAction* item(QMenu* menu, const QString& name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

QAction* separator(QMenu* menu, const QString& name) {
    QAction* a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}

// Lamps are dark until an evaluation lights one.
const QColor kLampOffGreen(0, 64, 0);
const QColor kLampOffYellow(64, 64, 0);
const QColor kLampOffRed(64, 0, 0);

}  // namespace

// The pictures drawn without a font: made while the font configuration is still being read.
struct frm_Hauptfenster::Pictures {
    QIcon play = symbol(Symbol::Play);
    QIcon reload = symbol(Symbol::Reload);
    QIcon stop = symbol(Symbol::Stop);
    QIcon save = symbol(Symbol::Save);
    QIcon open = symbol(Symbol::Open);
    QIcon rules[3] = {rule(), rule(), rule()};
    // The marking buttons' signs, in the order of the buttons.
    QIcon marks[6] = {tile(QColor(230, 230, 230), QStringLiteral("*")),
                      tile(QColor(0, 200, 0), QStringLiteral("+")),
                      tile(QColor(230, 0, 0), QStringLiteral("!")),
                      tile(QColor(240, 220, 0), QStringLiteral("~")),
                      tile(QColor(255, 255, 255), QStringLiteral("-")),
                      tile(QColor(160, 190, 255), QStringLiteral("M"))};
};

frm_Hauptfenster::frm_Hauptfenster(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frm_Hauptfenster"));
    setFont(QFont(QStringLiteral("Arial")));
    setWindowTitle(QApplication::applicationName());

    buildMenus();
    const Pictures pictures;
    // The toolbar's lettered pictures are the first texts measured. Meanwhile, on threads of
    // their own, the processes are listed for the start-up's check for a running Excel and
    // the bus is connected to for its question whether the host runs; this thread reads the
    // group boxes' frame picture.
    core::FontWarmUp::await([] {
        excelreport::ListProcessesAhead();
        acquisition::ConnectToHostAhead();
        core::ApplicationStyle::readPicturesAhead();
    });
    buildToolbar(pictures);
    buildCentralArea(pictures);

    StatusBar1 = new platform::StatusBarPanels(1, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    CommonDialog1.parent = this;

    TimerTvxConnect = timer(QStringLiteral("TimerTvxConnect"), 100, this);
    TimerPPIsOpen = timer(QStringLiteral("TimerPPIsOpen"), 100, this);
    Timer_Schrottgraenze = timer(QStringLiteral("Timer_Schrottgraenze"), 100, this);
    TimerQZVCommentDetected = timer(QStringLiteral("TimerQZVCommentDetected"), 10, this);
}

frm_Hauptfenster::~frm_Hauptfenster() {
    // A loaded window is the acquisition's view and ticks the language menu; a window that
    // goes must not be reached through either any more.
    if (!loaded_) return;
    if (&acquisition::mainView() == static_cast<acquisition::MainView*>(this))
        acquisition::setMainView(nullptr);
    core::setLanguageMenuTicker({});
    // The writers' view and hooks reach this window and its dispatch.
    if (&resultfiles::outputView() == static_cast<resultfiles::OutputView*>(this)) {
        resultfiles::setOutputView(nullptr);
        resultfiles::setOutputHooks({});
        excelreport::setReportHooks({});
        resultfiles::frm_Kopfdaten::setHeaderGridHook({});
        resultfiles::frm_Ausgabedatei_Setup::setMainWindowHooks({});
        scraplimits::setMainWindowHooks({});
    }
}

frm_Hauptfenster* frm_Hauptfenster::instance() {
    if (!theInstance) theInstance = new frm_Hauptfenster;
    return theInstance;
}

bool frm_Hauptfenster::exists() { return !theInstance.isNull(); }

void frm_Hauptfenster::buildMenus() {
    QMenuBar* bar = menuBar();

    Menue_Datei = bar->addMenu(QStringLiteral("&Datei"));
    Menue_Datei->setObjectName(QStringLiteral("Menue_Datei"));
    menuLanguage = Menue_Datei->addMenu(QStringLiteral("Sprache"));
    menuLanguage->setObjectName(QStringLiteral("menuLanguage"));
    menuGerman = item(menuLanguage, QStringLiteral("menuGerman"), QStringLiteral("Deutsch"));
    menuEnglish = item(menuLanguage, QStringLiteral("menuEnglish"), QStringLiteral("Englisch"));
    menuFrench = item(menuLanguage, QStringLiteral("menuFrench"), QStringLiteral("Französisch"));
    menuItalian = item(menuLanguage, QStringLiteral("menuItalian"), QStringLiteral("Italienisch"));
    menuSpanish = item(menuLanguage, QStringLiteral("menuSpanish"), QStringLiteral("Spanisch"));
    menuPortuguese =
        item(menuLanguage, QStringLiteral("menuPortuguese"), QStringLiteral("Portugiesisch"));
    menuCzech = item(menuLanguage, QStringLiteral("menuCzech"), QStringLiteral("Tschechisch"));
    menuPolnisch = item(menuLanguage, QStringLiteral("menuPolnisch"), QStringLiteral("Polnisch"));
    menuUngarisch = item(menuLanguage, QStringLiteral("menuUngarisch"), QStringLiteral("Hungary"));
    for (QAction* a : menuLanguage->actions()) a->setCheckable(true);
    menuTrennlinieA = separator(Menue_Datei, QStringLiteral("menuTrennlinieA"));
    Menue_Beenden = item(Menue_Datei, QStringLiteral("Menue_Beenden"), QStringLiteral("Beenden"));

    Menue_Einstellungen = bar->addMenu(QStringLiteral("&Einstellungen"));
    Menue_Einstellungen->setObjectName(QStringLiteral("Menue_Einstellungen"));
    menuAusgabedatei = item(Menue_Einstellungen, QStringLiteral("menuAusgabedatei"),
                            QStringLiteral("Ausgabedatei"));
    menuASCII =
        item(Menue_Einstellungen, QStringLiteral("menuASCII"), QStringLiteral("ASCII Setup"));
    menuTrennlinie1 = separator(Menue_Einstellungen, QStringLiteral("menuTrennlinie1"));
    menuKopfdaten = item(Menue_Einstellungen, QStringLiteral("menuKopfdaten"),
                         QStringLiteral("Kopfdaten Setup"));
    menuKopfdaten->setVisible(false);
    menuTrennlinie2 = separator(Menue_Einstellungen, QStringLiteral("menuTrennlinie2"));
    menuTrennlinie2->setVisible(false);
    menuFormular = item(Menue_Einstellungen, QStringLiteral("menuFormular"),
                        QStringLiteral("Formular Design"));
    menuTrennlinie3 = separator(Menue_Einstellungen, QStringLiteral("menuTrennlinie3"));
    Menue_Window_Pos = item(Menue_Einstellungen, QStringLiteral("Menue_Window_Pos"),
                            QStringLiteral("Fensterposition"));
    menuTrennlinie4 = separator(Menue_Einstellungen, QStringLiteral("menuTrennlinie4"));
    Menue_SchrottgrenzenEinrichten =
        item(Menue_Einstellungen, QStringLiteral("Menue_SchrottgrenzenEinrichten"),
             QStringLiteral("Schrottgrenze(n) einrichten"));

    Menue_Aktionen = bar->addMenu(QStringLiteral("&Extras"));
    Menue_Aktionen->setObjectName(QStringLiteral("Menue_Aktionen"));
    Menue_BatchFile =
        item(Menue_Aktionen, QStringLiteral("Menue_BatchFile"), QStringLiteral("Batchdatei"));
    Menue_Import = Menue_Aktionen->addMenu(QStringLiteral("Import"));
    Menue_Import->setObjectName(QStringLiteral("Menue_Import"));
    Menue_Import->menuAction()->setVisible(false);
    Menue_Stavra = item(Menue_Import, QStringLiteral("Menue_Stavra"), QStringLiteral("STAVRA"));

    Menue_Hilfe = bar->addMenu(QStringLiteral("&Hilfe"));
    Menue_Hilfe->setObjectName(QStringLiteral("Menue_Hilfe"));
    menuManual = item(Menue_Hilfe, QStringLiteral("menuManual"), QStringLiteral("Manual"));
    menuManual->setShortcut(QKeySequence(Qt::Key_F1));
    Trennlinie_1_Help = separator(Menue_Hilfe, QStringLiteral("Trennlinie_1_Help"));
    Menue_Info = item(Menue_Hilfe, QStringLiteral("Menue_Info"),
                      QStringLiteral("Info über TALVEX - Mensaro..."));

    // A menu's entry in its parent carries the menu's name too.
    for (QMenu* m : {Menue_Datei, menuLanguage, Menue_Einstellungen, Menue_Aktionen, Menue_Import,
                     Menue_Hilfe})
        m->menuAction()->setObjectName(m->objectName());
}

void frm_Hauptfenster::buildToolbar(const Pictures& drawn) {
    // Pictures: 1 event mode off, 2 read values, 3 event mode on, 4 live sheet,
    // 5 ASCII export, 6 Excel report, 7 save part program, 8 import.
    const QIcon pictures[] = {
        drawn.play,
        drawn.reload,
        drawn.stop,
        tile(QColor(198, 239, 206), QStringLiteral("XL"), QColor(0, 97, 0)),
        tile(QColor(221, 235, 247), QStringLiteral("TXT"), QColor(31, 78, 121)),
        tile(QColor(255, 242, 204), QStringLiteral("XLS"), QColor(127, 96, 0)),
        drawn.save,
        drawn.open,
    };
    for (const QIcon& icon : pictures) {
        ImageList1.add(icon);
        ImageList2.add(icon);
    }

    Toolbar1 = new platform::Toolbar(QStringLiteral("Toolbar1"), this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->addButton(ImageList1.ListImages(1), QStringLiteral("Werte Online empfangen"), true);
    Toolbar1->addButton(ImageList1.ListImages(2), QStringLiteral("Werte Offline lesen"));
    Toolbar1->addButton(ImageList1.ListImages(4), QStringLiteral("Excel Online"));
    Toolbar1->addButton(drawn.rules[0], QString());
    Toolbar1->addButton(ImageList1.ListImages(5), QStringLiteral("ASCII Export"));
    Toolbar1->addButton(ImageList1.ListImages(6), QStringLiteral("Excel Bericht ausfüllen"));
    Toolbar1->addButton(ImageList1.ListImages(7), QStringLiteral("Messroutine speichern"));
    Toolbar1->addButton(drawn.rules[1], QString());
    Toolbar1->addButton(drawn.rules[2], QString());
    Toolbar1->addButton(ImageList1.ListImages(8), QStringLiteral("Import Stavra"));
    // The K-field import button appears only with the import option (SetLanguageTexts).
    Toolbar1->Buttons(10)->setVisible(false);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
}

void frm_Hauptfenster::buildCentralArea(const Pictures& pictures) {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto* grid = new QGridLayout(central);

    // Part-program data.
    Frame3 = frame(QStringLiteral("Frame3"), QStringLiteral("Talvex Programmdaten"), central);
    auto* programLayout = new QGridLayout(Frame3);
    const QString captions[4] = {QStringLiteral("Talvex Dateiname"), QStringLiteral("Programmname"),
                                 QStringLiteral("Änderungsstand"),
                                 QStringLiteral("Zeichnungsnummer")};
    lblTvxFileName =
        label(QStringLiteral("lblTvxFileName"), QStringLiteral("keine Werte gelesen"), Frame3);
    lblProgName = label(QStringLiteral("lblProgName"), QString(), Frame3);
    lblIndex = label(QStringLiteral("lblIndex"), QString(), Frame3);
    lblZgNr = label(QStringLiteral("lblZgNr"), QString(), Frame3);
    QLabel* values[4] = {lblTvxFileName, lblProgName, lblIndex, lblZgNr};
    for (int i = 0; i < 4; ++i) {
        Label1[i] = label(QStringLiteral("Label1_%1").arg(i), captions[i], Frame3);
        Label1[i]->setProperty("Index", i);
        programLayout->addWidget(Label1[i], i, 0);
        values[i]->setFrameShape(QFrame::Panel);
        values[i]->setFrameShadow(QFrame::Sunken);
        values[i]->setMinimumWidth(220);
        programLayout->addWidget(values[i], i, 1);
    }
    // The connection message takes a second line where the column is too narrow for it.
    lblTvxFileName->setWordWrap(true);
    programLayout->setColumnStretch(1, 1);

    // Characteristic list with the marking buttons.
    Frame2 = frame(QStringLiteral("Frame2"), QStringLiteral("Merkmalsliste"), central);
    auto* listLayout = new QVBoxLayout(Frame2);
    lst_MM_ID = new QListWidget(Frame2);
    lst_MM_ID->setObjectName(QStringLiteral("lst_MM_ID"));
    lst_MM_ID->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listLayout->addWidget(lst_MM_ID, 1);
    auto* markRow = new QHBoxLayout;
    const struct {
        QPushButton** button;
        const char* name;
    } marks[] = {
        {&cmdMarkAll, "cmdMarkAll"},       {&cmdMarkOK, "cmdMarkOK"},
        {&cmdMarkAT, "cmdMarkAT"},         {&cmdMarkKritisch, "cmdMarkKritisch"},
        {&cmdMarkDelete, "cmdMarkDelete"}, {&cmdMarkMarked, "cmdMarkMarked"},
    };
    for (int i = 0; i < 6; ++i) {
        const auto& m = marks[i];
        auto* b = new QPushButton(Frame2);
        b->setObjectName(QLatin1String(m.name));
        b->setIcon(pictures.marks[i]);
        b->setIconSize(QSize(24, 24));
        *m.button = b;
        markRow->addWidget(b);
    }
    listLayout->addLayout(markRow);

    // Value grid: every row shown without scrolling, the names' column as wide as its
    // longest name, the values' column filling the rest.
    frameMerkmaswerte =
        frame(QStringLiteral("frameMerkmaswerte"), QStringLiteral("Merkmalswerte"), central);
    auto* valuesLayout = new QVBoxLayout(frameMerkmaswerte);
    FlexGridMerkmalswerte = new platform::FlexGrid(frameMerkmaswerte);
    FlexGridMerkmalswerte->setObjectName(QStringLiteral("FlexGridMerkmalswerte"));
    FlexGridMerkmalswerte->setFitFixedColumns(true);
    FlexGridMerkmalswerte->setStretchLastColumn(true);
    FlexGridMerkmalswerte->setCols(2);
    FlexGridMerkmalswerte->setRows(24);
    FlexGridMerkmalswerte->setFixedRows(1);
    FlexGridMerkmalswerte->setFixedCols(1);
    FlexGridMerkmalswerte->setColWidth(0, 1700);
    FlexGridMerkmalswerte->setColWidth(1, 4850);
    FlexGridMerkmalswerte->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FlexGridMerkmalswerte->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    FlexGridMerkmalswerte->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    valuesLayout->addWidget(FlexGridMerkmalswerte);

    // Header data: at least the heading and three names, the values' column filling the
    // rest.
    Frame4 = frame(QStringLiteral("Frame4"), QStringLiteral("Kopfdaten"), central);
    auto* headerLayout = new QVBoxLayout(Frame4);
    FlexGridKopfdaten = new platform::FlexGrid(Frame4);
    FlexGridKopfdaten->setObjectName(QStringLiteral("FlexGridKopfdaten"));
    FlexGridKopfdaten->setStretchLastColumn(true);
    FlexGridKopfdaten->setCols(2);
    FlexGridKopfdaten->setRows(2);
    FlexGridKopfdaten->setFixedRows(1);
    FlexGridKopfdaten->setFixedCols(0);
    FlexGridKopfdaten->setColWidth(0, 1900);
    FlexGridKopfdaten->setColWidth(1, 3128);
    FlexGridKopfdaten->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FlexGridKopfdaten->setMinimumHeight(FlexGridKopfdaten->heightOfRows(4));
    headerLayout->addWidget(FlexGridKopfdaten);

    // Comment lines.
    frameKommentar = frame(QStringLiteral("frameKommentar"), QStringLiteral("Kommentar"), central);
    auto* commentLayout = new QVBoxLayout(frameKommentar);
    vlstComment = new platform::VListBox(frameKommentar);
    vlstComment->setObjectName(QStringLiteral("vlstComment"));
    // A few lines at least; the list takes the height the characteristic list leaves.
    vlstComment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    vlstComment->setMinimumHeight(4 * vlstComment->fontMetrics().lineSpacing() +
                                  2 * vlstComment->frameWidth());
    commentLayout->addWidget(vlstComment);

    // Counts and lamps.
    Frame5 = frame(QStringLiteral("Frame5"), QStringLiteral("Teile Info"), central);
    auto* countLayout = new QGridLayout(Frame5);
    Shape3 = new platform::Shape(platform::Shape::Kind::Circle, Frame5);
    Shape2 = new platform::Shape(platform::Shape::Kind::Circle, Frame5);
    Shape1 = new platform::Shape(platform::Shape::Kind::Circle, Frame5);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape3->setObjectName(QStringLiteral("Shape3"));
    Shape1->setFillColor(kLampOffGreen);
    Shape2->setFillColor(kLampOffYellow);
    Shape3->setFillColor(kLampOffRed);
    lblAnzOOT = label(QStringLiteral("lblAnzOOT"), QString(), Frame5);
    lblAnzKritisch = label(QStringLiteral("lblAnzKritisch"), QString(), Frame5);
    lblAnzOK = label(QStringLiteral("lblAnzOK"), QString(), Frame5);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Merkmale außer Toleranz"), Frame5);
    Label3 =
        label(QStringLiteral("Label3"), QStringLiteral("Merkmale über Eingriffsgrenze"), Frame5);
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("Merkmale innerhalb Toleranz"), Frame5);
    const struct {
        platform::Shape* lamp;
        QLabel* count;
        QLabel* caption;
    } rows[] = {
        {Shape3, lblAnzOOT, Label2}, {Shape2, lblAnzKritisch, Label3}, {Shape1, lblAnzOK, Label4}};
    for (int r = 0; r < 3; ++r) {
        rows[r].count->setMinimumWidth(40);
        rows[r].count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        countLayout->addWidget(rows[r].lamp, r, 0);
        countLayout->addWidget(rows[r].count, r, 1);
        countLayout->addWidget(rows[r].caption, r, 2);
    }
    countLayout->setColumnStretch(2, 1);

    // Decoration.
    Frame1 = new QFrame(central);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    auto* decoration = new QHBoxLayout(Frame1);
    decoration->setContentsMargins(4, 2, 4, 2);
    Shape4 = new platform::Shape(platform::Shape::Kind::RoundedRectangle, Frame1);
    Shape4->setObjectName(QStringLiteral("Shape4"));
    Shape4->setFillColor(QColor(31, 78, 121));
    Shape4->setFixedSize(16, 16);
    decoration->addWidget(Shape4);
    Line1 = new QFrame(Frame1);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    decoration->addWidget(Line1, 1);

    ProgressBar_Hauptfenster = new QProgressBar(central);
    ProgressBar_Hauptfenster->setObjectName(QStringLiteral("ProgressBar_Hauptfenster"));
    ProgressBar_Hauptfenster->setRange(0, 100);
    ProgressBar_Hauptfenster->setValue(0);

    // Two columns: the part program, the list, the counts and the comment on the left; the
    // value grid, whose height is that of its rows, and the header data on the right. The
    // list and the header data take what height is left.
    auto* left = new QVBoxLayout;
    left->addWidget(Frame3);
    left->addWidget(Frame2, 3);
    left->addWidget(Frame5);
    left->addWidget(frameKommentar, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(frameMerkmaswerte);
    right->addWidget(Frame4, 1);
    right->addStretch();  // takes the height when the start-up hides the header data
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    grid->addLayout(columns, 0, 0);
    // The progress bar shares the decoration's row, so that showing it does not make the
    // window taller.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Frame1, 1);
    bottom->addWidget(ProgressBar_Hauptfenster, 1);
    grid->addLayout(bottom, 1, 0);
    grid->setRowStretch(0, 1);
    grid->setContentsMargins(6, 6, 6, 6);
    for (QGroupBox* box : {Frame3, Frame2, Frame5, frameKommentar, frameMerkmaswerte, Frame4})
        box->layout()->setContentsMargins(6, 6, 6, 6);
    setCentralWidget(central);
    resize(platform::twipsToPixels(15000), platform::twipsToPixels(12000));
}
