// Page controls, tool bars, status bars and progress bars streamed from a layout and driven
// through keys and clicks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/ui/ComCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace rt {

// The layout creates this form class by name. Each handler appends "ComponentName.event" to log,
// so tests compare event order as a list of strings.
class TfrmCommon : public TForm {
    RT_CLASS(TfrmCommon, TForm)
public:
    using TForm::TForm;

    std::vector<std::string> log;
    // PagesChanging hands this value back, so a test can make OnChanging refuse a page turn.
    bool allowChange = true;

    void Note(TObject* sender, const std::string& what) {
        // Each entry is prefixed with the sender's component Name, giving entries like
        // "pcMain.changing".
        log.push_back(static_cast<TComponent*>(sender)->Name() + "." + what);
    }
    void PagesChange(TObject* sender) {
        // The active page is read after the change, so the entry names the page turned to, for
        // example "pcMain.change tsList".
        Note(sender, "change " + static_cast<TPageControl*>(sender)->ActivePage()->Name());
    }
    void PagesChanging(TObject* sender, bool& allow) {
        Note(sender, "changing");
        allow = allowChange;
    }
    void ToolClick(TObject* sender) { Note(sender, "click"); }
    void MenuPopup(TObject* sender) { Note(sender, "popup"); }
};

// Registers each handler under the string the layout uses in its OnClick, OnChange, OnChanging and
// OnPopup properties.
RT_REGISTER_CLASS(TfrmCommon, [](ClassBuilder<TfrmCommon>& b) {
    b.method<&TfrmCommon::PagesChange>("PagesChange");
    b.method<&TfrmCommon::PagesChanging>("PagesChanging");
    b.method<&TfrmCommon::ToolClick>("ToolClick");
    b.method<&TfrmCommon::MenuPopup>("MenuPopup");
})

namespace {

// The layout holds six tool buttons of different styles and a page control whose active page is
// its third sheet, with the middle sheet's tab hidden. It also has a two-panel status bar, a popup
// menu that tbPrint names before it is declared, and a progress bar with Max 50 and Step 20.
constexpr const char* commonLayout = R"(object frmCommon: TfrmCommon
  Width = 500
  Height = 400
  object tbMain: TToolBar
    Height = 29
    ButtonWidth = 25
    object tbNew: TToolButton
      Caption = 'New'
      OnClick = ToolClick
    end
    object tbSep: TToolButton
      Style = tbsSeparator
    end
    object tbGrid: TToolButton
      Style = tbsCheck
      Grouped = True
      Down = True
      OnClick = ToolClick
    end
    object tbForm: TToolButton
      Style = tbsCheck
      Grouped = True
      OnClick = ToolClick
    end
    object tbPrint: TToolButton
      Style = tbsDropDown
      DropdownMenu = pmPrint
      OnClick = ToolClick
    end
    object tbOff: TToolButton
      Enabled = False
      OnClick = ToolClick
    end
  end
  object pcMain: TPageControl
    Left = 0
    Top = 40
    Width = 400
    Height = 250
    ActivePage = tsGrid
    TabHeight = 24
    TabOrder = 1
    OnChange = PagesChange
    OnChanging = PagesChanging
    object tsList: TTabSheet
      Caption = 'List'
      object edtList: TEdit
        Left = 8
        Top = 8
        TabOrder = 0
      end
    end
    object tsHidden: TTabSheet
      Caption = 'Hidden'
      TabVisible = False
    end
    object tsGrid: TTabSheet
      Caption = 'Grid'
      object edtGrid: TEdit
        Left = 8
        Top = 8
        TabOrder = 0
      end
    end
  end
  object sbMain: TStatusBar
    Panels = <
      item
        Text = 'Ready'
        Width = 120
      end
      item
        Alignment = taCenter
        Width = 60
      end>
  end
  object pmPrint: TPopupMenu
    OnPopup = MenuPopup
    object miPreview: TMenuItem
      Caption = 'Preview'
    end
  end
  object pbLoad: TProgressBar
    Left = 8
    Top = 300
    Max = 50
    Step = 20
  end
end
)";

