#pragma once

#include <string>
#include <string_view>

#include "kormel/store/Database.h"

namespace kormel::schema::detail {

// The statement with its SQLite placeholders (?1, ?2…) written for the database's backend
// ($1, $2… in PostgreSQL). The texts are this library's own, with no '?' elsewhere.
inline std::string forBackend(const store::Database& db, std::string_view sql) {
    std::string out(sql);
    if (db.backend() == store::Backend::Postgres)
        for (std::size_t i = 0; i + 1 < out.size(); ++i)
            if (out[i] == '?' && out[i + 1] >= '0' && out[i + 1] <= '9')
                out[i] = '$';
    return out;
}

} // namespace kormel::schema::detail
