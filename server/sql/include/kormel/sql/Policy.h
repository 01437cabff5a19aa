#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kormel::sql {

// Bounds on the work one text may cause, both in the front end and at the executor.
struct Limits {
    std::size_t maxTextLength = 256 * 1024; // bytes of statement text
    std::uint32_t maxDepth = 100;           // nesting of expressions and sub-selects
    std::size_t maxJoins = 8;               // joins in one SELECT
    std::size_t maxInList = 1000;           // values in one IN (...) list
    std::uint64_t maxTop = 1000000;         // largest TOP n
    // One LIKE match costs up to the value's length times the pattern's, and the database
    // does not stop it midway: the pattern is a constant text of at most this many
    // characters, and the value joins at most maxLikeValueColumns columns.
    std::size_t maxLikePattern = 256;
    std::size_t maxLikeValueColumns = 4;
    // Enforced by the executor, not here: statement time and rows returned (0 = none).
    std::uint32_t statementTimeoutMs = 30000;
    std::uint64_t maxResultRows = 100000;
};

enum class StatementKind { Select, Insert, Update, Delete };

// One write a service may run: a statement kind on one table (upper-case name).
struct WriteGrant {
    StatementKind kind;
    std::string table;
};

// What value a column holds, so "+" can tell text joining from addition.
enum class ValueType { Unknown, Text, Number };

// What one service call of one session may do.
struct Policy {
    // The session's company database name as the client writes it before "..".
    std::string companyDatabase;
    // Tables of the company database the service may read (upper case).
    std::vector<std::string> companyTables;
    // System tables the service may read (upper case); never written with a company prefix.
    std::vector<std::string> systemTables;
    // The only writes allowed; empty means read-only.
    std::vector<WriteGrant> writes;
    // Known column types by upper-case column name; a missing column is Unknown.
    std::map<std::string, ValueType> columnTypes;
    Limits limits;
};

} // namespace kormel::sql
