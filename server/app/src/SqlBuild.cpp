/*
 * Builds SQL front-end expression trees in code and runs statements only after they pass the
 * policy check. Each builder sets a node's height to one more than its tallest child, so a leaf
 * has height 1 and a comparison of two leaves has height 2. Values always become literal nodes,
 * never spliced text. checked is the one check-and-render step that both query and execute go
 * through, and both pass the rendered parameters to the database. queryText instead sends SQL text
 * through the translator, and quoted prepares literals for that text.
 */
#include "SqlBuild.h"

#include <cmath>
#include <cstdio>

#include "kormel/sql/Checker.h"
#include "kormel/sql/FrontEnd.h"
#include "kormel/store/Executor.h"

namespace kormel::app::sqlbuild {

namespace {

// Wraps a node kind in a new Expr. Callers pass the tallest child's height, so a leaf gets 1 and
// any other node gets one more than its tallest child.
sql::ExprPtr node(sql::Expr::Node n, std::uint32_t childHeight = 0) {
    auto e = std::make_unique<sql::Expr>();
    e->node = std::move(n);
    e->height = childHeight + 1;
    return e;
}

sql::ExprPtr numberLiteral(sql::Literal::Kind kind, std::string spelling) {
    // A leading minus is taken off the spelling and expressed as a Negate over the positive
    // literal. For example, -5 gives Literal "5" (height 1) under Negate (height 2).
    const bool negative = !spelling.empty() && spelling[0] == '-';
    if (negative)
        spelling.erase(0, 1);
    sql::ExprPtr lit = node(sql::Literal{kind, std::move(spelling)});
    if (!negative)
        return lit;
    const std::uint32_t h = lit->height;
    return node(sql::Unary{sql::UnaryOp::Negate, std::move(lit)}, h);
}

sql::ExprPtr joined(bool isOr, std::vector<sql::ExprPtr> operands) {
    std::vector<sql::ExprPtr> kept;
    // Null operands are dropped while the tallest kept height is tracked. For example, {a of
    // height 1, null, b of height 3} gives a Logical of height 4.
    std::uint32_t h = 0;
    for (auto& e : operands)
        if (e) {
            h = std::max(h, e->height);
            kept.push_back(std::move(e));
        }
    if (kept.empty())
        return nullptr;
    // A single survivor is returned as it is, with no one-operand AND/OR around it. No survivors
    // gives null, which callers of allOf and anyOf must expect.
    if (kept.size() == 1)
        return std::move(kept.front());
    return node(sql::Logical{isOr, std::move(kept)}, h);
}

} // namespace

sql::ExprPtr column(std::string qualifier, std::string name) {
    return node(sql::ColumnRef{std::move(qualifier), std::move(name)});
}

sql::ExprPtr text(std::string utf8) {
    return node(sql::Literal{sql::Literal::Kind::Text, std::move(utf8)});
}

sql::ExprPtr integer(std::int64_t value) {
    return numberLiteral(sql::Literal::Kind::Integer, std::to_string(value));
}

sql::ExprPtr real(double value) {
    // NaN and infinities have no SQL literal and become NULL. %.17g prints enough digits for a
    // double to read back as the same value; for example, 0.1 is spelled 0.10000000000000001.
    if (!std::isfinite(value))
        return null();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return numberLiteral(sql::Literal::Kind::Decimal, buffer);
}

sql::ExprPtr null() {
    return node(sql::Literal{sql::Literal::Kind::Null, {}});
}

sql::ExprPtr literal(const store::Value& value) {
    // Any alternative other than the integer, double, text and blob cases (the empty value) falls
    // through to NULL at the end.
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return integer(*i);
    if (const auto* d = std::get_if<double>(&value))
        return real(*d);
    if (const auto* s = std::get_if<std::string>(&value))
        return text(*s);
    if (std::holds_alternative<store::Blob>(value))
        throw store::StoreError(store::Backend::Sqlite, store::ErrorKind::Usage, "",
                                "binary values cannot be compared", "");
    return null();
}

sql::ExprPtr binary(sql::BinaryOp op, sql::ExprPtr left, sql::ExprPtr right) {
    const std::uint32_t h = std::max(left->height, right->height);
    return node(sql::Binary{op, std::move(left), std::move(right)}, h);
}

sql::ExprPtr isNull(sql::ExprPtr value, bool negated) {
    const std::uint32_t h = value->height;
    return node(sql::IsNull{std::move(value), negated}, h);
}

sql::ExprPtr allOf(std::vector<sql::ExprPtr> operands) {
    return joined(false, std::move(operands));
}
sql::ExprPtr anyOf(std::vector<sql::ExprPtr> operands) {
    return joined(true, std::move(operands));
}

sql::ExprPtr sameAs(sql::ExprPtr value, const store::Value& lit) {
    // "= NULL" never holds in SQL, so a NULL value is matched with IS NULL instead.
    if (std::holds_alternative<std::monostate>(lit))
        return isNull(std::move(value));
    return binary(sql::BinaryOp::Eq, std::move(value), literal(lit));
}

sql::ExprPtr never() {
    return binary(sql::BinaryOp::Eq, integer(1), integer(0));
}

sql::TableRef tableRef(std::string name, std::string alias) {
    sql::TableRef t;
    t.name = std::move(name);
    t.alias = std::move(alias);
    return t;
}

sql::Rendered checked(const sql::Statement& statement, const sql::Policy& policy,
                      const sql::RenderTarget& target) {
    // The check runs before rendering, so a refused statement never reaches the database. The
    // error's backend follows the target dialect: every dialect other than SQLite is reported as
    // Postgres.
    const sql::Refusal refusal = sql::checkStatement(statement, policy);
    if (refusal.refused())
        throw store::StoreError(target.dialect == sql::Dialect::Sqlite ? store::Backend::Sqlite
                                                                       : store::Backend::Postgres,
                                store::ErrorKind::Refused, "", refusal.reason, "");
    return sql::renderStatement(statement, policy, target);
}

store::ResultSet query(store::Database& db, const sql::Statement& statement,
                       const sql::Policy& policy, const sql::RenderTarget& target) {
    const sql::Rendered r = checked(statement, policy, target);
    // parametersOf takes the rendered statement's bound values, so literals travel apart from the
    // SQL text. execute below differs only in answering the database's count instead of rows.
    return db.query(r.sql, store::parametersOf(r));
}

std::int64_t execute(store::Database& db, const sql::Statement& statement,
                     const sql::Policy& policy, const sql::RenderTarget& target) {
    const sql::Rendered r = checked(statement, policy, target);
    return db.execute(r.sql, store::parametersOf(r));
}

store::ResultSet queryText(store::Database& db, std::string_view text, const sql::Policy& policy,
                           const sql::RenderTarget& target) {
    // translateStatement parses, checks and renders the text in one call. Unlike query, the input
    // is SQL text, so its values must already be quoted literals.
    return store::runQuery(db, sql::translateStatement(text, policy, target));
}

// Doubles each single quote and wraps the whole text in quotes. For example, it's becomes 'it''s'.
// No other character is changed.
std::string quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out.push_back(c);
        if (c == '\'')
            out.push_back('\'');
    }
    out.push_back('\'');
    return out;
}

} // namespace kormel::app::sqlbuild
