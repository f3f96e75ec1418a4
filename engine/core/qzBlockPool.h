// Size classes: fixed block sizes that decide how large the engine's small records are. A record of a
// class comes from the general heap with the class's block size.
#pragma once

#include <cstddef>
#include <cstdint>

// The nine classes, in creation order.
enum qzBlockClass : uint32_t {
    kBlockClass_Glyphs = 1,         // 148 bytes: outline-font glyph records
    kBlockClass_Fonts = 2,          // 384 bytes: font records
    kBlockClass_FontParts = 3,      // 52 bytes: small font records
    kBlockClass_Names = 4,          // 128 bytes: name and text copies
    kBlockClass_Models = 5,         // 408 bytes: model records
    kBlockClass_TextureEntries = 6, // 64 bytes: texture-cache entries
    kBlockClass_TextureRecords = 7, // 56 bytes: texture-cache records
    kBlockClass_Messages = 8,       // 36 bytes: thread messages
    kBlockClass_Particles = 9,      // 56 bytes: particle records
};
constexpr uint32_t kBlockClassCount = 9;

class qzBlockPool {
public:
    static constexpr size_t kAlignment = 16;

    constexpr qzBlockPool() = default;
    constexpr qzBlockPool(uint32_t blockSize, uint32_t blockCount)
        : m_blockSize(blockSize), m_blockCount(blockCount) {}
    qzBlockPool(const qzBlockPool&) = delete;
    qzBlockPool& operator=(const qzBlockPool&) = delete;

    // One block of BlockSize() bytes, plain or 16-byte aligned; null (with a log line) when the class
    // has not been created or the heap refuses. Either kind is returned with Free. Thread-safe.
    void* Alloc();
    void* AllocAligned();
    void Free(void* block);

    uint32_t BlockSize() const { return m_blockSize; }
    // The number of blocks the class was sized for; the heap does not hold anyone to it.
    uint32_t BlockCount() const { return m_blockCount; }
    // Blocks handed out and not yet freed.
    int32_t LiveCount() const;

private:
    friend void InitBlockPools();
    void* Take(void* block);

    uint32_t m_blockSize = 0;
    uint32_t m_blockCount = 0;
    int32_t m_live = 0;
};

// Creates the nine classes. Running it again changes nothing.
void InitBlockPools();
// The class of the given order (1..9); null for any other order.
qzBlockPool* GetBlockPool(uint32_t order);
