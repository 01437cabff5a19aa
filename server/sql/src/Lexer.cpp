/*
 * Splits statement text into tokens for the parser and stops at the first problem with a refusal
 * giving offset, line and column. Blanks and both comment styles are dropped, words and quoted
 * names are upper-cased, string literals are unescaped and numbers are normalised. Bytes of 0x80
 * and above are accepted only as well-formed UTF-8 inside words, quoted names and strings. Token
 * positions come from a running mark, so consecutive tokens are located without rescanning from
 * the start.
 */
#include "kormel/sql/Lexer.h"

#include <array>
#include <string>

#include "kormel/sql/Ascii.h"

namespace kormel::sql {

namespace {

bool isAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when it is malformed.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 and above would go
    // past U+10FFFF, so all of them fall to the final branch and count as malformed.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // After E0 the second byte must be at least A0, which rules out overlong three-byte forms;
        // after ED it may be at most 9F, which keeps out the UTF-16 surrogates U+D800 to U+DFFF.
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // After F0 the second byte must be at least 90, which rules out overlong forms; after F4
        // it may be at most 8F, so nothing above U+10FFFF passes.
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as malformed.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto d = static_cast<unsigned char>(text[i + k]);
        // Only the first continuation byte uses the narrowed range. For example, E2 82 AC passes
        // because 82 and AC both lie in 80..BF, and the function returns 3.
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (d < lo || d > hi)
            return 0;
    }
    return length;
}

// Holds the text, a read offset and a position mark; run is meant to be called once per instance.
class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    // Alternates between skipping blanks and comments and reading one token. Any failure returns
    // at once with the tokens read so far, the refusal filled in, and no end marker.
    LexResult run() {
        LexResult result;
        while (true) {
            if (!skipBlanksAndComments(result.refusal))
                return result;
            if (m_pos >= m_text.size())
                break;
            Token token;
            if (!next(token, result.refusal))
                return result;
            result.tokens.push_back(std::move(token));
        }
        // A default Token marks the end and is positioned at the text's length, so "unexpected
        // end" refusals point just past the last character.
        Token end;
        end.pos = at(m_text.size());
        result.tokens.push_back(std::move(end));
        return result;
    }

