/*
 * Turns a loaded animation file into a bank of pages, animations and frames, and brings the pages'
 * decoded images in and out of memory. The constructor has BankPlan check and relocate the file
 * before any record is read. Page decodes finish on the decompressor's thread, which only posts a
 * message; the engine thread takes it, makes the textures and drops the bank reference the message
 * held. MakeRoom evicts queued pages when the byte totals exceed the budget. The bank list and
 * totals have no lock, unlike the set of submitted decodes, which both threads use.
 */
#include "engine/render/qzAnimBank.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzAnimBankCache.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzLz.h"
#include "engine/resource/qzLzDecompressor.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzRelocationPlan.h"
#include "engine/resource/qzResourceManager.h"

namespace {

constexpr const char* kRelocateWhat = "qzAnimBank::Relocate";
// How long the wait for page loads sleeps before it looks again without a finished load.
constexpr uint32_t kPageLoadLookMs = 10;

struct BankState {
    qzAnimBank* first = nullptr; // list of all banks
    qzAnimBank* last = nullptr;
    uint32_t count = 0;
    uint64_t categoryBytes[qzAnimBank::kCategoryCount] = {};
    uint32_t categoryBanks[qzAnimBank::kCategoryCount] = {};
};
BankState g_banks;

// Finished page decodes, posted by the decompression manager's thread.
qzMessageQueue& FinishedLoads() {
    // Built on first use, which the language guarantees to happen once even if two threads arrive
    // together.
    static qzMessageQueue queue;
    return queue;
}

// Page messages handed to the decompressor whose completion has not come yet.
std::mutex g_decodesLock;
std::unordered_set<void*> g_submittedDecodes;

// Summed on demand, so CountBytes and UncountBytes have no overall total to keep in step.
uint64_t TotalBytes() {
    uint64_t sum = 0;
    for (uint64_t bytes : g_banks.categoryBytes) sum += bytes;
    return sum;
}

// The checks and rewrites of one file, each shared record visited once.
class BankPlan {
public:
    BankPlan(uint8_t* file, size_t size, const char* name)
        : m_plan(file, size, kRelocateWhat, name), m_file(file) {}

    // Goes through the header, the pages and then the animations, collecting the rewrites in
    // m_plan. A fault returns at once, so Apply is reached only when all the checks here have
    // passed.
    bool Run() {
        uint32_t pageCount = 0, animationCount = 0;
        if (!m_plan.Fits(0, qzAnimBank::kHeaderSize))
            return m_plan.Fail("%zu bytes hold no bank header", m_plan.Size());
        if (!m_plan.Protect(qzAnimBank::kPageCountAt, 16) ||
            !m_plan.ReadU32(qzAnimBank::kPageCountAt, &pageCount) ||
            !m_plan.ReadU32(qzAnimBank::kAnimationCountAt, &animationCount) ||
            !NamedSet(qzAnimBank::kNamedSetAt))
            return false;
        // A zeroed file reads as a valid empty bank, but nothing could ever be shown from it.
        if (pageCount == 0 && animationCount == 0)
            return m_plan.Fail("a %zu-byte bank holds no pages and no animations", m_plan.Size());
        // Stored before the animations are visited, because Frame tests its page index against it.
        m_pageCount = pageCount;

        size_t table = qzRelocationPlan::kNull;
        std::vector<size_t> records;
        if (!m_plan.AddTableField(qzAnimBank::kPageTableAt, pageCount, 0, &table) ||
            (pageCount && !m_plan.AddOffsetTable(table, pageCount, 0, &records, false)))
            return false;
        // The insert fails for an offset already seen, so two table entries that share a page are
        // both accepted but the page is examined once. Skipping it is sound because a fault on the
        // first visit would have ended the run. The animation and frame loops work the same way.
        for (size_t page : records)
            if (m_pages.insert(page).second && !Page(page)) return false;

        records.clear();
        if (!m_plan.AddTableField(qzAnimBank::kAnimationTableAt, animationCount, 0, &table) ||
            (animationCount && !m_plan.AddOffsetTable(table, animationCount, 0, &records, false)))
            return false;
        for (size_t animation : records)
            if (m_animations.insert(animation).second && !Animation(animation)) return false;
        return m_plan.Apply();
    }

private:
    // Named sets hang off the bank header, pages, animations and frames, and each of those passes
    // the byte where its set starts. Returns true for a set already visited.
    bool NamedSet(size_t at) {
        uint32_t count = 0;
        if (!m_sets.insert(at).second) return true;
        if (!m_plan.ReadU32(at, &count) || !m_plan.Protect(at, 8)) return false;
        // The product is formed in 64 bits, so a huge count cannot wrap to a small size and slip
        // through.
        if (!m_plan.Fits(at + qzAnimNamedSet::kHeaderSize, uint64_t(count) * qzAnimNamedSet::kEntrySize))
            return m_plan.Fail("named set of %u entries at byte %zu runs past the file", count, at);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t entry = at + qzAnimNamedSet::kHeaderSize + size_t(i) * qzAnimNamedSet::kEntrySize;
            size_t data = qzRelocationPlan::kNull;
            if (!m_plan.Protect(entry, 8) || !m_plan.AddOffset(entry + 8, 0, &data)) return false;
            // An entry without data is allowed, and data shared by several entries are examined
            // once.
            if (data == qzRelocationPlan::kNull || !m_entries.insert(data).second) continue;
            uint32_t type = 0;
            if (!m_plan.ReadU32(data, &type)) return false;
            const uint32_t payload = qzAnimNamedSet::PayloadSize(type);
            if (!m_plan.Fits(data, 4 + size_t(payload)))
                return m_plan.Fail("named entry of type %u at byte %zu runs past the file", type, data);
            if (!m_plan.Protect(data, 4 + size_t(payload))) return false;
            // PayloadSize depends on the type alone and so cannot account for a text's length; the
            // string from byte 8 on is handled separately.
            if (type == kAnimNamed_Text && !m_plan.ProtectString(data + 8)) return false;
        }
        return true;
    }

