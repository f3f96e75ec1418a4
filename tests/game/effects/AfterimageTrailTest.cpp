/*
 * Checks a trail that stores an owner's past looks and positions in a ring and shows a few evenly
 * spaced records as faint copies of it. The tests put up a frame of the owner's sheet with Show,
 * store it with RecordOwner, then compare the images' textures or the draws that Draw queues. The
 * ring holds image count × spacing records, and the expected frames follow from that product.
 * Texture sets are counted references, so one test also runs whole frames and compares the counts
 * once the trail is gone.
 */
#include "game/effects/AfterimageTrail.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/core/Rect.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "tests/game/effects/EffectTestWorld.h"

namespace {

using effect_test::BatchAlpha;
using effect_test::QueuedDraws;

class AfterimageTrailTest : public effect_test::EffectWorld {
protected:
    // Pushes frames first..last-1 of the owner sheet, one record each, and gives their texture sets.
    std::vector<TextureSet*> PushFrames(AfterimageTrail& trail, GameEntity& owner, uint32_t count) {
        // Frames run from 0 to count - 1, so entry n is the texture set the owner showed at record
        // n. The pointers hold no reference.
        std::vector<TextureSet*> shown;
        for (uint32_t n = 0; n < count; ++n) {
            shown.push_back(Show(owner, n));
            trail.RecordOwner(owner);
        }
        return shown;
    }
    // Ends a frame the way the reference test needs it: what was kept alive for the frame's draws
    // is let go before the batch closes, so it does not count as a leak afterwards.
    void EndFrame() {
        TextureSetKeepAlive::ReleaseAll();
        m_batch.EndFrame();
    }
};

TEST_F(AfterimageTrailTest, ImagesAreSpacedRecordsBehindTheNewestOnceTheRingHasFilled) {
    struct Case {
        uint16_t imageCount, spacing;
    };
    // The 1 x 1 case is the smallest ring: its only image shows the record just made.
    for (const Case& c : {Case{5, 4}, Case{4, 4}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.imageCount << " x " << c.spacing);
        GameEntity& owner = MakeOwner(100, 50);
        AfterimageTrail trail(&env, c.imageCount, c.spacing, 0x8888FF);
        const int ring = c.imageCount * c.spacing;
        ASSERT_EQ(trail.ringSize, ring);
        ASSERT_EQ(trail.images.size(), c.imageCount);
        std::vector<TextureSet*> frames;
        for (int k = 1; k <= int(EffectWorld::kOwnerFrames); ++k) {
            frames.push_back(Show(owner, uint32_t(k - 1)));
            trail.RecordOwner(owner);
            for (int i = 0; i < c.imageCount; ++i) {
                // Frames count from 0 and k is the number of records so far. With 5 x 4 and k =
                // 20, image 0 shows frame 0 and image 4 frame 16, three behind the newest, 19. At
                // k = 4 only image 4 has reached a record (4 - 20 + 16 = 0); a negative result
                // means the image is still empty.
                const int frame = k - ring + i * c.spacing;
                TextureSet* expected = frame >= 0 ? frames[size_t(frame)] : nullptr;
                ASSERT_EQ(trail.images[size_t(i)].texture.Get(), expected)
                    << "after " << k << ", image " << i;
            }
        }
    }
}

TEST_F(AfterimageTrailTest, DrawsOldestFaintestAtRisingDepthsInTheTrailColourUnlessTinted) {
    GameEntity& owner = MakeOwner(100, 50);
    owner.depth = 10;
    AfterimageTrail trail(&env, 5, 4, 0x8888FF);
    // Twenty records fill the 5 x 4 ring exactly once, so image i shows frame 4i. The owner moves
    // one pixel a record, which makes each image's x tell which record it came from.
    for (uint32_t n = 0; n < 20; ++n) {
        Show(owner, n);
        owner.position.x = FixedFromInt(100 + int32_t(n));
        GraphicOf(owner).color = n == 8 ? 0x112233 : 0xFFFFFF; // the frame image 2 shows
        trail.RecordOwner(owner);
    }
    trail.Draw(FixedVec2{FixedFromInt(30), FixedFromInt(20)});
    const auto draws = QueuedDraws(m_batch);
    ASSERT_EQ(draws.size(), 5u);
    const uint32_t alphas[5] = {3, 8, 13, 19, 24};
    // The draws come oldest first. Image i stands at x 100 + 4i less the camera's 30, so 70 to 86,
    // with depth keys from 11 to 15 over the owner's 10. A white record takes the trail's colour,
    // while the tinted record 8 keeps its own.
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(draws[i].alpha, BatchAlpha(alphas[i]));
        EXPECT_EQ(draws[i].key, DepthKeyToLayerDepth(int32_t(10 + i + 1)));
        EXPECT_EQ(draws[i].rgb, i == 2 ? 0x112233u : 0x8888FFu);
        EXPECT_FLOAT_EQ(draws[i].x, float(100 + 4 * i - 30)) << "record position - camera";
        EXPECT_FLOAT_EQ(draws[i].y, float(50 - 20));
        EXPECT_FLOAT_EQ(draws[i].scaleX, 1.0f);
    }
}

