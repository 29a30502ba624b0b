#include "spreadsheet/detail/Sheet.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "spreadsheet/XlConstants.h"
#include "spreadsheet/detail/Errors.h"
#include "spreadsheet/detail/Formula.h"
#include "spreadsheet/detail/NumberFormat.h"
#include "spreadsheet/detail/Workbook.h"
#include "spreadsheet/detail/Xml.h"

namespace spreadsheet::detail {

namespace {

const char* const kErrorTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                   "#NAME?", "#NUM!",   "#N/A",    "#GETTING_DATA"};

const std::vector<std::string_view> kWorksheetOrder = {"sheetPr",
                                                       "dimension",
                                                       "sheetViews",
                                                       "sheetFormatPr",
                                                       "cols",
                                                       "sheetData",
                                                       "sheetCalcPr",
                                                       "sheetProtection",
                                                       "protectedRanges",
                                                       "scenarios",
                                                       "autoFilter",
                                                       "sortState",
                                                       "dataConsolidate",
                                                       "customSheetViews",
                                                       "mergeCells",
                                                       "phoneticPr",
                                                       "conditionalFormatting",
                                                       "dataValidations",
                                                       "hyperlinks",
                                                       "printOptions",
                                                       "pageMargins",
                                                       "pageSetup",
                                                       "headerFooter",
                                                       "rowBreaks",
                                                       "colBreaks",
                                                       "customProperties",
                                                       "cellWatches",
                                                       "ignoredErrors",
                                                       "smartTags",
                                                       "drawing",
                                                       "legacyDrawing",
                                                       "legacyDrawingHF",
                                                       "drawingHF",
                                                       "picture",
                                                       "oleObjects",
                                                       "controls",
                                                       "webPublishItems",
                                                       "tableParts",
                                                       "extLst"};

int worksheetRank(std::string_view local) {
    auto it = std::find(kWorksheetOrder.begin(), kWorksheetOrder.end(), local);
    return it == kWorksheetOrder.end() ? INT_MAX : static_cast<int>(it - kWorksheetOrder.begin());
}

// Column letters are needed for every cell written; build them once.
const std::string& letters(int col) {
    static std::vector<std::string> cache = [] {
        std::vector<std::string> v(kMaxCol + 1);
        for (int c = 1; c <= kMaxCol; ++c) v[static_cast<size_t>(c)] = columnLetters(c);
        return v;
    }();
    return cache[static_cast<size_t>(col)];
}

void appendInt(std::string& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendDouble(std::string& out, double v) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendAttr(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendEscapedAttr(out, value);
    out += '"';
}

std::string serializeAttrs(pugi::xml_node n, std::initializer_list<std::string_view> skip) {
    std::string out;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        std::string_view name = a.name();
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        appendAttr(out, a.name(), a.value());
    }
    return out;
}

// The "ref" range of an array formula, read from its serialized attributes.
bool arrayRange(const FormulaInfo& f, CellRect& out) {
    if (f.attrs.find("t=\"array\"") == std::string::npos) return false;
    size_t p = f.attrs.find(" ref=\"");
    if (p == std::string::npos) return false;
    p += 6;
    size_t e = f.attrs.find('"', p);
    auto r = parseA1Range(std::string_view(f.attrs).substr(p, e - p));
    if (!r) return false;
    out = *r;
    return true;
}

// Width in the file from characters of the default font (7 pixels a digit, 5 of margin).
double charsToWidth(double chars) {
    if (chars <= 0) return 0;
    return std::trunc((chars * 7 + 5) / 7 * 256) / 256;
}

double widthToChars(double width) {
    if (width <= 0) return 0;
    double pixels = std::trunc(((256 * width + std::trunc(128.0 / 7)) / 256) * 7);
    return std::round((pixels - 5) / 7 * 100) / 100;
}

std::string formatWidth(double w) {
    std::string s;
    appendDouble(s, w);
    return s;
}

QString dateText(double serial, bool date1904) {
    QDateTime dt = fromSerial(serial, date1904);
    QString date = QStringLiteral("%1/%2/%3")
                       .arg(dt.date().month())
                       .arg(dt.date().day())
                       .arg(dt.date().year());
    QTime t = dt.time();
    int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    QString time = QStringLiteral("%1:%2:%3 %4")
                       .arg(h12)
                       .arg(t.minute(), 2, 10, QLatin1Char('0'))
                       .arg(t.second(), 2, 10, QLatin1Char('0'))
                       .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    if (serial < 1) return time;
    if (serial == std::floor(serial)) return date;
    return date + u' ' + time;
}

// The serial number of an ISO 8601 date, date and time, or time of day, as a cell of type
// "d" stores it. It is the wall-clock time written, in no zone: a time the local zone skips
// when its clocks go forward is no other time, and a zone designator is passed over.
std::optional<double> isoSerial(const QString& text, bool date1904) {
    if (text.isEmpty()) return std::nullopt;
    const qsizetype t = text.indexOf(u'T');
    QString datePart = t >= 0 ? text.left(t) : text.contains(u':') ? QString() : text;
    QString timePart = t >= 0 ? text.mid(t + 1) : text.contains(u':') ? text : QString();
    if (timePart.endsWith(u'Z')) timePart.chop(1);
    if (qsizetype zone = std::max(timePart.indexOf(u'+'), timePart.indexOf(u'-')); zone > 0)
        timePart.truncate(zone);
    QDate date;
    if (!datePart.isEmpty()) {
        date = QDate::fromString(datePart, Qt::ISODate);
        if (!date.isValid()) return std::nullopt;
    }
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = QTime::fromString(timePart, Qt::ISODateWithMs);
        if (!time.isValid()) return std::nullopt;
    }
    if (!date.isValid()) return time.msecsSinceStartOfDay() / 86400000.0;
    return toSerial(QDateTime(date, time, Qt::UTC), date1904);
}

// The pane of the first sheet view; empty when the sheet has none.
pugi::xml_node firstPane(pugi::xml_node worksheet) {
    return firstChild(firstChild(firstChild(worksheet, "sheetViews"), "sheetView"), "pane");
}

bool paneIsFrozen(pugi::xml_node pane) {
    const std::string state = pane.attribute("state").value();
    return state == "frozen" || state == "frozenSplit";
}

}  // namespace

const char* errorText(uint32_t code) {
    return code < std::size(kErrorTexts) ? kErrorTexts[code] : "#N/A";
}

