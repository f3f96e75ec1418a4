#include "game/player/StormPuff.h"

#include <gtest/gtest.h>

#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/player/PuffTestSupport.h"

namespace storm_puff_test {

using namespace puff_test;

class StormPuffTest : public PuffTest {
protected:
    // A storm cloud that has finished rising at (px, py).
    Storm& MakeAt(int32_t px, int32_t py) {
        auto* s = new Storm(&env, &layer);
        s->Place(px, py);
        s->startY = s->position.y;
        s->rise = StormPuff::kRiseLimit;
        return *s;
    }
};

TEST_F(StormPuffTest, AppearsUnderHerInTheEnemyListAndRisesFiftyPixels) {
    PlayerHumanForm& her = MakeHeroine(100, 60);
    auto* s = new Storm(&env, &layer);
    EXPECT_EQ(Enemies().head, s);
    EXPECT_EQ(s->depthBias, 99);
    EXPECT_EQ(s->Sequence(), &puff::IdleClip());
    EXPECT_EQ(s->position, (FixedVec2{manager->storedX, manager->storedY + FixedFromInt(60)}));
    EXPECT_EQ(s->startY, s->position.y);
    EXPECT_EQ(s->attack->kind, AttackRecord::kKind_Lightning);
    EXPECT_EQ(s->attack->damage, 2);
    EXPECT_EQ(s->attack->guardFrames, 0);
    // Open air above (the floor is at y 160): half a pixel a frame for 100 frames, then it stays.
    struct Case {
        int frames;
        Fixed risen;
    } const cases[] = {{1, 2048}, {40, FixedFromInt(20)}, {100, FixedFromInt(50)}, {150, FixedFromInt(50)}};
    int done = 0;
    for (const Case& c : cases) {
        for (; done < c.frames; ++done) Tick(*s);
        EXPECT_EQ(s->position.y, s->startY - c.risen) << c.frames;
        EXPECT_EQ(s->position.x, FixedFromInt(100)) << c.frames;
    }
    (void)her;
}

// The floor's tiles span y 160-175: a cloud summoned under it rises until its top is just below them.
TEST_F(StormPuffTest, StopsRisingUnderACeiling) {
    auto* s = new Storm(&env, &layer);
    s->Place(100, 220);
    s->startY = s->position.y;
    for (int i = 0; i < 150; ++i) Tick(*s);
    EXPECT_EQ(s->riseBlocked, 1);
    const int32_t top = FixedToInt(s->position.y) + s->body.top;
    EXPECT_EQ(top - 1, 175) << "its top stops one pixel under the tiles";
    EXPECT_LT(s->rise, StormPuff::kRiseLimit);
}

// Waits 181 frames, plays the strike clip three times (108 frames each) and goes; between, it tries
// the target under it on every game frame divisible by 7.
TEST_F(StormPuffTest, LivesWaitPlusThreeStrikeClipsTryingEverySeventhFrame) {
    PlayerHumanForm& her = MakeHeroine(100, 60);
    her.puffCount = 2;
    Storm& s = MakeAt(100, 100);
    Target& t = AddTarget(100, 140);
    t.accepts = false; // no hit-stop: the cloud keeps its pace
    int strikingAt = 0, frames = 0;
    while (!Queued(s) && frames < 1000) {
        Tick(s);
        ++frames;
        if (s.striking && !strikingAt) strikingAt = frames;
    }
    EXPECT_EQ(strikingAt, StormPuff::kWaitFrames + 1);
    EXPECT_EQ(frames, 181 + 3 * 108);
    EXPECT_EQ(s.strikes, 3);
    std::vector<uint32_t> expected;
    for (uint32_t f = uint32_t(strikingAt) + 1; f <= uint32_t(frames); ++f)
        if (f % 7 == 0) expected.push_back(f);
    EXPECT_EQ(t.tried, expected);
    EXPECT_EQ(her.puffCount, 2);
    env.ProcessDeleteQueue();
    EXPECT_EQ(her.puffCount, 1) << "a cloud that has gone counts no more";
}

// Each strike clip shows frames 4 to 21 for 6 ticks each and sounds the strike after frames 4, 10 and 16,
// whether or not anything is under the cloud.
TEST_F(StormPuffTest, EachStrikeClipSoundsThreeTimes) {
    effects_test::SoundRecorder sounds;
    Storm& s = MakeAt(100, 100);
    for (int i = 0; i <= StormPuff::kWaitFrames; ++i) Tick(s);
    ASSERT_EQ(s.Sequence(), &StormPuff::StrikeClip());
    EXPECT_EQ(s.ShownFrame(), 4);
    EXPECT_TRUE(sounds.Take({puff::kSoundStrike}).empty()) << "silent while it waits";
    std::vector<int16_t> shown;
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE(cycle);
        for (int i = 0; i < 108; ++i) {
            if (shown.empty() || shown.back() != s.ShownFrame()) shown.push_back(s.ShownFrame());
            Tick(s);
        }
        EXPECT_EQ(sounds.Take({puff::kSoundStrike}).size(), 3u);
        EXPECT_EQ(s.strikes, cycle + 1);
    }
    std::vector<int16_t> expected;
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int16_t f = 4; f <= 21; ++f) expected.push_back(f);
    EXPECT_EQ(shown, expected);
}

