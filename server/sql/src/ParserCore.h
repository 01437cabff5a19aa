/*
 * Declares the Parser that turns the lexer's tokens into a Statement, a condition expression or an
 * order-by list, together with its token helpers, name and table-reference parsing, and nesting
 * limits. Each entry point parses its form and then, unless the text is empty, calls finish to
 * require that every token has been used. A failure records only the first refusal and returns
 * false through every caller, so callers must look at the refusal rather than at a partial result.
 * Nesting is bounded by a running depth counter and by a height stored on every node, both capped
 * at the smaller of the policy's maxDepth and 500.
 */
#pragma once

// The recursive-descent parser behind parseStatement, parseCondition and parseOrderBy: the
// token helpers here, statements in ParserStatements.cpp, expressions in ParserExpressions.cpp.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kormel/sql/Ast.h"
#include "kormel/sql/Lexer.h"
#include "kormel/sql/Policy.h"
#include "kormel/sql/Refusal.h"
#include "kormel/sql/Token.h"

namespace kormel::sql::detail {

// True for words that end an expression or a clause and so can never be a name or an alias.
bool isReserved(std::string_view upperWord);

// A missing optional child, such as a LIKE with no ESCAPE, counts as height 0.
inline std::uint32_t heightOf(const ExprPtr& e) {
    return e ? e->height : 0;
}

class Parser {
public:
    // However generous a policy is, nesting stays well inside the stack.
    static constexpr std::uint32_t hardDepthCap = 500;

    // Expects the token list as tokenize returns it, ending with the end marker. The limits are
    // held by reference and must outlive the parser.
    Parser(std::string_view text, std::vector<Token> tokens, const Limits& limits)
        : m_text(text), m_tokens(std::move(tokens)), m_limits(limits),
          m_maxDepth(std::min(limits.maxDepth, hardDepthCap)) {}

    Refusal& refusal() { return m_refusal; }

    // Dispatches on the first word; finish then refuses anything left after the statement.
    bool statement(Statement& out) {
        const Token& t = peek();
        if (t.isWord("SELECT")) {
            Select select;
            if (!parseSelect(select))
                return false;
            out = std::move(select);
        } else if (t.isWord("INSERT")) {
            Insert insert;
            if (!parseInsert(insert))
                return false;
            out = std::move(insert);
        } else if (t.isWord("UPDATE")) {
            Update update;
            if (!parseUpdate(update))
                return false;
            out = std::move(update);
        } else if (t.isWord("DELETE")) {
            Delete del;
            if (!parseDelete(del))
                return false;
            out = std::move(del);
        } else if (t.kind == TokenKind::End) {
            return fail(t, "Empty statement");
        } else {
            return fail(t, "Only SELECT, INSERT, UPDATE and DELETE statements are accepted");
        }
        return finish();
    }

    // An empty text is accepted and leaves out null.
    bool condition(ExprPtr& out) {
        if (peek().kind == TokenKind::End)
            return true;
        if (!parseExpr(out))
            return false;
        return finish();
    }

    // An empty text is accepted and leaves out empty.
    bool orderList(std::vector<OrderItem>& out) {
        if (peek().kind == TokenKind::End)
            return true;
        if (!parseOrderItems(out))
            return false;
        return finish();
    }

private:
    // ---- token access ----------------------------------------------------------------------

    const Token& peek(std::size_t ahead = 0) const {
        // Reads past the end return the final token, the end marker, so lookahead never leaves the
        // vector.
        const std::size_t i = std::min(m_index + ahead, m_tokens.size() - 1);
        return m_tokens[i];
    }
    const Token& take() {
        const Token& t = peek();
        // The index never moves beyond the end marker, so repeated takes at the end keep returning
        // it.
        if (m_index + 1 < m_tokens.size())
            ++m_index;
        return t;
    }
    bool acceptWord(std::string_view word) {
        if (!peek().isWord(word))
            return false;
        take();
        return true;
    }
    bool acceptSymbol(std::string_view symbol) {
        if (!peek().isSymbol(symbol))
            return false;
        take();
        return true;
    }
    bool expectWord(std::string_view word) {
        if (acceptWord(word))
            return true;
        return fail(peek(), "Expected " + std::string(word));
    }
    bool expectSymbol(std::string_view symbol) {
        if (acceptSymbol(symbol))
            return true;
        return fail(peek(), "Expected '" + std::string(symbol) + "'");
    }

    // Only the first reason is kept; later calls made while failures unwind do not overwrite it.
    bool fail(const Token& at, std::string reason) {
        if (!m_refusal.refused()) {
            m_refusal.pos = at.pos;
            m_refusal.reason = std::move(reason);
        }
        return false;
    }
    bool unexpected(const Token& at) {
        if (at.kind == TokenKind::End)
            return fail(at, "Unexpected end of text");
        // The quoted token text is cut to 40 characters.
        return fail(at, "Unexpected '" + std::string(at.text.substr(0, 40)) + "'");
    }

