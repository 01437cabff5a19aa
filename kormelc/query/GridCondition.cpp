/*
 * Turns the condition grid's rows into a WHERE text without the keyword. RowCondition reads one
 * row: it maps the operator and value display texts to codes through "display<TAB>code" pick
 * lists, finds the field by caption in the catalogue, and converts date and year-month entries to
 * their stored form. It then checks numbers, writes text as quoted literals or like patterns, and
 * appends the row's logic word. GridCondition puts each row's condition in parentheses and joins
 * them by those words. A row that cannot be written is skipped, and the other rows still make up
 * the text.
 */
#include "query/GridCondition.h"

#include "data/FieldFormats.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"

namespace kc {

// The part after each tab is a code that IsGridOperatorCode accepts, and the part before it is
// what the grid shows. LLIKE, RLIKE and ILIKE are not SQL; RowCondition rewrites each of them to
// like, with the % placed to match.
rt::AnsiString DefaultGridOperators() {
    return "等于\t=\n大于或等于\t>=\n小于或等于\t<=\n大于\t>\n小于\t<\n不等于\t<>\n"
           "起始于\tLLIKE\n终止于\tRLIKE\n包含\tILIKE\n存在于\tIN"_cp936;
}

bool IsGridOperatorCode(std::string_view code) {
    // SameText ignores case, so "in" or "llike" also pass; RowCondition then compares the
    // lower-cased code.
    for (const std::string_view known :
         {"=", ">=", "<=", ">", "<", "<>", "LLIKE", "RLIKE", "ILIKE", "IN"})
        if (rt::SameText(code, known))
            return true;
    return false;
}

namespace {

// The code of the first "display<TAB>code" line whose display equals display; display itself
// when no line does.
rt::AnsiString MapDisplayToCode(std::string_view pickList, const rt::AnsiString& display) {
    // The loop runs while start <= size, so a last line with no newline is still read; after a
    // trailing '\n' the final pass sees an empty line with no tab and falls through. Example:
    // "A\t1\nB\t2" with display "B" skips "A\t1", moves start to 4, and returns "2".
    std::size_t start = 0;
    while (start <= pickList.size()) {
        std::size_t end = pickList.find('\n', start);
        if (end == std::string_view::npos)
            end = pickList.size();
        std::string_view line = pickList.substr(start, end - start);
        // The CR is stripped so CRLF pick lists map like LF ones; otherwise the returned code
        // would end in '\r'.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t tab = line.find('\t');
        // Display text must match exactly, including case, and the first matching line wins when
        // displays repeat.
        if (tab != std::string_view::npos && line.substr(0, tab) == display)
            return rt::AnsiString(line.substr(tab + 1));
        start = end + 1;
    }
    // Text that no line maps passes through unchanged, so a code typed directly is used as it is.
    return display;
}

// The IN list of a row, "" when it is empty or a numeric piece is not a number.
rt::AnsiString InList(const rt::AnsiString& value, const TRecordInfo& info, bool numeric) {
    // Pieces are split on each comma and trimmed. Blank numeric pieces are skipped, while blank
    // text pieces still become a quoted empty literal. Example: "1, x" for a numeric field returns
    // "" because "x" is no number, which drops the whole row.
    rt::AnsiString list;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        rt::AnsiString piece = rt::Trim(std::string_view(value).substr(
            start, comma == rt::AnsiString::npos ? rt::AnsiString::npos : comma - start));
        if (numeric) {
            // Written as numbers, never as typed: a typed piece would be pasted into the text.
            if (!piece.empty()) {
                const auto number = SqlNumberText(piece);
                if (!number)
                    return {};
                // Each accepted piece ends with a comma; the pop_back below removes the last one.
                list += *number + ",";
            }
        } else {
            if (!piece.empty())
                piece = MapDisplayToCode(info.PickList, piece);
            list += QuoteSqlText(piece) + ",";
        }
        if (comma == rt::AnsiString::npos)
            break;
        start = comma + 1;
    }
    if (!list.empty())
        list.pop_back();
    return list;
}

} // namespace

