// What the story character tests share: the entity tests' level (floor at y 160, a wall at x 192-207),
// a heroine whose position the test sets, the save slot the constructors read and a sound recorder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "game/core/GameRandom.h"
#include "game/progress/GameData.h"
#include "game/script/StoryNpcs.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameEntity.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"

namespace story_test {

constexpr int16_t kFloorY = 159;

// Body box 8 x 16 px above the feet, so that tile collision works without sprite sheets.
template <class Base> class Bodied : public Base {
public:
    using Base::Base;
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(this->position.x)), out.y = int16_t(FixedToInt(this->position.y));
        out.prevX = int16_t(FixedToInt(this->previousPosition.x));
        out.prevY = int16_t(FixedToInt(this->previousPosition.y));
        if (n <= 1) out.left = -4, out.right = 4, out.top = -16, out.bottom = 0;
    }
};

inline LevelObjectRecord Record(uint16_t type, uint8_t byte2 = 0, uint8_t byte3 = 0, int16_t x = 100,
                                int16_t y = kFloorY) {
    LevelObjectRecord r;
    std::memset(&r, 0, sizeof r);
    r.params[0] = 30;
    r.params[2] = byte2, r.params[3] = byte3;
    r.type = type, r.x = x, r.y = y;
    return r;
}

// (list, bit) pairs of the save slot.
using Bits = std::initializer_list<std::pair<uint8_t, uint8_t>>;

class StoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameSrand(777);
        GameData::Get().ClearSlot(0);
        StoryNpcs::Install();
        SetHeroine(40);
    }
    void TearDown() override {
        env.ProcessDeleteQueue();
        StoryNpcs::Uninstall();
        GameData::Get().ClearSlot(0);
    }
    static void SetBits(Bits bits) {
        GameData::Get().ClearSlot(0);
        for (const auto& [list, bit] : bits) GameData::Get().SetFlag(list, bit, true);
    }
    void SetHeroine(int32_t x) {
        env.hasPlayer = true;
        env.player = FixedVec2{FixedFromInt(x), FixedFromInt(kFloorY)};
    }
    // Made by the factory from a record of type into the list of its row.
    GameEntity* Make(const LevelObjectRecord& record) {
        return EntityFactory::CreateAtOnce(record, &env, &layer, EntityFactory::Row(record.type).list);
    }
    // The updates until the entity leaves state `from` (at most limit); 0 when it stays.
    static int UpdatesInState(GameEntity& e, uint8_t from, int limit) {
        e.state = from;
        for (int n = 1; n <= limit; ++n) {
            e.Update();
            if (e.state != from) return n;
        }
        return 0;
    }
    bool Queued(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }
    static bool Hidden(const Entity2D& e) { return (e.flags & Entity2D::kFlag_Hidden) != 0; }
    static bool FacesLeft(const Entity2D& e) { return (e.flags & Entity2D::kFlag_FlipX) != 0; }

    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    effects_test::SoundRecorder sounds;
};

} // namespace story_test
