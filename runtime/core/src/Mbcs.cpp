// MBCS-aware text helpers: byte kinds, case mapping and comparison per code page.

#include "rt/CodePage.h"
#include "rt/SortKey.h"

#include <cstdint>

namespace rt {

namespace {

// Byte length of the character at the 0-based position i (pos < s.size()).
std::size_t charLengthAt(std::string_view s, std::size_t i, bool doubleByte, Cardinal codePage) {
    // A lead byte forms a pair only when the next byte is a valid trail byte. Otherwise, and when
    // the lead byte is the last byte, it stands alone.
    if (doubleByte && i + 1 < s.size() && IsLeadByte(static_cast<unsigned char>(s[i]), codePage) &&
        IsTrailByte(static_cast<unsigned char>(s[i + 1]), codePage)) {
        return 2;
    }
    return 1;
}

// ASCII letters shift by 0x20 in every code page. Other bytes change only for code page 1252,
// where most of the range 0xE0..0xFE moves down by 0x20 (0xF7 excluded) and a few single bytes
// move by 0x10 or to 0x9F.
unsigned char upperByte(unsigned char c, bool latin1) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 0x20);
    }
    if (!latin1 || c < 0x80) {
        return c;
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<unsigned char>(c - 0x20);
    }
    switch (c) {
    case 0x9A: // s caron
    case 0x9C: // oe
    case 0x9E: // z caron
        return static_cast<unsigned char>(c - 0x10);
    case 0xFF: // y diaeresis
        return 0x9F;
    default:
        return c;
    }
}

// Reverses upperByte for the same bytes, so each case pair maps in both directions.
unsigned char lowerByte(unsigned char c, bool latin1) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned char>(c + 0x20);
    }
    if (!latin1 || c < 0x80) {
        return c;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return static_cast<unsigned char>(c + 0x20);
    }
    switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
        return static_cast<unsigned char>(c + 0x10);
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

// Only single-byte characters are mapped. The trail byte of a double-byte character is left alone
// even when it falls in 'a'..'z', and the length never changes.
AnsiString mapCase(std::string_view s, Cardinal codePage, bool upper) {
    codePage = ResolveCodePage(codePage);
    const bool doubleByte = IsDoubleByteCodePage(codePage);
    const bool latin1 = codePage == 1252;
    AnsiString out(s);
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t len = charLengthAt(out, i, doubleByte, codePage);
        if (len == 1) {
            const auto c = static_cast<unsigned char>(out[i]);
            out[i] = static_cast<char>(upper ? upperByte(c, latin1) : lowerByte(c, latin1));
        }
        i += len;
    }
    return out;
}

// Sort weights of one character: primary (letter), secondary (accent), tertiary (case).
struct Weights {
    std::uint32_t primary = 0;
    std::uint32_t secondary = 0;
    std::uint32_t tertiary = 0;
};

// Groups of the primary weight: controls < punctuation and symbols < digits < letters <
// double-byte characters.
constexpr std::uint32_t kSymbols = 0x100;
// The groups are 0x100 apart, so symbols, at kSymbols + c (at most 0x1FF), never reach the digits.
// A double-byte weight is at most 0x1FEFE, which fits in 17 bits.
constexpr std::uint32_t kDigits = 0x200;
constexpr std::uint32_t kLetters = 0x300;
constexpr std::uint32_t kDoubleByte = 0x10000;

// Base letter ('A'..'Z', or '[' for thorn, which sorts after Z) of a Latin-1 letter of code
// page 1252 in upper case, 0 when the byte is no letter.
char latin1Base(unsigned char upper) {
    if (upper >= 0xC0 && upper <= 0xC6) {
        return 'A';
    }
    switch (upper) {
    case 0xC7:
        return 'C';
    case 0xC8:
    case 0xC9:
    case 0xCA:
    case 0xCB:
        return 'E';
    case 0xCC:
    case 0xCD:
    case 0xCE:
    case 0xCF:
        return 'I';
    case 0xD0:
        return 'D';
    case 0xD1:
        return 'N';
    case 0xD2:
    case 0xD3:
    case 0xD4:
    case 0xD5:
    case 0xD6:
    case 0xD8:
    case 0x8C:
        return 'O';
    case 0xD9:
    case 0xDA:
    case 0xDB:
    case 0xDC:
        return 'U';
    case 0xDD:
    case 0x9F:
        return 'Y';
    case 0xDE:
        return '[';
    case 0xDF:
    case 0x8A:
        return 'S';
    case 0x8E:
        return 'Z';
    case 0x83:
        return 'F';
    default:
        return 0;
    }
}

