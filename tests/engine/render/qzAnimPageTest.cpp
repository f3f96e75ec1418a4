/*
 * Drives animation pages through their whole life, mostly on a fake graphics device whose calls
 * and live objects can be counted. A request counts a page's bytes against a memory budget, builds
 * its quads and starts its decode; the pump then turns finished decodes into textures. The last
 * release puts the page in a queue from which later requests evict, and textures that are given up
 * wait in a release list until it is run. Budget, loading count, release queue and index buffer
 * are shared by the banks, so requests and releases have to balance. A released bank is destroyed
 * by a later pump or wait, not by the release itself.
 */
#include "engine/render/qzAnimPage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/qzEngine.h"
#include "engine/core/qzAllocator.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimBankCache.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzLzDecompressor.h"
#include "tests/engine/render/AnimBankTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ThreadState.h"

namespace {

using anim_test::AnimBankFixture;

class PageTest : public AnimBankFixture {
protected:
    // The caller owns one reference to the returned bank and must release it. The log is captured
    // only during the load, so that a failure can show its first line; tests that look for later
    // lines make their own capture.
    qzAnimBank* Load(const std::string& name, const qzAnimBankSource& source, uint32_t category = 0) {
        LogCapture log;
        qzAnimBank* bank = qzAnimBankCache::GetOrLoad(AddBank(name, source), category);
        EXPECT_TRUE(bank->HasData()) << (log.Lines().empty() ? "" : log.Lines()[0]);
        return bank;
    }

    // The bytes of level 0 of a fake texture, rows tightly packed.
    std::vector<uint8_t> Contents(const qzTexture* texture) {
        // A missing texture or a failed lock gives an empty result, so the caller's comparison
        // fails instead of crashing.
        std::vector<uint8_t> bytes;
        if (!texture || !texture->deviceTexture) return bytes;
        const uint32_t rowBytes = qzTexture::RowBytes(texture->format, texture->width);
        const uint32_t rows = qzTexture::BlockRows(texture->format, texture->height);
        sys::gpu::LockedRect locked{};
        if (texture->deviceTexture->LockRect(0, &locked, nullptr, sys::gpu::lock::kReadOnly) !=
            sys::gpu::Result::kOk)
            return bytes;
        for (uint32_t row = 0; row < rows; ++row) {
            // Rows are found by the pitch, which may be larger than the bytes of a row. For block
            // formats a row is a row of blocks: 16 x 16 in DXT1 is 4 rows of 32 bytes.
            const uint8_t* at =
                static_cast<const uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch);
            bytes.insert(bytes.end(), at, at + rowBytes);
        }
        texture->deviceTexture->UnlockRect(0);
        return bytes;
    }
};

