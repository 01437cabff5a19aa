/*
 * Turns parsed statement trees back into SQL text for a SQLite or PostgreSQL target, moving each
 * text literal into a numbered parameter list instead of the SQL. The Renderer walks nodes through
 * std::visit and overloaded render methods, appending to one output buffer. expr compares each
 * node's precedence with the minimum its parent asks for and adds parentheses where needed. typeOf
 * and joinsTexts infer value types from literals, the policy's column types and function
 * information, deciding whether "+" adds or concatenates and where PostgreSQL needs casts. The
 * three public functions each build a fresh Renderer, numbering parameters from 1 or from the
 * caller's number.
 */
#include "kormel/sql/Renderer.h"

#include <algorithm>
#include <string_view>

#include "kormel/sql/Functions.h"

namespace kormel::sql {

namespace {

// Binding strength of rendered operators, weakest first. Concatenation sits between the
// comparisons and "+": SQLite binds "||" tightest of all, PostgreSQL below "+" and "*", so a
// concatenation is always parenthesized inside arithmetic and arithmetic inside it.
enum Prec : int {
    POr = 10,
    PAnd = 20,
    PNot = 30,
    PPredicate = 40,
    PConcat = 45,
    PAdd = 50,
    PMul = 60,
    PUnary = 70,
    PPrimary = 80,
};

// Returns null for every operator that is not a comparison; isComparison relies on that.
const char* comparisonText(BinaryOp op) {
    switch (op) {
    case BinaryOp::Eq:
        return " = ";
    case BinaryOp::Ne:
        return " <> ";
    case BinaryOp::Lt:
        return " < ";
    case BinaryOp::Gt:
        return " > ";
    case BinaryOp::Le:
        return " <= ";
    case BinaryOp::Ge:
        return " >= ";
    default:
        return nullptr;
    }
}

bool isComparison(BinaryOp op) {
    return comparisonText(op) != nullptr;
}

bool isTextLiteral(const Expr& e) {
    const auto* lit = std::get_if<Literal>(&e.node);
    return lit && lit->kind == Literal::Kind::Text;
}
bool isLiteral(const Expr& e) {
    return std::holds_alternative<Literal>(e.node);
}

class Renderer {
public:
    // firstParameter is the number given to the first text parameter, so a fragment can continue
    // numbering after parameters already bound elsewhere.
    Renderer(const Policy& policy, const RenderTarget& target, std::size_t firstParameter)
        : m_policy(policy), m_target(target), m_next(firstParameter) {}

    // Moves the output out, so it belongs at the end of rendering.
    Rendered take() { return std::move(m_out); }

    void statement(const Statement& s) {
        std::visit([&](const auto& node) { render(node); }, s);
    }

    void expr(const Expr& e, int minPrec, bool bareText = false) {
        const int prec = precedence(e);
        // For example, in "(a OR b) AND c" the AND renders its operands at PAnd (20); the OR has
        // POr (10), less than 20, so it is wrapped.
        const bool wrap = prec < minPrec;
        if (wrap)
            out("(");
        std::visit([&](const auto& node) { render(e, node, bareText); }, e.node);
        if (wrap)
            out(")");
    }

    void orderItems(const std::vector<OrderItem>& items) {
        bool first = true;
        for (const OrderItem& item : items) {
            if (!first)
                out(", ");
            first = false;
            // PConcat makes any predicate or logical sort key parenthesized.
            expr(*item.value, PConcat);
            // The client's server sorts NULLs first going up; PostgreSQL needs telling, unless
            // the value cannot be NULL.
            const bool placeNulls = postgres() && !item.neverNull;
            if (item.descending)
                out(placeNulls ? " DESC NULLS LAST" : " DESC");
            else if (placeNulls)
                out(" ASC NULLS FIRST");
        }
    }

private:
    bool postgres() const { return m_target.dialect == Dialect::Postgres; }
    void out(std::string_view text) { m_out.sql.append(text); }

    // Embedded double quotes are doubled: a"b becomes "a""b".
    void quoted(std::string_view name) {
        out("\"");
        for (char c : name) {
            if (c == '"')
                out("\"");
            m_out.sql.push_back(c);
        }
        out("\"");
    }

