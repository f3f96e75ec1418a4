/*
 * Builds the request head in a fixed buffer, sends head and body over a fresh connection and can
 * pass the raw answer, headers included, to a writer. The HTTP status is not looked at: success
 * means only that the transfer went through. The writer is not flushed here, so the caller must do
 * that to get the last bytes.
 */
#include "engine/platform/HttpPost.h"

#include <cstdio>

#include "engine/core/qzLog.h"
#include "engine/platform/ByteWriter.h"
#include "sys/net/net.h"

int32_t HttpPost(const char* address, uint16_t port, const char* path, const uint8_t* bodyStart,
                 const uint8_t* bodyEnd, ByteWriter* response, const char* host) {
    sys::net::Socket s = sys::net::OpenStream();
    if (s == sys::net::kInvalidSocket) return kHttpPost_ConnectFailed;
    if (!sys::net::Connect(s, address, port)) {
        sys::net::Close(s);
        return kHttpPost_ConnectFailed;
    }
    const uint32_t bodyLength = bodyStart && bodyEnd > bodyStart ? uint32_t(bodyEnd - bodyStart) : 0;
    char head[1024];
    int length = std::snprintf(head, sizeof head,
                               "POST %s HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                               "Content-Length: %u\r\n",
                               path ? path : "/", bodyLength);
    // snprintf returns the length the whole text needs, so 1024 or more means it was cut; the
    // later pieces are then skipped and the check below refuses the head.
    if (host && length >= 0 && length < int(sizeof head))
        length += std::snprintf(head + length, sizeof head - size_t(length), "Host: %s\r\n", host);
    if (length >= 0 && length < int(sizeof head))
        length += std::snprintf(head + length, sizeof head - size_t(length), "\r\n");
    if (length < 0 || length >= int(sizeof head)) {
        qzPrintf("HttpPost: the request head for %s does not fit\n", path ? path : "/");
        sys::net::Close(s);
        return kHttpPost_TransferFailed;
    }

    bool failed = sys::net::Send(s, head, size_t(length)) < 0;
    if (!failed && bodyLength) failed = sys::net::Send(s, bodyStart, bodyLength) < 0;
    if (!failed && response) {
        uint8_t piece[128];
        for (;;) {
            const int64_t n = sys::net::Receive(s, piece, sizeof piece);
            if (n < 0) failed = true;
            // Zero means the peer closed, which ends the answer normally; a negative count is an
            // error.
            if (n <= 0) break;
            response->Write(piece, size_t(n));
        }
    }
    sys::net::ShutdownBoth(s);
    sys::net::Close(s);
    return failed ? kHttpPost_TransferFailed : kHttpPost_Ok;
}
