#pragma once
// A maintenance form's entry controls as the query window sees them, for tests: a combo box on
// MB001 with the given items, a check box on one field, and the data module's date and
// year-month conversions on two others.

#include <string>

#include "query/QueryFieldSource.h"
#include "rt/data/Field.h"

namespace kc::testing {

class TestQueryFields : public IQueryFieldSource {
public:
    struct Fields {
        // "display<TAB>code" lines of MB001's combo box.
        std::string natures;
        std::string checkBox;
        std::string date;
        std::string yearMonth = "MB022";
    };
    explicit TestQueryFields(Fields fields) : m_fields(std::move(fields)) {}

    rt::AnsiString PickList(const rt::TField& field) const override {
        return field.FieldName() == "MB001" ? m_fields.natures : std::string();
    }
    bool IsCheckBox(const rt::TField& field) const override {
        return field.FieldName() == m_fields.checkBox;
    }
    FieldEntryKind EntryKind(const rt::TField& field) const override {
        if (field.FieldName() == m_fields.date)
            return FieldEntryKind::Date;
        if (field.FieldName() == m_fields.yearMonth)
            return FieldEntryKind::YearMonth;
        return FieldEntryKind::Plain;
    }

private:
    Fields m_fields;
};

} // namespace kc::testing
