#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "rt/Variant.h"

namespace kormel::app {

// A client text that does not decode in the company's code page; nothing is stored.
class BorderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The wire border of one company: clients send and read texts as bytes in the company's
// database code page (936 by default); the store holds UTF-8.
class CodeBorder {
public:
    explicit CodeBorder(unsigned codePage = 936);

    unsigned codePage() const { return m_codePage; }

    // Client bytes to UTF-8. Bytes that do not decode throw BorderError naming the offset.
    std::string toStore(std::string_view clientText) const;
    // UTF-8 to client bytes. A character the code page cannot hold (only possible for text
    // stored by other means) becomes '?', so reading never fails.
    std::string toClient(std::string_view storedText) const;
    // As above; a text that needs no conversion is moved through.
    std::string intoClient(std::string&& storedText) const;
    // The length of a stored text in the client's bytes, as field sizes count it.
    std::size_t clientLength(std::string_view storedText) const;

    // A client value with every string (at any depth of arrays) converted to UTF-8; wide
    // strings are taken as UTF-16. Other values are kept.
    rt::Variant toStoreValue(const rt::Variant& value) const;
    // UTF-8 strings of a value (at any depth) converted to client bytes.
    rt::Variant toClientValue(const rt::Variant& value) const;

private:
    unsigned m_codePage;
};

// Whether a text is all ASCII, which every client code page holds as UTF-8 does: such a text
// crosses the border unchanged.
bool isAsciiText(std::string_view text);

// UTF-16 to UTF-8, refusing unpaired surrogates with BorderError.
std::string wideToStore(std::u16string_view text);

} // namespace kormel::app
