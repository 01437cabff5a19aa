// The list view's own behaviour: selection events, keys, and the caption editor's rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/ui/ComCtrls.h"
#include "rt/ui/Forms.h"

namespace rt {
namespace {

// Records what the list view told its handlers.
struct Recorder {
    // Each line of log is either "+caption" or "-caption" for selection, "editing caption",
    // "edited caption->text", "column caption", "click" or "dblclick".
    std::vector<std::string> log;
    // Copied into OnEditing's allow flag; false refuses the edit.
    bool allowEdit = true;
    // When not empty, OnEdited overwrites the text it got by reference with this value.
    AnsiString replaceWith;
    // When set, OnEdited deletes the item being edited from inside the handler.
    bool deleteOnEdited = false;

    void SelectItem(TObject*, TListItem* item, bool selected) {
        log.push_back((selected ? "+" : "-") + item->Caption());
    }
    void Editing(TObject*, TListItem* item, bool& allow) {
        log.push_back("editing " + item->Caption());
        allow = allowEdit;
    }
    void Edited(TObject*, TListItem* item, AnsiString& s) {
        // The log records the text as it arrived, before any replacement.
        log.push_back("edited " + item->Caption() + "->" + s);
        if (!replaceWith.empty())
            s = replaceWith;
        if (deleteOnEdited)
            item->Delete();
    }
    void ColumnClick(TObject*, TListColumn* column) {
        log.push_back("column " + column->Caption());
    }
    void Click(TObject*) { log.push_back("click"); }
    void DblClick(TObject*) { log.push_back("dblclick"); }
};

// Fixture: a report view with columns Name and Size and four items. Each sub-item is "big" when
// the caption is longer than 4 bytes, so alpha, gamma and delta get "big" and beta gets "small".
// The form has no owner and is deleted in TearDown, taking the view with it.
class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        view = new TListView(form);
        view->SetParent(form);
        view->SetViewStyle(vsReport);
        for (const char* c : {"Name", "Size"})
            view->Columns()->Add()->SetCaption(c);
        for (const char* c : {"alpha", "beta", "gamma", "delta"}) {
            TListItem* item = view->Items()->Add();
            item->SetCaption(c);
            item->SubItems()->Add(std::string(c).size() > 4 ? "big" : "small");
        }
        view->OnSelectItem = TLVSelectItemEvent::bind<&Recorder::SelectItem>(&rec);
        view->OnEditing = TLVEditingEvent::bind<&Recorder::Editing>(&rec);
        view->OnEdited = TLVEditedEvent::bind<&Recorder::Edited>(&rec);
        view->OnColumnClick = TLVColumnClickEvent::bind<&Recorder::ColumnClick>(&rec);
        view->OnClick = TNotifyEvent::bind<&Recorder::Click>(&rec);
        view->OnDblClick = TNotifyEvent::bind<&Recorder::DblClick>(&rec);
    }
    void TearDown() override { delete form; }

    void key(Word k, TShiftState shift = {}) { view->KeyDownFromWindow(k, shift); }
    // Bytes are sent one keypress at a time, so "\b" is a backspace and a double-byte character
    // arrives as two presses.
    void type(std::string_view bytes) {
        for (char c : bytes) {
            char k = c;
            view->KeyPressFromWindow(k);
        }
    }

    Recorder rec;
    TForm* form = nullptr;
    TListView* view = nullptr;
};

TEST_F(ListViewTest, SelectingTellsTheOldItemItsEndThenTheNewOne) {
    view->SetItemIndex(1);
    view->SetItemIndex(3);
    // Selecting index 1 from none logs only +beta. Moving to index 3 logs the old item's -beta
    // before the new +delta.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"+beta", "-beta", "+delta"}));
    EXPECT_EQ(view->Selected()->Caption(), "delta");
    EXPECT_EQ(view->SelCount(), 1);
    view->ClearSelection();
    EXPECT_EQ(view->ItemIndex(), -1);
}

