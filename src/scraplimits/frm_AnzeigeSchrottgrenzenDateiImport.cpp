#include "scraplimits/frm_AnzeigeSchrottgrenzenDateiImport.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <optional>
#include <vector>

#include "core/AdvFunctions.h"
#include "core/DialogSupport.h"
#include "core/Globals.h"
#include "core/WindowOnTop.h"
#include "platform/ComError.h"
#include "platform/CommonDialog.h"
#include "platform/FileSystem.h"
#include "platform/FlexGrid.h"
#include "platform/MessageBoxes.h"
#include "platform/TextCodec.h"
#include "platform/Twips.h"
#include "scraplimits/GridCellEditor.h"
#include "scraplimits/ScrapLimitWindows.h"
#include "scraplimits/frm_Schrottgrenzen.h"

namespace scraplimits {

namespace {

const QString kForm = QStringLiteral("frm_AnzeigeSchrottgrenzenDateiImport");
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
constexpr int kMaxFields = 100;
// The import counts its lines in 16 bits; and no table of scrap limits comes near this size
// (the program's own cap on what it reads from a stream).
constexpr int kMaxLines = 32767;
constexpr qint64 kMaxBytes = qint64{64} * 1024 * 1024;

bool assigned(const frm_AnzeigeSchrottgrenzenDateiImport::RoleCell& cell) {
    return cell.column >= 0 && cell.row >= 0;
}

// The text of the file: by its byte-order mark; without one as UTF-8 when the bytes are
// UTF-8 beyond plain ASCII (what spreadsheets here write: in ANSI its accented names would no
// longer find their rows), else in ANSI.
QString importText(const QByteArray& bytes) {
    if (std::optional<QString> text = platform::TextCodec::decodeUnmarkedUtf8(bytes))
        return *std::move(text);
    return platform::TextCodec::decodeByBom(bytes);
}

}  // namespace

QPointer<frm_AnzeigeSchrottgrenzenDateiImport> frm_AnzeigeSchrottgrenzenDateiImport::loaded_;

frm_AnzeigeSchrottgrenzenDateiImport* frm_AnzeigeSchrottgrenzenDateiImport::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_AnzeigeSchrottgrenzenDateiImport; },
        &frm_AnzeigeSchrottgrenzenDateiImport::Form_Load);
}

bool frm_AnzeigeSchrottgrenzenDateiImport::isLoaded() { return !loaded_.isNull(); }

void frm_AnzeigeSchrottgrenzenDateiImport::showModeless() {
    frm_AnzeigeSchrottgrenzenDateiImport* w = instance();
    core::BringUp(w);
}

frm_AnzeigeSchrottgrenzenDateiImport::frm_AnzeigeSchrottgrenzenDateiImport()
    : QWidget(nullptr, Qt::Window) {
    setObjectName(kForm);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Anzeige"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    fra_BereichImport = named(new QGroupBox(this), "fra_BereichImport");
    placeTwips(fra_BereichImport, 120, 120, 12975, 855);
    lbl_Trennzeichen =
        named(new QLabel(QStringLiteral("Trennzeichen"), fra_BereichImport), "lbl_Trennzeichen");
    placeTwips(lbl_Trennzeichen, 120, 360, 1935, 285);
    tbx_Trennzeichen =
        named(new QLineEdit(QStringLiteral(","), fra_BereichImport), "tbx_Trennzeichen");
    // Tab-separated text (a spreadsheet's text export) needs a tab as separator: the Tab key
    // typed here is that character, not a move to the next control (Shift+Tab still moves).
    tbx_Trennzeichen->installEventFilter(this);
    placeTwips(tbx_Trennzeichen, 2160, 360, 255, 285);
    fra_Bereiche = named(new QGroupBox(fra_BereichImport), "fra_Bereiche");
    placeTwips(fra_Bereiche, 2880, 240, 6975, 495);
    fra_Bereiche->hide();
    rbt_Merkmal = named(new QRadioButton(QStringLiteral("Merkm"), fra_Bereiche), "rbt_Merkmal");
    rbt_ObereSG =
        named(new QRadioButton(QStringLiteral("Obere Schrottgr"), fra_Bereiche), "rbt_ObereSG");
    rbt_UntereSG =
        named(new QRadioButton(QStringLiteral("Untere Schrottgre"), fra_Bereiche), "rbt_UntereSG");
    placeTwips(rbt_Merkmal, 120, 120, 2175, 315);
    placeTwips(rbt_ObereSG, 2400, 120, 2175, 315);
    placeTwips(rbt_UntereSG, 4680, 120, 2175, 315);
    rbt_Merkmal->setChecked(true);
    for (QRadioButton* option : {rbt_Merkmal, rbt_ObereSG, rbt_UntereSG})
        option->setAutoFillBackground(true);
    cmd_SG_ASCIImport = named(new QPushButton(QStringLiteral("Importieren"), fra_BereichImport),
                              "cmd_SG_ASCIImport");
    placeTwips(cmd_SG_ASCIImport, 10680, 240, 2175, 495);
    FlexGridSchrottgrenzenImport =
        named(new platform::FlexGrid(this), "FlexGridSchrottgrenzenImport");
    FlexGridSchrottgrenzenImport->setFixedRows(0);
    FlexGridSchrottgrenzenImport->setFixedCols(0);
    FlexGridSchrottgrenzenImport->setRows(0);
    FlexGridSchrottgrenzenImport->setCols(0);
    placeTwips(FlexGridSchrottgrenzenImport, 120, 1080, 12975, 0);
    // A file of few fields leaves no empty band: its last field takes the rest.
    FlexGridSchrottgrenzenImport->horizontalHeader()->setStretchLastSection(true);
    but_Uebernehmen =
        named(new QPushButton(QStringLiteral("Uebernehmen"), this), "but_Uebernehmen");
    but_Uebernehmen->setEnabled(false);
    but_Schliessen = named(new QPushButton(QStringLiteral("Schl"), this), "but_Schliessen");
    placeTwips(but_Uebernehmen, 120, 1180, 10095, 495);
    placeTwips(but_Schliessen, 10320, 1180, 2775, 495);
    setFixedWidth(platform::twipsToPixels(13215));

    connect(cmd_SG_ASCIImport, &QPushButton::clicked, this, [this] { cmd_SG_ASCIImport_Click(); });
    connect(FlexGridSchrottgrenzenImport, &platform::FlexGrid::DblClick, this,
            [this] { FlexGridSchrottgrenzenImport_DblClick(); });
    connect(but_Uebernehmen, &QPushButton::clicked, this, [this] { but_Uebernehmen_Click(); });
    connect(but_Schliessen, &QPushButton::clicked, this, [this] { but_Schliessen_Click(); });
}

