// Decoding language packages: the declared encoding to UTF-8, pugixml for the structure, then a
// flat element list in the process's code page.

#include "rt/LangPackage.h"

#include <algorithm>
#include <fstream>
#include <pugixml.hpp>
#include <string>

#include "rt/CodePage.h"
#include "rt/FileUtils.h"
#include "rt/SysUtils.h"

namespace rt {

namespace {

// Packages are a few kilobytes; anything this large is not one.
constexpr std::size_t MaxPackageBytes = 64u << 20;

// Each pair of bytes becomes one UTF-16 code unit in the given byte order. For example, 0x41 0x00
// read little-endian gives 0x0041. ToUtf8 rejects odd lengths before calling this, so no byte is
// left over.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    return WideToUtf8(text);
}

// The value of the encoding pseudo-attribute of a leading XML declaration ("" when none).
std::string DeclaredEncoding(std::string_view text) {
    // Only a declaration at the very first byte counts. "encoding" is looked for only before the
    // first "?>", so later text in the document is never read as the declaration.
    if (text.substr(0, 5) != "<?xml")
        return {};
    std::string_view decl = text.substr(0, text.find("?>"));
    std::size_t pos = decl.find("encoding");
    if (pos == std::string_view::npos)
        return {};
    // pos + 8 skips the word "encoding". Blanks around '=' are allowed, as XML permits.
    pos = decl.find_first_not_of(" \t\r\n", pos + 8);
    if (pos == std::string_view::npos || decl[pos] != '=')
        return {};
    pos = decl.find_first_not_of(" \t\r\n", pos + 1);
    if (pos == std::string_view::npos || (decl[pos] != '"' && decl[pos] != '\''))
        return {};
    // The value ends at the next quote of the same kind, so an opening double quote needs a
    // closing double quote.
    std::size_t end = decl.find(decl[pos], pos + 1);
    if (end == std::string_view::npos)
        return {};
    return std::string(decl.substr(pos + 1, end - pos - 1));
}

// The code page of an encoding name: CP_UTF8, 936, 950, 1252; 0 for names not supported.
Cardinal CodePageOfEncoding(std::string_view name) {
    struct Entry {
        std::string_view name;
        Cardinal codePage;
    };
    // SameText makes the names match case-insensitively. The ASCII names map to UTF-8, because
    // ASCII text reads the same in UTF-8.
    static constexpr Entry names[] = {
        {"UTF-8", CP_UTF8}, {"UTF8", CP_UTF8},      {"US-ASCII", CP_UTF8}, {"ASCII", CP_UTF8},
        {"GB2312", 936},    {"GBK", 936},           {"GB18030", 936},      {"CP936", 936},
        {"X-GBK", 936},     {"WINDOWS-936", 936},   {"BIG5", 950},         {"BIG-5", 950},
        {"CP950", 950},     {"X-BIG5", 950},        {"WINDOWS-950", 950},  {"ISO-8859-1", 1252},
        {"LATIN1", 1252},   {"WINDOWS-1252", 1252}, {"CP1252", 1252},
    };
    for (const Entry& e : names)
        if (SameText(name, e.name))
            return e.codePage;
    return 0;
}

// The document as UTF-8 for pugixml, or false with a reason.
bool ToUtf8(std::string_view bytes, std::string& utf8, AnsiString& reason) {
    // UTF-16 is recognised either by a byte order mark or by a wide "<?" at the start. The
    // position of the zero bytes gives the byte order: "<\0?\0" is little-endian because the ASCII
    // byte comes first.
    auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    if (starts("\xFF\xFE") || starts("\xFE\xFF") || starts(std::string_view("<\0?\0", 4)) ||
        starts(std::string_view("\0<\0?", 4))) {
        const bool bom = starts("\xFF\xFE") || starts("\xFE\xFF");
        const bool bigEndian = starts("\xFE\xFF") || starts(std::string_view("\0<", 2));
        std::string_view body = bom ? bytes.substr(2) : bytes;
        // An odd length is rejected, because its last byte cannot form a code unit.
        if (body.size() % 2 != 0) {
            reason = "UTF-16 text with an odd number of bytes";
            return false;
        }
        utf8 = Utf16ToUtf8(body, bigEndian);
        return true;
    }
    // A UTF-8 byte order mark is taken as final, and any declared encoding is then not read.
    if (starts("\xEF\xBB\xBF")) {
        utf8.assign(bytes.substr(3));
        return true;
    }
    const std::string declared = DeclaredEncoding(bytes);
    // With no declaration, the bytes are taken as UTF-8, which is XML's default.
    if (declared.empty()) {
        utf8.assign(bytes);
        return true;
    }
    // UTF-16 bytes would have been caught above, so a declared UTF-16 here contradicts the
    // single-byte data.
    if (SameText(declared, "UTF-16")) {
        reason = "UTF-16 document without a byte order mark";
        return false;
    }
    const Cardinal codePage = CodePageOfEncoding(declared);
    if (codePage == 0) {
        reason = "Unsupported encoding \"" + AnsiString(declared) + "\"";
        return false;
    }
    // The declaration is left in the text. Build passes encoding_utf8 to pugixml, so the converted
    // text is read as UTF-8 whatever it declares.
    if (codePage == CP_UTF8)
        utf8.assign(bytes);
    else
        utf8 = AnsiToUtf8(bytes, codePage);
    return true;
}

// Line and column (1-based) of a byte offset in text.
AnsiString Position(std::string_view text, std::ptrdiff_t offset) {
    const std::size_t at =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line =
        static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = lineStart == std::string_view::npos ? at : at - lineStart - 1;
    return "line " + IntToStr(static_cast<Int64>(line + 1)) + ", column " +
           IntToStr(static_cast<Int64>(column + 1));
}

AnsiString ToAnsi(const char* utf8) {
    return Utf8ToAnsi(utf8, CP_ACP);
}

} // namespace

