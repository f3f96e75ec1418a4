/*
 * Runs the texture cache against a fake render device that records its calls, with texture files
 * built in memory and registered with a resource manager by name. Acquire hands out a texture,
 * FinishUploads makes it ready, and the last Release leaves it idle, from where a tight byte
 * budget or ReleaseIdle can remove it. A removed texture is only queued, in one of two
 * process-wide release lists picked by the device's updateFrameIndex, and is destroyed when that
 * list runs. The last test plays the file reader itself through a message queue.
 */
#include "engine/render/qzTextureCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzLzWriter.h"
#include "tools/qzTextureWriter.h"

namespace {

// 16 x 16 pixels of 4 bytes: 1 KB each.
constexpr uint64_t kTextureBytes = 1024;

// XOR with the seed changes the pixels and nothing else, so files of one size differ in content.
// At the default size the body decodes to 16 x 16 x 4 = 1024 bytes, which is kTextureBytes.
std::vector<uint8_t> TexFile(uint32_t seed, uint32_t width = 16, uint32_t height = 16) {
    std::vector<uint32_t> picture = qzTextureWriter::TestPicture(width, height);
    for (uint32_t& pixel : picture) pixel ^= seed;
    return qzTextureWriter::WritePicture(QZ_ARGB, width, height, picture);
}

class TextureCacheTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body. The calls logged while the device was made are
    // dropped, so the counts in a test begin at zero, and the release lists are emptied because
    // they are shared by every test in the process.
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        m_rd.fake->TakeCalls();
        ClearReleaseLists();
    }
    // The lists run while the device is still published, since a queued texture may hold objects
    // of this test's device.
    void TearDown() override {
        ClearReleaseLists();
        m_rd.device.Unpublish();
    }

    // Registers the bytes under name, as a loaded pak would.
    void Add(const std::string& name, std::vector<uint8_t> bytes) {
        // The fixture keeps the bytes for its whole life, and a deque does not move its elements
        // when it grows, so the addresses handed to the manager stay good.
        m_files.push_back(std::move(bytes));
        std::vector<uint8_t>& kept = m_files.back();
        // data() of an empty vector may be null. A file of zero bytes is registered with a real
        // address and size 0 instead.
        static uint8_t empty = 0;
        m_handles.push_back(
            m_manager.Acquire(name.c_str(), kept.empty() ? &empty : kept.data(), uint32_t(kept.size())));
    }
    // Frees what the release lists hold, as the GPU worker does once the GPU is done.
    static void ClearReleaseLists() {
        // Run frees what the records name and Rewind empties the list, so the two go together; a
        // leftover record would count in a later test's Used().
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
    }
    // Acquires, finishes the upload and releases: the texture ends idle and ready.
    qzTexture* Use(const char* name) {
        // The upload must finish before the release, because eviction passes over idle textures
        // that are not ready. With no decompressor set here, one FinishUploads call is enough. The
        // returned pointer is good only until the texture is evicted and its release list runs.
        qzTexture* texture = m_cache.Acquire(name);
        m_cache.FinishUploads();
        m_cache.Release(name);
        return texture;
    }
    // Counts from the last TakeCalls on, since taking the calls empties the record.
    size_t Count(const char* call) const { return m_rd.fake->CountCalls(call); }

    // Members are destroyed in reverse order, so the device outlives the cache, the manager and
    // the file bytes.
    render_test::FakeRenderDevice m_rd;
    std::deque<std::vector<uint8_t>> m_files;
    qzResourceManager m_manager; // no reader: a name no file was added for is missing at once
    // In the order of the Add calls. Each handle carries the one reference Add took, which is why
    // an unused file shows a RefCount of 1.
    std::vector<qzResourceHandle*> m_handles;
    // Destroyed first: it gives its handles back before the manager goes.
    qzTextureCache m_cache{&m_manager};
};

