#include "excelreport/ReportLayouts.h"

#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "acquisition/CharacteristicTable.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "excelreport/ExcelConnection.h"
#include "excelreport/GdtSymbols.h"
#include "excelreport/ReportLayout.h"
#include "excelreport/ReportPages.h"
#include "excelreport/ReportSelection.h"
#include "excelreport/ReportWriter.h"
#include "excelreport/UniqueIdsSheet.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/OutputView.h"
#include "spreadsheet/XlConstants.h"

namespace excelreport {

namespace {

enum class Orientation { Rows, Columns };

// The cell of a characteristic setting: column letters in the rows layout, a row number in
// the columns layout.
using CellOf = std::function<spreadsheet::Range(const QString& setting)>;

// A number as a cell entry: its general text with the "." that the sheet reads entries in.
// The system's decimal comma would turn 0.125 into the number 125 (a thousands group) and
// 0.1 into a text.
QString numberEntry(double value) {
    const platform::NumberText text = platform::numberTextInCForm(value);
    return QString::fromLatin1(text.chars, text.length);
}

int measuredPosition(int index) {
    if (index < 1 || index >= MesswertSpalten.size() || index > AnzahlMesswertSpalten)
        throw platform::ComError(9, QStringLiteral("Subscript out of range"));
    return rowOf(MesswertSpalten[index]);
}

void headerLineMessage(int line, int first, int second) {
    platform::MessageBoxes::show(reportMessage(first) + QStringLiteral(" ") +
                                     QString::number(line) + QStringLiteral(" ") +
                                     reportMessage(second),
                                 platform::mb::OKOnly + platform::mb::Information);
}

// The words of a cell setting, read as the design dialog shows them whatever their letter case
// and blanks around: the header grid keeps what was typed, and as column letters "vm" or
// "VM " would name column VM, far from the measured values.
bool isUnused(const QString& setting) {
    const QString word = setting.trimmed();
    return word.isEmpty() || word.compare(QLatin1String("NotUsed"), Qt::CaseInsensitive) == 0;
}

bool isMeasuredPlace(const QString& setting) {
    return setting.trimmed().compare(QLatin1String("VM"), Qt::CaseInsensitive) == 0;
}

int headerLineCount() {
    return static_cast<int>(qMin(KopfdatenZeilen.size(), KopfdatenSpalten.size())) - 1;
}

void writeCharacteristicCells(const CellOf& cellOf, int item, bool selected, const ReportRun& run,
                              Orientation orientation) {
    const acquisition::Merkmal& record = acquisition::Merkmale[item + 1];
    const bool rule = core::MerrinRegel && record.Nennwert < 0;
    const bool positionAxis = IsTruePositionAxisType(record.Typ);
    const QString unselected =
        orientation == Orientation::Columns ? QStringLiteral("n.g.") : QStringLiteral(" ");

    if (blnFormIDColum) {
        spreadsheet::Range cell = cellOf(core::FormIDColum);
        writeText(cell, listTextOf(item));
        if (orientation == Orientation::Columns) cell.ClearComments();
    }
    if (blnFormNominalColum)
        writeNumber(cellOf(core::FormNominalColum), rule ? -record.Nennwert : record.Nennwert);
    if (blnLfdNr) writeText(cellOf(LfdNrZelle), QString::number(LfdNrZaehler));
    if (blnFormOTolColum) {
        spreadsheet::Range cell = cellOf(core::FormOTolColum);
        if (positionAxis)
            writeText(cell, QStringLiteral(" "));
        else
            writeNumberText(cell, numberEntry(rule ? -record.UTol : record.OTol));
    }
    if (blnFormUTolColum) {
        spreadsheet::Range cell = cellOf(core::FormUTolColum);
        if (positionAxis)
            writeText(cell, QStringLiteral(" "));
        else
            writeNumber(cell, rule ? -record.OTol : record.UTol);
    }
    if (blnFormDevColum) {
        spreadsheet::Range cell = cellOf(core::FormDevColum);
        if (selected)
            writeNumber(cell, rule ? -record.Abweichung : record.Abweichung);
        else
            writeText(cell, unselected);
    }
    if (blnFormATolColum) {
        spreadsheet::Range cell = cellOf(core::FormATolColum);
        if (selected)
            writeNumber(cell, record.ATol);
        else
            writeText(cell, unselected);
    }
    if (blnFormSymbolColum) {
        spreadsheet::Range cell = cellOf(core::FormSymbolColum);
        GDTZeichen = GetGDTSymbol(record.Typ);
        if (orientation == Orientation::Rows && run.fontInstalled)
            cell.Font().setName(kGdtSymbolFont);
        writeText(cell, GDTZeichen);
        if (orientation == Orientation::Columns && run.fontInstalled)
            cell.Font().setName(kGdtSymbolFont);
    }
    if (blnFormCommentColum) {
        const QString comment = reportCommentText(item + 1, orientation == Orientation::Rows);
        if (!comment.isEmpty()) writeText(cellOf(core::FormCommentColum), comment);
    }
    if (blnElement1Colum) writeText(cellOf(core::Element1Colum), record.Element1);
    if (blnElement2Colum) writeText(cellOf(core::Element2Colum), record.Element2);
    if (blnElement3Colum) writeText(cellOf(core::Element3Colum), record.Element3);
    if (blnBezug1Colum) writeText(cellOf(core::Bezug1Colum), record.Bezug1);
    if (blnBezug2Colum) writeText(cellOf(core::Bezug2Colum), record.Bezug2);
    if (blnBezug3Colum) writeText(cellOf(core::Bezug3Colum), record.Bezug3);
    if (blnEinheitColum) writeText(cellOf(core::EinheitColum), record.Einheit);
}

void writeMeasuredValue(spreadsheet::Range cell, int item, bool selected) {
    const acquisition::Merkmal& record = acquisition::Merkmale[item + 1];
    if (!selected) {
        writeText(cell, QStringLiteral(" "));
        return;
    }
    writeNumber(cell,
                core::MerrinRegel && record.Messwert < 0 ? -record.Messwert : record.Messwert);
    if (record.ATol != 0.0) {
        cell.Font().setUnderline(spreadsheet::xl::UnderlineStyleSingle);
        cell.Font().setColorIndex(3);
    }
}

// Date and time of the run (a K-field import: the record's own texts).
void writeDateTime(const spreadsheet::Range& dateCell, const spreadsheet::Range& timeCell, int item,
                   const ReportRun& run, bool date) {
    const acquisition::Merkmal& record = acquisition::Merkmale[item + 1];
    if (date) {
        if (acquisition::blnImportModus)
            writeText(dateCell, record.Datum);
        else
            spreadsheet::Range(dateCell).setValue(run.runDate);
    } else {
        if (acquisition::blnImportModus)
            writeText(timeCell, record.Zeit);
        else
            spreadsheet::Range(timeCell).setValue(run.runTime);
    }
}

[[noreturn]] void raiseRowsUpsideDown() {
    throw platform::ComError(1004, QStringLiteral("The report form's last row is above its first"));
}

bool isSelected(const std::vector<bool>& selection, int item) {
    return item >= 0 && item < static_cast<int>(selection.size()) &&
           selection[static_cast<size_t>(item)];
}

QString columnLetters(int column) {
    QString letters;
    for (; column > 0; column = (column - 1) / 26) letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters;
}

// Whether the setting is a row the writer can address: a number that rounds to a 16-bit row
// from 1 on (the conversion the writer makes).
bool isRowNumber(const QString& setting) {
    if (!platform::isNumeric(setting)) return false;
    try {
        return platform::toInt16(setting) >= 1;
    } catch (const std::exception&) {
        return false;
    }
}

bool isColumn(const QString& setting) {
    try {
        return columnOf(setting) >= 1;
    } catch (const std::exception&) {
        return false;
    }
}

// Collects the first setting that names no cell, or a cell where the runs' measured values
// stand: written there, it would overwrite an earlier run's value.
class CellCheck {
  public:
    // The row, or 0 (problem noted) when the setting names none.
    int row(const QString& key, const QString& value) {
        if (isRowNumber(value)) return platform::toInt16(value);
        fail(key, value,
             QStringLiteral(": names no row of the sheet (a row number from 1 to 32767 belongs "
                            "here)"));
        return 0;
    }
    // The column, or 0 (problem noted) when the setting names none.
    int column(const QString& key, const QString& value) {
        if (isColumn(value)) return columnOf(value);
        fail(key, value,
             QStringLiteral(": names no column of the sheet (column letters from A to %1 belong "
                            "here)")
                 .arg(columnLetters(MaxSpalten > 0 ? MaxSpalten : 16384)));
        return 0;
    }
    // A row of the measured-value area: the characteristic rows (rows layout) or the run rows
    // (columns layout).
    bool inArea(int row) const { return row >= core::FormStartRow && row <= core::FormEndRow; }
    bool isMeasuredColumn(int column) const {
        for (qsizetype i = 1; i < MesswertSpalten.size() && i <= AnzahlMesswertSpalten; ++i)
            if (MesswertSpalten[i].toInt() == column) return true;
        return false;
    }
    void overwrites(const QString& key, const QString& value) {
        fail(key, value,
             QStringLiteral(": lies where the measured values stand (rows %1 to %2 of the "
                            "columns %3), and would overwrite one")
                 .arg(core::FormStartRow)
                 .arg(core::FormEndRow)
                 .arg(core::FormMeasColums));
    }
    // A fixed cell: row and column settings. `rewritten`: the cell is written again after a
    // run's measured value may have gone into it. A cell written before them only takes a
    // measured-value place: the search for a free one passes over it.
    void cell(const QString& rowKey, const QString& rowValue, const QString& columnKey,
              const QString& columnValue, bool rewritten) {
        const int r = row(rowKey, rowValue);
        const int c = column(columnKey, columnValue);
        if (rewritten && r > 0 && c > 0 && inArea(r) && isMeasuredColumn(c))
            overwrites(rowKey, rowValue);
    }
    void fail(const QString& key, const QString& value, const QString& what) {
        if (problem_.isEmpty()) problem_ = named(key, value) + what;
    }
    const QString& problem() const { return problem_; }

