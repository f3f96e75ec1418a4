/*
 * Runs the demo level's tile layer and a falling entity on a fake render device, and checks the
 * scroll arithmetic of tile layers by itself. The fixture publishes the device, hooks up the
 * dynamic buffers and registers the level's files before a scene loads them by name. Each tick
 * then updates the entities, updates the scene so that the layer takes its scroll from the camera,
 * draws, and ends the batch frame. What is left at the end shows the resting place, the built
 * tiles and the palette's reference count.
 */
#include "game/gfx/MenuScene2D.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/qzEngineServices.h"
#include "engine/render/qzDynamicBufferList.h"
#include "game/gfx/AnimatedEntity2D.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/TileLayerEntity.h"
#include "game/gfx/TileSetNode.h"
#include "game/world/CollisionLayer.h"
#include "game/world/TileCollision.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/game/world/MenuSceneBuffers.h"
#include "tests/support/FallerTestSupport.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoLevel.h"

namespace {

using menu_scene_test::g_buffers;
using menu_scene_test::TestBuffers;

using scene_test::Faller;

class MenuScene2DTest : public ::testing::Test {
protected:
    // The order matters: the device is published and the buffers are reachable before the renderer
    // and the resources are made. TearDown undoes these steps in reverse.
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        g_buffers = &m_buffers;
        qzEngineServices::Get().dynamicBuffers = &TestBuffers;
        m_batch = std::make_unique<SpriteBatchRenderer>();
        m_resources = std::make_unique<sprite_test::ResourceService>();
        for (auto& [name, bytes] : demo_level::Files()) m_handles.push_back(m_resources->Add(name, bytes));
    }
    void TearDown() override {
        m_batch.reset();
        // The handles go back while their manager still exists; the resource service is destroyed
        // right after.
        for (qzResourceHandle* handle : m_handles) m_resources->manager.Release(handle);
        m_resources.reset();
        qzEngineServices::Get().dynamicBuffers = nullptr;
        g_buffers = nullptr;
        m_rd.device.Unpublish();
    }
    render_test::FakeRenderDevice m_rd;
    qzDynamicBufferList m_buffers;
    std::unique_ptr<SpriteBatchRenderer> m_batch;
    std::unique_ptr<sprite_test::ResourceService> m_resources;
    std::vector<qzResourceHandle*> m_handles;
};

TEST_F(MenuScene2DTest, DemoLevelLayerAndAFallingEntity) {
    qzResourceHandle* scn = m_resources->manager.Acquire("cave_pf_pal.scn");
    ScenePaletteNode* palette = ScenePaletteNode::Lookup(scn);
    // The palette node outlives this handle. Its own reference, taken by Lookup, is the one
    // counted and dropped at the end of the test.
    m_resources->manager.Release(scn);
    ASSERT_NE(palette, nullptr);
    {
        // The scene lives in an inner block so that its layer has given up its palette reference
        // before the count is checked.
        MenuScene2D scene;
        TileLayerEntity* layer = TileLayerList::Add(scene.layers, "cave_pf_1.lyr", palette);
        ASSERT_NE(layer->tileLayer.TileSet(), nullptr);
        ASSERT_NE(layer->tileLayer.TileSet()->atlas, nullptr);
        EXPECT_EQ(scene.layers.GetAt(0), layer);
        EXPECT_EQ(scene.layers.GetAt(1), nullptr);

        Zd::CollisionLayer collision("cave_pf_1.lyr");
        EntityList2D sprites;
        auto* faller = new Faller(&scene, scene_test::SolidProbe(&collision));
        faller->position = {40 * 4096, 20 * 4096};
        sprites.Append(faller);

        scene.camera->position = {8 * 4096, 4096 * 64};
        for (int tick = 0; tick < 120; ++tick) {
            sprites.UpdateAll();
            scene.Update();
            scene.Draw();
            // Ends the batch's frame in every tick, so that the next tick's drawing starts a new
            // one.
            m_batch->EndFrame();
        }
        // Resting on the floor row: gravity pulls a fraction of a pixel in between the pushes.
        EXPECT_EQ(FixedToInt(faller->position.y), demo_level::kFloorRow * 16 - 1);
        EXPECT_EQ(faller->framesInState, 120u);
        EXPECT_EQ(layer->scroll.x, 8 * 4096);
        // The view starts 64 px down: the floor's rows are in the window, drawn as the opaque item.
        EXPECT_GT(layer->tileLayer.OpaqueQuads(), 0u);
        // Rows are 16 px high, so the view's top at 64 px is row 4, and the built rows start one
        // above it.
        EXPECT_EQ(layer->tileLayer.Built().top, 3);
        // The faller was made with new and its probe points at the collision layer, so it is
        // deleted while that layer and the scene still exist.
        sprites.DeleteAll();
    }
    EXPECT_EQ(palette->refCount, 1u);
    palette->Drop();
}

TEST(TileLayerEntityTest, ScrollFollowsTheCameraByParallax) {
    TileLayerEntity layer;
    Camera2D camera, upper;
    camera.position = {100 * 4096, 300 * 4096};
    layer.parallaxScale = {2048, 4096};
    layer.offset = {4096, 0};
    layer.UpdateScroll(camera);
    // Half of the camera's 100 px plus the offset of 1 px. A parallax of 4096 is one to one, so y
    // stays 300.
    EXPECT_EQ(layer.scroll.x, 51 * 4096);
    EXPECT_EQ(layer.scroll.y, 300 * 4096);
    // Linked below another screen: the parallax applies to the upper camera only.
    upper.position = {100 * 4096, 100 * 4096};
    camera.linkedAbove = &upper;
    layer.UpdateScroll(camera);
    EXPECT_EQ(layer.scroll.x, 51 * 4096);
    // The upper camera's 100 is scaled by one, and the 200 px between the two cameras is added
    // unscaled. At half parallax just the first part shrinks, which gives 50 + 200.
    EXPECT_EQ(layer.scroll.y, 300 * 4096);
    layer.parallaxScale = {2048, 2048};
    layer.UpdateScroll(camera);
    EXPECT_EQ(layer.scroll.y, (50 + 200) * 4096);
    layer.followsCamera = 0;
    layer.UpdateScroll(camera);
    // With followsCamera cleared the link plays no part: the camera's own 300 is halved.
    EXPECT_EQ(layer.scroll.y, 150 * 4096);
}

} // namespace
