// Length-prefixed frames: encoding, incremental reading, and blocking I/O on a descriptor.

#include "rt/automation/Frame.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "rt/Exceptions.h"

namespace rt {

namespace {

// Writes n as four bytes, least significant first; for example 261 becomes 05 01 00 00, which
// getLength reads back as 5 + 1·256 = 261.
void putLength(char* out, std::uint32_t n) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

// Reverses putLength; each byte goes through unsigned char first so that bytes of 0x80 and above
// do not sign-extend into the higher bits.
std::uint32_t getLength(const char* in) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return n;
}

// Throws for payloads whose size cannot fit the 32-bit length, so a frame is never sent with a
// truncated length.
std::uint32_t checkedLength(std::size_t size) {
    if (size > UINT32_MAX)
        throw EOleException("Frame of " + std::to_string(size) + " bytes is too large to send");
    return static_cast<std::uint32_t>(size);
}

AnsiString tooLarge(std::uint32_t length, std::size_t limit) {
    return "Frame of " + std::to_string(length) + " bytes exceeds the limit of " +
           std::to_string(limit);
}

// Uses the monotonic clock so that changes to the wall-clock time do not move deadlines.
long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

enum class WaitResult { Ready, Timeout, Error };

// Waits until fd is readable or the deadline (-1: none) passes.
WaitResult waitReadable(int fd, long long deadline, AnsiString& error) {
    for (;;) {
        int timeout = -1;
        if (deadline >= 0) {
            const long long left = deadline - nowMs();
            if (left <= 0)
                return WaitResult::Timeout;
            // poll takes an int time-out, so a larger remaining time is clamped to INT32_MAX; the
            // loop recomputes it after each wake.
            timeout = left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
        }
        pollfd p{fd, POLLIN, 0};
        const int rc = poll(&p, 1, timeout);
        if (rc > 0)
            return WaitResult::Ready;
        // A poll time-out goes back to the top, where the deadline check turns it into Timeout.
        if (rc == 0)
            continue;
        if (errno == EINTR)
            continue;
        error = AnsiString("poll failed: ") + std::strerror(errno);
        return WaitResult::Error;
    }
}

enum class FillResult { Ok, Closed, Timeout, Error };

// Reads exactly n bytes into out.
FillResult fill(int fd, char* out, std::size_t n, long long deadline, AnsiString& error) {
    std::size_t done = 0;
    while (done < n) {
        // Waits before every read so the deadline bounds each chunk; EINTR, EAGAIN and EWOULDBLOCK
        // from read just return to this wait.
        switch (waitReadable(fd, deadline, error)) {
        case WaitResult::Timeout:
            return FillResult::Timeout;
        case WaitResult::Error:
            return FillResult::Error;
        case WaitResult::Ready:
            break;
        }
        const ssize_t got = ::read(fd, out + done, n - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            return FillResult::Closed;
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            // A reset by the peer is reported as Closed, the same as an orderly end of stream.
            if (errno == ECONNRESET)
                return FillResult::Closed;
            error = AnsiString("read failed: ") + std::strerror(errno);
            return FillResult::Error;
        }
    }
    return FillResult::Ok;
}

} // namespace

// Builds header and payload in one string; checkedLength throws before anything is copied if the
// payload is too large.
std::string EncodeFrame(std::string_view payload) {
    std::string frame(kFrameHeaderBytes + payload.size(), '\0');
    putLength(frame.data(), checkedLength(payload.size()));
    std::memcpy(frame.data() + kFrameHeaderBytes, payload.data(), payload.size());
    return frame;
}

// The buffer holds received bytes; m_readPos marks the first frame not yet returned by Next and
// m_scanPos the end of the last complete frame Feed has found, so the frames between the two are
// ready.
FrameReader::FrameReader(std::size_t maxFrameBytes) : m_maxFrameBytes(maxFrameBytes) {}

// Appends bytes and moves m_scanPos over each complete frame; a declared length above the limit
// sets a sticky error as soon as its header arrives, before the body, and every later Feed and
// Next then returns false.
bool FrameReader::Feed(std::string_view bytes) {
    if (!m_error.empty())
        return false;
    m_buffer.append(bytes);
    while (m_buffer.size() - m_scanPos >= kFrameHeaderBytes) {
        const std::uint32_t length = getLength(m_buffer.data() + m_scanPos);
        if (length > m_maxFrameBytes) {
            m_error = tooLarge(length, m_maxFrameBytes);
            return false;
        }
        // An incomplete body stops the scan; the next Feed resumes at the same header.
        if (m_buffer.size() - m_scanPos - kFrameHeaderBytes < length)
            break;
        m_scanPos += kFrameHeaderBytes + length;
    }
    return true;
}