TEST_F(StormPuffTest, AStrikeHitsOnlyTheFirstOverlappingVisibleEntity) {
    Storm& s = MakeAt(100, 100); // its strike area: x 80-120, y 100-160
    Target& far = AddTarget(140, 140);
    Target& hidden = AddTarget(100, 140);
    hidden.flags |= Entity2D::kFlag_Hidden;
    Target& first = AddTarget(110, 150);
    Target& second = AddTarget(95, 140);
    s.Strike();
    EXPECT_TRUE(far.tried.empty());
    EXPECT_TRUE(hidden.tried.empty());
    EXPECT_TRUE(second.tried.empty());
    ASSERT_EQ(first.receivedCount, 1);
    EXPECT_EQ(first.receivedHead->kind, AttackRecord::kKind_Lightning);
    EXPECT_EQ(first.receivedHead->source, s.position);
    EXPECT_EQ(first.receivedHead->hitPoint, s.position);
    EXPECT_EQ(s.hitStopFrames, 4) << "a landed bolt freezes the cloud";
    EXPECT_EQ(s.receivedCount, 0) << "it never strikes itself";
}

// The bolt throws the target the cloud's way; one facing the other way is thrown by its own speed too.
TEST_F(StormPuffTest, KnockBackFollowsTheCloudsFacing) {
    struct Case {
        bool cloudLeft, targetLeft;
        Fixed targetVx, direction, strength;
    } const cases[] = {
        {false, false, -8192, kFixedOne, 12288},
        {false, true, -8192, kFixedOne, 12288 + 8192},
        {true, false, 4096, -kFixedOne, 12288 + 4096},
        {true, true, 4096, -kFixedOne, 12288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cloudLeft << c.targetLeft);
        Storm& s = MakeAt(100, 100);
        Target& t = AddTarget(100, 140);
        s.SetFlipX(c.cloudLeft);
        t.SetFlipX(c.targetLeft);
        t.velocity.x = c.targetVx;
        s.Strike();
        ASSERT_EQ(t.receivedCount, 1);
        EXPECT_EQ(t.receivedHead->knockDirection, (FixedVec2{c.direction, 0}));
        EXPECT_EQ(t.receivedHead->knockStrength, c.strength);
        s.Destroy();
        t.Destroy();
        env.ProcessDeleteQueue();
    }
}

