/*
 * Gathers small writes in one buffer and passes them on in batches; the last bytes stay until
 * Flush is called.
 */
#include "engine/platform/ByteWriter.h"

#include <algorithm>
#include <cstring>

void ByteWriter::Flush() {
    // An empty buffer has nothing to hand over.
    if (position != start && flush) flush(this, user);
    position = start;
}

void ByteWriter::Write(const void* data, size_t length) {
    if (!capacity || !data) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length) {
        const size_t piece = std::min<size_t>(length, capacity);
        // With capacity 128 and 100 bytes buffered, a 50-byte piece exceeds the 28 free, so the
        // 100 go out first.
        if (piece > capacity - Buffered()) Flush();
        std::memcpy(position, bytes, piece);
        position += piece;
        bytes += piece;
        length -= piece;
    }
}