uint32_t errorCode(const std::string& text) {
    for (uint32_t i = 0; i < std::size(kErrorTexts); ++i)
        if (text == kErrorTexts[i]) return i;
    return 6;
}

const std::string* ColSpec::attr(const char* n) const {
    for (const auto& [k, v] : attrs)
        if (k == n) return &v;
    return nullptr;
}

void ColSpec::set(const char* n, std::string v) {
    for (auto& [k, val] : attrs)
        if (k == n) {
            val = std::move(v);
            return;
        }
    attrs.emplace_back(n, std::move(v));
}

void ColSpec::remove(const char* n) {
    attrs.erase(
        std::remove_if(attrs.begin(), attrs.end(), [&](const auto& a) { return a.first == n; }),
        attrs.end());
}

// ---------------------------------------------------------------------------------------
// Loading and saving

void SheetImpl::ensureLoaded() {
    if (loaded) return;
    if (chart)
        raise(xl::ErrAppDefined,
              QStringLiteral("'%1' is a chart sheet, not a worksheet").arg(name));
    loadFrom(wb->package().read(part));
}

void SheetImpl::markDirty() {
    dirty = true;
    wb->touched(false);
}

void SheetImpl::loadFrom(const std::string& xml) {
    pugi::xml_document doc;
    parseXml(doc, xml, part);
    pugi::xml_node root = doc.document_element();
    if (localName(root) != "worksheet")
        raise(xl::ErrAppDefined, QStringLiteral("The workbook is damaged: '%1' is not a worksheet")
                                     .arg(QString::fromStdString(part)));
    prefix = prefixOf(root);
    rows.clear();
    formulas.clear();
    extras.clear();
    merges.clear();
    cols.clear();

    pugi::xml_node sd = firstChild(root, "sheetData");

    // Shared formulas are expanded into one formula per cell, so that each cell can be
    // changed on its own.
    struct Master {
        std::string text;
        int row, col;
    };
    std::unordered_map<std::string, Master> masters;
    const bool anyShared = xml.find("\"shared\"") != std::string::npos;
    if (anyShared) {
        int rn = 0;
        for (pugi::xml_node row = sd.first_child(); row; row = row.next_sibling()) {
            if (localName(row) != "row") continue;
            const char* ra = row.attribute("r").value();
            rn = *ra ? std::atoi(ra) : rn + 1;
            int cn = 0;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (localName(c) != "c") continue;
                int r = rn, col = cn + 1;
                if (const char* ref = c.attribute("r").value(); *ref) parseA1Cell(ref, r, col);
                cn = col;
                pugi::xml_node f = firstChild(c, "f");
                if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 &&
                    f.attribute("ref") && *f.text().get())
                    masters[f.attribute("si").value()] = {f.text().get(), r, col};
            }
        }
    }

    SharedStrings* sst = nullptr;
    int rowNum = 0;
    for (pugi::xml_node row = sd.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || localName(row) != "row") continue;
        const char* ra = row.attribute("r").value();
        rowNum = *ra ? std::atoi(ra) : rowNum + 1;
        if (rowNum < 1 || rowNum > kMaxRow) continue;
        Row R;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            std::string_view n = a.name();
            if (n == "r" || n == "spans") continue;
            if (n == "s")
                R.style = static_cast<uint32_t>(a.as_uint());
            else if (n == "customFormat")
                R.customFormat = parseXmlBool(a.value(), false);
            else
                appendAttr(R.attrs, a.name(), a.value());
        }
        int colNum = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || localName(c) != "c") continue;
            int r = rowNum, col = colNum + 1;
            if (const char* ref = c.attribute("r").value(); *ref) parseA1Cell(ref, r, col);
            colNum = col;
            if (col < 1 || col > kMaxCol) continue;
            Cell cell;
            cell.col = static_cast<uint16_t>(col);
            const char* t = "n";
            std::string extra;
            for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                std::string_view n = a.name();
                if (n == "r") continue;
                if (n == "s")
                    cell.style = static_cast<uint32_t>(a.as_uint());
                else if (n == "t")
                    t = a.value();
                else
                    appendAttr(extra, a.name(), a.value());
            }
            pugi::xml_node f, v, is;
            for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling()) {
                std::string_view n = localName(k);
                if (n == "f")
                    f = k;
                else if (n == "v")
                    v = k;
                else if (n == "is")
                    is = k;
            }
            const uint64_t key = cellKey(rowNum, col);
            FormulaInfo* fi = nullptr;
            if (f) {
                FormulaInfo info;
                info.text = f.text().get();
                if (std::strcmp(f.attribute("t").value(), "shared") == 0) {
                    auto m = masters.find(f.attribute("si").value());
                    if (info.text.empty() && m != masters.end())
                        info.text =
                            shiftFormula(m->second.text, m->second.row, m->second.col, rowNum, col);
                    info.attrs = serializeAttrs(f, {"t", "ref", "si"});
                } else {
                    info.attrs = serializeAttrs(f, {});
                }
                if (!info.text.empty() || !info.attrs.empty()) {
                    cell.flags |= HasFormula;
                    fi = &(formulas[key] = std::move(info));
                }
            }
            std::string_view type = t;
            // a type without a value (some writers mark empty cells so) is an empty cell, not
            // FALSE, #N/A or 0
            const bool hasValue = v && *v.text().get();
            if (type == "s") {
                if (v) {
                    cell.type = String;
                    cell.v.index = static_cast<uint32_t>(std::strtoul(v.text().get(), nullptr, 10));
                }
            } else if (type == "b") {
                if (hasValue) {
                    cell.type = Boolean;
                    cell.v.index = std::strcmp(v.text().get(), "1") == 0 ||
                                           std::strcmp(v.text().get(), "true") == 0
                                       ? 1
                                       : 0;
                }
            } else if (type == "e") {
                if (hasValue) {
                    cell.type = Error;
                    cell.v.index = errorCode(v.text().get());
                }
            } else if (type == "str") {
                if (fi) {
                    cell.type = FormulaText;
                    fi->cached = decodeXstring(v.text().get()).toStdString();
                } else {
                    if (!sst) sst = &wb->sst();
                    cell.type = String;
                    cell.v.index =
                        static_cast<uint32_t>(sst->intern(decodeXstring(v.text().get())));
                }
            } else if (type == "inlineStr") {
                if (!sst) sst = &wb->sst();
                // text in a value element, as some writers store it, rather than none
                QString text = is ? plainTextOf(&is) : decodeXstring(v.text().get());
                pugi::xml_node only = is.first_child();
                bool plain = !only || (!only.next_sibling() && localName(only) == "t");
                cell.type = String;
                if (plain) {
                    cell.v.index = static_cast<uint32_t>(sst->intern(text));
                } else {
                    cell.v.index =
                        static_cast<uint32_t>(sst->addRich(text, childrenXmlAs(is, sst->prefix)));
                }
            } else if (type == "d") {
                const QString text = QString::fromUtf8(v.text().get());
                if (std::optional<double> serial = isoSerial(text, wb->date1904)) {
                    cell.type = Number;
                    cell.v.num = *serial;
                } else if (!text.isEmpty()) {
                    // no date this layer reads: the text stays rather than an empty cell
                    if (!sst) sst = &wb->sst();
                    cell.type = String;
                    cell.v.index = static_cast<uint32_t>(sst->intern(text));
                }
            } else if (hasValue) {
                cell.type = Number;
                cell.v.num = std::strtod(v.text().get(), nullptr);
            }
            if (!extra.empty()) {
                cell.flags |= HasExtras;
                extras[key] = std::move(extra);
            }
            R.cells.push_back(cell);
        }
        // A row stored twice is one row, and a cell stored twice one cell: what comes later
        // in the file wins, as it would overwrite the earlier entry.
        auto [slot, fresh] = rows.try_emplace(rowNum);
        if (!fresh) {
            Row& earlier = slot->second;
            R.cells.insert(R.cells.begin(), earlier.cells.begin(), earlier.cells.end());
            if (!R.customFormat) {
                R.style = earlier.style;
                R.customFormat = earlier.customFormat;
            }
            if (R.attrs.empty()) R.attrs = std::move(earlier.attrs);
        }
        auto byColumn = [](const Cell& a, const Cell& b) { return a.col < b.col; };
        if (!std::is_sorted(R.cells.begin(), R.cells.end(), byColumn))
            std::stable_sort(R.cells.begin(), R.cells.end(), byColumn);
        if (std::adjacent_find(R.cells.begin(), R.cells.end(), [](const Cell& a, const Cell& b) {
                return a.col == b.col;
            }) != R.cells.end()) {
            std::vector<Cell> kept;
            for (size_t i = 0; i < R.cells.size(); ++i) {
                if (i + 1 < R.cells.size() && R.cells[i + 1].col == R.cells[i].col) continue;
                const Cell& cell = R.cells[i];
                const uint64_t key = cellKey(rowNum, cell.col);
                if (!(cell.flags & HasFormula)) formulas.erase(key);
                if (!(cell.flags & HasExtras)) extras.erase(key);
                kept.push_back(cell);
            }
            R.cells = std::move(kept);
        }
        slot->second = std::move(R);
    }

    if (pugi::xml_node cn = firstChild(root, "cols")) {
        for (pugi::xml_node c = cn.first_child(); c; c = c.next_sibling()) {
            if (localName(c) != "col") continue;
            ColSpec col;
            col.min = std::clamp(c.attribute("min").as_int(1), 1, kMaxCol);
            col.max = std::clamp(c.attribute("max").as_int(col.min), col.min, kMaxCol);
            for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                std::string_view n = a.name();
                if (n != "min" && n != "max") col.attrs.emplace_back(a.name(), a.value());
            }
            cols.push_back(std::move(col));
        }
        std::sort(cols.begin(), cols.end(),
                  [](const ColSpec& a, const ColSpec& b) { return a.min < b.min; });
        root.remove_child(cn);
    }
    if (pugi::xml_node mc = firstChild(root, "mergeCells")) {
        for (pugi::xml_node m = mc.first_child(); m; m = m.next_sibling())
            if (localName(m) == "mergeCell")
                if (auto r = parseA1Range(m.attribute("ref").value())) merges.push_back(*r);
        root.remove_child(mc);
    }
    noteMerges();
    if (sd) {
        while (sd.first_child()) sd.remove_child(sd.first_child());
    } else {
        // a sheet part always has cell data; put the element where it belongs
        insertOrdered(root, prefix + "sheetData", kWorksheetOrder);
    }

    pugi::xml_node fp = firstChild(root, "sheetFormatPr");
    if (pugi::xml_attribute a = fp.attribute("defaultColWidth"))
        defaultWidth_ = a.as_double();
    else if (pugi::xml_attribute b = fp.attribute("baseColWidth"))
        defaultWidth_ = charsToWidth(b.as_double() + 0.43);
    // Keep only the small remainder, as text.
    restXml_ = toString(doc);
    dom_.reset();
    loaded = true;
}

