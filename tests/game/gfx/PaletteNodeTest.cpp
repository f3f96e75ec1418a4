/*
 * Checks two reference-counted node types that read palettes out of resource handles: PaletteNode
 * over a file of 256 colours, and ScenePaletteNode over a scene that starts with a layer palette
 * followed by a sprite palette. Lookup returns the same node for the same handle and adds a
 * reference for the caller, while the node holds one reference to the handle itself. They end
 * differently: a PaletteNode leaves its cache when its count reaches zero, but a ScenePaletteNode
 * stays cached with a count of at least one.
 */
#include "game/gfx/PaletteNode.h"

#include <gtest/gtest.h>

#include "engine/resource/qzResourceHandle.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzPaletteWriter.h"

namespace {

using sprite_test::ResourceService;

// Each value gives away its index: Ramp(100)[5] is 105. The mask keeps values to 15 bits, so a
// base near 0x7FFF would wrap to 0.
std::vector<uint16_t> Ramp(uint16_t base) {
    std::vector<uint16_t> colors(256);
    for (uint32_t i = 0; i < 256; ++i) colors[i] = static_cast<uint16_t>((base + i) & 0x7FFF);
    return colors;
}

TEST(PaletteNodeTest, NodesAreSharedByDataAndFreedAtZero) {
    ResourceService resources;
    const uint32_t before = PaletteNode::CacheCount();
    qzResourceHandle* pal = resources.Add("test:a.pal", qzPaletteWriter::WritePal(Ramp(100)));
    qzResourceHandle* other = resources.Add("test:b.pal", qzPaletteWriter::WritePal(Ramp(7)));

    PaletteNode* a = PaletteNode::Lookup(pal);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->refCount, 1u);
    EXPECT_EQ(pal->RefCount(), 2); // the caller's and the node's
    EXPECT_EQ(PaletteNode::Lookup(pal), a);
    EXPECT_EQ(a->refCount, 2u);
    PaletteNode* b = PaletteNode::Lookup(other);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(PaletteNode::CacheCount(), before + 2);
    EXPECT_EQ(a->Colors()[5], 105);
    EXPECT_EQ(b->Colors()[255], 262);

    ReleasePaletteNode(a);
    EXPECT_EQ(a->refCount, 1u);
    EXPECT_EQ(pal->RefCount(), 2);
    // The second release matches the second Lookup and frees the node, so a must not be read after
    // this.
    ReleasePaletteNode(a);
    EXPECT_EQ(PaletteNode::CacheCount(), before + 1);
    EXPECT_EQ(pal->RefCount(), 1); // the node gave its reference back
    ReleasePaletteNode(b);
    EXPECT_EQ(PaletteNode::CacheCount(), before);
    resources.manager.Release(pal);
    resources.manager.Release(other);
}

