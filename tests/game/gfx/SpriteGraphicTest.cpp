// Sprite graphics: loading sheets with and without a running fade, frames, and drawing into the batch.
#include "game/gfx/SpriteGraphic.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/Fixed.h"
#include "game/gfx/GfxReleaseList.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace {

constexpr const char* kSheet = "archer.anm";
constexpr const char* kScene = "master_enemy_palette_1.scn";

// Each test starts with a three-frame sheet registered under kSheet and one scene palette node.
// Tests build their own sprites on m_scene, so sprite lifetime is controlled by scopes inside the
// test body.
class SpriteGraphicTest : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        Register(kSheet, sprite_test::Sheet(3));
        RegisterScene(kScene);
        m_scene = SceneNode(kScene);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can dereference
        // m_scene without checking it again.
        ASSERT_NE(m_scene, nullptr);
    }

    // Collects the layer keys in traversal order, so comparing against a vector checks the sorting
    // as well as the keys.
    std::vector<int32_t> Keys() const {
        std::vector<int32_t> keys;
        m_batch.Tree().ForEachInOrder([&](const BatchLayerTree::Node& node) { keys.push_back(node.key); });
        return keys;
    }

    ScenePaletteNode* m_scene = nullptr;
};

TEST_F(SpriteGraphicTest, CreationTakesASceneReferenceAndDefaultsToWhite) {
    // The count is compared relative to this baseline, because the node may already be referenced
    // before any sprite exists.
    const uint32_t refs = m_scene->refCount;
    {
        // The inner scope destroys the sprite before the last check, which proves its reference is
        // given back.
        SpriteGraphic sprite(m_scene);
        EXPECT_EQ(sprite.kind, 2u);
        EXPECT_EQ(sprite.color, 0xFFFFFFu);
        EXPECT_EQ(sprite.reserved, 0u);
        EXPECT_EQ(sprite.additive, 0);
        EXPECT_EQ(sprite.paletteNode, nullptr);
        EXPECT_EQ(m_scene->refCount, refs + 1);
    }
    EXPECT_EQ(m_scene->refCount, refs);
}

TEST_F(SpriteGraphicTest, LoadBindsTheSheetAndFramesComeFromIt) {
    SpriteGraphic sprite(m_scene);
    EXPECT_EQ(sprite.GetFrameCount(), 0u);
    EXPECT_EQ(sprite.GetFrameData(), nullptr);
    ASSERT_TRUE(sprite.Load(kSheet, false, 0));
    EXPECT_EQ(sprite.GetFrameCount(), 3u);
    EXPECT_TRUE(LevelPreloadMap().empty()) << "no preload flag";

    // SetFrame has not been called yet, so the data for frame 0 has to come from the sheet rather
    // than from a texture set.
    EXPECT_EQ(sprite.GetFrameData(), sprite.sheet->FrameSetRecord(0)) << "found through the sheet";
    sprite.SetFrame(2);
    ASSERT_NE(sprite.textureSet, nullptr);
    EXPECT_EQ(sprite.textureSet->frameSetIndex, 2u);
    EXPECT_EQ(sprite.GetFrameData(), sprite.sheet->FrameSetRecord(2));

    sprite.Unload();
    EXPECT_EQ(sprite.sheet, nullptr);
    EXPECT_EQ(sprite.textureSet, nullptr);
    EXPECT_EQ(sprite.GetFrameCount(), 0u);
}

TEST_F(SpriteGraphicTest, LoadingAMissingSheetFailsAndKeepsNothing) {
    LogCapture log;
    SpriteGraphic sprite(m_scene);
    // Preload is requested here, so the empty map shows that a failed load leaves no entry behind.
    EXPECT_FALSE(sprite.Load("bat.anm", true, 0));
    EXPECT_EQ(sprite.sheet, nullptr);
    EXPECT_TRUE(LevelPreloadMap().empty());
}

TEST_F(SpriteGraphicTest, PreloadOutsideAFadeMakesEmptySlotsThatALaterFadeLeavesEmpty) {
    SpriteGraphic first(m_scene);
    ASSERT_TRUE(first.Load(kSheet, true, 4));
    ASSERT_EQ(LevelPreloadMap().size(), 1u);
    // Held across the second load, so the final loop inspects the same slots the first load made.
    const PreloadEntry& entry = LevelPreloadMap().begin()->second;
    ASSERT_EQ(entry.sets.size(), 3u);
    for (const TextureSet* set : entry.sets) EXPECT_EQ(set, nullptr);
    EXPECT_EQ(TextureSet::CacheCount(), 0u) << "nothing uploaded";

    // The fade starts only after the entry exists; loading the sheet again then fills none of its
    // three slots, even with a different palette row.
    ScreenFade::Get().StartBoth(ScreenFade::kMode_ToBlack, 30, 0);
    SpriteGraphic second(m_scene);
    ASSERT_TRUE(second.Load(kSheet, true, 5));
    for (const TextureSet* set : entry.sets) EXPECT_EQ(set, nullptr);
    EXPECT_EQ(TextureSet::CacheCount(), 0u);
}

