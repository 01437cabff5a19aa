/*
 * Builds the pieces of an advanced query's SQL text. These are one bracketed condition per line,
 * from a field, an operator out of a fixed table and a typed value, and the AND/OR lines joining
 * those conditions. They also cover the list of fields offered for choosing, the ORDER BY list,
 * and a WHERE that adds a detail-table filter as a correlated count subquery. An expression found
 * as a whole word in the select list is used as it stands; other fields are qualified with the
 * table name by TableDotField. Numbers go through SqlNumberText and texts through QuoteSqlText,
 * and a condition that cannot be built comes back as nullopt.
 */
#include "query/AdvancedCondition.h"

#include "query/QuerySql.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"

namespace kc {

// Each entry is a label, the SQL operator, and a prefix and suffix wrapped around the value. The
// three like entries use % to mean starts with, ends with and contains. operatorIndex indexes this
// table, so the order of entries is part of its meaning. The static local is built once, on first
// call.
const std::vector<AdvancedOperator>& AdvancedOperators() {
    static const std::vector<AdvancedOperator> operators = {
        {"等于"_cp936, "=", "", ""},        {"大于或等于"_cp936, ">=", "", ""},
        {"小于或等于"_cp936, "<=", "", ""}, {"大于"_cp936, ">", "", ""},
        {"小于"_cp936, "<", "", ""},        {"不等于"_cp936, "<>", "", ""},
        {"起始于"_cp936, "like", "", "%"},  {"终止于"_cp936, "like", "%", ""},
        {"包含"_cp936, "like", "%", "%"},
    };
    return operators;
}

namespace {

// ("T", "MB001") gives "T.MB001"; an empty table gives the bare field with no dot.
rt::AnsiString TableDotField(std::string_view table, std::string_view field) {
    rt::AnsiString text(table);
    if (!table.empty())
        text += ".";
    return text + rt::AnsiString(field);
}

} // namespace

std::optional<rt::AnsiString> AdvancedLine(const AdvancedLineInput& input,
                                           const AdvancedLineContext& context) {
    const auto& operators = AdvancedOperators();
    // An empty value or an operator index outside the table yields no condition.
    if (input.value.empty() || input.operatorIndex < 0 ||
        input.operatorIndex >= static_cast<int>(operators.size()))
        return std::nullopt;
    const AdvancedOperator& op = operators[static_cast<std::size_t>(input.operatorIndex)];
    // A positive result means the expression occurs as a whole word in the select list, so it is
    // used as given instead of table.field.
    const bool whole = IsWholeWordIn(input.expression, context.selectList) > 0;
    const rt::AnsiString column = TableDotField(context.tableName, input.fieldName);
    const rt::AnsiString sqlOp(op.sql);

    if (IsAdvancedNumericKind(input.dataType)) {
        // A number stands bare; a pattern is a text and is quoted like every other value.
        const auto number = SqlNumberText(input.value);
        // A value that is not a number yields no condition rather than invalid SQL.
        if (!number)
            return std::nullopt;
        // For example, "=" with 12 gives bare 12, producing "(T.F = 12)". "Contains" gives the
        // quoted text of %12%.
        const rt::AnsiString value =
            op.prefix.empty() && op.suffix.empty()
                ? *number
                : QuoteSqlText(rt::AnsiString(op.prefix) + *number + rt::AnsiString(op.suffix));
        return "(" + (whole ? input.expression : column) + " " + sqlOp + " " + value + ")";
    }

    const rt::AnsiString quoted =
        QuoteSqlText(rt::AnsiString(op.prefix) + input.value + rt::AnsiString(op.suffix));
    if (whole)
        return "(" + input.expression + " " + sqlOp + " " + quoted + ")";
    // The two audit date fields are compared on their first 8 characters. That form is built only
    // when sqlType is 0; any other sqlType drops the line.
    if (rt::SameText(input.fieldName, "CREATE_DATE") ||
        rt::SameText(input.fieldName, "MODI_DATE")) {
        if (context.sqlType != 0)
            return std::nullopt;
        return "(SUBSTRING(" + column + " ,1,8 ) " + sqlOp + " " + quoted + ")";
    }
    return "(" + column + " " + sqlOp + " " + quoted + ")";
}

// The first line carries no logic word. Each later line is indented two spaces and prefixed with
// OR when the trimmed logic equals OR, ignoring case, and with AND for any other text, including
// empty.
void AppendConditionLine(std::vector<rt::AnsiString>& memoLines, std::string_view logic,
                         std::string_view condition) {
    if (memoLines.empty()) {
        memoLines.emplace_back(condition);
        return;
    }
    const char* word = rt::SameText(rt::Trim(logic), "OR") ? "OR" : "AND";
    memoLines.push_back("  " + rt::AnsiString(word) + " " + rt::AnsiString(condition));
}

// Compared ignoring case, unlike the attachment column names below, which must match exactly.
bool IsAuditField(std::string_view fieldName) {
    for (const std::string_view audit :
         {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE", "FLAG"})
        if (rt::SameText(fieldName, audit))
            return true;
    return false;
}

namespace {

bool IsAttachField(std::string_view fieldName) {
    for (const std::string_view name :
         {"Parent", "KeyValues", "CompanyID", "UserID", "Type", "SeqNo", "FileName", "DocID",
          "Revision", "AddDate", "AddTime", "KeyFields"})
        if (fieldName == name)
            return true;
    return false;
}

// The item's expression for a field that is neither numbered nor an attachment column; nullopt
// when the field is not offered.
std::optional<rt::AnsiString> SelectListExpression(const rt::AnsiString& fieldName,
                                                   std::string_view selectList) {
    // The first entry containing the name is used. If " name" occurs in it, the text before that
    // is the expression, so "A.MB001 MB001" gives "A.MB001"; otherwise the whole entry is used.
    for (const rt::AnsiString& entry : SelectListEntries(selectList)) {
        if (entry.find(fieldName) == rt::AnsiString::npos)
            continue;
        const std::size_t at = entry.find(" " + fieldName);
        return at == rt::AnsiString::npos ? entry : entry.substr(0, at);
    }
    // When no entry matched, an empty select list means the field is not offered; otherwise the
    // bare name is used.
    if (rt::Trim(selectList).empty())
        return std::nullopt;
    return fieldName;
}

} // namespace

// Only data fields are taken. Each label is padded with spaces to labelWidth, and each item is the
// label, a tab, then the expression. items and fieldNames stay parallel, with audit fields moved
// after all others in their own order.
AdvancedFieldList FillFieldLists(const rt::TDataSet& mainDataSet, std::string_view tableName,
                                 std::string_view selectList, int labelWidth) {
    AdvancedFieldList list;
    AdvancedFieldList audit;
    for (int i = 0; i < mainDataSet.FieldCount(); ++i) {
        const rt::TField* field = mainDataSet.Fields()->Fields(i);
        if (field->FieldKind() != rt::fkData)
            continue;
        const rt::AnsiString& name = field->FieldName();
        rt::AnsiString label = field->DisplayLabel();
        if (static_cast<int>(label.size()) < labelWidth)
            label.append(static_cast<std::size_t>(labelWidth) - label.size(), ' ');
        AdvancedFieldList& target = IsAuditField(name) ? audit : list;
        std::optional<rt::AnsiString> expression;
        // Audit fields are offered by name even when hidden. Visible numbered columns, and visible
        // attachment columns of ATTACH, are also offered by name. Other visible fields go through
        // the select list, and hidden non-audit fields stay nullopt and are skipped.
        if (IsAuditField(name) ||
            (field->Visible() &&
             (HasColumnNumber(name) || (tableName == "ATTACH" && IsAttachField(name)))))
            expression = name;
        else if (field->Visible())
            expression = SelectListExpression(name, selectList);
        if (!expression)
            continue;
        target.items.push_back(label + "\t" + *expression);
        target.fieldNames.push_back(name);
    }
    // Items and names are both appended in the same order, so index i still pairs an item with its
    // field name.
    list.items.insert(list.items.end(), audit.items.begin(), audit.items.end());
    list.fieldNames.insert(list.fieldNames.end(), audit.fieldNames.begin(), audit.fieldNames.end());
    return list;
}

// For example, MB001 ascending then MB002 descending on table T gives "T.MB001 asc,T.MB002 desc".
// The trailing comma is removed, and no items give an empty text.
rt::AnsiString OrderByText(const std::vector<SortItem>& items, std::string_view tableName,
                           std::string_view selectList) {
    rt::AnsiString order;
    for (const SortItem& item : items) {
        const rt::AnsiString expression = IsWholeWordIn(item.expression, selectList) > 0
                                              ? item.expression
                                              : TableDotField(tableName, item.expression);
        order += expression + (item.descending ? " desc," : " asc,");
    }
    if (!order.empty())
        order.pop_back();
    return order;
}

rt::AnsiString CombinedWhere(std::string_view mainWhere, std::string_view detailWhere,
                             const DetailJoin& join) {
    const rt::AnsiString main = rt::Trim(mainWhere);
    const rt::AnsiString detail = rt::Trim(detailWhere);
    // Without a detail condition, the trimmed main condition is returned alone, even when it is
    // empty.
    if (detail.empty())
        return main;
    rt::AnsiString joins;
    // keyFields[i] pairs with detailKeyFields[i]. For example, TA001 on table TA with TB001 on TB
    // gives " (TA.TA001=TB.TB001) and ", and the final "and" is closed by the detail condition in
    // the subquery.
    for (std::size_t i = 0; i < join.keyFields.size(); ++i) {
        const rt::AnsiString detailKey =
            i < join.detailKeyFields.size() ? join.detailKeyFields[i] : rt::AnsiString();
        joins += " (" + TableDotField(join.tableName, join.keyFields[i] + "=") +
                 TableDotField(join.detailTable, detailKey) + ") and ";
    }
    // A non-empty companyDB is put before the detail table with "..".
    const rt::AnsiString prefix = join.companyDB.empty() ? "" : join.companyDB + "..";
    const rt::AnsiString sub = " select count(*) FROM " + prefix + join.detailTable + " " +
                               join.detailTable + " where " + joins + " ( " + detail + " ) ";
    // The result reads "(main) and  (subquery) > 0 ", or just the subquery test when main is
    // empty. A main row passes only if at least one joined detail row meets the detail condition.
    return (main.empty() ? rt::AnsiString() : "(" + main + ") and ") + " (" + sub + ") > 0 ";
}

} // namespace kc
