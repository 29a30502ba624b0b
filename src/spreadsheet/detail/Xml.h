#pragma once

#include <QString>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

// Small helpers over pugixml for the OOXML parts: local-name lookups (documents may use
// namespace prefixes), escaping, and the ST_Xstring escapes (_xHHHH_) cell text uses.
namespace spreadsheet::detail {

// The part of a qualified name after its prefix.
std::string_view localName(const char* qualified);
inline std::string_view localName(pugi::xml_node n) { return localName(n.name()); }
// "x:" for <x:worksheet>, "" for <worksheet>.
std::string prefixOf(pugi::xml_node n);

pugi::xml_node firstChild(pugi::xml_node parent, std::string_view local);
pugi::xml_attribute attribute(pugi::xml_node n, std::string_view local);

// The XML of a node's children, the elements of the spreadsheet namespace written with
// `prefix` ("x:", or "" for the default namespace) whatever prefix the source bound to it:
// content moved into another part (a rich string into the shared strings) must use the
// prefixes that part declares.
std::string childrenXmlAs(pugi::xml_node parent, const std::string& prefix);

// Parses a part, raising 1004 with the part's name when it is not well-formed.
void parseXml(pugi::xml_document& doc, const std::string& text, const std::string& partName);

// Serializes without reformatting (declaration kept when the document has one).
std::string toString(const pugi::xml_document& doc);
std::string toString(pugi::xml_node node);

void appendEscapedText(std::string& out, std::string_view text);
void appendEscapedAttr(std::string& out, std::string_view text);

// Cell text is stored with _xHHHH_ escapes for characters XML cannot carry.
QString decodeXstring(std::string_view utf8);
std::string encodeXstring(const QString& text);

// True when the text holds characters that are never allowed in XML 1.0 (lone surrogates
// among them).
bool hasXmlIllegalChars(const QString& text);

bool parseXmlBool(const char* value, bool fallback);

// Whether XML text may mention a (sheet) name, compared without case: a quick test before
// anything is parsed. The name may be stored escaped ("&amp;", a doubled "'" in a formula, a
// character reference), so only its longest run of plain ASCII characters is looked for; a
// name without one may be anywhere.
bool mayMention(std::string_view xml, const QString& name);
// The same test for many texts, its needle found once.
class NameMention {
  public:
    explicit NameMention(const QString& name);
    bool in(std::string_view text) const;

  private:
    std::string needle_;  // lower case; empty when the name has no plain run
};

// Inserts a new child element where the schema order puts it: after the last child that
// comes earlier in order (children the order does not know are passed over).
pugi::xml_node insertOrdered(pugi::xml_node parent, const std::string& qualifiedName,
                             const std::vector<std::string_view>& order);

}  // namespace spreadsheet::detail