TEST(AnimPageSizes, ImageBytesCountedByFormat) {
    struct Case {
        uint32_t format, width, height;
        uint64_t counted, decoded;
    };
    // The counted size goes by pixels and the decoded size by what the data holds. A 64 x 64
    // palette image counts as 4 bytes per pixel, 16384, but decodes to 1024 bytes of palette and
    // 4096 of indices. A 6 x 6 DXT1 image counts 6 * 6 / 2 = 18 bytes but needs 2 x 2 whole blocks
    // of 8 bytes, 32.
    const Case cases[] = {
        {kAnimImage_Argb, 64, 64, 16384, 16384},   {kAnimImage_Palette, 64, 64, 16384, 1024 + 4096},
        {kAnimImage_Dxt1, 64, 64, 2048, 2048},     {kAnimImage_Dxt5, 64, 64, 4096, 4096},
        {kAnimImage_Dxt1Pair, 64, 64, 4096, 4096}, {kAnimImage_Dxt1Pair5, 64, 64, 4096, 4096},
        {kAnimImage_Dxt1Dxt5, 64, 64, 6144, 6144}, {kAnimImage_Dxt1, 6, 6, 18, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(qzAnimPage::ImageSize(c.format, c.width, c.height), c.counted);
        EXPECT_EQ(qzAnimPage::DecodedSize(c.format, c.width, c.height), c.decoded);
    }
}

TEST_F(PageTest, APaletteImageExpandsEachIndexToItsColour) {
    qzAnimPageSource page;
    page.format = kAnimImage_Palette;
    page.width = 2;
    page.height = 1;
    // The palette comes first, 256 colours of 4 bytes, and one index byte per pixel follows it.
    page.pixels.resize(1024);
    for (uint32_t i = 0; i < 256; ++i) {
        // Entries 0 and 5, the two used below, become 0xFF000000 and 0xFF050A0F, so a wrong index
        // or a swapped channel shows.
        const uint32_t colour = 0xFF000000u | (i * 0x010203u);
        std::memcpy(&page.pixels[4 * i], &colour, 4);
    }
    page.pixels.push_back(5);
    page.pixels.push_back(0);
    qzAnimBankSource source;
    source.pages.push_back(page);
    qzAnimBank* bank = Load("global:palette.anb", source);
    qzAnimPage* p = bank->Page(0);
    p->RequestLoad(false);
    // The bytes are counted at the request, before any texture exists, and by the expanded size: 2
    // * 1 * 4 = 8.
    EXPECT_EQ(bank->CountedBytes(), 8u);
    qzAnimBank::PumpPageLoads();
    ASSERT_TRUE(p->TexturesCreated());
    EXPECT_EQ(p->mainTexture->format, uint32_t(QZ_ARGB));
    EXPECT_EQ(p->secondTexture, nullptr);
    const uint32_t expected[2] = {0xFF000000u | (5 * 0x010203u), 0xFF000000u};
    std::vector<uint8_t> want(8);
    std::memcpy(want.data(), expected, 8);
    EXPECT_EQ(Contents(p->mainTexture), want);
    p->Release();
    bank->Release();
}

TEST_F(PageTest, TwoPartFormatsMakeASecondTexture) {
    // The two pictures differ, so textures made from the wrong half of the page would fail the
    // comparison of contents.
    const std::vector<uint32_t> a = qzTextureWriter::TestPicture(16, 16),
                                b = anim_test::Solid(16, 16, 0x80FF0000u);
    struct Case {
        uint32_t format;
        uint32_t second; // texture format of the second texture
    };
    const Case cases[] = {
        {kAnimImage_Dxt1Pair, QZ_DXT1}, {kAnimImage_Dxt1Pair5, QZ_DXT1}, {kAnimImage_Dxt1Dxt5, QZ_DXT5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        qzAnimBankSource source;
        source.pages.push_back(qzAnimBankWriter::PageOfPictures(c.format, 16, 16, a, b));
        // The cache finds banks by name, so the format number in the name gives each case a bank
        // of its own.
        qzAnimBank* bank = Load("global:two" + std::to_string(c.format) + ".anb", source);
        qzAnimPage* page = bank->Page(0);
        page->RequestLoad(false);
        qzAnimBank::PumpPageLoads();
        ASSERT_TRUE(page->TexturesCreated());
        EXPECT_EQ(page->mainTexture->format, uint32_t(QZ_DXT1));
        ASSERT_NE(page->secondTexture, nullptr);
        EXPECT_EQ(page->secondTexture->format, c.second);
        EXPECT_EQ(Contents(page->mainTexture), qzTextureWriter::Convert(QZ_DXT1, 16, 16, a));
        EXPECT_EQ(Contents(page->secondTexture), qzTextureWriter::Convert(c.second, 16, 16, b));
        page->Release();
        bank->Release();
    }
}

TEST_F(PageTest, APageRequestedAgainBeforeEvictionKeepsItsTextures) {
    qzAnimBank* bank = Load("global:again.anb", anim_test::PagesBank(1));
    qzAnimPage* page = bank->Page(0);
    page->RequestLoad(false);
    EXPECT_EQ(qzAnimPage::LoadingCount(), 1u);
    EXPECT_FALSE(page->TexturesCreated());
    qzAnimBank::PumpPageLoads();
    ASSERT_TRUE(page->TexturesCreated());
    const qzTexture* texture = page->mainTexture;
    // Taken after the first load, so that any texture created later raises the count.
    const size_t created = m_rd.fake->CountCalls("CreateTexture");

    page->Release();
    EXPECT_TRUE(page->IsQueued());
    EXPECT_TRUE(page->TexturesCreated());
    // A queued page still has its textures. The request only takes it out of the queue, and no
    // decode starts, as the loading count shows.
    page->RequestLoad(false);
    EXPECT_FALSE(page->IsQueued());
    EXPECT_EQ(qzAnimPage::LoadingCount(), 0u);
    qzAnimBank::PumpPageLoads();
    EXPECT_EQ(page->mainTexture, texture);
    EXPECT_EQ(m_rd.fake->CountCalls("CreateTexture"), created);
    // One 8 x 8 page of 4 bytes per pixel is 256 bytes; the second request has not counted it
    // again.
    EXPECT_EQ(bank->CountedBytes(), 256u);
    page->Release();
    bank->Release();
}

TEST_F(PageTest, OverTheBudgetThePageReleasedFirstIsEvictedFirst) {
    qzAnimBank* bank = Load("global:evict.anb", anim_test::PagesBank(3));
    qzAnimPage::SetMemoryBudget(512); // two 8 x 8 pages
    qzAnimPage* pages[3] = {bank->Page(0), bank->Page(1), bank->Page(2)};
    pages[0]->RequestLoad(false);
    pages[1]->RequestLoad(false);
    qzAnimBank::PumpPageLoads();
    pages[0]->Release();
    pages[1]->Release();
    // The queue is evicted from its tail, which is the page released first.
    EXPECT_EQ(qzAnimPage::ReleaseQueueTail(), pages[0]);

    // Pages 0 and 1 fill the 512 bytes, so this request needs room for 256 more. The eviction
    // happens within the request, before page 2 has been decoded.
    pages[2]->RequestLoad(false);
    EXPECT_FALSE(pages[0]->TexturesCreated());
    EXPECT_EQ(pages[0]->mainTexture, nullptr);
    EXPECT_FALSE(pages[0]->IsQueued());
    EXPECT_TRUE(pages[1]->TexturesCreated());
    EXPECT_EQ(qzAnimPage::ReleaseQueueCount(), 1u);
    // Pages 1 and 2 are counted now. Page 0's bytes left the count when it was evicted, although
    // its textures are not yet freed.
    EXPECT_EQ(qzAnimBank::CategoryBytes(0), 512u);
    qzAnimBank::PumpPageLoads();
    EXPECT_TRUE(pages[2]->TexturesCreated());

    // The evicted page decodes again, while its old textures still wait for the GPU to finish.
    pages[0]->RequestLoad(false);
    // Page 2 is still in use, so page 1 is the only one that can make room.
    EXPECT_FALSE(pages[1]->TexturesCreated());
    qzAnimBank::PumpPageLoads();
    EXPECT_TRUE(pages[0]->TexturesCreated());
    // Frees the textures of the first load. The page has new ones by now, and these must survive
    // the run.
    RunReleaseLists();
    EXPECT_TRUE(pages[0]->TexturesCreated());
    ASSERT_NE(pages[0]->mainTexture, nullptr);
    EXPECT_EQ(Contents(pages[0]->mainTexture).size(), 256u);
    pages[0]->Release();
    pages[2]->Release();
    bank->Release();
}

TEST_F(PageTest, TexturesOfEvictedPagesAndDestroyedBanksLiveUntilTheGpuIsDone) {
    const char* name = AddBank("global:late.anb", anim_test::PagesBank(2));
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 0);
    // Room for a single page, so each further request has to evict.
    qzAnimPage::SetMemoryBudget(256);
    bank->Page(0)->RequestLoad(false);
    qzAnimBank::PumpPageLoads();
    bank->Page(0)->Release();
    bank->Page(1)->RequestLoad(false); // evicts page 0
    qzAnimBank::PumpPageLoads();
    EXPECT_FALSE(bank->Page(0)->TexturesCreated());
    // The evicted texture is still among the live objects here; the count falls only when the
    // release lists run.
    const size_t evicted = m_rd.fake->LiveObjects();
    RunReleaseLists();
    EXPECT_LT(m_rd.fake->LiveObjects(), evicted);

    bank->Page(1)->Release();
    bank->Release();
    // Releasing the bank destroys nothing yet. The pump takes it out of the cache, and even then
    // its device objects live on until the lists run.
    const size_t beforePump = m_rd.fake->LiveObjects();
    qzAnimBank::PumpPageLoads();
    EXPECT_EQ(qzAnimBankCache::Find(name), nullptr);
    EXPECT_EQ(m_rd.fake->LiveObjects(), beforePump);
    RunReleaseLists();
    EXPECT_LT(m_rd.fake->LiveObjects(), beforePump);
}

TEST_F(PageTest, EvictionSkipsAPageThatIsStillLoading) {
    qzAnimBank* bank = Load("global:skip.anb", anim_test::PagesBank(3));
    qzAnimPage::SetMemoryBudget(512);
    qzAnimPage* pages[3] = {bank->Page(0), bank->Page(1), bank->Page(2)};
    // Page 1 is loaded completely before page 0 is requested, so that the queue later holds one
    // page that can be evicted and one that cannot.
    pages[1]->RequestLoad(false);
    qzAnimBank::PumpPageLoads();
    pages[0]->RequestLoad(false);
    pages[0]->Release(); // released first, still decoding
    pages[1]->Release();
    ASSERT_EQ(qzAnimPage::ReleaseQueueTail(), pages[0]);
    ASSERT_TRUE(pages[0]->loading);

    // The tail, page 0, would be first in line, but its decode is still under way. It is passed
    // over and stays queued, and page 1 gives way.
    pages[2]->RequestLoad(false);
    EXPECT_TRUE(pages[0]->IsQueued());
    EXPECT_FALSE(pages[1]->IsQueued());
    EXPECT_FALSE(pages[1]->TexturesCreated());
    qzAnimBank::PumpPageLoads();
    // A page that finishes while queued still gets its textures, so a new request could use them
    // at once.
    EXPECT_TRUE(pages[0]->TexturesCreated());
    EXPECT_FALSE(pages[0]->loading);
    pages[2]->Release();
    bank->Release();
}

TEST_F(PageTest, WithOnlyLoadingPagesQueuedARequestWaitsForThemAndThenEvicts) {
    qzAnimBank* bank = Load("global:wait.anb", anim_test::PagesBank(3));
    qzAnimPage::SetMemoryBudget(512);
    qzAnimPage* pages[3] = {bank->Page(0), bank->Page(1), bank->Page(2)};
    pages[0]->RequestLoad(false);
    pages[0]->Release();
    pages[1]->RequestLoad(false);
    pages[1]->Release();
    // Both queued pages are still decoding, so there is nothing to evict yet. The request finishes
    // their loads itself and then evicts page 0, the first released. Page 1 has its textures
    // afterwards although the test never pumped.
    pages[2]->RequestLoad(false);
    EXPECT_FALSE(pages[0]->IsQueued());
    EXPECT_FALSE(pages[0]->TexturesCreated());
    EXPECT_TRUE(pages[1]->TexturesCreated());
    EXPECT_EQ(qzAnimBank::CategoryBytes(0), 512u);
    pages[2]->Release();
    bank->Release();
}

TEST_F(PageTest, NothingToEvictLoadsOverTheBudget) {
    qzAnimBank* bank = Load("global:over.anb", anim_test::PagesBank(2));
    // Less than one page of 256 bytes. With nothing in the release queue the budget does not stop
    // a load, and both pages end up counted, 512 bytes.
    qzAnimPage::SetMemoryBudget(100);
    bank->LoadAllPages();
    qzAnimBank::PumpPageLoads();
    EXPECT_TRUE(bank->Page(0)->TexturesCreated());
    EXPECT_TRUE(bank->Page(1)->TexturesCreated());
    EXPECT_EQ(qzAnimBank::CategoryBytes(0), 512u);
    bank->ReleaseAllPages();
    bank->Release();
}

TEST_F(PageTest, APageWithoutPixelsIsNeverLoadedOrCounted) {
    qzAnimBankSource source = anim_test::PagesBank(1);
    source.pages.push_back(qzAnimPageSource{});
    qzAnimBank* bank = Load("global:blank.anb", source);
    qzAnimPage* page = bank->Page(1);
    // The request leaves the use count at 0 and starts no load, so the release further down must
    // neither lower the count nor queue the page.
    page->RequestLoad(false);
    bank->LoadAllPages();
    EXPECT_EQ(page->useCount, 0);
    EXPECT_FALSE(page->loading);
    EXPECT_EQ(bank->CountedBytes(), 256u); // page 0 only
    page->Release();
    bank->ReleaseAllPages();
    EXPECT_FALSE(page->IsQueued());
    // The one queued page is page 0.
    EXPECT_EQ(qzAnimPage::ReleaseQueueCount(), 1u);
    bank->Release();
}

TEST_F(PageTest, AnUnbalancedReleaseIsRefusedWithALogLine) {
    qzAnimBank* bank = Load("global:unbalanced.anb", anim_test::PagesBank(1));
    LogCapture log;
    bank->Page(0)->Release();
    // The count stays at 0 instead of going negative, which would make the next request's count
    // wrong.
    EXPECT_EQ(bank->Page(0)->useCount, 0);
    EXPECT_FALSE(bank->Page(0)->IsQueued());
    EXPECT_TRUE(log.Contains("released more often than requested"));
    bank->Release();
}

// The wait for page loads sleeps while the decode is still to come (one that spun would take the
// processor the decompressor's thread needs, and is never seen asleep) and ends once it is done.
TEST_F(PageTest, ABankStaysWhileOneOfItsPagesIsLoadingAndTheWaitForItSleeps) {
    // Decodes wait in the decompressor's ring until its thread starts.
    qzLzDecompressor decompressor;
    qzTexture::SetDecompressor(&decompressor);
    const char* name = AddBank("global:inflight.anb", anim_test::PagesBank(1));
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 0);
    bank->Page(0)->RequestLoad(false);
    // Page and bank are both given up while the decode waits. The pump must keep the bank, because
    // the decode still belongs to one of its pages.
    bank->Page(0)->Release();
    bank->Release();
    qzAnimBank::PumpPageLoads();
    EXPECT_EQ(qzAnimBankCache::Find(name), bank);
    EXPECT_TRUE(bank->Page(0)->loading);

    std::atomic<uint32_t> waiterId{0};
    std::atomic<bool> back{false};
    // The thread uses locals of the test by reference, so it has to be joined before they go. It
    // stores its id before it waits, so that the test can watch it fall asleep.
    std::thread waiter([&] {
        waiterId = sys::CurrentThreadId();
        qzAnimBank::WaitForPageLoads();
        back = true;
    });
    EXPECT_TRUE(thread_state::SeenAsleep(waiterId)) << "the wait never slept";
    EXPECT_FALSE(back.load()) << "the wait ended before the decode";
    EXPECT_EQ(qzAnimPage::LoadingCount(), 1u);
    // Only now can the decode run, and its end is what wakes the waiter.
    ASSERT_TRUE(decompressor.StartDecompressionThread(1));
    waiter.join();
    // The wait also destroys the bank, which nobody holds any more, without a further pump.
    EXPECT_EQ(qzAnimBankCache::Find(name), nullptr);
    EXPECT_EQ(qzAnimPage::LoadingCount(), 0u);
    // The decompressor is a local, so the pointer to it is cleared before it is stopped and
    // destroyed.
    qzTexture::SetDecompressor(nullptr);
    decompressor.StopDecompressionThread();
}

