/*
 * Tests animation banks from written file to destruction. A bank source is turned into bytes,
 * registered under a name by the fixture and loaded through qzAnimBankCache, which relocates the
 * bytes in place unless they are refused. RichBank serves the tests of content, sharing and
 * damage, while small page-only banks serve those of hashing, lifetime and byte counts. The cache
 * keeps one reference of its own and each GetOrLoad adds one for the caller, so a test releases
 * what it was given, and PumpPageLoads then destroys banks that the cache alone still holds.
 */
#include "engine/render/qzAnimBank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/render/qzAnimBankCache.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/resource/qzRelocation.h"
#include "tests/engine/render/AnimBankTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using anim_test::AnimBankFixture;

uint32_t Hash(const char* name) {
    return HashString(name, std::strlen(name));
}

// Two pages (the second without pixels), an animation "walk" of three frames and one "idle" without
// frames, and named entries at every level.
qzAnimBankSource RichBank() {
    qzAnimBankSource source;
    source.frameQuads = 1;
    source.pages.push_back(
        qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 16, 8, anim_test::Solid(16, 8, 0xFF00FF00u)));
    // Bounds are given in units of 1/64 of the loaded ones: left -64 loads as -1.0, and the height
    // (96 + 32) / 64 as 2.0. They don't depend on the 16 x 8 picture.
    source.pages[0].left = -64;
    source.pages[0].right = 64;
    source.pages[0].top = -32;
    source.pages[0].bottom = 96;
    source.pages[0].named.push_back(AnimNamedCircle("light", 1, 2, 3));
    qzAnimPageSource empty;
    empty.noQuadList = true;
    source.pages.push_back(empty);
    // The list holds the page index of each frame, so the middle frame shows the page without
    // pixels.
    qzAnimAnimationSource walk = qzAnimBankWriter::Animation("walk", {0, 1, 0}, 0.25f);
    // This entry has to stay first in the set: the damage test finds the text through the offset
    // in the first entry.
    walk.named.push_back(AnimNamedText("sound", "step"));
    walk.named.push_back(AnimNamedInteger("color_red", 200));
    walk.frames[1].named.push_back(AnimNamedBox("attack_collision_z", 1, 2, 3, 4));
    // The entry without data goes in before the one holding 5, so a lookup that skipped it would
    // return the second entry and be noticed.
    walk.frames[1].named.push_back(qzAnimNamedEntrySource{Hash("hole"), 0, {}, true});
    walk.frames[1].named.push_back(AnimNamedFloat("hole", 5));
    source.animations.push_back(walk);
    source.animations.push_back(qzAnimBankWriter::Animation("idle", {}, 0.1f));
    source.named.push_back(AnimNamedPoint("world_collision", 7, -8));
    return source;
}

using BankTest = AnimBankFixture;

