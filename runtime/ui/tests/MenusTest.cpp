// Menus streamed from a layout; shortcut keys driven through the window system's key path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace rt {

// TfrmMenus is the form class the layout streams into. Every handler appends one line to log, so a
// test can compare the exact order of clicks, key-downs and popups.
class TfrmMenus : public TForm {
    RT_CLASS(TfrmMenus, TForm)
public:
    using TForm::TForm;

    // show() clears this after focusing, so a case sees only the entries its own key or click
    // produced.
    std::vector<std::string> log;

    void ItemClick(TObject* sender) {
        // The sender's component name tells which item ran, e.g. miSave gives "miSave.click".
        log.push_back(static_cast<TComponent*>(sender)->Name() + ".click");
    }
    void FormKeyDown(TObject*, Word& key, TShiftState) {
        // The key goes in as its number, so Ctrl+P shows up as "form.keydown 80", the code of 'P'.
        log.push_back("form.keydown " + std::to_string(key));
    }
    void EditKeyDown(TObject*, Word& key, TShiftState) {
        log.push_back("edit.keydown " + std::to_string(key));
    }
    void PopupOpened(TObject* sender) {
        log.push_back(static_cast<TComponent*>(sender)->Name() + ".popup");
    }
};

// These names let the layout's OnClick, OnKeyDown and OnPopup values bind to the methods while the
// form is streamed.
RT_REGISTER_CLASS(TfrmMenus, [](ClassBuilder<TfrmMenus>& b) {
    b.method<&TfrmMenus::ItemClick>("ItemClick");
    b.method<&TfrmMenus::FormKeyDown>("FormKeyDown");
    b.method<&TfrmMenus::EditKeyDown>("EditKeyDown");
    b.method<&TfrmMenus::PopupOpened>("PopupOpened");
})

namespace {

// ShortCut 16467 is Ctrl+S, 116 is F5, 16430 Ctrl+Del, 8308 Shift+F5, 16464 Ctrl+P.
constexpr const char* menusLayout = R"(object frmMenus: TfrmMenus
  Width = 400
  Height = 300
  KeyPreview = True
  Menu = mmMain
  OnKeyDown = FormKeyDown
  object mmMain: TMainMenu
    object miFile: TMenuItem
      Caption = '&File'
      object miSave: TMenuItem
        Caption = '&Save'
        ShortCut = 16467
        OnClick = ItemClick
      end
      object miSep: TMenuItem
        Caption = '-'
      end
      object miRefresh: TMenuItem
        Caption = '&Refresh'
        ShortCut = 116
        OnClick = ItemClick
      end
      object miDelete: TMenuItem
        Caption = '&Delete'
        Enabled = False
        ShortCut = 16430
        OnClick = ItemClick
      end
    end
    object miHidden: TMenuItem
      Caption = 'Hidden'
      Visible = False
      object miSecret: TMenuItem
        Caption = 'Secret'
        ShortCut = 8308
        OnClick = ItemClick
      end
    end
    object miView: TMenuItem
      Caption = '&View'
      object miGrid: TMenuItem
        Caption = 'Grid'
        RadioItem = True
        Checked = True
        GroupIndex = 1
      end
      object miForm: TMenuItem
        Caption = 'Form'
        RadioItem = True
        GroupIndex = 1
      end
      object miToolbar: TMenuItem
        Caption = 'Toolbar'
        Checked = True
      end
    end
  end
  object pmEdit: TPopupMenu
    OnPopup = PopupOpened
    object miPaste: TMenuItem
      Caption = 'Paste'
      ShortCut = 16467
      OnClick = ItemClick
    end
    object miPrint: TMenuItem
      Caption = 'Print'
      ShortCut = 16464
      OnClick = ItemClick
    end
  end
  object edtA: TEdit
    Left = 8
    Top = 8
    TabOrder = 0
    OnKeyDown = EditKeyDown
  end
  object edtB: TEdit
    Left = 8
    Top = 40
    PopupMenu = pmEdit
    TabOrder = 1
    OnKeyDown = EditKeyDown
  end
end
)";

