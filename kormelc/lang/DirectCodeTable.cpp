#include "lang/DirectCodeTable.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <unordered_map>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kc {

namespace {

constexpr std::size_t PairCount = 0x10000;

constexpr std::size_t BlockBytes = 64;

// The most blocks converted in one pass: every lead byte's place in the pass is listed first,
// then every listed character converted in one loop, whose end is mispredicted once a pass
// rather than once a block.
constexpr std::size_t PassBlocks = 64;
constexpr std::size_t PassBytes = PassBlocks * BlockBytes;

// The most lead bytes a pass lists, and the listing's spill: places are written eight at a time.
constexpr std::size_t PassLeads = PassBytes / 2 + 8;

// Every usable target pair leads with a byte of 0x81 or more; this is that byte's high bit in a
// table entry (the pair's first byte in memory).
constexpr std::uint16_t LeadHighBit = std::endian::native == std::endian::little ? 0x0080 : 0x8000;

// Results from this size up ask for 2 MiB pages: the kernel then maps and clears the fresh
// result in a few faults rather than one per 4 KiB page.
constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
constexpr std::size_t HugePageAdviceFrom = 2 * HugePageBytes;

constexpr std::uint64_t HighBits = 0x8080808080808080ULL;

bool UsableCode(std::uint16_t code) {
    return (code >> 8) > 0x20 || (code & 0xFF) > 0x20;
}

// The pair's bytes as they lie in memory, read or written with one 16-bit move.
std::uint16_t InMemoryOrder(std::uint16_t code) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code & 0xFF)};
    std::uint16_t stored = 0;
    std::memcpy(&stored, bytes, 2);
    return stored;
}

// Where a pair's entry is: its two bytes read as one 16-bit value in memory order, so a lookup
// is one load from the text.
std::uint16_t LoadPair(const unsigned char* pair) {
    std::uint16_t index;
    std::memcpy(&index, pair, 2);
    return index;
}

std::size_t PairIndex(unsigned char lead, unsigned char trail) {
    const unsigned char pair[2] = {lead, trail};
    return LoadPair(pair);
}

std::uint16_t Entry(const std::vector<std::uint16_t>& table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return 0;
    const std::uint16_t code = table[static_cast<std::size_t>(index)];
    return UsableCode(code) ? InMemoryOrder(code) : 0;
}

bool IsBig5Trail(unsigned b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

// Asks for the whole 2 MiB pages inside a large buffer to be mapped as huge pages. Only a hint:
// where the kernel has none to give, the pages stay 4 KiB and nothing else changes.
void AdviseHugePages(char* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < HugePageAdviceFrom)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + HugePageBytes - 1) & ~(HugePageBytes - 1);
    const std::uintptr_t last = (start + bytes) & ~(HugePageBytes - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// The result, reserved for the input's size (growing when fallbacks or euros make it longer)
// and written once: never cleared first.
rt::AnsiString ReservedResult(std::size_t inputBytes) {
    rt::AnsiString text;
    text.reserve(inputBytes);
    AdviseHugePages(text.data(), text.capacity());
    return text;
}

// The fallback's answers within one text, so a character repeated does not pay again.
class FallbackMemo {
public:
    explicit FallbackMemo(const TPairFallback& fallback) : m_fallback(fallback) {}
    const rt::AnsiString& Of(const unsigned char* pair) {
        const auto key = static_cast<std::uint16_t>(pair[0] << 8 | pair[1]);
        auto found = m_answers.find(key);
        if (found == m_answers.end())
            found =
                m_answers
                    .emplace(key,
                             m_fallback(std::string_view(reinterpret_cast<const char*>(pair), 2)))
                    .first;
        return found->second;
    }

private:
    const TPairFallback& m_fallback;
    std::unordered_map<std::uint16_t, rt::AnsiString> m_answers;
};

// Bit i set when byte i of the 64 bytes at p has its high bit set.
std::uint64_t HighBitMask64(const unsigned char* p) {
#if defined(__SSE2__)
    const auto* bytes = reinterpret_cast<const __m128i*>(p);
    const auto m0 = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(bytes)));
    const auto m1 = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(bytes + 1)));
    const auto m2 = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(bytes + 2)));
    const auto m3 = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(bytes + 3)));
    return std::uint64_t{m0} | std::uint64_t{m1} << 16 | std::uint64_t{m2} << 32 |
           std::uint64_t{m3} << 48;
#else
    std::uint64_t mask = 0;
    for (int k = 0; k < 8; ++k) {
        std::uint64_t word;
        std::memcpy(&word, p + 8 * k, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        mask |= ((((word & HighBits) >> 7) * 0x0102040810204080ULL) >> 56) << (8 * k);
    }
    return mask;
#endif
}

// The lead bytes among the high bytes of a block that starts on a character boundary. A run of
// high bytes starts with a lead byte and alternates lead, trail (a low byte never leads, so the
// byte before a run ends whatever came before). The runs that start at odd places are found by
// adding their even starts: the carry clears exactly the runs that start at an even place.
std::uint64_t LeadBytes(std::uint64_t high) {
    constexpr std::uint64_t Even = 0x5555555555555555ULL;
    const std::uint64_t starts = high & ~(high << 1);
    const std::uint64_t oddRuns = (high + (starts & Even)) & high;
    const std::uint64_t evenRuns = high & ~oddRuns;
    return (evenRuns & Even) | (oddRuns & ~Even);
}

