// What the puff tests share: a level with a floor and a wall (entity_test's layer), clouds whose boxes
// the test sets instead of sprite frames, targets that record the game frames they were tried on, and
// a form manager whose human form counts the live puffs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/PlayerGlobals.h"
#include "game/gfx/EntityList2D.h"
#include "game/player/CrushPuff.h"
#include "game/player/PlayerForms.h"
#include "game/player/PlayerHumanForm.h"
#include "game/player/StormPuff.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "tests/support/GameEntityTestSupport.h"

namespace puff_test {

inline CollisionBox BoxAt(const Entity2D& e, const TileBody& offsets) {
    CollisionBox out;
    out.x = int16_t(FixedToInt(e.position.x)), out.y = int16_t(FixedToInt(e.position.y));
    out.prevX = int16_t(FixedToInt(e.previousPosition.x)),
    out.prevY = int16_t(FixedToInt(e.previousPosition.y));
    out.left = offsets.left, out.right = offsets.right, out.top = offsets.top, out.bottom = offsets.bottom;
    return out;
}

// Box 1 (the body) 32 x 24 px about the position; box 2 (the storm's strike area) below it.
template <class Puff> class Cloud : public Puff {
public:
    using Puff::Puff;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = BoxAt(*this, n == 2 ? strikeArea : n == 1 ? body : TileBody{});
    }
    void Place(int32_t px, int32_t py) {
        this->position = this->previousPosition = FixedVec2{FixedFromInt(px), FixedFromInt(py)};
    }
    TileBody body{0, 0, 0, 0, -16, 16, -12, 12};
    TileBody strikeArea{0, 0, 0, 0, -20, 20, 0, 60};
};
using Storm = Cloud<StormPuff>;
using Crush = Cloud<CrushPuff>;

// A target that may refuse every attack and records the game frames it was tried on.
class Target : public entity_test::BoxEntity {
public:
    using BoxEntity::BoxEntity;
    bool CanBeHit(const AttackRecord&) override {
        tried.push_back(GameTick::Get().frameCounter);
        return accepts;
    }
    bool accepts = true;
    std::vector<uint32_t> tried;
};

class Host : public PlayerFormHost {
public:
    explicit Host(EntityEnvironment* env) : env(env) {}
    EntityEnvironment* Environment() override { return env; }
    EntityEnvironment* env;
};

class PuffTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        PlayerSharedHealth = 0;
        GameData::Get().ClearSlot(0);
        GameTick::Get().frameCounter = 0;
    }
    void TearDown() override {
        env.ProcessDeleteQueue();
        manager.reset();
        PlayerFormManager::InstallFactory(nullptr);
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        GameTick::Get().frameCounter = 0;
    }
    EntityList2D& Enemies() { return layer.lists[kEntityList_Enemies]; }
    bool Queued(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    // A live manager with the real human form, her stored position at (px, py).
    PlayerHumanForm& MakeHeroine(int32_t px, int32_t py) {
        PlayerForms::Install();
        manager = std::make_unique<PlayerFormManager>(&host, &layer, FixedFromInt(px), FixedFromInt(py));
        return dynamic_cast<PlayerHumanForm&>(*manager->form);
    }
    // A target on the enemy list at (px, py), its body 8 x 16 px above its feet.
    Target& AddTarget(int32_t px, int32_t py) {
        auto* t = new Target(&env, &layer);
        t->Place(px, py);
        Enemies().Append(t);
        return *t;
    }
    // One game frame: the frame counter moves on, then the entity updates.
    static void Tick(Entity2D& e) {
        ++GameTick::Get().frameCounter;
        e.Update();
    }

    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    Host host{&env};
    std::unique_ptr<PlayerFormManager> manager;
};

} // namespace puff_test