    bool Page(size_t page) {
        if (!m_plan.Fits(page, qzAnimPage::kRecordSize))
            return m_plan.Fail("page at byte %zu runs past the file", page);
        size_t image = qzRelocationPlan::kNull, quads = qzRelocationPlan::kNull;
        if (!m_plan.Protect(page + qzAnimPage::kBoundsAt, 16) ||
            !m_plan.AddOffset(page + qzAnimPage::kImageAt, 0, &image, false) ||
            !m_plan.AddOffset(page + qzAnimPage::kQuadListAt, 0, &quads) ||
            !NamedSet(page + qzAnimPage::kNamedSetAt))
            return false;

        // A page may do without a quad list. If it has one, the count is capped before the list's
        // size is worked out from it.
        if (quads != qzRelocationPlan::kNull) {
            uint32_t count = 0;
            if (!m_plan.ReadU32(quads, &count)) return false;
            if (count > qzAnimPage::kMaxQuads)
                return m_plan.Fail("page at byte %zu lists %u quads", page, count);
            if (!m_plan.Protect(quads, 4 + size_t(count) * qzAnimPage::kQuadRecordSize)) return false;
        }

        uint32_t format = 0, width = 0, height = 0;
        if (!m_plan.Protect(image, qzAnimPage::kImageHeaderSize) || !m_plan.ReadU32(image, &format) ||
            !m_plan.ReadU32(image + 4, &width) || !m_plan.ReadU32(image + 8, &height))
            return false;
        // Zero width marks a page without pixels, which is valid and needs no further tests. An
        // image shared with an earlier page has already passed them.
        if (width == 0 || !m_images.insert(image).second) return true;
        if (format >= kAnimImageFormatCount)
            return m_plan.Fail("page image at byte %zu has unknown format %u", image, format);
        if (height == 0 || width > qzTexture::kMaxSide || height > qzTexture::kMaxSide)
            return m_plan.Fail("page image at byte %zu is %u x %u pixels", image, width, height);
        const size_t block = image + qzAnimPage::kImageHeaderSize;
        if (!m_plan.Fits(block, kLzBlockHeaderSize))
            return m_plan.Fail("page image at byte %zu has no pixel data", image);
        uint32_t decoded = 0;
        // The subtraction cannot wrap, since the Fits test above has shown that block lies inside
        // the file.
        if (!LzBlockSize(m_file + block, m_plan.Limit() - block, &decoded))
            return m_plan.Fail("pixel data of the page image at byte %zu is no LZ block", image);
        const uint64_t expected = qzAnimPage::DecodedSize(format, width, height);
        // The size the LZ block states must equal what format, width and height call for.
        // Otherwise the decoded buffer would not match the dimensions stored beside it.
        if (decoded != expected)
            return m_plan.Fail("page image at byte %zu decodes to %u bytes, not %llu", image, decoded,
                               static_cast<unsigned long long>(expected));
        return m_plan.Protect(block, kLzBlockHeaderSize);
    }

