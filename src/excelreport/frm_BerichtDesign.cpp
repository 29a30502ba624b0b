#include "excelreport/frm_BerichtDesign.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <optional>

#include "core/AdvFunctions.h"
#include "core/DialogSupport.h"
#include "core/FileEncoding.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsGlobals.h"
#include "core/SettingsStore.h"
#include "core/UploadFiles.h"
#include "core/WindowOnTop.h"
#include "excelreport/ReportDescriptionFile.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/FlexGrid.h"
#include "platform/MessageBoxes.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"
#include "resultfiles/HeaderDataFile.h"
#include "resultfiles/frm_Kopfdaten.h"

namespace excelreport {

namespace {

const QString kForm = QStringLiteral("frm_BerichtDesign");

// Every cell of a grid's rows below its heading row.
QList<QStringList> bodyRows(const platform::FlexGrid& grid) {
    QList<QStringList> rows;
    for (int row = 1; row < grid.Rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.Cols(); ++column) cells << grid.TextMatrix(row, column);
        rows.append(cells);
    }
    return rows;
}

// A setting's text as a boolean the way the store writes them ("True"/"1"/"-1").
bool textIsTrue(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.isEmpty() || t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    return platform::Val(t) != 0;
}

// The lines after the header-data marker of a description file.
QStringList headerNamesOf(const QString& file) {
    const std::optional<QString> text = core::ReadFile(file);
    if (!text) return {};
    return DescriptionHeaderNames(platform::splitLines(*text));
}

}  // namespace

QPointer<frm_BerichtDesign> frm_BerichtDesign::loaded_;

frm_BerichtDesign* frm_BerichtDesign::instance() {
    return core::loadedInstance(
        loaded_, [] { return new frm_BerichtDesign; }, &frm_BerichtDesign::Form_Load);
}

bool frm_BerichtDesign::isLoaded() { return !loaded_.isNull(); }

void frm_BerichtDesign::showModeless(std::function<void()> onClosed) {
    frm_BerichtDesign* dialog = instance();
    if (onClosed) dialog->onClosed_ = std::move(onClosed);
    core::BringUp(dialog);
}

