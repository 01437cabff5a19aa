// The main menu's keyboard loop: Alt+letter opens a bar item, arrows move, Enter or an
// accelerator letter chooses, Escape closes; disabled and hidden items are passed over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"
#include "rt/ui/StdCtrls.h"

namespace rt {

// Form class the layout text names. ItemClick records the clicked item's Name, and FormKeyDown
// records each key that comes with Alt held.
class TfrmMenuBar : public TForm {
    RT_CLASS(TfrmMenuBar, TForm)
public:
    using TForm::TForm;
    void ItemClick(TObject* sender) { ran.push_back(static_cast<TMenuItem*>(sender)->Name()); }
    void FormKeyDown(TObject*, Word& key, TShiftState shift) {
        if (shift.Contains(ssAlt))
            previewed.push_back(key);
    }
    std::vector<std::string> ran;
    std::vector<Word> previewed;
};

// Registers both methods under the names the layout's OnClick and OnKeyDown lines use, so those
// lines can bind to them.
RT_REGISTER_CLASS(TfrmMenuBar, [](ClassBuilder<TfrmMenuBar>& b) {
    b.method<&TfrmMenuBar::ItemClick>("ItemClick");
    b.method<&TfrmMenuBar::FormKeyDown>("FormKeyDown");
})

namespace {

// KeyPreview lets the form's OnKeyDown see keys before the menu. The File menu holds a separator
// line, a disabled item, a submenu and an item whose hint has a part after '|'. The second bar
// item is hidden.
constexpr const char* layout = R"(object frmMenu: TfrmMenuBar
  KeyPreview = True
  OnKeyDown = FormKeyDown
  object mmMain: TMainMenu
    object miFile: TMenuItem
      Caption = '&File'
      object miNew: TMenuItem
        Caption = '&New'
        OnClick = ItemClick
      end
      object miLine: TMenuItem
        Caption = '-'
      end
      object miLocked: TMenuItem
        Caption = '&Locked'
        Enabled = False
        OnClick = ItemClick
      end
      object miExport: TMenuItem
        Caption = 'E&xport'
        object miExcel: TMenuItem
          Caption = '&Excel'
          OnClick = ItemClick
        end
      end
      object miQuit: TMenuItem
        Caption = '&Quit'
        Hint = 'Quit|Leaves the program'
        OnClick = ItemClick
      end
    end
    object miHidden: TMenuItem
      Caption = '&Hidden'
      Visible = False
    end
    object miTools: TMenuItem
      Caption = '&Tools'
      object miCalc: TMenuItem
        Caption = '&Calculator'
        OnClick = ItemClick
      end
    end
  end
  object edtName: TEdit
    TabOrder = 0
  end
end
)";

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = TForm::CreateFromLayout<TfrmMenuBar>(nullptr, layout);
        menu = dynamic_cast<TMainMenu*>(form->FindComponent("mmMain"));
        edit = dynamic_cast<TEdit*>(form->FindComponent("edtName"));
        ASSERT_NE(menu, nullptr);
        form->Show();
    }
    void TearDown() override { delete form; }

    // A key as the window system delivers it: the menus' loop first while open, then the
    // focused control's routing.
    void key(Word k, TShiftState shift = {}) {
        // While a menu is open, every key goes to the menu's loop and nothing reaches the edit.
        if (menu->MenuOpen()) {
            menu->MenuKey(k, shift);
            return;
        }
        edit->KeyDownFromWindow(k, shift);
    }
    // Lists each open item's name followed by '/', then the highlighted item or "-", as in
    // "miFile/miExport/miExcel".
    std::string path() const {
        std::string out;
        for (TMenuItem* i : menu->OpenItems())
            out += i->Name() + "/";
        return out + (menu->HotItem() ? menu->HotItem()->Name() : std::string("-"));
    }

    TfrmMenuBar* form = nullptr;
    TMainMenu* menu = nullptr;
    TEdit* edit = nullptr;
};