    // The whole text must be used up: at most one ";" and nothing after it, not even a comment.
    bool finish() {
        const Token& t = peek();
        if (t.kind == TokenKind::Semicolon) {
            const Token& after = peek(1);
            if (after.kind != TokenKind::End)
                return fail(after, "Stacked statements are not allowed");
            // Comments produce no tokens, so the raw text after the ";" is searched for any byte
            // that is not a blank. For example, "SELECT 1; -- x" is refused at the "-".
            const std::size_t rest = t.pos.offset + 1;
            const std::size_t solid = m_text.find_first_not_of(" \t\r\n\f\v", rest);
            if (solid != std::string_view::npos)
                return fail(Token{TokenKind::End, {}, {}, positionOf(m_text, solid)},
                            "Text after the statement terminator is not allowed");
            return true;
        }
        if (t.kind == TokenKind::End)
            return true;
        // Set operators are refused by name instead of with a generic "unexpected".
        if (t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT"))
            return fail(t, t.value + " is not allowed");
        // A statement keyword following a complete statement is reported as stacking.
        if (t.isWord("SELECT") || t.isWord("INSERT") || t.isWord("UPDATE") || t.isWord("DELETE") ||
            t.isWord("DROP") || t.isWord("EXEC") || t.isWord("CREATE") || t.isWord("ALTER") ||
            t.isWord("TRUNCATE") || t.isWord("DECLARE") || t.isWord("WAITFOR") || t.isWord("GRANT"))
            return fail(t, "Stacked statements are not allowed");
        return unexpected(t);
    }

    // ---- nesting guard ---------------------------------------------------------------------

    struct DepthGuard {
        // Raises the depth for as long as the guard lives and lowers it again on every return
        // path.
        Parser& parser;
        explicit DepthGuard(Parser& p) : parser(p) { ++parser.m_depth; }
        ~DepthGuard() { --parser.m_depth; }
    };
    // Called right after a guard increments the depth, so a depth of m_maxDepth + 1 is the first
    // that is refused.
    bool tooDeep() {
        if (m_depth <= m_maxDepth)
            return false;
        fail(peek(), "Expression nesting is too deep");
        return true;
    }
    // Failure is signalled by returning nullptr, which every caller checks.
    ExprPtr make(SourcePos pos, std::uint32_t height, Expr::Node node) {
        auto e = std::make_unique<Expr>();
        e->pos = pos;
        e->height = height;
        e->node = std::move(node);
        if (height > m_maxDepth) {
            fail(Token{TokenKind::End, {}, {}, pos}, "Expression nesting is too deep");
            return nullptr;
        }
        return e;
    }

    // ---- names -----------------------------------------------------------------------------

    bool isName(const Token& t) const {
        // A quoted name is always a name, even when it spells a reserved word such as "[SELECT]".
        return t.kind == TokenKind::QuotedIdentifier ||
               (t.kind == TokenKind::Identifier && !isReserved(t.value));
    }
    bool name(std::string& out, const char* what) {
        if (!isName(peek()))
            return fail(peek(), std::string("Expected ") + what);
        out = take().value;
        return true;
    }
    // After AS an alias is required; without AS, a following word is taken as the alias only if it
    // is not reserved.
    bool optionalAlias(std::string& out) {
        if (acceptWord("AS"))
            return name(out, "an alias");
        if (isName(peek()))
            out = take().value;
        return true;
    }

    // Accepts "$$name", "$$..name", "name", "schema.name", "db..name" and "db.schema.name".
    bool parseTableRef(TableRef& table) {
        table.pos = peek().pos;
        if (peek().kind == TokenKind::Company) {
            take();
            table.company = true;
            acceptSymbol("..");
            return name(table.name, "a table name");
        }
        const Token& first = peek();
        std::string part1;
        if (!name(part1, "a table name"))
            return false;
        if (acceptSymbol("..")) {
            // An unquoted database keeps its source spelling rather than the upper-cased value; a
            // quoted one uses the unquoted, upper-cased value.
            table.database = std::string(first.text);
            table.databasePos = first.pos;
            if (first.kind == TokenKind::QuotedIdentifier)
                table.database = part1;
            return name(table.name, "a table name");
        }
        if (acceptSymbol(".")) {
            std::string part2;
            if (!name(part2, "a table name"))
                return false;
            if (acceptSymbol(".")) {
                table.database =
                    first.kind == TokenKind::QuotedIdentifier ? part1 : std::string(first.text);
                table.databasePos = first.pos;
                table.schema = part2;
                return name(table.name, "a table name");
            }
            // Two parts without ".." are read as schema and table.
            table.schema = part1;
            table.name = part2;
            return true;
        }
        table.name = part1;
        return true;
    }

    // Statements, in ParserStatements.cpp.
    bool parseSelect(Select& s);
    bool parseSelectItem(SelectItem& item);
    bool parseOrderItems(std::vector<OrderItem>& out);
    bool parseInsert(Insert& s);
    bool parseUpdate(Update& s);
    bool parseDelete(Delete& s);

    // Expressions, in ParserExpressions.cpp.
    bool parseExpr(ExprPtr& out);
    bool parseLogical(ExprPtr& out, bool isOr);
    bool parseNot(ExprPtr& out);
    bool parsePredicate(ExprPtr& out);
    bool parseIn(ExprPtr& out, SourcePos pos, ExprPtr value, bool negated);
    bool parseAdditive(ExprPtr& out);
    bool parseMultiplicative(ExprPtr& out);
    bool parseLeftAssociative(ExprPtr& out,
                              std::span<const std::pair<std::string_view, BinaryOp>> ops,
                              bool (Parser::*operand)(ExprPtr&));
    bool parseUnary(ExprPtr& out);
    bool parseSubSelect(SelectPtr& out);
    bool parsePrimary(ExprPtr& out);
    bool parseFunction(ExprPtr& out);
    bool parseCase(ExprPtr& out);

    // Kept for finish, which inspects the raw text after a ";".
    std::string_view m_text;
    std::vector<Token> m_tokens;
    const Limits& m_limits;
    std::size_t m_index = 0;
    std::uint32_t m_maxDepth;
    std::uint32_t m_depth = 0;
    Refusal m_refusal;
};

} // namespace kormel::sql::detail
