/*
 * Checks how a game entity takes hits, moves, collides, shades, draws and drops items, by building
 * small box entities in a test environment and comparing their fields with exact numbers. An
 * attack works in two steps: ReceiveAttack or DeliverAttack leaves a copy on the target, then
 * Update or ProcessReceivedAttacks applies it, so health is read only after the second step.
 * Positions and speeds are fixed point with 4096 to the pixel, and y grows downwards. The
 * achievement table and the factory hooks on GameEntity are static state shared between tests, so
 * a test that uses them sets them up and clears them again.
 */
#include "game/world/GameEntity.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/GameBits.h"
#include "game/core/GameRandom.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StubSprite.h"

namespace game_entity_test {

using namespace entity_test;

class GameEntityTest : public ::testing::Test {
protected:
    // The entity starts with 3 health, so a default hit of damage 1 hurts without killing. Shading
    // from tiles is off, so Update leaves the shade alone unless a test switches it on.
    std::unique_ptr<BoxEntity> Make(int32_t px, int32_t py) {
        auto e = std::make_unique<BoxEntity>(&env, &layer);
        e->Place(px, py);
        e->health = 3;
        e->tileShading = 0;
        return e;
    }
    // The attack starts at the given entity's position, points right, has no knockback strength
    // and carries 4 freeze frames. Its flags are 0, which the slash tests below rely on for a whip
    // hit too.
    static AttackRecord Whip(const Entity2D& from, uint32_t kind = AttackRecord::kKind_HairWhip,
                             uint16_t damage = 1) {
        return AttackRecord(kind, damage, from.position.x, from.position.y, kFixedOne, 0, 0, 4, 0, 0, 0);
    }

