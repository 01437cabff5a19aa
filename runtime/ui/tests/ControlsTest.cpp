// The list-like standard controls streamed from a layout and driven through the key path.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "rt/ui/Buttons.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace rt {

// The layout creates this form class by name. Each handler appends "ComponentName.event" to log.
class TfrmControls : public TForm {
    RT_CLASS(TfrmControls, TForm)
public:
    using TForm::TForm;

    std::vector<std::string> log;

    void Note(TObject* sender, const char* what) {
        log.push_back(static_cast<TComponent*>(sender)->Name() + "." + what);
    }
    void CtlClick(TObject* sender) { Note(sender, "click"); }
    void CtlChange(TObject* sender) { Note(sender, "change"); }
    void CtlSelect(TObject* sender) { Note(sender, "select"); }
};

// Registers each handler under the string the layout uses in its OnClick, OnChange and OnSelect
// properties.
RT_REGISTER_CLASS(TfrmControls, [](ClassBuilder<TfrmControls>& b) {
    b.method<&TfrmControls::CtlClick>("CtlClick");
    b.method<&TfrmControls::CtlChange>("CtlChange");
    b.method<&TfrmControls::CtlSelect>("CtlSelect");
})

namespace {

// ItemIndex comes before Items in rgKind on purpose: a layout may list them in any order.
constexpr const char* controlsLayout = R"(object frmControls: TfrmControls
  Width = 500
  Height = 400
  object cbCity: TComboBox
    Left = 8
    Top = 8
    Style = csDropDownList
    Items.Strings = (
      'Beijing'
      'Chengdu'
      'Shanghai')
    ItemIndex = 0
    TabOrder = 0
    OnChange = CtlChange
    OnClick = CtlClick
    OnSelect = CtlSelect
  end
  object cbFree: TComboBox
    Left = 8
    Top = 40
    Items.Strings = (
      'one'
      'two')
    Text = 'two'
    TabOrder = 1
    OnChange = CtlChange
  end
  object memNote: TMemo
    Left = 8
    Top = 70
    Lines.Strings = (
      'first'
      'second')
    TabOrder = 2
    OnChange = CtlChange
  end
  object rgKind: TRadioGroup
    Left = 200
    Top = 8
    Caption = 'Kind'
    ItemIndex = 2
    Items.Strings = (
      'A'
      'B'
      'C')
    TabOrder = 3
    OnClick = CtlClick
  end
  object gbOpts: TGroupBox
    Left = 200
    Top = 120
    Caption = 'Options'
    TabOrder = 4
    object rbLeft: TRadioButton
      Left = 8
      Top = 20
      Checked = True
      TabOrder = 0
      OnClick = CtlClick
    end
    object rbRight: TRadioButton
      Left = 8
      Top = 40
      TabOrder = 1
      OnClick = CtlClick
    end
  end
  object lbNames: TListBox
    Left = 8
    Top = 200
    Items.Strings = (
      'x'
      'y'
      'z')
    TabOrder = 5
    OnClick = CtlClick
  end
  object bbYes: TBitBtn
    Left = 300
    Top = 330
    Caption = 'Sure'
    Kind = bkYes
    TabOrder = 7
  end
  object sbBold: TSpeedButton
    Left = 300
    Top = 360
    GroupIndex = 1
    Down = True
    OnClick = CtlClick
  end
  object sbItalic: TSpeedButton
    Left = 330
    Top = 360
    GroupIndex = 1
    OnClick = CtlClick
  end
  object btnOk: TButton
    Left = 300
    Top = 300
    Default = True
    TabOrder = 6
    OnClick = CtlClick
  end
end
)";

class ControlsTest : public ::testing::Test {
protected:
    // Each test gets a freshly streamed form, deleted in TearDown.
    void SetUp() override { form = TForm::CreateFromLayout<TfrmControls>(nullptr, controlsLayout); }
    void TearDown() override { delete form; }