// A decompressor stopped with a page's decode queued never completes it: once the decodes are
// abandoned (from another thread, as the shutdown does), the engine thread's wait for page loads ends
// and the page is a failed load. A page asked for after the stop is refused and counted once.
TEST_F(PageTest, DecodesAStoppedDecompressorNeverRunsAreAbandonedAndTheWaitEnds) {
    const struct {
        const char* name;
        bool requestBeforeStop;
        const char* line; // the log line the load leaves, none when empty
    } cases[] = {
        {"queued before the stop", true, ""},
        {"refused after the stop", false, "decode of a page of \"global:refused.anb\" refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        qzLzDecompressor decompressor; // its thread never starts: decodes wait in its ring
        qzTexture::SetDecompressor(&decompressor);
        const char* name = AddBank(c.requestBeforeStop ? "global:queued.anb" : "global:refused.anb",
                                   anim_test::PagesBank(1));
        qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 0);
        // The two cases differ only in whether the stop comes before or after the request: the
        // decode is either turned away or left in the ring for good.
        if (!c.requestBeforeStop) decompressor.StopDecompressionThread();
        bank->Page(0)->RequestLoad(false);
        if (c.requestBeforeStop) decompressor.StopDecompressionThread();
        // A refused decode counts as loading too, until the wait below has dealt with it.
        EXPECT_EQ(qzAnimPage::LoadingCount(), 1u);
        bank->Page(0)->Release();
        bank->Release();

        // Joined at once, so the decodes are already abandoned when the wait begins; otherwise it
        // would have nothing to end it.
        std::thread([] { qzAnimBank::AbandonDecodes(); }).join();
        qzAnimBank::WaitForPageLoads();
        EXPECT_EQ(qzAnimPage::LoadingCount(), 0u);
        EXPECT_EQ(qzAnimBankCache::Find(name), nullptr);
        // With its load failed and no reference left, the bank is destroyed as after an ordinary
        // load.
        EXPECT_EQ(qzAnimBank::BankCount(), 0u);
        if (*c.line) EXPECT_TRUE(log.Contains(c.line));
        else EXPECT_FALSE(log.Contains("refused"));
        // Nothing is left to abandon twice.
        qzAnimBank::AbandonDecodes();
        qzAnimBank::PumpPageLoads();
        // Abandoning a load that is already finished must not lower the count a second time.
        EXPECT_EQ(qzAnimPage::LoadingCount(), 0u);
        qzTexture::SetDecompressor(nullptr);
    }
}

