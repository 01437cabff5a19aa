// Writing and reading the saved condition text.

#include "query/SavedConditionText.h"

#include <string>

#include "rt/SysUtils.h"

namespace kc {

using rt::AnsiString;

namespace {

// The reader splits each grid row piece at this same CR LF pair, so a row's cells come back as
// separate lines.
constexpr std::string_view kLineBreak = "\r\n";
// The row limit may have at most nine digits, so the largest limit accepted is 999999999.
constexpr std::size_t kMaxTopRowsDigits = 9;

// TAB, the mark separator, is not among these: a sort item carries a TAB between label and
// expression, and the memos may hold tabs.
bool isSeparator(char c) {
    return c == ConditionPartSeparator || c == ConditionTopRowsSeparator ||
           c == ConditionRowSeparator;
}

// text without the separators of the format (and, for a one-line cell, without line breaks).
AnsiString withoutSeparators(std::string_view text, bool oneLine) {
    // With oneLine, "a\x07b\r\n" gives "ab"; without it, the result is "ab\r\n". The separators
    // always go, because a cell that kept one would split into extra parts when read back.
    AnsiString out;
    out.reserve(text.size());
    for (char c : text) {
        if (isSeparator(c) || (oneLine && (c == '\r' || c == '\n')))
            continue;
        out += c;
    }
    return out;
}

// A control character other than those allowed.
bool hasControl(std::string_view text, std::string_view allowed) {
    // Every byte below 0x20 counts as a control character. Bytes of 0x80 and above, as in
    // double-byte text, pass because the test is on the unsigned value. For example,
    // hasControl("a\tb", "\t") is false and hasControl("a\tb", "") is true.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && allowed.find(c) == std::string_view::npos)
            return true;
    return false;
}

// Puts at most the first 40 bytes of a rejected text into an error message, inside double quotes.
// Control bytes are written as \x and two hex digits, so BEL becomes \x07, and a longer text ends
// with ... before the closing quote.
AnsiString quoted(std::string_view text) {
    constexpr std::size_t shown = 40;
    AnsiString out = "\"";
    for (char c : text.substr(0, shown)) {
        if (static_cast<unsigned char>(c) < 0x20)
            out += "\\x" + AnsiString(1, "0123456789ABCDEF"[(c >> 4) & 0xF]) +
                   AnsiString(1, "0123456789ABCDEF"[c & 0xF]);
        else
            out += c;
    }
    return out + (text.size() > shown ? "...\"" : "\"");
}

// Splits off the row limit before BEL; false (with error) when it is missing or no number.
bool readTopRows(std::string_view& text, SavedConditionRead& read) {
    // The size is checked first, so nothing in an oversized text is scanned.
    if (text.size() > MaxConditionTextBytes) {
        read.error =
            "The condition text is longer than " + std::to_string(MaxConditionTextBytes) + " bytes";
        return false;
    }
    const std::size_t bell = text.find(ConditionTopRowsSeparator);
    if (bell == std::string_view::npos) {
        read.error = "The condition text has no row limit part (no character 7)";
        return false;
    }
    // Blanks around the limit are dropped. An empty limit passes, since it has no byte outside the
    // digits, and is stored as "".
    const AnsiString top = rt::Trim(text.substr(0, bell));
    if (top.size() > kMaxTopRowsDigits || top.find_first_not_of("0123456789") != AnsiString::npos) {
        read.error = "The row limit " + quoted(top) + " is no number";
        return false;
    }
    read.condition.topRows = top;
    // On success, text now starts just after BEL, which both readers rely on.
    text.remove_prefix(bell + 1);
    return true;
}

// Splits at every occurrence, keeping empty parts: n separators give n+1 parts, so "a\x08\x08b"
// gives "a", "", "b". An empty text gives one empty part, so parts[0] always exists.
std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
}

// Drops bytes up to and including the blank from both ends, which covers control characters as
// well as spaces; lead bytes of double-byte text are above 0x80 and stay.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

// The row limit and BEL are written even when no row follows, so the reader always finds the limit
// part.
AnsiString WriteGridCondition(std::string_view topRows, const std::vector<GridRow>& rows) {
    AnsiString text = withoutSeparators(topRows, true);
    text += ConditionTopRowsSeparator;
    for (const GridRow& row : rows) {
        // A row whose field and value cells are both empty is skipped before any piece is built.
        if (row[0].empty() && row[2].empty())
            continue;
        AnsiString piece;
        // Cells are joined by CR LF and cleaned of separators and line breaks. For example, a row
        // "MB001", "=", "7", "AND" becomes "MB001\r\n=\r\n7\r\nAND" followed by BS.
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                piece += kLineBreak;
            piece += withoutSeparators(row[i], true);
        }
        // A row of nothing but blanks is dropped too, in line with the reader, which skips blank
        // pieces.
        if (rt::Trim(piece).empty())
            continue;
        text += piece;
        text += ConditionRowSeparator;
    }
    return text;
}

