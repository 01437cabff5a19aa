#pragma once
// What a dataset keeps of its default fields between a close and the next open.

#include <memory>
#include <unordered_map>
#include <vector>

#include "rt/data/Field.h"
#include "rt/data/FieldDefs.h"

namespace rt {

// A field definition as BindFields read it to make a default field.
struct TMadeFromDef {
    AnsiString Name;
    TFieldType DataType = ftUnknown;
    Integer Size = 0;
    Integer Precision = 0;
    TFieldAttributes Attributes;

    explicit TMadeFromDef(const TFieldDef& def)
        : Name(def.Name()), DataType(def.DataType()), Size(def.Size()), Precision(def.Precision()),
          Attributes(def.Attributes()) {}
    bool Matches(const TFieldDef& def) const {
        return Name == def.Name() && DataType == def.DataType() && Size == def.Size() &&
               Precision == def.Precision() && Attributes == def.Attributes();
    }
};

struct TKeptFields {
    // The default fields the last open made, one per definition in their order (empty when
    // a definition made none or a close cannot keep them).
    std::vector<TField*> Made;
    std::vector<TMadeFromDef> Defs;
    // The fields the last close kept, as Made: owned here alone, in no dataset's list and no
    // component's, with their settings as new.
    std::vector<std::unique_ptr<TField>> Parked;
    // The dataset's name index of those fields, when it was up to date and listed them in the
    // order of Made.
    std::unordered_map<AnsiString, TField*> Names;
};

} // namespace rt
