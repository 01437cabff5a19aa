// The broker's coded messages (kinds, texts, buttons, the silent abort), the host's program
// launching with its failure texts, and the pick-list window service's calls. Dialogs are
// answered through the modal door.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "data/Brokers.h"
#include "kc/testing/FakeHost.h"
#include "lang/CodeConverter.h"
#include "rt/CodePage.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/testing/TestSupport.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"

namespace kc::testing {
namespace {

// Builds a test form and borrows its broker by reference, gives the broker a fixed caller identity
// and the host's manager, and registers three message texts on the fake host. The tests look up
// these texts as kind followed by code, so ShowMessageCode("E", "000101") finds "E000101".
class BrokerMessagesTest : public ::testing::Test {
protected:
    // Members start in the order they are declared, so acp is set before the form and broker
    // exist. The reference broker can only bind to form->broker because form is declared ahead of
    // it.
    BrokerMessagesTest() : form(std::make_unique<TBrokerTestForm>()), broker(*form->broker) {
        broker.ProgID = "AJSI05";
        broker.UserID = "DS";
        broker.CompanyID = "DEMO";
        broker.CompanyDB = "DEMODB";
        broker.Manager = host.Manager();
        // F2Window and Counter are handed over as ready dispatch references, so none of these
        // tests goes through AttachServices.
        broker.F2Window = Variant(rt::DispatchRef(host.f2Window));
        broker.Counter = Variant(rt::DispatchRef(host.counter));
        host.messages["W000101"] = "Delete %s?";
        host.messages["E000101"] = "Cannot delete %s";
        host.messages["I000007"] = "Saved";
    }

