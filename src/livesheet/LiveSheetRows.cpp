/*
 * Turns host command events into live-sheet rows. ObjectExecuted and ObjectAdded read the command
 * and its dimension through host calls, pick a layout by type code, and append a name row, a type
 * row and number cells in B:H, starting below intZeile. Every host or sheet call runs inside step.
 * A failing call skips only that call and sets hostCallFailed_, while SheetFull from advance ends
 * the event's writing. Both handlers then call finish, which refits column A only for a wider line
 * and applies the number format once per sheet.
 */
#include "livesheet/LiveSheetRows.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "acquisition/FcfReader.h"
#include "acquisition/HostConnection.h"
#include "acquisition/HostMembers.h"
#include "acquisition/ReaderHandOver.h"
#include "acquisition/TypeNames.h"
#include "platform/Conversions.h"
#include "spreadsheet/XlConstants.h"

namespace livesheet {

namespace {

namespace cmdm = acquisition::host::command;
namespace dimm = acquisition::host::dimension;
namespace fld = acquisition::host::field;
using automation::Arg;
using automation::Object;
using automation::Variant;

// Type codes with a role of their own in the live sheet.
constexpr qint32 kNeverWritten = 1299;
// For this code column 6 (minus tolerance) is written as 0 instead of the host's value, in
// executed, added and frame rows alike.
constexpr qint32 kTruePositionLine = 1209;
// These two codes go to writeGeoTol, which writes one row per segment and element.
constexpr qint32 kGeoTol1 = 1302;
constexpr qint32 kGeoTol2 = 1303;
// Executing a frame exposes its values through these fields, not a dimension view.
constexpr qint32 kFrameFeatureProperty = 130;

// Temperature codes get their own type text without features, and their minus tolerance is written
// as -|value|.
bool isTemperatureLine(qint32 code) { return code >= 405 && code <= 408; }

// The sheet cannot take another row (the row counter is a 16-bit number).
struct SheetFull {};

// A text from the host or the language file goes into a cell as text, never as a formula
// or a number: the leading apostrophe keeps it as typed.
QString textEntry(const QString& text) {
    // An empty text leaves the cell empty instead of holding a lone apostrophe.
    return text.isEmpty() ? QString() : QStringLiteral("'") + text;
}

// A value text of the host as a number, read the same under every locale: the host writes
// "." but a value typed in the user's format may carry ",". One separator, "." or ",", is the
// decimal separator ("1,5" and "1.5" are both 1.5, with an exponent or not); with more, digits
// grouped in threes by one of them, the other one, once and last, the decimal separator
// ("1.234,5" and "1,234.5" are both 1234.5). Anything else, a separator without digits among
// it, is no number: an empty cell is better than a number the host did not mean.
std::optional<double> hostTextNumber(const QString& value) {
    const QString text = value.trimmed();
    const qsizetype commas = text.count(QLatin1Char(','));
    const qsizetype points = text.count(QLatin1Char('.'));
    double number = 0;
    // Zero or one separator: a comma becomes a point, so "1,5" and "1.5" both read 1.5.
    if (commas + points <= 1) {
        QString c = text;
        c.replace(QLatin1Char(','), QLatin1Char('.'));
        // A text the parser rejects, such as "abc", gives no number instead of 0.
        if (!automation::parseDouble(c, &number)) return std::nullopt;
        return number;
    }
    try {
        // With two or more separators the grouped reading decides, for example "1.234,5" gives
        // 1234.5.
        return platform::groupedDecimalNumber(text);
    } catch (const std::exception&) {
        return std::nullopt;  // beyond a double's range
    }
}

}  // namespace

QString JoinTypeText(const QString& typeText, const QString& separator, const QString& e1,
                     const QString& e2, const QString& e3) {
    // Blankness is judged after trimming, but the features are joined untrimmed.
    const bool b1 = !e1.trimmed().isEmpty();
    const bool b2 = !e2.trimmed().isEmpty();
    const bool b3 = !e3.trimmed().isEmpty();
    const QString dash = QStringLiteral("--");
    // Example: "P1", " " and "P3" make b2 false, so no branch below matches and the result is
    // empty even though P3 is set.
    if (b1 && b2 && b3) return typeText + separator + e1 + dash + e2 + dash + e3;
    if (b1 && b2) return typeText + separator + e1 + dash + e2;
    if (b1 && !b2 && !b3) return typeText + separator + e1;
    return QString();
}

// Codes 1320/1321 and 2117/2121 share a text. The caller asks the host for a type name only when
// this gives nullopt.
std::optional<QString> ExecutedTypeText(qint32 typeCode) {
    switch (typeCode) {
        case 405:
            return QStringLiteral("X_TEMPERATURE");
        case 406:
            return QStringLiteral("Y_TEMPERATURE");
        case 407:
            return QStringLiteral("Z_TEMPERATURE");
        case 408:
            return QStringLiteral("PART_TEMPERATURE");
        case 1113:
            return QStringLiteral("KEYIN");
        case 1320:
        case 1321:
            return QStringLiteral("SIZE");
        case 2117:
        case 2121:
            return QStringLiteral("CALIPER");
        case 2119:
            return QStringLiteral("THICKNESS_GAGE");
        default:
            return std::nullopt;
    }
}

std::optional<double> RoundedHostNumber(const Variant& value, int decimals) {
    double number = 0;
    try {
        switch (value.kind()) {
            case automation::VariantKind::Empty:
            case automation::VariantKind::Object:
                return std::nullopt;
            case automation::VariantKind::Text: {
                const std::optional<double> read = hostTextNumber(value.toText());
                if (!read) return std::nullopt;
                number = *read;
                break;
            }
            default:
                number = value.toDouble();
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // NaN and infinities never reach a cell.
    if (!std::isfinite(number)) return std::nullopt;
    // Rounded on the decimal digits, as the format shows them: scaling the double and rounding
    // that would turn 2.67505, whose double lies just below the half, into 2.675.
    double rounded = 0;
    try {
        rounded = platform::roundDecimals(number, decimals);
    } catch (const std::exception&) {
        return std::nullopt;  // beyond the largest double once rounded
    }
    // -0.0 compares equal to 0, so -0.00004 at 4 decimals comes back as +0.0.
    return rounded == 0 ? 0.0 : rounded;  // no "-0"
}

template <typename F>
void LiveSheetRows::step(F&& f) {
    try {
        f();
    } catch (const SheetFull&) {
        throw;
    } catch (const std::exception&) {
        hostCallFailed_ = true;
    }
}

// The limit is checked before the increment, so the qint16 counter stops at 32767 and never wraps.
// The true result carries no information.
bool LiveSheetRows::advance() {
    if (full()) throw SheetFull{};
    ++intZeile;
    return true;
}

void LiveSheetRows::writeNameRow(const Object& command) {
    // The row is taken before any step runs, so both steps address the same row.
    const int row = intZeile;
    QString id;
    // The id read and the cell write share one step: a failing read leaves id empty and writes
    // nothing.
    step([&] {
        id = command.get(cmdm::Id).toText();
        xlSheetOnline.Cells(row, 1).setFormulaR1C1(textEntry(id));
    });
    bool merged = false;
    // merged becomes true only once Merge succeeded. A failure before that lets column A's fitting
    // count the id.
    step([&] {
        spreadsheet::Range r = xlSheetOnline.Range(QStringLiteral("A%1:H%1").arg(row));
        r.setHorizontalAlignment(spreadsheet::xl::Center);
        r.setVerticalAlignment(spreadsheet::xl::Bottom);
        r.setWrapText(false);
        r.setOrientation(0);
        r.setAddIndent(false);
        r.setShrinkToFit(false);
        r.setMergeCells(false);
        r.Merge();
        merged = true;
        r.Interior().setColorIndex(15);
        r.Font().setBold(true);
    });
    // Fitting column A passes over a cell merged across columns, so its text widens nothing.
    if (!merged) noteColumnA(id);
}

void LiveSheetRows::writeTypeCell(const QString& typeText, const QString& separator) {
    // The features are the ones stored by the last name row, which may belong to an earlier event.
    const QString joined = JoinTypeText(typeText, separator, strElement1, strElement2, strElement3);
    noteColumnA(joined);
    step([&] {
        // An empty join leaves the cell blank, but the bold step below still runs.
        if (!joined.isEmpty()) xlSheetOnline.Cells(intZeile, 1).setFormulaR1C1(textEntry(joined));
    });
    step([&] { xlSheetOnline.Cells(intZeile, 1).Font().setBold(true); });
}

void LiveSheetRows::writeNumber(int column, const Variant& value, int decimals, bool negate,
                                bool absolute) {
    // Written as numbers rounded as the format shows them: a text in the user's format
    // would be read back with the wrong decimal separator under another locale.
    std::optional<double> number = RoundedHostNumber(value, decimals);
    if (!number) return;
    // absolute is applied before negate, so both together give -|x|: 0.5 and -0.5 both become
    // -0.5.
    double v = absolute ? std::fabs(*number) : *number;
    if (negate) v = -v;
    // Negating 0.0 gives -0.0; assigning 0 turns it into +0.0 so no "-0" is shown.
    if (v == 0) v = 0;
    step([&] { xlSheetOnline.Cells(intZeile, column).setValue(v); });
}

void LiveSheetRows::writeGeoTol(const Object& command) {
    writeNameRow(command);
    // A geometric tolerance takes its features from the command's field texts, not from a
    // dimension object.
    QString* features[] = {&strElement1, &strElement2, &strElement3};
    for (qint32 i = 1; i <= 3; ++i)
        step([&] { *features[i - 1] = command.call(cmdm::FieldText, {fld::Feature, i}).toText(); });
    // The name row sits on the row the caller advanced to, and the type row goes one below it.
    advance();
    QString typeText;
    step([&] { typeText = acquisition::GetDimensionTypeName(); });
    writeTypeCell(typeText, kExecutedSeparator);
    // If reading the counts fails they stay zero, the loops write no element rows, and the zero
    // counts are still published to FCFParameterAktuell.
    acquisition::FCFParameter counts{};
    step([&] { counts = acquisition::GEOTOLParameterLesen(); });
    acquisition::FCFParameterAktuell = counts;
    const QString textMember = QStringLiteral("gettextex");
    // The first element shares the type row, and each further one gets a new row. With 2 segments
    // of 3 elements that makes 6 rows, using 5 more advances.
    bool first = true;
    for (qint32 s = 1; s <= counts.AnzSegmente; ++s) {
        const QString segment = QStringLiteral("SEG=%1").arg(s);
        for (qint16 e = 1; e <= counts.AnzElemente; ++e) {
            if (!first) advance();
            first = false;
            auto text = [&](qint32 field) {
                // Each call gets a fresh Variant for the element number, passed by reference.
                Variant element(e);
                Variant result;
                step([&] {
                    result = command.callByName(textMember,
                                                {field, automation::byRef(element), segment});
                });
                return result;
            };
            // Column 2 is always 0 here, and the measured value alone has 5 decimals.
            writeNumber(2, Variant(0.0), 4);
            writeNumber(3, text(fld::Measured), 5);
            writeNumber(4, text(fld::Deviation), 4);
            writeNumber(5, text(fld::ZonePlusTol), 4);
            writeNumber(6, text(fld::ZoneMinusTol), 4);
            writeNumber(7, text(fld::Bonus), 4);
            writeNumber(8, text(fld::OutOfTol), 4);
        }
    }
}

void LiveSheetRows::writeFrame(const Object& command, qint32 typeCode) {
    // TvxCmd is set before the symbol lookup and before the host calls below that read fields.
    acquisition::TvxObjekte.TvxCmd = command;
    // Unlike the dimension paths, a frame makes its own first advance, because ObjectExecuted does
    // not advance for it.
    advance();
    writeNameRow(command);
    QString* features[] = {&strElement1, &strElement2, &strElement3};
    for (qint32 i = 1; i <= 3; ++i)
        step([&] {
            *features[i - 1] = command.call(cmdm::FieldText, {fld::FrameFeatureName, i}).toText();
        });
    advance();
    QString typeText;
    step([&] {
        const qint16 symbol = command.call(cmdm::FieldInteger, {fld::FrameSymbol, 1}).toInt16();
        typeText = acquisition::GetFcfSymbolTypeName(symbol);
    });
    writeTypeCell(typeText, kExecutedSeparator);
    auto field = [&](qint32 code) {
        Variant v;
        step([&] { v = command.call(cmdm::FieldValue, {code, 1}); });
        return v;
    };
    writeNumber(2, field(fld::FrameNominal), 4);
    // Measured value and deviation are the same field of a frame.
    const Variant measured = field(fld::FrameMeasured);
    writeNumber(3, measured, 4);
    writeNumber(4, measured, 4);
    writeNumber(5, field(fld::FramePlusTol), 4);
    writeNumber(6, typeCode == kTruePositionLine ? Variant(0.0) : field(fld::FrameMinusTol), 4);
    writeNumber(7, field(fld::FrameBonus), 4);
    writeNumber(8, field(fld::FrameOutOfTol), 4);
}

void LiveSheetRows::noteColumnA(const QString& text) {
    // The longest line counts in characters: "ab\ncdef" notes 4.
    for (const QString& line : text.split(QLatin1Char('\n'))) newA_ = std::max(newA_, line.size());
}

void LiveSheetRows::finish() {
    // A different sheet, from a new load, starts the state again. widestA_ at -1 forces the first
    // fit.
    if (!(formattedSheet_ == xlSheetOnline)) {
        formattedSheet_ = xlSheetOnline;
        columnsFormatted_ = false;
        widestA_ = -1;
    }
    // Example: with widestA_ 10, a new line of 8 skips the fit, while one of 12 fits the column
    // and stores 12.
    if (widestA_ < 0 || newA_ > widestA_) {
        step([&] { xlSheetOnline.Columns(QStringLiteral("A:A")).EntireColumn().AutoFit(); });
        widestA_ = std::max(widestA_, newA_);
    }
    newA_ = 0;
    // A cell written later takes its column's format, so once is as good as every time.
    if (!columnsFormatted_) {
        step([&] {
            xlSheetOnline.Columns(QStringLiteral("B:H"))
                .setNumberFormat(QStringLiteral("#,##0.0000"));
        });
        columnsFormatted_ = true;
    }
}

void LiveSheetRows::ObjectExecuted(const Object& command) {
    // The flag covers only this event, so the window's host check reflects this event's calls.
    hostCallFailed_ = false;
    try {
        // A full sheet writes nothing, but finish still runs.
        if (full()) throw SheetFull{};
        bool marked = false;
        qint32 type = 0;
        step([&] { marked = command.get(cmdm::Marked).toBool(); });
        step([&] { type = command.get(cmdm::Type).toInt32(); });
        // Unmarked commands and code 1299 are skipped, and this gate holds for frames too.
        if (marked && type != kNeverWritten) {
            bool isDimension = false;
            step([&] { isDimension = command.get(cmdm::IsDimension).toBool(); });
            if (isDimension) {
                auto& refs = acquisition::TvxObjekte;
                refs.TvxCmd = command;
                // Cleared first, so a failing getObject leaves an empty Object rather than the
                // previous command's dimension.
                refs.TvxDimension = Object();
                step([&] { refs.TvxDimension = command.getObject(cmdm::Dimension); });
                const Object dim = refs.TvxDimension;
                auto dimValue = [&](automation::DispId id) {
                    Variant v;
                    step([&] { v = dim.get(id); });
                    return v;
                };
                auto storeFeatures = [&] {
                    // The three feature ids are consecutive from Feature1.
                    step([&] { strElement1 = dim.get(dimm::Feature1).toText(); });
                    step([&] { strElement2 = dim.get(dimm::Feature1 + 1).toText(); });
                    step([&] { strElement3 = dim.get(dimm::Feature1 + 2).toText(); });
                };
                advance();
                // These codes write only a name row and store its features for the type rows of
                // later events, with no numbers.
                if (type == 1200 || type == 404 || type == 1000) {
                    writeNameRow(command);
                    storeFeatures();
                } else if (type == kGeoTol1 || type == kGeoTol2) {
                    writeGeoTol(command);
                } else {
                    QString typeText;
                    if (auto own = ExecutedTypeText(type))
                        typeText = *own;
                    else
                        step([&] { typeText = acquisition::GetDimensionTypeName(); });
                    bool headerLine = false, axisLine = false;
                    step([&] { headerLine = dim.get(dimm::HeaderLine).toBool(); });
                    step([&] { axisLine = dim.get(dimm::AxisLine).toBool(); });
                    const bool temperature = isTemperatureLine(type);
                    // An ordinary dimension writes a name row, then its type row below. Header and
                    // axis lines write the type row on the current row with the stored features.
                    // Temperatures write their plain text.
                    if (!headerLine && !axisLine && !temperature) {
                        writeNameRow(command);
                        storeFeatures();
                        advance();
                        writeTypeCell(typeText, kExecutedSeparator);
                    } else if (temperature) {
                        noteColumnA(typeText);
                        step([&] {
                            xlSheetOnline.Cells(intZeile, 1).setFormulaR1C1(textEntry(typeText));
                        });
                        step([&] { xlSheetOnline.Cells(intZeile, 1).Font().setBold(true); });
                    } else {
                        writeTypeCell(typeText, kExecutedSeparator);
                    }
                    // The numbers always go on the row of the type cell just written.
                    writeNumber(2, dimValue(dimm::Nominal), 4);
                    writeNumber(3, dimValue(dimm::Measured), 4);
                    writeNumber(4, dimValue(dimm::Deviation), 4);
                    writeNumber(5, dimValue(dimm::PlusTol), 4);
                    if (type == kTruePositionLine)
                        writeNumber(6, Variant(0.0), 4);
                    else
                        writeNumber(6, dimValue(dimm::MinusTol), 4, true, temperature);
                    writeNumber(7, dimValue(dimm::Bonus), 4);
                    writeNumber(8, dimValue(dimm::OutOfTol), 4);
                }
            } else {
                bool frame = false;
                // A command that is not a dimension is written only when this property marks it as
                // a frame.
                step([&] { frame = command.get(kFrameFeatureProperty).toBool(); });
                if (frame) writeFrame(command, type);
            }
        }
    } catch (const SheetFull&) {
    }
    finish();
}

void LiveSheetRows::ObjectAdded(const Object& command) {
    hostCallFailed_ = false;
    try {
        if (full()) throw SheetFull{};
        bool isDimension = false;
        step([&] { isDimension = command.get(cmdm::IsDimension).toBool(); });
        if (isDimension) {
            auto& refs = acquisition::TvxObjekte;
            refs.TvxCmd = command;
            refs.TvxDimension = Object();
            step([&] { refs.TvxDimension = command.getObject(cmdm::Dimension); });
            const Object dim = refs.TvxDimension;
            // Here advance comes before the type is read, and the added event uses 3 decimals and
            // the " from " separator.
            advance();
            qint32 type = 0;
            step([&] { type = command.get(cmdm::Type).toInt32(); });
            auto storeFeatures = [&] {
                step([&] { strElement1 = dim.get(dimm::Feature1).toText(); });
                step([&] { strElement2 = dim.get(dimm::Feature1 + 1).toText(); });
                step([&] { strElement3 = dim.get(dimm::Feature1 + 2).toText(); });
            };
            // Only 1000 and 1200 are name-row-only here. 404, temperatures, geometric tolerances
            // and frames get no special handling.
            if (type == 1000 || type == 1200) {
                writeNameRow(command);
                storeFeatures();
            } else {
                QString typeText;
                step([&] { typeText = acquisition::GetDimensionTypeName(); });
                bool headerLine = false, axisLine = false;
                step([&] { headerLine = dim.get(dimm::HeaderLine).toBool(); });
                step([&] { axisLine = dim.get(dimm::AxisLine).toBool(); });
                // Header and axis lines put the type cell on the advanced row without a name row.
                if (!headerLine && !axisLine) {
                    writeNameRow(command);
                    storeFeatures();
                    advance();
                }
                writeTypeCell(typeText, kAddedSeparator);
                auto dimValue = [&](automation::DispId id) {
                    Variant v;
                    step([&] { v = dim.get(id); });
                    return v;
                };
                writeNumber(2, dimValue(dimm::Nominal), 3);
                writeNumber(3, dimValue(dimm::Measured), 3);
                writeNumber(4, dimValue(dimm::Deviation), 3);
                writeNumber(5, dimValue(dimm::PlusTol), 3);
                if (type == kTruePositionLine)
                    writeNumber(6, Variant(0.0), 3);
                else
                    writeNumber(6, dimValue(dimm::MinusTol), 3, true);
                writeNumber(7, dimValue(dimm::Bonus), 3);
                writeNumber(8, dimValue(dimm::OutOfTol), 3);
            }
        }
    } catch (const SheetFull&) {
    }
    finish();
}

}  // namespace livesheet
