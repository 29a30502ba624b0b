#include "excelreport/ReportRun.h"

#include <algorithm>
#include <climits>

#include <QHash>

#include "acquisition/CharacteristicTable.h"
#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"
#include "acquisition/ImportStavra.h"
#include "core/AppStart.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "excelreport/ReportLayout.h"
#include "excelreport/ReportWriter.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/OutputView.h"

namespace excelreport {

namespace {

// Built-in English texts, for runs without a language file.
const QHash<int, QString>& fallbackMessages() {
    static const QHash<int, QString> texts{
        {23, QStringLiteral("The characteristic list is empty. There is nothing to output.")},
        {24, QStringLiteral("No characteristic is selected.")},
        {25, QStringLiteral("The report-form settings cannot be read or are not valid. Please "
                            "check the report design.")},
        {26, QStringLiteral("Excel could not be attached.")},
        {27, QStringLiteral("No Excel report form has been chosen.")},
        {29, QStringLiteral("The Excel report form could not be opened.")},
        {30,
         QStringLiteral("The report form has no sheet \"Master\". The report cannot be written.")},
        {31, QStringLiteral("Header data line")},
        {32, QStringLiteral("has its row or column set to \"NotUsed\"; its value is not written.")},
        {34, QStringLiteral("Header data line")},
        {35, QStringLiteral("has a row setting that is not a number; its value is not written.")},
        {36, QStringLiteral("The workbooks opened for the report could not be closed.")},
        {37, QStringLiteral("The connection to Excel could not be released.")},
        {50,
         QStringLiteral("The part program has changed since this report form was first filled.")},
        {51, QStringLiteral("The changed lines are marked red in the sheet \"UniqueIDs\".")},
        {53, QStringLiteral("The transfer was aborted: this measured-value cell holds a formula:")},
    };
    return texts;
}

const QHash<int, QString>& fallbackStatus() {
    static const QHash<int, QString> texts{
        {2, QStringLiteral("Excel report")},
        {3, QStringLiteral("has been written.")},
        {5, QStringLiteral("Writing the Excel report")},
        {6, QStringLiteral("...")},
    };
    return texts;
}

// The first `length` units of a text, less the first half of a character of two units that
// the cut would halve: half of it is no character, and the report would show it as "?".
QString firstCharacters(const QString& text, int length) {
    if (length <= 0 || length >= text.size()) return length <= 0 ? QString() : text;
    const bool halves = text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate();
    return text.left(halves ? length - 1 : length);
}

}  // namespace

QString reportMessage(int line) {
    try {
        return core::languageLine(core::LanguageStrings.MessageBoxen, line);
    } catch (const platform::ComError&) {
        return fallbackMessages().value(line);
    }
}

QString reportStatus(int line) {
    try {
        return core::languageLine(core::LanguageStrings.StatusBar, line);
    } catch (const platform::ComError&) {
        return fallbackStatus().value(line);
    }
}

spreadsheet::Worksheet activeSheet() {
    if (!core::xlApp || core::xlApp->isNothing())
        throw platform::ComError(91, QStringLiteral("Object variable not set"));
    spreadsheet::Worksheet sheet = core::xlApp->ActiveSheet();
    if (!sheet) throw platform::ComError(91, QStringLiteral("Object variable not set"));
    return sheet;
}

void writeNumber(const spreadsheet::Range& cell, double value) {
    spreadsheet::Range(cell).setValue(value);
}

void writeText(const spreadsheet::Range& cell, const QString& text) {
    spreadsheet::Range(cell).setFormulaR1C1(spreadsheet::LiteralEntry(text));
}

void writeTextOnly(const spreadsheet::Range& cell, const QString& text) {
    spreadsheet::Range(cell).setFormulaR1C1(text.isEmpty() ? text : QStringLiteral("'") + text);
}

void writeNumberText(const spreadsheet::Range& cell, const QString& text) {
    spreadsheet::Range target(cell);
    if (text.startsWith(QLatin1Char('=')))
        target.setFormulaR1C1(QStringLiteral("'") + text);
    else
        target.setFormulaR1C1(text);
}

int columnOf(const QString& letters) {
    // getCol counts a blank or a digit as a letter of its own: "E " or "B3" would name another
    // column that exists, and the value would land there unnoticed. Blanks around the letters
    // (a pasted reference) belong to no column; anything else in them names none.
    const QString bare = letters.trimmed();
    const bool onlyLetters =
        !bare.isEmpty() && std::all_of(bare.begin(), bare.end(), IsColumnLetter);
    const qint32 column = onlyLetters ? getCol(bare) : 0;
    if (column < 1) throw platform::ComError(1004, QStringLiteral("Not a column: ") + letters);
    return column;
}

int rowOf(const QString& setting) {
    if (!platform::isNumeric(setting))
        throw platform::ComError(13, QStringLiteral("Type mismatch"));
    return platform::toInt16(setting);
}

void showProgress(int maximum, int value) {
    if (reportHooks().progress) reportHooks().progress(true, maximum, value);
}

QString listTextOf(int item) {
    if (reportHooks().listText) return reportHooks().listText(item);
    if (item + 1 <= acquisition::AnzahlDerMerkmale()) return acquisition::Merkmale[item + 1].ID;
    return QString();
}

QString headerValueOf(int line) {
    const resultfiles::OutputView& view = resultfiles::outputView();
    if (line < 1 || line >= view.headerGridRows()) return QString();
    return HeaderCellEntry(view.headerGridText(line, 1));
}

QString HeaderCellEntry(const QString& value) {
    // Only the exact text the locale writes for a number: "0815" or "1.5" under a comma
    // locale is no such text and keeps its form. Under a "." locale that text is already
    // the entry.
    if (platform::decimalSeparator() == QLatin1String(".") || !platform::isNumeric(value))
        return value;
    const double number = platform::toDouble(value);
    if (platform::numberToText(number) != value) return value;
    const platform::NumberText text = platform::numberTextInCForm(number);
    const QString entry = QString::fromLatin1(text.chars, text.length);
    // What the "." form leaves a text ("1.2E-05", as under a "." locale) keeps the locale's.
    return spreadsheet::LiteralEntry(entry) == entry ? entry : value;
}

QString reportCommentText(int recordIndex, bool blankBeforeEquals) {
    const acquisition::Merkmal& record = acquisition::Merkmale[recordIndex];
    // A length beyond what a count can hold keeps the whole text (a cast of it would not).
    const double stored = platform::Val(core::CommentLength);
    const int length = !(stored > 0) ? 0 : stored >= INT_MAX ? INT_MAX : static_cast<int>(stored);
    QString text;
    if (acquisition::blnImportModus) {
        return firstCharacters(record.Bemerkung, length);
    }
    if (record.KommentarNr < 1 || record.KommentarNr > acquisition::AnzahlDerKommentare())
        return QString();
    const acquisition::Kommentar& block = acquisition::Kommentare[record.KommentarNr];
    if (block.lineCount() < 1) return QString();
    if (acquisition::Zustand.blnMultiLine) {
        if (record.KommentarZeile >= 1 && record.KommentarZeile <= block.lineCount())
            text = block.line(record.KommentarZeile);
    } else {
        for (const QString& line : block.Zeilen) {
            if (line.isEmpty()) break;
            text += line;
        }
    }
    text = firstCharacters(text, length);
    if (blankBeforeEquals && text.startsWith(QLatin1Char('='))) text.prepend(QLatin1Char(' '));
    return text;
}

void writeProgramHeader() {
    const automation::Object& program = acquisition::TvxObjekte.TvxPartProg;
    // Values imported from a K-field file belong to the file's part, whatever part program
    // the host still has open; the file naming keeps the file's identity too.
    if (!program.isNothing() && !acquisition::blnImportModus) {
        acquisition::ProgName = program.get(acquisition::host::program::ProgramName).toText();
        acquisition::ProgZgNr = program.get(acquisition::host::program::DrawingNumber).toText();
        acquisition::ProgIndex = program.get(acquisition::host::program::Revision).toText();
    }
    spreadsheet::Worksheet sheet = activeSheet();
    if (blnZeileProgrammName && blnSpalteProgrammName)
        writeText(sheet.Cells(rowOf(core::ZeileProgrammName), columnOf(core::SpalteProgrammName)),
                  acquisition::ProgName);
    if (blnZeileZeichnungsnummer && blnSpalteZeichnungsnummer)
        writeText(
            sheet.Cells(rowOf(core::ZeileZeichnungsnummer), columnOf(core::SpalteZeichnungsnummer)),
            acquisition::ProgZgNr);
    if (blnZeileAenderungsstand && blnSpalteAenderungsstand)
        writeText(
            sheet.Cells(rowOf(core::ZeileAenderungsstand), columnOf(core::SpalteAenderungsstand)),
            acquisition::ProgIndex);
}

void abortOnFormulaCell(const spreadsheet::Range& cell) {
    QString address = cell.Address();
    address.remove(QLatin1Char('$'));
    platform::MessageBoxes::show(
        reportMessage(53) + QStringLiteral("\r\n") + address,
        platform::mb::OKOnly + platform::mb::Critical + platform::mb::SystemModal);
    resultfiles::outputView().setStatusText(QStringLiteral("Transfer aborted"));
    if (reportHooks().progress) reportHooks().progress(false, 0, 0);
    try {
        spreadsheet::Application& app = *core::xlApp;
        app.setDisplayAlerts(false);
        app.ActiveWorkbook().Close(false);
        app.setDisplayAlerts(true);
        // Quitting would also drop the unsaved work of other workbooks open in this Excel.
        if (app.Workbooks().Count() == 0) app.Quit();
    } catch (const std::exception&) {
    }
    core::ReleaseExcelObjects();
}

}  // namespace excelreport
