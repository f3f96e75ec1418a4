/*
 * Runs a blade along small path layers and checks its settings, spin, turning sound, contact with
 * the heroine, indifference to attacks and creation through the factory. The fixture holds one
 * blade at a time, built on a layer local to the test and stepped by calling Update directly. Its
 * environment reports no heroine until PlaceHeroine is called, so the blade travels alone in the
 * other tests. Sounds are taken out of the recorder as they are checked, which lets a test tie a
 * sound to the frames run since the previous take.
 */
#include "game/enemies/PathHazard.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/PathHazards.h"
#include "game/world/EntityFactory.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/PathLevelSupport.h"

namespace path_hazard_test {

using namespace path_test;

// The heroine: box 1 spans x -4..4, y -16..0 around her feet; every attack offered to her is noted.
class Heroine : public GameEntity {
public:
    using GameEntity::GameEntity;
    // Stores a copy, so each entry keeps the source position as it was when offered, although the
    // blade uses one record throughout. Returning true lets the attack go on to her received list,
    // where repeats are counted.
    bool CanBeHit(const AttackRecord& record) override {
        offered.push_back(record);
        return true;
    }
    // Box numbers other than 1 get a default box at her position, so only box 1 is given a reach.
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = int16_t(FixedToInt(position.x)), out.y = int16_t(FixedToInt(position.y));
        if (n == 1) out.left = -4, out.right = 4, out.top = -16, out.bottom = 0;
    }
    std::vector<AttackRecord> offered;
};

class HeroineEnv : public entity_test::TestEnv {
public:
    // A null result is how the blade is told that there is no heroine.
    GameEntity* GetPlayerEntity() override { return present ? &heroine : nullptr; }
    bool present = false;
    Heroine heroine{nullptr, nullptr};
};

// The blade, without a sheet, is a point box on its position.

class PathHazardTest : public ::testing::Test {
protected:
    // Replaces the fixture's blade, so a reference from an earlier call is no longer valid.
    PathHazard& Blade(PathLayer& layer, uint16_t speed = 0) {
        blade = std::make_unique<PathHazard>(&env, &layer, Record(PathHazard::kType, 36, 47, speed), nullptr);
        return *blade;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) blade->Update();
    }
    // The layer is passed in because contact needs her on the blade's own layer; the heroine is
    // constructed with none.
    void PlaceHeroine(PathLayer& layer, int32_t x, int32_t y) {
        env.present = true;
        env.heroine.layer = &layer;
        env.heroine.position = FixedVec2{Px(x), Px(y)};
    }

    // Members are destroyed in reverse order, so the blade goes before the environment it points
    // to.
    effects_test::SoundRecorder sounds;
    HeroineEnv env;
    std::unique_ptr<PathHazard> blade;
};

TEST_F(PathHazardTest, ConstructionSettings) {
    PathLayer layer(2, 2, kLine);
    PathHazard& b = Blade(layer);
    EXPECT_EQ(b.objectType, PathHazard::kObjectType);
    EXPECT_EQ(b.health, 1);
    EXPECT_EQ(b.startHealth, 1);
    EXPECT_EQ(b.depthBias, 2);
    EXPECT_EQ(b.paletteRow, 6);
    EXPECT_EQ(b.acceleration.y, 0);
    EXPECT_EQ(b.tileProbe.layer, &layer.collision);
    EXPECT_EQ(b.tileProbe.filter.value, 0xC0u);
    EXPECT_EQ(b.pointCount, 2);
    // Record speed 0: one pixel a frame.
    EXPECT_EQ(b.velocity, (FixedVec2{kFixedOne, 0}));
    const AttackRecord& a = b.contactAttack;
    EXPECT_EQ(a.kind, AttackRecord::kKind_EnemyContact);
    EXPECT_EQ(a.damage, 1);
    EXPECT_EQ(a.flags, 1u);
    // With 12 fraction bits 4096 is one, so this direction is straight up.
    EXPECT_EQ(a.knockDirection, (FixedVec2{0, -4096}));
    EXPECT_EQ(a.knockStrength, 9216);
    EXPECT_EQ(a.guardFrames, 120);
    EXPECT_EQ(a.applied, 0);
    EXPECT_EQ(a.prev, nullptr);
    EXPECT_EQ(a.next, nullptr);
}

TEST_F(PathHazardTest, SpinsASixteenthOfATurnEachFrame) {
    PathLayer layer(2, 2, kLine);
    PathHazard& b = Blade(layer);
    Frames(3);
    EXPECT_EQ(b.spinAngle, 3 * 4096);
    EXPECT_EQ(b.angle, 3 * 4096);
    // 3 and 13 frames make 16, and 16 * 4096 = 65536, which wraps the 16-bit angle back to 0.
    Frames(13);
    EXPECT_EQ(b.angle, 0);
}

