#pragma once
// The fields the condition grid offers (TRecordInfoList of TRecordInfo): one entry per visible
// data field of text or numeric kind, with the SQL expression written for it.

#include <string_view>
#include <vector>

#include "query/QueryFieldSource.h"
#include "rt/Types.h"
#include "rt/data/DB.h"

namespace rt {
class TDataSet;
}

namespace kc {

struct TRecordInfo {
    rt::AnsiString FieldName;
    // The display label, trimmed; looked up case-insensitively.
    rt::AnsiString Caption;
    // The date or year-month edit mask, else "".
    rt::AnsiString EditMask;
    // The entry conversion behind EditMask; decides how a typed value is stored.
    FieldEntryKind Entry = FieldEntryKind::Plain;
    // "display<TAB>code" lines of the form's combo box for the field.
    rt::AnsiString PickList;
    rt::AnsiString SqlExpr;
    rt::TFieldType DataType = rt::ftUnknown;
    bool IsCheckBox = false;
};

// The catalogue in field order.
class TRecordInfoList {
public:
    void Add(TRecordInfo info) { m_items.push_back(std::move(info)); }
    void Clear() { m_items.clear(); }
    // The entry whose caption equals caption, ignoring case; nullptr when there is none.
    const TRecordInfo* FindCaption(std::string_view caption) const;
    // "FieldName=Caption" of each entry.
    std::vector<rt::AnsiString> Lines() const;
    const std::vector<TRecordInfo>& Items() const { return m_items; }

private:
    std::vector<TRecordInfo> m_items;
};

// The masks the data module gives date and year-month fields.
struct QueryEditMasks {
    rt::AnsiString date;
    rt::AnsiString yearMonth;
};

// The SQL expression of a field: table.field for a numbered column or table "ATTACH", the
// select-list expression the field is the alias of, table.field for a field the select list does
// not name; "" (not offered) when the select list is empty and names nothing.
rt::AnsiString CatalogueSqlExpr(std::string_view fieldName, std::string_view tableName,
                                std::string_view selectList);

// The catalogue of the main dataset's fields (BuildFieldCatalogue).
TRecordInfoList BuildFieldCatalogue(const rt::TDataSet& mainDataSet, std::string_view tableName,
                                    std::string_view selectList, const IQueryFieldSource& form,
                                    const QueryEditMasks& masks);

} // namespace kc
