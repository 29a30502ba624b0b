/*
 * A window lists the scrap-limit exceedances of a check, one grid row per exceedance, so the
 * operator can mark rows, shift their limits and write them back into the scrap-limit file.
 * openNew builds a new window each time, registers it, runs Form_Load and shows it. Form_Load
 * takes a snapshot of the exceedances, their list entries and measured values into rows_, and
 * every shift starts again from that snapshot through RestoreSG. Writing reads all number cells
 * first, then merges the chosen rows into a copy of the shared list and into what the file holds
 * now. Closing shows the main window again, or unloads it in an unattended run.
 */
#include "scraplimits/frm_AnzeigeSchrottgrenzenUeberschritten.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <cmath>
#include <exception>
#include <optional>

#include "acquisition/CharacteristicTable.h"
#include "core/AdvFunctions.h"
#include "core/DataFolderAccess.h"
#include "core/DialogSupport.h"
#include "core/Globals.h"
#include "core/WindowOnTop.h"
#include "platform/Conversions.h"
#include "platform/FlexGrid.h"
#include "platform/MessageBoxes.h"
#include "platform/Twips.h"
#include "scraplimits/GridCellEditor.h"
#include "scraplimits/ScrapLimitCheck.h"
#include "scraplimits/ScrapLimitWindows.h"