TEST_F(PageTest, QuadCornersAreShiftedHalfAPixelIntoWorldUnits) {
    qzAnimBankSource source = anim_test::PagesBank(1, 32, 16);
    // The quad runs from its corner (0, 16) with u, v = 0, 0 to the opposite corner (32, 0) with
    // 1, 1.
    source.pages[0].quads = {{0, 16, 0, 0, 32, 0, 1, 1}};
    qzAnimBank* bank = Load("global:quads.anb", source);
    std::vector<qzAnimQuadVertex> v;
    ASSERT_TRUE(bank->Page(0)->QuadVertices(&v));
    ASSERT_EQ(v.size(), 4u);
    const float k = 1.0f / 64;
    // A pixel corner (x, y) becomes ((x - 0.5) / 64, (y + 0.5) / 64), so (32, 0) gives 31.5 / 64
    // and 0.5 / 64. The vertices go round the quad from its first corner: along x, then down y,
    // then back.
    const qzAnimQuadVertex want[4] = {{-0.5f * k, 16.5f * k, 0, 0, 0},
                                      {31.5f * k, 16.5f * k, 0, 1, 0},
                                      {31.5f * k, 0.5f * k, 0, 1, 1},
                                      {-0.5f * k, 0.5f * k, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, want[i].x);
        EXPECT_FLOAT_EQ(v[i].y, want[i].y);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_FLOAT_EQ(v[i].u, want[i].u);
        EXPECT_FLOAT_EQ(v[i].v, want[i].v);
    }
    bank->Release();
}

