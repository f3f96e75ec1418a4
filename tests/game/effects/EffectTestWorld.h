// Shared pieces of the effect tests: a sprite world with an owner entity that shows real sheet frames,
// and the draws the sprite batch took this frame, in the order they were queued.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/qzTexture.h"
#include "game/core/AnimSequenceDesc.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace effect_test {

// One queued sprite: its layer key, colour record and position (whole pixels) and x scale.
struct Draw {
    int32_t key;
    uint32_t rgb;
    float alpha; // 0..255
    float x, y;
    float scaleX;
    const qzTexture* texture; // the first texture of the set's variant
};

// The texture the batch gets for the set's first variant.
inline const qzTexture* FirstTexture(const TextureSet* set) {
    return set ? &set->variants[0].textures[0] : nullptr;
}

inline std::vector<Draw> QueuedDraws(SpriteBatchRenderer& batch) {
    struct Keyed {
        uint16_t color;
        int32_t key;
        uint16_t transform;
        const qzTexture* texture;
    };
    std::vector<Keyed> items;
    batch.Tree().ForEachInOrder([&](const BatchLayerTree::Node& node) {
        for (const BatchItem* item : node.items)
            items.push_back({item->color, node.key, item->transform, item->texture});
    });
    std::stable_sort(items.begin(), items.end(),
                     [](const Keyed& a, const Keyed& b) { return a.color < b.color; });
    std::vector<Draw> draws;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && items[i].color == items[i - 1].color) continue; // one sprite, several textures
        const BatchColor& c = batch.ColorRecord(items[i].color);
        const BatchTransform& t = batch.TransformRecord(items[i].transform);
        draws.push_back({items[i].key, uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b), c.a, t.e[12],
                         t.e[13], t.e[0], items[i].texture});
    }
    return draws;
}

// A level record of an enemy type at (x, y) px.
inline LevelObjectRecord EnemyRecordAt(int16_t x, int16_t y) {
    LevelObjectRecord r{};
    r.type = 21;
    r.x = x, r.y = y;
    return r;
}

// The alpha (0..31) as the batch stores it.
inline float BatchAlpha(uint32_t alpha) {
    return float(alpha) * 255.0f / 31.0f;
}

class EffectWorld : public sprite_test::SpriteWorld {
protected:
    static constexpr uint32_t kOwnerFrames = 24;

    void SetUp() override {
        SpriteWorld::SetUp();
        Register("owner.anm", sprite_test::Sheet(kOwnerFrames));
        RegisterScene("white.scn");
        RegisterScene("master_global_palette_1.scn");
    }
    void TearDown() override {
        m_owners.clear();
        SpriteWorld::TearDown();
    }

    // An entity showing frame 0 of the owner sheet at (x, y) px, its clip bound.
    template <class Entity = entity_test::BoxEntity> Entity& MakeOwner(int32_t x, int32_t y) {
        auto owner = std::make_unique<Entity>(&env, &layer);
        owner->sprite = std::make_unique<SpriteGraphic>(SceneNode("white.scn"));
        owner->SetAnimation(&m_clip, true);
        owner->SetFrame(0);
        owner->position = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        Entity& kept = *owner;
        m_owners.push_back(std::move(owner));
        return kept;
    }
    static SpriteGraphic& GraphicOf(GameEntity& owner) {
        return *static_cast<SpriteGraphic*>(owner.sprite.get());
    }
    // Shows frame n and gives its texture set.
    static TextureSet* Show(GameEntity& owner, uint32_t n) {
        owner.SetFrame(n);
        return GraphicOf(owner).textureSet;
    }

    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    const AnimFrameStep m_steps[2] = {{0, 0}, {kAnimStep_End, 0}};
    const AnimSequenceDesc m_clip = MakeAnimSequence("owner.anm", 0, m_steps, 2);
    std::vector<std::unique_ptr<GameEntity>> m_owners;
};

} // namespace effect_test
