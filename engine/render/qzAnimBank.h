// An animation bank (".anb"): texture pages, animations of timed frames and named entries at bank,
// page, animation and frame level. The file is used in place: one checked relocation turns its 8-byte
// offset slots into pointers (tables keep entry i at byte 8i), after which nothing is parsed again.
// A file that fails the check is refused with a log line and leaves its bank without data.
//
// Banks are shared through qzAnimBankCache and freed once only the cache holds them and none of their
// pages is loading (PumpPageLoads). Engine thread only, except OnPageDecoded.
//
// File layout (little-endian, offsets 64-bit from the file's start):
//   header: 8 bytes not read, u32 page count at 0x08, u32 animation count at 0x0C, u8 frame-quad flag
//   at 0x10, u8 tessellate flag at 0x11, 6 bytes not read, slot of the page table at 0x18, slot of the
//   animation table at 0x20, the bank's named set at 0x28.
//   animation: u32 name hash, u32 frame count, 8 bytes not read, slot of the frame table at 0x10, named
//   set at 0x18. frame: u32 page index, f32 duration (seconds), named set at 0x08.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/qzAnimPage.h"

struct qzResourceHandle;
struct qzLzRequest;

// A frame record of a loaded bank (a view; null when there is none).
class qzAnimFrame {
public:
    static constexpr uint32_t kNamedSetAt = 0x08;
    static constexpr uint32_t kRecordSize = 0x10; // up to the named set's entries

    qzAnimFrame() = default;
    explicit qzAnimFrame(const uint8_t* record) : m_record(record) {}
    explicit operator bool() const { return m_record != nullptr; }
    bool operator==(const qzAnimFrame&) const = default;
    const uint8_t* Record() const { return m_record; }

    // The bank checked it against its page count at load.
    uint32_t PageIndex() const;
    float Duration() const;
    const uint8_t* NamedSet() const { return m_record ? m_record + kNamedSetAt : nullptr; }

private:
    const uint8_t* m_record = nullptr;
};

// An animation record of a loaded bank (a view; null when there is none).
class qzAnimAnimation {
public:
    static constexpr uint32_t kFrameTableAt = 0x10;
    static constexpr uint32_t kNamedSetAt = 0x18;
    static constexpr uint32_t kRecordSize = 0x20; // up to the named set's entries

    qzAnimAnimation() = default;
    explicit qzAnimAnimation(const uint8_t* record) : m_record(record) {}
    explicit operator bool() const { return m_record != nullptr; }
    bool operator==(const qzAnimAnimation&) const = default;
    const uint8_t* Record() const { return m_record; }

    uint32_t NameHash() const;
    uint32_t FrameCount() const;
    // Frame index, or a null frame when out of range.
    qzAnimFrame Frame(uint32_t index) const;
    const uint8_t* NamedSet() const { return m_record ? m_record + kNamedSetAt : nullptr; }

private:
    const uint8_t* m_record = nullptr;
};

class qzAnimBank {
public:
    static constexpr uint32_t kCategoryCount = 4;

    // ---- file layout ----
    static constexpr uint32_t kPageCountAt = 0x08;
    static constexpr uint32_t kAnimationCountAt = 0x0C;
    static constexpr uint32_t kFrameQuadFlagAt = 0x10;
    static constexpr uint32_t kTessellateFlagAt = 0x11;
    static constexpr uint32_t kPageTableAt = 0x18;
    static constexpr uint32_t kAnimationTableAt = 0x20;
    static constexpr uint32_t kNamedSetAt = 0x28;
    static constexpr uint32_t kHeaderSize = 0x30; // up to the named set's entries

    // Use qzAnimBankCache::GetOrLoad. Reference count 1; acquires the resource of name (it must be
    // resident: a file of a loaded pak, or caller data), relocates it once per resource and makes the
    // page records. category is clamped to 0-3.
    qzAnimBank(const char* name, uint32_t category);
    // Uncounts the bank's bytes, takes its pages off the release queue and their dynamic quad buffers
    // out of the flip, hands the page array to the GPU release list (a full list abandons it rather
    // than free it under the GPU), releases the resource and leaves the cache and the list of banks.
    virtual ~qzAnimBank();
    qzAnimBank(const qzAnimBank&) = delete;
    qzAnimBank& operator=(const qzAnimBank&) = delete;

    void AddRef() { ++m_refCount; }
    // Drops a reference; at zero the bank leaves its cache bucket and is destroyed.
    void Release();
    int32_t RefCount() const { return m_refCount; }

