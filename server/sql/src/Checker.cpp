/*
 * Decides whether a parsed statement, condition or sort list may run under one service's Policy,
 * and returns the first Refusal found or an empty one. A Checker walks the tree depth first; every
 * check returns false at its first problem, and fail keeps only that first reason, so the walk
 * stops there. Tables must belong to the company's or the system's readable lists, writes need a
 * matching WriteGrant, and UPDATE and DELETE need a WHERE. Column qualifiers are matched against a
 * scope of exposed table names that each SELECT extends and passes down to its sub-selects. A
 * Place value carried through expressions decides where aggregates may stand, and LIKE patterns
 * and values are bounded by the policy's limits.
 */
#include "kormel/sql/Checker.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include "kormel/sql/Ascii.h"
#include "kormel/sql/Functions.h"

namespace kormel::sql {

namespace {

// Exact, case-sensitive comparison; the names compared here are expected in upper case on both
// sides.
bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The literals a constant text is joined from ("+" or "||"), or false when it is not one.
bool constantText(const Expr& e, std::vector<const Literal*>& pieces) {
    // A literal of any kind counts as a piece, numbers included; only Text pieces are later
    // searched for '['. For example, 'ab' + '%' gives two pieces, while 'a' + col fails at col.
    if (const auto* lit = std::get_if<Literal>(&e.node)) {
        pieces.push_back(lit);
        return true;
    }
    const auto* b = std::get_if<Binary>(&e.node);
    return b && (b->op == BinaryOp::Add || b->op == BinaryOp::Concat) &&
           constantText(*b->left, pieces) && constantText(*b->right, pieces);
}

// Characters of valid UTF-8 (the lexer lets no other text through).
std::size_t characters(std::string_view text) {
    // Counts the bytes that are not continuation bytes (10xxxxxx), since each character starts
    // with exactly one such byte; 'é', encoded as C3 A9, counts as 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Declared ahead because expression counting and select counting recurse into each other.
std::size_t columnsIn(const Select& s);

// How many stored values an expression may join into one text: every column counts, however
// it is wrapped; a sub-select counts what its select list joins.
std::size_t columnsIn(const Expr& e) {
    // Takes any number of child pointers and skips null ones, for optional parts such as ESCAPE, a
    // CASE operand or ELSE.
    const auto sum = [](const auto&... parts) {
        std::size_t n = 0;
        const auto add = [&n](const auto& part) {
            if (part)
                n += columnsIn(*part);
        };
        (add(parts), ...);
        return n;
    };
    const auto sumAll = [](const std::vector<ExprPtr>& parts) {
        std::size_t n = 0;
        for (const ExprPtr& part : parts)
            n += columnsIn(*part);
        return n;
    };
    // Each node kind has its own branch; the static_assert in the last branch makes a new node
    // kind fail to compile instead of being counted as a Case. For example, UPPER(a + b) counts 2
    // columns.
    return std::visit(
        [&](const auto& node) -> std::size_t {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, Literal>)
                return 0;
            else if constexpr (std::is_same_v<T, ColumnRef>)
                return 1;
            else if constexpr (std::is_same_v<T, Unary>)
                return sum(node.operand);
            else if constexpr (std::is_same_v<T, Binary>)
                return sum(node.left, node.right);
            else if constexpr (std::is_same_v<T, Logical>)
                return sumAll(node.operands);
            else if constexpr (std::is_same_v<T, Like>)
                return sum(node.value, node.pattern, node.escape);
            else if constexpr (std::is_same_v<T, InList>)
                return sum(node.value) + sumAll(node.items);
            else if constexpr (std::is_same_v<T, InSelect>)
                return sum(node.value) + columnsIn(*node.select);
            else if constexpr (std::is_same_v<T, IsNull>)
                return sum(node.value);
            else if constexpr (std::is_same_v<T, Between>)
                return sum(node.value, node.low, node.high);
            else if constexpr (std::is_same_v<T, Exists> || std::is_same_v<T, ScalarSelect>)
                return columnsIn(*node.select);
            else if constexpr (std::is_same_v<T, Function>)
                return sumAll(node.args);
            else {
                static_assert(std::is_same_v<T, Case>);
                std::size_t n = sum(node.operand, node.otherwise);
                for (const auto& [when, then] : node.whens)
                    n += sum(when, then);
                return n;
            }
        },
        e.node);
}

std::size_t columnsIn(const Select& s) {
    std::size_t n = 0;
    for (const SelectItem& item : s.items)
        n += item.value ? columnsIn(*item.value) : 1;
    return n;
}

// Where an expression stands decides whether aggregates may appear in it.
enum class Place { Row, Aggregated, InsideAggregate };

// One Checker is built per public call; m_refusal stays empty until the first failure and is then
// returned by the caller.
class Checker {
public:
    explicit Checker(const Policy& policy) : m_policy(policy) {}