void SheetImpl::copyContentFrom(const SheetImpl& other) {
    rows = other.rows;
    formulas = other.formulas;
    extras = other.extras;
    merges = other.merges;
    mergesBottom_ = other.mergesBottom_;
    cols = other.cols;
    restXml_ = other.dom_ ? toString(*other.dom_) : other.restXml_;
    dom_.reset();
    defaultWidth_ = other.defaultWidth_;
    prefix = other.prefix;
    loaded = true;
    dirty = true;
}

CellRect SheetImpl::usedRange() const {
    if (rows.empty()) return {1, 1, 1, 1};
    int minC = kMaxCol, maxC = 1, minR = 0, maxR = 0;
    for (const auto& [r, row] : rows) {
        if (row.cells.empty()) continue;
        if (!minR) minR = r;
        maxR = r;
        minC = std::min<int>(minC, row.cells.front().col);
        maxC = std::max<int>(maxC, row.cells.back().col);
    }
    if (!minR) return {1, 1, 1, 1};
    return {minR, minC, maxR, maxC};
}

void SheetImpl::writeCell(std::string& out, int r, const Cell& c) const {
    out += '<';
    out += prefix;
    out += "c r=\"";
    out += letters(c.col);
    appendInt(out, r);
    out += '"';
    if (c.style) {
        out += " s=\"";
        appendInt(out, c.style);
        out += '"';
    }
    switch (c.type) {
        case Boolean:
            out += " t=\"b\"";
            break;
        case Error:
            out += " t=\"e\"";
            break;
        case String:
            out += " t=\"s\"";
            break;
        case FormulaText:
            out += " t=\"str\"";
            break;
        default:
            break;
    }
    const uint64_t key = cellKey(r, c.col);
    if (c.flags & HasExtras) {
        auto it = extras.find(key);
        if (it != extras.end()) out += it->second;
    }
    const FormulaInfo* fi = nullptr;
    if (c.flags & HasFormula) {
        auto it = formulas.find(key);
        if (it != formulas.end()) fi = &it->second;
    }
    if (!fi && c.type == Blank) {
        out += "/>";
        return;
    }
    out += '>';
    if (fi) {
        out += '<';
        out += prefix;
        out += 'f';
        out += fi->attrs;
        if (fi->text.empty()) {
            out += "/>";
        } else {
            out += '>';
            appendEscapedText(out, fi->text);
            out += "</";
            out += prefix;
            out += "f>";
        }
    }
    if (c.type != Blank) {
        out += '<';
        out += prefix;
        out += "v>";
        switch (c.type) {
            case Number:
                appendDouble(out, c.v.num);
                break;
            case Boolean:
                out += c.v.index ? '1' : '0';
                break;
            case Error:
                out += errorText(c.v.index);
                break;
            case String:
                appendInt(out, c.v.index);
                break;
            case FormulaText:
                appendEscapedText(out, fi ? fi->cached : std::string());
                break;
            default:
                break;
        }
        out += "</";
        out += prefix;
        out += "v>";
    }
    out += "</";
    out += prefix;
    out += "c>";
}