private:
    // Position of an offset at or after the last one asked for, found without rescanning.
    SourcePos at(std::size_t offset) {
        // An offset behind the mark gets a full scan from the start and leaves the mark where it
        // is.
        if (offset < m_mark.offset)
            return positionOf(m_text, offset);
        for (std::size_t i = m_mark.offset; i < offset && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++m_mark.line;
                m_mark.column = 1;
            } else {
                ++m_mark.column;
            }
        }
        m_mark.offset = offset;
        return m_mark;
    }

    // Always returns false, so callers can write return fail(...). The position comes from a full
    // scan because a refusal happens at most once per run.
    bool fail(Refusal& refusal, std::size_t offset, std::string reason) {
        refusal.pos = positionOf(m_text, offset);
        refusal.reason = std::move(reason);
        return false;
    }

    // A byte that may continue an identifier; non-ASCII bytes must form valid UTF-8.
    std::size_t identifierCharLength(std::size_t i) const {
        // "#" is accepted with letters, digits and "_". A byte of 0x80 or above counts only as the
        // start of a whole valid UTF-8 sequence, and that sequence's length is returned so callers
        // can step over it.
        const auto c = static_cast<unsigned char>(m_text[i]);
        if (isAsciiLetter(c) || isDigit(c) || c == '_' || c == '#')
            return 1;
        if (c >= 0x80)
            return utf8Length(m_text, i);
        return 0;
    }

    bool skipBlanksAndComments(Refusal& refusal) {
        while (m_pos < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_pos]);
            if (isBlank(c)) {
                ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "--") {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "/*") {
                const std::size_t close = m_text.find("*/", m_pos + 2);
                if (close == std::string_view::npos)
                    return fail(refusal, m_pos, "Unterminated comment");
                m_pos = close + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Called only when m_pos is inside the text and on neither a blank nor a comment.
    bool next(Token& token, Refusal& refusal) {
        const std::size_t start = m_pos;
        token.pos = at(start);
        const auto c = static_cast<unsigned char>(m_text[m_pos]);
        bool ok = true;
        if (c == 0) {
            return fail(refusal, start, "NUL byte in statement text");
        } else if ((c == 'N' || c == 'n') && m_text.substr(m_pos + 1, 1) == "'") {
            ++m_pos;
            ok = lexString(token, refusal, start);
        } else if (c == '\'') {
            ok = lexString(token, refusal, start);
        } else if (c == '[' || c == '"') {
            ok = lexQuotedIdentifier(token, refusal, c == '[' ? ']' : '"');
        } else if (isDigit(c) || (c == '.' && m_pos + 1 < m_text.size() &&
                                  isDigit(static_cast<unsigned char>(m_text[m_pos + 1])))) {
            ok = lexNumber(token, refusal);
        } else if (isAsciiLetter(c) || c == '_' || c == '#' || c >= 0x80) {
            // A bad UTF-8 lead byte is refused here, before any scanning.
            if (identifierCharLength(m_pos) == 0)
                return fail(refusal, start, "Invalid UTF-8 byte in statement text");
            while (m_pos < m_text.size()) {
                const std::size_t n = identifierCharLength(m_pos);
                if (n == 0)
                    break;
                m_pos += n;
            }
            // A scan that stops on a byte of 0x80 or above has met a malformed sequence inside the
            // word. The word is refused there rather than split.
            if (m_pos < m_text.size() && static_cast<unsigned char>(m_text[m_pos]) >= 0x80)
                return fail(refusal, m_pos, "Invalid UTF-8 byte in statement text");
            token.kind = TokenKind::Identifier;
            token.value = upperAscii(m_text.substr(start, m_pos - start));
        } else if (m_text.substr(m_pos, 2) == "$$") {
            m_pos += 2;
            token.kind = TokenKind::Company;
            token.value = "$$";
        } else if (c == ';') {
            ++m_pos;
            token.kind = TokenKind::Semicolon;
            token.value = ";";
        } else {
            ok = lexSymbol(token, refusal);
        }
        if (!ok)
            return false;
        // text is the raw slice of the source, including quotes and any N prefix, while value
        // holds the normalised form.
        token.text = m_text.substr(start, m_pos - start);
        return true;
    }

    bool lexString(Token& token, Refusal& refusal, std::size_t start) {
        ++m_pos; // opening quote
        std::string value;
        while (true) {
            if (m_pos >= m_text.size())
                return fail(refusal, start, "Unterminated string literal");
            const auto c = static_cast<unsigned char>(m_text[m_pos]);
            // A doubled quote stands for one quote in the value: 'it''s' yields it's. String
            // values keep their case.
            if (c == '\'') {
                if (m_text.substr(m_pos + 1, 1) == "'") {
                    value.push_back('\'');
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            if (c == 0)
                return fail(refusal, m_pos, "NUL byte in statement text");
            // A multi-byte character is copied whole only after its encoding has been checked.
            if (c >= 0x80) {
                const std::size_t n = utf8Length(m_text, m_pos);
                if (n == 0)
                    return fail(refusal, m_pos, "Invalid UTF-8 byte in statement text");
                value.append(m_text.substr(m_pos, n));
                m_pos += n;
                continue;
            }
            value.push_back(static_cast<char>(c));
            ++m_pos;
        }
        token.kind = TokenKind::String;
        token.value = std::move(value);
        return true;
    }

    // Quoted names may hold identifier characters and blanks only, so a name can never carry
    // quotes, terminators or comment marks into rendered text.
    bool lexQuotedIdentifier(Token& token, Refusal& refusal, char close) {
        const std::size_t start = m_pos;
        ++m_pos;
        std::string value;
        while (true) {
            if (m_pos >= m_text.size())
                return fail(refusal, start, "Unterminated quoted name");
            const auto c = static_cast<unsigned char>(m_text[m_pos]);
            // There is no doubling escape: the first closing character always ends the name.
            if (c == static_cast<unsigned char>(close)) {
                ++m_pos;
                break;
            }
            // Space is the only blank allowed, so a tab or newline inside a name is refused.
            if (c == ' ') {
                value.push_back(' ');
                ++m_pos;
                continue;
            }
            const std::size_t n = identifierCharLength(m_pos);
            if (n == 0) {
                if (c == 0)
                    return fail(refusal, m_pos, "NUL byte in statement text");
                if (c >= 0x80)
                    return fail(refusal, m_pos, "Invalid UTF-8 byte in statement text");
                return fail(refusal, m_pos, "Character not allowed in a quoted name");
            }
            value.append(m_text.substr(m_pos, n));
            m_pos += n;
        }
        // A name made only of spaces, such as "[  ]", is refused.
        if (value.find_first_not_of(' ') == std::string::npos)
            return fail(refusal, start, "Empty quoted name");
        token.kind = TokenKind::QuotedIdentifier;
        // Upper-casing gives quoted and plain names the same form, so "[Name]" and NAME compare
        // equal.
        token.value = upperAscii(value);
        return true;
    }

    bool lexNumber(Token& token, Refusal& refusal) {
        const std::size_t start = m_pos;
        bool decimal = false;
        auto digits = [&] {
            while (m_pos < m_text.size() && isDigit(static_cast<unsigned char>(m_text[m_pos])))
                ++m_pos;
        };
        digits();
        // A dot followed by another dot is left for the ".." symbol, so "1..2" lexes as 1, "..",
        // 2.
        if (m_pos < m_text.size() && m_text[m_pos] == '.' && m_text.substr(m_pos, 2) != "..") {
            decimal = true;
            ++m_pos;
            digits();
        }
        // An "e" not followed by digits (after an optional sign) is not treated as an exponent. In
        // "1e" the "e" is then refused below as malformed.
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            std::size_t p = m_pos + 1;
            if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
                ++p;
            if (p < m_text.size() && isDigit(static_cast<unsigned char>(m_text[p]))) {
                decimal = true;
                m_pos = p;
                digits();
            }
        }
        // A number directly followed by a word character, such as "12abc", is refused rather than
        // split.
        if (m_pos < m_text.size() && identifierCharLength(m_pos) != 0)
            return fail(refusal, m_pos, "Malformed number");
        token.kind = decimal ? TokenKind::Decimal : TokenKind::Integer;
        token.value = std::string(m_text.substr(start, m_pos - start));
        // ".5" is stored as "0.5" and "5." as "5.0".
        if (token.value.front() == '.')
            token.value.insert(0, "0");
        if (token.value.back() == '.')
            token.value.push_back('0');
        return true;
    }

    bool lexSymbol(Token& token, Refusal& refusal) {
        static constexpr std::array<std::string_view, 6> twoChar = {
            "<>", "!=", "<=", ">=", "||", ".."};
        const std::string_view two = m_text.substr(m_pos, 2);
        // The two-character symbols are tried first, so "<=" is never lexed as "<" followed by
        // "=".
        for (std::string_view s : twoChar) {
            if (two == s) {
                m_pos += 2;
                token.kind = TokenKind::Symbol;
                token.value = std::string(s);
                return true;
            }
        }
        const char c = m_text[m_pos];
        if (std::string_view("=<>+-*/%,.()").find(c) != std::string_view::npos) {
            ++m_pos;
            token.kind = TokenKind::Symbol;
            token.value = std::string(1, c);
            return true;
        }
        // Control characters are reported without placing the raw byte in the message.
        if (static_cast<unsigned char>(c) < 0x20)
            return fail(refusal, m_pos, "Control character in statement text");
        return fail(refusal, m_pos, std::string("Unexpected character '") + c + "'");
    }

    // The text is borrowed, not copied, so it must outlive the lexer.
    std::string_view m_text;
    std::size_t m_pos = 0;
    // The last position handed out by at, which the next call starts from.
    SourcePos m_mark;
};

} // namespace

// Counts from the start of the text on every call. Offsets past the end stop the count at the last
// character but are stored as given.
SourcePos positionOf(std::string_view text, std::size_t offset) {
    SourcePos pos;
    pos.offset = offset;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++pos.line;
            pos.column = 1;
        } else {
            ++pos.column;
        }
    }
    return pos;
}

LexResult tokenize(std::string_view text) {
    return Lexer(text).run();
}

} // namespace kormel::sql
