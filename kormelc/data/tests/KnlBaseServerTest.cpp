// Re-querying and fetching on against the real application server in this process, on a scratch
// copy of the demo company: the data request reaches the provider, "ALL" means no condition, and
// a condition the server refuses goes to the alert log instead of the caller.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/RadicalCD.h"
#include "kc/testing/ServerScratch.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"

namespace kc::testing {
namespace {

namespace fs = std::filesystem;

// Before each test the fixture copies the server scratch, gives the broker the demo identity,
// connects the module in this process and commits five new AJSMB rows. Every test therefore starts
// with those rows stored on the server.
class KnlBaseServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The launcher is written before ConnectServer; connecting without launcher configuration
        // throws.
        scratch.WriteLauncher();
        GiveDemoIdentity(broker);
        module = MakeServerModule<TdmRadical>(broker);
        ASSERT_TRUE(module->ConnectServer());
        main = AddMainDataSet(*module);
        // Five document types of two natures.
        main->Open();
        // MB001 holds the nature and MB002 the type: three C0 rows and two C6 rows, all with types
        // starting with "T".
        const char* rows[][2] = {
            {"C0", "T1"}, {"C0", "T2"}, {"C0", "T3"}, {"C6", "T4"}, {"C6", "T5"}};
        for (const auto& row : rows) {
            main->Append();
            main->FieldByName("MB001")->SetAsString(row[0]);
            main->FieldByName("MB002")->SetAsString(row[1]);
            main->Post();
        }
        // If the commit fails the test stops here, since every test counts on these five rows.
        ASSERT_TRUE(module->ApplyDataSet(main));
    }

    void TearDown() override { module.reset(); }

    // Collects MB002 in dataset order so a test can check the requested sort. It leaves the cursor
    // at Eof.
    std::vector<std::string> Types() {
        std::vector<std::string> types;
        for (main->First(); !main->Eof(); main->Next())
            types.push_back(main->FieldByName("MB002")->AsString());
        return types;
    }

    ServerScratch scratch{"kc-knlbase"};
    TBrokers broker;
    std::unique_ptr<TdmRadical> module;
    rt::TClientDataSet* main = nullptr;
};

TEST_F(KnlBaseServerTest, TheConditionAndOrderReachTheProviderAndAllMeansNone) {
    // Empty condition and order fetch every row. The demo company's rows are included, so later
    // counts are compared with this total rather than a fixed number.
    ReQuery(main, "", "");
    const int total = main->RecordCount();
    ASSERT_GT(total, 5) << "the demo company's rows and ours";
    ReQuery(main, "AJSMB.MB001 = 'C0' AND AJSMB.MB002 LIKE 'T%'", "AJSMB.MB002 desc");
    EXPECT_TRUE(main->Active());
    EXPECT_EQ(Types(), (std::vector<std::string>{"T3", "T2", "T1"}));
    // "ALL" counts as no condition in any letter case and with surrounding spaces, yet the order
    // is still sent: T5 is first in descending order.
    for (const char* all : {"ALL", "all", " All "}) {
        ReQuery(main, all, "AJSMB.MB002 desc");
        EXPECT_EQ(main->RecordCount(), total) << all;
        main->First();
        EXPECT_EQ(main->FieldByName("MB002")->AsString(), "T5") << "the order still applies";
    }
}

TEST_F(KnlBaseServerTest, ARefusedConditionIsLoggedNotRaised) {
    // The condition carries a second statement and the server refuses it. ReQuery does not throw,
    // leaves the dataset closed and writes a non-empty alert log named "knlBase-103" in the
    // scratch.
    EXPECT_NO_THROW(ReQuery(main, "MB001 = 'C0'; DELETE FROM AJSMB", ""));
    EXPECT_FALSE(main->Active());
    const fs::path log = scratch.AlertLogPath("knlBase-103");
    ASSERT_TRUE(fs::exists(log)) << log;
    std::ostringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_FALSE(text.str().empty());

    // The rows are still all there for the next request.
    ReQuery(main, "AJSMB.MB002 LIKE 'T%'", "AJSMB.MB002");
    EXPECT_EQ(main->RecordCount(), 5);
}

// With two records per packet and fetch-on-demand off, the request brings only T5 and T4. Away
// from Eof, FetchMoreOrLast only moves to the last fetched row (T4). At Eof it fetches the next
// packet, so the count goes from 2 to 4.
TEST_F(KnlBaseServerTest, FetchMoreOrLastFetchesAtTheEndAndMovesLastOtherwise) {
    main->Close();
    main->SetPacketRecords(2);
    main->SetFetchOnDemand(false);
    ReQuery(main, "", "AJSMB.MB002 desc");
    ASSERT_EQ(main->RecordCount(), 2);
    FetchMoreOrLast(main);
    EXPECT_EQ(main->RecordCount(), 2) << "moved within the fetched rows";
    EXPECT_EQ(main->FieldByName("MB002")->AsString(), "T4");
    main->Next();
    ASSERT_TRUE(main->Eof());
    FetchMoreOrLast(main);
    EXPECT_EQ(main->RecordCount(), 4);
}

} // namespace
} // namespace kc::testing
