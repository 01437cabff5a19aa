// The manager and its services against the demo company through the in-process server.

#include <vector>

#include "F2WindowService.h"
#include "HostFixture.h"
#include "PickWindow.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/VariantItems.h"
#include "rt/ui/Grids.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/TestDriver.h"

namespace host::testing {
namespace {

using rt::Variant;

// Fixture that builds and logs in a fresh session before each test and keeps its manager, so every
// test starts from a logged-in demo company.
class ServicesTest : public HostFixture {
protected:
    // The base SetUp runs first because the session is built from the fixture's demo options,
    // config and log; LogIn precedes Manager so the cached manager belongs to a logged-in session.
    void SetUp() override {
        HostFixture::SetUp();
        session = std::make_unique<THostSession>(demoOptions(), ReadHostConfig(), m_log);
        session->LogIn();
        manager = session->Manager();
    }
    // The session is destroyed before the base TearDown, the reverse of SetUp, because it holds
    // the fixture's log by reference.
    void TearDown() override {
        session.reset();
        HostFixture::TearDown();
    }

    // A 19-element pick request as the module's code lookups send it.
    Variant pickRequest(const char* table, const char* query, Variant values,
                        const char* fieldList = "", bool multiSelect = false) {
        // Bounds 0..Count-1 give exactly one slot per entry of parts, which the loop below fills
        // by the same index.
        Variant r = rt::VarArrayCreate({0, pickreq::Count - 1}, rt::varVariant);
        // Only five slots vary: 0 table, 1 query key, 2 filter values, 3 multi-select flag and 11
        // field list; slot 17 carries the manager itself and slot 18 the user, and the rest stay
        // fixed for every test.
        const Variant parts[pickreq::Count] = {
            Variant(table),  Variant(query),     values,      Variant(multiSelect), Variant(""),
            Variant("DEMO"), Variant("DEMO"),    Variant(0),  Variant(1),           Variant(true),
            Variant(3),      Variant(fieldList), Variant(""), Variant(""),          Variant(""),
            Variant(true),   Variant(true),      manager,     Variant("DS")};
        // Each part is copied into its own element, since the array was created empty with
        // Variant-typed elements.
        for (int i = 0; i < pickreq::Count; ++i)
            r.PutElement({i}, parts[i]);
        return r;
    }

