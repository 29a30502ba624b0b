#include "spreadsheet/detail/Workbook.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <deque>
#include <set>

#include "platform/ComError.h"
#include "spreadsheet/XlConstants.h"
#include "spreadsheet/detail/AppCore.h"
#include "spreadsheet/detail/Errors.h"
#include "spreadsheet/detail/Formula.h"
#include "spreadsheet/detail/Parallel.h"
#include "spreadsheet/detail/Xml.h"

namespace spreadsheet::detail {

namespace {

const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kRelNsStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships";
const char* const kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

const char* const kCtXlsx =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char* const kCtXlsm = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
const char* const kCtXltx =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
const char* const kCtXltm = "application/vnd.ms-excel.template.macroEnabled.main+xml";
const char* const kCtWorksheet =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char* const kCtStyles =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char* const kCtSst =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char* const kCtTable =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";
const char* const kCtChart = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
// the newer chart kinds (histogram, Pareto, box plot, waterfall) live in parts of their own
const char* const kCtChartEx = "application/vnd.ms-office.chartex+xml";

bool isChart(const std::string& type) { return type == kCtChart || type == kCtChartEx; }

const std::vector<std::string_view> kWorkbookOrder = {"fileVersion",    "fileSharing",
                                                      "workbookPr",     "workbookProtection",
                                                      "bookViews",      "sheets",
                                                      "functionGroups", "externalReferences",
                                                      "definedNames",   "calcPr",
                                                      "oleSize",        "customWorkbookViews",
                                                      "pivotCaches",    "smartTagPr",
                                                      "smartTagTypes",  "webPublishing",
                                                      "fileRecoveryPr", "webPublishObjects",
                                                      "extLst"};

// Parts that belong to one sheet and are duplicated with it.
const char* const kCopiedRelTypes[] = {
    "drawing",  "vmlDrawing",      "comments",   "table",           "chart",
    "chartEx",  "chartUserShapes", "chartStyle", "chartColorStyle", "threadedComment",
    "ctrlProp", "printerSettings", "package",    "oleObject"};
bool copiedWithSheet(const std::string& type) {
    for (const char* t : kCopiedRelTypes)
        if (relTypeIs(type, t)) return true;
    return false;
}

const char* mainContentType(FileFormat f) {
    switch (f) {
        case FileFormat::Xlsm:
            return kCtXlsm;
        case FileFormat::Xltx:
            return kCtXltx;
        case FileFormat::Xltm:
            return kCtXltm;
        default:
            return kCtXlsx;
    }
}

bool keepsMacros(FileFormat f) { return f == FileFormat::Xlsm || f == FileFormat::Xltm; }

const char* const kBlankSheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
    "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/><pageMargins left=\"0.7\" "
    "right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";

// "xl/worksheets/_rels/sheet1.xml.rels" belongs to "xl/worksheets/sheet1.xml".
std::string sourceOfRels(const std::string& relsPart) {
    size_t r = relsPart.rfind("_rels/");
    if (r == std::string::npos || !relsPart.ends_with(".rels")) return {};
    return relsPart.substr(0, r) + relsPart.substr(r + 6, relsPart.size() - r - 6 - 5);
}

std::string newGuid() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}

// Removes every occurrence of an attribute (by its local name) from XML text.
void removeAttribute(std::string& xml, const std::string& local) {
    for (size_t p = xml.find(local + "=\""); p != std::string::npos;
         p = xml.find(local + "=\"", p)) {
        size_t start = p;
        while (start > 0 && xml[start - 1] != ' ' && xml[start - 1] != '\t' &&
               xml[start - 1] != '\n' && xml[start - 1] != '<')
            --start;                                   // a namespace prefix
        bool whole = start == p || xml[p - 1] == ':';  // "codeName" or "x:codeName" only
        if (start == 0 || xml[start - 1] == '<' || !whole) {
            p += local.size();
            continue;
        }
        size_t end = xml.find('"', p + local.size() + 2);
        if (end == std::string::npos) break;
        xml.erase(start - 1, end + 1 - (start - 1));
        p = start - 1;
    }
}

// Fresh revision ids ({GUID} values of "uid" attributes) in XML text.
void renewUidText(std::string& xml) {
    for (size_t p = xml.find("uid=\"{"); p != std::string::npos; p = xml.find("uid=\"{", p + 1)) {
        size_t end = xml.find('}', p);
        if (end == std::string::npos) break;
        std::string guid = newGuid();
        xml.replace(p + 5, end + 1 - (p + 5), guid);
    }
}

// Sets an attribute of the root element in XML text (adds it when missing).
void setRootAttribute(std::string& xml, const std::string& name, const std::string& value) {
    size_t open = xml.find('<');
    while (open != std::string::npos && (xml[open + 1] == '?' || xml[open + 1] == '!'))
        open = xml.find('<', open + 1);
    if (open == std::string::npos) return;
    size_t close = xml.find('>', open);
    std::string needle = " " + name + "=\"";
    size_t p = xml.find(needle, open);
    std::string escaped;
    appendEscapedAttr(escaped, value);
    if (p != std::string::npos && p < close) {
        size_t start = p + needle.size();
        size_t end = xml.find('"', start);
        xml.replace(start, end - start, escaped);
    } else {
        size_t at = xml[close - 1] == '/' ? close - 1 : close;
        xml.insert(at, needle + escaped + "\"");
    }
}

std::string rootAttribute(const std::string& xml, const std::string& name) {
    size_t open = xml.find('<');
    while (open != std::string::npos && (xml[open + 1] == '?' || xml[open + 1] == '!'))
        open = xml.find('<', open + 1);
    if (open == std::string::npos) return {};
    size_t close = xml.find('>', open);
    std::string needle = " " + name + "=\"";
    size_t p = xml.find(needle, open);
    if (p == std::string::npos || p > close) return {};
    size_t start = p + needle.size();
    return xml.substr(start, xml.find('"', start) - start);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Opening and creating

std::shared_ptr<WorkbookImpl> WorkbookImpl::open(AppCore* app, const QString& path) {
    std::shared_ptr<WorkbookImpl> wb(new WorkbookImpl);
    wb->app = app;
    QFileInfo fi(path);
    wb->pkg_ = Package::fromFile(path);
    if (!wb->pkg_->exists("[Content_Types].xml"))
        raise(xl::ErrAppDefined,
              QStringLiteral("The file format or extension of '%1' is not valid: it is not an "
                             ".xlsx or .xlsm workbook.")
                  .arg(fi.fileName()));
    wb->types_.load(wb->pkg_->read("[Content_Types].xml"));
    const Relationship* doc = nullptr;
    for (const Relationship& r : wb->relsOf("").all())
        if (relTypeIs(r.type, "officeDocument")) doc = &r;
    std::string part = doc ? wb->pkg_->find(resolveTarget("", doc->target)) : std::string();
    std::string ct = part.empty() ? std::string() : wb->types_.typeOf(part);
    if (ct == kCtXlsx)
        wb->format = FileFormat::Xlsx;
    else if (ct == kCtXlsm)
        wb->format = FileFormat::Xlsm;
    else if (ct == kCtXltx)
        wb->format = FileFormat::Xltx;
    else if (ct == kCtXltm)
        wb->format = FileFormat::Xltm;
    else if (ct.find("sheet.binary") != std::string::npos)
        raise(xl::ErrAppDefined, QStringLiteral("'%1' is a binary workbook (.xlsb); only .xlsx and "
                                                ".xlsm workbooks can be opened.")
                                     .arg(fi.fileName()));
    else
        raise(xl::ErrAppDefined,
              QStringLiteral("The file format or extension of '%1' is not valid: it is not an "
                             ".xlsx or .xlsm workbook.")
                  .arg(fi.fileName()));
    wb->wbPart_ = part;
    wb->loadWorkbookPart();
    wb->fullName = fi.absoluteFilePath();
    wb->name = fi.fileName();
    wb->hasPath = true;
    return wb;
}

std::shared_ptr<WorkbookImpl> WorkbookImpl::create(AppCore* app, const QString& name) {
    std::shared_ptr<WorkbookImpl> wb(new WorkbookImpl);
    wb->app = app;
    std::string sheet = kBlankSheet;
    sheet.replace(sheet.find("<sheetView "), 11, "<sheetView tabSelected=\"1\" ");
    StyleSheet defaults;
    defaults.loadDefault();
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"rels\" "
                     "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Override PartName=\"/xl/workbook.xml\" ContentType=\"") +
             kCtXlsx + "\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
             kCtWorksheet + "\"/><Override PartName=\"/xl/styles.xml\" ContentType=\"" + kCtStyles +
             "\"/></Types>"},
        {"_rels/.rels",
         std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"rId1\" Type=\"") +
             kRelBase + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<workbook "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<workbookPr/><bookViews><workbookView xWindow=\"0\" yWindow=\"0\" "
         "windowWidth=\"16384\" windowHeight=\"8192\"/></bookViews><sheets><sheet "
         "name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\"/>"
         "</workbook>"},
        {"xl/_rels/workbook.xml.rels",
         std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"rId1\" Type=\"") +
             kRelBase +
             "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
             kRelBase + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/styles.xml", defaults.serialize()},
    };
    wb->pkg_ = Package::fromParts(parts);
    wb->types_.load(wb->pkg_->read("[Content_Types].xml"));
    wb->wbPart_ = "xl/workbook.xml";
    wb->loadWorkbookPart();
    wb->fullName = wb->name = name;
    wb->hasPath = false;
    return wb;
}