TEST_F(PageTest, TessellatedQuadsAreCutIntoEightPixelTiles) {
    qzAnimBankSource source = anim_test::PagesBank(1, 32, 16);
    source.tessellate = 1;
    source.pages[0].quads = {{0, 10, 0, 0, 20, 0, 1, 1}}; // 3 x 2 tiles
    qzAnimBank* bank = Load("global:tiles.anb", source);
    std::vector<qzAnimQuadVertex> v;
    ASSERT_TRUE(bank->Page(0)->QuadVertices(&v));
    // 20 x 10 pixels need 3 tiles across and 2 down, the last of each cut short, and each tile has
    // 4 vertices of its own.
    ASSERT_EQ(v.size(), 6u * 4);
    const float k = 1.0f / 64;
    // First tile: A at the quad's corner, B eight pixels along.
    EXPECT_FLOAT_EQ(v[0].x, -0.5f * k);
    EXPECT_FLOAT_EQ(v[0].y, 10.5f * k);
    // The tile ends at pixel 8, which is 7.5 after the shift. The texture coordinates are cut in
    // proportion: u = 8 / 20 = 0.4, and v below is 8 / 10 = 0.8.
    EXPECT_FLOAT_EQ(v[1].x, 7.5f * k);
    EXPECT_FLOAT_EQ(v[1].u, 0.4f);
    EXPECT_FLOAT_EQ(v[3].y, 2.5f * k);
    EXPECT_FLOAT_EQ(v[3].v, 0.8f);
    // Last tile: C at the quad's opposite corner.
    EXPECT_FLOAT_EQ(v[23].x, 16.0f * k - 0.5f * k);
    // The last tile starts at x = 16 and is only 4 pixels wide and 2 high, so it ends exactly at
    // the quad's edge instead of at pixel 24.
    EXPECT_FLOAT_EQ(v[22].x, 19.5f * k);
    EXPECT_FLOAT_EQ(v[22].y, 0.5f * k);
    EXPECT_FLOAT_EQ(v[22].u, 1.0f);
    EXPECT_FLOAT_EQ(v[22].v, 1.0f);

    // Too many tiles for 16-bit indices: no quads, with a log line.
    source.pages[0].quads = {{0, 2048, 0, 0, 2048, 0, 1, 1}};
    // 2048 / 8 = 256 tiles each way make 65536 quads. With 4 vertices per quad, 16-bit indices
    // reach 65536 vertices, or 16384 quads.
    qzAnimBank* huge = Load("global:hugetiles.anb", source);
    EXPECT_FALSE(huge->Page(0)->QuadVertices(&v));
    LogCapture log;
    EXPECT_FALSE(huge->Page(0)->BuildQuads(false));
    EXPECT_TRUE(log.Contains("needs more than 16384 quads"));
    huge->Release();
    bank->Release();
}

