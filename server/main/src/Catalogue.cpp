/*
 * Looks up one QRYCAT catalogue entry by service and key, and binds caller values into catalogue
 * SQL texts. catalogueEntryQuery and catalogueEntryParams build a statement and its two
 * parameters. catalogueEntryOf turns the first result row into a CatalogueEntry, and
 * findCatalogueEntry chains the three. bindPlaceholders reads a text once from left to right. It
 * copies quoted parts and comments as they are and replaces ?, :N and :NAME with quoted literals.
 */
#include "kormel/services/Catalogue.h"

#include <charconv>

#include "StoreUtil.h"
#include "TextUtil.h"
#include "kormel/store/Database.h"

namespace kormel::services {

// The stored columns are compared through UPPER against parameters that catalogueEntryParams has
// already upper-cased, so the lookup ignores ASCII case on both sides. catalogueEntryOf reads the
// nine selected columns by position, so their order here must match its indexes 0 to 8.
std::string catalogueEntryQuery(const store::Database& db) {
    return "SELECT \"QC001\", \"QC002\", \"QC003\", \"QC004\", \"QC005\", \"QC006\", "
           "\"QC007\", \"QC008\", \"QC009\" FROM " +
           systemTable("QRYCAT") + " WHERE UPPER(\"QC001\") = " + placeholder(db, 1) +
           " AND UPPER(\"QC002\") = " + placeholder(db, 2);
}

store::Params catalogueEntryParams(std::string_view service, std::string_view key) {
    // Trimmed and upper-cased in the order of placeholders 1 and 2.
    return {upperAscii(trimBlanks(service)), upperAscii(trimBlanks(key))};
}

std::optional<CatalogueEntry> catalogueEntryOf(const store::ResultSet& rs) {
    // No matching row gives no entry; when several rows match, only the first is used.
    if (rs.rows.empty())
        return std::nullopt;
    const auto& row = rs.rows.front();
    CatalogueEntry entry;
    entry.service = valueText(row[0]);
    entry.key = valueText(row[1]);
    entry.sql = valueText(row[2]);
    // Both column lists (row 3 here, row 7 below) are upper-cased, while captions and descriptions
    // keep their stored case.
    for (auto& c : splitList(valueText(row[3])))
        entry.columns.push_back(upperAscii(c));
    entry.captions = splitList(valueText(row[4]));
    entry.englishCaptions = splitList(valueText(row[5]));
    for (auto& w : splitList(valueText(row[6]))) {
        int width = 0;
        // from_chars reads leading digits and leaves width untouched on failure, so "12px" gives
        // 12 and "abc" or an empty item gives 0.
        std::from_chars(w.data(), w.data() + w.size(), width);
        entry.widths.push_back(width);
    }
    for (auto& c : splitList(valueText(row[7])))
        entry.filterColumns.push_back(upperAscii(c));
    entry.description = valueText(row[8]);
    return entry;
}

std::optional<CatalogueEntry> findCatalogueEntry(store::Database& db, std::string_view service,
                                                 std::string_view key) {
    return catalogueEntryOf(db.query(catalogueEntryQuery(db), catalogueEntryParams(service, key)));
}

// On a bad :N or an unknown :NAME, this returns at once with error set and only the text bound so
// far.
BoundText bindPlaceholders(std::string_view text, const std::vector<std::string>& values,
                           const std::map<std::string, std::string>& named) {
    BoundText out;
    std::string& result = out.text;
    result.reserve(text.size() + 16);
    std::size_t nextPositional = 0;
    // An index past the end of values binds a quoted empty string instead of failing: with two
    // values, a third ? gets quoteLiteral("").
    auto valueAt = [&](std::size_t index) {
        return quoteLiteral(index < values.size() ? values[index] : std::string());
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isNameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
               (c >= '0' && c <= '9');
    };
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Quoted literals and names, and comments, are copied unchanged.
        if (c == '\'' || c == '"' || c == '[') {
            char close = c == '[' ? ']' : c;
            std::size_t j = i + 1;
            while (j < text.size()) {
                if (text[j] == close) {
                    // A doubled quote inside '...' or "..." stands for the quote itself and does
                    // not end the part; a bracketed name has no such escape, so its first ] closes
                    // it.
                    if (close != ']' && j + 1 < text.size() && text[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote or bracket is copied through to the end of the text.
            std::size_t end = j < text.size() ? j + 1 : text.size();
            result.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            // The newline itself is not part of the comment; the main loop copies it.
            std::size_t end = text.find('\n', i);
            end = end == std::string_view::npos ? text.size() : end;
            result.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            std::size_t end = text.find("*/", i + 2);
            end = end == std::string_view::npos ? text.size() : end + 2;
            result.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == '?') {
            // ? keeps its own counter, apart from :N, so "? :1 ?" binds values 0, 0 and 1.
            result += valueAt(nextPositional++);
            ++i;
            continue;
        }
        if (c == ':' && i + 1 < text.size() && isDigit(text[i + 1])) {
            std::size_t j = i + 1;
            while (j < text.size() && isDigit(text[j]))
                ++j;
            // At most two digits are accepted, so :N runs from :1 to :99, and :100 is an error.
            if (j - i - 1 > 2) {
                out.error = "placeholder number too large at offset " + std::to_string(i);
                return out;
            }
            int n = 0;
            std::from_chars(text.data() + i + 1, text.data() + j, n);
            // Numbering starts at 1, so :0 is an error, while :01 parses as 1.
            if (n == 0) {
                out.error = "placeholder :0 at offset " + std::to_string(i);
                return out;
            }
            result += valueAt(static_cast<std::size_t>(n - 1));
            i = j;
            continue;
        }
        if (c == ':' && i + 1 < text.size() && isNameChar(text[i + 1])) {
            std::size_t j = i + 1;
            while (j < text.size() && isNameChar(text[j]))
                ++j;
            // Names are upper-cased before lookup, so :abc looks for "ABC" and a key in named with
            // lower-case letters is never found. A ':' followed by neither a digit nor a name
            // character is copied unchanged below.
            std::string name = upperAscii(text.substr(i + 1, j - i - 1));
            auto found = named.find(name);
            if (found == named.end()) {
                out.error = "unknown placeholder :" + name + " at offset " + std::to_string(i);
                return out;
            }
            result += quoteLiteral(found->second);
            i = j;
            continue;
        }
        result += c;
        ++i;
    }
    return out;
}

} // namespace kormel::services
