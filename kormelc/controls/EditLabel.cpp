// The owned caption label of the labelled entry controls.

#include "controls/EditLabel.h"

namespace kc {

rt::TRect LabelBounds(TLabelPosition position, const rt::TRect& control, int labelWidth,
                      int labelHeight, int spacing) {
    int left = control.Left;
    int top = control.Top;
    // The top used for the side positions, centring the label with integer division: a control 21
    // high and a label 13 high give an offset of 4.
    const int middle = control.Top + (control.Height() - labelHeight) / 2;
    switch (position) {
    case lpAbove:
        // Above and below keep the control's left edge.
        top = control.Top - labelHeight - spacing;
        break;
    case lpBelow:
        top = control.Bottom + spacing;
        break;
    case lpLeft:
        // The label's right edge ends spacing pixels before the control: Left 100, width 40 and
        // spacing 4 give a left of 56.
        left = control.Left - labelWidth - spacing;
        top = middle;
        break;
    case lpRight:
        left = control.Right + spacing;
        top = middle;
        break;
    }
    return rt::Rect(left, top, left + labelWidth, top + labelHeight);
}

std::vector<rt::AnsiString> LabelPositionNames() {
    return {"lpAbove", "lpBelow", "lpLeft", "lpRight"};
}

TEditLabel::TEditLabel(rt::TWinControl* control)
    : m_control(control), m_label(new rt::TLabel(control)) {
    m_label->SetName("EditLabel");
    m_label->SetCaption("");
    m_label->SetFocusControl(control);
    // With this, the control's Notification hears when the label is freed and passes it to Forget,
    // which clears m_label.
    m_label->FreeNotification(control);
}

rt::AnsiString TEditLabel::Caption() const {
    return m_label ? m_label->Caption() : rt::AnsiString();
}

void TEditLabel::SetCaption(std::string_view caption) {
    if (!m_label)
        return;
    m_label->SetCaption(caption);
    // Placed again with the label's current width and height after the caption change.
    Place();
}

void TEditLabel::SetPosition(TLabelPosition position) {
    m_position = position;
    // Place runs even when the position is unchanged.
    Place();
}

void TEditLabel::SetSpacing(int spacing) {
    if (spacing < 0)
        return;
    m_spacing = spacing;
    Place();
}

void TEditLabel::Place() {
    if (!m_label)
        return;
    m_label->SetBoundsRect(LabelBounds(m_position, m_control->BoundsRect(), m_label->Width(),
                                       m_label->Height(), m_spacing));
}

void TEditLabel::FollowParent() {
    if (m_label)
        m_label->SetParent(m_control->Parent());
}

void TEditLabel::FollowVisible() {
    if (m_label)
        m_label->SetVisible(m_control->Visible());
}

void TEditLabel::FollowEnabled() {
    if (m_label)
        m_label->SetEnabled(m_control->Enabled());
}

void TEditLabel::Forget(rt::TComponent* component, rt::TOperation operation) {
    // Only this label's removal clears the pointer; every other component is ignored.
    if (operation == rt::opRemove && component == m_label)
        m_label = nullptr;
}

} // namespace kc
