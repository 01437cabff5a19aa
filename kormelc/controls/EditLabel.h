#pragma once
// The caption label a labelled entry control owns and keeps beside itself.

#include <string_view>

#include "rt/ui/StdCtrls.h"

namespace kc {

// Where the owned label sits relative to its control.
enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// The top-left corner of a label of labelWidth x labelHeight placed at position beside a
// control with bounds control, spacing pixels apart (halves round towards zero).
rt::TRect LabelBounds(TLabelPosition position, const rt::TRect& control, int labelWidth,
                      int labelHeight, int spacing);

// The label a control owns: created with the control, named "EditLabel", forgotten when it is
// freed. The control forwards its bounds, parent, visibility and enabled changes here.
class TEditLabel {
public:
    // Creates the label owned by control, focusing control on its accelerator.
    explicit TEditLabel(rt::TWinControl* control);

    rt::TLabel* Label() const { return m_label; }
    // The label's text ("" without a label); writing without a label does nothing.
    rt::AnsiString Caption() const;
    void SetCaption(std::string_view caption);
    TLabelPosition Position() const { return m_position; }
    void SetPosition(TLabelPosition position);
    int Spacing() const { return m_spacing; }
    // A negative spacing is ignored.
    void SetSpacing(int spacing);

    // Puts the label beside the control's current bounds.
    void Place();
    // Follows the control's parent, visibility and enabled state.
    void FollowParent();
    void FollowVisible();
    void FollowEnabled();
    // From the control's Notification: forgets the label when it is freed.
    void Forget(rt::TComponent* component, rt::TOperation operation);

private:
    rt::TWinControl* m_control;
    rt::TLabel* m_label;
    TLabelPosition m_position = lpLeft;
    int m_spacing = 4;
};

// The enumeration names of TLabelPosition, for publishing.
std::vector<rt::AnsiString> LabelPositionNames();

} // namespace kc