class ComCtrlsTest : public ::testing::Test {
protected:
    // Each test gets a freshly streamed form, deleted in TearDown, so no state carries from one
    // test to the next.
    void SetUp() override { form = TForm::CreateFromLayout<TfrmCommon>(nullptr, commonLayout); }
    void TearDown() override { delete form; }

    // Looks the component up by name and casts it to the asked type. A wrong name or type records
    // a failure but still returns null to the caller.
    template <class T> T* find(const char* name) {
        auto* c = dynamic_cast<T*>(form->FindComponent(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void show() {
        form->Show();
        testdriver::ProcessMessages();
        // The log is cleared after showing, so entries from showing and from the first focus are
        // not counted.
        form->log.clear();
    }

    TfrmCommon* form = nullptr;
};

TEST_F(ComCtrlsTest, PageControlFromLayout) {
    auto* pc = find<TPageControl>("pcMain");
    ASSERT_EQ(pc->PageCount(), 3);
    EXPECT_EQ(pc->ActivePage(), find<TTabSheet>("tsGrid"));
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    EXPECT_EQ(find<TTabSheet>("tsList")->PageControl(), pc);
    // TabIndex counts only visible tabs. tsGrid is page 2 but tab 1, because tsHidden has no tab,
    // and tsHidden reports -1.
    EXPECT_EQ(find<TTabSheet>("tsGrid")->TabIndex(), 1) << "the hidden tab does not count";
    EXPECT_EQ(find<TTabSheet>("tsHidden")->TabIndex(), -1);
    for (int i = 0; i < pc->PageCount(); ++i) {
        EXPECT_EQ(pc->Pages(i)->Visible(), pc->Pages(i) == pc->ActivePage()) << i;
        // Every page, shown or not, already has the display area as its bounds. Only the active
        // page is visible.
        EXPECT_EQ(pc->Pages(i)->BoundsRect(), pc->DisplayRect()) << i;
    }
    // The display area starts below the TabHeight of 24, plus 2.
    EXPECT_EQ(pc->DisplayRect().Top, 24 + 2);
    // Pages(3) is one past the three pages and throws. The (void) discards the result.
    EXPECT_THROW((void)pc->Pages(3), EListError);
    EXPECT_TRUE(form->log.empty());
}

TEST_F(ComCtrlsTest, PageOrderAndMembershipCanChange) {
    auto* pc = find<TPageControl>("pcMain");
    auto* list = find<TTabSheet>("tsList");
    // Moving tsList to index 2 gives the page order tsHidden, tsGrid, tsList. Its tab index is 1,
    // because only tsGrid comes before it with a visible tab.
    list->SetPageIndex(2);
    EXPECT_EQ(pc->Pages(2), list);
    EXPECT_EQ(list->TabIndex(), 1);
    // A sheet moved out (or freed) leaves; freeing the active one shows another.
    list->SetPageControl(nullptr);
    EXPECT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(list->PageIndex(), -1);
    // The sheet was already detached, so deleting it does not touch the page control. Deleting
    // tsGrid, the active page, then leaves only tsHidden.
    delete list;
    delete find<TTabSheet>("tsGrid");
    EXPECT_EQ(pc->PageCount(), 1);
    EXPECT_EQ(pc->ActivePage(), nullptr) << "only a sheet with a hidden tab is left";
    auto* extra = new TTabSheet(form);
    extra->SetPageControl(pc);
    // A new sheet with a visible tab becomes active, because the page control has no active page
    // to keep.
    EXPECT_EQ(pc->ActivePage(), extra) << "the first visible page shows itself";
    EXPECT_TRUE(form->log.empty()) << "no events for changes by code";
}

TEST_F(ComCtrlsTest, CtrlTabTurnsPagesAndOnChangingMayRefuse) {
    struct Case {
        TShiftState shift;
        bool allow;
        const char* page;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        // Forward wraps from the last page to the first, skipping the hidden tab.
        {{ssCtrl}, true, "tsList", {"pcMain.changing", "pcMain.change tsList"}},
        {{ssCtrl, ssShift}, true, "tsList", {"pcMain.changing", "pcMain.change tsList"}},
        {{ssCtrl}, false, "tsGrid", {"pcMain.changing"}},
    };
    for (const Case& c : cases) {
        auto* pc = find<TPageControl>("pcMain");
        // The active page is reset on every pass, because an earlier case may have turned it.
        // show() then clears the log.
        pc->SetActivePage(find<TTabSheet>("tsGrid"));
        show();
        testdriver::Focus(find<TEdit>("edtGrid"));
        // Focusing edtGrid can log events, so the log is cleared again. That leaves only the
        // Ctrl+Tab entries.
        form->log.clear();
        form->allowChange = c.allow;
        testdriver::SendKey(VK_TAB, c.shift);
        EXPECT_EQ(pc->ActivePage()->Name(), c.page);
        EXPECT_EQ(form->log, c.log);
        if (c.allow) {
            // Once the page turns, the old page is hidden, so its edit cannot keep focus.
            EXPECT_FALSE(find<TEdit>("edtGrid")->Focused()) << "focus left the hidden page";
        }
        // Hiding the form lets the next pass's show() start from a hidden form.
        form->Hide();
    }
}

// Ctrl+Tab while focus is in an edit placed on the form, outside any page, leaves the active page
// alone and fires no events.
TEST_F(ComCtrlsTest, CtrlTabOutsideAPageControlDoesNothingToIt) {
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    show();
    testdriver::Focus(edit);
    testdriver::SendKey(VK_TAB, {ssCtrl});
    EXPECT_EQ(find<TPageControl>("pcMain")->ActivePage()->Name(), "tsGrid");
    EXPECT_TRUE(form->log.empty());
}

// Buttons sit left to right with no gaps. Separators are 8 wide, other buttons are ButtonWidth
// (25) wide, and a drop-down button adds DropDownArrowWidth.
TEST_F(ComCtrlsTest, ToolButtonsLineUpInARow) {
    auto* bar = find<TToolBar>("tbMain");
    ASSERT_EQ(bar->ButtonCount(), 6);
    EXPECT_EQ(bar->Align(), alTop);
    int x = 0;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        TToolButton* b = bar->Buttons(i);
        EXPECT_EQ(b->Left(), x) << b->Name();
        int width = b->IsSeparator() ? 8 : 25;
        if (b->Style() == tbsDropDown)
            width += TToolButton::DropDownArrowWidth;
        EXPECT_EQ(b->Width(), width) << b->Name();
        x += b->Width();
    }
    bar->SetButtonWidth(30);
    // With ButtonWidth 30, tbNew is 30 wide and tbSep stays 8, so Buttons(2) starts at 30 + 8 =
    // 38.
    EXPECT_EQ(bar->Buttons(2)->Left(), 38);
    bar->Buttons(0)->SetVisible(false);
    // LayoutButtons is called explicitly after the hide. The hidden tbNew takes no room, so tbSep
    // moves to 0.
    bar->LayoutButtons();
    EXPECT_EQ(bar->Buttons(1)->Left(), 0);
}

TEST_F(ComCtrlsTest, ClickingToolButtons) {
    show();
    struct Case {
        const char* path;
        bool dropDown;
        bool clicked;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"tbNew", false, true, {"tbNew.click"}},
        {"frmCommon.tbForm", false, true, {"tbForm.click"}},
        {"tbPrint", true, true, {"pmPrint.popup"}},
        {"tbPrint", false, true, {"tbPrint.click"}},
        {"tbOff", false, false, {}},
        {"tbSep", false, false, {}},
        {"tbNothing", false, false, {}},
    };
    for (const Case& c : cases) {
        form->log.clear();
        EXPECT_EQ(testdriver::ClickToolButton(form, c.path, c.dropDown), c.clicked) << c.path;
        EXPECT_EQ(form->log, c.log) << c.path;
    }
}

TEST_F(ComCtrlsTest, GroupedCheckButtonsKeepOneDown) {
    auto* grid = find<TToolButton>("tbGrid");
    auto* formBtn = find<TToolButton>("tbForm");
    EXPECT_TRUE(grid->Down());
    // Clicking an up button of a group pushes it down and raises the other button of that group.
    formBtn->Click();
    EXPECT_TRUE(formBtn->Down());
    EXPECT_FALSE(grid->Down());
    // A second click on the button that is down keeps it down.
    formBtn->Click();
    EXPECT_TRUE(formBtn->Down()) << "without AllowAllUp the last one stays down";
    formBtn->SetAllowAllUp(true);
    // With AllowAllUp set, the same click raises it.
    formBtn->Click();
    EXPECT_FALSE(formBtn->Down());
    // A plain check button toggles.
    auto* lone = new TToolButton(form);
    lone->SetParent(find<TToolBar>("tbMain"));
    lone->SetStyle(tbsCheck);
    lone->Click();
    // An ungrouped check button toggles: two clicks put it down and then up again.
    lone->Click();
    EXPECT_FALSE(lone->Down());
}

TEST_F(ComCtrlsTest, StatusBarPanels) {
    auto* bar = find<TStatusBar>("sbMain");
    // The layout sets no Align, so this is the status bar's own alignment.
    EXPECT_EQ(bar->Align(), alBottom);
    ASSERT_EQ(bar->Panels()->Count(), 2);
    EXPECT_EQ(bar->Panels()->Items(0)->Text(), "Ready");
    EXPECT_EQ(bar->Panels()->Items(0)->Width(), 120);
    EXPECT_EQ(bar->Panels()->Items(1)->Alignment(), taCenter);
    // The panels collection reports the bar itself as its owner.
    EXPECT_EQ(bar->Panels()->Owner(), bar);
    bar->Panels()->Add()->SetText("third");
    EXPECT_EQ(bar->Panels()->Count(), 3);
}

TEST_F(ComCtrlsTest, ProgressBarPositionStaysInRange) {
    auto* bar = find<TProgressBar>("pbLoad");
    struct Step {
        const char* action;
        int value;
        int position;
    };
    const Step steps[] = {
        {"position", 30, 30}, {"stepit", 0, 50},   {"stepit", 0, 20}, // past Max: starts over
        {"position", 99, 50}, {"position", -5, 0}, {"stepby", 7, 7},
        {"min", 10, 10},      {"max", 5, 5}, // Max below Min drags Min along
    };
    for (const Step& s : steps) {
        std::string a = s.action;
        // Each action name is a string, and the last else handles "max".
        if (a == "position")
            bar->SetPosition(s.value);
        else if (a == "stepit")
            bar->StepIt();
        else if (a == "stepby")
            bar->StepBy(s.value);
        else if (a == "min")
            bar->SetMin(s.value);
        else
            bar->SetMax(s.value);
        EXPECT_EQ(bar->Position(), s.position) << a << " " << s.value;
        // Min must never exceed Max after any step, including the step where Max is set below Min.
        EXPECT_LE(bar->Min(), bar->Max());
    }
}

// A tree of two top nodes; the log records the tree's events.
class TreeTest : public ::testing::Test {
protected:
    // Builds Fruit with children Apple and Pear, Pear with child Seed, and Veg. Add(fruit, ...)
    // puts Veg at the top level, next to Fruit. Events go to members, and the tree is focused so
    // keys reach it.
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 300);
        tree = new TTreeView(form);
        tree->SetParent(form);
        TTreeNodes* nodes = tree->Items();
        fruit = nodes->Add(nullptr, "Fruit");
        apple = nodes->AddChild(fruit, "Apple");
        pear = nodes->AddChild(fruit, "Pear");
        seed = nodes->AddChild(pear, "Seed");
        veg = nodes->Add(fruit, "Veg");
        tree->OnChange = TTVChangedEvent::bind<&TreeTest::changed>(this);
        tree->OnChanging = TTVChangingEvent::bind<&TreeTest::changing>(this);
        tree->OnExpanding = TTVExpandingEvent::bind<&TreeTest::expanding>(this);
        form->Show();
        testdriver::Focus(tree);
        log.clear();
    }
    void TearDown() override { delete form; }

    void changed(TObject*, TTreeNode* node) {
        // A null node means the selection was cleared, and it is logged as "nil".
        log.push_back("change " + (node ? node->Text() : AnsiString("nil")));
    }
    // Nothing is logged here. The handler only returns allowChange, so a refusal leaves no trace
    // in the log.
    void changing(TObject*, TTreeNode*, bool& allow) { allow = allowChange; }
    void expanding(TObject*, TTreeNode* node, bool& allow) {
        log.push_back("expanding " + node->Text());
        allow = allowExpand;
    }

    TForm* form = nullptr;
    TTreeView* tree = nullptr;
    TTreeNode *fruit, *apple, *pear, *seed, *veg;
    std::vector<std::string> log;
    bool allowChange = true;
    bool allowExpand = true;
};

