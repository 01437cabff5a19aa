// The module's export and controller, driven as the host drives them: the library is loaded with
// dlopen, the controller comes from GetController, and a test manager answers the automation
// calls. The module's window connects to the application server of a scratch demo company.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include "entry/DLLFunc.h"
#include "entry/DLLMTCtrller.h"
#include "forms/RadicalCF.h"
#include "kc/testing/ServerScratch.h"
#include "module/KormelCF.h"
#include "rt/SysUtils.h"
#include "rt/automation/AutoObject.h"
#include "rt/ui/ModalDoor.h"

namespace {

using kc::TDLLBaseController;
using kc::TDLLMTCtrller;
using rt::Variant;

// The host's work-centre manager as far as the controller and the form root call it.
class TTestManager : public rt::TAutoObject<TTestManager> {
public:
    // The default matches ModuleInterfaceVersion; the version test passes 7999 and 8001 to reach
    // both mismatch branches.
    explicit TTestManager(rt::Integer version = 8000) : Version(version) {
        method("DependencyVersion", &TTestManager::DependencyVersion);
        method("GetMessage", &TTestManager::GetMessage);
    }
    // VersionCalls lets tests see that a passing check asks twice and that a repeated Initialize
    // asks no more.
    rt::Integer DependencyVersion() {
        ++VersionCalls;
        return Version;
    }
    // Returns recognisable text, so the short-parameter test can check which kind and code the
    // broker requested.
    rt::AnsiString GetMessage(const rt::AnsiString& kind, const rt::AnsiString& code) {
        return "message " + kind + "/" + code;
    }

    rt::Integer Version;
    int VersionCalls = 0;
};

// Records the codes the controller reports.
struct EventSink {
    std::vector<rt::Integer> codes;
    std::vector<TDLLBaseController*> senders;
    // Records each callback in order. Tests compare the codes as decimals: 256 created, 272 show,
    // 288 hide, 304 destroy and 320 close, the values of the DLL_EVENT constants.
    void Record(rt::Integer code, TDLLBaseController* controller) {
        codes.push_back(code);
        senders.push_back(controller);
    }
};

using GetControllerFn = TDLLBaseController* (*)();

// The module loaded as the host loads it.
class ModuleLibrary {
public:
    // RTLD_NOW resolves every symbol at load. A failed load or lookup leaves m_get null, which
    // SetUp reports with dlerror.
    ModuleLibrary() : m_handle(::dlopen(KORMELC_MODULE_FILE, RTLD_NOW)) {
        if (m_handle)
            m_get = reinterpret_cast<GetControllerFn>(::dlsym(m_handle, "GetController"));
    }
    ~ModuleLibrary() {
        if (m_handle)
            ::dlclose(m_handle);
    }
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    GetControllerFn GetController() const { return m_get; }

private:
    void* m_handle;
    GetControllerFn m_get = nullptr;
};

// Builds a zero-based array of count elements from five fixed values, with slot 3 as host window
// 0. The default five elements are enough for a hosted start, so E/000038 is not shown.
Variant StartParams(int count = 5) {
    Variant params = rt::VarArrayCreate({0, count - 1}, rt::varVariant);
    const Variant values[] = {Variant("ZV"), Variant("PRTest65"), Variant("PRTest65DB"), Variant(0),
                              Variant("extra")};
    for (int i = 0; i < count && i < 5; ++i)
        params.PutElement({i}, values[i]);
    return params;
}

class ControllerTest : public ::testing::Test {
protected:
    // Writes the launcher settings before the form reads them. The controller comes straight from
    // the export, gets the test manager and records its events in sink.
    void SetUp() override {
        scratch.WriteLauncher();
        ASSERT_NE(library.GetController(), nullptr) << ::dlerror();
        controller.reset(library.GetController()());
        controller->Manager = Variant(rt::DispatchRef(manager));
        controller->OnEvent = kc::TDLLEvent::bind<&EventSink::Record>(&sink);
    }
    // Resetting the controller frees any form it still holds, which reports close and destroy into
    // sink.
    void TearDown() override { controller.reset(); }

