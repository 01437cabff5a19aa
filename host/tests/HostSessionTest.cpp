// The host driving the real module on the demo company: login, opening a program, the
// controller's events and closing.

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "HostFixture.h"
#include "rt/Exceptions.h"
#include "rt/ui/ModalDoor.h"

namespace host::testing {
namespace {

using rt::Variant;

// Adds nothing to HostFixture; each test builds its own THostSession from demoOptions(),
// ReadHostConfig() and the fixture's m_log, so no session state carries from one test to the next.
class HostSessionTest : public HostFixture {};

// Opens AJSI05 modelessly, checks that the controller reports the session's login, toggles
// visibility and expects CloseAll to finish the event history in a fixed order and drop the
// controller.
TEST_F(HostSessionTest, ModelessProgramReportsItsEventsAndClosesCleanly) {
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    session.LogIn();
    // OpenProgram answers 0 on success; the ASSERT stops here because every later line
    // dereferences the controller.
    ASSERT_EQ(session.OpenProgram("AJSI05"), 0);
    kc::TDLLBaseController* controller = session.MainController();
    ASSERT_NE(controller, nullptr);
    // Events() keeps the whole history of the session, so this check and the one after CloseAll
    // compare the full list, not just the new codes.
    EXPECT_EQ(session.Events(), (std::vector<rt::Integer>{256}));

    Variant login;
    // GetLoginInfo fills an array Variant whose elements 0, 1 and 2 must be the user, the company
    // and the program code that the session opened.
    ASSERT_EQ(controller->GetLoginInfo(login), 0);
    EXPECT_EQ(login.GetElement({0}).AsString(), "DS");
    EXPECT_EQ(login.GetElement({1}).AsString(), "DEMO");
    EXPECT_EQ(login.GetElement({2}).AsString(), "AJSI05");

    // The window is shown and then hidden again before CloseAll, so the closing sequence below
    // starts from a hidden window.
    controller->SetVisible(1);
    EXPECT_TRUE(controller->GetVisible());
    controller->SetVisible(0);
    session.CloseAll();
    // The first 256 is the one from opening; CloseAll must add exactly these four codes, in this
    // order.
    EXPECT_EQ(session.Events(), (std::vector<rt::Integer>{256, 272, 288, 320, 304}));
    EXPECT_EQ(session.MainController(), nullptr);
}

// The options turn on modal opening with mode 10, rights 0 and a condition, so RunMainProgram
// stays in the modal loop until the queued mrCancel answers it.
TEST_F(HostSessionTest, ModalProgramEndsThroughTheModalDoor) {
    HostOptions options = demoOptions();
    options.Modal = true;
    options.Mode = 10;
    options.Rights = 0;
    options.HasCondition = true;
    options.Condition = "MB001='C0'";
    THostSession session(options, ReadHostConfig(), m_log);
    session.LogIn();
    ASSERT_EQ(session.OpenProgram("AJSI05"), 0);
    // The responder is set up after OpenProgram and before RunMainProgram, so the one answer it
    // holds is there for the modal loop.
    rt::TScopedModalResponder responder;
    responder.Answer(rt::mrCancel);
    session.RunMainProgram();
    // Pending() of 0 shows that the queued mrCancel was taken.
    EXPECT_EQ(responder.Pending(), 0);
    // After the cancel the main controller still exists, but IsEmpty() must be true.
    EXPECT_TRUE(session.MainController()->IsEmpty());
    // The modal loop's own close and hide, then ShowModalForm closes and frees the form.
    EXPECT_EQ(session.Events(), (std::vector<rt::Integer>{256, 272, 320, 288, 320, 304}));
    session.CloseAll();
}

// Each failure gets a fresh session with its own DependencyVersion: an unknown code and a
// path-like code both answer -1, and 7999 against the module answers -7, where 8000 passes.
TEST_F(HostSessionTest, OpenFailuresAnswerTheWorkCodes) {
    struct Case {
        const char* name;
        const char* program;
        int dependencyVersion;
        int answer;
    };
    const Case cases[] = {
        {"no such program file", "ZZZI99", 8000, -1},
        {"a path is not a program code", "../AJSI05", 8000, -1},
        {"the module refuses an older manager", "AJSI05", 7999, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostOptions options = demoOptions();
        options.DependencyVersion = c.dependencyVersion;
        THostSession session(options, ReadHostConfig(), m_log);
        session.LogIn();
        // Two mrOk answers are queued every time, but only the -7 case may take them; the check on
        // Asked() below holds the other failures to showing no form at all.
        rt::TScopedModalResponder responder;
        // The version check shows its messages before it raises.
        responder.Answer(rt::mrOk).Answer(rt::mrOk);
        EXPECT_EQ(session.OpenProgram(c.program), c.answer);
        EXPECT_EQ(session.MainController(), nullptr);
        // For example, "../AJSI05" is refused before anything is shown, so Asked() stays empty;
        // the version refusal asks twice.
        EXPECT_EQ(responder.Asked().size(), c.answer == -7 ? 2u : 0u);
    }
}

// The file of the C library, which has no GetController.
std::string libraryWithoutController() {
    // dladdr on the address of strlen gives the file of the shared object holding it; a failed
    // lookup or a missing file name answers an empty string, which the caller asserts against.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&::strlen), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

// Builds a folder of program files and expects each case to answer the same work code through
// OpenProgram and through the manager's ExecWork: -2 for a file that is no library, -3 for a
// library lacking the entry point, and -5 where the rights or the registry refuse.
TEST_F(HostSessionTest, ModuleAndRightsFailuresAnswerTheirWorkCodes) {
    // A folder of program files: copies under other program codes, a library without the entry
    // point and a file that is no library.
    const std::filesystem::path modules = m_root.path() / "modules";
    std::filesystem::create_directories(modules);
    // A program code maps to the file "<code>C.so", so these two links make CMSI11 and ZZZI98
    // resolve to the real module file.
    std::filesystem::create_symlink(KORMELC_MODULE_FILE, modules / "CMSI11C.so");
    std::filesystem::create_symlink(KORMELC_MODULE_FILE, modules / "ZZZI98C.so");
    const std::string libc = libraryWithoutController();
    // Without a path the ACTI03 link would point nowhere, and the -3 case would test something
    // else.
    ASSERT_FALSE(libc.empty());
    std::filesystem::create_symlink(libc, modules / "ACTI03C.so");
    writeFile(modules / "XXXI01C.so", "this is no shared library\n");

    struct Case {
        const char* user;
        const char* password;
        const char* program;
        int answer;
    };
    // The module is loaded under its own name first: it takes its program code from the name
    // it was first loaded under, and the copies are the same file.
    const Case cases[] = {
        {"ZHAO", "zhao-demo", "AJSI05", 0},
        {"LIN", "lin-demo", "AJSI05", 0},
        {"DS", "ds-demo", "XXXI01", -2},
        {"DS", "ds-demo", "ACTI03", -3},
        // ZHAO may run AJSI05 only; nobody may run a program the registry does not list.
        {"ZHAO", "zhao-demo", "CMSI11", -5},
        {"DS", "ds-demo", "ZZZI98", -5},
    };
    // Every case gets a fresh session for its own user and password, with ModuleDirs set to just
    // this folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.program);
        HostOptions options = demoOptions();
        options.User = c.user;
        options.Password = c.password;
        options.ModuleDirs = {modules.string()};
        THostSession session(options, ReadHostConfig(), m_log);
        session.LogIn();
        EXPECT_EQ(session.OpenProgram(c.program), c.answer);
        // A controller must exist exactly when the answer is 0.
        EXPECT_EQ(session.MainController() != nullptr, c.answer == 0);
        // Through the manager as well, as another program asks for it.
        std::vector<Variant> args{
            rt::VarArrayOf({Variant(c.user), Variant("DEMO"), Variant(c.program), Variant(0)}),
            Variant(), rt::VarArrayOf({Variant(0), Variant(4), Variant()}), Variant(2), Variant()};
        // The ExecWork arguments are [user, company, program, 0], an empty value, [0, 4, empty], 2
        // and an empty value; the answer must match the OpenProgram answer for the same case.
        EXPECT_EQ(session.Manager().Invoke("ExecWork", args).AsInteger(), c.answer);
        session.CloseAll();
    }
}

// GetMessage, called through the manager, must record the kind and code it was asked for on the
// session context; before any call the recorded code is empty.
TEST_F(HostSessionTest, TheManagerNotesTheCodedMessagesModulesFetch) {
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    session.LogIn();
    EXPECT_EQ(session.Context().LastMessageCode, "");
    struct Case {
        const char* kind;
        const char* code;
    };
    // Each call overwrites the recorded kind and code, so the second case checks W/100002 and not
    // what is left from E/000038.
    for (const Case& c : {Case{"E", "000038"}, Case{"W", "100002"}}) {
        const rt::AnsiString text =
            session.Manager().Call("GetMessage", Variant(c.kind), Variant(c.code)).AsString();
        EXPECT_FALSE(text.empty()) << c.code;
        EXPECT_EQ(session.Context().LastMessageKind, c.kind);
        EXPECT_EQ(session.Context().LastMessageCode, c.code);
    }
    // Other members pass through unchanged.
    EXPECT_EQ(session.Manager().Call("ProductID").AsInteger(), 3);
}

// With AJSI05 already open, ExecWork opens it again (0), answers -1 for NOPE01, and answers -1 for
// a call that passes only a program code without the id array.
TEST_F(HostSessionTest, ExecWorkOpensAnotherProgramOrAnswersTheFailure) {
    THostSession session(demoOptions(), ReadHostConfig(), m_log);
    session.LogIn();
    ASSERT_EQ(session.OpenProgram("AJSI05"), 0);
    struct Case {
        const char* program;
        int answer;
    };
    for (const Case& c : {Case{"AJSI05", 0}, Case{"NOPE01", -1}}) {
        std::vector<Variant> args{
            rt::VarArrayOf({Variant("DS"), Variant("DEMO"), Variant(c.program), Variant(0)}),
            Variant(), rt::VarArrayOf({Variant(0), Variant(4), Variant()}), Variant(2), Variant()};
        EXPECT_EQ(session.Manager().Invoke("ExecWork", args).AsInteger(), c.answer) << c.program;
    }
    std::vector<Variant> noIds{Variant("AJSI05")};
    EXPECT_EQ(session.Manager().Invoke("ExecWork", noIds).AsInteger(), -1);
    session.CloseAll();
    // Both windows were created, shown and closed.
    int created = 0;
    int destroyed = 0;
    // The failed calls add no window, so 256 and 304 each appear exactly twice: once for
    // OpenProgram and once for the successful ExecWork.
    for (rt::Integer code : session.Events()) {
        created += code == 256;
        destroyed += code == 304;
    }
    EXPECT_EQ(created, 2);
    EXPECT_EQ(destroyed, 2);
}

// A wrong password, an unknown user, an unknown company and an empty password must each make LogIn
// throw rt::Exception and leave LoggedIn() false.
TEST_F(HostSessionTest, WrongLoginsAreRefused) {
    struct Case {
        const char* user;
        const char* password;
        const char* company;
    };
    const Case cases[] = {
        {"DS", "wrong", "DEMO"},
        {"NOBODY", "ds-demo", "DEMO"},
        {"DS", "ds-demo", "NOCOMPANY"},
        {"DS", "", "DEMO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password + "@" + c.company);
        HostOptions options = demoOptions();
        options.User = c.user;
        options.Password = c.password;
        options.Company = c.company;
        // Building the session never throws here; only LogIn refuses.
        THostSession session(options, ReadHostConfig(), m_log);
        EXPECT_THROW(session.LogIn(), rt::Exception);
        EXPECT_FALSE(session.LoggedIn());
    }
}

// Runs a session against a THostLog that writes to client()/Log/host.log, then searches the file's
// text for the event and open lines.
TEST_F(HostSessionTest, EventsGoToTheLogFile) {
    const std::filesystem::path file = client() / "Log" / "host.log";
    {
        // The braces end the session and then the log before the file is opened for reading below.
        THostLog log(file.string(), false);
        THostSession session(demoOptions(), ReadHostConfig(), log);
        session.LogIn();
        ASSERT_EQ(session.OpenProgram("AJSI05"), 0);
        session.CloseAll();
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // Each expected line only has to occur somewhere in the file; order and the other lines are
    // not checked.
    for (const char* line : {"event 256", "event 320", "event 304", "program AJSI05 opened"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
}

} // namespace
} // namespace host::testing
