// The document-type window's tools against the real application server on a scratch copy of
// the demo company whose store lost accounts behind the window's back: the completeness check
// goes to a record the current query leaves out by querying its key, and to one of the query by
// fetching the packets up to it.

#include <gtest/gtest.h>

#include <memory>

#include "data/Brokers.h"
#include "forms/RadicalCF.h"
#include "kc/testing/ServerScratch.h"
#include "kormel/services/KormelServices.h"
#include "kormel/store/Database.h"
#include "module/KormelCD.h"
#include "module/KormelCF.h"
#include "module/KormelCheckWindow.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Grids.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/TestDriver.h"

namespace kc::testing {
namespace {

using rt::Variant;

class KormelToolsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.WriteLauncher();
        // A purchase without its fees account, as an import leaves it.
        auto db = kormel::store::Database::open(scratch.Store());
        db->ensureCompany("DEMO");
        db->execute("UPDATE \"c_demo\".\"AJSMB\" SET \"MB013\" = NULL WHERE \"MB001\" = 'CC' AND "
                    "\"MB002\" = '1802'");
        form.reset(dynamic_cast<TfrmKormel*>(
            CreateRadicalForm(TfrmKormel::StaticClass(), "/opt/kormel/AJSI05C.so")));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->InitializeForm(rt::VarArrayOf(
            {Variant("DS"), Variant("DEMO"), Variant("DEMO"), Variant(0), Variant("")})));
        form->Brokers()->Validator = Variant(rt::DispatchRef(services));
        form->Show();
        rt::testdriver::ProcessMessages();
    }

    void TearDown() override {
        form.reset();
        rt::testdriver::ProcessMessages();
    }

    rt::TClientDataSet* data() const { return form->KormelModule()->cdsMain; }
    rt::AnsiString field(const char* name) const { return data()->FieldByName(name)->AsString(); }

    // Runs the check, choosing the row of type in its list.
    void checkAndChoose(const char* type) {
        door.Answer([type](rt::TCustomForm& window) {
            auto& check = dynamic_cast<TfrmKormelCheck&>(window);
            for (int row = 1; row < check.grdTypes->RowCount(); ++row)
                if (check.grdTypes->Cells(1, row) == type)
                    check.grdTypes->SetRow(row);
            window.SetModalResult(rt::mrOk);
        });
        form->miTypeCheckClick(nullptr);
        EXPECT_EQ(door.Pending(), 0);
    }

    ServerScratch scratch{"kc-kormeltools"};
    std::shared_ptr<kormel::services::TKormelServices> services =
        std::make_shared<kormel::services::TKormelServices>(scratch.Store());
    rt::TScopedModalResponder door;
    std::unique_ptr<TfrmKormel> form;
};

TEST_F(KormelToolsServerTest, ARecordOutsideTheQueryIsShownByItsKey) {
    form->OpenMain(data(), "MB001 = 'C0'", "");
    ASSERT_EQ(data()->RecordCount(), 3);
    checkAndChoose("1802");
    EXPECT_EQ(field("MB001"), "CC");
    EXPECT_EQ(field("MB002"), "1802");
    EXPECT_EQ(data()->RecordCount(), 1);
    EXPECT_EQ(form->pgHead->ActivePage(), form->tbsBrowse);
}

TEST_F(KormelToolsServerTest, ARecordOfTheQueryIsFetchedWithoutQueryingAgain) {
    // Packets of five rows: the record (the 23rd) is in a packet not fetched yet.
    data()->SetPacketRecords(5);
    form->OpenMain(data(), "", "");
    ASSERT_EQ(data()->RecordCount(), 5);
    ASSERT_TRUE(data()->HasMoreRows());
    checkAndChoose("1802");
    EXPECT_EQ(field("MB001"), "CC");
    EXPECT_EQ(field("MB002"), "1802");
    EXPECT_GE(data()->RecordCount(), 23);
    EXPECT_EQ(form->LastWhere, "");
}

TEST_F(KormelToolsServerTest, ARecordGoneMeanwhileLeavesTheListAsItWas) {
    form->OpenMain(data(), "MB001 = 'C0'", "");
    door.Answer([this](rt::TCustomForm& window) {
        // Deleted by someone else while the list is open.
        auto db = kormel::store::Database::open(scratch.Store());
        db->ensureCompany("DEMO");
        db->execute("DELETE FROM \"c_demo\".\"AJSMB\" WHERE \"MB002\" = '1802'");
        window.SetModalResult(rt::mrOk);
    });
    form->miTypeCheckClick(nullptr);
    EXPECT_EQ(door.Pending(), 0);
    EXPECT_EQ(data()->RecordCount(), 3);
    EXPECT_EQ(form->LastWhere, "MB001 = 'C0'");
    EXPECT_EQ(field("MB001"), "C0");
}

} // namespace
} // namespace kc::testing
