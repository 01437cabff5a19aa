// Anchors, splitters and scroll boxes: how controls follow their parent's size, the splitter's
// drag, and scrolling a box so the focused control is in view.

#include <gtest/gtest.h>

#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace rt {
namespace {

TEST(AnchorTest, ControlsKeepTheirDistancesToTheAnchoredEdges) {
    struct Case {
        TAnchors anchors;
        TRect after; // the parent grows by 40 x 20 from 200 x 100
    };
    const Case cases[] = {
        {{akLeft, akTop}, Rect(10, 10, 60, 30)},
        {{akRight, akTop}, Rect(50, 10, 100, 30)},
        {{akLeft, akRight, akTop}, Rect(10, 10, 100, 30)},
        {{akLeft, akTop, akBottom}, Rect(10, 10, 60, 50)},
        {{akRight, akBottom}, Rect(50, 30, 100, 50)},
        {{}, Rect(30, 20, 80, 40)}, // neither side: the centre moves by half
    };
    for (const Case& c : cases) {
        TPanel parent;
        parent.SetBounds(0, 0, 200, 100);
        auto* child = new TPanel(&parent);
        child->SetParent(&parent);
        child->SetBounds(10, 10, 50, 20);
        child->SetAnchors(c.anchors);
        parent.SetBounds(0, 0, 240, 120);
        EXPECT_EQ(child->BoundsRect(), c.after) << c.anchors.Bits();
        // Shrinking back restores the design.
        parent.SetBounds(0, 0, 200, 100);
        EXPECT_EQ(child->BoundsRect(), Rect(10, 10, 60, 30)) << c.anchors.Bits();
    }
}

TEST(AnchorTest, AnchoredChildrenOfAnAlignedPanelFollowTheForm) {
    TForm form;
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetAlign(alBottom);
    panel->SetHeight(40);
    auto* ok = new TButton(&form);
    ok->SetParent(panel);
    ok->SetBounds(220, 8, 75, 25);
    ok->SetAnchors({akRight, akTop});
    form.SetClientWidth(400);
    EXPECT_EQ(panel->Width(), 400);
    EXPECT_EQ(ok->Left(), 320);
}

// A form with a tree on the left, a splitter, and a client memo.
class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetClientWidth(400);
        form.SetClientHeight(200);
        left = new TPanel(&form);
        left->SetParent(&form);
        left->SetAlign(alLeft);
        left->SetWidth(100);
        splitter = new TSplitter(&form);
        splitter->SetParent(&form);
        splitter->SetLeft(150);
        splitter->SetAlign(alLeft);
        client = new TPanel(&form);
        client->SetParent(&form);
        client->SetAlign(alClient);
        splitter->OnMoved = TNotifyEvent::bind<&SplitterTest::moved>(this);
    }
    void moved(TObject*) { ++movedCount; }
    void drag(int from, int to) {
        splitter->MouseDownFromWindow(mbLeft, {ssLeft}, 1, from);
        splitter->MouseMoveFromWindow({ssLeft}, to - splitter->Left() + 1, from);
        splitter->MouseUpFromWindow(mbLeft, {}, to - splitter->Left() + 1, from);
    }

    TForm form;
    TPanel* left = nullptr;
    TSplitter* splitter = nullptr;
    TPanel* client = nullptr;
    int movedCount = 0;
};

TEST_F(SplitterTest, DraggingResizesTheControlBeforeItWithinMinSize) {
    ASSERT_EQ(splitter->ResizeControl(), left);
    ASSERT_EQ(splitter->Left(), 100);
    struct Case {
        int to;       // where the mouse goes (form client x)
        int expected; // the left panel's width afterwards
    };
    const Case cases[] = {
        {160, 160}, // plain drag
        {390, 367}, // the client keeps MinSize (400 - 3 - 30)
        {40, 40},   // down to MinSize... and further
        {20, 30},   // below MinSize, above half of it: stops at MinSize
        {5, 0},     // below half of MinSize: snaps shut
    };
    for (const Case& c : cases) {
        int before = movedCount;
        drag(splitter->Left() + 1, c.to);
        EXPECT_EQ(left->Width(), c.expected) << c.to;
        EXPECT_EQ(splitter->Left(), left->Width()) << "splitter follows its control";
        EXPECT_EQ(client->Left(), left->Width() + splitter->Width());
        EXPECT_EQ(movedCount, before + 1) << c.to;
    }
}

TEST_F(SplitterTest, OnCanResizeMayRefuseAndNoSnapStopsAtMinSize) {
    struct Refuser {
        void CanResize(TObject*, int& size, bool& accept) { accept = size < 200; }
    } refuser;
    splitter->OnCanResize = TCanResizeEvent::bind<&Refuser::CanResize>(&refuser);
    EXPECT_FALSE(splitter->DragBy(150));
    EXPECT_EQ(left->Width(), 100);
    EXPECT_EQ(movedCount, 0);
    splitter->SetAutoSnap(false);
    EXPECT_TRUE(splitter->DragBy(-95));
    EXPECT_EQ(left->Width(), 30);
}

TEST(ScrollBoxTest, RangesFollowTheChildrenAndFocusScrollsThemIntoView) {
    TForm form;
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    auto* box = new TScrollBox(&form);
    box->SetParent(&form);
    box->SetBounds(0, 0, 200, 100);
    auto* top = new TEdit(&form);
    top->SetParent(box);
    top->SetBounds(10, 10, 100, 20);
    top->SetTabStop(true);
    auto* far = new TEdit(&form);
    far->SetParent(box);
    far->SetBounds(10, 300, 100, 20);
    far->SetTabStop(true);
    TControlScrollBar* v = box->VertScrollBar();
    EXPECT_EQ(v->Range(), 320);
    EXPECT_TRUE(v->IsScrollBarVisible());
    EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(box->ClientHeight(), 96); // the 2 px frame on both sides
    EXPECT_EQ(box->ClientWidth(), 200 - 4 - TScrollingWinControl::ScrollBarSize);

    form.Show();
    far->SetFocus();
    // Scrolled so the edit's bottom is the box's: the children moved up.
    EXPECT_EQ(v->Position(), 320 - 96);
    EXPECT_EQ(far->Top(), 300 - v->Position());
    EXPECT_EQ(top->Top(), 10 - v->Position());
    top->SetFocus();
    EXPECT_EQ(v->Position(), 10);
    EXPECT_EQ(top->Top(), 0);
    // Positions stay within the range; the range is measured from the unscrolled origin.
    v->SetPosition(10000);
    EXPECT_EQ(v->Position(), 320 - 96);
    EXPECT_EQ(v->Range(), 320);
    v->SetPosition(-5);
    EXPECT_EQ(v->Position(), 0);
    EXPECT_EQ(top->Top(), 10);
    form.Hide();
}

} // namespace
} // namespace rt