// Each case is checked four ways: text to value, key and shift to value, value to text, and value
// back to key and shift. By the table, Ctrl adds 0x4000 to the key code, Shift 0x2000 and Alt
// 0x8000. So Ctrl+S is 0x4000 + 0x53 = 16467 and Shift+F5 is 0x2000 + 116 = 8308. The text read
// back can differ from the input: "ctrl+alt+del" comes back as "Ctrl+Alt+Del" and "Ctrl+Delete" as
// "Ctrl+Del".
TEST(ShortCutTest, TextAndKeyConversions) {
    struct Case {
        const char* text;
        Word key;
        TShiftState shift;
        TShortCut value;
        const char* back; // ShortCutToText of the value
    };
    const Case cases[] = {
        {"Ctrl+S", 'S', {ssCtrl}, 16467, "Ctrl+S"},
        {"F5", VK_F5, {}, 116, "F5"},
        {"Shift+F5", VK_F5, {ssShift}, 8308, "Shift+F5"},
        {"ctrl+alt+del", VK_DELETE, {ssCtrl, ssAlt}, 0xC02E, "Ctrl+Alt+Del"},
        {"Ctrl+Delete", VK_DELETE, {ssCtrl}, 16430, "Ctrl+Del"},
        {"F12", VK_F12, {}, VK_F12, "F12"},
        {"Ins", VK_INSERT, {}, VK_INSERT, "Ins"},
        {"Ctrl+1", '1', {ssCtrl}, 0x4031, "Ctrl+1"},
        {"Ctrl+x", 'X', {ssCtrl}, 0x4058, "Ctrl+X"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextToShortCut(c.text), c.value) << c.text;
        EXPECT_EQ(ShortCut(c.key, c.shift), c.value) << c.text;
        EXPECT_EQ(ShortCutToText(c.value), c.back) << c.text;
        Word key = 0;
        TShiftState shift;
        ShortCutToKey(c.value, key, shift);
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(shift, c.shift) << c.text;
    }
    // Each of these texts must give scNone: an empty text, a modifier with no key, two unaccepted
    // function keys, an unknown modifier and a two-letter key.
    for (const char* bad : {"", "Ctrl+", "F13", "F0", "Hyper+S", "Ctrl+SS"})
        EXPECT_EQ(TextToShortCut(bad), scNone) << bad;
    EXPECT_EQ(ShortCutToText(scNone), "");
}

// StripHotkey drops a single '&' and turns "&&" into a literal '&'. GetHotkey returns the
// upper-case letter after a single '&', or 0 when there is none, as with a trailing '&' or only
// "&&".
TEST(ShortCutTest, HotkeysInCaptions) {
    struct Case {
        const char* caption;
        const char* stripped;
        char hotkey;
    };
    const Case cases[] = {
        {"&File", "File", 'F'},
        {"Sa&ve", "Save", 'V'},
        {"Fish && &Chips", "Fish & Chips", 'C'},
        {"Plain", "Plain", 0},
        {"Trailing&", "Trailing", 0},
        {"&&Only", "&Only", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripHotkey(c.caption), c.stripped) << c.caption;
        EXPECT_EQ(GetHotkey(c.caption), c.hotkey) << c.caption;
    }
}

// Each test gets a new form streamed from menusLayout. The fixture owns it and frees it in
// TearDown.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override { form = TForm::CreateFromLayout<TfrmMenus>(nullptr, menusLayout); }
    void TearDown() override { delete form; }

    // A missing name, or a component that is not a menu item, records a failure without stopping
    // the test, and nullptr is returned.
    TMenuItem* item(const char* name) {
        auto* i = dynamic_cast<TMenuItem*>(form->FindComponent(name));
        EXPECT_NE(i, nullptr) << name;
        return i;
    }
    // Showing and focusing can raise events of their own. Messages are processed and the log
    // cleared afterwards, so those events don't count in a case.
    void show(const char* focused) {
        form->Show();
        testdriver::Focus(dynamic_cast<TWinControl*>(form->FindComponent(focused)));
        testdriver::ProcessMessages();
        form->log.clear();
    }

    TfrmMenus* form = nullptr;
};

