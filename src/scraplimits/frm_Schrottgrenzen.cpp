#include "scraplimits/frm_Schrottgrenzen.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <exception>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/CommandReader.h"
#include "core/AdvFunctions.h"
#include "core/DialogSupport.h"
#include "core/Globals.h"
#include "core/UploadFiles.h"
#include "core/WindowOnTop.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FlexGrid.h"
#include "platform/RuntimeErrors.h"
#include "platform/Twips.h"
#include "scraplimits/GridCellEditor.h"
#include "scraplimits/ScrapLimitCheck.h"
#include "scraplimits/ScrapLimitList.h"
#include "scraplimits/ScrapLimitWindows.h"
#include "scraplimits/frm_AnzeigeSchrottgrenzenDateiImport.h"

namespace scraplimits {

namespace {

const QString kForm = QStringLiteral("frm_Schrottgrenzen");
constexpr int kWidths[8] = {1700, 600, 1400, 1200, 1200, 0, 1400, 1400};

QString text(double value) { return platform::numberToText(value); }

// The limits the check takes for a record that lacks a scrap limit: the tolerance limits of
// the characteristic of its key when it is read, else of the record's own nominal value and
// tolerances. Shown as 0, a lost limit went into the file as a limit of 0 at the next write.
SchrottgrenzenEintrag toleranceLimitsOf(const QString& name, const QString& direction,
                                        double nominal, double upperTol, double lowerTol) {
    const QString key = name + QLatin1Char('.') + direction;
    for (const acquisition::Merkmal& m : acquisition::Merkmale)
        if (isToleranced(m.OTol, m.UTol) && m.ID + QLatin1Char('.') + m.Achse == key)
            return EintragAusToleranzen(m);
    acquisition::Merkmal own;
    own.ID = name;
    own.Achse = direction;
    own.Nennwert = nominal;
    own.OTol = upperTol;
    own.UTol = lowerTol;
    return EintragAusToleranzen(own);
}

// A number of a record shown for mending, 0 when it does not convert.
double numberOrZero(const QString& text) {
    try {
        return platform::toDoubleAnyDecimalSeparator(text);
    } catch (const std::exception&) {
        return 0.0;
    }
}

}  // namespace

QPointer<frm_Schrottgrenzen> frm_Schrottgrenzen::loaded_;

frm_Schrottgrenzen* frm_Schrottgrenzen::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_Schrottgrenzen; }, &frm_Schrottgrenzen::Form_Load);
}

bool frm_Schrottgrenzen::isLoaded() { return !loaded_.isNull(); }

bool frm_Schrottgrenzen::showModeless(std::function<void()> onClosed) {
    frm_Schrottgrenzen* editor = instance();
    editor->onClosed_ = std::move(onClosed);
    core::BringUp(editor);
    return true;
}

