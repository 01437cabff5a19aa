// Hashing and comparing identifiers as the runtime matches them: ASCII letters in any case.
// For unordered containers keyed by names, with lookups by string_view.
#pragma once

#include <cstddef>
#include <string_view>

#include "AsciiChars.h"
#include "rt/TypInfo.h"

namespace rt {

struct IdentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        std::size_t h = 14695981039346656037ull;
        for (char c : name)
            h = (h ^ static_cast<unsigned char>(upperAscii(c))) * 1099511628211ull;
        return h;
    }
};

struct IdentEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameIdent(a, b); }
};

} // namespace rt