    // Held by unique_ptr so TearDown can end the session at a chosen point rather than at fixture
    // destruction.
    std::unique_ptr<THostSession> session;
    Variant manager;
};

// Besides the fixed numeric answers, each Com_ name must give a dispatch object, and asking twice
// must give the same object, not a new one per call.
TEST_F(ServicesTest, ManagerAnswersVersionProductAndServiceObjects) {
    EXPECT_EQ(manager.Call("DependencyVersion").AsInteger(), 8000);
    EXPECT_EQ(manager.Call("ProductID").AsInteger(), 3);
    for (const char* name : {"Com_Validator", "Com_F2Window", "Com_Counter"}) {
        SCOPED_TRACE(name);
        // The first result is kept so the second call can be compared with it by dispatch
        // identity.
        const Variant first = manager.Call(name);
        ASSERT_EQ(first.Type(), rt::varDispatch);
        EXPECT_EQ(first.AsDispatch(), manager.Call(name).AsDispatch()) << "one object per manager";
    }
    EXPECT_EQ(manager.Call("CallHelp", Variant("help.chm"), Variant(1)).AsInteger(), 0);
}

// The user name is matched without regard to case ("ds" passes), an optional second argument must
// name the logged-in company, and a wrong user, a wrong company or no arguments all answer -1.
TEST_F(ServicesTest, ConnectAcceptsOnlyTheLoggedInUser) {
    struct Case {
        std::vector<Variant> args;
        int answer;
    };
    const Case cases[] = {
        {{Variant("DS")}, 0},
        {{Variant("ds"), Variant("DEMO")}, 0},
        {{Variant("LIN")}, -1},
        {{Variant("DS"), Variant("OTHER")}, -1},
        {{}, -1},
    };
    for (const Case& c : cases) {
        // Copied because Invoke takes a mutable argument vector; services can write results back
        // into it, as CheckValue does below.
        std::vector<Variant> args = c.args;
        EXPECT_EQ(manager.Invoke("Connect", args).AsInteger(), c.answer)
            << (args.empty() ? "" : rt::VarToStr(args[0]));
    }
}

// An unknown message code answers an empty string rather than throwing.
TEST_F(ServicesTest, GetMessageFollowsTheInterfaceCodePage) {
    EXPECT_EQ(manager.Call("GetMessage", Variant("E"), Variant("000038")).AsString(),
              "作业程序启动参数不足, 程序将关闭!"_cp936);
    EXPECT_EQ(manager.Call("GetMessage", Variant("E"), Variant("000001")).AsString(),
              "[%s]的值不存在或不正确!"_cp936);
    EXPECT_EQ(manager.Call("GetMessage", Variant("E"), Variant("999999")).AsString(), "");

    // An English interface gets the English texts.
    writeFile(client() / "VantorC.ini", "[CodePage]\nUICodePage=437\n");
    THostSession english(demoOptions(), ReadHostConfig(), m_log);
    english.LogIn();
    EXPECT_EQ(english.Manager().Call("GetMessage", Variant("E"), Variant("000001")).AsString(),
              "The value of [%s] does not exist or is not valid!");
}

// The first loop shows that both properties round-trip a put value through the dispatch interface.
TEST_F(ServicesTest, ValidatorChecksAndQueriesTheCompany) {
    const Variant validator = manager.Call("Com_Validator");
    for (const char* property : {"ProductID", "BaseLimited"}) {
        std::vector<Variant> put{Variant(7)};
        validator.AsDispatch()->Invoke(property, rt::DispatchKind::PropertyPut, put);
        std::vector<Variant> get;
        EXPECT_EQ(validator.AsDispatch()
                      ->Invoke(property, rt::DispatchKind::PropertyGet, get)
                      .AsInteger(),
                  7)
            << property;
    }
    struct Case {
        const char* key;
        Variant values;
        bool found;
        const char* firstValue;
    };
    // Only the pair 1101/C0 exists: changing either the second value (C9) or the first (NOPE)
    // makes CheckValue answer false.
    const Case cases[] = {
        {"08", rt::VarArrayOf({Variant("1101"), Variant("C0")}), true, "资产取得单"_cp936},
        {"08", rt::VarArrayOf({Variant("1101"), Variant("C9")}), false, ""},
        {"08", rt::VarArrayOf({Variant("NOPE"), Variant("C0")}), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rt::VarToStr(c.values.GetElement({0})));
        // Arguments are table, key, company, lookup values and an empty fifth slot that CheckValue
        // fills by reference with the found row's values.
        std::vector<Variant> args{Variant("CMSMQ"), Variant(c.key), Variant("DEMO"), c.values,
                                  Variant()};
        EXPECT_EQ(validator.Invoke("CheckValue", args).AsBoolean(), c.found);
        if (c.found) {
            // The row is read from args[4] after the call, which only works because args was
            // passed as a mutable vector.
            EXPECT_EQ(rt::VarToStr(args[4].GetElement({0})), c.firstValue);
        }
    }

    // QueryData under key 06 with filter C0 fills query[4] with one array per row; here there are
    // at least four rows, and the first begins with 1101.
    std::vector<Variant> query{Variant("CMSMQ"), Variant("06"), Variant("DEMO"),
                               rt::VarArrayOf({Variant("C0")}), Variant()};
    ASSERT_TRUE(validator.Invoke("QueryData", query).AsBoolean());
    const std::vector<Variant> rows = rt::VarArrayItems(query[4]);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rt::VarToStr(rows[0].GetElement({0})), "1101");

