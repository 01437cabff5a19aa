// The user-defined fields of the single-table window over the demo company's AJSMB: the labels
// the site gives them (by the interface's code page), the numbered names of the others, which
// edits and whether the page show, and the F2 button hints.

#include <gtest/gtest.h>

#include <fstream>

#include "forms/tests/SingleProbe.h"
#include "kormel/store/Database.h"

namespace kc::testing {
namespace {

class SingleUDFTest : public SingleFormTest {
protected:
    // Opens the window under the code page and answers the label query with one row for
    // UDF53 (Chinese and English labels).
    void startWithLabels(const char* codePage) {
        std::ofstream(scratch.Client() / "VantorC.ini", std::ios::app)
            << "[CodePage]\nUICodePage=" << codePage << "\n";
        start("DS");
        host.validator->On("QueryData", [this](std::vector<Variant>& a) {
            labelQueries.push_back(rt::VarToStr(a.at(0)) + "/" + rt::VarToStr(a.at(1)) + "/" +
                                   rt::VarToStr(rt::VarArrayItem(a.at(3), 0)));
            a.at(4) = rt::VarArrayOf(
                {rt::VarArrayOf({Variant("UDF53"), Variant(gbk("年限")), Variant("Years")})});
            return Variant(true);
        });
        form->Brokers()->Validator = Variant(rt::DispatchRef(host.validator));
        form->BindUserFields();
    }

    AnsiString caption(const char* edit) const {
        return static_cast<TZvDBEdit*>(form->FindComponent(edit))->Caption();
    }
    bool visible(const char* edit) const {
        return static_cast<TZvDBEdit*>(form->FindComponent(edit))->Visible();
    }

    TFakeHost host;
    std::vector<AnsiString> labelQueries;
};

TEST_F(SingleUDFTest, TheSitesLabelNamesItsFieldAndShowsItAndTheOthersAreNumbered) {
    start("DS");
    EXPECT_FALSE(form->HasUDFLabels) << "the demo window has no labels without a validator";
    EXPECT_FALSE(form->tbsUDF->TabVisible());
    form.reset();

    startWithLabels("936");
    EXPECT_EQ(labelQueries, (std::vector<AnsiString>{"ADMMD/03/AJSMB"}));
    EXPECT_TRUE(form->HasUDFLabels);
    EXPECT_EQ(caption("edUDF53"), gbk("年限"));
    EXPECT_EQ(data()->FieldByName("UDF53")->DisplayLabel(), gbk("年限"));
    EXPECT_TRUE(visible("edUDF53"));
    // The others are numbered in the order the window finds them, the labelled one counted.
    EXPECT_EQ(caption("edUDF01"), gbk("自定义项1"));
    EXPECT_EQ(caption("edUDF12"), gbk("自定义项12"));
    EXPECT_EQ(caption("edUDF51"), gbk("自定义项13"));
    EXPECT_EQ(caption("edUDF54"), gbk("自定义项16"));
    EXPECT_FALSE(visible("edUDF01"));
    EXPECT_EQ(static_cast<rt::TControl*>(form->FindComponent("cboUDF01"))->Left(), -1000);
    form->ApplyFieldRights();
    EXPECT_TRUE(form->tbsUDF->TabVisible());
    // Without a pick in the user's settings F2 offers the common phrases.
    form->LabelUDFButtons();
    auto* edit = static_cast<TZvBtnDBEdit*>(form->FindComponent("edUDF53"));
    EXPECT_EQ(edit->ButtonHint(), gbk("常用语查询"));
    EXPECT_EQ(edit->Hint(), gbk("[F2]常用语查询"));
}

TEST_F(SingleUDFTest, F2OnAFieldWithAConfiguredListWritesTheChosenValue) {
    // The user's screen settings give UDF01 the document-type list and its name column.
    auto db = kormel::store::Database::open(scratch.Store());
    db->execute(R"(INSERT INTO sys."USER_FORMATS" ("COMPANY_ID","USER_ID","PROGRAM_ID",)"
                R"("DOCUMENT") VALUES ('DEMO','DS','AJSI05',?))",
                {kormel::store::Value(std::string(
                    "<?xml version=\"1.0\" encoding=\"GB2312\"?><MT_User CompanyID=\"DEMO\" "
                    "ProgID=\"AJSI05\"><Components><Component ID=\"edUDF01\">"
                    "<DataSource>CMSMQ</DataSource><RefFileID>06</RefFileID>"
                    "<F2Field>MQ004</F2Field></Component></Components></MT_User>"))});
    startWithLabels("936");
    form->LabelUDFButtons();
    auto* edit = static_cast<TZvBtnDBEdit*>(form->FindComponent("edUDF01"));
    EXPECT_EQ(edit->ButtonHint(), gbk("自定义项1查询"));
    EXPECT_EQ(edit->Hint(), gbk("[F2]自定义项1查询"));

    std::vector<Variant> request;
    host.f2Window->On("F2GetData", [&](std::vector<Variant>& a) {
        request = rt::VarArrayItems(a.at(0));
        return rt::VarArrayOf({rt::VarArrayOf({Variant(gbk("资产取得单(取得)"))})});
    });
    form->Brokers()->F2Window = Variant(rt::DispatchRef(host.f2Window));
    rt::Word k = rt::VK_F2;
    form->OpenF2Window(k, edit);
    EXPECT_TRUE(request.empty()) << "no pick outside an edit";
    key(rt::VK_F5);
    k = rt::VK_F2;
    form->OpenF2Window(k, edit);
    ASSERT_GE(request.size(), 12u);
    EXPECT_EQ(rt::VarToStr(request[0]), "CMSMQ");
    EXPECT_EQ(rt::VarToStr(request[1]), "06");
    EXPECT_EQ(rt::VarToStr(request[11]), "MQ004");
    EXPECT_EQ(field("UDF01"), gbk("资产取得单(取得)"));
    data()->Cancel();
}

TEST_F(SingleUDFTest, AnEnglishInterfaceTakesTheThirdColumn) {
    startWithLabels("437");
    EXPECT_EQ(caption("edUDF53"), "Years");
}

} // namespace
} // namespace kc::testing