frm_BerichtDesign::frm_BerichtDesign() : QDialog(nullptr) {
    using core::named;
    setObjectName(kForm);
    setModal(false);
    setWindowTitle(QStringLiteral("Berichtskonfiguration"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Arial")));

    frm_Tabelle = named(new QGroupBox(QStringLiteral("Beschreibung des Excel Formulars"), this),
                        "frm_Tabelle");
    Frame1 = named(new QGroupBox(QStringLiteral("Berichtsformat"), frm_Tabelle), "Frame1");
    Frame2 = named(new QGroupBox(QStringLiteral("Kopdaten"), frm_Tabelle), "Frame2");
    Frame3 = named(new QGroupBox(QStringLiteral("Systemdaten"), frm_Tabelle), "Frame3");
    Frame4 = named(new QGroupBox(QStringLiteral("Messprogrammdaten"), frm_Tabelle), "Frame4");

    OptRow[0] = named(new QRadioButton(QStringLiteral("   Merkmale in Zeilen"), Frame1), "OptRow0");
    OptRow[1] =
        named(new QRadioButton(QStringLiteral("   Merkmale in Spalten"), Frame1), "OptRow1");
    OptRow[0]->setChecked(true);
    auto* orientation = new QVBoxLayout(Frame1);
    orientation->addWidget(OptRow[0]);
    orientation->addWidget(OptRow[1]);

    auto* program = new QFormLayout(Frame4);
    // Twenty-three rows of boxes one below the other: close together, so that the dialog with
    // its title bar fits a screen of 1024 pixels' height.
    program->setVerticalSpacing(2);
    auto* system = new QFormLayout(Frame3);
    // The label in front of a box, with its built-in caption (rows orientation).
    const std::vector<std::tuple<const char*, const char*, const char*>> labelOf = {
        {"txtRoStart", "Label1", "Merkmale in Zeile"},
        {"txtRoEnd", "Label2", "bis"},
        {"txtSpalteStart", "Label3", "Messwert in Spalte"},
        {"CtxtID", "Label5", "ID in Spalte"},
        {"CtxtNominal", "Label8", "Nennwert in Spalte"},
        {"CtxtUTol", "Label7", "Untere Tol. in Spalte"},
        {"CtxtOTol", "Label6", "Obere Tol. in Spalte"},
        {"CtxtDev", "Label9", "Abweichung in Spalte *"},
        {"CtxtATol", "C", "Au\u00dfer Tol. in Spalte *"},
        {"CtxtSymbol", "Label4", "Symbol in Spalte"},
        {"CtxtKommentar", "Label10", "Kommentar in Spalte"},
        {"NtxtKommentLen", "Label11", "Kommentarl\u00e4nge"},
        {"txtDate", "Label14", "Datum in Zeile"},
        {"txtTime", "Label15", "Uhrzeit in Zeile"},
        {"CtxtElement1", "Label16", "Element 1 - 3 in Spalten"},
        {"CtxtBezug1", "Label17", "Bezug 1 - 3 in Spalten"},
        {"CtxtEinheit", "Label18", "Einheit in Spalte"},
        {"CtxtLfdNr", "Label19", "Laufende Nummer"},
        {"ZtxtProgrammnameZeile", "Label22", "Programmname"},
        {"ZtxtZeichnungsnummerZeile", "Label23", "Zeichnungsnummer"},
        {"ZtxtAenderungsstandZeile", "Label24", "\u00c4nderungsstand"},
        {"StxtSeitennummerSpalte", "Label25", "Current Page"},
        {"StxtSeitenAnzahlSpalte", "Label26", "Number of Pages"},
    };
    // A box with the label in front of it; a row of the form `form` unless that is null.
    QHash<QString, std::pair<QLabel*, QLineEdit*>> made;
    auto box = [this, labelOf, &made](const char* name, QFormLayout* form) {
        auto* edit = named(new QLineEdit(this), name);
        edit->installEventFilter(this);
        auto* label = new QLabel;
        for (const auto& [boxName, labelName, caption] : labelOf)
            if (qstrcmp(boxName, name) == 0) {
                named(label, labelName);
                label->setText(QString::fromUtf8(caption));
                labels_.insert(QString::fromLatin1(labelName), label);
            }
        if (form) form->addRow(label, edit);
        made.insert(QString::fromLatin1(name), {label, edit});
        return edit;
    };
    txtRoStart_ = box("txtRoStart", program);
    txtRoEnd_ = box("txtRoEnd", program);
    txtSpalteStart_ = box("txtSpalteStart", program);
    NtxtKommentLen_ = box("NtxtKommentLen", program);
    using namespace core;
    const std::vector<std::pair<const char*, QString*>> refs = {
        {"CtxtID", &FormIDColum},
        {"CtxtNominal", &FormNominalColum},
        {"CtxtUTol", &FormUTolColum},
        {"CtxtOTol", &FormOTolColum},
        {"CtxtDev", &FormDevColum},
        {"CtxtATol", &FormATolColum},
        {"CtxtSymbol", &FormSymbolColum},
        {"CtxtKommentar", &FormCommentColum},
        {"txtDate", &FormDateRow},
        {"txtTime", &FormTimeRow},
        {"CtxtElement1", &Element1Colum},
        {"CtxtElement2", &Element2Colum},
        {"CtxtElement3", &Element3Colum},
        {"CtxtBezug1", &Bezug1Colum},
        {"CtxtBezug2", &Bezug2Colum},
        {"CtxtBezug3", &Bezug3Colum},
        {"CtxtEinheit", &EinheitColum},
        {"ZtxtProgrammnameZeile", &ZeileProgrammName},
        {"StxtProgrammnameSpalte", &SpalteProgrammName},
        {"ZtxtZeichnungsnummerZeile", &ZeileZeichnungsnummer},
        {"StxtZeichnungsnummerSpalte", &SpalteZeichnungsnummer},
        {"ZtxtAenderungsstandZeile", &ZeileAenderungsstand},
        {"StxtAenderungsstandSpalte", &SpalteAenderungsstand},
        {"StxtSeitennummerSpalte", &SeitennummerSpalte},
        {"ZtxtSeitennummerZeile", &SeitennummerZeile},
        {"StxtSeitenAnzahlSpalte", &strSeitenAnzahlSpalte},
        {"ZtxtSeitenAnzahlZeile", &SeitenAnzahlZeile},
        {"CtxtLfdNr", &LfdNr},
    };
    for (const auto& [name, setting] : refs) {
        const QString n = QString::fromLatin1(name);
        const bool systemData = n == QLatin1String("CtxtLfdNr") || n == QLatin1String("txtDate") ||
                                n == QLatin1String("txtTime");
        // The row and column boxes of a cell are laid out in pairs below.
        const bool cell =
            n.startsWith(QLatin1String("Ztxt")) || n.startsWith(QLatin1String("Stxt"));
        refBoxes_.push_back({name, setting,
                             box(name, cell         ? nullptr
                                       : systemData ? system
                                                    : program)});
    }

    for (const auto& [labelName, caption] : std::vector<std::pair<const char*, const char*>>{
             {"Label20", "Zeile"},
             {"Label21", "Spalte"},
             {"Label12", "* Nur bei Berichten f\u00fcr eine Messung (ein Bauteil) zu verwenden"},
             {"Label13", "VM: Verwende Messwertzeile bzw. Spalte"}}) {
        auto* label = named(new QLabel(QString::fromUtf8(caption)), labelName);
        labels_.insert(QString::fromLatin1(labelName), label);
    }
    // The cells of the program name, drawing number, revision, page number and page count: the
    // row box under the heading Label20 and the column box beside it under Label21, so that
    // the two headings name the boxes they stand over.
    const auto pair = [](QWidget* left, QWidget* right) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(left, 1);
        row->addWidget(right, 1);
        return row;
    };
    // The headings take their width from the boxes below them, not from their texts.
    for (const char* heading : {"Label20", "Label21"})
        labels_.value(heading)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    program->addRow(new QLabel, pair(labels_.value("Label20"), labels_.value("Label21")));
    QWidget* previous = made.value(QStringLiteral("CtxtEinheit")).second;
    for (const char* cell :
         {"Programmname", "Zeichnungsnummer", "Aenderungsstand", "Seitennummer", "SeitenAnzahl"}) {
        const auto [rowLabel, rowBox] = made.value(QStringLiteral("Ztxt%1Zeile").arg(cell));
        const auto [columnLabel, columnBox] = made.value(QStringLiteral("Stxt%1Spalte").arg(cell));
        // One of the two has the cell's caption; the other is not needed.
        const bool rowNamed = !rowLabel->objectName().isEmpty();
        program->addRow(rowNamed ? rowLabel : columnLabel, pair(rowBox, columnBox));
        delete (rowNamed ? columnLabel : rowLabel);
        // Tab goes through the boxes as they are shown, row box first.
        setTabOrder(previous, rowBox);
        setTabOrder(rowBox, columnBox);
        previous = columnBox;
    }
    labels_.value("Label13")->setStyleSheet(QStringLiteral("color: blue;"));

    MSFlexGrid1 = named(new platform::FlexGrid(Frame2), "MSFlexGrid1");
    // The last column fills the grid, which is never narrower than its three columns.
    MSFlexGrid1->setStretchLastColumn(true);
    MSFlexGrid1->setCols(3);
    MSFlexGrid1->setRows(2);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->installEventFilter(this);
    // The edit box lies over the grid's current cell: in the grid's frame, outside its
    // layout, without a border, light cyan, reached by clicking a cell only.
    NtxtGrid = named(new QLineEdit(Frame2), "NtxtGrid");
    NtxtGrid->installEventFilter(this);
    NtxtGrid->setFrame(false);
    NtxtGrid->setStyleSheet(QStringLiteral("background-color: rgb(192, 255, 255);"));
    NtxtGrid->setFocusPolicy(Qt::ClickFocus);
    NtxtGrid->hide();
    connect(MSFlexGrid1, &QTableWidget::cellClicked, this, [this] { MSFlexGrid1_Click(); });
    connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this,
            [this](int, int, int previousRow, int previousColumn) {
                MSFlexGrid1_LeaveCell(previousRow, previousColumn);
                MSFlexGrid1_RowColChange();
            });
    // The names dialog refills the grid while the box may still lie over a cell: the values
    // move with their names, so the cell under the box now belongs to another name (or is
    // gone), and the box's old text must not be written there. The typed value is already in
    // its cell, since the box lost the focus to that dialog.
    const auto namesChanged = [this] {
        if (NtxtGrid->isVisible()) resetGridEditBox();
    };
    connect(MSFlexGrid1->model(), &QAbstractItemModel::rowsInserted, this, namesChanged);
    connect(MSFlexGrid1->model(), &QAbstractItemModel::rowsRemoved, this, namesChanged);
    connect(MSFlexGrid1->model(), &QAbstractItemModel::dataChanged, this,
            [namesChanged](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.column() == 0 && bottomRight.row() >= 1) namesChanged();
            });
    for (QScrollBar* bar : {MSFlexGrid1->verticalScrollBar(), MSFlexGrid1->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (NtxtGrid->isVisible()) MSFlexGrid1->PlaceOverCurrentCell(NtxtGrid);
        });
    CmdKopfSetup = named(new QPushButton(QStringLiteral("Kopfdaten Set"), Frame2), "CmdKopfSetup");
    CmdKopfSetup->setStyleSheet(QStringLiteral("background-color: palette(light);"));
    auto* header = new QVBoxLayout(Frame2);
    header->addWidget(MSFlexGrid1);
    header->addWidget(CmdKopfSetup);
    header->addWidget(labels_.value("Label13"));
    Frame2->setVisible(false);

    auto* table = new QHBoxLayout(frm_Tabelle);
    auto* left = new QVBoxLayout;
    left->addWidget(Frame1);
    left->addWidget(Frame3);
    left->addWidget(Frame2);
    table->addLayout(left);
    table->addWidget(Frame4);

    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdCancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), "cmdCancel");
    cmdLoad = named(new QPushButton(QStringLiteral("Laden"), this), "cmdLoad");
    cmdSaveAs = named(new QPushButton(QStringLiteral("Speichern"), this), "cmdSaveAs");
    cmdOK->setStyleSheet(QStringLiteral("background-color: rgb(192, 255, 192);"));
    cmdCancel->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 192);"));
    for (QPushButton* b : {cmdOK, cmdCancel, cmdLoad, cmdSaveAs, CmdKopfSetup})
        b->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frm_BerichtDesign::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frm_BerichtDesign::cmdCancel_Click);
    connect(CmdKopfSetup, &QPushButton::clicked, this, &frm_BerichtDesign::CmdKopfSetup_Click);
    connect(cmdLoad, &QPushButton::clicked, this, &frm_BerichtDesign::cmdLoad_Click);
    connect(cmdSaveAs, &QPushButton::clicked, this, &frm_BerichtDesign::cmdSaveAs_Click);
    CommonDialog1.parent = this;

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdLoad);
    buttons->addWidget(cmdSaveAs);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frm_Tabelle);
    layout->addWidget(labels_.value("Label12"));
    layout->addLayout(buttons);
    for (int i = 0; i < 2; ++i)
        connect(OptRow[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked) OptRow_Click(i);
        });

    // The names dialog fills this grid when it was opened from here.
    resultfiles::frm_Kopfdaten::setDesignGridHook(
        []() -> platform::FlexGrid* { return loaded_ ? loaded_->MSFlexGrid1 : nullptr; });
}