    // The controller's form (the test links the module, so the concrete class is visible).
    kc::TfrmRadical* form() const { return dynamic_cast<TDLLMTCtrller&>(*controller).Form; }

    kc::testing::ServerScratch scratch{"kc-controller"};
    ModuleLibrary library;
    std::shared_ptr<TTestManager> manager = std::make_shared<TTestManager>();
    EventSink sink;
    std::unique_ptr<TDLLBaseController> controller;
};

// Two export calls give separate objects whose forms are independent: initialising one leaves the
// other empty.
TEST_F(ControllerTest, ExportGivesIndependentMaintenanceControllers) {
    std::unique_ptr<TDLLBaseController> second(library.GetController()());
    EXPECT_NE(second.get(), controller.get());
    EXPECT_EQ(controller->ClassName(), "TDLLMTCtrller");
    EXPECT_TRUE(second->IsEmpty());
    ASSERT_EQ(controller->Initialize(StartParams()), 0);
    EXPECT_FALSE(controller->IsEmpty());
    EXPECT_TRUE(second->IsEmpty());
    EXPECT_EQ(form()->ClassName(), "TfrmKormel");
}

// Before Initialize every query gives its no-form answer: -1 for login information, the caller's
// text unchanged and handle 0.
TEST_F(ControllerTest, ModelessLifecycleReportsEventsAndKeepsTheResult) {
    rt::WideString version = u"unchanged";
    Variant login;
    EXPECT_EQ(controller->GetLoginInfo(login), -1);
    controller->GetVersionText(version);
    EXPECT_EQ(version, u"unchanged");
    EXPECT_EQ(controller->GetHandle(), 0);

    ASSERT_EQ(controller->Initialize(StartParams()), 0);
    // Initialize announces only the creation. The passing version check asked the manager twice,
    // and the form stays hidden because InitializeForm hides it.
    EXPECT_EQ(sink.codes, (std::vector<rt::Integer>{256}));
    EXPECT_EQ(sink.senders.front(), controller.get());
    EXPECT_EQ(manager->VersionCalls, 2);
    EXPECT_FALSE(controller->GetVisible());

    controller->GetVersionText(version);
    EXPECT_EQ(version, u"890626-1.00.00");
    ASSERT_EQ(controller->GetLoginInfo(login), 0);
    ASSERT_EQ(rt::VarArrayDimCount(login), 1);
    EXPECT_EQ(rt::VarArrayLowBound(login, 1), 0);
    ASSERT_EQ(rt::VarArrayHighBound(login, 1), 3);
    EXPECT_EQ(login.GetElement({0}).AsString(), "ZV");
    EXPECT_EQ(login.GetElement({1}).AsString(), "PRTest65");
    // The program code comes from the loaded library's file name, upper-cased up to its last
    // digit.
    EXPECT_EQ(login.GetElement({2}).AsString(), "AJSI05");
    // Only the type is checked here, since the program name is not loaded by this start-up.
    EXPECT_TRUE(rt::VarIsStr(login.GetElement({3})));

    controller->SetVisible(1);
    EXPECT_TRUE(controller->GetVisible());
    EXPECT_NE(controller->GetHandle(), 0);
    controller->SetVisible(0);
    EXPECT_FALSE(controller->GetVisible());
    // Showing again restores a minimised form to normal without adding an event.
    form()->SetWindowState(rt::wsMinimized);
    controller->SetVisible(1);
    EXPECT_EQ(form()->WindowState(), rt::wsNormal);

    form()->ResultCode = 2;
    form()->ResultValue = Variant("picked");
    controller->CloseForm(0);
    // Events in order: created, show, hide from SetVisible(0), show again, then close and destroy
    // from CloseForm(0).
    EXPECT_EQ(sink.codes, (std::vector<rt::Integer>{256, 272, 288, 272, 320, 304}));
    EXPECT_TRUE(controller->IsEmpty());
    EXPECT_FALSE(controller->GetVisible());
    // The result survives the form because DoDestroy copied it into the controller before the form
    // went away.
    EXPECT_EQ(controller->ReturnCode, 2);
    EXPECT_EQ(controller->ReturnValue.AsString(), "picked");
    EXPECT_EQ(controller->GetLoginInfo(login), -1);
    // With the form gone, each form-dependent call returns -1 rather than touching a freed form.
    EXPECT_EQ(controller->SetOpenMode(1, 255, Variant()), -1);
    EXPECT_EQ(controller->SetQueryCondition(rt::VarArrayOf({Variant(0), Variant("c")})), -1);
}

TEST_F(ControllerTest, ClosingWaysReportCloseAndDestroy) {
    struct Case {
        const char* name;
        void (*close)(TDLLBaseController& controller, std::unique_ptr<TDLLBaseController>& owner);
        std::vector<rt::Integer> events;
    };
    // Each way of ending the form, with the events it must report. The close event 320 appears
    // only when CloseForm(0) runs, directly or from the controller's destructor, never for a
    // nonzero flag or a form freed directly.
    const Case cases[] = {
        {"CloseForm(0)", [](TDLLBaseController& c, auto&) { c.CloseForm(0); }, {256, 320, 304}},
        {"CloseForm(1) skips the close event",
         [](TDLLBaseController& c, auto&) { c.CloseForm(1); },
         {256, 304}},
        {"destroying the controller",
         [](TDLLBaseController&, auto& owner) { owner.reset(); },
         {256, 320, 304}},
        {"the form freed by somebody else",
         [](TDLLBaseController& c, auto&) { dynamic_cast<TDLLMTCtrller&>(c).Form->Free(); },
         {256, 304}},
    };
    // Each case uses its own controller and sink so events do not mix between cases. raw stays
    // valid for the close call even when a case resets owner, because the reset happens inside
    // that call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventSink events;
        std::unique_ptr<TDLLBaseController> owner(library.GetController()());
        owner->Manager = Variant(rt::DispatchRef(manager));
        owner->OnEvent = kc::TDLLEvent::bind<&EventSink::Record>(&events);
        ASSERT_EQ(owner->Initialize(StartParams()), 0);
        TDLLBaseController* raw = owner.get();
        c.close(*raw, owner);
        EXPECT_EQ(events.codes, c.events);
        // Only the destroy case leaves owner null. In every other case a second CloseForm(0) must
        // find no form and add no event.
        if (owner) {
            EXPECT_TRUE(owner->IsEmpty());
            owner->CloseForm(0);
            EXPECT_EQ(events.codes, c.events) << "a second close finds no form";
        }
    }
}

