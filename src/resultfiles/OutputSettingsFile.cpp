#include "resultfiles/OutputSettingsFile.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include <QStringDecoder>

#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/RuntimeErrors.h"
#include "platform/TextCodec.h"
#include "platform/Twips.h"

namespace resultfiles {

namespace {

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString boolean(bool value) { return value ? QStringLiteral("#TRUE#") : QStringLiteral("#FALSE#"); }

QString integer(int value) { return QString::number(value); }

// One line of the file as an item.
QString itemOf(const QString& line) {
    const QString text = line.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype last = text.lastIndexOf(QLatin1Char('"'));
        if (last == 0) return text.mid(1);
        return text.mid(1, last - 1);
    }
    if (text.size() >= 2 && text.startsWith(QLatin1Char('#')) && text.endsWith(QLatin1Char('#')))
        return text.mid(1, text.size() - 2);
    return text;
}

// The warning percentage as the evaluation reads it: "." or "," as the decimal separator
// under every locale, so that a file from a station of another locale is taken. An empty
// box stands for the default, as OK stores it, so its export must import again.
bool isPercentageNumber(const QString& item) {
    if (item.trimmed().isEmpty() || platform::isNumeric(item)) return true;
    try {
        platform::toDoubleAnyDecimalSeparator(item);
        return true;
    } catch (const platform::ComError&) {
        return false;
    }
}

bool holdsBooleanWord(const QString& item) {
    return item.contains(QLatin1String("TRUE")) || item.contains(QLatin1String("FALSE"));
}

}  // namespace

QString formatOutputSettings(const OutputSettingsItems& items) {
    QStringList lines;
    lines << quoted(items.drive) << quoted(items.folder) << boolean(items.partProgFolder);
    for (int part : items.fileName) lines << integer(part);
    lines << integer(items.separator) << integer(items.header) << integer(items.fileCounter)
          << boolean(items.selectFolder) << integer(items.multiLine) << boolean(items.defaultFolder)
          << quoted(items.tolProzent) << boolean(items.currentUser) << integer(items.minimize)
          << integer(items.scrapLimitCheck) << integer(items.merrinRegel)
          << boolean(items.useOutputFilter) << quoted(items.outputOption);
    return platform::joinLinesCrLf(lines);
}

void writeOutputSettingsFile(const QString& path, const OutputSettingsItems& items) {
    // One item a line: a text with a line break in it would shift every item behind it, and
    // the file would be refused on import (or, worse, read into the wrong controls).
    for (const QString* text :
         {&items.drive, &items.folder, &items.tolProzent, &items.outputOption})
        if (text->contains(QLatin1Char('\r')) || text->contains(QLatin1Char('\n')))
            throw platform::ComError(
                platform::err::InvalidCall,
                QStringLiteral("\"%1\" holds a line break, which the settings file cannot carry.")
                    .arg(QString(*text)
                             .replace(QLatin1Char('\r'), QLatin1Char(' '))
                             .replace(QLatin1Char('\n'), QLatin1Char(' '))),
                path);
    // A folder named in another script than the code page's keeps its name (UTF-8 with its
    // mark), so that the import finds it again.
    platform::WriteFileAtomic(
        path, platform::TextCodec::encodeAnsiKeepingText(formatOutputSettings(items)));
}

QStringList parseOutputSettings(const QString& text) {
    QStringList items;
    for (const QString& line : platform::splitLines(text)) items << itemOf(line);
    return items;
}

bool isUnmarkedUtf8(const QByteArray& bytes) {
    return platform::TextCodec::decodeUnmarkedUtf8(bytes).has_value();
}

QString unmarkedUtf8Problem() {
    return QStringLiteral(
        "The file is in UTF-8 without a byte-order mark; a settings file is in the ANSI code "
        "page or carries a byte-order mark.");
}

QStringList readOutputSettingsFile(const QString& path) {
    const QByteArray bytes = platform::ReadAllBytes(path);
    // An editor's UTF-8 without a mark would read as a folder name with other letters, which
    // import makes the output folder at once: such a file is refused instead.
    if (isUnmarkedUtf8(bytes))
        throw platform::ComError(platform::err::InvalidCall, unmarkedUtf8Problem(), path);
    return parseOutputSettings(platform::TextCodec::decodeByBom(bytes));
}

bool isImportableFolderText(const QString& text) {
    if (text.isEmpty()) return false;
    if (platform::FolderExists(text)) return true;
    if (text.contains(QLatin1Char(':'))) return true;
    return text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//"));
}

bool ValidateOutputSettings(const QStringList& items) {
    return outputSettingsProblem(items).isEmpty();
}

QString outputSettingsProblem(const QStringList& items) {
    if (items.size() < kOutputSettingsCheckedItems)
        return QStringLiteral("The file holds %1 items; %2 are needed.")
            .arg(items.size())
            .arg(kOutputSettingsCheckedItems);
    // No drive and no folder is what a station exports whose folder is gone (its dialog shows
    // none and OK stores none); the file is its own, and the import shows no folder either.
    const bool noFolder = items.at(0).isEmpty() && items.at(1).isEmpty();
    for (int i = 0; i < kOutputSettingsCheckedItems; ++i) {
        const QString& item = items.at(i);
        const int number = i + 1;
        const QString head = QStringLiteral("Item %1: \"%2\" ").arg(number).arg(item);
        switch (number) {
            case 1:
            case 2:
                if (!noFolder && !isImportableFolderText(item))
                    return head + QStringLiteral("names no folder.");
                break;
            case 3:
            case 12:
            case 14:
            case 16:
                if (!holdsBooleanWord(item))
                    return head + QStringLiteral("holds neither TRUE nor FALSE.");
                break;
            case 15:
                if (!isPercentageNumber(item)) return head + QStringLiteral("is not a number.");
                break;
            default:
                if (!platform::isNumeric(item)) return head + QStringLiteral("is not a number.");
                break;
        }
    }
    return QString();
}

int labelHeightTwips(int textPixels, int minimumTwips) {
    const double twips = static_cast<double>(textPixels) * platform::TwipsPerPixel * 1.5;
    // Halves go to the even neighbour, whatever rounding mode is in force.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(twips);
    std::fesetround(saved);
    return std::max(static_cast<int>(rounded), minimumTwips);
}

}  // namespace resultfiles