  private:
    static QString named(const QString& key, const QString& value) {
        return key + QStringLiteral(" = \"") + value + QLatin1Char('"');
    }
    QString problem_;
};

}  // namespace

QString UnusableReportCell() {
    const bool rows = core::blnZeilen;
    CellCheck check;
    // A row written in the measured-value column of each characteristic (rows layout).
    const auto measuredColumnRow = [&](const QString& key, const QString& value) {
        const int r = check.row(key, value);
        if (r > 0 && check.inArea(r)) check.overwrites(key, value);
    };
    // A column written in the run row (columns layout).
    const auto runRowColumn = [&](const QString& key, const QString& value) {
        const int c = check.column(key, value);
        if (c > 0 && check.isMeasuredColumn(c)) check.overwrites(key, value);
    };
    // A characteristic's own cell: column letters in the rows layout, a row of each
    // characteristic column in the columns one.
    const auto own = [&](bool used, const char* key, const QString& value) {
        if (!used) return;
        if (rows) {
            check.column(QLatin1String(key), value);
        } else {
            const int r = check.row(QLatin1String(key), value);
            if (r > 0 && check.inArea(r)) check.overwrites(QLatin1String(key), value);
        }
    };
    const auto pair = [&](bool used, const char* rowKey, const QString& rowValue,
                          const char* columnKey, const QString& columnValue, bool rewritten) {
        if (used)
            check.cell(QLatin1String(rowKey), rowValue, QLatin1String(columnKey), columnValue,
                       rewritten);
    };

    for (qsizetype i = 1; i < MesswertSpalten.size() && i <= AnzahlMesswertSpalten; ++i)
        if (MesswertSpalten[i].toInt() < 1)
            check.fail(QStringLiteral("FormMeasColums"), core::FormMeasColums,
                       QStringLiteral(": a place of the list names no column (an empty place "
                                      "beside a \",\" or a \"-\" with no column before it)"));

    own(blnFormIDColum, "FormIDColum", core::FormIDColum);
    own(blnFormNominalColum, "FormNominalColum", core::FormNominalColum);
    own(blnLfdNr, "LfdNr", LfdNrZelle);
    own(blnFormOTolColum, "FormOTolColum", core::FormOTolColum);
    own(blnFormUTolColum, "FormUTolColum", core::FormUTolColum);
    own(blnFormDevColum, "FormDevColum", core::FormDevColum);
    own(blnFormATolColum, "FormATolColum", core::FormATolColum);
    own(blnFormSymbolColum, "FormSymbolColum", core::FormSymbolColum);
    own(blnFormCommentColum, "FormCommentColum", core::FormCommentColum);
    own(blnElement1Colum, "Element1Colum", core::Element1Colum);
    own(blnElement2Colum, "Element2Colum", core::Element2Colum);
    own(blnElement3Colum, "Element3Colum", core::Element3Colum);
    own(blnBezug1Colum, "Bezug1Colum", core::Bezug1Colum);
    own(blnBezug2Colum, "Bezug2Colum", core::Bezug2Colum);
    own(blnBezug3Colum, "Bezug3Colum", core::Bezug3Colum);
    own(blnEinheitColum, "EinheitColum", core::EinheitColum);

    // Date and time go into the measured-value place: a row of it in the rows layout, a
    // column of the run row in the columns one.
    for (const auto& [key, value] : {std::pair{"FormDateRow", &core::FormDateRow},
                                     std::pair{"FormTimeRow", &core::FormTimeRow}}) {
        if (isUnused(*value)) continue;
        if (rows)
            measuredColumnRow(QLatin1String(key), *value);
        else
            runRowColumn(QLatin1String(key), *value);
    }

    // The program header goes in with every item, before its measured value in the rows
    // layout, after the run row was chosen in the columns one; the page number only when a
    // page is made; the page count at the end of the run.
    pair(blnZeileProgrammName && blnSpalteProgrammName, "ZeileProgrammName",
         core::ZeileProgrammName, "SpalteProgrammName", core::SpalteProgrammName, !rows);
    pair(blnZeileZeichnungsnummer && blnSpalteZeichnungsnummer, "ZeileZeichnungsnummer",
         core::ZeileZeichnungsnummer, "SpalteZeichnungsnummer", core::SpalteZeichnungsnummer,
         !rows);
    pair(blnZeileAenderungsstand && blnSpalteAenderungsstand, "ZeileAenderungsstand",
         core::ZeileAenderungsstand, "SpalteAenderungsstand", core::SpalteAenderungsstand, !rows);
    pair(blnSeitennummerZeile && blnSeitennummerSpalte, "SeitennummerZeile",
         core::SeitennummerZeile, "SeitennummerSpalte", core::SeitennummerSpalte, false);
    pair(blnSeitenAnzahlZeile && blnSeitenAnzahlSpalte, "SeitenAnzahlZeile",
         core::SeitenAnzahlZeile, "SeitenAnzahlSpalte", core::strSeitenAnzahlSpalte, true);

    if (blnKopfdaten) {
        for (int line = 1; line <= headerLineCount(); ++line) {
            const QString& rowSetting = KopfdatenZeilen[line];
            const QString& columnSetting = KopfdatenSpalten[line];
            const QString rowKey = QStringLiteral("Kopfdaten_1_%1").arg(line);
            const QString columnKey = QStringLiteral("Kopfdaten_2_%1").arg(line);
            // As the layouts below take the line: a "NotUsed" half is reported there.
            if (rows) {
                if (isUnused(rowSetting)) continue;
                if (isMeasuredPlace(columnSetting))
                    measuredColumnRow(rowKey, rowSetting);
                else if (!isUnused(columnSetting))  // before the page's other items
                    check.cell(rowKey, rowSetting, columnKey, columnSetting, false);
            } else {
                if (isUnused(columnSetting)) continue;
                if (isMeasuredPlace(rowSetting))
                    runRowColumn(columnKey, columnSetting);
                else if (!isUnused(rowSetting) && platform::isNumeric(rowSetting))
                    check.cell(rowKey, rowSetting, columnKey, columnSetting, true);
            }
        }
    }
    return check.problem();
}

namespace {

// Whether a run's value stands at the measured-value places of characteristic place `place`
// (from 0) of `page`: each run writes one there, a blank for an unselected item included.
bool holdsMeasuredValue(const spreadsheet::Worksheet& page, int place) {
    if (core::blnZeilen) {
        for (int index = 1; index <= AnzahlMesswertSpalten; ++index)
            if (!page.Cells(core::FormStartRow + place, measuredPosition(index))
                     .FormulaR1C1()
                     .isEmpty())
                return true;
        return false;
    }
    const int column = measuredPosition(place + 1);
    for (int row = core::FormStartRow; row <= core::FormEndRow; ++row)
        if (!page.Cells(row, column).FormulaR1C1().isEmpty()) return true;
    return false;
}

}  // namespace

bool ReportHoldsOtherCharacteristics(const ReportRun& run, bool linesMoved) {
    if (!blnFormIDColum || !core::xlApp || core::xlApp->isNothing()) return false;
    try {
        const bool rows = core::blnZeilen;
        const int perPage =
            rows ? core::FormEndRow - core::FormStartRow + 1 : AnzahlMesswertSpalten;
        if (perPage < 1) return false;  // the layout says what is wrong
        // The items the run writes, in order: the rules run as the layout runs them. The
        // running number is set back; a "<<" marker they take off stays off, as in the layout.
        resultfiles::OutputView& view = resultfiles::outputView();
        const std::vector<bool> selection = view.selectedItems();
        const qint16 running = LfdNrZaehler;
        std::vector<int> written;
        for (int item = 0; item < view.listCount(); ++item)
            if (SelectForReport(item, isSelected(selection, item), run.separateFile) ==
                Auswahl::Schreiben)
                written.push_back(item);
        LfdNrZaehler = running;

        spreadsheet::Worksheet master;
        try {
            master = core::xlApp->Worksheets().Item(QStringLiteral("Master"));
        } catch (const std::exception&) {
            master = {};
        }
        spreadsheet::Worksheet page;
        int pageNumber = 0;
        for (size_t k = 0; k < written.size(); ++k) {
            const int item = written[k];
            const int place = static_cast<int>(k % static_cast<size_t>(perPage));
            if (const int p = static_cast<int>(k / static_cast<size_t>(perPage)) + 1;
                p != pageNumber) {
                pageNumber = p;
                try {
                    page = core::xlApp->Worksheets().Item(PageSheetName(BerichtNr, p));
                } catch (const std::exception&) {
                    page = {};
                }
            }
            if (!page) break;  // the report's later pages are made by this run
            const auto cellOn = [&](const spreadsheet::Worksheet& sheet, const QString& setting) {
                return rows ? sheet.Cells(core::FormStartRow + place, columnOf(setting))
                            : sheet.Cells(rowOf(setting), measuredPosition(place + 1));
            };
            const CellOf cellOf = [&](const QString& setting) { return cellOn(page, setting); };
            const QString text = cellOf(core::FormIDColum).FormulaR1C1();
            // The form's own text there (a page made before any run): no run wrote it.
            if (master && text == cellOn(master, core::FormIDColum).FormulaR1C1()) continue;
            // No value stands under the heading (a page made and labelled by hand before any
            // run): nothing of an earlier run would come under this run's names.
            if (!holdsMeasuredValue(page, place)) continue;
            const auto names = [&text](const QString& listText) {
                return !listText.isEmpty() &&
                       (text == listText || text == spreadsheet::LiteralEntry(listText));
            };
            if (text.isEmpty() || names(listTextOf(item))) continue;
            // A line only renamed since the first run, its nominal unchanged, is the same
            // characteristic; a changed program's lines must name this run's.
            if (linesMoved || !names(FirstRunListText(item))) return true;
            if (!blnFormNominalColum) continue;
            const acquisition::Merkmal& record = acquisition::Merkmale[item + 1];
            const double nominal =
                core::MerrinRegel && record.Nennwert < 0 ? -record.Nennwert : record.Nennwert;
            const QVariant stored = cellOf(core::FormNominalColum).Value();
            if (stored.typeId() == QMetaType::Double && stored.toDouble() != nominal) return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;  // a setting that names no cell: the layout reports it
    }
}

bool IsTruePositionAxisType(const QString& typ) {
    return typ == QLatin1String("TRUE_X_LOCATION") || typ == QLatin1String("TRUE_Y_LOCATION") ||
           typ == QLatin1String("TRUE_Z_LOCATION") || typ == QLatin1String("TRUE_PA_LOCATION") ||
           typ == QLatin1String("TRUE_PR_LOCATION");
}

LayoutResult WriteCharacteristicsInRows(ReportRun& run) {
    resultfiles::OutputView& view = resultfiles::outputView();
    const int count = view.listCount();
    const std::vector<bool> selection = view.selectedItems();
    const int pageRows = core::FormEndRow - core::FormStartRow + 1;
    // Without a row a page cannot hold an item: every item would begin a page of its own
    // behind an empty first one.
    if (pageRows < 1) raiseRowsUpsideDown();
    for (int item = 0; item < count; ++item) {
        showProgress(count, item);
        const bool selected = isSelected(selection, item);
        if (SelectForReport(item, selected, run.separateFile) != Auswahl::Schreiben) continue;

        ++run.rowOnPage;
        if (run.rowOnPage > pageRows) {
            blnNeueSeite = true;
            if (!FurtherPage(run)) return LayoutResult::Stopped;
            run.rowOnPage = 1;
        }
        const int row = core::FormStartRow + run.rowOnPage - 1;
        spreadsheet::Worksheet sheet = activeSheet();
        writeCharacteristicCells(
            [&](const QString& letters) { return sheet.Cells(row, columnOf(letters)); }, item,
            selected, run, Orientation::Rows);
        writeProgramHeader();

        int measured = 0;
        for (int index = 1; index <= AnzahlMesswertSpalten; ++index) {
            const int column = measuredPosition(index);
            spreadsheet::Range cell = sheet.Cells(row, column);
            if (cell.HasFormula()) {
                abortOnFormulaCell(cell);
                return LayoutResult::Stopped;
            }
            if (cell.FormulaR1C1().isEmpty()) {
                writeMeasuredValue(cell, item, selected);
                measured = column;
                break;
            }
            if (index == AnzahlMesswertSpalten) return LayoutResult::NextReport;
        }
        if (measured == 0) throw platform::ComError(9, QStringLiteral("Subscript out of range"));

        if (run.rowOnPage == 1 || blnNeueSeite) {
            blnNeueSeite = false;
            if (blnKopfdaten) {
                for (int line = 1; line <= headerLineCount(); ++line) {
                    const QString rowSetting = KopfdatenZeilen[line];
                    const QString columnSetting = KopfdatenSpalten[line];
                    if (isUnused(rowSetting)) continue;
                    if (isMeasuredPlace(columnSetting))
                        writeText(sheet.Cells(rowOf(rowSetting), measured), headerValueOf(line));
                    else if (isUnused(columnSetting))
                        headerLineMessage(line, 31, 32);
                    else
                        writeText(sheet.Cells(rowOf(rowSetting), columnOf(columnSetting)),
                                  headerValueOf(line));
                }
            }
            if (!isUnused(core::FormDateRow)) {
                spreadsheet::Range cell = sheet.Cells(rowOf(core::FormDateRow), measured);
                writeDateTime(cell, cell, item, run, true);
            }
            if (!isUnused(core::FormTimeRow)) {
                spreadsheet::Range cell = sheet.Cells(rowOf(core::FormTimeRow), measured);
                writeDateTime(cell, cell, item, run, false);
            }
        }
    }
    return LayoutResult::Done;
}

LayoutResult WriteCharacteristicsInColumns(ReportRun& run) {
    resultfiles::OutputView& view = resultfiles::outputView();
    const int count = view.listCount();
    const std::vector<bool> selection = view.selectedItems();
    int selectedItems = 0;
    for (int item = 0; item < count && selectedItems < 2; ++item)
        if (isSelected(selection, item)) ++selectedItems;
    // Without a run row the search finds none, and the run would take the form for full.
    if (core::FormEndRow < core::FormStartRow) raiseRowsUpsideDown();
    bool searchPending = true;
    int runRow = 0;
    int slot = 0;
    const int progressMax = count > 1 ? count - 1 : 1;

    for (int item = 0; item < count; ++item) {
        showProgress(progressMax, item);
        const bool selected = isSelected(selection, item);
        if (SelectForReport(item, selected, run.separateFile) != Auswahl::Schreiben) continue;

        if (blnSeiteAngelegt || blnSeiteGewaehlt) {
            blnSeiteAngelegt = false;
            blnSeiteGewaehlt = false;
            slot = 1;
        } else {
            ++slot;
        }
        if (searchPending) {
            const int firstColumn = measuredPosition(1);
            const int testColumn = firstColumn + (selectedItems > 1 ? 1 : 0);
            spreadsheet::Worksheet sheet = activeSheet();
            for (int row = core::FormStartRow; row <= core::FormEndRow; ++row) {
                // The column beside the first is a characteristic's only when the positions
                // are adjacent: a row whose first position holds a run is never free.
                if (sheet.Cells(row, testColumn).FormulaR1C1().isEmpty() &&
                    (testColumn == firstColumn ||
                     sheet.Cells(row, firstColumn).FormulaR1C1().isEmpty())) {
                    runRow = row;
                    searchPending = false;
                    break;
                }
            }
            if (searchPending) return LayoutResult::NextReport;
        }
        if (slot == AnzahlMesswertSpalten + 1) {
            if (!FurtherPage(run)) return LayoutResult::Stopped;
            slot = 1;
        }
        const int column = measuredPosition(slot);
        spreadsheet::Worksheet sheet = activeSheet();
        writeCharacteristicCells(
            [&](const QString& rowSetting) { return sheet.Cells(rowOf(rowSetting), column); }, item,
            selected, run, Orientation::Columns);
        writeProgramHeader();
        writeMeasuredValue(sheet.Cells(runRow, column), item, selected);

        if (slot == 1 || blnNeueSeite) {
            blnNeueSeite = false;
            if (blnKopfdaten) {
                for (int line = 1; line <= headerLineCount(); ++line) {
                    const QString rowSetting = KopfdatenZeilen[line];
                    const QString columnSetting = KopfdatenSpalten[line];
                    if (isUnused(columnSetting)) continue;
                    if (isMeasuredPlace(rowSetting)) {
                        writeText(sheet.Cells(runRow, columnOf(columnSetting)),
                                  headerValueOf(line));
                    } else if (isUnused(rowSetting)) {
                        headerLineMessage(line, 31, 32);
                    } else if (!platform::isNumeric(rowSetting)) {
                        headerLineMessage(line, 34, 35);
                    } else {
                        try {
                            writeText(sheet.Cells(rowOf(rowSetting), columnOf(columnSetting)),
                                      headerValueOf(line));
                        } catch (const std::exception&) {
                            // A header cell outside the sheet is passed over.
                        }
                    }
                }
            }
            if (!isUnused(core::FormDateRow)) {
                spreadsheet::Range cell = sheet.Cells(runRow, columnOf(core::FormDateRow));
                writeDateTime(cell, cell, item, run, true);
            }
            if (!isUnused(core::FormTimeRow)) {
                spreadsheet::Range cell = sheet.Cells(runRow, columnOf(core::FormTimeRow));
                writeDateTime(cell, cell, item, run, false);
            }
        }
    }
    return LayoutResult::Done;
}

}  // namespace excelreport