void WorkbookImpl::loadWorkbookPart() {
    parseXml(wbDoc_, pkg_->read(wbPart_), wbPart_);
    pugi::xml_node root = wbDoc_.document_element();
    wbPrefix_ = prefixOf(root);
    relPrefix_.clear();
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        std::string n = a.name();
        if (n.starts_with("xmlns:") &&
            (std::string(a.value()) == kRelNs || std::string(a.value()) == kRelNsStrict))
            relPrefix_ = n.substr(6) + ":";
    }
    if (relPrefix_.empty()) {
        root.append_attribute("xmlns:r") = kRelNs;
        relPrefix_ = "r:";
    }
    date1904 = parseXmlBool(firstChild(root, "workbookPr").attribute("date1904").value(), false);

    Relationships& rels = relsOf(wbPart_);
    for (const Relationship& r : rels.all()) {
        if (relTypeIs(r.type, "styles")) stylesPart_ = pkg_->find(resolveTarget(wbPart_, r.target));
        if (relTypeIs(r.type, "sharedStrings"))
            sstPart_ = pkg_->find(resolveTarget(wbPart_, r.target));
    }
    sheets.clear();
    forgetNameIndex();
    for (pugi::xml_node s = firstChild(firstChild(root, "sheets"), "sheet"); s;
         s = s.next_sibling()) {
        if (localName(s) != "sheet") continue;
        auto sheet = std::make_shared<SheetImpl>(this);
        sheet->name = QString::fromUtf8(s.attribute("name").value());
        sheet->sheetId = s.attribute("sheetId").as_uint();
        sheet->state = s.attribute("state").value();
        if (sheet->state == "visible") sheet->state.clear();
        sheet->relId = s.attribute((relPrefix_ + "id").c_str()).value();
        const Relationship* rel = rels.byId(sheet->relId);
        if (!rel)
            raise(
                xl::ErrAppDefined,
                QStringLiteral("The workbook is damaged: sheet '%1' has no part").arg(sheet->name));
        sheet->part = pkg_->find(resolveTarget(wbPart_, rel->target));
        sheet->chart = !relTypeIs(rel->type, "worksheet");
        if (sheet->part.empty())
            raise(xl::ErrAppDefined,
                  QStringLiteral("The workbook is damaged: the part of sheet '%1' is missing")
                      .arg(sheet->name));
        sheets.push_back(sheet);
    }
    if (worksheets().empty())
        raise(xl::ErrAppDefined, QStringLiteral("The workbook holds no worksheet"));
    int activeTab =
        firstChild(firstChild(root, "bookViews"), "workbookView").attribute("activeTab").as_int(0);
    active = activeTab >= 0 && activeTab < static_cast<int>(sheets.size()) &&
                     !sheets[static_cast<size_t>(activeTab)]->chart
                 ? sheets[static_cast<size_t>(activeTab)].get()
                 : worksheets().front();

    names_.clear();
    for (pugi::xml_node n = firstChild(firstChild(root, "definedNames"), "definedName"); n;
         n = n.next_sibling()) {
        if (localName(n) != "definedName") continue;
        DefinedName d;
        d.name = QString::fromUtf8(n.attribute("name").value());
        d.formula = QString::fromUtf8(n.text().get());
        if (pugi::xml_attribute ls = n.attribute("localSheetId")) {
            int idx = ls.as_int(-1);
            if (idx >= 0 && idx < static_cast<int>(sheets.size()))
                d.scope = sheets[static_cast<size_t>(idx)].get();
            else
                d.rawScope = idx;
        }
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            std::string_view an = a.name();
            if (an != "name" && an != "localSheetId") d.attrs.emplace_back(a.name(), a.value());
        }
        names_.push_back(std::move(d));
    }
}

StyleSheet& WorkbookImpl::styles() {
    if (!stylesLoaded_) {
        if (!stylesPart_.empty())
            styles_.load(pkg_->read(stylesPart_));
        else
            styles_.loadDefault();
        stylesLoaded_ = true;
    }
    return styles_;
}

SharedStrings& WorkbookImpl::sst() {
    if (!sstLoaded_) {
        if (!sstPart_.empty())
            sst_.load(pkg_->read(sstPart_));
        else
            sst_.prefix = wbPrefix_;
        sstLoaded_ = true;
    }
    return sst_;
}