// Builds a document from UTF-8 text; the one place that knows pugixml.
struct TLangDocumentBuilder {
    // parse_doctype makes pugixml keep a DOCTYPE as a node, so the loop below can find and reject
    // it.
    static TLangParseResult Build(const std::string& utf8) {
        TLangParseResult result;
        pugi::xml_document xml;
        const pugi::xml_parse_result parsed =
            xml.load_buffer(utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_doctype,
                            pugi::encoding_utf8);
        if (!parsed) {
            // The position refers to the UTF-8 text given to pugixml. When ToUtf8 converted the
            // bytes, this is not the same as a position in the file.
            result.Reason =
                AnsiString(parsed.description()) + " (" + Position(utf8, parsed.offset) + ")";
            return result;
        }
        int topElements = 0;
        // Comments and processing instructions are allowed at the top level. Only element nodes
        // are counted.
        for (pugi::xml_node node = xml.first_child(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_doctype) {
                result.Reason = "A DOCTYPE is not allowed in a language package";
                return result;
            }
            if (node.type() == pugi::node_element)
                ++topElements;
        }
        if (topElements != 1) {
            result.Reason = topElements == 0 ? "The document has no element"
                                             : "Only one top level element is allowed";
            return result;
        }

        std::unique_ptr<TLangDocument> doc(new TLangDocument());
        // Depth-first in document order without recursion: deep nesting must not exhaust the
        // stack.
        const pugi::xml_node root = xml.document_element();
        pugi::xml_node node = root;
        while (node) {
            if (node.type() == pugi::node_element) {
                // Only elements are recorded. Text, comments and other nodes are walked over but
                // skipped.
                TLangElement& element = doc->m_elements.emplace_back();
                element.m_name = ToAnsi(node.name());
                for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                    element.m_attributes.push_back({ToAnsi(a.name()), ToAnsi(a.value())});
            }
            pugi::xml_node next = node.first_child();
            // With no child, the walk climbs until an ancestor has a next sibling. Stopping at
            // root keeps the walk inside the document element, and reaching root gives a null
            // next, which ends the loop.
            if (!next) {
                pugi::xml_node up = node;
                while (up != root && !up.next_sibling())
                    up = up.parent();
                if (up != root)
                    next = up.next_sibling();
            }
            node = next;
        }
        result.Document = std::move(doc);
        return result;
    }
};

// An index outside 0..AttributeCount()-1, negative values included, gives nullptr instead of
// throwing.
const TLangAttribute* TLangElement::Attributes(int index) const {
    if (index < 0 || index >= AttributeCount())
        return nullptr;
    return &m_attributes[static_cast<std::size_t>(index)];
}

// The name is compared as exact bytes, so the match is case-sensitive, and the first attribute
// with that name wins.
const TLangAttribute* TLangElement::FindAttribute(std::string_view name) const {
    for (const TLangAttribute& a : m_attributes)
        if (a.Name == name)
            return &a;
    return nullptr;
}

TLangParseResult TLangDocument::Parse(std::string_view bytes) {
    std::string utf8;
    TLangParseResult result;
    // Encoding errors return with Reason set, and pugixml is never called.
    if (!ToUtf8(bytes, utf8, result.Reason))
        return result;
    return TLangDocumentBuilder::Build(utf8);
}

TLangParseResult TLangDocument::ParseText(std::string_view ansiText) {
    // ToUtf8 is not run: the text is taken to be in the process's ANSI code page and is converted
    // to UTF-8 directly.
    return TLangDocumentBuilder::Build(AnsiToUtf8(ansiText, CP_ACP));
}

TLangParseResult TLangDocument::LoadFromFile(std::string_view fileName) {
    TLangParseResult result;
    std::ifstream in(ToOsPath(fileName), std::ios::binary);
    // A directory is refused even when the stream opened.
    if (!in || DirectoryExists(fileName)) {
        result.Reason = "The file cannot be opened: " + AnsiString(fileName);
        return result;
    }
    std::string bytes;
    char buffer[65536];
    // The loop also appends the last partial block: read fails on it, but gcount is still above 0.
    // Reading stops as soon as the total passes MaxPackageBytes, so an oversized file is never
    // loaded in full.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > MaxPackageBytes) {
            result.Reason = "The file is too large for a language package: " + AnsiString(fileName);
            return result;
        }
    }
    return Parse(bytes);
}

const TLangElement* TLangDocument::SelectElement(std::string_view tagName) const {
    for (const TLangElement& e : m_elements)
        if (e.Name() == tagName)
            return &e;
    return nullptr;
}

// Looks at every element with the tag, not only the first, and returns the first one that has the
// attribute.
const TLangAttribute* TLangDocument::SelectAttribute(std::string_view tagName,
                                                     std::string_view attrName) const {
    for (const TLangElement& e : m_elements)
        if (e.Name() == tagName)
            if (const TLangAttribute* a = e.FindAttribute(attrName))
                return a;
    return nullptr;
}

} // namespace rt
