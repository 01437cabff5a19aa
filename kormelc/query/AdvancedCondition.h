#pragma once
// The advanced pages' texts (pages 1 and 2 of the query window): condition lines added to the
// memo one by one, the field and sort lists, the ORDER BY text, and the WHERE text that joins a
// detail table's condition to the main one.

#include <optional>
#include <string_view>
#include <vector>

#include "rt/Types.h"
#include "rt/data/DB.h"

namespace rt {
class TDataSet;
}

namespace kc {

// An operator of the advanced pages (CbOperator), by item index 0 to 8.
struct AdvancedOperator {
    std::string_view display;
    std::string_view sql;
    // The value is wrapped as prefix + value + suffix before it is written.
    std::string_view prefix;
    std::string_view suffix;
};
const std::vector<AdvancedOperator>& AdvancedOperators();

// One line to add: the chosen field, operator and value.
struct AdvancedLineInput {
    // The field's name and its SQL expression (the field item's second tab piece).
    rt::AnsiString fieldName;
    rt::AnsiString expression;
    rt::TFieldType dataType = rt::ftString;
    // Index into AdvancedOperators.
    int operatorIndex = 0;
    // The value box's stored value.
    rt::AnsiString value;
};

// Where the line's table and select list come from.
struct AdvancedLineContext {
    rt::AnsiString tableName;
    rt::AnsiString selectList;
    // The server's SQL type; 0 compares CREATE_DATE and MODI_DATE by their first 8 characters.
    int sqlType = 0;
};

// The condition in parentheses ("(AJSMB.MB001 = 'C0')"); nullopt when nothing sound can be
// written: an empty value, an unknown operator, a numeric field whose value is not a number, or
// an audit date on a server whose SQL type is not 0.
std::optional<rt::AnsiString> AdvancedLine(const AdvancedLineInput& input,
                                           const AdvancedLineContext& context);

// Adds condition to the memo lines: alone as the first line, else "  " + logic + " " + condition
// with logic "OR" or (anything else) "AND".
void AppendConditionLine(std::vector<rt::AnsiString>& memoLines, std::string_view logic,
                         std::string_view condition);

// The fields offered on the advanced pages (FillFieldLists): items "label<TAB>expression" and
// the field names in the same order, audit fields last.
struct AdvancedFieldList {
    std::vector<rt::AnsiString> items;
    std::vector<rt::AnsiString> fieldNames;
};
// labelWidth pads each display label with blanks (14, or 22 for a code page other than 936 and
// 950).
AdvancedFieldList FillFieldLists(const rt::TDataSet& mainDataSet, std::string_view tableName,
                                 std::string_view selectList, int labelWidth);

// The audit columns COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG.
bool IsAuditField(std::string_view fieldName);

// One chosen sort field: the expression (the item's second tab piece) and its direction.
struct SortItem {
    rt::AnsiString expression;
    bool descending = false;
};

// "A.MB001 asc,A.MB003 desc": an expression that is not a whole word of the select list gets
// the table name and "." first (when there is a table name); "" without items.
rt::AnsiString OrderByText(const std::vector<SortItem>& items, std::string_view tableName,
                           std::string_view selectList);

// The master-detail inputs of the combined WHERE text.
struct DetailJoin {
    rt::AnsiString tableName;
    std::vector<rt::AnsiString> keyFields;
    rt::AnsiString detailTable;
    std::vector<rt::AnsiString> detailKeyFields;
    // "" when the maintenance form uses no database prefix.
    rt::AnsiString companyDB;
};

// The main WHERE text combined with a count of matching detail rows; the main text alone when
// the detail text is blank.
rt::AnsiString CombinedWhere(std::string_view mainWhere, std::string_view detailWhere,
                             const DetailJoin& join);

} // namespace kc
