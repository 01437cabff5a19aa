/*
 * Runs the SQL front end's translations on a Database. A refused translation becomes a Refused
 * StoreError before anything reaches the backend; an accepted one runs its rendered SQL with its
 * rendered parameters bound in order. The overloads that take limits swap the database's statement
 * limits for that one call through a scope object, which puts the old limits back when the call
 * returns or throws.
 */
#include "kormel/store/Executor.h"

#include <string>

namespace kormel::store {

namespace {

// Code and statement stay empty because nothing was sent; the message carries the refusal's line,
// column and reason.
void refuseIfRefused(const Database& database, const sql::Translation& translation) {
    const sql::Refusal& refusal = translation.refusal;
    if (!refusal.refused())
        return;
    throw StoreError(database.backend(), ErrorKind::Refused, "",
                     "refused at line " + std::to_string(refusal.pos.line) + ", column " +
                         std::to_string(refusal.pos.column) + ": " + refusal.reason,
                     "");
}

// Runs under other limits for one call and puts the database's own back afterwards.
class LimitsScope {
public:
    // Saves the current limits before setting the new ones, and the destructor restores the saved
    // ones on a normal return and on an exception alike.
    LimitsScope(Database& database, const sql::Limits& limits)
        : m_database(database), m_saved(database.limits()) {
        m_database.setLimits(limitsOf(limits));
    }
    ~LimitsScope() { m_database.setLimits(m_saved); }
    LimitsScope(const LimitsScope&) = delete;
    LimitsScope& operator=(const LimitsScope&) = delete;

private:
    Database& m_database;
    StatementLimits m_saved;
};

} // namespace

// Copies the parameters in their rendered order, so the nth value binds the nth placeholder.
Params parametersOf(const sql::Rendered& rendered) {
    Params params;
    params.reserve(rendered.parameters.size());
    for (const sql::Parameter& p : rendered.parameters)
        params.emplace_back(p.value);
    return params;
}

ResultSet runQuery(Database& database, const sql::Translation& translation) {
    refuseIfRefused(database, translation);
    return database.query(translation.rendered.sql, parametersOf(translation.rendered));
}

ResultSet runQuery(Database& database, const sql::Translation& translation,
                   const sql::Limits& limits) {
    refuseIfRefused(database, translation);
    // Built after the refusal check, so a refused translation never touches the database's limits.
    LimitsScope scope(database, limits);
    return database.query(translation.rendered.sql, parametersOf(translation.rendered));
}

std::int64_t runStatement(Database& database, const sql::Translation& translation) {
    refuseIfRefused(database, translation);
    return database.execute(translation.rendered.sql, parametersOf(translation.rendered));
}

std::int64_t runStatement(Database& database, const sql::Translation& translation,
                          const sql::Limits& limits) {
    refuseIfRefused(database, translation);
    LimitsScope scope(database, limits);
    return database.execute(translation.rendered.sql, parametersOf(translation.rendered));
}

} // namespace kormel::store