// For every byte value: the places of its set bits, lowest first, and how many there are.
struct TBitPlaces {
    std::array<std::array<std::uint16_t, 8>, 256> At{};
    std::array<std::uint8_t, 256> Count{};
};

constexpr TBitPlaces MakeBitPlaces() {
    TBitPlaces places;
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned n = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if ((byte >> bit & 1u) != 0)
                places.At[byte][n++] = static_cast<std::uint16_t>(bit);
        places.Count[byte] = static_cast<std::uint8_t>(n);
    }
    return places;
}

constexpr TBitPlaces BitPlaces = MakeBitPlaces();

// Appends to places the positions of the set bits of mask, each plus base; writes up to eight
// entries past the last one appended. Returns the new count.
std::size_t ListBits(std::uint64_t mask, std::uint16_t base, std::uint16_t* places,
                     std::size_t count) {
#if defined(__SSE2__)
    __m128i offset = _mm_set1_epi16(static_cast<short>(base));
    const __m128i eight = _mm_set1_epi16(8);
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) {
        const unsigned byte = static_cast<unsigned>(mask & 0xFFu);
        mask >>= 8;
        const __m128i at = _mm_add_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(BitPlaces.At[byte].data())), offset);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(places + count), at);
        count += BitPlaces.Count[byte];
        offset = _mm_add_epi16(offset, eight);
    }
#else
    for (unsigned k = 0; k < 8; ++k) {
        const unsigned byte = static_cast<unsigned>(mask >> (8 * k)) & 0xFFu;
        for (unsigned j = 0; j < 8; ++j)
            places[count + j] = static_cast<std::uint16_t>(BitPlaces.At[byte][j] + base + 8 * k);
        count += BitPlaces.Count[byte];
    }
#endif
    return count;
}

// One pass of the block loop: up to PassBlocks whole blocks of the input copied to Bytes and
// each double-byte character's code written over it in place.
struct TPass {
    // The pass's output; a lead byte last writes its trail one byte past the blocks.
    std::array<char, PassBytes + 8> Bytes;
    // Each block's lead bytes.
    std::array<std::uint64_t, PassBlocks> Leads;
    // The places of the lead bytes, in order.
    std::array<std::uint16_t, PassLeads> Places;
};

// Converts `blocks` whole blocks at in (one byte more readable) into pass.Bytes. Returns the
// bytes taken (a lead byte last takes its trail); sets complete when every target led with a
// high byte, so that pass.Bytes holds the output of those bytes.
std::size_t ConvertPass(const unsigned char* in, std::size_t blocks, const std::uint16_t* table,
                        TPass& pass, bool& complete) {
    char* const out = pass.Bytes.data();
    std::memcpy(out, in, blocks * BlockBytes);
    std::size_t count = 0;
    // 1 when the block before ended on a lead byte: this block's first byte is its trail.
    std::uint64_t carry = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::uint64_t leads = LeadBytes(HighBitMask64(in + block * BlockBytes) & ~carry);
        pass.Leads[block] = leads;
        count = ListBits(leads, static_cast<std::uint16_t>(block * BlockBytes), pass.Places.data(),
                         count);
        carry = leads >> 63;
    }
    // One AND per character tells whether every target led with a high byte.
    std::uint16_t allHigh = LeadHighBit;
    const std::uint16_t* const places = pass.Places.data();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned at = places[i];
        const std::uint16_t code = table[LoadPair(in + at)];
        allHigh &= code;
        std::memcpy(out + at, &code, 2);
    }
    complete = allHigh != 0;
    return blocks * BlockBytes + carry;
}