TEST_F(StormPuffTest, AZeroSizedBoxOverlapsNothing) {
    Storm& s = MakeAt(100, 100);
    const TileBody probe{100, 100, 100, 100, -2, 2, -2, 2};
    struct Case {
        TileBody body;
        bool overlaps;
    } const cases[] = {
        {{0, 0, 0, 0, -16, 16, -12, 12}, true},
        {{0, 0, 0, 0, 0, 0, -12, 12}, false},
        {{0, 0, 0, 0, -16, 16, 5, 5}, false},
        {{0, 0, 0, 0, 4, 16, -12, 12}, false},
    };
    for (const Case& c : cases) {
        s.body = c.body;
        EXPECT_EQ(s.OverlapsCollisionBox(1, probe), c.overlaps) << c.body.left << " " << c.body.top;
    }
}

// A hit pushes it away from the attacker at 4 px a frame, slowing by 0.1 px, until the push crosses
// zero; a wall beside it (on either side) holds it where it is.
TEST_F(StormPuffTest, PushedAtFourPixelsAndStoppedByAWall) {
    struct Case {
        int32_t x;
        Fixed knockX;
        int32_t direction;
        bool besideWall; // the wall's first column is one pixel beyond its box
        bool slidesIntoWall;
    } const cases[] = {
        {90, kFixedOne, 1, false, false},   {90, -kFixedOne, -1, false, false},
        {90, 0, -1, false, false},          {175, kFixedOne, 1, true, false},
        {175, -kFixedOne, -1, true, false}, {150, kFixedOne, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.knockX);
        Storm& s = MakeAt(c.x, 120);
        AttackRecord whip(AttackRecord::kKind_HairWhip, 1, 0, 0, c.knockX, 0, 12288, 0, 0, 0, 0);
        ASSERT_TRUE(s.ReceiveAttack(whip));
        const uint16_t health = s.health;
        Tick(s);
        EXPECT_EQ(s.health, health) << "no damage";
        if (c.besideWall) {
            EXPECT_EQ(s.velocity, FixedVec2{});
            EXPECT_EQ(s.pushDeceleration, 0);
            EXPECT_EQ(s.position.x, FixedFromInt(c.x));
        } else {
            EXPECT_EQ(s.position.x, FixedFromInt(c.x + 4 * c.direction));
            EXPECT_EQ(s.velocity.x, c.direction * (16384 - 409));
            EXPECT_EQ(s.pushDeceleration, -c.direction * 409);
        }
        int moving = 0;
        for (int i = 0; i < 100 && s.velocity.x != 0; ++i, ++moving) Tick(s);
        const int32_t px = FixedToInt(s.position.x);
        if (c.slidesIntoWall) {
            EXPECT_GE(px, 175);
            EXPECT_LT(px, 175 + 4);
        } else if (!c.besideWall) {
            EXPECT_EQ(moving, 16384 / 409) << "about 40 frames";
            EXPECT_GT((px - c.x) * c.direction, 70);
            EXPECT_LT((px - c.x) * c.direction, 90);
        }
        const FixedVec2 stopped = s.position;
        for (int i = 0; i < 10; ++i) Tick(s);
        EXPECT_EQ(s.position, stopped);
        s.Destroy();
        env.ProcessDeleteQueue();
    }
}

// The count belongs to the human form: a cloud that ends while she is another form leaves it alone.
TEST_F(StormPuffTest, EndingLowersTheCountOnlyWhileSheIsHuman) {
    struct Case {
        uint8_t form;
        uint8_t before, after;
    } const cases[] = {
        {kForm_Human, 3, 2},
        {kForm_Human, 0, 0},
        {kForm_Elephant, 2, 2},
        {kForm_Monkey, 1, 1},
    };
    PlayerHumanForm& her = MakeHeroine(100, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.form));
        her.puffCount = c.before;
        PlayerLiveForm = c.form; // what the manager reports, with her entity still in place
        Storm& s = MakeAt(100, 100);
        s.Destroy();
        env.ProcessDeleteQueue();
        EXPECT_EQ(her.puffCount, c.after);
    }
}

} // namespace storm_puff_test
