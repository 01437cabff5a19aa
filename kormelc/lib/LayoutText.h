#pragma once
// Form layouts are UTF-8 text, while the framework's plain literals are design text in code
// page 936: a layout is written as a UTF-8 literal (u8R"(...)") and handed over as bytes.

#include <string_view>

namespace kc {

// The bytes of a layout written as a UTF-8 literal.
inline std::string_view LayoutText(std::u8string_view layout) {
    return {reinterpret_cast<const char*>(layout.data()), layout.size()};
}

} // namespace kc
