#pragma once
// TLabelled<Base>: a windowed control with an owned caption label that follows it (bounds,
// parent, visibility, enabled state). Caption is the label's text, not the control's own.

#include <string_view>

#include "controls/EditLabel.h"
#include "rt/TypInfo.h"

namespace kc {

template <class Base> class TLabelled : public Base {
public:
    explicit TLabelled(rt::TComponent* owner) : Base(owner), m_editLabel(this) {}

    // The owned label (nullptr once it was freed).
    rt::TLabel* EditLabel() const { return m_editLabel.Label(); }
    // The label's text; hides the control's own Caption, which is its Text.
    rt::AnsiString Caption() const { return m_editLabel.Caption(); }
    void SetCaption(std::string_view caption) { m_editLabel.SetCaption(caption); }
    TLabelPosition LabelPosition() const { return m_editLabel.Position(); }
    void SetLabelPosition(TLabelPosition position) { m_editLabel.SetPosition(position); }
    int LabelSpacing() const { return m_editLabel.Spacing(); }
    void SetLabelSpacing(int spacing) { m_editLabel.SetSpacing(spacing); }

    void SetBounds(int left, int top, int width, int height) override {
        Base::SetBounds(left, top, width, height);
        m_editLabel.Place();
        BoundsChanged();
    }
    void SetParent(rt::TWinControl* parent) override {
        Base::SetParent(parent);
        m_editLabel.FollowParent();
        ParentChanged();
    }

protected:
    // Hooks for descendants with more owned parts.
    virtual void BoundsChanged() {}
    virtual void ParentChanged() {}

    void VisibleChanged() override {
        Base::VisibleChanged();
        m_editLabel.FollowVisible();
    }
    void EnabledChanged() override {
        Base::EnabledChanged();
        m_editLabel.FollowEnabled();
    }
    void Notification(rt::TComponent* component, rt::TOperation operation) override {
        Base::Notification(component, operation);
        m_editLabel.Forget(component, operation);
    }

private:
    TEditLabel m_editLabel;
};

// Publishes Caption, LabelPosition and LabelSpacing of a labelled control.
template <class T> void PublishLabel(rt::ClassBuilder<T>& b) {
    b.string("Caption", &T::Caption, [](T& c, const rt::AnsiString& v) { c.SetCaption(v); });
    b.enumeration("LabelPosition", &T::LabelPosition, &T::SetLabelPosition, LabelPositionNames())
        .SetDefault(lpLeft);
    b.integer("LabelSpacing", &T::LabelSpacing, &T::SetLabelSpacing).SetDefault(4);
}

} // namespace kc
