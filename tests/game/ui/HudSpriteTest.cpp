/*
 * Checks a sprite that draws at a fixed screen position using a sheet and a separate scene
 * palette, both picked by asset number. The fixture registers those two files under the names the
 * asset table gives, so the numbers and names must agree before any sprite finds its art. The last
 * test skips the fixture to cover a sprite with no art.
 */
#include "game/ui/HudSprite.h"

#include <gtest/gtest.h>

#include "game/core/AssetNameTable.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/ui/ItemCarousel.h"
#include "game/ui/Letterbox.h"
#include "game/ui/TopHud.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace {

class HudSpriteTest : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        Register(AssetNameTable::Name(ItemCarouselEntry::kSheetAsset), sprite_test::Sheet(30));
        RegisterScene(AssetNameTable::Name(ItemCarouselEntry::kPaletteAsset));
    }
};

TEST_F(HudSpriteTest, TheAssetsAreTheInventorySheetAndTheHudPalette) {
    EXPECT_STREQ(AssetNameTable::Name(ItemCarouselEntry::kSheetAsset), "inventory.anm");
    EXPECT_STREQ(AssetNameTable::Name(ItemCarouselEntry::kPaletteAsset), "hud_pal.scn");
    EXPECT_STREQ(AssetNameTable::Name(ItemCarouselEntry::kDigitAsset), "top_hud.anm");
    EXPECT_STREQ(AssetNameTable::Name(hud::TopHud::kSheetAsset), hud::TopHud::kSheetName);
    EXPECT_STREQ(AssetNameTable::Name(hud::TopHud::kNoticeAsset), "alwaysrunalert.an4");
    EXPECT_STREQ(AssetNameTable::Name(hud::TopHud::kKeyAsset), "key.anm");
    EXPECT_STREQ(AssetNameTable::Name(hud::Letterbox::kSheetAsset), "letterbox.anm");
}

TEST_F(HudSpriteTest, ThePaletteKeepsItsLastReferenceForThePreload) {
    ScenePaletteNode* node = SceneNode("hud_pal.scn");
    ASSERT_NE(node, nullptr);
    // Taken before any sprite exists, so the checks count only what the sprites add and give back:
    // two sprites with two references each make 4.
    const uint32_t before = node->refCount;
    {
        HudSprite a(nullptr, ItemCarouselEntry::kSheetAsset, ItemCarouselEntry::kPaletteAsset);
        HudSprite b(nullptr, ItemCarouselEntry::kSheetAsset, ItemCarouselEntry::kPaletteAsset);
        EXPECT_EQ(a.paletteNode, node);
        // Each sprite holds one and its graphic another.
        EXPECT_EQ(node->refCount, before + 4);
    }
    EXPECT_EQ(node->refCount, before);
    EXPECT_GE(node->refCount, 1u);
}

TEST_F(HudSpriteTest, ItDrawsOnTheScreenWhateverTheCameraUnlessHidden) {
    HudSprite sprite(nullptr, ItemCarouselEntry::kSheetAsset, ItemCarouselEntry::kPaletteAsset);
    sprite.position = FixedVec2{FixedFromInt(128), FixedFromInt(126)};
    sprite.ShowFrame(3, 0);
    EXPECT_EQ(sprite.frame, 3);
    // If the camera were applied, x would come out as 128 - 500 = -372 instead of 128.
    sprite.Draw(FixedVec2{FixedFromInt(500), FixedFromInt(300)});
    ASSERT_EQ(m_batch.ItemCount(), 1u);
    const BatchTransform& t = m_batch.TransformRecord(m_batch.ItemRecord(0).transform);
    // Elements 12 and 13 hold the x and y translation.
    EXPECT_EQ(int32_t(t.e[12]), 128);
    EXPECT_EQ(int32_t(t.e[13]), 126);
    // Empties the batch, so the count of 0 below speaks for the hidden draw alone.
    m_batch.EndFrame();
    sprite.flags |= Entity2D::kFlag_Hidden;
    sprite.Draw(FixedVec2{});
    EXPECT_EQ(m_batch.ItemCount(), 0u);
}

TEST(HudSpriteWithoutArtTest, WithoutItsFilesItStillMoves) {
    HudSprite sprite(nullptr, 0, 0);
    sprite.velocity.x = FixedFromInt(2);
    // One update adds the velocity to the position, 0 + 2 px, and does not depend on a graphic.
    sprite.Update();
    EXPECT_EQ(sprite.position.x, FixedFromInt(2));
    sprite.Draw(FixedVec2{});
    EXPECT_EQ(sprite.paletteNode, nullptr);
}

} // namespace