void SheetImpl::writeSheetData(std::string& out) const {
    if (rows.empty()) {
        out += "<" + prefix + "sheetData/>";
        return;
    }
    out += "<" + prefix + "sheetData>";
    for (const auto& [r, row] : rows) {
        out += '<';
        out += prefix;
        out += "row r=\"";
        appendInt(out, r);
        out += '"';
        if (row.customFormat) {
            out += " s=\"";
            appendInt(out, row.style);
            out += "\" customFormat=\"1\"";
        }
        out += row.attrs;
        if (row.cells.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (const Cell& c : row.cells) writeCell(out, r, c);
        out += "</";
        out += prefix;
        out += "row>";
    }
    out += "</" + prefix + "sheetData>";
}

pugi::xml_document& SheetImpl::dom() const {
    if (!dom_) {
        dom_ = std::make_unique<pugi::xml_document>();
        dom_->load_buffer(restXml_.data(), restXml_.size(),
                          pugi::parse_default | pugi::parse_ws_pcdata_single);
        restXml_.clear();
        restXml_.shrink_to_fit();
    }
    return *dom_;
}

void SheetImpl::compactDom() {
    if (!dom_) return;
    restXml_ = toString(*dom_);
    dom_.reset();
}

std::string SheetImpl::serialize() {
    const bool wasParsed = dom_ != nullptr;
    pugi::xml_node root = dom().document_element();
    // the used range
    std::string dimRef = rectToA1(usedRange());
    pugi::xml_node dim = firstChild(root, "dimension");
    if (!dim) dim = insertOrdered(root, prefix + "dimension", kWorksheetOrder);
    if (!dim.attribute("ref")) dim.append_attribute("ref");
    dim.attribute("ref").set_value(dimRef.c_str());

    std::string out;
    size_t cells = 0;
    for (const auto& [r, row] : rows) cells += row.cells.size();
    out.reserve(4096 + rows.size() * 48 + cells * 40);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<";
    out += root.name();
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
        appendAttr(out, a.name(), a.value());
    out += '>';
    bool mergesWritten = merges.empty();
    auto writeMerges = [&] {
        out += "<" + prefix + "mergeCells count=\"" + std::to_string(merges.size()) + "\">";
        for (const CellRect& m : merges) {
            out += "<" + prefix + "mergeCell ref=\"" + rectToA1(m) + "\"/>";
        }
        out += "</" + prefix + "mergeCells>";
        mergesWritten = true;
    };
    const int mergeRank = worksheetRank("mergeCells");
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) {
            out += toString(c);
            continue;
        }
        std::string_view local = localName(c);
        const int rank = worksheetRank(local);
        if (!mergesWritten && rank != INT_MAX && rank > mergeRank) writeMerges();
        if (local == "sheetData") {
            if (!cols.empty()) {
                out += "<" + prefix + "cols>";
                for (const ColSpec& s : cols) {
                    out += "<" + prefix + "col min=\"" + std::to_string(s.min) + "\" max=\"" +
                           std::to_string(s.max) + "\"";
                    for (const auto& [k, v] : s.attrs) appendAttr(out, k.c_str(), v);
                    out += "/>";
                }
                out += "</" + prefix + "cols>";
            }
            writeSheetData(out);
        } else {
            out += toString(c);
        }
    }
    if (!mergesWritten) writeMerges();
    out += "</";
    out += root.name();
    out += '>';
    if (!wasParsed) compactDom();
    return out;
}

// ---------------------------------------------------------------------------------------
// Cells

const Cell* SheetImpl::find(int r, int c) const {
    auto it = rows.find(r);
    if (it == rows.end()) return nullptr;
    const auto& cells = it->second.cells;
    auto ci = std::lower_bound(cells.begin(), cells.end(), c,
                               [](const Cell& x, int col) { return x.col < col; });
    return ci != cells.end() && ci->col == c ? &*ci : nullptr;
}

int SheetImpl::columnStyle(int col) const {
    for (const ColSpec& s : cols) {
        if (s.min > col) break;
        if (col <= s.max) {
            const std::string* st = s.attr("style");
            return st ? std::atoi(st->c_str()) : 0;
        }
    }
    return 0;
}

int SheetImpl::effectiveStyle(int r, int c) const {
    if (const Cell* cell = find(r, c)) return static_cast<int>(cell->style);
    auto it = rows.find(r);
    if (it != rows.end() && it->second.customFormat) return static_cast<int>(it->second.style);
    return columnStyle(c);
}

Cell& SheetImpl::ensure(int r, int c) {
    Row& row = rows[r];
    auto ci = std::lower_bound(row.cells.begin(), row.cells.end(), c,
                               [](const Cell& x, int col) { return x.col < col; });
    if (ci != row.cells.end() && ci->col == c) return *ci;
    Cell cell;
    cell.col = static_cast<uint16_t>(c);
    cell.style = row.customFormat ? row.style : static_cast<uint32_t>(columnStyle(c));
    if (row.cells.empty()) {
        row.cells.reserve(16);  // rows are usually filled cell by cell
        return row.cells.emplace_back(cell);
    }
    return *row.cells.insert(ci, cell);
}

void SheetImpl::checkArrayWrite(int r, int c) const {
    for (const auto& [key, f] : formulas) {
        CellRect ar;
        if (arrayRange(f, ar) && !ar.single() && ar.contains(r, c))
            raise(xl::ErrAppDefined, QStringLiteral("You can't change part of an array."));
    }
}

