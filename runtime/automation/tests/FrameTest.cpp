/*
 * Tests length-prefixed framing. EncodeFrame puts a 4-byte little-endian length before the
 * payload. FrameReader rebuilds frames from arbitrary pieces under a size limit and fails
 * permanently once a declared length exceeds it. WriteFrame and ReadFrame move frames over
 * descriptors with a size limit and a millisecond timeout, and report the outcome as a ReadStatus
 * plus an error text. Pattern, Header and NowMs supply deterministic payloads, expected headers
 * and timings. The FrameSocket fixture owns one AF_UNIX socket pair and closes whichever end is
 * still open.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rt/automation/Frame.h"

using namespace rt;

namespace {

// Byte i is (i * 7 + 3) mod 256, giving 3, 10, 17 and so on. Because 7 is odd the values cycle
// through all 256 bytes, so a dropped or shifted byte shows up as a mismatch.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

// Least significant byte first: 300 = 0x012C gives the bytes 2C 01 00 00.
std::string Header(std::uint32_t n) {
    std::string h(4, '\0');
    for (int i = 0; i < 4; ++i)
        h[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return h;
}

// The monotonic clock cannot jump with wall-clock changes, so differences are real elapsed
// milliseconds.
long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A connected socket pair, closed on scope exit.
class FrameSocket : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    void TearDown() override {
        CloseWriter();
        // The check is needed because WriteToClosedPeerFails closes the reading end itself and
        // sets it to -1.
        if (fds[0] >= 0)
            close(fds[0]);
    }
    void CloseWriter() {
        if (fds[1] >= 0)
            close(fds[1]);
        // Marking the end as -1 keeps TearDown from closing the same descriptor a second time.
        fds[1] = -1;
    }
    int reader() const { return fds[0]; }
    int writer() const { return fds[1]; }
    void WriteRaw(std::string_view bytes) {
        ASSERT_EQ(write(writer(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int fds[2] = {-1, -1};
};

} // namespace

TEST(Frame, EncodeFramePrefixesLittleEndianLength) {
    // The sizes reach header bytes of increasing weight: 0 gives an empty payload, 300 needs two
    // length bytes and 70000 needs three.
    for (const std::size_t n : {0u, 1u, 300u, 70000u}) {
        const std::string payload = Pattern(n);
        const std::string frame = EncodeFrame(payload);
        EXPECT_EQ(frame.substr(0, 4), Header(static_cast<std::uint32_t>(n)));
        EXPECT_EQ(frame.substr(4), payload);
    }
}

// Frames come out whole and in order wherever the byte stream is cut.
TEST(FrameReader, SplitsAtEveryByteBoundary) {
    const std::vector<std::string> payloads = {"", "a", Pattern(300), "", Pattern(1000)};
    std::string stream;
    for (const auto& p : payloads)
        stream += EncodeFrame(p);
    // A stream of 5 + 6 + 304 + 4 + 1004 = 1323 bytes gives 1324 cuts. Cuts 0 and 1323 feed one
    // empty piece, which Feed must accept. A fresh reader per cut keeps the runs independent.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        FrameReader reader(4096);
        std::vector<std::string> got;
        std::string payload;
        for (std::string_view piece :
             {std::string_view(stream).substr(0, cut), std::string_view(stream).substr(cut)}) {
            ASSERT_TRUE(reader.Feed(piece));
            while (reader.Next(payload))
                got.push_back(payload);
        }
        EXPECT_EQ(got, payloads) << "cut at " << cut;
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

// Byte-by-byte delivery of large frames, which also exercises dropping consumed bytes.
TEST(FrameReader, ByteByByteLargeFrames) {
    const std::vector<std::string> payloads = {Pattern(100000), "x", Pattern(70000)};
    std::string stream;
    for (const auto& p : payloads)
        stream += EncodeFrame(p);
    // The limit equals the largest payload, so the 100000-byte frame passes exactly at the limit.
    FrameReader reader(100000);
    std::vector<std::string> got;
    std::string payload;
    std::size_t fed = 0;
    for (char c : stream) {
        ASSERT_TRUE(reader.Feed(std::string_view(&c, 1)));
        ++fed;
        while (reader.Next(payload))
            got.push_back(payload);
        // Each returned frame accounts for 4 header bytes plus its payload. The reader must
        // therefore hold only the bytes of the frame still incomplete.
        std::size_t handed = 0;
        for (const auto& g : got)
            handed += 4 + g.size();
        ASSERT_EQ(reader.Buffered(), fed - handed);
    }
    EXPECT_EQ(got, payloads);
}

// A declared length over the limit fails the reader for good, even when the header arrives in
// pieces or follows a good frame; a length at the limit passes.
TEST(FrameReader, RefusesOversizedLengths) {
    struct Case {
        const char* name;
        std::size_t limit;
        std::string stream;
        std::size_t cut;
        bool ok;
    };
    // Cut 3 splits the header of a frame at the limit. Cut 2 delays the bad length until its last
    // bytes arrive. Cut 6 is 4 header bytes plus "ok", so the first Feed holds exactly the good
    // frame.
    const Case cases[] = {
        {"at the limit", 10, EncodeFrame(Pattern(10)), 3, true},
        {"one over", 10, Header(11), 4, false},
        {"header in pieces", 10, Header(11), 2, false},
        {"huge", 1 << 20, Header(0xFFFFFFFFu), 1, false},
        {"after a good frame", 10, EncodeFrame("ok") + Header(1000), 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader(c.limit);
        const bool first = reader.Feed(std::string_view(c.stream).substr(0, c.cut));
        // The second Feed runs only after the first succeeds, so a failure in either piece gives
        // false.
        const bool second = first && reader.Feed(std::string_view(c.stream).substr(c.cut));
        EXPECT_EQ(second, c.ok);
        std::string payload;
        if (c.ok) {
            EXPECT_TRUE(reader.Error().empty());
            EXPECT_TRUE(reader.Next(payload));
        } else {
            EXPECT_NE(reader.Error().find("exceeds the limit"), std::string::npos)
                << reader.Error();
            EXPECT_FALSE(reader.Next(payload));
            // After a failure, even a valid empty frame is refused.
            EXPECT_FALSE(reader.Feed(EncodeFrame("")));
        }
    }
}

TEST_F(FrameSocket, WriteAndReadFrames) {
    const std::vector<std::string> payloads = {"", "hello", Pattern(1 << 20), Pattern(3)};
    // Larger than the socket buffer: the writer needs its own thread.
    std::thread sender([&] {
        AnsiString error;
        for (const auto& p : payloads)
            EXPECT_TRUE(WriteFrame(writer(), p, error)) << error;
    });
    for (const auto& expected : payloads) {
        std::string payload = "stale";
        AnsiString error;
        // The arguments are the limit (2 << 20, i.e. 2 MiB, above the 1 MiB payload) and a 5000 ms
        // timeout. Presetting payload to "stale" shows that each read replaces it.
        ASSERT_EQ(ReadFrame(reader(), payload, 2 << 20, 5000, error), ReadStatus::Ok) << error;
        EXPECT_EQ(payload, expected);
    }
    sender.join();
}

TEST_F(FrameSocket, ReadTimesOut) {
    struct Case {
        const char* name;
        std::string sent;
    };
    const Case cases[] = {
        {"nothing sent", ""}, {"half a header", "\x05\x00"}, {"half a payload", Header(5) + "ab"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pair per case: a partial frame leaves the stream out of step.
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ASSERT_EQ(write(pair[1], c.sent.data(), c.sent.size()),
                  static_cast<ssize_t>(c.sent.size()));
        std::string payload;
        AnsiString error;
        const long long start = NowMs();
        // Limit 100 and timeout 80 ms. The lower bound of 70 ms allows for clock granularity, and
        // the 2000 ms bound catches a read that hangs. The partial cases show that the timeout
        // also holds after part of a frame has arrived.
        EXPECT_EQ(ReadFrame(pair[0], payload, 100, 80, error), ReadStatus::Timeout);
        const long long elapsed = NowMs() - start;
        EXPECT_GE(elapsed, 70);
        EXPECT_LT(elapsed, 2000);
        EXPECT_FALSE(error.empty());
        close(pair[0]);
        close(pair[1]);
    }
}

// Closing before a frame is a clean close; closing inside one is an error.
TEST_F(FrameSocket, PeerClose) {
    struct Case {
        const char* name;
        std::string sent;
        ReadStatus status;
    };
    const Case cases[] = {{"between frames", "", ReadStatus::Closed},
                          {"inside the header", "\x05", ReadStatus::Error},
                          {"inside the payload", Header(5) + "abc", ReadStatus::Error}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ASSERT_EQ(write(pair[1], c.sent.data(), c.sent.size()),
                  static_cast<ssize_t>(c.sent.size()));
        close(pair[1]);
        std::string payload;
        AnsiString error;
        // With the writing end closed, the read ends at end of stream. Even a clean Closed result
        // comes with error text.
        EXPECT_EQ(ReadFrame(pair[0], payload, 100, -1, error), c.status);
        EXPECT_FALSE(error.empty());
        close(pair[0]);
    }
}

// An oversized frame is reported from its header; its payload stays unread in the socket.
TEST_F(FrameSocket, TooLargeLeavesPayloadUnread) {
    const std::string big = Pattern(100);
    AnsiString error;
    ASSERT_TRUE(WriteFrame(writer(), big, error));
    std::string payload;
    // The header declares 100 bytes against a limit of 99, so ReadFrame stops after the header.
    // The read() asks for 200 bytes but gets exactly the 100 left in the socket.
    EXPECT_EQ(ReadFrame(reader(), payload, 99, 1000, error), ReadStatus::TooLarge);
    EXPECT_NE(error.find("exceeds the limit of 99"), std::string::npos) << error;
    std::string rest(200, '\0');
    EXPECT_EQ(read(reader(), rest.data(), rest.size()), 100);
    EXPECT_EQ(rest.substr(0, 100), big);
}

// Writing to a closed peer fails with a message instead of killing the process with SIGPIPE.
TEST_F(FrameSocket, WriteToClosedPeerFails) {
    close(fds[0]);
    fds[0] = -1;
    AnsiString error;
    EXPECT_FALSE(WriteFrame(writer(), "payload", error));
    EXPECT_FALSE(error.empty());
}

// Descriptors that are not sockets (pipes) work too.
TEST(Frame, PipeRoundTrip) {
    // p[1] is the write end and p[0] the read end. The payload is small enough for one thread to
    // write it before reading.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    AnsiString error;
    ASSERT_TRUE(WriteFrame(p[1], "through a pipe", error)) << error;
    std::string payload;
    EXPECT_EQ(ReadFrame(p[0], payload, 100, 1000, error), ReadStatus::Ok) << error;
    EXPECT_EQ(payload, "through a pipe");
    close(p[0]);
    close(p[1]);
}
