/*
 * Builds the store's exception, whose what() text names the backend, any error code, the message
 * and any failing statement. It also maps each backend's constraint-violation codes onto one
 * ConstraintKind, so callers can treat a unique or foreign-key failure the same way on SQLite and
 * PostgreSQL.
 */
#include "kormel/store/StoreError.h"

#include <utility>

namespace kormel::store {

namespace {

// Any backend other than Sqlite is named PostgreSQL. For example, (Sqlite, "", "busy", "") gives
// "SQLite: busy", and an empty statement adds no bracket.
std::string describe(Backend backend, const std::string& code, const std::string& message,
                     const std::string& statement) {
    std::string text = backend == Backend::Sqlite ? "SQLite" : "PostgreSQL";
    if (!code.empty())
        text += " error " + code;
    text += ": " + message;
    if (!statement.empty())
        text += " [statement: " + statement + "]";
    return text;
}

} // namespace

// The base class is built before any member, so describe() reads code, message and statement
// before they are moved into the members.
StoreError::StoreError(Backend backend, ErrorKind kind, std::string code, std::string message,
                       std::string statement, ConstraintKind constraint, std::string column)
    : std::runtime_error(describe(backend, code, message, statement)), m_backend(backend),
      m_kind(kind), m_constraint(constraint), m_code(std::move(code)),
      m_message(std::move(message)), m_statement(std::move(statement)),
      m_column(std::move(column)) {}

ConstraintKind constraintOfSqliteCode(int extendedCode) {
    // SQLITE_CONSTRAINT_* extended codes: (n << 8) | SQLITE_CONSTRAINT.
    switch (extendedCode) {
    case 2067: // UNIQUE
    case 1555: // PRIMARYKEY
        return ConstraintKind::Unique;
    case 787: // FOREIGNKEY
        return ConstraintKind::ForeignKey;
    case 1299: // NOTNULL
        return ConstraintKind::NotNull;
    case 275: // CHECK
        return ConstraintKind::Check;
    default:
        return ConstraintKind::None;
    }
}

// SQLSTATE class 23 codes for the four constraints; any other state, including other class 23
// codes, maps to None.
ConstraintKind constraintOfSqlState(const std::string& sqlState) {
    if (sqlState == "23505")
        return ConstraintKind::Unique;
    if (sqlState == "23503")
        return ConstraintKind::ForeignKey;
    if (sqlState == "23502")
        return ConstraintKind::NotNull;
    if (sqlState == "23514")
        return ConstraintKind::Check;
    return ConstraintKind::None;
}

} // namespace kormel::store