frm_BerichtDesign::~frm_BerichtDesign() = default;

QLineEdit* frm_BerichtDesign::textBox(const QString& name) const {
    for (QLineEdit* edit : {txtRoStart_, txtRoEnd_, txtSpalteStart_, NtxtKommentLen_, NtxtGrid})
        if (edit->objectName() == name) return edit;
    for (const RefBox& r : refBoxes_)
        if (QLatin1String(r.name) == name) return r.box;
    return nullptr;
}

void frm_BerichtDesign::Form_Load() {
    using namespace core;
    int line = 0;
    try {
        blnKeineRueckfrage = true;
        line = 10;
        RegLesen();
        line = 20;
        if (textIsTrue(HEADER)) {
            Frame2->setVisible(true);
            MSFlexGrid1->setColWidth(0, 1900);
            MSFlexGrid1->setColWidth(1, 900);
            MSFlexGrid1->setColWidth(2, 900);
            if (blnLanguageLoaded) {
                CmdKopfSetup->setText(languageLine(LanguageStrings.frm_MainWindow, 18));
                const QStringList& s = LanguageStrings.frm_ReportDesignSetup;
                MSFlexGrid1->setTextMatrix(0, 0, QStringLiteral(" ") + languageLine(s, 2));
                MSFlexGrid1->setTextMatrix(0, 1, QStringLiteral(" ") + languageLine(s, 3));
                MSFlexGrid1->setTextMatrix(0, 2, QStringLiteral(" ") + languageLine(s, 4));
            }
            MSFlexGrid1->setColAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            MSFlexGrid1->setColAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        }
        line = 30;
        if (!LastUsedConfig.isEmpty()) {
            txtRoStart_->setText(QString::number(FormStartRow));
            txtRoEnd_->setText(QString::number(FormEndRow));
            txtSpalteStart_->setText(FormMeasColums);
            NtxtKommentLen_->setText(CommentLength);
            for (const RefBox& r : refBoxes_) r.box->setText(*r.setting);
            // Exclusive buttons cannot be unchecked, so the other one is selected instead.
            OptRow[blnZeilen ? 0 : 1]->setChecked(true);
            line = 40;
            fillGrid();
        }
        line = 50;
        if (blnLanguageLoaded) setTexts();
        NtxtGrid->setText(MSFlexGrid1->TextMatrix(1, 1));
        if (AlwaysOnTop == 1) WindowOnTop(this, true);
        blnKeineRueckfrage = false;
    } catch (const std::exception& e) {
        blnKeineRueckfrage = false;
        ReportError(e, kForm, QStringLiteral("Form_Load"), line, ErrorBox::NoIcon);
    }
}

void frm_BerichtDesign::setTexts() {
    using namespace core;
    const QStringList& s = LanguageStrings.frm_ReportDesignSetup;
    const QStringList& m = LanguageStrings.frm_MainWindow;
    setWindowTitle(languageLine(s, 5) + QStringLiteral("   ---   ") + LastUsedConfig);
    frm_Tabelle->setTitle(languageLine(s, 6));
    Frame1->setTitle(languageLine(s, 7));
    Frame2->setTitle(languageLine(s, 8));
    Frame3->setTitle(languageLine(s, 9));
    Frame4->setTitle(languageLine(s, 10));
    labels_.value("Label2")->setText(languageLine(s, 11));
    labels_.value("Label11")->setText(languageLine(s, 12));
    labels_.value("Label12")->setText(QStringLiteral("* ") + languageLine(s, 13));
    labels_.value("Label13")->setText(QStringLiteral("VM: ") + languageLine(s, 14));
    cmdOK->setText(languageLine(s, 15));
    cmdCancel->setText(languageLine(s, 16));
    cmdSaveAs->setText(languageLine(s, 17));
    cmdLoad->setText(languageLine(s, 18));
    OptRow[0]->setText(languageLine(s, 19));
    OptRow[1]->setText(languageLine(s, 36));
    SetOrientationCaptions(OptRow[0]->isChecked() ? 0 : 1);
    labels_.value("Label22")->setText(languageLine(m, 32));
    labels_.value("Label20")->setText(languageLine(s, 37).mid(2));
    labels_.value("Label21")->setText(languageLine(s, 21).mid(2));
    labels_.value("Label24")->setText(languageLine(m, 33));
    labels_.value("Label23")->setText(languageLine(m, 34));
    labels_.value("Label25")->setText(languageLine(s, 53));
    labels_.value("Label26")->setText(languageLine(s, 54));
}

void frm_BerichtDesign::SetOrientationCaptions(int index) {
    if (!core::blnLanguageLoaded) return;
    static const char* const kLabels[] = {
        "Label1", "Label3",  "Label5",  "Label8",  "Label7",  "Label6",  "Label9",  "C",
        "Label4", "Label10", "Label14", "Label15", "Label16", "Label17", "Label18", "Label19"};
    const int first = index == 0 ? 19 : 35;
    for (int k = 0; k < 16; ++k) {
        QString text = core::languageLine(core::LanguageStrings.frm_ReportDesignSetup, first + k);
        if (qstrcmp(kLabels[k], "Label9") == 0 || qstrcmp(kLabels[k], "C") == 0)
            text += QStringLiteral(" *");
        labels_.value(QString::fromLatin1(kLabels[k]))->setText(text);
    }
}