AnsiString WriteAdvancedCondition(const SavedCondition& condition) {
    // The memos keep their line breaks (oneLine is false) but lose the separators. The ETX after
    // the memo and the one after the sort items are always written, even with no sort items.
    AnsiString text = withoutSeparators(condition.topRows, true);
    text += ConditionTopRowsSeparator;
    text += withoutSeparators(condition.mainText, false);
    text += ConditionPartSeparator;
    for (const SavedSortItem& item : condition.sortItems) {
        // The TAB inside the item survives, since it is no separator. For example, "Code\tMB001"
        // marked descending gives "Code\tMB001\x081\t".
        text += withoutSeparators(item.item, true);
        text += ConditionRowSeparator;
        text += item.descending ? "1" : "0";
        text += ConditionMarkSeparator;
    }
    text += ConditionPartSeparator;
    text += condition.detail ? "1" : "0";
    text += ConditionPartSeparator;
    text += withoutSeparators(condition.detailText, false);
    return text;
}

// Any page other than 0, not only 1 and 2, gets the advanced layout, while the reader refuses
// pages outside 0 to 2.
AnsiString WriteSavedCondition(int page, const SavedCondition& condition) {
    return page == 0 ? WriteGridCondition(condition.topRows, condition.rows)
                     : WriteAdvancedCondition(condition);
}

SavedConditionRead ReadGridCondition(std::string_view text) {
    SavedConditionRead read;
    if (!readTopRows(text, read))
        return read;
    // BEL or ETX after the limit marks a text of the advanced layout, or a second limit, and is
    // refused.
    if (text.find(ConditionTopRowsSeparator) != std::string_view::npos ||
        text.find(ConditionPartSeparator) != std::string_view::npos) {
        read.error = "The grid condition holds a separator of another layout";
        return read;
    }
    const std::vector<std::string_view> pieces = splitAt(text, std::string_view("\x08", 1));
    int number = 0;
    for (std::string_view piece : pieces) {
        piece = trimmed(piece);
        if (piece.empty())
            continue;
        // number counts only non-empty pieces, so messages name a row by its place among the rows
        // read back, not by its place in the stored text.
        ++number;
        // Checked before the row is added: the 500th row is accepted and a 501st is refused.
        if (read.condition.rows.size() >= MaxConditionRows) {
            read.error =
                "The grid condition has more than " + std::to_string(MaxConditionRows) + " rows";
            return read;
        }
        const std::vector<std::string_view> lines = splitAt(piece, kLineBreak);
        const AnsiString where = "Row " + std::to_string(number) + " ";
        // Three lines, without the logic cell, or four lines are accepted.
        if (lines.size() < 3 || lines.size() > 4) {
            read.error = where + "has " + std::to_string(lines.size()) +
                         " lines, expected field, operator, value and logic: " + quoted(piece);
            return read;
        }
        GridRow row;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The CR LF pairs were consumed by the split, so any control byte left here, such as a
            // lone CR, is refused.
            if (hasControl(lines[i], "")) {
                read.error = where + "holds a control character: " + quoted(lines[i]);
                return read;
            }
            // A three-line row leaves its logic cell as GridRow's default.
            row[i] = AnsiString(lines[i]);
        }
        read.condition.rows.push_back(std::move(row));
    }
    return read;
}