bool FrameReader::Next(std::string& payload) {
    if (!m_error.empty() || m_readPos == m_scanPos)
        return false;
    const std::uint32_t length = getLength(m_buffer.data() + m_readPos);
    payload.assign(m_buffer, m_readPos + kFrameHeaderBytes, length);
    m_readPos += kFrameHeaderBytes + length;
    // When everything has been consumed the buffer is emptied outright; otherwise consumed bytes
    // are erased only when there are at least 65536 of them and they make up half the buffer or
    // more. For example, m_readPos 70000 in a 120000-byte buffer triggers the erase, and m_scanPos
    // shifts by the same amount.
    if (m_readPos == m_buffer.size()) {
        m_buffer.clear();
        m_readPos = m_scanPos = 0;
    } else if (m_readPos >= 65536 && m_readPos * 2 >= m_buffer.size()) {
        // Drop consumed bytes once they outweigh the rest, keeping erases rare.
        m_buffer.erase(0, m_readPos);
        m_scanPos -= m_readPos;
        m_readPos = 0;
    }
    return true;
}

// Sends header and payload as gathered writes and resumes after partial writes until both are out;
// errors other than EINTR and EAGAIN set error and return false.
bool WriteFrame(int fd, std::string_view payload, AnsiString& error) {
    char header[kFrameHeaderBytes];
    try {
        putLength(header, checkedLength(payload.size()));
    } catch (const Exception& e) {
        error = e.Message();
        return false;
    }
    iovec parts[2] = {{header, kFrameHeaderBytes},
                      {const_cast<char*>(payload.data()), payload.size()}};
    iovec* part = parts;
    // An empty payload sends only the header part.
    int count = payload.empty() ? 1 : 2;
    bool socket = true;
    while (count > 0) {
        ssize_t sent;
        if (socket) {
            msghdr msg{};
            msg.msg_iov = part;
            msg.msg_iovlen = static_cast<std::size_t>(count);
            // MSG_NOSIGNAL keeps a write to a closed socket from raising SIGPIPE; a descriptor
            // that is not a socket switches to writev for the rest of this call.
            sent = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
            if (sent < 0 && errno == ENOTSOCK) {
                socket = false;
                continue;
            }
        } else {
            sent = ::writev(fd, part, count);
        }
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A full non-blocking descriptor is waited on, without a time-out, until it
                // becomes writable.
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            error = AnsiString("write failed: ") + std::strerror(errno);
            return false;
        }
        // Skips the parts that were fully written and moves into the part cut short; for example,
        // 10 bytes sent of a 4-byte header plus a 100-byte payload leave the payload part starting
        // 6 bytes in with 94 left.
        auto left = static_cast<std::size_t>(sent);
        while (count > 0 && left >= part->iov_len) {
            left -= part->iov_len;
            ++part;
            --count;
        }
        if (count > 0) {
            part->iov_base = static_cast<char*>(part->iov_base) + left;
            part->iov_len -= left;
        }
    }
    return true;
}

ReadStatus ReadFrame(int fd, std::string& payload, std::size_t maxFrameBytes, int timeoutMs,
                     AnsiString& error) {
    // One deadline covers the whole frame, header and body, not each read; a negative timeoutMs
    // waits without limit.
    const long long deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
    char header[kFrameHeaderBytes];
    // The first byte separates a clean close from one in the middle of a frame.
    switch (fill(fd, header, 1, deadline, error)) {
    case FillResult::Ok:
        break;
    case FillResult::Closed:
        error = "Connection closed by peer";
        return ReadStatus::Closed;
    case FillResult::Timeout:
        error = "Timed out waiting for a frame";
        return ReadStatus::Timeout;
    case FillResult::Error:
        return ReadStatus::Error;
    }
    // After the first byte, a close is reported as Error rather than Closed, while a time-out
    // stays Timeout; for Error the message set by fill is kept.
    auto partial = [&](FillResult r) {
        if (r == FillResult::Closed)
            error = "Connection closed in the middle of a frame";
        else if (r == FillResult::Timeout)
            error = "Timed out in the middle of a frame";
        return r == FillResult::Timeout ? ReadStatus::Timeout : ReadStatus::Error;
    };
    if (FillResult r = fill(fd, header + 1, kFrameHeaderBytes - 1, deadline, error);
        r != FillResult::Ok)
        return partial(r);
    const std::uint32_t length = getLength(header);
    // Checked before any payload memory is reserved.
    if (length > maxFrameBytes) {
        error = tooLarge(length, maxFrameBytes);
        return ReadStatus::TooLarge;
    }
    // Grows with the bytes that arrive, so a peer that only declares a large frame costs little.
    payload.clear();
    std::size_t done = 0;
    while (done < length) {
        // Steps are 65536 bytes until that much has arrived, and after that equal to what has
        // arrived, doubling the buffer; for a length of 300000 the steps are 65536, 65536, 131072
        // and 37856.
        const std::size_t step = std::min<std::size_t>(length - done, done < 65536 ? 65536 : done);
        payload.resize(done + step);
        if (FillResult r = fill(fd, payload.data() + done, step, deadline, error);
            r != FillResult::Ok)
            return partial(r);
        done += step;
    }
    return ReadStatus::Ok;
}

} // namespace rt