    Refusal& refusal() { return m_refusal; }

    // Overload resolution on the variant's alternative picks the matching check for SELECT,
    // INSERT, UPDATE or DELETE.
    bool statement(const Statement& s) {
        return std::visit([&](const auto& node) { return check(node); }, s);
    }

    bool condition(const Expr& e, const std::vector<std::string>& scope) {
        return expr(e, scope, Place::Row);
    }

    // Sort items of a data request are checked in the Row place, so aggregates are refused here,
    // unlike ORDER BY inside a SELECT.
    bool order(const std::vector<OrderItem>& items, const std::vector<std::string>& scope) {
        for (const OrderItem& item : items)
            if (!expr(*item.value, scope, Place::Row))
                return false;
        return true;
    }

private:
    // Always returns false, so "return fail(...)" ends the current check. Only the first failure
    // is recorded, and the callers that return false as they unwind cannot overwrite it.
    bool fail(SourcePos pos, std::string reason) {
        if (!m_refusal.refused()) {
            m_refusal.pos = pos;
            m_refusal.reason = std::move(reason);
        }
        return false;
    }

    // The table must be the session company's or a readable system table of this service.
    bool table(const TableRef& t) {
        // Any database name or the $$ company prefix makes the name prefixed. A prefixed name can
        // only be a company table; system tables match only unprefixed. The database name is
        // compared case-insensitively, the schema against "DBO" exactly.
        const bool prefixed = t.company || !t.database.empty();
        if (!t.database.empty() && upperAscii(t.database) != upperAscii(m_policy.companyDatabase))
            return fail(t.databasePos,
                        "Database '" + t.database + "' is not this session's company");
        if (!t.schema.empty() && t.schema != "DBO")
            return fail(t.pos, "Schema '" + t.schema + "' is not available");
        if (contains(m_policy.companyTables, t.name))
            return true;
        if (!prefixed && contains(m_policy.systemTables, t.name))
            return true;
        return fail(t.pos, "Table '" + t.name + "' is not available to this service");
    }

    // The alias replaces the table name in scope, so after "FROM T AS A" the qualifier T is
    // unknown and only A works.
    static std::string exposedName(const TableRef& t) { return t.alias.empty() ? t.name : t.alias; }

    // The table must first pass the read check. Grant names are upper-cased before being compared
    // with the table name, and an empty grant list gives the read-only message rather than the
    // per-table one.
    bool write(StatementKind kind, const TableRef& t, SourcePos pos) {
        if (!table(t))
            return false;
        for (const WriteGrant& grant : m_policy.writes)
            if (grant.kind == kind && upperAscii(grant.table) == t.name)
                return true;
        if (m_policy.writes.empty())
            return fail(pos, "Writes are not allowed by this service");
        return fail(pos, "This write to table '" + t.name + "' is not allowed by this service");
    }

    // A top-level SELECT starts with an empty outer scope.
    bool check(const Select& s) { return select(s, {}); }

    bool check(const Insert& s) {
        if (!write(StatementKind::Insert, s.table, s.pos))
            return false;
        // The column count is compared only when a column list was given. Values are checked with
        // an empty scope, so any qualified column in a VALUES row is refused.
        for (const auto& row : s.rows) {
            if (!s.columns.empty() && row.size() != s.columns.size())
                return fail(row.empty() ? s.pos : row.front()->pos,
                            "The number of values does not match the number of columns");
            for (const ExprPtr& value : row)
                if (!expr(*value, {}, Place::Row))
                    return false;
        }
        return true;
    }

    bool check(const Update& s) {
        if (!write(StatementKind::Update, s.table, s.pos))
            return false;
        if (!s.where)
            return fail(s.pos, "An UPDATE without WHERE is not allowed");
        // Qualifiers in SET values and in WHERE must be the table name itself; the scope holds no
        // other name.
        const std::vector<std::string> scope{s.table.name};
        for (const Assignment& a : s.assignments)
            if (!expr(*a.value, scope, Place::Row))
                return false;
        return expr(*s.where, scope, Place::Row);
    }

    bool check(const Delete& s) {
        if (!write(StatementKind::Delete, s.table, s.pos))
            return false;
        if (!s.where)
            return fail(s.pos, "A DELETE without WHERE is not allowed");
        return expr(*s.where, {s.table.name}, Place::Row);
    }

