// A recursive-descent evaluator; nesting and length are bounded so hostile text cannot exhaust
// the stack.

#include "Calculator.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "rt/Exceptions.h"
#include "rt/SysUtils.h"

namespace host {

namespace {

// Run refuses text longer than this before parsing, so both the work done and the positions in
// error messages stay bounded.
constexpr std::size_t kMaxLength = 4096;
// Each parenthesis and each unary sign passes through unary once. For example, "((1))" reaches
// depth 3, and "--1" also reaches depth 3.
constexpr int kMaxDepth = 64;

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    // The whole text must be consumed. For "1 2", sum stops at the '2' (m_pos 2 of 3), so Run
    // reports "unexpected '2' at position 3".
    double Run() {
        if (m_text.size() > kMaxLength)
            fail("expression longer than " + std::to_string(kMaxLength) + " characters");
        skipBlanks();
        if (m_pos == m_text.size())
            fail("empty expression");
        const double value = sum();
        if (m_pos != m_text.size())
            unexpected();
        return value;
    }

private:
    // Positions in messages are 1-based: m_pos plus one.
    [[noreturn]] void fail(const std::string& what) const {
        throw rt::Exception("Calculator: " + what + " at position " + std::to_string(m_pos + 1));
    }
    [[noreturn]] void unexpected() const {
        if (m_pos >= m_text.size())
            fail("unexpected end");
        fail(std::string("unexpected '") + m_text[m_pos] + "'");
    }
    void skipBlanks() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    // Blanks after a token are consumed with it, so a successful take leaves m_pos on the next
    // non-blank character or at the end.
    bool take(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            skipBlanks();
            return true;
        }
        return false;
    }

    // sum and product loop rather than recurse on their own level, which makes operators
    // left-associative: "8-2-1" gives (8-2)-1 = 5, not 8-(2-1).
    double sum() {
        double value = product();
        while (true) {
            if (take('+'))
                value += product();
            else if (take('-'))
                value -= product();
            else
                return value;
        }
    }

    double product() {
        double value = unary();
        while (true) {
            if (take('*')) {
                value *= unary();
            } else if (m_pos < m_text.size() && m_text[m_pos] == '/') {
                // The slash's position is kept so the division-by-zero message points at the '/',
                // not past the divisor. "4/0" reports position 2.
                const std::size_t at = m_pos;
                take('/');
                const double divisor = unary();
                if (divisor == 0) {
                    m_pos = at;
                    fail("division by zero");
                }
                value /= divisor;
            } else {
                return value;
            }
        }
    }

    double unary() {
        // The depth is lowered only on a normal return. After a throw the Parser is discarded, so
        // a stale count does no harm.
        if (++m_depth > kMaxDepth)
            fail("nesting deeper than " + std::to_string(kMaxDepth));
        double value;
        if (take('-'))
            value = -unary();
        else if (take('+'))
            value = unary();
        else
            value = primary();
        --m_depth;
        return value;
    }

    double primary() {
        if (take('(')) {
            const double value = sum();
            if (!take(')'))
                unexpected();
            return value;
        }
        // A number is digits with at most one point, so ".5" and "5." are accepted. In "1.2.3"
        // scanning stops at the second '.', which Run then reports. Signs and exponents are not
        // part of a number here.
        const std::size_t start = m_pos;
        bool digits = false;
        bool point = false;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c >= '0' && c <= '9')
                digits = true;
            else if (c == '.' && !point)
                point = true;
            else
                break;
            ++m_pos;
        }
        // A lone "." or any non-digit rewinds to where the token began, so the error names its
        // first character.
        if (!digits) {
            m_pos = start;
            unexpected();
        }
        const double value =
            std::strtod(std::string(m_text.substr(start, m_pos - start)).c_str(), nullptr);
        skipBlanks();
        return value;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

} // namespace

double EvaluateExpression(std::string_view text) {
    const double value = Parser(text).Run();
    // A finite parse can still overflow in * or /, for example a long run of digits multiplied by
    // itself. The result is refused rather than returned as infinity.
    if (!std::isfinite(value))
        throw rt::Exception("Calculator: the result is out of range");
    return value;
}

rt::AnsiString CalcValueText(std::string_view text) {
    return rt::FloatToStr(EvaluateExpression(text));
}

} // namespace host