frm_Schrottgrenzen::frm_Schrottgrenzen() : QWidget(nullptr, Qt::Window) {
    setObjectName(kForm);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Schrottgrenzen"));
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    cmd_SchrottGraenzenAusPPLaden = button("cmd_SchrottGraenzenAusPPLaden",
                                           QStringLiteral("Schrottgrenzen aus Programm laden"));
    cmd_SchrottGraenzenLaden =
        button("cmd_SchrottGraenzenLaden", QStringLiteral("Schrottgrenzen laden"));
    cmd_SchrottGraenzenImportieren =
        button("cmd_SchrottGraenzenImportieren", QStringLiteral("Schrottgrenzen Importieren"));
    cmd_SchrottGraenzenSchreiben =
        button("cmd_SchrottGraenzenSchreiben", QStringLiteral("Schrottgrenzendatei erstellen"));
    cmd_SchrottGraenzenSchliessen =
        button("cmd_SchrottGraenzenSchliessen", QStringLiteral("Schliessen"));
    setLoaded(false);  // nothing to write before a load
    placeTwips(cmd_SchrottGraenzenAusPPLaden, 120, 120, 3000, 975);
    placeTwips(cmd_SchrottGraenzenLaden, 3300, 120, 3000, 495);
    placeTwips(cmd_SchrottGraenzenImportieren, 3300, 600, 3000, 495);
    placeTwips(cmd_SchrottGraenzenSchreiben, 6450, 120, 3000, 975);
    FlexGridSchrottgrenzen = new platform::FlexGrid(this);
    FlexGridSchrottgrenzen->setObjectName(QStringLiteral("FlexGridSchrottgrenzen"));
    placeTwips(FlexGridSchrottgrenzen, 120, 1200, 9000, 6000);
    FlexGridSchrottgrenzen->setCols(8);
    FlexGridSchrottgrenzen->setRows(1);
    FlexGridSchrottgrenzen->setFixedRows(1);
    FlexGridSchrottgrenzen->setFixedCols(1);
    placeTwips(cmd_SchrottGraenzenSchliessen, 120, 7300, 9000, 855);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->hide();
    cellEditor_ = new GridCellEditor(
        FlexGridSchrottgrenzen, Text1, [](int column) { return column > 4; }, this);
    setEditorGridSource([self = QPointer<frm_Schrottgrenzen>(this)] {
        QList<QStringList> rows;
        if (!self) return rows;
        for (int r = 1; r < self->FlexGridSchrottgrenzen->Rows(); ++r) {
            QStringList row;
            for (int c = 0; c < 8; ++c) row << self->FlexGridSchrottgrenzen->TextMatrix(r, c);
            rows << row;
        }
        return rows;
    });
    connect(cmd_SchrottGraenzenAusPPLaden, &QPushButton::clicked, this,
            [this] { cmd_SchrottGraenzenAusPPLaden_Click(); });
    connect(cmd_SchrottGraenzenLaden, &QPushButton::clicked, this,
            [this] { cmd_SchrottGraenzenLaden_Click(); });
    connect(cmd_SchrottGraenzenImportieren, &QPushButton::clicked, this,
            [this] { cmd_SchrottGraenzenImportieren_Click(); });
    connect(cmd_SchrottGraenzenSchreiben, &QPushButton::clicked, this,
            [this] { cmd_SchrottGraenzenSchreiben_Click(); });
    connect(cmd_SchrottGraenzenSchliessen, &QPushButton::clicked, this,
            [this] { cmd_SchrottGraenzenSchliessen_Click(); });
}

frm_Schrottgrenzen::~frm_Schrottgrenzen() = default;

void frm_Schrottgrenzen::Form_Load() {
    if (core::AlwaysOnTop == 1) core::WindowOnTop(this, true);
    setWindowTitle(scrapText(2, windowTitle()));
    cmd_SchrottGraenzenLaden->setText(scrapText(3, cmd_SchrottGraenzenLaden->text()));
    cmd_SchrottGraenzenAusPPLaden->setText(scrapText(4, cmd_SchrottGraenzenAusPPLaden->text()));
    cmd_SchrottGraenzenSchreiben->setText(scrapText(5, cmd_SchrottGraenzenSchreiben->text()));
    cmd_SchrottGraenzenSchliessen->setText(scrapText(6, cmd_SchrottGraenzenSchliessen->text()));
    cmd_SchrottGraenzenImportieren->setText(scrapText(45, cmd_SchrottGraenzenImportieren->text()));
    for (QPushButton* b :
         {cmd_SchrottGraenzenLaden, cmd_SchrottGraenzenImportieren, cmd_SchrottGraenzenAusPPLaden})
        setButtonColour(b, core::FarbeOrange);
    setButtonColour(cmd_SchrottGraenzenSchreiben, core::FarbeHellrot);
    blnOhneAbgleich = true;
    SchrottGraenzenLaden();
    blnOhneAbgleich = false;
    if (FlexGridSchrottgrenzen->Rows() > 1) FlexGridSchrottgrenzen->setCurrentCell(1, 1);
}

void frm_Schrottgrenzen::reportError(const std::exception& error, const QString& procedure) {
    core::ReportError(error, kForm, procedure, 0);
}

void frm_Schrottgrenzen::setLoaded(bool loaded) {
    gridLoaded_ = loaded;
    cmd_SchrottGraenzenSchreiben->setEnabled(loaded);
}

void frm_Schrottgrenzen::SchrottGraenzenLaden() {
    try {
        if (core::FileExistsNonEmpty(SchrottgrenzenDateiPfad())) {
            FillGrid(QStringLiteral("AusDatei"));
        } else {
            if (acquisition::AnzahlDerMerkmale() == 0) acquisition::ReadAllDimensions();
            FillGrid(QStringLiteral("AusProgramm"));
        }
    } catch (const std::exception& error) {
        setLoaded(false);
        reportError(error, QStringLiteral("SchrottGraenzenLaden"));
    }
}