    bool Animation(size_t animation) {
        if (!m_plan.Fits(animation, qzAnimAnimation::kRecordSize))
            return m_plan.Fail("animation at byte %zu runs past the file", animation);
        uint32_t frameCount = 0;
        size_t table = qzRelocationPlan::kNull;
        std::vector<size_t> frames;
        if (!m_plan.Protect(animation, 8) || !m_plan.ReadU32(animation + 4, &frameCount) ||
            !m_plan.AddTableField(animation + qzAnimAnimation::kFrameTableAt, frameCount, 0, &table) ||
            (frameCount && !m_plan.AddOffsetTable(table, frameCount, 0, &frames, false)) ||
            !NamedSet(animation + qzAnimAnimation::kNamedSetAt))
            return false;
        // The set of seen frames belongs to the whole file, so a frame used by several animations
        // is checked for the first of them only.
        for (size_t frame : frames)
            if (m_frames.insert(frame).second && !Frame(frame)) return false;
        return true;
    }

    bool Frame(size_t frame) {
        if (!m_plan.Fits(frame, qzAnimFrame::kRecordSize))
            return m_plan.Fail("frame at byte %zu runs past the file", frame);
        uint32_t page = 0, durationBits = 0;
        if (!m_plan.Protect(frame, 8) || !m_plan.ReadU32(frame, &page) ||
            !m_plan.ReadU32(frame + 4, &durationBits))
            return false;
        // A bank of 4 pages accepts 0 to 3; in a bank without pages every frame is refused.
        if (page >= m_pageCount)
            return m_plan.Fail("frame at byte %zu shows page %u of %u", frame, page, m_pageCount);
        float duration;
        std::memcpy(&duration, &durationBits, sizeof duration);
        // Refuses NaN, infinities and negative times, while a duration of 0 passes.
        if (!std::isfinite(duration) || duration < 0)
            return m_plan.Fail("frame at byte %zu lasts %g seconds", frame, double(duration));
        return NamedSet(frame + qzAnimFrame::kNamedSetAt);
    }

    qzRelocationPlan m_plan;
    uint8_t* m_file;
    uint32_t m_pageCount = 0;
    std::unordered_set<size_t> m_pages, m_animations, m_frames, m_sets, m_entries, m_images;
};

} // namespace

// ---- records ---------------------------------------------------------------------------------------

uint32_t qzAnimFrame::PageIndex() const {
    // With a null record the readers return 0 instead of reading memory.
    return m_record ? LoadU32(m_record) : 0;
}

float qzAnimFrame::Duration() const {
    float value = 0;
    if (m_record) std::memcpy(&value, m_record + 4, sizeof value);
    return value;
}

uint32_t qzAnimAnimation::NameHash() const {
    return m_record ? LoadU32(m_record) : 0;
}

uint32_t qzAnimAnimation::FrameCount() const {
    return m_record ? LoadU32(m_record + 4) : 0;
}

qzAnimFrame qzAnimAnimation::Frame(uint32_t index) const {
    if (!m_record || index >= FrameCount()) return qzAnimFrame();
    // The table slot holds a pointer only after relocation, so this must not be used on raw file
    // bytes.
    return qzAnimFrame(qzTableEntry(qzSlotPointer(m_record + kFrameTableAt), index));
}

// ---- the bank ----------------------------------------------------------------------------------------

bool qzAnimBank::Relocate(uint8_t* file, size_t size, const char* name) {
    if (!file) return false;
    BankPlan plan(file, size, name);
    return plan.Run();
}