SavedConditionRead ReadAdvancedCondition(std::string_view text) {
    SavedConditionRead read;
    if (!readTopRows(text, read))
        return read;
    if (text.find(ConditionTopRowsSeparator) != std::string_view::npos) {
        read.error = "The condition text has a second row limit part";
        return read;
    }
    // Fewer than four parts are accepted: "5\x07memo" gives only the memo, and the remaining
    // fields keep their defaults.
    const std::vector<std::string_view> parts = splitAt(text, std::string_view("\x03", 1));
    if (parts.size() > 4) {
        read.error =
            "The condition text has " + std::to_string(parts.size()) + " parts, expected at most 4";
        return read;
    }
    // The memo may hold tabs and line breaks but not BS; BEL and ETX cannot be in it after the
    // checks and the split above.
    if (hasControl(parts[0], "\t\r\n") ||
        parts[0].find(ConditionRowSeparator) != std::string_view::npos) {
        read.error = "The main condition holds a control character";
        return read;
    }
    read.condition.mainText = AnsiString(parts[0]);
    if (parts.size() > 1) {
        std::string_view rest = parts[1];
        // Each round consumes one item, its BS, its mark and the following TAB, until only blanks
        // remain. For example, "Code\tMB001\x081\t" gives the item "Code\tMB001", then the mark
        // "1", then an empty rest.
        while (!trimmed(rest).empty()) {
            const std::size_t bs = rest.find(ConditionRowSeparator);
            if (bs == std::string_view::npos) {
                read.error = "Sort item " + quoted(trimmed(rest)) + " has no direction mark";
                return read;
            }
            const std::string_view item = trimmed(rest.substr(0, bs));
            rest.remove_prefix(bs + 1);
            const std::size_t tab = rest.find(ConditionMarkSeparator);
            const std::string_view mark = trimmed(rest.substr(0, tab));
            // A last mark with no TAB after it takes the rest of the part.
            rest.remove_prefix(tab == std::string_view::npos ? rest.size() : tab + 1);
            const std::size_t itemTab = item.find('\t');
            // The item must hold exactly one TAB with a non-blank expression after it; the label
            // before the TAB may be empty.
            if (itemTab == std::string_view::npos || hasControl(item, "\t") ||
                item.find('\t', itemTab + 1) != std::string_view::npos ||
                trimmed(item.substr(itemTab + 1)).empty()) {
                read.error = "Sort item " + quoted(item) + " is not a label, tab, expression";
                return read;
            }
            if (mark != "0" && mark != "1") {
                read.error = "Sort item " + quoted(item) + " has the mark " + quoted(mark) +
                             ", expected 0 or 1";
                return read;
            }
            // Sort items share the row limit of the grid layout.
            if (read.condition.sortItems.size() >= MaxConditionRows) {
                read.error = "The condition text has too many sort items";
                return read;
            }
            read.condition.sortItems.push_back({AnsiString(item), mark == "1"});
        }
    }
    if (parts.size() > 2) {
        const std::string_view flag = trimmed(parts[2]);
        // An empty flag is accepted and read as false.
        if (flag != "0" && flag != "1" && !flag.empty()) {
            read.error = "The detail option " + quoted(flag) + " is not 0 or 1";
            return read;
        }
        read.condition.detail = flag == "1";
    }
    if (parts.size() > 3) {
        // The detail memo follows the same rules as the main memo.
        if (hasControl(parts[3], "\t\r\n") ||
            parts[3].find(ConditionRowSeparator) != std::string_view::npos) {
            read.error = "The detail condition holds a control character";
            return read;
        }
        read.condition.detailText = AnsiString(parts[3]);
    }
    return read;
}

// The page number chooses the layout; the text is not inspected to guess it.
SavedConditionRead ReadSavedCondition(int page, std::string_view text) {
    if (page == 0)
        return ReadGridCondition(text);
    if (page == 1 || page == 2)
        return ReadAdvancedCondition(text);
    SavedConditionRead read;
    read.error = "The saved condition names page " + std::to_string(page) + ", expected 0 to 2";
    return read;
}

} // namespace kc
