#pragma once
// The standard controls: TLabel, TButton, TEdit, TMemo, TCheckBox, TRadioButton, TComboBox,
// TListBox and TGroupBox.
//
// Deviations from the platform:
// - TLabel.AutoSize is stored but the label is not measured (its layout size is kept).
// - TEdit counts MaxLength, SelStart and SelLength in bytes of its code page, like the
//   platform's ANSI edit; typing that would pass MaxLength is refused as a whole.
// - TMemo keeps Lines and Text in step; Text joins the lines with CR LF (no trailing one).
// - TComboBox: the user picking an item fires OnClick, then OnSelect, then OnChange. Setting
//   ItemIndex or Text from code fires nothing. Owner-draw styles draw as csDropDownList.
// - TListBox: Columns is stored, not applied (one column). Owner-draw styles draw as
//   lbStandard.

#include <memory>
#include <string_view>

#include "rt/Alignment.h"
#include "rt/StringList.h"
#include "rt/ui/Controls.h"

namespace rt {

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
    RT_CLASS(TLabel, TGraphicControl)
public:
    explicit TLabel(TComponent* owner = nullptr);

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout v);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v) { m_autoSize = v; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool v);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v);
    // The control an accelerator in the caption focuses.
    TWinControl* FocusControl() const { return m_focusControl; }
    void SetFocusControl(TWinControl* v);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_transparent = false;
    TWinControl* m_focusControl = nullptr;
};

// Base of the clickable windowed controls.
class TButtonControl : public TWinControl {
    RT_CLASS(TButtonControl, TWinControl)
public:
    explicit TButtonControl(TComponent* owner = nullptr);
};

class TButton : public TButtonControl {
    RT_CLASS(TButton, TButtonControl)
public:
    explicit TButton(TComponent* owner = nullptr);

    // Set into the form's ModalResult when clicked (mrNone: nothing).
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int v) { m_modalResult = v; }
    // Enter on the form clicks the default button (unless another button has the focus).
    bool Default() const { return m_default; }
    void SetDefault(bool v);
    // Escape on the form clicks the cancel button.
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool v) { m_cancel = v; }

    void Click() override;
    bool AnswersDialogKey(Word key, const TWinControl* focused) const override;

private:
    int m_modalResult = 0;
    bool m_default = false;
    bool m_cancel = false;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomEdit : public TWinControl {
    RT_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* owner = nullptr);

    // 0: no limit; otherwise the most bytes typing may produce.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int v);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    TEditCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase v);
    // Shown instead of each character when not 0.
    char PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(char v);
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool v) { m_autoSelect = v; }
    bool Modified() const { return m_modified; }
    void SetModified(bool v) { m_modified = v; }

    // The selection in bytes of Text.
    int SelStart() const { return m_selStart; }
    void SetSelStart(int v);
    int SelLength() const { return m_selLength; }
    void SetSelLength(int v);
    AnsiString SelText() const;
    void SelectAll();
    void Clear() { SetText(""); }

    // Entering a single-line edit selects its text (AutoSelect), so typing replaces it.
    void DoEnter() override;
    bool WantsKey(Word key) const override;

    // ---- From the peer ----
    // The user changed the text to bytes; false when it is refused (MaxLength).
    bool TextEditedByWindow(const AnsiString& bytes);
    // The user moved the selection (bytes).
    void SelectionChangedByWindow(int start, int length);

    TNotifyEvent OnChange;

protected:
    void TextChanged() override;
    virtual void Change() { OnChange(this); }

private:
    AnsiString applyCase(std::string_view text) const;

    int m_maxLength = 0;
    bool m_readOnly = false;
    TEditCharCase m_charCase = ecNormal;
    char m_passwordChar = 0;
    bool m_autoSelect = true;
    bool m_modified = false;
    int m_selStart = 0;
    int m_selLength = 0;
    bool m_applyingCase = false;
};

