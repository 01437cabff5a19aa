/*
 * Provides the session helpers: the server date, the splitting of comma-separated name lists, and
 * the building of SQL read policies. A company policy lists every schema company table plus the
 * named system tables, while a system policy lists only the named ones.
 */
#include "SessionState.h"

#include <ctime>

#include "kormel/schema/Schema.h"

namespace kormel::app {

std::string serverDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Uses the server's local time zone; the buffer fits the 8 digits and the terminator.
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
    return buffer;
}

std::vector<std::string> splitNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The <= lets the text after the last comma be read: "A,,b " gives {"A","B"}, and empty text
    // gives no names.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view item = text.substr(start, end - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        if (!item.empty())
            names.push_back(upperAscii(item));
        start = end + 1;
    }
    return names;
}

sql::Policy SessionEnv::companyPolicy(std::vector<std::string> systemTables) const {
    sql::Policy policy;
    policy.companyDatabase = login.companyDb;
    for (std::string_view t : schema::companyTables())
        policy.companyTables.emplace_back(t);
    policy.systemTables = std::move(systemTables);
    return policy;
}

sql::Policy SessionEnv::systemPolicy(std::vector<std::string> systemTables) {
    sql::Policy policy;
    policy.systemTables = std::move(systemTables);
    return policy;
}

} // namespace kormel::app
