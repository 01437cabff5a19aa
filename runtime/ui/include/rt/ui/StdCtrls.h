#pragma once
// The standard controls the foundation provides: TLabel, TButton, TEdit, TCheckBox.
//
// Deviations from the platform:
// - TLabel.AutoSize is stored but the label is not measured (its layout size is kept).
// - TEdit counts MaxLength, SelStart and SelLength in bytes of its code page, like the
//   platform's ANSI edit; typing that would pass MaxLength is refused as a whole.

#include <string_view>

#include "rt/data/DB.h"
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

} // namespace rt
