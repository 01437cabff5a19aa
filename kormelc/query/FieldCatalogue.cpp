/*
 * Builds the list of fields a query can filter on from the main dataset: each visible data field
 * of a text or numeric kind becomes a TRecordInfo with its SQL expression, caption, entry kind
 * with the matching edit mask, pick list and check-box flag, the last three asked of the form.
 * CatalogueSqlExpr works the expression out from the table name and select list, and a field it
 * yields nothing for is left out. The list then answers lookups by caption and renders itself as
 * FieldName=Caption lines.
 */
#include "query/FieldCatalogue.h"

#include "query/QuerySql.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"

namespace kc {

// The first caption equal ignoring case wins.
const TRecordInfo* TRecordInfoList::FindCaption(std::string_view caption) const {
    for (const TRecordInfo& info : m_items)
        if (rt::SameText(info.Caption, caption))
            return &info;
    return nullptr;
}

std::vector<rt::AnsiString> TRecordInfoList::Lines() const {
    std::vector<rt::AnsiString> lines;
    lines.reserve(m_items.size());
    for (const TRecordInfo& info : m_items)
        lines.push_back(info.FieldName + "=" + info.Caption);
    return lines;
}

rt::AnsiString CatalogueSqlExpr(std::string_view fieldName, std::string_view tableName,
                                std::string_view selectList) {
    const rt::AnsiString plain = rt::AnsiString(tableName) + "." + rt::AnsiString(fieldName);
    if (HasColumnNumber(fieldName) || tableName == "ATTACH")
        return plain;
    // Example: field "MB002" in select list "A.MB001,B.MA002 MB002" leaves "A.MB001,B.MA002 "
    // before the match, and the piece after its last comma, "B.MA002 " with its blank, is
    // returned.
    const std::size_t at = fieldName.empty() ? std::string_view::npos : selectList.find(fieldName);
    if (at == std::string_view::npos)
        return selectList.empty() ? rt::AnsiString() : plain;
    const std::string_view before = selectList.substr(0, at);
    const std::size_t comma = before.rfind(',');
    if (comma != std::string_view::npos)
        return rt::AnsiString(before.substr(comma + 1));
    return rt::Trim(before);
}

TRecordInfoList BuildFieldCatalogue(const rt::TDataSet& mainDataSet, std::string_view tableName,
                                    std::string_view selectList, const IQueryFieldSource& form,
                                    const QueryEditMasks& masks) {
    TRecordInfoList list;
    for (int i = 0; i < mainDataSet.FieldCount(); ++i) {
        const rt::TField* field = mainDataSet.Fields()->Fields(i);
        if (field->FieldKind() != rt::fkData || !field->Visible())
            continue;
        if (!IsGridTextKind(field->DataType()) && !IsGridNumericKind(field->DataType()))
            continue;
        TRecordInfo info;
        info.FieldName = field->FieldName();
        info.SqlExpr = CatalogueSqlExpr(info.FieldName, tableName, selectList);
        if (info.SqlExpr.empty())
            continue;
        info.Caption = rt::Trim(field->DisplayLabel());
        info.Entry = form.EntryKind(*field);
        switch (info.Entry) {
        case FieldEntryKind::Date:
            info.EditMask = masks.date;
            break;
        case FieldEntryKind::YearMonth:
            info.EditMask = masks.yearMonth;
            break;
        default:
            break;
        }
        info.PickList = form.PickList(*field);
        info.DataType = field->DataType();
        info.IsCheckBox = form.IsCheckBox(*field);
        list.Add(std::move(info));
    }
    return list;
}

} // namespace kc
