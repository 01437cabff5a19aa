#pragma once
// The labelled entry controls: TZvDBEdit, TZvBtnDBEdit (with a lookup button), TZvDBComboBox
// and TZvComboBox. Each owns a caption label named "EditLabel" that it keeps beside itself.

#include "controls/GSpeedButton.h"
#include "controls/Labelled.h"
#include "rt/ui/DBCtrls.h"

namespace kc {

// The message the lookup button sends to the edit's owner form: wParam 0, lParam the edit.
// The form answers it by opening the lookup (pick) window for that edit.
constexpr rt::UINT WM_ZV_OPENLOOKUP = rt::WM_USER + 10;

// A data-aware edit with a caption label.
class TZvDBEdit : public TLabelled<rt::TDBEdit> {
    RT_CLASS(TZvDBEdit, rt::TDBEdit)
public:
    explicit TZvDBEdit(rt::TComponent* owner = nullptr);

    const rt::AnsiString& DataField() const { return rt::TDBEdit::DataField(); }
    // In design mode the field's display label becomes the caption.
    void SetDataField(std::string_view name);
};

// A TZvDBEdit with a square lookup button ("F2Button") to its right.
class TZvBtnDBEdit : public TZvDBEdit {
    RT_CLASS(TZvBtnDBEdit, TZvDBEdit)
public:
    explicit TZvBtnDBEdit(rt::TComponent* owner = nullptr);

    // The button (nullptr once it was freed).
    TGSpeedButton* Button() const { return m_button; }
    // The gap between the edit's right edge and the button.
    int ButtonSpacing() const { return m_buttonSpacing; }
    void SetButtonSpacing(int spacing);
    // The button's image index in the image library (changes nothing without a button).
    int GlyphIndex() const { return m_glyphIndex; }
    void SetGlyphIndex(int index);
    // The button's hint ("" and ignored without a button).
    rt::AnsiString ButtonHint() const;
    void SetButtonHint(std::string_view hint);

    // The button was clicked: OnDialog when assigned, else focus the edit and ask the owner
    // form (WM_ZV_OPENLOOKUP) to open the lookup for it.
    void ButtonClick(rt::TObject* sender);

    // Called with the edit instead of the lookup message when assigned.
    rt::TNotifyEvent OnDialog;

protected:
    void BoundsChanged() override;
    void ParentChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    void Notification(rt::TComponent* component, rt::TOperation operation) override;

private:
    void placeButton();

    TGSpeedButton* m_button = nullptr;
    int m_buttonSpacing = 2;
    int m_glyphIndex = 8;
};

// A code combo bound to a field (items "display<TAB>code") with a caption label.
class TZvDBComboBox : public TLabelled<rt::TDBComboBox> {
    RT_CLASS(TZvDBComboBox, rt::TDBComboBox)
public:
    explicit TZvDBComboBox(rt::TComponent* owner = nullptr);

    const rt::AnsiString& DataField() const { return rt::TDBComboBox::DataField(); }
    // In design mode the field's display label becomes the caption when they differ.
    void SetDataField(std::string_view name);
};

// A plain combo box with a caption label.
class TZvComboBox : public TLabelled<rt::TComboBox> {
    RT_CLASS(TZvComboBox, rt::TComboBox)
public:
    explicit TZvComboBox(rt::TComponent* owner = nullptr);
};

} // namespace kc
