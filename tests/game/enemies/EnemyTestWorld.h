// What the enemy tests share: a room whose tiles a test lays out, enemy sheets whose every frame carries
// boxes 0-3 (body, target, attack, shield), a heroine with a fixed body box, a recorder of the sounds
// played, and the game's generator seeded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityFactory.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/SpriteGraphicsTestSupport.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace enemy_test {

using entity_test::kFloor;
using entity_test::kOpen;
using entity_test::kSolid;

// count frames of one 16 x 16 picture each; box 0 and 1 x -6..6 y -16..0, box 2 x -8..8 y -12..0,
// box 3 x -10..10 y -20..0.
inline std::vector<uint8_t> BoxedSheet(uint32_t count) {
    qzSpriteSheetWriter writer;
    for (uint32_t f = 0; f < count; ++f) {
        qzSpriteTexture texture;
        texture.x = -8, texture.y = -16;
        texture.size = 1;
        texture.pixels.assign(16 * 16, uint8_t(f % 15 + 1));
        qzSpriteFrameSet set = OneTextureFrameSet(texture, 16, 16);
        const TileBody boxes[4] = {{0, 0, 0, 0, -6, 6, -16, 0},
                                   {0, 0, 0, 0, -6, 6, -16, 0},
                                   {0, 0, 0, 0, -8, 8, -12, 0},
                                   {0, 0, 0, 0, -10, 10, -20, 0}};
        for (uint32_t b = 0; b < 4; ++b) SetFrameBox(set, b, boxes[b]);
        writer.Add(set);
    }
    return writer.Write();
}

// One 256 x 256 px block of tiles; row 10 (y 160-175) is the usual floor.
using Tiles = std::vector<uint8_t>; // 256 types, row by row

inline Tiles FloorRow(uint8_t type = kSolid) {
    Tiles t(256, kOpen);
    for (int c = 0; c < 16; ++c) t[size_t(10 * 16 + c)] = type;
    return t;
}

class Room : public EntityLayer {
public:
    explicit Room(const Tiles& tiles) {
        qzLayerWriter writer(1, 1);
        qzLayerWriter::Block block{};
        for (size_t i = 0; i < 256; ++i)
            if (tiles[i] != kOpen) block[i] = writer.Word(1, tiles[i]);
        writer.AddBlock(block);
        m_layer = writer.Write();
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "room.lyr");
    }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return &collision; }
    int32_t GetLayerDepth() const override { return -40 * 4096; }
    EntityList2D* GetObjectList() override { return &lists[kEntityList_Pickups]; }
    EntityList2D* GetList(uint32_t role) override { return role < 9 ? &lists[role] : nullptr; }
    FixedVec2 GetParallaxScale() const override { return FixedVec2{kFixedOne, kFixedOne}; }
    void AppendEffect(Entity2D* entity) override { lists[kEntityList_Effects].Append(entity); }

    std::vector<uint8_t> m_layer;
    std::vector<uint8_t> m_types = entity_test::Typeset();
    Zd::CollisionLayer collision;
    EntityList2D lists[9];
};

// The room, counting the entities made solid on it.
using SolidRoom = entity_test::SolidCounting<Room>;

class Env : public entity_test::TestEnv {
public:
    GameEntity* GetPlayerEntity() override { return heroine; }
    GameEntity* heroine = nullptr;
};

class EnemyWorld : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        GameSrand(47);
        for (const auto& [name, frames] :
             std::vector<std::pair<std::string, uint32_t>>{{"bat.anm", 41},
                                                           {"crab.anm", 12},
                                                           {"mummy.anm", 31},
                                                           {"naga.anm", 25},
                                                           {"bone.anm", 4},
                                                           {"popcorn_explosion.anm", 12}})
            Register(name, BoxedSheet(frames));
        for (const char* scene : {"master_global_palette_1.scn", "master_enemy_palette_1.scn", "white.scn"})
            RegisterScene(scene);
    }
    void TearDown() override {
        if (room)
            for (EntityList2D& list : room->lists) list.DeleteAll();
        env.deleteQueue.DeleteAll();
        room.reset();
        SpriteWorld::TearDown();
    }

    void MakeRoom(const Tiles& tiles = FloorRow()) { room = std::make_unique<Room>(tiles); }
    // The room as a room of a derived kind (one that counts its solids, say).
    template <class R> R* MakeRoomOf(const Tiles& tiles = FloorRow()) {
        auto made = std::make_unique<R>(tiles);
        R* kept = made.get();
        room = std::move(made);
        return kept;
    }
    // Stands on the room's layer at (x, y) px, as the player.
    void PlaceHeroine(int32_t x, int32_t y, uint8_t state = 2) {
        heroine.layer = room.get();
        heroine.Place(x, y);
        heroine.state = state;
        env.heroine = &heroine;
        env.player = heroine.position;
        env.hasPlayer = true;
    }
    void RemoveHeroine() {
        env.heroine = nullptr;
        env.hasPlayer = false;
    }
    // An enemy of class T from a record at (x, y) px on the enemy list.
    template <class T> T& Spawn(int16_t x, int16_t y, bool flip = false, uint8_t scriptId = 0) {
        LevelObjectRecord r{};
        r.params[0] = scriptId;
        r.params[6] = flip ? 0x10 : 0;
        r.x = x, r.y = y;
        auto* e = new T(&env, room.get(), r, nullptr);
        room->lists[kEntityList_Enemies].Append(e);
        return *e;
    }
    bool Gone(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    // Up to n frames, fewer when the entity goes; the frames run.
    int Frames(Entity2D& e, int n) {
        int i = 0;
        while (i < n && !Gone(e)) {
            e.Update();
            ++i;
        }
        return i;
    }
    // A hit of kind and damage from the heroine's side, applied in the enemy's next update.
    static bool Hit(GameEntity& target, uint16_t damage, uint8_t kind = AttackRecord::kKind_PikeBall) {
        AttackRecord record(kind, damage, 0, 0, 0, 0, 0, 1, 0, 0, 1);
        return target.ReceiveAttack(record);
    }
    std::vector<int32_t> Played(const std::vector<int32_t>& ids) { return sounds.Take(ids); }

    effects_test::SoundRecorder sounds;
    Env env;
    std::unique_ptr<Room> room;
    entity_test::BoxEntity heroine{nullptr, nullptr};
};

} // namespace enemy_test
