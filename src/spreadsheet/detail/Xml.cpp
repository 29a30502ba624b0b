/*
 * Helpers for reading and writing the XML parts of a spreadsheet package with pugixml. They match
 * elements and attributes by local name whatever their prefix, parse with a depth limit, serialise
 * nodes to strings, and escape text and attribute values. They also convert to and from the
 * _xHHHH_ escapes that carry characters XML cannot hold. childrenXmlAs rewrites a subtree so the
 * main spreadsheet namespace uses a chosen prefix. NameMention is a cheap byte-level test of
 * whether a part could mention a name before that part is parsed and rewritten.
 */
#include "spreadsheet/detail/Xml.h"

#include <algorithm>
#include <cstring>

#include "spreadsheet/XlConstants.h"
#include "spreadsheet/detail/Errors.h"

namespace spreadsheet::detail {

// Strips everything up to the first colon: "x:sheet" gives "sheet", and "sheet" stays as it is.
// The view points into the argument, so it lives only as long as that string does.
std::string_view localName(const char* qualified) {
    const char* colon = std::strchr(qualified, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(qualified);
}

// Keeps the colon, so "x:row" gives "x:" and an unprefixed name gives an empty string; the result
// can be put in front of a local name as it is.
std::string prefixOf(pugi::xml_node n) {
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    return colon ? std::string(name, colon - name + 1) : std::string();
}

// Compares local names only, so the child is found under any prefix; text and other non-element
// nodes are skipped, and a null node means no match.
pugi::xml_node firstChild(pugi::xml_node parent, std::string_view local) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == local) return c;
    return {};
}

// Also matches by local name, so "r:id" answers for "id"; the first match in attribute order wins.
pugi::xml_attribute attribute(pugi::xml_node n, std::string_view local) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (localName(a.name()) == local) return a;
    return {};
}

namespace {

// The Transitional and Strict URIs of the main namespace; childrenXmlAs renames elements bound to
// either one.
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kMainNsStrict = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// The namespace an element's prefix is bound to, looked up from the element upwards and then
// from `outer` upwards (where a copied element came from); empty when it is not bound.
std::string_view namespaceOf(pugi::xml_node n, pugi::xml_node outer) {
    // The prefix keeps its colon, which substr drops: prefix "x:" looks up "xmlns:x", and no
    // prefix looks up the default "xmlns".
    const std::string prefix = prefixOf(n);
    const std::string attr =
        prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix.substr(0, prefix.size() - 1);
    // n may sit in a detached copy whose declarations stayed on ancestors in the original tree, so
    // outer's chain is searched second.
    for (pugi::xml_node start : {n, outer})
        for (pugi::xml_node a = start; a; a = a.parent())
            if (a.type() == pugi::node_element)
                if (pugi::xml_attribute at = a.attribute(attr.c_str())) return at.value();
    return {};
}

// Calls fn for every element below root (not root itself), without recursion.
template <typename Fn>
void forEachElementBelow(pugi::xml_node root, Fn fn) {
    // Depth-first walk in document order: descend to a first child, otherwise climb until a next
    // sibling exists, and stop once the climb reaches root.
    pugi::xml_node n = root.first_child();
    while (n && n != root) {
        if (n.type() == pugi::node_element) fn(n);
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != root && !n.next_sibling()) n = n.parent();
        if (n != root) n = n.next_sibling();
    }
}

}  // namespace

// Serialises parent's children so that each element in the main namespace carries `prefix`; for
// example, children written as "main:c" come out as "x:c" for prefix "x:". When every element
// below already has that prefix, the children are printed as they are and nothing is copied.
// Elements in other namespaces keep their names.
std::string childrenXmlAs(pugi::xml_node parent, const std::string& prefix) {
    bool samePrefix = true;
    forEachElementBelow(parent, [&](pugi::xml_node e) {
        if (samePrefix && prefixOf(e) != prefix) samePrefix = false;
    });
    std::string out;
    if (samePrefix) {
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) out += toString(c);
        return out;
    }
    // The renaming is done on a copy, so the caller's tree is left unchanged.
    pugi::xml_document copy;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) copy.append_copy(c);
    std::vector<std::pair<pugi::xml_node, std::string>> renames;
    forEachElementBelow(copy, [&](pugi::xml_node e) {
        // parent is passed as outer because the copied elements lost the ancestors that bound
        // their prefixes.
        std::string_view ns = namespaceOf(e, parent);
        if (ns == kMainNs || ns == kMainNsStrict)
            renames.emplace_back(e, prefix + std::string(localName(e)));
    });
    // renamed once every element's namespace is known: a prefix is looked up by name
    for (auto& [e, name] : renames) e.set_name(name.c_str());
    for (pugi::xml_node c = copy.first_child(); c; c = c.next_sibling()) out += toString(c);
    return out;
}