TEST_F(BankTest, AWrittenBankLoadsWithItsPagesAnimationsAndNamedEntries) {
    const char* name = AddBank("global:rich.anb", RichBank());
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 2);
    ASSERT_TRUE(bank->HasData());
    EXPECT_EQ(bank->RefCount(), 2); // the caller's and the cache's
    EXPECT_EQ(bank->Category(), 2u);
    EXPECT_EQ(bank->PageCount(), 2u);
    EXPECT_EQ(bank->AnimationCount(), 2u);
    EXPECT_TRUE(bank->FrameQuads());
    EXPECT_FALSE(bank->Tessellate());

    qzAnimPage* page = bank->Page(0);
    EXPECT_EQ(page->bank, bank);
    EXPECT_FLOAT_EQ(page->left, -1.0f);
    EXPECT_FLOAT_EQ(page->top, -0.5f);
    EXPECT_FLOAT_EQ(page->width, 2.0f);
    EXPECT_FLOAT_EQ(page->height, 2.0f);
    EXPECT_EQ(page->ImageWidth(), 16u);
    EXPECT_EQ(page->QuadCount(), 1u);
    EXPECT_FALSE(bank->Page(1)->HasImage());
    EXPECT_EQ(bank->Page(1)->QuadCount(), 0u);
    // An index equal to the count is already out of range and gives null.
    EXPECT_EQ(bank->Page(2), nullptr);

    const qzAnimAnimation walk = bank->FindAnimation(Hash("walk"));
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk, bank->Animation(0));
    EXPECT_EQ(walk.FrameCount(), 3u);
    EXPECT_EQ(walk.Frame(1).PageIndex(), 1u);
    EXPECT_FLOAT_EQ(walk.Frame(2).Duration(), 0.25f);
    // Animations and frames are returned as small values, not pointers; one that doesn't exist
    // tests false.
    EXPECT_FALSE(walk.Frame(3));
    EXPECT_EQ(bank->FindAnimation(Hash("idle")).FrameCount(), 0u);
    EXPECT_FALSE(bank->FindAnimation(Hash("swim")));

    const uint8_t* box = qzAnimNamedSet::FindByName(walk.Frame(1).NamedSet(), "attack_collision_z");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(qzAnimNamedSet::Type(box), uint32_t(kAnimNamed_Box));
    // Offsets are in bytes and the nth value lies at 4 x n: the box's fourth value at 16, the
    // circle's third at 12, the point's second at 8 and a single integer at 4.
    EXPECT_FLOAT_EQ(qzAnimNamedSet::Float(box, 16), 4.0f);
    // The first entry with the key wins, even without data.
    EXPECT_EQ(qzAnimNamedSet::FindByName(walk.Frame(1).NamedSet(), "hole"), nullptr);
    EXPECT_STREQ(qzAnimNamedSet::Text(qzAnimNamedSet::FindByName(walk.NamedSet(), "sound")), "step");
    EXPECT_EQ(qzAnimNamedSet::U32(qzAnimNamedSet::FindByName(walk.NamedSet(), "color_red"), 4), 200u);
    EXPECT_FLOAT_EQ(qzAnimNamedSet::Float(qzAnimNamedSet::FindByName(page->NamedSet(), "light"), 12), 3.0f);
    EXPECT_FLOAT_EQ(qzAnimNamedSet::Float(qzAnimNamedSet::FindByName(bank->NamedSet(), "world_collision"), 8),
                    -8.0f);
    // A lookup covers just the set it is given; an entry of a page is not found from the bank.
    EXPECT_EQ(qzAnimNamedSet::FindByName(bank->NamedSet(), "light"), nullptr);
    bank->Release();
}

TEST_F(BankTest, TheSameNameGivesTheSameBankAndAFileIsRelocatedOnce) {
    const char* name = AddBank("global:shared.anb", RichBank());
    qzAnimBank* first = qzAnimBankCache::GetOrLoad(name, 0);
    qzAnimBank* second = qzAnimBankCache::GetOrLoad(name, 1);
    EXPECT_EQ(first, second);
    // One reference for the cache and one for each of the two calls.
    EXPECT_EQ(first->RefCount(), 3);
    EXPECT_EQ(qzAnimBankCache::Count(), 1u);
    EXPECT_EQ(qzAnimBank::BankCount(), 1u);
    EXPECT_TRUE(m_handles[0]->flags & kResourceRelocated);

    // A second bank object over the same resource reads the pointers the first relocation made.
    const std::vector<uint8_t> relocated(m_files[0]);
    // Constructed directly, because GetOrLoad would hand back the bank already cached and never
    // touch the resource again.
    qzAnimBank* other = new qzAnimBank(name, 0);
    // A second relocation would take the stored pointers for offsets and change the bytes.
    EXPECT_EQ(m_files[0], relocated);
    ASSERT_TRUE(other->HasData());
    EXPECT_EQ(other->FindAnimation(Hash("walk")).Frame(2).PageIndex(), 0u);
    other->Release();
    first->Release();
    second->Release();
}

