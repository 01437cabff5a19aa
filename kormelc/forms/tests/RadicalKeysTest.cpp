// The maintenance form root's function keys, window messages, Enter key, help and the pick
// window's exchange, on a real form shown offscreen.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/Brokers.h"
#include "forms/RadicalCF.h"
#include "kc/testing/FakeHost.h"
#include "lang/CodeConverter.h"
#include "rt/ui/Grids.h"
#include "rt/ui/Messages.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace kc::testing {

// A maintenance form that records its function-key hooks and answers F2 with a lookup through
// its broker, as a concrete form does.
class TfrmKeyProbe : public TfrmRadical {
    RT_CLASS(TfrmKeyProbe, TfrmRadical)
public:
    // One hook call: which function key's hook ran, the key it got, the control it was given, and
    // the pick phase at the moment of the call.
    struct Hook {
        int which;
        rt::Word key;
        rt::TWinControl* control;
        TPickPhase phase;
    };

    // Every control is created with the form as its owner. edInGrid has the grid as its parent,
    // which is what makes IsInGrid true for it.
    explicit TfrmKeyProbe(rt::TComponent* owner = nullptr) : TfrmRadical(owner) {
        SetName("frmKeyProbe");
        edFirst = std::make_unique<rt::TEdit>(this).release();
        edFirst->SetName("edFirst");
        edFirst->SetParent(this);
        edSecond = std::make_unique<rt::TEdit>(this).release();
        edSecond->SetName("edSecond");
        edSecond->SetParent(this);
        edSecond->SetTop(40);
        gdMain = std::make_unique<rt::TStringGrid>(this).release();
        gdMain->SetName("gdMain");
        gdMain->SetParent(this);
        gdMain->SetTop(80);
        edInGrid = std::make_unique<rt::TEdit>(this).release();
        edInGrid->SetName("edInGrid");
        edInGrid->SetParent(gdMain);
    }

    // The call is recorded before any branch, so every F2 call is counted. In the gathering phase
    // it asks the broker for an ACTMA lookup, which ends up in the pick parameters. In the
    // returning phase it fetches the answer given to SetReturn. Otherwise it runs the root's F2
    // only when callRoot is set.
    void OpenF2Window(rt::Word& key, rt::TWinControl* control) override {
        hooks.push_back({2, key, control, PickState});
        if (PickState == TPickPhase::Gathering && gather) {
            TLookupRequest request;
            request.Table = "ACTMA";
            request.QueryNo = "01";
            request.FieldList = "MB004";
            Brokers()->OpenLookup(request);
        } else if (PickState == TPickPhase::Returning) {
            returned = Brokers()->OpenLookup(TLookupRequest{});
        } else if (callRoot) {
            TfrmRadical::OpenF2Window(key, control);
        }
    }
    void OpenF3Window(rt::Word& key, rt::TWinControl* control) override {
        hooks.push_back({3, key, control, PickState});
    }
    void OpenF4Window(rt::Word& key, rt::TWinControl* control) override {
        hooks.push_back({4, key, control, PickState});
    }
    void OpenF11Window(rt::Word& key, rt::TWinControl* control) override {
        hooks.push_back({11, key, control, PickState});
    }

    rt::TEdit* edFirst = nullptr;
    rt::TEdit* edSecond = nullptr;
    rt::TStringGrid* gdMain = nullptr;
    rt::TEdit* edInGrid = nullptr;
    std::vector<Hook> hooks;
    rt::Variant returned;
    // Off by default, so F2 from the key tests only records the call.
    bool callRoot = false;
    // When cleared, the gathering phase makes no request and OpenParam stays empty.
    bool gather = true;
};

RT_REGISTER_CLASS(TfrmKeyProbe)

namespace {

class RadicalKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(static_cast<TfrmKeyProbe*>(
            CreateRadicalForm(TfrmKeyProbe::StaticClass(), "/opt/kormel/AJSI05C.so")));
        // The manager is set first, and AttachServices then takes the broker's services from the
        // host.
        form->Brokers()->Manager = host.Manager();
        form->Brokers()->AttachServices();
        form->SetBounds(0, 0, 300, 300);
        form->Show();
        // edFirst starts with focus, so key tests begin from a known active control.
        rt::testdriver::Focus(form->edFirst);
    }
    void TearDown() override { form.reset(); }

    TFakeHost host;
    std::unique_ptr<TfrmKeyProbe> form;
};

