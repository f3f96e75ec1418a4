/*
 * Checks the PikeBall spell, one to three balls circling the heroine, from casting to the end of
 * its magic, with its drawing, strikes and list membership. Each test starts from a fresh ball in
 * the layer's effects list and a PlayerFormManager that supplies the stored position, the magic
 * and the drain. SetLevel switches the spell and writes the level into a save byte, Update then
 * moves it a frame at a time, and HitTest and Draw are called by hand at chosen moments. Positions
 * and radii are fixed point with 4096 to the pixel, so 35 px is 143360.
 */
#include "game/player/PikeBall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/effects/AfterimageTrail.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/PlayerFormManager.h"
#include "tests/game/effects/EffectTestWorld.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteGraphicsTestSupport.h"
#include "tools/qzSpriteSheetWriter.h"

namespace pike_ball_test {

using namespace entity_test;

// Three ball pictures, each with a strike box of -4..4 px on both axes.
std::vector<uint8_t> BallSheet() {
    // Each texture is 16 x 16 px starting at -8, -8, which centres it on the ball's position. Box
    // index 2 is the strike box, and its four sides are stored in separate arrays.
    qzSpriteSheetWriter writer;
    for (uint8_t f = 0; f < 3; ++f) {
        qzSpriteFrameSet set;
        qzSpriteTexture texture;
        texture.x = -8, texture.y = -8, texture.shape = 0, texture.size = 1;
        texture.pixels.assign(16 * 16, uint8_t(f + 1));
        set.textures.push_back(texture);
        set.boxes[0][2] = -4, set.boxes[1][2] = 4, set.boxes[2][2] = -4, set.boxes[3][2] = 4;
        writer.Add(set);
    }
    return writer.Write();
}

// A layer whose effects go to their own list, as a level's do.
class FxLayer : public TestLayer {
public:
    void AppendEffect(Entity2D* entity) override { lists[kEntityList_Effects].Append(entity); }
};

class Host : public PlayerFormHost {
public:
    EntityEnvironment* Environment() override { return env; }
    EntityEnvironment* env = nullptr;
};

// The fixture owns the ball through a raw pointer and frees it in TearDown, so a test that deletes
// the ball itself must leave the pointer null or on a new ball.
class PikeBallTest : public sprite_test::SpriteWorld {
protected:
    // 0xF4 has its low two bits clear, so a stored level shows up unmixed: level 3 makes the byte
    // 0xF7, and switching off must bring back exactly 0xF4.
    static constexpr uint8_t kOtherBits = 0xF4; // the byte's bits the spell does not own

    void SetUp() override {
        SpriteWorld::SetUp();
        Register("pball.anm", BallSheet());
        RegisterScene(AssetNameTable::Name(PikeBall::kPaletteAsset));
        RegisterScene("white.scn");
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerSharedHealth = 0;
        GameData::Get().ClearSlot(0);
        GameData::Get().Block()[GameData::kHealthOffset] = 9;
        AchievementTable::Init(nullptr, 0);
        PlayerFormManager::InstallFactory(nullptr);
        // The host hands out this pointer through Environment(), so it is set before the manager
        // is built on that host.
        host.env = &env;
        manager = std::make_unique<PlayerFormManager>(&host, &layer, FixedFromInt(100), FixedFromInt(150));
        manager->magic = 100;
        SlotByte() = kOtherBits;
        ball = new PikeBall(&env, &layer);
        layer.AppendEffect(ball);
    }
    void TearDown() override {
        // The ball goes first, while the layer whose list it leaves and the manager it follows
        // still exist.
        delete ball;
        manager.reset();
        layer.lists[kEntityList_Enemies].DeleteAll();
        env.deleteQueue.DeleteAll();
        AchievementTable::Shutdown();
        SpriteWorld::TearDown();
    }
    static uint8_t& SlotByte() { return GameData::Get().Block()[GameData::kFormOffset]; }
    // The orbit's centre, worked out here separately from the ball so that the tests have
    // something to compare with. Y grows downwards, so subtracting 16 px lies above her stored
    // position.
    FixedVec2 Centre() const { return FixedVec2{manager->storedX, manager->storedY - FixedFromInt(16)}; }
    // Steps the ball alone. The manager's UpdateMagic is not called, so magic stays at the 100
    // given in SetUp and even runs of thousands of frames do not end the spell, unless a test
    // lowers it.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) ball->Update();
    }
    // The enemies list holds the new entity and frees it in DeleteAll, after which the returned
    // reference is dead. Both positions are set alike so that the enemy has not moved since the
    // last frame.
    BoxEntity& AddEnemy(const FixedVec2& at) {
        auto* enemy = new BoxEntity(&env, &layer);
        enemy->position = enemy->previousPosition = at;
        layer.lists[kEntityList_Enemies].Append(enemy);
        return *enemy;
    }
    // Counts awards by their log lines, since a repeated award would not show in the unlocked
    // flag; each matching line adds one.
    int Awards() const {
        int n = 0;
        for (const std::string& line : log.Lines())
            n += line.find("Acquired Achievement") != std::string::npos;
        return n;
    }