    // Text is never written into the SQL; each value is appended to parameters, and its
    // placeholder is numbered to match. Starting at 3, two texts become $3 and $4 for PostgreSQL,
    // or ?3 and ?4 otherwise.
    void parameter(const std::string& value, bool bareText) {
        m_out.parameters.push_back(Parameter{value});
        out(postgres() ? "$" : "?");
        out(std::to_string(m_next++));
        // PostgreSQL types a bare placeholder from the other side of a comparison; anywhere
        // else it needs to be told the value is text.
        if (postgres() && !bareText)
            out("::text");
    }

    // ---- types, for "+" -------------------------------------------------------------------

    ValueType typeOf(const Expr& e) const {
        // A NULL literal has no type of its own, so it is Unknown rather than Text.
        if (const auto* lit = std::get_if<Literal>(&e.node)) {
            if (lit->kind == Literal::Kind::Text)
                return ValueType::Text;
            return lit->kind == Literal::Kind::Null ? ValueType::Unknown : ValueType::Number;
        }
        if (const auto* col = std::get_if<ColumnRef>(&e.node)) {
            // Looked up by column name alone; the qualifier plays no part.
            const auto it = m_policy.columnTypes.find(col->column);
            return it == m_policy.columnTypes.end() ? ValueType::Unknown : it->second;
        }
        if (const auto* u = std::get_if<Unary>(&e.node))
            return u->op == UnaryOp::Not ? ValueType::Unknown : ValueType::Number;
        if (const auto* b = std::get_if<Binary>(&e.node)) {
            if (b->op == BinaryOp::Concat)
                return ValueType::Text;
            if (b->op == BinaryOp::Add)
                return joinsTexts(*b) ? ValueType::Text : ValueType::Number;
            return isComparison(b->op) ? ValueType::Unknown : ValueType::Number;
        }
        if (const auto* f = std::get_if<Function>(&e.node)) {
            const FunctionInfo* info = findFunction(f->name);
            if (info && info->result != ValueType::Unknown)
                return info->result;
            // Functions without a known result type, such as coalesce, take the type of their
            // first argument.
            return f->args.empty() ? ValueType::Unknown : typeOf(*f->args.front());
        }
        // A CASE is typed by its first THEN value.
        if (const auto* c = std::get_if<Case>(&e.node))
            return typeOf(*c->whens.front().second);
        if (const auto* s = std::get_if<ScalarSelect>(&e.node)) {
            const auto& items = s->select->items;
            if (items.size() == 1 && items.front().value)
                return typeOf(*items.front().value);
        }
        return ValueType::Unknown;
    }

    // The client's "+" joins texts when either side is text, adds when a side is a number and
    // the other is not known to be text, and joins texts when neither side is known.
    bool joinsTexts(const Binary& b) const {
        // Examples: 'a' + 1 joins because one side is text; col + 1 with col unknown adds; two
        // unknown columns join.
        const ValueType l = typeOf(*b.left);
        const ValueType r = typeOf(*b.right);
        if (l == ValueType::Text || r == ValueType::Text)
            return true;
        return l != ValueType::Number && r != ValueType::Number;
    }

    int precedence(const Expr& e) const {
        if (const auto* l = std::get_if<Logical>(&e.node))
            return l->isOr ? POr : PAnd;
        if (const auto* u = std::get_if<Unary>(&e.node))
            return u->op == UnaryOp::Not ? PNot : PUnary;
        if (const auto* b = std::get_if<Binary>(&e.node)) {
            if (isComparison(b->op))
                return PPredicate;
            switch (b->op) {
            case BinaryOp::Concat:
                return PConcat;
            case BinaryOp::Add:
                // An Add that becomes "||" binds like a concatenation, not like addition.
                return joinsTexts(*b) ? PConcat : PAdd;
            case BinaryOp::Sub:
                return PAdd;
            default:
                // Mul, Div and Mod.
                return PMul;
            }
        }
        if (std::holds_alternative<Like>(e.node) || std::holds_alternative<InList>(e.node) ||
            std::holds_alternative<InSelect>(e.node) || std::holds_alternative<IsNull>(e.node) ||
            std::holds_alternative<Between>(e.node))
            return PPredicate;
        return PPrimary;
    }

    // ---- expressions ----------------------------------------------------------------------

    void render(const Expr&, const Literal& lit, bool bareText) {
        switch (lit.kind) {
        case Literal::Kind::Null:
            out("NULL");
            break;
        case Literal::Kind::Text:
            parameter(lit.value, bareText);
            break;
        default:
            out(lit.value); // digits, '.', 'e' and a sign only: checked by the lexer
        }
    }