void frm_Schrottgrenzen::GridLayout() {
    // The headings first: a column widens to a longer heading, and the grid to its columns.
    SetScrapGridHeadings(FlexGridSchrottgrenzen, 7);
    int sum = 0;
    for (int c = 0; c < 8; ++c) {
        FlexGridSchrottgrenzen->setColWidth(c, kWidths[c]);
        sum += FlexGridSchrottgrenzen->ColWidth(c);
    }
    const int gridLeft = twipsLeft(FlexGridSchrottgrenzen);
    const int gridWidth = sum + 350;
    placeTwips(FlexGridSchrottgrenzen, gridLeft, twipsTop(FlexGridSchrottgrenzen), gridWidth,
               twipsHeight(FlexGridSchrottgrenzen));
    // Three buttons in a row over the grid, a third of its width each unless a text needs
    // more; the close button below the grid as wide as the row.
    const int closeLeft = twipsLeft(cmd_SchrottGraenzenSchliessen);
    int buttonWidth = (gridLeft + gridWidth - closeLeft) / 3 - 100;
    for (const QPushButton* b : {cmd_SchrottGraenzenAusPPLaden, cmd_SchrottGraenzenLaden,
                                 cmd_SchrottGraenzenImportieren, cmd_SchrottGraenzenSchreiben})
        buttonWidth = fitTwips(b, buttonWidth);
    const int closeWidth = qMax(gridLeft + gridWidth - closeLeft, 3 * (buttonWidth + 100));
    placeTwips(cmd_SchrottGraenzenSchliessen, closeLeft, twipsTop(cmd_SchrottGraenzenSchliessen),
               closeWidth, twipsHeight(cmd_SchrottGraenzenSchliessen));
    const int ppLeft = twipsLeft(cmd_SchrottGraenzenAusPPLaden);
    placeTwips(cmd_SchrottGraenzenAusPPLaden, ppLeft, 120, buttonWidth, 975);
    const int loadLeft = ppLeft + buttonWidth + 150;
    placeTwips(cmd_SchrottGraenzenLaden, loadLeft, 120, buttonWidth, 495);
    placeTwips(cmd_SchrottGraenzenImportieren, loadLeft, 600, buttonWidth, 495);
    placeTwips(cmd_SchrottGraenzenSchreiben, loadLeft + buttonWidth + 150, 120, buttonWidth, 975);
    resize(platform::twipsToPixels(qMax(gridLeft + gridWidth, closeLeft + closeWidth) + 200),
           height());
}

void frm_Schrottgrenzen::FillGrid(const QString& Quelle) {
    platform::FlexGrid* grid = FlexGridSchrottgrenzen;
    grid->setRows(1);
    setLoaded(false);
    cellEditor_->reset();
    Text1->hide();
    GridLayout();
    QList<QStringList> rows;
    if (Quelle == QLatin1String("AusDatei")) {
        try {
            SchrottgrenzenXMLLesen();
            for (SchrottgrenzenEintrag& e : SchrottgrenzenListe) {
                if (std::isnan(e.ObereSchrottgrenze) || std::isnan(e.UntereSchrottgrenze)) {
                    const SchrottgrenzenEintrag tolerance = toleranceLimitsOf(
                        e.Merkmalsname, e.Richtung, e.Sollwert, e.ObereToleranz, e.UntereToleranz);
                    if (std::isnan(e.ObereSchrottgrenze))
                        e.ObereSchrottgrenze = tolerance.ObereSchrottgrenze;
                    if (std::isnan(e.UntereSchrottgrenze))
                        e.UntereSchrottgrenze = tolerance.UntereSchrottgrenze;
                }
                rows << QStringList{e.Merkmalsname,
                                    e.Richtung,
                                    text(e.Sollwert),
                                    text(e.ObereToleranz),
                                    text(e.UntereToleranz),
                                    text(e.Istwert),
                                    text(e.ObereSchrottgrenze),
                                    text(e.UntereSchrottgrenze)};
            }
        } catch (const platform::ComError& error) {
            if (error.number() != platform::err::TypeMismatch &&
                error.number() != platform::err::Overflow)
                throw;
            // A number that does not convert (a text typed into a limit): reported, and the
            // file shown as it stands, so that the operator mends that cell instead of loading
            // the tolerance limits over every stored limit.
            rows = readScrapLimitTexts(SchrottgrenzenDateiPfad());
            for (QStringList& r : rows) {
                if (!r[6].isEmpty() && !r[7].isEmpty()) continue;
                const SchrottgrenzenEintrag tolerance = toleranceLimitsOf(
                    r[0], r[1], numberOrZero(r[2]), numberOrZero(r[3]), numberOrZero(r[4]));
                if (r[6].isEmpty()) r[6] = text(tolerance.ObereSchrottgrenze);
                if (r[7].isEmpty()) r[7] = text(tolerance.UntereSchrottgrenze);
            }
            reportError(error, QStringLiteral("SchrottGraenzenLaden"));
        }
    } else if (Quelle == QLatin1String("AusProgramm")) {
        for (const acquisition::Merkmal& m : acquisition::Merkmale) {
            if (!isToleranced(m.OTol, m.UTol)) continue;
            const SchrottgrenzenEintrag e = EintragAusToleranzen(m);
            rows << QStringList{m.ID,
                                m.Achse,
                                text(m.Nennwert),
                                text(m.OTol),
                                text(m.UTol),
                                text(m.Messwert),
                                text(e.ObereSchrottgrenze),
                                text(e.UntereSchrottgrenze)};
        }
    }
    // The rows are read: from here on the grid holds the limits.
    setLoaded(true);
    grid->setRows(static_cast<int>(rows.size()) + 1);
    for (int r = 1; r <= rows.size(); ++r) {
        for (int c = 0; c < 8; ++c) grid->setTextMatrix(r, c, rows[r - 1][c]);
        for (int c = 1; c <= 4; ++c) setCellColour(grid, r, c, core::FarbeHellgruen);
        setCellColour(grid, r, 5, core::FarbeHellorange);
        setCellColour(grid, r, 6, core::FarbeOrange);
        setCellColour(grid, r, 7, core::FarbeOrange);
    }
    if (grid->Rows() <= core::MaxZeilenOhneScrollen) {
        const int gridHeight = (rowHeightTwips(grid) + 30) * grid->Rows();
        placeTwips(grid, twipsLeft(grid), twipsTop(grid), twipsWidth(grid), gridHeight);
        const int closeTop = twipsTop(grid) + gridHeight + 100;
        placeTwips(cmd_SchrottGraenzenSchliessen, twipsLeft(cmd_SchrottGraenzenSchliessen),
                   closeTop, twipsWidth(cmd_SchrottGraenzenSchliessen),
                   twipsHeight(cmd_SchrottGraenzenSchliessen));
        resize(width(), platform::twipsToPixels(closeTop +
                                                twipsHeight(cmd_SchrottGraenzenSchliessen) + 600));
    }
}