    // Arguments are table, the field MQ003, filter values, MQ001, the program AJSI05, the company
    // and an output slot at index 6 that must come back non-empty.
    std::vector<Variant> seq{Variant("CMSMQ"), Variant("MQ003"),  rt::VarArrayOf({Variant("C0")}),
                             Variant("MQ001"), Variant("AJSI05"), Variant("DEMO"),
                             Variant()};
    EXPECT_TRUE(validator.Invoke("QueryMaxSeq", seq).AsBoolean());
    EXPECT_FALSE(rt::VarToStr(seq[6]).empty());
}

TEST_F(ServicesTest, CounterGivesSettingsAndRunsSimpleSql) {
    const Variant counter = manager.Call("Com_Counter");
    // GetSysInfo answers a two-dimensional array: the second dimension runs over settings, and on
    // the first, index 0 is the setting name and index 1 its value.
    std::vector<Variant> info{Variant("DEMO")};
    const Variant sys = counter.Invoke("GetSysInfo", info);
    ASSERT_EQ(rt::VarArrayDimCount(sys), 2);
    bool sawSys001 = false;
    // The loop uses the array's own bounds on dimension 2 rather than assuming it starts at zero.
    for (int i = rt::VarArrayLowBound(sys, 2); i <= rt::VarArrayHighBound(sys, 2); ++i)
        if (rt::VarToStr(sys.GetElement({0, i})) == "SYS001") {
            sawSys001 = true;
            EXPECT_EQ(rt::VarToStr(sys.GetElement({1, i})), "1");
        }
    EXPECT_TRUE(sawSys001);

    struct Case {
        const char* name;
        const char* sql;
        bool rows;
    };
    // Both spellings of the service name are accepted, and a $$ table prefix and a DEMO..
    // qualified name reach the same table; a query matching no row answers a non-array.
    const Case cases[] = {
        {"SimpleSQL", "SELECT MQ001, MQ002 FROM $$CMSMQ WHERE MQ001 = '1101'", true},
        {"SimpleSql", "SELECT MQ001, MQ002 FROM DEMO..CMSMQ WHERE MQ001 = '1101'", true},
        {"SimpleSQL", "SELECT MQ001, MQ002 FROM $$CMSMQ WHERE MQ001 = 'NONE'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Arguments are the service name, a parameter array (statement, field list, company, "N")
        // and the company pair.
        std::vector<Variant> args{
            Variant(c.name),
            rt::VarArrayOf({Variant(c.sql), Variant("MQ001,MQ002"), Variant("DEMO"), Variant("N")}),
            rt::VarArrayOf({Variant("DEMO"), Variant("DEMO")})};
        const Variant answer = counter.Invoke("GETCOUNTER", args);
        EXPECT_EQ(rt::VarIsArray(answer), c.rows);
        if (c.rows) {
            // The answer is an array of rows; GetElement({0}).GetElement({1}) is MQ002 of the
            // first row.
            EXPECT_EQ(rt::VarToStr(answer.GetElement({0}).GetElement({1})), "资产取得单"_cp936);
        }
    }
    // A write through the read-only service is refused with the server's message.
    std::vector<Variant> write{Variant("SimpleSQL"),
                               rt::VarArrayOf({Variant("DELETE FROM $$CMSMQ"), Variant(""),
                                               Variant("DEMO"), Variant("N")}),
                               rt::VarArrayOf({Variant("DEMO"), Variant("DEMO")})};
    EXPECT_THROW(counter.Invoke("GETCOUNTER", write), rt::Exception);
}

TEST_F(ServicesTest, CounterForwardsTransactionsQueriesAndUserSettings) {
    const Variant counter = manager.Call("Com_Counter");
    const Variant company = rt::VarArrayOf({Variant("DEMO"), Variant("DEMO")});
    // The lambda fixes the company pair so each call below passes only the service name and its
    // parameter array.
    auto getCounter = [&](const char* name, const Variant& args) {
        std::vector<Variant> call{Variant(name), args, company};
        return counter.Invoke("GETCOUNTER", call);
    };

    // The :1 placeholder is bound from the array in the fifth parameter, so 1102 selects one row
    // whose single column, MQ002, is checked.
    const Variant udf = getCounter(
        "QueryUDFData",
        rt::VarArrayOf({Variant("SELECT MQ002 FROM $$CMSMQ WHERE MQ001 = :1"), Variant(""),
                        Variant("DEMO"), Variant("N"), rt::VarArrayOf({Variant("1102")})}));
    ASSERT_TRUE(rt::VarIsArray(udf));
    EXPECT_EQ(rt::VarToStr(udf.GetElement({0}).GetElement({0})), "捐赠取得单"_cp936);

    // The attachment clean-up runs; any other statement is refused with the server's reason.
    const Variant cleanUp = rt::VarArrayOf(
        {rt::VarArrayOf({Variant("DELETE FROM ATTACH WHERE PARENT = 'AJSI05'")}), Variant("")});
    EXPECT_EQ(rt::VarToStr(getCounter("TransactionSQL", cleanUp)), "");
    const Variant other = rt::VarArrayOf(
        {rt::VarArrayOf({Variant("DELETE FROM $$CMSMQ WHERE MQ001 = '1101'")}), Variant("")});
    EXPECT_THROW(getCounter("TransactionSQL", other), rt::Exception);
    // The refused DELETE above targeted row 1101, and this query still finds it, so a refused
    // transaction changes nothing.
    EXPECT_TRUE(rt::VarIsArray(getCounter(
        "SimpleSQL", rt::VarArrayOf({Variant("SELECT MQ001 FROM $$CMSMQ WHERE MQ001 = '1101'"),
                                     Variant("MQ001"), Variant("DEMO"), Variant("N")}))));

    // A setting stored for the user comes back as its section's document.
    EXPECT_EQ(rt::VarToStr(getCounter(
                  "SetUserDefine",
                  rt::VarArrayOf({Variant("DEMO"), Variant("DS"), Variant("AJSI05"),
                                  Variant("Grid001/Width"), Variant("宽度 120"_cp936)}))),
              "");
    EXPECT_EQ(rt::VarToStr(getCounter("GetUserDefine",
                                      rt::VarArrayOf({Variant("DEMO"), Variant("DS"),
                                                      Variant("AJSI05"), Variant("Grid001")}))),
              "<Grid001><Width>宽度 120</Width></Grid001>"_cp936);
}

// Each case filters the list and closes the form with a result; the answer is the chosen row in
// catalogue column order, or only the named fields in the named order.
TEST_F(ServicesTest, PickWindowFiltersAndAnswersInTheCallersFieldOrder) {
    const Variant f2 = manager.Call("Com_F2Window");
    struct Case {
        const char* name;
        const char* filter;
        const char* fieldList;
        rt::TModalResult result;
        std::vector<const char*> answer;
    };
    // An empty field list answers all three catalogue columns; "MQ002,MQ001" answers just those
    // two, in that order, for the filtered row 1102.
    const Case cases[] = {
        {"first row, catalogue order",
         "",
         "",
         rt::mrOk,
         {"1101", "资产取得单"_cp936, "资产取得单(取得)"_cp936}},
        {"typed text filters the list",
         "1103",
         "",
         rt::mrOk,
         {"1103", "投资取得单"_cp936, "投资取得单(取得)"_cp936}},
        {"caller's field order", "1102", "MQ002,MQ001", rt::mrOk, {"捐赠取得单"_cp936, "1102"}},
        {"cancelled", "", "", rt::mrCancel, {}},
        {"nothing listed", "ZZZZ", "", rt::mrOk, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new responder per case, so an answer set up for one case cannot be used by the next
        // form shown.
        rt::TScopedModalResponder responder;
        int listed = -1;
        // Runs when the modal form opens; the dynamic_cast to a reference throws std::bad_cast if
        // any other form class is shown.
        responder.Answer([&](rt::TCustomForm& form) {
            auto& pick = dynamic_cast<TfrmPickList&>(form);
            pick.SetFilter(c.filter);
            // The row count is taken after filtering, so a successful case can check the filtered
            // list was not empty.
            listed = pick.RowCount();
            pick.SetModalResult(c.result);
        });
        const Variant answer = f2.Call(
            "F2GetData", pickRequest("CMSMQ", "06", rt::VarArrayOf({Variant("C0")}), c.fieldList));
        // Exactly one form was shown and no answer remains queued, so the handler ran once.
        ASSERT_EQ(responder.Pending(), 0);
        ASSERT_EQ(responder.Asked().size(), 1u);
        EXPECT_EQ(responder.Asked()[0].FormClass, "TfrmPickList");
        // Cancelling or an empty filtered list both answer an empty Variant, not an empty array.
        if (c.answer.empty()) {
            EXPECT_TRUE(rt::VarIsEmpty(answer));
            continue;
        }
        EXPECT_GE(listed, 1);
        // Even a single pick comes back as an array holding one row array.
        const std::vector<Variant> rows = rt::VarArrayItems(answer);
        ASSERT_EQ(rows.size(), 1u);
        const std::vector<Variant> values = rt::VarArrayItems(rows[0]);
        ASSERT_EQ(values.size(), c.answer.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(rt::VarToStr(values[i]), c.answer[i]) << i;
    }
}

TEST_F(ServicesTest, PickWindowChoosesTheMarkedRowAndRefusesBadRequests) {
    const Variant f2 = manager.Call("Com_F2Window");
    rt::TScopedModalResponder responder;
    responder.Answer([](rt::TCustomForm& form) {
        auto& pick = dynamic_cast<TfrmPickList&>(form);
        // ChooseRow is 0-based (index 2 is accepted, RowCount() is not), while SelectPickRow is
        // 1-based and refuses 0 and RowCount()+1.
        EXPECT_TRUE(pick.ChooseRow(2));
        EXPECT_FALSE(pick.ChooseRow(pick.RowCount()));
        EXPECT_FALSE(SelectPickRow(pick, 0));
        EXPECT_FALSE(SelectPickRow(pick, pick.RowCount() + 1));
        // Grid row 3 holds 1103, the row ChooseRow(2) picked, so grid rows run one ahead of
        // ChooseRow's index.
        EXPECT_EQ(pick.Grid()->Cells(0, 3), "1103");
        pick.SetModalResult(rt::mrOk);
    });
    const Variant answer =
        f2.Call("F2GetData", pickRequest("CMSMQ", "06", rt::VarArrayOf({Variant("C0")})));
    // The answer is still 1103, so the refused calls did not change the chosen row.
    EXPECT_EQ(rt::VarToStr(answer.GetElement({0}).GetElement({0})), "1103");

    // An empty Variant, a bare string and a one-element array are each rejected with an exception.
    for (const Variant& bad : {Variant(), Variant("CMSMQ"), rt::VarArrayOf({Variant("CMSMQ")})})
        EXPECT_THROW(f2.Call("F2GetData", bad), rt::Exception);
}

TEST_F(ServicesTest, PickWindowAnswersEveryMarkedRowWhenAskedForSeveral) {
    const Variant f2 = manager.Call("Com_F2Window");
    // Each step: a filter to type, then 1-based rows to select (marking them when several may
    // be picked); the answer holds the marked rows in marking order, in the caller's field
    // order, or the chosen row when nothing is marked.
    struct Step {
        const char* filter;
        std::vector<int> rows;
    };
    struct Case {
        const char* name;
        bool multiSelect;
        std::vector<Step> steps;
        std::vector<const char*> answer; // MQ001 of each answered row
    };
    // Traces: marking 3 then 1 answers 1103, 1101; marking row 2 (1102), filtering to 1104 and
    // marking its only row answers 1102, 1104; selecting row 2 twice answers 1102 once; with no
    // steps the chosen first row 1101 answers; without multi-select only the last selection, row 2
    // (1102), counts.
    const Case cases[] = {
        {"two rows, marking order", true, {{"", {3, 1}}}, {"1103", "1101"}},
        {"marks survive the filter", true, {{"", {2}}, {"1104", {1}}}, {"1102", "1104"}},
        {"selecting a marked row again keeps it", true, {{"", {2, 2}}}, {"1102"}},
        {"nothing marked answers the chosen row", true, {}, {"1101"}},
        {"one row only", false, {{"", {3, 1, 2}}}, {"1102"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::TScopedModalResponder responder;
        responder.Answer([&](rt::TCustomForm& form) {
            auto& pick = dynamic_cast<TfrmPickList&>(form);
            EXPECT_EQ(pick.MultiSelect(), c.multiSelect);
            for (const Step& s : c.steps) {
                pick.SetFilter(s.filter);
                for (int row : s.rows)
                    EXPECT_TRUE(SelectPickRow(pick, row)) << row;
            }
            pick.SetModalResult(rt::mrOk);
        });
        const Variant answer =
            f2.Call("F2GetData", pickRequest("CMSMQ", "06", rt::VarArrayOf({Variant("C0")}),
                                             "MQ002,MQ001", c.multiSelect));
        const std::vector<Variant> rows = rt::VarArrayItems(answer);
        ASSERT_EQ(rows.size(), c.answer.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::vector<Variant> values = rt::VarArrayItems(rows[i]);
            // Two values per row because the field list is MQ002,MQ001, so values[1] is MQ001.
            ASSERT_EQ(values.size(), 2u);
            EXPECT_EQ(rt::VarToStr(values[1]), c.answer[i]) << i;
        }
    }
}

TEST_F(ServicesTest, PickWindowWorksFromTheKeyboard) {
    const Variant f2 = manager.Call("Com_F2Window");
    struct Case {
        const char* name;
        bool multiSelect;
        const char* typed;
        std::vector<rt::Word> keys; // pressed in the filter edit
        std::vector<const char*> answer;
    };
    // Traces from the first row 1101: Down, Down, Up ends on 1102. Insert marks 1101 and moves to
    // 1102, Down reaches 1103, and Insert marks it. Insert marks 1101, Up returns to it, Insert
    // unmarks it and steps to 1102, and Return with nothing marked answers that row. Escape
    // answers nothing even with a mark.
    const Case cases[] = {
        {"arrows move through the list",
         false,
         "",
         {rt::VK_DOWN, rt::VK_DOWN, rt::VK_UP, rt::VK_RETURN},
         {"1102"}},
        {"typing filters", false, "1103", {rt::VK_RETURN}, {"1103"}},
        {"Insert marks and steps on",
         true,
         "",
         {rt::VK_INSERT, rt::VK_DOWN, rt::VK_INSERT, rt::VK_RETURN},
         {"1101", "1103"}},
        {"Insert again unmarks",
         true,
         "",
         {rt::VK_INSERT, rt::VK_UP, rt::VK_INSERT, rt::VK_RETURN},
         {"1102"}},
        {"Escape cancels", true, "", {rt::VK_INSERT, rt::VK_ESCAPE}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::TScopedModalResponder responder;
        responder.Answer([&](rt::TCustomForm& form) {
            auto& pick = dynamic_cast<TfrmPickList&>(form);
            // Focus goes to the filter edit first so typed text and keys reach it.
            rt::testdriver::Focus(pick.FilterEdit());
            rt::testdriver::TypeText(c.typed);
            for (rt::Word key : c.keys)
                rt::testdriver::SendKey(key);
        });
        const Variant answer =
            f2.Call("F2GetData",
                    pickRequest("CMSMQ", "06", rt::VarArrayOf({Variant("C0")}), "", c.multiSelect));
        const std::vector<Variant> rows = rt::VarArrayItems(answer);
        ASSERT_EQ(rows.size(), c.answer.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rt::VarToStr(rows[i].GetElement({0})), c.answer[i]) << i;
    }
}

// A form that is not a pick window makes SelectPickRow answer false rather than throw.
TEST(SelectPickRow, RefusesFormsThatAreNotPickWindows) {
    rt::TForm other(nullptr);
    EXPECT_FALSE(SelectPickRow(other, 1));
}

TEST_F(ServicesTest, CalcValueEvaluatesAGivenExpression) {
    const Variant f2 = manager.Call("Com_F2Window");
    // Surrounding spaces are allowed: (12+8)*1.5 is 20*1.5 = 30, answered as "30" with no decimal
    // part.
    std::vector<Variant> calc{Variant(" (12+8)*1.5 "), Variant(0)};
    EXPECT_EQ(f2.Invoke("GetCalcValue", calc).AsString(), "30");
    std::vector<Variant> bad{Variant("1/0"), Variant(0)};
    // Division by zero raises rather than answering a value.
    EXPECT_THROW(f2.Invoke("GetCalcValue", bad), rt::Exception);
}

// Names are matched without regard to case and with spaces trimmed ("MQ004, mq001" gives c, a); if
// any name is not a column, or an entry is empty, the row is returned unchanged.
TEST(OrderByFieldList, KeepsRowUnlessEveryNameIsAColumn) {
    const std::vector<rt::AnsiString> columns{"MQ001", "MQ002", "MQ004"};
    const std::vector<Variant> row{Variant("a"), Variant("b"), Variant("c")};
    struct Case {
        const char* list;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"", {"a", "b", "c"}},
        {"MQ004, mq001", {"c", "a"}},
        {"MQ002", {"b"}},
        {"MB002,MB003", {"a", "b", "c"}},
        {"MQ001,,MQ002", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        const std::vector<Variant> got = OrderByFieldList(columns, row, c.list);
        ASSERT_EQ(got.size(), c.expected.size()) << c.list;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(rt::VarToStr(got[i]), c.expected[i]) << c.list;
    }
}

// A session built from default options and config without LogIn still hands out the validator, but
// CheckValue raises instead of answering false.
TEST(ServicesWithoutLogin, RaiseInsteadOfAnsweringEmpty) {
    THostLog log("", false);
    THostSession session(HostOptions{}, HostConfig{}, log);
    const Variant validator = session.Manager().Call("Com_Validator");
    std::vector<Variant> args{Variant("CMSMQ"), Variant("08"), Variant(""), Variant(), Variant()};
    EXPECT_THROW(validator.Invoke("CheckValue", args), rt::Exception);
}

} // namespace
} // namespace host::testing
