#include "excelreport/UniqueIdsSheet.h"

#include "core/Globals.h"
#include "core/Language.h"
#include "core/SettingsGlobals.h"
#include "excelreport/ExcelConnection.h"
#include "excelreport/ReportRun.h"
#include "platform/MessageBoxes.h"
#include "resultfiles/OutputView.h"
#include "spreadsheet/XlConstants.h"

namespace excelreport {

namespace {

const QString kSheet = QStringLiteral("UniqueIDs");

QString identityOfItem(int item) {
    if (item + 1 > acquisition::AnzahlDerMerkmale()) return QString();
    return RecordIdentity(acquisition::Merkmale[item + 1]);
}

// Whether the first run's identity in `stored` is this one. Identities are kept as text: two
// joined 32-bit numbers have up to 22 digits, more than a number cell keeps. A form filled
// by an earlier version holds them as numbers; those compare as that version compared them.
bool sameIdentity(const spreadsheet::Range& stored, const QString& identity) {
    const QVariant value = stored.Value();
    if (value.typeId() == QMetaType::Double) {
        const std::optional<double> number = spreadsheet::EntryNumber(identity);
        return number && *number == value.toDouble();
    }
    return stored.FormulaR1C1() == identity;
}

}  // namespace

QString RecordIdentity(const acquisition::Merkmal& record) {
    if (acquisition::blnImportModus) return record.ID;
    return QString::number(record.UniqueID1) + QString::number(record.UniqueID2);
}

QString FirstRunListText(int item) {
    if (!core::xlApp || core::xlApp->isNothing() || item < 0) return QString();
    try {
        return core::xlApp->Worksheets().Item(kSheet).Cells(item + 2, 1).FormulaR1C1();
    } catch (const std::exception&) {
        return QString();
    }
}

bool CheckUniqueIDs(bool* linesMoved) {
    if (linesMoved) *linesMoved = false;
    if (!core::xlApp || core::xlApp->isNothing()) return false;
    spreadsheet::Application& app = *core::xlApp;
    const int n = resultfiles::outputView().listCount();
    bool differs = false;
    try {
        spreadsheet::Worksheet sheet;
        try {
            sheet = app.Worksheets().Item(kSheet);
        } catch (const std::exception&) {
            sheet = {};
        }
        // A sheet the user has hidden cannot be selected, but it is the record all the same:
        // a new one could not take its name, and the check would be skipped every run.
        if (sheet) {
            try {
                sheet.Select();
            } catch (const std::exception&) {
            }
        }
        if (!sheet) {
            AddNamedWorksheet(kSheet);
            sheet = app.ActiveSheet();
            writeText(sheet.Cells(1, 1), QStringLiteral("ID"));
            writeText(sheet.Cells(1, 2), QStringLiteral("Unique-ID"));
            for (int r = 2; r <= n + 1; ++r) {
                writeText(sheet.Cells(r, 1), listTextOf(r - 2));
                writeTextOnly(sheet.Cells(r, 2), identityOfItem(r - 2));
            }
            return false;
        }
        writeText(sheet.Cells(1, 3), QStringLiteral("New Unique-ID"));
        for (int r = 2; r <= n + 1; ++r) {
            spreadsheet::Range current = sheet.Cells(r, 3);
            const QString identity = identityOfItem(r - 2);
            writeTextOnly(current, identity);
            if (!sameIdentity(sheet.Cells(r, 2), identity)) {
                differs = true;
                const QString firstText = sheet.Cells(r, 1).FormulaR1C1();
                if (linesMoved && !sheet.Cells(r, 2).FormulaR1C1().isEmpty() &&
                    !firstText.isEmpty() && firstText != listTextOf(r - 2))
                    *linesMoved = true;
                current.Interior().setColorIndex(3);
                current.Interior().setPattern(spreadsheet::xl::PatternSolid);
            } else {
                current.Interior().setColorIndex(spreadsheet::xl::ColorIndexNone);
            }
        }
        // Lines of the first run beyond this run's list: its characteristics are gone, which
        // is a change as much as one more. Their current identity is none, so a new identity
        // left there by an earlier, longer run does not pass for this run's.
        for (int r = n + 2; !sheet.Cells(r, 1).FormulaR1C1().isEmpty() ||
                            !sheet.Cells(r, 2).FormulaR1C1().isEmpty() ||
                            !sheet.Cells(r, 3).FormulaR1C1().isEmpty();
             ++r) {
            spreadsheet::Range current = sheet.Cells(r, 3);
            current.setFormulaR1C1(QString());
            if (sheet.Cells(r, 2).FormulaR1C1().isEmpty()) {
                current.Interior().setColorIndex(spreadsheet::xl::ColorIndexNone);
            } else {
                differs = true;
                current.Interior().setColorIndex(3);
                current.Interior().setPattern(spreadsheet::xl::PatternSolid);
            }
        }
    } catch (const std::exception&) {
        // The check never stops the report.
    }
    if (differs && !core::ProgramChangedTesting) {
        try {
            if (!app.Visible()) app.setVisible(true);
        } catch (const std::exception&) {
        }
        platform::MessageBoxes::show(
            reportMessage(50) + QStringLiteral("\r\n") + reportMessage(51),
            platform::mb::OKOnly + platform::mb::Exclamation + platform::mb::SystemModal);
    }
    return differs;
}

}  // namespace excelreport