// 256 colours make rows 0 to 15. Row 15 starts at colour 240, so index 255 from there is colour
// 495, well past the palette yet still readable.
TEST(PaletteNodeTest, RowsAreSixteenColoursAndOutsideRowsPanic) {
    ResourceService resources;
    qzResourceHandle* pal = resources.Add("test:rows.pal", qzPaletteWriter::WritePal(Ramp(0)));
    PaletteNode* node = PaletteNode::Lookup(pal);
    ASSERT_NE(node, nullptr);
    for (uint32_t row : {0u, 1u, 15u}) {
        ASSERT_NE(node->Row(row), nullptr);
        EXPECT_EQ(node->Row(row)[3], row * 16 + 3);
    }
    // An 8-bit set reads 256 colours from a row's start: the colours past the palette read as 0.
    EXPECT_EQ(node->Row(15)[255], 0);
    LogCapture log;
    EXPECT_EQ(node->Row(16), nullptr);
    EXPECT_TRUE(log.Contains("Panicf palette row 16"));
    // Asked again every frame: told once.
    log.Clear();
    // The row differs from the first bad one, so the once-only message does not depend on the row
    // number.
    EXPECT_EQ(node->Row(40), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    ReleasePaletteNode(node);
    resources.manager.Release(pal);
}

TEST(PaletteNodeTest, ShortPaletteIsRefused) {
    ResourceService resources;
    std::vector<uint8_t> bytes = qzPaletteWriter::WritePal(Ramp(0));
    // 256 colours of two bytes need 512 bytes; this is one short.
    bytes.resize(511);
    qzResourceHandle* pal = resources.Add("test:short.pal", bytes);
    LogCapture log;
    EXPECT_EQ(PaletteNode::Lookup(pal), nullptr);
    EXPECT_TRUE(log.Contains("PaletteNode(ERROR)"));
    EXPECT_EQ(PaletteNode::Lookup(nullptr), nullptr);
    resources.manager.Release(pal);
}

// ---- scene palettes --------------------------------------------------------------------------------

TEST(ScenePaletteNodeTest, SceneGivesSpritePaletteFromSecondHalfAndLayerFromFirst) {
    ResourceService resources;
    // Layer colours go first and sprite colours second; bases 1000 and 2000 show which half a
    // value came from.
    std::vector<uint8_t> scene = qzPaletteWriter::WriteScenePalettes(Ramp(1000), Ramp(2000));
    scene.resize(scene.size() + 40, 0xEE); // the rest of the scene
    qzResourceHandle* handle = resources.Add("test:room.scn", scene);
    ScenePaletteNode* node = ScenePaletteNode::Lookup(handle);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->SpritePalette()[0], 2000);
    EXPECT_EQ(node->SpritePalette()[255], 2255);
    EXPECT_EQ(node->LayerPalette()[0], 1000);
    EXPECT_EQ(node->LayerPalette()[255], 1255);
    ASSERT_NE(node->SpriteRow(2), nullptr);
    // A row is a pointer into the palette itself, not a copy: row 2 starts 2 x 16 = 32 colours in.
    EXPECT_EQ(node->SpriteRow(2), node->SpritePalette() + 32);
    LogCapture log;
    EXPECT_EQ(node->SpriteRow(16), nullptr);
    EXPECT_TRUE(log.Contains("Panicf sprite palette row 16"));
    // Asked again every frame: told once.
    log.Clear();
    EXPECT_EQ(node->SpriteRow(40), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    resources.manager.Release(handle);
}

TEST(ScenePaletteNodeTest, SameSceneTwiceGivesOneNodeThatNeverDropsBelowOne) {
    ResourceService resources;
    qzResourceHandle* handle = resources.Add("test:twice.scn", qzPaletteWriter::WriteScenePalettes({}, {}));
    // Scene nodes stay in the cache after their users let go, so nodes from earlier tests may be
    // counted here; only the difference matters.
    const uint32_t before = ScenePaletteNode::CacheCount();
    ScenePaletteNode* first = ScenePaletteNode::Lookup(handle);
    ScenePaletteNode* second = ScenePaletteNode::Lookup(handle);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount, 2u);
    // Three drops against two references: the count goes from 2 to 1 and then stays at 1.
    first->Drop();
    first->Drop();
    first->Drop();
    EXPECT_EQ(first->refCount, 1u);
    EXPECT_EQ(ScenePaletteNode::CacheCount(), before + 1);
    // The node keeps the scene even after its last user let go.
    resources.manager.Release(handle);
    // The test's own reference is gone, so the one left is the node's, and it keeps the handle
    // readable here.
    EXPECT_EQ(handle->RefCount(), 1);
    EXPECT_EQ(ScenePaletteNode::Lookup(handle), first);
}