frm_AnzeigeSchrottgrenzenDateiImport::~frm_AnzeigeSchrottgrenzenDateiImport() = default;

void frm_AnzeigeSchrottgrenzenDateiImport::Form_Load() {
    if (core::AlwaysOnTop == 1) core::WindowOnTop(this, true);
    setWindowTitle(scrapText(47, windowTitle()));
    lbl_Trennzeichen->setText(scrapText(49, lbl_Trennzeichen->text()));
    rbt_Merkmal->setText(scrapText(51, rbt_Merkmal->text()));
    rbt_ObereSG->setText(scrapText(52, rbt_ObereSG->text()));
    rbt_UntereSG->setText(scrapText(53, rbt_UntereSG->text()));
    cmd_SG_ASCIImport->setText(scrapText(46, cmd_SG_ASCIImport->text()));
    but_Uebernehmen->setText(scrapText(50, but_Uebernehmen->text()));
    but_Schliessen->setText(scrapText(48, but_Schliessen->text()));
    nameCell = upperCell = lowerCell = RoleCell{};
    showRoleColours();
    fitTexts();
    ImportGridLayout();
}

// The designed row of controls, each wider where its text needs it and those to its right
// moved along; the frame, the grid, the buttons below and the window follow.
void frm_AnzeigeSchrottgrenzenDateiImport::fitTexts() {
    const auto place = [](QWidget* w, int left, int width) {
        placeTwips(w, left, twipsTop(w), width, twipsHeight(w));
    };
    const int labelWidth = fitTwips(lbl_Trennzeichen, 1935);
    place(lbl_Trennzeichen, 120, labelWidth);
    const int separatorLeft = 120 + labelWidth + 105;
    place(tbx_Trennzeichen, separatorLeft, 255);
    int optionWidth = 2175;
    for (const QWidget* option : {rbt_Merkmal, rbt_ObereSG, rbt_UntereSG})
        optionWidth = fitTwips(option, optionWidth);
    for (int i = 0; i < 3; ++i)
        place(i == 0   ? rbt_Merkmal
              : i == 1 ? rbt_ObereSG
                       : rbt_UntereSG,
              120 + i * (optionWidth + 105), optionWidth);
    const int rolesWidth = 3 * optionWidth + 2 * 105 + 240;
    const int rolesLeft = qMax(2880, separatorLeft + 255 + 465);
    place(fra_Bereiche, rolesLeft, rolesWidth);
    const int importWidth = fitTwips(cmd_SG_ASCIImport, 2175);
    const int importLeft = rolesLeft + rolesWidth + 825;
    place(cmd_SG_ASCIImport, importLeft, importWidth);
    const int frameWidth = importLeft + importWidth + 120;
    place(fra_BereichImport, 120, frameWidth);
    place(FlexGridSchrottgrenzenImport, 120, frameWidth);
    // Below the grid: take-over and close, close at its designed width or its text's, the
    // take-over button filling the rest of the frame's width.
    const int closeWidth = fitTwips(but_Schliessen, 2775);
    const int takeWidth = qMax(fitTwips(but_Uebernehmen, 0), frameWidth - closeWidth - 105);
    place(but_Uebernehmen, 120, takeWidth);
    place(but_Schliessen, 120 + takeWidth + 105, closeWidth);
    setFixedWidth(platform::twipsToPixels(120 + takeWidth + 105 + closeWidth + 120));
}

