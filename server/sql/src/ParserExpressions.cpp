/*
 * Parses expressions by recursive descent, from the loosest binding to the tightest: OR, AND, NOT,
 * one comparison or a LIKE, IN, BETWEEN or IS NULL predicate, then "+ - ||", then "* / %", then
 * unary sign, then primaries. Every node gets a height one above its tallest child, and make
 * refuses any height past the cap. parseExpr, NOT, unary sign, function calls and CASE also raise
 * the depth guard, so deep recursion is stopped even before a node is built. Each routine returns
 * false once the first refusal is recorded, leaving out unset or only partly built.
 */
#include <span>

#include "ParserCore.h"

namespace kormel::sql::detail {

namespace {

using SymbolOps = std::span<const std::pair<std::string_view, BinaryOp>>;

// "<>" and "!=" both map to Ne.
constexpr std::pair<std::string_view, BinaryOp> comparisons[] = {
    {"=", BinaryOp::Eq}, {"<>", BinaryOp::Ne}, {"!=", BinaryOp::Ne}, {"<", BinaryOp::Lt},
    {">", BinaryOp::Gt}, {"<=", BinaryOp::Le}, {">=", BinaryOp::Ge},
};
constexpr std::pair<std::string_view, BinaryOp> additives[] = {
    {"+", BinaryOp::Add}, {"-", BinaryOp::Sub}, {"||", BinaryOp::Concat}};
constexpr std::pair<std::string_view, BinaryOp> multiplicatives[] = {
    {"*", BinaryOp::Mul}, {"/", BinaryOp::Div}, {"%", BinaryOp::Mod}};

// The operator of ops the token is, if it is one.
bool symbolOp(const Token& t, SymbolOps ops, BinaryOp& op) {
    // Only Symbol tokens can match, so a string literal '=' is never treated as an operator.
    if (t.kind != TokenKind::Symbol)
        return false;
    for (const auto& [symbol, value] : ops) {
        if (t.value == symbol) {
            op = value;
            return true;
        }
    }
    return false;
}

} // namespace

// Entered for every full expression, including each parenthesised group, function argument and
// CASE part, so each of these adds one to the depth.
bool Parser::parseExpr(ExprPtr& out) {
    DepthGuard guard(*this);
    if (tooDeep())
        return false;
    return parseLogical(out, true);
}

// OR runs (isOr) of AND runs, each kept as one flat node.
bool Parser::parseLogical(ExprPtr& out, bool isOr) {
    const SourcePos pos = peek().pos;
    ExprPtr first;
    if (!(isOr ? parseLogical(first, false) : parseNot(first)))
        return false;
    // A single operand is returned as it is, with no Logical node around it.
    if (!peek().isWord(isOr ? "OR" : "AND")) {
        out = std::move(first);
        return true;
    }
    Logical logical;
    logical.isOr = isOr;
    std::uint32_t height = first->height;
    logical.operands.push_back(std::move(first));
    // "a OR b OR c" becomes one Logical node with three operands and a height of the tallest
    // operand plus one, not a nested chain.
    while (acceptWord(isOr ? "OR" : "AND")) {
        ExprPtr next;
        if (!(isOr ? parseLogical(next, false) : parseNot(next)))
            return false;
        height = std::max(height, next->height);
        logical.operands.push_back(std::move(next));
    }
    out = make(pos, height + 1, std::move(logical));
    return out != nullptr;
}

// "NOT NOT x" nests two Unary nodes, and each NOT adds one to the depth.
bool Parser::parseNot(ExprPtr& out) {
    if (!peek().isWord("NOT"))
        return parsePredicate(out);
    const SourcePos pos = take().pos;
    DepthGuard guard(*this);
    if (tooDeep())
        return false;
    ExprPtr operand;
    if (!parseNot(operand))
        return false;
    const std::uint32_t h = operand->height + 1;
    out = make(pos, h, Unary{UnaryOp::Not, std::move(operand)});
    return out != nullptr;
}

bool Parser::parsePredicate(ExprPtr& out) {
    const SourcePos pos = peek().pos;
    ExprPtr left;
    if (!parseAdditive(left))
        return false;
    BinaryOp op{};
    // At most one comparison per predicate: in "a = b = c" the second "=" is left unconsumed for
    // the caller.
    if (symbolOp(peek(), comparisons, op)) {
        take();
        ExprPtr right;
        if (!parseAdditive(right))
            return false;
        const std::uint32_t h = std::max(left->height, right->height) + 1;
        out = make(pos, h, Binary{op, std::move(left), std::move(right)});
        return out != nullptr;
    }
    // NOT is taken here only when LIKE, IN or BETWEEN follows it; otherwise it is left unconsumed.
    bool negated = false;
    if (peek().isWord("NOT") &&
        (peek(1).isWord("LIKE") || peek(1).isWord("IN") || peek(1).isWord("BETWEEN"))) {
        take();
        negated = true;
    }
    if (acceptWord("LIKE")) {
        Like like;
        like.negated = negated;
        if (!parseAdditive(like.pattern))
            return false;
        // ESCAPE is optional, which is why heightOf is used for it below.
        if (acceptWord("ESCAPE") && !parseAdditive(like.escape))
            return false;
        const std::uint32_t h =
            std::max({left->height, like.pattern->height, heightOf(like.escape)}) + 1;
        like.value = std::move(left);
        out = make(pos, h, std::move(like));
        return out != nullptr;
    }
    if (acceptWord("IN"))
        return parseIn(out, pos, std::move(left), negated);
    if (acceptWord("BETWEEN")) {
        Between between;
        between.negated = negated;
        // The bounds are additive expressions, which never consume AND, so in "x BETWEEN 1 AND 2
        // AND y" the second AND is left for parseLogical.
        if (!parseAdditive(between.low) || !expectWord("AND") || !parseAdditive(between.high))
            return false;
        const std::uint32_t h =
            std::max({left->height, between.low->height, between.high->height}) + 1;
        between.value = std::move(left);
        out = make(pos, h, std::move(between));
        return out != nullptr;
    }
    // Only IS NULL and IS NOT NULL are accepted; anything else after IS fails with "Expected
    // NULL".
    if (acceptWord("IS")) {
        const bool isNot = acceptWord("NOT");
        if (!expectWord("NULL"))
            return false;
        const std::uint32_t h = left->height + 1;
        out = make(pos, h, IsNull{std::move(left), isNot});
        return out != nullptr;
    }
    out = std::move(left);
    return true;
}

bool Parser::parseIn(ExprPtr& out, SourcePos pos, ExprPtr value, bool negated) {
    if (!expectSymbol("("))
        return false;
    // "(SELECT" starts a sub-select; any other token starts a value list.
    if (peek().isWord("SELECT")) {
        InSelect in;
        in.negated = negated;
        in.select = std::make_unique<Select>();
        if (!parseSelect(*in.select) || !expectSymbol(")"))
            return false;
        const std::uint32_t h = std::max(value->height, in.select->height) + 1;
        in.value = std::move(value);
        out = make(pos, h, std::move(in));
        return out != nullptr;
    }
    InList in;
    in.negated = negated;
    std::uint32_t h = value->height;
    // The list cannot be empty, since "IN ()" fails when parseAdditive meets ")". Items are
    // additive expressions, so a comparison inside an item needs parentheses.
    do {
        ExprPtr item;
        if (!parseAdditive(item))
            return false;
        h = std::max(h, item->height);
        in.items.push_back(std::move(item));
    } while (acceptSymbol(","));
    if (!expectSymbol(")"))
        return false;
    in.value = std::move(value);
    out = make(pos, h + 1, std::move(in));
    return out != nullptr;
}

bool Parser::parseAdditive(ExprPtr& out) {
    return parseLeftAssociative(out, additives, &Parser::parseMultiplicative);
}

bool Parser::parseMultiplicative(ExprPtr& out) {
    return parseLeftAssociative(out, multiplicatives, &Parser::parseUnary);
}

// operand (op operand)*, folded to the left.
bool Parser::parseLeftAssociative(ExprPtr& out, SymbolOps ops, bool (Parser::*operand)(ExprPtr&)) {
    // Uses the same loop for both precedence levels, with operand choosing the next tighter level.
    if (!(this->*operand)(out))
        return false;
    BinaryOp op{};
    while (symbolOp(peek(), ops, op)) {
        take();
        ExprPtr right;
        if (!(this->*operand)(right))
            return false;
        // Each new node takes the position of the leftmost operand. For example, "1 - 2 - 3"
        // becomes "(1 - 2) - 3" with height 3.
        const SourcePos pos = out->pos;
        const std::uint32_t h = std::max(out->height, right->height) + 1;
        out = make(pos, h, Binary{op, std::move(out), std::move(right)});
        if (!out)
            return false;
    }
    return true;
}

bool Parser::parseUnary(ExprPtr& out) {
    // A negative number stays a Negate node over an unsigned literal. Because "--" starts a
    // comment, "- -1" needs the space to give two nested nodes.
    if (!peek().isSymbol("-") && !peek().isSymbol("+"))
        return parsePrimary(out);
    const Token& sign = take();
    const UnaryOp op = sign.value == "-" ? UnaryOp::Negate : UnaryOp::Plus;
    const SourcePos pos = sign.pos;
    DepthGuard guard(*this);
    if (tooDeep())
        return false;
    ExprPtr operand;
    if (!parseUnary(operand))
        return false;
    const std::uint32_t h = operand->height + 1;
    out = make(pos, h, Unary{op, std::move(operand)});
    return out != nullptr;
}

// Called after "(" has been consumed; it consumes the closing ")" itself.
bool Parser::parseSubSelect(SelectPtr& out) {
    out = std::make_unique<Select>();
    return parseSelect(*out) && expectSymbol(")");
}

bool Parser::parsePrimary(ExprPtr& out) {
    const Token& t = peek();
    const SourcePos pos = t.pos;
    switch (t.kind) {
    case TokenKind::Integer:
    case TokenKind::Decimal:
    // The value is the lexer's normalised form, so ".5" arrives as "0.5".
    case TokenKind::String: {
        Literal lit;
        lit.kind = t.kind == TokenKind::Integer   ? Literal::Kind::Integer
                   : t.kind == TokenKind::Decimal ? Literal::Kind::Decimal
                                                  : Literal::Kind::Text;
        lit.value = take().value;
        out = make(pos, 1, std::move(lit));
        return out != nullptr;
    }
    case TokenKind::Symbol:
        // Plain parentheses add no node of their own, so grouping leaves no trace in the tree,
        // although parseExpr still counts the depth.
        if (t.isSymbol("(")) {
            take();
            if (peek().isWord("SELECT")) {
                ScalarSelect sub;
                if (!parseSubSelect(sub.select))
                    return false;
                const std::uint32_t h = sub.select->height + 1;
                out = make(pos, h, std::move(sub));
                return out != nullptr;
            }
            return parseExpr(out) && expectSymbol(")");
        }
        return unexpected(t);
    case TokenKind::Company:
        return fail(t, "'$$' may only stand before a table name");
    case TokenKind::Identifier:
    case TokenKind::QuotedIdentifier:
        break;
    default:
        return unexpected(t);
    }
    if (t.kind == TokenKind::Identifier) {
        // Only an unquoted NULL is the null literal; "[NULL]" is read as a column.
        if (t.value == "NULL") {
            take();
            out = make(pos, 1, Literal{Literal::Kind::Null, {}});
            return out != nullptr;
        }
        if (t.value == "CASE")
            return parseCase(out);
        if (t.value == "EXISTS") {
            take();
            if (!expectSymbol("("))
                return false;
            if (!peek().isWord("SELECT"))
                return fail(peek(), "Expected SELECT");
            Exists exists;
            if (!parseSubSelect(exists.select))
                return false;
            const std::uint32_t h = exists.select->height + 1;
            out = make(pos, h, std::move(exists));
            return out != nullptr;
        }
        if (t.value == "SELECT")
            return fail(t, "A sub-select must be enclosed in parentheses");
        // A word that is not reserved and is followed by "(" is a call. Its name is not checked
        // against any list here.
        if (peek(1).isSymbol("(") && !isReserved(t.value))
            return parseFunction(out);
        if (isReserved(t.value))
            return unexpected(t);
    }
    // Reached for quoted names and for words that are not reserved.
    ColumnRef column;
    column.column = take().value;
    // Only one qualifier is allowed: "t.*", "a.b.c" and "a..b" are all refused here.
    if (acceptSymbol(".")) {
        column.qualifier = std::move(column.column);
        if (peek().isSymbol("*"))
            return fail(peek(), "'*' is only allowed in the select list");
        if (!name(column.column, "a column name"))
            return false;
        if (peek().isSymbol("."))
            return fail(peek(), "Column names with more than one qualifier are not supported");
    } else if (peek().isSymbol("..")) {
        return fail(peek(), "Column names with a database prefix are not supported");
    }
    out = make(pos, 1, std::move(column));
    return out != nullptr;
}

bool Parser::parseFunction(ExprPtr& out) {
    const SourcePos pos = peek().pos;
    Function fn;
    const Token& nameToken = take();
    fn.name = nameToken.value;
    // These conversion functions are refused by name before their arguments are read.
    if (fn.name == "CAST" || fn.name == "CONVERT" || fn.name == "TRY_CAST")
        return fail(nameToken, "Function '" + fn.name + "' is not allowed");
    // parsePrimary calls this only when "(" follows the name, so the token can be skipped without
    // checking it.
    take(); // (
    DepthGuard guard(*this);
    if (tooDeep())
        return false;
    std::uint32_t h = 0;
    // "COUNT(*)" sets star, "F()" has no arguments, and DISTINCT may appear only before the first
    // argument.
    if (acceptSymbol("*")) {
        fn.star = true;
    } else if (!peek().isSymbol(")")) {
        if (acceptWord("DISTINCT"))
            fn.distinct = true;
        do {
            ExprPtr arg;
            // Arguments are full expressions, so they may hold comparisons, logic and sub-selects.
            if (!parseExpr(arg))
                return false;
            h = std::max(h, arg->height);
            fn.args.push_back(std::move(arg));
        } while (acceptSymbol(","));
    }
    if (!expectSymbol(")"))
        return false;
    // With no arguments h stays 0, so the call's height is 1, the same as a leaf.
    out = make(pos, h + 1, std::move(fn));
    return out != nullptr;
}

bool Parser::parseCase(ExprPtr& out) {
    const SourcePos pos = take().pos;
    DepthGuard guard(*this);
    if (tooDeep())
        return false;
    Case c;
    std::uint32_t h = 0;
    // Anything other than WHEN after CASE is the operand of a simple CASE.
    if (!peek().isWord("WHEN")) {
        if (!parseExpr(c.operand))
            return false;
        h = c.operand->height;
    }
    while (acceptWord("WHEN")) {
        ExprPtr when;
        ExprPtr then;
        if (!parseExpr(when) || !expectWord("THEN") || !parseExpr(then))
            return false;
        h = std::max({h, when->height, then->height});
        c.whens.emplace_back(std::move(when), std::move(then));
    }
    // At least one WHEN is required; "CASE x END" is refused here.
    if (c.whens.empty())
        return fail(peek(), "Expected WHEN");
    if (acceptWord("ELSE")) {
        if (!parseExpr(c.otherwise))
            return false;
        h = std::max(h, c.otherwise->height);
    }
    if (!expectWord("END"))
        return false;
    out = make(pos, h + 1, std::move(c));
    return out != nullptr;
}

} // namespace kormel::sql::detail
