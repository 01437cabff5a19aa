// The list view's widgets: the report shows columns and sub-items from the model, selection is
// painted from the control's state, clicks and keys go through the real event path, and the
// caption editor shows over the item.

#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTreeView>
#include <gtest/gtest.h>

#include <string>

#include "rt/ui/ComCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/TestDriver.h"

#include "../src/ControlPeer.h"

namespace rt {
namespace {

// Fixture for the native-widget tests. It builds a shown, report-style list of 2000 items, each
// with one sub-item, and keeps the peer's native widget as a QStackedWidget. The stack's current
// page is the Qt view for the active view style.
class ListViewQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 400, 300);
        view = new TListView(&form);
        view->SetParent(&form);
        view->SetBounds(0, 0, 380, 260);
        view->SetViewStyle(vsReport);
        // The charset is set before the first column is added, so its caption bytes are taken in
        // that charset. The report test expects them to reach the Qt header as the UTF-8 text
        // shown.
        view->Font()->SetCharset(GB2312_CHARSET);
        view->Columns()->Add()->SetCaption("\xC3\xFB\xB3\xC6"); // "名称"
        view->Columns()->Add()->SetCaption("Size");
        // The 2000 adds are bracketed by BeginUpdate and EndUpdate; the model must report all 2000
        // rows once the update ends.
        view->Items()->BeginUpdate();
        for (int i = 0; i < 2000; ++i) {
            TListItem* item = view->Items()->Add();
            item->SetCaption("item" + std::to_string(i));
            item->SubItems()->Add(std::to_string(i * 10));
        }
        view->Items()->EndUpdate();
        form.Show();
        // Messages are processed after Show so the native widgets exist before the peer's widget
        // is read.
        testdriver::ProcessMessages();
        // qobject_cast yields null if the native widget is not a QStackedWidget; the report test
        // asserts it is not null.
        stack = qobject_cast<QStackedWidget*>(static_cast<QWidget*>(view->Peer()->NativeWidget()));
    }
    void TearDown() override { form.Hide(); }

    TForm form;
    TListView* view = nullptr;
    QStackedWidget* stack = nullptr;
};

TEST_F(ListViewQtTest, TheReportShowsColumnsAndSubItems) {
    ASSERT_NE(stack, nullptr);
    auto* tree = qobject_cast<QTreeView*>(stack->currentWidget());
    ASSERT_NE(tree, nullptr);
    QAbstractItemModel* model = tree->model();
    EXPECT_EQ(model->rowCount(), 2000);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("名称"));
    // Row 7's sub-item was added as 7 * 10, so column 1 reads "70". Changing the sub-item must
    // show through the same model.
    EXPECT_EQ(model->data(model->index(7, 1)).toString(), "70");
    view->Items()->Item(7)->SubItems()->SetStrings(0, "seventy");
    EXPECT_EQ(model->data(model->index(7, 1)).toString(), "seventy");
    // Switching to vsList swaps the stack's current page to a QListView, which must also be
    // visible.
    view->SetViewStyle(vsList);
    EXPECT_NE(qobject_cast<QListView*>(stack->currentWidget()), nullptr);
    EXPECT_EQ(stack->currentWidget()->property("visible").toBool(), true);
}

// Records where the list's mouse button went down and what GetItemAt found there.
struct MouseRecorder {
    // Down asks GetItemAt with the point the mouse event carried, so the coordinates a real click
    // delivers must resolve to the clicked row. Move does nothing; only its being bound matters.
    TListView* view = nullptr;
    TListItem* found = nullptr;
    void Down(TObject*, TMouseButton, TShiftState, int x, int y) { found = view->GetItemAt(x, y); }
    void Move(TObject*, TShiftState, int, int) {}
};