TEST_F(TreeTest, NodesKnowTheirPlace) {
    EXPECT_EQ(tree->Items()->Count(), 5);
    // Items are numbered depth-first: Fruit 0, Apple 1, Pear 2, Seed 3, Veg 4.
    EXPECT_EQ(tree->Items()->Item(3), seed) << "depth-first order";
    EXPECT_EQ(tree->Items()->Item(4), veg);
    EXPECT_EQ(seed->Level(), 2);
    EXPECT_EQ(pear->Index(), 1);
    EXPECT_EQ(apple->GetNextSibling(), pear);
    EXPECT_EQ(fruit->GetPrevSibling(), nullptr);
    EXPECT_EQ(veg->Parent(), nullptr);
    // Fruit has two children, so Item(2) throws.
    EXPECT_THROW((void)fruit->Item(2), EListError);
    // Seed is hidden, because Fruit and Pear start collapsed.
    EXPECT_FALSE(seed->IsVisible());
    TTreeNode* first = tree->Items()->AddChildFirst(fruit, "Banana");
    EXPECT_EQ(fruit->Item(0), first);
    // Insert places the new node before Veg among the top nodes, giving Fruit 0, Nuts 1, Veg 2.
    TTreeNode* before = tree->Items()->Insert(veg, "Nuts");
    EXPECT_EQ(veg->Index(), 2);
    EXPECT_EQ(before->Index(), 1);
}

