// What the walking-ship tests share: a level environment (room flags, level bytes, a camera) over a test
// layer, the ship's sheets with boxes on every frame, a heroine whose body box the test places, the
// sounds played, short stand-in sequences, and frames that sweep the room flags like the level does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/bosses/ship/BossShip.h"
#include "game/bosses/ship/BossShipAi.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelCamera.h"
#include "tests/game/enemies/EnemyTestSupport.h"

namespace ship_test {

using enemy_test::BoxSheet;
using enemy_test::FrameBoxes;
using enemy_test::Heroine;

constexpr Fixed kPx = kFixedOne;

// Every frame: body and target 20 x 20 px above the position, attack 16 x 8 px at the feet.
inline FrameBoxes PartBoxes() {
    FrameBoxes b;
    b.box[0] = TileBody{0, 0, 0, 0, -10, 10, -20, 0};
    b.box[1] = b.box[0];
    b.box[2] = TileBody{0, 0, 0, 0, -8, 8, -8, 0};
    b.box[3] = TileBody{};
    return b;
}

class ShipLevel : public EnvBase {
public:
    using EnvBase::EnvBase;
    const FixedVec2* GetPlayerPosition() const override {
        return playerEntity ? &playerEntity->position : nullptr;
    }
};

// Two keys and an end or a loop for every sequence; the throw's marker after its first key, the hurt and
// the anchor long enough for the keys their states watch.
class ShortSequences {
public:
    ShortSequences() {
        poses.assign(BossShip::kParts, PartPose{0, -40, 0, 0, -1});
        auto make = [this](std::vector<int16_t> codes, bool loops) {
            auto& keys = store.emplace_back();
            for (int16_t c : codes) keys.push_back(AssemblyKey{c, 0, c > 0 ? poses.data() : nullptr});
            keys.push_back(AssemblyKey{loops ? AssemblyKey::kRestart : AssemblyKey::kEnd, 0,
                                       loops ? nullptr : poses.data()});
            return keys.data();
        };
        store.reserve(32);
        const AssemblyKey** all[] = {&set.idle,  &set.walk, &set.run, &set.slowWalk,
                                     &set.glide, &set.hold, &set.rest};
        for (const AssemblyKey** s : all) *s = make({2, 2}, true);
        const AssemblyKey** once[] = {&set.jump,   &set.fall,   &set.stomp,  &set.grab,   &set.quickGrab,
                                      &set.roar,   &set.leap,   &set.drop,   &set.splash, &set.sink,
                                      &set.turn53, &set.turn54, &set.turn55, &set.turn56};
        for (const AssemblyKey** s : once) *s = make({2, 2, 2, 2}, false);
        set.throwing = make({2, AssemblyKey::kMarker, 2, 2}, false);
        set.hurt = make({2, 2, 2, 2, 2}, false);
        set.anchor = make(std::vector<int16_t>(14, 2), false);
    }
    ShortSequences(const ShortSequences&) = delete;

    std::vector<PartPose> poses;
    std::vector<std::vector<AssemblyKey>> store;
    BossShipSequences set;
};

class ShipWorld : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        GameSrand(4711);
        for (const char* scene : {"master_boss_palette_1.scn", "master_global_palette_1.scn",
                                  "master_enemy_palette_1.scn", "white.scn"})
            RegisterScene(scene);
        const std::pair<const char*, uint32_t> sheets[] = {
            {"boss_ship.anm", 87},    {"cannonball.an4", 4},        {"explode_bombblast.an4", 13},
            {"gs_barrel.an4", 4},     {"gs_footfalls.an4", 7},      {"gs_footfalls_rocky.an4", 7},
            {"grimlet.anm", 44},      {"popcorn_explosion.anm", 8}, {"landing_dust.anm", 4},
            {"water_particle.anm", 4}};
        for (const auto& [name, frames] : sheets) Register(name, BoxSheet(frames, PartBoxes()));
        layer.effectsApart = true;
        env.camera = std::make_unique<LevelCamera>();
        env.camera->position = FixedVec2{};
        heroine.layer = &layer;
    }
    void TearDown() override {
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        layer.objects.DeleteAll();
        env.ProcessDeleteQueue();
        SpriteWorld::TearDown();
    }

    // A ship of the variant at (x, y) px on the enemy list, answering script id 3.
    BossShip& MakeShip(uint8_t variant, int32_t x = 200, int32_t y = 200, bool shortSequences = true) {
        LevelObjectRecord r{};
        r.type = BossShip::kObjectType;
        r.params[0] = 3;
        r.params[1] = variant;
        r.x = int16_t(x), r.y = int16_t(y);
        auto* ship = new BossShip(&env, &layer, r);
        if (shortSequences) ship->sequences = &shortSet.set;
        Enemies().Append(ship);
        return *ship;
    }
    // She stands at (x, y) px.
    Heroine& PlaceHeroine(int32_t x, int32_t y) {
        heroine.Place(x, y);
        env.playerEntity = &heroine;
        return heroine;
    }
    // One frame of the level: the flags posted last frame become visible, then the ship runs.
    void Frame(BossShip& ship) {
        env.roomFlags.Sweep();
        ship.Update();
    }
    void Frames(BossShip& ship, int n) {
        for (int i = 0; i < n && !Gone(ship); ++i) Frame(ship);
    }
    // The ship runs its states in order from the next frame: the queue holds just them.
    static void Queue(BossShip& ship, std::initializer_list<std::pair<uint8_t, uint16_t>> states) {
        ship.ai->queue.Clear();
        for (const auto& [s, frames] : states) ship.ai->queue.Push(AiCommand::kRunState, s, frames);
        ship.ai->stateTimer = 0;
    }
    // Puts the ship into state at once, its entry run.
    static void Enter(BossShip& ship, uint8_t s, uint16_t frames = 5000) { Queue(ship, {{s, frames}}); }
    // Posts a mailbox event to the ship (visible from the next frame).
    void Post(uint8_t code, uint8_t newState = 0, uint8_t facing = 0, uint16_t speed = 0,
              FixedVec2 goal = FixedVec2{}) {
        const uint64_t wordA =
            uint64_t(code) | uint64_t(facing) << 16 | uint64_t(newState) << 24 | uint64_t(speed) << 32;
        const uint64_t wordB = uint64_t(uint32_t(goal.x)) | uint64_t(uint32_t(goal.y)) << 32;
        env.roomFlags.Post(2, 3, wordA, wordB);
    }
    bool Reply() { return env.roomFlags.Entry(3 * RoomFlagTable::kIds + 3) != nullptr; }
    bool Gone(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    EntityList2D& Projectiles() { return layer.lists[kEntityList_Projectiles]; }
    EntityList2D& Enemies() { return layer.lists[kEntityList_Enemies]; }
    EntityList2D& Effects() { return layer.lists[kEntityList_Effects]; }
    template <class T> int Count(EntityList2D& list) {
        int n = 0;
        for (Entity2D* e = list.head; e; e = e->next) n += dynamic_cast<T*>(e) != nullptr;
        return n;
    }
    template <class T> std::vector<T*> All(EntityList2D& list) {
        std::vector<T*> out;
        for (Entity2D* e = list.head; e; e = e->next)
            if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
        return out;
    }

    effects_test::SoundRecorder sounds;
    LevelWorldFlags flags;
    ShipLevel env{&flags};
    entity_test::TestLayer layer;
    Heroine heroine{nullptr, nullptr};
    ShortSequences shortSet;
};

} // namespace ship_test
