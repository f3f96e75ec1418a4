// What the pickup tests share: a level (its dialogue can be held busy) with the collision layer of the
// entity tests, the live form manager whose heroine stands on it, a host that notes the jingles, and a
// recorder of the sounds played.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/pickups/Pickup.h"
#include "game/progress/GameData.h"
#include "game/world/DialogueManager.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tools/qzTestHeroine.h"

namespace pickup_test {

// Busy until the test closes the conversation.
class Conversation : public DialogueManager {
public:
    using DialogueManager::DialogueManager;
    bool IsIdle() const override { return idle; }
    bool idle = true;
};

class JingleHost : public PlayerFormHost {
public:
    EntityEnvironment* Environment() override { return env; }
    void PlayJingle(uint8_t number) override { jingles.push_back(number); }
    EntityEnvironment* env = nullptr;
    std::vector<uint8_t> jingles;
};

// Effects go to their own list, drops to the object list, as on a level layer.
class EffectLayer : public entity_test::TestLayer {
public:
    void AppendEffect(Entity2D* entity) override { lists[kEntityList_Effects].Append(entity); }
};

// Box 0 (the body) and box 1 (the touch box) span 9 x 9 px above the position.
template <class Base> class Boxed : public Base {
public:
    using Base::Base;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(this->position.x)), out.y = int16_t(FixedToInt(this->position.y));
        out.prevX = int16_t(FixedToInt(this->previousPosition.x));
        out.prevY = int16_t(FixedToInt(this->previousPosition.y));
        if (n <= 1) out.left = -4, out.right = 4, out.top = -8, out.bottom = 0;
    }
};

class PickupLevel : public ::testing::Test {
protected:
    TestHeroineScope testForms; // the levels' heroine
    void SetUp() override {
        GameSrand(4242);
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerSharedHealth = 12;
        GameData::Get().ClearSlot(0);
        conversation = new Conversation(&env);
        env.dialogue.reset(conversation);
        host.env = &env;
    }
    void TearDown() override {
        manager.reset();
        env.ProcessDeleteQueue();
    }

    // The heroine in form at (x, y) px, standing on the floor layer unless told otherwise.
    GameEntity& Heroine(uint8_t form, int32_t x, int32_t y, EntityLayer* on = nullptr) {
        PlayerLiveForm = PlayerTargetForm = form;
        manager =
            std::make_unique<PlayerFormManager>(&host, on ? on : &layer, FixedFromInt(x), FixedFromInt(y));
        manager->form->state = 2;
        return *manager->form;
    }
    // Filed into list of the floor layer, which owns it.
    template <class T> T& File(T* entity, uint32_t list = kEntityList_Pickups) {
        layer.lists[list].Append(entity);
        return *entity;
    }
    // Lying still at (x, y) px: no launch, no fall.
    static void Still(Pickup& p, int32_t x, int32_t y) {
        p.position = p.previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        p.velocity = p.acceleration = FixedVec2{};
        p.landed = 1;
    }
    bool Removed(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    static bool Hidden(const Entity2D& e) { return (e.flags & Entity2D::kFlag_Hidden) != 0; }

    entity_test::TestLayer layer, other;
    LevelWorldFlags flags;
    EnvBase env{&flags};
    Conversation* conversation = nullptr;
    JingleHost host;
    std::unique_ptr<PlayerFormManager> manager;
    effects_test::SoundRecorder sounds;
};

} // namespace pickup_test
