// The form root's own rules: program code, rights at creation and start parameters.

#include <gtest/gtest.h>

#include <memory>

#include "data/Brokers.h"
#include "forms/RadicalCF.h"
#include "forms/tests/RadicalProbe.h"
#include "rt/ui/ModalDoor.h"

namespace kc::testing {
RT_REGISTER_CLASS(TfrmRadicalProbe)
} // namespace kc::testing

namespace {

using kc::testing::TfrmRadicalProbe;

// A module path, so that the form knows it runs inside a host from its creation on.
constexpr const char* modulePath = "/opt/kormel/C_PKG/AJSI05C.so";

// ProgramCodeOf cuts after the last digit that comes before the first dot, and upper-cases the
// result. For example, in "ab1c2d.9.so" the first dot is at index 6 and the last digit before it
// is '2' at index 4, which gives "AB1C2". A name with no digit before its first dot gives "".
TEST(RadicalFormTest, ProgramCodeCutsAfterTheLastDigitBeforeTheFirstDot) {
    struct Case {
        const char* file;
        const char* code;
    };
    const Case cases[] = {
        {"/opt/kormel/C_PKG/AJSI05C.so", "AJSI05"},
        {"C:\\Tolvar\\XYZW12C.dll", "XYZW12"},
        {"ajsi05c.so", "AJSI05"},
        {"ab1c2d.9.so", "AB1C2"},
        {"/dir.7/NoDigits.so", ""},
        {"NoDigits", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kc::ProgramCodeOf(c.file), c.code) << c.file;
}

TEST(RadicalFormTest, CreationGivesAllRightsButTheReservedOnes) {
    std::unique_ptr<kc::TfrmRadical> form(
        kc::CreateRadicalForm(TfrmRadicalProbe::StaticClass(), modulePath));
    ASSERT_NE(form->Brokers(), nullptr);
    EXPECT_EQ(form->Brokers()->Owner(), form.get());
    // Rights is a plain number, separate from the 64-bit UserPowers mask checked below.
    EXPECT_EQ(form->Rights, 511);
    for (int n = 0; n < 64; ++n) {
        // Rights 15 to 21 and 60 to 63 are off after creation and every other right is on. This is
        // the same mask InitialUserPowers returns.
        const bool reserved = (n >= 15 && n <= 21) || n >= 60;
        EXPECT_EQ(((form->UserPowers >> n) & 1) != 0, !reserved) << "right " << n;
    }
}

TEST(RadicalFormTest, OnlyMaintenanceFormClassesCanBeCreated) {
    // A class that is not a maintenance form is refused with EInvalidOperation, and this call
    // passes no module path.
    EXPECT_THROW(kc::CreateRadicalForm(rt::TForm::StaticClass()), rt::EInvalidOperation);
}

TEST(RadicalFormTest, HostedStartTakesIdentityAndModuleParameter) {
    std::unique_ptr<kc::TfrmRadical> form(
        kc::CreateRadicalForm(TfrmRadicalProbe::StaticClass(), modulePath));
    ASSERT_TRUE(form->IsHosted());
    const rt::Variant params =
        rt::VarArrayOf({rt::Variant("ZV"), rt::Variant("Co01"), rt::Variant("DB01"),
                        rt::Variant(4711), rt::VarArrayOf({rt::Variant(1), rt::Variant(2)})});
    EXPECT_TRUE(form->InitializeForm(params));
    // A hosted form stays hidden after a successful start.
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(form->Brokers()->UserID, "ZV");
    EXPECT_EQ(form->Brokers()->CompanyID, "Co01");
    EXPECT_EQ(form->Brokers()->CompanyDB, "DB01");
    EXPECT_EQ(form->Brokers()->ProgID, "AJSI05");
    EXPECT_EQ(form->HostWindow, 4711);
    // The two-element module parameter keeps its shape, so its high bound is 1.
    EXPECT_EQ(rt::VarArrayHighBound(form->ModuleParam, 1), 1);
    EXPECT_EQ(form->LauncherSettings.CompanyDB, "DB01");
}

TEST(RadicalFormTest, HostedOnlyForModulesAndLauncherExecutables) {
    struct Case {
        const char* path;
        bool hosted;
    };
    const Case cases[] = {
        {"/opt/AJSI05C.so", true},
        {"C:\\Tolvar\\AJSI05C.dll", true},
        {"C:\\Tolvar\\AJSI05C.EXE", false},
        {"/opt/AJSI05C.exe", false},
    };
    for (const Case& c : cases) {
        // Each case creates a fresh form and then replaces its module path. Only the extension
        // decides: .so and .dll are hosted, while .exe is not hosted in either letter case.
        std::unique_ptr<kc::TfrmRadical> form(
            kc::CreateRadicalForm(TfrmRadicalProbe::StaticClass(), modulePath));
        form->SetModuleFileName(c.path);
        EXPECT_EQ(form->IsHosted(), c.hosted) << c.path;
    }
    // Without a module path the test program itself is the program, and it is no launcher.
    std::unique_ptr<kc::TfrmRadical> form(
        kc::CreateRadicalForm(TfrmRadicalProbe::StaticClass(), modulePath));
    // With an empty module path, ModuleFileName falls back to the running program's own path, so
    // it is never empty.
    form->SetModuleFileName("");
    EXPECT_FALSE(form->IsHosted());
    EXPECT_FALSE(form->ModuleFileName().empty());
}

} // namespace

namespace {

TEST(RadicalFormTest, FailedStandaloneStartIsShownAndClosesTheFormOnPaint) {
    // The test program is no launcher and no work-centre manager is registered here.
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    // With no module path, creation itself shows the error box answered above. The form then
    // closes on its first paint instead of running.
    std::unique_ptr<kc::TfrmRadical> form(kc::CreateRadicalForm(TfrmRadicalProbe::StaticClass()));
    ASSERT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(door.Asked()[0].Caption, "Error!!");
    EXPECT_EQ(door.Asked()[0].DlgType, rt::mtError);
    EXPECT_FALSE(door.Asked()[0].Text.empty());
    EXPECT_TRUE(form->CloseOnPaint());
}

} // namespace