TEST_F(RadicalKeysTest, FunctionKeysReachTheirHooksWithTheKeyAndTheActiveControl) {
    struct Case {
        rt::Word key;
        int which;
    };
    const Case cases[] = {{rt::VK_F2, 2}, {rt::VK_F3, 3}, {rt::VK_F4, 4}, {rt::VK_F11, 11}};
    for (const Case& c : cases) {
        form->hooks.clear();
        // The key goes to edSecond, and its hook must name edSecond as the control, with the key
        // unchanged.
        rt::testdriver::SendKeyTo(form->edSecond, c.key);
        ASSERT_EQ(form->hooks.size(), 1u) << c.which;
        EXPECT_EQ(form->hooks[0].which, c.which);
        EXPECT_EQ(form->hooks[0].key, c.key);
        EXPECT_EQ(form->hooks[0].control, form->edSecond);
    }
}

TEST_F(RadicalKeysTest, OpenMessagesNameTheirControlAndIgnoreForeignPointers) {
    struct Case {
        rt::UINT msg;
        int which;
        rt::Word key;
    };
    // WM_USER+10 to +13 reach the F2, F3, F4 and F11 hooks. The keys they pass, 113, 114, 115 and
    // 122, are the VK_F2, VK_F3, VK_F4 and VK_F11 codes.
    const Case cases[] = {{rt::WM_USER + 10, 2, 113},
                          {rt::WM_USER + 11, 3, 114},
                          {rt::WM_USER + 12, 4, 115},
                          {rt::WM_USER + 13, 11, 122}};
    rt::TEdit stranger(nullptr);
    for (const Case& c : cases) {
        form->hooks.clear();
        // lParam may carry a control's object pointer, as here, or its window handle, as on the
        // next line. Both resolve to the control.
        rt::SendMessage(form->Handle(), c.msg, 0, reinterpret_cast<rt::LPARAM>(form->edSecond));
        rt::SendMessage(form->Handle(), c.msg, 0, form->edFirst->Handle());
        // A control of no form of ours, and a value that is no control at all.
        rt::SendMessage(form->Handle(), c.msg, 0, reinterpret_cast<rt::LPARAM>(&stranger));
        rt::SendMessage(form->Handle(), c.msg, 0, 12345678);
        // All four messages reach the hook. The stranger control, which belongs to no form here,
        // and the arbitrary number both arrive as a null control instead of being dereferenced.
        ASSERT_EQ(form->hooks.size(), 4u) << c.which;
        EXPECT_EQ(form->hooks[0].which, c.which);
        EXPECT_EQ(form->hooks[0].key, c.key);
        EXPECT_EQ(form->hooks[0].control, form->edSecond);
        EXPECT_EQ(form->hooks[1].control, form->edFirst);
        EXPECT_EQ(form->hooks[2].control, nullptr);
        EXPECT_EQ(form->hooks[3].control, nullptr);
    }
}

TEST_F(RadicalKeysTest, RootF2FocusesTheControlUnlessItSitsInAGrid) {
    form->callRoot = true;
    rt::Word key = rt::VK_F2;
    form->TfrmRadical::OpenF2Window(key, form->edSecond);
    // Messages are processed so that any queued focus change is applied before ActiveControl is
    // read.
    rt::testdriver::ProcessMessages();
    EXPECT_EQ(form->ActiveControl(), form->edSecond);
    // A control inside a grid is not focused, so edSecond keeps the focus. A null control on the
    // next call changes nothing either.
    form->TfrmRadical::OpenF2Window(key, form->edInGrid);
    rt::testdriver::ProcessMessages();
    EXPECT_EQ(form->ActiveControl(), form->edSecond);
    form->TfrmRadical::OpenF2Window(key, nullptr);
    EXPECT_EQ(form->ActiveControl(), form->edSecond);
}

TEST_F(RadicalKeysTest, EnterMovesToTheNextControlOutsideGrids) {
    rt::testdriver::SendKeyTo(form->edFirst, rt::VK_RETURN);
    rt::testdriver::ProcessMessages();
    EXPECT_EQ(form->ActiveControl(), form->edSecond);
    // Inside a grid Enter belongs to the grid.
    rt::testdriver::SendKeyTo(form->edInGrid, rt::VK_RETURN);
    rt::testdriver::ProcessMessages();
    EXPECT_EQ(form->ActiveControl(), form->edInGrid);
    EXPECT_TRUE(IsInGrid(form->edInGrid));
    EXPECT_TRUE(IsInGrid(form->gdMain));
    EXPECT_FALSE(IsInGrid(form->edFirst));
}

TEST_F(RadicalKeysTest, F1AsksTheHostForTheProgramsHelp) {
    host.manager->On("CallHelp", [](auto&) { return Variant(); });
    rt::testdriver::SendKeyTo(form->edFirst, rt::VK_F1);
    const auto calls = host.manager->CallsOf("CallHelp");
    ASSERT_EQ(calls.size(), 1u);
    // The adjacent literals "1105" and "0000" join into one string. CallHelp therefore gets two
    // texts: "AJS" and "11050000".
    EXPECT_EQ(Texts(calls[0].Args.at(0)), (std::vector<AnsiString>{"AJS", "1105"
                                                                          "0000"}));
}