TEST_F(PageTest, LoadingBuildsTheQuadBufferAndGrowsTheSharedIndexBuffer) {
    qzAnimBankSource source = anim_test::PagesBank(2);
    // 40 quads are more than the 32 the index buffer starts with, so page 1 forces it to grow.
    source.pages[1].quads.assign(40, qzAnimQuad{0, 8, 0, 0, 8, 0, 1, 1});
    qzAnimBank* bank = Load("global:indices.anb", source);
    bank->Page(0)->RequestLoad(false);
    // The request builds the quads itself; no pump is needed for them, unlike for the textures.
    ASSERT_NE(bank->Page(0)->quadBuffer, nullptr);
    EXPECT_EQ(bank->Page(0)->quadBuffer->vertexCount, 4u);
    EXPECT_EQ(bank->Page(0)->quadBuffer->vertexFormat, 5);
    // Five floats for each vertex: x, y, z, u and v.
    EXPECT_EQ(bank->Page(0)->quadBuffer->stride, 20u);
    EXPECT_EQ(qzAnimPage::QuadIndexCapacity(), 32u);
    ASSERT_NE(qzAnimPage::QuadIndexBuffer(), nullptr);
    // Each quad is two triangles, 6 indices, so 32 quads take 192 indices.
    EXPECT_EQ(qzAnimPage::QuadIndexBuffer()->indexCount, 32u * 6);
    EXPECT_EQ(qzAnimPage::QuadIndexBuffer()->bytesPerIndex, 2u);
    bank->Page(1)->RequestLoad(false);
    EXPECT_EQ(bank->Page(1)->BuiltQuadCount(), 40u);
    // The buffer grows to exactly the number of quads asked for, and both pages share it.
    EXPECT_EQ(qzAnimPage::QuadIndexCapacity(), 40u);
    EXPECT_EQ(qzAnimPage::QuadIndexBuffer()->indexCount, 40u * 6);
    bank->ReleaseAllPages();
    bank->Release();
}