    void render(const Expr&, const ColumnRef& c, bool) {
        if (!c.qualifier.empty()) {
            quoted(c.qualifier);
            out(".");
        }
        quoted(c.column);
    }

    void render(const Expr&, const Unary& u, bool) {
        if (u.op == UnaryOp::Not) {
            out("NOT ");
            expr(*u.operand, PNot);
        } else {
            out(u.op == UnaryOp::Negate ? "-" : "+");
            // PUnary + 1 parenthesizes any operand that is not a primary, so "-(-a)" keeps its
            // parentheses and never becomes "--a", which SQL reads as a comment.
            expr(*u.operand, PUnary + 1);
        }
    }

    // One side of a text join; PostgreSQL has no "||" between two numbers.
    void concatOperand(const Expr& e, bool left) {
        // Only the left side may chain without parentheses, so "a || b || c" stays flat while a
        // right operand that is itself an operator, as in "a || (b + c)", is wrapped.
        const bool chain = left && precedence(e) == PConcat;
        if (postgres() && typeOf(e) != ValueType::Text && !isTextLiteral(e)) {
            out("CAST(");
            // CAST(... ) already delimits the operand, so no extra parentheses are needed inside
            // it.
            expr(e, POr);
            out(" AS text)");
            return;
        }
        expr(e, chain ? PConcat : PUnary);
    }

    void render(const Expr&, const Binary& b, bool) {
        if (isComparison(b.op)) {
            // A literal is left untyped only when the other side is not a literal: in name = 'x'
            // the right side renders as bare $1, while 'a' = 'b' gives both sides ::text.
            const bool bare = !isLiteral(*b.left) || !isLiteral(*b.right);
            expr(*b.left, PConcat, bare && !isLiteral(*b.right));
            out(comparisonText(b.op));
            expr(*b.right, PConcat, bare && !isLiteral(*b.left));
            return;
        }
        if (b.op == BinaryOp::Concat || (b.op == BinaryOp::Add && joinsTexts(b))) {
            concatOperand(*b.left, true);
            out(" || ");
            concatOperand(*b.right, false);
            return;
        }
        int prec = PMul;
        const char* op = " * ";
        switch (b.op) {
        case BinaryOp::Add:
            prec = PAdd;
            op = " + ";
            break;
        case BinaryOp::Sub:
            prec = PAdd;
            op = " - ";
            break;
        case BinaryOp::Div:
            op = " / ";
            break;
        case BinaryOp::Mod:
            op = " % ";
            break;
        default:
            break;
        }
        // A text value in arithmetic takes the number type of the other side, as T-SQL does.
        expr(*b.left, prec, !isLiteral(*b.right));
        out(op);
        // prec + 1 on the right keeps left associativity: "a - (b - c)" keeps its parentheses (50
        // < 51), while "(a - b) - c" drops them.
        expr(*b.right, prec + 1, !isLiteral(*b.left));
    }

    void render(const Expr&, const Logical& l, bool) {
        const int prec = l.isOr ? POr : PAnd;
        bool first = true;
        for (const ExprPtr& operand : l.operands) {
            if (!first)
                out(l.isOr ? " OR " : " AND ");
            first = false;
            // Operands at the same level need no parentheses; an AND inside an OR (20 ≥ 10) needs
            // none either.
            expr(*operand, prec);
        }
    }

    void render(const Expr&, const Like& l, bool) {
        // T-SQL compares without regard to case: SQLite's LIKE already does for ASCII,
        // PostgreSQL needs ILIKE. T-SQL has no default escape; PostgreSQL's is "\".
        if (postgres() && typeOf(*l.value) != ValueType::Text) {
            out("CAST(");
            expr(*l.value, POr);
            out(" AS text)");
        } else {
            expr(*l.value, PConcat);
        }
        out(l.negated ? " NOT " : " ");
        out(postgres() ? "ILIKE " : "LIKE ");
        expr(*l.pattern, PConcat, true);
        if (l.escape) {
            out(" ESCAPE ");
            expr(*l.escape, PConcat, true);
        } else if (postgres()) {
            // An empty ESCAPE turns off PostgreSQL's backslash escape when the source gave none.
            out(" ESCAPE ''");
        }
    }

