// The code checks of the root data module against a scripted validator service: what is sent,
// which message a refused code shows and when the operation ends silently.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/RadicalCD.h"
#include "kc/testing/FakeHost.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldDefs.h"
#include "rt/testing/TestSupport.h"
#include "rt/ui/ModalDoor.h"

namespace kc::testing {
namespace {

// Fixture: a module wired to a fake host whose validator knows only the code "C0", on a dataset
// holding the code field MB001, the key field MB002 and the fill targets NAME and SHORT.
class RadicalChecksTest : public ::testing::Test {
protected:
    RadicalChecksTest() : form(std::make_unique<TBrokerTestForm>()) {
        TBrokers& broker = *form->broker;
        broker.Manager = host.Manager();
        // The validator is given to the broker as a dispatch reference wrapped in a Variant, and
        // the module is pointed at that broker below, so the checks' calls land in the fake's call
        // log.
        broker.Validator = Variant(rt::DispatchRef(host.validator));
        broker.CompanyDB = "DEMODB";
        // Each template has one %s; the refusal tests expect it filled with the field's display
        // label, so "No such %s" becomes "No such Nature".
        host.messages["E000001"] = "No such %s";
        host.messages["W000004"] = "Unknown %s, keep it?";
        host.messages["E000002"] = "%s is used";
        host.messages["W000005"] = "%s is used, keep it?";
        // The validator knows one code and answers its names.
        host.validator->On("CheckValue", [](std::vector<Variant>& args) {
            // Argument 3 carries the values to check; argument 4 receives the names only when the
            // first value is "C0", and the returned flag says whether the code is known.
            const std::vector<AnsiString> sent = Texts(args.at(3));
            // An empty value list counts as unknown, so sent[0] is never read on an empty list.
            const bool known = !sent.empty() && sent[0] == "C0";
            if (known)
                args.at(4) = rt::VarArrayOf({Variant("Name C0"), Variant("Short")});
            return Variant(known);
        });
        // The form is passed as the module's owner and the module as the dataset's owner; the raw
        // pointers kept below are never deleted here.
        module = new TdmRadical(form.get());
        module->Brokers = &broker;
        data = new rt::TClientDataSet(module);
        for (const char* name : {"MB001", "MB002", "NAME", "SHORT"})
            data->FieldDefs()->Add(name, rt::ftString, 10);
        data->CreateDataSet();
        code = data->FieldByName("MB001");
        // Refusal messages name this label, not the field name MB001.
        code->SetDisplayLabel("Nature");
    }

    // The values of every CheckValue call, as texts.
    std::vector<std::vector<AnsiString>> Sent() const {
        std::vector<std::vector<AnsiString>> sent;
        for (const Call& call : host.validator->CallsOf("CheckValue"))
            sent.push_back(Texts(call.Args.at(3)));
        return sent;
    }