TEST_F(PageTest, ADestroyedBankTakesItsDynamicQuadsOutOfTheFlipAtOnce) {
    InitMemoryPools();
    qzEngine engine;
    qzDynamicBufferList& flip = engine.DynamicBuffers();
    const char* name = AddBank("global:dynamic.anb", anim_test::PagesBank(1));
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 0);
    qzAnimPage* page = bank->Page(0);
    // The argument true asks for a dynamic quad buffer, which is entered in the engine's flip list
    // as well.
    page->RequestLoad(true);
    ASSERT_NE(page->quadBuffer, nullptr);
    EXPECT_TRUE(page->quadBuffer->IsDynamic());
    EXPECT_EQ(page->quadBuffer->vertexCount, 4u);
    EXPECT_EQ(flip.Count(), 1u);
    page->Release();
    bank->Release();
    qzAnimBank::PumpPageLoads();
    ASSERT_EQ(qzAnimBankCache::Find(name), nullptr);
    // The records wait for the GPU worker, but no later flip may record an upload of their buffer.
    EXPECT_EQ(flip.Count(), 0u);
    // Run while the engine and its flip list, locals of this test, still exist.
    RunReleaseLists();
}

TEST_F(PageTest, ABankDestroyedWhileTheReleaseListIsFullLeavesItsTexturesAlone) {
    qzAnimBank* bank = Load("global:full.anb", anim_test::PagesBank(1));
    // The first page's address is also that of the bank's page array. It is kept because the test
    // has to free the array after the bank is gone.
    qzAnimPage* pages = bank->Page(0);
    pages->RequestLoad(false);
    qzAnimBank::PumpPageLoads();
    ASSERT_TRUE(pages->TexturesCreated());
    pages->Release();
    LogCapture log;
    qzGpuReleaseList& list = qzGpuReleaseList::Current();
    // Fills the list with records that name no object, until Queue returns false.
    while (list.Queue(qzGpuReleaseList::kKind_None, nullptr)) {
    }
    // Drops what filling the list may have logged, so that the line checked below comes from
    // destroying the bank.
    log.Clear();
    const size_t live = m_rd.fake->LiveObjects();
    bank->Release();
    qzAnimBank::PumpPageLoads();
    // The bank is gone even though its textures could not be queued; the pages and what they own
    // are left behind rather than freed at once.
    EXPECT_EQ(qzAnimBank::BankCount(), 0u);
    // The frame being drawn may still use the textures.
    EXPECT_EQ(m_rd.fake->LiveObjects(), live);
    EXPECT_TRUE(log.Contains("release list full"));
    // Emptying the list gives it room again, and then the test deletes the pages the bank left.
    list.Rewind();
    qzAnimPage::DeleteArray(pages);
}

