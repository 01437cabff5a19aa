/*
 * Implements the base field component that sits between one dataset and the code that reads or
 * writes a single column value. Reads go through GetData to the owning dataset, and writes go
 * through SetAsVariant, which hands Normalize's result to SetData and so to the dataset.
 * Subclasses override Normalize and the typed getters and setters, while OnGetText and OnSetText
 * can replace the text conversion entirely. Structural properties such as FieldKind, Size and
 * FieldName may only change while the dataset is closed. The lookup dataset link is kept through
 * free notification, so it clears itself when that dataset is freed.
 */
#include "rt/data/Field.h"

#include "rt/Format.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSet.h"

namespace rt {

// The defaults registered here match what ResetSettings restores, so a reset field has no
// non-default values to stream.
RT_REGISTER_CLASS(TField, [](ClassBuilder<TField>& b) {
    b.integer("Tag", &TField::Tag, &TField::SetTag).SetDefault(0);
    b.enumeration("Alignment", &TField::Alignment, &TField::SetAlignment, AlignmentNames());
    b.object("DataSet", &TField::DataSet, &TField::SetDataSet);
    b.string("DefaultExpression", &TField::DefaultExpression,
             [](TField& f, const AnsiString& v) { f.SetDefaultExpression(v); });
    b.string("DisplayLabel", &TField::DisplayLabel,
             [](TField& f, const AnsiString& v) { f.SetDisplayLabel(v); });
    b.integer("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
    b.string("EditMask", &TField::EditMask,
             [](TField& f, const AnsiString& v) { f.SetEditMask(v); });
    b.enumeration("FieldKind", &TField::FieldKind, &TField::SetFieldKind,
                  {"fkData", "fkCalculated", "fkLookup", "fkInternalCalc", "fkAggregate"})
        .SetDefault(fkData);
    b.string("FieldName", &TField::FieldName,
             [](TField& f, const AnsiString& v) { f.SetFieldName(v); });
    b.integer("Index", &TField::Index, &TField::SetIndex);
    b.boolean("Calculated", &TField::Calculated, &TField::SetCalculated).SetDefault(0);
    b.object("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet);
    b.string("LookupKeyFields", &TField::LookupKeyFields,
             [](TField& f, const AnsiString& v) { f.SetLookupKeyFields(v); });
    b.string("LookupResultField", &TField::LookupResultField,
             [](TField& f, const AnsiString& v) { f.SetLookupResultField(v); });
    b.string("KeyFields", &TField::KeyFields,
             [](TField& f, const AnsiString& v) { f.SetKeyFields(v); });
    // Lookup is a view onto FieldKind rather than stored state: setting it true gives fkLookup,
    // and setting it false gives fkData whatever the earlier kind was, so fkCalculated is also
    // replaced.
    b.boolean("Lookup", &TField::Lookup, [](TField& f, bool v) {
         f.SetFieldKind(v ? fkLookup : fkData);
     }).SetDefault(0);
    b.string("Origin", &TField::Origin, [](TField& f, const AnsiString& v) { f.SetOrigin(v); });
    // The default flag set is the same pfInUpdate plus pfInWhere pair that ResetSettings assigns.
    b.set("ProviderFlags", &TField::ProviderFlags, &TField::SetProviderFlags,
          {"pfInUpdate", "pfInWhere", "pfInKey", "pfHidden"})
        .SetDefault(TProviderFlags{pfInUpdate, pfInWhere}.Bits());
    b.boolean("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly).SetDefault(0);
    b.boolean("Required", &TField::Required, &TField::SetRequired).SetDefault(0);
    b.integer("Size", &TField::Size, &TField::SetSize).SetDefault(0);
    b.boolean("Visible", &TField::Visible, &TField::SetVisible).SetDefault(1);
    b.event("OnChange", &TField::OnChange);
    b.event("OnGetText", &TField::OnGetText);
    b.event("OnSetText", &TField::OnSetText);
    b.event("OnValidate", &TField::OnValidate);
})

TField::TField(TComponent* owner) : TComponent(owner) {}

// Leaving the dataset's field list on destruction keeps that list from holding a pointer to a
// destroyed field.
TField::~TField() {
    if (m_dataSet)
        m_dataSet->Fields()->Remove(this);
}

// Only presentation settings, name, tag and event handlers are reset; the dataset link, FieldName,
// FieldKind, Size and lookup dataset are left untouched.
void TField::ResetSettings() {
    SetName("");
    SetTag(0);
    m_displayLabel.clear();
    m_displayWidth = 0;
    m_visible = true;
    m_readOnly = false;
    m_required = false;
    m_editMask.clear();
    m_alignment = taLeftJustify;
    m_defaultExpression.clear();
    m_origin.clear();
    m_providerFlags = TProviderFlags{pfInUpdate, pfInWhere};
    m_lookupKeyFields.clear();
    m_lookupResultField.clear();
    m_keyFields.clear();
    OnChange.Clear();
    OnGetText.Clear();
    OnSetText.Clear();
    OnValidate.Clear();
}

// Both the old and the new dataset are checked before anything changes, so a refusal from either
// leaves the field in its old list; the remove-then-add order keeps it in exactly one list.
void TField::SetDataSet(TDataSet* dataSet) {
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->CheckInactive();
    if (dataSet)
        dataSet->CheckInactive();
    if (m_dataSet)
        m_dataSet->Fields()->Remove(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->Fields()->Add(this);
}

TComponent* TField::GetParentComponent() const {
    return m_dataSet;
}

// A parent that is not a TDataSet is ignored, and the current dataset link is kept.
void TField::SetParentComponent(TComponent* parent) {
    if (auto* ds = dynamic_cast<TDataSet*>(parent))
        SetDataSet(ds);
}

void TField::Notification(TComponent* component, TOperation operation) {
    // A dataset tells each of its fields of every field made or freed beside it. The base has
    // nothing to do for a field that owns nothing and where neither side ever asked for free
    // notification (the flag stays once a link was made, so it covers every link), and is
    // not called then.
    if (ComponentCount() > 0 || ComponentState().Contains(csFreeNotification) ||
        (component && component->ComponentState().Contains(csFreeNotification)))
        TComponent::Notification(component, operation);
    // This pairs with SetLookupDataSet registering for free notification, so a freed lookup
    // dataset never stays referenced here.
    if (operation == opRemove && component == m_lookupDataSet)
        m_lookupDataSet = nullptr;
}

// A name change is refused on an open dataset; NamesChanged is called afterwards so the field list
// can refresh whatever it keeps by name.
void TField::SetFieldName(std::string_view name) {
    if (m_dataSet && m_dataSet->Active())
        DatabaseError("Cannot perform this operation on an open dataset");
    m_fieldName = AnsiString(name);
    if (m_dataSet)
        m_dataSet->Fields()->NamesChanged();
}

void TField::SetFieldKind(TFieldKind kind) {
    // The equality test comes before the inactive check, so assigning the current kind succeeds
    // even on an open dataset.
    if (m_fieldKind == kind)
        return;
    if (m_dataSet)
        m_dataSet->CheckInactive();
    m_fieldKind = kind;
}

// Unlike SetFieldKind there is no equal-value shortcut, so even an unchanged size is refused on an
// open dataset.
void TField::SetSize(Integer size) {
    if (m_dataSet)
        m_dataSet->CheckInactive();
    m_size = size;
}

void TField::SetVisible(bool visible) {
    if (m_visible == visible)
        return;
    // A layout-change event is sent only when visibility really changes, and only if a dataset is
    // attached.
    m_visible = visible;
    if (m_dataSet)
        m_dataSet->DataEvent(deLayoutChange);
}

// The position is the field's place in the dataset's Fields list; -1 means no dataset.
int TField::Index() const {
    return m_dataSet ? m_dataSet->Fields()->IndexOf(this) : -1;
}

// Without a dataset there is no list to reorder, so the call does nothing.
void TField::SetIndex(int index) {
    if (m_dataSet)
        m_dataSet->Fields()->SetFieldIndex(this, index);
}

void TField::SetLookupDataSet(TDataSet* dataSet) {
    if (m_lookupDataSet == dataSet)
        return;
    // The old lookup dataset drops its free notification before the new one registers, so only the
    // current one can call Notification for this link.
    if (m_lookupDataSet)
        m_lookupDataSet->RemoveFreeNotification(this);
    m_lookupDataSet = dataSet;
    if (dataSet)
        dataSet->FreeNotification(this);
}

// This passes only when a dataset is attached and active; a missing dataset is reported the same
// way as a closed one.
void TField::CheckInactive() const {
    if (!m_dataSet || !m_dataSet->Active())
        DatabaseError("Cannot perform this operation on a closed dataset");
}

Variant TField::GetData() const {
    // During Validate, reads return the candidate value under test rather than the stored value,
    // so OnValidate handlers can inspect it through the normal getters.
    if (m_validating)
        return *m_validating;
    if (!m_dataSet)
        DatabaseError("Field '" + DisplayName() + "' has no dataset");
    return m_dataSet->GetFieldValue(this);
}

void TField::SetData(const Variant& value) {
    if (!m_dataSet)
        DatabaseError("Field '" + DisplayName() + "' has no dataset");
    m_dataSet->SetFieldValue(this, value);
}

bool TField::IsNull() const {
    return VarIsEmptyOrNull(GetData());
}

void TField::SetAsVariant(const Variant& v) {
    // Empty and null bypass Normalize and are stored as Null, so subclass conversions and range
    // checks only ever see real values.
    SetData(VarIsEmptyOrNull(v) ? Variant::Null() : Normalize(v));
}

Variant TField::Normalize(const Variant& value) const {
    // The base keeps the value as it is; subclasses override this to convert, truncate or
    // range-check it before it reaches the dataset.
    return value;
}

void TField::Validate(const Variant& value) {
    if (!OnValidate.Assigned())
        return;
    // The previous pointer is saved and restored on both the normal and the exception path, so
    // nested Validate calls unwind correctly. m_validating points at the caller's value and is
    // valid only for the length of this call.
    const Variant* previous = m_validating;
    m_validating = &value;
    try {
        OnValidate(this);
    } catch (...) {
        m_validating = previous;
        throw;
    }
    m_validating = previous;
}

AnsiString TField::GetAsString() const {
    return VarToStr(GetData());
}

void TField::SetAsStringValue(std::string_view v) {
    SetAsVariant(Variant(v));
}

AnsiString TField::GetText(bool) const {
    return GetAsString();
}

AnsiString TField::Text() const {
    // When OnGetText is assigned it replaces GetText entirely; the handler starts from an empty
    // string and receives false here to ask for edit text.
    AnsiString text;
    if (OnGetText.Assigned())
        OnGetText(const_cast<TField*>(this), text, false);
    else
        text = GetText(false);
    return text;
}

AnsiString TField::DisplayText() const {
    AnsiString text;
    // The same as Text, except that true is passed to ask for display text, which subclasses may
    // format differently.
    if (OnGetText.Assigned())
        OnGetText(const_cast<TField*>(this), text, true);
    else
        text = GetText(true);
    return text;
}

void TField::SetText(std::string_view text) {
    // An assigned OnSetText takes over the conversion completely; otherwise the text goes through
    // the type-specific SetAsString path.
    if (OnSetText.Assigned())
        OnSetText(this, AnsiString(text));
    else
        SetAsString(text);
}

// With no dataset there is nothing to ask, so Null is returned instead of an error; CurValue does
// the same.
Variant TField::OldValue() const {
    if (!m_dataSet)
        return Variant::Null();
    return m_dataSet->GetOldFieldValue(this);
}

Variant TField::CurValue() const {
    if (!m_dataSet)
        return Variant::Null();
    return m_dataSet->GetCurFieldValue(this);
}

// The field's own ReadOnly flag and the lookup kind are checked first; the dataset has the final
// say only when both allow editing.
bool TField::CanModify() const {
    if (m_readOnly || !m_dataSet)
        return false;
    if (m_fieldKind == fkLookup)
        return false;
    return m_dataSet->CanModify();
}

void TField::FocusControl() {
    if (m_dataSet)
        m_dataSet->DataEvent(deFocusControl, this);
}

void TField::AccessError(std::string_view typeName) const {
    DatabaseError("Cannot access field '" + DisplayName() + "' as type " + AnsiString(typeName));
}

// For example, value 40000 with range -32768 to 32767 produces a message naming the field and both
// limits, each formatted by FloatToStr.
void TField::RangeError(double value, double min, double max) const {
    DatabaseError(FloatToStr(value) + " is not a valid value for field '" + DisplayName() +
                  "'. The allowed range is " + FloatToStr(min) + " to " + FloatToStr(max));
}

} // namespace rt
