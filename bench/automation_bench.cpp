// Round trips of automation calls in-process and over loopback TCP, with a bare frame echo of
// the same sizes over loopback as the reference for what the socket itself costs.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "rt/automation/AutoObject.h"
#include "rt/automation/Frame.h"
#include "rt/automation/Protocol.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/DataPacket.h"

using namespace rt;

namespace {

// A 40-row x 40-field packet of mixed strings, integers and floats.
Variant makePacket() {
    // Field types repeat every three columns: F0, F3 … F39 are integers, F1, F4 … F37 are strings
    // with a declared size of 20, and F2, F5 … F38 are floats. That gives 14, 13 and 13 fields of
    // the 40.
    DataPacket p;
    for (int f = 0; f < 40; ++f) {
        PacketFieldDef d;
        d.Name = "F" + std::to_string(f);
        d.DataType = f % 3 == 0   ? PacketFieldType::Integer
                     : f % 3 == 1 ? PacketFieldType::String
                                  : PacketFieldType::Float;
        d.Size = d.DataType == PacketFieldType::String ? 20 : 0;
        p.Defs.push_back(d);
    }
    for (int r = 0; r < 40; ++r) {
        PacketRow row;
        for (int f = 0; f < 40; ++f) {
            // Cell values come from the row and the field. For row 2, field 3 holds 203, field 4
            // holds "row 2 field 4", and field 5 holds 2 + 5/8.0 = 2.625.
            if (f % 3 == 0)
                row.push_back(Variant(r * 100 + f));
            else if (f % 3 == 1)
                row.push_back(Variant("row " + std::to_string(r) + " field " + std::to_string(f)));
            else
                row.push_back(Variant(r + f / 8.0));
        }
        p.Rows.push_back(std::move(row));
    }
    // The packet goes back as its encoded Variant, so Packet() returns a value that is already
    // built and hands it over unchanged on every call.
    return p.Encode();
}

// Add and Packet are registered by name in the constructor, which is what lets
// Variant::Call("Add", …) and Call("Packet") reach them.
class TBenchServer : public TAutoObject<TBenchServer> {
public:
    TBenchServer() {
        method("Add", &TBenchServer::Add);
        method("Packet", &TBenchServer::Packet);
    }
    Integer Add(Integer a, Integer b) { return a + b; }
    Variant Packet() { return m_packet; }

private:
    // The packet is built once for each server object, so the Packet benchmarks time the call path
    // and not makePacket.
    Variant m_packet = makePacket();
};

// A server and a connected client shared by the loopback benchmarks.
struct Loopback {
    // Port 0 lets the system choose a free port. The connection reads that port back from
    // server.Port() after Start(). The factory makes a fresh TBenchServer for each handshake.
    Loopback()
        : server("127.0.0.1", 0,
                 [](const HandshakeInfo&) { return std::make_shared<TBenchServer>(); }) {
        server.Start();
        connection.SetAddress("127.0.0.1");
        connection.SetPort(server.Port());
        connection.SetServerName("Bench");
        app = connection.AppServer();
    }
    TSocketServer server;
    TSocketConnection connection;
    Variant app;
};

// This is a function-local static, so the server and client are built on the first loopback
// benchmark, shared by both loopback benchmarks and kept until the process exits. The in-process
// benchmarks never start it.
Loopback& loopback() {
    static Loopback instance;
    return instance;
}

void BM_SmallCall_InProcess(benchmark::State& state) {
    // The object is created in this process and called directly, with no socket, message encoding
    // or server in between.
    const Variant app = CreateAutoObject<TBenchServer>();
    for (auto _ : state)
        benchmark::DoNotOptimize(app.Call("Add", 2, 40));
}
BENCHMARK(BM_SmallCall_InProcess);

void BM_SmallCall_Loopback(benchmark::State& state) {
    const Variant app = loopback().app;
    for (auto _ : state)
        benchmark::DoNotOptimize(app.Call("Add", 2, 40));
}
BENCHMARK(BM_SmallCall_Loopback);

void BM_Packet40x40_InProcess(benchmark::State& state) {
    const Variant app = CreateAutoObject<TBenchServer>();
    for (auto _ : state)
        benchmark::DoNotOptimize(app.Call("Packet"));
}
BENCHMARK(BM_Packet40x40_InProcess);

void BM_Packet40x40_Loopback(benchmark::State& state) {
    const Variant app = loopback().app;
    for (auto _ : state)
        benchmark::DoNotOptimize(app.Call("Packet"));
    // The byte count is one encoded packet per iteration. It is measured after the loop, so
    // rebuilding the packet here is not timed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(EncodeVariant(makePacket()).size()));
}
BENCHMARK(BM_Packet40x40_Loopback);

// Bare loopback echo: the client sends a small request frame and reads back a frame of the
// given size, with no message layer and no dispatch.
void BM_BareEcho_Loopback(benchmark::State& state) {
    const std::size_t replyBytes = static_cast<std::size_t>(state.range(0));
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // a is zeroed with port 0, so getsockname writes the chosen port back into a, and connect
    // below uses it.
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    // The peer answers every request frame with the same fixed reply. It stops when ReadFrame no
    // longer returns Ok, which the client's shutdown causes. 1u << 20 caps a frame at 1,048,576
    // bytes.
    std::thread peer([&] {
        const int fd = accept(listener, nullptr, nullptr);
        int one = 1;
        // TCP_NODELAY is set on both ends so each small frame is sent at once instead of being
        // held back by Nagle's algorithm.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const std::string reply(replyBytes, 'r');
        std::string request;
        AnsiString error;
        while (ReadFrame(fd, request, 1u << 20, -1, error) == ReadStatus::Ok)
            if (!WriteFrame(fd, reply, error))
                break;
        close(fd);
    });
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The request holds the same encoded bytes as the Add call, but it goes out as a raw frame
    // that nothing decodes.
    const std::string request =
        EncodeMessage(CallMessage{1, "Add", DispatchKind::Method, {Variant(2), Variant(40)}});
    std::string reply;
    AnsiString error;
    for (auto _ : state) {
        WriteFrame(fd, request, error);
        ReadFrame(fd, reply, 1u << 20, -1, error);
        benchmark::DoNotOptimize(reply.data());
    }
    // Shutting the socket down ends the peer's read loop, and join() needs that to return.
    shutdown(fd, SHUT_RDWR);
    close(fd);
    peer.join();
    close(listener);
}
// The reply sizes of the two loopback calls above.
BENCHMARK(BM_BareEcho_Loopback)
    ->Arg(static_cast<int64_t>(
        EncodeMessage(ReplyMessage{1, Variant(42), {Variant(2), Variant(40)}}).size()))
    ->Arg(static_cast<int64_t>(EncodeMessage(ReplyMessage{1, makePacket(), {}}).size()));

} // namespace