// Two acquires need two releases: after the first the texture is still held, and only the second
// moves it to the idle ones. It keeps its entry there.
TEST_F(TextureCacheTest, ANameAcquiredTwiceSharesOneTextureUntilBothAreReleased) {
    Add("ui:a.tex", TexFile(1));
    qzTexture* first = m_cache.Acquire("ui:a.tex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_cache.Acquire("ui:a.tex"), first);
    EXPECT_EQ(m_cache.References("ui:a.tex"), 2);
    EXPECT_EQ(Count("CreateTexture"), 2u); // device and staging texture, once
    m_cache.Release("ui:a.tex");
    EXPECT_EQ(m_cache.IdleCount(), 0u);
    m_cache.Release("ui:a.tex");
    EXPECT_EQ(m_cache.IdleCount(), 1u);
    EXPECT_EQ(m_cache.EntryCount(), 1u);

    LogCapture log;
    m_cache.Release("ui:a.tex"); // one too many
    m_cache.Release("ui:unknown.tex");
    // Still 0 and not below, so a surplus release cannot upset the next acquire. An idle entry
    // gives 0, while a name without an entry gives -1.
    EXPECT_EQ(m_cache.References("ui:a.tex"), 0);
    EXPECT_EQ(m_cache.IdleCount(), 1u);
    EXPECT_TRUE(log.Contains("more often than acquired"));
}

TEST_F(TextureCacheTest, FinishUploadsMakesTheTextureReadyAndLetsItsFileGo) {
    const std::vector<uint8_t> file = TexFile(2);
    Add("ui:a.tex", file);
    qzTexture* texture = m_cache.Acquire("ui:a.tex");
    EXPECT_FALSE(texture->IsReady());
    EXPECT_EQ(m_cache.PendingCount(), 1u);
    EXPECT_EQ(m_handles[0]->RefCount(), 2); // the cache holds the file while it uploads
    // The bytes count against the budget from Acquire on, before the upload is finished.
    EXPECT_EQ(m_cache.ByteTotal(), kTextureBytes);
    m_cache.FinishUploads();
    EXPECT_TRUE(texture->IsReady());
    EXPECT_EQ(m_cache.PendingCount(), 0u);
    // Only the reference from Add is left. The pixels are on the device by now, so the cache no
    // longer needs the file.
    EXPECT_EQ(m_handles[0]->RefCount(), 1);
    EXPECT_EQ(texture->width, 16u);
    EXPECT_EQ(texture->format, uint32_t(QZ_ARGB));
    m_cache.Release("ui:a.tex");
}

TEST_F(TextureCacheTest, AnIdleTextureAcquiredAgainIsReusedWithoutReload) {
    Add("ui:a.tex", TexFile(3));
    qzTexture* texture = Use("ui:a.tex");
    // Taken after the first load, so any growth below would mean the texture was made a second
    // time.
    const size_t created = Count("CreateTexture");
    EXPECT_EQ(m_cache.IdleCount(), 1u);
    EXPECT_EQ(m_cache.Acquire("ui:a.tex"), texture);
    EXPECT_EQ(m_cache.IdleCount(), 0u);
    EXPECT_EQ(Count("CreateTexture"), created);
    m_cache.Release("ui:a.tex");
}

TEST_F(TextureCacheTest, EvictionTakesTheOldestReleasedReadyTextureWithinTheBudget) {
    const char* names[] = {"ui:a.tex", "ui:b.tex", "ui:c.tex", "ui:d.tex", "ui:e.tex"};
    for (uint32_t i = 0; i < 5; ++i) Add(names[i], TexFile(i + 10));
    // Room for three textures, 3072 bytes. a, b and c fill it; d would make 4096, so a goes and
    // the total is 3072 again; e then pushes b out the same way, leaving c, d and e.
    m_cache.SetBudget(3 * kTextureBytes);
    qzTexture* a = Use("ui:a.tex");
    Use("ui:b.tex");
    // c is released before its upload finished: not ready, so it is passed over.
    qzTexture* c = m_cache.Acquire("ui:c.tex");
    m_cache.Release("ui:c.tex");
    EXPECT_EQ(m_cache.ByteTotal(), 3 * kTextureBytes);

    // d stays acquired to the end, so it cannot be the one evicted when e needs room.
    qzTexture* d = m_cache.Acquire("ui:d.tex");
    EXPECT_EQ(m_cache.ByteTotal(), 3 * kTextureBytes);
    // -1 means the cache has no entry under this name any more, where 0 would mean idle.
    EXPECT_EQ(m_cache.References("ui:a.tex"), -1);
    EXPECT_EQ(m_cache.References("ui:b.tex"), 0);
    EXPECT_EQ(m_cache.References("ui:c.tex"), 0);
    EXPECT_FALSE(c->IsReady());
    (void)a; // queued, freed by the release list

    // The next one takes b, the oldest ready idle one; c is still uploading.
    qzTexture* e = m_cache.Acquire("ui:e.tex");
    EXPECT_EQ(m_cache.References("ui:b.tex"), -1);
    EXPECT_EQ(m_cache.References("ui:c.tex"), 0);
    EXPECT_EQ(m_cache.ByteTotal(), 3 * kTextureBytes);
    EXPECT_EQ(m_cache.EntryCount(), 3u);
    EXPECT_NE(d, e);
    m_cache.Release("ui:d.tex");
    m_cache.Release("ui:e.tex");
}

TEST_F(TextureCacheTest, AnEvictedTextureGoesOnlyWhenItsFramesReleaseListRuns) {
    Add("ui:a.tex", TexFile(4));
    Add("ui:b.tex", TexFile(5));
    m_cache.SetBudget(kTextureBytes);
    // Sends evicted textures to list 1. List 0 is checked to stay empty, which shows that the
    // index is followed.
    m_rd.device.updateFrameIndex = 1;
    qzTexture* a = Use("ui:a.tex");
    // The device texture is created before its staging texture, so the first call names it. Taking
    // the calls also removes the destruction of a's staging texture, which would otherwise spoil
    // the count of destroyed objects below.
    const std::string device = render_test::MadeBy(m_rd.fake->TakeCalls().at(0));
    // The budget holds one texture and a is idle and ready, so making room for b evicts a.
    m_cache.Acquire("ui:b.tex");
    EXPECT_EQ(m_cache.References("ui:a.tex"), -1);
    // Queued into the update-side frame's list, nothing destroyed yet.
    EXPECT_EQ(qzGpuReleaseList::Get(0).Used(), 0u);
    ASSERT_EQ(qzGpuReleaseList::Get(1).Used(), sizeof(qzGpuReleaseRecordFlags));
    qzGpuReleaseRecordFlags record; // packed: copied out rather than read in place
    std::memcpy(&record, qzGpuReleaseList::Get(1).Start(), sizeof record);
    EXPECT_EQ(record.code, uint32_t(qzGpuReleaseList::kKind_Texture));
    const void* object = record.object;
    EXPECT_EQ(object, a);
    EXPECT_EQ(record.flagC, 1);
    EXPECT_EQ(m_rd.fake->CountCalls("Destroyed"), 0u);
    // Drops the calls that made b, so the exact comparison below sees only what Run does.
    m_rd.fake->TakeCalls();
    EXPECT_EQ(qzGpuReleaseList::Get(1).Run(), 1u);
    qzGpuReleaseList::Get(1).Rewind();
    EXPECT_EQ(m_rd.fake->TakeCalls(), std::vector<std::string>{"Destroyed(" + device + ")"});
    m_cache.Release("ui:b.tex");
}

// Before a device goes, every idle texture that is done goes with its frame's release list, whatever the
// budget; one still held, and one still uploading, stay. A name acquired again is read again, so no
// texture of the old device is handed out.
TEST_F(TextureCacheTest, ReleasingTheIdleOnesLetsEveryDoneIdleTextureGo) {
    // name[3] is the letter after the colon, 97 for a up to 100 for d, which gives four different
    // pictures.
    for (const char* name : {"ui:a.tex", "ui:b.tex", "ui:c.tex", "ui:d.tex"})
        Add(name, TexFile(uint32_t(name[3])));
    m_rd.device.updateFrameIndex = 1;
    qzTexture* a = Use("ui:a.tex");
    Use("ui:b.tex");
    qzTexture* held = m_cache.Acquire("ui:c.tex");
    m_cache.FinishUploads();
    m_cache.Acquire("ui:d.tex"); // still uploading when released
    m_cache.Release("ui:d.tex");
    // a, b and d are idle, but d was released before its upload finished; c is still held.
    ASSERT_EQ(m_cache.IdleCount(), 3u);
    LogCapture log;
    m_cache.ReleaseIdle();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(m_cache.References("ui:a.tex"), -1);
    EXPECT_EQ(m_cache.References("ui:b.tex"), -1);
    EXPECT_EQ(m_cache.References("ui:c.tex"), 1);
    EXPECT_EQ(m_cache.References("ui:d.tex"), 0);
    EXPECT_EQ(m_cache.IdleCount(), 1u);
    // c and d remain, 1024 bytes each, whether or not they are ready.
    EXPECT_EQ(m_cache.ByteTotal(), 2 * kTextureBytes);
    EXPECT_EQ(qzGpuReleaseList::Get(1).Used(), 2 * sizeof(qzGpuReleaseRecordFlags));
    EXPECT_EQ(qzGpuReleaseList::Get(1).Run(), 2u);
    qzGpuReleaseList::Get(1).Rewind();
    (void)a; // freed by the release list
    const size_t created = Count("CreateTexture");
    qzTexture* again = m_cache.Acquire("ui:a.tex");
    EXPECT_GT(Count("CreateTexture"), created) << "made again from its file";
    // c was held throughout, so its old texture is shared again. This is its second reference,
    // hence the two releases of c at the end.
    EXPECT_EQ(m_cache.Acquire("ui:c.tex"), held);
    m_cache.FinishUploads();
    EXPECT_TRUE(again->IsReady());
    for (const char* name : {"ui:a.tex", "ui:c.tex", "ui:c.tex"}) m_cache.Release(name);
}

// a fits the budget of 1024 bytes exactly and logs nothing. b needs 1024 more while a is held, so
// nothing can be evicted; the cache still serves b, stands at 2048 bytes and logs the excess.
TEST_F(TextureCacheTest, OverTheBudgetWithNothingToEvictTheCacheGrowsAndSaysSo) {
    Add("ui:a.tex", TexFile(6));
    Add("ui:b.tex", TexFile(7));
    m_cache.SetBudget(kTextureBytes);
    LogCapture log;
    qzTexture* a = m_cache.Acquire("ui:a.tex");
    EXPECT_TRUE(log.Lines().empty());
    qzTexture* b = m_cache.Acquire("ui:b.tex");
    EXPECT_NE(a, b);
    EXPECT_EQ(m_cache.ByteTotal(), 2 * kTextureBytes);
    EXPECT_EQ(m_cache.EntryCount(), 2u);
    EXPECT_TRUE(log.Contains("over the budget")) << log.Lines().size();
    m_cache.Release("ui:a.tex");
    m_cache.Release("ui:b.tex");
}

TEST_F(TextureCacheTest, NamesWithTheSameHashAreDifferentTextures) {
    const char* first = "ui:t62122.tex";
    const char* second = "ui:t95605.tex";
    // The test means something only while these two names collide. If the hash function changes,
    // this stops the test, and a new pair of names is needed.
    ASSERT_EQ(HashString(first, std::strlen(first)), HashString(second, std::strlen(second)));
    Add(first, TexFile(8, 16, 16));
    // A different size from the first file, so the widths below show which file each texture came
    // from.
    Add(second, TexFile(9, 8, 4));
    qzTexture* a = m_cache.Acquire(first);
    qzTexture* b = m_cache.Acquire(second);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->width, 16u);
    EXPECT_EQ(b->width, 8u);
    // The release has to find its entry by the full name; going by the hash alone could lower the
    // count of the first one.
    m_cache.Release(second);
    EXPECT_EQ(m_cache.References(first), 1);
    EXPECT_EQ(m_cache.References(second), 0);
    EXPECT_EQ(m_cache.Acquire(first), a);
    m_cache.Release(first);
    m_cache.Release(first);
}