    bool select(const Select& s, const std::vector<std::string>& outer) {
        // Checked before any table. With maxJoins 8 and nine joins, joins[8] is the ninth join,
        // and its position is reported.
        if (s.top && *s.top > m_policy.limits.maxTop)
            return fail(s.topPos, "TOP value is larger than this service allows");
        if (s.joins.size() > m_policy.limits.maxJoins)
            return fail(s.joins[m_policy.limits.maxJoins].pos, "Too many joins");
        // The scope is a copy of the outer one, so a correlated sub-select can name outer tables
        // while names added here do not leak back to the caller.
        std::vector<std::string> scope = outer;
        if (!table(s.from))
            return false;
        // Every table, joined ones included, enters the scope before any expression is checked, so
        // select items and each ON condition may name any table of this SELECT.
        scope.push_back(exposedName(s.from));
        for (const Join& join : s.joins) {
            if (!table(join.table))
                return false;
            scope.push_back(exposedName(join.table));
        }
        for (const SelectItem& item : s.items) {
            if (item.kind == SelectItem::Kind::TableStar && !contains(scope, item.qualifier))
                return fail(item.pos, "Unknown table or alias '" + item.qualifier + "'");
            // Select items, HAVING and ORDER BY are checked as Aggregated; ON, WHERE and GROUP BY
            // as Row, where aggregates are refused.
            if (item.value && !expr(*item.value, scope, Place::Aggregated))
                return false;
        }
        for (const Join& join : s.joins)
            if (!expr(*join.on, scope, Place::Row))
                return false;
        if (s.where && !expr(*s.where, scope, Place::Row))
            return false;
        for (const ExprPtr& e : s.groupBy)
            if (!expr(*e, scope, Place::Row))
                return false;
        if (s.having && !expr(*s.having, scope, Place::Aggregated))
            return false;
        for (const OrderItem& o : s.orderBy)
            if (!expr(*o.value, scope, Place::Aggregated))
                return false;
        return true;
    }

    bool expr(const Expr& e, const std::vector<std::string>& scope, Place place) {
        return std::visit([&](const auto& node) { return visit(e, node, scope, place); }, e.node);
    }
    bool optional(const ExprPtr& e, const std::vector<std::string>& scope, Place place) {
        return !e || expr(*e, scope, place);
    }

