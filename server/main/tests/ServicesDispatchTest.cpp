/*
 * Exercises the services through the automation layer as a client does. The fixture registers the
 * in-process object under its ProgID and creates it, and each test calls methods by name with a
 * vector of Variants. Results are read from the return value or from an argument the call fills
 * in. Text crosses that boundary in the client's code page, so expected strings are converted with
 * gbk() before comparing. The last test builds a TKormelServices directly to check that an
 * authenticated session stays within its company and user.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "kormel/services/KormelServices.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/automation/ComObj.h"

namespace kormel::services {
namespace {

using testing::DemoStoreTest;

// GBK bytes of a UTF-8 text, as a client in code page 936 sends it.
rt::AnsiString gbk(std::string_view utf8) {
    return rt::Utf8ToAnsi(utf8, 936);
}

// The in-process (trusted) object, reached by ProgID as the host reaches it.
class ServicesDispatchTest : public DemoStoreTest {
protected:
    void SetUp() override {
        DemoStoreTest::SetUp();
        // Registration must come before CreateOleObject, which finds the object by the ProgID.
        // TearDown unregisters it, so each test registers against its own fresh store copy.
        registerInProcessServices(m_config);
        m_object = rt::CreateOleObject(kServicesProgID);
    }
    void TearDown() override { rt::UnregisterProgID(kServicesProgID); }

    // Arguments are passed by reference so that out-parameters the object writes, such as the
    // result slot at index 4, are visible to the caller afterwards.
    rt::Variant call(const char* name, std::vector<rt::Variant>& args) {
        return m_object.Invoke(name, args);
    }

    rt::Variant m_object;
};

TEST_F(ServicesDispatchTest, CheckValueFillsTheResultInTheClientsCodePage) {
    // The two codes select the check, followed by the company, the values as an array and an empty
    // slot at index 4 that the call fills.
    std::vector<rt::Variant> args{"CMSMQ", "08", "DEMO", rt::VarArrayOf({"1101", "C0"}),
                                  rt::Variant()};
    EXPECT_TRUE(call("CheckValue", args).AsBoolean());
    ASSERT_TRUE(args[4].IsArray());
    EXPECT_EQ(rt::VarArrayGet(args[4], {0}).AsString(), gbk("资产取得单"));

    std::vector<rt::Variant> missing{"CMSMQ", "08", "DEMO", rt::VarArrayOf({"1101", "C4"}),
                                     rt::Variant()};
    EXPECT_FALSE(call("CheckValue", missing).AsBoolean());
    // A failed check leaves the out slot Empty rather than holding an empty array.
    EXPECT_TRUE(missing[4].IsEmpty());

    // A single value need not be wrapped in an array; Chinese input arrives as GBK.
    std::vector<rt::Variant> typed{"ACTMA", "67", "DEMO", gbk("工商"), rt::Variant()};
    EXPECT_TRUE(call("CheckValue", typed).AsBoolean());
    EXPECT_EQ(rt::VarArrayGet(typed[4], {0}).AsString(), "100201");
}

TEST_F(ServicesDispatchTest, QueryDataAndPickListAnswerArraysOfRows) {
    std::vector<rt::Variant> args{"NUMFD", "01", "DEMO", rt::VarArrayOf({"AJSMB"}), rt::Variant()};
    EXPECT_TRUE(call("QueryData", args).AsBoolean());
    // A high bound of 2 on dimension 1 means three rows when counting from 0, the same count the
    // named query gives in the PostgreSQL test. Row 1 holds a text column and an integer column.
    ASSERT_EQ(rt::VarArrayHighBound(args[4], 1), 2);
    rt::Variant row = rt::VarArrayGet(args[4], {1});
    EXPECT_EQ(rt::VarArrayGet(row, {0}).AsString(), "UDF51");
    EXPECT_EQ(rt::VarArrayGet(row, {1}).AsInteger(), 12);

    // F2Data returns its array instead of filling an argument. The trailing "936" matches the GBK
    // heading expected back.
    std::vector<rt::Variant> pick{"CMSMQ", "06", "DEMO", rt::VarArrayOf({"C4"}), "", "936"};
    rt::Variant list = call("F2Data", pick);
    // Entry 1 of the answer holds the column headings and entry 3 the rows, whose first row starts
    // with 1501.
    ASSERT_EQ(rt::VarArrayHighBound(list, 1), 3);
    EXPECT_EQ(rt::VarArrayGet(rt::VarArrayGet(list, {1}), {0}).AsString(), gbk("单别"));
    rt::Variant rows = rt::VarArrayGet(list, {3});
    ASSERT_TRUE(rows.IsArray());
    EXPECT_EQ(rt::VarArrayGet(rt::VarArrayGet(rows, {0}), {0}).AsString(), "1501");
}

TEST_F(ServicesDispatchTest, CounterServicesByNameAndEmptyWhenNothingIsFound) {
    // GETCOUNTER dispatches on the service name in its first argument, matched without regard to
    // case (SimpleSql, SimpleSQL). The service's own arguments are packed into one array, with the
    // company context as the third argument.
    rt::Variant context = rt::VarArrayOf({"DEMO", "DEMO"});
    std::vector<rt::Variant> found{
        "SimpleSql",
        rt::VarArrayOf({"SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='AJSI05'",
                        "MB002,MB011,MB012,MB013", "DEMO", "N"}),
        context};
    rt::Variant rows = call("GETCOUNTER", found);
    ASSERT_TRUE(rows.IsArray());
    EXPECT_EQ(rt::VarArrayGet(rt::VarArrayGet(rows, {0}), {0}).AsString(),
              gbk("固定资产单据性质设置"));

    std::vector<rt::Variant> none{
        "SimpleSQL",
        rt::VarArrayOf({"SELECT MB002 FROM ADMMB WHERE MB001='NONE'", "MB002", "DEMO", "N"}),
        context};
    // When nothing matches, GETCOUNTER answers Empty rather than an empty array, so a caller must
    // test IsEmpty before indexing.
    EXPECT_TRUE(call("GETCOUNTER", none).IsEmpty());

    // The ":1" in the statement is bound from the array given as the fifth element, here 1101.
    std::vector<rt::Variant> udf{"QueryUDFData",
                                 rt::VarArrayOf({"SELECT MQ004 FROM $$CMSMQ CMSMQ WHERE MQ001 = :1",
                                                 "", "DEMO", "N", rt::VarArrayOf({"1101"})}),
                                 context};
    rt::Variant value = call("GETCOUNTER", udf);
    EXPECT_EQ(rt::VarArrayGet(rt::VarArrayGet(value, {0}), {0}).AsString(),
              gbk("资产取得单(取得)"));

    std::vector<rt::Variant> unknown{"NoSuchService", rt::Variant(), context};
    // An unknown service name reaches the client as an automation exception, not as an Empty
    // result.
    EXPECT_THROW(call("GETCOUNTER", unknown), rt::EOleException);
}

TEST_F(ServicesDispatchTest, OptionTextsCrossTheBorderAsGbkAndAreStoredAsUtf8) {
    // The value is sent as GBK bytes, and the query below expects the store to hold the UTF-8
    // text. The section is the part of the path before '/'.
    std::vector<rt::Variant> set{
        rt::VarArrayOf({"DEMO", "LIN", "AJSI05", "InputSettings009/Note", gbk("备注")}),
        rt::Variant()};
    EXPECT_EQ(call("SetUserDefine", set).AsString(), "");
    auto stored = m_db->query("SELECT \"VALUE\" FROM \"sys\".\"USER_SETTINGS\" WHERE "
                              "\"SECTION\" = 'InputSettings009'");
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(std::get<std::string>(stored.rows[0][0]), "备注");

    std::vector<rt::Variant> get{rt::VarArrayOf({"DEMO", "LIN", "AJSI05", "InputSettings009"}),
                                 rt::Variant()};
    // Reading the whole section back returns XML built from the stored options, converted to GBK
    // again on the way out.
    EXPECT_EQ(call("GetUserDefine", get).AsString(),
              gbk("<InputSettings009><Note>备注</Note></InputSettings009>"));

    // A lead byte without its trail byte is no text: refused, nothing stored.
    std::vector<rt::Variant> bad{
        rt::VarArrayOf({"DEMO", "LIN", "AJSI05", "InputSettings009/Note", "\x81"}), rt::Variant()};
    EXPECT_THROW(call("SetUserDefine", bad), rt::EOleException);
    // The earlier value is still there after the refused call, so the bad text is rejected before
    // anything is written.
    stored = m_db->query("SELECT \"VALUE\" FROM \"sys\".\"USER_SETTINGS\" WHERE "
                         "\"SECTION\" = 'InputSettings009'");
    EXPECT_EQ(std::get<std::string>(stored.rows[0][0]), "备注");
}

TEST_F(ServicesDispatchTest, SystemInformationIsATwoRowArray) {
    std::vector<rt::Variant> args{"DEMO"};
    rt::Variant info = call("GetSysInfo", args);
    // Dimension 1 has exactly the entries 0 and 1: row 0 holds field names such as ZEV002 and row
    // 1 the matching values, scanned across dimension 2.
    ASSERT_EQ(rt::VarArrayDimCount(info), 2);
    EXPECT_EQ(rt::VarArrayLowBound(info, 1), 0);
    EXPECT_EQ(rt::VarArrayHighBound(info, 1), 1);
    bool seen = false;
    for (int i = 0; i <= rt::VarArrayHighBound(info, 2); ++i)
        if (rt::VarArrayGet(info, {0, i}).AsString() == "ZEV002") {
            EXPECT_EQ(rt::VarArrayGet(info, {1, i}).AsString(), gbk("演示公司"));
            seen = true;
        }
    EXPECT_TRUE(seen);
}

TEST_F(ServicesDispatchTest, MessagesInBothLanguages) {
    std::vector<rt::Variant> chinese{"E", "000003", "936"};
    std::vector<rt::Variant> english{"E", "000003", "437"};
    EXPECT_EQ(call("GetMessage", chinese).AsString(), gbk("[%s]不可空白!"));
    EXPECT_EQ(call("GetMessage", english).AsString(), "[%s] may not be blank!");
    // All of a language at once, for a client that keeps them.
    std::vector<rt::Variant> all{"437"};
    const rt::Variant table = call("GetMessages", all);
    // GetMessages lays its table out the other way round: one message per index of dimension 1,
    // with columns 0 to 2 on dimension 2 holding the two codes given to GetMessage and the text.
    ASSERT_EQ(rt::VarArrayDimCount(table), 2);
    EXPECT_EQ(rt::VarArrayHighBound(table, 2), 2);
    bool seen = false;
    for (int i = 0; i <= rt::VarArrayHighBound(table, 1); ++i)
        if (rt::VarArrayGet(table, {i, 0}).AsString() == "E" &&
            rt::VarArrayGet(table, {i, 1}).AsString() == "000003") {
            EXPECT_EQ(rt::VarArrayGet(table, {i, 2}).AsString(), "[%s] may not be blank!");
            seen = true;
        }
    EXPECT_TRUE(seen);
}

TEST_F(ServicesDispatchTest, UnknownCompanyAndUnknownKeyAreAutomationErrors) {
    std::vector<rt::Variant> company{"CMSMQ", "08", "NOPE", rt::VarArrayOf({"1101", "C0"}),
                                     rt::Variant()};
    // An unknown company and an unknown check code both become automation exceptions rather than a
    // false result.
    EXPECT_THROW(call("CheckValue", company), rt::EOleException);
    std::vector<rt::Variant> key{"CMSMQ", "77", "DEMO", rt::VarArrayOf({"1101"}), rt::Variant()};
    EXPECT_THROW(call("CheckValue", key), rt::EOleException);
}

// An authenticated object serves its own company and user only.
TEST_F(DemoStoreTest, AuthenticatedServicesStayInTheirCompanyAndUser) {
    auto db = store::Database::open(m_config);
    // The services take ownership of their own connection to the same store copy; m_db is used
    // only to look up the company.
    TKormelServices services(std::move(db),
                             SessionIdentity{"LIN", *findCompany(*m_db, "DEMO"), false});
    rt::Variant result;
    EXPECT_TRUE(services.CheckValue("CMSMQ", "08", "DEMO", rt::VarArrayOf({"1101", "C0"}), result));
    // OTHER exists in the template, yet it is refused because the session belongs to DEMO.
    EXPECT_THROW(
        services.CheckValue("CMSMQ", "08", "OTHER", rt::VarArrayOf({"1101", "C0"}), result),
        rt::EOleException);
    // Options of user DS are refused to a session of LIN, even within DEMO, while LIN's own
    // InputSettings002 is readable.
    EXPECT_THROW(services.GetUserDefine(
                     rt::VarArrayOf({"DEMO", "DS", "AJSI05", "InputSettings003"}), rt::Variant()),
                 rt::EOleException);
    EXPECT_EQ(services
                  .GetUserDefine(rt::VarArrayOf({"DEMO", "LIN", "AJSI05", "InputSettings002"}),
                                 rt::Variant())
                  .AsString(),
              "<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>");
}

} // namespace
} // namespace kormel::services