    // The ANSI code page decides whether the dialog text gets its trailing blanks.
    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
    TFakeHost host;
    // The form is destroyed before host because members are destroyed in reverse order, so the
    // broker it owns never outlives the manager it was given.
    std::unique_ptr<TBrokerTestForm> form;
    // Valid only while form lives. It must stay declared after form.
    TBrokers& broker;
};

// Every case answers Cancel, so the returned value shows that ShowMessageCode passes the dialog's
// modal result back unchanged.
TEST_F(BrokerMessagesTest, EachKindHasItsDialogTypeAndButtons) {
    struct Case {
        const char* kind;
        rt::TMsgDlgType type;
        rt::TMsgDlgButtons buttons;
    };
    // T is the only kind that offers YesToAll. D alone gets Yes/No/Cancel, and C, Q and W share
    // OK/Cancel under different dialog types.
    const Case cases[] = {
        {"T", rt::mtError, {rt::mbYes, rt::mbNo, rt::mbCancel, rt::mbYesToAll}},
        {"C", rt::mtWarning, rt::mbOKCancel},
        {"D", rt::mtWarning, rt::mbYesNoCancel},
        {"E", rt::mtError, {rt::mbOK}},
        {"I", rt::mtInformation, {rt::mbOK}},
        {"Q", rt::mtConfirmation, rt::mbOKCancel},
        {"W", rt::mtWarning, rt::mbOKCancel},
        {"X", rt::mtCustom, {rt::mbOK}},
    };
    for (const Case& c : cases) {
        // A fresh responder per case keeps Asked() to that case's single dialog.
        rt::TScopedModalResponder door;
        door.Answer(rt::mrCancel);
        // Default button 2, no abort flag, code page 936, and one argument "7".
        EXPECT_EQ(broker.ShowMessageCode(c.kind, "000101", 2, false, 936, {"7"}), rt::mrCancel)
            << c.kind;
        ASSERT_EQ(door.Asked().size(), 1u) << c.kind;
        EXPECT_EQ(door.Asked()[0].DlgType, c.type) << c.kind;
        EXPECT_EQ(door.Asked()[0].Buttons, c.buttons) << c.kind;
        EXPECT_EQ(door.Asked()[0].Caption, "Document types") << c.kind;
    }
    // T asks with the E text and the question; the others with their own kind.
    const auto asked = host.manager->CallsOf("GetMessage");
    // GetMessage is asked once per case in table order. Entry 0 is the T case, which requests kind
    // E, and entry 1 is the C case.
    EXPECT_EQ(rt::VarToStr(asked.at(0).Args.at(0)), "E");
    EXPECT_EQ(rt::VarToStr(asked.at(1).Args.at(0)), "C");
    // Eight cases give eight focus restorations, one per dialog whatever its kind.
    EXPECT_EQ(form->focusRestored, 8);
}

TEST_F(BrokerMessagesTest, TextIsConvertedFilledAndTheTKindAsksToContinue) {
    // With markConversion each converted piece is wrapped in braces, so the expected text shows
    // which parts passed through conversion.
    form->markConversion = true;
    rt::TScopedModalResponder door;
    door.Answer(rt::mrYes).Answer(rt::mrOk).Answer(rt::mrOk);
    broker.ShowMessageCode("T", "000101", 0, false, 936, {"1101"});
    // The E text is filled with "1101", then come a blank, CRLF and the continue question. Each of
    // the two pieces is braced as converted.
    EXPECT_EQ(door.Asked().at(0).Text, "{Cannot delete 1101} \r\n{是否继续?}"_cp936);

    // A Big5 side adds four blanks before the arguments' blank; a converting interface six
    // after the text.
    form->markConversion = false;
    form->dbCodePage = "950";
    broker.ShowMessageCode("I", "000007");
    // "Saved" followed by five blanks: four for the Big5 database side plus the one that precedes
    // the arguments.
    EXPECT_EQ(door.Asked().at(1).Text, "Saved     ");
    form->dbCodePage = "936";
    form->convertMode = 2;
    broker.ShowMessageCode("I", "000007");
    // Back on a 936 database, but with convert mode 2. The result is one argument blank plus six,
    // which makes seven.
    EXPECT_EQ(door.Asked().at(2).Text, "Saved       ");
}

// Covers both a host text whose format rejects the arguments and a code the host has no text for.
// Either way a dialog is still shown.
TEST_F(BrokerMessagesTest, AMessageTheHostLacksOrThatDoesNotFitItsArgumentsStillShows) {
    host.messages["E000200"] = "%d rows of %s";
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk).Answer(rt::mrOk);
    broker.ShowMessageCode("E", "000200", 2, false, 936, {"many", "AJSMB"});
    // "%d" cannot take "many", so the raw text is kept and the arguments follow it, separated by
    // blanks.
    EXPECT_EQ(door.Asked().at(0).Text, "%d rows of %s  many AJSMB");
    broker.ShowMessageCode("E", "999999");
    // An unknown code is shown as kind, semicolon and code, with a trailing blank.
    EXPECT_EQ(door.Asked().at(1).Text, "E;999999 ");
    // Without the host's text the arguments follow the code.
    door.Answer(rt::mrOk);
    broker.ShowMessageCode("E", "999998", 2, false, 936, {"MB019"});
    EXPECT_EQ(door.Asked().at(2).Text, "E;999998 MB019 ");
}

// For each interface code page and convert mode, the callback inspects the live dialog. It checks
// the translated OK caption, that the named default button is Default, first in tab order and
// active, and the dialog's font.
TEST_F(BrokerMessagesTest, ButtonsAreTranslatedAndTheDefaultOneLeads) {
    struct Case {
        const char* codePage;
        int mode;
        int defaultButton;
        const char* defaultName;
        const char* okCaption;
    };
    // defaultButton 2 selects OK and 3 selects Cancel. Code page 437 keeps the English caption,
    // and 950 with mode 2 shows the braces of a marked conversion.
    const Case cases[] = {
        {"936", 0, 2, "OK", "确定"_cp936},
        {"936", 0, 3, "Cancel", "确定"_cp936},
        {"950", 2, 2, "OK", "{确定}"_cp936},
        {"437", 0, 3, "Cancel", "OK"},
    };
    for (const Case& c : cases) {
        form->uiCodePage = c.codePage;
        form->convertMode = c.mode;
        // Conversion is marked only in mode 2, so only that case expects braces.
        form->markConversion = c.mode == 2;
        rt::TScopedModalResponder door;
        // The callback runs while the dialog is open. Setting ModalResult at its end is what
        // closes it.
        door.Answer([&](rt::TCustomForm& dialog) {
            auto* ok = dynamic_cast<rt::TButton*>(dialog.FindComponent("OK"));
            auto* chosen = dynamic_cast<rt::TButton*>(dialog.FindComponent(c.defaultName));
            ASSERT_NE(ok, nullptr);
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(ok->Caption(), c.okCaption) << c.codePage;
            EXPECT_TRUE(chosen->Default()) << c.defaultName;
            EXPECT_EQ(chosen->TabOrder(), 0) << c.defaultName;
            EXPECT_EQ(dialog.ActiveControl(), chosen);
            // Exactly one of OK and Cancel is Default. The other must not be.
            for (const char* other : {"OK", "Cancel"}) {
                if (!rt::SameText(other, c.defaultName)) {
                    EXPECT_FALSE(
                        dynamic_cast<rt::TButton*>(dialog.FindComponent(other))->Default());
                }
            }
            EXPECT_EQ(dialog.Font()->Name(), "SimSun");
            // The charset is Big5 only in convert mode 2. Every other case, 437 included, expects
            // GB2312.
            EXPECT_EQ(dialog.Font()->Charset(),
                      c.mode == 2 ? rt::CHINESEBIG5_CHARSET : rt::GB2312_CHARSET);
            dialog.SetModalResult(rt::mrOk);
        });
        broker.ShowMessageCode("Q", "000101", c.defaultButton);
        // Zero pending answers proves that a dialog was really shown and consumed the callback.
        EXPECT_EQ(door.Pending(), 0);
    }
}

TEST_F(BrokerMessagesTest, AWarningNotConfirmedAbortsSilentlyOnlyWithTheAbortFlag) {
    struct Case {
        rt::TModalResult answer;
        bool abortFlag;
        bool aborts;
    };
    // Cancel with the flag aborts, Cancel without it returns Cancel, and OK with the flag returns
    // OK.
    const Case cases[] = {
        {rt::mrCancel, true, true}, {rt::mrCancel, false, false}, {rt::mrOk, true, false}};
    for (const Case& c : cases) {
        rt::TScopedModalResponder door;
        door.Answer(c.answer);
        if (c.aborts) {
            EXPECT_THROW(broker.ShowMessageCode("W", "000101", 2, c.abortFlag), rt::EAbort);
        } else {
            EXPECT_EQ(broker.ShowMessageCode("W", "000101", 2, c.abortFlag), c.answer);
        }
        // Even the aborting case shows just the one warning, so EAbort is raised without a second
        // message.
        EXPECT_EQ(door.Asked().size(), 1u) << "no further message";
    }
    // Other kinds never abort.
    rt::TScopedModalResponder door;
    door.Answer(rt::mrCancel);
    // C with the abort flag and a Cancel answer still just returns mrCancel.
    EXPECT_EQ(broker.ShowMessageCode("C", "000101", 2, true), rt::mrCancel);
}

TEST_F(BrokerMessagesTest, ExecWorkSendsTheCallersIdentityAndShowsFailuresByName) {
    int answer = -5;
    // The fake writes into argument slots 3 and 4 and answers with answer. The broker hands slot 4
    // back as result.
    host.manager->On("ExecWork", [&](std::vector<Variant>& a) {
        a.at(3) = Variant(9);
        a.at(4) = Variant("done");
        return Variant(answer);
    });
    // GETCOUNTER supplies the program's name row. Its first column fills the brackets of the
    // failure text on this 936 interface.
    host.counter->On("GETCOUNTER", [](auto&) {
        return rt::VarArrayOf(
            {rt::VarArrayOf({Variant("资产卡片"_cp936), Variant("Asset cards")})});
    });
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    Variant result;
    // Code -5 with display on is returned unchanged and shows one error dialog.
    EXPECT_EQ(broker.ExecWork("ASTI02", Variant("MB001='1'"), true, result), -5);
    ASSERT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(door.Asked()[0].Text, "[资产卡片]作业程序无运行作业权限! "_cp936);
    EXPECT_EQ(door.Asked()[0].DlgType, rt::mtError);
    // result is filled from slot 4 even though the call failed.
    EXPECT_EQ(rt::VarToStr(result), "done");

    // The call carries five arguments: a caller array of user, company, program and form handle;
    // the filter; an input array of 0, 4 and an empty slot; slot 3 sent as 2; and slot 4.
    const Call call = host.manager->CallsOf("ExecWork").at(0);
    ASSERT_EQ(call.Args.size(), 5u);
    const auto caller = rt::VarArrayItems(call.Args[0]);
    ASSERT_EQ(caller.size(), 4u);
    EXPECT_EQ(rt::VarToStr(caller[0]), "DS");
    EXPECT_EQ(rt::VarToStr(caller[1]), "DEMO");
    EXPECT_EQ(rt::VarToStr(caller[2]), "ASTI02");
    EXPECT_EQ(caller[3].AsInteger(), form->Handle());
    EXPECT_EQ(rt::VarToStr(call.Args[1]), "MB001='1'");
    const auto input = rt::VarArrayItems(call.Args[2]);
    ASSERT_EQ(input.size(), 3u);
    EXPECT_EQ(input[0].AsInteger(), 0);
    EXPECT_EQ(input[1].AsInteger(), 4);
    EXPECT_TRUE(rt::VarIsEmpty(input[2]));
    EXPECT_EQ(call.Args[3].AsInteger(), 2);

    // Success and failures without display stay silent.
    for (int silent : {3, 0}) {
        // Non-negative answers, 3 and 0 here, show nothing even with display on.
        answer = silent;
        EXPECT_EQ(broker.ExecWork("ASTI02", Variant(), true, result), silent);
    }
    // A negative code with display off stays silent, so the dialog count is still the one from -5.
    answer = -2;
    EXPECT_EQ(broker.ExecWork("ASTI02", Variant(), false, result), -2);
    EXPECT_EQ(door.Asked().size(), 1u);
}

TEST_F(BrokerMessagesTest, ExecWorkFailureTexts) {
    // Each text keeps a "%s" placeholder for the program name in brackets.
    EXPECT_EQ(ExecWorkErrorText(-1), "[%s]作业程序文档不存在!"_cp936);
    EXPECT_EQ(ExecWorkErrorText(-3), "[%s]作业程序启动时无法录入公用元件!"_cp936);
    EXPECT_EQ(ExecWorkErrorText(-7), "[%s]作业程序发生不可预知的错误!"_cp936);
    // Any negative code without its own text maps to the -7 text, and 0 maps to an empty string.
    EXPECT_EQ(ExecWorkErrorText(-42), ExecWorkErrorText(-7)) << "an answer nobody foresaw";
    EXPECT_EQ(ExecWorkErrorText(0), "");
}

TEST_F(BrokerMessagesTest, LookupRequestCarriesTheCallerTheIdentityAndTheRights) {
    broker.ServerSettings()->SetText("BaseLimited=N");
    // ProductID throws, so the request carries 3 in element 10 instead.
    host.manager->On("ProductID", [](auto&) -> Variant { throw rt::EOleException("old host"); });
    host.f2Window->On("F2GetData", [](auto&) {
        return rt::VarArrayOf({rt::VarArrayOf({Variant("1101"), Variant("资产取得单"_cp936)})});
    });
    TLookupRequest request;
    request.Table = "CMSMQ";
    request.QueryNo = "02";
    request.FilterValues = rt::VarArrayOf({Variant("C0")});
    request.TypedText = "11";
    request.FieldList = "MB002,MB003";
    // Bit 1 of dataRights drives element 15 and bit 2 drives element 16.
    form->dataRights = 0b0010;
    const Variant rows = broker.OpenLookup(request);
    EXPECT_EQ(rt::VarToStr(rows.GetElement({0}).GetElement({0})), "1101");

    const auto sent = rt::VarArrayItems(host.f2Window->CallsOf("F2GetData").at(0).Args.at(0));
    // OpenLookup sends F2GetData a single 19-element array. Elements 12 and 13 are not checked
    // here.
    ASSERT_EQ(sent.size(), 19u);
    EXPECT_EQ(rt::VarToStr(sent[0]), "CMSMQ");
    EXPECT_EQ(rt::VarToStr(sent[1]), "02");
    EXPECT_EQ(Texts(sent[2]), (std::vector<AnsiString>{"C0"}));
    EXPECT_FALSE(sent[3].AsBoolean());
    EXPECT_EQ(rt::VarToStr(sent[4]), "11");
    EXPECT_EQ(rt::VarToStr(sent[5]), "DEMO");
    EXPECT_EQ(rt::VarToStr(sent[6]), "DEMODB");
    // request.Window is left at 0, so the form's handle is sent.
    EXPECT_EQ(sent[7].AsInteger(), form->Handle()) << "0 takes the form's window";
    EXPECT_EQ(sent[8].AsInteger(), 1);
    EXPECT_TRUE(sent[9].AsBoolean());
    EXPECT_EQ(sent[10].AsInteger(), 3) << "a failing ProductID counts as 3";
    EXPECT_EQ(rt::VarToStr(sent[11]), "MB002,MB003");
    EXPECT_EQ(rt::VarToStr(sent[14]), "N");
    EXPECT_TRUE(sent[15].AsBoolean()) << "bit 1 of the data rights";
    EXPECT_FALSE(sent[16].AsBoolean());
    EXPECT_EQ(sent[17].AsDispatch(), broker.Manager.AsDispatch());
    EXPECT_EQ(rt::VarToStr(sent[18]), "DS");

    // An explicit window of 77 replaces the form handle. Rights 0b0100 switch element 15 off and
    // element 16 on.
    request.Window = 77;
    form->dataRights = 0b0100;
    broker.OpenLookup(request);
    const auto again = rt::VarArrayItems(host.f2Window->CallsOf("F2GetData").at(1).Args.at(0));
    EXPECT_EQ(again[7].AsInteger(), 77);
    EXPECT_FALSE(again[15].AsBoolean());
    EXPECT_TRUE(again[16].AsBoolean());
}

// While the form is gathering, OpenLookup stores the request as texts on the form and returns
// empty. While returning, it answers the form's pickAnswer. In neither phase is F2GetData called.
TEST_F(BrokerMessagesTest, DuringThePickExchangeTheLookupStaysWithTheForm) {
    TLookupRequest request;
    request.Table = "ACTMA";
    request.QueryNo = "67";
    request.FieldList = "MB010";
    form->phase = TPickPhase::Gathering;
    broker.ServerSettings()->SetText("BaseLimited=Y");
    EXPECT_TRUE(rt::VarIsEmpty(broker.OpenLookup(request)));
    // The stored list has 14 texts, fewer than the 19 elements OpenLookup sends in the test above.
    // BaseLimited "Y" appears as the eleventh text.
    const auto stored = Texts(form->storedRequest);
    EXPECT_EQ(stored, (std::vector<AnsiString>{"ACTMA", "67", "", "1", "3", "DEMODB", "3", "MB010",
                                               "", "", "Y", "", "", "9"}));

    form->phase = TPickPhase::Returning;
    form->pickAnswer = Variant("5101");
    EXPECT_EQ(rt::VarToStr(broker.OpenLookup(request)), "5101");
    EXPECT_TRUE(host.f2Window->CallsOf("F2GetData").empty());
}

TEST_F(BrokerMessagesTest, PhrasesCharactersAndTheCalculator) {
    int phraseAnswer = 0;
    // GetPhrase2 writes the phrase into slot 3. Its return value decides whether that phrase is
    // used.
    host.f2Window->On("GetPhrase2", [&](std::vector<Variant>& a) {
        a.at(3) = Variant("按月折旧"_cp936);
        return Variant(phraseAnswer);
    });
    EXPECT_EQ(broker.GetPhrase("old"), "按月折旧"_cp936);
    const Call phrase = host.f2Window->CallsOf("GetPhrase2").at(0);
    // Arguments are sent as user, company, form handle and the old phrase.
    EXPECT_EQ(rt::VarToStr(phrase.Args.at(0)), "DS");
    EXPECT_EQ(rt::VarToStr(phrase.Args.at(1)), "DEMO");
    EXPECT_EQ(phrase.Args.at(2).AsInteger(), form->Handle());
    EXPECT_EQ(rt::VarToStr(phrase.Args.at(3)), "old");
    phraseAnswer = -1;
    // A return of -1 gives an empty phrase, even though slot 3 was filled.
    EXPECT_EQ(broker.GetPhrase("old"), "") << "cancelled";

    host.f2Window->On("ShowCharaters", [](std::vector<Variant>& a) {
        // Slot 3 carries a code page back. The broker copies it into the caller's int, which is
        // passed by reference.
        a.at(3) = Variant(950);
        return Variant("※"_cp936);
    });
    int codePage = 0;
    EXPECT_EQ(rt::VarToStr(broker.ShowCharaters(codePage, true)), "※"_cp936);
    EXPECT_EQ(codePage, 950);
    const Call chars = host.f2Window->CallsOf("ShowCharaters").at(0);
    // The order here is company before user, the reverse of GetPhrase2, and the handle goes as
    // text.
    EXPECT_EQ(rt::VarToStr(chars.Args.at(0)), "DEMO");
    EXPECT_EQ(rt::VarToStr(chars.Args.at(1)), "DS");
    EXPECT_EQ(rt::VarToStr(chars.Args.at(2)), rt::IntToStr(form->Handle()));
    EXPECT_TRUE(chars.Args.at(4).AsBoolean());

    host.f2Window->On("GetCalcValue", [](std::vector<Variant>& a) {
        EXPECT_EQ(rt::VarToStr(a.at(0)), "10*3");
        return Variant(30);
    });
    // The numeric answer 30 comes back as the string "30".
    EXPECT_EQ(broker.GetCalcValue("10*3"), "30");
}

TEST_F(BrokerMessagesTest, AFailingCalculatorAsksForANewerPickListLibrary) {
    host.f2Window->On("GetCalcValue",
                      [](auto&) -> Variant { throw rt::EOleException("Unknown name"); });
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    EXPECT_EQ(broker.GetCalcValue("1+"), "");
    ASSERT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(door.Asked()[0].Text, "请更新F2WindowC.dll\r "_cp936);
    // Before showing the error, the broker asks the host's manager for message E 000032.
    const Call asked = host.manager->CallsOf("GetMessage").at(0);
    EXPECT_EQ(rt::VarToStr(asked.Args.at(0)), "E");
    EXPECT_EQ(rt::VarToStr(asked.Args.at(1)), "000032");
}

// A broker on a plain form takes its code pages from a TCodeConverter on the same form. The
// converter reads the client ini that the ClientPath entry in the registry file points to.
TEST_F(BrokerMessagesTest, AFormWithoutTheLinkLendsItsCodeConvertersCodePages) {
    rt::test::TempDir dir("kc-broker-launcher");
    rt::test::ScopedEnv registry("KORMEL_REGISTRY", (dir.path() + "/registry.ini").c_str());
    std::ofstream(dir.path() + "/registry.ini")
        << "[HKEY_LOCAL_MACHINE\\Software\\ZEV\\Vantor]\nClientPath=" << dir.path() << "\n";
    std::ofstream(dir.path() + "/VantorC.ini") << "[CodePage]\nUICodePage=936\nDBCodePage=950\n";

    // plain owns converter and other, which are created with it as owner, and it releases them at
    // scope end.
    rt::TForm plain(nullptr);
    plain.SetCaption("Plain");
    auto* converter = new TCodeConverter(&plain);
    auto* other = new TBrokers(&plain);
    other->Manager = host.Manager();
    // The ini gives a 950 database and a 936 interface, and the display mode comes out as 0.
    ASSERT_EQ(converter->DBCodePage(), "950");
    EXPECT_EQ(other->DatabaseCodePage(), "950");
    EXPECT_EQ(other->InterfaceCodePage(), "936");
    EXPECT_EQ(other->DisplayConvertMode(), 0);

    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    other->ShowMessageCode("I", "000007");
    // The caption comes from the plain form's caption.
    EXPECT_EQ(door.Asked().at(0).Text, "Saved     ") << "a Big5 database adds four blanks";
    EXPECT_EQ(door.Asked().at(0).Caption, "Plain");

    // Without a converter the process's code pages count.
    TBrokers bare;
    // The process code page is set to 936 by the fixture's acp.
    EXPECT_EQ(bare.DatabaseCodePage(), "936");
    EXPECT_EQ(bare.InterfaceCodePage(), "936");
}

} // namespace
} // namespace kc::testing
