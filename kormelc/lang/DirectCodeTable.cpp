#include "lang/DirectCodeTable.h"

#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kc {

namespace {

constexpr std::size_t PairCount = 0x10000;
// Input bytes converted per pass before the output's room is checked again.
constexpr std::size_t ChunkBytes = 1u << 15;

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

// The output buffer: written through a pointer, grown when a chunk might not fit.
class Output {
public:
    explicit Output(std::size_t inputBytes) { m_text.resize(inputBytes + inputBytes / 8 + 64); }

    // Room for `bytes` more bytes at the write position.
    char* Reserve(char* at, std::size_t bytes) {
        const std::size_t used = static_cast<std::size_t>(at - m_text.data());
        if (m_text.size() - used < bytes)
            m_text.resize(std::max(used + bytes, m_text.size() + m_text.size() / 2));
        return m_text.data() + used;
    }
    rt::AnsiString Finish(const char* at) {
        m_text.resize(static_cast<std::size_t>(at - m_text.data()));
        return std::move(m_text);
    }
    char* Begin() { return m_text.data(); }

private:
    rt::AnsiString m_text;
};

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

constexpr std::uint64_t HighBits = 0x8080808080808080ULL;

constexpr std::size_t BlockBytes = 64;

// Bit i set when byte i of the 64 bytes at p has its high bit set.
std::uint64_t HighBitMask64(const unsigned char* p) {
#if defined(__SSE2__)
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes)))
                << (16 * k);
    }
    return mask;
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

// Converts the 64 bytes at p (BlockBytes + 1 readable): the bytes are copied and each
// double-byte character's code written over it in place. A lead byte last takes its trail with
// it (65 bytes). When a character has no entry, the bytes before it are kept and false is
// returned with p on that character, for the slow path.
bool ConvertBlock(const unsigned char*& p, char*& o, const std::uint16_t* table) {
    // Locals, so the writes to the output are not taken to move the pointers.
    const unsigned char* const in = p;
    char* const out = o;
    std::memcpy(out, in, BlockBytes);
    std::uint64_t leads = LeadBytes(HighBitMask64(in));
    const std::size_t consumed = BlockBytes + (leads >> 63);
    std::uint64_t missing = 0;
    while (leads != 0) {
        const int at = std::countr_zero(leads);
        const std::uint16_t code = table[LoadPair(in + at)];
        missing |= static_cast<std::uint64_t>(code == 0) << at;
        std::memcpy(out + at, &code, 2);
        leads &= leads - 1;
    }
    const std::size_t kept = missing == 0 ? consumed : std::countr_zero(missing);
    p = in + kept;
    o = out + kept;
    return missing == 0;
}

// The conversion loop both directions share. SlowPair handles a position whose entry is 0
// with at least two bytes left, writes its output and returns how many input bytes it took;
// LastByte handles a lone last byte. Blocks of 64 bytes go through ConvertBlock; a character it
// leaves, and the last bytes, go one at a time.
template <typename SlowPair, typename LastByte>
rt::AnsiString ConvertDirect(std::string_view text, const std::uint16_t* table, SlowPair slowPair,
                             LastByte lastByte) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    Output output(text.size());
    char* o = output.Begin();
    // One character (or a run of eight ASCII bytes) from p, which has two bytes or more left.
    const auto step = [&](const unsigned char* chunkEnd) {
        const unsigned a = p[0];
        if (a < 0x80) {
            if (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if ((word & HighBits) == 0) {
                    std::memcpy(o, p, 8);
                    o += 8;
                    p += 8;
                    return;
                }
            }
            *o++ = static_cast<char>(a);
            ++p;
            return;
        }
        const std::uint16_t code = table[LoadPair(p)];
        if (code != 0) {
            std::memcpy(o, &code, 2);
            o += 2;
            p += 2;
            return;
        }
        p += slowPair(p, output, o, 2 * static_cast<std::size_t>(chunkEnd - p) + 2 * BlockBytes);
    };
    while (end - p >= 2) {
        const unsigned char* const chunkEnd =
            static_cast<std::size_t>(end - p) > ChunkBytes ? p + ChunkBytes : end;
        // Each input byte gives at most two output bytes outside the slow path; a block or pair
        // may run BlockBytes + 1 past the chunk.
        o = output.Reserve(o, 2 * static_cast<std::size_t>(chunkEnd - p) + 2 * BlockBytes);
        while (p<chunkEnd&& static_cast<std::size_t>(end - p)> BlockBytes) {
            if (!ConvertBlock(p, o, table))
                step(chunkEnd);
        }
        while (p < chunkEnd && end - p >= 2)
            step(chunkEnd);
    }
    if (p < end) {
        o = output.Reserve(o, 2);
        lastByte(*p, o);
    }
    return output.Finish(o);
}

// Appends bytes to the output, keeping room for what the chunk may still write.
void AppendSlow(Output& output, char*& o, std::string_view bytes, std::size_t chunkRoom) {
    o = output.Reserve(o, bytes.size() + chunkRoom);
    std::memcpy(o, bytes.data(), bytes.size());
    o += bytes.size();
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
    const auto slowPair = [&memo](const unsigned char* p, Output& output, char*& o,
                                  std::size_t chunkRoom) -> std::size_t {
        if (p[0] == 0x80) {
            AppendSlow(output, o, "\xA3\xE1", chunkRoom);
            return 1;
        }
        if (p[1] == 0x7F) {
            *o++ = static_cast<char>(p[0]);
            return 1;
        }
        AppendSlow(output, o, memo.Of(p), chunkRoom);
        return 2;
    };
    const auto lastByte = [](unsigned char a, char*& o) {
        if (a == 0x80) {
            std::memcpy(o, "\xA3\xE1", 2);
            o += 2;
        } else {
            *o++ = static_cast<char>(a);
        }
    };
    return ConvertDirect(text, direct.GBToBig5.data(), slowPair, lastByte);
}

rt::AnsiString Big5ToGBDirect(std::string_view text, const TDirectCodeTables& direct,
                              const TPairFallback& fallback) {
    FallbackMemo memo(fallback);
    const auto slowPair = [&memo](const unsigned char* p, Output& output, char*& o,
                                  std::size_t chunkRoom) -> std::size_t {
        if (!IsBig5Trail(p[1])) {
            *o++ = static_cast<char>(p[0]);
            return 1;
        }
        if (p[0] == 0xA3 && p[1] == 0xE1)
            *o++ = '\x80';
        else
            AppendSlow(output, o, memo.Of(p), chunkRoom);
        return 2;
    };
    const auto lastByte = [](unsigned char a, char*& o) { *o++ = static_cast<char>(a); };
    return ConvertDirect(text, direct.Big5ToGB.data(), slowPair, lastByte);
}

} // namespace kc
