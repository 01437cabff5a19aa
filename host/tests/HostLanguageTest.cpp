// The host windows' language packages: a package applies to a window in the process's code page
// whatever encoding its file declares, and a package that cannot be read leaves the English.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "HostLanguage.h"
#include "rt/testing/TestSupport.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Grids.h"
#include "rt/ui/StdCtrls.h"

namespace host {
namespace {

using rt::test::U8;

// 登录 and 名称 in code page 936.
const std::string gbLogin = "\xB5\xC7\xC2\xBC";
const std::string gbName = "\xC3\xFB\xB3\xC6";

// A client folder whose CHS packages the host reads, on a code page 936 process.
class HostLanguageTest : public ::testing::Test {
protected:
    void SetUp() override { SetHostLanguage(client.path() + "/", "936"); }
    void TearDown() override { SetHostLanguage("", ""); }

    void writePackage(const std::string& bytes) const {
        const std::filesystem::path dir =
            std::filesystem::path(client.path()) / "MultiLanguage/CHS";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "TfrmTry.Lng", std::ios::binary) << bytes;
    }

    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
    rt::test::TempDir client{"hostlng"};
};

TEST_F(HostLanguageTest, PackagesApplyInTheProcessCodePageWhateverTheirEncoding) {
    // The window, a label, a string grid's cell and a message, in the file's encoding.
    const auto package = [](const std::string& login, const std::string& name) {
        return "<TfrmTry Caption=\"" + login + "\"><lblUser Caption=\"" + login +
               "\"/><grid Cells_1_0=\"" + name + "\"/><sTitle Msg=\"" + login + "\"/></TfrmTry>";
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"GB2312 declared",
         "<?xml version=\"1.0\" encoding=\"GB2312\"?>" + package(gbLogin, gbName)},
        {"UTF-8 undeclared", package(U8(u8"登录"), U8(u8"名称"))},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + package(U8(u8"登录"), U8(u8"名称"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writePackage(c.bytes);
        rt::TForm window(nullptr);
        auto* label = new rt::TLabel(&window);
        label->SetName("lblUser");
        auto* grid = new rt::TStringGrid(&window);
        grid->SetName("grid");
        TranslateHostWindow(window, "TfrmTry");
        EXPECT_EQ(window.Caption(), gbLogin);
        EXPECT_EQ(label->Caption(), gbLogin);
        EXPECT_EQ(grid->Cells(1, 0), gbName);
        EXPECT_EQ(HostLanguageText("TfrmTry", "sTitle", "Title"), gbLogin);
    }
}

TEST_F(HostLanguageTest, APackageThatCannotBeReadLeavesTheEnglish) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"malformed", "<TfrmTry Caption=\"x\"><lblUser Caption=\"y\"></TfrmTry>"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><TfrmTry Caption=\"x\"/>"},
        {"with a DOCTYPE", "<!DOCTYPE TfrmTry [<!ENTITY x \"y\">]><TfrmTry Caption=\"&x;\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writePackage(c.bytes);
        rt::TForm window(nullptr);
        window.SetCaption("Try");
        TranslateHostWindow(window, "TfrmTry");
        EXPECT_EQ(window.Caption(), "Try");
        EXPECT_EQ(HostLanguageText("TfrmTry", "sTitle", "Title"), "Title");
    }
}

} // namespace
} // namespace host
