// A world for the sprite-graphics tests: a recording render device, a resource manager holding written
// sheets and palettes under names of the asset-name table, a sprite batch, and a teardown that hands
// every cached GPU object back.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/PreloadTable.h"
#include "game/gfx/LevelPreload.h"
#include "game/gfx/PaletteNode.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace sprite_test {

// A 4-bit sheet of count frame sets, each one 16 x 16 texture whose pixels are the frame number + 1
// (index 0 in the top-left corner, so every texture has transparency).
inline std::vector<uint8_t> Sheet(uint32_t count) {
    qzSpriteSheetWriter writer;
    for (uint32_t f = 0; f < count; ++f) {
        std::vector<uint8_t> pixels(16 * 16, static_cast<uint8_t>(f % 15 + 1));
        pixels[0] = 0;
        writer.AddSingle(0, 1, pixels, -8, -16);
    }
    return writer.Write();
}

class SpriteWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_manager);
        InitSpriteGraphics();
        PreloadTable::Get().Clear();
        ScreenFade::Get().Reset();
    }

    void TearDown() override {
        ClearSpriteGraphics();
        TextureSetKeepAlive::ReleaseAll();
        PreloadTable::Get().Clear();
        ScreenFade::Get().Reset();
        m_batch.EndFrame();
        ScenePaletteNode::ClearCache();
        SpriteSheetNode::ReleaseSpriteIndexBuffer();
        EXPECT_EQ(TextureSet::CacheCount(), 0u) << "a texture set reference was not given back";
        EXPECT_EQ(SpriteSheetNode::CacheCount(), 0u) << "a sheet reference was not given back";
        EXPECT_EQ(PaletteNode::CacheCount(), 0u) << "a palette reference was not given back";
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        for (qzResourceHandle* handle : m_handles) m_manager.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_manager);
        m_rd.device.Unpublish();
    }

    // Makes name a loaded resource over bytes (kept by the test).
    void Register(const std::string& name, std::vector<uint8_t> bytes) {
        std::vector<uint8_t>& kept = m_files[name];
        kept = std::move(bytes);
        qzResourceHandle* handle =
            m_manager.Acquire(name.c_str(), kept.data(), static_cast<uint32_t>(kept.size()));
        ASSERT_NE(handle, nullptr) << name;
        m_handles.push_back(handle);
    }
    // A scene whose sprite palette is the writer's test palette (rows tell apart).
    void RegisterScene(const std::string& name) {
        Register(name, qzPaletteWriter::WriteScenePalettes({}, qzPaletteWriter::TestPalette()));
    }

    // The node of a registered resource, with the lookup's reference dropped again.
    SpriteSheetNode* SheetNode(const std::string& name) {
        qzResourceHandle* handle = m_manager.Acquire(name.c_str());
        SpriteSheetNode* node = SpriteSheetNode::Lookup(handle);
        m_manager.Release(handle);
        if (node) ReleaseSpriteSheetNode(node); // the maps or sprites hold it
        return node;
    }
    ScenePaletteNode* SceneNode(const std::string& name) {
        ScenePaletteNode* node = nullptr;
        AcquirePaletteByName(node, name.c_str());
        if (node) node->Drop();
        return node;
    }

    render_test::FakeRenderDevice m_rd;
    qzResourceManager m_manager;
    SpriteBatchRenderer m_batch;
    std::map<std::string, std::vector<uint8_t>> m_files;
    std::vector<qzResourceHandle*> m_handles;
};

} // namespace sprite_test