// Links and counts the bank before looking for its resource, so a bank that fails to load is still
// listed, and the destructor can undo the same steps for it. After an early return there are no
// file data, a case the readers below test for through m_data.
qzAnimBank::qzAnimBank(const char* name, uint32_t category) {
    if (!name) name = "";
    const size_t length = std::strlen(name);
    key = HashString(name, length);
    // A category out of range is put in the last one, which keeps the index into the totals valid.
    m_category = category < kCategoryCount ? category : kCategoryCount - 1;
    m_allPrev = g_banks.last;
    if (g_banks.last)
        g_banks.last->m_allNext = this;
    else
        g_banks.first = this;
    g_banks.last = this;
    ++g_banks.count;
    ++g_banks.categoryBanks[m_category];
    // The bank keeps its own copy, terminator included. It is made before relocation because the
    // callback below passes it on for messages.
    m_name = new char[length + 1];
    std::memcpy(m_name, name, length + 1);

    qzResourceManager* resources = qzServices::ResourceManager();
    m_resource = resources ? resources->Acquire(name) : nullptr;
    if (!m_resource || !m_resource->IsLoaded() || !m_resource->data) {
        qzPrintf("qzAnimBank(ERROR) : \"%s\" is not resident\n", name);
        return;
    }
    // Relocation rewrites offsets in place, so a second pass over the same resource would take
    // pointers for offsets.
    if (!qzRelocateResourceOnce(
            m_resource, [this](uint8_t* file, size_t size) { return Relocate(file, size, m_name); })) {
        qzPrintf("qzAnimBank(ERROR) : \"%s\" is no animation bank; refused\n", name);
        return;
    }
    m_data = m_resource->data;
    m_dataSize = m_resource->size;
    m_pageCount = LoadU32(m_data + kPageCountAt);
    m_pages = qzAnimPage::NewArray(m_pageCount);
    const uint8_t* table = qzSlotPointer(m_data + kPageTableAt);
    for (uint32_t i = 0; i < m_pageCount; ++i) {
        const uint8_t* page = qzTableEntry(table, i);
        m_pages[i].Init(this, page, qzSlotPointer(page + qzAnimPage::kImageAt));
    }
}

// First takes back whatever bytes the bank still counts, then gives up the pages, the place in the
// bank list, the resource and the cache entry.
qzAnimBank::~qzAnimBank() {
    UncountBytes(m_countedBytes);
    if (m_pages) {
        for (uint32_t i = 0; i < m_pageCount; ++i) {
            // Takes the page out of the release queue, so that a later MakeRoom does not come upon
            // a page whose bank is gone.
            m_pages[i].Unqueue();
            // A dynamic quad buffer leaves the flip now: an upload recorded in a later frame would
            // reach it after the GPU worker has freed it with the page records.
            qzGpuBuffer* quads = m_pages[i].quadBuffer;
            if (quads && quads->registeredList) quads->registeredList->Remove(quads);
        }
        // Recorded frames may still draw from the textures and quads: freed once the GPU is done, and
        // never earlier (a full list leaves them abandoned).
        if (!qzGpuReleaseList::Current().Queue(qzGpuReleaseList::kKind_AnimPage, m_pages))
            qzPrintf("qzAnimBank(ERROR) : release list full; pages of \"%s\" abandoned\n", m_name);
        m_pages = nullptr;
    }
    --g_banks.categoryBanks[m_category];
    if (m_allPrev)
        m_allPrev->m_allNext = m_allNext;
    else
        g_banks.first = m_allNext;
    if (m_allNext)
        m_allNext->m_allPrev = m_allPrev;
    else
        g_banks.last = m_allPrev;
    --g_banks.count;
    qzResourceManager* resources = qzServices::ResourceManager();
    if (m_resource && resources) resources->Release(m_resource);
    m_resource = nullptr;
    qzAnimBankCache::Unlink(this);
    delete[] m_name;
}

void qzAnimBank::Release() {
    // When the last reference goes the bank deletes itself, so a caller must not touch it after
    // giving up its own reference.
    if (--m_refCount > 0) return;
    qzAnimBankCache::Unlink(this);
    delete this;
}

