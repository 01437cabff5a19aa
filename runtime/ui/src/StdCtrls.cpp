// TLabel, TButton, TEdit and TCheckBox.

#include "rt/ui/StdCtrls.h"

#include <algorithm>

#include "rt/CodePage.h"
#include "rt/ui/Forms.h"

namespace rt {

namespace {

const std::vector<AnsiString> alignmentNames{"taLeftJustify", "taRightJustify", "taCenter"};

} // namespace

RT_REGISTER_CLASS(TLabel, [](ClassBuilder<TLabel>& b) {
    b.enumeration("Alignment", &TLabel::Alignment, &TLabel::SetAlignment, alignmentNames)
        .SetDefault(taLeftJustify);
    b.enumeration("Layout", &TLabel::Layout, &TLabel::SetLayout, {"tlTop", "tlCenter", "tlBottom"})
        .SetDefault(tlTop);
    b.boolean("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).SetDefault(1);
    b.boolean("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap);
    b.boolean("Transparent", &TLabel::Transparent, &TLabel::SetTransparent);
    b.object("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
})

RT_REGISTER_CLASS(TButtonControl)

RT_REGISTER_CLASS(TButton, [](ClassBuilder<TButton>& b) {
    b.integer("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).SetDefault(0);
    b.boolean("Default", &TButton::Default, &TButton::SetDefault);
    b.boolean("Cancel", &TButton::Cancel, &TButton::SetCancel);
})

RT_REGISTER_CLASS(TCustomEdit, [](ClassBuilder<TCustomEdit>& b) {
    b.integer("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).SetDefault(0);
    b.boolean("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly);
    b.enumeration("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase,
                  {"ecNormal", "ecUpperCase", "ecLowerCase"})
        .SetDefault(ecNormal);
    TPropInfo& pw = b.integer(
        "PasswordChar",
        [](const TCustomEdit& e) { return static_cast<unsigned char>(e.PasswordChar()); },
        [](TCustomEdit& e, int v) { e.SetPasswordChar(static_cast<char>(v)); });
    pw.Kind = TTypeKind::Char;
    pw.SetDefault(0);
    b.boolean("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).SetDefault(1);
    b.event("OnChange", &TCustomEdit::OnChange);
})

RT_REGISTER_CLASS(TEdit)

RT_REGISTER_CLASS(TCheckBox, [](ClassBuilder<TCheckBox>& b) {
    b.boolean("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked);
    b.enumeration("State", &TCheckBox::State, &TCheckBox::SetState,
                  {"cbUnchecked", "cbChecked", "cbGrayed"})
        .SetDefault(cbUnchecked);
    b.boolean("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed);
    b.enumeration("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment, alignmentNames)
        .SetDefault(taRightJustify);
})

// ---- TLabel ----------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 13);
    SetParentColor(true);
}

void TLabel::SetAlignment(TAlignment v) {
    m_alignment = v;
    PeerChanged(PeerChange::State);
}

void TLabel::SetLayout(TTextLayout v) {
    m_layout = v;
    PeerChanged(PeerChange::State);
}

void TLabel::SetWordWrap(bool v) {
    m_wordWrap = v;
    PeerChanged(PeerChange::State);
}

void TLabel::SetTransparent(bool v) {
    m_transparent = v;
    PeerChanged(PeerChange::Color);
}

void TLabel::SetFocusControl(TWinControl* v) {
    if (m_focusControl)
        m_focusControl->RemoveFreeNotification(this);
    m_focusControl = v;
    if (v)
        v->FreeNotification(this);
}

void TLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == m_focusControl)
        m_focusControl = nullptr;
}

// ---- Buttons ---------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool v) {
    m_default = v;
    PeerChanged(PeerChange::State);
}

void TButton::Click() {
    if (m_modalResult != mrNone)
        if (TCustomForm* form = ParentForm())
            form->SetModalResult(m_modalResult);
    TButtonControl::Click();
}

bool TButton::AnswersDialogKey(Word key, const TWinControl* focused) const {
    if (key == VK_ESCAPE)
        return m_cancel;
    if (key != VK_RETURN)
        return false;
    // A focused button takes Enter itself; otherwise the default button does.
    if (focused && dynamic_cast<const TButton*>(focused))
        return focused == this;
    return m_default;
}

// ---- TCustomEdit -----------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

void TCustomEdit::SetMaxLength(int v) {
    m_maxLength = std::max(v, 0);
    PeerChanged(PeerChange::State);
}

void TCustomEdit::SetReadOnly(bool v) {
    m_readOnly = v;
    PeerChanged(PeerChange::State);
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
    m_charCase = v;
    if (v != ecNormal)
        SetText(applyCase(Text()));
}

void TCustomEdit::SetPasswordChar(char v) {
    m_passwordChar = v;
    PeerChanged(PeerChange::State);
}

AnsiString TCustomEdit::applyCase(std::string_view text) const {
    switch (m_charCase) {
    case ecUpperCase:
        return AnsiUpperCase(text, CodePage());
    case ecLowerCase:
        return AnsiLowerCase(text, CodePage());
    default:
        return AnsiString(text);
    }
}

void TCustomEdit::TextChanged() {
    if (!m_applyingCase && m_charCase != ecNormal) {
        AnsiString cased = applyCase(Text());
        if (cased != Text()) {
            m_applyingCase = true;
            SetText(cased);
            m_applyingCase = false;
            return; // the nested SetText reported the change
        }
    }
    int len = static_cast<int>(Text().size());
    m_selStart = std::min(m_selStart, len);
    m_selLength = std::min(m_selLength, len - m_selStart);
    if (!Quiet())
        Change();
}

bool TCustomEdit::TextEditedByWindow(const AnsiString& bytes) {
    if (m_readOnly)
        return false;
    AnsiString text = applyCase(bytes);
    if (m_maxLength > 0 && static_cast<int>(text.size()) > m_maxLength &&
        text.size() > Text().size())
        return false;
    m_modified = true;
    SetText(text);
    return true;
}

void TCustomEdit::SelectionChangedByWindow(int start, int length) {
    m_selStart = start;
    m_selLength = length;
}

void TCustomEdit::SetSelStart(int v) {
    m_selStart = std::clamp(v, 0, static_cast<int>(Text().size()));
    m_selLength = 0;
    PeerChanged(PeerChange::State);
}

void TCustomEdit::SetSelLength(int v) {
    m_selLength = std::clamp(v, 0, static_cast<int>(Text().size()) - m_selStart);
    PeerChanged(PeerChange::State);
}

AnsiString TCustomEdit::SelText() const {
    return Text().substr(static_cast<std::size_t>(m_selStart),
                         static_cast<std::size_t>(m_selLength));
}

void TCustomEdit::SelectAll() {
    m_selStart = 0;
    m_selLength = static_cast<int>(Text().size());
    PeerChanged(PeerChange::State);
}

bool TCustomEdit::WantsKey(Word key) const {
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_HOME ||
           key == VK_END || key == VK_DELETE || key == VK_BACK;
}

// ---- TCheckBox -------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState v) {
    if (v == m_state)
        return;
    m_state = v;
    PeerChanged(PeerChange::State);
    if (!Quiet())
        Click();
}

void TCheckBox::ToggledByWindow() {
    switch (m_state) {
    case cbUnchecked:
        SetState(m_allowGrayed ? cbGrayed : cbChecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    default:
        SetState(cbUnchecked);
        break;
    }
}

} // namespace rt
