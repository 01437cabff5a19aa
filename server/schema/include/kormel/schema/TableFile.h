#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kormel::store {
class Database;
}

namespace kormel::schema {

// A data file that cannot be read or loaded; the message begins "<file>:<line>: ".
class TableFileError : public std::runtime_error {
public:
    TableFileError(std::string file, std::size_t line, const std::string& reason);

    const std::string& file() const { return m_file; }
    std::size_t line() const { return m_line; } // 0 when the error is not about one line
    const std::string& reason() const { return m_reason; }

private:
    std::string m_file;
    std::size_t m_line;
    std::string m_reason;
};

// The rows of one data file: column names and values (nullopt = NULL), with the line of each row.
struct TableFile {
    std::string fileName;
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::vector<std::size_t> rowLines;
};

// Decodes a data file (UTF-8, TAB-separated, first line the column names, "\N" for NULL,
// "\t" "\n" "\r" "\\" escapes). Throws TableFileError naming fileName and the line.
TableFile parseTableFile(std::string_view text, std::string_view fileName);

// What loading does with a row whose key (or another unique column) is already taken.
enum class LoadMode {
    Insert,       // the row fails: TableFileError
    KeepExisting, // the stored row stays and the file's row is dropped
};

// Inserts the rows into schema.table in one transaction, unless a transaction is already
// open (then the caller's). Unknown columns and failing rows throw TableFileError naming the
// file and line. Returns the rows of the file handled.
std::size_t loadTable(store::Database& db, std::string_view schema, std::string_view table,
                      const TableFile& file, LoadMode mode = LoadMode::Insert);

// Reads the file at path and loads it into the table named by the file name without ".tsv".
std::size_t loadTableFile(store::Database& db, std::string_view schema,
                          const std::filesystem::path& path, LoadMode mode = LoadMode::Insert);

// The table a data file fills: its file name without folder and ".tsv" extension.
std::string tableOfFile(std::string_view fileName);

} // namespace kormel::schema
