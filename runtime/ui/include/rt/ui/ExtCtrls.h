#pragma once
// TPanel: a bevelled container. Its aligned children are laid out inside the bevels.
// TRadioGroup: a group box of radio buttons made from its Items.
// TBevel: a framed box or line. TTimer: OnTimer every Interval ms from the event loop.
//
// Deviations from the platform:
// - TRadioGroup keeps no TRadioButton children; its peer draws one button per item.
// - TTimer ticks only while the window system's event loop runs (Application.ProcessMessages,
//   Run, a modal loop); without a window system it never fires.

#include <memory>

#include "rt/StringList.h"
#include "rt/data/DB.h"
#include "rt/ui/Controls.h"
#include "rt/ui/StdCtrls.h"

namespace rt {

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
    RT_CLASS(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent* owner = nullptr);

    TPanelBevel BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TPanelBevel v);
    TPanelBevel BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TPanelBevel v);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int v);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v);

    TRect AlignRect() const override;

private:
    TPanelBevel m_bevelInner = bvNone;
    TPanelBevel m_bevelOuter = bvRaised;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TAlignment m_alignment = taCenter;
};

class TPanel : public TCustomPanel {
    RT_CLASS(TPanel, TCustomPanel)
public:
    using TCustomPanel::TCustomPanel;
};

class TCustomRadioGroup : public TCustomGroupBox {
    RT_CLASS(TCustomRadioGroup, TCustomGroupBox)
public:
    explicit TCustomRadioGroup(TComponent* owner = nullptr);
    ~TCustomRadioGroup() override;

    // One radio button per line.
    TStrings* Items() const { return m_items.get(); }
    void SetItems(TStrings* v) { m_items->Assign(v); }
    // The checked button (-1: none). Changing it fires OnClick (not while loading).
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int v);
    // The buttons are arranged in this many columns (at least 1).
    int Columns() const { return m_columns; }
    void SetColumns(int v);

    bool WantsKey(Word key) const override;

    // The user checked button index; ignored when CanModify says no.
    void ItemClickedByWindow(int index);

protected:
    // Whether the user may change the selection (data-aware groups ask their field).
    virtual bool CanModify() const { return true; }
    void Loaded() override;

private:
    void itemsChanged(TObject* sender);

    std::unique_ptr<TStringList> m_items;
    int m_itemIndex = -1;
    int m_columns = 1;
};

class TRadioGroup : public TCustomRadioGroup {
    RT_CLASS(TRadioGroup, TCustomRadioGroup)
public:
    using TCustomRadioGroup::TCustomRadioGroup;
};

enum TBevelStyle { bsLowered, bsRaised };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };

class TBevel : public TGraphicControl {
    RT_CLASS(TBevel, TGraphicControl)
public:
    explicit TBevel(TComponent* owner = nullptr);

    TBevelShape Shape() const { return m_shape; }
    void SetShape(TBevelShape v);
    TBevelStyle Style() const { return m_style; }
    void SetStyle(TBevelStyle v);

private:
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};

class TTimer : public TComponent {
    RT_CLASS(TTimer, TComponent)
public:
    explicit TTimer(TComponent* owner = nullptr);
    ~TTimer() override;

    // The timer runs while Enabled, Interval > 0 and OnTimer is assigned (call
    // Restart after assigning OnTimer from code).
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);
    // Milliseconds between ticks.
    Cardinal Interval() const { return m_interval; }
    void SetInterval(Cardinal v);
    // Starts or stops the window-system timer to match the properties.
    void Restart();
    // True while a window-system timer runs for this one.
    bool Running() const { return m_handle != nullptr; }

    // A tick from the window system.
    void TickFromWindow() { Timer(); }

    TNotifyEvent OnTimer;

protected:
    virtual void Timer() { OnTimer(this); }
    void Loaded() override;

private:
    bool m_enabled = true;
    Cardinal m_interval = 1000;
    void* m_handle = nullptr;
};

namespace timerwindow {
// Set by the window system: starts a repeating timer calling timer.TickFromWindow() every
// interval ms and returns its handle (nullptr when it cannot); stops one.
using StartTimer = void* (*)(TTimer& timer, Cardinal interval);
using StopTimer = void (*)(void* handle);
void SetWindowHooks(StartTimer start, StopTimer stop);
} // namespace timerwindow

} // namespace rt
