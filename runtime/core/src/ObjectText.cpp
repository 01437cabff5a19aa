// Reader of the classic object-text layout format into a syntax tree (see ObjectText.h).

#include "rt/ObjectText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "rt/CodePage.h"
#include "rt/HexDigit.h"

namespace rt::objtext {

namespace {

// Objects, lists and collections may nest this deep; deeper input is refused rather than
// recursed into.
constexpr int kMaxDepth = 256;
// Code page the string values are stored in.
constexpr Cardinal kDesignCodePage = 936;

// Thrown by Parser::fail from any depth and caught only in ParseObjectText, which turns the offset
// into a line and column.
struct ParseError {
    std::string reason;
    std::size_t offset;
};

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isIdentStart(char c) {
    return isLetter(c) || c == '_';
}
bool isIdentChar(char c) {
    return isIdentStart(c) || isDigit(c);
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Folds case by setting bit 0x20 on both sides. Callers compare only against keywords written in
// letters.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

// Code points above U+FFFF become a surrogate pair. For 0x1F600, subtracting 0x10000 leaves
// 0xF600, which gives high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
void appendCodePoint(WideString& w, std::uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        w.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        w.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        // A surrogate written as #55357#56832 pairs up with its partner in the wide text.
        w.push_back(static_cast<char16_t>(cp));
    }
}

// Recursive-descent reader over a borrowed string_view, with m_pos as the single cursor. Every
// error is thrown as ParseError, so no partial results pass back up the call chain.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    ObjectNode parseDocument() {
        // A leading UTF-8 byte order mark is skipped.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") {
            m_pos = 3;
        }
        skipSpace();
        if (atEnd()) {
            fail("Unexpected end of text; 'object' expected", m_pos);
        }
        const std::string_view word = peekWord();
        if (!isObjectKeyword(word)) {
            fail("Expected 'object', 'inherited' or 'inline'", m_pos);
        }
        ObjectNode root;
        parseObject(root);
        skipSpace();
        // Only whitespace may follow the root object's 'end'.
        if (!atEnd()) {
            fail("Unexpected text after the final 'end'", m_pos);
        }
        return root;
    }

    // 1-based line of offset; offsets asked for while parsing grow, so counting goes on from
    // the last answer.
    int lineOf(std::size_t offset) {
        // An offset below the previous one restarts counting from the start of the text. This
        // keeps later lookups, such as the error offset, correct.
        if (offset < m_countedTo) {
            m_countedTo = 0;
            m_countedLines = 1;
        }
        m_countedLines += static_cast<int>(
            std::count(m_text.begin() + m_countedTo, m_text.begin() + offset, '\n'));
        m_countedTo = offset;
        return m_countedLines;
    }

    int columnOf(std::size_t offset) const {
        // Searching from offset - 1 means a newline at offset itself counts as the end of the
        // previous line. The column is 1-based and counts bytes, not characters.
        const std::size_t newline = m_text.rfind('\n', offset == 0 ? 0 : offset - 1);
        const std::size_t lineStart =
            newline == std::string_view::npos || newline >= offset ? 0 : newline + 1;
        return static_cast<int>(offset - lineStart) + 1;
    }