TEST_F(BankTest, NamesWithTheSameHashAreDifferentBanks) {
    const char* a = AddBank("global:bank22261.anb", anim_test::PagesBank(1));
    const char* b = AddBank("global:bank148426.anb", anim_test::PagesBank(2));
    // The test depends on this collision: with different hashes it would pass even if the cache
    // compared nothing but hashes.
    ASSERT_EQ(Hash(a), Hash(b));
    qzAnimBank* first = qzAnimBankCache::GetOrLoad(a, 0);
    qzAnimBank* second = qzAnimBankCache::GetOrLoad(b, 0);
    EXPECT_NE(first, second);
    // The page counts differ so that each bank can be matched to its own file.
    EXPECT_EQ(first->PageCount(), 1u);
    EXPECT_EQ(second->PageCount(), 2u);
    EXPECT_EQ(qzAnimBankCache::Find(a), first);
    EXPECT_EQ(qzAnimBankCache::Find(b), second);
    first->Release();
    second->Release();
}

TEST_F(BankTest, AMissingBankIsABankWithoutData) {
    LogCapture log;
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad("global:nothing.anb", 0);
    // Callers get a bank object even when the resource is missing, so they can use the accessors
    // without a null test, and they still owe it a Release.
    ASSERT_NE(bank, nullptr);
    EXPECT_FALSE(bank->HasData());
    EXPECT_EQ(bank->PageCount(), 0u);
    EXPECT_FALSE(bank->Animation(0));
    EXPECT_EQ(bank->NamedSet(), nullptr);
    EXPECT_TRUE(log.Contains("not resident"));
    bank->Release();
}

// Copies through memcpy because an offset need not be aligned. The bytes must already exist;
// nothing here grows the file.
void PutU32(std::vector<uint8_t>& file, size_t at, uint32_t value) {
    std::memcpy(&file[at], &value, 4);
}
void PutU64(std::vector<uint8_t>& file, size_t at, uint64_t value) {
    std::memcpy(&file[at], &value, 8);
}
uint64_t GetU64(const std::vector<uint8_t>& file, size_t at) {
    uint64_t value;
    std::memcpy(&value, &file[at], 8);
    return value;
}

TEST_F(BankTest, BrokenBanksAreRefusedWithALogLineAndLeftAsTheyWere) {
    const std::vector<uint8_t> good = qzAnimBankWriter::Write(RichBank());
    // Tables hold 64-bit file offsets, so reaching a record takes two reads: the header gives the
    // table, and the table's first entry gives page 0.
    const size_t page0 = GetU64(good, GetU64(good, qzAnimBank::kPageTableAt));
    const size_t image0 = GetU64(good, page0 + qzAnimPage::kImageAt);
    const size_t walk = GetU64(good, GetU64(good, qzAnimBank::kAnimationTableAt));
    // The added 8 steps over the first table entry to the one for frame 1.
    const size_t frame1 = GetU64(good, GetU64(good, walk + qzAnimAnimation::kFrameTableAt) + 8);
    const size_t sound = GetU64(good, walk + qzAnimAnimation::kNamedSetAt + 8 + 8);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    // The numbers sit just beyond what is allowed or far past it. Page 2 is one too many for two
    // pages. 0xBF800000 is -1.0 as a float. A width of 32 needs 32 x 8 x 4 = 1024 bytes where the
    // pixels decode to 512. A page count of 1 << 30 at 8 bytes an entry is 2^33 bytes, which would
    // wrap to 0 in 32 bits and slip past a narrow bounds test.
    const Case cases[] = {
        {"cut inside the header", [](std::vector<uint8_t>& f) { f.resize(0x20); }, "no bank header"},
        {"cut inside the last record", [](std::vector<uint8_t>& f) { f.resize(f.size() - 12); }, "outside"},
        {"page table outside", [](std::vector<uint8_t>& f) { PutU64(f, qzAnimBank::kPageTableAt, f.size()); },
         "runs past"},
        {"page count too large",
         [](std::vector<uint8_t>& f) { PutU32(f, qzAnimBank::kPageCountAt, 1u << 30); }, "runs past"},
        {"frame shows a page that does not exist", [&](std::vector<uint8_t>& f) { PutU32(f, frame1, 2); },
         "shows page 2 of 2"},
        {"frame lasts a negative time", [&](std::vector<uint8_t>& f) { PutU32(f, frame1 + 4, 0xBF800000u); },
         "lasts"},
        {"unknown image format", [&](std::vector<uint8_t>& f) { PutU32(f, image0, 9); }, "unknown format 9"},
        {"image larger than its pixels", [&](std::vector<uint8_t>& f) { PutU32(f, image0 + 4, 32); },
         "decodes to"},
        {"pixels that are no LZ block", [&](std::vector<uint8_t>& f) { f[image0 + 32] = 'X'; },
         "no LZ block"},
        {"text without its end",
         [&](std::vector<uint8_t>& f) {
             // The file now stops right after the four letters, leaving no room for a terminator.
             f.resize(sound + 8 + 4);
             std::memcpy(&f[sound + 8], "step", 4);
         },
         "does not end"},
        {"named entry outside",
         [&](std::vector<uint8_t>& f) {
             // The offset itself is inside the file, but with two bytes left not even a 4-byte
             // field fits.
             PutU64(f, walk + qzAnimAnimation::kNamedSetAt + 8 + 8, f.size() - 2);
         },
         "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = good;
        c.damage(file);
        // Taken after the damage and before loading, to show later that a refused file is not
        // partly relocated.
        const std::vector<uint8_t> before = file;
        LogCapture log;
        // The case index makes each name unique; with a repeated name the cache could answer with
        // the bank of an earlier case.
        const char* name = Add(std::string("global:broken_") + std::to_string(&c - cases) + ".anb", file);
        qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 0);
        EXPECT_FALSE(bank->HasData());
        EXPECT_EQ(bank->PageCount(), 0u);
        EXPECT_TRUE(log.Contains("qzAnimBank::Relocate(ERROR)"))
            << (log.Lines().empty() ? "" : log.Lines()[0]);
        // Matching the reason as well as the refusal catches a case that is turned down by some
        // other test than the one it was written for.
        EXPECT_TRUE(log.Contains(c.message)) << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_TRUE(log.Contains("refused"));
        EXPECT_EQ(m_files.back(), before);
        EXPECT_FALSE(m_handles.back()->flags & kResourceRelocated);
        bank->Release();
    }
}

