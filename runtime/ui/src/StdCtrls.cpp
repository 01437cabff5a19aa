// TLabel, TButton, TEdit, TMemo, TCheckBox, TRadioButton, TComboBox, TListBox, TGroupBox.

#include "rt/ui/StdCtrls.h"

#include <algorithm>

#include "rt/CodePage.h"
#include "rt/SysUtils.h"
#include "rt/ui/Forms.h"

namespace rt {

RT_REGISTER_CLASS(TLabel, [](ClassBuilder<TLabel>& b) {
    b.enumeration("Alignment", &TLabel::Alignment, &TLabel::SetAlignment, AlignmentNames())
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
    // PasswordChar is published as a Char-kind integer. Reading goes through unsigned char, so
    // bytes above 127 read as 128..255 rather than as negative values; writing truncates back to
    // char.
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
    b.enumeration("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment, AlignmentNames())
        .SetDefault(taRightJustify);
})

RT_REGISTER_CLASS(TCustomMemo, [](ClassBuilder<TCustomMemo>& b) {
    b.object("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
    b.enumeration("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars,
                  {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})
        .SetDefault(ssNone);
    b.boolean("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).SetDefault(1);
    b.boolean("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns).SetDefault(1);
    b.boolean("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs);
    b.enumeration("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment,
                  AlignmentNames())
        .SetDefault(taLeftJustify);
})

RT_REGISTER_CLASS(TMemo)

RT_REGISTER_CLASS(TRadioButton, [](ClassBuilder<TRadioButton>& b) {
    b.boolean("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
    b.enumeration("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment,
                  AlignmentNames())
        .SetDefault(taRightJustify);
})

RT_REGISTER_CLASS(TCustomComboBox, [](ClassBuilder<TCustomComboBox>& b) {
    b.enumeration(
         "Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle,
         {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"})
        .SetDefault(csDropDown);
    b.object("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
    b.integer("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex)
        .SetDefault(-1);
    b.integer("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount)
        .SetDefault(8);
    b.boolean("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted);
    b.enumeration("CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase,
                  {"ecNormal", "ecUpperCase", "ecLowerCase"})
        .SetDefault(ecNormal);
    b.integer("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength)
        .SetDefault(0);
    b.integer("ItemHeight", &TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight)
        .SetDefault(13);
    b.event("OnChange", &TCustomComboBox::OnChange);
    b.event("OnSelect", &TCustomComboBox::OnSelect);
    b.event("OnDropDown", &TCustomComboBox::OnDropDown);
    b.event("OnCloseUp", &TCustomComboBox::OnCloseUp);
})

RT_REGISTER_CLASS(TComboBox)

RT_REGISTER_CLASS(TCustomListBox, [](ClassBuilder<TCustomListBox>& b) {
    b.object("Items", &TCustomListBox::Items, &TCustomListBox::SetItems);
    b.boolean("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect);
    b.boolean("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted);
    b.integer("Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns).SetDefault(0);
    b.integer("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight)
        .SetDefault(13);
    b.enumeration("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle,
                  {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"})
        .SetDefault(lbStandard);
})

RT_REGISTER_CLASS(TListBox)

RT_REGISTER_CLASS(TCustomGroupBox)
RT_REGISTER_CLASS(TGroupBox)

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

// Transparency is reported as a color change, not a state change.
void TLabel::SetTransparent(bool v) {
    m_transparent = v;
    PeerChanged(PeerChange::Color);
}

// The registration on the old control is dropped and one is added on the new control, so
// Notification can clear the pointer when that control is removed.
void TLabel::SetFocusControl(TWinControl* v) {
    if (m_focusControl)
        m_focusControl->RemoveFreeNotification(this);
    m_focusControl = v;
    if (v)
        v->FreeNotification(this);
}

void TLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    // Clearing the field here keeps m_focusControl from pointing at a removed control.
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

// The parent form's modal result is set before the base Click runs. A button with mrNone, or one
// without a parent form, only clicks.
void TButton::Click() {
    if (m_modalResult != mrNone)
        if (TCustomForm* form = ParentForm())
            form->SetModalResult(m_modalResult);
    TButtonControl::Click();
}

// Escape is answered by any button with Cancel, whatever has the focus. Enter goes only to the
// focused button when a button has the focus; otherwise it goes to the Default button.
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
    // Negative values become 0, and 0 means no limit, since the edit check applies only when
    // m_maxLength is above 0.
    m_maxLength = std::max(v, 0);
    PeerChanged(PeerChange::State);
}

void TCustomEdit::SetReadOnly(bool v) {
    m_readOnly = v;
    PeerChanged(PeerChange::State);
}

// Switching to a casing rewrites the current text; switching back to ecNormal leaves the text as
// it is.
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

// Text that does not match the casing is set again in cased form, and the nested call handles
// clamping and Change. The selection is then clamped to the text. Example: text cut to 3
// characters with start 5 and length 4 gives start 3 and length 0.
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

// Read-only edits are refused. The text is cased first. A window edit that makes text over
// MaxLength longer is refused, while one that shortens text already over the limit is accepted.
// Only these window edits set m_modified.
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

// The selection reported by the window is stored as given, without clamping and without notifying
// the peer.
void TCustomEdit::SelectionChangedByWindow(int start, int length) {
    m_selStart = start;
    m_selLength = length;
}

// Setting the start collapses the selection to a caret.
void TCustomEdit::SetSelStart(int v) {
    m_selStart = std::clamp(v, 0, static_cast<int>(Text().size()));
    m_selLength = 0;
    PeerChanged(PeerChange::State);
}

void TCustomEdit::SetSelLength(int v) {
    // The length is clamped so the selection ends at the end of the text at most.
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

void TCustomEdit::DoEnter() {
    // AutoSelect is skipped for memos, which are detected by their dynamic type.
    if (m_autoSelect && !dynamic_cast<TCustomMemo*>(this))
        SelectAll();
    TWinControl::DoEnter();
}

// Caret and deletion keys are claimed; Enter, Escape and Tab are not among them.
bool TCustomEdit::WantsKey(Word key) const {
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_HOME ||
           key == VK_END || key == VK_DELETE || key == VK_BACK;
}

// ---- TCheckBox -------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

// An unchanged state does nothing, so Click fires only on a real change, and never while Quiet.
void TCheckBox::SetState(TCheckBoxState v) {
    if (v == m_state)
        return;
    m_state = v;
    PeerChanged(PeerChange::State);
    if (!Quiet())
        Click();
}

// The states cycle unchecked, grayed (only with AllowGrayed), checked, then unchecked again;
// without AllowGrayed the box just toggles.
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

// ---- TCustomMemo ------------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* owner)
    : TCustomEdit(owner), m_lines(std::make_unique<TStringList>()) {
    SetBounds(0, 0, 185, 89);
    // Changes to Lines reach Text through linesChanged, and changes to Text reach Lines through
    // TextChanged; m_syncingLines stops each direction from echoing back.
    m_lines->OnChange = TNotifyEvent::bind<&TCustomMemo::linesChanged>(this);
}

TCustomMemo::~TCustomMemo() {
    // The handler is detached before m_lines is destroyed along with the memo's other members.
    m_lines->OnChange.Clear();
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
    m_scrollBars = v;
    PeerChanged(PeerChange::State);
}

void TCustomMemo::SetWordWrap(bool v) {
    m_wordWrap = v;
    PeerChanged(PeerChange::State);
}

void TCustomMemo::SetAlignment(TAlignment v) {
    m_alignment = v;
    PeerChanged(PeerChange::State);
}

// Lines are joined with CRLF and no trailing break: "a" and "b" become "a\r\nb", and an empty list
// gives empty text.
void TCustomMemo::linesChanged(TObject*) {
    if (m_syncingLines)
        return;
    AnsiString text;
    for (int i = 0; i < m_lines->Count(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += m_lines->Strings(i);
    }
    m_syncingLines = true;
    SetText(text);
    m_syncingLines = false;
}

// Text is split back into Lines unless the change came from Lines. The base class still runs for
// casing, selection clamping and Change.
void TCustomMemo::TextChanged() {
    if (!m_syncingLines) {
        m_syncingLines = true;
        m_lines->SetText(Text());
        m_syncingLines = false;
    }
    TCustomEdit::TextChanged();
}

// Enter and Tab are claimed only with WantReturns and WantTabs; the page keys are added to the
// edit's keys.
bool TCustomMemo::WantsKey(Word key) const {
    if (key == VK_RETURN)
        return m_wantReturns;
    if (key == VK_TAB)
        return m_wantTabs;
    return TCustomEdit::WantsKey(key) || key == VK_PRIOR || key == VK_NEXT;
}

// ---- TRadioButton ------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
}

// Checking a button unchecks every other TRadioButton under the same parent, and those calls
// return before reaching Click. Only the newly checked button clicks, and not while Quiet;
// unchecking fires nothing.
void TRadioButton::SetChecked(bool v) {
    if (v == m_checked)
        return;
    m_checked = v;
    PeerChanged(PeerChange::State);
    if (!v)
        return;
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i));
                other && other != this)
                other->SetChecked(false);
    if (!Quiet())
        Click();
}

void TRadioButton::SetAlignment(TAlignment v) {
    m_alignment = v;
    PeerChanged(PeerChange::State);
}

// ---- TCustomComboBox ---------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), m_items(std::make_unique<TStringList>()) {
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
    m_items->OnChange = TNotifyEvent::bind<&TCustomComboBox::itemsChanged>(this);
}

TCustomComboBox::~TCustomComboBox() {
    m_items->OnChange.Clear();
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
    m_style = v;
    PeerChanged(PeerChange::State);
    // A list-only combo with no selected item drops leftover text. m_settingText keeps TextChanged
    // from matching it again.
    if (IsListOnly() && m_itemIndex < 0 && !Text().empty() && !Quiet()) {
        m_settingText = true;
        TControl::SetText("");
        m_settingText = false;
    }
}

// An out-of-range index becomes -1 and clears the text. m_settingText skips the text matching, so
// with duplicate items "a" and "a", index 1 stays 1 instead of falling back to 0.
void TCustomComboBox::SetItemIndex(int v) {
    if (v < -1 || v >= m_items->Count())
        v = -1;
    m_itemIndex = v;
    m_settingText = true;
    TControl::SetText(v >= 0 ? m_items->Strings(v) : AnsiString());
    m_settingText = false;
    PeerChanged(PeerChange::State);
}

// The selected text is looked up again after sorting, so the selection follows its item to its new
// place.
void TCustomComboBox::SetSorted(bool v) {
    AnsiString current = m_itemIndex >= 0 ? m_items->Strings(m_itemIndex) : AnsiString();
    bool had = m_itemIndex >= 0;
    m_items->SetSorted(v);
    if (had)
        m_itemIndex = m_items->IndexOf(current);
    PeerChanged(PeerChange::State);
}

void TCustomComboBox::SetCharCase(TEditCharCase v) {
    m_charCase = v;
    // List-only combos keep their text unchanged.
    if (v != ecNormal && !IsListOnly())
        SetText(applyCase(Text()));
}

AnsiString TCustomComboBox::applyCase(std::string_view text) const {
    switch (m_charCase) {
    case ecUpperCase:
        return AnsiUpperCase(text, CodePage());
    case ecLowerCase:
        return AnsiLowerCase(text, CodePage());
    default:
        return AnsiString(text);
    }
}

// DropDown and CloseUp fire only on a real change of state.
void TCustomComboBox::SetDroppedDown(bool v) {
    if (v == m_droppedDown)
        return;
    m_droppedDown = v;
    PeerChanged(PeerChange::State);
    if (v)
        DropDown();
    else
        CloseUp();
}

void TCustomComboBox::Clear() {
    m_items->Clear();
    SetItemIndex(-1);
}

// Without a selection, item changes leave the text alone.
void TCustomComboBox::itemsChanged(TObject*) {
    // Keep the selection on the same text where the list still has it.
    if (m_itemIndex >= 0) {
        int found = m_items->IndexOf(Text());
        m_itemIndex = found;
        // When the selected text has left the list, the index becomes -1, and a list-only combo
        // also loses its text.
        if (found < 0 && IsListOnly()) {
            m_settingText = true;
            TControl::SetText("");
            m_settingText = false;
        }
    }
    PeerChanged(PeerChange::State);
}

// Any text change the combo did not make itself selects the first item that is exactly equal.
// Unmatched, non-empty text is cleared in list-only style, through TControl::SetText with the
// guard set so that it does not come back here.
void TCustomComboBox::TextChanged() {
    if (m_settingText)
        return;
    // Text set from code (or streamed): follow it with ItemIndex.
    int found = -1;
    for (int i = 0; i < m_items->Count(); ++i)
        if (m_items->Strings(i) == Text()) {
            found = i;
            break;
        }
    m_itemIndex = found;
    if (found < 0 && IsListOnly() && !Text().empty()) {
        m_settingText = true;
        TControl::SetText("");
        m_settingText = false;
    }
    PeerChanged(PeerChange::State);
}

// The up, down and page keys are always claimed, and Enter and Escape only while dropped down.
// Editing keys are claimed only when the text is editable.
bool TCustomComboBox::WantsKey(Word key) const {
    if (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT)
        return true;
    if (m_droppedDown && (key == VK_RETURN || key == VK_ESCAPE))
        return true;
    if (IsListOnly())
        return false;
    return key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END ||
           key == VK_DELETE || key == VK_BACK;
}

// Only a real, in-range change fires Click, Select and Change, in that order.
void TCustomComboBox::SelectedByWindow(int index) {
    if (index < 0 || index >= m_items->Count() || index == m_itemIndex)
        return;
    SetItemIndex(index);
    Click();
    Select();
    Change();
}

// The MaxLength rule is the same as the edit's. Change is called here because TextChanged does not
// call it.
bool TCustomComboBox::TextEditedByWindow(const AnsiString& bytes) {
    if (IsListOnly())
        return false;
    AnsiString text = applyCase(bytes);
    if (m_maxLength > 0 && static_cast<int>(text.size()) > m_maxLength &&
        text.size() > Text().size())
        return false;
    SetText(text);
    Change();
    return true;
}

void TCustomComboBox::DropDownByWindow() {
    SetDroppedDown(true);
}

void TCustomComboBox::CloseUpByWindow() {
    SetDroppedDown(false);
}

// ---- TCustomListBox ----------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), m_items(std::make_unique<TStringList>()) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    m_items->OnChange = TNotifyEvent::bind<&TCustomListBox::itemsChanged>(this);
}

TCustomListBox::~TCustomListBox() {
    m_items->OnChange.Clear();
}

// Any change to the items clears every selection flag. In single-select mode an index still in
// range survives and is flagged again; in multi-select mode all selections are lost.
void TCustomListBox::itemsChanged(TObject*) {
    m_selected.assign(static_cast<std::size_t>(m_items->Count()), false);
    if (m_itemIndex >= m_items->Count())
        m_itemIndex = -1;
    if (m_itemIndex >= 0 && !m_multiSelect)
        m_selected[static_cast<std::size_t>(m_itemIndex)] = true;
    PeerChanged(PeerChange::State);
}

// Setting the index clears every other flag, including multi-select ones.
void TCustomListBox::SetItemIndex(int v) {
    if (v < -1 || v >= m_items->Count())
        v = -1;
    m_itemIndex = v;
    m_selected.assign(static_cast<std::size_t>(m_items->Count()), false);
    if (v >= 0)
        m_selected[static_cast<std::size_t>(v)] = true;
    PeerChanged(PeerChange::State);
}

void TCustomListBox::SetMultiSelect(bool v) {
    m_multiSelect = v;
    PeerChanged(PeerChange::State);
}

bool TCustomListBox::Selected(int index) const {
    if (index < 0 || index >= m_items->Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    // The size check makes an index past a short flag vector read as unselected.
    return static_cast<std::size_t>(index) < m_selected.size() &&
           m_selected[static_cast<std::size_t>(index)];
}

void TCustomListBox::SetSelected(int index, bool v) {
    if (index < 0 || index >= m_items->Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    if (!m_multiSelect) {
        // In single-select mode, selecting moves ItemIndex. Deselecting the current item clears
        // it, and deselecting any other item changes nothing.
        SetItemIndex(v ? index : (index == m_itemIndex ? -1 : m_itemIndex));
        return;
    }
    // The resize covers a flag vector that has fallen behind the item count.
    m_selected.resize(static_cast<std::size_t>(m_items->Count()), false);
    m_selected[static_cast<std::size_t>(index)] = v;
    PeerChanged(PeerChange::State);
}

// The result is -1 in single-select mode, not a count.
int TCustomListBox::SelCount() const {
    if (!m_multiSelect)
        return -1;
    return static_cast<int>(std::count(m_selected.begin(), m_selected.end(), true));
}

bool TCustomListBox::WantsKey(Word key) const {
    return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME ||
           key == VK_END;
}

void TCustomListBox::ItemClickedByWindow(int index) {
    // An index of -1 is accepted and clears the selection.
    if (index < -1 || index >= m_items->Count())
        return;
    SetItemIndex(index);
    Click();
}

// All flags are replaced from the window's list, and out-of-range entries are ignored. A focused
// index out of range becomes -1. Click fires on every call.
void TCustomListBox::SelectionChangedByWindow(const std::vector<int>& selected, int focused) {
    m_selected.assign(static_cast<std::size_t>(m_items->Count()), false);
    for (int i : selected)
        if (i >= 0 && i < m_items->Count())
            m_selected[static_cast<std::size_t>(i)] = true;
    m_itemIndex = focused >= -1 && focused < m_items->Count() ? focused : -1;
    Click();
}

// ---- TCustomGroupBox ---------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 105);
}

TRect TCustomGroupBox::AlignRect() const {
    // Below the caption (one line of the font) and inside the frame.
    int captionHeight = std::max(Font() ? std::abs(Font()->Height()) : 13, 8);
    TRect r = ClientRect();
    r.Left += 2;
    r.Top += captionHeight + 2;
    // Right and Bottom are kept from crossing Left and Top, so a tiny box yields an empty
    // rectangle, not a negative one.
    r.Right = std::max(r.Left, r.Right - 2);
    r.Bottom = std::max(r.Top, r.Bottom - 2);
    return r;
}

} // namespace rt
