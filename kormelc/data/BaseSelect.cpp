// The field lists and joins of the main table's select texts, kept for the query window.

#include <algorithm>
#include <array>
#include <cctype>

#include "data/BaseCD.h"
#include "rt/SysUtils.h"

namespace kc {

using rt::AnsiString;

namespace {

// text with every " AS " replaced by one space.
AnsiString withoutAs(std::string_view text) {
    return rt::StringReplace(text, " AS ", " ", rt::rfReplaceAll);
}

// text after its first comma-separated item; "" when it has one item only.
AnsiString afterFirstItem(std::string_view text) {
    const auto comma = text.find(',');
    return comma == std::string_view::npos ? AnsiString() : AnsiString(text.substr(comma + 1));
}

// The first FROM of text at parenthesis depth 0; npos when none.
std::size_t topLevelFrom(std::string_view text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')')
            depth = std::max(0, depth - 1);
        else if (depth == 0 && text.compare(i, 4, "FROM") == 0)
            return i;
    }
    return std::string_view::npos;
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.';
}

// The first occurrence of word in text as a word of its own, from start; npos when none.
std::size_t findWord(std::string_view text, std::string_view word, std::size_t start = 0) {
    for (auto at = text.find(word, start); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        const bool before = at == 0 || !isWordChar(text[at - 1]);
        const bool after = at + word.size() >= text.size() || !isWordChar(text[at + word.size()]);
        if (before && after)
            return at;
    }
    return std::string_view::npos;
}

} // namespace

void TdmBase::ParseMasterSelect(std::string_view text) {
    const AnsiString rest = afterFirstItem(rt::UpperCase(text));
    MasterFields = withoutAs(std::string_view(rest).substr(0, rest.find("FROM")));
}

void TdmBase::ParseDetailSelect(std::string_view text) {
    const AnsiString upper = rt::UpperCase(text);
    const std::size_t from = topLevelFrom(upper);
    const std::string_view fields = std::string_view(upper).substr(0, from);
    DetailFields = afterFirstItem(withoutAs(fields));
    DetailJoin.clear();
    if (from == std::string_view::npos)
        return;
    const std::string_view tables = std::string_view(upper).substr(from + 4);
    // RIGTH is how older select texts spell it; RIGHT joins count as well.
    std::size_t join = std::string_view::npos;
    for (std::string_view keyword : {"LEFT", "RIGTH", "RIGHT", "INNER"})
        join = std::min(join, findWord(tables, keyword));
    if (join == std::string_view::npos)
        return;
    const std::size_t where = findWord(tables, "WHERE", join);
    DetailJoin =
        " " + AnsiString(tables.substr(
                  join, where == std::string_view::npos ? std::string_view::npos : where - join));
}

} // namespace kc