TEST(ScenePaletteNodeTest, AcquireByNameHandsOutOneReferenceAndReleasesTheHandle) {
    ResourceService resources;
    qzResourceHandle* handle =
        resources.Add("test:named.scn", qzPaletteWriter::WriteScenePalettes({}, Ramp(3)));
    ScenePaletteNode* node = nullptr;
    ASSERT_TRUE(AcquirePaletteByName(node, "test:named.scn"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->refCount, 1u);
    EXPECT_EQ(handle->RefCount(), 2); // ours and the node's: the lookup's own was released
    EXPECT_EQ(node->SpritePalette()[1], 4);

    // Starts out non-null to show that a failed acquire clears the pointer.
    ScenePaletteNode* missing = node;
    LogCapture log;
    EXPECT_FALSE(AcquirePaletteByName(missing, "test:none.scn"));
    EXPECT_EQ(missing, nullptr);
    resources.manager.Release(handle);
}

TEST(ScenePaletteNodeTest, AssignCountsBothNodes) {
    ResourceService resources;
    qzResourceHandle* ha = resources.Add("test:a.scn", qzPaletteWriter::WriteScenePalettes({}, {}));
    qzResourceHandle* hb = resources.Add("test:b.scn", qzPaletteWriter::WriteScenePalettes({}, {}));
    ScenePaletteNode* a = ScenePaletteNode::Lookup(ha);
    ScenePaletteNode* b = ScenePaletteNode::Lookup(hb);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Lifts a above the floor of 1, where a lost reference would not show: the slot takes it to 3
    // and letting go brings it back to 2.
    a->AddRef(); // a has 2
    ScenePaletteNode* slot = nullptr;
    AssignScenePaletteRef(slot, a);
    EXPECT_EQ(a->refCount, 3u);
    AssignScenePaletteRef(slot, b);
    EXPECT_EQ(slot, b);
    EXPECT_EQ(a->refCount, 2u);
    EXPECT_EQ(b->refCount, 2u);
    AssignScenePaletteRef(slot, nullptr);
    EXPECT_EQ(b->refCount, 1u);
    EXPECT_EQ(slot, nullptr);
    resources.manager.Release(ha);
    resources.manager.Release(hb);
}

TEST(ScenePaletteNodeTest, SetSpritePaletteTakesTheSceneAndDropsThePrivatePalette) {
    ResourceService resources;
    qzResourceHandle* scene = resources.Add("test:s.scn", qzPaletteWriter::WriteScenePalettes({}, {}));
    qzResourceHandle* pal = resources.Add("test:p.pal", qzPaletteWriter::WritePal({}));
    ScenePaletteNode* node = ScenePaletteNode::Lookup(scene);
    ASSERT_NE(node, nullptr);
    const uint32_t palettes = PaletteNode::CacheCount();
    {
        // The inner scope ends the sprite's life before the last count, so its destructor has
        // given back the scene reference, 2 to 1.
        SpriteGraphic sprite;
        // The sprite takes over the reference Lookup returned: the test never releases it, yet the
        // cache count falls back once the scene palette is set.
        sprite.SetPaletteNode(PaletteNode::Lookup(pal));
        ASSERT_NE(sprite.paletteNode, nullptr);
        SetSpritePalette(sprite, node);
        EXPECT_EQ(sprite.scenePalette, node);
        EXPECT_EQ(sprite.paletteNode, nullptr);
        EXPECT_EQ(node->refCount, 2u);
        EXPECT_EQ(PaletteNode::CacheCount(), palettes);
    }
    EXPECT_EQ(node->refCount, 1u);
    resources.manager.Release(scene);
    resources.manager.Release(pal);
}

TEST(ScenePaletteNodeTest, ShortSceneIsRefused) {
    ResourceService resources;
    // Two palettes of 256 two-byte colours take 1024 bytes; this is one short.
    qzResourceHandle* handle = resources.Add("test:short.scn", std::vector<uint8_t>(1023, 1));
    LogCapture log;
    EXPECT_EQ(ScenePaletteNode::Lookup(handle), nullptr);
    EXPECT_TRUE(log.Contains("ScenePaletteNode(ERROR)"));
    resources.manager.Release(handle);
}

} // namespace