// The conversion both directions share. SlowPair(p, out) handles a pair whose entry is 0 (two
// bytes or more left at p): appends its output and returns how many input bytes it took.
// LastByte(byte, out) handles a lone last byte. Whole blocks go a pass at a time; the
// characters a pass's table cannot convert are put in by SlowPair, and the last bytes go one
// at a time.
template <typename SlowPair, typename LastByte>
rt::AnsiString ConvertDirect(std::string_view text, const std::uint16_t* table, SlowPair slowPair,
                             LastByte lastByte) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    rt::AnsiString out = ReservedResult(text.size());
    // One character that needs more than the block loop's lookup; returns the bytes it took.
    const auto slowCharacter = [&](const unsigned char* at) -> std::size_t {
        const std::uint16_t code = table[LoadPair(at)];
        if (code == 0)
            return slowPair(at, out);
        out.append(reinterpret_cast<const char*>(&code), 2);
        return 2;
    };
    // One character (or a run of eight ASCII bytes) from p, which has two bytes or more left.
    const auto step = [&] {
        if (p[0] >= 0x80) {
            p += slowCharacter(p);
            return;
        }
        std::size_t ascii = 1;
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & HighBits) == 0)
                ascii = 8;
        }
        out.append(reinterpret_cast<const char*>(p), ascii);
        p += ascii;
    };
    // Only texts longer than a block need one; not cleared, as a pass reads only what it wrote.
    std::unique_ptr<TPass> pass;
    if (text.size() > BlockBytes)
        pass = std::make_unique_for_overwrite<TPass>();
    // Passes shrink after one stops early (dense euros or broken pairs), and grow back.
    std::size_t passBlocks = PassBlocks;
    while (end - p >= 2) {
        // Whole blocks, and the byte after them readable for a last lead's trail.
        const std::size_t blocks =
            std::min(passBlocks * BlockBytes, static_cast<std::size_t>(end - p) - 1) / BlockBytes;
        if (blocks == 0) {
            step();
            continue;
        }
        bool complete = false;
        const std::size_t taken = ConvertPass(p, blocks, table, *pass, complete);
        const char* const bytes = pass->Bytes.data();
        if (complete) {
            out.append(bytes, taken);
            p += taken;
            passBlocks = std::min(PassBlocks, 2 * passBlocks);
            continue;
        }
        // The characters whose targets did not lead with a high byte, in order. Between them
        // the pass's output stands; a character that took one byte where the pass took two
        // ends the pass when the next byte is high (the pass paired it wrongly).
        std::size_t done = 0;
        bool stopped = false;
        for (std::size_t block = 0; block < blocks && !stopped; ++block) {
            const auto* blockOut =
                reinterpret_cast<const unsigned char*>(bytes + block * BlockBytes);
            std::uint64_t missing = pass->Leads[block] & ~HighBitMask64(blockOut);
            for (; missing != 0; missing &= missing - 1) {
                const std::size_t at = block * BlockBytes + std::countr_zero(missing);
                if (at < done)
                    continue;
                out.append(bytes + done, at - done);
                const std::size_t took = slowCharacter(p + at);
                done = at + took;
                if (took == 1) {
                    if (p[done] >= 0x80) {
                        stopped = true;
                        break;
                    }
                    // The pass wrote this character's code over the low byte after it.
                    out += static_cast<char>(p[done]);
                    ++done;
                }
            }
        }
        if (!stopped) {
            out.append(bytes + done, taken - done);
            done = taken;
        }
        p += done;
        passBlocks = stopped ? std::max<std::size_t>(1, passBlocks / 4)
                             : std::min(PassBlocks, 2 * passBlocks);
    }
    if (p < end)
        lastByte(*p, out);
    return out;
}

} // namespace

TDirectCodeTables MakeDirectCodeTables(const TLanguageTables* tables) {
    TDirectCodeTables direct;
    direct.GBToBig5.assign(PairCount, 0);
    direct.Big5ToGB.assign(PairCount, 0);
    if (tables == nullptr)
        return direct;
    for (unsigned a = 0x81; a <= 0xFF; ++a) {
        for (unsigned b = 0; b <= 0xFF; ++b) {
            const std::size_t value =
                PairIndex(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
            if (b != 0x7F)
                direct.GBToBig5[value] =
                    Entry(tables->GBToBig5, GBTableIndex(static_cast<unsigned char>(a),
                                                         static_cast<unsigned char>(b)));
            if (IsBig5Trail(b) && !(a == 0xA3 && b == 0xE1))
                direct.Big5ToGB[value] =
                    Entry(tables->Big5ToGB, Big5TableIndex(static_cast<unsigned char>(a),
                                                           static_cast<unsigned char>(b)));
        }
    }
    return direct;
}

rt::AnsiString GBToBig5Direct(std::string_view text, const TDirectCodeTables& direct,
                              const TPairFallback& fallback) {
    FallbackMemo memo(fallback);
    const auto slowPair = [&memo](const unsigned char* p, rt::AnsiString& out) -> std::size_t {
        if (p[0] == 0x80) {
            out += "\xA3\xE1";
            return 1;
        }
        if (p[1] == 0x7F) {
            out += static_cast<char>(p[0]);
            return 1;
        }
        out += memo.Of(p);
        return 2;
    };
    const auto lastByte = [](unsigned char a, rt::AnsiString& out) {
        if (a == 0x80)
            out += "\xA3\xE1";
        else
            out += static_cast<char>(a);
    };
    return ConvertDirect(text, direct.GBToBig5.data(), slowPair, lastByte);
}

rt::AnsiString Big5ToGBDirect(std::string_view text, const TDirectCodeTables& direct,
                              const TPairFallback& fallback) {
    FallbackMemo memo(fallback);
    const auto slowPair = [&memo](const unsigned char* p, rt::AnsiString& out) -> std::size_t {
        if (!IsBig5Trail(p[1])) {
            out += static_cast<char>(p[0]);
            return 1;
        }
        if (p[0] == 0xA3 && p[1] == 0xE1)
            out += '\x80';
        else
            out += memo.Of(p);
        return 2;
    };
    const auto lastByte = [](unsigned char a, rt::AnsiString& out) { out += static_cast<char>(a); };
    return ConvertDirect(text, direct.Big5ToGB.data(), slowPair, lastByte);
}

} // namespace kc
