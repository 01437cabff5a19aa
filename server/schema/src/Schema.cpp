/*
 * Turns schema DDL into single statements and runs them. For a schema kind, the .sql files
 * embedded in that kind's folder come first in path order, then the parts registered at run time
 * in name order. Each is split into statements, with {schema} replaced by the quoted schema name.
 * Registrations live in two function-local maps, so a part is only included if it is registered
 * before the schema is created. Creating a company schema first makes the database ensure the
 * company, then runs the company statements against that company's schema name.
 */
#include "kormel/schema/Schema.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "kormel/schema/Resources.h"
#include "kormel/store/Database.h"
#include "kormel/store/StoreError.h"

namespace kormel::schema {
namespace {

// Parts other areas registered at run time, by kind and name. The platform-style registry:
// filled at start-up, read when schemas are created.
std::map<std::string, std::string>& registered(SchemaKind kind) {
    // Function-local statics, so they exist on first use from any source file during start-up. No
    // lock guards them, so registering and reading must not overlap across threads.
    static std::map<std::string, std::string> system;
    static std::map<std::string, std::string> company;
    return kind == SchemaKind::System ? system : company;
}

std::string_view folderOf(SchemaKind kind) {
    return kind == SchemaKind::System ? "ddl/sys" : "ddl/company";
}

// Also true for empty text. Only spaces, tabs and carriage returns count as blank here; a newline
// does not.
bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Statements run one at a time in schemaStatements order. If execute throws, the later statements
// are not run.
void runAll(store::Database& db, SchemaKind kind, std::string_view schemaName) {
    for (const std::string& statement : schemaStatements(kind, schemaName))
        db.execute(statement);
}

} // namespace

// Works line by line. Each line is appended to the statement being built until a line ends in ';',
// and then that statement is complete.
std::vector<std::string> splitDdl(std::string_view ddl, std::string_view schemaName) {
    const std::string quoted = store::quoteName(schemaName);
    std::vector<std::string> statements;
    std::string current;
    std::size_t pos = 0;
    while (pos < ddl.size()) {
        std::size_t end = ddl.find('\n', pos);
        if (end == std::string_view::npos)
            end = ddl.size();
        std::string_view line = ddl.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        // Whole-line comments are dropped even inside a statement. A -- that follows code on the
        // same line stays in the text.
        if (first != std::string_view::npos && line.substr(first, 2) == "--")
            continue;
        // Blank lines between statements are skipped, but blank lines inside a statement are kept,
        // so its layout survives.
        if (blank(line) && current.empty())
            continue;
        std::string text(line);
        // The search resumes after the inserted name, so a schema name that itself contains
        // {schema} is not replaced again.
        for (std::size_t at = text.find("{schema}"); at != std::string::npos;
             at = text.find("{schema}", at + quoted.size()))
            text.replace(at, 8, quoted);
        // A statement ends only on a line whose last non-blank character is ';', and that ';' is
        // removed: "CREATE TABLE t (a INT);" becomes "CREATE TABLE t (a INT)". A ';' in the middle
        // of a line does not split.
        const std::size_t last = text.find_last_not_of(" \t\r");
        const bool ends = last != std::string::npos && text[last] == ';';
        if (ends)
            text.erase(last);
        if (!current.empty())
            current += '\n';
        current += text;
        if (ends) {
            statements.push_back(std::move(current));
            current.clear();
        }
    }
    // Text after the last ';' still becomes a statement. Because blank lines are skipped while
    // current is empty, current is only non-blank when it holds real text.
    if (!blank(current))
        statements.push_back(std::move(current));
    return statements;
}

void registerSchemaPart(SchemaKind kind, std::string name, std::string ddl) {
    // A second registration under the same name replaces the first.
    registered(kind)[std::move(name)] = std::move(ddl);
}

std::vector<std::string> schemaStatements(SchemaKind kind, std::string_view schemaName) {
    std::vector<std::string> statements;
    auto add = [&](std::string_view ddl) {
        for (std::string& s : splitDdl(ddl, schemaName))
            statements.push_back(std::move(s));
    };
    // Embedded files run before registered parts, so registered DDL runs after the tables those
    // files create already exist.
    for (const EmbeddedFile& file : embeddedFolder(folderOf(kind)))
        if (file.path.ends_with(".sql"))
            add(file.data);
    for (const auto& [name, ddl] : registered(kind))
        add(ddl);
    return statements;
}

void createSystemSchema(store::Database& db) {
    runAll(db, SchemaKind::System, store::Database::systemSchema);
}

void createCompanySchema(store::Database& db, std::string_view company) {
    // The company is ensured before its schema statements run. companySchema gives the schema name
    // that {schema} becomes.
    db.ensureCompany(company);
    runAll(db, SchemaKind::Company, store::Database::companySchema(company));
}

// Built once and returned by reference, so every caller sees the same vector.
const std::vector<std::string_view>& systemTables() {
    static const std::vector<std::string_view> names = {
        table::Companies,       table::UserGroups,    table::Users,       table::UserGroupMembers,
        table::UserCompanies,   table::ProgramRights, table::SysSettings, table::Programs,
        table::FieldLabels,     table::ProgramLinks,  table::Attachments, table::PrintFormats,
        table::SavedConditions, table::UserSettings,  table::UserFormats, table::Tickets};
    return names;
}

const std::vector<std::string_view>& companyTables() {
    static const std::vector<std::string_view> names = {table::DocumentTypeSettings,
                                                        table::DocumentTypes,
                                                        table::Accounts,
                                                        table::Currencies,
                                                        table::ColourDefinitions,
                                                        table::UdfDefinitionSets,
                                                        table::UdfDefinitions,
                                                        table::NumberPrecisions,
                                                        table::Customers,
                                                        table::Suppliers,
                                                        table::Items,
                                                        table::ItemBarCodes};
    return names;
}

} // namespace kormel::schema
