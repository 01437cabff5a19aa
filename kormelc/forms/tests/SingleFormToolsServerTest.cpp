// The single-table maintenance window against the real application server: the actions each
// user's rights and the record's owner allow, EX_POWER and the action mask, paging and page
// locks, the calculator, the grid's titles, colours, user fields, settings and views.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/SingleCD.h"
#include "forms/OptionsDlg.h"
#include "forms/tests/SingleProbe.h"
#include "rt/ui/StdCtrls.h"

namespace kc::testing {
namespace {

// Checks which actions the single-table probe window enables for different users and records, and
// its helper tools, against the real server. A rights case names a user and a record's two keys,
// together with the expected add, edit, delete and print states. The first test opens the window
// for each case, moves to the record, refreshes and compares menu items with their buttons. Other
// tests cover EX_POWER strings and the Rights mask, page cycling and locks, scripted calculator
// and counter brokers, grid title sorting and colours, options, colour rows, saved layouts and
// column toggles.
struct RightsCase {
    const char* name;
    const char* user;
    const char* nature;
    const char* type;
    bool add;
    bool edit;
    bool remove;
    bool print;
};

TEST_F(SingleFormTest, RightsOfTheUserAndOfTheRecordsOwnerDecideTheActions) {
    // LIN's three cases differ only by the record, so the record decides edit and delete, while
    // add and print stay the same.
    const RightsCase cases[] = {
        {"administrator", "DS", "C0", "1102", true, true, true, true},
        {"owner rights: own record", "LIN", "C0", "1102", true, true, true, true},
        {"owner rights: same group's record", "LIN", "C0", "1103", true, true, false, true},
        {"owner rights: other group's record", "LIN", "C0", "1101", true, false, false, true},
        {"read-only user with EX_POWER", "ZHAO", "C0", "1102", false, false, false, true},
    };
    for (const RightsCase& c : cases) {
        start(c.user);
        // A report name is set before the check, and every case expects print to be enabled.
        form->PrintReportName = "AJSR05";
        gotoRecord(c.nature, c.type);
        // Refreshes after moving, so the states match the record now shown.
        form->RefreshActionStates();
        expectEnabled(*form,
                      {{"miAdd", c.add},
                       {"btnAdd", c.add},
                       {"miEdit", c.edit},
                       {"btnEdit", c.edit},
                       {"miDelete", c.remove},
                       {"btnDelete", c.remove},
                       {"btnPrint", c.print},
                       {"miQuery", true}},
                      c.name);
        form.reset();
    }
}

// No RefreshActionStates call here: moving to another record updates the edit and delete items by
// itself.
TEST_F(SingleFormTest, ScrollingToAnotherOwnersRecordSwitchesTheRights) {
    start("LIN");
    gotoRecord("C0", "1102");
    EXPECT_TRUE(form->miDelete->Enabled());
    gotoRecord("C0", "1101");
    EXPECT_FALSE(form->miEdit->Enabled());
    EXPECT_FALSE(form->miDelete->Enabled());
    gotoRecord("C0", "1103");
    EXPECT_TRUE(form->miEdit->Enabled());
    EXPECT_FALSE(form->miDelete->Enabled());
}

TEST_F(SingleFormTest, ExPowerAndTheActionMaskOverrideTheRights) {
    start("ZHAO");
    // ZHAO's server settings disable add and delete by EX_POWER.
    EXPECT_EQ(form->ExPower, "btnDelete=N;btnAdd=N");
    // Y enables and N disables, each for the named component only, so miEdit keeps what the rights
    // give it.
    form->ExPower = "btnEdit=Y;btnDelete=N;miOK=Y";
    form->RefreshActionStates();
    EXPECT_TRUE(form->btnEdit->Enabled()) << "EX_POWER enables what the rights do not";
    EXPECT_FALSE(form->miEdit->Enabled()) << "only the named component";
    EXPECT_TRUE(form->miOK->Enabled()) << "also over the single-table form's own actions";
    form.reset();

    start("DS");
    // The mask clears the delete and add bits and keeps edit.
    form->Rights = RIGHTS_ALL & ~RIGHT_DELETE & ~RIGHT_ADD;
    form->RefreshActionStates();
    expectEnabled(*form, {{"miDelete", false}, {"miAdd", false}, {"miEdit", true}}, "mask");
}

TEST_F(SingleFormTest, CtrlTabInEditModeNeverReachesTheBrowsePage) {
    start("DS");
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    std::vector<rt::TTabSheet*> seen;
    // In edit mode, Ctrl+Tab alternates between the two detail pages.
    for (int i = 0; i < 5; ++i) {
        key(rt::VK_TAB, ctrl);
        seen.push_back(form->pgHead->ActivePage());
    }
    EXPECT_EQ(seen, (std::vector<rt::TTabSheet*>{form->tbsHead2, form->tbsHead1, form->tbsHead2,
                                                 form->tbsHead1, form->tbsHead2}));
    key(rt::VK_NEXT, ctrl);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    // Backwards from the first page: the last detail page whose tab shows.
    key(rt::VK_TAB, rt::TShiftState{rt::ssCtrl, rt::ssShift});
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead2);
    key(rt::VK_PRIOR, ctrl);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    // A click on the browse tab in edit mode goes back.
    form->pgHead->TabClickedByWindow(form->pgHead->PageCount() - 1);
    EXPECT_NE(form->pgHead->ActivePage(), form->tbsBrowse);
}

TEST_F(SingleFormTest, PlusInANumericFieldOpensTheCalculatorOnIt) {
    start("DS");
    auto calculator = std::make_shared<TScriptedObject>();
    std::vector<AnsiString> expressions;
    // Records each expression it is given and answers 12.5.
    calculator->On("GetCalcValue", [&](std::vector<Variant>& a) {
        expressions.push_back(rt::VarToStr(a.at(0)));
        return Variant("12.5");
    });
    form->Brokers()->F2Window = Variant(rt::DispatchRef(calculator));
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    form->pgHead->SetActivePage(form->tbsHead2);
    // '+' in the numeric edAmount calls the calculator instead of typing.
    typeInto(form->edAmount, "+");
    ASSERT_EQ(expressions.size(), 1u);
    // The calculator's answer lands in UDF53, the field behind edAmount.
    EXPECT_EQ(data()->FieldByName("UDF53")->AsFloat(), 12.5);
    EXPECT_EQ(form->edAmount->Text().find('+'), AnsiString::npos) << "the key is not typed";
    // A text field takes the key as typed.
    typeInto(form->edMB019, "+");
    EXPECT_EQ(expressions.size(), 1u);
    // The menu command works on the focused control.
    rt::testdriver::Focus(form->edAmount);
    form->miCacl->Click();
    EXPECT_EQ(expressions.size(), 2u);
    // The menu command passes the field's current value, 12.5, as its expression.
    EXPECT_EQ(expressions[1], "12.5");
}

TEST_F(SingleFormTest, TitleClicksSortByTheColumnBothWays) {
    start("DS");
    TdmSingle* module = form->SingleModule();
    // The first click sorts by MB002 and shows image 0; a second click reverses the order and
    // shows image 1.
    form->gdHeadTitleButtonClick(form->gdHead, "MB002");
    ASSERT_NE(module->SortField(), nullptr);
    rt::TTitleImageAttributes image;
    form->gdHeadCalcTitleImage(form->gdHead, module->SortField(), image);
    EXPECT_EQ(image.ImageIndex, 0);
    form->gdHeadTitleButtonClick(form->gdHead, "MB002");
    rt::TTitleImageAttributes again;
    form->gdHeadCalcTitleImage(form->gdHead, module->SortField(), again);
    EXPECT_EQ(again.ImageIndex, 1);
    // Key titles take the key colour.
    rt::TColor colour = rt::clWindow;
    rt::TAlignment alignment = rt::taCenter;
    form->gdHeadCalcTitleAttributes(form->gdHead, "MB001", nullptr, alignment, colour);
    EXPECT_EQ(colour, KeyFieldColor);
}

TEST_F(SingleFormTest, F2OnAReadOnlyControlOpensNothing) {
    start("DS");
    form->edMB003->SetReadOnly(true);
    rt::Word k = rt::VK_F2;
    // The key is passed by reference: the read-only control gets 0, while the writable edMB002
    // keeps VK_F2.
    form->OpenF2Window(k, form->edMB003);
    EXPECT_EQ(k, 0);
    k = rt::VK_F2;
    form->OpenF2Window(k, form->edMB002);
    EXPECT_EQ(k, rt::VK_F2);
    k = rt::VK_F11;
    form->OpenF11Window(k, form->edMB002);
    EXPECT_EQ(k, 0) << "no document references in this program";
}

TEST_F(SingleFormTest, PageLocksSendTheUserBack) {
    start("DS");
    gotoRecord("C0", "1102");
    key(rt::VK_F7);
    // Right 16 locks page 1; page 0 is never locked.
    form->UserPowers |= PowerBit(16);
    key(rt::VK_TAB, ctrl);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead1);
    // Clearing the bit again lets Ctrl+Tab reach page two.
    form->UserPowers &= ~PowerBit(16);
    key(rt::VK_TAB, ctrl);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsHead2);
}

