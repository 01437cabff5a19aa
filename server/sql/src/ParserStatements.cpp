/*
 * Parses a restricted SQL subset into syntax trees and refuses anything outside it with a position
 * and a reason. The Parser methods walk a token cursor (peek, take, accept…, expect…). Each
 * returns false at the first problem, and the refusal left by fail or expect is what the caller
 * reports. The public parse functions all go through run, which checks text length, lexes, builds
 * a Parser and calls one entry method, so a refusal can come from any of those three stages. A
 * process-wide atomic counts calls to run across threads.
 */
#include <atomic>
#include <charconv>
#include <iterator>

#include "ParserCore.h"
#include "kormel/sql/Parser.h"

namespace kormel::sql {

namespace detail {

// Upper-case keywords that a name may not be; searched linearly by isReserved.
constexpr std::string_view reservedWords[] = {
    "ALL",       "ALTER",  "AND",     "ANY",     "AS",     "ASC",     "BETWEEN",  "BY",
    "CASE",      "CREATE", "CROSS",   "DECLARE", "DELETE", "DESC",    "DISTINCT", "DROP",
    "ELSE",      "END",    "ESCAPE",  "EXCEPT",  "EXEC",   "EXECUTE", "EXISTS",   "FOR",
    "FROM",      "FULL",   "GRANT",   "GROUP",   "HAVING", "IN",      "INNER",    "INSERT",
    "INTERSECT", "INTO",   "IS",      "JOIN",    "LEFT",   "LIKE",    "LIMIT",    "NOT",
    "NULL",      "OFFSET", "ON",      "OPTION",  "OR",     "ORDER",   "OUTER",    "PERCENT",
    "RIGHT",     "SELECT", "SET",     "SOME",    "THEN",   "TOP",     "TRUNCATE", "UNION",
    "UPDATE",    "VALUES", "WAITFOR", "WHEN",    "WHERE",  "WITH",
};

bool isReserved(std::string_view upperWord) {
    // Exact, case-sensitive comparison, so the word must already be upper case to match; "select"
    // would not be found.
    return std::find(std::begin(reservedWords), std::end(reservedWords), upperWord) !=
           std::end(reservedWords);
}

bool Parser::parseSelect(Select& s) {
    DepthGuard guard(*this);
    // Nested SELECTs recurse through here, so this stops a too-deep subquery before any token is
    // consumed.
    if (tooDeep())
        return false;
    // Position of the SELECT keyword itself, taken before it is consumed.
    s.pos = peek().pos;
    if (!expectWord("SELECT"))
        return false;
    if (acceptWord("DISTINCT"))
        s.distinct = true;
    else
        acceptWord("ALL");
    if (peek().isWord("TOP")) {
        s.topPos = take().pos;
        const bool paren = acceptSymbol("(");
        const Token& n = peek();
        if (n.kind != TokenKind::Integer)
            return fail(n, "TOP needs a whole number");
        // from_chars reports overflow through ec and leaves end short on trailing characters; both
        // refuse. For example, "99999999999999999999" exceeds the 64-bit maximum of
        // 18446744073709551615 and is refused.
        std::uint64_t value = 0;
        const auto [end, ec] =
            std::from_chars(n.value.data(), n.value.data() + n.value.size(), value);
        if (ec != std::errc() || end != n.value.data() + n.value.size())
            return fail(n, "TOP value is too large");
        take();
        s.top = value;
        if (paren && !expectSymbol(")"))
            return false;
        // Checked after the optional closing parenthesis, so "TOP (5) PERCENT" and "TOP 5 WITH
        // TIES" are both refused.
        if (peek().isWord("PERCENT") || peek().isWord("WITH"))
            return fail(peek(), "TOP " + peek().value + " is not supported");
    }
    // At least one select item is required; further items follow each comma.
    do {
        SelectItem item;
        if (!parseSelectItem(item))
            return false;
        s.items.push_back(std::move(item));
    } while (acceptSymbol(","));
    if (peek().isWord("INTO"))
        return fail(peek(), "SELECT INTO is not allowed");
    // FROM is mandatory; a SELECT without a table is refused here.
    if (!expectWord("FROM"))
        return false;
    if (!parseTableRef(s.from) || !optionalAlias(s.from.alias))
        return false;
    if (peek().isSymbol(","))
        return fail(peek(), "Tables separated by commas are not supported; use JOIN");
    // Each pass reads one join and its ON condition; the loop ends at the first token that starts
    // no join.
    while (true) {
        Join join;
        join.pos = peek().pos;
        if (acceptWord("JOIN")) {
            join.kind = JoinKind::Inner;
        } else if (acceptWord("INNER")) {
            join.kind = JoinKind::Inner;
            if (!expectWord("JOIN"))
                return false;
        } else if (peek().isWord("LEFT") || peek().isWord("RIGHT")) {
            // The word was already matched as LEFT or RIGHT, so anything other than LEFT means
            // RIGHT.
            join.kind = take().value == "LEFT" ? JoinKind::Left : JoinKind::Right;
            acceptWord("OUTER");
            if (!expectWord("JOIN"))
                return false;
        } else if (peek().isWord("FULL") || peek().isWord("CROSS")) {
            return fail(peek(), peek().value + " JOIN is not supported");
        } else {
            break;
        }
        if (!parseTableRef(join.table) || !optionalAlias(join.table.alias))
            return false;
        // Every supported join kind needs an ON condition.
        if (!expectWord("ON") || !parseExpr(join.on))
            return false;
        s.joins.push_back(std::move(join));
    }
    if (acceptWord("WHERE") && !parseExpr(s.where))
        return false;
    if (acceptWord("GROUP")) {
        if (!expectWord("BY"))
            return false;
        do {
            ExprPtr e;
            if (!parseExpr(e))
                return false;
            s.groupBy.push_back(std::move(e));
        } while (acceptSymbol(","));
    }
    if (acceptWord("HAVING") && !parseExpr(s.having))
        return false;
    if (acceptWord("ORDER")) {
        if (!expectWord("BY") || !parseOrderItems(s.orderBy))
            return false;
    }
    // The statement's height is one more than the tallest expression in any clause, as heightOf
    // measures it. Tallest 3 gives 4.
    std::uint32_t height = 0;
    for (const SelectItem& item : s.items)
        height = std::max(height, heightOf(item.value));
    for (const Join& join : s.joins)
        height = std::max(height, heightOf(join.on));
    height = std::max({height, heightOf(s.where), heightOf(s.having)});
    for (const ExprPtr& e : s.groupBy)
        height = std::max(height, heightOf(e));
    for (const OrderItem& o : s.orderBy)
        height = std::max(height, heightOf(o.value));
    s.height = height + 1;
    return true;
}

bool Parser::parseSelectItem(SelectItem& item) {
    item.pos = peek().pos;
    if (acceptSymbol("*")) {
        item.kind = SelectItem::Kind::Star;
        return true;
    }
    // Three tokens of lookahead separate "t.*" from an expression such as "t.col", which is left
    // to parseExpr.
    if (isName(peek()) && peek(1).isSymbol(".") && peek(2).isSymbol("*")) {
        item.kind = SelectItem::Kind::TableStar;
        item.qualifier = take().value;
        take();
        take();
        return true;
    }
    item.kind = SelectItem::Kind::Value;
    if (!parseExpr(item.value))
        return false;
    // A string token right after the value would otherwise be an alias like 'x', which is refused
    // rather than read.
    if (peek().kind == TokenKind::String)
        return fail(peek(), "Quoted aliases are not supported");
    return optionalAlias(item.alias);
}

bool Parser::parseOrderItems(std::vector<OrderItem>& out) {
    // At least one item; ASC is the default and may also be written.
    do {
        OrderItem item;
        if (!parseExpr(item.value))
            return false;
        if (acceptWord("DESC"))
            item.descending = true;
        else
            acceptWord("ASC");
        out.push_back(std::move(item));
    } while (acceptSymbol(","));
    return true;
}

bool Parser::parseInsert(Insert& s) {
    // Takes the leading keyword unchecked, so it must be called with INSERT as the next token.
    s.pos = take().pos;
    // INTO is optional: "INSERT t VALUES (1)" is accepted.
    acceptWord("INTO");
    if (!parseTableRef(s.table))
        return false;
    // The column list is optional; when present it needs at least one name.
    if (acceptSymbol("(")) {
        do {
            std::string column;
            if (!name(column, "a column name"))
                return false;
            s.columns.push_back(std::move(column));
        } while (acceptSymbol(","));
        if (!expectSymbol(")"))
            return false;
    }
    if (peek().isWord("SELECT"))
        return fail(peek(), "INSERT from a SELECT is not supported");
    if (!expectWord("VALUES"))
        return false;
    // One or more parenthesized rows, separated by commas, such as "VALUES (1, 'a'), (2, 'b')".
    do {
        if (!expectSymbol("("))
            return false;
        std::vector<ExprPtr> row;
        do {
            ExprPtr e;
            if (!parseExpr(e))
                return false;
            row.push_back(std::move(e));
        } while (acceptSymbol(","));
        if (!expectSymbol(")"))
            return false;
        s.rows.push_back(std::move(row));
    } while (acceptSymbol(","));
    return true;
}

bool Parser::parseUpdate(Update& s) {
    // Takes the leading keyword unchecked, as parseInsert does.
    s.pos = take().pos;
    if (!parseTableRef(s.table) || !expectWord("SET"))
        return false;
    do {
        Assignment a;
        if (!name(a.column, "a column name"))
            return false;
        // The name has been read, so a following "." means a form like "t.col = 1".
        if (peek().isSymbol("."))
            return fail(peek(), "Qualified column names are not supported in SET");
        if (!expectSymbol("=") || !parseExpr(a.value))
            return false;
        s.assignments.push_back(std::move(a));
    } while (acceptSymbol(","));
    // Tested after the assignment list, where an UPDATE … FROM clause would begin.
    if (peek().isWord("FROM"))
        return fail(peek(), "UPDATE with FROM is not supported");
    if (acceptWord("WHERE") && !parseExpr(s.where))
        return false;
    return true;
}

bool Parser::parseDelete(Delete& s) {
    s.pos = take().pos;
    // FROM is optional, so "DELETE t" and "DELETE FROM t" both parse.
    acceptWord("FROM");
    if (!parseTableRef(s.table))
        return false;
    if (acceptWord("WHERE") && !parseExpr(s.where))
        return false;
    return true;
}

} // namespace detail

namespace {

using detail::Parser;

// Counts every run, refused or not; relaxed ordering suffices because only the total is read.
std::atomic<std::uint64_t> parses{0};

// Runs the lexer and hands the tokens to `body`; refusals from either land in `refusal`.
template <typename Body>
void run(std::string_view text, const Limits& limits, Refusal& refusal, Body body) {
    parses.fetch_add(1, std::memory_order_relaxed);
    // Checked before lexing, so overlong text costs no tokenizing; the refusal points at the first
    // character past the limit.
    if (text.size() > limits.maxTextLength) {
        refusal.pos = positionOf(text, limits.maxTextLength);
        refusal.reason = "Statement text is too long";
        return;
    }
    LexResult lexed = tokenize(text);
    if (lexed.refusal.refused()) {
        refusal = std::move(lexed.refusal);
        return;
    }
    Parser parser(text, std::move(lexed.tokens), limits);
    // A false return from the entry method leaves its refusal in the parser; it is moved out only
    // in that case.
    if (!body(parser))
        refusal = std::move(parser.refusal());
}

} // namespace

StatementResult parseStatement(std::string_view text, const Limits& limits) {
    StatementResult result;
    run(text, limits, result.refusal, [&](Parser& p) { return p.statement(result.statement); });
    return result;
}

ConditionResult parseCondition(std::string_view text, const Limits& limits) {
    ConditionResult result;
    run(text, limits, result.refusal, [&](Parser& p) { return p.condition(result.condition); });
    // Drops any partly built tree so a refused condition comes back empty.
    if (result.refusal.refused())
        result.condition.reset();
    return result;
}

OrderResult parseOrderBy(std::string_view text, const Limits& limits) {
    OrderResult result;
    run(text, limits, result.refusal, [&](Parser& p) { return p.orderList(result.items); });
    // Drops items parsed before the failure so a refused list comes back empty.
    if (result.refusal.refused())
        result.items.clear();
    return result;
}

std::uint64_t parseCount() {
    return parses.load(std::memory_order_relaxed);
}

} // namespace kormel::sql
