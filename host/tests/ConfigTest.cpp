// The command line and the launcher settings the host reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostFixture.h"
#include "LoginDialog.h"
#include "ModuleLoader.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/testing/TestSupport.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"

namespace host::testing {
namespace {

// ParseCommandLine is expected to map each flag to its HostOptions field: a repeated --module-dir
// accumulates in the given order, --modal takes no value, and the program code is upper-cased
// ("ajsi05" becomes "AJSI05") while the user and condition keep their case.
TEST(CommandLine, ReadsOptions) {
    const HostOptions o = ParseCommandLine({"--user",
                                            "DS",
                                            "--password",
                                            "pw",
                                            "--company",
                                            "DEMO",
                                            "--program",
                                            "ajsi05",
                                            "--module-dir",
                                            "/a",
                                            "--module-dir",
                                            "/b",
                                            "--mode",
                                            "10",
                                            "--rights",
                                            "7",
                                            "--condition",
                                            "MB001='C0'",
                                            "--modal",
                                            "--dependency-version",
                                            "7999",
                                            "--store",
                                            "/s",
                                            "--mode-param",
                                            "MB001=C6|MB002=1704"});
    EXPECT_EQ(o.User, "DS");
    // The --company value is checked on CompanyDB.
    EXPECT_EQ(o.CompanyDB, "DEMO") << "the company ID when not given";
    EXPECT_EQ(o.Program, "AJSI05");
    EXPECT_EQ(o.ModuleDirs, (std::vector<rt::AnsiString>{"/a", "/b"}));
    EXPECT_EQ(o.Mode, 10);
    EXPECT_EQ(o.Rights, 7);
    // Giving --condition is expected to set HasCondition, and the condition text is kept verbatim,
    // quotes included.
    EXPECT_TRUE(o.HasCondition);
    EXPECT_EQ(o.Condition, "MB001='C0'");
    EXPECT_TRUE(o.Modal);
    EXPECT_EQ(o.DependencyVersion, 7999);
    EXPECT_EQ(o.Store, "/s");
    // The --mode-param value stays one unsplit string, "|" separators included.
    EXPECT_EQ(o.ModeParam, "MB001=C6|MB002=1704");
}

// Each case must throw rt::Exception: an option missing its value ("--mode"), a number that is not
// one or only starts as one ("x", "1x", so trailing characters are not ignored), an empty number,
// an unknown option, a bare word with no option before it, and a --mode-param pair without "=".
TEST(CommandLine, RefusesBadArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"--mode"},  {"--mode", "x"}, {"--mode", "1x"},          {"--rights", ""},
        {"--bogus"}, {"DS"},          {"--mode-param", "MB001"},
    };
    // The failure message carries args[0] so a failing case can be told apart.
    for (const auto& args : cases)
        EXPECT_THROW(ParseCommandLine(args), rt::Exception) << args[0];
}

// OK must copy the typed password and company into the options and return true; Cancel must return
// false and leave both empty.
TEST(LoginDialog, AsksThroughTheModalDoor) {
    struct Case {
        rt::TModalResult result;
        bool accepted;
    };
    for (const Case& c : {Case{rt::mrOk, true}, Case{rt::mrCancel, false}}) {
        HostOptions options;
        options.User = "DS";
        // The responder answers the next modal form in place of a user and is scoped to one
        // iteration, so each case queues and checks its own answer.
        rt::TScopedModalResponder responder;
        responder.Answer([&](rt::TCustomForm& form) {
            auto* user = dynamic_cast<rt::TEdit*>(form.FindComponent("edtUser"));
            auto* password = dynamic_cast<rt::TEdit*>(form.FindComponent("edtPassword"));
            auto* company = dynamic_cast<rt::TEdit*>(form.FindComponent("edtCompany"));
            // An ASSERT inside the lambda leaves only the lambda, so a missing control ends this
            // answer while the outer expectations still run.
            ASSERT_TRUE(user && password && company);
            EXPECT_EQ(user->Text(), "DS") << "the command line's user is offered";
            // Focus is expected on the password, since the user field is already filled from the
            // options.
            EXPECT_EQ(form.ActiveControl(), password);
            password->SetText("ds-demo");
            company->SetText("DEMO");
            form.SetModalResult(c.result);
        });
        EXPECT_EQ(AskLogin(options), c.accepted);
        // A pending count of zero shows AskLogin showed the dialog modally and the queued answer
        // was consumed.
        EXPECT_EQ(responder.Pending(), 0);
        EXPECT_EQ(options.Password, c.accepted ? "ds-demo" : "");
        EXPECT_EQ(options.CompanyDB, c.accepted ? "DEMO" : "");
    }
}

// The empty subclass gives these tests HostFixture's scratch client folder and registry store
// under their own suite name.
class HostConfigTest : public HostFixture {};

