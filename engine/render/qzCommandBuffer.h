// An in-memory stream of fixed-layout records: the per-frame render contexts and GPU release lists.
#pragma once

#include <cstddef>
#include <cstdint>

class qzCommandBuffer {
public:
    static constexpr uint32_t kDefaultCapacity = 0x60000;

    // Owns a block of capacity bytes.
    explicit qzCommandBuffer(uint32_t capacity = kDefaultCapacity);
    virtual ~qzCommandBuffer();
    qzCommandBuffer(const qzCommandBuffer&) = delete;
    qzCommandBuffer& operator=(const qzCommandBuffer&) = delete;

    virtual void Reset() {}

    // Room for bytes more at the cursor, or none with a log line: a full stream refuses the record
    // instead of running past its block.
    uint8_t* Reserve(uint32_t bytes);
    void Advance(uint32_t bytes) { m_cursor += bytes; }
    // The stream is [Start, Cursor).
    uint8_t* Start() const { return m_start; }
    uint8_t* Cursor() const { return m_cursor; }
    uint32_t Used() const { return static_cast<uint32_t>(m_cursor - m_start); }
    uint32_t Capacity() const { return m_capacity; }
    void Rewind() { m_cursor = m_start; }

    const char* marker = nullptr; // debug marker of the record being executed

private:
    uint32_t m_capacity;
    uint8_t* m_start;
    uint8_t* m_cursor;
};
