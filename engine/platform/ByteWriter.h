// A fixed buffer that hands its bytes to a flush callback whenever the next write does not fit: the
// HTTP client collects answers with it and the development server sends its replies through it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteWriter {
    // Must take the bytes from start to the write position; the writer then starts over.
    using FlushFn = void (*)(ByteWriter* writer, void* user);

    ByteWriter(uint8_t* buffer, uint32_t capacity, FlushFn flush, void* user)
        : start(buffer), position(buffer), capacity(capacity), user(user), flush(flush) {}

    // Appends the bytes; what does not fit after the buffered bytes flushes them first, and more than a
    // whole buffer goes in buffer-sized pieces.
    void Write(const void* data, size_t length);
    // Hands the buffered bytes (if any) to the callback and starts over.
    void Flush();
    size_t Buffered() const { return size_t(position - start); }

    uint8_t* start;
    uint8_t* position;
    uint32_t capacity;
    void* user;
    FlushFn flush;
};
