// Writing the pick-list window's rows and common phrases into the record, and re-linking data
// sources.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "data/Brokers.h"
#include "forms/RadicalCF.h"
#include "kc/testing/FakeHost.h"
#include "kc/testing/LangControllerTestSupport.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/DBCtrls.h"

namespace kc::testing {
namespace {

class RadicalFillTest : public ::testing::Test {
protected:
    // folders is declared first, so it is constructed before host and form and destroyed after
    // them.
    RadicalFillTest() : folders("936", "936") {}

    // The form gets the fake host's manager before its services are attached; the dataset is left
    // in insert with only MB001 set.
    void SetUp() override {
        form.reset(CreateRadicalForm(TfrmRadical::StaticClass(), "/opt/kormel/AJSI05C.so"));
        form->Brokers()->Manager = host.Manager();
        form->Brokers()->AttachServices();
        data = std::make_unique<rt::TClientDataSet>(form.get()).release();
        data->SetName("cdsMain");
        for (const char* name : {"MB001", "MB004", "MB005"})
            data->FieldDefs()->Add(name, rt::ftString, 20);
        data->CreateDataSet();
        data->Append();
        data->FieldByName("MB001")->SetAsString("A1");
    }

    // Rows the pick-list window answers.
    void AnswerRows(const Variant& rows) {
        // The rows are captured by value, so the answer outlives AnswerRows.
        host.f2Window->On("F2GetData", [rows](auto&) { return rows; });
    }

    langtest::TLauncherFolders folders;
    TFakeHost host;
    std::unique_ptr<TfrmRadical> form;
    rt::TClientDataSet* data = nullptr;
};

// Values go by position in the field list, and NOFIELD's column is skipped; the first row fills
// the open record and each later row is appended, so the last stays unposted.
TEST_F(RadicalFillTest, EveryPickedRowBecomesARecordWithValuesByPosition) {
    AnswerRows(
        rt::VarArrayOf({rt::VarArrayOf({Variant("1101"), Variant("skipped"), Variant("Cash")}),
                        rt::VarArrayOf({Variant("1102"), Variant("skipped"), Variant("Bank")})}));
    form->FillFromPick(data->FieldByName("MB004"), "MB004,NOFIELD,MB005", TLookupRequest{});
    const auto calls = host.f2Window->CallsOf("F2GetData");
    ASSERT_EQ(calls.size(), 1u);
    // The field list travels as element 11 of the pick call's first argument.
    EXPECT_EQ(rt::VarToStr(calls[0].Args.at(0).GetElement({11})), "MB004,NOFIELD,MB005");
    EXPECT_EQ(data->FieldByName("MB004")->AsString(), "1102");
    EXPECT_EQ(data->FieldByName("MB005")->AsString(), "Bank");
    data->Post();
    ASSERT_EQ(data->RecordCount(), 2);
    data->First();
    EXPECT_EQ(data->FieldByName("MB001")->AsString(), "A1");
    EXPECT_EQ(data->FieldByName("MB004")->AsString(), "1101");
    EXPECT_EQ(data->FieldByName("MB005")->AsString(), "Cash");
}

// An empty answer leaves the open record in insert and appends nothing.
TEST_F(RadicalFillTest, NoAnswerChangesNothing) {
    AnswerRows(Variant());
    form->FillFromPick(data->FieldByName("MB004"), "MB004,MB005", TLookupRequest{});
    EXPECT_EQ(data->State(), rt::dsInsert);
    EXPECT_EQ(data->FieldByName("MB001")->AsString(), "A1");
    EXPECT_EQ(data->FieldByName("MB004")->AsString(), "");
    data->Post();
    EXPECT_EQ(data->RecordCount(), 1);
}

// The pick window's error is raised again as an rt::Exception after a log file whose name contains
// RadicalCF-461 is written to the client's Log folder.
TEST_F(RadicalFillTest, AFailedPickIsLoggedAndRaisedAgain) {
    host.f2Window->On("F2GetData", [](auto&) -> Variant {
        throw rt::EOleException("pick window gone", rt::DISP_E_UNKNOWNNAME);
    });
    EXPECT_THROW(form->FillFromPick(data->FieldByName("MB004"), "MB004", TLookupRequest{}),
                 rt::Exception);
    bool logged = false;
    for (const auto& entry : std::filesystem::directory_iterator(folders.Client() / "Log"))
        logged |= entry.path().filename().string().find("RadicalCF-461") != std::string::npos;
    EXPECT_TRUE(logged);
}

// A result of 0 with text writes the phrase; empty text or a result of -1 keeps "start", and
// ReadOnly is set again afterwards.
TEST_F(RadicalFillTest, APickedPhraseIsWrittenEvenIntoAReadOnlyField) {
    struct Case {
        const char* answer;
        int result;
        const char* expected;
    };
    const Case cases[] = {{"Monthly depreciation", 0, "Monthly depreciation"},
                          {"", 0, "start"},
                          {"cancelled", -1, "start"}};
    rt::TField* field = data->FieldByName("MB005");
    for (const Case& c : cases) {
        // The value is reset with ReadOnly cleared, then made read-only again before each pick.
        field->SetReadOnly(false);
        field->SetAsString("start");
        field->SetReadOnly(true);
        host.f2Window->On("GetPhrase2", [c](std::vector<Variant>& a) {
            a.at(3) = Variant(c.answer);
            return Variant(c.result);
        });
        form->FillFromPhrase(field);
        EXPECT_EQ(field->AsString(), c.expected) << c.answer;
        EXPECT_TRUE(field->ReadOnly()) << c.answer;
    }
}

// Controls on a source named dsMain move to the new dsMain even though another owner holds it; a
// source with another name is left alone.
TEST_F(RadicalFillTest, ControlsFollowADataSourceOfTheSameName) {
    auto* oldSource = std::make_unique<rt::TDataSource>(form.get()).release();
    oldSource->SetName("dsMain");
    auto* otherSource = std::make_unique<rt::TDataSource>(form.get()).release();
    otherSource->SetName("dsOther");
    auto* edMain = std::make_unique<rt::TDBEdit>(form.get()).release();
    edMain->SetDataSource(oldSource);
    auto* edOther = std::make_unique<rt::TDBEdit>(form.get()).release();
    edOther->SetDataSource(otherSource);
    rt::TDataModule module(nullptr);
    auto* newSource = std::make_unique<rt::TDataSource>(&module).release();
    newSource->SetName("dsMain");
    form->RelinkDataSources(newSource);
    EXPECT_EQ(edMain->DataSource(), newSource);
    EXPECT_EQ(edOther->DataSource(), otherSource);
}

} // namespace
} // namespace kc::testing
