// The root data module's dataset step after the login, without any server.

#include <gtest/gtest.h>

#include <memory>

#include "data/RadicalCD.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldTypes.h"

namespace {

TEST(RadicalCDTest, OpenDataSetsOpensOnlyClosedNestedDetails) {
    kc::TdmRadical module;
    // Fields and datasets are owned by the module, as its layout would make them.
    auto* master = new rt::TClientDataSet(&module);
    auto* id = new rt::TIntegerField(&module);
    id->SetFieldName("ID");
    id->SetDataSet(master);
    auto* lines = new rt::TDataSetField(&module);
    lines->SetFieldName("LINES");
    lines->SetDataSet(master);
    auto* detail = new rt::TClientDataSet(&module);
    auto* item = new rt::TStringField(&module);
    item->SetFieldName("ITEM");
    item->SetDataSet(detail);
    detail->SetDataSetField(lines);
    auto* standalone = new rt::TClientDataSet(&module);
    master->CreateDataSet();
    ASSERT_FALSE(detail->Active());

    module.OpenDataSets();
    EXPECT_TRUE(detail->Active());
    EXPECT_FALSE(standalone->Active()) << "not a nested detail";
    EXPECT_FALSE(module.cdsSaveCondition->Active()) << "opened by its own users";

    // Already open details are left as they are.
    master->AppendRecord({1});
    detail->AppendRecord({"a1"});
    module.OpenDataSets();
    EXPECT_EQ(detail->RecordCount(), 1);
}

} // namespace
