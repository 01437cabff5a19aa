/*
 * Exposes the files compiled into the program as path and bytes pairs. A build-generated table
 * ended by a null name is copied once into a vector sorted by path, and every lookup scans that
 * vector. Folder listings return only direct children. Loading a folder parses each .tsv child and
 * inserts its rows into the table named after the file.
 */
#include "kormel/schema/Resources.h"

#include <algorithm>
#include <cstddef>

#include "kormel/schema/TableFile.h"
#include "kormel/store/Database.h"
#include "kormel/store/StoreError.h"

namespace kormel::schema {
namespace detail {

// The table written by the build (EmbeddedFiles.cpp), ended by a null name.
struct RawFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};
extern const RawFile rawFiles[];

} // namespace detail

// Built on the first call as a function-local static, which C++ initialises once even across
// threads. The views point into the embedded table's bytes, which stay in place for the whole
// program.
const std::vector<EmbeddedFile>& embeddedFiles() {
    static const std::vector<EmbeddedFile> files = [] {
        std::vector<EmbeddedFile> all;
        for (const detail::RawFile* f = detail::rawFiles; f->name != nullptr; ++f)
            all.push_back(
                {f->name, std::string_view(reinterpret_cast<const char*>(f->data), f->size)});
        std::sort(all.begin(), all.end(),
                  [](const EmbeddedFile& a, const EmbeddedFile& b) { return a.path < b.path; });
        return all;
    }();
    return files;
}

// Linear scan over every embedded file; nullopt when no path matches exactly.
std::optional<std::string_view> embeddedFile(std::string_view path) {
    for (const EmbeddedFile& file : embeddedFiles())
        if (file.path == path)
            return file.data;
    return std::nullopt;
}

std::vector<EmbeddedFile> embeddedFolder(std::string_view folder) {
    std::vector<EmbeddedFile> inFolder;
    for (const EmbeddedFile& file : embeddedFiles()) {
        const std::string_view path = file.path;
        // Only direct children match. For folder "ddl/sys", "ddl/sys/a.sql" matches, but
        // "ddl/sys/x/b.sql" (a further slash), "ddl/sys/" (nothing after the slash) and
        // "ddl/system/a.sql" (no slash at that position) do not.
        if (path.size() > folder.size() + 1 && path.starts_with(folder) &&
            path[folder.size()] == '/' &&
            path.find('/', folder.size() + 1) == std::string_view::npos)
            inFolder.push_back(file);
    }
    return inFolder;
}

std::size_t loadEmbeddedTables(store::Database& db, std::string_view schema,
                               std::string_view folder, LoadMode mode) {
    // Counts rows across all tables, not files, and skips children that are not .tsv. An error in
    // one file throws and stops the rest, while tables loaded before it keep their rows unless the
    // caller holds a transaction.
    std::size_t handled = 0;
    for (const EmbeddedFile& file : embeddedFolder(folder))
        if (file.path.ends_with(".tsv"))
            handled += loadTable(db, schema, tableOfFile(file.path),
                                 parseTableFile(file.data, file.path), mode);
    return handled;
}

} // namespace kormel::schema
