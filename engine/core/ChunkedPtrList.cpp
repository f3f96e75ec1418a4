/*
 * Pointers sit packed at the front of each chunk, and chunks form a singly linked list from
 * m_head. Add fills the first chunk with room and allocates only when all are full; Remove closes
 * the gap and unlinks a chunk it empties. That keeps empty chunks out of the list, which Empty and
 * the iterator rely on. A size class passed in must outlive the list, since the destructor returns
 * chunks to it.
 */
#include "engine/core/ChunkedPtrList.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/qzBlockPool.h"
#include "engine/core/qzLog.h"

ChunkedPtrList::ChunkedPtrList(qzBlockPool* sizeClass, size_t alignment)
    : m_sizeClass(sizeClass), m_alignment(alignment) {
    // This comes before the alignment check because dropping the size class makes the alignment
    // matter; with a size class in use, a bad alignment is replaced without a log line.
    if (m_sizeClass && m_sizeClass->BlockSize() < sizeof(Chunk)) {
        qzPrintf("ChunkedPtrList(ERROR) : blocks of %u bytes cannot hold a chunk of %zu, using the heap\n",
                 m_sizeClass->BlockSize(), sizeof(Chunk));
        m_sizeClass = nullptr;
    }
    if (m_alignment < alignof(Chunk) || (m_alignment & (m_alignment - 1)) != 0) {
        if (!m_sizeClass) qzPrintf("ChunkedPtrList(ERROR) : bad alignment %zu, using 16\n", m_alignment);
        m_alignment = kDefaultAlignment;
    }
}

ChunkedPtrList::~ChunkedPtrList() {
    Clear();
}

ChunkedPtrList::Chunk* ChunkedPtrList::NewChunk() {
    void* memory;
    if (m_sizeClass) {
        memory = m_sizeClass->Alloc();
    } else {
        // aligned_alloc wants a size that is a multiple of the alignment: a 528-byte chunk stays
        // 528 at 16 and becomes 576 at 64.
        size_t bytes = (sizeof(Chunk) + m_alignment - 1) / m_alignment * m_alignment;
        memory = std::aligned_alloc(m_alignment, bytes);
    }
    if (!memory) return nullptr;
    // Add counts on a new chunk having used at 0 and next at null.
    std::memset(memory, 0, sizeof(Chunk));
    return static_cast<Chunk*>(memory);
}

void ChunkedPtrList::FreeChunk(Chunk* chunk) {
    if (m_sizeClass)
        m_sizeClass->Free(chunk);
    else
        std::free(chunk);
}

// Neither null nor a duplicate is refused. Gaps left by Remove in earlier chunks are filled first,
// so the walk order need not be the order of adding.
bool ChunkedPtrList::Add(void* pointer) {
    Chunk* last = nullptr;
    for (Chunk* chunk = m_head; chunk; chunk = chunk->next) {
        if (chunk->used < kChunkSlots) {
            chunk->slots[chunk->used++] = pointer;
            return true;
        }
        last = chunk;
    }
    Chunk* chunk = NewChunk();
    if (!chunk) {
        qzPrintf("ChunkedPtrList::Add(ERROR) : out of memory\n");
        return false;
    }
    if (last)
        last->next = chunk;
    else
        m_head = chunk;
    chunk->slots[chunk->used++] = pointer;
    return true;
}

// Takes out the first match only; further copies of the same pointer stay.
int ChunkedPtrList::Remove(void* pointer) {
    Chunk* prev = nullptr;
    for (Chunk* chunk = m_head; chunk; prev = chunk, chunk = chunk->next) {
        for (uint32_t i = 0; i < chunk->used; ++i) {
            if (chunk->slots[i] != pointer) continue;
            // With 5 used and a match at 1, the 3 pointers behind it move down; for the last slot
            // the count is 0.
            std::memmove(&chunk->slots[i], &chunk->slots[i + 1], (chunk->used - i - 1) * sizeof(void*));
            chunk->slots[--chunk->used] = nullptr;
            if (chunk->used == 0) {
                if (prev)
                    prev->next = chunk->next;
                else
                    m_head = chunk->next;
                FreeChunk(chunk);
            }
            return 0;
        }
    }
    return -1;
}

void ChunkedPtrList::Clear() {
    while (Chunk* chunk = m_head) {
        m_head = chunk->next;
        FreeChunk(chunk);
    }
}

bool ChunkedPtrList::Contains(const void* pointer) const {
    for (void* p : *this)
        if (p == pointer) return true;
    return false;
}

uint32_t ChunkedPtrList::Count() const {
    uint32_t count = 0;
    for (const Chunk* chunk = m_head; chunk; chunk = chunk->next) count += chunk->used;
    return count;
}

uint32_t ChunkedPtrList::ChunkCount() const {
    uint32_t count = 0;
    for (const Chunk* chunk = m_head; chunk; chunk = chunk->next) ++count;
    return count;
}
