// The colour rules of a program: the administrator's document (ADMNH, one per program) read
// into columns of the colour provider, each with SQL conditions confined to the program's
// table, and the attribute text a row meeting one of them is given.
#pragma once

#include <string>
#include <vector>

#include "SessionState.h"
#include "kormel/app/ColourDocument.h"
#include "kormel/sql/Ast.h"

namespace kormel::app {

struct ColourRule {
    // As the document states it, for the log.
    std::string source;
    // Checked against the program's table only.
    sql::ExprPtr condition;
    std::string text;
};

// One column of the colour provider, named after the component; the first rule a row meets
// gives the row its text.
struct ColourColumn {
    std::string name;
    std::vector<ColourRule> rules;
};

// The colour columns of the session's program: the main grid's column always, then one per
// enabled component. A document that cannot be read, a component name that is no plain name and
// a condition the SQL front end refuses (another table, a statement, a syntax error) are logged
// and left out.
std::vector<ColourColumn> loadColourColumns(const SessionEnv& env);

// The name of the main grid's column, delivered even without a document.
inline constexpr std::string_view MainGridColumn = "gdHead";

} // namespace kormel::app
