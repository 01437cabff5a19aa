// SQL front end: every entry point parses any bytes without crashing; a refusal points inside
// the text; an accepted text renders the same way twice for both backends, and no rendering
// carries a value, a terminator or a comment mark in its SQL text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kormel/sql/Checker.h"
#include "kormel/sql/Parser.h"
#include "kormel/sql/Renderer.h"

namespace {

using namespace kormel::sql;

// Aborts on a false condition, so libFuzzer reports the input as a crash. Every property checked
// below goes through it.
void check(bool ok) {
    if (!ok)
        std::abort();
}

// The checker and all three renderers read one policy: the company database, the company and
// system tables, the single table each write kind may touch, and the types of two columns. A
// statement or clause the checker accepts is therefore rendered under the same rules.
Policy fuzzPolicy() {
    Policy policy;
    policy.companyDatabase = "DEMO";
    policy.companyTables = {"AJSMB", "AJSMC", "CMSMF"};
    policy.systemTables = {"ADMMB", "ATTACH"};
    policy.writes = {{StatementKind::Delete, "ATTACH"}, {StatementKind::Insert, "AJSMC"}};
    policy.columnTypes = {{"MB001", ValueType::Text}, {"MB010", ValueType::Number}};
    return policy;
}

// A result that is not refused is not checked here. For a refusal, the offset may equal the text's
// length (a fault at the very end), and line and column count from 1.
void checkRefusal(const Refusal& refusal, std::string_view text) {
    if (!refusal.refused())
        return;
    check(refusal.pos.offset <= text.size());
    check(refusal.pos.line >= 1 && refusal.pos.column >= 1);
}

// Counts how often c occurs. Below, this matches placeholder marks against the parameters a
// rendering carries.
std::size_t count(std::string_view text, char c) {
    std::size_t n = 0;
    for (char x : text)
        n += x == c ? 1 : 0;
    return n;
}

// The only quotes a rendering may hold are PostgreSQL's empty escape after ILIKE.
void checkRendered(const Rendered& r, Dialect dialect) {
    std::string_view sql = r.sql;
    check(sql.find(';') == std::string_view::npos);
    check(sql.find("--") == std::string_view::npos);
    check(sql.find("/*") == std::string_view::npos);
    check(sql.find('\0') == std::string_view::npos);
    std::string rest(sql);
    // Each match is 10 characters long and is erased whole. For example, "x ILIKE $1 ESCAPE ''"
    // becomes "x ILIKE $1", and any quote still left afterwards is a value written into the SQL.
    for (std::size_t at; (at = rest.find(" ESCAPE ''")) != std::string::npos;)
        rest.erase(at, 10);
    check(rest.find('\'') == std::string::npos);
    // SQLite marks each parameter with '?' and PostgreSQL with '$' followed by its number, so
    // there is one mark per bound parameter in both cases.
    check(count(sql, dialect == Dialect::Sqlite ? '?' : '$') == r.parameters.size());
}

// Each dialect is rendered twice and the two results must agree on text and parameter count. Only
// the first result then goes through the content checks.
template <typename Render> void renderBoth(Render render) {
    for (Dialect dialect : {Dialect::Sqlite, Dialect::Postgres}) {
        const RenderTarget target{dialect, "c_demo", "sys"};
        const Rendered first = render(target);
        const Rendered second = render(target);
        check(first.sql == second.sql && first.parameters.size() == second.parameters.size());
        checkRendered(first, dialect);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Static, so the policy is built on the first input only.
    static const Policy policy = fuzzPolicy();
    // The table names that condition and order-by checks may accept.
    const std::vector<std::string> visible{"AJSMB", "A"};

    // Each entry point runs as a chain: parse, then check against the policy only if parsing was
    // not refused, then render only if the check was not refused. Each step's refusal must point
    // inside the same text.
    const StatementResult statement = parseStatement(text, policy.limits);
    checkRefusal(statement.refusal, text);
    if (!statement.refusal.refused()) {
        const Refusal checked = checkStatement(statement.statement, policy);
        checkRefusal(checked, text);
        if (!checked.refused())
            renderBoth([&](const RenderTarget& t) {
                return renderStatement(statement.statement, policy, t);
            });
    }

    // The order-by clause is parsed here alongside the condition, but its refusal is checked
    // later, with its own chain.
    const OrderResult order = parseOrderBy(text, policy.limits);
    const ConditionResult condition = parseCondition(text, policy.limits);
    checkRefusal(condition.refusal, text);
    // A refused parse carries no tree and no order items.
    check(!condition.refusal.refused() || condition.condition == nullptr);
    check(!order.refusal.refused() || order.items.empty());
    // A condition parse that is not refused may still give no tree. Only a present tree is checked
    // and rendered.
    if (!condition.refusal.refused() && condition.condition) {
        const Refusal checked = checkCondition(condition.condition.get(), visible, policy);
        checkRefusal(checked, text);
        if (!checked.refused())
            renderBoth([&](const RenderTarget& t) {
                return renderCondition(*condition.condition, policy, t);
            });
    }

    checkRefusal(order.refusal, text);
    if (!order.refusal.refused()) {
        const Refusal checked = checkOrderBy(order.items, visible, policy);
        checkRefusal(checked, text);
        if (!checked.refused())
            renderBoth(
                [&](const RenderTarget& t) { return renderOrderBy(order.items, policy, t); });
    }
    return 0;
}
