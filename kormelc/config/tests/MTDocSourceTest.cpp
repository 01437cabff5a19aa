// Reading the user's settings document through the application server's GetFormat, with a small
// stand-in server that keeps documents per company and program for its one logged-in user and
// answers in code page 936 as the real one does.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "config/MT_DocSource.h"
#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/testing/TestSupport.h"

namespace {

// Answers only GetFormat, matching the name without regard to case. It takes the company as the
// first argument and the program as the second.
class TFormatServer : public rt::IDispatch {
public:
    rt::Variant Invoke(std::string_view name, rt::DispatchKind,
                       std::vector<rt::Variant>& args) override {
        if (!rt::SameText(name, "GetFormat"))
            throw rt::Exception("Unknown name " + rt::AnsiString(name));
        // The call is recorded before the failure check, so calls that fail still count. at()
        // throws when fewer than two arguments arrive.
        calls.emplace_back(args.at(0).AsString(), args.at(1).AsString());
        if (failure)
            throw rt::Exception("The server is not available");
        const auto it = documents.find({args[0].AsString(), args[1].AsString()});
        // An unknown company and program pair answers the empty string. The tests expect that
        // answer to load the empty document without a failure.
        return it == documents.end() ? rt::Variant(rt::AnsiString()) : rt::Variant(it->second);
    }

    std::map<std::pair<std::string, std::string>, std::string> documents;
    std::vector<std::pair<std::string, std::string>> calls;
    bool failure = false;
};

class MTDocSourceTest : public ::testing::Test {
protected:
    // KORMEL_ACP holds "936" while the fixture exists, matching the answers given in code page
    // 936.
    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
    std::shared_ptr<TFormatServer> server = std::make_shared<TFormatServer>();
    // The server goes in as a dispatch object, and the shared pointer stays with the test so it
    // can fill documents and read calls.
    rt::Variant appServer{rt::DispatchRef(server)};
};

TEST_F(MTDocSourceTest, TheCompanyAndProgramDocumentIsLoaded) {
    server->documents[{"DEMO", "AJSI05"}] =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?><MT_User CompanyID=\"DEMO\" ProgID=\"AJSI05\">"
        "<Components><Component ID=\"edName\"><Parent>\xB5\xA5\xCD\xB7</Parent></Component>"
        "</Components></MT_User>";
    const kc::TMTDocLoad load = kc::LoadUserSettingsDoc(appServer, "DEMO", "AJSI05");
    ASSERT_NE(load.Doc, nullptr);
    EXPECT_EQ(load.Failure, "");
    EXPECT_EQ(load.Doc->CompanyID(), "DEMO");
    EXPECT_EQ(load.Doc->GetComponentValue("edName", "Parent"), "\xB5\xA5\xCD\xB7");
    // One load makes exactly one GetFormat call, with the company before the program.
    ASSERT_EQ(server->calls.size(), 1u);
    EXPECT_EQ(server->calls[0], std::make_pair(std::string("DEMO"), std::string("AJSI05")));
}

TEST_F(MTDocSourceTest, EveryFailureGivesTheEmptyDocumentAndSaysWhy) {
    struct Case {
        const char* what;
        const char* document; // nullptr: nothing stored
        bool serverFails;
        bool failureReported;
    };
    // Only "nothing stored" reports no failure, because an empty answer is normal. Entity
    // declarations are refused even though that text is well formed.
    const Case cases[] = {
        {"nothing stored", nullptr, false, false},
        {"server failing", nullptr, true, true},
        {"malformed", "<MT_User><Components>", false, true},
        {"entity declarations", "<!DOCTYPE a [<!ENTITY x \"y\">]><MT_User/>", false, true},
    };
    for (const Case& c : cases) {
        // The server is shared by every case, so its documents and failure flag are reset each
        // time round.
        server->documents.clear();
        if (c.document)
            server->documents[{"DEMO", "AJSI05"}] = c.document;
        server->failure = c.serverFails;
        const kc::TMTDocLoad load = kc::LoadUserSettingsDoc(appServer, "DEMO", "AJSI05");
        ASSERT_NE(load.Doc, nullptr) << c.what;
        EXPECT_TRUE(load.Doc->Components().empty()) << c.what;
        EXPECT_EQ(load.Doc->ListIDSuffixes("/MT_User/Components"), "") << c.what;
        EXPECT_EQ(!load.Failure.empty(), c.failureReported) << c.what << ": " << load.Failure;
    }
}

TEST_F(MTDocSourceTest, WithoutAServerObjectTheEmptyDocumentStands) {
    // An Empty Variant gives no object to call, yet a non-null empty document comes back with a
    // failure text.
    const kc::TMTDocLoad load = kc::LoadUserSettingsDoc(rt::Variant(), "DEMO", "AJSI05");
    ASSERT_NE(load.Doc, nullptr);
    EXPECT_NE(load.Failure, "");
}

} // namespace
