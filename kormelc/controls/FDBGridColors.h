#pragma once
// TFDBGridColors: the record colours of a TFDBGrid (odd and even records, the current one).

#include "rt/Graphics.h"
#include "rt/TypInfo.h"

namespace kc {

class TFDBGridColors : public rt::TPersistent {
    RT_CLASS(TFDBGridColors, rt::TPersistent)
public:
    static constexpr rt::TColor DefaultOdd = rt::RGB(251, 255, 236);
    static constexpr rt::TColor DefaultEven = rt::RGB(206, 249, 231);
    static constexpr rt::TColor DefaultFocus = rt::RGB(183, 220, 242);

    rt::TColor OddRecColor() const { return m_odd; }
    void SetOddRecColor(rt::TColor v) { set(m_odd, v); }
    rt::TColor EvenRecColor() const { return m_even; }
    void SetEvenRecColor(rt::TColor v) { set(m_even, v); }
    rt::TColor FocusRecColor() const { return m_focus; }
    void SetFocusRecColor(rt::TColor v) { set(m_focus, v); }

    void Assign(const rt::TPersistent* source) override;

    // Fired after each change (the grid lays itself out again).
    rt::TNotifyEvent OnChange;

private:
    void set(rt::TColor& member, rt::TColor value) {
        if (member == value)
            return;
        member = value;
        OnChange(this);
    }

    rt::TColor m_odd = DefaultOdd;
    rt::TColor m_even = DefaultEven;
    rt::TColor m_focus = DefaultFocus;
};

} // namespace kc
