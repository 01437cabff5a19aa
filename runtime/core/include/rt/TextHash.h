// Hash and equality for unordered containers keyed by text under the SameText rule (ASCII
// letters fold, other bytes compare as they are). Both are transparent, so a string_view finds
// a key without making a string. Inline: they sit on the path of every late-bound call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rt {

namespace text_hash_detail {
// The loads below put a text's first byte in a word's lowest byte.
static_assert(std::endian::native == std::endian::little);

// UpperCase's rule for one byte.
constexpr unsigned char FoldAscii(char c) {
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// FoldAscii on each byte of a word at once: bytes from 'a' to 'z' lose 0x20, no others change.
constexpr std::uint64_t FoldAsciiWord(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t high = 0x8080808080808080ull;
    const std::uint64_t low = x & ~high;
    // No byte carries into the next: low bytes are at most 0x7F and the addends below 0x20.
    const std::uint64_t atLeastA = low + ones * (0x80 - 'a');
    const std::uint64_t aboveZ = low + ones * (0x80 - 'z' - 1);
    const std::uint64_t lower = atLeastA & ~aboveZ & ~x & high;
    return x - (lower >> 2);
}

// Eight bytes of p as a word.
inline std::uint64_t LoadWord(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Four bytes of p as a word.
inline std::uint64_t LoadHalf(const char* p) {
    std::uint32_t half;
    std::memcpy(&half, p, sizeof half);
    return half;
}

// The last n (fewer than eight) bytes of a text as a word, the missing bytes zero: two or
// three loads that overlap (a byte in both is the same byte) instead of a loop per byte.
inline std::uint64_t LoadTail(const char* p, std::size_t n) {
    if (n >= 4)
        return LoadHalf(p) | LoadHalf(p + n - 4) << (8 * (n - 4));
    if (n == 0)
        return 0;
    const auto byte = [p](std::size_t i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    };
    return byte(0) | byte(n / 2) | byte(n - 1);
}
} // namespace text_hash_detail

struct TextHash {
    using is_transparent = void;
    // Not noexcept on purpose: libstdc++ then keeps each node's hash, so a lookup compares
    // texts only on a matching hash instead of hashing the keys it walks past.
    std::size_t operator()(std::string_view s) const {
        using namespace text_hash_detail;
        // Folded eight bytes at a time, one multiply per word.
        std::uint64_t hash = 0xcbf29ce484222325ull ^ s.size();
        const char* p = s.data();
        std::size_t n = s.size();
        for (; n >= 8; p += 8, n -= 8)
            hash = (hash ^ FoldAsciiWord(LoadWord(p))) * 0x9E3779B97F4A7C15ull;
        hash = (hash ^ FoldAsciiWord(LoadTail(p, n))) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
};

struct SameTextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        using namespace text_hash_detail;
        if (a.size() != b.size())
            return false;
        std::size_t i = 0;
        for (; a.size() - i >= 8; i += 8)
            if (FoldAsciiWord(LoadWord(a.data() + i)) != FoldAsciiWord(LoadWord(b.data() + i)))
                return false;
        const std::size_t n = a.size() - i;
        return FoldAsciiWord(LoadTail(a.data() + i, n)) == FoldAsciiWord(LoadTail(b.data() + i, n));
    }
};

} // namespace rt