    void render(const Expr&, const InList& in, bool) {
        // List items are left untyped only when the tested value is not a literal and can give
        // them its type.
        const bool bare = !isLiteral(*in.value);
        expr(*in.value, PConcat);
        out(in.negated ? " NOT IN (" : " IN (");
        bool first = true;
        for (const ExprPtr& item : in.items) {
            if (!first)
                out(", ");
            first = false;
            expr(*item, PConcat, bare);
        }
        out(")");
    }

    void render(const Expr&, const InSelect& in, bool) {
        expr(*in.value, PConcat);
        out(in.negated ? " NOT IN (" : " IN (");
        render(*in.select);
        out(")");
    }

    void render(const Expr&, const IsNull& n, bool) {
        expr(*n.value, PConcat);
        out(n.negated ? " IS NOT NULL" : " IS NULL");
    }

    void render(const Expr&, const Between& b, bool) {
        const bool bare = !isLiteral(*b.value);
        expr(*b.value, PConcat);
        out(b.negated ? " NOT BETWEEN " : " BETWEEN ");
        expr(*b.low, PConcat, bare);
        out(" AND ");
        expr(*b.high, PConcat, bare);
    }

    void render(const Expr&, const Exists& x, bool) {
        out("EXISTS (");
        render(*x.select);
        out(")");
    }

    void render(const Expr&, const ScalarSelect& x, bool) {
        out("(");
        render(*x.select);
        out(")");
    }

    // `bareText`: PostgreSQL may type text values from the other arguments (coalesce).
    void arguments(const Function& f, bool bareText = false) {
        for (std::size_t i = 0; i < f.args.size(); ++i) {
            if (i > 0)
                out(", ");
            expr(*f.args[i], POr, bareText);
        }
    }

    void render(const Expr&, const Function& f, bool) {
        if (f.name == "SUBSTRING") {
            if (postgres()) {
                out("substring(");
                // PostgreSQL's keyword form: substring(x from start for length).
                expr(*f.args[0], POr);
                out(" from ");
                expr(*f.args[1], POr);
                out(" for ");
                expr(*f.args[2], POr);
                out(")");
            } else {
                out("substr(");
                arguments(f);
                out(")");
            }
            return;
        }
        if (f.name == "LEN") { // T-SQL's LEN leaves out trailing blanks
            out("length(rtrim(");
            arguments(f);
            out("))");
            return;
        }
        // ISNULL maps to coalesce; the name is then lower-cased using ASCII letters only.
        std::string name = f.name == "ISNULL" ? std::string("coalesce") : f.name;
        std::transform(name.begin(), name.end(), name.begin(), [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        });
        out(name);
        out("(");
        if (f.star)
            out("*");
        if (f.distinct)
            out("DISTINCT ");
        // Example: ISNULL(name, 'none') becomes coalesce("name", $1), and $1 takes its type from
        // "name".
        const bool typedByOthers =
            name == "coalesce" && std::any_of(f.args.begin(), f.args.end(),
                                              [](const ExprPtr& a) { return !isLiteral(*a); });
        arguments(f, typedByOthers);
        out(")");
    }

    void render(const Expr&, const Case& c, bool) {
        out("CASE");
        if (c.operand) {
            out(" ");
            expr(*c.operand, POr);
        }
        for (const auto& [when, then] : c.whens) {
            out(" WHEN ");
            expr(*when, POr);
            out(" THEN ");
            expr(*then, POr);
        }
        if (c.otherwise) {
            out(" ELSE ");
            expr(*c.otherwise, POr);
        }
        out(" END");
    }

    // ---- tables and statements ------------------------------------------------------------

