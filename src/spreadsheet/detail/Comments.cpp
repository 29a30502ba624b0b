#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "spreadsheet/detail/Workbook.h"
#include "spreadsheet/detail/Xml.h"

namespace spreadsheet::detail {

namespace {

constexpr std::string_view kVmlNs = "urn:schemas-microsoft-com:vml";
constexpr std::string_view kExcelVmlNs = "urn:schemas-microsoft-com:office:excel";

// The prefixes ("v:", or "" for the default namespace) that a legacy drawing binds to a
// namespace. Forms come from many programs: not all of them use Excel's "v:" and "x:".
std::vector<std::string> prefixesFor(const std::string& vml, std::string_view ns,
                                     const char* fallback) {
    std::vector<std::string> out;
    for (size_t p = vml.find("xmlns"); p != std::string::npos; p = vml.find("xmlns", p + 5)) {
        size_t q = p + 5;
        std::string prefix;
        if (q < vml.size() && vml[q] == ':') {
            size_t e = q + 1;
            while (e < vml.size() && vml[e] != '=' && vml[e] != ' ' && vml[e] != '\t' &&
                   vml[e] != '\r' && vml[e] != '\n')
                ++e;
            prefix = vml.substr(q + 1, e - q - 1) + ":";
            q = e;
        }
        while (q < vml.size() && std::isspace(static_cast<unsigned char>(vml[q]))) ++q;
        if (q >= vml.size() || vml[q] != '=') continue;
        ++q;
        while (q < vml.size() && std::isspace(static_cast<unsigned char>(vml[q]))) ++q;
        if (q >= vml.size() || (vml[q] != '"' && vml[q] != '\'')) continue;
        const char quote = vml[q];
        size_t end = vml.find(quote, q + 1);
        if (end == std::string::npos) break;
        if (std::string_view(vml).substr(q + 1, end - q - 1) == ns &&
            std::find(out.begin(), out.end(), prefix) == out.end())
            out.push_back(prefix);
    }
    if (out.empty()) out.push_back(fallback);
    return out;
}

// Where an element's start tag "<name" begins at or after `from` (followed by a blank, "/"
// or ">", so "shape" does not find "shapetype"); npos when there is none.
size_t findStartTag(const std::string& xml, const std::string& name, size_t from) {
    const std::string open = "<" + name;
    for (size_t p = xml.find(open, from); p != std::string::npos; p = xml.find(open, p + 1)) {
        size_t after = p + open.size();
        if (after >= xml.size()) return std::string::npos;
        char c = xml[after];
        if (c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c))) return p;
    }
    return std::string::npos;
}

// The end of the start tag that begins at p (just after its ">"), quoted values passed over;
// sets selfClosing for "<name .../>".
size_t endOfStartTag(const std::string& xml, size_t p, bool& selfClosing) {
    char quote = 0;
    for (size_t i = p + 1; i < xml.size(); ++i) {
        char c = xml[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            selfClosing = xml[i - 1] == '/';
            return i + 1;
        }
    }
    return std::string::npos;
}

// The number in <x:Row>…</x:Row> (any of the prefixes); -1 without one.
int clientDataNumber(std::string_view block, const std::vector<std::string>& prefixes,
                     const char* local) {
    for (const std::string& p : prefixes) {
        const std::string open = "<" + p + local + ">";
        size_t s = block.find(open);
        if (s == std::string_view::npos) continue;
        s += open.size();
        while (s < block.size() && std::isspace(static_cast<unsigned char>(block[s]))) ++s;
        int n = 0;
        size_t e = s;
        while (e < block.size() && std::isdigit(static_cast<unsigned char>(block[e])) && e - s < 8)
            n = n * 10 + (block[e++] - '0');
        if (e > s) return n;
    }
    return -1;
}

bool isNoteShape(std::string_view block) {
    for (size_t p = block.find("ObjectType"); p != std::string_view::npos;
         p = block.find("ObjectType", p + 1)) {
        size_t q = p + 10;
        while (q < block.size() && std::isspace(static_cast<unsigned char>(block[q]))) ++q;
        if (q >= block.size() || block[q] != '=') continue;
        ++q;
        while (q < block.size() && std::isspace(static_cast<unsigned char>(block[q]))) ++q;
        if (q < block.size() && (block[q] == '"' || block[q] == '\'') &&
            block.substr(q + 1, 5) == "Note" + std::string(1, block[q]))
            return true;
    }
    return false;
}