TEST_F(TextureCacheTest, ABrokenFileGivesAMissingTextureAndALogLine) {
    // Puts the three fields at offsets 0, 4 and 8 and leaves the rest of the header zero.
    auto header = [](uint32_t format, uint32_t width, uint32_t height) {
        std::vector<uint8_t> bytes(qzTextureCache::kHeaderSize, 0);
        std::memcpy(&bytes[0], &format, 4);
        std::memcpy(&bytes[4], &width, 4);
        std::memcpy(&bytes[8], &height, 4);
        return bytes;
    };
    auto withBody = [](std::vector<uint8_t> head, const std::vector<uint8_t>& body) {
        head.insert(head.end(), body.begin(), body.end());
        return head;
    };
    const std::vector<uint8_t> good = TexFile(1);
    // The compressed pixels alone, which decode to 1024 bytes. Put behind another header they give
    // a file whose two halves disagree.
    const std::vector<uint8_t> body(good.begin() + qzTextureCache::kHeaderSize, good.end());
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 4); // no end token
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    // Each file fails at a different point. ui:size.tex announces 16 x 8 x 4 = 512 bytes over a
    // body of 1024. ui:huge.tex would need 2 to the power of 34 bytes, which wraps to 0 in 32
    // bits. ui:cut.tex has a good header and fails only in the decoding.
    const Case cases[] = {
        {"ui:empty.tex", {}, "no texture file"},
        {"ui:short.tex", std::vector<uint8_t>(good.begin(), good.begin() + 31), "no texture file"},
        {"ui:format.tex", withBody(header(13, 16, 16), body), "unknown format 13"},
        {"ui:nowidth.tex", withBody(header(QZ_ARGB, 0, 16), body), "is 0 x 16 pixels"},
        {"ui:huge.tex", withBody(header(QZ_ARGB, 0x10000000, 16), body), "pixels"},
        {"ui:size.tex", withBody(header(QZ_ARGB, 16, 8), body), "gives no texture"},
        {"ui:nolz.tex", withBody(header(QZ_ARGB, 16, 16), std::vector<uint8_t>(1024, 0xAB)),
         "gives no texture"},
        {"ui:cut.tex", cut, "did not decode"},
        {"ui:missing.tex", {}, "no texture file"}, // never added: the manager finds no file
    };
    for (const Case& c : cases) {
        if (std::strcmp(c.name, "ui:missing.tex") != 0) Add(c.name, c.bytes);
    }
    // Taken before the first acquire. Each case must return to this number, so a failed texture
    // leaves no device or staging texture behind.
    const size_t live = m_rd.fake->LiveObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        qzTexture* texture = m_cache.Acquire(c.name);
        ASSERT_NE(texture, nullptr);
        m_cache.FinishUploads();
        // Ready means that nothing is outstanding, not that there is a picture: users must still
        // expect a null deviceTexture.
        EXPECT_TRUE(texture->IsReady());
        EXPECT_EQ(texture->deviceTexture, nullptr);
        EXPECT_TRUE(log.Contains(c.line));
        // A texture that failed takes nothing from the budget.
        EXPECT_EQ(m_cache.ByteTotal(), 0u);
        EXPECT_EQ(m_rd.fake->LiveObjects(), live);
        m_cache.Release(c.name);
    }
    EXPECT_EQ(m_cache.PendingCount(), 0u);
}

