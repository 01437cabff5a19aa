// TFDBGridColors: published record colours.

#include "controls/FDBGridColors.h"

namespace kc {

namespace {

using C = TFDBGridColors;

} // namespace

// Each colour is published as an integer that takes colour identifiers, and its default is the
// matching class constant, which is also what the member starts with.
RT_REGISTER_CLASS(TFDBGridColors, [](rt::ClassBuilder<TFDBGridColors>& b) {
    b.integer("OddRecColor", &C::OddRecColor, &C::SetOddRecColor, rt::ColorIdents())
        .SetDefault(C::DefaultOdd);
    b.integer("EvenRecColor", &C::EvenRecColor, &C::SetEvenRecColor, rt::ColorIdents())
        .SetDefault(C::DefaultEven);
    b.integer("FocusRecColor", &C::FocusRecColor, &C::SetFocusRecColor, rt::ColorIdents())
        .SetDefault(C::DefaultFocus);
})

void TFDBGridColors::Assign(const rt::TPersistent* source) {
    // A source of another class goes to the base TPersistent::Assign, which decides what happens
    // with it.
    const auto* other = dynamic_cast<const TFDBGridColors*>(source);
    if (!other) {
        rt::TPersistent::Assign(source);
        return;
    }
    // Nothing changes and OnChange stays silent when all three colours already match. Otherwise
    // the three are copied before the single OnChange, so a listener sees one complete set of
    // colours rather than the three events the setters would fire.
    if (m_odd == other->m_odd && m_even == other->m_even && m_focus == other->m_focus)
        return;
    m_odd = other->m_odd;
    m_even = other->m_even;
    m_focus = other->m_focus;
    OnChange(this);
}

} // namespace kc
