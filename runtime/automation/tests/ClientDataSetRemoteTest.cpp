// A client dataset whose RemoteServer is a socket connection: packets, a data request and an
// applied change set travel through a real loopback server to an in-memory provider.
#include <gtest/gtest.h>
#include <memory>

#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/MemoryAppServer.h"

using namespace rt;

namespace {

MemoryTable documentTypes(int rows) {
    MemoryTable t;
    PacketFieldDef code;
    code.Name = "MB002";
    code.DataType = PacketFieldType::String;
    code.Size = 4;
    code.ProviderFlags |= PacketProviderFlags::InKey;
    PacketFieldDef name;
    name.Name = "MB003";
    name.DataType = PacketFieldType::String;
    name.Size = 20;
    t.Defs = {code, name};
    for (int i = 0; i < rows; ++i)
        t.Rows.push_back({Variant(AnsiString("T") + std::to_string(100 + i)),
                          Variant(AnsiString("\xb5\xa5\xbe\xdd") + std::to_string(i))});
    return t;
}

class RemoteClientDataSet : public ::testing::Test {
protected:
    void SetUp() override {
        memory->AddProvider("pvdMain", documentTypes(5));
        server = std::make_unique<TSocketServer>(
            "127.0.0.1", 0, [this](const HandshakeInfo&) { return DispatchRef(memory); });
        server->Start();
        connection.SetAddress("127.0.0.1");
        connection.SetPort(server->Port());
        connection.SetServerName("DedAD01O.Class1");
        cds.SetRemoteServer(&connection);
        cds.SetProviderName("pvdMain");
    }

    std::shared_ptr<MemoryAppServer> memory = std::make_shared<MemoryAppServer>();
    std::unique_ptr<TSocketServer> server;
    TSocketConnection connection{nullptr};
    TClientDataSet cds{nullptr};
};

} // namespace

TEST_F(RemoteClientDataSet, FetchesPacketsThroughTheSocket) {
    cds.SetPacketRecords(2);
    cds.SetFetchOnDemand(false);
    cds.Open();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(cds.RecordCount(), 2);
    EXPECT_EQ(cds.FieldByName("MB003")->AsString(), "\xb5\xa5\xbe\xdd"
                                                    "0");
    EXPECT_EQ(cds.GetNextPacket(), 2);
    EXPECT_EQ(cds.GetNextPacket(), 1);
    EXPECT_EQ(cds.RecordCount(), 5);
}

TEST_F(RemoteClientDataSet, AppliesChangesAndKeepsTheLogOnConflict) {
    cds.Open();
    cds.Edit();
    cds.FieldByName("MB003")->SetAsString("changed");
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(0), 0);
    EXPECT_EQ(cds.ChangeCount(), 0);
    EXPECT_EQ(memory->Table("pvdMain").Rows[0][1].AsString(), "changed");

    // Another user changes the second row before this client saves its own edit of it.
    auto rows = memory->Table("pvdMain").Rows;
    rows[1][1] = Variant("theirs");
    memory->SetRows("pvdMain", rows);
    cds.Next();
    cds.Edit();
    cds.FieldByName("MB003")->SetAsString("mine");
    cds.Post();
    EXPECT_EQ(cds.ApplyUpdates(0), 1);
    EXPECT_EQ(cds.ChangeCount(), 1);
    EXPECT_EQ(cds.FieldByName("MB003")->AsString(), "mine");
    EXPECT_EQ(memory->Table("pvdMain").Rows[1][1].AsString(), "theirs");
}
