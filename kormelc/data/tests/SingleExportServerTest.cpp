// The plain spreadsheet export of the single-table data module on a scratch copy of the demo
// company: every row read back by xlrd, a cancelled export that leaves no file, the formatted
// export without the spreadsheet program, an empty dataset that exports and shows nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/SingleCD.h"
#include "export/ShowStatusCF.h"
#include "kc/testing/ServerScratch.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/testing/SpreadsheetReader.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"

namespace kc::testing {
namespace {

namespace fs = std::filesystem;

// Runs a real server module. ClientPath points at the scratch client folder, so exports land in
// c_Data/<UserID> under it, where exported() looks.
class SingleExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.WriteLauncher();
        GiveDemoIdentity(broker);
        broker.UserGroup = "ADMIN";
        module = MakeServerModule<TdmSingle>(broker);
        module->cdsMain->SetProviderName("pvdMain");
        module->SingleHooks.ClientPath = [this] { return scratch.Client().string() + "/"; };
        ASSERT_TRUE(module->ConnectServer());
    }
    void TearDown() override { module.reset(); }

    // The files of the user's data folder.
    std::vector<fs::path> exported() const {
        std::vector<fs::path> files;
        const fs::path folder = scratch.Client() / "c_Data" / std::string(broker.UserID);
        // A folder that does not exist gives an empty list, so tests that expect no file pass
        // whether or not the export made the folder.
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder))
                files.push_back(e.path());
        return files;
    }

    ServerScratch scratch{"kc-export"};
    TBrokers broker;
    std::unique_ptr<TdmSingle> module;
};

// Without python3 the file cannot be read back, so the test skips instead of failing.
TEST_F(SingleExportTest, EveryRowReadsBackAndTheRecordStays) {
    if (!rt::test::HavePython())
        GTEST_SKIP() << "python3 is missing: the file cannot be read back";
    rt::TClientDataSet* main = module->cdsMain;
    main->First();
    main->Next();
    const rt::AnsiString current = main->FieldByName("MB002")->AsString();
    rt::TScopedModalResponder answers;
    // Answering No to the confirmation, which names the written file, stops anything further after
    // the export.
    answers.Answer(rt::mrNo);
    EXPECT_TRUE(module->ExportToXls(main));
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].DlgType, rt::mtConfirmation);
    // The export walks every row, yet cdsMain stays on the second record it was on before.
    EXPECT_EQ(main->FieldByName("MB002")->AsString(), current);

    const std::vector<fs::path> files = exported();
    ASSERT_EQ(files.size(), 1u);
    // The file name starts with the program ID, AJSI05_, and has the .xls extension.
    EXPECT_EQ(files[0].filename().string().rfind("AJSI05_", 0), 0u) << files[0];
    EXPECT_EQ(files[0].extension(), ".xls");
    EXPECT_NE(answers.Asked()[0].Text.find(files[0].string()), std::string::npos);
    // ReadSpreadsheet prints the sheet name and then one "row,column,..." line per cell.
    const std::string read = rt::test::ReadSpreadsheet(files[0].string());
    EXPECT_EQ(read.rfind("sheet \"AJSI05\"\n", 0), 0u) << read.substr(0, 500);
    // The titles in row 0, then one row per record.
    const std::string lastRow = std::to_string(main->RecordCount()) + ",";
    EXPECT_NE(read.find("\n" + lastRow), std::string::npos) << read.substr(read.size() - 500);
    EXPECT_EQ(read.find("\n" + std::to_string(main->RecordCount() + 1) + ","), std::string::npos);
    // Hidden fields leave no column: every column holds a title.
    int columns = 0;
    for (int i = 0; i < main->FieldCount(); ++i)
        columns += main->Fields()->Fields(i)->Visible() ? 1 : 0;
    // With C visible fields, row 0 has a string cell at column C-1 and none at column C.
    EXPECT_NE(read.find("\n0," + std::to_string(columns - 1) + ",s"), std::string::npos);
    EXPECT_EQ(read.find("\n0," + std::to_string(columns) + ","), std::string::npos);
}

TEST_F(SingleExportTest, ACancelledExportLeavesNoFile) {
    rt::TClientDataSet* main = module->cdsMain;
    int stepsSeen = 0;
    // OnExportProgress gets the status window before the export runs. Clicking its Cancel button
    // at step 3 stops the export there, and stepsSeen shows no later step.
    module->OnExportProgress = [&stepsSeen](TfrmShowStatus& status) {
        status.OnStep = [&status, &stepsSeen](int position) {
            stepsSeen = position;
            if (position == 3)
                status.btnCancel->Click();
        };
    };
    rt::TScopedModalResponder answers;
    answers.Answer(rt::mrOk);
    // A cancelled export still returns true and shows one information message.
    EXPECT_TRUE(module->ExportToXls(main));
    EXPECT_EQ(stepsSeen, 3);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].DlgType, rt::mtInformation);
    EXPECT_TRUE(exported().empty());
}

// No "Excel.Application" in this test program: the export says it cannot create the workbook.
TEST_F(SingleExportTest, WithoutTheSpreadsheetProgramNothingIsWritten) {
    rt::TScopedModalResponder answers;
    answers.Answer(rt::mrOk);
    // Asking for the formatted export still returns true, with one error message and no file.
    EXPECT_TRUE(module->ExportToExcel(module->cdsMain, true));
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].DlgType, rt::mtError);
    EXPECT_TRUE(exported().empty());
}

TEST_F(SingleExportTest, AnEmptyDatasetExportsAndShowsNothing) {
    // The condition 1=0 leaves cdsMain empty, and both exports then return true with no message
    // and no file.
    ReQuery(module->cdsMain, "1=0", "");
    ASSERT_TRUE(module->cdsMain->IsEmpty());
    rt::TScopedModalResponder answers;
    EXPECT_TRUE(module->ExportToXls(module->cdsMain));
    EXPECT_TRUE(module->ExportToExcel(module->cdsMain, true));
    EXPECT_TRUE(answers.Asked().empty());
    EXPECT_TRUE(exported().empty());
}

} // namespace
} // namespace kc::testing