TEST_F(PathHazardTest, ReverseSoundOnlyAtPingPongTurnsNearTheView) {
    const std::vector<int32_t> kReverse{PathHazard::kSoundReverse};
    {
        PathLayer layer(2, 2, kLine);
        PathHazard& b = Blade(layer, 300); // 3 px a frame: 29 frames an end to end
        int turns = 0;
        for (int i = 0; i < 200; ++i) {
            // Frames are run singly and the direction compared around each, so a sound one frame
            // early or late fails.
            const uint8_t before = b.forward;
            Frames(1);
            const size_t played = sounds.Take(kReverse).size();
            EXPECT_EQ(played, b.forward != before ? 1u : 0u) << "frame " << i;
            turns += b.forward != before;
        }
        // At 29 frames an end to end, 200 frames hold about six turns; five is the least accepted.
        EXPECT_GE(turns, 5);
        // Far from the view: the blade turns in silence.
        env.camera.position = FixedVec2{Px(1000), Px(1000)};
        // As long a run as before, so the silence cannot come from a lack of turns.
        Frames(200);
        EXPECT_TRUE(sounds.Take(kReverse).empty());
    }
    {
        PathLayer layer(2, 2, kRectangle);
        blade = std::make_unique<PathHazard>(&env, &layer, Record(PathHazard::kType, 36, 40, 300), nullptr);
        ASSERT_EQ(blade->mode, PathFollower::kMode_Loop);
        // The view returns to the path, so the silence that follows is due to looping and not to
        // distance.
        env.camera.position = FixedVec2{};
        Frames(600);
        EXPECT_TRUE(sounds.Take(kReverse).empty());
    }
}

TEST_F(PathHazardTest, ContactCutsWithOneRecordAndSilentlyWhileSheBlinks) {
    const std::vector<int32_t> kSlash{PathHazard::kSoundSlash};
    PathLayer layer(2, 2, kLine);
    PathHazard& b = Blade(layer);
    // Out of reach: nothing.
    PlaceHeroine(layer, 120, 20);
    Frames(1);
    EXPECT_TRUE(env.heroine.offered.empty());
    EXPECT_TRUE(sounds.Take(kSlash).empty());
    // Blinking: the record is offered, no slash is heard.
    env.heroine.blinkFrames = 30;
    // Her box then spans x -2 to 6 and y -11 to 5 around the blade, so the blade's one-pixel step
    // keeps it inside.
    PlaceHeroine(layer, FixedToInt(b.position.x) + 2, FixedToInt(b.position.y) + 5);
    Frames(1);
    ASSERT_EQ(env.heroine.offered.size(), 1u);
    EXPECT_TRUE(sounds.Take(kSlash).empty());
    // Not blinking: the slash sounds; the same record each frame, its source on the blade.
    env.heroine.blinkFrames = 0;
    for (int i = 0; i < 3; ++i) {
        // She is moved along each time because the blade advances while she is never updated.
        PlaceHeroine(layer, FixedToInt(b.position.x) + 2, FixedToInt(b.position.y) + 5);
        Frames(1);
        // Stamped after this frame's move, and the path step lands on no point here.
        EXPECT_EQ(env.heroine.offered.back().source, b.position);
    }
    EXPECT_EQ(sounds.Take(kSlash).size(), 3u);
    // One offer while blinking and three after it.
    ASSERT_EQ(env.heroine.offered.size(), 4u);
    for (const AttackRecord& r : env.heroine.offered) EXPECT_EQ(r.attackId, b.contactAttack.attackId);
    // Repeated contacts hold one attack.
    EXPECT_EQ(env.heroine.receivedCount, 1);
    // On another layer she is out of reach.
    PathLayer elsewhere(2, 2, kLine);
    env.heroine.layer = &elsewhere;
    // She has not moved and the blade is still within her box, so only the change of layer can
    // prevent a fifth offer.
    Frames(1);
    EXPECT_EQ(env.heroine.offered.size(), 4u);
}

TEST_F(PathHazardTest, IgnoresEveryAttack) {
    PathLayer layer(2, 2, kLine);
    PathHazard& b = Blade(layer);
    for (uint32_t kind : {AttackRecord::kKind_HairWhip, AttackRecord::kKind_Fire,
                          AttackRecord::kKind_Lightning, AttackRecord::kKind_Elephant}) {
        SCOPED_TRACE(kind);
        AttackRecord attack(kind, 5, 0, 0, 0, 0, 0, 10, 0, 0, 0);
        EXPECT_FALSE(b.ReceiveAttack(attack));
        // Called directly, past the refusal above, to show that a hit which does get this far
        // changes neither health nor blinking.
        b.TakeHit(attack);
        EXPECT_EQ(b.health, 1);
        EXPECT_EQ(b.blinkFrames, 0);
    }
    const FixedVec2 at = b.position;
    Frames(1);
    // The blade still moves its one pixel a frame: the attacks have not halted it.
    EXPECT_EQ(b.position.x, at.x + kFixedOne);
}

TEST_F(PathHazardTest, FactoryBuildsItIntoTheEnemyList) {
    PathHazards::Install();
    PathLayer layer(2, 2, kLine);
    GameEntity* made =
        EntityFactory::CreateAtOnce(Record(PathHazard::kType, 36, 47), &env, &layer, kEntityList_Enemies);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<PathHazard*>(made), nullptr);
    EXPECT_EQ(made->ownerList, &layer.lists[kEntityList_Enemies]);
    EntityFactory::ClearRegistry();
    // Unlinked before it is deleted, so the layer's list keeps no pointer to freed memory.
    made->ownerList->Remove(made);
    delete made;
}

} // namespace path_hazard_test