    // Entities keep pointers to these two. The entities are locals of the test body, so they are
    // gone before the fixture's members are destroyed.
    TestEnv env;
    TestLayer layer;
};

TEST_F(GameEntityTest, HairWhipFreezesBothThenTheCopyLingersGuardPlusEight) {
    auto attacker = Make(90, 150);
    auto target = Make(100, 150);
    // One record is kept and sent twice, because the refusal below is about the same swing
    // arriving again, not about two similar ones.
    const AttackRecord swing = Whip(*attacker);
    ASSERT_TRUE(attacker->DeliverAttack(*target, swing, false));
    EXPECT_EQ(attacker->hitStopFrames, 4);
    EXPECT_FALSE(target->ReceiveAttack(swing)) << "one swing lands once";
    EXPECT_EQ(target->receivedHead->guardFrames, 5) << "a repeated delivery feeds the held copy";
    // The repeated delivery left 5 here. Going back to 4 makes the frame counts below come out
    // exactly.
    target->receivedHead->guardFrames = 4;

    // Gives the target a steady speed, so a position that stays the same during hit-stop really
    // shows the freeze.
    target->velocity.x = kFixedOne;
    target->Update(); // the hit applies; this frame still moves
    EXPECT_EQ(target->health, 2);
    EXPECT_EQ(target->state, GameEntity::kState_Hurt);
    EXPECT_EQ(target->hitStopFrames, 4);
    const FixedVec2 frozenAt = target->position;
    for (int i = 0; i < 4; ++i) target->Update();
    EXPECT_EQ(target->position, frozenAt) << "hit-stop freezes movement";
    // The copy outlasts 17 updates and is gone after the 18th: one that applies the hit, four
    // frozen, then twelve for the guard. The frozen frames do not use up the guard.
    for (int i = 0; i < 12; ++i) target->Update();
    EXPECT_EQ(target->receivedCount, 1) << "guard 4 + 8 frames";
    target->Update();
    EXPECT_EQ(target->receivedCount, 0);
    EXPECT_NE(target->position, frozenAt);

    // A new swing while blinking is refused; a quiet or non-whip delivery does not freeze the attacker.
    target->blinkFrames = 3;
    EXPECT_FALSE(target->ReceiveAttack(Whip(*attacker)));
    target->blinkFrames = 0;
    // The first swing left 4 here, so it is cleared to make sure that a freeze seen below could
    // only come from the next two deliveries.
    attacker->hitStopFrames = 0;
    EXPECT_TRUE(attacker->DeliverAttack(*target, Whip(*attacker), true));
    EXPECT_TRUE(attacker->DeliverAttack(*target, Whip(*attacker, AttackRecord::kKind_Fire), false));
    EXPECT_EQ(attacker->hitStopFrames, 0);
}

TEST_F(GameEntityTest, DamageKillsAtHealthAndDeadEntitiesIgnoreFurtherHits) {
    // Damage 9 against health 3 must stop at 0 and not wrap round the unsigned field. An entity
    // already at 0 still accepts and processes the hit, but keeps its health and its idle state.
    struct Case {
        uint16_t health, damage;
        uint16_t healthAfter;
        uint8_t stateAfter;
    };
    const Case cases[] = {{3, 1, 2, GameEntity::kState_Hurt},
                          {3, 3, 0, GameEntity::kState_Dead},
                          {3, 9, 0, GameEntity::kState_Dead},
                          {0, 1, 0, GameEntity::kState_Idle}};
    // Kills that count go to the stomp (13) and lightning (16) achievements' counts.
    AchievementTable::Init(nullptr, 0);
    // Adds both counts, so a kill credited to either achievement shows up in one number.
    auto counted = [] {
        return GetAchievementRecord(13)->progress[0] + GetAchievementRecord(16)->progress[0];
    };
    for (const Case& c : cases) {
        auto source = Make(90, 150);
        auto e = Make(100, 150);
        e->health = c.health;
        e->state = GameEntity::kState_Idle;
        // Starts in motion, so the zero velocity expected after a death proves that dying stopped
        // the entity.
        e->velocity = FixedVec2{4096, 4096};
        ASSERT_TRUE(e->ReceiveAttack(Whip(*source, AttackRecord::kKind_EnemyContact, c.damage)));
        EXPECT_TRUE(e->ProcessReceivedAttacks());
        EXPECT_EQ(e->health, c.healthAfter) << c.health << " - " << c.damage;
        EXPECT_EQ(e->state, c.stateAfter) << c.health << " - " << c.damage;
        if (c.stateAfter == GameEntity::kState_Dead) {
            EXPECT_EQ(e->velocity, FixedVec2{});
        }
    }
    EXPECT_EQ(counted(), 0u) << "contact kills count toward nothing";

    // Stomps of damage 3 and lightning count their kills; a stomp of another damage does not.
    struct Kill {
        uint32_t kind;
        uint16_t damage;
        uint32_t counted;
    };
    for (const Kill& k : {Kill{AttackRecord::kKind_Elephant, 3, 1}, Kill{AttackRecord::kKind_Elephant, 2, 0},
                          Kill{AttackRecord::kKind_Lightning, 1, 1}}) {
        // The table is not reset between rows, so each row compares against the count just before
        // its own kill. The running total goes 1, 1, 2.
        const uint32_t before = counted();
        auto e = Make(100, 150);
        e->health = 1;
        ASSERT_TRUE(e->ReceiveAttack(Whip(*e, k.kind, k.damage)));
        e->ProcessReceivedAttacks();
        EXPECT_EQ(counted() - before, k.counted) << k.kind << "/" << k.damage;
    }
    AchievementTable::Shutdown();
}

TEST_F(GameEntityTest, StompAndLightningKillsCountTowardTheirAchievementsUpToTheGoal) {
    // The percentage per kill is 100 divided by the goal: 100 stomps at 1 each, or 50 lightning
    // kills at 2 each. The other id is the achievement that must stay untouched.
    struct Case {
        const char* name;
        uint32_t kind;
        uint16_t damage;
        uint32_t id, other;
        uint32_t goal;
        float percentPerKill;
    };
    const Case cases[] = {{"RomperStomper", AttackRecord::kKind_Elephant, 3, 13, 16, 100, 1.0f},
                          {"MoveOverZeus", AttackRecord::kKind_Lightning, 1, 16, 13, 50, 2.0f}};
    // A fresh entity with 1 health dies from any of the damages used here. A failed ASSERT leaves
    // only this lambda, not the test around it, which is also why the lambda returns nothing.
    auto kill = [&](uint32_t kind, uint16_t damage) {
        auto e = Make(100, 150);
        e->health = 1;
        ASSERT_TRUE(e->ReceiveAttack(Whip(*e, kind, damage)));
        e->ProcessReceivedAttacks();
    };
    // Counts matching log lines instead of looking for one, so an award announced twice would be
    // caught.
    auto awards = [](const LogCapture& log, const std::string& name) {
        size_t n = 0;
        for (const std::string& line : log.Lines())
            n += line.find("Acquired Achievement " + name + "!") != line.npos;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row with fresh counts, since the table outlives the loop. The record
        // reference below is taken only after this call.
        AchievementTable::Init(nullptr, 0);
        LogCapture log;
        kill(AttackRecord::kKind_Elephant, 2);
        kill(AttackRecord::kKind_EnemyContact, 3);
        const AchievementRecord& record = *GetAchievementRecord(c.id);
        EXPECT_EQ(record.progress[0], 0u) << "a light stomp and a contact kill count nothing";
        // Runs one time fewer than the goal: 99 stomps give 99 percent, 49 lightning kills give 98
        // percent, and neither completes the achievement.
        for (uint32_t i = 1; i < c.goal; ++i) kill(c.kind, c.damage);
        EXPECT_EQ(record.progress[0], c.goal - 1);
        EXPECT_EQ(record.percent, float(c.goal - 1) * c.percentPerKill);
        EXPECT_EQ(record.flags & AchievementRecord::kFlag_Completed, 0u);
        EXPECT_EQ(awards(log, c.name), 0u);
        // The first of these two kills reaches the goal. The second shows that the count, the
        // percentage and the single award line do not change once it is complete.
        kill(c.kind, c.damage);
        kill(c.kind, c.damage);
        EXPECT_EQ(record.progress[0], c.goal) << "the count stops at the goal";
        EXPECT_EQ(record.percent, 100.0f);
        EXPECT_EQ(record.flags & AchievementRecord::kFlag_Completed, 1u);
        EXPECT_EQ(awards(log, c.name), 1u);
        EXPECT_EQ(GetAchievementRecord(c.other)->progress[0], 0u);
        EXPECT_EQ(log.Contains("Lightning Killed 50\n"), c.id == 16);
    }
    // A stored count past the goal completes on the next kill instead of running on.
    AchievementTable::Init(nullptr, 0);
    // One more kill added to the largest 32-bit count would wrap to 0, so the expected 100 shows
    // that the count is brought back to the goal.
    GetAchievementRecord(13)->progress[0] = 0xFFFFFFFF;
    kill(AttackRecord::kKind_Elephant, 3);
    EXPECT_EQ(GetAchievementRecord(13)->progress[0], 100u);
    EXPECT_EQ(GetAchievementRecord(13)->flags & AchievementRecord::kFlag_Completed, 1u);
    AchievementTable::Shutdown();
}

TEST_F(GameEntityTest, KnockbackTurnsAndDecaysBy409) {
    auto source = Make(120, 150); // behind a right-facing entity
    auto e = Make(100, 150);
    e->turnOnHit = 1;
    // The direction is -3 and the strength 1000. Only the sign of the direction survives
    // normalising, so the push is -1000 and not -3000.
    AttackRecord hit(AttackRecord::kKind_EnemyContact, 1, source->position.x, source->position.y, -3, 0, 1000,
                     0, 0, 0, 1);
    ASSERT_TRUE(e->ReceiveAttack(hit));
    e->ProcessReceivedAttacks();
    EXPECT_EQ(e->flags & Entity2D::kFlag_FlipX, 0u) << "turned to face the source on its right";
    EXPECT_EQ(e->pushVelocity.x, -1000) << "direction normalised before the strength";
    // Replaces the push left by the hit, with opposite signs on the two axes so that the decay is
    // checked in both directions.
    e->SetPushVelocity(1000, -1000);
    // Each move takes 409 off the size of the push: 1000 to 591, 591 to 182, then 182 to 0 because
    // it may not pass through zero. The entity moves by the reduced value, so the first step is
    // 591, not 1000.
    const Fixed expected[] = {591, 182, 0, 0};
    for (Fixed v : expected) {
        const FixedVec2 before = e->position;
        e->Move();
        EXPECT_EQ(e->pushVelocity.x, v);
        EXPECT_EQ(e->pushVelocity.y, -v);
        EXPECT_EQ(e->position.x - before.x, v);
    }
}

TEST_F(GameEntityTest, FallSpeedIsCappedAtEightPixelsAfterAcceleration) {
    struct Case {
        Fixed vy, ay, after;
    };
    // The cap is 8 * 4096 = 32768. 32000 + 1024 goes over it and is cut, 30000 + 1024 = 31024
    // stays, and 50000 is cut even without acceleration.
    const Case cases[] = {
        {40000, 1024, 32768}, {32000, 1024, 32768}, {30000, 1024, 31024}, {50000, 0, 32768}};
    for (const Case& c : cases) {
        // Starts far above the floor at 160, so one update at the capped speed cannot end in a
        // landing that would change the velocity.
        auto e = Make(100, 20);
        e->velocity.y = c.vy;
        e->acceleration.y = c.ay;
        e->Update();
        EXPECT_EQ(e->velocity.y, c.after) << c.vy;
    }
}

TEST_F(GameEntityTest, BoxResolutionBySide) {
    struct Case {
        const char* what;
        // In the rows that touch, the previous position lies clear of O on the side named, so the
        // body has just moved into it.
        int16_t x, y, prevX, prevY;
        // The bit names the side of B that touched: 1 left, 2 right, 4 top, 8 bottom. Coming from
        // the left, for example, B's right side meets O, giving 2.
        uint32_t bits;
        // B ends with its grown edge on O's edge: from the left 85 + 4 + 1 = 90, from above 89 + 0
        // + 1 = 90. From below the grown top ends 4 px inside O: 115 - 8 - 1 = 106. The corner row
        // overlaps by just one pixel, 90 + 1 against 90, and is left alone.
        int16_t outX, outY;
    };
    // O spans x 90..110, y 90..110; B is x -4..4, y -8..0 about its position (grown by a pixel).
    const Case cases[] = {
        {"from the left", 87, 105, 80, 105, 2, 85, 105},
        {"from the right", 113, 105, 120, 105, 1, 115, 105},
        {"from above", 100, 92, 100, 85, 8, 100, 89},
        {"corner of 1 px from the left", 87, 90, 80, 90, 0, 87, 90},
        {"from below: top by pT - 4", 100, 116, 100, 125, 4, 100, 115},
        {"apart", 60, 60, 60, 60, 0, 60, 60},
    };
    auto e = Make(0, 0);
    const TileBody other{100, 100, 100, 100, -10, 10, -10, 10};
    for (const Case& c : cases) {
        TileBody b{c.x, c.y, c.prevX, c.prevY, -4, 4, -8, 0};
        EXPECT_EQ(e->ResolveBoxOverlap(b, other), c.bits) << c.what;
        EXPECT_EQ(b.x, c.outX) << c.what;
        EXPECT_EQ(b.y, c.outY) << c.what;
    }
}

TEST_F(GameEntityTest, SolidCarriesWhatStandsOnIt) {
    auto solid = Make(100, 110);
    // Puts the solid's top at 110 - 20 = 90, so a rider with its feet at 92 is 2 px inside.
    solid->box = TileBody{0, 0, 0, 0, -10, 10, -20, 0};
    solid->solidMode = 1;
    solid->velocity = FixedVec2{8192, 0};
    solid->position.x += 0x123; // the fraction the rider takes
    auto rider = Make(100, 92);
    // The feet were at 85 in the frame before, above the solid's top, which makes this a landing
    // and not a hit from the side.
    rider->previousPosition.y = FixedFromInt(85);
    rider->velocity.y = 4096;
    solid->CollideAsSolid(*rider);
    // The same contact seen from both sides: the rider is touched at its bottom, the solid at its
    // top.
    EXPECT_EQ(rider->solidContacts, 8);
    EXPECT_EQ(solid->solidContacts, 4);
    EXPECT_EQ(rider->carryOffset, solid->velocity);
    EXPECT_EQ(rider->velocity.y, 0);
    EXPECT_EQ(rider->position.y, FixedFromInt(89));
    // The solid moves 8192, or 2 px, each frame. CollideAsSolid only stores that as the carry, and
    // Move adds it, taking the rider from 100 to 102.
    rider->Move();
    EXPECT_EQ(rider->position.x, FixedFromInt(102)) << "the carry is added once by the move";

    rider->ignoresSolids = 1;
    rider->solidContacts = 0;
    // Puts the rider back into the overlap that produced a contact above, so only ignoresSolids
    // can explain that there is none now.
    rider->Place(100, 92);
    solid->CollideAsSolid(*rider);
    EXPECT_EQ(rider->solidContacts, 0);
}

TEST_F(GameEntityTest, TilesStopAFallAndWaterChangesGravity) {
    auto e = Make(100, 163); // 4 px into the floor's top at 160
    e->previousPosition.y = FixedFromInt(150);
    e->velocity.y = 8192;
    EXPECT_NE(e->CollideWithTiles() & GameEntity::kContact_Bottom, 0u);
    // This is the largest fixed-point value still below 160, one fraction step above the floor's
    // first row, so the feet are no longer inside the tile.
    EXPECT_EQ(e->position.y, FixedFromInt(159) | 0xFFF);
    EXPECT_EQ(e->velocity.y, 0);

    struct Case {
        int32_t x, y;
        Fixed ay;
    };
    // The water is in the column at x 40 and starts at y 96; x 100 is dry and gets plain gravity.
    // The body's mid-point lies 8 px above its feet, so the two wet rows are 36 and 7 px below the
    // surface, and both push the falling body upwards.
    const Case cases[] = {{40, 140, -410}, {100, 120, 1024}, {40, 111, -1024}};
    for (const Case& c : cases) {
        auto body = Make(c.x, c.y);
        body->velocity.y = 16384;
        body->ApplyGravity();
        EXPECT_EQ(body->acceleration.y, c.ay) << c.x << "," << c.y;
    }
    auto e2 = Make(40, 103); // body mid-point 95, the water starts at 96
    e2->velocity.y = 1000;
    e2->ApplyGravity();
    EXPECT_EQ(e2->acceleration.y, 0) << "floats at the surface";
}

TEST_F(GameEntityTest, ShadeFromShadowTilesAtTheFront) {
    struct Case {
        int32_t x;
        uint8_t shade;
    };
    // Shadow takes 96 off the full 255 at x 100, leaving 159, and takes it twice at x 110, leaving
    // 63. At x 40 there is none.
    const Case cases[] = {{100, 255 - 96}, {110, 255 - 96 - 96}, {40, 255}};
    for (const Case& c : cases) {
        auto e = Make(c.x, 159);
        e->ApplyTileShade();
        EXPECT_EQ(e->shade, c.shade) << c.x;
    }
}

TEST_F(GameEntityTest, UpdateShadesOnlyWhatDrawsWithTheShade) {
    struct Case {
        uint8_t tileShading, ignoreShade, shade;
    };
    // All four combinations of the two switches: the shadow shows only with tileShading on and
    // ignoreShade off.
    const Case cases[] = {{1, 0, 255 - 96}, {1, 1, 255}, {0, 0, 255}, {0, 1, 255}};
    for (const Case& c : cases) {
        auto e = Make(100, 159); // in front of a shadow tile
        e->tileShading = c.tileShading;
        e->ignoreShade = c.ignoreShade;
        e->Update();
        EXPECT_EQ(e->shade, c.shade) << int(c.tileShading) << "," << int(c.ignoreShade);
    }
}

TEST_F(GameEntityTest, LineOfSightIsTrueWhenBlocked) {
    LogCapture log;
    auto viewer = Make(100, 150);
    FixedVec2 at;
    // Starts as a real entity, so the null expected later proves that the call writes the result
    // even when it was tiles that stopped the ray.
    GameEntity* met = &*viewer;
    // The ray runs right from x 100 and meets the wall that starts at 192. The stopping point is
    // checked as a small range, not as one exact pixel.
    EXPECT_TRUE(viewer->HasLineOfSight(nullptr, &at, &met, FixedFromInt(100), FixedFromInt(150),
                                       FixedFromInt(250), FixedFromInt(150)));
    EXPECT_GE(FixedToInt(at.x), 190);
    EXPECT_LE(FixedToInt(at.x), 193);
    EXPECT_EQ(met, nullptr);
    EXPECT_TRUE(log.Contains("LOS = FALSE"));

    // This ray ends at x 180, short of the wall, so nothing blocks it and the reported point is
    // its own end.
    EXPECT_FALSE(viewer->HasLineOfSight(nullptr, &at, &met, FixedFromInt(100), FixedFromInt(150),
                                        FixedFromInt(180), FixedFromInt(140)));
    EXPECT_EQ(at, (FixedVec2{FixedFromInt(180), FixedFromInt(140)}));

    // The box spans x 146 to 154 and reaches up past row 145, so the ray enters at its left edge,
    // 146. A ray that starts inside is blocked at once and reports its starting point.
    auto wall = Make(150, 150);
    EXPECT_TRUE(viewer->HasLineOfSight(&*wall, &at, &met, FixedFromInt(100), FixedFromInt(145),
                                       FixedFromInt(180), FixedFromInt(145)));
    EXPECT_EQ(met, &*wall);
    EXPECT_EQ(at.x, FixedFromInt(146));
    EXPECT_TRUE(viewer->HasLineOfSight(&*wall, &at, &met, FixedFromInt(150), FixedFromInt(145),
                                       FixedFromInt(180), FixedFromInt(145)))
        << "starting inside the box";
    EXPECT_EQ(at.x, FixedFromInt(150));
    EXPECT_TRUE(viewer->HasLineOfSight(nullptr, &at, &met, 4096, 4096, 4096, 4096)) << "no length";
}

TEST_F(GameEntityTest, DropRowsFollowTheSlotsHealthAndMagic) {
    struct Case {
        uint8_t health, magic;
        int gem, magicChance, heart;
    };
    // Health is out of 12 and magic out of 20. Low health favours hearts, low magic favours magic,
    // and with both full the gem is most likely. The three chances do not add up to 100; in the
    // first row 25 + 4 + 24 = 53, and the other rolls fall into the fourth counter.
    const Case cases[] = {{2, 20, 25, 4, 24}, {6, 4, 25, 24, 4}, {12, 20, 50, 3, 3}, {6, 10, 45, 4, 6}};
    // A fixed seed repeats the same rolls on each run. Over 20000 rolls the spread at a 50 percent
    // chance is about 0.35 points, so a tolerance of 1.5 is wide enough.
    GameSrand(7);
    for (const Case& c : cases) {
        int counts[4] = {};
        constexpr int kRolls = 20000;
        for (int i = 0; i < kRolls; ++i) ++counts[GameEntity::ChooseDrop(c.health, c.magic, 12, 20).kind];
        EXPECT_NEAR(counts[DropChoice::kGem] * 100.0 / kRolls, c.gem, 1.5)
            << int(c.health) << "/" << int(c.magic);
        EXPECT_NEAR(counts[DropChoice::kMagic] * 100.0 / kRolls, c.magicChance, 1.5);
        EXPECT_NEAR(counts[DropChoice::kHeart] * 100.0 / kRolls, c.heart, 1.5);
    }

    // The drop lands at the entity on its layer with depth 1; without an item factory nothing drops.
    GameData& data = GameData::Get();
    data.Block()[224 + data.CurrentSlot()] = 2;
    auto enemy = Make(100, 150);
    // Static, so that the lambda below can count without capturing anything.
    static int made = 0;
    GameEntity::s_createDrop = [](GameEntity& owner, const DropChoice&) -> GameEntity* {
        ++made;
        return new BoxEntity(owner.environment, owner.layer);
    };
    // A single roll may give nothing, so many are made. The list on the layer must then hold
    // exactly as many objects as the factory produced.
    for (int i = 0; i < 50; ++i) enemy->DropItem();
    // Cleared before the checks, as a failed ASSERT would leave the test with the hook still set.
    // The last DropItem also needs it empty.
    GameEntity::s_createDrop = nullptr;
    ASSERT_GT(made, 0);
    EXPECT_EQ(layer.objects.count, made);
    EXPECT_EQ(layer.objects.head->depth, 1u);
    EXPECT_EQ(layer.objects.head->position, enemy->position);
    enemy->DropItem();
    EXPECT_EQ(layer.objects.count, made);
}

TEST_F(GameEntityTest, HelpersAndRandomRange) {
    auto e = Make(101, 157);
    e->SnapToGrid(2);
    EXPECT_EQ(e->position, (FixedVec2{FixedFromInt(100), FixedFromInt(162)}));
    e->Place(102, 160);
    e->SnapToGrid(0);
    EXPECT_EQ(e->position, (FixedVec2{FixedFromInt(104), FixedFromInt(160)}));

    e->maxHealth = 5;
    e->health = 4;
    // 4 + 3 would be 7, but healing stops at maxHealth. AddHealth returns the health after the
    // same limit.
    e->Heal(3);
    EXPECT_EQ(e->health, 5);
    EXPECT_EQ(e->AddHealth(1), 5);

    EXPECT_EQ(GameEntity::RandomIntInRange(7, 7), 7);
    // An empty or reversed range gives back its lower end. Otherwise the upper end is never
    // returned, as the loop checks.
    EXPECT_EQ(GameEntity::RandomIntInRange(7, 3), 7);
    for (int i = 0; i < 200; ++i) {
        const int32_t small = GameEntity::RandomIntInRange(-3, 4);
        EXPECT_GE(small, -3);
        EXPECT_LT(small, 4);
        // 100000 does not fit in 16 bits, so this also covers ranges wider than that.
        const int32_t wide = GameEntity::RandomIntInRange(0, 100000);
        EXPECT_GE(wide, 0);
        EXPECT_LT(wide, 100000);
    }

    env.flags.PostBank1(9, 1, 2);
    EXPECT_EQ(e->GetRoomFlagBank1(9), nullptr) << "not visible in the frame it was posted";
    // A posted flag can be read only after the sweep; before it the lookup returns null, so
    // callers must be ready for that.
    env.flags.Sweep();
    ASSERT_NE(e->GetRoomFlagBank1(9), nullptr);
    EXPECT_EQ(e->GetRoomFlagBank1(9)->Bank1Word(1), 2u);

    // Flipped means facing left. From x 104, where the last snap left the entity, 50 is in front
    // and 150 behind, and values signed by facing turn negative.
    e->flags |= Entity2D::kFlag_FlipX;
    EXPECT_TRUE(e->IsFacingX(FixedFromInt(50)));
    EXPECT_FALSE(e->IsFacingX(FixedFromInt(150)));
    EXPECT_EQ(e->SignByFacing(5), -5);
}

TEST_F(GameEntityTest, WallAheadAndLedges) {
    auto e = Make(187, 150); // box right edge at 191, the wall starts at 192
    EXPECT_TRUE(e->IsWallAhead());
    e->Place(187, 70);
    EXPECT_FALSE(e->IsWallAhead()) << "the feet row 70 is above the wall";
    e->Place(187, 150);
    // Same place as the first check, but now looking left, away from the wall.
    e->flags |= Entity2D::kFlag_FlipX;
    EXPECT_FALSE(e->IsWallAhead());
}

} // namespace game_entity_test