void frm_AnzeigeSchrottgrenzenDateiImport::showRoleColours() {
    const std::pair<QRadioButton*, const RoleCell*> roles[] = {
        {rbt_Merkmal, &nameCell}, {rbt_ObereSG, &upperCell}, {rbt_UntereSG, &lowerCell}};
    for (const auto& [option, cell] : roles) {
        QPalette palette = option->palette();
        palette.setColor(QPalette::Window, assigned(*cell) ? kGreen : kRed);
        option->setPalette(palette);
    }
    but_Uebernehmen->setEnabled(assigned(nameCell) && assigned(upperCell) && assigned(lowerCell));
}

void frm_AnzeigeSchrottgrenzenDateiImport::ImportGridLayout() {
    const int gridHeight = linesRead_ <= 20 ? linesRead_ * 200 : 5400;
    placeTwips(FlexGridSchrottgrenzenImport, twipsLeft(FlexGridSchrottgrenzenImport),
               twipsTop(FlexGridSchrottgrenzenImport), twipsWidth(FlexGridSchrottgrenzenImport),
               gridHeight);
    const int buttonTop = twipsTop(FlexGridSchrottgrenzenImport) + gridHeight + 100;
    placeTwips(but_Uebernehmen, twipsLeft(but_Uebernehmen), buttonTop, twipsWidth(but_Uebernehmen),
               twipsHeight(but_Uebernehmen));
    placeTwips(but_Schliessen, twipsLeft(but_Schliessen), buttonTop, twipsWidth(but_Schliessen),
               twipsHeight(but_Schliessen));
    resize(width(), platform::twipsToPixels(gridHeight + twipsHeight(but_Uebernehmen) +
                                            twipsHeight(cmd_SG_ASCIImport) + 1300));
}

QStringList frm_AnzeigeSchrottgrenzenDateiImport::splitFields(const QString& line,
                                                              const QString& separator) {
    if (separator.isEmpty()) return {line};
    QStringList parts;
    int from = 0;
    while (parts.size() < kMaxFields - 1) {
        const int at = line.indexOf(separator, from, Qt::CaseInsensitive);
        if (at < 0) break;
        parts << line.mid(from, at - from);
        from = at + static_cast<int>(separator.size());
    }
    parts << line.mid(from);
    return parts;
}

void frm_AnzeigeSchrottgrenzenDateiImport::cmd_SG_ASCIImport_Click() {
    platform::CommonDialog cmdDatei;
    cmdDatei.parent = this;
    cmdDatei.FileName.clear();
    cmdDatei.FilterIndex = 2;
    cmdDatei.ShowOpen();
    if (cmdDatei.FileName.isEmpty()) return;
    readFile(cmdDatei.FileName);
}

bool frm_AnzeigeSchrottgrenzenDateiImport::readFile(const QString& path) {
    const auto refuse = [&](long number, const QString& why) {
        core::ReportError(platform::ComError(number, why + QStringLiteral(": ") + path), kForm,
                          QStringLiteral("cmd_SG_ASCIImport_Click"), 0);
        return false;
    };
    // A file far beyond any table (a log or an image chosen by mistake) is not taken into
    // memory: the program would stall or run out of it.
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kMaxBytes)
        return refuse(7, QStringLiteral("File too large for a table of scrap limits (%1 bytes)")
                             .arg(info.size()));
    // Read as the program reads its files: a pipe nobody writes to or a device without end
    // (chosen by mistake) raises instead of holding the program or filling its memory.
    QByteArray bytes;
    try {
        bytes = platform::ReadAllBytes(path);
    } catch (const platform::ComError& error) {
        return refuse(error.number(), QStringLiteral("File not found or not readable (") +
                                          error.description() + QLatin1Char(')'));
    }
    // A spreadsheet's UTF-8 or Unicode text export may start with a byte-order mark: read in
    // that encoding, the mark not part of the first name.
    const QString content = importText(bytes);
    // Lines end at CR LF, CR or LF; a last line without a line end counts.
    const QStringList lines = platform::splitLines(content);
    if (lines.size() > kMaxLines)
        return refuse(
            6,
            QStringLiteral("More than %1 lines (%2) in the file").arg(kMaxLines).arg(lines.size()));

    platform::FlexGrid* grid = FlexGridSchrottgrenzenImport;
    grid->setCols(0);
    grid->setRows(0);
    linesRead_ = 0;
    std::vector<QStringList> split;
    int columns = 0;
    for (const QString& line : lines) {
        split.push_back(splitFields(line, tbx_Trennzeichen->text()));
        columns = qMax(columns, static_cast<int>(split.back().size()));
    }
    linesRead_ = static_cast<int>(split.size());
    grid->setRows(linesRead_);
    grid->setCols(columns);
    for (int r = 0; r < linesRead_; ++r)
        for (int k = 0; k < split[static_cast<size_t>(r)].size(); ++k)
            if (!split[static_cast<size_t>(r)][k].isEmpty())
                grid->setTextMatrix(r, k, split[static_cast<size_t>(r)][k]);
    fra_Bereiche->setVisible(linesRead_ > 0);
    ImportGridLayout();
    return true;
}