TEST_F(ControllerTest, ShowModalFormHandsBackTheResultAndEmptiesTheController) {
    ASSERT_EQ(controller->Initialize(StartParams()), 0);
    // The responder answers modal forms itself, in place of a user, and records each form it was
    // asked about.
    rt::TScopedModalResponder door;
    // The answer sets the form's result, then ends the modal loop with mrOk.
    door.Answer([](rt::TCustomForm& shown) {
        auto& radical = dynamic_cast<kc::TfrmRadical&>(shown);
        radical.ResultCode = 1;
        radical.ResultValue = Variant("row 7");
        shown.SetModalResult(rt::mrOk);
    });
    Variant result;
    controller->ShowModalForm(result);
    ASSERT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(door.Asked()[0].FormClass, "TfrmKormel");
    EXPECT_EQ(result.AsString(), "row 7");
    EXPECT_TRUE(controller->IsEmpty());
    // Closing the maintenance window sets the return code: 2 outside the open modes 7 and 8.
    EXPECT_EQ(controller->ReturnCode, 2);
    EXPECT_EQ(controller->ReturnValue.AsString(), "row 7");
    // The modal loop closes and hides the form; the controller then closes and frees it.
    EXPECT_EQ(sink.codes, (std::vector<rt::Integer>{256, 272, 320, 288, 320, 304}));
}

