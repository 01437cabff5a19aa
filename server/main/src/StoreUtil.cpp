/*
 * Builds small pieces of store SQL: a parameter placeholder spelled for the database's backend, a
 * quoted system-schema table name, and a stored variant value as plain text.
 */
#include "StoreUtil.h"

#include <charconv>
#include <variant>

namespace kormel::services {

std::string placeholder(const store::Database& db, std::size_t n) {
    // Postgres gets $n and every other backend ?n, so n = 3 gives "$3" or "?3".
    return (db.backend() == store::Backend::Postgres ? "$" : "?") + std::to_string(n);
}

std::string systemTable(std::string_view table) {
    return store::quoteName(store::Database::systemSchema) + "." + store::quoteName(table);
}

std::string valueText(const store::Value& value) {
    if (auto* s = std::get_if<std::string>(&value))
        return *s;
    if (auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *d);
        // If to_chars fails, the result is an empty string.
        return ec == std::errc() ? std::string(buffer, end) : std::string();
    }
    if (auto* b = std::get_if<store::Blob>(&value))
        return b->bytes;
    // Any other alternative, such as the empty NULL state, gives "".
    return {};
}

} // namespace kormel::services
