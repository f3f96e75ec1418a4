// What the tests of the props and ambient creatures share: a level with a camera, a flag table and a
// heroine to find on its layer, and a fresh save.
#pragma once

#include <gtest/gtest.h>

#include "game/core/ScriptEvent.h"
#include "game/progress/GameData.h"
#include "tests/support/GameEntityTestSupport.h"

namespace prop_test {

class HerEnv : public entity_test::TestEnv {
public:
    GameEntity* GetPlayerEntity() override { return hasPlayer ? her : nullptr; }
    const FixedVec2* GetPlayerPosition() const override {
        return hasPlayer && her ? &her->position : nullptr;
    }
    GameEntity* her = nullptr;
};

class PropTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::Get().MakeFresh();
        playfield.effectsApart = true;
        env.current = &playfield;
        env.her = &her;
        env.hasPlayer = true;
        PlaceHer(100, 150);
    }
    void TearDown() override {
        for (EntityList2D& list : playfield.lists) list.DeleteAll();
        env.ProcessDeleteQueue();
        GameData::Get().MakeFresh();
    }
    void PlaceHer(int32_t x, int32_t y) { her.Place(x, y); }
    // A record of type at (x, y) px; byte 0 is its script object id.
    static LevelObjectRecord Record(uint16_t type, int16_t x, int16_t y, uint8_t id = 0) {
        LevelObjectRecord r{};
        r.type = type, r.x = x, r.y = y, r.params[0] = id;
        return r;
    }
    // Posts a state event to id's mailbox and ends the frame, so the next update acts on it.
    void PostState(uint8_t id, uint8_t newState) {
        env.flags.Sweep(); // the last event leaves the mailbox
        ScriptEvent e;
        e.type = kScriptEvent_EnterState;
        e.state = newState;
        ASSERT_TRUE(e.PostTo(env.flags, id));
        env.flags.Sweep();
    }
    bool Queued(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }

    HerEnv env;
    entity_test::TestLayer playfield, otherLayer;
    entity_test::BoxEntity her{&env, &playfield};
};

} // namespace prop_test
