// Applying the settings document to a form's components, grids and new records, all through
// published properties by name.

#include <algorithm>
#include <utility>

#include "config/MT_Doc.h"
#include "lang/CodeConverter.h"
#include "rt/Component.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/data/DataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

namespace {

// The form a component sits on: the first form among its owners, else its owner.
rt::TComponent* OwnerForm(rt::TComponent* component) {
    // Walks the whole owner chain for a form; when none is found the direct owner is returned,
    // which may be null.
    for (rt::TComponent* o = component->Owner(); o; o = o->Owner())
        if (dynamic_cast<rt::TCustomForm*>(o))
            return o;
    return component->Owner();
}

// The design text in the display's code page.
AnsiString DisplayText(const TCodeConverter* converter, std::string_view design) {
    // Without a converter the design text is used as it is.
    if (!converter)
        return AnsiString(design);
    return converter->ToUIText(rt::Variant(AnsiString(design))).AsString();
}

// The value on the published property's own terms; other kinds and unknown names are left.
void SetPublished(rt::TComponent* component, std::string_view property, std::string_view value) {
    // An unknown name or a read-only property leaves the component unchanged.
    const rt::TPropInfo* prop = rt::GetPropInfo(component, property);
    if (!prop || prop->ReadOnly())
        return;
    switch (prop->Kind) {
    case rt::TTypeKind::Integer:
        // Text that is not a number raises from StrToInt, so the remaining properties of that
        // component are not applied.
        rt::SetOrdProp(component, prop->Name, rt::StrToInt(value));
        break;
    case rt::TTypeKind::Int64:
        rt::SetOrdProp(component, prop->Name, rt::StrToInt64(value));
        break;
    case rt::TTypeKind::Char:
        // Only the first byte is used. Example: "AB" sets 'A'; "" sets 0.
        rt::SetOrdProp(component, prop->Name,
                       value.empty() ? 0 : static_cast<unsigned char>(value.front()));
        break;
    case rt::TTypeKind::String:
        rt::SetStrProp(component, prop->Name, value);
        break;
    case rt::TTypeKind::Boolean:
        rt::SetOrdProp(component, prop->Name, MTSettingIsFalse(value) ? 0 : 1);
        break;
    case rt::TTypeKind::Enumeration: {
        // An element name is taken as it is; anything else reads as a boolean, as long as the
        // enumeration has that ordinal.
        const rt::Int64 byName = rt::GetEnumValue(*prop, value);
        const rt::Int64 ordinal = byName >= 0 ? byName : (MTSettingIsFalse(value) ? 0 : 1);
        if (ordinal < static_cast<rt::Int64>(prop->EnumNames.size()))
            rt::SetOrdProp(component, prop->Name, ordinal);
        break;
    }
    default:
        break;
    }
}

// Moves control to the header or footer panel, or onto the page of pgHead named or captioned
// value; nothing when the target is not there.
void MoveControl(rt::TControl* control, std::string_view value, const TCodeConverter* converter) {
    // A control without an owner form cannot be moved.
    rt::TComponent* form = OwnerForm(control);
    if (!form)
        return;
    const AnsiString text(value);
    rt::TWinControl* target = nullptr;
    // The value may be the header's design text in the display's code page or the name "Header";
    // the footer check below works the same way.
    if (text == DisplayText(converter, MTHeaderText()) || text == "Header") {
        target = dynamic_cast<rt::TWinControl*>(form->FindComponent("pnlHead"));
    } else if (text == DisplayText(converter, MTTailText()) || text == "Tail") {
        target = dynamic_cast<rt::TWinControl*>(form->FindComponent("pnlFoot"));
    } else if (auto* pages = dynamic_cast<rt::TPageControl*>(form->FindComponent("pgHead"))) {
        // The first page whose Name or Caption equals the value wins.
        for (int i = 0; i < pages->PageCount() && !target; ++i) {
            rt::TTabSheet* sheet = pages->Pages(i);
            if (sheet->Name() == text || sheet->Caption() == text)
                target = sheet;
        }
    }
    // A control is never made its own parent, and a missing target leaves it where it is.
    if (target && target != control)
        control->SetParent(target);
}

void SetSpecial(rt::TComponent* component, std::string_view property, std::string_view value,
                const TCodeConverter* converter) {
    // Special names are matched case-insensitively and run after the published-property step, for
    // every property name.
    if (rt::SameText(property, "Parent")) {
        if (auto* control = dynamic_cast<rt::TControl*>(component))
            MoveControl(control, value, converter);
    } else if (rt::SameText(property, "DCVisible")) {
        // Tab sheets are hidden through TabVisible, every other component through Visible, each
        // only when that property is published.
        const char* name = dynamic_cast<rt::TTabSheet*>(component) ? "TabVisible" : "Visible";
        if (rt::IsPublishedProp(component, name))
            rt::SetOrdProp(component, name, MTSettingIsFalse(value) ? 0 : 1);
    } else if (rt::SameText(property, "DisplayLabel")) {
        if (rt::IsPublishedProp(component, "Caption"))
            rt::SetStrProp(component, "Caption", value);
    } else if (rt::SameText(property, "Items")) {
        // Only combo boxes whose name contains "UDF" (case-sensitive) and that publish Items are
        // filled.
        if (!dynamic_cast<rt::TCustomComboBox*>(component) ||
            component->Name().find("UDF") == AnsiString::npos ||
            !rt::IsPublishedProp(component, "Items"))
            return;
        // A data-aware combo box's lines are "display<TAB>code".
        if (auto* items = dynamic_cast<rt::TStrings*>(rt::GetObjectProp(component, "Items")))
            items->SetText(rt::StringReplace(value, "\r\n", "\t", rt::rfReplaceAll));
    }
}

} // namespace