void SheetImpl::forgetFormulaResults() {
    for (auto& [key, f] : formulas) {
        f.cached.clear();
        auto row = rows.find(static_cast<int>(key >> 16));
        if (row == rows.end()) continue;
        const int c = static_cast<int>(key & 0xFFFF);
        for (Cell& cell : row->second.cells)
            if (cell.col == c && (cell.flags & HasFormula)) cell.type = Blank;
    }
    resultsForgotten_ = true;
}

void SheetImpl::write(int r, int c, const CellInput& in) {
    if (!formulas.empty()) checkArrayWrite(r, c);
    // The sheet's formulas may depend on this cell: their stored results go, so that every
    // reader computes them afresh (the workbook asks for a full calculation on load).
    const bool forgetResults = !formulas.empty() && !resultsForgotten_;
    if (forgetResults) forgetFormulaResults();
    Cell& cell = ensure(r, c);
    const uint64_t key = cellKey(r, c);
    bool hadFormula = cell.flags & HasFormula;
    if (hadFormula) formulas.erase(key);
    if (cell.flags & HasExtras) extras.erase(key);
    cell.flags = 0;
    cell.type = Blank;
    switch (in.kind) {
        case CellInput::Kind::Clear:
            break;
        case CellInput::Kind::Number:
            cell.type = Number;
            cell.v.num = in.number;
            break;
        case CellInput::Kind::Boolean:
            cell.type = Boolean;
            cell.v.index = in.boolean ? 1 : 0;
            break;
        case CellInput::Kind::Error:
            cell.type = Error;
            cell.v.index = errorCode(in.error);
            break;
        case CellInput::Kind::Text:
            cell.type = String;
            cell.v.index = static_cast<uint32_t>(wb->sst().intern(in.text));
            break;
        case CellInput::Kind::Formula:
            cell.flags = HasFormula;
            formulas[key] = FormulaInfo{in.formula, {}, {}};
            break;
    }
    StyleSheet* styles = nullptr;
    const bool needFormat = !in.impliedFormat.isEmpty();
    const bool wantQuote = in.quotePrefix;
    if (needFormat || wantQuote || cell.style) {
        styles = &wb->styles();
        const StyleSheet::XfInfo info = styles->info(static_cast<int>(cell.style));
        bool hasQuote = info.quotePrefix;
        bool general = info.general;
        bool changeQuote =
            wantQuote != hasQuote && (wantQuote || in.kind != CellInput::Kind::Clear);
        if ((needFormat && general) || changeQuote) {
            StyleSheet::Format f = styles->explode(static_cast<int>(cell.style));
            if (needFormat && general) f.numFmt = in.impliedFormat;
            if (changeQuote) {
                if (wantQuote)
                    f.xf.setAttr("quotePrefix", "1");
                else
                    f.xf.removeAttr("quotePrefix");
            }
            cell.style = static_cast<uint32_t>(styles->implode(f, static_cast<int>(cell.style)));
        }
    }
    if (cell.type == Blank && !cell.flags && cell.style == 0) clear(r, c);
    dirty = true;
    wb->touched(forgetResults || hadFormula || in.kind == CellInput::Kind::Formula);
}

void SheetImpl::clear(int r, int c) {
    auto it = rows.find(r);
    if (it == rows.end()) return;
    auto& cells = it->second.cells;
    auto ci = std::lower_bound(cells.begin(), cells.end(), c,
                               [](const Cell& x, int col) { return x.col < col; });
    if (ci == cells.end() || ci->col != c) return;
    const uint64_t key = cellKey(r, c);
    formulas.erase(key);
    extras.erase(key);
    cells.erase(ci);
    if (cells.empty() && !it->second.customFormat && it->second.attrs.empty()) rows.erase(it);
}

QString SheetImpl::formulaA1(int r, int c) const {
    const Cell* cell = find(r, c);
    if (cell && (cell->flags & HasFormula)) {
        auto it = formulas.find(cellKey(r, c));
        if (it != formulas.end()) return u'=' + QString::fromStdString(it->second.text);
    }
    return formulaR1C1(r, c);
}

QString SheetImpl::formulaR1C1(int r, int c) const {
    const Cell* cell = find(r, c);
    if (!cell) return {};
    if (cell->flags & HasFormula) {
        auto it = formulas.find(cellKey(r, c));
        if (it != formulas.end())
            return u'=' + QString::fromStdString(a1ToR1C1(it->second.text, r, c));
    }
    switch (cell->type) {
        case Number: {
            const StyleSheet& st = wb->styles();
            if (cell->style && st.info(static_cast<int>(cell->style)).date && cell->v.num >= 0)
                return dateText(cell->v.num, wb->date1904);
            return generalNumberText(cell->v.num);
        }
        case Boolean:
            return cell->v.index ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case Error:
            return QString::fromLatin1(errorText(cell->v.index));
        case String:
            return wb->sst().text(cell->v.index);
        default:
            return {};
    }
}

QVariant SheetImpl::value(int r, int c) const {
    const Cell* cell = find(r, c);
    if (!cell) return {};
    switch (cell->type) {
        case Number: {
            const StyleSheet& st = wb->styles();
            if (cell->style && st.info(static_cast<int>(cell->style)).date && cell->v.num >= 0)
                return fromSerial(cell->v.num, wb->date1904);
            return cell->v.num;
        }
        case Boolean:
            return cell->v.index != 0;
        case Error:
            return QString::fromLatin1(errorText(cell->v.index));
        case String:
            return wb->sst().text(cell->v.index);
        case FormulaText: {
            auto it = formulas.find(cellKey(r, c));
            return it != formulas.end() ? QString::fromStdString(it->second.cached) : QString();
        }
        default:
            return {};
    }
}

bool SheetImpl::hasFormula(int r, int c) const {
    const Cell* cell = find(r, c);
    return cell && (cell->flags & HasFormula);
}

QString SheetImpl::displayText(int r, int c, const NumberSeparators* separators) const {
    const Cell* cell = find(r, c);
    if (!cell) return {};
    switch (cell->type) {
        case Number:
            return formatNumber(cell->v.num, wb->styles().numFmtOfXf(static_cast<int>(cell->style)),
                                wb->date1904, separators);
        case Boolean:
            return cell->v.index ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case Error:
            return QString::fromLatin1(errorText(cell->v.index));
        case String:
            return wb->sst().text(cell->v.index);
        case FormulaText:
            return value(r, c).toString();
        default:
            return {};
    }
}