bool WorkbookImpl::hasRels(const std::string& part) const {
    std::string key = Relationships::relsPartFor(part);
    return rels_.count(key) || pkg_->exists(key);
}

Relationships& WorkbookImpl::relsOf(const std::string& part) {
    std::string key = part.empty() ? std::string("_rels/.rels") : Relationships::relsPartFor(part);
    auto it = rels_.find(key);
    if (it != rels_.end()) return it->second;
    // Kept only once read: a damaged part raises at every use, where an empty list left
    // behind by the first failure passed for the part's relationships from then on.
    Relationships r;
    std::string stored = pkg_->find(key);
    if (!stored.empty()) r.load(pkg_->read(stored), stored);
    return rels_.emplace(key, std::move(r)).first->second;
}

void WorkbookImpl::touched(bool formulas) {
    saved = false;
    if (formulas) formulasChanged_ = true;
    if (app) app->notifyChanged();
}

// ---------------------------------------------------------------------------------------
// Sheets

std::vector<SheetImpl*> WorkbookImpl::worksheets() const {
    std::vector<SheetImpl*> out;
    for (const auto& s : sheets)
        if (!s->chart) out.push_back(s.get());
    return out;
}

SheetImpl* WorkbookImpl::worksheetByName(const QString& n) const {
    if (!nameIndexValid_) {
        nameIndex_.clear();
        bool unique = true;
        for (const auto& s : sheets) {
            if (s->chart) continue;
            const QString key = s->name.toCaseFolded();
            if (nameIndex_.contains(key)) unique = false;
            nameIndex_.insert(key, s.get());
        }
        nameIndexValid_ = unique;
    }
    if (nameIndexValid_) return nameIndex_.value(n.toCaseFolded(), nullptr);
    for (const auto& s : sheets)
        if (!s->chart && s->name.compare(n, Qt::CaseInsensitive) == 0) return s.get();
    return nullptr;
}

void WorkbookImpl::indexName(SheetImpl* s) {
    if (!nameIndexValid_ || s->chart) return;
    const QString key = s->name.toCaseFolded();
    if (nameIndex_.contains(key))
        forgetNameIndex();
    else
        nameIndex_.insert(key, s);
}

bool WorkbookImpl::nameTaken(const QString& n, const SheetImpl* except) const {
    const SheetImpl* sheet = worksheetByName(n);
    if (sheet && sheet != except) return true;
    // Chart sheets are few and not in the index; a repeated worksheet name is not either.
    for (const auto& s : sheets)
        if ((s->chart || !nameIndexValid_) && s.get() != except &&
            s->name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int WorkbookImpl::indexOf(const SheetImpl* s) const {
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].get() == s) return static_cast<int>(i);
    return -1;
}

void WorkbookImpl::activate(SheetImpl* s) {
    if (active == s) return;
    active = s;
    wbDirty_ = true;
    if (app) app->notifyChanged();
}

void WorkbookImpl::checkSheetName(const SheetImpl* s, const QString& n) const {
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    bool bad = n.isEmpty() || n.size() > 31 || n.startsWith(u'\'') || n.endsWith(u'\'') ||
               n.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0;
    for (QChar c : n)
        if (forbidden.contains(c) || c.unicode() < 0x20) bad = true;
    // Characters the workbook's XML cannot hold would leave a file no reader opens.
    if (hasXmlIllegalChars(n)) bad = true;
    if (bad)
        raise(
            xl::ErrAppDefined,
            QStringLiteral("You typed an invalid name for a sheet: '%1'. A sheet name has 1 to 31 "
                           "characters, none of them \\ / ? * : [ or ], does not begin or end "
                           "with an apostrophe and is not 'History'.")
                .arg(n));
    if (nameTaken(n, s))
        raise(xl::ErrAppDefined,
              QStringLiteral("That name is already taken: '%1'. Try a different one.").arg(n));
}

std::string WorkbookImpl::newPartName(const std::string& dir, const std::string& base,
                                      const std::string& ext) const {
    int& n = partCounters_[dir + base + ext];
    std::string name;
    do {
        name = dir + base + std::to_string(++n) + ext;
    } while (pkg_->exists(name));
    return name;
}

void WorkbookImpl::registerWorksheetPart(SheetImpl& sheet) {
    uint32_t maxId = 0;
    for (const auto& s : sheets) maxId = std::max(maxId, s->sheetId);
    sheet.sheetId = maxId + 1;
    sheet.part = newPartName("xl/worksheets/", "sheet", ".xml");
    sheet.relId = relsOf(wbPart_).add(std::string(kRelBase) + "worksheet",
                                      relativeTarget(wbPart_, sheet.part));
    types_.setOverride(sheet.part, kCtWorksheet);
}

SheetImpl* WorkbookImpl::addSheet(SheetImpl* before) {
    auto sheet = std::make_shared<SheetImpl>(this);
    int n = static_cast<int>(worksheets().size()) + 1;
    for (const auto& s : sheets) {
        if (s->name.startsWith(QLatin1String("Sheet"), Qt::CaseInsensitive)) {
            bool ok = false;
            int k = s->name.mid(5).toInt(&ok);
            if (ok && k >= n) n = k + 1;
        }
    }
    sheet->name = QStringLiteral("Sheet%1").arg(n);
    while (worksheetByName(sheet->name)) sheet->name = QStringLiteral("Sheet%1").arg(++n);
    registerWorksheetPart(*sheet);
    sheet->loadFrom(kBlankSheet);
    sheet->dirty = true;
    int at = before ? indexOf(before) : static_cast<int>(sheets.size());
    sheets.insert(sheets.begin() + at, sheet);
    indexName(sheet.get());
    wbDirty_ = true;
    activate(sheet.get());
    touched(false);
    return sheet.get();
}

// The name of a copy: "Master (2)", or the next free number; a name already ending in
// " (n)" counts on from its base.
static QString copyName(const WorkbookImpl& wb, const QString& src) {
    static const QRegularExpression suffix(QStringLiteral("^(.*) \\((\\d+)\\)$"));
    QString base = src;
    QRegularExpressionMatch m = suffix.match(src);
    if (m.hasMatch()) base = m.captured(1);
    for (int n = 2;; ++n) {
        QString tail = QStringLiteral(" (%1)").arg(n);
        QString candidate = base.left(31 - tail.size()) + tail;
        if (!wb.nameTaken(candidate, nullptr)) return candidate;
    }
}