// The second and third Initialize calls reuse the form, so there is no further creation event and
// no further version check.
TEST_F(ControllerTest, SecondInitializeNeverHooksOverItsOwnHandlers) {
    ASSERT_EQ(controller->Initialize(StartParams()), 0);
    struct FormCloseSpy {
        int calls = 0;
        void Closed(rt::TObject*, rt::TCloseAction&) { ++calls; }
    } spy;
    // A handler the form gets between the two calls is kept and chained.
    form()->OnClose = rt::TCloseEvent::bind<&FormCloseSpy::Closed>(&spy);
    ASSERT_EQ(controller->Initialize(StartParams()), 0);
    ASSERT_EQ(controller->Initialize(StartParams()), 0);
    EXPECT_EQ(manager->VersionCalls, 2) << "the version is checked for a new form only";

    controller->SetVisible(1);
    controller->CloseForm(0);
    // The spy ran exactly once, chained through DoClose, and the event list has no repeated show
    // or close. Re-hooking therefore did not wrap the controller's handlers around themselves.
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(sink.codes, (std::vector<rt::Integer>{256, 272, 320, 304}));
}

// Each case lists the dialogs expected in order and the exception text: the generic message
// followed by the specific one, or by the automation error when no manager is set.
TEST_F(ControllerTest, HostVersionOtherThan8000IsRefusedWithTwoMessages) {
    struct Case {
        const char* name;
        bool withManager;
        rt::Integer version;
        std::vector<rt::AnsiString> shown;
        rt::AnsiString error;
    };
    const Case cases[] = {
        {"host too old",
         true,
         7999,
         {"TolvarWorkCenter version too old,please update.",
          "TolvarWorkCenter version too old,please update!"},
         "TolvarWorkCenter version too old,please update!"
         "TolvarWorkCenter version too old,please update."},
        {"module too old",
         true,
         8001,
         {"This program's version is too old, please update.",
          "TolvarWorkCenter version too old,please update!"},
         "TolvarWorkCenter version too old,please update!"
         "This program's version is too old, please update."},
        {"no manager",
         false,
         8000,
         {"TolvarWorkCenter version too old,please update!"},
         "TolvarWorkCenter version too old,please update!"
         "Variant does not reference an automation object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventSink events;
        std::unique_ptr<TDLLBaseController> owner(library.GetController()());
        // Without a manager the Variant stays empty, so the first DependencyVersion call raises
        // and only the generic dialog appears.
        if (c.withManager)
            owner->Manager = rt::CreateAutoObject<TTestManager>(c.version);
        owner->OnEvent = kc::TDLLEvent::bind<&EventSink::Record>(&events);
        rt::TScopedModalResponder door;
        // One OK answer is queued per expected dialog so that no message blocks the test.
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            door.Answer(rt::mrOk);
        try {
            owner->Initialize(StartParams());
            ADD_FAILURE() << "no error";
        } catch (const rt::Exception& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
        ASSERT_EQ(door.Asked().size(), c.shown.size());
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(door.Asked()[i].Kind, rt::TModalKind::MessageDialog);
            EXPECT_EQ(door.Asked()[i].Text, c.shown[i]);
        }
        // The form was made but neither announced nor hooked; freeing the controller frees it.
        EXPECT_FALSE(owner->IsEmpty());
        EXPECT_TRUE(events.codes.empty());
        owner.reset();
        // Only 320: CloseForm(0) from the destructor reports the close, but DoDestroy was never
        // installed, so no 304 follows.
        EXPECT_EQ(events.codes, (std::vector<rt::Integer>{320}));
    }
}

// Sets each registration variable to null and restores it afterwards, so later tests see the real
// classes.
TEST_F(ControllerTest, UnregisteredClassesAreInternalErrors) {
    const auto* controllerClass = kc::DLLControllerClass;
    const auto* formClass = kc::frmRadicalClass;
    ASSERT_NE(controllerClass, nullptr);
    ASSERT_EQ(formClass, &kc::TfrmKormel::StaticClass());

    // With no form class, Initialize raises before any form exists, so the controller stays empty
    // and reports nothing.
    kc::frmRadicalClass = nullptr;
    try {
        controller->Initialize(StartParams());
        ADD_FAILURE() << "no error";
    } catch (const rt::Exception& e) {
        EXPECT_EQ(e.Message(), "ZEV DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible");
    }
    kc::frmRadicalClass = formClass;
    EXPECT_TRUE(controller->IsEmpty());
    EXPECT_TRUE(sink.codes.empty());

    // GetController raises instead of returning null, so the unique_ptr never receives a pointer.
    kc::DLLControllerClass = nullptr;
    try {
        std::unique_ptr<TDLLBaseController> none(library.GetController()());
        ADD_FAILURE() << "no error";
    } catch (const rt::Exception& e) {
        EXPECT_EQ(e.Message(),
                  "ZEV DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
    }
    kc::DLLControllerClass = controllerClass;
}

// The library's start-up has already run, so this extra pair only raises and lowers the count and
// leaves both classes registered.
TEST_F(ControllerTest, StartUpRegistersOnceHoweverOftenRequested) {
    kc::InitializeKormelC();
    kc::FinalizeKormelC();
    EXPECT_EQ(kc::frmRadicalClass, &kc::TfrmKormel::StaticClass());
    ASSERT_NE(kc::DLLControllerClass, nullptr);
    EXPECT_EQ(&kc::DLLControllerClass->ClassInfo(), &TDLLMTCtrller::StaticClass());
}

TEST_F(ControllerTest, SetOpenModeNarrowsRightsAndMapsTheMode) {
    ASSERT_EQ(controller->Initialize(StartParams()), 0);
    struct Case {
        std::int32_t mode;
        std::int32_t flags;
        std::uint8_t openMode;
        bool keepsParam;
        std::uint16_t rights;
    };
    // Modes 0, 6, 9, 11, 14 and -1 are unmapped and give 0 with the parameter untouched. In the
    // rights cases, host bit 1 clears delete (8) and host bit 3 clears edit (2), because the host
    // orders these bits differently from the form.
    const Case cases[] = {
        {1, 255, 1, false, 511},
        {2, 255, 2, false, 511},
        {3, 255, 3, false, 511},
        {4, 255, 4, false, 511},
        {5, 255, 5, false, 511},
        {7, 255, 7, true, 511},
        {8, 255, 8, true, 511},
        {10, 255, 9, true, 511},
        {12, 255, 10, false, 511},
        {13, 255, 11, false, 511},
        {0, 255, 0, false, 511},
        {6, 255, 0, false, 511},
        {9, 255, 0, false, 511},
        {11, 255, 0, false, 511},
        {14, 255, 0, false, 511},
        {-1, 255, 0, false, 511},
        // Rights: each host bit that is 0 clears its form bit; bit 8 always stays.
        {1, 0, 1, false, 256},
        {1, 255 & ~1, 1, false, 511 & ~1},   // add
        {1, 255 & ~2, 1, false, 511 & ~8},   // delete
        {1, 255 & ~4, 1, false, 511 & ~4},   // query
        {1, 255 & ~8, 1, false, 511 & ~2},   // edit
        {1, 255 & ~16, 1, false, 511 & ~16}, // print
        {1, 255 & ~32, 1, false, 511 & ~32},
        {1, 255 & ~64, 1, false, 511 & ~64},
        {1, 255 & ~128, 1, false, 511 & ~128},
        {1, 0x7FFFFF00, 1, false, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flags " << c.flags);
        // Each case starts from a full mask, mode 99 and a prior parameter, so every field shows
        // exactly what SetOpenMode changed.
        form()->Rights = kc::RIGHTS_ALL;
        form()->OpenMode = 99;
        form()->OpenModeParam = Variant("before");
        EXPECT_EQ(controller->SetOpenMode(c.mode, c.flags, Variant("param")), 0);
        EXPECT_EQ(form()->OpenMode, c.openMode);
        EXPECT_EQ(form()->OpenModeParam.AsString(), c.keepsParam ? "param" : "before");
        EXPECT_EQ(form()->Rights, c.rights);
    }
    // Rights are only taken away: a later call with all flags grants nothing back.
    form()->Rights = kc::RIGHTS_ALL;
    controller->SetOpenMode(1, 0, Variant());
    controller->SetOpenMode(1, 255, Variant());
    // 256 is bit 8 alone, the one form bit that no host flag can clear.
    EXPECT_EQ(form()->Rights, 256);
}

TEST_F(ControllerTest, SetQueryConditionShapes) {
    ASSERT_EQ(controller->Initialize(StartParams()), 0);
    struct Case {
        const char* name;
        Variant value;
        std::int32_t result;
        rt::AnsiString condition;
        Variant conditionValue;
    };
    const Case cases[] = {
        {"element 1 a text", rt::VarArrayOf({Variant(0), Variant("MB001='1'")}), 0, "MB001='1'",
         Variant("old value")},
        {"element 1 a number", rt::VarArrayOf({Variant(), Variant(12)}), 0, "12",
         Variant("old value")},
        {"element 1 null", rt::VarArrayOf({Variant(0), Variant::Null()}), 0, "",
         Variant("old value")},
        {"element 1 [condition, value]",
         rt::VarArrayOf({Variant(0), rt::VarArrayOf({Variant("cond"), Variant(5)})}), 0, "cond",
         Variant(5)},
        {"not an array", Variant("cond"), -1, "old", Variant("old value")},
        {"null", Variant::Null(), -1, "old", Variant("old value")},
        {"no element 1", rt::VarArrayOf({Variant("cond")}), -1, "old", Variant("old value")},
        {"inner array without element 1 keeps what was stored",
         rt::VarArrayOf({Variant(0), rt::VarArrayOf({Variant("half")})}), -1, "half",
         Variant("old value")},
    };
    // Each case resets the condition and its value, so a rejected call shows "old". The exception
    // is the one-element inner array, whose condition was written before the failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form()->InitialCondition = "old";
        form()->InitialConditionValue = Variant("old value");
        EXPECT_EQ(controller->SetQueryCondition(c.value), c.result);
        EXPECT_EQ(form()->InitialCondition, c.condition);
        EXPECT_TRUE(rt::VarSameValue(form()->InitialConditionValue, c.conditionValue));
    }
}

// Three parameters are too few for a hosted start. The broker fetches E/000038 from the manager
// and shows it as an error, yet Initialize returns 0 with the first parameters stored.
TEST_F(ControllerTest, ShortStartParametersReportAndCloseTheForm) {
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    ASSERT_EQ(controller->Initialize(StartParams(3)), 0);
    ASSERT_EQ(door.Asked().size(), 1u);
    // The message service pads the text with blanks (its own tests fix how many).
    EXPECT_EQ(rt::TrimRight(door.Asked()[0].Text), "message E/000038");
    EXPECT_EQ(door.Asked()[0].DlgType, rt::mtError);
    Variant login;
    ASSERT_EQ(controller->GetLoginInfo(login), 0);
    EXPECT_EQ(login.GetElement({0}).AsString(), "ZV");
    EXPECT_EQ(login.GetElement({1}).AsString(), "PRTest65");
    // The close was posted; it arrives with the next message round and frees the window.
    controller->SetVisible(1);
    rt::Application()->ProcessMessages();
    EXPECT_FALSE(controller->GetVisible());
    // Created and shown, then the posted WM_CLOSE closes the form (320), hides it (288) and frees
    // it (304).
    EXPECT_EQ(sink.codes, (std::vector<rt::Integer>{256, 272, 320, 288, 304}));
}

} // namespace
