#pragma once
// TPanel: a bevelled container. Its aligned children are laid out inside the bevels.
// TRadioGroup: a group box of radio buttons made from its Items.
// TBevel: a framed box or line. TTimer: OnTimer every Interval ms from the event loop.
// TImage: shows a picture. TSplitter: dragging it resizes the aligned control before it.
//
// Deviations from the platform:
// - TRadioGroup keeps no TRadioButton children; its peer draws one button per item.
// - TSplitter resizes live while dragged (ResizeStyle is stored only) and has no keyboard
//   interface, like the platform's.
// - TTimer ticks only while the window system's event loop runs (Application.ProcessMessages,
//   Run, a modal loop); without a window system it never fires.

#include <memory>

#include "rt/Alignment.h"
#include "rt/StringList.h"
#include "rt/ui/Controls.h"
#include "rt/ui/ImgList.h"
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
    // Items changed (after ItemIndex was checked against the new count; not while loading).
    virtual void ItemsChanged() {}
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

// Shows Picture: at its own size from the top left, centred (Center), or scaled to the
// control (Stretch, keeping the aspect ratio with Proportional).
class TImage : public TGraphicControl {
    RT_CLASS(TImage, TGraphicControl)
public:
    explicit TImage(TComponent* owner = nullptr);
    ~TImage() override;

    TPicture* Picture() const { return m_picture.get(); }
    void SetPicture(TPicture* v) { m_picture->Assign(v); }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool v);
    bool Center() const { return m_center; }
    void SetCenter(bool v);
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool v);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v);
    // Takes the picture's size whenever the picture changes (needs the window system).
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);
    // Where the picture is drawn, in client coordinates (empty without a measured picture).
    TRect DestRect() const;

private:
    void pictureChanged(TObject* sender);

    std::unique_ptr<TPicture> m_picture;
    bool m_stretch = false;
    bool m_center = false;
    bool m_proportional = false;
    bool m_transparent = false;
    bool m_autoSize = false;
};

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = TEvent<void(TObject* Sender, int& NewSize, bool& Accept)>;

class TSplitter : public TGraphicControl {
    RT_CLASS(TSplitter, TGraphicControl)
public:
    explicit TSplitter(TComponent* owner = nullptr);

    // The smallest size the resized control and the space left over may get.
    int MinSize() const { return m_minSize; }
    void SetMinSize(int v) { m_minSize = v < 1 ? 1 : v; }
    // Dragging below MinSize closes the control (size 0) instead of stopping at MinSize.
    bool AutoSnap() const { return m_autoSnap; }
    void SetAutoSnap(bool v) { m_autoSnap = v; }
    bool Beveled() const { return m_beveled; }
    void SetBeveled(bool v);
    TResizeStyle ResizeStyle() const { return m_resizeStyle; }
    void SetResizeStyle(TResizeStyle v) { m_resizeStyle = v; }

    // The control the splitter resizes: the visible control of the same Align whose edge
    // touches the splitter's near side (nullptr when none).
    TControl* ResizeControl() const;
    // Drags the splitter by delta pixels along its axis (right/down positive) as a mouse drag
    // would, OnMoved included; false when nothing changed.
    bool DragBy(int delta);

    TCanResizeEvent OnCanResize;
    TNotifyEvent OnMoved;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    bool vertical() const { return Align() == alTop || Align() == alBottom; }
    // The size control would get when the splitter is dragged by delta (after MinSize).
    int sizeFor(TControl* control, int startSize, int delta) const;
    bool applySize(TControl* control, int size);

    int m_minSize = 30;
    bool m_autoSnap = true;
    bool m_beveled = false;
    TResizeStyle m_resizeStyle = rsPattern;
    // The drag in progress: the resized control, its size and the mouse in parent coordinates
    // when the drag started.
    TControl* m_dragControl = nullptr;
    int m_dragStartSize = 0;
    int m_dragStartPos = 0;
    bool m_dragMoved = false;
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
