// What the enemy tests share: the small test level (floor at y 160, a wall at x 192-207 from y 80, water
// at x 32-63 from y 96) in a sprite world whose sheets carry boxes 0-3, a heroine whose body and whip
// boxes the test sets and who notes every attack offered to her, the sounds played, and a seeded
// generator.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/GameRandom.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameEntity.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/SpriteGraphicsTestSupport.h"
#include "tools/qzSpriteSheetWriter.h"

namespace enemy_test {

// Boxes of every frame of a test sheet, offsets from the position: body, target, attack, shield.
struct FrameBoxes {
    TileBody box[4];
};

// A sheet of count frame sets, each one 8 x 8 drawing, every frame with the same boxes.
inline std::vector<uint8_t> BoxSheet(uint32_t count, const FrameBoxes& boxes) {
    qzSpriteSheetWriter writer;
    for (uint32_t f = 0; f < count; ++f) {
        qzSpriteTexture texture;
        texture.x = texture.y = -4;
        texture.pixels.assign(8 * 8, uint8_t(f % 15 + 1));
        qzSpriteFrameSet set = OneTextureFrameSet(texture, 8, 8);
        for (uint32_t b = 0; b < 4; ++b) SetFrameBox(set, b, boxes.box[b]);
        writer.Add(set);
    }
    return writer.Write();
}

// The knight's frames: a 16 x 32 body, an attack box a little wider, the shield in front of it.
inline FrameBoxes KnightBoxes() {
    FrameBoxes b;
    b.box[0] = TileBody{0, 0, 0, 0, -8, 8, -32, 0};
    b.box[1] = b.box[0];
    b.box[2] = TileBody{0, 0, 0, 0, -10, 10, -30, 0};
    b.box[3] = TileBody{0, 0, 0, 0, 9, 14, -30, -4};
    return b;
}

// A shot's frames: boxes 0-2 of 9 x 9 px about the position, no shield.
inline FrameBoxes ShotBoxes() {
    FrameBoxes b;
    for (int i = 0; i < 3; ++i) b.box[i] = TileBody{0, 0, 0, 0, -4, 4, -4, 4};
    return b;
}

// The heroine: body box 1 is -4..4 x -16..0 about her feet, her whip box 2 is what the test sets;
// she notes every record offered and takes it when accepts is set.
class Heroine : public GameEntity {
public:
    using GameEntity::GameEntity;
    bool CanBeHit(const AttackRecord& record) override {
        offered.push_back(record);
        return accepts;
    }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        const TileBody& b = n == 2 ? whip : body;
        if (n == 1 || n == 2) out.left = b.left, out.right = b.right, out.top = b.top, out.bottom = b.bottom;
    }
    void Place(int32_t px, int32_t py, bool facingLeft = false) {
        position = previousPosition = FixedVec2{FixedFromInt(px), FixedFromInt(py)};
        SetFlipX(facingLeft);
    }
    TileBody body{0, 0, 0, 0, -4, 4, -16, 0};
    TileBody whip{}; // none until set
    bool accepts = true;
    std::vector<AttackRecord> offered;
};

class HeroineEnv : public entity_test::TestEnv {
public:
    GameEntity* GetPlayerEntity() override { return present ? &heroine : nullptr; }
    bool present = false;
    Heroine heroine{nullptr, nullptr};
};

// The level record of an enemy type at (x, y) px.
inline LevelObjectRecord EnemyRecord(uint16_t type, int16_t x, int16_t y, bool facingLeft = false) {
    LevelObjectRecord r{};
    r.type = type;
    r.x = x, r.y = y;
    r.params[6] = facingLeft ? 0x10 : 0;
    return r;
}

class EnemyLayerWorld : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        GameSrand(4711);
        for (const char* scene : {"master_enemy_palette_1.scn", "master_global_palette_1.scn", "white.scn"})
            RegisterScene(scene);
        Register("knight.anm", BoxSheet(95, KnightBoxes()));
        Register("boss_spy_attacks.anm", BoxSheet(6, ShotBoxes()));
        Register("dragonhead.anm", BoxSheet(6, ShotBoxes()));
        Register("skeleton.anm", BoxSheet(6, ShotBoxes()));
        Register("flame_impact.anm", sprite_test::Sheet(7));
        env.camera.position = FixedVec2{};
        env.heroine.layer = &layer;
        layer.effectsApart = true;
    }
    void TearDown() override {
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        layer.objects.DeleteAll();
        env.deleteQueue.DeleteAll();
        SpriteWorld::TearDown();
    }

    // She stands at (x, y) px on the test layer.
    Heroine& PlaceHeroine(int32_t x, int32_t y, bool facingLeft = false) {
        env.present = true;
        env.hasPlayer = true;
        env.heroine.layer = &layer;
        env.heroine.Place(x, y, facingLeft);
        env.player = env.heroine.position;
        return env.heroine;
    }
    bool Queued(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    EntityList2D& Projectiles() { return layer.lists[kEntityList_Projectiles]; }
    EntityList2D& Enemies() { return layer.lists[kEntityList_Enemies]; }
    EntityList2D& Effects() { return layer.lists[kEntityList_Effects]; }

    effects_test::SoundRecorder sounds;
    HeroineEnv env;
    entity_test::TestLayer layer;
};

} // namespace enemy_test