    // Declared first, so the environment setting outlives host, form and module, which are
    // destroyed in reverse order.
    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
    TFakeHost host;
    std::unique_ptr<TBrokerTestForm> form;
    TdmRadical* module = nullptr;
    rt::TClientDataSet* data = nullptr;
    rt::TField* code = nullptr;
};

// An empty code passes both checks without calling the validator, and CheckCodeAndFill still nulls
// the listed fill fields: "stale" in NAME is gone.
TEST_F(RadicalChecksTest, EmptyFieldPassesWithoutAskingAndClearsTheFillFields) {
    data->Append();
    data->FieldByName("NAME")->SetAsString("stale");
    Variant result;
    EXPECT_TRUE(module->CheckCode(code, "CMSMQ", "E", result, {}, "01"));
    EXPECT_TRUE(module->CheckCodeAndFill(code, "CMSMQ", "E", {}, "NAME,SHORT", "01"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(data->FieldByName("NAME")->IsNull());
}

TEST_F(RadicalChecksTest, ValuesDefaultToTheFieldsText) {
    data->Append();
    code->SetAsString("C0");
    Variant result;
    // Default, Null and blank givens fall back to the field's text "C0"; a single text or an array
    // replaces it, giving C0, C0, C0, X9, then C0 with 2.
    const Variant givens[] = {Variant(), Variant::Null(), Variant("  "), Variant("X9"),
                              rt::VarArrayOf({Variant("C0"), Variant("2")})};
    for (const Variant& given : givens)
        module->CheckCode(code, "CMSMQ", "X", result, given, "01");
    const std::vector<std::vector<AnsiString>> expected{
        {"C0"}, {"C0"}, {"C0"}, {"X9"}, {"C0", "2"}};
    EXPECT_EQ(Sent(), expected);
    // Arguments 0 to 2 are the table, the last argument passed ("01") and the broker's CompanyDB.
    const Call first = host.validator->CallsOf("CheckValue").at(0);
    EXPECT_EQ(rt::VarToStr(first.Args.at(0)), "CMSMQ");
    EXPECT_EQ(rt::VarToStr(first.Args.at(1)), "01");
    EXPECT_EQ(rt::VarToStr(first.Args.at(2)), "DEMODB");
}

TEST_F(RadicalChecksTest, AKnownCodeFillsTheNamesInOrder) {
    data->Append();
    code->SetAsString("C0");
    data->FieldByName("SHORT")->SetReadOnly(true);
    // " MISSING " names no field yet keeps its place: NAME takes value 0, SHORT would take value
    // 2, which the validator does not return.
    EXPECT_TRUE(module->CheckCodeAndFill(code, "CMSMQ", "E", {}, "NAME, MISSING ,SHORT", "01"));
    EXPECT_EQ(data->FieldByName("NAME")->AsString(), "Name C0");
    EXPECT_EQ(data->FieldByName("SHORT")->AsString(), "") << "the third value is not there";
    // Listed second, SHORT maps to "Short", and the read-only flag set above does not stop the
    // fill.
    EXPECT_TRUE(module->CheckCodeAndFill(code, "CMSMQ", "E", {}, "NAME,SHORT", "01"));
    EXPECT_EQ(data->FieldByName("SHORT")->AsString(), "Short") << "read-only fields too";
}

TEST_F(RadicalChecksTest, AnUnknownCodeIsRefusedByKind) {
    struct Case {
        const char* kind;
        rt::TModalResult answer;
        bool aborts;
        const char* message;
    };
    // Kind E shows an error and aborts; W asks and aborts on Cancel but returns false on OK; D
    // returns false without asking.
    const Case cases[] = {{"E", rt::mrOk, true, "No such Nature"},
                          {"W", rt::mrCancel, true, "Unknown Nature, keep it?"},
                          {"W", rt::mrOk, false, "Unknown Nature, keep it?"},
                          {"D", rt::mrOk, false, nullptr}};
    data->Append();
    code->SetAsString("ZZ");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.answer));
        // A fresh responder per case, so Asked() counts only this case's dialogs.
        rt::TScopedModalResponder door;
        door.Answer(c.answer);
        Variant result;
        if (c.aborts) {
            EXPECT_THROW(module->CheckCode(code, "CMSMQ", c.kind, result, {}, "01"), rt::EAbort);
        } else {
            EXPECT_FALSE(module->CheckCode(code, "CMSMQ", c.kind, result, {}, "01"));
        }
        ASSERT_EQ(door.Asked().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_NE(door.Asked()[0].Text.find(c.message), AnsiString::npos)
                << door.Asked()[0].Text;
        }
    }
}

TEST_F(RadicalChecksTest, CheckUniqueSendsTheKeyFieldsAndRefusesAUsedKey) {
    data->Append();
    data->FieldByName("MB002")->SetAsString("T1");
    code->SetAsString("ZZ");
    // The key list adds MB002's "T1" after the code, so this call sends ZZ and T1; ZZ is unknown
    // to the validator, which here means the key is free.
    EXPECT_TRUE(module->CheckUnique(code, "AJSMB", "E", "MB001,MB002", "01")) << "a free key";
    code->SetAsString("C0");
    {
        rt::TScopedModalResponder door;
        door.Answer(rt::mrOk);
        // An empty key list sends only the code; "C0" is known to the validator, which CheckUnique
        // treats as a used key.
        EXPECT_THROW(module->CheckUnique(code, "AJSMB", "E", "", "01"), rt::EAbort);
        ASSERT_EQ(door.Asked().size(), 1u);
        EXPECT_NE(door.Asked()[0].Text.find("Nature is used"), AnsiString::npos);
    }
    {
        rt::TScopedModalResponder door;
        door.Answer(rt::mrCancel);
        EXPECT_THROW(module->CheckUnique(code, "AJSMB", "W", "", "01"), rt::EAbort);
        // Answering OK to the warning lets the used key through with false instead of an abort.
        door.Answer(rt::mrOk);
        EXPECT_FALSE(module->CheckUnique(code, "AJSMB", "W", "", "01"));
    }
    const std::vector<std::vector<AnsiString>> expected{{"ZZ", "T1"}, {"C0"}, {"C0"}, {"C0"}};
    EXPECT_EQ(Sent(), expected);

    // Browsing or an empty field asks nothing.
    code->Clear();
    EXPECT_TRUE(module->CheckUnique(code, "AJSMB", "E", "", "01"));
    data->Cancel();
    EXPECT_TRUE(module->CheckUnique(code, "AJSMB", "E", "", "01"));
    EXPECT_EQ(Sent().size(), 4u);
}

} // namespace
} // namespace kc::testing
