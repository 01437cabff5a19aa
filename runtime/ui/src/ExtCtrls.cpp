// TPanel, TRadioGroup, TBevel and TTimer.

#include "rt/ui/ExtCtrls.h"

#include <algorithm>

namespace rt {

namespace {
// One name list serves both BevelInner and BevelOuter, so the two properties stream the same four
// names.
const std::vector<AnsiString> bevelNames{"bvNone", "bvLowered", "bvRaised", "bvSpace"};
}

RT_REGISTER_CLASS(TCustomPanel, [](ClassBuilder<TCustomPanel>& b) {
    b.enumeration("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner, bevelNames)
        .SetDefault(bvNone);
    b.enumeration("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, bevelNames)
        .SetDefault(bvRaised);
    b.integer("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth).SetDefault(1);
    b.integer("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth)
        .SetDefault(0);
    b.enumeration("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment,
                  AlignmentNames())
        .SetDefault(taCenter);
})

RT_REGISTER_CLASS(TPanel)

RT_REGISTER_CLASS(TCustomRadioGroup, [](ClassBuilder<TCustomRadioGroup>& b) {
    b.object("Items", &TCustomRadioGroup::Items, &TCustomRadioGroup::SetItems);
    b.integer("ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex)
        .SetDefault(-1);
    b.integer("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns).SetDefault(1);
})

RT_REGISTER_CLASS(TRadioGroup)

RT_REGISTER_CLASS(TBevel, [](ClassBuilder<TBevel>& b) {
    b.enumeration(
         "Shape", &TBevel::Shape, &TBevel::SetShape,
         {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"})
        .SetDefault(bsBox);
    b.enumeration("Style", &TBevel::Style, &TBevel::SetStyle, {"bsLowered", "bsRaised"})
        .SetDefault(bsLowered);
})

RT_REGISTER_CLASS(TTimer, [](ClassBuilder<TTimer>& b) {
    b.boolean("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).SetDefault(1);
    // Interval is streamed as an int; a negative value read in is raised to 0 before it becomes a
    // Cardinal, so -5 gives 0 instead of wrapping to a huge interval.
    b.integer(
         "Interval", [](const TTimer& t) { return static_cast<int>(t.Interval()); },
         [](TTimer& t, int v) { t.SetInterval(static_cast<Cardinal>(v < 0 ? 0 : v)); })
        .SetDefault(1000);
    b.event("OnTimer", &TTimer::OnTimer);
})

namespace {
// The window layer installs the start and stop functions through SetWindowHooks; while either one
// is null, TTimer neither creates nor stops a timer handle.
struct TimerHooks {
    timerwindow::StartTimer start = nullptr;
    timerwindow::StopTimer stop = nullptr;
};
// A function-local static, so the hooks exist on first use no matter which file's statics are
// initialized first.
TimerHooks& timerHooks() {
    static TimerHooks h;
    return h;
}
} // namespace

namespace timerwindow {
void SetWindowHooks(StartTimer start, StopTimer stop) {
    timerHooks().start = start;
    timerHooks().stop = stop;
}
} // namespace timerwindow

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelInner(TPanelBevel v) {
    m_bevelInner = v;
    PeerChanged(PeerChange::State);
    // Realign follows because AlignRect's inset depends on which bevels are not bvNone.
    Realign();
}

void TCustomPanel::SetBevelOuter(TPanelBevel v) {
    m_bevelOuter = v;
    PeerChanged(PeerChange::State);
    Realign();
}

void TCustomPanel::SetBevelWidth(int v) {
    // The width is at least 1, so 0 or -3 both become 1.
    m_bevelWidth = std::max(v, 1);
    PeerChanged(PeerChange::State);
    Realign();
}

// BorderWidth changes only the inset for aligned children, so this setter realigns without a
// PeerChanged call.
void TCustomPanel::SetBorderWidth(int v) {
    m_borderWidth = std::max(v, 0);
    Realign();
}

void TCustomPanel::SetAlignment(TAlignment v) {
    m_alignment = v;
    PeerChanged(PeerChange::State);
}

// Gives the area for aligned children: the client rect shrunk on every side by BorderWidth plus
// BevelWidth for each bevel other than bvNone. With border 2, width 1 and both bevels raised, the
// inset is 4, so a 0,0,185,41 client becomes 4,4,181,37.
TRect TCustomPanel::AlignRect() const {
    int inset = m_borderWidth;
    if (m_bevelOuter != bvNone)
        inset += m_bevelWidth;
    if (m_bevelInner != bvNone)
        inset += m_bevelWidth;
    TRect r = ClientRect();
    r.Left += inset;
    r.Top += inset;
    // Right and Bottom never drop below Left and Top, so a panel smaller than twice the inset
    // yields an empty rect rather than a negative one.
    r.Right = std::max(r.Left, r.Right - inset);
    r.Bottom = std::max(r.Top, r.Bottom - inset);
    return r;
}

// ---- TCustomRadioGroup ------------------------------------------------------------------------

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), m_items(std::make_unique<TStringList>()) {
    SetTabStop(true);
    // Edits to Items come back through itemsChanged, which rechecks ItemIndex against the new
    // count.
    m_items->OnChange = TNotifyEvent::bind<&TCustomRadioGroup::itemsChanged>(this);
}

TCustomRadioGroup::~TCustomRadioGroup() {
    // Cleared so the list can no longer call itemsChanged on this group once destruction has
    // begun.
    m_items->OnChange.Clear();
}

void TCustomRadioGroup::SetItemIndex(int v) {
    // While loading, Items may come after ItemIndex: keep the value, Loaded checks it.
    if (!Quiet() && (v < -1 || v >= m_items->Count()))
        v = -1;
    // Click fires only on a real change made outside Quiet, so setting the same index again, or
    // streaming it in, raises no click.
    if (v == m_itemIndex)
        return;
    m_itemIndex = v;
    PeerChanged(PeerChange::State);
    if (!Quiet())
        Click();
}

void TCustomRadioGroup::SetColumns(int v) {
    // 0 becomes 1 and 20 becomes 16.
    m_columns = std::clamp(v, 1, 16);
    PeerChanged(PeerChange::State);
}

// After streaming, an ItemIndex past the end of Items is dropped; for example, ItemIndex 3 with
// two items becomes -1.
void TCustomRadioGroup::Loaded() {
    TCustomGroupBox::Loaded();
    if (m_itemIndex >= m_items->Count())
        m_itemIndex = -1;
    PeerChanged(PeerChange::State);
}

// Outside Quiet, an index past the new Count resets to -1 and ItemsChanged is called. While
// loading, only the peer is told, and Loaded does the check.
void TCustomRadioGroup::itemsChanged(TObject*) {
    if (!Quiet() && m_itemIndex >= m_items->Count())
        m_itemIndex = -1;
    PeerChanged(PeerChange::State);
    if (!Quiet())
        ItemsChanged();
}

bool TCustomRadioGroup::WantsKey(Word key) const {
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
}

void TCustomRadioGroup::ItemClickedByWindow(int index) {
    // Clicks reported by the window are ignored when out of range, already selected or refused by
    // CanModify. Other clicks go through SetItemIndex, so Click fires.
    if (index < 0 || index >= m_items->Count() || index == m_itemIndex || !CanModify())
        return;
    SetItemIndex(index);
}

// ---- TBevel ------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v) {
    m_shape = v;
    PeerChanged(PeerChange::State);
}

void TBevel::SetStyle(TBevelStyle v) {
    m_style = v;
    PeerChanged(PeerChange::State);
}

// ---- TTimer ------------------------------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
    if (m_handle && timerHooks().stop)
        timerHooks().stop(m_handle);
    m_handle = nullptr;
}

void TTimer::SetEnabled(bool v) {
    m_enabled = v;
    Restart();
}

void TTimer::SetInterval(Cardinal v) {
    m_interval = v;
    Restart();
}

// Every change first stops any running timer, so changing Interval restarts the count. A new one
// starts only when not loading or destroying, Enabled is set, Interval is above 0, OnTimer is
// assigned and a start hook exists.
void TTimer::Restart() {
    if (m_handle && timerHooks().stop)
        timerHooks().stop(m_handle);
    m_handle = nullptr;
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
        return;
    if (m_enabled && m_interval > 0 && OnTimer.Assigned() && timerHooks().start)
        m_handle = timerHooks().start(*this, m_interval);
}

// The setters start nothing while csLoading is set, so the timer is started here once every
// property has been read.
void TTimer::Loaded() {
    TComponent::Loaded();
    Restart();
}

} // namespace rt