void frm_BerichtDesign::OptRow_Click(int Index) {
    // Runs from a click, so nothing may leave it. A language file short of a line costs that
    // caption (with the error report) or the question's wording, never the change itself.
    const auto captions = [this, Index] {
        try {
            SetOrientationCaptions(Index);
        } catch (const std::exception& e) {
            core::ReportError(e, kForm, QStringLiteral("OptRow_Click"), 0, core::ErrorBox::NoIcon);
        }
    };
    if (blnKeineRueckfrage) {
        captions();
        return;
    }
    QString question = QStringLiteral("Change the report orientation? The design is emptied.");
    if (core::blnLanguageLoaded) {
        try {
            const QStringList& s = core::LanguageStrings.frm_ReportDesignSetup;
            question = core::languageLine(s, 51) + QLatin1Char('\n') + core::languageLine(s, 52);
        } catch (const std::exception&) {
        }
    }
    if (platform::MessageBoxes::show(question, platform::mb::YesNo + platform::mb::Question,
                                     QString(), this) == platform::MsgResult::Yes) {
        captions();
        ResetReportDesign();
        return;
    }
    blnKeineRueckfrage = true;
    OptRow[Index != 0 ? 0 : 1]->setChecked(true);
    blnKeineRueckfrage = false;
}

void frm_BerichtDesign::ResetReportDesign() {
    if (blnKeineRueckfrage) return;
    QString title = QStringLiteral("Berichtskonfiguration");
    if (core::blnLanguageLoaded) {
        try {
            title = core::languageLine(core::LanguageStrings.frm_ReportDesignSetup, 5);
        } catch (const std::exception&) {
        }
    }
    setWindowTitle(title + QStringLiteral("   ---   "));
    const QString caption = ReportCaption();
    setMainCaption(caption.left(caption.size() - core::LastUsedConfig.size()));
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->clear();
    for (int i = 1; i < MSFlexGrid1->Rows(); ++i) {
        MSFlexGrid1->setTextMatrix(i, 1, QString());
        MSFlexGrid1->setTextMatrix(i, 2, QString());
    }
}

void frm_BerichtDesign::fillGrid() {
    using namespace core;
    KopfdatenNamen = headerNamesOf(LastUsedConfig);
    bool numeric = false;
    const int n = AnzahlDerKopfdatenZeilen.trimmed().toInt(&numeric);
    if (!AnzahlDerKopfdatenZeilen.trimmed().isEmpty() && !numeric)
        throw platform::ComError(13, QStringLiteral("Type mismatch"));
    if (n > 0 && n == KopfdatenNamen.size()) {
        MSFlexGrid1->setRows(n + 1);
        for (int j = 1; j <= n; ++j) {
            MSFlexGrid1->setTextMatrix(j, 0, KopfdatenNamen.at(j - 1));
            const bool has = Kopfdaten.upperBound() >= j;
            MSFlexGrid1->setTextMatrix(j, 1, has ? Kopfdaten(1, j) : QString());
            MSFlexGrid1->setTextMatrix(j, 2, has ? Kopfdaten(2, j) : QString());
        }
        return;
    }
    const QString path = resultfiles::HeaderDataPath();
    if (!platform::FileExists(path)) {
        const QString text =
            blnLanguageLoaded
                ? languageLine(LanguageStrings.MessageBoxen, 5)
                : QStringLiteral("File for header data configuration is missing (HeaderData.cfg)");
        platform::MessageBoxes::show(text, platform::mb::OKOnly + platform::mb::Critical, QString(),
                                     this);
        return;
    }
    const std::optional<QString> text = ReadFile(path);
    if (!text) return;
    // An empty last line is an empty name, as in the main window's grid; the piece after
    // the final line end is no line.
    const QStringList lines = platform::splitLines(*text);
    // Every row at once: grown a row per name, the grid restyled all its rows each time.
    if (!lines.isEmpty()) MSFlexGrid1->setRows(static_cast<int>(lines.size()) + 1);
    for (int k = 1; k <= lines.size(); ++k)
        MSFlexGrid1->setTextMatrix(k, 0, QStringLiteral(" ") + lines.at(k - 1));
}

namespace {

void showChanged(const QString& result, QWidget* parent) {
    platform::MessageBoxes::show(
        QStringLiteral("This value is not allowed and will be changed to <") + result +
            QStringLiteral(">"),
        platform::mb::OKOnly + platform::mb::Exclamation, QString(), parent);
}

// A conversion that failed leaves "NotUsed" and says why.
QString conversionFailed(const std::exception& e, const QString& procedure, int line,
                         QWidget* parent) {
    platform::MessageBoxes::show(QStringLiteral("This value is not allowed for Excel rows/columns"),
                                 platform::mb::OKOnly + platform::mb::Critical, QString(), parent);
    long number = platform::err::Overflow;
    QString description = QString::fromUtf8(e.what());
    if (const auto* com = dynamic_cast<const platform::ComError*>(&e)) {
        number = com->number();
        description = com->description();
    }
    core::writeDebugFile(QStringLiteral("%1 (%2)").arg(number).arg(description), kForm, procedure,
                         line);
    return QStringLiteral("NotUsed");
}

bool isNotUsed(const QString& text) {
    const QString u = text.trimmed().toUpper();
    return u.isEmpty() || u == QLatin1String("NOTUSED");
}

}  // namespace

qint16 frm_BerichtDesign::LetterIndex(QChar c) {
    return static_cast<qint16>(c.toUpper().unicode() - 64);
}