namespace {
// Far deeper than any part a spreadsheet program writes (a few dozen levels at most). The XML
// library frees a removed element's children by recursion, so an element nested a million
// levels deep, removed when the sheet is loaded, would overflow the stack.
constexpr int kMaxXmlDepth = 1000;

// Tracks depth along an iterative walk and answers true as soon as a node would sit more than
// limit levels below the document's children. When depth drops below zero, the walk has climbed
// back to the document and is finished.
bool nestedDeeperThan(const pugi::xml_document& doc, int limit) {
    int depth = 0;  // of n: 0 for the document's own children
    for (pugi::xml_node n = doc.first_child(); n;) {
        if (pugi::xml_node child = n.first_child()) {
            if (++depth > limit) return true;
            n = child;
            continue;
        }
        while (!n.next_sibling()) {
            n = n.parent();
            if (--depth < 0) return false;
        }
        n = n.next_sibling();
    }
    return false;
}
}  // namespace

// Raises ErrAppDefined, naming the part, when the text is not well-formed or is nested too deep.
// parse_declaration keeps the XML declaration as a node. parse_ws_pcdata_single keeps a
// whitespace-only text node when it is an element's only child, so a value of just spaces
// survives.
void parseXml(pugi::xml_document& doc, const std::string& text, const std::string& partName) {
    const unsigned options =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), options);
    if (!r)
        raise(xl::ErrAppDefined,
              QStringLiteral("The workbook is damaged: part '%1' is not well-formed XML (%2)")
                  .arg(QString::fromStdString(partName), QString::fromUtf8(r.description())));
    if (nestedDeeperThan(doc, kMaxXmlDepth)) {
        // Leaves doc empty instead of holding the over-deep tree while the error propagates.
        doc.reset();
        raise(xl::ErrAppDefined,
              QStringLiteral("The workbook is damaged: part '%1' is nested more than %2 levels "
                             "deep")
                  .arg(QString::fromStdString(partName))
                  .arg(kMaxXmlDepth));
    }
}

namespace {
// Appends each chunk pugixml writes to a string the caller owns; that string must outlive the
// writer.
struct StringWriter : pugi::xml_writer {
    std::string& out;
    explicit StringWriter(std::string& o) : out(o) {}
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};
}  // namespace

// Compact output with no indentation and no XML declaration, in UTF-8.
std::string toString(const pugi::xml_document& doc) {
    std::string out;
    StringWriter w(out);
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out;
}

std::string toString(pugi::xml_node node) {
    std::string out;
    StringWriter w(out);
    node.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

namespace {
// The entity that stands for `c`, or nullptr where it stays as it is. Attribute values also
// escape the quote and the whitespace a reader would otherwise normalise.
const char* entityFor(char c, bool inAttribute) {
    // CR is escaped everywhere because a reader would otherwise turn it into LF. The apostrophe is
    // never escaped, so attribute values must be written inside double quotes.
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '\r':
            return "&#13;";
        case '"':
            return inAttribute ? "&quot;" : nullptr;
        case '\n':
            return inAttribute ? "&#10;" : nullptr;
        case '\t':
            return inAttribute ? "&#9;" : nullptr;
        default:
            return nullptr;
    }
}

// Copies each run of unchanged bytes with a single append and replaces each special byte with its
// entity; for example, "a<b" in text becomes "a&lt;b". UTF-8 multi-byte sequences pass untouched
// because all of their bytes are 0x80 or above.
void appendEscaped(std::string& out, std::string_view text, bool inAttribute) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* rep = entityFor(text[i], inAttribute);
        if (!rep) continue;
        out.append(text.data() + start, i - start);
        out.append(rep);
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}
}  // namespace

void appendEscapedText(std::string& out, std::string_view text) { appendEscaped(out, text, false); }

void appendEscapedAttr(std::string& out, std::string_view text) { appendEscaped(out, text, true); }

namespace {
bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Control characters below 0x20 other than tab, LF and CR, plus U+FFFE and U+FFFF, cannot appear
// in XML 1.0 text.
bool illegalInXml(char16_t c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
}
// True when s holds "_x", four ASCII hex digits and a closing "_" starting at i, such as
// "_x0041_"; index i+6 must exist.
bool looksLikeEscape(const QString& s, qsizetype i) {
    if (i + 6 >= s.size()) return false;
    if (s[i] != u'_' || s[i + 1] != u'x' || s[i + 6] != u'_') return false;
    for (int k = 2; k < 6; ++k) {
        char16_t c = s[i + k].unicode();
        if (c > 127 || !isHex(static_cast<char>(c))) return false;
    }
    return true;
}
}  // namespace