void qzAnimBank::LoadAllPages() {
    for (uint32_t i = 0; i < m_pageCount; ++i) m_pages[i].RequestLoad(false);
}

void qzAnimBank::ReleaseAllPages() {
    for (uint32_t i = 0; i < m_pageCount; ++i) m_pages[i].Release();
}

uint32_t qzAnimBank::AnimationCount() const {
    // Gives 0 for a bank that failed to load, which makes Animation and FindAnimation return an
    // empty animation without touching the data.
    return m_data ? LoadU32(m_data + kAnimationCountAt) : 0;
}

bool qzAnimBank::FrameQuads() const {
    return m_data && m_data[kFrameQuadFlagAt] != 0;
}

bool qzAnimBank::Tessellate() const {
    return m_data && m_data[kTessellateFlagAt] != 0;
}

qzAnimAnimation qzAnimBank::Animation(uint32_t index) const {
    if (index >= AnimationCount()) return qzAnimAnimation();
    return qzAnimAnimation(qzTableEntry(qzSlotPointer(m_data + kAnimationTableAt), index));
}

// Searches in table order, so the first of several animations with the same hash is returned.
qzAnimAnimation qzAnimBank::FindAnimation(uint32_t nameHash) const {
    const uint32_t count = AnimationCount();
    for (uint32_t i = 0; i < count; ++i) {
        const qzAnimAnimation animation = Animation(i);
        if (animation.NameHash() == nameHash) return animation;
    }
    return qzAnimAnimation();
}

// ---- counters ----------------------------------------------------------------------------------------

void qzAnimBank::CountBytes(uint64_t bytes) {
    // Each amount goes into both the category's total and the bank's own, which tells the
    // destructor how much to take back.
    g_banks.categoryBytes[m_category] += bytes;
    m_countedBytes += bytes;
}

void qzAnimBank::UncountBytes(uint64_t bytes) {
    // Limited to what this bank has counted, because the totals are unsigned and would wrap:
    // taking 150 from a bank with 100 counted removes 100.
    if (bytes > m_countedBytes) bytes = m_countedBytes;
    g_banks.categoryBytes[m_category] -= bytes;
    m_countedBytes -= bytes;
}

uint64_t qzAnimBank::CategoryBytes(uint32_t category) {
    return category < kCategoryCount ? g_banks.categoryBytes[category] : 0;
}

uint32_t qzAnimBank::CategoryBankCount(uint32_t category) {
    return category < kCategoryCount ? g_banks.categoryBanks[category] : 0;
}

uint32_t qzAnimBank::BankCount() {
    return g_banks.count;
}

// ---- streaming -----------------------------------------------------------------------------------------

void qzAnimBank::MakeRoom() {
    while (TotalBytes() > qzAnimPage::MemoryBudget() && qzAnimPage::ReleaseQueueCount() != 0) {
        bool loadingQueued = false;
        for (qzAnimPage* page = qzAnimPage::ReleaseQueueTail(); page;) {
            // Read before Evict, which may change the page's place in the queue.
            qzAnimPage* newer = page->m_queuePrev;
            if (page->loading)
                loadingQueued = true;
            else
                page->Evict();
            if (TotalBytes() <= qzAnimPage::MemoryBudget()) return;
            page = newer;
        }
        // Only pages still decoding are left to go: wait for them, unless nothing is in flight at all.
        if (!loadingQueued) return;
        // Pumping can finish decodes, which lets the next pass evict those pages. It can also
        // delete idle banks together with their pages, so the next pass starts again from the tail
        // rather than from a remembered page.
        PumpPageLoads();
        sys::YieldThread();
    }
}

void qzAnimBank::OnPageDecoded(qzLzRequest* request) {
    auto* message = reinterpret_cast<qzAnimPage::LoadMessage*>(request->userWord);
    if (!message) return;
    {
        std::lock_guard<std::mutex> lock(g_decodesLock);
        // Abandoned already: its failure is posted, and the message may be gone.
        if (g_submittedDecodes.erase(message) == 0) {
            if (request->status == kLzDone) qzLzDecompressor::FreeOutput(request->output);
            return;
        }
    }
    PostPageDecoded(request);
}

