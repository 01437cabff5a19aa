// TZvDBRadioGroup: the field binding of the radio group.

#include "controls/ZvDBRadioGroup.h"

#include "controls/DataLinks.h"

namespace kc {

RT_REGISTER_CLASS(TZvDBRadioGroup, [](rt::ClassBuilder<TZvDBRadioGroup>& b) {
    // Values holds the codes stored in the field, one per item.
    b.string("DataField", &TZvDBRadioGroup::DataField,
             [](TZvDBRadioGroup& c, const rt::AnsiString& v) { c.SetDataField(v); });
    b.object("DataSource", &TZvDBRadioGroup::DataSource, &TZvDBRadioGroup::SetDataSource);
    b.boolean("ReadOnly", &TZvDBRadioGroup::ReadOnly, &TZvDBRadioGroup::SetReadOnly);
    b.object("Values", &TZvDBRadioGroup::Values, &TZvDBRadioGroup::SetValues);
    b.event("OnChange", &TZvDBRadioGroup::OnChange);
})

TZvDBRadioGroup::TZvDBRadioGroup(rt::TComponent* owner)
    : TZvRadioGroup(owner), m_link(std::make_unique<rt::TFieldDataLink>()),
      m_values(std::make_unique<rt::TStringList>()) {
    // Data changes and active changes re-read the code through dataChange. Edits to Values
    // reselect the item.
    m_link->SetControl(this);
    m_link->OnDataChange = rt::TNotifyEvent::bind<&TZvDBRadioGroup::dataChange>(this);
    m_link->OnActiveChange = rt::TNotifyEvent::bind<&TZvDBRadioGroup::dataChange>(this);
    m_link->OnUpdateData = rt::TNotifyEvent::bind<&TZvDBRadioGroup::updateData>(this);
    m_values->OnChange = rt::TNotifyEvent::bind<&TZvDBRadioGroup::valuesChanged>(this);
}

// The handlers are cleared before the link and the list are destroyed as members.
TZvDBRadioGroup::~TZvDBRadioGroup() {
    m_link->OnDataChange = {};
    m_link->OnActiveChange = {};
    m_link->OnUpdateData = {};
    m_values->OnChange = {};
}

void TZvDBRadioGroup::SetDataSource(rt::TDataSource* source) {
    LinkSource(this, *m_link, source);
}

void TZvDBRadioGroup::SetDataField(std::string_view name) {
    m_link->SetFieldName(name);
}

void TZvDBRadioGroup::Notification(rt::TComponent* component, rt::TOperation operation) {
    TZvRadioGroup::Notification(component, operation);
    ForgetFreedSource(*m_link, component, operation);
}

// An item's code is its non-empty Values entry, otherwise its caption, otherwise "". For example,
// Items {"Male","Female"} with Values {"M",""} give "M" and "Female".
rt::AnsiString TZvDBRadioGroup::CodeOf(int index) const {
    if (index < 0)
        return {};
    if (index < m_values->Count() && !m_values->Strings(index).empty())
        return m_values->Strings(index);
    if (index < Items()->Count())
        return Items()->Strings(index);
    return {};
}

// force repeats the search when the code is unchanged but items or codes may have moved. The first
// item with a matching code wins. Unmatched text selects index -1, yet m_value still becomes that
// text.
void TZvDBRadioGroup::setValue(const rt::AnsiString& text, bool force) {
    if (text == m_value && !force)
        return;
    int found = -1;
    for (int i = 0; i < Items()->Count() && found < 0; ++i)
        if (CodeOf(i) == text)
            found = i;
    // The flag makes Click ignore the selection change SetItemIndex causes. The catch clears the
    // flag before rethrowing so a failure does not leave Click muted.
    m_inSetValue = true;
    try {
        SetItemIndex(found);
    } catch (...) {
        m_inSetValue = false;
        throw;
    }
    m_inSetValue = false;
    // OnChange fires only when the code actually changes.
    if (text == m_value)
        return;
    m_value = text;
    OnChange(this);
}

void TZvDBRadioGroup::dataChange(rt::TObject*) {
    rt::TField* field = m_link->Field();
    // An unbound group reads "", which selects no item.
    setValue(field ? field->Text() : rt::AnsiString(), false);
}

void TZvDBRadioGroup::reselect() {
    // New captions or codes may put the current code on another item.
    if (Quiet())
        return;
    // With no field the group's own m_value is reselected, so an unbound group keeps its code.
    rt::TField* field = m_link->Field();
    setValue(field ? field->Text() : m_value, true);
}

void TZvDBRadioGroup::valuesChanged(rt::TObject*) {
    reselect();
}

void TZvDBRadioGroup::ItemsChanged() {
    TZvRadioGroup::ItemsChanged();
    reselect();
}

void TZvDBRadioGroup::Loaded() {
    TZvRadioGroup::Loaded();
    reselect();
}

bool TZvDBRadioGroup::CanModify() const {
    // The group may be modified only when the link can start editing.
    return StartEdit(*m_link);
}

void TZvDBRadioGroup::Click() {
    if (m_inSetValue)
        return;
    TZvRadioGroup::Click();
    // A user click stores the chosen item's code; index -1 gives "".
    const rt::AnsiString code = CodeOf(ItemIndex());
    if (code != m_value) {
        m_value = code;
        OnChange(this);
    }
    // The record is flagged for writing only when the dataset is already editing.
    if (m_link->Editing())
        m_link->Modified();
}

void TZvDBRadioGroup::updateData(rt::TObject*) {
    // The stored code, not the item caption, goes into the field.
    if (rt::TField* field = m_link->Field())
        field->SetText(m_value);
}

void TZvDBRadioGroup::DoKeyDown(rt::Word& key, rt::TShiftState shift) {
    TZvRadioGroup::DoKeyDown(key, shift);
    // Unlike the check box, a refused space is not cleared here.
    if (key == rt::VK_BACK || key == rt::VK_SPACE)
        StartEdit(*m_link);
    else if (key == rt::VK_ESCAPE)
        m_link->Reset();
}

void TZvDBRadioGroup::DoExit() {
    WriteOnExit(*m_link, [this] {
        if (CanFocus())
            SetFocus();
    });
    // The base DoExit runs only once WriteOnExit has returned.
    TZvRadioGroup::DoExit();
}

} // namespace kc