namespace scraplimits {

namespace {

// The object name of every window and the form name given to error reports.
const QString kForm = QStringLiteral("frm_AnzeigeSchrottgrenzenUeberschritten");

// A function-local static list of guarded pointers: a deleted window's entry turns null, and the
// destructor removes both its own entry and any null ones.
QList<QPointer<frm_AnzeigeSchrottgrenzenUeberschritten>>& loadedInstances() {
    static QList<QPointer<frm_AnzeigeSchrottgrenzenUeberschritten>> list;
    return list;
}

// A cell's number, or nothing for a text that is no number. A lone "." or "," is the
// decimal separator whatever the locale, as the scrap-limit file reads it: read as a group
// separator, a limit typed as "10.5" under a German locale went into the file as 105.
std::optional<double> cellNumber(const QString& text) {
    // A text the conversion cannot read ends in an exception, which is turned into no value here
    // so that each caller chooses between stopping, skipping a row or using 0.
    try {
        return platform::toDoubleAnyDecimalSeparator(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The grid text of a number; differs below reads it back through cellNumber to see what the grid
// shows for a stored value.
QString text(double value) { return platform::numberToText(value); }

}  // namespace

// No single instance: each call makes a window of its own. It is registered before Form_Load so
// instances() already lists it while loading, and close() deletes it (WA_DeleteOnClose), so the
// returned pointer must not be kept past close.
frm_AnzeigeSchrottgrenzenUeberschritten* frm_AnzeigeSchrottgrenzenUeberschritten::openNew() {
    auto* dialog = new frm_AnzeigeSchrottgrenzenUeberschritten;
    loadedInstances().append(dialog);
    dialog->Form_Load();
    dialog->show();
    return dialog;
}

// Leaves out deleted windows (null guarded pointers) and windows whose closeEvent has run but
// which are not yet deleted.
QList<frm_AnzeigeSchrottgrenzenUeberschritten*>
frm_AnzeigeSchrottgrenzenUeberschritten::instances() {
    QList<frm_AnzeigeSchrottgrenzenUeberschritten*> result;
    for (const auto& p : loadedInstances())
        if (p && !p->unloaded_) result << p.data();
    return result;
}

// A top-level window with all its widgets; Form_Load is left to openNew.
frm_AnzeigeSchrottgrenzenUeberschritten::frm_AnzeigeSchrottgrenzenUeberschritten()
    : QWidget(nullptr, Qt::Window) {
    setObjectName(kForm);
    // close() deletes the window, and the destructor then takes it off the instance list.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
}

frm_AnzeigeSchrottgrenzenUeberschritten::~frm_AnzeigeSchrottgrenzenUeberschritten() {
    loadedInstances().removeAll(QPointer<frm_AnzeigeSchrottgrenzenUeberschritten>(this));
    loadedInstances().removeAll(QPointer<frm_AnzeigeSchrottgrenzenUeberschritten>());
}

// Builds the widget tree at twip positions with German default texts and connects the signals;
// Form_Load later replaces the texts and fits the frames to them.
void frm_AnzeigeSchrottgrenzenUeberschritten::build() {
    setWindowTitle(QStringLiteral("Schrottgrenzen"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    frm_Modifikation = named(new QGroupBox(QStringLiteral("Schrottgrenzen verschieben"), this),
                             "frm_Modifikation");
    placeTwips(frm_Modifikation, 120, 120, 6855, 2535);
    frm_Verschiebung =
        named(new QGroupBox(QStringLiteral("Verschiebung"), frm_Modifikation), "frm_Verschiebung");
    placeTwips(frm_Verschiebung, 120, 240, 6495, 2055);

    frm_SGArtDerVerschiebung =
        named(new QGroupBox(QStringLiteral("Art :"), frm_Verschiebung), "frm_SGArtDerVerschiebung");
    placeTwips(frm_SGArtDerVerschiebung, 240, 240, 1815, 1575);
    rbt_AnMesswert =
        named(new QRadioButton(QStringLiteral("An Messwert"), frm_SGArtDerVerschiebung),
              "rbt_AnMesswert");
    rbt_Proc = named(new QRadioButton(QStringLiteral("[%]"), frm_SGArtDerVerschiebung), "rbt_Proc");
    rbt_Inkr =
        named(new QRadioButton(QStringLiteral("[mm]"), frm_SGArtDerVerschiebung), "rbt_Inkr");
    placeTwips(rbt_AnMesswert, 120, 300, 1600, 300);
    placeTwips(rbt_Proc, 120, 700, 1600, 300);
    placeTwips(rbt_Inkr, 120, 1100, 1600, 300);

    frm_SGRichtungDerVerschiebung =
        named(new QGroupBox(QStringLiteral("Richtung"), frm_Verschiebung),
              "frm_SGRichtungDerVerschiebung");
    placeTwips(frm_SGRichtungDerVerschiebung, 2280, 240, 1695, 855);
    rbt_Vergroessen =
        named(new QRadioButton(QStringLiteral("Vergrössen"), frm_SGRichtungDerVerschiebung),
              "rbt_Vergroessen");
    rbt_Verkleinern =
        named(new QRadioButton(QStringLiteral("Verkleinern"), frm_SGRichtungDerVerschiebung),
              "rbt_Verkleinern");
    placeTwips(rbt_Vergroessen, 120, 240, 1500, 285);
    placeTwips(rbt_Verkleinern, 120, 540, 1500, 285);
    // A direction and a side are ticked from the start; no kind of shift is ticked, so until one
    // is, a shift leaves the limits as they are.
    rbt_Vergroessen->setChecked(true);

    frm_SGWert =
        named(new QGroupBox(QStringLiteral("Wert (ABS):"), frm_Verschiebung), "frm_SGWert");
    placeTwips(frm_SGWert, 2280, 1080, 1695, 735);
    tbx_Wert = named(new QLineEdit(QStringLiteral("0"), frm_SGWert), "tbx_Wert");
    placeTwips(tbx_Wert, 360, 240, 975, 285);

    frm_SGSeiteDerVerschiebung = named(new QGroupBox(QStringLiteral("Seite :"), frm_Verschiebung),
                                       "frm_SGSeiteDerVerschiebung");
    placeTwips(frm_SGSeiteDerVerschiebung, 4200, 240, 2055, 1575);
    cbx_ObereGrenze =
        named(new QCheckBox(QStringLiteral("Obere Grenze"), frm_SGSeiteDerVerschiebung),
              "cbx_ObereGrenze");
    cbx_UntereGrenze =
        named(new QCheckBox(QStringLiteral("Untere Grenze"), frm_SGSeiteDerVerschiebung),
              "cbx_UntereGrenze");
    cbx_ObereUndUntereGrenze =
        named(new QCheckBox(QStringLiteral("Beide"), frm_SGSeiteDerVerschiebung),
              "cbx_ObereUndUntereGrenze");
    placeTwips(cbx_ObereGrenze, 120, 300, 1800, 300);
    placeTwips(cbx_UntereGrenze, 120, 700, 1800, 300);
    placeTwips(cbx_ObereUndUntereGrenze, 120, 1100, 1800, 300);
    cbx_ObereUndUntereGrenze->setChecked(true);

    cmd_SchrottGraenzenSchreiben =
        named(new QPushButton(QStringLiteral("Schrottgrenzen aktualisieren"), this),
              "cmd_SchrottGraenzenSchreiben");
    placeTwips(cmd_SchrottGraenzenSchreiben, 7080, 240, 4140, 735);
    cmd_SchrottGraenzenSchliessen =
        named(new QPushButton(QStringLiteral("Schliessen"), this), "cmd_SchrottGraenzenSchliessen");
    placeTwips(cmd_SchrottGraenzenSchliessen, 7080, 1080, 4140, 735);
    setButtonColour(cmd_SchrottGraenzenSchliessen, QColor(255, 255, 192));
    cmd_AenderungenZueueck = named(new QPushButton(QStringLiteral("Änderungen zurücksetzen"), this),
                                   "cmd_AenderungenZueueck");
    placeTwips(cmd_AenderungenZueueck, 7080, 1920, 2020, 735);
    cmd_Markieren = named(new QPushButton(QStringLiteral("Alle markieren"), this), "cmd_Markieren");
    placeTwips(cmd_Markieren, 9200, 1920, 2020, 375);
    cmd_Demarkieren =
        named(new QPushButton(QStringLiteral("Alle demarkieren"), this), "cmd_Demarkieren");
    placeTwips(cmd_Demarkieren, 9200, 2280, 2020, 375);

    FlexGridSchrottgrenzen = named(new platform::FlexGrid(this), "FlexGridSchrottgrenzen");
    placeTwips(FlexGridSchrottgrenzen, 120, 2760, 10620, 5955);
    // Row 0 holds the headings and column 0 is fixed; data rows are added by FillGrid.
    FlexGridSchrottgrenzen->setCols(9);
    FlexGridSchrottgrenzen->setRows(1);
    FlexGridSchrottgrenzen->setFixedRows(1);
    FlexGridSchrottgrenzen->setFixedCols(1);
    // A hidden line edit that GridCellEditor uses as the in-place editor over a cell.
    Text1 = named(new QLineEdit(this), "Text1");
    Text1->hide();
    setFixedWidth(platform::twipsToPixels(11280));
    resize(platform::twipsToPixels(11280), platform::twipsToPixels(8850));

    // Only the upper and lower limit columns can be edited; every other cell stays as FillGrid or
    // a shift wrote it.
    cellEditor_ = new GridCellEditor(
        FlexGridSchrottgrenzen, Text1,
        [](int column) { return column == kColUpper || column == kColLower; }, this);

    connect(cmd_Markieren, &QPushButton::clicked, this, [this] { cmd_Markieren_Click(); });
    connect(cmd_Demarkieren, &QPushButton::clicked, this, [this] { cmd_Demarkieren_Click(); });
    connect(cmd_AenderungenZueueck, &QPushButton::clicked, this,
            [this] { cmd_AenderungenZueueck_Click(); });
    connect(cmd_SchrottGraenzenSchreiben, &QPushButton::clicked, this,
            [this] { cmd_SchrottGraenzenSchreiben_Click(); });
    connect(cmd_SchrottGraenzenSchliessen, &QPushButton::clicked, this,
            [this] { cmd_SchrottGraenzenSchliessen_Click(); });
    // A click toggles the row's mark when it lands in the mark column.
    connect(FlexGridSchrottgrenzen, &QTableWidget::cellClicked, this,
            [this] { FlexGridSchrottgrenzen_Click(); });
    // toggled fires both for the button turned off and for the one turned on; only the one turned
    // on starts a shift.
    for (QRadioButton* option : {rbt_AnMesswert, rbt_Proc, rbt_Inkr})
        connect(option, &QRadioButton::toggled, this, [this, option](bool on) {
            if (on) kindSelected(option);
        });
    // A new direction puts the snapshot limits back and shifts again with the value's new sign.
    for (QRadioButton* option : {rbt_Vergroessen, rbt_Verkleinern})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (!on) return;
            RestoreSG();
            SGProcOderInkAnpassen();
        });
    // The three side boxes act as one choice, kept so by sideClicked.
    for (QCheckBox* box : {cbx_UntereGrenze, cbx_ObereGrenze, cbx_ObereUndUntereGrenze})
        connect(box, &QCheckBox::toggled, this, [this, box] { sideClicked(box); });
    // Each keystroke in the value box shifts the limits again.
    connect(tbx_Wert, &QLineEdit::textChanged, this, [this] { valueChanged(); });
}

// Side boxes and value box stay disabled until a kind by value (percent or mm) is chosen.
void frm_AnzeigeSchrottgrenzenUeberschritten::Form_Load() {
    for (QWidget* w :
         {static_cast<QWidget*>(cbx_UntereGrenze), static_cast<QWidget*>(cbx_ObereGrenze),
          static_cast<QWidget*>(cbx_ObereUndUntereGrenze), static_cast<QWidget*>(tbx_Wert)})
        w->setEnabled(false);
    // Texts are replaced before fitShiftFrames below, so the frames are measured with the texts in
    // use.
    setWindowTitle(scrapText(16, windowTitle()));
    for (QWidget* w :
         {static_cast<QWidget*>(frm_Modifikation),
          static_cast<QWidget*>(cmd_SchrottGraenzenSchreiben),
          static_cast<QWidget*>(cmd_AenderungenZueueck), static_cast<QWidget*>(cmd_Markieren),
          static_cast<QWidget*>(cmd_Demarkieren)})
        w->setEnabled(true);
    frm_Modifikation->setTitle(scrapText(17, frm_Modifikation->title()));
    frm_Verschiebung->setTitle(scrapText(18, frm_Verschiebung->title()));
    frm_SGArtDerVerschiebung->setTitle(scrapText(19, frm_SGArtDerVerschiebung->title()));
    rbt_AnMesswert->setText(scrapText(20, rbt_AnMesswert->text()));
    rbt_Proc->setText(scrapText(21, rbt_Proc->text()));
    rbt_Inkr->setText(scrapText(22, rbt_Inkr->text()));
    frm_SGRichtungDerVerschiebung->setTitle(scrapText(23, frm_SGRichtungDerVerschiebung->title()));
    rbt_Vergroessen->setText(scrapText(24, rbt_Vergroessen->text()));
    rbt_Verkleinern->setText(scrapText(25, rbt_Verkleinern->text()));
    frm_SGWert->setTitle(scrapText(26, frm_SGWert->title()));
    frm_SGSeiteDerVerschiebung->setTitle(scrapText(27, frm_SGSeiteDerVerschiebung->title()));
    cbx_UntereGrenze->setText(scrapText(28, cbx_UntereGrenze->text()));
    cbx_ObereGrenze->setText(scrapText(29, cbx_ObereGrenze->text()));
    cbx_ObereUndUntereGrenze->setText(scrapText(30, cbx_ObereUndUntereGrenze->text()));
    cmd_Markieren->setText(scrapText(31, cmd_Markieren->text()));
    cmd_Demarkieren->setText(scrapText(32, cmd_Demarkieren->text()));
    cmd_AenderungenZueueck->setText(scrapText(33, cmd_AenderungenZueueck->text()));
    cmd_SchrottGraenzenSchreiben->setText(scrapText(34, cmd_SchrottGraenzenSchreiben->text()));
    cmd_SchrottGraenzenSchliessen->setText(scrapText(35, cmd_SchrottGraenzenSchliessen->text()));

    // Runs before FillGrid: GridLayout places the mark buttons from the reset button's moved
    // position.
    fitShiftFrames();

    setButtonColour(cmd_Markieren, core::FarbeInfoHintergrund);
    setButtonColour(cmd_Demarkieren, core::FarbeInfoHintergrund);
    setButtonColour(cmd_AenderungenZueueck, core::FarbeOrange);
    setButtonColour(cmd_SchrottGraenzenSchreiben, core::FarbeHellrot);

    // closeEvent shows the main window again, or unloads it in an unattended run.
    HideMainWindow();
    if (core::AlwaysOnTop == 1) core::WindowOnTop(this, true);

    // The rows are taken now: a later check replaces the shared exceedance list. So is the
    // file they belong to: the host may have another program active when they are written.
    listFile_ = SchrottgrenzenListeDatei;
    rows_.clear();
    // Each list entry's place among the entries of its key, indexed like the list; with placedKey
    // it tells two entries of one key apart.
    const std::vector<int> places = keyPlaces(SchrottgrenzenListe);
    for (const Ueberschreitung& u : Ueberschreitungen) {
        Row row;
        // ListenIndex is 1-based; an index outside the list leaves the row's entry and place as
        // Row defaults them. Merkmale is indexed by the 1-based MerkmalIndex as it stands.
        if (u.ListenIndex >= 1 && u.ListenIndex <= AnzahlSchrottgrenzen()) {
            row.entry = Eintrag(u.ListenIndex);
            row.place = places[static_cast<size_t>(u.ListenIndex - 1)];
        }
        if (u.MerkmalIndex >= 1 && u.MerkmalIndex <= acquisition::AnzahlDerMerkmale())
            row.messwert = acquisition::Merkmale[u.MerkmalIndex].Messwert;
        // One row per exceedance, in order, so grid row i shows rows_[i - 1].
        rows_.push_back(row);
    }
    FillGrid();
}

// The shift frames at their designed sizes, each wider where its texts need it; the frames
// to its right move along, and the buttons stand right of the outer frame.
void frm_AnzeigeSchrottgrenzenUeberschritten::fitShiftFrames() {
    // A frame's width for its controls, which stand at 120 and keep the designed space to
    // the frame's right edge.
    const auto widest = [](int designed, int controlWidth,
                           std::initializer_list<const QWidget*> controls) {
        // The designed width, or a control's need plus the designed margin. Example: designed 1815
        // with controls of 1600 leaves a margin of 215; a radio button needing 1900 makes the
        // frame 2115.
        int width = designed;
        for (const QWidget* c : controls)
            width = qMax(width, fitTwips(c, 0) + designed - controlWidth);
        return width;
    };
    // A frame is also at least as wide as its own title needs.
    const int kindFrame = qMax(widest(1815, 1600, {rbt_AnMesswert, rbt_Proc, rbt_Inkr}),
                               fitTwips(frm_SGArtDerVerschiebung, 0));
    const int middleWidth =
        qMax(widest(1695, 1500, {rbt_Vergroessen, rbt_Verkleinern}),
             qMax(fitTwips(frm_SGRichtungDerVerschiebung, 0), fitTwips(frm_SGWert, 0)));
    const int sideWidth =
        qMax(widest(2055, 1800, {cbx_ObereGrenze, cbx_UntereGrenze, cbx_ObereUndUntereGrenze}),
             fitTwips(frm_SGSeiteDerVerschiebung, 0));
    const auto place = [](QWidget* w, int left, int width) {
        placeTwips(w, left, twipsTop(w), width, twipsHeight(w));
    };
    place(frm_SGArtDerVerschiebung, 240, kindFrame);
    for (QWidget* w : {static_cast<QWidget*>(rbt_AnMesswert), static_cast<QWidget*>(rbt_Proc),
                       static_cast<QWidget*>(rbt_Inkr)})
        place(w, 120, kindFrame - 215);
    // At the designed sizes nothing moves: 240 + 1815 + 225 = 2280, the middle frames' left in
    // build; likewise 2280 + 1695 + 225 = 4200 for the side frame.
    const int middleLeft = 240 + kindFrame + 225;
    place(frm_SGRichtungDerVerschiebung, middleLeft, middleWidth);
    place(frm_SGWert, middleLeft, middleWidth);
    for (QWidget* w :
         {static_cast<QWidget*>(rbt_Vergroessen), static_cast<QWidget*>(rbt_Verkleinern)})
        place(w, 120, middleWidth - 195);
    const int sideLeft = middleLeft + middleWidth + 225;
    place(frm_SGSeiteDerVerschiebung, sideLeft, sideWidth);
    for (QWidget* w :
         {static_cast<QWidget*>(cbx_ObereGrenze), static_cast<QWidget*>(cbx_UntereGrenze),
          static_cast<QWidget*>(cbx_ObereUndUntereGrenze)})
        place(w, 120, sideWidth - 255);
    // At designed sizes 4200 + 2055 + 240 = 6495 and, below, 120 + 6495 + 240 = 6855, both as
    // built.
    const int shiftWidth = qMax(sideLeft + sideWidth + 240, fitTwips(frm_Verschiebung, 0));
    place(frm_Verschiebung, 120, shiftWidth);
    const int outerWidth = qMax(120 + shiftWidth + 240, fitTwips(frm_Modifikation, 0));
    place(frm_Modifikation, 120, outerWidth);
    // 120 + 6855 + 105 = 7080 at the designed sizes, the buttons' left in build.
    const int buttonsLeft = 120 + outerWidth + 105;
    for (QWidget* w : {static_cast<QWidget*>(cmd_SchrottGraenzenSchreiben),
                       static_cast<QWidget*>(cmd_SchrottGraenzenSchliessen),
                       static_cast<QWidget*>(cmd_AenderungenZueueck)})
        place(w, buttonsLeft, twipsWidth(w));
}

// Sets the nine column widths in twips, then sizes the grid, the buttons and the window's fixed
// width to them.
void frm_AnzeigeSchrottgrenzenUeberschritten::GridLayout() {
    static const int widths[] = {1800, 600, 1400, 1200, 1200, 1400, 1400, 1400, 300};
    // The headings first: a column widens to a longer heading, and the grid to its columns.
    SetScrapGridHeadings(FlexGridSchrottgrenzen, 36);
    // The sum takes each width as the grid reports it after setting it.
    int sum = 0;
    for (int c = 0; c < 9; ++c) {
        FlexGridSchrottgrenzen->setColWidth(c, widths[c]);
        sum += FlexGridSchrottgrenzen->ColWidth(c);
    }
    // With the designed widths the columns add to 10700, so the grid is 11100 wide and ends at 120
    // + 11100 = 11220.
    const int gridWidth = sum + 400;
    placeTwips(FlexGridSchrottgrenzen, twipsLeft(FlexGridSchrottgrenzen),
               twipsTop(FlexGridSchrottgrenzen), gridWidth, twipsHeight(FlexGridSchrottgrenzen));
    // The close and write buttons end where the grid ends, unless their texts need more;
    // the three small buttons take half of that, or what their texts need.
    const int closeLeft = twipsLeft(cmd_SchrottGraenzenSchliessen);
    // Half the span from the close button's left to the grid's right, less 50, raised to what each
    // of the three small buttons' texts need. Designed: (11220 - 7080) / 2 - 50 = 2020.
    const int smallWidth = fitTwips(
        cmd_Markieren,
        fitTwips(cmd_Demarkieren,
                 fitTwips(cmd_AenderungenZueueck,
                          (twipsLeft(FlexGridSchrottgrenzen) + gridWidth - closeLeft) / 2 - 50)));
    // The wide buttons reach the grid's end and are at least as wide as two small buttons with a
    // 100 gap below them; designed, both give 4140.
    const int closeWidth = fitTwips(
        cmd_SchrottGraenzenSchliessen,
        fitTwips(
            cmd_SchrottGraenzenSchreiben,
            qMax(twipsLeft(FlexGridSchrottgrenzen) + gridWidth - closeLeft, 2 * smallWidth + 100)));
    for (QPushButton* b : {cmd_SchrottGraenzenSchliessen, cmd_SchrottGraenzenSchreiben})
        placeTwips(b, twipsLeft(b), twipsTop(b), closeWidth, twipsHeight(b));
    placeTwips(cmd_AenderungenZueueck, twipsLeft(cmd_AenderungenZueueck),
               twipsTop(cmd_AenderungenZueueck), smallWidth, twipsHeight(cmd_AenderungenZueueck));
    // The mark buttons stand 100 twips right of the reset button, one above the other.
    const int markLeft = twipsLeft(cmd_AenderungenZueueck) + smallWidth + 100;
    placeTwips(cmd_Markieren, markLeft, twipsTop(cmd_Markieren), smallWidth,
               twipsHeight(cmd_Markieren));
    placeTwips(cmd_Demarkieren, markLeft, twipsTop(cmd_Demarkieren), smallWidth,
               twipsHeight(cmd_Demarkieren));
    // The window ends 60 twips after whichever reaches farther, the grid or the buttons; designed,
    // 11220 + 60 = 11280 as built.
    const int right = qMax(twipsLeft(FlexGridSchrottgrenzen) + gridWidth, closeLeft + closeWidth);
    setFixedWidth(platform::twipsToPixels(right + 60));
}

// Refills every row from the snapshot in rows_, so edits and shifts in the grid are lost;
// setRows(1) empties the data rows before the layout is set.
void frm_AnzeigeSchrottgrenzenUeberschritten::FillGrid() {
    platform::FlexGrid* grid = FlexGridSchrottgrenzen;
    grid->setRows(1);
    GridLayout();
    const int n = rowCount();
    grid->setRows(n + 1);
    for (int i = 1; i <= n; ++i) {
        const Row& r = rows_[static_cast<size_t>(i - 1)];
        grid->setTextMatrix(i, kColName, r.entry.Merkmalsname);
        grid->setTextMatrix(i, kColDirection, r.entry.Richtung);
        grid->setTextMatrix(i, kColNominal, text(r.entry.Sollwert));
        grid->setTextMatrix(i, kColUpperTol, text(r.entry.ObereToleranz));
        grid->setTextMatrix(i, kColLowerTol, text(r.entry.UntereToleranz));
        grid->setTextMatrix(i, kColMeasured, text(r.messwert));
        grid->setTextMatrix(i, kColUpper, text(r.entry.ObereSchrottgrenze));
        grid->setTextMatrix(i, kColLower, text(r.entry.UntereSchrottgrenze));
        grid->setTextMatrix(i, kColMark, QString());
    }
    // The mark in column kColMark is drawn in this font.
    QFont markFont(QStringLiteral("Wingdings 2"));
    markFont.setBold(true);
    markFont.setPointSize(15);
    for (int i = 1; i <= n; ++i) {
        // The columns from kColDirection to kColLowerTol get one colour, measured value and limits
        // others.
        for (int c = kColDirection; c <= kColLowerTol; ++c)
            setCellColour(grid, i, c, core::FarbeHellgruen);
        setCellColour(grid, i, kColMeasured, core::FarbeHellorange);
        setCellColour(grid, i, kColUpper, core::FarbeOrange);
        setCellColour(grid, i, kColLower, core::FarbeOrange);
        setCellColour(grid, i, kColMark, core::FarbeInfoHintergrund);
        // Font and alignment are set only where the cell has an item.
        if (QTableWidgetItem* item = grid->item(i, kColMark)) {
            item->setFont(markFont);
            item->setTextAlignment(Qt::AlignCenter);
        }
    }
    Text1->hide();
    // Only when every row fits without scrolling does the grid shrink to its rows, and the window
    // with it. Example with a row height of 240: three rows give (240 + 30) * 4 = 1080, and a
    // window of 1080 + 2760 + 600 = 4440 twips.
    if (n + 1 <= core::MaxZeilenOhneScrollen) {
        const int gridHeight = (rowHeightTwips(grid) + 30) * (n + 1);
        placeTwips(grid, twipsLeft(grid), twipsTop(grid), twipsWidth(grid), gridHeight);
        resize(width(), platform::twipsToPixels(gridHeight + twipsTop(grid) + 600));
    }
}

// Takes the cell from the cell editor, not from the click's arguments, and ignores every column
// but the mark column and the heading row.
void frm_AnzeigeSchrottgrenzenUeberschritten::FlexGridSchrottgrenzen_Click() {
    const int row = cellEditor_->editRow();
    if (cellEditor_->editColumn() != kColMark || row < 1 || row > rowCount()) return;
    // The editor box is hidden so that it does not stand over the toggled mark.
    Text1->hide();
    const QString mark = FlexGridSchrottgrenzen->TextMatrix(row, kColMark);
    FlexGridSchrottgrenzen->setTextMatrix(row, kColMark, mark.isEmpty() ? kMark : QString());
}

// Only marked rows are shifted.
void frm_AnzeigeSchrottgrenzenUeberschritten::cmd_Markieren_Click() {
    for (int i = 1; i <= rowCount(); ++i) FlexGridSchrottgrenzen->setTextMatrix(i, kColMark, kMark);
}

void frm_AnzeigeSchrottgrenzenUeberschritten::cmd_Demarkieren_Click() {
    for (int i = 1; i <= rowCount(); ++i)
        FlexGridSchrottgrenzen->setTextMatrix(i, kColMark, QString());
}

// Returns true only when the file was written; then the window closes. On a cell that is no number
// or a failing write it stays open and returns false.
bool frm_AnzeigeSchrottgrenzenUeberschritten::cmd_SchrottGraenzenSchreiben_Click() {
    platform::FlexGrid* grid = FlexGridSchrottgrenzen;
    // Every number cell is read first: a text that is no number would otherwise go into
    // the list as a value nobody typed.
    struct RowValues {
        // One grid row as read: its placed key, text fields and the five numbers.
        QString key, name, direction;
        double nominal, upperTol, lowerTol, upper, lower;
    };
    std::vector<RowValues> values;
    for (int j = 1; j <= rowCount(); ++j) {
        RowValues v;
        v.name = grid->TextMatrix(j, kColName);
        v.direction = grid->TextMatrix(j, kColDirection);
        // Rows of one key (a feature measured twice) each go to their own entry.
        v.key = placedKey(v.name + QLatin1Char('.') + v.direction,
                          rows_[static_cast<size_t>(j - 1)].place);
        const int columns[] = {kColNominal, kColUpperTol, kColLowerTol, kColUpper, kColLower};
        double* targets[] = {&v.nominal, &v.upperTol, &v.lowerTol, &v.upper, &v.lower};
        // The first cell that is no number stops everything with a message naming the column
        // heading, the row number and the text; nothing is written.
        for (int k = 0; k < 5; ++k) {
            const QString cell = grid->TextMatrix(j, columns[k]);
            const std::optional<double> number = cellNumber(cell);
            if (!number) {
                platform::MessageBoxes::show(
                    scrapText(54, QStringLiteral("Dieser Wert ist keine Zahl. Die "
                                                 "Schrottgrenzen wurden nicht geschrieben:")) +
                        QStringLiteral("\r\n\r\n") + grid->TextMatrix(0, columns[k]) +
                        QStringLiteral(" (") + QString::number(j) + QStringLiteral("): \"") + cell +
                        QLatin1Char('"'),
                    platform::mb::OKOnly + platform::mb::Exclamation);
                return false;
            }
            *targets[k] = *number;
        }
        // values is complete before pointers into it are taken below, so those pointers stay
        // valid.
        values.push_back(v);
    }
    // The shared list is this dialog's program's unless the check of another program (or the
    // editor on it) has filled it since: then the rows go into their own file alone, and the
    // other program's list stays as it is.
    const bool listIsOurs = listFile_.isEmpty() || SchrottgrenzenListeDatei == listFile_;
    // A copy: the shared list is replaced only after the file was written.
    std::vector<SchrottgrenzenEintrag> list =
        listIsOurs ? SchrottgrenzenListe : std::vector<SchrottgrenzenEintrag>();
    const auto setFrom = [](SchrottgrenzenEintrag& entry, const RowValues& v) {
        entry.Merkmalsname = v.name;
        entry.Richtung = v.direction;
        entry.Sollwert = v.nominal;
        entry.ObereToleranz = v.upperTol;
        entry.UntereToleranz = v.lowerTol;
        entry.ObereSchrottgrenze = v.upper;
        entry.UntereSchrottgrenze = v.lower;
    };
    // The rows by key and place, the last of equal ones, as a search of all rows per entry
    // found it; but a row the operator changed before one left as shown (one entry has a row
    // for each characteristic of its key that it is compared with). A cell is compared with
    // what its shown text reads back as: a value stored with more digits than the grid shows
    // is no change.
    const auto differs = [](double cell, double stored) {
        const double shown = cellNumber(text(stored)).value_or(stored);
        return cell != shown && !(std::isnan(cell) && std::isnan(shown));
    };
    const auto changed = [&](size_t j) {
        const SchrottgrenzenEintrag& e = rows_[j].entry;
        const RowValues& v = values[j];
        return differs(v.nominal, e.Sollwert) || differs(v.upperTol, e.ObereToleranz) ||
               differs(v.lowerTol, e.UntereToleranz) || differs(v.upper, e.ObereSchrottgrenze) ||
               differs(v.lower, e.UntereSchrottgrenze);
    };
    QHash<QString, const RowValues*> rows;
    rows.reserve(static_cast<qsizetype>(values.size()));
    // Trace of two rows of one key: A changed, then B unchanged, keeps A (B is unchanged and A
    // changed); A unchanged then B unchanged, or both changed, keeps B, the last.
    for (size_t j = 0; j < values.size(); ++j) {
        // taken.value() - values.data() is the index of the row held so far.
        const auto taken = rows.constFind(values[j].key);
        if (taken == rows.cend() || changed(j) ||
            !changed(static_cast<size_t>(taken.value() - values.data())))
            rows.insert(values[j].key, &values[j]);
    }
    QSet<QString> listed;
    const std::vector<int> places = keyPlaces(list);
    // Each list entry takes the values of the row chosen for its key and place; listed remembers
    // every placed key the list has.
    for (size_t i = 0; i < list.size(); ++i) {
        SchrottgrenzenEintrag& entry = list[i];
        const QString placed = placedKey(entry.key(), places[i]);
        listed.insert(placed);
        if (const RowValues* row = rows.value(placed)) setFrom(entry, *row);
    }
    // A later check that read fewer characteristics has replaced the list: the rows it has
    // no entry for go into the file all the same, of the rows of one entry the one chosen
    // above, as for an entry of the list.
    std::vector<PlacedEntry> unlisted;
    // Only the row chosen for its key goes in, with its own place.
    for (size_t j = 0; j < values.size(); ++j) {
        if (listed.contains(values[j].key) || rows.value(values[j].key) != &values[j]) continue;
        SchrottgrenzenEintrag entry = rows_[j].entry;
        setFrom(entry, values[j]);
        unlisted.push_back({entry, rows_[j].place});
    }
    try {
        // The file of the list at load time, or the current file path when none was known.
        const QString path = listFile_.isEmpty() ? SchrottgrenzenDateiPfad() : listFile_;
        // An entry no row changes keeps what the file holds now: the editor may have changed
        // it since the check, and this dialog does not even show it. A limit the file lacks
        // stays the one the list knows. A place beyond the file's entries of its key holds the
        // key's last entry, as the check fitted it.
        const std::vector<SchrottgrenzenEintrag> stored = readStoredEntries(path);
        const std::vector<int> storedPlaces = keyPlaces(stored);
        QHash<QString, const SchrottgrenzenEintrag*> storedByPlace;
        QHash<QString, const SchrottgrenzenEintrag*> storedLastOfKey;
        // Later entries of a key overwrite earlier ones, so storedLastOfKey holds the key's last
        // entry.
        for (size_t i = 0; i < stored.size(); ++i) {
            storedByPlace.insert(placedKey(stored[i].key(), storedPlaces[i]), &stored[i]);
            storedLastOfKey.insert(stored[i].key(), &stored[i]);
        }
        // Entries a row sets keep the row's values; every other entry with a stored match takes
        // the stored one, with a NaN limit filled from the list. An entry the file lacks entirely
        // stays as the list has it.
        for (size_t i = 0; i < list.size(); ++i) {
            const QString placed = placedKey(list[i].key(), places[i]);
            const SchrottgrenzenEintrag* now = storedByPlace.value(placed);
            if (!now) now = storedLastOfKey.value(list[i].key());
            if (!now || rows.contains(placed)) continue;
            SchrottgrenzenEintrag entry = *now;
            if (std::isnan(entry.ObereSchrottgrenze))
                entry.ObereSchrottgrenze = list[i].ObereSchrottgrenze;
            if (std::isnan(entry.UntereSchrottgrenze))
                entry.UntereSchrottgrenze = list[i].UntereSchrottgrenze;
            list[i] = entry;
        }
        writeListKeepingOtherStoredEntries(path, list, unlisted);
    } catch (const std::exception& error) {
        // The file was not replaced; the list stays what the file holds.
        core::ReportError(error, kForm, QStringLiteral("cmd_SchrottGraenzenSchreiben_Click"), 0,
                          core::ErrorBox::CriticalSystemModal);
        return false;
    }
    // The shared list takes the written one only when it still belongs to this dialog's program;
    // close() then deletes the window.
    if (listIsOurs) SchrottgrenzenListe = std::move(list);
    close();
    return true;
}

// close() runs closeEvent first, which shows the main window again or unloads it.
void frm_AnzeigeSchrottgrenzenUeberschritten::cmd_SchrottGraenzenSchliessen_Click() {
    close();
    // In an unattended run the unload has ended the program already.
    if (IsUnattendedRun()) return;
    // A manual run goes back to the main window; otherwise the program ends with code 0.
    if (core::blnManuellerLauf)
        EnableMainWindow();
    else
        core::endProgramAtOnce(0);
}

// unloaded_ makes the main-window step happen once however often close is called, and from then on
// instances() leaves this window out.
void frm_AnzeigeSchrottgrenzenUeberschritten::closeEvent(QCloseEvent* event) {
    if (!unloaded_) {
        unloaded_ = true;
        if (IsUnattendedRun())
            UnloadMainWindow();
        else
            ShowMainWindow();
    }
    event->accept();
}

void frm_AnzeigeSchrottgrenzenUeberschritten::keyPressEvent(QKeyEvent* event) {
    // The help key is handled first; other keys go to QWidget.
    if (core::HandleHelpKey(this, event)) return;
    QWidget::keyPressEvent(event);
}

// --- shifting ---

void frm_AnzeigeSchrottgrenzenUeberschritten::RestoreSG() {
    // Every row, marked or not, gets the snapshot's limits back, so shifts never add up: choosing
    // 10 % twice gives 10 %, not 21 %.
    for (int i = 1; i <= rowCount(); ++i) {
        const SchrottgrenzenEintrag& e = rows_[static_cast<size_t>(i - 1)].entry;
        FlexGridSchrottgrenzen->setTextMatrix(i, kColUpper, text(e.ObereSchrottgrenze));
        FlexGridSchrottgrenzen->setTextMatrix(i, kColLower, text(e.UntereSchrottgrenze));
    }
    showLimitInTextBox();
}

// Shifts the marked rows' limits by the value, as percent of the span or in mm, on the ticked
// side.
void frm_AnzeigeSchrottgrenzenUeberschritten::SGProcOderInkAnpassen() {
    QString side;
    if (cbx_UntereGrenze->isChecked()) side = QStringLiteral("Untere");
    if (cbx_ObereGrenze->isChecked()) side = QStringLiteral("Obere");
    // Checked in this order, the last ticked box decides; sideClicked keeps only one ticked.
    if (cbx_ObereUndUntereGrenze->isChecked()) side = QStringLiteral("Beide");
    QString kind;
    // With "an Messwert" or no kind ticked, kind stays empty and the limits are written back
    // unchanged.
    if (rbt_Proc->isChecked()) kind = QStringLiteral("Prozentual");
    if (rbt_Inkr->isChecked()) kind = QStringLiteral("Inkremental");
    // A value box that holds no number shifts nothing, as the value 0 does.
    const double value = cellNumber(tbx_Wert->text()).value_or(0.0);
    // Shrinking uses the negative value.
    const double v = rbt_Vergroessen->isChecked() ? value : -value;

    platform::FlexGrid* grid = FlexGridSchrottgrenzen;
    for (int i = 1; i <= rowCount(); ++i) {
        if (grid->TextMatrix(i, kColMark) != kMark) continue;
        const std::optional<double> upper = cellNumber(grid->TextMatrix(i, kColUpper));
        const std::optional<double> lower = cellNumber(grid->TextMatrix(i, kColLower));
        if (!upper || !lower) continue;  // a typed text is left for the operator to see
        double o = *upper;
        double u = *lower;
        if (kind == QLatin1String("Prozentual")) {
            // Percent of the span, moved outward on both limits. Example: upper 10.5, lower 9.5,
            // 10 % enlarge: d = 1.0 / 100 * 10 = 0.1, giving 10.6 and 9.4; shrinking gives 10.4
            // and 9.6.
            const double d = (o - u) / 100.0 * v;
            o += d;
            u -= d;
        } else if (kind == QLatin1String("Inkremental")) {
            // In mm each limit moves by the value itself: enlarging by 0.2 turns 10.5 and 9.5 into
            // 10.7 and 9.3.
            o += v;
            u -= v;
        }
        // Both limits are computed, but only the side's ones are written.
        if (side == QLatin1String("Untere")) {
            grid->setTextMatrix(i, kColLower, text(u));
        } else if (side == QLatin1String("Obere")) {
            grid->setTextMatrix(i, kColUpper, text(o));
        } else if (side == QLatin1String("Beide")) {
            grid->setTextMatrix(i, kColLower, text(u));
            grid->setTextMatrix(i, kColUpper, text(o));
        }
    }
    showLimitInTextBox();
}

// Widens only the limit the measured value lies beyond, to the measured value. Example: measured
// 11, upper 10.5, so the upper becomes 11; a value between the limits leaves both.
void frm_AnzeigeSchrottgrenzenUeberschritten::SGAnMesswertAnpassen() {
    platform::FlexGrid* grid = FlexGridSchrottgrenzen;
    for (int i = 1; i <= rowCount(); ++i) {
        if (grid->TextMatrix(i, kColMark) != kMark) continue;
        const std::optional<double> m = cellNumber(grid->TextMatrix(i, kColMeasured));
        const std::optional<double> o = cellNumber(grid->TextMatrix(i, kColUpper));
        const std::optional<double> u = cellNumber(grid->TextMatrix(i, kColLower));
        if (!m || !o || !u) continue;
        if (*m < *u) grid->setTextMatrix(i, kColLower, text(*m));
        if (*m > *o) grid->setTextMatrix(i, kColUpper, text(*m));
    }
    showLimitInTextBox();
}

// The text box over a limit cell shows what a shift or a restore left in it: typing on from
// the text before would put that back over the shifted limit.
void frm_AnzeigeSchrottgrenzenUeberschritten::showLimitInTextBox() { cellEditor_->cellChanged(); }

// Side boxes and value box only take part in a shift by value; then the snapshot is restored and
// the chosen kind applied.
void frm_AnzeigeSchrottgrenzenUeberschritten::kindSelected(QRadioButton* option) {
    const bool byValue = option != rbt_AnMesswert;
    for (QWidget* w :
         {static_cast<QWidget*>(cbx_UntereGrenze), static_cast<QWidget*>(cbx_ObereGrenze),
          static_cast<QWidget*>(cbx_ObereUndUntereGrenze), static_cast<QWidget*>(tbx_Wert)})
        w->setEnabled(byValue);
    RestoreSG();
    if (byValue)
        SGProcOderInkAnpassen();
    else
        SGAnMesswertAnpassen();
}

// Ticking a box unticks the others; each untick re-enters here through its toggled signal and ends
// in the same restore and shift.
void frm_AnzeigeSchrottgrenzenUeberschritten::sideClicked(QCheckBox* box) {
    if (box->isChecked()) {
        for (QCheckBox* other : {cbx_UntereGrenze, cbx_ObereGrenze, cbx_ObereUndUntereGrenze})
            if (other != box) other->setChecked(false);
    } else if (!cbx_UntereGrenze->isChecked() && !cbx_ObereGrenze->isChecked() &&
               !cbx_ObereUndUntereGrenze->isChecked()) {
        // The side is one choice: clearing the ticked box falls back to another side.
        (box == cbx_ObereUndUntereGrenze ? cbx_ObereGrenze : cbx_ObereUndUntereGrenze)
            ->setChecked(true);
    }
    RestoreSG();
    SGProcOderInkAnpassen();
}

// A text that is no number leaves the grid as the last shift left it.
void frm_AnzeigeSchrottgrenzenUeberschritten::valueChanged() {
    const std::optional<double> value = cellNumber(tbx_Wert->text());
    if (!value) return;
    // A negative value is replaced by "0", which re-enters here through textChanged and shifts by
    // 0. Example: "-5" becomes "0".
    if (*value < 0) {
        tbx_Wert->setText(QStringLiteral("0"));
        return;
    }
    RestoreSG();
    SGProcOderInkAnpassen();
}

void frm_AnzeigeSchrottgrenzenUeberschritten::cmd_AenderungenZueueck_Click() {
    // Auto-exclusive buttons cannot be unticked one by one, so exclusivity is turned off while
    // each is cleared; the cleared buttons' toggled(false) starts no shift.
    for (QRadioButton* option : {rbt_AnMesswert, rbt_Proc, rbt_Inkr}) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
    // Setting "0" shifts once more by 0 through valueChanged; RestoreSG then puts the snapshot
    // limits back. Marks stay as they are.
    tbx_Wert->setText(QStringLiteral("0"));
    RestoreSG();
}

}  // namespace scraplimits
