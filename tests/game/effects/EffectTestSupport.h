// What the particle effect tests share: a level with water and a floor, a player standing in it, the
// effects list and the item display list to find emitters in, and a recorder of the sounds they play.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "engine/sound/qzSoundSystem.h"
#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/world/EntityFactory.h"
#include "game/world/ParticleEmitter.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tools/qzSoundProjectWriter.h"

namespace effects_test {

// An environment whose player is a plain entity the test places.
class PlayerEnv : public entity_test::TestEnv {
public:
    GameEntity* GetPlayerEntity() override { return hasPlayer ? &hero : nullptr; }
    void PlacePlayer(int32_t px, int32_t py, uint32_t depth) {
        hasPlayer = true;
        player = hero.position = hero.previousPosition = FixedVec2{FixedFromInt(px), FixedFromInt(py)};
        hero.depth = depth;
    }
    GameEntity hero{nullptr, nullptr};
};

// Plays nothing aloud: the sound system mixes only when asked, so a started sound stays playing.
class SoundRecorder {
public:
    SoundRecorder() {
        EXPECT_TRUE(GetSoundSystem()->Init(sys::sound::kOutput_Manual));
        auto bytes = WriteSoundProject(MakeCueProject(480, 64));
        EXPECT_TRUE(GetSoundSystem()->LoadProject(bytes.data(), bytes.size()));
        m_player = new GameSoundPlayer();
    }
    ~SoundRecorder() {
        delete m_player;
        GetSoundSystem()->Shutdown();
    }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    // Every start of one of ids since the last call, once per start, in the order of ids; they stop.
    std::vector<int32_t> Take(const std::vector<int32_t>& ids) {
        std::vector<int32_t> started;
        for (int32_t id : ids) {
            while (m_player->effects.IsPlaying(id)) {
                started.push_back(id);
                m_player->effects.Stop(id);
            }
        }
        return started;
    }

private:
    GameSoundPlayer* m_player;
};

// A seeded level with water at x 32-63, y 96-159 and the floor at y 160; the player stands in the water.
class EffectTest : public ::testing::Test {
protected:
    static constexpr uint32_t kPlayerDepth = 40;
    void SetUp() override {
        GameSrand(12345);
        env.PlacePlayer(48, 150, kPlayerDepth);
    }
    void TearDown() override { env.ProcessDeleteQueue(); }
    // Queued for deletion by its scene.
    bool Queued(const Entity2D* e) const { return e->ownerList == &env.deleteQueue; }
    EntityList2D& Effects() { return layer.objects; }
    EntityList2D& ItemDisplay() { return layer.lists[kEntityList_ItemGet]; }
    static uint8_t StartAlpha(const Particles2D& set) { return uint8_t((set.startFade >> 10) & 31); }

    PlayerEnv env;
    entity_test::TestLayer layer;
};

// |dx| + |dy| in whole pixels, each truncated.
inline int32_t L1Pixels(const FixedVec2& a, const FixedVec2& b) {
    return std::abs((a.x - b.x) / kFixedOne) + std::abs((a.y - b.y) / kFixedOne);
}

// The sparkles that fly in: their own seed, the player at (120, 150).
class SparklesTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        GameSrand(7);
        env.PlacePlayer(120, 150, kPlayerDepth);
    }
};

} // namespace effects_test
