// A hidden child's widget: made when the child is first shown, stacked where the child stands
// among its siblings.

#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"

// Reaches the widget behind a control (the peer interface is internal to the library).
#include "../src/ControlPeer.h"

namespace rt {
namespace {

QWidget* widgetOf(const TControl* c) {
    return c->Peer() ? static_cast<QWidget*>(c->Peer()->NativeWidget()) : nullptr;
}

// The panels whose widgets exist, bottom to top as their parent widget stacks them.
std::string stacking(const std::vector<TPanel*>& panels) {
    std::string order;
    QWidget* parent = nullptr;
    for (const TPanel* p : panels)
        if (QWidget* w = widgetOf(p))
            parent = w->parentWidget();
    if (!parent)
        return order;
    for (QObject* child : parent->children())
        for (const TPanel* p : panels)
            if (child == widgetOf(p))
                order += p->Name();
    return order;
}

TEST(HiddenChildQtTest, AShownChildsWidgetStacksAsItsControlStands) {
    struct Case {
        const char* hidden;     // panels hidden when the form is shown
        const char* shownLater; // then shown in this order
        const char* afterShow;  // the stacking of the widgets made with the form
    };
    // Panels A to D overlap at the same place, A at the bottom.
    const Case cases[] = {
        {"", "", "ABCD"},   {"A", "A", "BCD"},  {"B", "B", "ACD"},    {"D", "D", "ABC"},
        {"BC", "BC", "AD"}, {"BC", "CB", "AD"}, {"ABCD", "DBCA", ""}, {"AC", "CA", "BD"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string("hidden ") + c.hidden + ", shown " + c.shownLater;
        TForm form;
        form.SetBounds(0, 0, 200, 200);
        std::vector<TPanel*> panels;
        for (const char* name : {"A", "B", "C", "D"}) {
            auto* panel = new TPanel(&form);
            panel->SetName(name);
            panel->SetParent(&form);
            panel->SetBounds(10, 10, 100, 100);
            panel->SetVisible(std::string(c.hidden).find(name) == std::string::npos);
            panels.push_back(panel);
        }
        form.Show();
        EXPECT_EQ(stacking(panels), c.afterShow) << label;
        for (const char* name = c.hidden; *name; ++name)
            EXPECT_EQ(widgetOf(panels[static_cast<std::size_t>(*name - 'A')]), nullptr) << label;
        for (const char* name = c.shownLater; *name; ++name) {
            TPanel* panel = panels[static_cast<std::size_t>(*name - 'A')];
            panel->SetVisible(true);
            ASSERT_NE(widgetOf(panel), nullptr) << label << ": " << *name;
            EXPECT_TRUE(widgetOf(panel)->isVisible()) << label << ": " << *name;
        }
        EXPECT_EQ(stacking(panels), "ABCD") << label;
        form.Hide();
    }
}

} // namespace
} // namespace rt
