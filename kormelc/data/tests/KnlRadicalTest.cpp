// Grid column layouts: where the ".ugs" files live, the section of each dataset, what a save
// writes and what a load applies, with the user's file before the shared one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "data/KnlRadical.h"
#include "kc/testing/LangTestSupport.h"
#include "rt/Component.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldDefs.h"
#include "rt/data/FieldTypes.h"

namespace kc {
namespace {

namespace fs = std::filesystem;

class KnlRadicalTest : public ::testing::Test {
protected:
    // The dataset's fields are MB001, MB003 and AMOUNT in that order, so their indexes are 0, 1
    // and 2 until a test moves one.
    KnlRadicalTest() : folder("936", "936"), owner(std::make_unique<rt::TComponent>(nullptr)) {
        data = new rt::TClientDataSet(owner.get());
        data->SetName("cdsMain");
        data->FieldDefs()->Add("MB001", rt::ftString, 4);
        data->FieldDefs()->Add("MB003", rt::ftString, 30);
        data->FieldDefs()->Add("AMOUNT", rt::ftFloat);
        data->CreateDataSet();
    }

    rt::TField* Field(const char* name) { return data->FieldByName(name); }
    // DisplayFormat belongs to numeric fields, so AMOUNT, a float field, is cast to reach it.
    rt::TNumericField* Amount() { return dynamic_cast<rt::TNumericField*>(Field("AMOUNT")); }

    std::string Read(const fs::path& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }

    langtest::TClientFolder folder;
    std::unique_ptr<rt::TComponent> owner;
    rt::TClientDataSet* data = nullptr;
};

// Without a launcher setting the shared folder is the client folder plus "c_Data\", and a user's
// folder adds "DS\" below it. Once VantorC.ini sets GridViewDataPath, that path is returned as
// written for the shared folder. A backslash is added before the user's folder.
TEST_F(KnlRadicalTest, FolderComesFromTheLauncherWithTheUserBelowIt) {
    const rt::AnsiString client = folder.Dir().string() + "/";
    EXPECT_EQ(GridLayoutFolder(""), client + "c_Data\\");
    EXPECT_EQ(GridLayoutFolder("DS"), client + "c_Data\\DS\\");
    folder.Write("VantorC.ini", "[Client Components]\nGridViewDataPath=/srv/layouts\n");
    EXPECT_EQ(GridLayoutFolder(""), "/srv/layouts");
    EXPECT_EQ(GridLayoutFolder("DS"), "/srv/layouts\\DS\\") << "a backslash is made sure of";
}

// A body dataset with an index of 0 or more gets the index and "_" before its name, and −1 gives
// the bare name. cdsMain ignores the index.
TEST_F(KnlRadicalTest, DetailDatasetsWithAnIndexGetTheirOwnSection) {
    auto* body = new rt::TClientDataSet(owner.get());
    body->SetName("cdsBody1");
    EXPECT_EQ(GridLayoutSection(body, 2), "2_cdsBody1");
    EXPECT_EQ(GridLayoutSection(body, 0), "0_cdsBody1");
    EXPECT_EQ(GridLayoutSection(body, -1), "cdsBody1");
    EXPECT_EQ(GridLayoutSection(data, 2), "cdsMain") << "not a body dataset";
}

// Each field is saved as name=index;width, with ";format" added for a field that has a display
// format, and lines end in CRLF. Moving MB003 to index 0 pushes MB001 to 1, so the file holds
// "MB003=0;40", "MB001=1;4" and "AMOUNT=2;10;#,##0.00".
TEST_F(KnlRadicalTest, SaveWritesEachFieldAndLoadRestoresOrderWidthAndFormat) {
    Field("MB003")->SetIndex(0);
    Field("MB003")->SetDisplayWidth(40);
    Amount()->SetDisplayFormat("#,##0.00");
    SaveGridLayout("DS", "AJSI05", data, -1);

    const fs::path file = folder.Dir() / "c_Data" / "DS" / "AJSI05.ugs";
    ASSERT_TRUE(fs::exists(file));
    const std::string text = Read(file);
    EXPECT_NE(text.find("[cdsMain]"), std::string::npos) << text;
    EXPECT_NE(text.find("MB003=0;40"), std::string::npos) << text;
    EXPECT_NE(text.find("MB001=1;4\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("AMOUNT=2;10;#,##0.00"), std::string::npos) << text;

    // The user rearranges the grid; loading puts the saved layout back.
    Field("MB001")->SetIndex(0);
    Field("MB003")->SetDisplayWidth(5);
    Amount()->SetDisplayFormat("0");
    // Loading restores the saved index, width and display format of each field.
    LoadGridLayout("DS", "AJSI05", data, -1);
    EXPECT_EQ(Field("MB003")->Index(), 0);
    EXPECT_EQ(Field("MB003")->DisplayWidth(), 40);
    EXPECT_EQ(Field("AMOUNT")->Index(), 2);
    EXPECT_EQ(Amount()->DisplayFormat(), "#,##0.00");

    // A second save replaces the section instead of adding to it.
    Field("MB001")->SetIndex(0);
    // Saving with MB001 at index 0 rewrites the section, so the earlier "MB003=0;40" line no
    // longer appears.
    SaveGridLayout("DS", "AJSI05", data, -1);
    const std::string again = Read(file);
    EXPECT_EQ(again.find("MB003=0;40"), std::string::npos) << again;
    EXPECT_NE(again.find("MB001=0;4"), std::string::npos) << again;
}

// User folder NOBODY has no file, so the shared c_Data file is read. "MB001=x;9" has an unreadable
// index and is skipped entirely, so its width of 9 is not applied either. GONE names no field and
// EMPTY has no value. AMOUNT's trailing empty format keeps "0.0".
TEST_F(KnlRadicalTest, WithoutTheUsersFileTheSharedOneIsReadAndBadEntriesAreSkipped) {
    fs::create_directories(folder.Dir() / "c_Data");
    std::ofstream(folder.Dir() / "c_Data" / "AJSI05.ugs")
        << "[cdsMain]\nMB001=x;9\nMB003=0;25\nAMOUNT=1;12;\nGONE=0;1\nEMPTY=\n";
    Amount()->SetDisplayFormat("0.0");
    LoadGridLayout("NOBODY", "AJSI05", data, -1);
    EXPECT_EQ(Field("MB001")->DisplayWidth(), 4) << "an unreadable entry is skipped";
    EXPECT_EQ(Field("MB003")->Index(), 0);
    EXPECT_EQ(Field("MB003")->DisplayWidth(), 25);
    EXPECT_EQ(Field("AMOUNT")->Index(), 1);
    EXPECT_EQ(Field("AMOUNT")->DisplayWidth(), 12);
    EXPECT_EQ(Amount()->DisplayFormat(), "0.0") << "an empty format leaves it";
}

} // namespace
} // namespace kc