namespace {
// Rewrites a formula's references to the sheet oldName: to newName, or to "#REF!" without one
// (references through several sheets as replaceSheetReferences says).
std::function<bool(std::string&)> sheetReferenceRewriter(
    const QString& oldName, const QString* newName, bool keepSpans = false,
    std::optional<SheetNeighbours> neighbours = std::nullopt) {
    return
        [oldName, newName, keepSpans, neighbours, mention = NameMention(oldName)](std::string& f) {
            // A reference to a sheet always has a "!" and the sheet's name; most formulas have
            // neither, and a page copy or a renamed page must not cost a parse of every formula
            // of every page.
            if (f.find('!') == std::string::npos || !mention.in(f)) return false;
            std::string out;
            if (!replaceSheetReferences(f, oldName, newName, out, keepSpans,
                                        neighbours ? &*neighbours : nullptr))
                return false;
            f = std::move(out);
            return true;
        };
}

// Rewrites a formula's references to the table oldName: to newName, or to "#REF!" without one.
std::function<bool(std::string&)> tableReferenceRewriter(const QString& oldName,
                                                         const QString* newName) {
    return [oldName, newName, mention = NameMention(oldName)](std::string& f) {
        if (!mention.in(f)) return false;
        std::string out;
        if (!replaceTableReferences(f, oldName, newName, out)) return false;
        f = std::move(out);
        return true;
    };
}

// The display names of the tables on a sheet.
std::vector<QString> tablesOf(Package& pkg, Relationships& rels, const std::string& sheetPart) {
    std::vector<QString> out;
    for (const Relationship& r : rels.all()) {
        if (r.external || !relTypeIs(r.type, "table")) continue;
        std::string target = resolveTarget(sheetPart, r.target);
        if (!pkg.exists(target)) continue;
        QString name = QString::fromStdString(rootAttribute(pkg.read(target), "displayName"));
        if (!name.isEmpty()) out.push_back(name);
    }
    return out;
}

// Applies fn to the references of a chart (series values, categories and titles, and
// the full ranges of filtered series); true when one changed.
bool rewriteChartReferences(std::string& xml, const std::function<bool(std::string&)>& fn) {
    pugi::xml_document doc;
    // a chart this layer cannot read is passed on as it is, as before it was looked at
    if (!doc.load_buffer(
            xml.data(), xml.size(),
            pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single))
        return false;
    bool changed = false;
    // walked without recursion: a chart nested very deeply must not exhaust the stack
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node n = root.first_child(); n && n != root;) {
        std::string_view ln = n.type() == pugi::node_element ? localName(n) : std::string_view();
        if (ln == "f" || ln == "sqref") {
            std::string text = n.text().get();
            if (!text.empty() && fn(text)) {
                n.text().set(text.c_str());
                changed = true;
            }
        } else if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling()) n = n.parent();
        if (n && n != root) n = n.next_sibling();
    }
    if (changed) xml = toString(doc);
    return changed;
}

// Moves the shapeId attributes of XML text (form controls, embedded objects) into the
// shape-id blocks their drawing moved to, as the drawing's shapes moved.
void renumberShapeIds(std::string& xml, const std::map<int, int>& blocks) {
    static const std::string mark = " shapeId=\"";
    std::string out;
    size_t last = 0;
    for (size_t p = xml.find(mark); p != std::string::npos; p = xml.find(mark, p + 1)) {
        size_t n = p + mark.size(), e = n;
        while (e < xml.size() && std::isdigit(static_cast<unsigned char>(xml[e]))) ++e;
        if (e == n || e - n > 9) continue;
        const int id = std::atoi(xml.substr(n, e - n).c_str());
        auto block = blocks.find(id / 1024);
        if (block == blocks.end()) continue;
        out.append(xml, last, n - last);
        out += std::to_string(block->second * 1024 + id % 1024);
        last = e;
    }
    if (last == 0) return;
    out.append(xml, last, std::string::npos);
    xml = std::move(out);
}

// Where the value of the idmap's "data" begins (in either kind of quotes), npos without one.
size_t idmapData(const std::string& vml) {
    size_t p = vml.find("idmap");
    if (p == std::string::npos) return p;
    const size_t close = vml.find('>', p);
    for (size_t d = vml.find("data=", p); d != std::string::npos && d < close;
         d = vml.find("data=", d + 1))
        if (d + 5 < vml.size() && (vml[d + 5] == '"' || vml[d + 5] == '\'')) return d + 6;
    return std::string::npos;
}

// The numbers of the shape-id blocks a legacy drawing claims ("data" of its idmap).
std::vector<int> idmapBlocks(const std::string& vml) {
    std::vector<int> out;
    size_t d = idmapData(vml);
    if (d == std::string::npos) return out;
    const char quote = vml[d - 1];
    while (d < vml.size() && vml[d] != quote) {
        int n = 0;
        while (d < vml.size() && std::isdigit(static_cast<unsigned char>(vml[d])) && n < 1000000)
            n = n * 10 + (vml[d++] - '0');
        out.push_back(n);
        if (d < vml.size() && vml[d] == ',')
            ++d;
        else if (d < vml.size() && vml[d] != quote)
            break;
    }
    return out;
}
}  // namespace

void WorkbookImpl::renumberVml(std::string& vml) {
    if (vmlBlock_ < 0) {
        // the highest shape-id block any drawing of the workbook uses
        vmlBlock_ = 0;
        for (const std::string& p : pkg_->partNames())
            if (p.ends_with(".vml"))
                for (int b : idmapBlocks(pkg_->read(p))) vmlBlock_ = std::max(vmlBlock_, b);
    }
    // Each block the drawing claims moves to a fresh one of its own: a drawing of more than
    // 1024 shapes claims several, and its shapes must stay apart.
    const int first = ++vmlBlock_;
    std::map<int, int> moved;
    std::string claimed;
    for (int b : idmapBlocks(vml)) {
        auto [it, fresh] = moved.emplace(b, moved.empty() ? first : vmlBlock_ + 1);
        if (!fresh) continue;
        vmlBlock_ = it->second;
        vmlBlocks_[b] = it->second;
        claimed += (claimed.empty() ? "" : ",") + std::to_string(it->second);
    }
    if (claimed.empty()) claimed = std::to_string(first);
    std::string out;
    out.reserve(vml.size() + 16);
    const size_t d = idmapData(vml);
    const size_t end = d == std::string::npos ? d : vml.find(vml[d - 1], d);
    size_t last = 0;
    if (end != std::string::npos) {
        out.append(vml, 0, d);
        out += claimed;
        last = end;
    }
    // shape ids "_x0000_s1025" move into the new blocks
    static const std::string mark = "_x0000_s";
    for (size_t s = vml.find(mark, last); s != std::string::npos; s = vml.find(mark, last)) {
        size_t n = s + mark.size(), e = n;
        while (e < vml.size() && std::isdigit(static_cast<unsigned char>(vml[e]))) ++e;
        if (e == n || e - n > 9) {
            out.append(vml, last, e - last);
            last = e;
            continue;
        }
        int id = std::atoi(vml.substr(n, e - n).c_str());
        auto block = moved.find(id / 1024);
        out.append(vml, last, n - last);
        out += std::to_string((block == moved.end() ? first : block->second) * 1024 + id % 1024);
        last = e;
    }
    out.append(vml, last, std::string::npos);
    vml = std::move(out);
}

