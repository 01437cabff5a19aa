// GetPhrases: the common phrases of a user, own ones first, and who may read them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "kormel/services/KormelServices.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"

namespace kormel::services {
namespace {

using testing::DemoStoreTest;

// The answer's texts converted from the company's code page (936) to UTF-8.
std::vector<std::string> phrasesOf(const rt::Variant& answer) {
    std::vector<std::string> out;
    if (answer.IsEmpty())
        return out;
    EXPECT_EQ(rt::VarArrayDimCount(answer), 1);
    for (int i = rt::VarArrayLowBound(answer, 1); i <= rt::VarArrayHighBound(answer, 1); ++i)
        out.push_back(rt::AnsiToUtf8(rt::VarToStr(answer.GetElement({i})), 936));
    return out;
}

class PhrasesTest : public DemoStoreTest {
protected:
    void SetUp() override {
        DemoStoreTest::SetUp();
        registerInProcessServices(m_config);
        m_trusted = rt::CreateOleObject(kServicesProgID);
    }
    void TearDown() override { rt::UnregisterProgID(kServicesProgID); }

    rt::Variant ask(const rt::Variant& object, std::vector<rt::Variant> args) {
        return object.Invoke("GetPhrases", args);
    }

    rt::Variant m_trusted;
};

TEST_F(PhrasesTest, ListsOwnPhrasesThenTheCompanysThenEveryones) {
    const std::vector<std::string> shared{"依会计制度规定办理", "固定资产取得", "固定资产处分",
                                          "详见附件"};
    struct Case {
        const char* user;
        std::vector<std::string> own;
    };
    const Case cases[] = {
        {"DS", {"月底结转", "请主管核准后过账"}},
        {"LIN", {"林会计常用摘要"}},
        {"lin", {}}, // user IDs are exact
        {"CHEN", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        std::vector<std::string> expected = c.own;
        expected.insert(expected.end(), shared.begin(), shared.end());
        EXPECT_EQ(phrasesOf(ask(m_trusted, {rt::Variant(c.user), rt::Variant("DEMO")})), expected);
    }
}

TEST_F(PhrasesTest, RefusesAnotherUserAndCallsNamingNobody) {
    auto db = store::Database::open(m_config);
    auto company = findCompany(*db, "DEMO");
    ASSERT_TRUE(company);
    const rt::Variant session = rt::CreateAutoObject<TKormelServices>(
        std::move(db), SessionIdentity{"LIN", *company, false});
    // A session may leave the user out or name itself.
    EXPECT_EQ(phrasesOf(ask(session, {})).front(), "林会计常用摘要");
    EXPECT_EQ(phrasesOf(ask(session, {rt::Variant("LIN")})).size(), 5u);

    // Another user's phrases are not this session's to read.
    EXPECT_THROW(ask(session, {rt::Variant("DS"), rt::Variant("DEMO")}), rt::Exception);
    // The in-process object serves anyone, so it must be told whom and where.
    struct Case {
        const char* name;
        std::vector<rt::Variant> args;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"no company", {rt::Variant("DS")}},
        {"no user", {rt::Variant(""), rt::Variant("DEMO")}},
        {"unknown company", {rt::Variant("DS"), rt::Variant("NOPE")}},
    };
    for (const Case& c : cases)
        EXPECT_THROW(ask(m_trusted, c.args), rt::Exception) << c.name;
}

} // namespace
} // namespace kormel::services