    // One more (or one less) use of every page that has an image, with static quads.
    void LoadAllPages();
    void ReleaseAllPages();

    // Engine thread: creates the textures of every finished page decode, then frees the banks that
    // only the cache holds and that have no page loading.
    static void PumpPageLoads();
    // At state changes: pumps and frees until no category-0 bank is left or no page load is in flight
    // any more (a bank still in use is not waited for).
    static void WaitForPageLoads();
    // Completion of a page decode (a decompression worker's thread): posts the page's message to the
    // finished-load queue, once; a decode already abandoned is not posted again.
    static void OnPageDecoded(qzLzRequest* request);
    // Before a page's decode goes to the decompressor: the message is tracked until its completion.
    static void NoteDecodeSubmitted(void* message);
    // Any thread, once the decompressor has stopped: every decode it was given and never completed
    // is posted as failed, so that the engine thread's waits for page loads come to an end.
    static void AbandonDecodes();
    // At shutdown, once the decompressor and the engine thread have stopped: the decodes the
    // decompressor abandoned (without a word) and the finished loads nobody pumped end as failed
    // loads without textures, their messages freed and their banks released.
    static void EndPageLoads();

    // Checks the whole file against size and relocates it in place; false (with a log line naming the
    // file, the bytes untouched) for a broken file or one with neither pages nor animations.
    static bool Relocate(uint8_t* file, size_t size, const char* name = nullptr);

    // ---- contents (empty for a bank without data) ----
    bool HasData() const { return m_data != nullptr; }
    const uint8_t* Data() const { return m_data; }
    size_t DataSize() const { return m_dataSize; }
    uint32_t PageCount() const { return m_pageCount; }
    uint32_t AnimationCount() const;
    bool FrameQuads() const;
    bool Tessellate() const;
    // Page index, or none when out of range.
    qzAnimPage* Page(uint32_t index) const { return index < m_pageCount ? &m_pages[index] : nullptr; }
    // Animation index, or a null animation when out of range.
    qzAnimAnimation Animation(uint32_t index) const;
    // The first animation with that name hash, or a null animation.
    qzAnimAnimation FindAnimation(uint32_t nameHash) const;
    const uint8_t* NamedSet() const { return m_data ? m_data + kNamedSetAt : nullptr; }

    const char* Name() const { return m_name; }
    uint32_t NameHash() const { return key; }
    uint32_t Category() const { return m_category; }
    // Image bytes this bank has counted in its category.
    uint64_t CountedBytes() const { return m_countedBytes; }

    // ---- process-wide counters ----
    static uint64_t CategoryBytes(uint32_t category);
    static uint32_t CategoryBankCount(uint32_t category);
    // Banks alive (in the list of all banks).
    static uint32_t BankCount();

private:
    // Posts a page's decode (or its failure) to the finished-load queue.
    static void PostPageDecoded(qzLzRequest* request);

    friend class qzAnimPage;
    friend class qzAnimBankCache;
    template <typename Node, uint32_t BucketCount> friend class HashNodeCache;

    // Counts image bytes in the bank's category and its own count, or takes them off again.
    void CountBytes(uint64_t bytes);
    void UncountBytes(uint64_t bytes);
    // Evicts released pages, least recently released first, until the four categories fit the budget
    // or nothing more can go.
    static void MakeRoom();
    // Finished decodes to textures (PumpPageLoads step 1); false when the queue was empty.
    static bool TakeFinishedLoads();
    // Releases the banks only the cache holds with no page loading (PumpPageLoads step 2).
    static void FreeIdleBanks();

    int32_t m_refCount = 1;
    // The name hash, the cache's key, and the cache's bucket links.
    uint32_t key = 0;
    qzAnimBank* prev = nullptr;
    qzAnimBank* next = nullptr;
    bool m_inBucket = false;
    qzAnimPage* m_pages = nullptr; // array with a count prefix (qzAnimPage::NewArray)
    uint32_t m_pageCount = 0;
    char* m_name = nullptr;
    const uint8_t* m_data = nullptr;
    size_t m_dataSize = 0;
    qzResourceHandle* m_resource = nullptr;
    uint32_t m_category = 0;
    uint64_t m_countedBytes = 0;
    uint32_t m_loadingPages = 0;
    // Links in the list of all banks.
    qzAnimBank* m_allPrev = nullptr;
    qzAnimBank* m_allNext = nullptr;
};