namespace {

// Applies fn to the formulas of a table part; true when one changed.
bool rewriteTableFormulasIn(pugi::xml_node table, const std::function<bool(std::string&)>& fn) {
    bool changed = false;
    for (pugi::xml_node col = firstChild(firstChild(table, "tableColumns"), "tableColumn"); col;
         col = col.next_sibling()) {
        if (localName(col) != "tableColumn") continue;
        for (pugi::xml_node f = col.first_child(); f; f = f.next_sibling()) {
            std::string_view ln = localName(f);
            if (ln != "calculatedColumnFormula" && ln != "totalsRowFormula") continue;
            std::string text = f.text().get();
            if (!text.empty() && fn(text)) {
                f.text().set(text.c_str());
                changed = true;
            }
        }
    }
    return changed;
}

// Reads a table part; false (and the part left as it is) when it is not well-formed.
bool loadTablePart(pugi::xml_document& doc, const std::string& xml, const std::string& part) {
    try {
        parseXml(doc, xml, part);
    } catch (const platform::ComError&) {
        return false;
    }
    return localName(doc.document_element()) == "table";
}

std::function<bool(std::string&)> tableColumnRewriter(
    const QString& table, std::vector<std::pair<QString, QString>> renames) {
    return [table, renames = std::move(renames), mention = NameMention(table)](std::string& f) {
        if (f.find('[') == std::string::npos || !mention.in(f)) return false;
        std::string out;
        if (!replaceTableColumnReferences(f, table, renames, out)) return false;
        f = std::move(out);
        return true;
    };
}

}  // namespace