// Replaces each "_xHHHH_" with the UTF-16 unit of that hex value and copies every other byte; text
// without "_x" skips the copy. Because escapes are read left to right, "_x005F_x0041_" decodes to
// "_" followed by the literal "x0041_", giving "_x0041_".
QString decodeXstring(std::string_view utf8) {
    if (utf8.find("_x") == std::string_view::npos)
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '_' && i + 6 < utf8.size() && utf8[i + 1] == 'x' && utf8[i + 6] == '_' &&
            isHex(utf8[i + 2]) && isHex(utf8[i + 3]) && isHex(utf8[i + 4]) && isHex(utf8[i + 5])) {
            // Four hex digits were checked just above, so the value is at most 0xFFFF and fits a
            // char16_t.
            unsigned code = std::stoul(std::string(utf8.substr(i + 2, 4)), nullptr, 16);
            QString ch(QChar(static_cast<char16_t>(code)));
            out += ch.toStdString();
            i += 6;
        } else {
            out += utf8[i];
        }
    }
    return QString::fromStdString(out);
}

// Returns the text unchanged unless it contains a character XML forbids, a CR, or an underscore
// that would read as an escape. Such characters become "_x" plus four upper-case hex digits plus
// "_", so U+0001 gives "_x0001_". An underscore that would read as an escape becomes "_x005F_", so
// "_x0041_" encodes to "_x005F_x0041_", which decodeXstring turns back into "_x0041_".
std::string encodeXstring(const QString& text) {
    bool plain = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (illegalInXml(c) || c == '\r' || (c == u'_' && looksLikeEscape(text, i))) {
            plain = false;
            break;
        }
    }
    if (plain) return text.toStdString();
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (illegalInXml(c) || c == '\r')
            out += QLatin1String("_x") +
                   QString::number(static_cast<unsigned>(c), 16).toUpper().rightJustified(4, u'0') +
                   QLatin1Char('_');
        else if (c == u'_' && looksLikeEscape(text, i))
            out += QStringLiteral("_x005F_");
        else
            out += text[i];
    }
    return out.toStdString();
}

// Besides the forbidden characters, an unpaired surrogate also counts, since it encodes no
// character.
bool hasXmlIllegalChars(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (illegalInXml(c.unicode())) return true;
        // a surrogate without its other half is no character at all
        if (c.isHighSurrogate() && (i + 1 == text.size() || !text[i + 1].isLowSurrogate()))
            return true;
        if (c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate())) return true;
    }
    return false;
}

// A missing or empty value gives fallback; otherwise only "1" and "true" are true, and "0",
// "false" or any other text gives false whatever the fallback.
bool parseXmlBool(const char* value, bool fallback) {
    if (!value || !*value) return fallback;
    return std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0;
}

// The needle is the longest lower-cased run of ASCII characters other than & < > " and '; these
// are the characters that appear unescaped and byte-for-byte in XML. For "Q&A Sales" the runs are
// "Q" and "A Sales", so the needle is "a sales"; on a tie the first run is kept. A name with no
// such character leaves the needle empty.
NameMention::NameMention(const QString& name) {
    auto plain = [](char16_t c) {
        return c < 0x80 && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\'';
    };
    qsizetype best = 0, bestLength = 0;
    for (qsizetype i = 0; i < name.size();) {
        if (!plain(name[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < name.size() && plain(name[j].unicode())) ++j;
        if (j - i > bestLength) {
            best = i;
            bestLength = j - i;
        }
        i = j;
    }
    if (bestLength > 0) needle_ = name.mid(best, bestLength).toLatin1().toLower().toStdString();
}

// An empty needle rules nothing out, so the answer is true. Otherwise this is an ASCII
// case-insensitive byte search, and true means only that the text may mention the name.
bool NameMention::in(std::string_view text) const {
    if (needle_.empty()) return true;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), needle_.begin(), needle_.end(),
                       [&](char a, char b) { return lower(a) == b; }) != text.end();
}

// Builds the needle afresh on each call; keep a NameMention instead to test many parts against one
// name.
bool mayMention(std::string_view xml, const QString& name) { return NameMention(name).in(xml); }

// Inserts after the last element child whose local name ranks earlier in order, or as the first
// child when none does; children not listed in order are ignored. With order {a, b, c} and
// children a, c, a new b goes between them. A name missing from order ranks -1 and is therefore
// prepended.
pugi::xml_node insertOrdered(pugi::xml_node parent, const std::string& qualifiedName,
                             const std::vector<std::string_view>& order) {
    auto rank = [&](std::string_view n) -> int {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == n) return static_cast<int>(i);
        return -1;
    };
    const int r = rank(localName(qualifiedName.c_str()));
    pugi::xml_node after;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        int cr = rank(localName(c));
        if (cr >= 0 && cr < r) after = c;
    }
    return after ? parent.insert_child_after(qualifiedName.c_str(), after)
                 : parent.prepend_child(qualifiedName.c_str());
}

}  // namespace spreadsheet::detail