TEST_F(MenuBarTest, KeysWalkTheMenusPastLinesAndDisabledItems) {
    struct Step {
        Word key;
        TShiftState shift;
        const char* path; // open menus and the highlighted item afterwards ("" when closed)
    };
    const Step steps[] = {
        {'F', {ssAlt}, "miFile/miNew"},
        {VK_DOWN, {}, "miFile/miExport"}, // the line and the disabled item are passed over
        {VK_RIGHT, {}, "miFile/miExport/miExcel"},
        {VK_LEFT, {}, "miFile/miExport"},
        {VK_DOWN, {}, "miFile/miQuit"},
        {VK_DOWN, {}, "miFile/miNew"}, // wraps around
        {VK_UP, {}, "miFile/miQuit"},
        {VK_RIGHT, {}, "miTools/miCalc"}, // the next bar item; the hidden one is passed over
        {VK_RIGHT, {}, "miFile/miNew"},
        {VK_LEFT, {}, "miTools/miCalc"},
        {VK_ESCAPE, {}, ""},
    };
    for (const Step& s : steps) {
        key(s.key, s.shift);
        // An empty expected path means the menu is closed, which path() renders as "-".
        std::string expected = s.path[0] ? s.path : "-";
        EXPECT_EQ(path(), expected) << "after key " << s.key;
    }
    EXPECT_TRUE(form->ran.empty());
    // Highlighting Quit put its long hint into Application's Hint on the way.
    EXPECT_EQ(Application()->Hint(), "");
    // Alt+F highlights miNew, and Up wraps to miQuit. The hint part after '|' then shows, and
    // Escape clears it again.
    key('F', {ssAlt});
    key(VK_UP);
    EXPECT_EQ(Application()->Hint(), "Leaves the program");
    key(VK_ESCAPE);
    EXPECT_EQ(Application()->Hint(), "");
    // The form's key preview saw Alt+F before the menu took it.
    EXPECT_EQ(form->previewed, (std::vector<Word>{'F', 'F'}));
}

TEST_F(MenuBarTest, AnItemWithASubMenuRunsItsOnClickAsItOpens) {
    for (const char* name : {"miTools", "miExport"})
        dynamic_cast<TMenuItem*>(form->FindComponent(name))->OnClick =
            TNotifyEvent::bind<&TfrmMenuBar::ItemClick>(form);
    // Opening Tools with Alt+T must run its OnClick before its first sub-item is highlighted.
    key('T', {ssAlt});
    EXPECT_EQ(path(), "miTools/miCalc");
    key(VK_ESCAPE);
    key('F', {ssAlt});
    key(VK_DOWN);
    key(VK_RIGHT);
    EXPECT_EQ(path(), "miFile/miExport/miExcel");
    // Each item with a submenu ran its OnClick once, in the order the two were opened.
    EXPECT_EQ(form->ran, (std::vector<std::string>{"miTools", "miExport"}));
}

TEST_F(MenuBarTest, EnterAndAcceleratorLettersRunTheChosenItemAndCloseTheMenu) {
    struct Case {
        std::vector<std::pair<Word, TShiftState>> keys;
        const char* ran; // "" when nothing runs
    };
    // Enter runs the highlighted miNew. Q runs miQuit by its letter. X opens Export and E runs
    // Excel inside it. L names a disabled item and runs nothing. Alt+H names a hidden bar item,
    // which does not open. Under Tools, Enter runs miCalc, which is highlighted on opening.
    const Case cases[] = {
        {{{'F', {ssAlt}}, {VK_RETURN, {}}}, "miNew"},
        {{{'F', {ssAlt}}, {'Q', {}}}, "miQuit"},
        {{{'F', {ssAlt}}, {'X', {}}, {'E', {}}}, "miExcel"},
        {{{'F', {ssAlt}}, {'L', {}}}, ""}, // disabled: the letter does nothing
        {{{'H', {ssAlt}}}, ""},            // hidden bar item
        {{{'T', {ssAlt}}, {VK_RETURN, {}}}, "miCalc"},
    };
    for (const Case& c : cases) {
        form->ran.clear();
        // Closed before each case, so a case that ran nothing cannot leave a menu open and take
        // the next case's Alt key.
        menu->CloseMenu();
        for (auto [k, shift] : c.keys)
            key(k, shift);
        std::vector<std::string> expected;
        if (c.ran[0])
            expected.push_back(c.ran);
        EXPECT_EQ(form->ran, expected) << c.ran;
        if (c.ran[0]) {
            EXPECT_FALSE(menu->MenuOpen()) << c.ran;
        }
    }
}

TEST_F(MenuBarTest, AClosedMenuLeavesKeysToTheControlsAndRemovedItemsCloseIt) {
    key('F', {ssAlt});
    ASSERT_TRUE(menu->MenuOpen());
    TMenuItem* file = menu->Items()->Items(0);
    // Disabling the open bar item closes the menu, and its hotkey then opens nothing.
    file->SetEnabled(false);
    EXPECT_FALSE(menu->MenuOpen());
    EXPECT_FALSE(menu->OpenByHotkey('F'));
    file->SetEnabled(true);
    // With no menu open, MenuKey returns false, leaving the key to the controls.
    EXPECT_FALSE(menu->MenuKey(VK_DOWN, {}));
}

} // namespace
} // namespace rt