TEST_F(SingleFormTest, QuickFindIsOfferedOnlyInAGrid) {
    start("DS");
    // The click updates mnSearch: it is enabled with focus in the grid, but not after F5 moves
    // focus to edMB001.
    form->MenuItem11Click(form->MenuItem11);
    EXPECT_TRUE(form->mnSearch->Enabled());
    key(rt::VK_F5);
    form->MenuItem11Click(form->MenuItem11);
    EXPECT_FALSE(form->mnSearch->Enabled());
}

TEST_F(SingleFormTest, EntryControlsShowKeysRequiredFieldsAndUserFieldLabels) {
    start("DS");
    EXPECT_EQ(form->edMB001->Color(), KeyFieldColor);
    EXPECT_EQ(form->edMB002->Color(), KeyFieldColor);
    EXPECT_EQ(form->edMB019->Color(), RequiredEntryColor);
    EXPECT_NE(form->edMB003->Color(), RequiredEntryColor);
    // The user-defined fields bind to their edits, leave the grid and take a label.
    auto* udf = static_cast<TZvDBEdit*>(form->FindComponent("edUDF01"));
    ASSERT_NE(udf, nullptr);
    rt::TField* udf01 = data()->FieldByName("UDF01");
    EXPECT_EQ(udf->Field(), udf01);
    // The user field is hidden in the grid but still bound to its edit.
    EXPECT_FALSE(udf01->Visible());
    EXPECT_EQ(udf->Caption(), udf01->DisplayLabel());
    EXPECT_EQ(udf01->DisplayLabel(), gbk("自定义项1")) << "no definition answered";
}