QString frm_BerichtDesign::getColLetter(const QString& iCol) {
    int line = 0;
    try {
        QString result;
        line = 10;
        if (isNotUsed(iCol)) {
            result = QStringLiteral("NotUsed");
        } else if (platform::isNumeric(iCol)) {
            line = 20;
            double n = platform::toDouble(iCol);
            platform::toInt32(n);  // beyond 32 bits is refused
            line = 30;
            while (n > 0) {
                const double r = std::fmod(std::nearbyint(n - 1), 26.0);
                result.prepend(QChar(65 + static_cast<int>(r)));
                n = std::floor((n - 1) / 26.0);
            }
        } else {
            line = 40;
            result = iCol.left(3);
            for (QChar c : result) {
                const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                    (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
                if (!letter && c != QLatin1Char(' ')) {
                    result = QStringLiteral("NotUsed");
                    break;
                }
            }
        }
        if (result != iCol) showChanged(result, this);
        return result;
    } catch (const std::exception& e) {
        return conversionFailed(e, QStringLiteral("getColLetter"), line, this);
    }
}

QString frm_BerichtDesign::getColIndex(const QString& sColRef) {
    int line = 0;
    try {
        QString result;
        line = 10;
        if (platform::isNumeric(sColRef)) {
            result = sColRef;
        } else if (isNotUsed(sColRef)) {
            result = QStringLiteral("NotUsed");
        } else {
            line = 20;
            double v = 0;
            const qsizetype len = sColRef.size();
            for (qsizetype k = len; k >= 1; --k) {
                v = platform::toInt32(std::pow(26.0, static_cast<double>(len - k)) *
                                          LetterIndex(sColRef.at(k - 1)) +
                                      v);
                if (v > 16384) {
                    v = 16384;
                    break;
                }
            }
            result = QString::number(static_cast<qint32>(v));
        }
        if (result != sColRef) showChanged(result, this);
        return result;
    } catch (const std::exception& e) {
        return conversionFailed(e, QStringLiteral("getColIndex"), line, this);
    }
}

QString frm_BerichtDesign::NormalizeCellRef(const QString& controlName, QLineEdit* box) {
    const QString t = box->text();
    const QChar p = controlName.isEmpty() ? QChar() : controlName.at(0).toUpper();
    const bool rows = OptRow[0]->isChecked();
    if (p == QLatin1Char('S')) return getColLetter(t);
    if (p == QLatin1Char('Z')) return getColIndex(t);
    if (p == QLatin1Char('C')) return rows ? getColLetter(t) : getColIndex(t);
    if (controlName == QLatin1String("txtDate") || controlName == QLatin1String("txtTime"))
        return rows ? getColIndex(t) : getColLetter(t);
    return t;
}

bool frm_BerichtDesign::AllTextBoxesEmpty() const {
    for (const QLineEdit* edit : findChildren<QLineEdit*>())
        if (!edit->text().isEmpty()) return false;
    return true;
}

bool frm_BerichtDesign::ValidateReportDesign() {
    auto refuse = [this](const char* text) {
        platform::MessageBoxes::show(QString::fromLatin1(text),
                                     platform::mb::OKOnly + platform::mb::Critical, QString(),
                                     this);
        return false;
    };
    if (AllTextBoxesEmpty()) return refuse("Empty settings are not allowed.");
    // A row no number can hold (hundreds of digits pasted) is as wrong as none; its overflow
    // must not escape the button.
    const auto rowValue = [](const QLineEdit* box) {
        try {
            return platform::Val(box->text());
        } catch (const platform::ComError&) {
            return 0.0;
        }
    };
    const double start = rowValue(txtRoStart_);
    const double end = rowValue(txtRoEnd_);
    if (!(start > 0 && end > 0)) return refuse("Start/End row/column values not correct.");
    if (end < start) return refuse("Start row cannot be greater than end row.");
    return !txtSpalteStart_->text().trimmed().isEmpty();
}

bool frm_BerichtDesign::cmdOK_Click() {
    using namespace core;
    int line = 0;
    // The layout in use before the OK: a design the store refuses is not left in use, so a
    // Cancel afterwards does not write the reports with cells the store never took. The count,
    // stored alone first, goes back into the store as the store held it (memory may hold a
    // loaded description's count).
    std::optional<ReportLayoutSnapshot> before;
    std::optional<QString> storedCount;  // set once the count was stored alone
    const auto takeBack = [&] {
        if (!before) return;
        before->restore();
        if (!storedCount) return;
        try {
            SaveKopfdatenCount(*storedCount);
        } catch (const std::exception& e) {
            ReportError(e, kForm, QStringLiteral("cmdOK_Click"), line, ErrorBox::LogOnly);
        }
    };
    try {
        // What was typed into the grid's box belongs to its cell.
        if (NtxtGrid->isVisible()) MSFlexGrid1_LeaveCell(gridEditRow_, gridEditColumn_);
        blnKopfdatenVomHauptfenster = true;
        line = 10;
        if (!ValidateReportDesign()) return false;
        before.emplace();
        line = 20;
        blnZeilen = OptRow[0]->isChecked();
        line = 30;
        FormStartRow = platform::toInt16(platform::Val(txtRoStart_->text()));
        line = 40;
        FormEndRow = platform::toInt16(platform::Val(txtRoEnd_->text()));
        line = 50;
        FormMeasColums = txtSpalteStart_->text();
        line = 60;
        // A length beyond a 64-bit count is refused by the handler below (Overflow), not
        // stored as a negative number that cuts every comment away.
        const double commentLength = platform::Val(NtxtKommentLen_->text());
        if (!(std::fabs(commentLength) < 9.2e18))
            throw platform::runtimeError(platform::err::Overflow);
        CommentLength = QString::number(static_cast<qint64>(commentLength));
        line = 70;
        for (const RefBox& r : refBoxes_)
            *r.setting = NormalizeCellRef(QLatin1String(r.name), r.box);
        line = 80;
        const int rows = MSFlexGrid1->Rows() - 1;
        // Refused before the count is stored alone: a count the store cannot take back would
        // make every later reading of the settings fail.
        if (rows > kMaxHeaderDataLines) throw platform::runtimeError(platform::err::Overflow);
        AnzahlDerKopfdatenZeilen = QString::number(rows);
        const QString held = StoredKopfdatenCount();
        SaveKopfdatenCount();
        storedCount = held;
        line = 90;
        Kopfdaten.redim(rows);
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= rows; ++i)
                Kopfdaten(j, i) = MSFlexGrid1->TextMatrix(i, j).trimmed();
        line = 100;
        // A store that did not take the design has said why; the dialog stays open so that the
        // design is not lost while the report goes on with the stored one.
        if (!Formular_Einstellungen_in_Registrierung_speichern()) {
            takeBack();
            return false;
        }
        loadUndo_.reset();  // the loaded description is the one in use now
    } catch (const std::exception& e) {
        takeBack();
        ReportError(e, kForm, QStringLiteral("cmdOK_Click"), line, ErrorBox::NoIcon);
        return false;
    }
    unload();
    return true;
}

bool frm_BerichtDesign::Formular_Einstellungen_in_Registrierung_speichern() {
    for (int i = 1; i < MSFlexGrid1->Rows(); ++i)
        for (int j = 1; j <= 2; ++j)
            if (MSFlexGrid1->TextMatrix(i, j).trimmed().isEmpty())
                MSFlexGrid1->setTextMatrix(i, j, QStringLiteral("NotUsed"));
    bool stored = false;
    return core::RegSchreiben(&stored) || stored;
}

void frm_BerichtDesign::cmdCancel_Click() { unload(); }

void frm_BerichtDesign::CmdKopfSetup_Click() {
    core::blnKopfdatenVomHauptfenster = false;
    resultfiles::frm_Kopfdaten::showModeless();
}

void frm_BerichtDesign::unload() {
    if (unloading_) return;
    unloading_ = true;
    hide();
    undoLoad();
    std::function<void()> onClosed = std::move(onClosed_);
    onClosed_ = {};
    if (loaded_ == this) loaded_ = nullptr;
    deleteLater();
    if (onClosed)
        onClosed();
    else
        core::ShowMainWindow();
}

void frm_BerichtDesign::closeEvent(QCloseEvent* event) {
    event->accept();
    unload();
}

void frm_BerichtDesign::reject() { unload(); }

void frm_BerichtDesign::keyPressEvent(QKeyEvent* event) {
    if (core::HandleHelpKey(this, event)) return;
    QDialog::keyPressEvent(event);
}

