#include "resultfiles/AsciiSettingsFile.h"

#include "core/UploadFiles.h"
#include "platform/ComError.h"
#include "platform/Conversions.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "resultfiles/OutputSettingsFile.h"

namespace resultfiles {

namespace {

const QString kSelection = QStringLiteral("Selection");
const QString kSettings = QStringLiteral("Settings");
const QString kSelectionHeader = QStringLiteral("[Selection]");

// Items of the sequential form.
constexpr int kLegacySeparator = 19;
constexpr int kLegacyLateSwitches = 20;  // columns 19..21
constexpr int kLegacyCsv = 23;
constexpr int kLegacyTxt = 24;
constexpr int kLegacyPositions = 25;  // columns 0..22
constexpr int kLegacyUseFilter = 48;
constexpr int kLegacyFilter = 49;
constexpr int kLegacyCheckedColumns = 19;  // columns 0..18 carry a switch of their own

// The profile functions read into a 255-character buffer.
constexpr int kIniValueLength = 254;

std::optional<int> wholeNumber(const QString& text) {
    if (!platform::isNumeric(text)) return std::nullopt;
    try {
        return platform::toInt16(text);
    } catch (const platform::ComError&) {
        return std::nullopt;
    }
}

// A check box value: 0, 1 or 2.
std::optional<int> switchValue(const QString& text) {
    const std::optional<int> v = wholeNumber(text);
    if (v && *v >= 0 && *v <= 2) return v;
    return std::nullopt;
}

std::optional<bool> booleanValue(const QString& text) {
    try {
        return platform::toBool(text);
    } catch (const platform::ComError&) {
        return std::nullopt;
    }
}

// The filter option an "Ausgabefilter" text chooses: 1, 2, 3, or 0 for none.
int filterOption(const QString& text) {
    if (text == QLatin1String("1")) return 1;
    if (text == QLatin1String("2")) return 2;
    if (text == QLatin1String("3")) return 3;
    return 0;
}

// The separator as an INI value. The profile functions drop blanks around a value and one
// pair of enclosing quotes, so a separator that would lose characters that way is written
// in quotes, which the same reading removes again.
QString separatorValue(const QString& separator) {
    if (separator.isEmpty()) return separator;
    const bool padded = separator.front().isSpace() || separator.back().isSpace();
    const bool quoted =
        separator.size() >= 2 && separator.front() == separator.back() &&
        (separator.front() == QLatin1Char('"') || separator.front() == QLatin1Char('\''));
    return padded || quoted ? QLatin1Char('"') + separator + QLatin1Char('"') : separator;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

}  // namespace

QByteArray AsciiSettingsIniText(const AsciiSetupState& state) {
    QStringList lines;
    lines << kSelectionHeader;
    for (int i = 0; i < kAsciiSetupColumns; ++i) {
        const auto at = static_cast<size_t>(i);
        lines << QStringLiteral("Value_%1=%2").arg(i).arg(state.switches[at]);
        lines << QStringLiteral("Caption_%1=").arg(i) + state.positions[at];
    }
    lines << QLatin1Char('[') + kSettings + QLatin1Char(']');
    lines << QStringLiteral("Separator=") + separatorValue(state.separator);
    lines << QStringLiteral("CSV=") + platform::boolToText(state.csv);
    lines << QStringLiteral("TXT=") + platform::boolToText(state.txt);
    lines << QStringLiteral("Use output filter=") + (state.useFilter ? "1" : "0");
    lines << QStringLiteral("Filter=%1").arg(state.useFilter ? state.filter : 1);
    // A separator the code page cannot hold keeps its text (UTF-8 with its mark).
    return platform::TextCodec::encodeAnsiKeepingText(platform::joinLinesCrLf(lines));
}

void WriteAsciiSettingsFile(const QString& path, const AsciiSetupState& state) {
    platform::WriteFileAtomic(path, AsciiSettingsIniText(state));
}

QStringList AsciiSettingsItems(const QString& text) {
    QStringList items;
    for (const QString& line : platform::splitLines(text)) {
        const qsizetype n = line.size();
        qsizetype i = 0;
        while (true) {
            while (i < n && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t'))) ++i;
            QString item;
            if (i < n && line[i] == QLatin1Char('"')) {
                const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
                if (close < 0) {
                    item = line.mid(i + 1);
                    i = n;
                } else {
                    item = line.mid(i + 1, close - i - 1);
                    // Whatever follows the closing quote up to the comma is not part of it.
                    const qsizetype comma = line.indexOf(QLatin1Char(','), close + 1);
                    i = comma < 0 ? n : comma;
                }
            } else {
                const qsizetype comma = line.indexOf(QLatin1Char(','), i);
                item = comma < 0 ? line.mid(i) : line.mid(i, comma - i);
                i = comma < 0 ? n : comma;
            }
            items << item;
            if (i >= n) break;
            ++i;  // past the comma; a comma at the line end leaves one empty item
        }
    }
    return items;
}

bool IsLegacySettingsFile(const QStringList& items) {
    if (items.value(0) == kSelectionHeader) return false;
    for (int k = 0; k <= 10; ++k)
        if (k >= items.size() || !platform::isNumeric(items.at(k))) return false;
    return true;
}

bool ValidateLegacyAsciiSettings(const QStringList& items, QString* reason) {
    auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    if (items.size() < kLegacyPositions + kLegacyCheckedColumns)
        return fail(QStringLiteral("The file ends after %1 items; the column switches and "
                                   "positions need %2.")
                        .arg(items.size())
                        .arg(kLegacyPositions + kLegacyCheckedColumns));
    for (int c = 0; c < kLegacyCheckedColumns; ++c) {
        const QString& on = items.at(c);
        const QString& position = items.at(kLegacyPositions + c);
        const bool off = on == QLatin1String("0") && position.isEmpty();
        const bool placed = on == QLatin1String("1") && platform::isNumeric(position);
        if (!off && !placed)
            return fail(QStringLiteral("Column %1 has the switch %2 and the position %3; a "
                                       "column is \"0\" with no position or \"1\" with a "
                                       "number.")
                            .arg(c)
                            .arg(quoted(on), quoted(position)));
    }
    return true;
}

AsciiSettingsImport ReadLegacyAsciiSettings(const QStringList& items,
                                            const AsciiSetupState& current) {
    AsciiSettingsImport result;
    result.state = current;
    AsciiSetupState& s = result.state;
    auto item = [&items](int k) -> std::optional<QString> {
        if (k < items.size()) return items.at(k);
        return std::nullopt;
    };
    auto readSwitch = [&](int k, int column) {
        if (const auto text = item(k))
            if (const auto v = switchValue(*text)) s.switches[static_cast<size_t>(column)] = *v;
    };

    for (int c = 0; c < kLegacyCheckedColumns; ++c) readSwitch(c, c);
    if (const auto text = item(kLegacySeparator)) s.separator = *text;
    for (int c = 19; c <= 21; ++c) readSwitch(kLegacyLateSwitches + c - 19, c);
    if (const auto text = item(kLegacyCsv))
        if (const auto v = booleanValue(*text)) s.csv = *v;
    if (const auto text = item(kLegacyTxt))
        if (const auto v = booleanValue(*text)) s.txt = *v;
    for (int c = 0; c < kAsciiSetupColumns; ++c)
        if (const auto text = item(kLegacyPositions + c))
            s.positions[static_cast<size_t>(c)] = *text;
    if (const auto text = item(kLegacyUseFilter)) {
        const std::optional<bool> v =
            text->isEmpty() ? std::optional<bool>(false) : booleanValue(*text);
        if (v) {
            s.useFilter = *v;
            result.filterFlag = *v;
        }
    }
    if (const auto text = item(kLegacyFilter))
        result.filterOption = text->isEmpty() ? 1 : filterOption(*text);

    // The sequential form has no bonus-type column.
    s.switches[kAsciiSetupColumns - 1] = 0;
    s.positions[kAsciiSetupColumns - 1].clear();
    return result;
}

std::optional<AsciiSettingsImport> ReadAsciiSettingsIni(const QString& path,
                                                        const AsciiSetupState& current,
                                                        QString* reason) {
    const platform::IniFile ini(path);
    auto value = [&ini](const QString& section, const QString& key) -> std::optional<QString> {
        std::optional<QString> v = ini.value(section, key);
        if (v) v->truncate(kIniValueLength);
        return v;
    };
    auto fail = [reason](const QString& key, const QString& text, const QString& expected) {
        if (reason)
            *reason = QStringLiteral("The key %1 holds %2; %3.").arg(key, quoted(text), expected);
        return std::nullopt;
    };

    AsciiSettingsImport result;
    result.state = current;
    AsciiSetupState& s = result.state;
    for (int i = 0; i < kAsciiSetupColumns; ++i) {
        const auto at = static_cast<size_t>(i);
        const QString switchKey = QStringLiteral("Value_%1").arg(i);
        if (const auto text = value(kSelection, switchKey)) {
            const std::optional<int> v = switchValue(*text);
            if (!v) return fail(switchKey, *text, QStringLiteral("a switch is 0, 1 or 2"));
            s.switches[at] = *v;
        } else {
            s.switches[at] = 0;
        }
        const auto caption = value(kSelection, QStringLiteral("Caption_%1").arg(i));
        s.positions[at] = caption && *caption != QLatin1String("0") ? *caption : QString();
    }
    s.separator = value(kSettings, QStringLiteral("Separator")).value_or(QString());
    for (const auto& [key, target] :
         {std::pair{QStringLiteral("CSV"), &s.csv}, std::pair{QStringLiteral("TXT"), &s.txt}}) {
        if (const auto text = value(kSettings, key)) {
            const std::optional<bool> v = booleanValue(*text);
            if (!v) return fail(key, *text, QStringLiteral("a file type is True or False"));
            *target = *v;
        }
    }
    const QString useKey = QStringLiteral("Use output filter");
    if (const auto text = value(kSettings, useKey)) {
        const std::optional<int> v = switchValue(*text);
        if (!v) return fail(useKey, *text, QStringLiteral("the filter box is 0 or 1"));
        s.useFilter = *v != 0;
    }
    if (s.useFilter)
        result.filterOption =
            filterOption(value(kSettings, QStringLiteral("Filter")).value_or(QStringLiteral("1")));
    return result;
}

AsciiSettingsImportResult ImportAsciiSettingsFile(const QString& path,
                                                  const AsciiSetupState& current) {
    AsciiSettingsImportResult result;
    if (path.isEmpty() || !core::FileExistsNonEmpty(path)) return result;

    result.kind = AsciiSettingsImportResult::Kind::Refused;
    QStringList items;
    try {
        const QByteArray bytes = platform::ReadAllBytes(path);
        // A separator in an editor's UTF-8 without a mark would come in as other characters.
        if (isUnmarkedUtf8(bytes)) {
            result.reason = unmarkedUtf8Problem();
            return result;
        }
        items = AsciiSettingsItems(platform::TextCodec::decodeByBom(bytes));
    } catch (const platform::ComError& e) {
        result.reason = e.description();
        return result;
    }

    if (IsLegacySettingsFile(items)) {
        if (!ValidateLegacyAsciiSettings(items, &result.reason)) return result;
        result.data = ReadLegacyAsciiSettings(items, current);
    } else if (items.value(0) == kSelectionHeader) {
        std::optional<AsciiSettingsImport> read =
            ReadAsciiSettingsIni(path, current, &result.reason);
        if (!read) return result;
        result.data = *read;
    } else {
        result.reason = QStringLiteral(
            "It neither starts with [Selection] nor with eleven numbers (the column switches).");
        return result;
    }
    result.kind = AsciiSettingsImportResult::Kind::Imported;
    return result;
}

}  // namespace resultfiles
