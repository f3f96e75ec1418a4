// An unordered list of pointers kept in chunks of 64. An empty chunk is freed at once.
// Single-threaded; Add and Remove invalidate iterators.
#pragma once

#include <cstddef>
#include <cstdint>

class qzBlockPool;

class ChunkedPtrList {
public:
    static constexpr uint32_t kChunkSlots = 64;
    static constexpr size_t kDefaultAlignment = 16;

    struct Chunk {
        void* slots[kChunkSlots];
        uint32_t used;
        Chunk* next;
    };

    // Chunks come from the size class when one is given, else from the heap with the given alignment
    // (a power of two). A class whose blocks cannot hold a chunk is not used (with a log line).
    explicit ChunkedPtrList(qzBlockPool* sizeClass = nullptr, size_t alignment = kDefaultAlignment);
    ~ChunkedPtrList();
    ChunkedPtrList(const ChunkedPtrList&) = delete;
    ChunkedPtrList& operator=(const ChunkedPtrList&) = delete;

    // False, with a log line, only when no chunk could be allocated.
    bool Add(void* pointer);
    // 0, or -1 when the pointer is not in the list.
    int Remove(void* pointer);
    void Clear();

    bool Contains(const void* pointer) const;
    bool Empty() const { return m_head == nullptr; }
    uint32_t Count() const;
    uint32_t ChunkCount() const;

    class Iterator {
    public:
        Iterator(const Chunk* chunk, uint32_t index) : m_chunk(chunk), m_index(index) {}
        void* operator*() const { return m_chunk->slots[m_index]; }
        Iterator& operator++() {
            if (++m_index >= m_chunk->used) {
                m_chunk = m_chunk->next;
                m_index = 0;
            }
            return *this;
        }
        bool operator==(const Iterator& other) const {
            return m_chunk == other.m_chunk && m_index == other.m_index;
        }

    private:
        const Chunk* m_chunk;
        uint32_t m_index;
    };
    // Chunks in the list are never empty, so the walk needs no skipping.
    Iterator begin() const { return Iterator(m_head, 0); }
    Iterator end() const { return Iterator(nullptr, 0); }

private:
    Chunk* NewChunk();
    void FreeChunk(Chunk* chunk);

    Chunk* m_head = nullptr;
    qzBlockPool* m_sizeClass;
    size_t m_alignment;
};
