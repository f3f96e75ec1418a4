// The demo's test layer and a falling entity on the real OpenGL device (SDL's offscreen driver over
// Mesa): after 120 ticks the entity rests on the floor row, and the frame read back shows the floor's
// tiles below it, the open cave above, and the entity's sprite drawn where its position says.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/render/qzDynamicBufferList.h"
#include "game/core/Fixed.h"
#include "game/gfx/AnimatedEntity2D.h"
#include "game/gfx/MenuScene2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/TileLayerEntity.h"
#include "game/world/CollisionLayer.h"
#include "game/world/TileCollision.h"
#include "tests/game/world/MenuSceneBuffers.h"
#include "tests/support/FallerTestSupport.h"
#include "tests/support/SpriteBatchGlSupport.h"
#include "tools/qzDemoLevel.h"

namespace menu_scene_gl_test {

using namespace batch_gl_test;

// Where the view starts in the level, in pixels.
constexpr int kCameraX = 8, kCameraY = 64;

using menu_scene_test::g_buffers;
using menu_scene_test::TestBuffers;

// 16 x 16: red left half, green right half.
std::vector<uint8_t> SpritePixels() {
    std::vector<uint8_t> pixels(256);
    for (uint32_t i = 0; i < 256; ++i) pixels[i] = (i % 16) < 8 ? 1 : 2;
    return pixels;
}

// The A8R8G8B8 colour a 15-bit palette entry shows as.
uint32_t Shown(uint16_t color15) {
    auto channel = [](uint32_t five) { return (five << 3) | (five >> 2); };
    return 0xFF000000u | channel(color15 & 31) << 16 | channel((color15 >> 5) & 31) << 8 |
           channel((color15 >> 10) & 31);
}

using scene_test::Faller;

// The demo's level files and the dynamic buffers the tile layers upload through.
class MenuScene2DGl : public BatchGlWorld {
protected:
    void SetUp() override {
        BatchGlWorld::SetUp();
        if (HasFatalFailure()) return;
        g_buffers = &m_buffers;
        qzEngineServices::Get().dynamicBuffers = &TestBuffers;
        for (auto& [name, bytes] : demo_level::Files()) m_handles.push_back(m_resources->Add(name, bytes));
    }
    void TearDown() override {
        BatchGlWorld::TearDown();
        qzEngineServices::Get().dynamicBuffers = nullptr;
        g_buffers = nullptr;
    }

    // The frame as the engine records it: the dynamic buffers' uploads (the tile meshes), then the
    // batch as the user-interface layer draws it.
    std::vector<uint32_t> RecordAndExecute() {
        const uint32_t frame = m_gl.device.updateFrameIndex;
        qzRenderContext& context = qzRenderContext::Get(frame);
        context.Rewind();
        context.Reset();
        m_buffers.Flip(frame);
        return BatchGlWorld::RecordAndExecute(context, frame);
    }

    qzDynamicBufferList m_buffers;
};

TEST_F(MenuScene2DGl, AFallingEntityRestsOnTheFloorAndTheFrameShowsTilesAndSprite) {
    qzResourceHandle* scn = m_resources->manager.Acquire("cave_pf_pal.scn");
    ScenePaletteNode* scenePalette = ScenePaletteNode::Lookup(scn);
    m_resources->manager.Release(scn);
    ASSERT_NE(scenePalette, nullptr);

    const SpriteArt art =
        AddSprite("test:faller", SpritePixels(),
                  {0x7FFF, qzPaletteWriter::Color15(255, 0, 0), qzPaletteWriter::Color15(0, 255, 0)});
    SpriteSheetNode* sheet = art.sheet;
    PaletteNode* spritePalette = art.palette;
    TextureSet* set = art.set;
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(spritePalette, nullptr);
    ASSERT_NE(set, nullptr);

    std::vector<uint32_t> pixels;
    int footX = 0, footY = 0;
    {
        MenuScene2D scene;
        TileLayerEntity* layer = TileLayerList::Add(scene.layers, "cave_pf_1.lyr", scenePalette);
        ASSERT_NE(layer, nullptr);
        Zd::CollisionLayer collision("cave_pf_1.lyr");
        EntityList2D sprites;
        auto* faller = new Faller(&scene, scene_test::SolidProbe(&collision));
        faller->position = {FixedFromInt(40), FixedFromInt(20)};
        sprites.Append(faller);
        scene.camera->position = {FixedFromInt(kCameraX), FixedFromInt(kCameraY)};
        for (int tick = 0; tick < 120; ++tick) {
            sprites.UpdateAll();
            scene.Update();
            if (tick < 119) {
                scene.Draw();
                m_batch->EndFrame();
            }
        }
        footX = FixedToInt(faller->position.x);
        footY = FixedToInt(faller->position.y);
        EXPECT_EQ(footY, demo_level::kFloorRow * 16 - 1);
        // The last frame: the layer, then the entity's sprite standing on its feet, in view space.
        scene.Draw();
        const FixedVec2 spriteCorner = {FixedFromInt(footX - kCameraX - 8),
                                        FixedFromInt(footY - kCameraY - 15)};
        EXPECT_TRUE(set->Draw(FixedMat22::kIdentity, spriteCorner, spritePalette->Row(0), 0, -4096, 0xFFFFFF,
                              31, false));
        pixels = RecordAndExecute();
        sprites.DeleteAll();
    }
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    // A handheld pixel read at the window pixel inside it.
    auto at = [&](int x, int y) { return Handheld(pixels, uint32_t(x), uint32_t(y)); };
    const int footScreenX = footX - kCameraX, footScreenY = footY - kCameraY;
    EXPECT_EQ(at(footScreenX - 4, footScreenY - 8), kRed) << "the sprite's left half";
    EXPECT_EQ(at(footScreenX + 4, footScreenY - 8), kGreen) << "the sprite's right half";
    EXPECT_EQ(at(footScreenX, footScreenY - 20), kBackground) << "above the sprite: the open cave";
    // The floor row's ground tiles: two shades of the layer palette, under her feet and away from her.
    const uint32_t ground[2] = {Shown(demo_level::LayerColor(2)), Shown(demo_level::LayerColor(3))};
    for (int x : {footScreenX, 100, 200}) {
        for (int y : {footScreenY + 2, footScreenY + 20}) {
            const uint32_t got = at(x, y);
            EXPECT_TRUE(gl_frame::RgbNear(got, ground[0], 8) || gl_frame::RgbNear(got, ground[1], 8))
                << std::hex << got << " at " << std::dec << x << ", " << y;
        }
    }
    EXPECT_EQ(at(100, 40), kBackground) << "the cave above the floor is open";

    ReleaseTextureSet(set);
    ReleasePaletteNode(spritePalette);
    ReleaseSpriteSheetNode(sheet);
    EXPECT_EQ(scenePalette->refCount, 1u);
    scenePalette->Drop();
}

} // namespace menu_scene_gl_test
