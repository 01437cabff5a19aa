#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "kormel/schema/TableFile.h"

namespace kormel::store {
class Database;
}

namespace kormel::schema {

// A file compiled into the library: "ddl/sys/00_core.sql", "demo/company/AJSMB.tsv", ...
struct EmbeddedFile {
    std::string_view path;
    std::string_view data;
};

// Every embedded file, sorted by path.
const std::vector<EmbeddedFile>& embeddedFiles();

// The content of one embedded file, or nothing.
std::optional<std::string_view> embeddedFile(std::string_view path);

// The embedded files directly in a folder ("demo/sys"), sorted by path.
std::vector<EmbeddedFile> embeddedFolder(std::string_view folder);

// Loads every "<folder>/<TABLE>.tsv" into schema, in file name order. Returns the rows handled.
std::size_t loadEmbeddedTables(store::Database& db, std::string_view schema,
                               std::string_view folder, LoadMode mode);

} // namespace kormel::schema