// ---------------------------------------------------------------------------------------
// Formats

void SheetImpl::splitCols(int c1, int c2) {
    std::vector<ColSpec> out;
    const std::string defWidth = formatWidth(defaultWidth());
    int next = c1;  // first column of [c1, c2] not yet covered
    for (const ColSpec& s : cols) {
        if (s.max < c1 || s.min > c2) {
            if (s.min > c2 && next <= c2) {
                ColSpec gap;
                gap.min = next;
                gap.max = c2;
                gap.set("width", defWidth);
                out.push_back(gap);
                next = c2 + 1;
            }
            out.push_back(s);
            continue;
        }
        if (s.min < c1) {
            ColSpec left = s;
            left.max = c1 - 1;
            out.push_back(left);
        }
        int from = std::max(s.min, c1);
        if (from > next) {
            ColSpec gap;
            gap.min = next;
            gap.max = from - 1;
            gap.set("width", defWidth);
            out.push_back(gap);
        }
        ColSpec mid = s;
        mid.min = from;
        mid.max = std::min(s.max, c2);
        out.push_back(mid);
        next = mid.max + 1;
        if (s.max > c2) {
            ColSpec right = s;
            right.min = c2 + 1;
            out.push_back(right);
        }
    }
    if (next <= c2) {
        ColSpec gap;
        gap.min = next;
        gap.max = c2;
        gap.set("width", defWidth);
        out.push_back(gap);
    }
    std::sort(out.begin(), out.end(),
              [](const ColSpec& a, const ColSpec& b) { return a.min < b.min; });
    cols = std::move(out);
}

void SheetImpl::compactCols() {
    const std::string defWidth = formatWidth(defaultWidth());
    std::vector<ColSpec> out;
    for (ColSpec& s : cols) {
        // a default width and nothing else says nothing
        if (s.attrs.size() == 1 && s.attrs[0].first == "width" && s.attrs[0].second == defWidth)
            continue;
        if (!out.empty() && out.back().max + 1 == s.min && out.back().attrs == s.attrs) {
            out.back().max = s.max;
            continue;
        }
        out.push_back(std::move(s));
    }
    cols = std::move(out);
}

double SheetImpl::defaultWidth() const { return defaultWidth_; }

void SheetImpl::applyToColumns(int c1, int c2,
                               const std::function<uint32_t(uint32_t, int)>& derive) {
    splitCols(c1, c2);
    for (ColSpec& s : cols) {
        if (s.max < c1 || s.min > c2) continue;
        const std::string* st = s.attr("style");
        uint32_t old = st ? static_cast<uint32_t>(std::atoi(st->c_str())) : 0;
        uint32_t nw = derive(old, s.min);
        if (nw)
            s.set("style", std::to_string(nw));
        else
            s.remove("style");
    }
    compactCols();
}

void SheetImpl::applyStyle(const CellRect& rect, const StyleEdit& edit, bool positional) {
    StyleSheet& styles = wb->styles();
    std::unordered_map<uint64_t, uint32_t> cache;
    auto edgesAt = [&](int r, int c) -> unsigned {
        if (!positional) return 0xF;
        unsigned e = 0;
        if (c == rect.c1) e |= 1;
        if (c == rect.c2) e |= 2;
        if (r == rect.r1) e |= 4;
        if (r == rect.r2) e |= 8;
        return e;
    };
    auto derive = [&](uint32_t old, unsigned edges) -> uint32_t {
        uint64_t k = (uint64_t(old) << 8) | edges;
        auto it = cache.find(k);
        if (it != cache.end()) return it->second;
        StyleSheet::Format f = styles.explode(static_cast<int>(old));
        edit(f, edges);
        uint32_t nw = static_cast<uint32_t>(styles.implode(f, static_cast<int>(old)));
        cache.emplace(k, nw);
        return nw;
    };

    if (rect.wholeColumns()) {
        // an interior row of the columns: top and bottom edges belong to no cell
        applyToColumns(rect.c1, rect.c2, [&](uint32_t old, int col) {
            unsigned e = edgesAt(rect.r1 + 1, col) & 3u;
            return derive(old, positional ? e : 0xF);
        });
        for (auto& [r, row] : rows) {
            if (rect.wholeRows() && row.customFormat) row.style = derive(row.style, edgesAt(r, 1));
            if (row.customFormat && !rect.wholeRows()) {
                for (int c = rect.c1; c <= rect.c2; ++c) ensure(r, c);
            }
            for (Cell& cell : row.cells)
                if (cell.col >= rect.c1 && cell.col <= rect.c2)
                    cell.style = derive(cell.style, edgesAt(r, cell.col));
        }
    } else if (rect.wholeRows()) {
        for (int r = rect.r1; r <= rect.r2; ++r) {
            Row& row = rows[r];
            uint32_t base = row.customFormat ? row.style : 0;
            row.style = derive(base, edgesAt(r, rect.c1 + 1) & 12u);
            row.customFormat = true;
            for (const ColSpec& s : cols)
                if (s.attr("style"))
                    for (int c = s.min; c <= s.max; ++c) ensure(r, c);
            for (Cell& cell : row.cells) cell.style = derive(cell.style, edgesAt(r, cell.col));
        }
    } else {
        if (rect.cellCount() > (int64_t(1) << 22))
            raise(xl::ErrAppDefined,
                  QStringLiteral("The range is too large to format cell by cell; "
                                 "format whole rows or columns instead"));
        for (int r = rect.r1; r <= rect.r2; ++r)
            for (int c = rect.c1; c <= rect.c2; ++c) {
                Cell& cell = ensure(r, c);
                cell.style = derive(cell.style, edgesAt(r, c));
            }
    }
    markDirty();
}

// ---------------------------------------------------------------------------------------
// Merged areas

void SheetImpl::noteMerges() {
    mergesBottom_ = 0;
    for (const CellRect& m : merges) mergesBottom_ = std::max(mergesBottom_, m.r2);
}