// F1 is taken before the focused box sees it.
bool frm_BerichtDesign::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MSFlexGrid1) {
        if (event->type() == QEvent::FocusIn) MSFlexGrid1_RowColChange();
        return QDialog::eventFilter(watched, event);
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            core::HandleHelpKey(this, key);
            return true;
        }
        if (edit == NtxtGrid && key->key() == Qt::Key_Escape) {
            // Cancels the cell's edit only; passed on, it would close the dialog and drop
            // the whole design.
            showCellInGridEditBox();
            NtxtGrid->selectAll();
            return true;
        }
        if (edit == NtxtGrid && NtxtGrid_KeyDown(key->key())) return true;
        if (edit && !key->text().isEmpty() && !KeyAllowed(edit->objectName(), key->text().at(0)))
            return true;
    } else if (edit && event->type() == QEvent::FocusIn) {
        MultiEvent_UniEvent(edit->objectName(), edit, 4);
    } else if (edit && event->type() == QEvent::FocusOut) {
        MultiEvent_UniEvent(edit->objectName(), edit, 8);
        if (edit == NtxtGrid && !unloading_) {
            // Another window coming up (a message box) does not end the edit.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                MSFlexGrid1_LeaveCell(gridEditRow_, gridEditColumn_);
            else
                NtxtGrid_LostFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frm_BerichtDesign::MultiEvent_UniEvent(const QString& sName, QLineEdit* sObj, int EventNr) {
    if (EventNr == 4) {
        // Deferred: the box places its cursor after handling the focus itself.
        QMetaObject::invokeMethod(sObj, &QLineEdit::selectAll, Qt::QueuedConnection);
    } else if (EventNr == 8 && !unloading_) {
        sObj->setText(NormalizeCellRef(sName, sObj));
    }
}

bool frm_BerichtDesign::KeyAllowed(const QString& controlName, QChar c) {
    const ushort code = c.unicode();
    if (code == 8) return true;
    if (controlName == QLatin1String("txtRoStart") || controlName == QLatin1String("txtRoEnd") ||
        controlName == QLatin1String("NtxtKommentLen"))
        return code >= '0' && code <= '9';
    if (controlName == QLatin1String("txtSpalteStart"))
        return code == ',' || code == '-' || (code >= 'A' && code <= 'Z') ||
               (code >= 'a' && code <= 'z');
    return true;
}

// ---------------------------------------------------------------------------------------
// Header-data cell grid

void frm_BerichtDesign::resetGridEditBox() {
    // The cell is forgotten first: hiding a focused box ends its edit, which would write the
    // box's text into the cell it remembers.
    gridEditRow_ = 0;
    gridEditColumn_ = 0;
    NtxtGrid->hide();
}

void frm_BerichtDesign::showCellInGridEditBox() {
    // The box over a cell the program has just rewritten shows the new text, or leaving the
    // box would put the old one back.
    if (NtxtGrid->isVisible() && gridEditRow_ >= 1 && gridEditRow_ < MSFlexGrid1->Rows() &&
        gridEditColumn_ >= 1 && gridEditColumn_ < MSFlexGrid1->Cols())
        NtxtGrid->setText(MSFlexGrid1->TextMatrix(gridEditRow_, gridEditColumn_));
}

void frm_BerichtDesign::PlaceGridEditBox() {
    NtxtGrid->setText(
        MSFlexGrid1->TextMatrix(MSFlexGrid1->currentRow(), MSFlexGrid1->currentColumn()));
    MSFlexGrid1->PlaceOverCurrentCell(NtxtGrid);
}

void frm_BerichtDesign::showGridEditBox() {
    gridEditRow_ = MSFlexGrid1->currentRow();
    gridEditColumn_ = MSFlexGrid1->currentColumn();
    PlaceGridEditBox();
    NtxtGrid->show();
    NtxtGrid->raise();
    NtxtGrid->selectAll();
    NtxtGrid->setFocus();
}

void frm_BerichtDesign::MSFlexGrid1_Click() {
    if (MSFlexGrid1->currentRow() >= 1 && MSFlexGrid1->currentColumn() >= 1) showGridEditBox();
}

void frm_BerichtDesign::MSFlexGrid1_RowColChange() {
    if (gridGuard_) return;
    gridGuard_ = true;
    int row = MSFlexGrid1->currentRow();
    int column = MSFlexGrid1->currentColumn();
    // Names and headings are no data cells: the first data cell of that row (or of row 1)
    // becomes the current cell instead.
    if (row >= 0 && column >= 0 && (row < 1 || column < 1) && MSFlexGrid1->Rows() > 1 &&
        MSFlexGrid1->Cols() > 1) {
        row = qMax(row, 1);
        column = qMax(column, 1);
        MSFlexGrid1->setCurrentCell(row, column);
    }
    if (row >= 1 && column >= 1 && (row != gridEditRow_ || column != gridEditColumn_))
        showGridEditBox();
    gridGuard_ = false;
}

void frm_BerichtDesign::MSFlexGrid1_LeaveCell(int row, int column) {
    // Only the cell the box lies over takes its text.
    if (row < 1 || column < 1 || row != gridEditRow_ || column != gridEditColumn_) return;
    if (row >= MSFlexGrid1->Rows() || column >= MSFlexGrid1->Cols()) return;
    MSFlexGrid1->setTextMatrix(row, column, NtxtGrid->text());
}

bool frm_BerichtDesign::NtxtGrid_KeyDown(int key) {
    // Tab moves on like the right arrow, with or without Shift (the box looks at no shift
    // state); it never leaves the box for another control.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) key = Qt::Key_Right;
    if (key != Qt::Key_Right && key != Qt::Key_Left && key != Qt::Key_Up && key != Qt::Key_Down &&
        key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const auto [row, column] = MSFlexGrid1->EditMove(key);
    if (row != MSFlexGrid1->currentRow() || column != MSFlexGrid1->currentColumn())
        MSFlexGrid1->setCurrentCell(row, column);
    MSFlexGrid1_RowColChange();
    return true;
}

void frm_BerichtDesign::NtxtGrid_LostFocus() {
    MSFlexGrid1_LeaveCell(gridEditRow_, gridEditColumn_);
    NtxtGrid->hide();
    MSFlexGrid1_RowColChange();
}

// ---------------------------------------------------------------------------------------
// Description files

namespace {

// The text boxes of a description file's lines 1 to 22 (line 13 is the orientation).
const char* const kFileLineBoxes[22] = {
    "CtxtATol",   "CtxtDev",        "CtxtID",     "CtxtKommentar", "NtxtKommentLen", "CtxtNominal",
    "CtxtOTol",   "txtSpalteStart", "CtxtSymbol", "CtxtUTol",      "txtRoEnd",       "txtRoStart",
    nullptr,      "txtDate",        "txtTime",    "CtxtElement1",  "CtxtElement2",   "CtxtElement3",
    "CtxtBezug1", "CtxtBezug2",     "CtxtBezug3", "CtxtEinheit"};
// The eleven boxes after the header-data cells, in file order.
const char* const kTailBoxes[11] = {"CtxtLfdNr",
                                    "ZtxtProgrammnameZeile",
                                    "StxtProgrammnameSpalte",
                                    "ZtxtZeichnungsnummerZeile",
                                    "StxtZeichnungsnummerSpalte",
                                    "ZtxtAenderungsstandZeile",
                                    "StxtAenderungsstandSpalte",
                                    "StxtSeitennummerSpalte",
                                    "ZtxtSeitennummerZeile",
                                    "StxtSeitenAnzahlSpalte",
                                    "ZtxtSeitenAnzahlZeile"};

bool cfgCharacters(const QString& line, bool comma) {
    if (line.isEmpty()) return false;
    for (const QChar c : line) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                        c == QLatin1Char('[') || c == QLatin1Char(']') ||
                        (comma && c == QLatin1Char(','));
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool frm_BerichtDesign::IsValidCfgLine(const QString& line) { return cfgCharacters(line, false); }

bool frm_BerichtDesign::IsValidCfgColumnList(const QString& line) {
    return cfgCharacters(line, true);
}

void frm_BerichtDesign::setDesignCaption(const QString& file) {
    const QString title = core::blnLanguageLoaded
                              ? core::languageLine(core::LanguageStrings.frm_ReportDesignSetup, 5)
                              : QStringLiteral("Berichtskonfiguration");
    setWindowTitle(title + QStringLiteral("   ---   ") + file);
}

void frm_BerichtDesign::cmdLoad_Click() {
    // The orientation set from the file neither asks nor empties the design.
    blnKeineRueckfrage = true;
    const auto quietEnds = qScopeGuard([this] { blnKeineRueckfrage = false; });
    CommonDialog1.CancelError = true;
    CommonDialog1.Filter = QStringLiteral("CFG file (*.cfg)|*.cfg|");
    CommonDialog1.FileName.clear();
    try {
        CommonDialog1.ShowOpen();
    } catch (const std::exception&) {
        return;  // cancelled
    }
    QString file = CommonDialog1.FileName;
    if (file.isEmpty()) return;
    if (!file.endsWith(QLatin1String(".cfg"))) file += QStringLiteral(".cfg");
    int line = 50;
    try {
        // A file that cannot be read has been reported by the reader; its empty text must not
        // pass for a valid description that empties the design and the header-data names.
        bool unreadable = false;
        const std::optional<QString> text = core::ReadFile(file, {}, &unreadable);
        if (unreadable) return;
        QStringList lines = platform::splitLines(text.value_or(QString()));
        line = 60;
        bool valid = true;
        for (int i = 0; i < lines.size() && valid; ++i) {
            lines[i] = lines[i].trimmed();
            const QString& l = lines[i];
            if (i == 7) {
                valid = IsValidCfgColumnList(l);
            } else if (i == 12) {
                bool number = false;
                const int value = l.toInt(&number);
                valid = number && value >= -1 && value <= 1;
            } else if (IsHeaderDataMarker(l)) {
                break;
            } else {
                valid = IsValidCfgLine(l);
            }
        }
        // A marker out of place (a file cut short, a line too many) would have cell lines
        // read as names, and names as cells.
        if (valid) valid = HeaderDataMarkerInPlace(lines);
        // The store counts the header-data lines in 16 bits.
        if (valid) valid = DescriptionHeaderNames(lines).size() <= kMaxHeaderDataLines;
        if (!valid) {
            line = 70;
            platform::MessageBoxes::show(
                QStringLiteral("These file is not valid for the report design.\r\nPlease use "
                               "any other or create a new file."),
                platform::mb::OKOnly + platform::mb::Critical, QString(), this);
            core::writeDebugFile(QStringLiteral("Invalid cfg file: ") + file, kForm,
                                 QStringLiteral("cmdLoad_Click"), 0);
            return;
        }
        line = 80;
        // A second Load goes back to the state before the first.
        LoadUndo before = loadUndo_ ? *loadUndo_ : stateBeforeLoad();
        // The names first: when HeaderData.cfg cannot take them, the dialog and the
        // description in use stay as they were.
        const QStringList names = DescriptionHeaderNames(lines);
        resultfiles::WriteHeaderDataNames(resultfiles::HeaderDataPath(), names);
        before.loadedNames = names;
        loadUndo_ = std::move(before);
        line = 85;
        CfgZeilen = lines;
        setDesignCaption(file);
        core::LastUsedConfig = file;
        setMainCaption(ReportCaption());
        try {
            core::SaveLastUsedFolder();
        } catch (const std::exception& e) {
            // A folder the store cannot keep (a name it cannot hold, a store not writable)
            // costs only the next dialog's starting folder, not the loaded design.
            core::ReportError(e, kForm, QStringLiteral("cmdLoad_Click"), line);
        }
        line = 90;
        MSFlexGrid1->setRows(1);
        RefreshData();
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("cmdLoad_Click"), line,
                          core::ErrorBox::CriticalSystemModal);
    }
}

frm_BerichtDesign::LoadUndo frm_BerichtDesign::stateBeforeLoad() const {
    LoadUndo undo;
    undo.settingsWrites = core::SettingsWriteCount();
    undo.lastUsedConfig = core::LastUsedConfig;
    if (platform::FlexGrid* main = resultfiles::frm_Kopfdaten::headerGrid())
        undo.mainRows = bodyRows(*main);
    return undo;
}

void frm_BerichtDesign::undoLoad() {
    if (!loadUndo_) return;
    const LoadUndo undo = std::move(*loadUndo_);
    loadUndo_.reset();
    const QString path = resultfiles::HeaderDataPath();
    try {
        // Names confirmed since (the names dialog stores them with all settings) stay.
        // A file that could not be read before the Load is not put back.
        if (!undo.headerData.known() || resultfiles::ReadHeaderDataNames(path) != undo.loadedNames)
            return;
        undo.headerData.restore();
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("Form_Unload"), 0);
        return;
    }
    // The cells too: a write-all since (the names dialog's OK) cut them to the loaded count.
    const ReportLayoutSnapshot loadedLayout;
    const QString loadedConfig = core::LastUsedConfig;
    undo.layout.restore();
    core::LastUsedConfig = undo.lastUsedConfig;
    // Such a write-all put the loaded count and file into the store: they go back there too.
    // A store that refuses them keeps the loaded description, and with it the names and what
    // is in use stay as loaded.
    if (core::SettingsWriteCount() != undo.settingsWrites) {
        bool stored = false;
        if (!core::RegSchreiben(&stored) && !stored) {
            loadedLayout.restore();
            core::LastUsedConfig = loadedConfig;
            try {
                resultfiles::WriteHeaderDataNames(path, undo.loadedNames);
            } catch (const std::exception& e) {
                core::ReportError(e, kForm, QStringLiteral("Form_Unload"), 0);
            }
            return;
        }
    }
    if (platform::FlexGrid* main = resultfiles::frm_Kopfdaten::headerGrid()) {
        // Values read in the main window since keep their names; the others come back.
        QList<QStringList> rows = bodyRows(*main);
        QStringList names;
        for (const QStringList& row : undo.mainRows) names << row.value(0).trimmed();
        rows = resultfiles::HeaderRowsForNames(rows + undo.mainRows, names, main->Cols());
        main->setRows(static_cast<int>(rows.size()) + 1);
        for (int row = 1; row <= rows.size(); ++row)
            for (int column = 0; column < main->Cols(); ++column)
                main->setTextMatrix(row, column, rows.at(row - 1).value(column));
    }
    setMainCaption(ReportCaption());
}

void frm_BerichtDesign::RefreshData() {
    int line = 0;
    try {
        line = 10;
        for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->clear();
        resetGridEditBox();
        // The names follow the first marker, as the import reads them.
        const qsizetype marker = IndexOfHeaderDataMarker(CfgZeilen);
        const QStringList names = DescriptionHeaderNames(CfgZeilen);
        const int n = static_cast<int>(names.size());
        line = 20;
        MSFlexGrid1->setRows(n + 1);
        for (int k = 1; k <= n; ++k)
            MSFlexGrid1->setTextMatrix(k, 0, QStringLiteral(" ") + names.at(k - 1));
        // The values read so far stay beside their names in the main window.
        if (platform::FlexGrid* main = resultfiles::frm_Kopfdaten::headerGrid())
            resultfiles::SetHeaderGridNames(*main, names);
        core::AnzahlDerKopfdatenZeilen = QString::number(n);
        line = 30;
        const qsizetype end = marker >= 0 ? marker : CfgZeilen.size();
        for (int i = 0; i < end; ++i) {
            const QString& text = CfgZeilen.at(i);
            if (i == 12) {
                OptRow[text.toInt() != 0 ? 0 : 1]->setChecked(true);
            } else if (i < 22) {
                textBox(QLatin1String(kFileLineBoxes[i]))->setText(text);
            } else if (i == 22) {
                for (int k = 1; k <= n; ++k) {
                    if (21 + k < end) MSFlexGrid1->setTextMatrix(k, 1, CfgZeilen.at(21 + k));
                    if (21 + n + k < end)
                        MSFlexGrid1->setTextMatrix(k, 2, CfgZeilen.at(21 + n + k));
                }
            }
        }
        line = 40;
        if (marker >= 0) {
            const qsizetype m = marker - (2 * n + 22);
            for (int k = 0; k < 11; ++k)
                textBox(QLatin1String(kTailBoxes[k]))
                    ->setText(k < m ? CfgZeilen.at(22 + 2 * n + k) : QStringLiteral("NotUsed"));
        }
        NtxtGrid->setText(MSFlexGrid1->Rows() > 1 ? MSFlexGrid1->TextMatrix(1, 1) : QString());
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("RefreshData"), line,
                          core::ErrorBox::CriticalSystemModal);
    }
}

void frm_BerichtDesign::NormalizeAllCellRefs() {
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        const QString name = edit->objectName();
        if (name == QLatin1String("txtRoStart") || name == QLatin1String("txtRoEnd") ||
            name == QLatin1String("txtSpalteStart"))
            continue;
        edit->setText(NormalizeCellRef(name, edit));
    }
}

std::vector<frm_BerichtDesign::FileLine> frm_BerichtDesign::descriptionFileLines() const {
    std::vector<FileLine> lines;
    // An empty box is saved as what it means (an empty length is no comment, an empty
    // reference "NotUsed"): Load takes no empty line, and blanks around a value are no part
    // of it.
    const auto fromBox = [&lines](QLineEdit* edit) {
        QString text = edit->text().trimmed();
        if (text.isEmpty())
            text = edit->objectName() == QLatin1String("NtxtKommentLen")
                       ? QStringLiteral("0")
                       : QStringLiteral("NotUsed");
        lines.push_back({text, edit});
    };
    for (int l = 1; l <= 22; ++l) {
        if (l == 13)
            lines.push_back(
                {OptRow[0]->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"), nullptr});
        else
            fromBox(textBox(QLatin1String(kFileLineBoxes[l - 1])));
    }
    for (int column = 1; column <= 2; ++column)
        for (int j = 1; j < MSFlexGrid1->Rows(); ++j)
            lines.push_back({core::NormKopfdatenCell(MSFlexGrid1->TextMatrix(j, column),
                                                     static_cast<qint16>(column))
                                 .trimmed(),
                             nullptr, j, column});
    for (const char* name : kTailBoxes) fromBox(textBox(QLatin1String(name)));
    lines.push_back({kHeaderDataMarker, nullptr});
    for (int j = 1; j < MSFlexGrid1->Rows(); ++j)
        lines.push_back({MSFlexGrid1->TextMatrix(j, 0).trimmed(), nullptr, j, 0});
    return lines;
}

bool frm_BerichtDesign::cmdSaveAs_Click() {
    if (NtxtGrid->isVisible()) MSFlexGrid1_LeaveCell(gridEditRow_, gridEditColumn_);
    if (!ValidateReportDesign()) return false;
    NormalizeAllCellRefs();
    for (int i = 1; i < MSFlexGrid1->Rows(); ++i)
        for (int j = 1; j <= 2; ++j)
            if (MSFlexGrid1->TextMatrix(i, j).trimmed().isEmpty())
                MSFlexGrid1->setTextMatrix(i, j, QStringLiteral("NotUsed"));
    showCellInGridEditBox();

    // Every line before the marker must pass Load's check, or the saved file could never be
    // loaded again: a value no line can carry is shown and nothing is saved.
    const std::vector<FileLine> fileLines = descriptionFileLines();
    const size_t marker = fileLines.size() - static_cast<size_t>(MSFlexGrid1->Rows());
    for (size_t i = 0; i < marker; ++i) {
        const FileLine& l = fileLines[i];
        if (i == 12) continue;
        const bool valid = !IsHeaderDataMarker(l.text) &&
                           (i == 7 ? IsValidCfgColumnList(l.text) : IsValidCfgLine(l.text));
        if (valid) continue;
        platform::MessageBoxes::show(
            QStringLiteral("This value cannot be saved in a report description file: <") +
                (l.box ? l.box->text() : MSFlexGrid1->TextMatrix(l.gridRow, l.gridColumn)) +
                QStringLiteral(">\r\nOnly letters, digits and \"-\" can stand there (in the "
                               "measured-value columns also \",\"). Nothing was saved."),
            platform::mb::OKOnly + platform::mb::Critical, QString(), this);
        if (l.box) {
            l.box->setFocus();
            l.box->selectAll();
        } else {
            MSFlexGrid1->setCurrentCell(l.gridRow, l.gridColumn);
        }
        return false;
    }

    CommonDialog1.CancelError = true;
    CommonDialog1.Filter = QStringLiteral("CFG Datei (*.cfg)|*.cfg|");
    CommonDialog1.FilterIndex = 2;
    CommonDialog1.DefaultExt = QStringLiteral("cfg");
    try {
        CommonDialog1.ShowSave();
    } catch (const std::exception&) {
        return false;  // cancelled
    }
    QString file = CommonDialog1.FileName;
    if (file.isEmpty()) return false;
    if (!file.endsWith(QLatin1String(".cfg"))) file += QStringLiteral(".cfg");

    int line = 50;
    try {
        QStringList lines;
        for (const FileLine& l : fileLines) lines.append(l.text);
        line = 60;
        // The grid shows its cells as they are saved.
        for (int column = 1; column <= 2; ++column)
            for (int j = 1; j < MSFlexGrid1->Rows(); ++j)
                MSFlexGrid1->setTextMatrix(
                    j, column,
                    core::NormKopfdatenCell(MSFlexGrid1->TextMatrix(j, column),
                                            static_cast<qint16>(column)));
        showCellInGridEditBox();
        line = 70;
        // The old file is replaced only once the new one is complete; a full disk is told
        // as such, with the file's name. Header-data names the code page cannot hold keep
        // their text (UTF-8 with its mark).
        platform::WriteFileAtomic(
            file, platform::TextCodec::encodeAnsiKeepingText(platform::joinLinesCrLf(lines)));
        line = 80;
        setDesignCaption(file);
        core::LastUsedConfig = file;
        setMainCaption(ReportCaption());
        StoreLastUsedConfig();
        // Stored: closing without OK keeps it.
        if (loadUndo_) loadUndo_->lastUsedConfig = file;
        return true;
    } catch (const std::exception& e) {
        core::ReportError(e, kForm, QStringLiteral("cmdSaveAs_Click"), line,
                          core::ErrorBox::CriticalSystemModal);
        return false;
    }
}

}  // namespace excelreport