// Freeing the menu while the form lives must drop the form's reference to it, so both Menu() and
// FormMenu report nullptr afterwards.
TEST_F(MenusTest, FreeingTheMenuClearsTheFormsMenuProperty) {
    ASSERT_NE(form->Menu(), nullptr);
    delete form->Menu();
    EXPECT_EQ(form->Menu(), nullptr);
    EXPECT_EQ(FormMenu(form), nullptr);
}

// File has four children because the '-' separator is an item too. Find("save") reaches the item
// captioned '&Save', so the search ignores the '&' and letter case.
TEST_F(MenusTest, LayoutBuildsTheItemTree) {
    auto* menu = dynamic_cast<TMainMenu*>(form->FindComponent("mmMain"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(form->Menu(), menu);
    EXPECT_EQ(FormMenu(form), menu);
    ASSERT_EQ(menu->Items()->Count(), 3);
    TMenuItem* file = menu->Items()->Items(0);
    EXPECT_EQ(file, item("miFile"));
    EXPECT_EQ(file->Count(), 4);
    EXPECT_EQ(file->Items(2), item("miRefresh"));
    EXPECT_EQ(item("miRefresh")->Parent(), file);
    EXPECT_EQ(item("miRefresh")->GetParentMenu(), menu);
    EXPECT_EQ(item("miPaste")->GetParentMenu(), form->FindComponent("pmEdit"));
    EXPECT_TRUE(item("miSep")->IsLine());
    EXPECT_EQ(file->Find("save"), item("miSave"));
    EXPECT_EQ(item("miSave")->ShortCut(), TextToShortCut("Ctrl+S"));
    auto* edit = dynamic_cast<TEdit*>(form->FindComponent("edtB"));
    EXPECT_EQ(edit->PopupMenu(), form->FindComponent("pmEdit"));
}

// When a shortcut is taken, neither the form nor the edit sees the key-down. When it is not, the
// form's key preview logs the key before the edit does.
TEST_F(MenusTest, ShortCutKeysRunTheirItems) {
    struct Case {
        const char* focused;
        Word key;
        TShiftState shift;
        std::vector<std::string> log;
    };
    // Keys that no item takes are logged by number, so the expected entries are built from the key
    // codes.
    const std::string f5 = std::to_string(VK_F5);
    const std::string del = std::to_string(VK_DELETE);
    const Case cases[] = {
        // The menu takes the key before the form's key preview and the control see it.
        {"edtA", VK_F5, {}, {"miRefresh.click"}},
        {"edtA", 'S', {ssCtrl}, {"miSave.click"}},
        // The focused control's popup menu comes before the main menu.
        {"edtB", 'S', {ssCtrl}, {"miPaste.click"}},
        {"edtB", 'P', {ssCtrl}, {"miPrint.click"}},
        // The popup menu of another control does not count.
        {"edtA", 'P', {ssCtrl}, {"form.keydown 80", "edit.keydown 80"}},
        // A disabled item, or one below an invisible item, lets the key go on.
        {"edtA", VK_DELETE, {ssCtrl}, {"form.keydown " + del, "edit.keydown " + del}},
        {"edtA", VK_F5, {ssShift}, {"form.keydown " + f5, "edit.keydown " + f5}},
    };
    for (const Case& c : cases) {
        show(c.focused);
        testdriver::SendKey(c.key, c.shift);
        EXPECT_EQ(form->log, c.log) << c.focused << " " << c.key;
        // Hiding between cases lets the next show() start the form over and refocus.
        form->Hide();
    }
}

// Once miDelete is enabled and miHidden shown, their shortcuts run. After miFile is disabled, F5
// falls through to the form and the edit, which gives two entries rather than one click.
TEST_F(MenusTest, ShortCutFollowsEnabledAndVisibleChanges) {
    show("edtA");
    item("miDelete")->SetEnabled(true);
    item("miHidden")->SetVisible(true);
    testdriver::SendKey(VK_DELETE, {ssCtrl});
    testdriver::SendKey(VK_F5, {ssShift});
    EXPECT_EQ(form->log, (std::vector<std::string>{"miDelete.click", "miSecret.click"}));
    form->log.clear();
    item("miFile")->SetEnabled(false);
    testdriver::SendKey(VK_F5);
    EXPECT_EQ(form->log.size(), 2u) << "a disabled parent disables its items' shortcuts";
}

// A path can be a bare name or dotted names starting at an item or at the form. It fails, logging
// nothing, for a wrong parent, an unknown name, a disabled item, an item under an invisible
// parent, or a component that is not a menu item.
TEST_F(MenusTest, ClickMenuItemByPath) {
    struct Case {
        const char* path;
        bool clicked;
    };
    const Case cases[] = {
        {"miSave", true},         {"miFile.miSave", true}, {"frmMenus.miFile.miSave", true},
        {"miView.miSave", false}, {"miNothing", false},    {"miDelete", false},
        {"miSecret", false},      {"edtA", false},
    };
    for (const Case& c : cases) {
        form->log.clear();
        EXPECT_EQ(testdriver::ClickMenuItem(form, c.path), c.clicked) << c.path;
        EXPECT_EQ(form->log.size(), c.clicked ? 1u : 0u) << c.path;
    }
}

// miGrid and miForm are radio items sharing GroupIndex 1, so checking one unchecks the other.
// miToolbar is no radio item and neither affects nor is affected by them.
TEST_F(MenusTest, RadioItemsOfOneGroupAreExclusive) {
    item("miForm")->SetChecked(true);
    EXPECT_FALSE(item("miGrid")->Checked());
    EXPECT_TRUE(item("miToolbar")->Checked()) << "not a radio item";
    item("miToolbar")->SetChecked(false);
    EXPECT_TRUE(item("miForm")->Checked());
}

// Add moves an item out of its old parent. Delete(index) only detaches, leaving Parent nullptr, so
// miSave is then freed by hand. Freeing miView removes five components: itself, miGrid, miForm,
// miToolbar and the extra item moved into it.
TEST_F(MenusTest, ItemTreeEditing) {
    TMenuItem* file = item("miFile");
    auto* extra = new TMenuItem(form);
    extra->SetCaption("E&xtra");
    file->Insert(0, extra);
    EXPECT_EQ(file->IndexOf(extra), 0);
    EXPECT_THROW(extra->Add(file), EInvalidOperation) << "an item cannot hold its parent";
    EXPECT_THROW(extra->Add(extra), EInvalidOperation);
    item("miView")->Add(extra); // moves it
    EXPECT_EQ(file->IndexOf(extra), -1);
    EXPECT_EQ(extra->Parent(), item("miView"));
    EXPECT_THROW(file->Delete(9), EListError);
    file->Delete(0);
    EXPECT_EQ(item("miSave")->Parent(), nullptr);
    delete item("miSave");
    // Freeing an item frees its sub-items (and they leave the form).
    int before = form->ComponentCount();
    delete item("miView");
    EXPECT_EQ(form->ComponentCount(), before - 5);
    EXPECT_EQ(form->FindComponent("miGrid"), nullptr);
}

// Popup runs OnPopup at once and keeps the position, without waiting for messages. The popup's
// items can then be clicked directly.
TEST_F(MenusTest, PopupFiresOnPopupWithoutWaiting) {
    auto* popup = dynamic_cast<TPopupMenu*>(form->FindComponent("pmEdit"));
    form->Show();
    popup->Popup(30, 40);
    EXPECT_EQ(form->log, (std::vector<std::string>{"pmEdit.popup"}));
    EXPECT_EQ(popup->PopupX(), 30);
    EXPECT_TRUE(testdriver::ClickMenuItem(form, "miPrint"));
    EXPECT_EQ(form->log.back(), "miPrint.click");
}

} // namespace
} // namespace rt