    bool visit(const Expr&, const Literal&, const std::vector<std::string>&, Place) { return true; }
    bool visit(const Expr& e, const ColumnRef& c, const std::vector<std::string>& scope, Place) {
        // Only the qualifier is checked against scope; an unqualified column is always accepted
        // here.
        if (!c.qualifier.empty() && !contains(scope, c.qualifier))
            return fail(e.pos, "Unknown table or alias '" + c.qualifier + "'");
        return true;
    }
    bool visit(const Expr&, const Unary& u, const std::vector<std::string>& scope, Place p) {
        return expr(*u.operand, scope, p);
    }
    bool visit(const Expr&, const Binary& b, const std::vector<std::string>& scope, Place p) {
        return expr(*b.left, scope, p) && expr(*b.right, scope, p);
    }
    bool visit(const Expr&, const Logical& l, const std::vector<std::string>& scope, Place p) {
        for (const ExprPtr& operand : l.operands)
            if (!expr(*operand, scope, p))
                return false;
        return true;
    }
    // The pattern must be joined from literals. Its length is the sum of the pieces' characters:
    // 'ab%' + 'c' counts 4. Of the pieces, only text literals are searched for '['.
    bool visit(const Expr&, const Like& l, const std::vector<std::string>& scope, Place p) {
        std::vector<const Literal*> pieces;
        if (!constantText(*l.pattern, pieces))
            return fail(l.pattern->pos,
                        "A LIKE pattern must be a text, not a column or other expression");
        std::size_t length = 0;
        for (const Literal* piece : pieces) {
            if (piece->kind == Literal::Kind::Text && piece->value.find('[') != std::string::npos)
                return fail(l.pattern->pos,
                            "Character classes '[...]' in LIKE patterns are not supported");
            length += characters(piece->value);
        }
        if (length > m_policy.limits.maxLikePattern)
            return fail(l.pattern->pos, "LIKE pattern is longer than this service allows");
        // The ESCAPE text's size is in bytes, so exactly one byte passes and a multi-byte
        // character is refused.
        if (l.escape) {
            const auto* lit = std::get_if<Literal>(&l.escape->node);
            if (!lit || lit->kind != Literal::Kind::Text || lit->value.size() != 1)
                return fail(l.escape->pos, "ESCAPE needs a single-character text");
        }
        // The value's column count is checked before its expression is walked. With
        // maxLikeValueColumns 4, a + b + c + d + e counts 5 and is refused.
        if (columnsIn(*l.value) > m_policy.limits.maxLikeValueColumns)
            return fail(l.value->pos, "LIKE value joins more columns than this service allows");
        return expr(*l.value, scope, p);
    }
    bool visit(const Expr& e, const InList& in, const std::vector<std::string>& scope, Place p) {
        // The count check comes first, so an oversized list is refused at the IN expression before
        // any item is checked.
        if (in.items.size() > m_policy.limits.maxInList)
            return fail(e.pos, "IN list has more values than this service allows");
        if (!expr(*in.value, scope, p))
            return false;
        for (const ExprPtr& item : in.items)
            if (!expr(*item, scope, p))
                return false;
        return true;
    }
    bool visit(const Expr&, const InSelect& in, const std::vector<std::string>& scope, Place p) {
        // The sub-select gets the current scope as its outer names but not the place, since its
        // own items and clauses set their places afresh.
        return expr(*in.value, scope, p) && select(*in.select, scope);
    }
    bool visit(const Expr&, const IsNull& n, const std::vector<std::string>& scope, Place p) {
        return expr(*n.value, scope, p);
    }
    bool visit(const Expr&, const Between& b, const std::vector<std::string>& scope, Place p) {
        return expr(*b.value, scope, p) && expr(*b.low, scope, p) && expr(*b.high, scope, p);
    }
    // The place is dropped: a sub-select decides for itself where aggregates are allowed.
    bool visit(const Expr&, const Exists& x, const std::vector<std::string>& scope, Place) {
        return select(*x.select, scope);
    }
    bool visit(const Expr&, const ScalarSelect& x, const std::vector<std::string>& scope, Place) {
        return select(*x.select, scope);
    }
    // COUNT(*) counts as one argument. In a select list, SUM(SUM(x)) passes the outer SUM, then
    // the inner one meets InsideAggregate and is refused as nested.
    bool visit(const Expr& e, const Function& f, const std::vector<std::string>& scope, Place p) {
        const FunctionInfo* info = findFunction(f.name);
        if (!info)
            return fail(e.pos, "Function '" + f.name + "' is not allowed");
        if (info->aggregate && p == Place::Row)
            return fail(e.pos, "Aggregate '" + f.name + "' is not allowed here");
        if (info->aggregate && p == Place::InsideAggregate)
            return fail(e.pos, "Aggregates cannot be nested");
        if (f.star && f.name != "COUNT")
            return fail(e.pos, "Only COUNT takes '*'");
        if (f.distinct && !info->aggregate)
            return fail(e.pos, "DISTINCT is only allowed in an aggregate");
        const std::size_t count = f.star ? 1 : f.args.size();
        if (count < info->minArgs || count > info->maxArgs) {
            std::string takes = std::to_string(info->minArgs);
            // For example, minArgs 1 and maxArgs 3 give "takes 1 to 3 arguments", and 1 and 1 give
            // "takes 1 argument"; the plural follows maxArgs.
            if (info->maxArgs != info->minArgs)
                takes += " to " + std::to_string(info->maxArgs);
            return fail(e.pos, "Function '" + f.name + "' takes " + takes + " argument" +
                                   (info->maxArgs == 1 ? "" : "s"));
        }
        // A plain function passes its own place through, so UPPER(SUM(x)) is allowed in a select
        // list while SUM(UPPER(SUM(x))) is refused.
        const Place inner = info->aggregate ? Place::InsideAggregate : p;
        for (const ExprPtr& arg : f.args)
            if (!expr(*arg, scope, inner))
                return false;
        return true;
    }
    bool visit(const Expr&, const Case& c, const std::vector<std::string>& scope, Place p) {
        // The operand, every WHEN and THEN, and the ELSE are checked in the same place as the CASE
        // itself.
        if (!optional(c.operand, scope, p))
            return false;
        for (const auto& [when, then] : c.whens)
            if (!expr(*when, scope, p) || !expr(*then, scope, p))
                return false;
        return optional(c.otherwise, scope, p);
    }

    const Policy& m_policy;
    Refusal m_refusal;
};

} // namespace

// The boolean result is ignored; an empty refusal is what signals that the statement is allowed.
Refusal checkStatement(const Statement& statement, const Policy& policy) {
    Checker checker(policy);
    checker.statement(statement);
    return std::move(checker.refusal());
}

// A null condition, as a blank text gives, is accepted with an empty refusal.
Refusal checkCondition(const Expr* condition, const std::vector<std::string>& visibleNames,
                       const Policy& policy) {
    Checker checker(policy);
    if (condition)
        checker.condition(*condition, visibleNames);
    return std::move(checker.refusal());
}

// An empty list of items passes the loop untouched and is accepted.
Refusal checkOrderBy(const std::vector<OrderItem>& items,
                     const std::vector<std::string>& visibleNames, const Policy& policy) {
    Checker checker(policy);
    checker.order(items, visibleNames);
    return std::move(checker.refusal());
}

} // namespace kormel::sql