    // Looks the component up by name and casts it. A wrong name or type records a failure and
    // returns null.
    template <class T> T* find(const char* name) {
        auto* c = dynamic_cast<T*>(form->FindComponent(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void show() {
        form->Show();
        testdriver::ProcessMessages();
        // The log is cleared after showing, so only the test's own actions are recorded.
        form->log.clear();
    }

    TfrmControls* form = nullptr;
};

TEST_F(ControlsTest, LayoutStreamsItemsSelectionAndLines) {
    auto* city = find<TComboBox>("cbCity");
    EXPECT_EQ(city->Items()->Count(), 3);
    EXPECT_EQ(city->ItemIndex(), 0);
    EXPECT_EQ(city->Text(), "Beijing");
    auto* free = find<TComboBox>("cbFree");
    // Text 'two' names the second item, so ItemIndex is 1.
    EXPECT_EQ(free->ItemIndex(), 1) << "Text names an item";
    auto* memo = find<TMemo>("memNote");
    // Lines are joined with CRLF, with no line break after the last one.
    EXPECT_EQ(memo->Text(), "first\r\nsecond");
    auto* kind = find<TRadioGroup>("rgKind");
    // rgKind's ItemIndex 2 is streamed before its Items and is still kept.
    EXPECT_EQ(kind->ItemIndex(), 2) << "kept although Items came later";
    EXPECT_TRUE(find<TRadioButton>("rbLeft")->Checked());
    // A list box without ItemIndex in the layout starts at -1.
    EXPECT_EQ(find<TListBox>("lbNames")->ItemIndex(), -1);
    EXPECT_TRUE(form->log.empty()) << "no events while loading";
}

TEST_F(ControlsTest, ComboTextAndItemIndexFollowEachOther) {
    struct Case {
        const char* combo;
        const char* text;
        int index;
        const char* shown;
    };
    const Case cases[] = {
        {"cbCity", "Shanghai", 2, "Shanghai"},
        {"cbCity", "Nowhere", -1, ""}, // a list-only combo shows only items
        {"cbCity", "", -1, ""},
        {"cbFree", "one", 0, "one"},
        {"cbFree", "ONE", -1, "ONE"}, // exact match only
        {"cbFree", "typed", -1, "typed"},
    };
    for (const Case& c : cases) {
        auto* combo = find<TComboBox>(c.combo);
        combo->SetText(c.text);
        EXPECT_EQ(combo->ItemIndex(), c.index) << c.combo << " " << c.text;
        EXPECT_EQ(combo->Text(), c.shown) << c.combo << " " << c.text;
    }
    auto* city = find<TComboBox>("cbCity");
    city->SetItemIndex(1);
    EXPECT_EQ(city->Text(), "Chengdu");
    // Index 7 is out of range for three items. It clears the selection and the text instead of
    // throwing.
    city->SetItemIndex(7);
    EXPECT_EQ(city->ItemIndex(), -1);
    EXPECT_EQ(city->Text(), "");
    EXPECT_TRUE(form->log.empty()) << "changes from code fire nothing";
}

TEST_F(ControlsTest, ComboSelectionKeepsItsTextWhenItemsChange) {
    auto* city = find<TComboBox>("cbCity");
    city->SetItemIndex(1);
    city->Items()->Insert(0, "Anshan");
    // Inserting before the selected item moves its index from 1 to 2, and the text stays
    // "Chengdu".
    EXPECT_EQ(city->ItemIndex(), 2);
    EXPECT_EQ(city->Text(), "Chengdu");
    // Deleting the selected item (index 2) clears the index and the text.
    city->Items()->Delete(2);
    EXPECT_EQ(city->ItemIndex(), -1);
    EXPECT_EQ(city->Text(), "");
    city->SetSorted(true);
    city->Items()->Add("Aba");
    // Once Sorted is on, Add places "Aba" by order, at index 0.
    EXPECT_EQ(city->Items()->Strings(0), "Aba");
}

TEST_F(ControlsTest, ComboSelectionByKeysFiresClickSelectChange) {
    show();
    auto* city = find<TComboBox>("cbCity");
    testdriver::SendKeyTo(city, VK_DOWN);
    EXPECT_EQ(city->ItemIndex(), 1);
    EXPECT_EQ(city->Text(), "Chengdu");
    // Down from Beijing at index 0 selects index 1. It fires click, then select, then change, in
    // that order.
    EXPECT_EQ(form->log,
              (std::vector<std::string>{"cbCity.click", "cbCity.select", "cbCity.change"}));
    form->log.clear();
    // Typing a first letter picks the item starting with it.
    testdriver::TypeText("S");
    // "S" jumps to Shanghai, the item starting with that letter. Only the last entry is checked.
    EXPECT_EQ(city->Text(), "Shanghai");
    EXPECT_EQ(form->log.back(), "cbCity.change");
    form->log.clear();
    // Up from Shanghai at index 2 goes back to 1.
    testdriver::SendKey(VK_UP);
    EXPECT_EQ(city->ItemIndex(), 1);
    // Down on the last item has nowhere to go: no events.
    city->SetItemIndex(2);
    form->log.clear();
    testdriver::SendKey(VK_DOWN);
    EXPECT_EQ(city->ItemIndex(), 2);
    EXPECT_TRUE(form->log.empty());
}

TEST_F(ControlsTest, EditableComboTakesTypedText) {
    show();
    auto* free = find<TComboBox>("cbFree");
    testdriver::Focus(free);
    // The text is cleared after focusing, and the log is cleared next, so only the typed
    // characters are counted.
    free->SetText("");
    form->log.clear();
    testdriver::TypeText("on");
    EXPECT_EQ(free->Text(), "on");
    // "on" matches no item exactly, so the index stays -1.
    EXPECT_EQ(free->ItemIndex(), -1);
    testdriver::TypeText("e");
    EXPECT_EQ(free->ItemIndex(), 0);
    // Three characters, "o", "n" and "e", give three OnChange entries. The last one completes
    // "one", which selects item 0.
    EXPECT_EQ(form->log.size(), 3u) << "one OnChange per typed character";
}

TEST_F(ControlsTest, MemoLinesAndTextStayInStep) {
    auto* memo = find<TMemo>("memNote");
    memo->Lines()->Add("third");
    EXPECT_EQ(memo->Text(), "first\r\nsecond\r\nthird");
    // Both CRLF and a bare LF break lines, so "a\r\nb\nc" gives 3 lines.
    memo->SetText("a\r\nb\nc");
    ASSERT_EQ(memo->Lines()->Count(), 3);
    EXPECT_EQ(memo->Lines()->Strings(2), "c");
    memo->Lines()->Clear();
    EXPECT_EQ(memo->Text(), "");
    // Add, SetText and Clear each fire OnChange once, unlike the combo, whose changes from code
    // fire nothing.
    EXPECT_EQ(form->log,
              (std::vector<std::string>{"memNote.change", "memNote.change", "memNote.change"}));
}

TEST_F(ControlsTest, MemoEnterBreaksTheLineUnlessWantReturnsIsOff) {
    show();
    auto* memo = find<TMemo>("memNote");
    memo->SetText("ab");
    testdriver::Focus(memo);
    // The caret is placed at the end of "ab", so Enter opens a new line and "c" goes onto it.
    memo->SetSelStart(2);
    form->log.clear();
    testdriver::SendKey(VK_RETURN);
    testdriver::TypeText("c");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(memo->Lines()->Strings(1), "c");
    // With WantReturns on, the memo takes Enter itself and the form's default button btnOk is not
    // clicked.
    EXPECT_TRUE(std::find(form->log.begin(), form->log.end(), "btnOk.click") == form->log.end());
    memo->SetWantReturns(false);
    form->log.clear();
    testdriver::SendKey(VK_RETURN);
    // With WantReturns off, Enter goes on to the form, which clicks the default button btnOk.
    EXPECT_EQ(form->log, (std::vector<std::string>{"btnOk.click"})) << "Enter went to the form";
}

TEST_F(ControlsTest, RadioButtonsOfOneParentAreExclusive) {
    auto* left = find<TRadioButton>("rbLeft");
    auto* right = find<TRadioButton>("rbRight");
    // A radio button elsewhere on the form is not a sibling.
    auto* other = new TRadioButton(form);
    other->SetParent(form);
    other->SetChecked(true);
    EXPECT_TRUE(left->Checked());
    right->SetChecked(true);
    // Checking rbRight unchecks rbLeft, its sibling in gbOpts, but not the radio button placed on
    // the form.
    EXPECT_FALSE(left->Checked());
    EXPECT_TRUE(other->Checked());
    // Checking from code fires OnClick when the state changes.
    EXPECT_EQ(form->log.back(), "rbRight.click");
    form->log.clear();
    right->SetChecked(true);
    EXPECT_TRUE(form->log.empty()) << "no change, no click";
}

TEST_F(ControlsTest, RadioButtonClickedByMouseChecksIt) {
    show();
    auto* right = find<TRadioButton>("rbRight");
    testdriver::Click(right);
    EXPECT_TRUE(right->Checked());
    EXPECT_FALSE(find<TRadioButton>("rbLeft")->Checked());
    EXPECT_EQ(form->log, (std::vector<std::string>{"rbRight.click"}));
}

// A radio group whose field refuses changes, like a read-only data-aware group.
class TLockedRadioGroup : public TRadioGroup {
public:
    using TRadioGroup::TRadioGroup;
    // Starts locked, so CanModify refuses any change until the test unlocks it.
    bool locked = true;

protected:
    bool CanModify() const override { return !locked; }
};

TEST_F(ControlsTest, RadioGroupSelection) {
    auto* kind = find<TRadioGroup>("rgKind");
    kind->SetItemIndex(0);
    // Setting ItemIndex from code fires OnClick here, unlike the combo.
    EXPECT_EQ(form->log, (std::vector<std::string>{"rgKind.click"}));
    kind->SetItemIndex(5);
    // Index 5 is out of range for three items and clears the selection.
    EXPECT_EQ(kind->ItemIndex(), -1);
    kind->SetColumns(0);
    // Zero columns is raised to the minimum of 1.
    EXPECT_EQ(kind->Columns(), 1);
    kind->SetItemIndex(2);
    kind->Items()->Delete(2);
    EXPECT_EQ(kind->ItemIndex(), -1) << "the checked item went away";

    TLockedRadioGroup locked(form);
    locked.Items()->Add("p");
    locked.Items()->Add("q");
    // A click coming from the window asks CanModify first. While locked, it is refused and
    // ItemIndex stays -1.
    locked.ItemClickedByWindow(1);
    EXPECT_EQ(locked.ItemIndex(), -1);
    locked.locked = false;
    locked.ItemClickedByWindow(1);
    EXPECT_EQ(locked.ItemIndex(), 1);
}

TEST_F(ControlsTest, ListBoxSelection) {
    auto* list = find<TListBox>("lbNames");
    list->SetItemIndex(1);
    EXPECT_TRUE(list->Selected(1));
    EXPECT_FALSE(list->Selected(0));
    // Index 3 is past the three items, and -1 is below the range. Both throw.
    EXPECT_THROW((void)list->Selected(3), EListError);
    EXPECT_THROW(list->SetSelected(-1, true), EListError);
    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    // Index 1 stays selected when MultiSelect is turned on, so adding 0 and 2 gives 3 selected
    // items.
    EXPECT_EQ(list->SelCount(), 3);
    list->Items()->Add("w");
    EXPECT_EQ(list->SelCount(), 0) << "changing the items drops a multi-selection";
}

TEST_F(ControlsTest, ListBoxArrowsMoveTheSelection) {
    show();
    auto* list = find<TListBox>("lbNames");
    list->SetItemIndex(0);
    testdriver::SendKeyTo(list, VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 1);
    // An arrow key fires OnClick, even though the selection changed through the keyboard.
    EXPECT_EQ(form->log, (std::vector<std::string>{"lbNames.click"}));
}

TEST_F(ControlsTest, BitBtnKindsSetResultDefaultCancelAndCaption) {
    struct Case {
        TBitBtnKind kind;
        int result;
        bool isDefault;
        bool isCancel;
        const char* caption;
    };
    const Case cases[] = {
        {bkOK, mrOk, true, false, "OK"},
        {bkCancel, mrCancel, false, true, "Cancel"},
        {bkYes, mrYes, true, false, "&Yes"},
        {bkNo, mrNo, false, true, "&No"},
        {bkAbort, mrAbort, false, false, "Abort"},
        {bkRetry, mrRetry, false, false, "&Retry"},
        {bkIgnore, mrIgnore, false, false, "&Ignore"},
        {bkAll, mrAll, false, false, "&All"},
        {bkClose, mrNone, false, false, "&Close"},
    };
    for (const Case& c : cases) {
        TBitBtn button(form);
        button.SetCaption("Mine");
        button.SetKind(c.kind);
        EXPECT_EQ(button.ModalResult(), c.result) << c.caption;
        EXPECT_EQ(button.Default(), c.isDefault) << c.caption;
        EXPECT_EQ(button.Cancel(), c.isCancel) << c.caption;
        EXPECT_EQ(button.Caption(), c.caption) << "set from code, the kind's caption wins";
    }
    auto* yes = find<TBitBtn>("bbYes");
    EXPECT_EQ(yes->Caption(), "Sure") << "a layout's own caption stays";
    EXPECT_EQ(yes->ModalResult(), mrYes);
    yes->Click();
    // Clicking a button with a ModalResult passes that value to its form.
    EXPECT_EQ(form->ModalResult(), mrYes);
}

TEST_F(ControlsTest, BitBtnCloseClosesItsForm) {
    show();
    auto* close = new TBitBtn(form);
    close->SetParent(form);
    close->SetKind(bkClose);
    close->OnClick = TNotifyEvent::bind<&TfrmControls::CtlClick>(form);
    close->Click();
    // A bkClose button closes its form and does not run the OnClick bound to it.
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(form->log.empty()) << "closing replaces OnClick";
}

TEST_F(ControlsTest, SpeedButtonsOfAGroupGoDownOneAtATime) {
    auto* bold = find<TSpeedButton>("sbBold");
    auto* italic = find<TSpeedButton>("sbItalic");
    // Down was streamed before GroupIndex, yet it holds, so Down is checked against the group only
    // after loading.
    EXPECT_TRUE(bold->Down()) << "streamed before GroupIndex was known";
    italic->Click();
    EXPECT_TRUE(italic->Down());
    EXPECT_FALSE(bold->Down());
    italic->Click();
    EXPECT_TRUE(italic->Down()) << "the group keeps one down";
    italic->SetAllowAllUp(true);
    italic->Click();
    EXPECT_FALSE(italic->Down());
    // Every click fires OnClick, even the one that leaves the button down as it was.
    EXPECT_EQ(form->log,
              (std::vector<std::string>{"sbItalic.click", "sbItalic.click", "sbItalic.click"}));
    // Ungrouped buttons never stay down.
    TSpeedButton plain(form);
    plain.SetDown(true);
    // With GroupIndex 0, SetDown(true) is ignored.
    EXPECT_FALSE(plain.Down());
    bold->SetDown(true);
    bold->SetGroupIndex(0);
    // Setting GroupIndex back to 0 raises a button that was down.
    EXPECT_FALSE(bold->Down());
}

TEST_F(ControlsTest, SpeedButtonClickedByMouse) {
    show();
    auto* italic = find<TSpeedButton>("sbItalic");
    testdriver::Click(italic);
    EXPECT_TRUE(italic->Down());
    EXPECT_FALSE(find<TSpeedButton>("sbBold")->Down());
    EXPECT_EQ(form->log, (std::vector<std::string>{"sbItalic.click"}));
}

class TimerProbe : public TComponent {
public:
    using TComponent::TComponent;
    int ticks = 0;
    TTimer* stopAt3 = nullptr;
    // Counts ticks, and on the third tick disables the timer it was given, from inside its own
    // handler.
    void Tick(TObject*) {
        if (++ticks == 3 && stopAt3)
            stopAt3->SetEnabled(false);
    }
};

// CLOCK_MONOTONIC is not moved by wall-clock changes, so the time spans measured from it stay
// correct.
double secondsNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the event loop for about seconds.
void spin(double seconds) {
    // A busy loop that processes messages until the deadline passes.
    double end = secondsNow() + seconds;
    while (secondsNow() < end)
        testdriver::ProcessMessages();
}

TEST(TimerTest, TicksFromTheEventLoopWhileEnabledWithAHandler) {
    TimerProbe probe;
    TTimer timer(&probe);
    timer.SetInterval(5);
    // An interval is set but there is no OnTimer handler yet, so the timer does not run.
    EXPECT_FALSE(timer.Running()) << "no OnTimer yet";
    timer.OnTimer = TNotifyEvent::bind<&TimerProbe::Tick>(&probe);
    timer.Restart();
    EXPECT_TRUE(timer.Running());
    // stopAt3 is set after Restart. No tick can arrive before the event loop runs below.
    probe.stopAt3 = &timer;
    // The 2-second deadline bounds the wait in case the timer never fires.
    double end = secondsNow() + 2;
    while (probe.ticks < 3 && secondsNow() < end)
        testdriver::ProcessMessages();
    EXPECT_EQ(probe.ticks, 3);
    EXPECT_FALSE(timer.Running()) << "disabled from its own handler";
    // About 50 ms, roughly ten intervals of 5 ms, passes with no further ticks after the timer was
    // disabled.
    spin(0.05);
    EXPECT_EQ(probe.ticks, 3);
    timer.SetEnabled(true);
    timer.SetInterval(0);
    // An interval of 0 stops the timer, even though it is enabled and has a handler.
    EXPECT_FALSE(timer.Running());
}

// Bringing a child to the front or sending it back changes only the stacking: the child keeps
// its parent and its place in the tab order.
TEST(ControlStackingTest, FrontAndBackKeepTheParentAndTheTabOrder) {
    TForm form;
    auto* first = new TEdit(&form);
    auto* second = new TEdit(&form);
    auto* third = new TEdit(&form);
    for (TControl* c : {static_cast<TControl*>(first), static_cast<TControl*>(second),
                        static_cast<TControl*>(third)})
        c->SetParent(&form);
    first->BringToFront();
    EXPECT_EQ(first->Parent(), &form);
    // BringToFront moves first to the end of Controls, the top of the stacking, while its TabOrder
    // stays 0.
    EXPECT_EQ(form.Controls(form.ControlCount() - 1), first);
    EXPECT_EQ(first->TabOrder(), 0);
    third->SendToBack();
    EXPECT_EQ(third->Parent(), &form);
    // SendToBack moves third to index 0, while its TabOrder stays 2.
    EXPECT_EQ(form.Controls(0), third);
    EXPECT_EQ(third->TabOrder(), 2);
}

} // namespace
} // namespace rt
