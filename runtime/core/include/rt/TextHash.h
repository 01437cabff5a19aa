// Hash and equality for unordered containers keyed by text under the SameText rule (ASCII
// letters fold, other bytes compare as they are). Both are transparent, so a string_view finds
// a key without making a string. Inline: they sit on the path of every late-bound call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rt {

namespace text_hash_detail {
// UpperCase's rule for one byte.
constexpr unsigned char FoldAscii(char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}
} // namespace text_hash_detail

struct TextHash {
    using is_transparent = void;
    // Not noexcept on purpose: libstdc++ then keeps each node's hash, so a lookup compares
    // texts only on a matching hash instead of hashing the keys it walks past.
    std::size_t operator()(std::string_view s) const {
        // Folded bytes gathered eight at a time into a word, one multiply per word.
        std::uint64_t hash = 0xcbf29ce484222325ull ^ s.size();
        std::uint64_t word = 0;
        std::size_t i = 0;
        for (char c : s) {
            word = (word << 8) | text_hash_detail::FoldAscii(c);
            if (++i % 8 == 0) {
                hash = (hash ^ word) * 0x100000001b3ull;
                word = 0;
            }
        }
        hash = (hash ^ word) * 0x100000001b3ull;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
};

struct SameTextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (text_hash_detail::FoldAscii(a[i]) != text_hash_detail::FoldAscii(b[i]))
                return false;
        return true;
    }
};

} // namespace rt
