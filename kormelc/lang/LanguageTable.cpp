/*
 * Parses a text list of BIG5 and GB entries into two arrays of 16-bit codes and uses them to
 * convert double-byte text between GB and Big5 byte pairs. ParseLanguageText fills
 * TLanguageTables. GBTableIndex and Big5TableIndex turn a lead/trail pair into an index into those
 * arrays. The WithTables converters look up each pair and call the caller's fallback when there is
 * no usable entry; the ByPlatform functions are such fallbacks. FoldChineseScripts sends each pair
 * to the other script and back, so both code pages end up in the forms the tables round-trip to.
 */
#include "lang/LanguageTable.h"

#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"

namespace kc {

namespace {

// Also true for an empty line, which lets the caller test front() only after this has ruled
// emptiness out.
bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reports a 1-based line number, counted over every line including blank ones and section headers.
[[noreturn]] void BadLine(int lineNo, std::string_view reason) {
    throw rt::EConvertError("Language line " + std::to_string(lineNo) + ": " + std::string(reason));
}

// The 16-bit code of an entry line: the second "="-separated field, one character skipped,
// then four hexadecimal digits.
std::uint16_t EntryCode(std::string_view line, int lineNo) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        BadLine(lineNo, "no \"=\" before the value");
    std::string_view value = line.substr(eq + 1);
    value = value.substr(0, value.find('='));
    if (value.size() < 5)
        BadLine(lineNo, "the value is not four hexadecimal digits");
    // Only uppercase hex digits are accepted. For a value "XA1B2" the first character is skipped
    // and the code becomes 0xA1B2.
    unsigned code = 0;
    for (int i = 1; i <= 4; ++i) {
        int d = HexDigit(value[i]);
        if (d < 0)
            BadLine(lineNo, "the value is not four hexadecimal digits");
        code = code << 4 | static_cast<unsigned>(d);
    }
    return static_cast<std::uint16_t>(code);
}

// A table entry with a target pair; both bytes at or below 0x20 means "no mapping".
bool UsableCode(std::uint16_t code) {
    return (code >> 8) > 0x20 || (code & 0xFF) > 0x20;
}

// False for a null table, a -1 index from an unmatched pair, an index past the end of the table,
// or an unusable code. code may already be overwritten when this returns false.
bool LookUp(const TLanguageTables* tables, bool gbTable, int index, std::uint16_t& code) {
    if (tables == nullptr || index < 0)
        return false;
    const auto& table = gbTable ? tables->GBToBig5 : tables->Big5ToGB;
    if (static_cast<std::size_t>(index) >= table.size())
        return false;
    code = table[static_cast<std::size_t>(index)];
    return UsableCode(code);
}

void AppendCode(rt::AnsiString& out, std::uint16_t code) {
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

} // namespace

TLanguageTables ParseLanguageText(std::string_view text) {
    TLanguageTables tables;
    bool inGB = false;
    int lineNo = 0;
    std::size_t pos = 0;
    // Uses <= so a last line without a newline is still read. A trailing newline, or empty text,
    // yields one empty line that is skipped as blank.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (IsBlankLine(line) || line.front() == '[')
            continue;
        // An entry's array position is its table index, so all BIG5 lines must precede the GB
        // lines and appear in index order.
        if (line.starts_with("BIG5")) {
            if (inGB)
                BadLine(lineNo, "a BIG5 entry after the GB entries");
            tables.Big5ToGB.push_back(EntryCode(line, lineNo));
        } else if (line.starts_with("GB")) {
            inGB = true;
            tables.GBToBig5.push_back(EntryCode(line, lineNo));
        } else {
            BadLine(lineNo, "neither a BIG5 nor a GB entry");
        }
    }
    return tables;
}

// Returns -1 outside the four ranges. Example: a=0xB0, b=0xA1 gives (0xB0-0xA1)*94 + 0 = 1410.
int GBTableIndex(unsigned char a, unsigned char b) {
    if (((a >= 0xA1 && a <= 0xA9) || (a >= 0xB0 && a <= 0xF7)) && b >= 0xA1 && b <= 0xFE)
        return (a - 0xA1) * 94 + (b - 0xA1);
    if (a >= 0x81 && a <= 0xA0 && b >= 0x40 && b <= 0xFE)
        return 8178 + (a - 0x81) * 191 + (b - 0x40);
    if (a >= 0xAA && a <= 0xFE && b >= 0x40 && b <= 0xA0)
        return 14290 + (a - 0xAA) * 97 + (b - 0x40);
    if (a >= 0xA8 && a <= 0xA9 && b >= 0x40 && b <= 0xA0)
        return 22535 + (a - 0xA8) * 97 + (b - 0x40);
    return -1;
}