TEST_F(TextureCacheTest, AFileStillBeingReadIsMadeIntoATextureWhenItArrives) {
    qzMessageQueue reads;
    // With a queue the manager posts a read request for an unknown name instead of calling it
    // missing at once.
    qzResourceManager manager(&reads);
    {
        // In a scope of its own, so the cache has given its handle back before the handles are
        // counted.
        qzTextureCache cache(&manager);
        qzTexture* texture = cache.Acquire("later.tex");
        // The file has not arrived, so this call has nothing to work on, and the texture has
        // neither device objects nor bytes in the budget.
        cache.FinishUploads();
        EXPECT_FALSE(texture->IsReady());
        EXPECT_EQ(cache.ByteTotal(), 0u);
        EXPECT_EQ(m_rd.fake->CountCalls("CreateTexture"), 0u);

        // The reader's side.
        qzMessage* request = reads.TryPop();
        ASSERT_NE(request, nullptr);
        // The request carries the handle in arg0 and a char array in arg1. Whoever takes the
        // request frees the array and the message, as done below.
        auto* handle = reinterpret_cast<qzResourceHandle*>(request->arg0);
        const std::vector<uint8_t> file = TexFile(11);
        handle->data = static_cast<uint8_t*>(std::malloc(file.size()));
        std::memcpy(handle->data, file.data(), file.size());
        handle->size = uint32_t(file.size());
        // The data and size must be in place before this call, which marks the file as arrived.
        manager.CompleteLoad(handle);
        // Gives back the reader's own reference. The cache still holds one, so the handle lives on
        // until the upload is done.
        manager.Release(handle);
        delete[] reinterpret_cast<char*>(request->arg1);
        delete request;

        // Finds the file arrived, creates the texture from it and finishes the upload in one call,
        // as no worker decodes here.
        cache.FinishUploads();
        EXPECT_TRUE(texture->IsReady());
        EXPECT_NE(texture->deviceTexture, nullptr);
        EXPECT_EQ(cache.ByteTotal(), kTextureBytes);
        cache.Release("later.tex");
    }
    EXPECT_EQ(manager.HandleCount(), 0u);
}

} // namespace