// tertiary is 1 for upper case and 0 for lower case and non-letters, so with case taken into
// account "a" sorts before "A". An accented letter gets the primary weight of its base letter and
// its upper-case byte as secondary, so it sorts after the plain letter.
Weights singleByteWeights(unsigned char c, bool latin1) {
    const unsigned char upper = upperByte(c, latin1);
    Weights w;
    w.tertiary = upper != c ? 0 : (lowerByte(c, latin1) != c ? 1 : 0);
    if (c < 0x20 || c == 0x7F) {
        w.primary = c;
    } else if (c >= '0' && c <= '9') {
        w.primary = kDigits + (c - '0');
    } else if (upper >= 'A' && upper <= 'Z') {
        w.primary = kLetters + (upper - 'A');
    } else if (char base = latin1 ? latin1Base(upper) : 0; base != 0) {
        w.primary = kLetters + static_cast<std::uint32_t>(base - 'A');
        w.secondary = upper;
    } else {
        w.primary = kSymbols + c;
    }
    return w;
}

// Walks the characters of a text and yields their weights.
class WeightCursor {
public:
    WeightCursor(std::string_view s, Cardinal codePage, bool doubleByte, bool latin1)
        : m_s(s), m_codePage(codePage), m_doubleByte(doubleByte), m_latin1(latin1) {}

    bool atEnd() const { return m_pos >= m_s.size(); }

    // Double-byte weights order by lead byte and then trail byte, with secondary and tertiary left
    // at 0.
    Weights next() {
        const std::size_t len = charLengthAt(m_s, m_pos, m_doubleByte, m_codePage);
        const auto lead = static_cast<unsigned char>(m_s[m_pos]);
        Weights w;
        if (len == 2) {
            w.primary = kDoubleByte + (lead << 8) + static_cast<unsigned char>(m_s[m_pos + 1]);
        } else {
            w = singleByteWeights(lead, m_latin1);
        }
        m_pos += len;
        return w;
    }

private:
    std::string_view m_s;
    Cardinal m_codePage;
    bool m_doubleByte;
    bool m_latin1;
    std::size_t m_pos = 0;
};

// Compares one level across both whole texts. When one text runs out first it is the smaller, so a
// prefix sorts first.
int compareLevel(std::string_view a, std::string_view b, Cardinal codePage,
                 std::uint32_t Weights::*level) {
    const bool doubleByte = IsDoubleByteCodePage(codePage);
    const bool latin1 = codePage == 1252;
    WeightCursor ca(a, codePage, doubleByte, latin1);
    WeightCursor cb(b, codePage, doubleByte, latin1);
    while (!ca.atEnd() && !cb.atEnd()) {
        const std::uint32_t wa = ca.next().*level;
        const std::uint32_t wb = cb.next().*level;
        if (wa != wb) {
            return wa < wb ? -1 : 1;
        }
    }
    if (ca.atEnd() && cb.atEnd()) {
        return 0;
    }
    return ca.atEnd() ? -1 : 1;
}

// Compares level by level. "b" against "A" is decided at the primary level, 'B' > 'A', whatever
// the case. "a" against "A" ties on primary and secondary, then the tertiary 0 < 1 gives -1 when
// case-sensitive, or 0 when not.
int compare(std::string_view a, std::string_view b, Cardinal codePage, bool caseSensitive) {
    codePage = ResolveCodePage(codePage);
    if (int r = compareLevel(a, b, codePage, &Weights::primary); r != 0) {
        return r;
    }
    if (int r = compareLevel(a, b, codePage, &Weights::secondary); r != 0) {
        return r;
    }
    return caseSensitive ? compareLevel(a, b, codePage, &Weights::tertiary) : 0;
}

// Appends one level's weights of a text to a sort key: each weight in `width` bytes, most
// significant first, offset so that its first byte is never 0; a 0 byte ends the level, so a
// text that is a prefix of another sorts first, as compareLevel has it.
void appendLevel(AnsiString& key, std::string_view s, Cardinal codePage, bool doubleByte,
                 bool latin1, std::uint32_t Weights::*level, int width) {
    // For example, width 3 gives an offset of 0x10000, so the primary weight 0x302 for 'C' is
    // written as bytes 0x01 0x03 0x02. Width 1 turns the tertiary weights 0 and 1 into the bytes 1
    // and 2.
    const std::uint32_t offset = 1u << (8 * (width - 1));
    WeightCursor cursor(s, codePage, doubleByte, latin1);
    while (!cursor.atEnd()) {
        const std::uint32_t w = cursor.next().*level + offset;
        for (int i = width - 1; i >= 0; --i)
            key += static_cast<char>((w >> (8 * i)) & 0xFFu);
    }
    key += '\0';
}

} // namespace

