// TCP over IPv4 for the engine's small HTTP client and development server: BSD sockets behind the
// handful of calls the engine makes. Every call reports failure as a value; sending never raises a
// signal when the peer has gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys::net {

using Socket = int;
constexpr Socket kInvalidSocket = -1;

// A dotted IPv4 address in network byte order; false for anything else.
bool ParseAddress(const char* text, uint32_t* address);
std::string AddressText(uint32_t address);

// A new TCP stream socket, or kInvalidSocket.
Socket OpenStream();
// Connects to address:port (dotted text); false when nobody answers.
bool Connect(Socket socket, const char* address, uint16_t port);
// Binds to address:port (dotted text; port 0 picks a free one) so that a restarted server can take
// the port at once, and listens with the backlog given.
bool BindAndListen(Socket socket, const char* address, uint16_t port, int backlog);
// The local port a socket is bound to; 0 when not bound.
uint16_t LocalPort(Socket socket);
// Waits up to timeoutMs for a connection; kInvalidSocket on time-out or error. *peer (optional)
// receives the peer's address in network byte order.
Socket Accept(Socket listening, uint32_t timeoutMs, uint32_t* peer = nullptr);
// Waits up to timeoutMs until a receive would not block (data, the peer's end or an error): 1 when
// it would, 0 on time-out or a signal, -1 on error.
int WaitReadable(Socket socket, uint32_t timeoutMs);
// Send and receive time-outs of a connection in milliseconds (0 = none).
bool SetTimeouts(Socket socket, uint32_t sendMs, uint32_t receiveMs);
// Bytes sent, or -1 on error. With more set the system may hold the bytes back to join them with the
// next send; closing the socket sends whatever is held.
int64_t Send(Socket socket, const void* data, size_t size, bool more = false);
// Send, but every byte must be taken within timeoutMs however the peer reads: -1 when it is not, or
// on error (the bytes already taken stay sent).
int64_t SendWithin(Socket socket, const void* data, size_t size, uint32_t timeoutMs, bool more = false);
// Bytes received, 0 when the peer has closed, -1 on error or time-out.
int64_t Receive(Socket socket, void* buffer, size_t size);
// What Receive answers for a receive that would have to wait.
constexpr int64_t kWouldBlock = -2;
// Receive without waiting: kWouldBlock when nothing has arrived yet.
int64_t ReceiveNow(Socket socket, void* buffer, size_t size);
// Ends the sending direction: what is held goes out, then the end of the stream.
void ShutdownSend(Socket socket);
// Shuts both directions down.
void ShutdownBoth(Socket socket);
void Close(Socket socket);

} // namespace sys::net