class TEdit : public TCustomEdit {
    RT_CLASS(TEdit, TCustomEdit)
public:
    using TCustomEdit::TCustomEdit;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
    RT_CLASS(TCheckBox, TButtonControl)
public:
    explicit TCheckBox(TComponent* owner = nullptr);

    bool Checked() const { return m_state == cbChecked; }
    // Changing Checked fires OnClick, as on the platform.
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return m_state; }
    void SetState(TCheckBoxState v);
    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool v) { m_allowGrayed = v; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v) { m_alignment = v; }

    // The user toggled the box: the next state in the cycle, then OnClick.
    void ToggledByWindow();
    bool WantsKey(Word key) const override { return key == VK_SPACE; }

private:
    TCheckBoxState m_state = cbUnchecked;
    bool m_allowGrayed = false;
    TAlignment m_alignment = taRightJustify;
};

// ---- Memo ------------------------------------------------------------------------------------

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomMemo : public TCustomEdit {
    RT_CLASS(TCustomMemo, TCustomEdit)
public:
    explicit TCustomMemo(TComponent* owner = nullptr);
    ~TCustomMemo() override;

    // The text as lines; changing them changes Text (and fires OnChange).
    TStrings* Lines() const { return m_lines.get(); }
    void SetLines(TStrings* v) { m_lines->Assign(v); }
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle v);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool v);
    // Enter adds a line break (else it goes to the form: the default button).
    bool WantReturns() const { return m_wantReturns; }
    void SetWantReturns(bool v) { m_wantReturns = v; }
    // Tab is typed into the text (else it moves the focus).
    bool WantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool v) { m_wantTabs = v; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);

    bool WantsKey(Word key) const override;

protected:
    void TextChanged() override;

private:
    void linesChanged(TObject* sender);

    std::unique_ptr<TStringList> m_lines;
    TScrollStyle m_scrollBars = ssNone;
    bool m_wordWrap = true;
    bool m_wantReturns = true;
    bool m_wantTabs = false;
    TAlignment m_alignment = taLeftJustify;
    bool m_syncingLines = false;
};

class TMemo : public TCustomMemo {
    RT_CLASS(TMemo, TCustomMemo)
public:
    using TCustomMemo::TCustomMemo;
};

// ---- Radio button ----------------------------------------------------------------------------

class TRadioButton : public TButtonControl {
    RT_CLASS(TRadioButton, TButtonControl)
public:
    explicit TRadioButton(TComponent* owner = nullptr);

    // Checking one unchecks the other radio buttons of the same parent and fires OnClick.
    bool Checked() const { return m_checked; }
    void SetChecked(bool v);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);

    // The user clicked the button: it becomes checked.
    void CheckedByWindow() { SetChecked(true); }
    bool WantsKey(Word key) const override { return key == VK_SPACE; }

private:
    bool m_checked = false;
    TAlignment m_alignment = taRightJustify;
};

// ---- Combo box -------------------------------------------------------------------------------

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TWinControl {
    RT_CLASS(TCustomComboBox, TWinControl)
public:
    explicit TCustomComboBox(TComponent* owner = nullptr);
    ~TCustomComboBox() override;

    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle v);
    // True for the styles without an edit part (the text is always one of the items).
    bool IsListOnly() const { return m_style != csDropDown && m_style != csSimple; }
    TStrings* Items() const { return m_items.get(); }
    void SetItems(TStrings* v) { m_items->Assign(v); }
    // -1 when no item is selected. Setting it shows the item's text (or clears the text).
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int v);
    int DropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int v) { m_dropDownCount = v; }
    bool Sorted() const { return m_items->Sorted(); }
    void SetSorted(bool v);
    TEditCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase v);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int v) { m_maxLength = v < 0 ? 0 : v; }
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int v) { m_itemHeight = v; }
    bool DroppedDown() const { return m_droppedDown; }
    // Opens or closes the list (fires OnDropDown / OnCloseUp).
    void SetDroppedDown(bool v);
    // Setting Text: in the list-only styles the text must name an item (else the text is
    // cleared and ItemIndex is -1); in the others ItemIndex follows an exactly matching item.
    void Clear();

    bool WantsKey(Word key) const override;

    // ---- From the peer ----
    // The user picked item index (arrows, the list, typing a first letter).
    void SelectedByWindow(int index);
    // The user typed into the edit part; false when refused (MaxLength, list-only style).
    bool TextEditedByWindow(const AnsiString& bytes);
    void DropDownByWindow();
    void CloseUpByWindow();

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    virtual void Change() { OnChange(this); }
    virtual void Select() { OnSelect(this); }
    virtual void DropDown() { OnDropDown(this); }
    virtual void CloseUp() { OnCloseUp(this); }
    void TextChanged() override;

