// The code fields' set-text handlers: the system setting of each family decides whether a typed
// code is stored as it is or replaced by the first code of the host's pick-list, and which
// table and query number the pick-list is asked for.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/RadicalCD.h"
#include "kc/testing/FakeHost.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldDefs.h"
#include "rt/testing/TestSupport.h"

namespace kc::testing {
namespace {

// Fixture: the pick-list window is a fake whose F2GetData returns whatever the answer member holds
// at call time, so each test sets it before calling a handler.
class RadicalCodeLookupTest : public ::testing::Test {
protected:
    RadicalCodeLookupTest() : form(std::make_unique<TBrokerTestForm>()) {
        TBrokers& broker = *form->broker;
        broker.Manager = host.Manager();
        broker.F2Window = Variant(rt::DispatchRef(host.f2Window));
        // The lambda captures this and reads answer when it runs, not when it is registered.
        host.f2Window->On("F2GetData", [this](std::vector<Variant>&) { return answer; });
        module = new TdmRadical(form.get());
        module->Brokers = &broker;
        data = new rt::TClientDataSet(module);
        data->FieldDefs()->Add("CODE", rt::ftString, 10);
        data->CreateDataSet();
        data->Append();
        code = data->FieldByName("CODE");
    }

    // Writes a system setting on the broker; tests change it between calls, and the next handler
    // call follows the new value.
    void Setting(std::string_view name, std::string_view value) {
        form->broker->SetSysValue(name, value);
    }

    // The pick-list requests sent, as [table, query number, typed text].
    std::vector<std::vector<AnsiString>> Requests() const {
        std::vector<std::vector<AnsiString>> sent;
        for (const Call& call : host.f2Window->CallsOf("F2GetData")) {
            // Each request is an array: item 0 is the table, 1 the query number, 2 the placeholder
            // values and 4 the typed text.
            const std::vector<Variant> request = rt::VarArrayItems(call.Args.at(0));
            sent.push_back({rt::VarToStr(request.at(0)), rt::VarToStr(request.at(1)),
                            rt::VarToStr(request.at(4))});
        }
        return sent;
    }