namespace game_entity_test {

using namespace entity_test;

// Each test gets its own environment and layer, so objects appended to the layer in one test do
// not reach the next.
class GameEntityStateTest : public ::testing::Test {
protected:
    std::unique_ptr<BoxEntity> Make(int32_t px, int32_t py) {
        auto e = std::make_unique<BoxEntity>(&env, &layer);
        e->Place(px, py);
        e->health = 3;
        e->tileShading = 0;
        return e;
    }
    TestEnv env;
    TestLayer layer;
};

TEST_F(GameEntityStateTest, BlinkingAlternatesAlphaAndClearsHeldAttacksAtTheEnd) {
    auto e = Make(100, 150);
    // Damage is 0 and the guard is 200 frames, so the copy cannot run out by itself during the
    // eight updates below. Only the end of the blinking can clear it.
    AttackRecord hit(AttackRecord::kKind_EnemyContact, 0, 0, 0, 0, 0, 0, 200, 0, 0, 1);
    ASSERT_TRUE(e->ReceiveAttack(hit));
    // Set after the hit has been received, because a blinking entity refuses new attacks.
    e->blinkFrames = 8;
    // The alpha changes every two frames, except at the two ends, and finishes on 31 when the
    // counter reaches 0.
    const uint8_t alphas[] = {31, 0, 0, 31, 31, 0, 0, 31}; // after the counter reaches 7, 6, ..., 0
    for (uint8_t expected : alphas) {
        EXPECT_EQ(e->receivedCount, 1);
        e->Update();
        EXPECT_EQ(e->alpha, expected) << int(e->blinkFrames);
    }
    EXPECT_EQ(e->receivedCount, 0);
}

TEST_F(GameEntityStateTest, OffscreenImmuneEntitiesIgnoreHitsOutsideTheInsetView) {
    struct Case {
        int32_t x;
        uint16_t health;
    };
    // Health 3 means ignored and 2 means hit. The left limit lies between 6 and 8 and the right
    // one between 248 and 250. ReceiveAttack accepts the attack in all rows; the decision is made
    // when it is processed.
    for (const Case& c : {Case{300, 3}, Case{6, 3}, Case{8, 2}, Case{248, 2}, Case{250, 3}}) {
        auto e = Make(c.x, 100);
        e->offscreenImmune = 1;
        ASSERT_TRUE(
            e->ReceiveAttack(AttackRecord(AttackRecord::kKind_EnemyContact, 1, 0, 0, 0, 0, 0, 3, 0, 0, 1)));
        e->ProcessReceivedAttacks();
        EXPECT_EQ(e->health, c.health) << c.x;
        if (c.health == 3) {
            EXPECT_EQ(e->receivedCount, 0) << "an ignored hit goes at once";
        }
    }
}

TEST_F(GameEntityStateTest, TintFadesTowardsTheTargetAndClamps) {
    auto e = Make(100, 150);
    auto graphic = std::make_unique<SpriteGraphic>();
    graphic->color = 0x000000;
    // The entity takes over the graphic below, so a plain pointer is kept for reading its colour.
    SpriteGraphic* raw = graphic.get();
    e->sprite = std::move(graphic);
    e->targetColour = 0xFF8000;
    // Three calls are needed: red goes 100, 200, 255 and green 100, 128, 128, while blue is
    // already at its target. The return value turns true once the colour has arrived.
    e->fadeSpeed = 100 * kFixedOne;
    EXPECT_FALSE(e->FadeTint());
    EXPECT_EQ(raw->color, 0x646400u) << "each channel steps by 100 towards its target";
    e->FadeTint();
    EXPECT_TRUE(e->FadeTint());
    EXPECT_EQ(raw->color, 0xFF8000u);
    // With fading off, the call returns false and leaves the colour at 0, although the target is
    // different.
    e->fadeTint = 0;
    raw->color = 0;
    EXPECT_FALSE(e->FadeTint());
    EXPECT_EQ(raw->color, 0u);
}

TEST_F(GameEntityStateTest, CeilingsAreTilesOrCertainSolidObjects) {
    auto e = Make(100, 140); // box top 124: the probes read row 118
    EXPECT_FALSE(e->IsCeilingAbove());
    struct Case {
        uint32_t type;
        uint8_t solid;
        bool ceiling;
    };
    // The block covers rows 112 to 120 and so the probe row 118. Types 25 and 137 count as
    // ceilings when solid. Type 24 does not although it is solid, and type 86 is not solid here.
    for (const Case& c : {Case{25, 1, true}, Case{137, 1, true}, Case{24, 1, false}, Case{86, 0, false}}) {
        auto* block = new BoxEntity(&env, &layer);
        block->Place(100, 120);
        block->box = TileBody{0, 0, 0, 0, -8, 8, -8, 0};
        block->objectType = c.type;
        block->solidMode = c.solid;
        // From here the layer's list owns the block, and DeleteAll frees it before the next row
        // adds its own. The probing entity is not in that list, as the test owns it.
        layer.objects.Append(block);
        EXPECT_EQ(e->IsCeilingAbove(), c.ceiling) << c.type;
        layer.objects.DeleteAll();
    }
    e->Place(195, 100); // under the wall's top at y 80
    // The probe row is 6 px above the box top: 100 - 14 - 6 = 80, the wall's first row. With the
    // usual top of -16 it would be 78, above the wall.
    e->box.top = -14;
    EXPECT_TRUE(e->IsCeilingAbove());
}

} // namespace game_entity_test

