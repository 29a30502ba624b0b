/*
 * Implements the Range object-model surface over a sheet: cell values and formulas, alignment,
 * number format, merging, column width, and the Font, Interior, Borders and Border wrappers. Every
 * public member first calls Range::live(), which raises if the application, the quit state or the
 * weakly held sheet rules the call out, and otherwise loads the sheet. Getters read only the
 * top-left cell's effective style, exploded into a StyleSheet::Format. Setters hand
 * SheetImpl::applyStyle a lambda that edits that Format's xf, font, fill or border MiniElem trees
 * for each cell it visits. Enumerated values are translated to and from their attribute strings
 * through the Named and LineKind tables.
 */
#include <QDateTime>
#include <cmath>

#include "spreadsheet/Spreadsheet.h"
#include "spreadsheet/detail/AppCore.h"
#include "spreadsheet/detail/CellRef.h"
#include "spreadsheet/detail/Errors.h"
#include "spreadsheet/detail/NumberFormat.h"
#include "spreadsheet/detail/Workbook.h"

namespace spreadsheet {

using namespace detail;

namespace {

// A child element with no val attribute counts as on. A val of "0" or "false" counts as off, and a
// missing child is off. For example, a bare <b/> gives true and <b val="0"/> gives false.
bool boolChild(const MiniElem& e, std::string_view name) {
    const MiniElem* c = e.child(name);
    if (!c) return false;
    const std::string* v = c->attr("val");
    return !v || (*v != "0" && *v != "false");
}

// Turning on writes a bare element, so boolChild reads it as true; the element is placed where
// kFontOrder puts it. Turning off removes the element rather than writing val="0".
void setBoolChild(MiniElem& e, std::string_view name, bool on, const std::string& prefix) {
    if (on) {
        MiniElem& c = e.ensureChild(name, prefix, kFontOrder);
        c.removeAttr("val");
    } else {
        e.removeChild(name);
    }
}

// The top-left cell's format.
StyleSheet::Format formatAt(SheetImpl& s, const CellRect& r) {
    // A multi-cell range therefore reports only its r1,c1 corner's style, including inherited
    // formatting, and never a mix.
    return s.wb->styles().explode(s.effectiveStyle(r.r1, r.c1));
}

// Writes at most 15 significant digits in 'g' form, so 10.5 gives "10.5" and 12.0 gives "12".
std::string numberText(double v) {
    QString s = QString::number(v, 'g', 15);
    return s.toStdString();
}

// An indexed colour element as the object model's colour index writes it.
MiniElem colorElem(const std::string& prefix, const char* name, int colorIndex) {
    // Shifts the index by 7, so ColorIndex 1 is written as indexed="8" and 56 as "63". Automatic
    // is written as "64", which colorIndexOf reads back as automatic.
    MiniElem c;
    c.name = prefix + name;
    if (colorIndex == xl::ColorIndexAutomatic)
        c.attrs.emplace_back("indexed", "64");
    else
        c.attrs.emplace_back("indexed", std::to_string(colorIndex + 7));
    return c;
}

// Checks run in this order. A missing element gives Automatic, or None when noneIsAutomatic is
// false. An auto attribute other than "0" gives Automatic. Indexed 8..63 maps back to i-7, the
// inverse of colorElem, and indexed 64 or above gives Automatic. Anything else, including indexed
// below 8, falls through to the nearest palette index of the element's RGB.
int colorIndexOf(const StyleSheet& st, const MiniElem* color, bool noneIsAutomatic = true) {
    if (!color) return noneIsAutomatic ? xl::ColorIndexAutomatic : xl::ColorIndexNone;
    const std::string* autoAttr = color->attr("auto");
    if (autoAttr && *autoAttr != "0") return xl::ColorIndexAutomatic;
    if (const std::string* idx = color->attr("indexed")) {
        int i = std::atoi(idx->c_str());
        if (i >= 8 && i <= 63) return i - 7;
        if (i >= 64) return xl::ColorIndexAutomatic;
    }
    return st.nearestColorIndex(st.colorRgb(color, 0));
}

// Accepts palette indices 1..56 and Automatic only. Interior::setColorIndex additionally allows
// ColorIndexNone itself.
bool validColorIndex(int i) { return (i >= 1 && i <= 56) || i == xl::ColorIndexAutomatic; }

}  // namespace

// Checks run in a fixed order: no application, then a quit application, then a deleted sheet. Only
// after all three pass is the sheet loaded. Members that ignore the returned pointer still call
// this so that the same errors surface. The returned shared_ptr keeps the sheet alive for the rest
// of the call.
std::shared_ptr<SheetImpl> Range::live() const {
    if (!app_) raiseNothing();
    if (app_->quit) raiseDisconnected();
    auto s = sheet_.lock();
    if (!s) raiseDeleted();
    s->ensureLoaded();
    return s;
}

// ---------------------------------------------------------------------------------------
// Values

QString Range::FormulaR1C1() const { return live()->formulaR1C1(r1_, c1_); }

// Reads only the top-left cell, whatever the range size.
QVariant Range::Value() const { return live()->value(r1_, c1_); }

namespace {
// Exactly one of value or entry is non-null. Entry text always goes through parseCellInput, while
// a QVariant is dispatched on its type. Whole rows or columns, and ranges over 2^22 (4,194,304)
// cells, are rejected before any cell is written.
void writeAll(SheetImpl& s, const CellRect& rect, const QVariant* value, const QString* entry,
              FormulaNotation notation) {
    if (rect.wholeColumns() || rect.wholeRows())
        raise(xl::ErrAppDefined,
              QStringLiteral("Values cannot be written into whole rows or columns at once"));
    if (rect.cellCount() > (int64_t(1) << 22))
        raise(xl::ErrAppDefined, QStringLiteral("The range is too large to fill"));
    // The row and column are passed to the parser so that relative references resolve at the
    // target cell. An empty QVariant leaves a default CellInput, and any type not listed raises a
    // type mismatch.
    auto inputFor = [&](int r, int c) -> CellInput {
        if (entry) return parseCellInput(*entry, notation, r, c, s.wb->date1904);
        CellInput in;
        switch (value->typeId()) {
            case QMetaType::UnknownType:
                break;
            case QMetaType::Bool:
                in.kind = CellInput::Kind::Boolean;
                in.boolean = value->toBool();
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong:
                in.kind = CellInput::Kind::Number;
                // Every integer and floating type becomes a double. Because non-formula input is
                // converted once before the write loop, NaN or infinity raises before any cell
                // changes.
                in.number = value->toDouble();
                if (!std::isfinite(in.number))
                    raise(xl::ErrAppDefined, QStringLiteral("A cell cannot hold an infinite or "
                                                            "undefined number"));
                break;
            case QMetaType::QString:
                return parseCellInput(value->toString(), notation, r, c, s.wb->date1904);
            case QMetaType::QDate:
                in.kind = CellInput::Kind::Number;
                // A date is stored as the serial of its midnight, in the workbook's 1900 or 1904
                // system, with a date-only implied format.
                in.number = toSerial(QDateTime(value->toDate(), QTime(0, 0)), s.wb->date1904);
                in.impliedFormat = QStringLiteral("m/d/yyyy");
                break;
            case QMetaType::QDateTime: {
                QDateTime dt = value->toDateTime();
                in.kind = CellInput::Kind::Number;
                in.number = toSerial(dt, s.wb->date1904);
                // A date-time whose time is exactly midnight gets the date-only format, the same
                // as a QDate would.
                in.impliedFormat = dt.time() == QTime(0, 0) ? QStringLiteral("m/d/yyyy")
                                                            : QStringLiteral("m/d/yyyy h:mm");
                break;
            }
            case QMetaType::QTime:
                in.kind = CellInput::Kind::Number;
                // A time becomes a fraction of a day: 12:00 is 43,200,000 ms / 86,400,000 = 0.5.
                in.number = value->toTime().msecsSinceStartOfDay() / 86400000.0;
                in.impliedFormat = QStringLiteral("h:mm:ss");
                break;
            default:
                raise(xl::ErrTypeMismatch, QStringLiteral("Type mismatch"));
        }
        return in;
    };
    // constants are read once; formulas per cell, since their references are relative
    bool perCell =
        (entry && entry->startsWith(u'=')) ||
        (value && value->typeId() == QMetaType::QString && value->toString().startsWith(u'='));
    CellInput shared;
    // Non-formula input is parsed once at the top-left cell, so any parse error is raised before
    // the first write. The same CellInput is then copied into every cell.
    if (!perCell) shared = inputFor(rect.r1, rect.c1);
    for (int r = rect.r1; r <= rect.r2; ++r)
        for (int c = rect.c1; c <= rect.c2; ++c) s.write(r, c, perCell ? inputFor(r, c) : shared);
}
}  // namespace

// The entry is interpreted in R1C1 notation, whereas setValue parses string values as A1.
void Range::setFormulaR1C1(const QString& entry) {
    auto s = live();
    writeAll(*s, {r1_, c1_, r2_, c2_}, nullptr, &entry, FormulaNotation::R1C1);
}

void Range::setValue(const QVariant& value) {
    auto s = live();
    writeAll(*s, {r1_, c1_, r2_, c2_}, &value, nullptr, FormulaNotation::A1);
}

namespace {
// Parses as though the text were typed into cell (1,1) of a 1900-system workbook. The result is
// used only to classify text.
CellInput readEntry(const QString& entry) {
    return parseCellInput(entry, FormulaNotation::R1C1, 1, 1, false);
}
}  // namespace

// Yields a number only for text that would be stored as a plain number. Formulas,
// apostrophe-prefixed text and anything the parser gives an implied format all yield nullopt.
std::optional<double> EntryNumber(const QString& entry) {
    if (entry.startsWith(u'=') || entry.startsWith(u'\'')) return std::nullopt;
    const CellInput in = readEntry(entry);
    if (in.kind != CellInput::Kind::Number || !in.impliedFormat.isEmpty()) return std::nullopt;
    return in.number;
}

// Returns a string that, when entered, stores exactly the original text. An apostrophe is added
// where the text would otherwise become a formula, a formatted value, or a number whose general
// text differs. For example, if "007" parses to 7 and generalNumberText gives "7", the result is
// "'007".
QString LiteralEntry(const QString& text) {
    const QString kept = QStringLiteral("'") + text;
    if (text.startsWith(u'=') || text.startsWith(u'\'')) {
        readEntry(kept);  // the length check
        return kept;
    }
    const CellInput in = readEntry(text);
    // Text and empty input are stored as typed, so they need no prefix.
    if (in.kind == CellInput::Kind::Text || in.kind == CellInput::Kind::Clear) return text;
    if (in.kind == CellInput::Kind::Number && in.impliedFormat.isEmpty() &&
        generalNumberText(in.number) == text)
        return text;
    return kept;
}

// Returns true only if every cell holds a formula, and stops at the first cell that does not.
// Ranges over 2^20 (1,048,576) cells answer false without scanning.
bool Range::HasFormula() const {
    auto s = live();
    CellRect rect{r1_, c1_, r2_, c2_};
    if (rect.cellCount() > (int64_t(1) << 20)) return false;
    for (int r = r1_; r <= r2_; ++r)
        for (int c = c1_; c <= c2_; ++c)
            if (!s->hasFormula(r, c)) return false;
    return true;
}

// The address covers the full rectangle in absolute A1 form; live() is called here only for its
// errors.
QString Range::Address() const {
    live();
    return QString::fromStdString(rectToAbsoluteA1({r1_, c1_, r2_, c2_}));
}

// These wrappers are built from this range and call range_.live() again on every access, so a
// sheet deleted later is caught at that point.
spreadsheet::Font Range::Font() const {
    live();
    return spreadsheet::Font(*this);
}
spreadsheet::Interior Range::Interior() const {
    live();
    return spreadsheet::Interior(*this);
}
spreadsheet::Borders Range::Borders() const {
    live();
    return spreadsheet::Borders(*this);
}

// The worksheet shares this range's application and weak sheet reference.
spreadsheet::Worksheet Range::Worksheet() const {
    live();
    return spreadsheet::Worksheet(app_, sheet_);
}

// ---------------------------------------------------------------------------------------
// Alignment

namespace {

// Pairs an object-model constant with its attribute string. Getters scan for the first string
// match, and setters keep the last constant match.
struct Named {
    int xl;
    const char* ooxml;
};
// General has no entry here; it is represented by the absence of the horizontal attribute.
const Named kHorizontal[] = {{xl::Left, "left"},
                             {xl::Center, "center"},
                             {xl::Right, "right"},
                             {xl::Fill, "fill"},
                             {xl::Justify, "justify"},
                             {xl::CenterAcrossSelection, "centerContinuous"},
                             {xl::Distributed, "distributed"}};
// Bottom has no entry here; it is represented by the absence of the vertical attribute.
const Named kVertical[] = {{xl::Top, "top"},
                           {xl::Center, "center"},
                           {xl::Justify, "justify"},
                           {xl::Distributed, "distributed"}};

// A value sets the attribute, creating the alignment child in kXfOrder position. nullopt removes
// the attribute and then drops the alignment element once it has no attributes or children. The
// false flag is the one editBorder sets only for positional border items.
void editAlignment(SheetImpl& s, const CellRect& rect, const char* attr,
                   std::optional<std::string> value) {
    const std::string prefix = s.wb->styles().prefix();
    s.applyStyle(
        rect,
        [&](StyleSheet::Format& f, unsigned) {
            if (value) {
                f.xf.ensureChild("alignment", prefix, kXfOrder).setAttr(attr, *value);
            } else if (MiniElem* al = f.xf.child("alignment")) {
                al->removeAttr(attr);
                if (al->attrs.empty() && al->kids.empty()) f.xf.removeChild("alignment");
            }
        },
        false);
}

// Returns null when either the alignment element or the attribute is absent.
const std::string* alignmentAttr(const StyleSheet::Format& f, std::string_view attr) {
    const MiniElem* al = f.xf.child("alignment");
    return al ? al->attr(attr) : nullptr;
}

// Only "1" or "true" count as set; any other value, or no attribute, reads as false.
bool alignmentFlag(const StyleSheet::Format& f, std::string_view attr) {
    const std::string* v = alignmentAttr(f, attr);
    return v && (*v == "1" || *v == "true");
}

}  // namespace

// A missing attribute, or a string not in kHorizontal, reads as General.
int Range::HorizontalAlignment() const {
    StyleSheet::Format f = formatAt(*live(), {r1_, c1_, r2_, c2_});
    const std::string* v = alignmentAttr(f, "horizontal");
    if (v)
        for (const Named& n : kHorizontal)
            if (*v == n.ooxml) return n.xl;
    return xl::General;
}

// General clears the attribute. Any constant not found in kHorizontal raises before the style is
// touched.
void Range::setHorizontalAlignment(int alignment) {
    auto s = live();
    std::optional<std::string> value;
    if (alignment != xl::General) {
        for (const Named& n : kHorizontal)
            if (n.xl == alignment) value = n.ooxml;
        if (!value) raiseCannotSet("HorizontalAlignment", "Range");
    }
    editAlignment(*s, {r1_, c1_, r2_, c2_}, "horizontal", value);
}

// A missing or unknown vertical attribute reads as Bottom, the default.
int Range::VerticalAlignment() const {
    StyleSheet::Format f = formatAt(*live(), {r1_, c1_, r2_, c2_});
    const std::string* v = alignmentAttr(f, "vertical");
    if (v)
        for (const Named& n : kVertical)
            if (*v == n.ooxml) return n.xl;
    return xl::Bottom;
}

// Bottom clears the attribute; any other constant missing from kVertical raises.
void Range::setVerticalAlignment(int alignment) {
    auto s = live();
    std::optional<std::string> value;
    if (alignment != xl::Bottom) {
        for (const Named& n : kVertical)
            if (n.xl == alignment) value = n.ooxml;
        if (!value) raiseCannotSet("VerticalAlignment", "Range");
    }
    editAlignment(*s, {r1_, c1_, r2_, c2_}, "vertical", value);
}

bool Range::WrapText() const {
    return alignmentFlag(formatAt(*live(), {r1_, c1_, r2_, c2_}), "wrapText");
}
// On writes "1", and off removes the attribute, which alignmentFlag reads as false.
void Range::setWrapText(bool on) {
    auto s = live();
    editAlignment(*s, {r1_, c1_, r2_, c2_}, "wrapText",
                  on ? std::optional<std::string>("1") : std::nullopt);
}

bool Range::ShrinkToFit() const {
    return alignmentFlag(formatAt(*live(), {r1_, c1_, r2_, c2_}), "shrinkToFit");
}
void Range::setShrinkToFit(bool on) {
    auto s = live();
    editAlignment(*s, {r1_, c1_, r2_, c2_}, "shrinkToFit",
                  on ? std::optional<std::string>("1") : std::nullopt);
}

int Range::Orientation() const {
    StyleSheet::Format f = formatAt(*live(), {r1_, c1_, r2_, c2_});
    const std::string* v = alignmentAttr(f, "textRotation");
    int t = v ? std::atoi(v->c_str()) : 0;
    if (t == 0) return xl::Horizontal;
    if (t == 255) return xl::Vertical;
    if (t > 90) return 90 - t;
    return t;
}

// Named constants are checked before the numeric ranges. Upward is stored as 90 and Downward as
// 180, degrees 0..90 are kept, and -1..-90 are stored as 90 - o, so -45 becomes 135. A rotation of
// 0 removes the attribute.
void Range::setOrientation(int orientation) {
    auto s = live();
    int t;
    if (orientation == xl::Horizontal)
        t = 0;
    else if (orientation == xl::Vertical)
        t = 255;
    else if (orientation == xl::Upward)
        t = 90;
    else if (orientation == xl::Downward)
        t = 180;
    else if (orientation >= 0 && orientation <= 90)
        t = orientation;
    else if (orientation < 0 && orientation >= -90)
        t = 90 - orientation;
    else
        raiseCannotSet("Orientation", "Range");
    editAlignment(*s, {r1_, c1_, r2_, c2_}, "textRotation",
                  t ? std::optional<std::string>(std::to_string(t)) : std::nullopt);
}

// Always reports false. The setter accepts false as a no-op and raises for true.
bool Range::AddIndent() const {
    live();
    return false;
}

void Range::setAddIndent(bool on) {
    live();
    if (on)
        raise(xl::ErrAppDefined,
              QStringLiteral("Unable to set the AddIndent property of the Range class: automatic "
                             "indenting is not available"));
}

// The merge state is queried for the whole rectangle. The setter merges or unmerges that same
// rectangle, and Merge is equivalent to setting true.
bool Range::MergeCells() const { return live()->isMerged({r1_, c1_, r2_, c2_}); }

void Range::setMergeCells(bool on) {
    auto s = live();
    if (on)
        s->merge({r1_, c1_, r2_, c2_});
    else
        s->unmerge({r1_, c1_, r2_, c2_});
}

void Range::Merge() { live()->merge({r1_, c1_, r2_, c2_}); }

// Reads the width of c1_ only. The setter applies the width to every column from c1_ to c2_.
double Range::ColumnWidth() const { return live()->columnWidth(c1_); }

void Range::setColumnWidth(double width) {
    auto s = live();
    // The negated comparison also rejects NaN, because every comparison with NaN is false.
    if (!(width >= 0 && width <= 255)) raiseCannotSet("ColumnWidth", "Range");
    s->setColumnWidth(c1_, c2_, width);
}

// Reads the number format code of the top-left cell's effective style.
QString Range::NumberFormat() const {
    auto s = live();
    return s->wb->styles().numFmtOfXf(s->effectiveStyle(r1_, c1_));
}

void Range::setNumberFormat(const QString& code) {
    auto s = live();
    // An empty code is stored as "General". The 255-character limit is checked after that
    // substitution.
    QString c = code.isEmpty() ? QStringLiteral("General") : code;
    if (c.size() > 255) raiseCannotSet("NumberFormat", "Range");
    s->applyStyle(
        {r1_, c1_, r2_, c2_}, [&](StyleSheet::Format& f, unsigned) { f.numFmt = c; }, false);
}

// Delegates to the workbook, passing this sheet's pointer and the rectangle.
void Range::ClearComments() {
    auto s = live();
    s->wb->clearComments(s.get(), {r1_, c1_, r2_, c2_});
}

// Raises unless this sheet is the active sheet of the active workbook; in that case the selection
// is left unchanged.
void Range::Select() {
    auto s = live();
    if (app_->activeWorkbook != s->wb || s->wb->active != s.get())
        raise(xl::ErrAppDefined, QStringLiteral("Select method of Range class failed: the sheet is "
                                                "not the active sheet"));
    s->select({r1_, c1_, r2_, c2_});
}

// Spans rows 1..kMaxRow across the same columns c1_..c2_.
Range Range::EntireColumn() const {
    live();
    return Range(app_, sheet_, 1, c1_, kMaxRow, c2_);
}

// Whole columns are tested before whole rows. Any other shape raises without fitting anything.
void Range::AutoFit() {
    auto s = live();
    CellRect rect{r1_, c1_, r2_, c2_};
    if (rect.wholeColumns())
        s->autoFitColumns(c1_, c2_);
    else if (rect.wholeRows())
        s->autoFitRows(r1_, r2_);
    else
        raise(xl::ErrAppDefined, QStringLiteral("AutoFit method of Range class failed: the range "
                                                "must be whole rows or columns"));
}

// ---------------------------------------------------------------------------------------
// Font

namespace {
// Gives fn the font element of each Format that applyStyle visits, together with the style-sheet
// prefix for newly created elements.
void editFont(SheetImpl& s, const CellRect& rect,
              const std::function<void(MiniElem&, const std::string&)>& fn) {
    const std::string prefix = s.wb->styles().prefix();
    s.applyStyle(
        rect, [&](StyleSheet::Format& f, unsigned) { fn(f.font, prefix); }, false);
}
}  // namespace

// Declares s and rect in the caller's scope, so each Font member runs range_.live() first and has
// both available afterwards.
#define FONT_CTX            \
    auto s = range_.live(); \
    CellRect rect { range_.r1_, range_.c1_, range_.r2_, range_.c2_ }

// A font with no name element reads as "Calibri".
QString Font::Name() const {
    FONT_CTX;
    StyleSheet::Format f = formatAt(*s, rect);
    const MiniElem* n = f.font.child("name");
    const std::string* v = n ? n->attr("val") : nullptr;
    return v ? QString::fromStdString(*v) : QStringLiteral("Calibri");
}

void Font::setName(const QString& name) {
    FONT_CTX;
    // Blank names, and names longer than 31 characters, raise before any style is changed.
    if (name.trimmed().isEmpty() || name.size() > 31) raiseCannotSet("Name", "Font");
    std::string v = name.toStdString();
    editFont(*s, rect, [&](MiniElem& f, const std::string& p) {
        f.ensureChild("name", p, kFontOrder).setAttr("val", v);
        f.removeChild("scheme");  // a theme font would show instead of the name
    });
}

// A font with no sz element reads as 11 points.
double Font::Size() const {
    FONT_CTX;
    StyleSheet::Format f = formatAt(*s, rect);
    const MiniElem* n = f.font.child("sz");
    const std::string* v = n ? n->attr("val") : nullptr;
    return v ? std::atof(v->c_str()) : 11.0;
}

void Font::setSize(double points) {
    FONT_CTX;
    // Sizes must lie in 1..409; NaN fails because the comparisons are negated.
    if (!(points >= 1 && points <= 409)) raiseCannotSet("Size", "Font");
    // Rounds to the nearest half point: 10.3 gives round(20.6) / 2 = 10.5, written as "10.5".
    std::string v = numberText(std::round(points * 2) / 2);
    editFont(*s, rect, [&](MiniElem& f, const std::string& p) {
        f.ensureChild("sz", p, kFontOrder).setAttr("val", v);
    });
}

// Generates a getter and setter pair for one on/off font element through boolChild and
// setBoolChild.
#define FONT_FLAG(Getter, Setter, element)                                                     \
    bool Font::Getter() const {                                                                \
        FONT_CTX;                                                                              \
        return boolChild(formatAt(*s, rect).font, element);                                    \
    }                                                                                          \
    void Font::Setter(bool on) {                                                               \
        FONT_CTX;                                                                              \
        editFont(*s, rect,                                                                     \
                 [&](MiniElem& f, const std::string& p) { setBoolChild(f, element, on, p); }); \
    }

FONT_FLAG(Bold, setBold, "b")
FONT_FLAG(Strikethrough, setStrikethrough, "strike")
FONT_FLAG(OutlineFont, setOutlineFont, "outline")
FONT_FLAG(Shadow, setShadow, "shadow")

int Font::Underline() const {
    // A missing u element reads as None, and a u without val reads as Single, which is how
    // setUnderline writes Single. Any unrecognised val also reads as None.
    FONT_CTX;
    StyleSheet::Format f = formatAt(*s, rect);
    const MiniElem* u = f.font.child("u");
    if (!u) return xl::UnderlineStyleNone;
    const std::string* v = u->attr("val");
    if (!v || *v == "single") return xl::UnderlineStyleSingle;
    if (*v == "double") return xl::UnderlineStyleDouble;
    if (*v == "singleAccounting") return xl::UnderlineStyleSingleAccounting;
    if (*v == "doubleAccounting") return xl::UnderlineStyleDoubleAccounting;
    return xl::UnderlineStyleNone;
}

// A null val means the u element is removed. The empty string marks Single, written as a bare
// <u/>. Any other constant raises before editing.
void Font::setUnderline(int style) {
    FONT_CTX;
    const char* val = nullptr;
    switch (style) {
        case xl::UnderlineStyleNone:
            break;
        case xl::UnderlineStyleSingle:
            val = "";
            break;
        case xl::UnderlineStyleDouble:
            val = "double";
            break;
        case xl::UnderlineStyleSingleAccounting:
            val = "singleAccounting";
            break;
        case xl::UnderlineStyleDoubleAccounting:
            val = "doubleAccounting";
            break;
        default:
            raiseCannotSet("Underline", "Font");
    }
    editFont(*s, rect, [&](MiniElem& f, const std::string& p) {
        if (!val) {
            f.removeChild("u");
            return;
        }
        MiniElem& u = f.ensureChild("u", p, kFontOrder);
        if (*val)
            u.setAttr("val", val);
        else
            u.removeAttr("val");
    });
}

// A font with no color child reads as Automatic.
int Font::ColorIndex() const {
    FONT_CTX;
    StyleSheet::Format f = formatAt(*s, rect);
    return colorIndexOf(s->wb->styles(), f.font.child("color"));
}

// All existing attributes of the colour element are cleared first, so an earlier RGB or other
// colour form cannot outlive the new index. Automatic is written as auto="1"; any other index is
// written as indexed = index + 7.
void Font::setColorIndex(int index) {
    FONT_CTX;
    if (!validColorIndex(index)) raiseCannotSet("ColorIndex", "Font");
    editFont(*s, rect, [&](MiniElem& f, const std::string& p) {
        MiniElem& c = f.ensureChild("color", p, kFontOrder);
        c.attrs.clear();
        if (index == xl::ColorIndexAutomatic)
            c.attrs.emplace_back("auto", "1");
        else
            c.attrs.emplace_back("indexed", std::to_string(index + 7));
    });
}

bool Font::Superscript() const {
    FONT_CTX;
    StyleSheet::Format f = formatAt(*s, rect);
    const MiniElem* v = f.font.child("vertAlign");
    // Only the exact value "superscript" counts; a subscript or a vertAlign without val reads
    // false.
    return v && v->attr("val") && *v->attr("val") == "superscript";
}

bool Font::Subscript() const {
    FONT_CTX;
    StyleSheet::Format f = formatAt(*s, rect);
    const MiniElem* v = f.font.child("vertAlign");
    // Only the exact value "subscript" counts.
    return v && v->attr("val") && *v->attr("val") == "subscript";
}

namespace {
// Turning on overwrites any current value, so a subscript becomes a superscript. Turning off
// removes vertAlign only if it holds this value, so setSuperscript(false) leaves a subscript
// alone.
void setVertAlign(MiniElem& f, const std::string& p, const char* which, bool on) {
    MiniElem* v = f.child("vertAlign");
    bool isIt = v && v->attr("val") && *v->attr("val") == which;
    if (on)
        f.ensureChild("vertAlign", p, kFontOrder).setAttr("val", which);
    else if (isIt)
        f.removeChild("vertAlign");
}
}  // namespace

void Font::setSuperscript(bool on) {
    FONT_CTX;
    editFont(*s, rect,
             [&](MiniElem& f, const std::string& p) { setVertAlign(f, p, "superscript", on); });
}

void Font::setSubscript(bool on) {
    FONT_CTX;
    editFont(*s, rect,
             [&](MiniElem& f, const std::string& p) { setVertAlign(f, p, "subscript", on); });
}

// ---------------------------------------------------------------------------------------
// Interior

namespace {
// PatternNone and PatternAutomatic have no entries here; setPattern maps them itself.
const Named kPatterns[] = {{xl::PatternSolid, "solid"},
                           {xl::PatternGray50, "mediumGray"},
                           {xl::PatternGray75, "darkGray"},
                           {xl::PatternGray25, "lightGray"},
                           {xl::PatternGray16, "gray125"},
                           {xl::PatternGray8, "gray0625"},
                           {xl::PatternHorizontal, "darkHorizontal"},
                           {xl::PatternVertical, "darkVertical"},
                           {xl::PatternDown, "darkDown"},
                           {xl::PatternUp, "darkUp"},
                           {xl::PatternChecker, "darkGrid"},
                           {xl::PatternSemiGray75, "darkTrellis"},
                           {xl::PatternLightHorizontal, "lightHorizontal"},
                           {xl::PatternLightVertical, "lightVertical"},
                           {xl::PatternLightDown, "lightDown"},
                           {xl::PatternLightUp, "lightUp"},
                           {xl::PatternGrid, "lightGrid"},
                           {xl::PatternCrissCross, "lightTrellis"}};

// With no patternFill, a gradient reports "solid" and no fill at all reports "none". A patternFill
// without a patternType attribute also reports "none".
std::string patternType(const MiniElem& fill) {
    const MiniElem* pf = fill.child("patternFill");
    if (!pf) return fill.child("gradientFill") ? "solid" : "none";
    const std::string* t = pf->attr("patternType");
    return t ? *t : std::string("none");
}

// The fill as a pattern fill (a gradient is replaced).
MiniElem& patternFill(MiniElem& fill, const std::string& p) {
    // A fill holds either a gradient or a pattern, so the gradient is dropped before the
    // patternFill is ensured. The empty order list is then passed to ensureChild.
    fill.removeChild("gradientFill");
    return fill.ensureChild("patternFill", p, {});
}
}  // namespace

int Interior::ColorIndex() const {
    auto s = range_.live();
    StyleSheet::Format f = formatAt(*s, {range_.r1_, range_.c1_, range_.r2_, range_.c2_});
    // An empty fill reads as None. A gradient has no patternFill, so its fgColor lookup gets null
    // and reads as Automatic.
    if (patternType(f.fill) == "none") return xl::ColorIndexNone;
    const MiniElem* pf = f.fill.child("patternFill");
    return colorIndexOf(s->wb->styles(), pf ? pf->child("fgColor") : nullptr);
}

// None resets the patternFill to patternType "none" with no colours. Any other index keeps an
// existing pattern but turns "none" into "solid". It then writes fgColor with the index and
// bgColor as automatic. A former gradient is removed first and so ends up solid.
void Interior::setColorIndex(int index) {
    auto s = range_.live();
    if (!validColorIndex(index) && index != xl::ColorIndexNone)
        raiseCannotSet("ColorIndex", "Interior");
    const std::string p = s->wb->styles().prefix();
    s->applyStyle(
        {range_.r1_, range_.c1_, range_.r2_, range_.c2_},
        [&](StyleSheet::Format& f, unsigned) {
            MiniElem& pf = patternFill(f.fill, p);
            if (index == xl::ColorIndexNone) {
                pf.kids.clear();
                pf.attrs = {{"patternType", "none"}};
                return;
            }
            if (patternType(f.fill) == "none") pf.setAttr("patternType", "solid");
            pf.ensureChild("fgColor", p, kPatternOrder) = colorElem(p, "fgColor", index);
            pf.ensureChild("bgColor", p, kPatternOrder) =
                colorElem(p, "bgColor", xl::ColorIndexAutomatic);
        },
        false);
}

// Unrecognised pattern names read as PatternNone. Setting PatternAutomatic reads back as
// PatternSolid, since both are stored as "solid".
int Interior::Pattern() const {
    auto s = range_.live();
    std::string t =
        patternType(formatAt(*s, {range_.r1_, range_.c1_, range_.r2_, range_.c2_}).fill);
    for (const Named& n : kPatterns)
        if (t == n.ooxml) return n.xl;
    return xl::PatternNone;
}

// None and Automatic are mapped before the table scan, and any constant found in neither raises.
// Setting "none" also clears the colour children, while other patterns keep the existing colours.
void Interior::setPattern(int pattern) {
    auto s = range_.live();
    const char* name = nullptr;
    if (pattern == xl::PatternNone)
        name = "none";
    else if (pattern == xl::PatternAutomatic)
        name = "solid";
    for (const Named& n : kPatterns)
        if (n.xl == pattern) name = n.ooxml;
    if (!name) raiseCannotSet("Pattern", "Interior");
    const std::string p = s->wb->styles().prefix();
    s->applyStyle(
        {range_.r1_, range_.c1_, range_.r2_, range_.c2_},
        [&](StyleSheet::Format& f, unsigned) {
            MiniElem& pf = patternFill(f.fill, p);
            pf.setAttr("patternType", name);
            if (std::string_view(name) == "none") pf.kids.clear();
        },
        false);
}

// ---------------------------------------------------------------------------------------
// Borders

namespace {

// Pairs each border style name with the line style and weight it stands for.
struct LineKind {
    int style, weight;
    const char* name;
};
const LineKind kLines[] = {{xl::Continuous, xl::Hairline, "hair"},
                           {xl::Continuous, xl::Thin, "thin"},
                           {xl::Continuous, xl::Medium, "medium"},
                           {xl::Continuous, xl::Thick, "thick"},
                           {xl::Dash, xl::Thin, "dashed"},
                           {xl::Dash, xl::Medium, "mediumDashed"},
                           {xl::Dot, xl::Thin, "dotted"},
                           {xl::DashDot, xl::Thin, "dashDot"},
                           {xl::DashDot, xl::Medium, "mediumDashDot"},
                           {xl::DashDotDot, xl::Thin, "dashDotDot"},
                           {xl::DashDotDot, xl::Medium, "mediumDashDotDot"},
                           {xl::SlantDashDot, xl::Medium, "slantDashDot"},
                           {xl::Double, xl::Thick, "double"}};

bool validLineStyle(int s) {
    return s == xl::Continuous || s == xl::Dash || s == xl::Dot || s == xl::DashDot ||
           s == xl::DashDotDot || s == xl::SlantDashDot || s == xl::Double ||
           s == xl::LineStyleNone;
}
bool validWeight(int w) {
    return w == xl::Hairline || w == xl::Thin || w == xl::Medium || w == xl::Thick;
}

// An empty or unknown name decodes to LineStyleNone with weight Thin. For example, "mediumDashed"
// decodes to Dash with Medium.
void decode(const std::string& name, int& style, int& weight) {
    style = xl::LineStyleNone;
    weight = xl::Thin;
    for (const LineKind& k : kLines)
        if (name == k.name) {
            style = k.style;
            weight = k.weight;
        }
}

// An exact style and weight pair returns its name. LineStyleNone returns an empty string, which
// editBorder treats as removal. For example, Dash with Thick has no exact entry: best starts as
// "dashed" and is replaced by "mediumDashed". A style with no entries falls back to "thin".
std::string encode(int style, int weight) {
    if (style == xl::LineStyleNone) return {};
    const char* best = nullptr;
    for (const LineKind& k : kLines)
        if (k.style == style) {
            if (k.weight == weight) return k.name;
            // the heaviest line of the style not above the weight, else its first one
            if (!best) best = k.name;
            if ((weight == xl::Medium || weight == xl::Thick) && k.weight == xl::Medium)
                best = k.name;
        }
    return best ? best : "thin";
}

// The side elements an item touches in a cell with the given edges inside the range.
std::vector<const char*> sidesFor(int item, unsigned edges) {
    switch (item) {
        case 0:
            return {"left", "right", "top", "bottom"};
        case xl::DiagonalDown:
        case xl::DiagonalUp:
            return {"diagonal"};
        case xl::EdgeLeft:
            return edges & 1 ? std::vector<const char*>{"left"} : std::vector<const char*>{};
        case xl::EdgeRight:
            return edges & 2 ? std::vector<const char*>{"right"} : std::vector<const char*>{};
        case xl::EdgeTop:
            return edges & 4 ? std::vector<const char*>{"top"} : std::vector<const char*>{};
        case xl::EdgeBottom:
            return edges & 8 ? std::vector<const char*>{"bottom"} : std::vector<const char*>{};
        case xl::InsideVertical: {
            std::vector<const char*> v;
            if (!(edges & 1)) v.push_back("left");
            if (!(edges & 2)) v.push_back("right");
            return v;
        }
        case xl::InsideHorizontal: {
            std::vector<const char*> v;
            if (!(edges & 4)) v.push_back("top");
            if (!(edges & 8)) v.push_back("bottom");
            return v;
        }
        default:
            return {};
    }
}

enum class BorderProp { LineStyle, Weight, ColorIndex };

// Only items at or above EdgeLeft ask applyStyle for positional edge bits. For each side, the
// current style is decoded and one property is changed. Setting a weight or colour on a missing
// line starts it as Continuous, and the result is re-encoded. An empty name strips the side
// element bare. Otherwise the style is set, and the colour child is replaced when setting a colour
// or when none exists; in that case it is set to automatic.
void editBorder(SheetImpl& s, const CellRect& rect, int item, BorderProp prop, int value) {
    const std::string p = s.wb->styles().prefix();
    bool positional = item >= xl::EdgeLeft;
    s.applyStyle(
        rect,
        [&](StyleSheet::Format& f, unsigned edges) {
            for (const char* side : sidesFor(item, edges)) {
                MiniElem& e = f.border.ensureChild(side, p, kBorderOrder);
                const std::string* cur = e.attr("style");
                int style, weight;
                decode(cur ? *cur : std::string(), style, weight);
                switch (prop) {
                    case BorderProp::LineStyle:
                        style = value;
                        break;
                    case BorderProp::Weight:
                        weight = value;
                        if (style == xl::LineStyleNone) style = xl::Continuous;
                        break;
                    case BorderProp::ColorIndex:
                        if (style == xl::LineStyleNone) style = xl::Continuous;
                        break;
                }
                std::string name = encode(style, weight);
                if (name.empty()) {
                    e.attrs.clear();
                    e.kids.clear();
                } else {
                    e.setAttr("style", name);
                    if (prop == BorderProp::ColorIndex || !e.child("color")) {
                        e.kids.clear();
                        e.kids.push_back(colorElem(
                            p, "color",
                            prop == BorderProp::ColorIndex ? value : xl::ColorIndexAutomatic));
                    }
                }
                // The diagonalDown and diagonalUp flags sit on the border element itself, while
                // both directions share the one diagonal side element.
                if (item == xl::DiagonalDown || item == xl::DiagonalUp) {
                    const char* flag = item == xl::DiagonalDown ? "diagonalDown" : "diagonalUp";
                    if (name.empty())
                        f.border.removeAttr(flag);
                    else
                        f.border.setAttr(flag, "1");
                    // the other diagonal keeps the line only while its flag is set
                    const char* other = item == xl::DiagonalDown ? "diagonalUp" : "diagonalDown";
                    if (name.empty() && f.border.attr(other)) {
                        e.setAttr("style", cur ? *cur : std::string("thin"));
                    }
                }
            }
        },
        positional);
}

// Reads only the top-left cell. Item 0 and InsideVertical read its left side, and InsideHorizontal
// reads its top. A diagonal's style counts only while its flag is present and not "0". A missing
// colour reads as Automatic.
int borderValue(SheetImpl& s, const CellRect& rect, int item, BorderProp prop) {
    StyleSheet::Format f = formatAt(s, rect);
    const char* side = item == 0 || item == xl::EdgeLeft || item == xl::InsideVertical ? "left"
                       : item == xl::EdgeRight                                         ? "right"
                       : item == xl::EdgeTop || item == xl::InsideHorizontal           ? "top"
                       : item == xl::EdgeBottom                                        ? "bottom"
                                                                                       : "diagonal";
    const MiniElem* e = f.border.child(side);
    const std::string* st = e ? e->attr("style") : nullptr;
    if (item == xl::DiagonalDown || item == xl::DiagonalUp) {
        const std::string* flag =
            f.border.attr(item == xl::DiagonalDown ? "diagonalDown" : "diagonalUp");
        if (!flag || *flag == "0") st = nullptr;
    }
    int style, weight;
    decode(st ? *st : std::string(), style, weight);
    switch (prop) {
        case BorderProp::LineStyle:
            return style;
        case BorderProp::Weight:
            return weight;
        case BorderProp::ColorIndex:
            return colorIndexOf(s.wb->styles(), e ? e->child("color") : nullptr);
    }
    return 0;
}

}  // namespace

// The index must lie between DiagonalDown and InsideHorizontal, or the call raises. The returned
// Border keeps this range and the item number.
Border Borders::Item(int index) const {
    range_.live();
    if (index < xl::DiagonalDown || index > xl::InsideHorizontal)
        raise(xl::ErrAppDefined,
              QStringLiteral("Unable to get the Item property of the Borders class"));
    return Border(range_, index);
}

#define BORDER_RECT \
    CellRect { range_.r1_, range_.c1_, range_.r2_, range_.c2_ }

// Borders members use item 0, so setters touch all four sides of every cell, and getters report
// the top-left cell's left side.
int Borders::LineStyle() const {
    return borderValue(*range_.live(), BORDER_RECT, 0, BorderProp::LineStyle);
}
void Borders::setLineStyle(int style) {
    auto s = range_.live();
    // LineStyleNone passes validation, and encode turns it into removal of the line.
    if (!validLineStyle(style)) raiseCannotSet("LineStyle", "Borders");
    editBorder(*s, BORDER_RECT, 0, BorderProp::LineStyle, style);
}
int Borders::Weight() const {
    return borderValue(*range_.live(), BORDER_RECT, 0, BorderProp::Weight);
}
void Borders::setWeight(int weight) {
    auto s = range_.live();
    if (!validWeight(weight)) raiseCannotSet("Weight", "Borders");
    editBorder(*s, BORDER_RECT, 0, BorderProp::Weight, weight);
}
int Borders::ColorIndex() const {
    return borderValue(*range_.live(), BORDER_RECT, 0, BorderProp::ColorIndex);
}
void Borders::setColorIndex(int index) {
    auto s = range_.live();
    if (!validColorIndex(index)) raiseCannotSet("ColorIndex", "Borders");
    editBorder(*s, BORDER_RECT, 0, BorderProp::ColorIndex, index);
}

// Border members act on the single item chosen through Borders::Item.
int Border::LineStyle() const {
    return borderValue(*range_.live(), BORDER_RECT, item_, BorderProp::LineStyle);
}
void Border::setLineStyle(int style) {
    auto s = range_.live();
    // Validation happens before editBorder, so an invalid style leaves every cell unchanged.
    if (!validLineStyle(style)) raiseCannotSet("LineStyle", "Border");
    editBorder(*s, BORDER_RECT, item_, BorderProp::LineStyle, style);
}
int Border::Weight() const {
    return borderValue(*range_.live(), BORDER_RECT, item_, BorderProp::Weight);
}
void Border::setWeight(int weight) {
    auto s = range_.live();
    if (!validWeight(weight)) raiseCannotSet("Weight", "Border");
    editBorder(*s, BORDER_RECT, item_, BorderProp::Weight, weight);
}
int Border::ColorIndex() const {
    return borderValue(*range_.live(), BORDER_RECT, item_, BorderProp::ColorIndex);
}
// The colour is validated first; editBorder then also gives a missing line a Continuous thin style
// so that the colour has a line to show on.
void Border::setColorIndex(int index) {
    auto s = range_.live();
    if (!validColorIndex(index)) raiseCannotSet("ColorIndex", "Border");
    editBorder(*s, BORDER_RECT, item_, BorderProp::ColorIndex, index);
}

}  // namespace spreadsheet
