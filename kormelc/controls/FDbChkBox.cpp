// TFDbCheckBox: the field binding of the image check box.

#include "controls/FDbChkBox.h"

#include "controls/DataLinks.h"
#include "rt/ui/DBCtrls.h"

namespace kc {

// AutoCaption defaults to 1, matching m_autoCaption's initial true.
RT_REGISTER_CLASS(TFDbCheckBox, [](rt::ClassBuilder<TFDbCheckBox>& b) {
    b.string("DataField", &TFDbCheckBox::DataField,
             [](TFDbCheckBox& c, const rt::AnsiString& v) { c.SetDataField(v); });
    b.object("DataSource", &TFDbCheckBox::DataSource, &TFDbCheckBox::SetDataSource);
    b.boolean("ReadOnly", &TFDbCheckBox::ReadOnly, &TFDbCheckBox::SetReadOnly);
    b.string("ValueChecked", &TFDbCheckBox::ValueChecked,
             [](TFDbCheckBox& c, const rt::AnsiString& v) { c.SetValueChecked(v); });
    b.string("ValueUnchecked", &TFDbCheckBox::ValueUnchecked,
             [](TFDbCheckBox& c, const rt::AnsiString& v) { c.SetValueUnchecked(v); });
    b.boolean("AutoCaption", &TFDbCheckBox::AutoCaption, &TFDbCheckBox::SetAutoCaption)
        .SetDefault(1);
})

TFDbCheckBox::TFDbCheckBox(rt::TComponent* owner)
    : TBitCheckBox(owner), m_link(std::make_unique<rt::TFieldDataLink>()) {
    // Data changes and active changes both re-read the state through dataChange. An update-data
    // request writes the state back through updateData.
    m_link->SetControl(this);
    m_link->OnDataChange = rt::TNotifyEvent::bind<&TFDbCheckBox::dataChange>(this);
    m_link->OnActiveChange = rt::TNotifyEvent::bind<&TFDbCheckBox::dataChange>(this);
    m_link->OnUpdateData = rt::TNotifyEvent::bind<&TFDbCheckBox::updateData>(this);
}

// The link outlives this body, since members are destroyed afterwards, so its handlers are cleared
// here to keep it from holding callbacks bound to this box.
TFDbCheckBox::~TFDbCheckBox() {
    m_link->OnDataChange = {};
    m_link->OnActiveChange = {};
    m_link->OnUpdateData = {};
}

void TFDbCheckBox::SetDataSource(rt::TDataSource* source) {
    LinkSource(this, *m_link, source);
}

void TFDbCheckBox::SetDataField(std::string_view name) {
    m_link->SetFieldName(name);
}

// Changing the accepted values re-reads the field at once. For example, a field holding "T" shows
// grayed with ValueChecked "Y", and shows checked once ValueChecked is "Y;T".
void TFDbCheckBox::SetValueChecked(std::string_view v) {
    m_valueChecked = rt::AnsiString(v);
    dataChange(nullptr);
}

void TFDbCheckBox::SetValueUnchecked(std::string_view v) {
    m_valueUnchecked = rt::AnsiString(v);
    dataChange(nullptr);
}

// Turning it off keeps the current caption.
void TFDbCheckBox::SetAutoCaption(bool v) {
    m_autoCaption = v;
    if (v && Field())
        SetCaption(Field()->DisplayLabel());
}

void TFDbCheckBox::Notification(rt::TComponent* component, rt::TOperation operation) {
    TBitCheckBox::Notification(component, operation);
    ForgetFreedSource(*m_link, component, operation);
}

// A missing or null field shows unchecked, not grayed. A text found in both lists shows checked,
// because the checked list is tried first.
rt::TCheckBoxState TFDbCheckBox::StateOfField() const {
    rt::TField* field = m_link->Field();
    if (!field || field->IsNull())
        return rt::cbUnchecked;
    if (field->DataType() == rt::ftBoolean)
        return field->AsBoolean() ? rt::cbChecked : rt::cbUnchecked;
    const rt::AnsiString text = field->Text();
    if (rt::MatchesValueList(text, m_valueChecked))
        return rt::cbChecked;
    if (rt::MatchesValueList(text, m_valueUnchecked))
        return rt::cbUnchecked;
    return rt::cbGrayed;
}

// m_showing marks the state change as coming from the field, so Click does not treat it as a user
// toggle and start editing.
void TFDbCheckBox::dataChange(rt::TObject*) {
    m_showing = true;
    SetState(StateOfField());
    m_showing = false;
}

// m_showing screens out the state changes that dataChange and this method make, so only a toggle
// with a bound field reaches the editing path.
void TFDbCheckBox::Click() {
    if (!m_showing && m_link->Field()) {
        // The user toggled: only a record that can be edited takes it, else the box shows the
        // field again. Entering edit mode re-reads the field, so the new state is put back.
        const rt::TCheckBoxState wanted = State();
        if (!StartEdit(*m_link)) {
            dataChange(nullptr);
            return;
        }
        m_showing = true;
        SetState(wanted);
        m_showing = false;
        // Marks the record modified so that updateData later writes State into the field.
        m_link->Modified();
    }
    // The base Click runs after any toggle except one whose edit was refused, which returned
    // above.
    TBitCheckBox::Click();
}

// Grayed writes null, a Boolean field gets Checked(), and other fields get the first alternative.
// For example, ValueChecked "Y;T" writes "Y".
void TFDbCheckBox::updateData(rt::TObject*) {
    rt::TField* field = m_link->Field();
    if (!field)
        return;
    if (State() == rt::cbGrayed)
        field->Clear();
    else if (field->DataType() == rt::ftBoolean)
        field->SetAsBoolean(Checked());
    else
        field->SetText(FirstValue(Checked() ? m_valueChecked : m_valueUnchecked));
}

void TFDbCheckBox::DoKeyDown(rt::Word& key, rt::TShiftState shift) {
    TBitCheckBox::DoKeyDown(key, shift);
    // Backspace or space starts editing. A refused space has its key set to 0, so later handling
    // of this key no longer sees a space. Escape discards the pending change through Reset.
    if (key == rt::VK_BACK || key == rt::VK_SPACE) {
        if (!StartEdit(*m_link) && key == rt::VK_SPACE)
            key = 0;
    } else if (key == rt::VK_ESCAPE) {
        m_link->Reset();
    }
}

void TFDbCheckBox::DoExit() {
    WriteOnExit(*m_link, [this] {
        if (CanFocus())
            SetFocus();
    });
    // The base DoExit runs only once WriteOnExit has returned.
    TBitCheckBox::DoExit();
}

} // namespace kc
