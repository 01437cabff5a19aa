#pragma once
// Language packages: the ".Lng" XML files that carry a form's translated texts and messages.
// A package is decoded once into a flat list of elements in document order, with names and
// attribute values already in the process's ANSI code page, so the readers never see the XML
// parser.

#include <memory>
#include <string_view>
#include <vector>

#include "rt/Types.h"

namespace rt {

// One attribute of a package element: a property path (or "Msg") and its text.
struct TLangAttribute {
    AnsiString Name;
    AnsiString Value;
};

// An element of a package: its tag name and its attributes in document order.
class TLangElement {
public:
    const AnsiString& Name() const { return m_name; }
    int AttributeCount() const { return static_cast<int>(m_attributes.size()); }
    // The attribute at index, nullptr outside 0..AttributeCount()-1.
    const TLangAttribute* Attributes(int index) const;
    // The first attribute with that name (case-sensitive, as XML names are), or nullptr.
    const TLangAttribute* FindAttribute(std::string_view name) const;

private:
    friend struct TLangDocumentBuilder;
    AnsiString m_name;
    std::vector<TLangAttribute> m_attributes;
};

class TLangDocument;

// What decoding a package gives: a document, or the reason it was refused.
struct TLangParseResult {
    std::unique_ptr<TLangDocument> Document;
    AnsiString Reason;

    explicit operator bool() const { return Document != nullptr; }
};

// A decoded language package.
class TLangDocument {
public:
    // Decodes package bytes as stored in a file. The encoding comes from a byte order mark, else
    // from the XML declaration ("UTF-8" or none, "GB2312"/"GBK"/"GB18030" as code page 936,
    // "Big5" as 950, "ISO-8859-1"/"windows-1252" as 1252, "UTF-16" with a byte order mark).
    // Unknown encodings, malformed XML, a DOCTYPE (so no entities of any kind) and more or fewer
    // than one top-level element are refused with a reason. Never throws.
    static TLangParseResult Parse(std::string_view bytes);
    // Decodes a package held as text in the process's ANSI code page (an encoding named in the
    // declaration is not applied again). Never throws.
    static TLangParseResult ParseText(std::string_view ansiText);
    // Reads and decodes a package file; a missing or unreadable file gives a reason too.
    static TLangParseResult LoadFromFile(std::string_view fileName);

    // The document element (the form or data module itself).
    const TLangElement* DocumentElement() const { return &m_elements.front(); }
    // The first element with that tag name anywhere in the document, or nullptr ("//name").
    const TLangElement* SelectElement(std::string_view tagName) const;
    // The attribute attrName of the first element named tagName that has it, or nullptr
    // ("//tagName/@attrName").
    const TLangAttribute* SelectAttribute(std::string_view tagName,
                                          std::string_view attrName) const;
    // Number of elements in the document.
    int ElementCount() const { return static_cast<int>(m_elements.size()); }

private:
    friend struct TLangDocumentBuilder;
    TLangDocument() = default;

    // Every element in document order; the first is the document element.
    std::vector<TLangElement> m_elements;
};

} // namespace rt
