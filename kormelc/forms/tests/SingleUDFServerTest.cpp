// The user-defined fields of the single-table window over the demo company's AJSMB: the labels
// the site gives them (by the interface's code page), the numbered names of the others, which
// edits and whether the page show, and the F2 button hints.

#include <gtest/gtest.h>

#include <fstream>

#include "forms/tests/SingleProbe.h"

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

TEST_F(SingleUDFTest, AnEnglishInterfaceTakesTheThirdColumn) {
    startWithLabels("437");
    EXPECT_EQ(caption("edUDF53"), "Years");
}

} // namespace
} // namespace kc::testing
