// The labelled entry controls and the lookup button of TZvBtnDBEdit.

#include "controls/ZevEdit.h"

#include "rt/ui/Forms.h"

namespace kc {

RT_REGISTER_CLASS(TZvDBEdit, [](rt::ClassBuilder<TZvDBEdit>& b) {
    // Publishes the label properties and DataField.
    PublishLabel(b);
    b.string("DataField", &TZvDBEdit::DataField,
             [](TZvDBEdit& c, const rt::AnsiString& v) { c.SetDataField(v); });
})

RT_REGISTER_CLASS(TZvBtnDBEdit, [](rt::ClassBuilder<TZvBtnDBEdit>& b) {
    // The defaults 2 and 8 match the member initialisers.
    b.integer("ButtonSpacing", &TZvBtnDBEdit::ButtonSpacing, &TZvBtnDBEdit::SetButtonSpacing)
        .SetDefault(2);
    b.integer("GlyphIndex", &TZvBtnDBEdit::GlyphIndex, &TZvBtnDBEdit::SetGlyphIndex).SetDefault(8);
    b.string("ButtonHint", &TZvBtnDBEdit::ButtonHint,
             [](TZvBtnDBEdit& c, const rt::AnsiString& v) { c.SetButtonHint(v); });
    b.event("OnDialog", &TZvBtnDBEdit::OnDialog);
})

RT_REGISTER_CLASS(TZvDBComboBox, [](rt::ClassBuilder<TZvDBComboBox>& b) {
    PublishLabel(b);
    b.string("DataField", &TZvDBComboBox::DataField,
             [](TZvDBComboBox& c, const rt::AnsiString& v) { c.SetDataField(v); });
})

RT_REGISTER_CLASS(TZvComboBox, [](rt::ClassBuilder<TZvComboBox>& b) { PublishLabel(b); })

namespace {

// True only while the component is being designed.
bool designing(const rt::TComponent& c) {
    return c.ComponentState().Contains(rt::csDesigning);
}

} // namespace

// ---- TZvDBEdit -------------------------------------------------------------------------------

TZvDBEdit::TZvDBEdit(rt::TComponent* owner) : TLabelled<rt::TDBEdit>(owner) {}

void TZvDBEdit::SetDataField(std::string_view name) {
    rt::TDBEdit::SetDataField(name);
    // The caption follows the field only while designing and only when the field resolves. At run
    // time the caption that was set stays.
    if (designing(*this) && Field())
        SetCaption(Field()->DisplayLabel());
}

// ---- TZvBtnDBEdit ----------------------------------------------------------------------------

TZvBtnDBEdit::TZvBtnDBEdit(rt::TComponent* owner)
    : TZvDBEdit(owner), m_button(new TGSpeedButton(this)) {
    // The button is owned by this edit. FreeNotification lets Notification clear m_button when the
    // button is freed, which is why every later use checks m_button.
    m_button->SetName("F2Button");
    m_button->SetFlat(true);
    m_button->SetGlyphIndex(m_glyphIndex);
    m_button->OnClick = rt::TNotifyEvent::bind<&TZvBtnDBEdit::ButtonClick>(this);
    m_button->FreeNotification(this);
    // Later placement follows the edit through BoundsChanged and SetButtonSpacing.
    placeButton();
}

void TZvBtnDBEdit::SetButtonSpacing(int spacing) {
    m_buttonSpacing = spacing;
    placeButton();
}

void TZvBtnDBEdit::SetGlyphIndex(int index) {
    m_glyphIndex = index;
    // The index is kept even without a button, so it still reads back and stays published.
    if (m_button)
        m_button->SetGlyphIndex(index);
}

rt::AnsiString TZvBtnDBEdit::ButtonHint() const {
    return m_button ? m_button->Hint() : rt::AnsiString();
}

void TZvBtnDBEdit::SetButtonHint(std::string_view hint) {
    if (m_button)
        m_button->SetHint(hint);
}

void TZvBtnDBEdit::ButtonClick(rt::TObject*) {
    // An assigned OnDialog replaces the lookup message entirely.
    if (OnDialog.Assigned()) {
        OnDialog(this);
        return;
    }
    if (CanFocus())
        SetFocus();
    // No message is sent unless the edit actually holds the focus.
    if (!Focused())
        return;
    // The owner is used when it is a windowed control, otherwise the edit's parent form. When
    // neither exists, nothing is sent.
    auto* form = dynamic_cast<rt::TWinControl*>(Owner());
    if (!form)
        form = GetParentForm(this);
    if (form)
        rt::SendMessage(form->Handle(), WM_ZV_OPENLOOKUP, 0, reinterpret_cast<rt::LPARAM>(this));
}

void TZvBtnDBEdit::placeButton() {
    // The button is a square as tall as the edit, placed just right of it at the same top. For
    // example, Left 100, Width 120, Height 21 and spacing 2 put a 21×21 button at x 222.
    if (m_button)
        m_button->SetBounds(Left() + Width() + m_buttonSpacing, Top(), Height(), Height());
}

void TZvBtnDBEdit::BoundsChanged() {
    placeButton();
}

void TZvBtnDBEdit::ParentChanged() {
    // The button shares the edit's parent so that the coordinates placeButton gives it are in the
    // same space as the edit's.
    if (m_button)
        m_button->SetParent(Parent());
}

void TZvBtnDBEdit::VisibleChanged() {
    TZvDBEdit::VisibleChanged();
    if (m_button)
        m_button->SetVisible(Visible());
}

void TZvBtnDBEdit::EnabledChanged() {
    TZvDBEdit::EnabledChanged();
    if (m_button)
        m_button->SetEnabled(Enabled());
}

void TZvBtnDBEdit::Notification(rt::TComponent* component, rt::TOperation operation) {
    TZvDBEdit::Notification(component, operation);
    // Only the removal of the owned button clears the pointer; other components go to the base.
    if (operation == rt::opRemove && component == m_button)
        m_button = nullptr;
}

// ---- TZvDBComboBox ---------------------------------------------------------------------------

TZvDBComboBox::TZvDBComboBox(rt::TComponent* owner) : TLabelled<rt::TDBComboBox>(owner) {}

void TZvDBComboBox::SetDataField(std::string_view name) {
    rt::TDBComboBox::SetDataField(name);
    // The label is set only when it differs from the current caption.
    if (designing(*this) && Field() && Field()->DisplayLabel() != Caption())
        SetCaption(Field()->DisplayLabel());
}

// ---- TZvComboBox -----------------------------------------------------------------------------

TZvComboBox::TZvComboBox(rt::TComponent* owner) : TLabelled<rt::TComboBox>(owner) {}

} // namespace kc