void TMT_Doc::ApplyProperty(rt::TComponent* component, std::string_view property,
                            std::string_view value) const {
    if (!component)
        return;
    // Both steps run for every property; a name unknown to one step is ignored there.
    SetPublished(component, property, value);
    SetSpecial(component, property, value, m_converter);
}

void TMT_Doc::ApplyComponentSettings(rt::TComponent* form) const {
    if (!form)
        return;
    for (const TMTComponent& c : Components()) {
        rt::TComponent* component =
            rt::SameText(c.ID, form->Name()) ? form : form->FindComponent(c.ID);
        if (!component)
            continue;
        for (const TMTProperty& p : c.Properties)
            ApplyProperty(component, p.Name, FromDBText(p.Value));
    }
}

void TMT_Doc::ApplyDefaultTexts(rt::TComponent* form) const {
    if (!form)
        return;
    for (const TMTComponent& c : Components()) {
        // Only components found by FindComponent are considered, never the form itself.
        auto* combo = dynamic_cast<rt::TDBComboBox*>(form->FindComponent(c.ID));
        if (!combo || !combo->Visible() || !combo->DataSource() || !combo->DataSource()->DataSet())
            continue;
        const auto it =
            std::find_if(c.Properties.begin(), c.Properties.end(),
                         [](const TMTProperty& p) { return rt::SameText(p.Name, "DEFAULTTEXT"); });
        if (it == c.Properties.end())
            continue;
        // A data field that does not exist in the dataset is skipped.
        if (rt::TField* field = combo->DataSource()->DataSet()->FindField(combo->DataField()))
            field->SetAsString(it->Value);
    }
}

void TMT_Doc::ApplyGridSettings(rt::TDBGrid* grid, std::string_view layoutName) const {
    // Nothing is applied when the document has no element for this layout or the grid has no
    // dataset.
    if (!grid || !HasGrid(layoutName) || !grid->DataSource() || !grid->DataSource()->DataSet())
        return;
    rt::TDataSet* dataSet = grid->DataSource()->DataSet();
    // Taken before anything moves: setting an Index reorders the dataset's fields.
    std::vector<rt::TField*> fields;
    // A snapshot of the fields, so each field is visited exactly once even though setting Index
    // later reorders them.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        fields.push_back(dataSet->Fields()->Fields(i));

    std::vector<std::pair<AnsiString, rt::TField*>> indices;
    for (rt::TField* field : fields) {
        // A field without a Field element under the layout gets no properties.
        for (const TMTProperty& p : FieldProperties(layoutName, field->FieldName())) {
            // The positions are applied together below, in their own order.
            if (rt::SameText(p.Name, "Index")) {
                // Index is collected before the memo check, so memo fields are still positioned.
                indices.emplace_back(p.Value, field);
                continue;
            }
            if (field->DataType() != rt::ftMemo)
                ApplyProperty(field, p.Name, FromDBText(p.Value));
        }
    }
    // Sorted as text, not numbers: values "2", "10", "1" apply in the order "1", "10", "2"; fields
    // with equal values keep their dataset order.
    std::stable_sort(indices.begin(), indices.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, field] : indices)
        ApplyProperty(field, "Index", index);
}

} // namespace kc
