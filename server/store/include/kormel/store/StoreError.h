#pragma once

#include <stdexcept>
#include <string>

namespace kormel::store {

enum class Backend { Sqlite, Postgres };

// What went wrong, so callers can react without reading backend codes.
enum class ErrorKind {
    Backend,        // any other failure the backend reported
    Constraint,     // a row broke a constraint (see ConstraintKind)
    Timeout,        // the statement ran past its time limit
    Cancelled,      // the statement was stopped because its client had gone
    ResultTooLarge, // the result had more rows than allowed; no rows are returned
    Refused,        // the SQL front end refused the client text; nothing was run
    Usage,          // the store was used wrongly (e.g. a second begin), nothing was run
    Connection,     // the backend could not be opened or the connection broke
};

// Which constraint a row broke, for readable reconcile messages ("Key violation").
enum class ConstraintKind { None, Unique, ForeignKey, NotNull, Check };

// A storage failure with the backend's own code and message and the statement that caused it.
// code is the SQLite extended result code in decimal ("2067") or the PostgreSQL SQLSTATE
// ("23505"); empty for errors raised by the store itself. column names the column the failure
// is about when the backend says which (a NOT NULL break on either backend), else it is empty.
class StoreError : public std::runtime_error {
public:
    StoreError(Backend backend, ErrorKind kind, std::string code, std::string message,
               std::string statement, ConstraintKind constraint = ConstraintKind::None,
               std::string column = {});

    Backend backend() const { return m_backend; }
    ErrorKind kind() const { return m_kind; }
    ConstraintKind constraint() const { return m_constraint; }
    const std::string& code() const { return m_code; }
    const std::string& message() const { return m_message; }
    const std::string& statement() const { return m_statement; }
    const std::string& column() const { return m_column; }

private:
    Backend m_backend;
    ErrorKind m_kind;
    ConstraintKind m_constraint;
    std::string m_code;
    std::string m_message;
    std::string m_statement;
    std::string m_column;
};

// The constraint a SQLite extended result code or a PostgreSQL SQLSTATE stands for.
ConstraintKind constraintOfSqliteCode(int extendedCode);
ConstraintKind constraintOfSqlState(const std::string& sqlState);

} // namespace kormel::store
