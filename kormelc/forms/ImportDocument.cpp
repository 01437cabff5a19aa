// The import document reader (pugixml; the text turned into UTF-8 for the parser and back).

#include "forms/ImportDocument.h"

#include <pugixml.hpp>
#include <string>

#include "rt/CodePage.h"
#include "rt/SysUtils.h"

namespace kc {

using rt::AnsiString;

namespace {

AnsiString toAnsi(std::string_view utf8) {
    // Turns the parser's UTF-8 back into the process's code page, which is where all names, values
    // and messages of the document live.
    return rt::Utf8ToAnsi(utf8, rt::CP_ACP);
}

// The names of a "|"-separated list, trimmed; an empty name raises.
std::vector<AnsiString> fieldList(const pugi::xml_node& root, const char* attribute) {
    std::vector<AnsiString> names;
    const std::string_view list = root.attribute(attribute).value();
    // An absent or empty attribute gives an empty list. Otherwise every piece between '|' must be
    // non-empty after trimming, so "A||B" or a trailing '|' raises.
    if (list.empty())
        return names;
    std::size_t start = 0;
    while (true) {
        // On the last piece find gives npos, so substr takes the rest of the list and the return
        // below ends the loop. Example: "MB001| MB002" gives MB001 and MB002.
        const std::size_t end = list.find('|', start);
        const AnsiString name = rt::Trim(toAnsi(list.substr(start, end - start)));
        if (name.empty())
            throw EImportDocument(AnsiString("dataimport: ") + attribute + " \"" + toAnsi(list) +
                                  "\" has an empty field name");
        names.push_back(name);
        if (end == std::string_view::npos)
            return names;
        start = end + 1;
    }
}

// The values of names read from element's attributes; the first missing one is the problem.
std::vector<AnsiString> valuesOf(const pugi::xml_node& element,
                                 const std::vector<AnsiString>& names, AnsiString& problem) {
    // A value is pushed for every name even when its attribute is missing (the null attribute's
    // empty value). Head and every Body row therefore always line up with the field lists. Problem
    // is set only while it is empty, and one Problem is shared by the head and all body rows, so
    // the record keeps its first problem.
    std::vector<AnsiString> values;
    for (const AnsiString& name : names) {
        const pugi::xml_attribute attribute =
            element.attribute(rt::AnsiToUtf8(name, rt::CP_ACP).c_str());
        if (!attribute && problem.empty())
            problem = "<" + toAnsi(element.name()) + "> has no attribute " + name;
        values.push_back(toAnsi(attribute.value()));
    }
    return values;
}

} // namespace

TImportDocument ParseImportDocument(std::string_view text) {
    // The text is converted to UTF-8 and parsed with encoding_utf8 given explicitly, so any
    // encoding the XML declares is not used for decoding.
    const std::string utf8 = rt::AnsiToUtf8(text, rt::CP_ACP);
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed =
        xml.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        throw EImportDocument(AnsiString("the import text is no XML: ") + parsed.description() +
                              " at byte " + rt::IntToStr(static_cast<rt::Int64>(parsed.offset)));
    // The first dataimport element anywhere (found without recursion).
    const pugi::xml_node root = xml.find_node(
        [](const pugi::xml_node& node) { return std::string_view(node.name()) == "dataimport"; });
    if (!root)
        throw EImportDocument("the import text has no dataimport element");
    TImportDocument doc;
    doc.HeadFields = fieldList(root, "headfields");
    // Body fields may be absent. Each body row then yields an empty value vector.
    doc.BodyFields = fieldList(root, "bodyfields");
    if (doc.HeadFields.empty())
        throw EImportDocument("dataimport names no head fields (headfields)");
    // Every element child becomes a record, in document order, even one without head/row. That
    // record carries its Problem and still keeps its place. Body rows are read even when the head
    // is missing.
    for (const pugi::xml_node& child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        TImportRecord record;
        const pugi::xml_node row = child.child("head").child("row");
        if (!row)
            record.Problem = "<" + toAnsi(child.name()) + "> has no head/row element";
        else
            record.Head = valuesOf(row, doc.HeadFields, record.Problem);
        for (const pugi::xml_node& line : child.child("body").children())
            if (line.type() == pugi::node_element)
                record.Body.push_back(valuesOf(line, doc.BodyFields, record.Problem));
        doc.Records.push_back(std::move(record));
    }
    return doc;
}

} // namespace kc
