#pragma once
// Socket options both ends of a call link set on a connected TCP socket.

namespace rt {

// Small calls and answers must not wait for Nagle; with sendTimeoutMs > 0, a peer that stops
// reading cannot block a write for longer than that.
void TuneCallSocket(int fd, int sendTimeoutMs);

} // namespace rt