namespace game_entity_test {

using namespace entity_test;

// Adds nothing to the base, which lets the test set the phase by hand.
class Appearing : public SpawnInEffectBase {};

TEST(GameEntityDrawTest, DrawsAtTheLayersScreenPositionUnlessStillAppearing) {
    TestEnv env;
    TestLayer layer;
    layer.parallax = FixedVec2{kFixedHalf, kFixedHalf};
    // Declared after the environment and the layer it points to, so it is destroyed before them.
    BoxEntity e(&env, &layer);
    auto sprite = std::make_unique<StubSprite>(1);
    StubSprite* rec = sprite.get();
    e.sprite = std::move(sprite);
    e.position = FixedVec2{FixedFromInt(200), FixedFromInt(100)};
    const FixedVec2 camera{FixedFromInt(40), FixedFromInt(20)};
    e.Draw(camera);
    ASSERT_EQ(rec->draws, 1);
    // Half parallax: 200 / 2 - 40 / 2 = 80, 100 / 2 - 20 / 2 = 40.
    EXPECT_EQ(rec->position, (FixedVec2{FixedFromInt(80), FixedFromInt(40)}));
    EXPECT_EQ(rec->matrix.m00, kFixedHalf) << "drawn at the layer's scale";
    EXPECT_EQ(e.position, (FixedVec2{FixedFromInt(200), FixedFromInt(100)}))
        << "the position is left as it was";

    e.spawnInEffect = new Appearing();
    e.spawnInEffect->phase = 1;
    e.Draw(camera);
    EXPECT_EQ(rec->draws, 1) << "hidden while the effect is in phase 0 or 1";
    // At phase 3 the same Draw call both deletes the effect and draws the sprite, so no frame is
    // lost.
    e.spawnInEffect->phase = 3;
    e.Draw(camera);
    EXPECT_EQ(rec->draws, 2);
    EXPECT_EQ(e.spawnInEffect, nullptr) << "a finished effect is deleted";
}

} // namespace game_entity_test