// GetItemAt finds the item a mouse event's point lies on, also after scrolling, and nothing
// below the last item.
TEST_F(ListViewQtTest, TheItemUnderTheMouseFollowsScrolling) {
    auto* tree = qobject_cast<QTreeView*>(stack->currentWidget());
    ASSERT_NE(tree, nullptr);
    // Gives the centre of a row's first cell, in viewport coordinates as visualRect reports them.
    const auto rowCentre = [tree](int row) {
        return tree->visualRect(tree->model()->index(row, 0)).center();
    };
    const QPoint third = rowCentre(3);
    EXPECT_EQ(view->GetItemAt(third.x(), third.y()), view->Items()->Item(3));

    MouseRecorder recorder{view};
    view->OnMouseDown = TMouseEvent::bind<&MouseRecorder::Down>(&recorder);
    // ClickAt takes points in the stack's coordinates, so the viewport point is mapped up to the
    // stack first.
    const QPoint inView = tree->viewport()->mapTo(stack, third);
    testdriver::ClickAt(view, inView.x(), inView.y());
    EXPECT_EQ(recorder.found, view->Items()->Item(3));

    // The scroll is processed before row 1500 is measured, so its rect is taken at the scrolled
    // position.
    view->RequestScroll(view->Items()->Item(1500));
    testdriver::ProcessMessages();
    const QPoint scrolled = rowCentre(1500);
    ASSERT_TRUE(tree->viewport()->rect().contains(scrolled));
    EXPECT_EQ(view->GetItemAt(scrolled.x(), scrolled.y()), view->Items()->Item(1500));
    // After scrolling, row 3's old point lies over another row, so the same coordinates no longer
    // give item 3.
    EXPECT_NE(view->GetItemAt(third.x(), third.y()), view->Items()->Item(3));

    view->Items()->Clear();
    view->Items()->Add()->SetCaption("only");
    testdriver::ProcessMessages();
    const QPoint only = rowCentre(0);
    EXPECT_EQ(view->GetItemAt(only.x(), only.y()), view->Items()->Item(0));
    // Three row heights below the only row is empty viewport, where GetItemAt gives nullptr.
    EXPECT_EQ(view->GetItemAt(only.x(),
                              only.y() + 3 * tree->visualRect(tree->model()->index(0, 0)).height()),
              nullptr);
}

// A list that follows the mouse (OnMouseMove set before its window is made) gets moves with no
// button held; one that does not leaves the window system's default.
TEST(ListMouseTrackingQtTest, OnlyAListFollowingTheMouseAsksForMoves) {
    TForm form;
    form.SetBounds(0, 0, 200, 200);
    MouseRecorder recorder;
    auto* following = new TListView(&form);
    following->SetParent(&form);
    // The handler is bound before Show makes the window. Only this list's viewport is expected to
    // turn mouse tracking on.
    following->OnMouseMove = TMouseMoveEvent::bind<&MouseRecorder::Move>(&recorder);
    auto* plain = new TListView(&form);
    plain->SetParent(&form);
    form.Show();
    testdriver::ProcessMessages();
    const auto tracks = [](TListView* view) {
        auto* stack = static_cast<QWidget*>(view->Peer()->NativeWidget());
        // The tree page is found among the stack's children even when it is not the current page.
        return stack->findChild<QTreeView*>()->viewport()->hasMouseTracking();
    };
    EXPECT_TRUE(tracks(following));
    EXPECT_FALSE(tracks(plain));
    form.Hide();
}

TEST_F(ListViewQtTest, KeysAndTheEditorGoThroughTheFocusedView) {
    testdriver::Focus(view);
    view->SetItemIndex(0);
    testdriver::SendKey(VK_DOWN);
    testdriver::SendKey(VK_DOWN);
    EXPECT_EQ(view->ItemIndex(), 2);
    testdriver::SendKey(VK_END);
    // End goes to the last of the 2000 items, index 1999.
    EXPECT_EQ(view->ItemIndex(), 1999);
    testdriver::SendKey(VK_F2);
    ASSERT_TRUE(view->IsEditing());
    // The editor opens with the whole caption and the typed x lands after it, giving "item1999x".
    testdriver::TypeText("x");
    // The editor is looked up by object name under the stack. Once Enter ends the edit, no such
    // child may remain.
    auto* editor = stack->findChild<QLineEdit*>("captionEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "item1999x");
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(view->Items()->Item(1999)->Caption(), "item1999x");
    EXPECT_EQ(stack->findChild<QLineEdit*>("captionEditor"), nullptr);
}

} // namespace
} // namespace rt
