// A small blocking HTTP/1.1 POST over TCP, on the caller's thread.
#pragma once

#include <cstdint>

struct ByteWriter;

enum HttpPostResult : int32_t {
    kHttpPost_Ok = 0,
    kHttpPost_ConnectFailed = 1,
    kHttpPost_TransferFailed = 2,
};

// Posts body [bodyStart, bodyEnd) (none when null) to path at address:port (dotted IPv4) with a
// form-encoded content type and, when host is given, a Host line. With a response writer the answer is
// read into it until the peer closes. A head that does not fit in 1023 characters is refused (2).
int32_t HttpPost(const char* address, uint16_t port, const char* path, const uint8_t* bodyStart,
                 const uint8_t* bodyEnd, ByteWriter* response, const char* host);