void frm_Schrottgrenzen::fillFromProgram() {
    if (acquisition::AnzahlDerMerkmale() == 0) acquisition::ReadAllDimensions();
    FillGrid(QStringLiteral("AusProgramm"));
}

void frm_Schrottgrenzen::cmd_SchrottGraenzenLaden_Click() {
    hide();
    blnOhneAbgleich = true;
    SchrottGraenzenLaden();
    blnOhneAbgleich = false;
    show();
}

void frm_Schrottgrenzen::cmd_SchrottGraenzenAusPPLaden_Click() {
    hide();
    try {
        fillFromProgram();
    } catch (const std::exception& error) {
        setLoaded(false);
        reportError(error, QStringLiteral("cmd_SchrottGraenzenAusPPLaden_Click"));
    }
    show();
}

void frm_Schrottgrenzen::cmd_SchrottGraenzenImportieren_Click() {
    hide();
    frm_AnzeigeSchrottgrenzenDateiImport::showModeless();
}

bool frm_Schrottgrenzen::cmd_SchrottGraenzenSchreiben_Click() {
    if (!gridLoaded_) return false;
    try {
        SchrottgrenzenXMLSchreiben(QStringLiteral("AusGrid"));
        return true;
    } catch (const std::exception& error) {
        reportError(error, QStringLiteral("cmd_SchrottGraenzenSchreiben_Click"));
        return false;
    }
}

void frm_Schrottgrenzen::cmd_SchrottGraenzenSchliessen_Click() { close(); }

void frm_Schrottgrenzen::closeEvent(QCloseEvent* event) {
    if (!unloading_) {
        unloading_ = true;
        if (frm_AnzeigeSchrottgrenzenDateiImport::isLoaded())
            frm_AnzeigeSchrottgrenzenDateiImport::instance()->close();
        setEditorGridSource({});
        const std::function<void()> onClosed = std::move(onClosed_);
        if (onClosed)
            onClosed();
        else
            ShowMainWindow();
        // Unloaded: the next opening loads a fresh window.
        if (loaded_ == this) loaded_.clear();
    }
    event->accept();
}

void frm_Schrottgrenzen::keyPressEvent(QKeyEvent* event) {
    if (core::HandleHelpKey(this, event)) return;
    QWidget::keyPressEvent(event);
}

}  // namespace scraplimits
