// The broker's calls of the host's services: what each sends, in which order and by reference,
// what it makes of the answers, and what it answers without a service.

#include <gtest/gtest.h>

#include <memory>

#include "data/Brokers.h"
#include "kc/testing/FakeHost.h"
#include "rt/Cp936Literal.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldDefs.h"
#include "rt/ui/Beep.h"

namespace kc::testing {
namespace {

// Same identity as the message tests, but no services are preset. Each test assigns Validator or
// Counter itself, or calls AttachServices.
class BrokersTest : public ::testing::Test {
protected:
    BrokersTest() : form(std::make_unique<TBrokerTestForm>()), broker(*form->broker) {
        broker.ProgID = "AJSI05";
        broker.UserID = "DS";
        broker.CompanyID = "DEMO";
        broker.CompanyDB = "DEMODB";
        broker.Manager = host.Manager();
    }

    // Answers the program information check with info.
    void AnswerProgramInfo(const Variant& info) {
        // info is captured by value, so each call replaces the CheckValue answer with that array
        // in slot 4 and reports true.
        host.validator->On("CheckValue", [info](std::vector<Variant>& a) {
            a.at(4) = info;
            return Variant(true);
        });
    }

    TFakeHost host;
    std::unique_ptr<TBrokerTestForm> form;
    TBrokers& broker;
};

TEST_F(BrokersTest, AttachServicesTakesWhatTheMaskAllowsOnceAndLoadsTheProgram) {
    // The mask leaves out SERVICE_F2WINDOW, so only two of the three services are fetched.
    broker.ServiceMask = SERVICE_VALIDATOR | SERVICE_COUNTER;
    // Element 0 of the program information becomes the name and element 1 the report.
    AnswerProgramInfo(rt::VarArrayOf({Variant("Document types"), Variant("AJSR05")}));
    ASSERT_TRUE(broker.AttachServices());
    EXPECT_TRUE(IsAutomationObject(broker.Validator));
    EXPECT_TRUE(IsAutomationObject(broker.Counter));
    EXPECT_FALSE(IsAutomationObject(broker.F2Window)) << "not allowed by the mask";
    EXPECT_EQ(broker.GetProgramName(), "Document types");
    EXPECT_EQ(broker.ProgramReport, "AJSR05");

    // Attached services stay; only the newly allowed one is asked for.
    broker.ServiceMask = 15;
    // With mask 15 only the newly allowed F2Window is fetched. Each Com_ call still shows exactly
    // one request.
    ASSERT_TRUE(broker.AttachServices());
    EXPECT_EQ(host.manager->CallsOf("Com_Validator").size(), 1u);
    EXPECT_EQ(host.manager->CallsOf("Com_Counter").size(), 1u);
    EXPECT_EQ(host.manager->CallsOf("Com_F2Window").size(), 1u);

    // The program information check sends ADMMB, query "06", the company database, and the program
    // plus database as its values.
    const auto checks = host.validator->CallsOf("CheckValue");
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(rt::VarToStr(checks[0].Args[0]), "ADMMB");
    EXPECT_EQ(rt::VarToStr(checks[0].Args[1]), "06");
    EXPECT_EQ(rt::VarToStr(checks[0].Args[2]), "DEMODB");
    EXPECT_EQ(Texts(checks[0].Args[3]), (std::vector<AnsiString>{"AJSI05", "DEMODB"}));
}

TEST_F(BrokersTest, AttachServicesWithoutManagerOrWithAFailingOneAnswersFalse) {
    broker.Manager.Clear();
    rt::TScopedBeepCounter beeps;
    // A cleared manager answers false without beeping.
    EXPECT_FALSE(broker.AttachServices());
    EXPECT_EQ(beeps.Count(), 0) << "no manager is no failure";

    broker.Manager = host.Manager();
    host.manager->On("Com_F2Window", [](auto&) -> Variant { throw rt::EOleException("gone"); });
    EXPECT_FALSE(broker.AttachServices());
    // A manager whose Com_F2Window throws also answers false, and the test counts three beeps.
    EXPECT_EQ(beeps.Count(), 3);
}

TEST_F(BrokersTest, ProgramInformationByPosition) {
    struct Case {
        const char* flag;
        bool expectedFlag;
    };
    // Only an exact "Y" sets the login flag. Lowercase "y" and an empty string both leave it
    // false.
    const Case cases[] = {{"Y", true}, {"N", false}, {"y", false}, {"", false}};
    broker.Validator = Variant(rt::DispatchRef(host.validator));
    for (const Case& c : cases) {
        // Positions 0, 1 and 7 are read here. The other elements are fillers.
        AnswerProgramInfo(rt::VarArrayOf({Variant("Name"), Variant("Report"), Variant("t2"),
                                          Variant("t3"), Variant("t4"), Variant("t5"),
                                          Variant("t6"), Variant(c.flag), Variant("E")}));
        broker.LoadProgramInfo();
        EXPECT_EQ(broker.ProgramName, "Name");
        EXPECT_EQ(broker.ProgramReport, "Report");
        EXPECT_EQ(broker.ProgramLoginFlag, c.expectedFlag) << c.flag;
    }
}

TEST_F(BrokersTest, ProgramNameIsEnglishOnlyOnAn437InterfaceWithATenthElement) {
    broker.Validator = Variant(rt::DispatchRef(host.validator));
    // A tenth element holds the English name. It is used only when the interface is 437, and
    // element 0 is used otherwise.
    const Variant ten = rt::VarArrayOf({Variant("资产单据性质"_cp936), Variant(""), Variant(""),
                                        Variant(""), Variant(""), Variant(""), Variant(""),
                                        Variant("N"), Variant("E"), Variant("Document types")});
    AnswerProgramInfo(ten);
    broker.LoadProgramInfo();
    EXPECT_EQ(broker.ProgramName, "资产单据性质"_cp936);
    form->uiCodePage = "437";
    broker.LoadProgramInfo();
    EXPECT_EQ(broker.ProgramName, "Document types");
}

TEST_F(BrokersTest, ShortOrMissingProgramInformationLeavesTheRestEmpty) {
    broker.Validator = Variant(rt::DispatchRef(host.validator));
    broker.ProgramName = "old";
    broker.ProgramReport = "old report";
    broker.ProgramLoginFlag = true;
    // A one-element answer clears the report and flag rather than keeping their old values.
    AnswerProgramInfo(rt::VarArrayOf({Variant("Only a name")}));
    broker.LoadProgramInfo();
    EXPECT_EQ(broker.ProgramName, "Only a name");
    EXPECT_TRUE(broker.ProgramReport.empty());
    EXPECT_FALSE(broker.ProgramLoginFlag);

    // A program the validator does not know: no name at all.
    host.validator->On("CheckValue", [](auto&) { return Variant(false); });
    // A false CheckValue empties the name as well.
    broker.LoadProgramInfo();
    EXPECT_EQ(broker.ProgramName, "");
}

TEST_F(BrokersTest, ChecksSetProductAndBaseLimitFirstAndSendByReference) {
    broker.Validator = Variant(rt::DispatchRef(host.validator));
    // Settings text is split on CRLF. BaseLimited "Y" is what gets sent to the validator.
    broker.ServerSettings()->SetText("BaseLimited=Y\r\nMAX_RECORD=20\r\n");
    host.manager->On("ProductID", [](auto&) { return Variant(5); });
    host.validator->On("QueryData", [](std::vector<Variant>& a) {
        a.at(4) = rt::VarArrayOf({rt::VarArrayOf({Variant("1101"), Variant("资产取得单"_cp936)})});
        return Variant(true);
    });
    Variant result;
    const Variant values = rt::VarArrayOf({Variant("1101"), Variant("C0")});
    ASSERT_TRUE(broker.QueryData("CMSMQ", "08", result, values));
    EXPECT_EQ(rt::VarToStr(result.GetElement({0}).GetElement({1})), "资产取得单"_cp936);

    // ProductID and then BaseLimited are set on the validator before QueryData, making three calls
    // in that order.
    ASSERT_EQ(host.validator->Calls.size(), 3u);
    EXPECT_EQ(host.validator->Calls[0].Name, "ProductID=");
    EXPECT_EQ(host.validator->Calls[0].Args.at(0).AsInteger(), 5);
    EXPECT_EQ(host.validator->Calls[1].Name, "BaseLimited=");
    EXPECT_EQ(rt::VarToStr(host.validator->Calls[1].Args.at(0)), "Y");
    const Call query = host.validator->Calls[2];
    ASSERT_EQ(query.Args.size(), 5u);
    EXPECT_EQ(rt::VarToStr(query.Args[0]), "CMSMQ");
    EXPECT_EQ(rt::VarToStr(query.Args[1]), "08");
    EXPECT_EQ(rt::VarToStr(query.Args[2]), "DEMODB");
    EXPECT_EQ(Texts(query.Args[3]), (std::vector<AnsiString>{"1101", "C0"}));
    // Slot 4 is passed by reference and starts as result, which is empty here. The fake's array in
    // that slot ends up in result.
    EXPECT_TRUE(rt::VarIsEmpty(query.Args[4])) << "the result slot starts as the caller's";
}

TEST_F(BrokersTest, ChecksSurviveFailingPropertiesAndAnswerFalseOnFailingCalls) {
    broker.Validator = Variant(rt::DispatchRef(host.validator));
    // Removing the property answers makes setting them fail, and ProductID throws too. CheckValue
    // still goes ahead and succeeds.
    host.validator->Answers.erase("PRODUCTID=");
    host.validator->Answers.erase("BASELIMITED=");
    host.manager->On("ProductID", [](auto&) -> Variant { throw rt::EOleException("no"); });
    host.validator->On("CheckValue", [](std::vector<Variant>& a) {
        a.at(4) = Variant("found");
        return Variant(true);
    });
    Variant result;
    EXPECT_TRUE(broker.CheckValue("CMSMQ", "08", result, Variant()));
    EXPECT_EQ(rt::VarToStr(result), "found");

    host.validator->On("CheckValue", [](auto&) -> Variant { throw rt::EOleException("down"); });
    // A throwing CheckValue makes the call answer false.
    EXPECT_FALSE(broker.CheckValue("CMSMQ", "08", result, Variant()));
}

TEST_F(BrokersTest, QueryMaxSeqSendsTheRecordsKeyValues) {
    broker.Validator = Variant(rt::DispatchRef(host.validator));
    rt::TClientDataSet data(nullptr);
    data.FieldDefs()->Add("MB001", rt::ftString, 4);
    data.FieldDefs()->Add("MB002", rt::ftString, 4);
    data.CreateDataSet();
    // The current record supplies the key values "11" and "C0" for the key fields named below.
    data.AppendRecord({"11", "C0"});
    host.validator->On("QueryMaxSeq", [](std::vector<Variant>& a) {
        // The sequence comes back through slot 6, the seventh argument.
        a.at(6) = Variant("0005");
        return Variant(true);
    });
    AnsiString seq;
    broker.QueryMaxSeq(&data, "AJSMB", seq, "MB003", "MB001, MB002");
    EXPECT_EQ(seq, "0005");
    const Call call = host.validator->CallsOf("QueryMaxSeq").at(0);
    ASSERT_EQ(call.Args.size(), 7u);
    EXPECT_EQ(rt::VarToStr(call.Args[0]), "AJSMB");
    EXPECT_EQ(rt::VarToStr(call.Args[1]), "MB001, MB002");
    EXPECT_EQ(Texts(call.Args[2]), (std::vector<AnsiString>{"11", "C0"}));
    EXPECT_EQ(rt::VarToStr(call.Args[3]), "MB003");
    EXPECT_EQ(rt::VarToStr(call.Args[4]), "AJSI05");
    EXPECT_EQ(rt::VarToStr(call.Args[5]), "DEMODB");

    host.validator->On("QueryMaxSeq", [](auto&) { return Variant(false); });
    broker.QueryMaxSeq(&data, "AJSMB", seq, "MB003", "MB001");
    // A false answer leaves seq as UnknownSeq.
    EXPECT_EQ(seq, UnknownSeq);
    seq = "x";
    broker.QueryMaxSeq(&data, "AJSMB", seq, "MB003", "NOFIELD");
    // A key field missing from the dataset also gives UnknownSeq, overwriting the "x".
    EXPECT_EQ(seq, UnknownSeq) << "a key field the dataset lacks";
}

TEST_F(BrokersTest, SystemSettingsComeAsTwoRowsOfNamesAndValues) {
    broker.Counter = Variant(rt::DispatchRef(host.counter));
    host.counter->On("GetSysInfo", [](std::vector<Variant>& a) {
        // Bounds {0, 1, 0, 1} make a 2 by 2 array. Element {0, c} is the name and {1, c} the value
        // of setting c.
        Variant info = rt::VarArrayCreate({0, 1, 0, 1}, rt::varVariant);
        info.PutElement({0, 0}, Variant("SYS001"));
        info.PutElement({1, 0}, Variant("2"));
        info.PutElement({0, 1}, Variant("SYS002"));
        info.PutElement({1, 1}, Variant("/"));
        EXPECT_EQ(rt::VarToStr(a.at(0)), "DEMO");
        return info;
    });
    ASSERT_TRUE(broker.LoadSysInfo());
    EXPECT_EQ(broker.GetSysValue("SYS001"), "2");
    // Names are matched without regard to case. Unknown or empty names give "".
    EXPECT_EQ(broker.GetSysValue("sys002"), "/");
    EXPECT_EQ(broker.GetSysValue("ZEV002"), "");
    EXPECT_EQ(broker.GetSysValue(""), "");
    // Setting an empty name is ignored, so the count stays at 2.
    broker.SetSysValue("", "ignored");
    EXPECT_EQ(broker.SysValues()->Count(), 2);

    host.counter->On("GetSysInfo", [](auto&) { return Variant(); });
    // An empty answer and a missing counter both make LoadSysInfo false.
    EXPECT_FALSE(broker.LoadSysInfo());
    broker.Counter.Clear();
    EXPECT_FALSE(broker.LoadSysInfo());
}

TEST_F(BrokersTest, ProgramNameLookupQuotesTheProgramAndPicksTheColumnByCodePage) {
    broker.Counter = Variant(rt::DispatchRef(host.counter));
    host.counter->On("GETCOUNTER", [](auto&) {
        return rt::VarArrayOf({rt::VarArrayOf(
            {Variant("资产单据"_cp936), Variant("Asset documents"), Variant(""), Variant("")})});
    });
    // The quote in O'X is doubled in the SQL, and the 936 interface picks column 0.
    EXPECT_EQ(broker.LookupProgramName("O'X"), "资产单据"_cp936);
    const Call call = host.counter->CallsOf("GETCOUNTER").at(0);
    EXPECT_EQ(rt::VarToStr(call.Args.at(0)), "SimpleSQL");
    EXPECT_EQ(
        Texts(call.Args.at(1)),
        (std::vector<AnsiString>{"SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='O''X'",
                                 "MB002,MB011,MB012,MB013", "DEMODB", "N"}));
    EXPECT_EQ(Texts(call.Args.at(2)), (std::vector<AnsiString>{"DEMO", "DEMODB"}));

    form->uiCodePage = "437";
    // A 437 interface picks column 1.
    EXPECT_EQ(broker.LookupProgramName("AJSI05"), "Asset documents");

    host.counter->On("GETCOUNTER", [](auto&) { return Variant(); });
    // With no answer the program ID itself is returned.
    EXPECT_EQ(broker.LookupProgramName("NOPROG"), "NOPROG");
}

TEST_F(BrokersTest, MaxRecordIsCappedAndNeutralForBadValues) {
    struct Case {
        const char* settings;
        int expected;
    };
    // Values above 40 are capped to 40. Non-numeric, empty, negative or missing values give 0, and
    // surrounding blanks are trimmed, so " 12 " gives 12.
    const Case cases[] = {{"MAX_RECORD=100", 40}, {"MAX_RECORD=25", 25},  {"MAX_RECORD=40", 40},
                          {"OTHER=5", 0},         {"MAX_RECORD=abc", 0},  {"MAX_RECORD=", 0},
                          {"MAX_RECORD=-5", 0},   {"MAX_RECORD= 12 ", 12}};
    for (const Case& c : cases) {
        broker.ServerSettings()->SetText(c.settings);
        EXPECT_EQ(broker.GetMaxRecord(), c.expected) << c.settings;
    }
}

TEST_F(BrokersTest, EveryCallAnswersNeutrallyWithoutItsService) {
    TBrokers bare;
    // A manager that is not an automation object means no service can be reached. Each call then
    // falls back to its neutral answer.
    bare.Manager = Variant("not an object");
    Variant result;
    int codePage = 936;
    EXPECT_FALSE(bare.CheckValue("CMSMQ", "08", result, Variant()));
    EXPECT_FALSE(bare.QueryData("CMSMQ", "08", result, Variant()));
    EXPECT_TRUE(rt::VarIsEmpty(bare.CallCounter("SimpleSQL", Variant())));
    EXPECT_EQ(bare.GetMessageText("E", "000001"), "");
    EXPECT_TRUE(rt::VarIsEmpty(bare.OpenLookup({})));
    EXPECT_EQ(bare.GetPhrase("text"), "");
    EXPECT_TRUE(rt::VarIsEmpty(bare.ShowCharaters(codePage, false)));
    EXPECT_EQ(bare.GetCalcValue("1+2"), "");
    // ExecWork answers -1 when it cannot run the program.
    EXPECT_EQ(bare.ExecWork("AJSI06", Variant(), true, result), -1);
    EXPECT_EQ(bare.LookupProgramName("AJSI06"), "AJSI06");
    EXPECT_FALSE(bare.LoadSysInfo());
    AnsiString seq;
    bare.QueryMaxSeq(nullptr, "AJSMB", seq, "MB003", "MB001");
    EXPECT_EQ(seq, UnknownSeq);
    // ProductID is the only call here that raises instead.
    EXPECT_THROW(bare.ProductID(), rt::Exception) << "callers substitute 3 themselves";
}

} // namespace
} // namespace kc::testing