    LogCapture log;
    TestEnv env;
    FxLayer layer;
    Host host;
    std::unique_ptr<PlayerFormManager> manager;
    PikeBall* ball = nullptr;
};

TEST_F(PikeBallTest, StartsInactiveWithLevelOnesLookOnEveryBall) {
    EXPECT_EQ(ball->active, 0);
    EXPECT_EQ(ball->ballCount, 1);
    EXPECT_EQ(ball->depthBias, 99);
    EXPECT_NE(ball->flags & Entity2D::kFlag_AlwaysDrawn, 0u);
    EXPECT_EQ(ball->ownerList, &layer.lists[kEntityList_Effects]);
    for (uint8_t i = 0; i < 3; ++i) {
        // The cast matters because a uint8_t would be streamed into the trace as a character, not
        // as a number.
        SCOPED_TRACE(int(i));
        EXPECT_EQ(ball->Ball(i).Sequence(), &PikeBall::ClipOf(1));
        EXPECT_EQ(ball->Ball(i).paletteRow, 10);
        EXPECT_EQ(ball->Ball(i).depthBias, 99);
        EXPECT_EQ(ball->attacks[i]->kind, uint32_t(AttackRecord::kKind_PikeBall));
        EXPECT_EQ(ball->attacks[i]->damage, 1);
        ASSERT_NE(ball->trails[i], nullptr);
        EXPECT_EQ(ball->trails[i]->paletteRow, 6);
        EXPECT_EQ(ball->trails[i]->colour, 0x8888FFu);
    }
    EXPECT_NE(ball->attacks[0]->attackId, ball->attacks[1]->attackId)
        << "each ball strikes as its own attack";
    // Updates while the spell is off must not let the orbit grow.
    Run(5);
    EXPECT_EQ(ball->radius, 0);
}

