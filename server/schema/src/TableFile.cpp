/*
 * Reads tab-separated table files and inserts their rows. The parser drops an optional BOM, checks
 * an upper-case header line, then reads rows of the same width. It decodes backslash escapes,
 * rejects invalid UTF-8 and raw control characters, and records each row's source line. loadTable
 * checks that the table and its columns exist, builds one parameterised INSERT and runs it per
 * row, opening its own transaction only when none is open. Every failure surfaces as
 * TableFileError, carrying the file, the line (0 for the whole file) and the reason.
 */
#include "kormel/schema/TableFile.h"

#include <fstream>
#include <set>
#include <sstream>

#include "kormel/store/Database.h"
#include "kormel/store/StoreError.h"
#include "kormel/store/Transaction.h"
#include "rt/HexDigit.h"

namespace kormel::schema {
namespace {

std::string lineMessage(const std::string& file, std::size_t line, const std::string& reason) {
    return line == 0 ? file + ": " + reason : file + ":" + std::to_string(line) + ": " + reason;
}

// Length of the UTF-8 sequence starting at text[pos], or 0 when it is not valid UTF-8.
std::size_t utf8Length(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    // The lead bytes 0xC0 and 0xC1 can only start overlong two-byte forms, and 0xF5 and above
    // would pass U+10FFFF, so the ranges leave them out.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the value is rejected rather than read past the end.
    if (pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(pos + i) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and UTF-16 surrogates. For example, E0 80 80
    // decodes to 0, which is below the three-byte minimum of 0x800, so it gives 0.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool isColumnName(std::string_view name) {
    // Allows 1 to 63 characters from A-Z, 0-9 and _, not starting with a digit; lower case is
    // refused.
    if (name.empty() || name.size() > 63 || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Holds the text as a view, so the text must outlive parse(). Each error throws at once, naming
// the current line.
class Parser {
public:
    Parser(std::string_view text, std::string_view fileName) : m_text(text), m_file(fileName) {}

    TableFile parse() {
        TableFile result;
        result.fileName = m_file;
        // A leading UTF-8 byte-order mark is dropped so it does not become part of the first
        // column name.
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_text.remove_prefix(3);
        // Checked after the BOM is removed, so a file holding only a BOM also counts as empty.
        if (m_text.empty())
            fail(1, "empty file: the first line must name the columns");
        std::size_t pos = 0;
        std::size_t lineNo = 0;
        while (pos < m_text.size()) {
            ++lineNo;
            // Splits on '\n' only; a trailing '\r' is cut below, so CRLF files read the same. A
            // final newline ends the loop without an extra row, but an empty line in the middle
            // becomes a one-field row holding an empty string.
            std::size_t end = m_text.find('\n', pos);
            if (end == std::string_view::npos)
                end = m_text.size();
            std::string_view line = m_text.substr(pos, end - pos);
            pos = end + 1;
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            std::vector<std::optional<std::string>> fields = splitLine(line, lineNo);
            if (lineNo == 1) {
                result.columns = header(fields);
                continue;
            }
            // With 3 columns, a 2-field line fails with "2 values, 3 columns expected".
            if (fields.size() != result.columns.size())
                fail(lineNo, std::to_string(fields.size()) +
                                 (fields.size() == 1 ? " value, " : " values, ") +
                                 std::to_string(result.columns.size()) + " columns expected");
            result.rows.push_back(std::move(fields));
            // rowLines keeps each row's source line so loadTable can report a database error at
            // the line that caused it.
            result.rowLines.push_back(lineNo);
        }
        return result;
    }

private:
    [[noreturn]] void fail(std::size_t line, const std::string& reason) const {
        throw TableFileError(m_file, line, reason);
    }

    // The header is decoded like a data line, so \N gives a null field, which is then refused as a
    // name.
    std::vector<std::string> header(std::vector<std::optional<std::string>>& fields) const {
        std::vector<std::string> columns;
        std::set<std::string> seen;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i] || !isColumnName(*fields[i]))
                fail(1, "column " + std::to_string(i + 1) + " has no upper-case name");
            // set::insert reports false for a name already seen, which catches repeated column
            // names.
            if (!seen.insert(*fields[i]).second)
                fail(1, "column " + *fields[i] + " is named twice");
            columns.push_back(std::move(*fields[i]));
        }
        return columns;
    }

    // Every tab separates fields, so n tabs give n+1 fields. A trailing tab adds an empty last
    // field, and an empty line gives one empty field.
    std::vector<std::optional<std::string>> splitLine(std::string_view line,
                                                      std::size_t lineNo) const {
        std::vector<std::optional<std::string>> fields;
        std::size_t start = 0;
        while (true) {
            std::size_t tab = line.find('\t', start);
            const std::string_view raw = line.substr(
                start, tab == std::string_view::npos ? line.size() - start : tab - start);
            fields.push_back(decode(raw, lineNo, fields.size() + 1));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        return fields;
    }

    std::optional<std::string> decode(std::string_view raw, std::size_t lineNo,
                                      std::size_t column) const {
        // \N means null only when it is the whole field. An empty field is an empty string, not
        // null.
        if (raw == "\\N")
            return std::nullopt;
        const std::string where = " in value " + std::to_string(column);
        std::string value;
        value.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size();) {
            const char c = raw[i];
            if (c == '\\') {
                // A backslash must be followed by a character to escape.
                if (i + 1 >= raw.size())
                    fail(lineNo, "backslash at the end" + where);
                switch (raw[i + 1]) {
                case 't':
                    value += '\t';
                    break;
                case 'n':
                    value += '\n';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case '\\':
                    value += '\\';
                    break;
                case 'x':
                    value += hexEscape(raw, i, lineNo, where);
                    // Together with the i += 2 below, this steps over all four characters of \xHH.
                    i += 2;
                    break;
                case 'N':
                    // \N is accepted only as a whole field, so inside a longer value it is an
                    // error rather than literal text.
                    fail(lineNo, "\\N inside a longer value" + where);
                default:
                    fail(lineNo, "unknown escape \\" + printable(raw[i + 1]) + where);
                }
                i += 2;
                continue;
            }
            // Raw bytes below 0x20 and DEL are refused, so tabs, newlines and other control
            // characters can enter a value only as escapes.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                fail(lineNo, "control character " + hexByte(c) + where);
            // Bytes from 0x80 upward must form one complete valid UTF-8 sequence, which is copied
            // unchanged.
            const std::size_t length = utf8Length(raw, i);
            if (length == 0)
                fail(lineNo, "invalid UTF-8 byte " + hexByte(c) + where);
            value.append(raw.substr(i, length));
            i += length;
        }
        return value;
    }

    // "\xHH" with HH an ASCII code (00..7F): the way to write other control characters.
    char hexEscape(std::string_view raw, std::size_t at, std::size_t lineNo,
                   const std::string& where) const {
        constexpr auto digit = rt::HexDigitValue;
        // A negative digit value marks a character that is not hex. Both digits must lie inside
        // raw, and the first must be at most 7 to keep the value within 00..7F: \x07 gives 7,
        // while \x80 is refused.
        if (at + 3 >= raw.size() || digit(raw[at + 2]) < 0 || digit(raw[at + 3]) < 0 ||
            digit(raw[at + 2]) > 7)
            fail(lineNo, "\\x needs two hex digits 00 to 7F" + where);
        return static_cast<char>(digit(raw[at + 2]) * 16 + digit(raw[at + 3]));
    }

    static std::string hexByte(char c) {
        static const char digits[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(c);
        // Always two upper-case digits, so byte 0x0A gives "0x0A".
        return std::string("0x") + digits[b >> 4] + digits[b & 15];
    }

    static std::string printable(char c) {
        const auto b = static_cast<unsigned char>(c);
        // Visible ASCII is shown as itself and anything else as hex, so a space or control
        // character after a backslash stays readable in the message.
        return b > 0x20 && b < 0x7F ? std::string(1, c) : hexByte(c);
    }

    std::string_view m_text;
    std::string m_file;
};

} // namespace

// Keeps the file, the line and the bare reason apart for callers, while what() holds the combined
// message.
TableFileError::TableFileError(std::string file, std::size_t line, const std::string& reason)
    : std::runtime_error(lineMessage(file, line, reason)), m_file(std::move(file)), m_line(line),
      m_reason(reason) {}

TableFile parseTableFile(std::string_view text, std::string_view fileName) {
    return Parser(text, fileName).parse();
}

// Drops any folder and one .tsv ending: "tables/ITEMS.tsv" gives "ITEMS". Other endings stay, so
// "a.csv" gives "a.csv".
std::string tableOfFile(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    if (slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    if (fileName.ends_with(".tsv"))
        fileName.remove_suffix(4);
    return std::string(fileName);
}

std::size_t loadTable(store::Database& db, std::string_view schema, std::string_view table,
                      const TableFile& file, LoadMode mode) {
    // These checks run before any insert, so a wrong table or column name leaves the table
    // untouched.
    if (!db.tableExists(schema, table))
        throw TableFileError(file.fileName, 0,
                             "table " + std::string(schema) + "." + std::string(table) +
                                 " does not exist");
    std::set<std::string> known;
    for (const store::ColumnInfo& c : db.columns(schema, table))
        known.insert(c.name);
    // Only the file's columns appear in the insert. Table columns the file does not name are not
    // set by it.
    for (const std::string& column : file.columns)
        if (!known.contains(column))
            throw TableFileError(file.fileName, 1,
                                 "table " + std::string(table) + " has no column " + column);

    std::string sql =
        "INSERT INTO " + store::quoteName(schema) + "." + store::quoteName(table) + " (";
    std::string values;
    // Placeholders are numbered from 1. For columns A and B, the statement is INSERT INTO
    // schema.table (A, B) VALUES (?1, ?2) on SQLite and uses $1, $2 otherwise, with all names
    // passed through quoteName.
    const char mark = db.backend() == store::Backend::Sqlite ? '?' : '$';
    for (std::size_t i = 0; i < file.columns.size(); ++i) {
        sql += (i ? ", " : "") + store::quoteName(file.columns[i]);
        values += (i ? ", " : "") + std::string(1, mark) + std::to_string(i + 1);
    }
    sql += ") VALUES (" + values + ")";
    // With KeepExisting, a conflicting row is skipped without error. Otherwise the conflict comes
    // back as a store error and stops the load.
    if (mode == LoadMode::KeepExisting)
        sql += " ON CONFLICT DO NOTHING";

    std::optional<store::Transaction> transaction;
    // A transaction is opened only when none is running, so a caller's enclosing transaction
    // covers these rows as well. Any error throws before commit is reached.
    if (!db.inTransaction())
        transaction.emplace(db);
    // One Params vector is reused for every row, and each slot is overwritten per row, so no value
    // carries over from the row before. Null fields bind as std::monostate.
    store::Params params(file.columns.size());
    for (std::size_t r = 0; r < file.rows.size(); ++r) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::optional<std::string>& v = file.rows[r][i];
            params[i] = v ? store::Value(*v) : store::Value(std::monostate{});
        }
        try {
            db.execute(sql, params);
        } catch (const store::StoreError& e) {
            // The store's message is rethrown with the file name and the row's source line from
            // rowLines.
            throw TableFileError(file.fileName, file.rowLines[r], e.message());
        }
    }
    if (transaction)
        transaction->commit();
    // Returns the number of rows in the file. With KeepExisting this can be more than the rows
    // actually added.
    return file.rows.size();
}

std::size_t loadTableFile(store::Database& db, std::string_view schema,
                          const std::filesystem::path& path, LoadMode mode) {
    // Opened in binary so '\r' reaches the parser unchanged; the parser removes it itself.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw TableFileError(path.string(), 0, "cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // Only the file name, without its folder, names the table and appears in error messages.
    const std::string name = path.filename().string();
    return loadTable(db, schema, tableOfFile(name), parseTableFile(text.str(), name), mode);
}

} // namespace kormel::schema