namespace game_entity_test {

using namespace entity_test;

// A chain that writes down what the entity asked of it.
struct ChainLog {
    int made = 0;
    std::vector<bool> upgraded; // the maker's, then every append's
    std::vector<Fixed> hitX;
    int aged = 0;
    int deleted = 0;
};
// Global because the maker is a plain function with no state of its own, and because the count of
// deletions must outlive the chain.
ChainLog g_chainLog;

class LoggedChain : public SlashImpactChainBase {
public:
    ~LoggedChain() override { ++g_chainLog.deleted; }
    void Append(const AttackRecord& attack, bool upgraded) override {
        g_chainLog.upgraded.push_back(upgraded);
        g_chainLog.hitX.push_back(attack.hitPoint.x);
    }
    void Age() override { ++g_chainLog.aged; }
};

// Logs the first hit itself, because the entity passes that hit here and calls Append only for
// later ones. The entity owns the chain it gets back.
SlashImpactChainBase* MakeLoggedChain(GameEntity&, const AttackRecord& attack, bool upgraded) {
    ++g_chainLog.made;
    g_chainLog.upgraded.push_back(upgraded);
    g_chainLog.hitX.push_back(attack.hitPoint.x);
    return new LoggedChain();
}

class SlashMakerTest : public ::testing::Test {
protected:
    // The hook and the two item flags outlive a test, so they are reset both before and after each
    // one.
    void SetUp() override {
        g_chainLog = ChainLog{};
        GameEntity::s_createSlashImpacts = &MakeLoggedChain;
        GameData::Get().SetFlag(6, SlotBits::kItemHairWhip1, false);
        GameData::Get().SetFlag(6, SlotBits::kItemHairWhip2, false);
    }
    void TearDown() override {
        GameEntity::s_createSlashImpacts = nullptr;
        GameData::Get().SetFlag(6, SlotBits::kItemHairWhip1, false);
        GameData::Get().SetFlag(6, SlotBits::kItemHairWhip2, false);
    }
    // Each hit does 1 damage and has no freeze frames, and its hit point is given in whole pixels
    // so the log can be compared with the numbers passed in.
    static AttackRecord Hit(uint32_t kind, uint32_t flags, int32_t hitX) {
        return AttackRecord(kind, 1, 0, 0, kFixedOne, 0, kFixedOne, 0, FixedFromInt(hitX), 0, flags);
    }