rt::AnsiString RowCondition(const GridRow& row, const GridConditionContext& context) {
    // Caption and operator are trimmed but the value is not, so blanks around a text value stay
    // inside its quoted literal.
    const rt::AnsiString caption = rt::Trim(row[0]);
    rt::AnsiString op = rt::Trim(row[1]);
    // Operator text that is not in context.operators passes through and must itself be a code to
    // pass the check below.
    op = MapDisplayToCode(context.operators, op);
    rt::AnsiString value = row[2];
    // Only the two logic words join rows: any other text in the cell would be pasted as SQL.
    const rt::AnsiString logic = rt::SameText(rt::Trim(row[3]), "OR") ? "OR" : "AND";
    // A row with a blank caption, operator or value, or a context without a catalogue, gives ""
    // and is skipped by GridCondition.
    if (caption.empty() || op.empty() || rt::Trim(value).empty() || !context.catalogue)
        return {};
    const TRecordInfo* info = context.catalogue->FindCaption(caption);
    if (!info || !IsGridOperatorCode(op))
        return {};
    const rt::AnsiString lower = rt::LowerCase(op);
    const bool isIn = lower == "in";
    // An IN value is a comma list that would match no pick line as a whole, so InList maps its
    // pieces one by one.
    if (!isIn)
        value = MapDisplayToCode(info->PickList, value);
    if (info->Entry == FieldEntryKind::Date) {
        // A date that converts to blank drops the row rather than comparing with an empty literal.
        value = ToStorageDate(value, context.dates);
        if (rt::Trim(value).empty())
            return {};
    } else if (info->Entry == FieldEntryKind::YearMonth) {
        // A year-month text with no stored form becomes "" through value_or, and that drops the
        // row.
        value =
            YearMonthStoredText(context.dates.DateFormatType, context.dates.DateSeparator, value)
                .Stored.value_or(rt::AnsiString());
        if (rt::Trim(value).empty())
            return {};
    }

    const bool numeric = IsGridNumericKind(info->DataType);
    // Non-IN numeric values are replaced by the number text SqlNumberText gives, and a value that
    // does not parse drops the row. IN lists are checked piece by piece in InList.
    if (numeric && !isIn) {
        value = SqlNumberText(value).value_or(rt::AnsiString());
        if (value.empty())
            return {};
    }
    // LLIKE puts % after the value, RLIKE before it and ILIKE on both sides. Example: ILIKE with
    // "AB" becomes like with QuoteSqlText("%AB%"). The pattern is quoted even for numeric fields.
    if (lower == "llike") {
        op = "like";
        value = QuoteSqlText(value + "%");
    } else if (lower == "rlike") {
        op = "like";
        value = QuoteSqlText("%" + value);
    } else if (lower == "ilike") {
        op = "like";
        value = QuoteSqlText("%" + value + "%");
    } else if (!isIn && !numeric) {
        value = QuoteSqlText(value);
    }

    rt::AnsiString condition;
    if (isIn) {
        const rt::AnsiString list = InList(value, *info, numeric);
        if (list.empty())
            return {};
        // Example: SqlExpr "A.MB001", code "IN" and numeric value "1, 2" give "A.MB001 IN (1,2)".
        condition = info->SqlExpr + " " + op + " (" + list + ")";
    } else {
        condition = info->SqlExpr + " " + op + " " + value;
    }
    // GridCondition depends on the condition ending in a blank plus "AND" or "OR".
    return rt::Trim(condition) + " " + logic;
}

rt::AnsiString GridCondition(const std::vector<GridRow>& rows,
                             const GridConditionContext& context) {
    rt::AnsiString where;
    for (const GridRow& row : rows) {
        const rt::AnsiString c = RowCondition(row, context);
        if (c.empty())
            continue;
        // The last three characters are cut off as the logic part: for "X = 1 AND" the head is "X
        // = 1 " and the tail "AND"; for "X = 1 OR" the tail is " OR". So rows "A = 1 AND" and "B =
        // 2 OR" give " (A = 1 ) AND (B = 2)  OR" before the trim below.
        const std::size_t cut = c.size() - 3;
        where += " (" + c.substr(0, cut) + ") " + c.substr(cut);
    }
    // A non-empty text always ends with the last row's logic word, which this removes; the example
    // above ends as " (A = 1 ) AND (B = 2) ".
    if (where.size() >= 3)
        where.resize(where.size() - 3);
    return where;
}

} // namespace kc