TEST_F(SingleFormTest, AKeyNumberThatCannotBeHadIsUnknownAndReported) {
    start("DS");
    door.Answer(rt::mrOk);
    AnsiString number;
    // The number comes back as "unknown", and the error dialog it raises uses the queued answer.
    form->NextKeyNumber(number);
    EXPECT_EQ(number, "unknown");
    EXPECT_EQ(asked(), (std::vector<AnsiString>{"E;000033"}));
}

TEST_F(SingleFormTest, InputSettingsComeFromTheUsersDefinitions) {
    start("DS");
    auto counter = std::make_shared<TScriptedObject>();
    // The counter's services are called by name with their argument array.
    counter->On("GETCOUNTER", [](std::vector<Variant>& a) {
        // Argument 0 is the service name, and element 3 of argument 1 is the settings section.
        if (rt::VarToStr(a.at(0)) != "GetUserDefine")
            return Variant();
        const AnsiString section = rt::VarToStr(a.at(1).GetElement({3}));
        // Section 001 turns IsFocusPageOne off; section 002 throws, so IsKeepOnAdd returns to true
        // even though it was set false.
        if (section == "InputSettings001")
            return Variant("<Settings><IsFocusPageOne>False</IsFocusPageOne></Settings>");
        if (section == "InputSettings002")
            throw rt::EOleException("no settings", rt::DISP_E_UNKNOWNNAME);
        return Variant("");
    });
    form->Brokers()->Counter = Variant(rt::DispatchRef(counter));
    form->IsKeepOnAdd = false;
    form->LoadUserInputSettings();
    EXPECT_FALSE(form->IsFocusPageOne);
    EXPECT_TRUE(form->IsKeepOnAdd) << "a failing call gives the default";
    const auto calls = counter->CallsOf("GETCOUNTER");
    ASSERT_EQ(calls.size(), 2u);
    // The first call's array holds company, user, program and section.
    EXPECT_EQ(Texts(calls[0].Args.at(1)),
              (std::vector<AnsiString>{"DEMO", "DS", "AJSI05", "InputSettings001"}));
}