void WorkbookImpl::retitleTable(std::string& xml, const std::string& part) {
    if (!tablesScanned_) {
        // table names are unique in the whole workbook, ids too
        for (const std::string& p : pkg_->partNames()) {
            if (types_.typeOf(p) != kCtTable) continue;
            pugi::xml_document d;
            std::string t = pkg_->read(p);
            if (!d.load_buffer(t.data(), t.size())) continue;
            pugi::xml_node r = d.document_element();
            maxTableId_ = std::max(maxTableId_, r.attribute("id").as_uint());
            tableNames_.insert(QString::fromUtf8(r.attribute("name").value()).toLower());
            tableNames_.insert(QString::fromUtf8(r.attribute("displayName").value()).toLower());
        }
        tablesScanned_ = true;
    }
    auto used = [&](const QString& lower) {
        if (tableNames_.count(lower)) return true;
        for (const DefinedName& n : names_)
            if (n.name.compare(lower, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    static const QRegularExpression suffix(QStringLiteral("^(.*)_(\\d+)$"));
    QString base = QString::fromStdString(rootAttribute(xml, "displayName"));
    if (auto m = suffix.match(base); m.hasMatch()) base = m.captured(1);
    QString candidate;
    for (int n = 2;; ++n) {
        candidate = QStringLiteral("%1_%2").arg(base).arg(n);
        if (!used(candidate.toLower())) break;
    }
    tableNames_.insert(candidate.toLower());
    tableRenames_.emplace_back(QString::fromStdString(rootAttribute(xml, "displayName")),
                               candidate);
    setRootAttribute(xml, "id", std::to_string(++maxTableId_));
    setRootAttribute(xml, "name", candidate.toStdString());
    setRootAttribute(xml, "displayName", candidate.toStdString());
    renewUidText(xml);
    // the copy's calculated columns and totals use the copy
    const QString& from = tableRenames_.back().first;
    pugi::xml_document doc;
    if (!from.isEmpty() && mayMention(xml, from) && loadTablePart(doc, xml, part) &&
        rewriteTableFormulasIn(doc.document_element(), tableReferenceRewriter(from, &candidate)))
        xml = toString(doc);
}

void WorkbookImpl::rewriteCharts(const std::function<bool(std::string&)>& fn, const QString& hint) {
    if (!chartParts_) {
        chartParts_.emplace();
        for (const std::string& p : pkg_->partNames())
            if (isChart(types_.typeOf(p))) chartParts_->push_back(p);
    }
    for (const std::string& p : *chartParts_) {
        if (!pkg_->exists(p)) continue;
        std::string xml = pkg_->read(p);
        if (!mayMention(xml, hint)) continue;
        if (rewriteChartReferences(xml, fn)) pkg_->write(p, std::move(xml));
    }
}

std::string WorkbookImpl::copyPart(const std::string& src, int depth, const QString& fromSheet,
                                   const QString& toSheet) {
    std::string dir = directoryOf(src);
    std::string file = src.substr(dir.size());
    size_t dot = file.rfind('.');
    std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) stem.pop_back();
    std::string dst = newPartName(dir, stem, ext);
    std::string type = types_.typeOf(src);
    if (ext == ".vml" || type == kCtTable || isChart(type)) {
        std::string data;
        if (isChart(type)) {
            // read afresh: a rename since the last copy may have rewritten it
            data = pkg_->read(src);
        } else {
            auto cached = copySources_.find(src);
            if (cached == copySources_.end())
                cached = copySources_.emplace(src, pkg_->read(src)).first;
            data = cached->second;
        }
        if (ext == ".vml")
            renumberVml(data);
        else if (type == kCtTable)
            retitleTable(data, src);
        else if (mayMention(data, fromSheet))
            // the copy's chart shows the copy's cells, as its formulas do
            rewriteChartReferences(data, sheetReferenceRewriter(fromSheet, &toSheet));
        pkg_->write(dst, std::move(data));
        if (isChart(type) && chartParts_) chartParts_->push_back(dst);
    } else {
        pkg_->copy(src, dst);
    }
    if (types_.typeOf(dst) != type) types_.setOverride(dst, type);
    if (depth < 4 && hasRels(src)) {
        Relationships& srcRels = relsOf(src);
        std::vector<Relationship> copy = srcRels.all();
        Relationships& dstRels = relsOf(dst);
        for (Relationship r : copy) {
            if (!r.external) {
                std::string target = resolveTarget(src, r.target);
                if (copiedWithSheet(r.type) && pkg_->exists(target))
                    target = copyPart(target, depth + 1, fromSheet, toSheet);
                r.target = relativeTarget(dst, target);
            }
            dstRels.all().push_back(r);
        }
        dstRels.dirty = true;
    }
    return dst;
}

SheetImpl* WorkbookImpl::copySheet(SheetImpl* src, SheetImpl* after) {
    if (src->wb != this || after->wb != this)
        raise(xl::ErrAppDefined,
              QStringLiteral("A sheet can only be copied within its own workbook"));
    src->ensureLoaded();
    Relationships& srcRels = relsOf(src->part);
    for (const Relationship& r : srcRels.all())
        if (relTypeIs(r.type, "pivotTable") || r.type.find("slicer") != std::string::npos ||
            r.type.find("timeline") != std::string::npos)
            raise(xl::ErrAppDefined, QStringLiteral("The sheet '%1' holds pivot tables or slicers, "
                                                    "which cannot be copied")
                                         .arg(src->name));

    auto sheet = std::make_shared<SheetImpl>(this);
    sheet->name = copyName(*this, src->name);
    sheet->copyContentFrom(*src);
    // The copy's formulas are computed afresh by every reader (full calculation on load).
    if (sheet->hasFormulas()) sheet->forgetFormulaResults();
    // A reference that names the sheet itself is a reference into the copy, as it is for the
    // copy's own names below: a page copied from the master keeps working once the master
    // is deleted.
    // A span of sheets through the copied one stays as it is: the copy lies inside it.
    const auto toCopy = sheetReferenceRewriter(src->name, &sheet->name, true);
    sheet->rewriteFormulas(toCopy, src->name);
    // the copy gets no code name of its own (the application assigns one), fresh revision
    // ids, and no selection mark (the active sheet is marked when saving)
    sheet->adjustCopiedText([](std::string& xml) {
        removeAttribute(xml, "codeName");
        removeAttribute(xml, "tabSelected");
        renewUidText(xml);
    });
    registerWorksheetPart(*sheet);

    tableRenames_.clear();
    vmlBlocks_.clear();
    std::vector<Relationship> rels = srcRels.all();
    if (!rels.empty()) {
        Relationships& dst = relsOf(sheet->part);
        for (Relationship r : rels) {
            if (!r.external) {
                std::string target = resolveTarget(src->part, r.target);
                if (copiedWithSheet(r.type) && pkg_->exists(target))
                    target = copyPart(target, 1, src->name, sheet->name);
                r.target = relativeTarget(sheet->part, target);
            }
            dst.all().push_back(r);
        }
        dst.dirty = true;
    }
    // the copy's form controls and embedded objects name their shapes in its new blocks
    if (!vmlBlocks_.empty())
        sheet->adjustCopiedText([&](std::string& xml) { renumberShapeIds(xml, vmlBlocks_); });
    vmlBlocks_.clear();
    // the copy's formulas that use the tables on the sheet use the copy's tables
    for (const auto& [from, to] : tableRenames_)
        sheet->rewriteFormulas(tableReferenceRewriter(from, &to), from);
    tableRenames_.clear();

    std::vector<DefinedName> added;
    auto hasLocal = [&](const QString& name) {
        for (const DefinedName& n : names_)
            if (n.scope == src && n.name.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (const DefinedName& n : names_) {
        // The copy's own names go with it; a workbook name for cells of the copied sheet
        // gets a twin on the copy, so that the copy's formulas using it read the copy's
        // cells (and still do once the source sheet is deleted). The names of other sheets
        // (every page copied before has its own) are passed over unread.
        const bool workbookName = !n.scope && n.rawScope < 0;
        if (n.scope != src && !workbookName) continue;
        std::string formula = n.formula.toStdString();
        const bool refersToSource = toCopy(formula);
        const bool twin = workbookName && refersToSource && !hasLocal(n.name);
        if (n.scope != src && !twin) continue;
        DefinedName c = n;
        c.scope = sheet.get();
        c.rawScope = -1;
        if (refersToSource) c.formula = QString::fromStdString(formula);
        added.push_back(std::move(c));
    }
    names_.insert(names_.end(), added.begin(), added.end());

    sheets.insert(sheets.begin() + indexOf(after) + 1, sheet);
    indexName(sheet.get());
    wbDirty_ = true;
    activate(sheet.get());
    touched(src->hasFormulas());
    if (src->hasFormulas()) formulasChanged_ = true;
    return sheet.get();
}

void WorkbookImpl::rewriteTableFormulas(const std::function<bool(std::string&)>& fn,
                                        const QString& hint, const std::string& except) {
    for (const std::string& p : pkg_->partNames()) {
        if (p == except || types_.typeOf(p) != kCtTable) continue;
        std::string xml = pkg_->read(p);
        if (!mayMention(xml, hint)) continue;
        pugi::xml_document doc;
        if (!loadTablePart(doc, xml, p)) continue;
        if (rewriteTableFormulasIn(doc.document_element(), fn)) pkg_->write(p, toString(doc));
    }
}

void WorkbookImpl::syncTableHeaders(SheetImpl* s) {
    if (s->chart || !s->loaded || !s->dirty || !hasRels(s->part)) return;
    const std::vector<Relationship> rels = relsOf(s->part).all();
    for (const Relationship& rel : rels) {
        if (rel.external || !relTypeIs(rel.type, "table")) continue;
        const std::string part = pkg_->find(resolveTarget(s->part, rel.target));
        if (part.empty()) continue;
        pugi::xml_document doc;
        if (!loadTablePart(doc, pkg_->read(part), part)) continue;
        pugi::xml_node table = doc.document_element();
        if (pugi::xml_attribute h = table.attribute("headerRowCount"); h && h.as_int(1) == 0)
            continue;
        const std::optional<CellRect> ref = parseA1Range(table.attribute("ref").value());
        if (!ref) continue;
        std::vector<pugi::xml_node> columns;
        for (pugi::xml_node c = firstChild(firstChild(table, "tableColumns"), "tableColumn"); c;
             c = c.next_sibling())
            if (c.type() == pugi::node_element && localName(c) == "tableColumn")
                columns.push_back(c);
        if (static_cast<int>(columns.size()) != ref->c2 - ref->c1 + 1) continue;

        // Header cells that already show their column's name keep it; the others are named
        // from left to right, so a new header that repeats an old one is the one numbered.
        const int row = ref->r1;
        const size_t n = columns.size();
        std::vector<QString> current(n), wanted(n);
        std::vector<bool> settled(n, false);
        std::set<QString> taken;  // case-folded
        for (size_t i = 0; i < n; ++i) {
            const int col = ref->c1 + static_cast<int>(i);
            current[i] = decodeXstring(columns[i].attribute("name").value());
            const Cell* cell = s->find(row, col);
            // a formula in a header row is not the writer's to judge: the name stays
            if (s->hasFormula(row, col) ||
                (cell && cell->type == String && s->displayText(row, col) == current[i])) {
                wanted[i] = current[i];
                settled[i] = taken.insert(current[i].toCaseFolded()).second;
            }
        }
        auto freeName = [&](const QString& base, int first) {
            for (int k = first;; ++k) {
                QString candidate = base + QString::number(k);
                if (!taken.count(candidate.toCaseFolded())) return candidate;
            }
        };
        for (size_t i = 0; i < n; ++i) {
            if (settled[i]) continue;
            const QString text = s->hasFormula(row, ref->c1 + static_cast<int>(i))
                                     ? current[i]
                                     : s->displayText(row, ref->c1 + static_cast<int>(i));
            if (text.isEmpty())
                wanted[i] = freeName(QStringLiteral("Column"), 1);
            else if (taken.count(text.toCaseFolded()))
                wanted[i] = freeName(text, 2);
            else
                wanted[i] = text;
            taken.insert(wanted[i].toCaseFolded());
        }

        std::vector<std::pair<QString, QString>> renames;
        for (size_t i = 0; i < n; ++i) {
            const int col = ref->c1 + static_cast<int>(i);
            if (!s->hasFormula(row, col)) {
                const Cell* cell = s->find(row, col);
                if (!cell || cell->type != String || s->displayText(row, col) != wanted[i]) {
                    CellInput text;
                    text.kind = CellInput::Kind::Text;
                    text.text = wanted[i];
                    s->write(row, col, text);
                }
            }
            if (wanted[i] == current[i]) continue;
            pugi::xml_attribute name = columns[i].attribute("name");
            if (!name) name = columns[i].append_attribute("name");
            name.set_value(encodeXstring(wanted[i]).c_str());
            renames.emplace_back(current[i], wanted[i]);
        }
        if (renames.empty()) continue;
        const QString tableName = QString::fromUtf8(table.attribute("displayName").value());
        if (!tableName.isEmpty()) {
            // the part's own formulas first, then every other formula that names the table
            const auto fn = tableColumnRewriter(tableName, renames);
            rewriteTableFormulasIn(table, fn);
            pkg_->write(part, toString(doc));
            rewriteEverywhere(fn, tableName);
            rewriteTableFormulas(fn, tableName, part);
        } else {
            pkg_->write(part, toString(doc));
        }
        formulasChanged_ = true;
    }
}

void WorkbookImpl::rewriteEverywhere(const std::function<bool(std::string&)>& fn,
                                     const QString& oldName) {
    for (DefinedName& n : names_) {
        std::string f = n.formula.toStdString();
        if (fn(f)) {
            n.formula = QString::fromStdString(f);
            wbDirty_ = true;
        }
    }
    for (const auto& s : sheets) {
        if (s->chart) continue;
        if (!s->loaded) {
            std::string raw = pkg_->read(s->part);
            if (!mayMention(raw, oldName)) continue;
            s->loadFrom(raw);
        }
        if (s->rewriteFormulas(fn, oldName)) formulasChanged_ = true;
    }
    rewriteCharts(fn, oldName);
}

void WorkbookImpl::renameSheet(SheetImpl* s, const QString& newName) {
    if (s->name == newName) return;
    checkSheetName(s, newName);
    QString old = s->name;
    if (nameIndexValid_ && !s->chart) nameIndex_.remove(old.toCaseFolded());
    s->name = newName;
    indexName(s);
    rewriteEverywhere(sheetReferenceRewriter(old, &newName), old);
    wbDirty_ = true;
    touched(false);
}

void WorkbookImpl::setSheetState(SheetImpl* s, const std::string& state) {
    if (s->state == state) return;
    if (!state.empty()) checkAnotherStaysVisible(s);
    s->state = state;
    if (active == s && !state.empty()) {
        for (const auto& o : sheets) {
            if (!o->chart && o->state.empty()) {
                active = o.get();
                break;
            }
        }
    }
    wbDirty_ = true;
    touched(false);
}

void WorkbookImpl::checkAnotherStaysVisible(const SheetImpl* s) const {
    for (const auto& o : sheets)
        if (o->state.empty() && o.get() != s) return;
    raise(xl::ErrAppDefined, QStringLiteral("A workbook must contain at least one visible sheet."));
}

void WorkbookImpl::deleteSheet(SheetImpl* s) {
    checkAnotherStaysVisible(s);
    int idx = indexOf(s);
    names_.erase(std::remove_if(names_.begin(), names_.end(),
                                [&](const DefinedName& n) { return n.scope == s; }),
                 names_.end());
    QString gone = s->name;
    // the ends of a span of sheets through the deleted one move to its neighbours
    SheetNeighbours neighbours;
    for (int i = idx - 1; i >= 0 && neighbours.before.isEmpty(); --i)
        if (!sheets[static_cast<size_t>(i)]->chart)
            neighbours.before = sheets[static_cast<size_t>(i)]->name;
    for (size_t i = static_cast<size_t>(idx) + 1; i < sheets.size() && neighbours.after.isEmpty();
         ++i)
        if (!sheets[i]->chart) neighbours.after = sheets[i]->name;
    const std::vector<QString> goneTables = tablesOf(*pkg_, relsOf(s->part), s->part);
    relsOf(wbPart_).removeId(s->relId);
    pkg_->remove(s->part);
    std::string relsPart = Relationships::relsPartFor(s->part);
    pkg_->remove(relsPart);
    rels_.erase(relsPart);
    types_.removeOverride(s->part);
    std::shared_ptr<SheetImpl> keep = sheets[static_cast<size_t>(idx)];
    sheets.erase(sheets.begin() + idx);
    forgetNameIndex();
    // formulas that pointed at it now point nowhere
    rewriteEverywhere(sheetReferenceRewriter(gone, nullptr, false, neighbours), gone);
    for (const QString& table : goneTables) {
        rewriteEverywhere(tableReferenceRewriter(table, nullptr), table);
        rewriteTableFormulas(tableReferenceRewriter(table, nullptr), table, {});
    }
    if (active == s) {
        SheetImpl* next = nullptr;
        for (size_t i = static_cast<size_t>(idx); i < sheets.size() && !next; ++i)
            if (!sheets[i]->chart && sheets[i]->state.empty()) next = sheets[i].get();
        for (int i = idx - 1; i >= 0 && !next; --i)
            if (!sheets[static_cast<size_t>(i)]->chart &&
                sheets[static_cast<size_t>(i)]->state.empty())
                next = sheets[static_cast<size_t>(i)].get();
        active = next ? next : worksheets().front();
    }
    sheetsRemoved_ = true;
    formulasChanged_ = true;
    wbDirty_ = true;
    touched(true);
}

// ---------------------------------------------------------------------------------------
// Saving

pugi::xml_node WorkbookImpl::workbookChild(std::string_view local, bool create) {
    pugi::xml_node root = wbDoc_.document_element();
    pugi::xml_node n = firstChild(root, local);
    if (!n && create) n = insertOrdered(root, wbPrefix_ + std::string(local), kWorkbookOrder);
    return n;
}

void WorkbookImpl::writeWorkbookPart() {
    pugi::xml_node sheetsNode = workbookChild("sheets", true);
    while (sheetsNode.first_child()) sheetsNode.remove_child(sheetsNode.first_child());
    for (const auto& s : sheets) {
        pugi::xml_node n = sheetsNode.append_child((wbPrefix_ + "sheet").c_str());
        n.append_attribute("name") = s->name.toStdString().c_str();
        n.append_attribute("sheetId") = s->sheetId;
        if (!s->state.empty()) n.append_attribute("state") = s->state.c_str();
        n.append_attribute((relPrefix_ + "id").c_str()) = s->relId.c_str();
    }
    if (pugi::xml_node dn = workbookChild("definedNames", false))
        wbDoc_.document_element().remove_child(dn);
    if (!names_.empty()) {
        pugi::xml_node dn = workbookChild("definedNames", true);
        for (const DefinedName& d : names_) {
            pugi::xml_node n = dn.append_child((wbPrefix_ + "definedName").c_str());
            n.append_attribute("name") = d.name.toStdString().c_str();
            int scope = d.scope ? indexOf(d.scope) : d.rawScope;
            if (scope >= 0) n.append_attribute("localSheetId") = scope;
            for (const auto& [k, v] : d.attrs) n.append_attribute(k.c_str()) = v.c_str();
            n.text().set(d.formula.toStdString().c_str());
        }
    }
    pugi::xml_node view = firstChild(workbookChild("bookViews", true), "workbookView");
    if (!view)
        view = workbookChild("bookViews", true).append_child((wbPrefix_ + "workbookView").c_str());
    int activeTab = std::max(0, indexOf(active));
    if (!view.attribute("activeTab")) view.append_attribute("activeTab");
    view.attribute("activeTab").set_value(activeTab);
    if (view.attribute("firstSheet").as_int(0) > activeTab)
        view.attribute("firstSheet").set_value(activeTab);
    if (formulasChanged_) {
        pugi::xml_node calc = workbookChild("calcPr", true);
        if (!calc.attribute("fullCalcOnLoad")) calc.append_attribute("fullCalcOnLoad");
        calc.attribute("fullCalcOnLoad").set_value("1");
    }
    pkg_->write(wbPart_, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" +
                             toString(wbDoc_.document_element()));
}

void WorkbookImpl::collectGarbage() {
    std::set<std::string> reachable;
    std::deque<std::string> queue;
    auto visit = [&](const std::string& source) {
        for (const Relationship& r : relsOf(source).all()) {
            if (r.external) continue;
            std::string t = pkg_->find(resolveTarget(source, r.target));
            if (!t.empty() && reachable.insert(t).second) queue.push_back(t);
        }
    };
    visit("");
    while (!queue.empty()) {
        std::string p = queue.front();
        queue.pop_front();
        if (hasRels(p)) visit(p);
    }
    for (const std::string& p : pkg_->partNames()) {
        if (p == "[Content_Types].xml" || p.ends_with("/")) continue;
        if (p.ends_with(".rels")) continue;
        if (reachable.count(p)) continue;
        pkg_->remove(p);
        std::string rp = Relationships::relsPartFor(p);
        pkg_->remove(rp);
        rels_.erase(rp);
        types_.removeOverride(p);
    }
    // relationship parts whose source is gone
    for (const std::string& p : pkg_->partNames()) {
        if (!p.ends_with(".rels") || p == "_rels/.rels") continue;
        if (!pkg_->exists(sourceOfRels(p))) {
            pkg_->remove(p);
            rels_.erase(p);
        }
    }
}

void WorkbookImpl::save(const QString& path, FileFormat target, bool newFileOnly) {
    // Excel repairs a table whose column names differ from its header cells
    for (size_t i = 0; i < sheets.size(); ++i) syncTableHeaders(sheets[i].get());
    // exactly the active sheet is selected, or the sheets open grouped
    for (const auto& s : sheets) {
        if (s->chart) continue;
        bool want = s.get() == active;
        if (!s->loaded) {
            if (s->rawTabSelected < 0) {
                std::string raw = pkg_->read(s->part);
                s->rawTabSelected = raw.find("tabSelected=\"1\"") != std::string::npos ||
                                    raw.find("tabSelected=\"true\"") != std::string::npos;
            }
            if ((s->rawTabSelected == 1) == want) continue;
            s->ensureLoaded();
        }
        s->setTabSelected(want);
    }
    std::vector<SheetImpl*> changed;
    for (const auto& s : sheets)
        if (s->loaded && s->dirty) changed.push_back(s.get());
    std::vector<std::string> xml(changed.size());
    parallelFor(changed.size(), [&](size_t i) { xml[i] = changed[i]->serialize(); });
    for (size_t i = 0; i < changed.size(); ++i) pkg_->write(changed[i]->part, std::move(xml[i]));

    Relationships& wbRels = relsOf(wbPart_);
    if (stylesLoaded_ && styles_.dirty) {
        if (stylesPart_.empty()) {
            stylesPart_ = directoryOf(wbPart_) + "styles.xml";
            wbRels.add(std::string(kRelBase) + "styles", relativeTarget(wbPart_, stylesPart_));
            types_.setOverride(stylesPart_, kCtStyles);
        }
        pkg_->write(stylesPart_, styles_.serialize());
    }
    if (sstLoaded_ && sst_.dirty) {
        if (sstPart_.empty()) {
            sstPart_ = directoryOf(wbPart_) + "sharedStrings.xml";
            wbRels.add(std::string(kRelBase) + "sharedStrings", relativeTarget(wbPart_, sstPart_));
            types_.setOverride(sstPart_, kCtSst);
        }
        pkg_->write(sstPart_, sst_.serialize());
    }
    bool collect = sheetsRemoved_;
    if (formulasChanged_ || sheetsRemoved_) {
        // the calculation chain lists formula cells that may be gone; it is rebuilt on load
        std::vector<std::string> ids;
        for (const Relationship& r : wbRels.all())
            if (relTypeIs(r.type, "calcChain")) ids.push_back(r.id);
        for (const std::string& id : ids) wbRels.removeId(id);
        if (!ids.empty()) collect = true;
    }
    if (keepsMacros(format) && !keepsMacros(target)) {
        std::vector<std::string> ids;
        for (const Relationship& r : wbRels.all())
            if (relTypeIs(r.type, "vbaProject")) ids.push_back(r.id);
        for (const std::string& id : ids) wbRels.removeId(id);
        collect = true;
    }
    if (format != target) types_.setOverride(wbPart_, mainContentType(target));
    if (wbDirty_ || formulasChanged_) writeWorkbookPart();
    if (collect) collectGarbage();
    for (auto& [part, rels] : rels_) {
        if (!rels.dirty) continue;
        if (part == "_rels/.rels" || pkg_->exists(sourceOfRels(part)))
            pkg_->write(part, rels.serialize());
    }
    if (types_.dirty) pkg_->write("[Content_Types].xml", types_.serialize());

    pkg_->rebase(pkg_->save(path, newFileOnly));
    for (const auto& s : sheets)
        if (s->loaded) s->compactDom();
    copySources_.clear();
    for (const auto& s : sheets) {
        s->dirty = false;
        s->rawTabSelected = s.get() == active ? 1 : 0;
    }
    styles_.dirty = false;
    sst_.dirty = false;
    for (auto& [part, rels] : rels_) rels.dirty = false;
    types_.dirty = false;
    wbDirty_ = false;
    formulasChanged_ = false;
    sheetsRemoved_ = false;
    format = target;
    QFileInfo fi(path);
    fullName = fi.absoluteFilePath();
    name = fi.fileName();
    hasPath = true;
    saved = true;
    if (app) app->notifyChanged();
}

}  // namespace spreadsheet::detail