private:
    void itemsChanged(TObject* sender);
    AnsiString applyCase(std::string_view text) const;

    std::unique_ptr<TStringList> m_items;
    TComboBoxStyle m_style = csDropDown;
    int m_itemIndex = -1;
    int m_dropDownCount = 8;
    TEditCharCase m_charCase = ecNormal;
    int m_maxLength = 0;
    int m_itemHeight = 13;
    bool m_droppedDown = false;
    bool m_settingText = false;
};

class TComboBox : public TCustomComboBox {
    RT_CLASS(TComboBox, TCustomComboBox)
public:
    using TCustomComboBox::TCustomComboBox;
};

// ---- List box --------------------------------------------------------------------------------

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

class TCustomListBox : public TWinControl {
    RT_CLASS(TCustomListBox, TWinControl)
public:
    explicit TCustomListBox(TComponent* owner = nullptr);
    ~TCustomListBox() override;

    TStrings* Items() const { return m_items.get(); }
    void SetItems(TStrings* v) { m_items->Assign(v); }
    // The focused item (-1: none). Without MultiSelect it is also the only selected one.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int v);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool v);
    // EListError when index is out of range.
    bool Selected(int index) const;
    void SetSelected(int index, bool v);
    int SelCount() const;
    bool Sorted() const { return m_items->Sorted(); }
    void SetSorted(bool v) { m_items->SetSorted(v); }
    int Columns() const { return m_columns; }
    void SetColumns(int v) { m_columns = v; }
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int v) { m_itemHeight = v; }
    TListBoxStyle Style() const { return m_style; }
    void SetStyle(TListBoxStyle v) { m_style = v; }
    void Clear() { m_items->Clear(); }

    bool WantsKey(Word key) const override;

    // ---- From the peer ----
    // The user moved to item index (click or arrows): it becomes the selection, OnClick fires.
    void ItemClickedByWindow(int index);
    // The user changed the selection of a multi-select list.
    void SelectionChangedByWindow(const std::vector<int>& selected, int focused);

private:
    void itemsChanged(TObject* sender);

    std::unique_ptr<TStringList> m_items;
    std::vector<bool> m_selected;
    int m_itemIndex = -1;
    bool m_multiSelect = false;
    int m_columns = 0;
    int m_itemHeight = 13;
    TListBoxStyle m_style = lbStandard;
};

class TListBox : public TCustomListBox {
    RT_CLASS(TListBox, TCustomListBox)
public:
    using TCustomListBox::TCustomListBox;
};

// ---- Group box -------------------------------------------------------------------------------

class TCustomGroupBox : public TCustomControl {
    RT_CLASS(TCustomGroupBox, TCustomControl)
public:
    explicit TCustomGroupBox(TComponent* owner = nullptr);
    // Children are aligned below the caption line.
    TRect AlignRect() const override;
};

class TGroupBox : public TCustomGroupBox {
    RT_CLASS(TGroupBox, TCustomGroupBox)
public:
    using TCustomGroupBox::TCustomGroupBox;
};

} // namespace rt
