/*
 * Wraps IPv4 TCP sockets and reports failures through return values. A server goes through
 * OpenStream, BindAndListen and Accept, a client through OpenStream and Connect; both then
 * exchange bytes and Close. Nothing is stored between calls, and the caller owns the descriptor.
 * Negative sockets are turned away up front, so a failed OpenStream can be passed on without a
 * check. Addresses stay in network byte order, ports in host order.
 */
#include "sys/net/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace sys::net {

namespace {

bool MakeAddress(const char* text, uint16_t port, sockaddr_in* out) {
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    return ParseAddress(text, &out->sin_addr.s_addr);
}

} // namespace

bool ParseAddress(const char* text, uint32_t* address) {
    in_addr parsed{};
    // inet_pton answers 1 only for a complete dotted address and 0 for malformed text; *address is
    // written on success alone.
    if (!text || ::inet_pton(AF_INET, text, &parsed) != 1) return false;
    *address = parsed.s_addr;
    return true;
}

std::string AddressText(uint32_t address) {
    in_addr a{};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &a, text, sizeof text) ? std::string(text) : std::string();
}

Socket OpenStream() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return s < 0 ? kInvalidSocket : s;
}

bool Connect(Socket socket, const char* address, uint16_t port) {
    sockaddr_in to;
    if (socket < 0 || !MakeAddress(address, port, &to)) return false;
    int r;
    do {
        r = ::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

bool BindAndListen(Socket socket, const char* address, uint16_t port, int backlog) {
    sockaddr_in at;
    if (socket < 0 || !MakeAddress(address, port, &at)) return false;
    // Has to be set before bind, where it lets the port be taken while connections of an earlier
    // run linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return ::bind(socket, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(socket, backlog) == 0;
}

uint16_t LocalPort(Socket socket) {
    sockaddr_in at{};
    socklen_t size = sizeof at;
    if (socket < 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&at), &size) != 0) return 0;
    return ntohs(at.sin_port);
}

Socket Accept(Socket listening, uint32_t timeoutMs, uint32_t* peer) {
    if (listening < 0) return kInvalidSocket;
    pollfd p{listening, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, int(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return kInvalidSocket;
    sockaddr_in from{};
    socklen_t size = sizeof from;
    // Close-on-exec is not inherited from the listening socket, so it is asked for again here.
    const int s = ::accept4(listening, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
    if (s < 0) return kInvalidSocket;
    if (peer) *peer = from.sin_addr.s_addr;
    return s;
}

int WaitReadable(Socket socket, uint32_t timeoutMs) {
    if (socket < 0) return -1;
    pollfd p{socket, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(timeoutMs));
    // A signal ends the wait early as "nothing yet" instead of restarting it, which hands control
    // back to the caller.
    if (ready < 0) return errno == EINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
}

bool SetTimeouts(Socket socket, uint32_t sendMs, uint32_t receiveMs) {
    // Split into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval send{time_t(sendMs / 1000), suseconds_t((sendMs % 1000) * 1000)};
    timeval receive{time_t(receiveMs / 1000), suseconds_t((receiveMs % 1000) * 1000)};
    return socket >= 0 && ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0 &&
           ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) == 0;
}

int64_t Send(Socket socket, const void* data, size_t size, bool more) {
    if (socket < 0) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    // send may take only part of the buffer, so the loop goes on from done until all of it is
    // accepted.
    while (done < size) {
        const ssize_t n = ::send(socket, bytes + done, size - done, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t SendWithin(Socket socket, const void* data, size_t size, uint32_t timeoutMs, bool more) {
    if (socket < 0) return -1;
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole buffer, so a peer that drains it slowly cannot stretch the
    // total. The steady clock ignores changes to the wall clock.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        // Never blocks in send itself: the wait for room is the poll, bounded by what is left.
        const ssize_t n =
            ::send(socket, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT | (more ? MSG_MORE : 0));
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
        if (errno == EINTR) continue;
        // Cut to whole milliseconds, so less than one left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return -1;
        pollfd p{socket, POLLOUT, 0};
        // A poll that times out is not a failure here: the loop tries send once more, and the
        // deadline check then returns -1 if there is still no room.
        if (::poll(&p, 1, int(left)) < 0 && errno != EINTR) return -1;
    }
    return int64_t(done);
}

int64_t Receive(Socket socket, void* buffer, size_t size) {
    if (socket < 0) return -1;
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, size, 0);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

int64_t ReceiveNow(Socket socket, void* buffer, size_t size) {
    if (socket < 0) return -1;
    for (;;) {
        const ssize_t n = ::recv(socket, buffer, size, MSG_DONTWAIT);
        // Zero passes through as the peer's end of stream, distinct from kWouldBlock.
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : -1;
    }
}

void ShutdownSend(Socket socket) {
    if (socket >= 0) ::shutdown(socket, SHUT_WR);
}

void ShutdownBoth(Socket socket) {
    // The descriptor stays open after this; Close is still needed to release it.
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

void Close(Socket socket) {
    if (socket >= 0) ::close(socket);
}

} // namespace sys::net
