#pragma once
// What the query window needs to know about the maintenance form that owns it: how the form
// edits each field of its main dataset. The maintenance form implements this; the query window
// only reads through it.

#include "rt/Types.h"

namespace rt {
class TField;
}

namespace kc {

// How a field's typed value becomes its stored value.
enum class FieldEntryKind { Plain, Date, YearMonth, Year };

class IQueryFieldSource {
public:
    virtual ~IQueryFieldSource() = default;
    // The items of the combo box the form binds to the field, one "display<TAB>code" a line;
    // "" when the form shows the field without one.
    virtual rt::AnsiString PickList(const rt::TField& field) const = 0;
    // The form edits the field with a check box ("Y"/"N").
    virtual bool IsCheckBox(const rt::TField& field) const = 0;
    // The data module's display and entry conversion the field carries.
    virtual FieldEntryKind EntryKind(const rt::TField& field) const = 0;
};

} // namespace kc