private:
    // Counts one level of nesting for as long as it lives.
    class DepthGuard {
    public:
        // Objects, lists and collections each hold a guard, so their nesting counts together
        // against kMaxDepth. The destructor also runs while a ParseError unwinds.
        DepthGuard(Parser& parser, std::size_t offset) : m_parser(parser) {
            if (++m_parser.m_depth > kMaxDepth) {
                m_parser.fail("Nesting too deep", offset);
            }
        }
        ~DepthGuard() { --m_parser.m_depth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        Parser& m_parser;
    };

    [[noreturn]] void fail(std::string reason, std::size_t offset) {
        throw ParseError{std::move(reason), offset};
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Returns '\0' past the end. That matches none of the character tests, so loops stop at the
    // end without separate bounds checks.
    char peek(std::size_t ahead = 0) const {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }

    void skipSpace() {
        while (!atEnd() && isSpace(m_text[m_pos])) {
            ++m_pos;
        }
    }

    // The identifier starting at the current position ("" when none), not consumed.
    std::string_view peekWord() const {
        if (atEnd() || !isIdentStart(m_text[m_pos])) {
            return {};
        }
        std::size_t end = m_pos + 1;
        while (end < m_text.size() && isIdentChar(m_text[end])) {
            ++end;
        }
        return m_text.substr(m_pos, end - m_pos);
    }

    static bool isObjectKeyword(std::string_view word) {
        return sameText(word, "object") || sameText(word, "inherited") || sameText(word, "inline");
    }

    // Whether the word at the current position is followed by '=' or '.', which makes it a
    // property name even when it is spelled like a keyword.
    bool wordStartsProperty(std::string_view word) const {
        // Makes "end = 5" or "object.Left = 3" read as properties rather than keywords.
        std::size_t i = m_pos + word.size();
        while (i < m_text.size() && isSpace(m_text[i])) {
            ++i;
        }
        return i < m_text.size() && (m_text[i] == '=' || m_text[i] == '.');
    }

    // The end of the text as the place of an error: "... expected".
    [[noreturn]] void failAtEnd(std::string_view expected) {
        fail("Unexpected end of text; " + std::string(expected) + " expected", m_text.size());
    }

    // Reports running out of text differently from a wrong character, so the message names the end
    // of the text.
    std::string_view readIdent(std::string_view what) {
        const std::string_view word = peekWord();
        if (word.empty()) {
            if (atEnd()) {
                failAtEnd(what);
            }
            fail("Expected " + std::string(what), m_pos);
        }
        m_pos += word.size();
        return word;
    }

    // Name.Name.Name, without blanks.
    AnsiString readDottedName(std::string_view what) {
        AnsiString name(readIdent(what));
        // A dot continues the name only if an identifier starts right after it, so "A. B" ends at
        // "A".
        while (peek() == '.' && isIdentStart(peek(1))) {
            ++m_pos;
            name.push_back('.');
            name.append(readIdent(what));
        }
        return name;
    }

    // At the keyword: object/inherited/inline [Name:] Class [[index]] ... end
    void parseObject(ObjectNode& node) {
        // The line is recorded before the keyword is consumed, so it points at the keyword.
        DepthGuard guard(*this, m_pos);
        node.line = lineOf(m_pos);
        const std::string_view keyword = peekWord();
        node.kind = sameText(keyword, "object")      ? ObjectKind::Object
                    : sameText(keyword, "inherited") ? ObjectKind::Inherited
                                                     : ObjectKind::Inline;
        m_pos += keyword.size();
        skipSpace();
        const std::string_view first = readIdent("a component name or class name");
        skipSpace();
        // "object Button1: TButton" gives a name and a class, while "object TButton" gives only a
        // class.
        if (peek() == ':') {
            ++m_pos;
            skipSpace();
            node.name = AnsiString(first);
            node.className = AnsiString(readIdent("a class name after ':'"));
            skipSpace();
        } else {
            node.className = AnsiString(first);
        }
        // The position among the inherited children; the tree does not keep it.
        if (peek() == '[') {
            ++m_pos;
            skipSpace();
            if (!isDigit(peek())) {
                fail("Expected a number after '['", m_pos);
            }
            // The digits are skipped without being converted.
            while (isDigit(peek())) {
                ++m_pos;
            }
            skipSpace();
            if (peek() != ']') {
                fail("Expected ']'", m_pos);
            }
            ++m_pos;
        }
        while (true) {
            skipSpace();
            if (atEnd()) {
                failAtEnd("'end'");
            }
            const std::string_view word = peekWord();
            // Keywords count only when not followed by '=' or '.'. Any other identifier, including
            // a keyword used as a name, starts a property.
            if (!word.empty() && !wordStartsProperty(word)) {
                if (sameText(word, "end")) {
                    m_pos += word.size();
                    return;
                }
                if (isObjectKeyword(word)) {
                    node.children.emplace_back();
                    parseObject(node.children.back());
                    continue;
                }
            }
            // A character that cannot start an identifier can begin neither a property nor an
            // object.
            if (word.empty()) {
                fail("Expected a property, an object or 'end'", m_pos);
            }
            node.properties.emplace_back();
            parseProperty(node.properties.back());
        }
    }

    void parseProperty(Property& property) {
        property.line = lineOf(m_pos);
        property.name = readDottedName("a property name");
        skipSpace();
        if (peek() != '=') {
            if (atEnd()) {
                failAtEnd("'='");
            }
            fail("Expected '=' after property name", m_pos);
        }
        ++m_pos;
        parseValue(property.value);
    }

    void parseValue(Value& value) {
        skipSpace();
        if (atEnd()) {
            failAtEnd("a value");
        }
        const char c = peek();
        // The first character selects the value kind. A sign or '$' always means a number.
        if (c == '\'' || c == '#') {
            parseString(value);
        } else if (isDigit(c) || c == '-' || c == '+' || c == '$') {
            parseNumber(value);
        } else if (isIdentStart(c)) {
            value.kind = ValueKind::Identifier;
            value.text = readDottedName("an identifier");
        } else if (c == '[') {
            parseSet(value);
        } else if (c == '(') {
            parseList(value);
        } else if (c == '<') {
            parseCollection(value);
        } else if (c == '{') {
            parseBinary(value);
        } else {
            fail("Expected a value", m_pos);
        }
    }

    void parseNumber(Value& value) {
        const std::size_t start = m_pos;
        bool negative = false;
        if (peek() == '-' || peek() == '+') {
            negative = peek() == '-';
            ++m_pos;
        }
        // The hex digits are shifted into 64 bits, and more than 16 digits are refused. The sign
        // is applied by unsigned negation, so "-$1" gives -1.
        if (peek() == '$') {
            ++m_pos;
            std::uint64_t bits = 0;
            std::size_t digits = 0;
            for (; HexDigitValue(peek()) >= 0; ++m_pos, ++digits) {
                bits = (bits << 4) | static_cast<std::uint64_t>(HexDigitValue(peek()));
            }
            // A digit run followed by identifier characters, such as "$1G" or "12abc", is refused
            // as one malformed token.
            if (digits == 0 || isIdentChar(peek())) {
                fail("Invalid number", start);
            }
            if (digits > 16) {
                fail("Integer value out of range", start);
            }
            value.kind = ValueKind::Integer;
            value.integer = static_cast<Int64>(negative ? 0 - bits : bits);
            return;
        }
        const std::size_t digitsStart = m_pos;
        if (!isDigit(peek())) {
            fail("Invalid number", start);
        }
        bool isFloat = false;
        while (isDigit(peek())) {
            ++m_pos;
        }
        if (peek() == '.') {
            isFloat = true;
            ++m_pos;
            while (isDigit(peek())) {
                ++m_pos;
            }
        }
        // The exponent is taken only when a digit follows. "1e" leaves 'e' in place, and the check
        // below then refuses it.
        if ((peek() == 'E' || peek() == 'e') &&
            (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            isFloat = true;
            // Skips 'E' and either its sign or its first digit; the loop takes the rest.
            m_pos += 2;
            while (isDigit(peek())) {
                ++m_pos;
            }
        }
        const std::size_t numberEnd = m_pos;
        // Suffixes of single, date and currency values.
        const char suffix = static_cast<char>(peek() | 0x20);
        // The suffix is excluded from the parsed text because numberEnd was fixed before it.
        // "12.5c" gives Float 12.5 and "3d" gives Float 3.
        if ((suffix == 's' || suffix == 'd' || suffix == 'c') && !isIdentChar(peek(1))) {
            isFloat = true;
            ++m_pos;
        }
        if (isIdentChar(peek()) || peek() == '.') {
            fail("Invalid number", start);
        }
        // A leading '+' is dropped because from_chars does not accept it, while '-' is kept.
        const char* first = m_text.data() + (negative ? start : digitsStart);
        const char* last = m_text.data() + numberEnd;
        if (isFloat) {
            double number = 0;
            const auto [end, ec] = std::from_chars(first, last, number);
            if (ec != std::errc() || end != last) {
                fail("Invalid floating point value", start);
            }
            value.kind = ValueKind::Float;
            value.number = number;
        } else {
            Int64 integer = 0;
            // A value outside Int64, such as 9223372036854775808, fails here, while
            // "-9223372036854775808" fits.
            const auto [end, ec] = std::from_chars(first, last, integer);
            if (ec != std::errc() || end != last) {
                fail("Integer value out of range", start);
            }
            value.kind = ValueKind::Integer;
            value.integer = integer;
        }
    }

    // 'text'#13#10'more' + 'next' ... gathered as UTF-16, then stored in the design code page.
    void parseString(Value& value) {
        WideString text;
        while (true) {
            readStringParts(text);
            // Restores the cursor when no '+' follows, so the string ends right after its last
            // part.
            const std::size_t afterParts = m_pos;
            skipSpace();
            if (peek() != '+') {
                m_pos = afterParts;
                break;
            }
            ++m_pos;
            skipSpace();
            if (atEnd()) {
                failAtEnd("a string after '+'");
            }
            // A '+' must be followed by another quoted part or character code; '+' before anything
            // else is an error.
            if (peek() != '\'' && peek() != '#') {
                fail("Expected a string after '+'", m_pos);
            }
        }
        value.kind = ValueKind::String;
        // The whole concatenation is converted once. A surrogate pair split over two '#' codes is
        // therefore joined before conversion.
        value.text = WideToAnsi(text, kDesignCodePage);
    }

    void readStringParts(WideString& text) {
        while (peek() == '\'' || peek() == '#') {
            if (peek() == '\'') {
                readQuoted(text);
            } else {
                readCharCode(text);
            }
        }
    }

    void readQuoted(WideString& text) {
        // A doubled quote keeps one quote: 'It''s' gathers "It'" and then "s". A line break before
        // the closing quote is an error.
        const std::size_t open = m_pos++;
        std::string utf8;
        std::size_t segment = m_pos;
        while (true) {
            if (atEnd() || peek() == '\n' || peek() == '\r') {
                fail("Unterminated string", open);
            }
            if (peek() == '\'') {
                if (peek(1) == '\'') {
                    utf8.append(m_text.substr(segment, m_pos + 1 - segment));
                    m_pos += 2;
                    segment = m_pos;
                    continue;
                }
                utf8.append(m_text.substr(segment, m_pos - segment));
                ++m_pos;
                break;
            }
            ++m_pos;
        }
        text += Utf8ToWide(utf8);
    }

    void readCharCode(WideString& text) {
        const std::size_t start = m_pos++;
        // Accepts #65 and #$41. Decimal digits also go through HexDigitValue, which gives them the
        // same values.
        const bool hex = peek() == '$';
        if (hex) {
            ++m_pos;
        }
        std::uint64_t code = 0;
        std::size_t digits = 0;
        while (hex ? HexDigitValue(peek()) >= 0 : isDigit(peek())) {
            code = code * (hex ? 16 : 10) + static_cast<std::uint64_t>(HexDigitValue(peek()));
            code = std::min<std::uint64_t>(code, 0x110000); // stays invalid, never overflows
            ++m_pos;
            ++digits;
        }
        // "#" or "#$" with no digits, and any code above U+10FFFF, are refused. At most 24
        // characters of the text are quoted in the message.
        if (digits == 0 || code > 0x10FFFF) {
            const std::size_t shown = std::min<std::size_t>(m_pos - start, 24);
            fail("Invalid character code " + std::string(m_text.substr(start, shown)), start);
        }
        appendCodePoint(text, static_cast<std::uint32_t>(code));
    }

    // Elements are identifiers or digit runs kept as text. A trailing comma, as in "[a,]", fails
    // because ']' is not an element.
    void parseSet(Value& value) {
        value.kind = ValueKind::Set;
        ++m_pos;
        skipSpace();
        if (peek() == ']') {
            ++m_pos;
            return;
        }
        while (true) {
            skipSpace();
            if (atEnd()) {
                failAtEnd("']'");
            }
            if (isIdentStart(peek())) {
                value.setItems.emplace_back(readIdent("a set element"));
            } else if (isDigit(peek())) {
                const std::size_t start = m_pos;
                while (isDigit(peek())) {
                    ++m_pos;
                }
                value.setItems.emplace_back(m_text.substr(start, m_pos - start));
            } else {
                fail("Expected a set element", m_pos);
            }
            skipSpace();
            if (atEnd()) {
                failAtEnd("']'");
            }
            if (peek() == ']') {
                ++m_pos;
                return;
            }
            if (peek() != ',') {
                fail("Expected ',' or ']'", m_pos);
            }
            ++m_pos;
        }
    }

    // Items are separated only by whitespace, with no commas. Each item may be any value,
    // including a nested list.
    void parseList(Value& value) {
        DepthGuard guard(*this, m_pos);
        value.kind = ValueKind::List;
        ++m_pos;
        while (true) {
            skipSpace();
            if (atEnd()) {
                failAtEnd("')'");
            }
            if (peek() == ')') {
                ++m_pos;
                return;
            }
            value.list.emplace_back();
            parseValue(value.list.back());
        }
    }

    // Reads "<item ... end item ... end>". Items hold only properties: a word such as 'object'
    // there is read as a property name and then fails on the missing '='.
    void parseCollection(Value& value) {
        DepthGuard guard(*this, m_pos);
        value.kind = ValueKind::Collection;
        ++m_pos;
        while (true) {
            skipSpace();
            if (atEnd()) {
                failAtEnd("'>'");
            }
            if (peek() == '>') {
                ++m_pos;
                return;
            }
            if (!sameText(peekWord(), "item")) {
                fail("Expected 'item' or '>'", m_pos);
            }
            CollectionItem& item = value.items.emplace_back();
            item.line = lineOf(m_pos);
            // sameText accepted exactly four letters, so adding 4 skips "item".
            m_pos += 4;
            while (true) {
                skipSpace();
                if (atEnd()) {
                    failAtEnd("'end'");
                }
                const std::string_view word = peekWord();
                // An 'end' followed by '=' or '.' is a property of the item, not its close.
                if (sameText(word, "end") && !wordStartsProperty(word)) {
                    m_pos += word.size();
                    break;
                }
                if (word.empty()) {
                    fail("Expected a property or 'end'", m_pos);
                }
                parseProperty(item.properties.emplace_back());
            }
        }
    }

    // Reads pairs of hex digits as bytes into value.text, for example "{0A 1b}" gives 0x0A, 0x1B.
    // Whitespace is allowed anywhere, even between the two digits of one byte.
    void parseBinary(Value& value) {
        value.kind = ValueKind::Binary;
        ++m_pos;
        // Holds the pending upper digit of a byte, or -1 when none is pending.
        int high = -1;
        while (true) {
            if (atEnd()) {
                failAtEnd("'}'");
            }
            const char c = peek();
            if (c == '}') {
                if (high >= 0) {
                    fail("Odd number of hex digits in binary data", m_pos);
                }
                ++m_pos;
                return;
            }
            if (!isSpace(c)) {
                const int digit = HexDigitValue(c);
                if (digit < 0) {
                    fail("Invalid character in binary data", m_pos);
                }
                if (high < 0) {
                    high = digit;
                } else {
                    value.text.push_back(static_cast<char>((high << 4) | digit));
                    high = -1;
                }
            }
            ++m_pos;
        }
    }

    // Borrowed view: the text must outlive the parser.
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_depth = 0;
    // Cache for lineOf: the offset counted up to, and the line number at that offset.
    std::size_t m_countedTo = 0;
    int m_countedLines = 1;
};

} // namespace

ParseResult ParseObjectText(std::string_view utf8Text) {
    ParseResult result;
    Parser parser(utf8Text);
    try {
        // On a ParseError the root is not assigned. The error fields carry the reason and the
        // offset, with its line and column computed by the same parser.
        result.root = parser.parseDocument();
    } catch (const ParseError& e) {
        result.error = e.reason;
        result.offset = e.offset;
        result.line = parser.lineOf(e.offset);
        result.column = parser.columnOf(e.offset);
    }
    return result;
}

} // namespace rt::objtext