TEST_F(AfterimageTrailTest, AnOwnerAtTheOriginOrWithoutAClipLeavesTheRing) {
    GameEntity& owner = MakeOwner(100, 50);
    AfterimageTrail trail(&env, 5, 4, 0x8888FF);
    // Three records are the most that leave all five images empty. A fourth would give image 4
    // frame 0 (4 - 20 + 16), so a record wrongly taken below would show in the textures as well as
    // in the write index.
    PushFrames(trail, owner, 3);
    ASSERT_EQ(trail.writeIndex, 3);
    std::vector<TextureSet*> before;
    for (const auto& image : trail.images) before.push_back(image.texture.Get());

    owner.position = FixedVec2{};
    Show(owner, 7);
    trail.RecordOwner(owner);
    entity_test::BoxEntity unbound(&env, &layer);
    // The position is away from the origin, so the missing clip alone has to turn this record
    // down.
    unbound.position = FixedVec2{FixedFromInt(10), FixedFromInt(10)};
    trail.RecordOwner(unbound);

    EXPECT_EQ(trail.writeIndex, 3);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(trail.images[i].texture.Get(), before[i]) << i;
}

TEST_F(AfterimageTrailTest, OffClearsTheImagesAndOnShowsOnlyLaterFrames) {
    GameEntity& owner = MakeOwner(100, 50);
    AfterimageTrail trail(&env, 5, 4, 0x8888FF);
    PushFrames(trail, owner, 20);
    ASSERT_NE(trail.images[0].texture.Get(), nullptr);

    trail.active = 0;
    // The images are looked at only after a record call made while the trail is off; that call
    // must empty them instead of storing the owner.
    trail.RecordOwner(owner);
    for (const auto& image : trail.images) EXPECT_EQ(image.texture.Get(), nullptr);
    trail.Draw(FixedVec2{});
    EXPECT_TRUE(QueuedDraws(m_batch).empty());

    // Starting over before switching on keeps the twenty earlier records from showing again:
    // images 0 to 3 must stay empty until new records reach them.
    trail.Reset();
    trail.active = 1;
    std::vector<TextureSet*> later;
    for (uint32_t n = 0; n < 6; ++n) {
        later.push_back(Show(owner, 10 + n));
        trail.RecordOwner(owner);
    }
    // Six records: only images 4 (frame 6 - 20 + 16 = 2) and none older hold a texture.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(trail.images[i].texture.Get(), nullptr) << i;
    EXPECT_EQ(trail.images[4].texture.Get(), later[2]);
    trail.Draw(FixedVec2{});
    EXPECT_EQ(QueuedDraws(m_batch).size(), 1u);
}