    static bool listed(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    void table(const TableRef& t) {
        // A table goes to the system schema only when it has no company flag or database, is not
        // in companyTables, and is in systemTables; companyTables wins when a name is in both.
        const bool system = !t.company && t.database.empty() &&
                            !listed(m_policy.companyTables, t.name) &&
                            listed(m_policy.systemTables, t.name);
        const std::string& schema = system ? m_target.systemSchema : m_target.companySchema;
        // An empty schema name writes the table unqualified.
        if (!schema.empty()) {
            quoted(schema);
            out(".");
        }
        quoted(t.name);
        if (!t.alias.empty()) {
            out(" AS ");
            quoted(t.alias);
        }
    }

    void render(const Select& s) {
        out("SELECT ");
        if (s.distinct)
            out("DISTINCT ");
        bool first = true;
        for (const SelectItem& item : s.items) {
            if (!first)
                out(", ");
            first = false;
            switch (item.kind) {
            case SelectItem::Kind::Star:
                out("*");
                break;
            case SelectItem::Kind::TableStar:
                quoted(item.qualifier);
                out(".*");
                break;
            case SelectItem::Kind::Value:
                expr(*item.value, POr);
                if (!item.alias.empty()) {
                    out(" AS ");
                    quoted(item.alias);
                }
                break;
            }
        }
        out(" FROM ");
        table(s.from);
        for (const Join& join : s.joins) {
            out(join.kind == JoinKind::Left    ? " LEFT JOIN "
                : join.kind == JoinKind::Right ? " RIGHT JOIN "
                                               : " INNER JOIN ");
            table(join.table);
            out(" ON ");
            expr(*join.on, POr);
        }
        if (s.where) {
            out(" WHERE ");
            expr(*s.where, POr);
        }
        if (!s.groupBy.empty()) {
            out(" GROUP BY ");
            for (std::size_t i = 0; i < s.groupBy.size(); ++i) {
                if (i)
                    out(", ");
                // PConcat makes any predicate used as a grouping key parenthesized.
                expr(*s.groupBy[i], PConcat);
            }
        }
        if (s.having) {
            out(" HAVING ");
            expr(*s.having, POr);
        }
        if (!s.orderBy.empty()) {
            out(" ORDER BY ");
            orderItems(s.orderBy);
        }
        // TOP is written as a trailing LIMIT, after ORDER BY.
        if (s.top) {
            out(" LIMIT ");
            out(std::to_string(*s.top));
        }
    }

    void render(const Insert& s) {
        out("INSERT INTO ");
        table(s.table);
        if (!s.columns.empty()) {
            out(" (");
            for (std::size_t i = 0; i < s.columns.size(); ++i) {
                if (i)
                    out(", ");
                quoted(s.columns[i]);
            }
            out(")");
        }
        out(" VALUES ");
        for (std::size_t r = 0; r < s.rows.size(); ++r) {
            out(r ? ", (" : "(");
            for (std::size_t i = 0; i < s.rows[r].size(); ++i) {
                if (i)
                    out(", ");
                // A value stored into a column is typed by that column.
                expr(*s.rows[r][i], POr, true);
            }
            out(")");
        }
    }

    void render(const Update& s) {
        out("UPDATE ");
        table(s.table);
        out(" SET ");
        for (std::size_t i = 0; i < s.assignments.size(); ++i) {
            if (i)
                out(", ");
            quoted(s.assignments[i].column);
            out(" = ");
            // As in INSERT, the target column supplies the type of a text value.
            expr(*s.assignments[i].value, POr, true);
        }
        if (s.where) {
            out(" WHERE ");
            expr(*s.where, POr);
        }
    }

    void render(const Delete& s) {
        out("DELETE FROM ");
        table(s.table);
        if (s.where) {
            out(" WHERE ");
            expr(*s.where, POr);
        }
    }

    // Parameter numbers and inferred column types depend on these references, which must outlive
    // the renderer.
    const Policy& m_policy;
    const RenderTarget& m_target;
    // Next parameter number to hand out; parameter() increases it once per text literal.
    std::size_t m_next;
    // Holds the SQL text and the parameters in placeholder order.
    Rendered m_out;
};

} // namespace

Rendered renderStatement(const Statement& statement, const Policy& policy,
                         const RenderTarget& target) {
    // A whole statement numbers its parameters from 1.
    Renderer renderer(policy, target, 1);
    renderer.statement(statement);
    return renderer.take();
}

Rendered renderCondition(const Expr& condition, const Policy& policy, const RenderTarget& target,
                         std::size_t firstParameter) {
    Renderer renderer(policy, target, firstParameter);
    renderer.expr(condition, POr);
    return renderer.take();
}

Rendered renderOrderBy(const std::vector<OrderItem>& items, const Policy& policy,
                       const RenderTarget& target, std::size_t firstParameter) {
    Renderer renderer(policy, target, firstParameter);
    renderer.orderItems(items);
    return renderer.take();
}

} // namespace kormel::sql
