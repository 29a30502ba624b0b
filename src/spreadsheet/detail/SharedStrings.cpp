#include "spreadsheet/detail/SharedStrings.h"

#include <pugixml.hpp>

#include "spreadsheet/detail/Xml.h"

namespace spreadsheet::detail {

QString plainTextOf(const void* p) {
    pugi::xml_node si = *static_cast<const pugi::xml_node*>(p);
    QString out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        std::string_view n = localName(c);
        if (n == "t") {
            out += decodeXstring(c.text().get());
        } else if (n == "r") {
            for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling())
                if (localName(t) == "t") out += decodeXstring(t.text().get());
        }
    }
    return out;
}

void SharedStrings::load(const std::string& xml) {
    pugi::xml_document doc;
    parseXml(doc, xml, "xl/sharedStrings.xml");
    pugi::xml_node root = doc.document_element();
    prefix = prefixOf(root);
    for (pugi::xml_node si = root.first_child(); si; si = si.next_sibling()) {
        if (si.type() != pugi::node_element || localName(si) != "si") continue;
        pugi::xml_node only = si.first_child();
        bool plain = only && !only.next_sibling() && localName(only) == "t";
        QString text = plainTextOf(&si);
        uint32_t idx = static_cast<uint32_t>(texts_.size());
        texts_.push_back(text);
        if (plain) {
            plain_.insert(text, static_cast<int>(idx));
        } else {
            rich_.emplace(idx, childrenXmlAs(si, prefix));
        }
    }
    dirty = false;
}

int SharedStrings::intern(const QString& text) {
    auto it = plain_.constFind(text);
    if (it != plain_.constEnd()) return it.value();
    int idx = static_cast<int>(texts_.size());
    texts_.push_back(text);
    plain_.insert(text, idx);
    dirty = true;
    return idx;
}

int SharedStrings::addRich(const QString& plain, std::string innerXml) {
    int idx = static_cast<int>(texts_.size());
    texts_.push_back(plain);
    rich_.emplace(static_cast<uint32_t>(idx), std::move(innerXml));
    dirty = true;
    return idx;
}

const QString& SharedStrings::text(uint32_t index) const {
    static const QString empty;
    return index < texts_.size() ? texts_[index] : empty;
}

std::string SharedStrings::serialize() const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<" + prefix +
        "sst xmlns" + (prefix.empty() ? "" : ":" + prefix.substr(0, prefix.size() - 1)) +
        "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" uniqueCount=\"" +
        std::to_string(texts_.size()) + "\">";
    out.reserve(out.size() + texts_.size() * 24);
    for (uint32_t i = 0; i < texts_.size(); ++i) {
        out += "<" + prefix + "si>";
        auto r = rich_.find(i);
        if (r != rich_.end()) {
            out += r->second;
        } else {
            const QString& t = texts_[i];
            bool preserve = !t.isEmpty() && (t.front().isSpace() || t.back().isSpace() ||
                                             t.contains(u'\n') || t.contains(u'\t'));
            out += "<" + prefix + (preserve ? "t xml:space=\"preserve\">" : "t>");
            appendEscapedText(out, encodeXstring(t));
            out += "</" + prefix + "t>";
        }
        out += "</" + prefix + "si>";
    }
    out += "</" + prefix + "sst>";
    return out;
}

}  // namespace spreadsheet::detail