TEST_F(TreeTest, KeysMoveTheSelectionAmongVisibleNodes) {
    struct Case {
        Word key;
        const char* selected;
        bool fruitExpanded;
    };
    // Starting on Fruit, collapsed.
    const Case steps[] = {
        {VK_DOWN, "Veg", false},   {VK_UP, "Fruit", false}, {VK_RIGHT, "Fruit", true},
        {VK_RIGHT, "Apple", true}, {VK_DOWN, "Pear", true}, {VK_LEFT, "Fruit", true},
        {VK_LEFT, "Fruit", false}, {VK_END, "Veg", false},  {VK_HOME, "Fruit", false},
    };
    tree->SetSelected(fruit);
    for (const Case& s : steps) {
        testdriver::SendKey(s.key);
        // ASSERT ends the loop if nothing is selected, since the next lines dereference the
        // selection.
        ASSERT_NE(tree->Selected(), nullptr) << s.key;
        EXPECT_EQ(tree->Selected()->Text(), s.selected) << s.key;
        EXPECT_EQ(fruit->Expanded(), s.fruitExpanded) << s.key;
    }
}

TEST_F(TreeTest, SelectionEventsAndRefusals) {
    tree->SetSelected(veg);
    EXPECT_EQ(log, (std::vector<std::string>{"change Veg"}));
    allowChange = false;
    tree->SetSelected(fruit);
    // With OnChanging refusing, the selection stays on Veg.
    EXPECT_EQ(tree->Selected(), veg);
    allowChange = true;
    log.clear();
    // Selecting a hidden node expands its parents.
    tree->SetSelected(seed);
    EXPECT_TRUE(fruit->Expanded());
    EXPECT_TRUE(pear->Expanded());
    // Expanding the parents can log entries first, so only the last entry is checked.
    EXPECT_EQ(log.back(), "change Seed");
    // Collapsing an ancestor moves the selection up to it.
    fruit->SetExpanded(false);
    EXPECT_EQ(tree->Selected(), fruit);
    // OnExpanding may refuse.
    allowExpand = false;
    // OnExpanding refuses, so Fruit stays collapsed.
    fruit->Expand(false);
    EXPECT_FALSE(fruit->Expanded());
    // Deleting the selected node clears the selection.
    log.clear();
    // Deleting Fruit removes its whole subtree of four nodes, leaving only Veg. The selection,
    // which was on Fruit, becomes null.
    fruit->Delete();
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Items()->Count(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"change nil"}));
}

} // namespace
} // namespace rt
