// A form's window through the form's state pushes: the flags the form asks for, and no hiding
// of a shown window when they are already there.

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <gtest/gtest.h>

#include "rt/ui/Forms.h"

// Reaches the widget behind a control (the peer interface is internal to the library).
#include "../src/ControlPeer.h"

namespace rt {
namespace {

class HideCounter : public QObject {
public:
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

TEST(FormWindowQtTest, AStatePushKeepsTheShownWindowAndItsFlags) {
    struct Case {
        TFormBorderStyle border;
        TFormStyle style;
        Qt::WindowFlags expected; // of the flags the form sets
    };
    const Case cases[] = {
        {bsSizeable, fsNormal, Qt::Window},
        {bsNone, fsNormal, Qt::Window | Qt::FramelessWindowHint},
        {bsToolWindow, fsNormal, Qt::Tool},
        {bsSingle, fsStayOnTop, Qt::Window | Qt::WindowStaysOnTopHint},
    };
    constexpr Qt::WindowFlags set =
        Qt::WindowType_Mask | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    for (const Case& c : cases) {
        TForm form;
        form.SetBorderStyle(c.border);
        form.SetFormStyle(c.style);
        form.SetBounds(0, 0, 200, 150);
        form.Show();
        ASSERT_NE(form.Peer(), nullptr);
        auto* window = static_cast<QWidget*>(form.Peer()->NativeWidget());
        ASSERT_TRUE(window->isVisible()) << int(c.border);
        EXPECT_EQ(window->windowFlags() & set, c.expected) << int(c.border);
        HideCounter counter;
        window->installEventFilter(&counter);
        form.Peer()->Changed(PeerChange::State);
        form.Peer()->Changed(PeerChange::Visible);
        EXPECT_EQ(counter.hides, 0) << int(c.border);
        EXPECT_TRUE(window->isVisible()) << int(c.border);
        EXPECT_EQ(window->windowFlags() & set, c.expected) << int(c.border);
        window->removeEventFilter(&counter);
        form.Hide();
    }
}

} // namespace
} // namespace rt