TEST_F(SpriteGraphicTest, PreloadBehindARunningFadeCreatesTheSetsWithTheVariant) {
    // The fade must be running before the first load of the sheet, otherwise the slots would stay
    // null.
    ScreenFade::Get().StartBoth(ScreenFade::kMode_ToBlack, 30, 0);
    SpriteGraphic sprite(m_scene);
    ASSERT_TRUE(sprite.LoadDefault(kSheet));
    ASSERT_EQ(LevelPreloadMap().size(), 1u);
    const PreloadEntry& entry = LevelPreloadMap().begin()->second;
    for (const TextureSet* set : entry.sets) {
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(set->HasVariant(m_scene->SpriteRow(0)));
    }

    // A second palette behind the fade goes into the existing sets.
    SpriteGraphic other(m_scene);
    // Row 3 differs from the row 0 variant checked above, so each set now holds two variants.
    ASSERT_TRUE(other.Load(kSheet, true, 3));
    for (const TextureSet* set : entry.sets) EXPECT_EQ(set->variantCount, 2);
}

TEST_F(SpriteGraphicTest, DepthBecomesTheLayerKeyGreaterDepthsFirst) {
    // The key is the depth times -4096: 3 gives -12288 and -1 gives 4096, so ascending key order
    // visits greater depths first.
    EXPECT_EQ(SpriteLayerKey(3), -12288);
    EXPECT_EQ(SpriteLayerKey(-1), 4096);

    SpriteGraphic near(m_scene), far(m_scene);
    ASSERT_TRUE(near.Load(kSheet, false, 0));
    ASSERT_TRUE(far.Load(kSheet, false, 0));
    near.SetFrame(0);
    far.SetFrame(1);
    // The sprite with the larger key is drawn first on purpose: the expected order can then only
    // come from the keys, not from the call order.
    near.Draw(FixedMat22::kIdentity, FixedVec2{FixedFromInt(10), FixedFromInt(20)}, 1, 0, -1, 31);
    far.Draw(FixedMat22::kIdentity, FixedVec2{FixedFromInt(10), FixedFromInt(20)}, 1, 0, 3, 31);
    EXPECT_EQ(Keys(), (std::vector<int32_t>{-12288, 4096}));
    EXPECT_EQ(m_batch.ItemCount(), 2u);
}

TEST_F(SpriteGraphicTest, NothingIsDrawnWithoutASetAPaletteOrAValidRow) {
    SpriteGraphic noSet(m_scene);
    ASSERT_TRUE(noSet.Load(kSheet, false, 0));
    // The sheet is loaded but SetFrame was never called, so there is no texture set to draw.
    noSet.Draw(FixedMat22::kIdentity, FixedVec2{}, 0, 0, 0, 31);

    SpriteGraphic noPalette(nullptr);
    ASSERT_TRUE(noPalette.Load(kSheet, false, 0));
    noPalette.SetFrame(0);
    noPalette.Draw(FixedMat22::kIdentity, FixedVec2{}, 0, 0, 0, 31);

    // Capturing starts after the first two cases, so the panic line must come from the bad row.
    LogCapture log;
    SpriteGraphic badRow(m_scene);
    ASSERT_TRUE(badRow.Load(kSheet, false, 0));
    badRow.SetFrame(0);
    badRow.Draw(FixedMat22::kIdentity, FixedVec2{}, 16, 0, 0, 31);
    EXPECT_TRUE(log.Contains("Panicf"));

    EXPECT_EQ(m_batch.ItemCount(), 0u);
    EXPECT_TRUE(m_batch.Tree().IsEmpty());
}

TEST_F(SpriteGraphicTest, AFrameOutsideTheSheetLogsAPanicLineAndDrawsNothing) {
    SpriteGraphic sprite(m_scene);
    ASSERT_TRUE(sprite.Load(kSheet, false, 0));
    // A valid frame is selected first, so the null check below proves that the failed SetFrame
    // drops the old set.
    sprite.SetFrame(1);
    ASSERT_NE(sprite.textureSet, nullptr);

    LogCapture log;
    // The sheet has frames 0 to 2, making 3 the first index past the end.
    sprite.SetFrame(3);
    EXPECT_TRUE(log.Contains("Panicf"));
    EXPECT_EQ(sprite.textureSet, nullptr);
    sprite.Draw(FixedMat22::kIdentity, FixedVec2{}, 0, 0, 0, 31);
    EXPECT_EQ(m_batch.ItemCount(), 0u);
}

TEST_F(SpriteGraphicTest, ADrawThatUploadsAVariantPinsTheSetBeyondItsSprite) {
    TextureSet* drawn = nullptr;
    {
        SpriteGraphic sprite(m_scene);
        ASSERT_TRUE(sprite.Load(kSheet, false, 0));
        sprite.SetFrame(1);
        // A raw pointer that holds no reference; using it after the scope relies on the release
        // list keeping the set alive.
        drawn = sprite.textureSet;
        // Loading without preload uploads no variant, so this first draw creates the one for row 2
        // and pins the set.
        sprite.Draw(FixedMat22::kIdentity, FixedVec2{}, 2, 0, 0, 31);
        EXPECT_EQ(drawn->variantCount, 1);
        EXPECT_TRUE(GfxReleaseList::Get().Contains(drawn));
        const uint32_t pinned = GfxReleaseList::Get().Count();
        sprite.Draw(FixedMat22::kIdentity, FixedVec2{}, 2, 0, 0, 31); // same variant: no new pin
        EXPECT_EQ(GfxReleaseList::Get().Count(), pinned);
    }
    // Empties the keep-alive list, so it cannot be what holds the set; the single remaining
    // reference is the pin.
    TextureSetKeepAlive::ReleaseOne();
    TextureSetKeepAlive::ReleaseAll();
    EXPECT_EQ(TextureSet::CacheCount(), 1u) << "still alive through the pin";
    EXPECT_EQ(drawn->refCount, 1u);
}

} // namespace
