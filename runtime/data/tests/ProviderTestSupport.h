#pragma once
// Shared fixture of the provider tests: an in-memory application server with provider
// "pvdMain" (CODE key, NAME, QTY, PRICE, D), a local connection to it, and client datasets
// bound to that provider.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/MemoryAppServer.h"
#include "rt/data/RemoteServer.h"

namespace rt::test {

// Passes calls on to a server, noting their names; can be told to fail one call by name.
class RecordingServer : public IDispatch {
public:
    explicit RecordingServer(std::shared_ptr<IDispatch> inner) : m_inner(std::move(inner)) {}
    Variant Invoke(std::string_view name, DispatchKind kind, std::vector<Variant>& args) override {
        calls.emplace_back(name);
        if (!failOn.empty() && name == failOn)
            throw EOleException("server is down", 42, "test");
        return m_inner->Invoke(name, kind, args);
    }
    std::vector<std::string> calls;
    std::string failOn;

private:
    std::shared_ptr<IDispatch> m_inner;
};

inline PacketFieldDef ProviderDef(std::string_view name, PacketFieldType type, int size, int flags,
                                  bool required = false) {
    PacketFieldDef d;
    d.Name = AnsiString(name);
    d.DataType = type;
    d.Size = size;
    d.ProviderFlags = flags;
    d.Required = required;
    return d;
}

// Row i of the provider: CODE "A<i>", NAME "name<i>", QTY i*10, PRICE i*1.5, D 40000+i.
inline PacketRow ProviderRow(int i) {
    return {Variant("A" + std::to_string(i)), Variant("name" + std::to_string(i)), Variant(i * 10),
            Variant(i * 1.5), VarFromDateTime(40000.0 + i)};
}

class ProviderFixture : public ::testing::Test {
protected:
    static constexpr int kRows = 7;

    void SetUp() override {
        AddMainProvider();
        connection = Create<TLocalConnection>(&root);
        connection->SetName("MIDAS");
        connection->SetAppServer(Variant(recorder));
    }

    // (Re)creates provider "pvdMain" with its first rows.
    void AddMainProvider() {
        namespace PF = PacketProviderFlags;
        using FT = PacketFieldType;
        MemoryTable t;
        t.Defs = {ProviderDef("CODE", FT::String, 4, PF::InKey | PF::InWhere | PF::InUpdate, true),
                  ProviderDef("NAME", FT::String, 20, PF::InWhere | PF::InUpdate),
                  ProviderDef("QTY", FT::Integer, 0, PF::InUpdate),
                  ProviderDef("PRICE", FT::Float, 0, PF::InUpdate),
                  ProviderDef("D", FT::Date, 0, PF::InUpdate)};
        for (int i = 1; i <= kRows; ++i)
            t.Rows.push_back(ProviderRow(i));
        t.KeyFields = {"CODE"};
        server->AddProvider("pvdMain", t);
    }

    TClientDataSet* MakeCds(int packetRecords = -1, bool fetchOnDemand = true) {
        auto* cds = Create<TClientDataSet>(&root);
        cds->SetRemoteServer(connection);
        cds->SetProviderName("pvdMain");
        cds->SetPacketRecords(packetRecords);
        cds->SetFetchOnDemand(fetchOnDemand);
        return cds;
    }

    // CODE of every record in view order (moves the cursor, fetching on demand).
    static std::vector<std::string> Codes(TDataSet* ds) {
        std::vector<std::string> codes;
        for (ds->First(); !ds->Eof(); ds->Next())
            codes.push_back(ds->FieldByName("CODE")->AsString());
        return codes;
    }

    // The committed row of the server with that code (empty when none).
    PacketRow ServerRow(std::string_view code) {
        for (const PacketRow& r : server->Table("pvdMain").Rows)
            if (r[0].AsString() == code)
                return r;
        return {};
    }

    std::shared_ptr<MemoryAppServer> server = std::make_shared<MemoryAppServer>();
    std::shared_ptr<RecordingServer> recorder = std::make_shared<RecordingServer>(server);
    TComponent root;
    TLocalConnection* connection = nullptr;
};

} // namespace rt::test