TEST_F(BankTest, ABankWhoseLastUserLeavesStaysUntilThePump) {
    const char* name = AddBank("global:pump.anb", anim_test::PagesBank(1));
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 0);
    bank->Release();
    // The cache's own reference keeps the bank alive, so it can be found again without another
    // load.
    EXPECT_EQ(qzAnimBankCache::Find(name), bank);
    // After this call the bank is destroyed and the local pointer must not be used.
    qzAnimBank::PumpPageLoads();
    EXPECT_EQ(qzAnimBankCache::Find(name), nullptr);
    EXPECT_EQ(qzAnimBank::BankCount(), 0u);
    EXPECT_EQ(qzAnimBank::CategoryBankCount(0), 0u);
}

TEST_F(BankTest, CategoriesCountBanksAndTheBytesOfTheirLoadedPages) {
    const char* name = AddBank("global:counted.anb", anim_test::PagesBank(2, 8, 4));
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 3);
    EXPECT_EQ(qzAnimBank::CategoryBankCount(3), 1u);
    bank->LoadAllPages();
    // Two pages of 8 x 4 pixels at 4 bytes each make 256 bytes, counted as soon as the pages are
    // loaded and before the pump runs.
    EXPECT_EQ(qzAnimBank::CategoryBytes(3), 2u * 8 * 4 * 4);
    EXPECT_EQ(bank->CountedBytes(), 2u * 8 * 4 * 4);
    qzAnimBank::PumpPageLoads();
    EXPECT_TRUE(bank->Page(0)->TexturesCreated());
    EXPECT_TRUE(bank->Page(1)->TexturesCreated());
    bank->ReleaseAllPages();
    // Released pages wait in a queue. The bank is let go while both are still in it, so its
    // destruction has to take them out, or the queue would be left with pages that no longer
    // exist.
    EXPECT_EQ(qzAnimPage::ReleaseQueueCount(), 2u);
    bank->Release();
    qzAnimBank::PumpPageLoads();
    // The destroyed bank takes its bytes and its pages with it.
    EXPECT_EQ(qzAnimBank::CategoryBytes(3), 0u);
    EXPECT_EQ(qzAnimBank::CategoryBankCount(3), 0u);
    EXPECT_EQ(qzAnimPage::ReleaseQueueCount(), 0u);
}

} // namespace
