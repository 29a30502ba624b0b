#include "mainwindow/ResultRows.h"

#include <exception>

#include "acquisition/TypeNames.h"
#include "platform/Conversions.h"

namespace mainwindow {

using acquisition::Merkmal;

QString ListLineText(const Merkmal& record, bool merrinRegel, bool importMode) {
    if (merrinRegel || importMode) return record.ID;
    return record.ID + QLatin1Char('.') + record.Achse;
}

std::array<QString, ValueGridRows> ValueGridTexts(const Merkmal& record, bool afterClick) {
    const auto number = [](double v) { return platform::numberToText(v); };
    const bool showBonus =
        afterClick ? !(record.BonusTyp.isEmpty() || record.BonusTyp == QLatin1String(" "))
                   : !record.BonusTyp.isEmpty();
    return {
        record.Typ,                                                             // 2
        number(record.Nennwert),                                                // 3
        number(record.OTol),                                                    // 4
        number(record.UTol),                                                    // 5
        number(record.Messwert),                                                // 6
        number(record.Abweichung),                                              // 7
        number(record.ATol),                                                    // 8
        record.BonusTyp,                                                        // 9
        showBonus ? number(record.Bonus) : QString(),                           // 10
        number(record.Min),                                                     // 11
        number(record.Max),                                                     // 12
        record.Element1,                                                        // 13
        record.Element2,                                                        // 14
        record.Element3,                                                        // 15
        record.Bezug1,                                                          // 16
        record.Bezug2,                                                          // 17
        record.Bezug3,                                                          // 18
        record.Einheit,                                                         // 19
        record.Ausgabe,                                                         // 20
        platform::boolToText(record.Markierung),                                // 21
        number(record.Bezugslaenge),                                            // 22
        QString::number(record.UniqueID1) + QString::number(record.UniqueID2),  // 23
    };
}

StatusColours ValueGridColours(const Merkmal& record) {
    if (record.ATol != 0.0) return {QColor(255, 0, 0), QColor(255, 255, 255)};
    if (record.Kritisch) return {QColor(255, 255, 0), QColor(0, 0, 0)};
    return {QColor(0, 255, 0), QColor(0, 0, 0)};
}

QStringList CommentLines(int k, bool importMode, bool multiLine) {
    QStringList lines;
    // What cannot be found (no record, no block, no such line) simply shows less; asked
    // before, not raised: most records have no comment, and every click asks.
    if (k < 1 || k > acquisition::Merkmale.count()) return lines;
    const Merkmal& record = acquisition::Merkmale[k];
    if (importMode) {
        lines << record.Bemerkung;
        return lines;
    }
    if (record.KommentarNr < 1 || record.KommentarNr > acquisition::Kommentare.count())
        return lines;
    const acquisition::Kommentar& block = acquisition::Kommentare[record.KommentarNr];
    if (!multiLine) {
        for (int n = 1; n <= block.lineCount(); ++n) {
            if (block.line(n).isEmpty()) break;
            lines << block.line(n);
        }
    } else if (record.KommentarZeile >= 1 && record.KommentarZeile <= block.lineCount()) {
        lines << block.line(record.KommentarZeile);
    }
    return lines;
}

bool IsOutOfTolerance(const Merkmal& record) { return record.ATol != 0.0; }

bool IsOkRecord(const Merkmal& record) { return record.ATol == 0.0 && !record.Kritisch; }

bool IsCriticalRecord(const Merkmal& record) { return record.Kritisch; }

bool IsMarkedForReport(const Merkmal& record) {
    return record.Markierung && (record.Ausgabe == acquisition::AusgabeBeide ||
                                 record.Ausgabe == acquisition::AusgabeProtokoll);
}

int TopAfterWheel(int currentTop, int direction, int firstRow) {
    if (direction == -1) return currentTop + 1;
    if (direction == 1 && currentTop > firstRow) return currentTop - 1;
    return currentTop;
}

}  // namespace mainwindow