void SheetImpl::merge(const CellRect& rect) {
    CellRect area = rect;
    bool grown = area.r1 <= mergesBottom_;
    while (grown) {
        grown = false;
        for (const CellRect& m : merges)
            if (m.intersects(area) &&
                (m.r1 < area.r1 || m.c1 < area.c1 || m.r2 > area.r2 || m.c2 > area.c2)) {
                area = {std::min(area.r1, m.r1), std::min(area.c1, m.c1), std::max(area.r2, m.r2),
                        std::max(area.c2, m.c2)};
                grown = true;
            }
    }
    unmerge(area);
    if (area.single()) return;
    if (area.cellCount() > (int64_t(1) << 22)) raiseAppDefined();
    // only the top-left value stays, as when merging interactively
    for (auto it = rows.lower_bound(area.r1); it != rows.end() && it->first <= area.r2; ++it) {
        for (Cell& cell : it->second.cells) {
            if (cell.col < area.c1 || cell.col > area.c2) continue;
            if (it->first == area.r1 && cell.col == area.c1) continue;
            if (cell.flags & HasFormula) {
                formulas.erase(cellKey(it->first, cell.col));
                wb->touched(true);
            }
            cell.flags &= static_cast<uint8_t>(~HasFormula);
            cell.type = Blank;
        }
    }
    merges.push_back(area);
    mergesBottom_ = std::max(mergesBottom_, area.r2);
    markDirty();
}

void SheetImpl::unmerge(const CellRect& rect) {
    if (rect.r1 > mergesBottom_) return;
    auto it = std::remove_if(merges.begin(), merges.end(),
                             [&](const CellRect& m) { return m.intersects(rect); });
    if (it != merges.end()) {
        merges.erase(it, merges.end());
        noteMerges();
        markDirty();
    }
}