TEST_F(ListViewTest, KeysMoveTheSelectionWithinTheItems) {
    struct Case {
        Word key;
        int expected;
    };
    // Starting at 0: Down gives 1, then 2; End gives the last, 3. Down at the last item stays at
    // 3. Home gives 0, and Up at the first item stays at 0. In report view, Right moves like Down
    // (1) and Left like Up (0).
    const Case cases[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_END, 3},   {VK_DOWN, 3},
                          {VK_HOME, 0}, {VK_UP, 0},   {VK_RIGHT, 1}, {VK_LEFT, 0}};
    view->SetItemIndex(0);
    for (const Case& c : cases) {
        key(c.key);
        EXPECT_EQ(view->ItemIndex(), c.expected) << "key " << c.key;
        // After each key, the focused item is the selected one.
        EXPECT_EQ(view->ItemFocused(), view->Selected());
    }
}

TEST_F(ListViewTest, F2EditsTheFocusedCaptionAndEnterHandsTheTextToOnEditedByReference) {
    view->SetItemIndex(1);
    key(VK_F2);
    ASSERT_TRUE(view->IsEditing());
    EXPECT_EQ(view->EditText(), "beta");
    // Two backspaces drop "ta" from "beta" and X is appended, giving "beX".
    type("\b\bX");
    EXPECT_EQ(view->EditText(), "beX");
    rec.replaceWith = "changed";
    // OnEdited logs "beX", but the caption becomes "changed" because the handler rewrote the text
    // through its reference.
    key(VK_RETURN);
    EXPECT_FALSE(view->IsEditing());
    EXPECT_EQ(view->Items()->Item(1)->Caption(), "changed");
    EXPECT_EQ(rec.log.back(), "edited beta->beX");
}

TEST_F(ListViewTest, EditorEndsAsEachWayRequires) {
    struct Case {
        const char* name;
        bool allowEdit;
        bool readOnly;
        Word endKey; // 0: leave the control
        const char* typed;
        const char* caption; // after
    };
    // Escape drops the typed text. Leaving the control through DoExit accepts it. A refusal from
    // OnEditing or a read-only view never starts the edit. Five backspaces empty "alpha", and
    // empty text keeps the old caption.
    const Case cases[] = {
        {"escape drops", true, false, VK_ESCAPE, "zz", "alpha"},
        {"exit accepts", true, false, 0, "zz", "alphazz"},
        {"refused by OnEditing", false, false, VK_RETURN, "zz", "alpha"},
        {"read-only view", true, true, VK_RETURN, "zz", "alpha"},
        {"empty text keeps the caption", true, false, VK_RETURN, "\b\b\b\b\b", "alpha"},
    };
    for (const Case& c : cases) {
        // The caption is reset on each pass, since the exit case leaves it as "alphazz".
        view->Items()->Item(0)->SetCaption("alpha");
        view->SetReadOnly(c.readOnly);
        rec.allowEdit = c.allowEdit;
        view->SetItemIndex(0);
        // EditCaption reports whether an edit began. That needs both OnEditing's permission and a
        // view that is not read-only.
        bool started = view->Items()->Item(0)->EditCaption();
        EXPECT_EQ(started, c.allowEdit && !c.readOnly) << c.name;
        type(c.typed);
        if (c.endKey)
            key(c.endKey);
        else
            view->DoExit();
        EXPECT_FALSE(view->IsEditing()) << c.name;
        EXPECT_EQ(view->Items()->Item(0)->Caption(), c.caption) << c.name;
    }
}

TEST_F(ListViewTest, BackspaceRemovesADoubleByteCharacterWhole) {
    // Under a double-byte charset, one backspace removes the trailing two-byte character whole,
    // leaving "a".
    view->Font()->SetCharset(GB2312_CHARSET);
    view->Items()->Item(0)->SetCaption("a\xD6\xD0"); // "a中" in GBK
    view->SetItemIndex(0);
    key(VK_F2);
    type("\b");
    EXPECT_EQ(view->EditText(), "a");
}