// Switching on picks the level's look for all balls and keeps the level in the slot's low two bits;
// switching off clears them. The byte's other bits are left alone.
TEST_F(PikeBallTest, SetLevelKeepsTheLevelInTheSlotsLowBits) {
    struct Case {
        uint8_t level;
        int16_t frame;
        uint8_t row;
    } const cases[] = {{1, 0, 10}, {2, 1, 5}, {3, 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        // The look is checked straight after this call with no Update between, so SetLevel itself
        // has to apply it, to the balls beyond the level's count as well.
        ball->SetLevel(true, c.level);
        EXPECT_EQ(ball->active, 1);
        EXPECT_EQ(ball->ballCount, c.level);
        EXPECT_EQ(SlotByte(), uint8_t(kOtherBits | c.level));
        for (uint8_t i = 0; i < 3; ++i) {
            EXPECT_EQ(ball->Ball(i).ShownFrame(), c.frame);
            EXPECT_EQ(ball->Ball(i).paletteRow, c.row);
        }
        // Level 1 is passed whatever level was on, which shows that both low bits are cleared and
        // not just those of the argument: after level 3, 0xF7 must become 0xF4, not 0xF6.
        ball->SetLevel(false, 1);
        EXPECT_EQ(ball->active, 0);
        EXPECT_EQ(SlotByte(), kOtherBits);
    }
}

TEST_F(PikeBallTest, ALevelChangeWhileOnChangesTheCountNotTheLook) {
    ball->SetLevel(true, 1);
    Run(3);
    // The spell is still on here, so this is a change of level and not a new cast. The radius
    // stays at the three steps already made, 6144 or 1.5 px, and the clip chosen at the cast stays
    // too.
    ball->SetLevel(true, 3);
    EXPECT_EQ(ball->ballCount, 3);
    EXPECT_EQ(ball->Sequence(), &PikeBall::ClipOf(1));
    EXPECT_EQ(ball->satellites[1]->Sequence(), &PikeBall::ClipOf(1));
    EXPECT_EQ(SlotByte(), uint8_t(kOtherBits | 3));
    EXPECT_EQ(ball->radius, 3 * PikeBall::kRadiusStep) << "the orbit keeps growing";
}

TEST_F(PikeBallTest, TheRadiusGrowsTo35PixelsIn70FramesAndRestartsOnEveryCast) {
    ball->SetLevel(true, 2);
    Run(1);
    EXPECT_EQ(ball->radius, 2048);
    // After 69 frames the radius is 69 * 2048 = 141312, one step short of 143360; the next frame
    // reaches it exactly, and the 50 after that show that it stops there.
    Run(68);
    EXPECT_LT(ball->radius, FixedFromInt(35));
    Run(1);
    EXPECT_EQ(ball->radius, FixedFromInt(35));
    Run(50);
    EXPECT_EQ(ball->radius, FixedFromInt(35));
    ball->SetLevel(false, 2);
    // The radius is read only after one frame spent switched off, and the new cast then grows
    // again from its first step.
    Run(1);
    EXPECT_EQ(ball->radius, 0);
    ball->SetLevel(true, 2);
    Run(1);
    EXPECT_EQ(ball->radius, 2048);
}

// Two balls sit opposite each other; three at 0, 112.5 and 225 degrees from the first, all 35 px from
// a centre 16 px above her stored position, the first turning about 9 degrees a frame.
TEST_F(PikeBallTest, TheBallsCircleACentreAboveHerAtTheirLevelsSpacing) {
    struct Case {
        uint8_t level;
        double degrees[3];
    } const cases[] = {{1, {0, 0, 0}}, {2, {0, 180, 0}}, {3, {0, 112.5, 225}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        // Each level gets its own centre (x 121, 122, 123), so a ball still circling an earlier
        // centre would be found out.
        manager->storedX = FixedFromInt(120 + c.level), manager->storedY = FixedFromInt(140);
        ball->SetLevel(true, c.level);
        // 80 frames exceed the 70 the radius needs, so the orbit has its full size even when it
        // starts from nothing.
        for (int frame = 0; frame < 80; ++frame) {
            const int32_t before = ball->orbitAngle;
            Run(1);
            // A full turn is 65536 and the mask wraps the angle there; a step of 1638 is 1638 *
            // 360 / 65536, just under 9 degrees.
            EXPECT_EQ(ball->orbitAngle, (before + 1638) & 0xFFFF);
        }
        // Each ball stands within a whole pixel of its exact point on the circle.
        for (uint8_t i = 0; i < c.level; ++i) {
            SCOPED_TRACE(int(i));
            // Sine gives x and cosine gives y, so angle 0 lies straight below the centre. At level
            // 2 with the angle at 0, the first ball is 35 px below the centre and the second 35 px
            // above it.
            const double turn = (ball->orbitAngle / 65536.0 + c.degrees[i] / 360.0) * 2.0 * M_PI;
            const double x = double(Centre().x) / kFixedOne + 35.0 * std::sin(turn);
            const double y = double(Centre().y) / kFixedOne + 35.0 * std::cos(turn);
            EXPECT_NEAR(double(ball->Ball(i).position.x) / kFixedOne, x, 1.1);
            EXPECT_NEAR(double(ball->Ball(i).position.y) / kFixedOne, y, 1.1);
        }
        ball->SetLevel(false, c.level);
    }
}

// Nothing shows while the spell is off; on, the balls in use show with their trails behind them.
TEST_F(PikeBallTest, DrawsTheBallsInUseWithTheirTrailsOnlyWhileOn) {
    struct Case {
        bool on;
        uint8_t level;
        size_t draws;
    } const cases[] = {{false, 3, 0}, {true, 1, 1 + 5}, {true, 2, 2 * (1 + 5)}, {true, 3, 3 * (1 + 5)}};
    for (const Case& c : cases) {
        // The trace reads 3 for the case that is off and 11, 12 or 13 for levels 1 to 3 when on.
        SCOPED_TRACE(int(c.level) + 10 * c.on);
        ball->SetLevel(true, c.level);
        Run(20); // the trails' rings (5 images, 2 frames apart) have filled
        // For the cases that are on this changes nothing. For the one that is off it ends the
        // spell only now, with the trails already filled, so zero draws means that Draw holds them
        // back and not that there was nothing to show.
        ball->SetLevel(c.on, c.level);
        ball->Draw(FixedVec2{});
        EXPECT_EQ(effect_test::QueuedDraws(m_batch).size(), c.draws);
        TextureSetKeepAlive::ReleaseAll();
        // Ending the frame empties the queue, so that the next case counts its own draws only.
        m_batch.EndFrame();
        ball->SetLevel(false, c.level);
    }
}

TEST_F(PikeBallTest, AtZeroMagicTheSpellEndsOnItsNextFrameAndClearsTheSlotBits) {
    ball->SetLevel(true, 3);
    // The drain is set on the manager by hand; the ball has to put it back to 0 when it ends the
    // spell.
    manager->SetMagicDrain(20);
    Run(10);
    manager->magic = 0;
    // Magic is tested before the ball is moved, so the frame that ends the spell leaves the
    // position as it was.
    const FixedVec2 before = ball->position;
    Run(1);
    EXPECT_EQ(ball->active, 0);
    EXPECT_EQ(SlotByte(), kOtherBits);
    EXPECT_EQ(manager->magicDrain, 0);
    EXPECT_EQ(ball->activeFrames, 0u);
    EXPECT_EQ(ball->position, before) << "it no longer orbits";
    Run(1);
    EXPECT_EQ(ball->radius, 0);
}

// With the drain of level 2 the manager takes a point every 31 frames; the frame magic reaches 0 the
// spell ends.
TEST_F(PikeBallTest, TheManagersDrainRunsItDryAtLevelTwo) {
    ball->SetLevel(true, 2);
    manager->SetMagicDrain(30);
    manager->magic = 3;
    std::vector<int> drops;
    int endedOn = 0;
    for (int frame = 1; frame <= 120 && !endedOn; ++frame) {
        const uint16_t magic = manager->magic;
        // The manager runs before the ball, as the ball must see the zero in the same frame for
        // its end to fall on the last drop. Three points at 31 frames each come to 93, which fits
        // in the limit of 120.
        manager->UpdateMagic();
        if (manager->magic < magic) drops.push_back(frame);
        ball->Update();
        if (!ball->active) endedOn = frame;
    }
    // Stops the test here if the count is wrong, because the next lines index the first three
    // entries.
    ASSERT_EQ(drops.size(), 3u);
    EXPECT_EQ(drops[1] - drops[0], 31);
    EXPECT_EQ(drops[2] - drops[1], 31);
    EXPECT_EQ(endedOn, drops[2]);
    EXPECT_EQ(SlotByte(), kOtherBits);
}

TEST_F(PikeBallTest, TwoMinutesWithoutABreakAwardTheAchievementOnce) {
    ball->SetLevel(true, 1);
    // 7000 frames and the 7200 after the break would be far past the limit if they were added up,
    // so no award by then proves that the break resets the count. Two minutes at 60 frames a
    // second are 7200 frames, and the award comes on the frame after, the 7201st.
    Run(7000);
    ball->SetLevel(false, 1);
    ball->SetLevel(true, 1);
    Run(7200);
    EXPECT_EQ(Awards(), 0) << "a break starts the count again";
    EXPECT_FALSE(IsAchievementUnlocked(PikeBall::kAchievement));
    Run(1);
    EXPECT_EQ(Awards(), 1);
    ASSERT_NE(GetAchievementRecord(PikeBall::kAchievement), nullptr);
    EXPECT_FLOAT_EQ(GetAchievementRecord(PikeBall::kAchievement)->percent, 100.0f);
    EXPECT_TRUE(IsAchievementUnlocked(PikeBall::kAchievement));
    Run(300);
    ball->SetLevel(false, 1);
    ball->SetLevel(true, 1);
    // Long enough to pass 7201 again in a new cast, so a second award would show here.
    Run(7300);
    EXPECT_EQ(Awards(), 1);
}

// Every ball strikes with its own record; the push is 3 px, plus the target's speed when it faces the
// other way.
TEST_F(PikeBallTest, EachBallStrikesWhatItTouches) {
    // Facing decides whether speed is added, not the direction of movement: in the first row the
    // target moves left but faces right like the ball, so the push stays 12288. In the second it
    // faces left and its speed counts as a magnitude, giving 12288 + 8192 = 20480.
    struct Case {
        bool ballLeft, targetLeft;
        Fixed targetVx;
        Fixed strength;
        Fixed directionX;
    } const cases[] = {
        {false, false, -8192, 12288, kFixedOne},
        {false, true, -8192, 12288 + 8192, kFixedOne},
        {true, false, 4096, 12288 + 4096, -kFixedOne},
        {true, true, 4096, 12288, -kFixedOne},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        ball->SetLevel(true, 3);
        // At full radius the balls are at least 58 px apart, so only the third can reach the
        // enemy. Near radius 0 all three would overlap it and leave several records.
        Run(80);
        // Only the first ball is turned, yet the record checked comes from a satellite, so the
        // push follows the first ball's facing.
        ball->SetFlipX(c.ballLeft);
        // One enemy under the second satellite, its body box -4..4 x -16..0 around its feet.
        const FixedVec2 at = ball->Ball(2).position;
        // Setting the feet 8 px below the ball puts the 16 px tall body evenly around it, which is
        // why the hit point is expected at the ball's own position.
        BoxEntity& enemy = AddEnemy(FixedVec2{at.x, at.y + FixedFromInt(8)});
        enemy.SetFlipX(c.targetLeft);
        enemy.velocity.x = c.targetVx;
        ball->HitTest();
        ASSERT_EQ(enemy.receivedCount, 1);
        const AttackRecord& got = *enemy.receivedHead;
        EXPECT_EQ(got.attackId, ball->attacks[2]->attackId);
        EXPECT_EQ(got.kind, uint32_t(AttackRecord::kKind_PikeBall));
        EXPECT_EQ(got.knockStrength, c.strength);
        EXPECT_EQ(got.knockDirection, (FixedVec2{c.directionX, 0}));
        EXPECT_EQ(got.source, at);
        EXPECT_EQ(got.hitPoint, at);
        EXPECT_EQ(ball->hitStopFrames, 0) << "the spell does not hold her";
        ball->HitTest();
        EXPECT_EQ(enemy.receivedCount, 1) << "a held record is not taken again";
        // Frees the enemy so that the next case meets only its own; the references to it and its
        // record must not be used after this.
        layer.lists[kEntityList_Enemies].DeleteAll();
        ball->SetLevel(false, 3);
        ball->SetFlipX(false);
    }
}

TEST_F(PikeBallTest, HiddenEnemiesAndUnusedSatellitesStrikeNothing) {
    ball->SetLevel(true, 3);
    Run(80);
    const FixedVec2 third = ball->Ball(2).position;
    // No frame runs after this change, so the third ball's recorded place is still where it last
    // was, and a miss there can only come from its being out of use.
    ball->SetLevel(true, 2); // the third ball is put away
    BoxEntity& underThird = AddEnemy(FixedVec2{third.x, third.y + FixedFromInt(8)});
    const FixedVec2 first = ball->position;
    BoxEntity& hidden = AddEnemy(FixedVec2{first.x, first.y + FixedFromInt(8)});
    hidden.flags |= Entity2D::kFlag_Hidden;
    ball->HitTest();
    EXPECT_EQ(underThird.receivedCount, 0);
    EXPECT_EQ(hidden.receivedCount, 0);
    // Showing the same enemy again without moving it proves that the flag alone kept it from being
    // struck.
    hidden.flags &= ~Entity2D::kFlag_Hidden;
    ball->HitTest();
    EXPECT_EQ(hidden.receivedCount, 1);
}

TEST_F(PikeBallTest, MoveToLayerTakesTheBallsAlong) {
    FxLayer other;
    ball->MoveToLayer(&other);
    EXPECT_EQ(ball->ownerList, &other.lists[kEntityList_Effects]);
    EXPECT_EQ(layer.lists[kEntityList_Effects].count, 0u);
    EXPECT_EQ(ball->layer, &other);
    EXPECT_EQ(ball->tileProbe.layer, &other.collision);
    for (GameEntity* satellite : ball->satellites) {
        EXPECT_EQ(satellite->layer, &other);
        EXPECT_EQ(satellite->tileProbe.layer, &other.collision);
    }
    // A null layer takes the ball out of its list and puts it in no other.
    ball->MoveToLayer(nullptr);
    EXPECT_EQ(ball->ownerList, nullptr);
    EXPECT_EQ(other.lists[kEntityList_Effects].count, 0u);
    // The other layer is local to this test and is gone before TearDown, so the ball has to be
    // back on the fixture's layer by then.
    ball->MoveToLayer(&layer);
    EXPECT_EQ(ball->ownerList, &layer.lists[kEntityList_Effects]);
}

// Her destructor takes the ball out of its list before deleting it; its own removal then does nothing.
TEST_F(PikeBallTest, ABallLeavesItsListOnce) {
    EntityList2D& effects = layer.lists[kEntityList_Effects];
    auto* neighbour = new BoxEntity(&env, &layer);
    effects.Append(neighbour);
    ASSERT_EQ(effects.count, 2u);
    // The ball is the head and the neighbour the tail, so after this the neighbour must be both. A
    // second removal on delete would disturb the count or these ends.
    effects.Remove(ball);
    delete ball;
    ball = nullptr;
    EXPECT_EQ(effects.count, 1u);
    EXPECT_EQ(effects.head, neighbour);
    EXPECT_EQ(effects.tail, neighbour);
    // The second half deletes a ball that is still listed, and its destructor has to unlink it.
    ball = new PikeBall(&env, &layer);
    effects.Append(ball);
    delete ball;
    ball = nullptr;
    EXPECT_EQ(effects.count, 1u);
    EXPECT_EQ(effects.head, neighbour);
    // TearDown empties the enemies list but not this one, so the neighbour is freed here.
    effects.DeleteAll();
}

} // namespace pike_ball_test
