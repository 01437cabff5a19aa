#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kormel/sql/Refusal.h"

namespace kormel::sql {

struct Expr;
struct Select;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;

// A literal value; numbers keep their validated spelling, texts their unquoted value.
struct Literal {
    enum class Kind { Integer, Decimal, Text, Null };
    Kind kind = Kind::Null;
    std::string value;
};

// A column, optionally qualified by a table name or alias (upper-cased).
struct ColumnRef {
    std::string qualifier;
    std::string column;
};

enum class UnaryOp { Negate, Plus, Not };

struct Unary {
    UnaryOp op;
    ExprPtr operand;
};

// Add is the client's "+", which joins texts or adds numbers depending on its operands;
// Concat is "||".
enum class BinaryOp { Eq, Ne, Lt, Gt, Le, Ge, Add, Sub, Mul, Div, Mod, Concat };

struct Binary {
    BinaryOp op;
    ExprPtr left;
    ExprPtr right;
};

// A run of conditions joined by the same AND or OR, kept flat so long runs stay shallow.
struct Logical {
    bool isOr = false;
    std::vector<ExprPtr> operands;
};

struct Like {
    ExprPtr value;
    ExprPtr pattern;
    ExprPtr escape; // may be null
    bool negated = false;
};

struct InList {
    ExprPtr value;
    std::vector<ExprPtr> items;
    bool negated = false;
};

struct InSelect {
    ExprPtr value;
    SelectPtr select;
    bool negated = false;
};

struct IsNull {
    ExprPtr value;
    bool negated = false;
};

struct Between {
    ExprPtr value;
    ExprPtr low;
    ExprPtr high;
    bool negated = false;
};

struct Exists {
    SelectPtr select;
};

// A sub-select used as a value.
struct ScalarSelect {
    SelectPtr select;
};

// A function call; the name is upper-cased. COUNT(*) has `star` set and no arguments.
struct Function {
    std::string name;
    std::vector<ExprPtr> args;
    bool star = false;
    bool distinct = false;
};

struct Case {
    ExprPtr operand; // null for the searched form CASE WHEN cond ...
    std::vector<std::pair<ExprPtr, ExprPtr>> whens;
    ExprPtr otherwise; // may be null
};

// An expression node. `height` is 1 + the tallest child (sub-selects included), so every
// walk over the tree has a known bound.
struct Expr {
    using Node = std::variant<Literal, ColumnRef, Unary, Binary, Logical, Like, InList, InSelect,
                              IsNull, Between, Exists, ScalarSelect, Function, Case>;
    SourcePos pos;
    std::uint32_t height = 1;
    Node node;

    // A deep copy: a tree parsed and checked once can be used in many statements.
    ExprPtr copy() const;
};

// A table as named in the text: t, db..t, db.dbo.t, dbo.t, $$t.
struct TableRef {
    SourcePos pos;
    bool company = false;  // written with $$
    std::string database;  // as written, empty when absent
    SourcePos databasePos; // where the database name stands
    std::string schema;    // upper-cased, empty when absent
    std::string name;      // upper-cased
    std::string alias;     // upper-cased, empty when absent
};

enum class JoinKind { Inner, Left, Right };

struct Join {
    SourcePos pos;
    JoinKind kind = JoinKind::Inner;
    TableRef table;
    ExprPtr on;

    Join copy() const;
};

struct SelectItem {
    enum class Kind { Star, TableStar, Value };
    Kind kind = Kind::Value;
    SourcePos pos;
    std::string qualifier; // for t.*
    ExprPtr value;
    std::string alias; // upper-cased, empty when absent

    SelectItem copy() const;
};

struct OrderItem {
    ExprPtr value;
    bool descending = false;
    // Set by a caller that knows the value is never NULL (a key column): the backend may then
    // use its own NULL placement, which lets PostgreSQL walk the key's index.
    bool neverNull = false;

    OrderItem copy() const;
};

struct Select {
    SourcePos pos;
    std::uint32_t height = 1;
    bool distinct = false;
    std::optional<std::uint64_t> top;
    SourcePos topPos;
    std::vector<SelectItem> items;
    TableRef from;
    std::vector<Join> joins;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;

    Select copy() const;
};

struct Insert {
    SourcePos pos;
    TableRef table;
    std::vector<std::string> columns; // upper-cased
    std::vector<std::vector<ExprPtr>> rows;

    Insert copy() const;
};

struct Assignment {
    std::string column; // upper-cased
    ExprPtr value;

    Assignment copy() const;
};

struct Update {
    SourcePos pos;
    TableRef table;
    std::vector<Assignment> assignments;
    ExprPtr where;

    Update copy() const;
};

struct Delete {
    SourcePos pos;
    TableRef table;
    ExprPtr where;

    Delete copy() const;
};

using Statement = std::variant<Select, Insert, Update, Delete>;

// A deep copy of a statement (the nodes own their children, so copies are always explicit).
Statement copyOf(const Statement& statement);

} // namespace kormel::sql