void qzAnimBank::PostPageDecoded(qzLzRequest* request) {
    auto* message = reinterpret_cast<qzAnimPage::LoadMessage*>(request->userWord);
    // A failed decode is posted as well, only without data set here: the message holds a bank
    // reference that is dropped when the engine thread takes it.
    if (request->status == kLzDone && request->output) {
        message->data = request->output;
        message->size = request->decompressedSize;
    }
    if (!FinishedLoads().Post(message))
        qzPrintf("qzAnimBank::OnPageDecoded(ERROR) : finished-load queue refused a page\n");
}

void qzAnimBank::NoteDecodeSubmitted(void* message) {
    std::lock_guard<std::mutex> lock(g_decodesLock);
    // The message has to be in the set before its completion can arrive, since OnPageDecoded
    // treats one it cannot find as abandoned and discards the result.
    g_submittedDecodes.insert(message);
}

void qzAnimBank::AbandonDecodes() {
    std::unordered_set<void*> abandoned;
    {
        std::lock_guard<std::mutex> lock(g_decodesLock);
        // The swap empties the shared set in one step, so a completion that comes later finds
        // nothing, and the posting below needs no lock.
        abandoned.swap(g_submittedDecodes);
    }
    for (void* message : abandoned) {
        // Stands in for the decompressor's answer. With a failed status PostPageDecoded reads only
        // the status and the message address, so the other fields are left alone.
        qzLzRequest request;
        request.userWord = reinterpret_cast<uintptr_t>(message);
        request.status = kLzFailed;
        PostPageDecoded(&request);
    }
}

// Abandons the outstanding decodes first, which puts a message for each into the queue, then
// drains it. Pages are only marked finished and get no textures, unlike in TakeFinishedLoads.
void qzAnimBank::EndPageLoads() {
    AbandonDecodes();
    while (qzMessage* taken = FinishedLoads().TryPop()) {
        auto* message = static_cast<qzAnimPage::LoadMessage*>(taken);
        // Kept aside because the message is deleted before the reference is dropped. That drop
        // comes last, as it may delete the bank that owns the page.
        qzAnimBank* bank = message->bank;
        message->page->FinishLoad();
        delete message;
        bank->Release();
    }
}

namespace {
// A finished load's textures are made on the engine thread, and the bank's reference it held dropped.
void FinishLoad(qzMessage* taken) {
    auto* message = static_cast<qzAnimPage::LoadMessage*>(taken);
    qzAnimBank* bank = message->bank;
    message->page->CreateTextures(message);
    delete message;
    bank->Release();
}
} // namespace

bool qzAnimBank::TakeFinishedLoads() {
    qzMessage* taken = FinishedLoads().TryPop();
    if (!taken) return false;
    FinishLoad(taken);
    return true;
}

void qzAnimBank::FreeIdleBanks() {
    for (qzAnimBank* bank = g_banks.first; bank;) {
        // Read first, since Release may delete the bank.
        qzAnimBank* next = bank->m_allNext;
        // A count of 1 on a bank still in the cache's bucket means nobody else holds it, so this
        // Release brings the count to 0 and deletes it.
        if (bank->m_refCount == 1 && bank->m_inBucket && bank->m_loadingPages == 0) bank->Release();
        bank = next;
    }
}

void qzAnimBank::PumpPageLoads() {
    // Loads are taken first because each one drops a bank reference: a cached bank at 2 goes to 1
    // here and can be freed by the call below in the same pump.
    while (TakeFinishedLoads()) {
    }
    FreeIdleBanks();
}

void qzAnimBank::WaitForPageLoads() {
    for (;;) {
        while (TakeFinishedLoads()) {
        }
        FreeIdleBanks();
        // Tested after the queue has been drained, so loads that were already finished are never
        // slept on. The wait also ends once category 0 has no banks, even if pages of other
        // categories are still loading.
        if (g_banks.categoryBanks[0] == 0 || qzAnimPage::LoadingCount() == 0) return;
        // Asleep until the decompressor posts the next load: spinning would take the processor its
        // thread needs. The time-out looks again for what ends a wait without a post.
        if (qzMessage* taken = FinishedLoads().Receive(kPageLoadLookMs)) FinishLoad(taken);
    }
}