void frm_AnzeigeSchrottgrenzenDateiImport::FlexGridSchrottgrenzenImport_DblClick() {
    const RoleCell cell{FlexGridSchrottgrenzenImport->currentColumn(),
                        FlexGridSchrottgrenzenImport->currentRow()};
    if (cell.column < 0 || cell.row < 0) return;
    if (rbt_Merkmal->isChecked()) {
        nameCell = cell;
        rbt_ObereSG->setChecked(true);
    } else if (rbt_ObereSG->isChecked()) {
        upperCell = cell;
        rbt_UntereSG->setChecked(true);
    } else if (rbt_UntereSG->isChecked()) {
        lowerCell = cell;
        rbt_Merkmal->setChecked(true);
    }
    showRoleColours();
}

bool frm_AnzeigeSchrottgrenzenDateiImport::but_Uebernehmen_Click() {
    platform::FlexGrid* grid = FlexGridSchrottgrenzenImport;
    const int columns = grid->Cols();
    for (const RoleCell* cell : {&nameCell, &upperCell, &lowerCell}) {
        if (!assigned(*cell) || cell->column >= columns || nameCell.row >= grid->Rows()) {
            platform::MessageBoxes::show(
                scrapText(55, QStringLiteral("Die gewählten Spalten passen nicht zur gelesenen "
                                             "Datei. Wählen Sie die Spalten für Merkmal, obere "
                                             "und untere Schrottgrenze erneut.")),
                platform::mb::OKOnly + platform::mb::Exclamation);
            return false;
        }
    }
    struct Item {
        QString name, upper, lower;
        bool used = false;
    };
    std::vector<Item> items;
    for (int r = nameCell.row; r < grid->Rows(); ++r)
        items.push_back({grid->TextMatrix(r, nameCell.column),
                         grid->TextMatrix(r, upperCell.column),
                         grid->TextMatrix(r, lowerCell.column)});
    if (frm_Schrottgrenzen::isLoaded()) {
        frm_Schrottgrenzen* window = frm_Schrottgrenzen::instance();
        platform::FlexGrid* editor = window->FlexGridSchrottgrenzen;
        for (int e = 1; e < editor->Rows(); ++e) {
            const QString name = editor->TextMatrix(e, 0);
            for (Item& item : items) {
                if (item.used || item.name != name) continue;
                item.used = true;
                // A field the file leaves empty holds no limit: the row keeps its own, or
                // the scrap-limit file would get a limit that no check can read.
                if (!item.upper.trimmed().isEmpty()) editor->setTextMatrix(e, 6, item.upper);
                if (!item.lower.trimmed().isEmpty()) editor->setTextMatrix(e, 7, item.lower);
                break;
            }
        }
        // The text box over the current cell shows what the cell now holds: typing on from
        // the old text would put that back.
        window->cellEditor()->cellChanged();
    }
    close();
    return true;
}

void frm_AnzeigeSchrottgrenzenDateiImport::but_Schliessen_Click() { close(); }

void frm_AnzeigeSchrottgrenzenDateiImport::closeEvent(QCloseEvent* event) {
    if (!unloading_) {
        unloading_ = true;
        linesRead_ = 0;
        if (frm_Schrottgrenzen::isLoaded() && !frm_Schrottgrenzen::instance()->unloading())
            frm_Schrottgrenzen::instance()->show();
        // Unloaded: the next opening loads a fresh window.
        if (loaded_ == this) loaded_.clear();
    }
    event->accept();
}

bool frm_AnzeigeSchrottgrenzenDateiImport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tbx_Trennzeichen && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            tbx_Trennzeichen->insert(QStringLiteral("\t"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frm_AnzeigeSchrottgrenzenDateiImport::keyPressEvent(QKeyEvent* event) {
    if (core::HandleHelpKey(this, event)) return;
    QWidget::keyPressEvent(event);
}

}  // namespace scraplimits