TEST_F(SingleFormTest, OptionsChangeTheNumberFormatAtOnceAndSendOnlyWhatChanged) {
    start("DS");
    TdmBase* module = form->BaseModule();
    // UDF51 as a number of two decimals.
    module->AddNumberClass(2, "cdsMain:UDF51", 2);
    module->BindNumberFormats("cdsMain:UDF51", 2, false);
    data()->Edit();
    data()->FieldByName("UDF51")->SetAsFloat(1234.5);
    // With thousands grouping on, 1234.5 shows as 1,234.50.
    EXPECT_EQ(data()->FieldByName("UDF51")->DisplayText(), "1,234.50");
    // The currency's decimals are known now; the options' calls go to a recording counter.
    auto counter = std::make_shared<TScriptedObject>();
    counter->On("GETCOUNTER", [](std::vector<Variant>&) { return Variant(""); });
    form->Brokers()->Counter = Variant(rt::DispatchRef(counter));
    auto setCalls = [&] {
        std::vector<std::vector<AnsiString>> sent;
        for (const auto& call : counter->CallsOf("GETCOUNTER"))
            if (rt::VarToStr(call.Args.at(0)) == "SetUserDefine")
                sent.push_back(Texts(call.Args.at(1)));
        return sent;
    };
    // OK without a change sends nothing.
    door.Answer(rt::mrOk);
    form->miOptionsClick(nullptr);
    EXPECT_TRUE(setCalls().empty());
    // The responder callback works on the options dialog while it is shown: it unchecks the
    // thousands box and presses OK.
    door.Answer([](rt::TCustomForm& shown) {
        auto& options = dynamic_cast<TfrmOptions&>(shown);
        options.chkNumberThousand->SetChecked(false);
        options.btnOK->Click();
    });
    form->miOptionsClick(nullptr);
    const auto sent = setCalls();
    ASSERT_EQ(sent.size(), 1u);
    // The single SetUserDefine call carries the all-programs scope, "." and the number settings
    // document.
    EXPECT_EQ(sent[0].at(2), AnsiString(AllProgramsScope));
    EXPECT_EQ(sent[0].at(3), ".");
    EXPECT_EQ(sent[0].at(4), NumberSettingsDocument(true, false, true, true));
    EXPECT_FALSE(module->QuantityFieldThousand);
    // The display drops the separator without reopening the data.
    EXPECT_EQ(data()->FieldByName("UDF51")->DisplayText(), "1234.50");
    // Cancels the edit started above.
    data()->Cancel();
}

TEST_F(SingleFormTest, ColourRowsOfTheCurrentRecordAreAskedByItsKeys) {
    start("DS");
    gotoRecord("C0", "1102");
    EXPECT_TRUE(form->QueryColorsForCurrent());
    // The condition is built from the current record's two keys.
    EXPECT_EQ(form->LastWhere, "AJSMB.MB001='C0' and AJSMB.MB002='1102'");
    rt::TClientDataSet* colours = form->BaseModule()->cdsMainColor;
    EXPECT_TRUE(colours->Active());
    EXPECT_EQ(colours->RecordCount(), 1);

    // With colour management on, a save after a cancel fetches the colour rows of "1=1".
    form->IsColorManage = true;
    key(rt::VK_F7);
    door.Answer(rt::mrOk);
    key(rt::VK_ESCAPE);
    EXPECT_EQ(form->LastWhere, "1=1");
    key(rt::VK_F7);
    key(rt::VK_F12);
    EXPECT_EQ(form->FormMode, 0);
    EXPECT_GT(colours->RecordCount(), 1);
}

TEST_F(SingleFormTest, SavedViewsGoToTheUsersLayoutFile) {
    start("DS");
    form->NG->Click();
    // The layout goes to the client's c_Data folder, under the user's name, in a file named after
    // the program.
    const auto file = scratch.Client() / "c_Data" / "DS" / "AJSI05C.ugs";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[cdsMain]"), std::string::npos) << text;
    EXPECT_NE(text.find("MB002="), std::string::npos) << text;
}

TEST_F(SingleFormTest, ToolBarAndAuditColumnsToggle) {
    start("DS");
    EXPECT_FALSE(data()->FieldByName("CREATOR")->Visible());
    // Ctrl+M checks the manager item and shows the audit column CREATOR; Ctrl+S unchecks the
    // toolbar item and hides the toolbar.
    key('M', ctrl);
    EXPECT_TRUE(form->miManager->Checked());
    EXPECT_TRUE(data()->FieldByName("CREATOR")->Visible());
    key('S', ctrl);
    EXPECT_FALSE(form->miToolBar->Checked());
    EXPECT_FALSE(form->ToolBar1->Visible());
}

} // namespace
} // namespace kc::testing
