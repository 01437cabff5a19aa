#pragma once
// Length-prefixed frames on a byte stream: a 4-byte little-endian payload length, then the
// payload. FrameReader cuts frames out of bytes as they arrive; WriteFrame/ReadFrame are the
// blocking forms over a file descriptor that the socket layer uses.

#include <cstddef>
#include <string>
#include <string_view>

#include "rt/Types.h"

namespace rt {

// Bytes of the length prefix.
inline constexpr std::size_t kFrameHeaderBytes = 4;

// The payload with its length prefix. Raises EOleException for payloads of 4 GiB or more.
std::string EncodeFrame(std::string_view payload);

// Collects received bytes and hands out complete payloads in order.
class FrameReader {
public:
    explicit FrameReader(std::size_t maxFrameBytes);

    // Feeds received bytes; returns false with Error() when a declared length exceeds the limit
    // (the connection must then be closed). Once failed, it stays failed and Next gives nothing.
    bool Feed(std::string_view bytes);
    // Pops the next complete payload; false when none is complete yet.
    bool Next(std::string& payload);
    const AnsiString& Error() const { return m_error; }
    // Bytes received and not yet handed out (headers included).
    std::size_t Buffered() const { return m_buffer.size() - m_readPos; }

private:
    std::size_t m_maxFrameBytes;
    std::string m_buffer;
    // Start of the first frame not yet handed out.
    std::size_t m_readPos = 0;
    // Start of the first frame not yet complete; frames before it are whole and checked.
    std::size_t m_scanPos = 0;
    AnsiString m_error;
};

// Writes one frame, looping over partial writes and EINTR; SIGPIPE is not raised (MSG_NOSIGNAL)
// on sockets. False with error set when the descriptor fails.
bool WriteFrame(int fd, std::string_view payload, AnsiString& error);

enum class ReadStatus { Ok, Closed, Timeout, Error, TooLarge };

// Reads one frame. timeoutMs bounds the wait for the whole frame (-1: wait forever).
// Closed: the peer closed before the first byte of a frame; a close in the middle of a frame is
// an Error. TooLarge: the declared length exceeds maxFrameBytes; the payload is left unread.
// After Timeout in the middle of a frame, Error or TooLarge the stream is out of step and the
// connection must be closed.
ReadStatus ReadFrame(int fd, std::string& payload, std::size_t maxFrameBytes, int timeoutMs,
                     AnsiString& error);

} // namespace rt