// Each lead byte owns 157 slots: 63 for trail bytes 0x40..0x7E, then 94 for 0xA1..0xFE. For
// a=0xA1, b=0x7E the index is 62, and for b=0xA1 it is 63.
int Big5TableIndex(unsigned char a, unsigned char b) {
    if (a < 0xA1)
        return -1;
    if (b >= 0x40 && b <= 0x7E)
        return (a - 0xA1) * 157 + (b - 0x40);
    if (b >= 0xA1 && b <= 0xFE)
        return (a - 0xA1) * 157 + 63 + (b - 0xA1);
    return -1;
}

rt::AnsiString GBPairToBig5ByPlatform(std::string_view pair) {
    return rt::WideToAnsi(rt::AnsiToWide(pair, 936), 950);
}

rt::AnsiString Big5PairToGBByPlatform(std::string_view pair) {
    return rt::WideToAnsi(rt::AnsiToWide(pair, 950), 936);
}

rt::AnsiString GBToBig5WithTables(std::string_view text, const TLanguageTables* tables,
                                  const TPairFallback& fallback) {
    rt::AnsiString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto a = static_cast<unsigned char>(text[i]);
        // A lone 0x80 byte becomes a fixed pair, which Big5ToGBWithTables turns back into 0x80.
        if (a == 0x80) {
            out += "\xA3\xE1";
            continue;
        }
        // Once a lead byte and a trail other than 0x7F are seen, the two bytes are consumed even
        // if no range matches; that pair then goes to the fallback. A lead byte at the end of the
        // text is copied alone.
        if (a >= 0x81 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) != 0x7F) {
            auto b = static_cast<unsigned char>(text[i + 1]);
            std::uint16_t code = 0;
            if (LookUp(tables, true, GBTableIndex(a, b), code))
                AppendCode(out, code);
            else
                out += fallback(text.substr(i, 2));
            ++i;
            continue;
        }
        out += static_cast<char>(a);
    }
    return out;
}

rt::AnsiString Big5ToGBWithTables(std::string_view text, const TLanguageTables* tables,
                                  const TPairFallback& fallback) {
    rt::AnsiString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto a = static_cast<unsigned char>(text[i]);
        // Outside the two trail ranges, only the lead byte is copied, and the next byte is
        // examined on its own.
        if (a >= 0x80 && i + 1 < text.size()) {
            auto b = static_cast<unsigned char>(text[i + 1]);
            if ((b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE)) {
                std::uint16_t code = 0;
                if (a == 0xA3 && b == 0xE1)
                    out += '\x80';
                else if (LookUp(tables, false, Big5TableIndex(a, b), code))
                    AppendCode(out, code);
                else
                    out += fallback(text.substr(i, 2));
                ++i;
                continue;
            }
        }
        out += static_cast<char>(a);
    }
    return out;
}

namespace {

// The pair converted by the table alone; "" when the table has no usable entry.
rt::AnsiString ConvertPairByTable(std::string_view pair, const TLanguageTables* tables,
                                  bool fromGB) {
    const auto none = [](std::string_view) { return rt::AnsiString(); };
    rt::AnsiString out =
        fromGB ? GBToBig5WithTables(pair, tables, none) : Big5ToGBWithTables(pair, tables, none);
    // The none fallback adds nothing, so a missing entry leaves out shorter than 2 bytes and the
    // result is "".
    return out.size() == 2 && static_cast<unsigned char>(out[0]) >= 0x81 ? out : rt::AnsiString();
}

} // namespace

rt::AnsiString FoldChineseScripts(std::string_view text, const TLanguageTables* tables,
                                  unsigned codePage) {
    // Without tables, or for any other code page, the text is returned as it is.
    if (tables == nullptr || (codePage != 936 && codePage != 950))
        return rt::AnsiString(text);
    const bool gbText = codePage == 936;
    rt::AnsiString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Bytes below 0x81, 0xFF and a final lead byte with no trail are copied unchanged.
        if (lead < 0x81 || lead == 0xFF || i + 1 >= text.size()) {
            out += static_cast<char>(lead);
            continue;
        }
        const std::string_view pair = text.substr(i, 2);
        ++i;
        // If pair P maps to Q and Q maps back to P', P' is written. If either step finds no entry,
        // the original pair is kept.
        const rt::AnsiString there = ConvertPairByTable(pair, tables, gbText);
        const rt::AnsiString back =
            there.empty() ? rt::AnsiString() : ConvertPairByTable(there, tables, !gbText);
        out += back.empty() ? rt::AnsiString(pair) : back;
    }
    return out;
}

} // namespace kc