    // The pick-list's answer: one row per code.
    static Variant Rows(std::initializer_list<const char*> codes) {
        std::vector<Variant> rows;
        for (const char* c : codes)
            rows.push_back(rt::VarArrayOf({Variant(c), Variant("name")}));
        return rt::VarArrayOf(rows);
    }

    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
    TFakeHost host;
    // Empty by default, which the handlers treat as no rows.
    Variant answer;
    std::unique_ptr<TBrokerTestForm> form;
    TdmRadical* module = nullptr;
    rt::TClientDataSet* data = nullptr;
    rt::TField* code = nullptr;
};

TEST_F(RadicalCodeLookupTest, EachFamilyAsksItsTableAndQueryBySetting) {
    // Plain functions, not member pointers: GCC's alignment check misreads calls through member
    // pointers read from a local table.
    using Handler = void (*)(TdmRadical&, rt::TField*, const AnsiString&);
    const Handler customer = [](TdmRadical& m, rt::TField* f, const AnsiString& t) {
        m.CustomerFieldSetText(f, t);
    };
    const Handler barCode = [](TdmRadical& m, rt::TField* f, const AnsiString& t) {
        m.BarCodeFieldSetText(f, t);
    };
    const Handler cost = [](TdmRadical& m, rt::TField* f, const AnsiString& t) {
        m.CostFieldSetText(f, t);
    };
    struct Case {
        Handler handler;
        const char* setting;
        const char* value;
        const char* table;
        const char* queryNo;
    };
    // Within a family, setting values 2 and 3 ask the same table under different query numbers;
    // for cost, value 2 asks 67 and an empty setting asks 66.
    const Case cases[] = {
        {customer, "SYS054", "2", "COPMA", "62"}, {customer, "SYS054", "3", "COPMA", "61"},
        {barCode, "SYS053", "2", "INVMB", "64"},  {barCode, "SYS053", "3", "INVMB", "63"},
        {cost, "SYS056", "2", "ACTMA", "67"},     {cost, "SYS056", "", "ACTMA", "66"},
    };
    answer = Rows({"C001", "C002"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + c.value);
        // Calls are cleared per case, so Requests() holds only this case's single request.
        host.f2Window->Calls.clear();
        Setting(c.setting, c.value);
        // Clearing first shows that "C001" came from the answer, not from the previous case.
        code->Clear();
        c.handler(*module, code, "C0");
        const std::vector<std::vector<AnsiString>> expected{{c.table, c.queryNo, "C0"}};
        EXPECT_EQ(Requests(), expected);
        EXPECT_EQ(code->AsString(), "C001") << "first column of the first row";
        const std::vector<Variant> request =
            rt::VarArrayItems(host.f2Window->CallsOf("F2GetData").at(0).Args.at(0));
        EXPECT_TRUE(request.at(2).IsEmpty()) << "no placeholder values of its own";
    }
}

// Customer setting 1 stores the typed text directly and sends no request.
TEST_F(RadicalCodeLookupTest, SettingOneStoresTheTypedTextWithoutAsking) {
    Setting("SYS054", "1");
    module->CustomerFieldSetText(code, "C9");
    EXPECT_EQ(code->AsString(), "C9");
    EXPECT_TRUE(Requests().empty());
}

// An empty answer still costs one request, after which the typed text is stored as it is.
TEST_F(RadicalCodeLookupTest, NoRowsStoreTheTypedText) {
    Setting("SYS056", "3");
    answer = Variant();
    module->CostFieldSetText(code, "1101");
    EXPECT_EQ(code->AsString(), "1101");
    EXPECT_EQ(Requests().size(), 1u);
}

// An empty text nulls an item field but stores an empty string in a customer field; neither sends
// a request.
TEST_F(RadicalCodeLookupTest, EmptyTextClearsItemsAndEmptiesOthers) {
    code->SetAsString("X");
    module->BarCodeFieldSetText(code, "");
    EXPECT_TRUE(code->IsNull());
    code->SetAsString("X");
    module->CustomerFieldSetText(code, "");
    EXPECT_FALSE(code->IsNull());
    EXPECT_EQ(code->AsString(), "");
    EXPECT_TRUE(Requests().empty());
}

// An item setting outside the tested values leaves the old value untouched and sends nothing.
TEST_F(RadicalCodeLookupTest, ItemsWithAnUnknownSettingKeepTheField) {
    Setting("SYS053", "7");
    code->SetAsString("OLD");
    module->BarCodeFieldSetText(code, "NEW");
    EXPECT_EQ(code->AsString(), "OLD");
    EXPECT_TRUE(Requests().empty());
}

// With BarcodeMode returning "2", the typed text is first sent to INVMH under query 01, and a row
// there supplies the item code ITEM7.
TEST_F(RadicalCodeLookupTest, BarcodeModeLooksUpBarcodesFirst) {
    Setting("SYS053", "1");
    module->BarcodeMode = [] { return AnsiString("2"); };
    answer = Rows({"ITEM7"});
    module->BarCodeFieldSetText(code, "690123");
    EXPECT_EQ(code->AsString(), "ITEM7");
    const std::vector<std::vector<AnsiString>> barcode{{"INVMH", "01", "690123"}};
    EXPECT_EQ(Requests(), barcode);

    // Without a barcode the item setting decides.
    answer = Variant();
    host.f2Window->Calls.clear();
    module->BarCodeFieldSetText(code, "690124");
    EXPECT_EQ(code->AsString(), "690124");
    EXPECT_EQ(Requests().size(), 1u);
}

// CodeFieldSetText takes the table, number and values from the caller: under setting 2 the
// provider family sends 69 for the passed 68, and the values array arrives as request item 2.
TEST_F(RadicalCodeLookupTest, CallersTableNumberAndValuesReachThePickList) {
    Setting("SYS055", "2");
    answer = Rows({"P1"});
    module->CodeFieldSetText(TCodeFamily::Provider, code, "P", "PURMA", "68",
                             rt::VarArrayOf({Variant("A"), Variant("B")}));
    const std::vector<std::vector<AnsiString>> expected{{"PURMA", "69", "P"}};
    EXPECT_EQ(Requests(), expected);
    const std::vector<Variant> request =
        rt::VarArrayItems(host.f2Window->CallsOf("F2GetData").at(0).Args.at(0));
    EXPECT_EQ(Texts(request.at(2)), (std::vector<AnsiString>{"A", "B"}));
    EXPECT_EQ(code->AsString(), "P1");

    // The customer family keeps its own query number.
    host.f2Window->Calls.clear();
    Setting("SYS054", "3");
    // Under setting 3 a passed 99 still yields 61 for customers, and the empty table is not
    // checked.
    module->CodeFieldSetText(TCodeFamily::Customer, code, "C", "", "99");
    EXPECT_EQ(Requests().at(0).at(1), "61");
}

} // namespace
} // namespace kc::testing
