// Hash and equality for unordered containers keyed by text under the SameText rule (ASCII
// letters fold, other bytes compare as they are). Both are transparent, so a string_view finds
// a key without making a string.
#pragma once

#include <cstddef>
#include <string_view>

#include "rt/SysUtils.h"

namespace rt {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};

struct SameTextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return SameText(a, b);
    }
};

} // namespace rt