    TestEnv env;
    TestLayer layer;
};

TEST_F(SlashMakerTest, OnlyAnUnflaggedWhipHitOnAnEntityWithSparksStartsAChain) {
    // The first row meets every condition and starts a chain. Each of the others changes just one
    // of them, so a failure points to the condition at fault.
    struct Case {
        const char* name;
        uint32_t kind, flags;
        uint8_t enabled;
        bool installed;
        int made;
    };
    const Case cases[] = {
        {"whip, flags 0", AttackRecord::kKind_HairWhip, 0, 1, true, 1},
        {"whip, flags 1", AttackRecord::kKind_HairWhip, 1, 1, true, 0},
        {"fire", AttackRecord::kKind_Fire, 0, 1, true, 0},
        {"switch off", AttackRecord::kKind_HairWhip, 0, 0, true, 0},
        {"no maker", AttackRecord::kKind_HairWhip, 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_chainLog = ChainLog{};
        GameEntity::s_createSlashImpacts = c.installed ? &MakeLoggedChain : nullptr;
        BoxEntity e(&env, &layer);
        e.health = 3;
        e.slashImpactsEnabled = c.enabled;
        ASSERT_TRUE(e.ReceiveAttack(Hit(c.kind, c.flags, 30)));
        EXPECT_TRUE(e.ProcessReceivedAttacks());
        EXPECT_EQ(g_chainLog.made, c.made);
        EXPECT_EQ(e.slashImpacts != nullptr, c.made == 1);
        EXPECT_EQ(e.health, 2) << "the hit applies with or without sparks";
    }
}

TEST_F(SlashMakerTest, LaterHitsAppendToTheChainWhichAgesEachUpdateAndDiesWithTheEntity) {
    struct Case {
        bool whip1, whip2;
        bool upgraded;
    };
    // Owning either whip item is enough to mark the hits as upgraded.
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.whip1 << c.whip2);
        g_chainLog = ChainLog{};
        GameData::Get().SetFlag(6, SlotBits::kItemHairWhip1, c.whip1);
        GameData::Get().SetFlag(6, SlotBits::kItemHairWhip2, c.whip2);
        {
            BoxEntity e(&env, &layer);
            // Enough to survive all three hits; with the usual 3 the last one would kill the
            // entity.
            e.health = 9;
            e.tileShading = 0;
            e.slashImpactsEnabled = 1;
            for (int32_t x : {10, 20, 30}) {
                ASSERT_TRUE(e.ReceiveAttack(Hit(AttackRecord::kKind_HairWhip, 0, x)));
                e.Update();
            }
            // Hit 10 reaches the maker, and 20 and 30 reach Append. Three updates age the chain
            // three times, so it ages already in the update that creates it.
            EXPECT_EQ(g_chainLog.made, 1) << "one chain per entity";
            EXPECT_EQ(g_chainLog.hitX,
                      (std::vector<Fixed>{FixedFromInt(10), FixedFromInt(20), FixedFromInt(30)}));
            EXPECT_EQ(g_chainLog.upgraded, std::vector<bool>(3, c.upgraded));
            EXPECT_EQ(g_chainLog.aged, 3);
            EXPECT_EQ(g_chainLog.deleted, 0);
        }
        EXPECT_EQ(g_chainLog.deleted, 1);
    }
}

