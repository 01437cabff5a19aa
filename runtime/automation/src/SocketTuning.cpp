/*
 * Applies the call-link options to a connected TCP socket; any setsockopt failure is ignored.
 */
#include "SocketTuning.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace rt {

void TuneCallSocket(int fd, int sendTimeoutMs) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (sendTimeoutMs > 0) {
        timeval tv{};
        tv.tv_sec = sendTimeoutMs / 1000;
        // The milliseconds are split into a timeval, e.g. 2500 ms becomes 2 s and 500000 µs.
        tv.tv_usec = (sendTimeoutMs % 1000) * 1000;
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
}

} // namespace rt