// The fourth character picks two digits, and the two digits ending the code follow them. For
// example, "AJSI05" gives 'I' to "11" and then "05", making "1105". An unknown letter, or a code
// shorter than four characters, gives "".
TEST(RadicalHelpTest, TopicBaseFollowsTheFourthCharacterOfTheProgramCode) {
    struct Case {
        const char* code;
        const char* base;
    };
    const Case cases[] = {{"AJSI05", "1105"},
                          {"AJSQ12", "1412"},
                          {"ASTA07", "6407"},
                          {"ASTM33", "8433"},
                          {"ASTX05", ""},
                          {"AJS", ""},
                          {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(HelpTopicBaseOf(c.code), c.base) << c.code;
}

TEST_F(RadicalKeysTest, PickParametersCarryTheRequestTheFormGatheredAndTheRights) {
    form->UserPowers = PowerBit(power::GroupAReadOnly);
    form->DateFormatType = 3;
    form->DateSeparator = "-";
    form->SetCaption("Types");
    // PickState is set to Returning beforehand. The hook still sees Gathering, so
    // GetBaseClassParam sets the phase itself and leaves it Idle afterwards.
    form->PickState = TPickPhase::Returning;
    TPickParams params;
    form->GetBaseClassParam(form->edSecond, params);
    ASSERT_EQ(form->hooks.size(), 1u);
    EXPECT_EQ(form->hooks[0].phase, TPickPhase::Gathering);
    EXPECT_EQ(form->hooks[0].control, form->edSecond);
    EXPECT_EQ(form->PickState, TPickPhase::Idle);
    // The lookup the form asked for went into the parameters, not to the pick-list service.
    EXPECT_TRUE(host.f2Window->CallsOf("F2GetData").empty());
    ASSERT_TRUE(rt::VarIsArray(params.OpenParam));
    // Element 0 of OpenParam holds the request's table and element 7 its field list.
    EXPECT_EQ(Texts(params.OpenParam)[0], "ACTMA");
    EXPECT_EQ(Texts(params.OpenParam)[7], "MB004");
    EXPECT_EQ(params.DateFormatType, 3);
    EXPECT_EQ(params.DateSeparator, "-");
    // UserPowers holds only the group A read-only right, and that is enough for group A to count
    // as visible while group B is not.
    EXPECT_TRUE(params.GroupAVisible);
    EXPECT_FALSE(params.GroupBVisible);
    EXPECT_EQ(params.Caption, "Types");
    EXPECT_EQ(params.UICodePage, form->ZvConverter->UICodePage());
    ASSERT_TRUE(params.ToUIText);
    // ASCII text passes through the interface converter unchanged.
    EXPECT_EQ(rt::VarToStr(params.ToUIText(Variant("abc"))), "abc");

    // A second exchange starts from an empty request.
    form->UserPowers = PowerBit(power::GroupBVisible);
    form->hooks.clear();
    form->gather = false;
    TPickParams again;
    // A null control is accepted. With gather off, the hook makes no request and OpenParam stays
    // empty.
    form->GetBaseClassParam(nullptr, again);
    EXPECT_TRUE(rt::VarIsEmpty(again.OpenParam));
    EXPECT_FALSE(again.GroupAVisible);
    EXPECT_TRUE(again.GroupBVisible);
}

TEST_F(RadicalKeysTest, SetReturnHandsTheAnswerToTheFormsF2Hook) {
    const Variant answer = rt::VarArrayOf({rt::VarArrayOf({Variant("1101"), Variant("Cash")})});
    // SetReturn runs the F2 hook in the Returning phase with key VK_F2, and then leaves the phase
    // Idle.
    form->SetReturn(form->edFirst, answer);
    ASSERT_EQ(form->hooks.size(), 1u);
    EXPECT_EQ(form->hooks[0].phase, TPickPhase::Returning);
    EXPECT_EQ(form->hooks[0].key, rt::VK_F2);
    EXPECT_EQ(form->PickState, TPickPhase::Idle);
    EXPECT_EQ(Texts(form->returned.GetElement({0})), (std::vector<AnsiString>{"1101", "Cash"}));
    EXPECT_TRUE(host.f2Window->CallsOf("F2GetData").empty());
}

TEST_F(RadicalKeysTest, AnF2KeyEndsAnExchangeLeftOpen) {
    form->PickState = TPickPhase::Returning;
    // A real F2 key resets a phase left at Returning to Idle before the hook runs.
    rt::testdriver::SendKeyTo(form->edFirst, rt::VK_F2);
    ASSERT_EQ(form->hooks.size(), 1u);
    EXPECT_EQ(form->hooks[0].phase, TPickPhase::Idle);
}

} // namespace
} // namespace kc::testing