// Handles in any number and any order: the entity's destruction clears all it holds, a handle that
// goes first or moves on leaves the others linked.
TEST(GameEntityHandle, DestructionClearsEveryHandleStillHoldingTheEntity) {
    // Neither an environment nor a layer is needed, as only the links between handles and entities
    // are used.
    auto a = std::make_unique<GameEntity>(nullptr, nullptr);
    auto b = std::make_unique<GameEntity>(nullptr, nullptr);
    GameEntityHandle first(a.get()), second(a.get()), third(a.get());
    // Held by pointer so that this handle can be destroyed while the entity and the other handles
    // are still alive.
    auto early = std::make_unique<GameEntityHandle>(a.get());
    early.reset(); // unlinks from the middle of a's handles
    // Moving a handle must take it off a's list as well as add it to b's, or destroying a below
    // would clear it by mistake.
    second.Set(b.get());
    EXPECT_EQ(first.Get(), a.get());
    EXPECT_EQ(second.Get(), b.get());
    a.reset();
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(third.Get(), nullptr);
    EXPECT_EQ(second.Get(), b.get()) << "another entity's handle is left alone";
    // A handle cleared by a destroyed entity can be used again, and is cleared again when b goes.
    first.Set(b.get());
    b.reset();
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(second.Get(), nullptr);
}

} // namespace game_entity_test