TEST_F(HostConfigTest, ReadsServerCodePagesAndWorkFolders) {
    struct Case {
        std::string ini;
        std::vector<rt::AnsiString> hosts;
        int port;
        rt::AnsiString ui;
        bool inProcess;
        std::vector<rt::AnsiString> folders;
    };
    // ClientPath is expected to be the client folder with a trailing backslash, and relative work
    // folders are joined onto it: "pkg" becomes base + "pkg\\".
    const std::string base = client().string() + "\\";
    const Case cases[] = {
        {"[Server Information]\nComputerName=10.0.0.5; 10.0.0.6;\nServerPort=2111\n"
         "[CodePage]\nUICodePage=950\n[WorkDLLPath]\nA=pkg\nB=/opt/mods\n",
         {"10.0.0.5", "10.0.0.6"},
         2111,
         "950",
         false,
         {base + "pkg\\", "/opt/mods\\"}},
        {"[CodePage]\nUICodePage=437\n", {"127.0.0.1"}, 211, "437", true, {base + "C_PKG\\"}},
        {"[Server Information]\nComputerName=\n", {}, 211, "", true, {base + "C_PKG\\"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Each case overwrites the fixture's VantorC.ini, so a case sees only its own settings.
        writeFile(client() / "VantorC.ini", c.ini);
        const HostConfig config = ReadHostConfig();
        EXPECT_EQ(config.ClientPath, base);
        EXPECT_EQ(config.ServerHosts, c.hosts);
        EXPECT_EQ(config.ServerPort, c.port);
        // An empty ui in a case means UICodePage is not checked.
        if (!c.ui.empty()) {
            EXPECT_EQ(config.UICodePage, c.ui);
        }
        EXPECT_EQ(config.InProcess(), c.inProcess);
        EXPECT_EQ(config.WorkDLLPaths, c.folders);
    }
}

// LANG is a UTF-8 locale and the LC variables and KORMEL_ACP are cleared, so only the settings and
// each case's KORMEL_ACP decide the code pages.
TEST_F(HostConfigTest, TheSettingsGiveTheProcessItsCodePageWhateverTheLocale) {
    rt::test::ScopedEnv lang("LANG", "C.UTF-8");
    rt::test::ScopedEnv lcAll("LC_ALL", nullptr);
    rt::test::ScopedEnv lcCtype("LC_CTYPE", nullptr);
    rt::test::ScopedEnv forced("KORMEL_ACP", nullptr);
    struct Case {
        const char* ini;
        const char* kormelAcp;
        rt::Cardinal processCodePage;
        rt::Cardinal acp;
        rt::AnsiString ui;
    };
    // Columns are the settings, KORMEL_ACP (null unsets it), the expected process code page,
    // GetACP and UICodePage. For example, UICodePage 437 with DBCodePage 1252 leaves the process
    // code page 0 while GetACP reports 1252, and KORMEL_ACP 950 over empty settings keeps process
    // 936 but makes GetACP and the interface 950.
    const Case cases[] = {
        // No code pages given: the database's default, 936, and the interface follows it.
        {"", nullptr, 936, 936, "936"},
        // An English interface over Chinese data still shows the data in its code page.
        {"[CodePage]\nUICodePage=437\n", nullptr, 936, 936, "437"},
        {"[CodePage]\nUICodePage=950\nDBCodePage=936\n", nullptr, 950, 950, "950"},
        {"[CodePage]\nDBCodePage=950\n", nullptr, 950, 950, "950"},
        // Nothing Chinese: the locale decides.
        {"[CodePage]\nUICodePage=437\nDBCodePage=1252\n", nullptr, 0, 1252, "437"},
        // The user's KORMEL_ACP wins over the settings.
        {"", "950", 936, 950, "950"},
        {"[CodePage]\nUICodePage=936\n", "1252", 936, 1252, "936"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // KORMEL_ACP is reassigned before each read, so no case inherits the previous case's
        // value.
        forced.set(c.kormelAcp);
        writeFile(client() / "VantorC.ini", c.ini);
        const HostConfig config = ReadHostConfig();
        EXPECT_EQ(config.ProcessCodePage, c.processCodePage);
        // ReadHostConfig is expected to apply its code page to the process as well, which is why
        // the fixture's TearDown resets it to 0.
        EXPECT_EQ(rt::ProcessCodePage(), c.processCodePage);
        EXPECT_EQ(rt::GetACP(), c.acp);
        EXPECT_EQ(config.UICodePage, c.ui);
    }
}

// A registry store without the launcher key leaves ReadHostConfig no client path: no work folders,
// in-process, and 936 for both process and interface.
TEST_F(HostConfigTest, NoLauncherKeyLeavesDefaults) {
    writeFile(m_root.path() / "registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Other]\nX=1\n");
    rt::test::ScopedEnv forced("KORMEL_ACP", nullptr);
    const HostConfig config = ReadHostConfig();
    EXPECT_EQ(config.ClientPath, "");
    EXPECT_TRUE(config.WorkDLLPaths.empty());
    EXPECT_TRUE(config.InProcess());
    EXPECT_EQ(config.ProcessCodePage, 936u);
    EXPECT_EQ(config.UICodePage, "936");
}

// Folders are tried in order and an empty entry is passed over. The file name is the upper-cased
// program code plus "C.so", joined with a backslash. AJSI05 exists only in b and OTHER1 only in a,
// and an empty program code finds nothing.
TEST(ModuleFile, FoundByProgramCodeInTheFirstFolderHoldingIt) {
    TempFolder a;
    TempFolder b;
    writeFile(b.path() / "AJSI05C.so", "");
    writeFile(a.path() / "OTHER1C.so", "");
    const std::vector<rt::AnsiString> folders{"", a.path().string(), b.path().string()};
    EXPECT_EQ(FindModuleFile("ajsi05", folders), b.path().string() + "\\AJSI05C.so");
    EXPECT_EQ(FindModuleFile("OTHER1", folders), a.path().string() + "\\OTHER1C.so");
    EXPECT_EQ(FindModuleFile("NONE01", folders), "");
    EXPECT_EQ(FindModuleFile("", folders), "");
    // The zero-byte file is found by FindModuleFile, but loading it must throw: being found does
    // not make a file loadable.
    EXPECT_THROW(TModuleLibrary((b.path() / "AJSI05C.so").string()), rt::Exception)
        << "an empty file is not a library";
}

} // namespace
} // namespace host::testing