TEST_F(AfterimageTrailTest, EveryReferenceTakenIsGivenBackOnce) {
    enum Frame { kPushOnly, kPushDraw, kPushTwoDraws, kDrawOnly };
    for (Frame pattern : {kPushOnly, kPushDraw, kPushTwoDraws, kDrawOnly}) {
        SCOPED_TRACE(pattern);
        GameEntity& owner = MakeOwner(100, 50);
        // Hold every frame's set so that the counts are there to compare.
        std::vector<TextureSetRef> held(kOwnerFrames);
        std::vector<uint32_t> before(kOwnerFrames);
        for (uint32_t n = 0; n < kOwnerFrames; ++n) held[n].Assign(Show(owner, n));
        // Both counts are read with the owner on frame 0, here and after the trail is gone, so
        // whatever the owner's own graphic holds cancels out.
        Show(owner, 0);
        for (uint32_t n = 0; n < kOwnerFrames; ++n) before[n] = held[n].Get()->refCount;
        {
            // The inner scope destroys the trail before the counts are compared, so the references
            // its ring and images still hold must be given back by then.
            AfterimageTrail trail(&env, 5, 4, 0x8888FF);
            // Without pushes in the loop the ring is filled first, so that the draws have images
            // to show.
            if (pattern == kDrawOnly) PushFrames(trail, owner, 20);
            // Sixty frames take a pushing trail three times round its ring of 20, so overwritten
            // records are covered too.
            for (uint32_t frame = 0; frame < 60; ++frame) {
                if (pattern != kDrawOnly) {
                    Show(owner, frame % kOwnerFrames);
                    trail.RecordOwner(owner);
                }
                if (pattern != kPushOnly) trail.Draw(FixedVec2{});
                // A second draw in the same frame must not leave a reference behind that one
                // frame's end does not return.
                if (pattern == kPushTwoDraws) trail.Draw(FixedVec2{});
                EndFrame();
            }
            Show(owner, 0);
        }
        for (uint32_t n = 0; n < kOwnerFrames; ++n) {
            // A drawn set may still stand on the release list, which accounts for one reference
            // over the starting count.
            const uint32_t pinned = GfxReleaseList::Get().Contains(held[n].Get()) ? 1 : 0;
            EXPECT_EQ(held[n].Get()->refCount, before[n] + pinned) << "frame " << n;
            if (pattern == kPushOnly) {
                EXPECT_EQ(pinned, 0u) << "nothing drawn, nothing pinned";
            }
        }
        // A set left on the list would already be in the next pattern's starting count and then be
        // added a second time as pinned.
        GfxReleaseList::Get().Clear();
    }
}

TEST_F(AfterimageTrailTest, SettingUpAgainOrWithNoImagesLeaksAndDrawsNothing) {
    GameEntity& owner = MakeOwner(100, 50);
    AfterimageTrail trail(&env, 5, 4, 0x8888FF);
    PushFrames(trail, owner, 20);
    // The second set-up replaces a full ring of 20 with one of 3 × 2 = 6, and has to empty the
    // images and return the write index to the start.
    trail.Setup(trail.palette, 3, 2, 0xFF2222);
    EXPECT_EQ(trail.ringSize, 6);
    EXPECT_EQ(trail.writeIndex, 0);
    for (const auto& image : trail.images) EXPECT_EQ(image.texture.Get(), nullptr);

    // Either factor being 0 makes the ring 0 long. Records must then be dropped without moving the
    // write index, as there is no slot to write or wrap to.
    for (auto [count, spacing] : {std::pair<uint16_t, uint16_t>{0, 4}, {5, 0}}) {
        AfterimageTrail empty(&env, count, spacing, 0x8888FF);
        EXPECT_EQ(empty.ringSize, 0);
        PushFrames(empty, owner, 5);
        empty.Draw(FixedVec2{});
        EXPECT_TRUE(QueuedDraws(m_batch).empty());
        EXPECT_EQ(empty.writeIndex, 0);
    }
    // Deleting twice (an owner's destructor, then the trail's own) gives nothing back twice.
    trail.DeleteRecords();
    trail.DeleteImages();
    trail.DeleteRecords();
    // With records and images deleted, drawing and recording must still be harmless calls.
    trail.Draw(FixedVec2{});
    trail.RecordOwner(owner);
    EXPECT_TRUE(QueuedDraws(m_batch).empty());
}

} // namespace