// 0x81..0xFE is taken as the lead range for every double-byte code page.
bool IsLeadByte(unsigned char c, Cardinal codePage) {
    return IsDoubleByteCodePage(codePage) && c >= 0x81 && c <= 0xFE;
}

bool IsTrailByte(unsigned char c, Cardinal codePage) {
    switch (ResolveCodePage(codePage)) {
    case 936:
        return c >= 0x40 && c <= 0xFE && c != 0x7F;
    case 950:
        return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
    default:
        return false;
    }
}

// index is 1-based. The scan starts at byte 0, because a byte's role depends on all the bytes
// before it. For example, in 936 the bytes 0x81 0x40 0x41 make index 2 a trail byte and index 3 a
// single byte.
TMbcsByteType ByteType(std::string_view s, int index, Cardinal codePage) {
    if (index < 1 || static_cast<std::size_t>(index) > s.size()) {
        return mbSingleByte;
    }
    codePage = ResolveCodePage(codePage);
    const bool doubleByte = IsDoubleByteCodePage(codePage);
    const auto target = static_cast<std::size_t>(index - 1);
    std::size_t i = 0;
    while (true) {
        const std::size_t len = charLengthAt(s, i, doubleByte, codePage);
        if (target < i + len) {
            if (len == 1) {
                return mbSingleByte;
            }
            return target == i ? mbLeadByte : mbTrailByte;
        }
        i += len;
    }
}

// A trail byte reports 1, and an index out of range reports 0.
int CharLength(std::string_view s, int index, Cardinal codePage) {
    switch (ByteType(s, index, codePage)) {
    case mbLeadByte:
        return 2;
    case mbTrailByte:
        return 1;
    default:
        return index >= 1 && static_cast<std::size_t>(index) <= s.size() ? 1 : 0;
    }
}

AnsiString AnsiUpperCase(std::string_view s, Cardinal codePage) {
    return mapCase(s, codePage, true);
}

AnsiString AnsiLowerCase(std::string_view s, Cardinal codePage) {
    return mapCase(s, codePage, false);
}

int AnsiCompareStr(std::string_view a, std::string_view b, Cardinal codePage) {
    return compare(a, b, codePage, true);
}

int AnsiCompareText(std::string_view a, std::string_view b, Cardinal codePage) {
    return compare(a, b, codePage, false);
}

// Primary weights take 17 bits (3 bytes), secondary 8 (2 bytes with the offset), tertiary 1.
void AppendAnsiSortKey(AnsiString& key, std::string_view s, bool caseSensitive, Cardinal codePage) {
    // Compared as unsigned bytes, keys built with the same settings order texts as compare does.
    // When the primary levels are equal they have the same length, so the next level starts at the
    // same offset.
    codePage = ResolveCodePage(codePage);
    const bool doubleByte = IsDoubleByteCodePage(codePage);
    const bool latin1 = codePage == 1252;
    appendLevel(key, s, codePage, doubleByte, latin1, &Weights::primary, 3);
    appendLevel(key, s, codePage, doubleByte, latin1, &Weights::secondary, 2);
    if (caseSensitive)
        appendLevel(key, s, codePage, doubleByte, latin1, &Weights::tertiary, 1);
}

AnsiString AnsiSortKey(std::string_view s, bool caseSensitive, Cardinal codePage) {
    AnsiString key;
    // Each single-byte character takes 3 primary bytes and 2 secondary bytes, plus 1 tertiary byte
    // when case-sensitive. The 3 extra bytes cover the level terminators.
    key.reserve(s.size() * (caseSensitive ? 6 : 5) + 3);
    AppendAnsiSortKey(key, s, caseSensitive, codePage);
    return key;
}

bool AnsiSameText(std::string_view a, std::string_view b, Cardinal codePage) {
    // The size test is only a quick reject. Equal weights at every position imply equal byte
    // lengths, because single-byte and double-byte weights never coincide.
    return a.size() == b.size() && AnsiCompareText(a, b, codePage) == 0;
}

// Different bytes never weigh the same on all three levels, so equality is byte equality.
bool AnsiSameStr(std::string_view a, std::string_view b, Cardinal /*codePage*/) {
    return a == b;
}

// Matches are tried only at character starts, so a match that would begin on a trail byte is
// skipped. The result is a 1-based byte position, or 0 when there is no match.
int AnsiPos(std::string_view sub, std::string_view s, Cardinal codePage) {
    if (sub.empty() || sub.size() > s.size()) {
        return 0;
    }
    codePage = ResolveCodePage(codePage);
    const bool doubleByte = IsDoubleByteCodePage(codePage);
    for (std::size_t i = 0; i + sub.size() <= s.size();
         i += charLengthAt(s, i, doubleByte, codePage)) {
        if (s.compare(i, sub.size(), sub) == 0) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

} // namespace rt