TEST_F(ListViewTest, ASecondClickOnTheSelectedItemEditsButADoubleClickDoesNot) {
    TListItem* beta = view->Items()->Item(1);
    // The first click on the unselected item only selects it. A click on the item already selected
    // starts the edit.
    view->ItemClickedByWindow(beta, {});
    EXPECT_FALSE(view->IsEditing());
    view->ItemClickedByWindow(beta, {});
    EXPECT_TRUE(view->IsEditing());
    view->EndEdit(false);
    view->ItemClickedByWindow(beta, {});
    EXPECT_TRUE(view->IsEditing());
    // The double-click ends the edit the click before it started, and the caption stays "beta".
    // The double-click is the last thing logged.
    view->ItemDblClickedByWindow(beta);
    EXPECT_FALSE(view->IsEditing());
    EXPECT_EQ(beta->Caption(), "beta");
    EXPECT_EQ(rec.log.back(), "dblclick");
    // A click on empty space clears the selection.
    view->ItemClickedByWindow(nullptr, {});
    EXPECT_EQ(view->Selected(), nullptr);
}

TEST_F(ListViewTest, DeletingTheEditedItemFromOnEditedLeavesNoDanglingEditor) {
    rec.deleteOnEdited = true;
    view->SetItemIndex(2);
    key(VK_F2);
    type("!");
    key(VK_RETURN);
    // OnEdited deleted the item, so four items became three. The editor is closed and no item is
    // left focused.
    EXPECT_EQ(view->Items()->Count(), 3);
    EXPECT_FALSE(view->IsEditing());
    EXPECT_EQ(view->ItemFocused(), nullptr);
}

TEST_F(ListViewTest, SpaceTogglesChecksAndCtrlClicksBuildAMultiSelection) {
    view->SetCheckboxes(true);
    view->SetItemIndex(0);
    // With checkboxes on, a space press toggles the selected item's check.
    type(" ");
    EXPECT_TRUE(view->Items()->Item(0)->Checked());
    type(" ");
    EXPECT_FALSE(view->Items()->Item(0)->Checked());

    view->SetCheckboxes(false);
    view->SetMultiSelect(true);
    // Item 0 is still selected, so Ctrl-clicking item 2 makes two selected. Ctrl-clicking item 0
    // then deselects it, leaving one. Ctrl+A selects all four, and turning multi-select off leaves
    // one.
    view->ItemClickedByWindow(view->Items()->Item(2), TShiftState{ssCtrl});
    EXPECT_EQ(view->SelCount(), 2);
    view->ItemClickedByWindow(view->Items()->Item(0), TShiftState{ssCtrl});
    EXPECT_EQ(view->SelCount(), 1);
    key('A', TShiftState{ssCtrl});
    EXPECT_EQ(view->SelCount(), 4);
    view->SetMultiSelect(false);
    EXPECT_EQ(view->SelCount(), 1);
}

TEST_F(ListViewTest, ColumnClicksReportTheColumnUnlessSwitchedOff) {
    view->ColumnClickedByWindow(1);
    view->SetColumnClick(false);
    view->ColumnClickedByWindow(0);
    view->ColumnClickedByWindow(7);
    // Only the first click is logged, as column 1's caption. After SetColumnClick(false), no click
    // is reported, whether the index is 0 or 7.
    EXPECT_EQ(rec.log, std::vector<std::string>{"column Size"});
}

TEST(ListViewLayoutTest, ColumnsAndStyleStreamFromObjectText) {
    TForm form;
    // The object text sets the view's properties and a two-item Columns collection. Name's width
    // is given and Size's alignment; the view is then found by its component name.
    form.LoadLayout(R"(object frmList: TForm
  object lvFiles: TListView
    Left = 4
    Top = 4
    ViewStyle = vsReport
    RowSelect = True
    Checkboxes = True
    Columns = <
      item
        Caption = 'Name'
        Width = 120
      end
      item
        Alignment = taRightJustify
        Caption = 'Size'
      end>
  end
end
)");
    auto* lv = dynamic_cast<TListView*>(form.FindComponent("lvFiles"));
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->ViewStyle(), vsReport);
    EXPECT_TRUE(lv->RowSelect());
    EXPECT_TRUE(lv->Checkboxes());
    ASSERT_EQ(lv->Columns()->Count(), 2);
    EXPECT_EQ(lv->Columns()->Items(0)->Width(), 120);
    EXPECT_EQ(lv->Columns()->Items(1)->Alignment(), taRightJustify);
    EXPECT_EQ(lv->Columns()->Items(1)->Caption(), "Size");
}

} // namespace
} // namespace rt