// Removes the note shapes of the given cells from a legacy drawing; returns how many drawing
// elements of any kind are left. The drawing is edited as text: legacy drawings are often
// not well-formed XML.
int removeNoteShapes(std::string& vml, const std::set<std::pair<int, int>>& cells) {
    const std::vector<std::string> vmlPrefixes = prefixesFor(vml, kVmlNs, "v:");
    const std::vector<std::string> excelPrefixes = prefixesFor(vml, kExcelVmlNs, "x:");
    for (const std::string& prefix : vmlPrefixes) {
        const std::string name = prefix + "shape";
        const std::string close = "</" + name;
        std::string out;
        size_t last = 0;
        for (size_t p = findStartTag(vml, name, 0); p != std::string::npos;) {
            bool selfClosing = false;
            size_t bodyStart = endOfStartTag(vml, p, selfClosing);
            if (bodyStart == std::string::npos) break;
            size_t end = bodyStart;
            if (!selfClosing) {
                size_t c = vml.find(close, bodyStart);
                size_t gt = c == std::string::npos ? c : vml.find('>', c);
                if (gt == std::string::npos) break;
                end = gt + 1;
            }
            std::string_view block = std::string_view(vml).substr(p, end - p);
            const int row = clientDataNumber(block, excelPrefixes, "Row");
            const int col = clientDataNumber(block, excelPrefixes, "Column");
            if (!selfClosing && isNoteShape(block) && row >= 0 && col >= 0 &&
                cells.count({row + 1, col + 1})) {
                out.append(vml, last, p - last);
                last = end;
            }
            p = findStartTag(vml, name, end);
        }
        if (last > 0) {
            out.append(vml, last, std::string::npos);
            vml = std::move(out);
        }
    }
    // what is left to draw: shapes, and the other drawing elements (form controls may be
    // drawn as rectangles, images, groups ...)
    static const char* const kDrawn[] = {"shape", "rect", "roundrect", "line",  "polyline",
                                         "oval",  "arc",  "curve",     "image", "group"};
    int left = 0;
    for (const std::string& prefix : vmlPrefixes)
        for (const char* local : kDrawn)
            for (size_t p = findStartTag(vml, prefix + local, 0); p != std::string::npos;
                 p = findStartTag(vml, prefix + local, p + 1))
                ++left;
    return left;
}

}  // namespace

void WorkbookImpl::clearComments(SheetImpl* s, const CellRect& rect) {
    if (!hasRels(s->part)) return;
    Relationships& rels = relsOf(s->part);
    const Relationship* commentsRel = rels.firstOfType("comments");
    if (!commentsRel) return;
    const std::string commentsId = commentsRel->id;
    const std::string commentsPart = pkg_->find(resolveTarget(s->part, commentsRel->target));
    if (commentsPart.empty()) return;

    pugi::xml_document doc;
    parseXml(doc, pkg_->read(commentsPart), commentsPart);
    pugi::xml_node list = firstChild(doc.document_element(), "commentList");
    std::set<std::pair<int, int>> removed;
    for (pugi::xml_node c = list.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        int r = 0, col = 0;
        if (localName(c) == "comment" && parseA1Cell(c.attribute("ref").value(), r, col) &&
            rect.contains(r, col)) {
            removed.insert({r, col});
            list.remove_child(c);
        }
        c = next;
    }
    if (removed.empty()) return;
    const bool noneLeft = !firstChild(list, "comment");

    // threaded comments of the same cells
    std::vector<std::string> relIdsToDrop;
    for (const Relationship& r : rels.all()) {
        if (!relTypeIs(r.type, "threadedComment")) continue;
        std::string part = pkg_->find(resolveTarget(s->part, r.target));
        if (part.empty()) continue;
        pugi::xml_document td;
        parseXml(td, pkg_->read(part), part);
        pugi::xml_node root = td.document_element();
        for (pugi::xml_node c = root.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            int rr = 0, cc = 0;
            if (parseA1Cell(c.attribute("ref").value(), rr, cc) && removed.count({rr, cc}))
                root.remove_child(c);
            c = next;
        }
        if (!firstChild(root, "threadedComment")) {
            pkg_->remove(part);
            types_.removeOverride(part);
            relIdsToDrop.push_back(r.id);
        } else {
            pkg_->write(part, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" +
                                  toString(root));
        }
    }

    // the note shapes in the legacy drawing
    pugi::xml_node root = s->dom().document_element();
    pugi::xml_node legacy = firstChild(root, "legacyDrawing");
    pugi::xml_attribute lid = legacy ? attribute(legacy, "id") : pugi::xml_attribute();
    const Relationship* vmlRel = lid ? rels.byId(lid.value()) : nullptr;
    if (vmlRel) {
        std::string vmlPart = pkg_->find(resolveTarget(s->part, vmlRel->target));
        if (!vmlPart.empty()) {
            std::string vml = pkg_->read(vmlPart);
            int left = removeNoteShapes(vml, removed);
            if (left == 0) {
                pkg_->remove(vmlPart);
                types_.removeOverride(vmlPart);
                relIdsToDrop.push_back(vmlRel->id);
                root.remove_child(legacy);
            } else {
                pkg_->write(vmlPart, std::move(vml));
            }
        }
    }

    if (noneLeft) {
        pkg_->remove(commentsPart);
        types_.removeOverride(commentsPart);
        relIdsToDrop.push_back(commentsId);
    } else {
        pkg_->write(commentsPart,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" +
                        toString(doc.document_element()));
    }
    for (const std::string& id : relIdsToDrop) rels.removeId(id);
    s->markDirty();
}

}  // namespace spreadsheet::detail