TEST_F(PageTest, WaitingForPageLoadsFinishesThemButDoesNotWaitForBanksInUse) {
    qzAnimBank* held = Load("global:held.anb", anim_test::PagesBank(1));
    qzAnimBank* dropped = Load("global:dropped.anb", anim_test::PagesBank(1));
    held->Page(0)->RequestLoad(false);
    // This bank has no user and no load under way, so the wait destroys it, while the other one
    // only has its load finished.
    dropped->Release();
    qzAnimBank::WaitForPageLoads();
    EXPECT_TRUE(held->Page(0)->TexturesCreated());
    // The bank still held is the one that remains. A wait for all banks to go would never return
    // here.
    EXPECT_EQ(qzAnimBank::BankCount(), 1u);
    EXPECT_EQ(qzAnimBank::CategoryBankCount(0), 1u);
    held->Page(0)->Release();
    held->Release();
}

TEST_F(PageTest, PagesDecodeOnTheDecompressionWorkers) {
    qzLzDecompressor decompressor;
    // The workers run before the pages are requested, so decodes can start at once and finish in
    // any order.
    ASSERT_TRUE(decompressor.StartDecompressionThread(2));
    qzTexture::SetDecompressor(&decompressor);
    qzAnimBank* bank = Load("global:workers.anb", anim_test::PagesBank(3, 16, 16));
    bank->LoadAllPages();
    qzAnimBank::WaitForPageLoads();
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(bank->Page(i)->TexturesCreated());
        // Each page has a colour of its own, 0xFF000010 plus its index, so a decode written to the
        // wrong page would show.
        EXPECT_EQ(Contents(bank->Page(i)->mainTexture),
                  std::vector<uint8_t>(qzAnimBankWriter::PageOfPicture(
                                           kAnimImage_Argb, 16, 16, anim_test::Solid(16, 16, 0xFF000010u + i))
                                           .pixels));
    }
    EXPECT_EQ(qzAnimPage::LoadingCount(), 0u);
    // Detached only after the wait has finished the loads, so no decode is left behind when the
    // workers stop.
    qzTexture::SetDecompressor(nullptr);
    decompressor.StopDecompressionThread();
    bank->ReleaseAllPages();
    bank->Release();
}

} // namespace