bool SheetImpl::isMerged(const CellRect& rect) const {
    if (rect.r1 > mergesBottom_) return false;
    for (const CellRect& m : merges)
        if (m.contains(rect.r1, rect.c1) && m.contains(rect.r2, rect.c2)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Columns and rows

double SheetImpl::columnWidth(int col) const {
    for (const ColSpec& s : cols) {
        if (s.min > col) break;
        if (col <= s.max) {
            const std::string* h = s.attr("hidden");
            if (h && (*h == "1" || *h == "true")) return 0;
            if (const std::string* w = s.attr("width")) return widthToChars(std::atof(w->c_str()));
        }
    }
    return widthToChars(defaultWidth());
}

void SheetImpl::setColumnWidth(int c1, int c2, double chars) {
    splitCols(c1, c2);
    for (ColSpec& s : cols) {
        if (s.max < c1 || s.min > c2) continue;
        if (chars <= 0) {
            s.set("hidden", "1");
        } else {
            s.remove("hidden");
            s.set("width", formatWidth(charsToWidth(chars)));
            s.set("customWidth", "1");
        }
        s.remove("bestFit");
    }
    compactCols();
    markDirty();
}

void SheetImpl::autoFitColumns(int c1, int c2) {
    StyleSheet& styles = wb->styles();
    for (int c = c1; c <= c2; ++c) {
        // The areas across several columns that take in this column, by their top row: the
        // rows come in order, so one pass over both tells which cells lie in such an area.
        std::vector<CellRect> spanning;
        for (const CellRect& m : merges)
            if (m.c1 <= c && c <= m.c2 && m.c1 != m.c2) spanning.push_back(m);
        std::sort(spanning.begin(), spanning.end(),
                  [](const CellRect& a, const CellRect& b) { return a.r1 < b.r1; });
        size_t nextArea = 0;
        int reach = 0;  // the lowest row of the areas begun so far
        double widest = 0;
        for (const auto& [r, row] : rows) {
            while (nextArea < spanning.size() && spanning[nextArea].r1 <= r)
                reach = std::max(reach, spanning[nextArea++].r2);
            if (reach >= r) continue;
            auto ci = std::lower_bound(row.cells.begin(), row.cells.end(), c,
                                       [](const Cell& x, int col) { return x.col < col; });
            if (ci == row.cells.end() || ci->col != c || ci->type == Blank) continue;
            QString text = displayText(r, c);
            qsizetype longest = 0;
            for (const QString& line : text.split(u'\n')) longest = std::max(longest, line.size());
            const MiniElem& font = styles.font(
                std::atoi(styles.xf(static_cast<int>(ci->style)).attr("fontId")
                              ? styles.xf(static_cast<int>(ci->style)).attr("fontId")->c_str()
                              : "0"));
            double size = 11;
            if (const MiniElem* sz = font.child("sz"))
                if (const std::string* v = sz->attr("val")) size = std::atof(v->c_str());
            double factor = size / 11.0 * (font.child("b") ? 1.1 : 1.0);
            widest = std::max(widest, static_cast<double>(longest) * factor + 0.75);
        }
        splitCols(c, c);
        for (ColSpec& s : cols) {
            if (s.min != c) continue;
            if (widest <= 0) {
                s.set("width", formatWidth(defaultWidth()));
                s.remove("customWidth");
            } else {
                s.set("width", formatWidth(charsToWidth(std::min(widest, 255.0))));
                s.set("customWidth", "1");
            }
            s.set("bestFit", "1");
            s.remove("hidden");
        }
        compactCols();
    }
    markDirty();
}

void SheetImpl::autoFitRows(int r1, int r2) {
    for (auto it = rows.lower_bound(r1); it != rows.end() && it->first <= r2; ++it) {
        std::string& a = it->second.attrs;
        for (const char* name : {" ht=\"", " customHeight=\""}) {
            size_t p = a.find(name);
            if (p == std::string::npos) continue;
            size_t e = a.find('"', p + std::strlen(name));
            a.erase(p, e - p + 1);
        }
    }
    markDirty();
}

// ---------------------------------------------------------------------------------------
// View

pugi::xml_node SheetImpl::sheetView(bool create) {
    pugi::xml_node root = dom().document_element();
    pugi::xml_node views = firstChild(root, "sheetViews");
    if (!views) {
        if (!create) return {};
        views = insertOrdered(root, prefix + "sheetViews", kWorksheetOrder);
    }
    pugi::xml_node view = firstChild(views, "sheetView");
    if (!view && create) {
        view = views.append_child((prefix + "sheetView").c_str());
        view.append_attribute("workbookViewId") = "0";
    }
    return view;
}

bool SheetImpl::tabSelected() const {
    if (!dom_)
        return restXml_.find("tabSelected=\"1\"") != std::string::npos ||
               restXml_.find("tabSelected=\"true\"") != std::string::npos;
    pugi::xml_node view =
        firstChild(firstChild(dom_->document_element(), "sheetViews"), "sheetView");
    return parseXmlBool(view.attribute("tabSelected").value(), false);
}

void SheetImpl::setTabSelected(bool on) {
    if (tabSelected() == on) return;
    pugi::xml_node view = sheetView(on);
    if (!view) return;
    if (on) {
        if (!view.attribute("tabSelected")) view.prepend_attribute("tabSelected");
        view.attribute("tabSelected").set_value("1");
    } else {
        view.remove_attribute("tabSelected");
    }
    dirty = true;
}

void SheetImpl::select(const CellRect& rect) {
    pugi::xml_node view = sheetView(true);
    pugi::xml_node pane = firstChild(view, "pane");
    std::string activePane = pane ? pane.attribute("activePane").value() : "";
    while (pugi::xml_node s = firstChild(view, "selection")) view.remove_child(s);
    pugi::xml_node sel = pane ? view.insert_child_after((prefix + "selection").c_str(), pane)
                              : view.prepend_child((prefix + "selection").c_str());
    if (!activePane.empty()) sel.append_attribute("pane") = activePane.c_str();
    sel.append_attribute("activeCell") = a1(rect.r1, rect.c1).c_str();
    sel.append_attribute("sqref") = rectToA1(rect).c_str();
    markDirty();
}

int SheetImpl::splitRow() const {
    pugi::xml_node pane = firstPane(dom().document_element());
    if (!pane) return 0;
    double y = pane.attribute("ySplit").as_double();
    if (paneIsFrozen(pane)) return static_cast<int>(y);
    return y > 0 ? std::max(0, static_cast<int>(std::lround(y / 300.0)) - 1) : 0;
}

int SheetImpl::splitColumn() const {
    pugi::xml_node pane = firstPane(dom().document_element());
    if (!pane) return 0;
    double x = pane.attribute("xSplit").as_double();
    if (paneIsFrozen(pane)) return static_cast<int>(x);
    return x > 375 ? static_cast<int>(std::lround((x - 375) / 960.0)) : 0;
}

bool SheetImpl::frozen() const { return paneIsFrozen(firstPane(dom().document_element())); }

void SheetImpl::setSplit(int rowsCount, int colsCount) {
    applyPane(rowsCount, colsCount, frozen());
}

void SheetImpl::setFrozen(bool on) {
    if (!on) {
        applyPane(0, 0, false);
        return;
    }
    int r = splitRow(), c = splitColumn();
    if (r == 0 && c == 0) {
        // freeze above and left of the active cell
        pugi::xml_node sel = firstChild(sheetView(true), "selection");
        int ar = 1, ac = 1;
        parseA1Cell(sel.attribute("activeCell").value(), ar, ac);
        r = std::max(0, ar - 1);
        c = std::max(0, ac - 1);
    }
    applyPane(r, c, true);
}

void SheetImpl::applyPane(int rowsCount, int colsCount, bool isFrozen) {
    pugi::xml_node view = sheetView(true);
    int ar = 0, ac = 0;
    if (pugi::xml_node sel = firstChild(view, "selection"))
        parseA1Cell(sel.attribute("activeCell").value(), ar, ac);
    if (pugi::xml_node pane = firstChild(view, "pane")) view.remove_child(pane);
    while (pugi::xml_node s = firstChild(view, "selection")) view.remove_child(s);
    std::string activePane;
    if (rowsCount > 0 || colsCount > 0) {
        pugi::xml_node pane = view.prepend_child((prefix + "pane").c_str());
        if (colsCount > 0)
            pane.append_attribute("xSplit") =
                std::to_string(isFrozen ? colsCount : 960 * colsCount + 375).c_str();
        if (rowsCount > 0)
            pane.append_attribute("ySplit") =
                std::to_string(isFrozen ? rowsCount : 300 * rowsCount + 300).c_str();
        pane.append_attribute("topLeftCell") = a1(rowsCount + 1, colsCount + 1).c_str();
        activePane = rowsCount > 0 && colsCount > 0 ? "bottomRight"
                     : rowsCount > 0                ? "bottomLeft"
                                                    : "topRight";
        pane.append_attribute("activePane") = activePane.c_str();
        pane.append_attribute("state") = isFrozen ? "frozen" : "split";
        if (ar <= rowsCount || ac <= colsCount) {
            ar = rowsCount + 1;
            ac = colsCount + 1;
        }
    }
    if (ar > 0 && ac > 0) {
        pugi::xml_node pane = firstChild(view, "pane");
        pugi::xml_node sel = pane ? view.insert_child_after((prefix + "selection").c_str(), pane)
                                  : view.prepend_child((prefix + "selection").c_str());
        if (!activePane.empty()) sel.append_attribute("pane") = activePane.c_str();
        sel.append_attribute("activeCell") = a1(ar, ac).c_str();
        sel.append_attribute("sqref") = a1(ar, ac).c_str();
    }
    markDirty();
}

// ---------------------------------------------------------------------------------------

bool SheetImpl::rewriteFormulas(const std::function<bool(std::string&)>& fn, const QString& hint) {
    bool changed = false;
    for (auto& [key, f] : formulas) {
        if (f.text.empty() || !fn(f.text)) continue;
        changed = true;
        // the stored result no longer belongs to the formula; it is computed on load
        int r = static_cast<int>(key >> 16), c = static_cast<int>(key & 0xFFFF);
        auto row = rows.find(r);
        if (row == rows.end()) continue;
        for (Cell& cell : row->second.cells)
            if (cell.col == c) cell.type = Blank;
        f.cached.clear();
    }
    // conditional formats, validations and their extension lists carry formulas too
    auto holdsElement = [](pugi::xml_node n) {
        for (pugi::xml_node k = n.first_child(); k; k = k.next_sibling())
            if (k.type() == pugi::node_element) return true;
        return false;
    };
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node n) {
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            std::string_view ln = localName(c);
            // the extension lists of newer files hold the formula in an element of its own
            // inside formula1 and formula2
            const bool holder = ln == "formula1" || ln == "formula2";
            if (ln == "f" || ln == "formula" || (holder && !holdsElement(c))) {
                std::string text = c.text().get();
                if (!text.empty() && fn(text)) {
                    c.text().set(text.c_str());
                    changed = true;
                }
            } else {
                walk(c);
            }
        }
    };
    // the rest of the sheet is parsed only when it can hold such a reference; the "!" of a
    // sheet reference is looked for first, so that most sheets cost one byte search
    if (dom_ || (restXml_.find('!') != std::string::npos && mayMention(restXml_, hint)))
        walk(dom().document_element());
    if (changed) dirty = true;
    return changed;
}

bool SheetImpl::hasArrayFormulas() const {
    for (const auto& [key, f] : formulas)
        if (f.attrs.find("t=\"array\"") != std::string::npos) return true;
    return false;
}

}  // namespace spreadsheet::detail
