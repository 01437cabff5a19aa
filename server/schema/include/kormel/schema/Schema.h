#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kormel::store {
class Database;
}

namespace kormel::schema {

// Which schema a piece of DDL belongs to: the shared system schema or every company's schema.
enum class SchemaKind { System, Company };

// Creates every system table in schema "sys": the DDL files embedded from server/schema/ddl/sys
// and the parts registered for SchemaKind::System, in name order. Idempotent.
void createSystemSchema(store::Database& db);

// Attaches or creates the company's schema (c_<company>, company = the company database name,
// COMPANIES.DB_NAME) and creates its tables from ddl/company and the registered company parts.
// Idempotent. Call outside a transaction (SQLite cannot attach inside one).
void createCompanySchema(store::Database& db, std::string_view company);

// Adds DDL that createSystemSchema / createCompanySchema run after the embedded files. ddl holds
// statements ended by ";" at the end of a line, "--" comment lines, and {schema} where the
// quoted schema name goes; use CREATE TABLE IF NOT EXISTS. A part registered again under the
// same name replaces the earlier one. Register before the schema is created.
void registerSchemaPart(SchemaKind kind, std::string name, std::string ddl);

// The statements createSystemSchema / createCompanySchema run, with schemaName quoted in place
// of {schema}, in order.
std::vector<std::string> schemaStatements(SchemaKind kind, std::string_view schemaName);

// Splits DDL text into statements (see registerSchemaPart), filling in the quoted schema name.
std::vector<std::string> splitDdl(std::string_view ddl, std::string_view schemaName);

// Table names (upper case, as the SQL front end renders them).
namespace table {
// System schema.
inline constexpr std::string_view Companies = "COMPANIES";
inline constexpr std::string_view UserGroups = "USER_GROUPS";
inline constexpr std::string_view Users = "USERS";
inline constexpr std::string_view UserGroupMembers = "USER_GROUP_MEMBERS";
inline constexpr std::string_view UserCompanies = "USER_COMPANIES";
inline constexpr std::string_view ProgramRights = "PROGRAM_RIGHTS";
inline constexpr std::string_view SysSettings = "SYS_SETTINGS";
inline constexpr std::string_view Programs = "ADMMB";
inline constexpr std::string_view FieldLabels = "ADMMD";
inline constexpr std::string_view ProgramLinks = "ADMMR";
inline constexpr std::string_view Attachments = "ATTACH";
inline constexpr std::string_view PrintFormats = "WARRANT";
inline constexpr std::string_view SavedConditions = "SAVED_CONDITIONS";
inline constexpr std::string_view UserSettings = "USER_SETTINGS";
inline constexpr std::string_view UserFormats = "USER_FORMATS";
inline constexpr std::string_view Tickets = "TICKETS";
// Company schema.
inline constexpr std::string_view DocumentTypeSettings = "AJSMB";
inline constexpr std::string_view DocumentTypes = "CMSMQ";
inline constexpr std::string_view Accounts = "ACTMA";
inline constexpr std::string_view Currencies = "CMSMF";
inline constexpr std::string_view ColourDefinitions = "ADMNH";
inline constexpr std::string_view UdfDefinitionSets = "ADMTK";
inline constexpr std::string_view UdfDefinitions = "ADMTL";
inline constexpr std::string_view NumberPrecisions = "NUMFD";
inline constexpr std::string_view Customers = "COPMA";
inline constexpr std::string_view Suppliers = "PURMA";
inline constexpr std::string_view Items = "INVMB";
inline constexpr std::string_view ItemBarCodes = "INVMH";
} // namespace table

// The tables each kind of schema holds after creation without registered parts.
const std::vector<std::string_view>& systemTables();
const std::vector<std::string_view>& companyTables();

} // namespace kormel::schema
