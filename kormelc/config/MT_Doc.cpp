// The settings document itself: parsing with pugixml (text in the process's code page, turned
// into UTF-8 for the parser and back for every answer) and the lookups by ID.

#include "config/MT_Doc.h"

#include <algorithm>
#include <pugixml.hpp>
#include <string>

#include "lang/CodeConverter.h"
#include "rt/CodePage.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/Variant.h"

namespace kc {

using rt::AnsiString;

// Owns the parsed tree; root and components point into xml, so they are valid only while this
// Document lives, and LoadXml replaces the whole Document at once.
struct TMT_Doc::Document {
    pugi::xml_document xml;
    pugi::xml_node root;
    pugi::xml_node components;
};

namespace {

// Both conversions use the process's code page, so every text in or out of the tree passes through
// UTF-8.
std::string ToUtf8(std::string_view ansi) {
    return rt::AnsiToUtf8(ansi, rt::CP_ACP);
}

AnsiString ToAnsi(std::string_view utf8) {
    return rt::Utf8ToAnsi(utf8, rt::CP_ACP);
}

// Line and column (1-based) of a byte offset in text.
AnsiString Position(std::string_view text, std::ptrdiff_t offset) {
    const std::size_t at =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), text.size());
    const std::string_view before = text.substr(0, at);
    const auto line = static_cast<rt::Int64>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = lineStart == std::string_view::npos ? at : at - lineStart - 1;
    return "line " + rt::IntToStr(line + 1) + ", column " +
           rt::IntToStr(static_cast<rt::Int64>(column + 1));
}

// The element's text as a DOM gives it: all text and CDATA below it in document order. Walked
// without recursion so deep nesting cannot exhaust the stack.
std::string ElementText(const pugi::xml_node& element) {
    std::string text;
    // The walk goes to the first child when there is one; otherwise it climbs until an ancestor
    // has a next sibling. Example: <a>x<b>y</b>z</a> gives "xyz".
    pugi::xml_node node = element.first_child();
    while (node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += node.value();
        pugi::xml_node next = node.first_child();
        if (!next) {
            pugi::xml_node up = node;
            // The climb stops at element, so the walk never leaves the element's subtree and ends
            // when element itself is reached.
            while (up != element && !up.next_sibling())
                up = up.parent();
            if (up != element)
                next = up.next_sibling();
        }
        node = next;
    }
    return text;
}

// The first child element named name whose ID attribute equals id (compared directly, so an ID
// with quotes or brackets cannot change what is looked up).
pugi::xml_node ChildWithID(const pugi::xml_node& parent, const std::string& name,
                           const std::string& id) {
    // An empty parent yields no children, so a missing grid or component gives an empty node, and
    // child() on an empty node gives empty again, ending as "" in the callers.
    for (pugi::xml_node child = parent.child(name.c_str()); child;
         child = child.next_sibling(name.c_str()))
        if (id == child.attribute("ID").value())
            return child;
    return {};
}

std::vector<TMTProperty> PropertiesOf(const pugi::xml_node& element) {
    std::vector<TMTProperty> properties;
    // Only element children become properties; text and comments between them are skipped.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            properties.push_back({ToAnsi(child.name()), ToAnsi(ElementText(child))});
    return properties;
}

// The last count characters (code points) of UTF-8 text.
std::string LastCharacters(std::string_view utf8, int count) {
    // Walks back from the end and counts only bytes that are not UTF-8 continuation bytes
    // (10xxxxxx). Example: "abcé" with count 2 stops at 'c' and gives "cé"; count 0 gives "".
    std::size_t start = utf8.size();
    while (start > 0 && count > 0) {
        --start;
        if ((static_cast<unsigned char>(utf8[start]) & 0xC0) != 0x80)
            --count;
    }
    return std::string(utf8.substr(start));
}

} // namespace

std::string_view MTEmptyDocument() {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?><!-- HovantoERP用户设置 --><MT_User "
           "CompanyID=\"\" ProgID=\"\"><Components /></MT_User>"_cp936;
}

std::string_view MTHeaderText() {
    return "单头"_cp936;
}

std::string_view MTTailText() {
    return "单尾"_cp936;
}

bool MTSettingIsFalse(std::string_view value) {
    // Without this test an empty value would be found at position 0 of any text and read as false.
    if (value.empty())
        return false;
    constexpr std::string_view falseTexts = "N||FALSE||0";
    // A substring search: "false" upper-cases to "FALSE" and is found, so it is false; "YES" is
    // not found, so it is true.
    return falseTexts.find(rt::AnsiUpperCase(value)) != std::string_view::npos;
}

TMT_Doc::TMT_Doc() : m_doc(std::make_unique<Document>()) {
    // Loading the empty document first means root and components are set before any lookup, even
    // if nothing else is loaded.
    LoadXml(MTEmptyDocument());
}

TMT_Doc::TMT_Doc(std::string_view text) : TMT_Doc() {
    LoadXml(text);
}

