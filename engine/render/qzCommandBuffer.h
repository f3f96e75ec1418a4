// An in-memory stream of fixed-layout records: the per-frame render contexts and GPU release lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class qzCommandBuffer {
public:
    static constexpr uint32_t kDefaultCapacity = 0x60000;

    // Owns a block of capacity bytes.
    explicit qzCommandBuffer(uint32_t capacity = kDefaultCapacity);
    // Over a block the caller keeps alive for the buffer's lifetime (the static per-frame blocks).
    qzCommandBuffer(uint8_t* block, uint32_t capacity);
    virtual ~qzCommandBuffer();
    qzCommandBuffer(const qzCommandBuffer&) = delete;
    qzCommandBuffer& operator=(const qzCommandBuffer&) = delete;

    virtual void Reset() {}

    // Room for bytes more at the cursor, or none with a log line: a full stream refuses the record
    // instead of running past its block. Inline: every record of a frame passes here.
    uint8_t* Reserve(uint32_t bytes) {
        if (bytes > m_capacity - Used()) return Refuse(bytes);
        return m_cursor;
    }
    void Advance(uint32_t bytes) { m_cursor += bytes; }
    // Reserves a record of type T, advances past it and returns it with its first word set to code;
    // none (nothing written) when the stream is full. The other fields are left for the caller.
    template <class T> T* Append(uint32_t code) {
        uint8_t* at = Reserve(sizeof(T));
        if (!at) return nullptr;
        T* record = new (at) T;
        record->code = code;
        Advance(sizeof(T));
        return record;
    }
    // The stream is [Start, Cursor).
    uint8_t* Start() const { return m_start; }
    uint8_t* Cursor() const { return m_cursor; }
    uint32_t Used() const { return static_cast<uint32_t>(m_cursor - m_start); }
    uint32_t Capacity() const { return m_capacity; }
    void Rewind() { m_cursor = m_start; }

    const char* marker = nullptr; // debug marker of the record being executed

private:
    // Logs the refusal; none.
    uint8_t* Refuse(uint32_t bytes) const;

    uint32_t m_capacity;
    uint8_t* m_start;
    uint8_t* m_cursor;
    bool m_ownsBlock;
};
