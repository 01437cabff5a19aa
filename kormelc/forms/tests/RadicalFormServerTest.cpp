// The form root's rights loading against the real application server on a scratch copy of the
// demo company, in this process (launcher address 127.0.0.1).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "data/tests/ServerScratch.h"
#include "forms/RadicalCF.h"
#include "rt/automation/SocketConnection.h"
#include "rt/ui/ModalDoor.h"

namespace kc::testing {

// A maintenance form with the root data module, created before the root's creation handler
// runs, as a concrete form does.
class TfrmServerProbe : public TfrmRadical {
    RT_CLASS(TfrmServerProbe, TfrmRadical)
public:
    using TfrmRadical::TfrmRadical;

    // DataModule is set and pointed at the demo server before the root's FormCreate runs. The
    // module is created with the form as its owner, and release() stops the unique_ptr from
    // deleting it when it goes out of scope.
    void FormCreate(rt::TObject* Sender) override {
        DataModule = std::make_unique<TdmRadical>(this).release();
        DataModule->MIDAS->SetServerName(DemoServerName);
        TfrmRadical::FormCreate(Sender);
    }
    using TfrmRadical::loadServerRights;
};

RT_REGISTER_CLASS(TfrmServerProbe)

namespace {

// ORs PowerBit of each listed right number into one mask. A repeated number changes nothing, and
// an empty list gives 0.
std::uint64_t bits(std::initializer_list<int> rights) {
    std::uint64_t mask = 0;
    for (int n : rights)
        mask |= PowerBit(n);
    return mask;
}

class RadicalFormServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.WriteLauncher();
        // The launcher file is written before the form is created, so the form sees the scratch
        // company from its creation on. The module path makes the form hosted, with program code
        // AJSI05.
        form.reset(CreateRadicalForm(TfrmServerProbe::StaticClass(), "/opt/kormel/AJSI05C.so"));
    }

    // The form is destroyed here, inside the test's own tear-down, before the fixture's scratch
    // member is destroyed.
    void TearDown() override { form.reset(); }

    bool start(const char* user) {
        // The start parameters go in the order the host hands them over: user, company, company
        // database, host window 0 and an empty module parameter. This is the same order
        // HostedStartTakesIdentityAndModuleParameter checks field by field.
        return form->InitializeForm(
            rt::VarArrayOf({rt::Variant(user), rt::Variant("DEMO"), rt::Variant("DEMO"),
                            rt::Variant(0), rt::Variant("")}));
    }

    // Each fixture works on its own scratch copy, named by this prefix.
    ServerScratch scratch{"kc-formroot"};
    std::unique_ptr<TfrmRadical> form;
};

TEST_F(RadicalFormServerTest, LoginGivesTheUsersRightsGroupAndDialect) {
    // The system values are set before start because the date settings are read during start.
    // SYS001 "4" ends up as DateFormatType 4, and SYS002 "." ends up as DateSeparator ".".
    form->Brokers()->SetSysValue("SYS001", "4");
    form->Brokers()->SetSysValue("SYS002", ".");
    ASSERT_TRUE(start("ZHAO"));
    // ZHAO's own rights: print and both column groups visible, nothing that changes data.
    EXPECT_EQ(form->UserPowers,
              bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 37, 42, 32, 33}));
    EXPECT_FALSE(form->HasPower(power::Edit));
    EXPECT_EQ(form->Brokers()->UserGroup, "ACCT");
    // ExPower is compared as the whole text, exactly as the server holds it for this user.
    EXPECT_EQ(form->ExPower, "btnDelete=N;btnAdd=N");
    EXPECT_EQ(form->SqlType, 0);
    EXPECT_EQ(form->DateFormatType, 4);
    EXPECT_EQ(form->DateSeparator, ".");
    // The data module follows the date settings and the form's broker and converter.
    EXPECT_EQ(form->DataModule->DateFormatType, 4);
    EXPECT_EQ(form->DataModule->DateSeparator, ".");
    EXPECT_EQ(form->DataModule->Brokers, form->Brokers());
    EXPECT_EQ(form->DataModule->CodeConverter, form->ZvConverter);
    EXPECT_EQ(form->DataRightsMask(), 0b0011u);
}

TEST_F(RadicalFormServerTest, TheDataModuleTakesItsTextsFromTheLanguagePackages) {
    // The package goes under the client folder before start, because the data module gets its
    // texts while the form starts.
    const auto folder = scratch.Client() / "MultiLanguage" / "CHS";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "TdmRadical.Lng", std::ios::binary)
        << "<TdmRadical><sCompany Msg=\"Company\"/></TdmRadical>";
    ASSERT_TRUE(start("DS"));
    ASSERT_TRUE(form->DataModule->LanguageText);
    // A name present in the package gives its Msg text, and the third argument is ignored.
    EXPECT_EQ(form->DataModule->LanguageText("TdmRadical", "sCompany", "x"), "Company");
    // A name missing from the package returns the third argument unchanged.
    EXPECT_EQ(form->DataModule->LanguageText("TdmRadical", "sMissing", "fallback"), "fallback");
}

TEST_F(RadicalFormServerTest, GroupRightsAllowTheMaintenanceActions) {
    ASSERT_TRUE(start("CHEN"));
    for (int right : {power::Add, power::Edit, power::Delete, power::Print, power::Query,
                      power::OwnerRecordRights})
        EXPECT_TRUE(form->HasPower(right)) << right;
}

TEST_F(RadicalFormServerTest, ARefusedLoginLeavesOnlyTheUnparsedRights) {
    // The server refuses NOBODY. UserPowers then stays at the unparsed mask, rights 15 to 29,
    // which holds neither query nor any action.
    ASSERT_TRUE(start("NOBODY"));
    EXPECT_EQ(form->UserPowers, UnparsedUserPowers());
    EXPECT_FALSE(form->HasPower(power::Query));
}

TEST_F(RadicalFormServerTest, EmptyPowerDataIsReportedAndGrantsNothing) {
    // Records every modal dialog and answers it OK, so the error box does not block the test.
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    // The server settings are written directly with an empty POWER_DATA, and loadServerRights is
    // called without a login.
    form->Brokers()->ServerSettings()->SetText("USER_GROUP=ACCT\nPOWER_DATA=\n");
    static_cast<TfrmServerProbe&>(*form).loadServerRights();
    // Exactly one dialog is shown for the empty power data, and it is an error box.
    ASSERT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(door.Asked()[0].DlgType, rt::mtError);
    EXPECT_EQ(form->UserPowers, UnparsedUserPowers());
}

TEST_F(RadicalFormServerTest, ClosingTheFormClosesBothConnections) {
    ASSERT_TRUE(start("DS"));
    ASSERT_TRUE(form->DataModule->scLookUpData->Connected());
    // The form is shown and then closed, and both the main connection and the lookup connection
    // must be down afterwards.
    form->Show();
    form->Close();
    EXPECT_FALSE(form->DataModule->MIDAS->Connected());
    EXPECT_FALSE(form->DataModule->scLookUpData->Connected());
}

} // namespace
} // namespace kc::testing