TMT_Doc::~TMT_Doc() = default;

void TMT_Doc::LoadXml(std::string_view text) {
    // The text is converted before parsing, so the parser's error offset is a UTF-8 byte offset
    // and Position is given the UTF-8 text.
    const std::string utf8 = ToUtf8(text);
    // Built aside and moved into m_doc only at the end, so any throw below leaves the current
    // document untouched.
    auto doc = std::make_unique<Document>();
    // The text is already decoded, so the parser must not decode it again by its declaration.
    const pugi::xml_parse_result parsed = doc->xml.load_buffer(
        utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_doctype | pugi::parse_comments,
        pugi::encoding_utf8);
    if (!parsed)
        throw EMTDocError(
            "The settings document cannot be read: " + AnsiString(parsed.description()) + " (" +
            Position(utf8, parsed.offset) + ")");
    // Only top-level nodes are checked, the only place a DOCTYPE can appear.
    for (pugi::xml_node node = doc->xml.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype)
            throw EMTDocError("A DOCTYPE is not allowed in a settings document");
    doc->root = doc->xml.document_element();
    if (!doc->root)
        throw EMTDocError("The settings document has no root element");
    doc->components = doc->root.child("Components");
    if (!doc->components)
        doc->components = doc->root.append_child("Components");
    // The tree lives behind the unique_ptr, so moving it leaves root and components pointing at
    // the same nodes.
    m_doc = std::move(doc);
}

AnsiString TMT_Doc::CompanyID() const {
    return ToAnsi(m_doc->root.attribute("CompanyID").value());
}

AnsiString TMT_Doc::ProgID() const {
    return ToAnsi(m_doc->root.attribute("ProgID").value());
}

AnsiString TMT_Doc::GetComponentValue(std::string_view componentID,
                                      std::string_view property) const {
    const pugi::xml_node component =
        ChildWithID(m_doc->components, "Component", ToUtf8(componentID));
    const pugi::xml_node element = component.child(ToUtf8(property).c_str());
    return element ? ToAnsi(ElementText(element)) : AnsiString();
}

AnsiString TMT_Doc::GetFieldValue(std::string_view layoutName, std::string_view fieldID,
                                  std::string_view property) const {
    const pugi::xml_node grid = m_doc->root.child(ToUtf8(layoutName).c_str());
    const pugi::xml_node field = ChildWithID(grid, "Field", ToUtf8(fieldID));
    const pugi::xml_node element = field.child(ToUtf8(property).c_str());
    return element ? ToAnsi(ElementText(element)) : AnsiString();
}

AnsiString TMT_Doc::ListIDSuffixes(std::string_view query) const {
    pugi::xpath_node_set nodes;
    try {
        // pugixml raises xpath_exception for a query it cannot compile; it is turned into
        // EMTDocError with the query text.
        nodes = m_doc->xml.select_nodes(ToUtf8(query).c_str());
    } catch (const pugi::xpath_exception& e) {
        throw EMTDocError("Invalid settings query \"" + AnsiString(query) + "\": " + e.what());
    }
    // Puts the selected nodes in document order before their IDs are joined.
    nodes.sort();
    std::string list;
    bool first = true;
    for (const pugi::xpath_node& n : nodes) {
        // A query that selects an ID attribute itself (such as "//Component/@ID") yields attribute
        // nodes; a query that selects elements reads each element's ID attribute, "" when it has
        // none.
        const char* id = n.attribute() && std::string_view(n.attribute().name()) == "ID"
                             ? n.attribute().value()
                             : n.node().attribute("ID").value();
        if (!first)
            list += ',';
        first = false;
        // Example: an ID "edtCustomerName" contributes "rName"; an ID shorter than five characters
        // is taken whole.
        list += LastCharacters(id, 5);
    }
    return ToAnsi(list);
}

std::vector<TMTComponent> TMT_Doc::Components() const {
    std::vector<TMTComponent> components;
    for (pugi::xml_node c = m_doc->components.child("Component"); c;
         c = c.next_sibling("Component"))
        components.push_back({ToAnsi(c.attribute("ID").value()), PropertiesOf(c)});
    return components;
}

bool TMT_Doc::HasGrid(std::string_view layoutName) const {
    return static_cast<bool>(m_doc->root.child(ToUtf8(layoutName).c_str()));
}

std::vector<TMTProperty> TMT_Doc::FieldProperties(std::string_view layoutName,
                                                  std::string_view fieldID) const {
    const pugi::xml_node grid = m_doc->root.child(ToUtf8(layoutName).c_str());
    return PropertiesOf(ChildWithID(grid, "Field", ToUtf8(fieldID)));
}

AnsiString TMT_Doc::FromDBText(std::string_view value) const {
    // Without a converter the stored text is returned unchanged.
    if (!m_converter)
        return AnsiString(value);
    return m_converter->FromDBText(rt::Variant(AnsiString(value))).AsString();
}

} // namespace kc
