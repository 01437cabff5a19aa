// Building statements for the SQL front end: AST nodes made in code (values always as
// literals, so texts travel as bound parameters) and the run of a checked statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kormel/sql/Ast.h"
#include "kormel/sql/Policy.h"
#include "kormel/sql/Renderer.h"
#include "kormel/store/Database.h"
#include "kormel/store/ResultSet.h"

namespace kormel::app::sqlbuild {

// A node of the given kind with its height set from its children.
sql::ExprPtr column(std::string qualifier, std::string name);
sql::ExprPtr text(std::string utf8);
sql::ExprPtr integer(std::int64_t value);
sql::ExprPtr real(double value);
sql::ExprPtr null();
// The stored value as a literal (NULL, integer, real or text; blobs are refused).
sql::ExprPtr literal(const store::Value& value);
sql::ExprPtr binary(sql::BinaryOp op, sql::ExprPtr left, sql::ExprPtr right);
sql::ExprPtr isNull(sql::ExprPtr value, bool negated = false);
// AND / OR of the operands; null operands are skipped; none gives null.
sql::ExprPtr allOf(std::vector<sql::ExprPtr> operands);
sql::ExprPtr anyOf(std::vector<sql::ExprPtr> operands);
// "value = literal", or "value IS NULL" for a NULL literal.
sql::ExprPtr sameAs(sql::ExprPtr value, const store::Value& literal);
// A condition that holds for no row (1 = 0).
sql::ExprPtr never();

// A table reference: company tables unprefixed, as the front end resolves them to the company.
sql::TableRef tableRef(std::string name, std::string alias = {});

// Checks a statement against the policy and renders it; throws StoreError(Refused) naming the
// reason when the check fails.
sql::Rendered checked(const sql::Statement& statement, const sql::Policy& policy,
                      const sql::RenderTarget& target);
store::ResultSet query(store::Database& db, const sql::Statement& statement,
                       const sql::Policy& policy, const sql::RenderTarget& target);
std::int64_t execute(store::Database& db, const sql::Statement& statement,
                     const sql::Policy& policy, const sql::RenderTarget& target);

// Runs a SELECT text of this server's own (values written as quoted literals) under the policy.
store::ResultSet queryText(store::Database& db, std::string_view text, const sql::Policy& policy,
                           const sql::RenderTarget& target);
// 'text' with inner quotes doubled, for queryText.
std::string quoted(std::string_view text);

} // namespace kormel::app::sqlbuild
