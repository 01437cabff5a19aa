// Deep copies of the syntax tree. Every node type is listed in NodeCopy, so a new node kind
// does not compile until it says how it is copied.
#include "kormel/sql/Ast.h"

namespace kormel::sql {

namespace {

// A null child stays null, so optional parts such as an ESCAPE, a CASE operand or an ELSE are
// copied as absent rather than dereferenced.
ExprPtr copyOf(const ExprPtr& e) {
    return e ? e->copy() : nullptr;
}

// The Select is copied by value through its own copy() and then boxed in a fresh unique_ptr, so
// the copy owns a separate sub-select tree.
SelectPtr copyOf(const SelectPtr& s) {
    return s ? std::make_unique<Select>(s->copy()) : nullptr;
}

// Each element goes through the ExprPtr overload, so null entries in the list stay null and the
// order and length are kept.
std::vector<ExprPtr> copyOf(const std::vector<ExprPtr>& list) {
    std::vector<ExprPtr> out;
    out.reserve(list.size());
    for (const ExprPtr& e : list)
        out.push_back(copyOf(e));
    return out;
}

// Used for element types that have their own copy() member (select items, joins, sort items,
// assignments); the copyOf overloads above handle owning pointers instead.
template <typename T> std::vector<T> copiesOf(const std::vector<T>& list) {
    std::vector<T> out;
    out.reserve(list.size());
    for (const T& item : list)
        out.push_back(item.copy());
    return out;
}

struct NodeCopy {
    // Literal and ColumnRef own no child pointers, so returning the node copies it by value.
    Expr::Node operator()(const Literal& n) const { return n; }
    Expr::Node operator()(const ColumnRef& n) const { return n; }
    Expr::Node operator()(const Unary& n) const { return Unary{n.op, copyOf(n.operand)}; }
    Expr::Node operator()(const Binary& n) const {
        return Binary{n.op, copyOf(n.left), copyOf(n.right)};
    }
    Expr::Node operator()(const Logical& n) const { return Logical{n.isOr, copyOf(n.operands)}; }
    Expr::Node operator()(const Like& n) const {
        return Like{copyOf(n.value), copyOf(n.pattern), copyOf(n.escape), n.negated};
    }
    Expr::Node operator()(const InList& n) const {
        return InList{copyOf(n.value), copyOf(n.items), n.negated};
    }
    Expr::Node operator()(const InSelect& n) const {
        return InSelect{copyOf(n.value), copyOf(n.select), n.negated};
    }
    Expr::Node operator()(const IsNull& n) const { return IsNull{copyOf(n.value), n.negated}; }
    Expr::Node operator()(const Between& n) const {
        return Between{copyOf(n.value), copyOf(n.low), copyOf(n.high), n.negated};
    }
    Expr::Node operator()(const Exists& n) const { return Exists{copyOf(n.select)}; }
    Expr::Node operator()(const ScalarSelect& n) const { return ScalarSelect{copyOf(n.select)}; }
    Expr::Node operator()(const Function& n) const {
        return Function{n.name, copyOf(n.args), n.star, n.distinct};
    }
    // Built field by field because the WHEN/THEN pairs each hold two owning pointers that must be
    // copied separately.
    Expr::Node operator()(const Case& n) const {
        Case out;
        out.operand = copyOf(n.operand);
        out.whens.reserve(n.whens.size());
        for (const auto& [when, then] : n.whens)
            out.whens.emplace_back(copyOf(when), copyOf(then));
        out.otherwise = copyOf(n.otherwise);
        return out;
    }
};

} // namespace

// The position and height are copied alongside the node, so the copy reports the same place in the
// text and carries the same height as the source.
ExprPtr Expr::copy() const {
    auto out = std::make_unique<Expr>();
    out->pos = pos;
    out->height = height;
    out->node = std::visit(NodeCopy{}, node);
    return out;
}

SelectItem SelectItem::copy() const {
    return SelectItem{kind, pos, qualifier, copyOf(value), alias};
}

Join Join::copy() const {
    return Join{pos, kind, table, copyOf(on)};
}

OrderItem OrderItem::copy() const {
    return OrderItem{copyOf(value), descending, neverNull};
}

// The FROM table reference is held by value and copied directly; the lists of items, joins and
// sort items are rebuilt element by element.
Select Select::copy() const {
    Select out;
    out.pos = pos;
    out.height = height;
    out.distinct = distinct;
    out.top = top;
    out.topPos = topPos;
    out.items = copiesOf(items);
    out.from = from;
    out.joins = copiesOf(joins);
    out.where = copyOf(where);
    out.groupBy = copyOf(groupBy);
    out.having = copyOf(having);
    out.orderBy = copiesOf(orderBy);
    return out;
}

Insert Insert::copy() const {
    // Column names are copied by value; each row of values is a vector of expressions copied
    // through copyOf.
    Insert out{pos, table, columns, {}};
    out.rows.reserve(rows.size());
    for (const auto& row : rows)
        out.rows.push_back(copyOf(row));
    return out;
}

Assignment Assignment::copy() const {
    return Assignment{column, copyOf(value)};
}

Update Update::copy() const {
    return Update{pos, table, copiesOf(assignments), copyOf(where)};
}

Delete Delete::copy() const {
    return Delete{pos, table, copyOf(where)};
}

// The visitor calls the alternative's own copy(), and the result converts back into the Statement
// variant of the same kind.
Statement copyOf(const Statement& statement) {
    return std::visit([](const auto& s) -> Statement { return s.copy(); }, statement);
}

} // namespace kormel::sql
