#include "game/player/PlayerMermaidForm.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/core/ScriptEvent.h"
#include "game/effects/AirBubbles.h"
#include "game/effects/LandingDust.h"
#include "game/player/PlayerBubble.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/player/MermaidTestSupport.h"

namespace player_mermaid_form_test {

using namespace mermaid_test;

// Top, middle and bottom of her body on her vertical; the edge tiles count only with water to their left.
TEST_F(MermaidTest, ProbeWaterReadsThreePointsAndTheWaterEdge) {
    struct Case {
        int32_t x, y, offset;
        uint32_t bits;
    } const cases[] = {
        {60, 60, 0, 0},  {60, 90, 0, 4},  {60, 98, 0, 6},   {60, 98, 8, 7},
        {60, 130, 0, 7}, {120, 98, 0, 6}, {152, 158, 0, 0}, {152, 130, 0, 0},
    };
    auto m = Make(60, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " +" << c.offset);
        m->Place(c.x, c.y);
        EXPECT_EQ(m->ProbeWaterAt(c.offset), c.bits);
        if (c.offset == 0) {
            EXPECT_EQ(m->ProbeWater(), c.bits);
        }
    }
}

// Only her lower half wet, she sinks until the water reaches 8 px below her top and stays there: at the
// surface, the probe giving 6.
TEST_F(MermaidTest, SettlesAtTheSurface) {
    auto m = Make(60, 90);
    EXPECT_EQ(m->ProbeWater(), 4u);
    m->Frames(120, 0);
    EXPECT_EQ(m->state, 18);
    EXPECT_EQ(m->ProbeWater(), 6u);
    EXPECT_EQ(m->velocity.y, 0);
    const Fixed settled = m->position.y;
    m->Frames(60, 0);
    EXPECT_EQ(m->position.y, settled);
    EXPECT_EQ(m->ProbeWater(), 6u);
}

// The splash is sized by the speed she falls in with: 4 px or less small, over 6 px medium, in between
// the largest; two bursts of 2 x size drops, one a side, made once.
TEST_F(MermaidTest, SplashSizeFollowsTheEntrySpeed) {
    struct Case {
        Fixed vy;
        uint16_t size;
    } const cases[] = {
        {4 * kFixedOne, 1}, {kFixedOne, 1}, {5 * kFixedOne, 3}, {6 * kFixedOne, 3}, {7 * kFixedOne, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vy);
        pool.objects.DeleteAll();
        auto m = Make(60, 80);
        m->state = m->enteredState = 33;
        m->velocity.y = c.vy;
        m->Update();
        ASSERT_NE(m->ProbeWater(), 0u);
        std::vector<LandingDust*> drops = Listed<LandingDust>(pool.objects);
        ASSERT_EQ(drops.size(), 2u);
        for (LandingDust* d : drops) {
            EXPECT_EQ(d->particles->emissionCount, 2 * c.size);
            EXPECT_EQ(d->particles->velocityBox[1], -(12288 + c.size * 1228));
            EXPECT_EQ(d->particles->acceleration, (FixedVec2{0, 614}));
        }
        EXPECT_EQ(drops[0]->toRight, 1);
        EXPECT_EQ(drops[1]->toRight, 0);
        m->Frames(3, 0);
        EXPECT_EQ(Listed<LandingDust>(pool.objects).size(), 2u) << "one splash per entry";
    }
}

// Sinking in, bursts of six and then three every five frames; afterwards single bubbles at random
// delays of 30 to 74 frames, 10 px above her.
TEST_F(MermaidTest, AirBubblesBurstOnEntryThenRiseOneByOne) {
    auto m = Make(60, 100);
    m->controlEnabled = 0;
    m->enteredState = m->state;
    std::vector<std::pair<int, int>> groups;
    size_t seen = 0;
    auto run = [&](int frames, Fixed vy) {
        for (int frame = 1; frame <= frames; ++frame) {
            m->acceleration = FixedVec2{};
            m->velocity.y = vy;
            const uint8_t delay = m->bubbleDelay;
            m->Update();
            const std::vector<AirBubbles*> all = Listed<AirBubbles>(pool.objects);
            for (; seen < all.size(); ++seen) {
                groups.emplace_back(frame, int(all[seen]->count));
                EXPECT_EQ(all[seen]->position, (FixedVec2{m->position.x, m->position.y - FixedFromInt(10)}));
                if (all[seen]->count == 1) {
                    EXPECT_EQ(m->bubbleTimer, 0) << "delay was " << int(delay);
                }
            }
        }
    };
    run(30, 64);
    EXPECT_EQ(groups, (std::vector<std::pair<int, int>>{{1, 6}, {6, 6}, {11, 3}, {16, 3}, {21, 3}, {26, 3}}));
    groups.clear();
    run(400, 0);
    ASSERT_GE(groups.size(), 5u);
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].second, 1);
        if (i > 0) {
            EXPECT_GE(groups[i].first - groups[i - 1].first, 31);
            EXPECT_LE(groups[i].first - groups[i - 1].first, 75);
        }
    }
    EXPECT_GE(m->bubbleDelay, 30);
    EXPECT_LE(m->bubbleDelay, 74);
}

// The cooldown restarts on every shot, 10 frames in an underwater zone, 20 elsewhere; the bubble comes
// only with item bit 36: 5 px ahead, 12 px up, 8 px a frame her way, drawn just above her.
TEST_F(MermaidTest, ShotCooldownAndTheItemBit) {
    struct Case {
        bool zone, item, left;
        uint8_t cooldown;
    } const cases[] = {
        {false, true, false, 20}, {true, true, false, 10}, {false, false, false, 20},
        {true, false, false, 10}, {false, true, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << c.item << c.left);
        pool.Projectiles().DeleteAll();
        SetSlotItems(c.item ? uint64_t(1) << 36 : 0);
        host.zone = c.zone;
        auto m = Make(60, 130);
        m->SetFlipX(c.left);
        m->shotCooldown = 0;
        m->ShootBubble();
        EXPECT_EQ(m->shotCooldown, c.cooldown);
        std::vector<PlayerBubble*> shots = Listed<PlayerBubble>(pool.Projectiles());
        ASSERT_EQ(shots.size(), c.item ? 1u : 0u);
        if (c.item) {
            PlayerBubble& b = *shots[0];
            EXPECT_EQ(b.position, (FixedVec2{FixedFromInt(c.left ? 55 : 65), FixedFromInt(118)}));
            EXPECT_EQ(b.velocity, (FixedVec2{c.left ? -32768 : 32768, 0}));
            EXPECT_EQ((b.flags & Entity2D::kFlag_FlipX) != 0, c.left);
            EXPECT_EQ(b.depth, m->depth + 1);
            EXPECT_EQ(b.hostile, 0);
            EXPECT_EQ(b.attack.kind, AttackRecord::kKind_PlayerBubble);
        }
        m->shotCooldown = 3;
        m->ShootBubble();
        EXPECT_EQ(m->shotCooldown, 3);
        EXPECT_EQ(Listed<PlayerBubble>(pool.Projectiles()).size(), shots.size());
    }
}

// Attack under water shoots; the cooldown counts down a frame at a time before the next shot.
TEST_F(MermaidTest, AttackShootsOncePerCooldown) {
    SetSlotItems(uint64_t(1) << 36);
    auto m = Make(60, 130);
    m->Frames(2, 0);
    ASSERT_EQ(m->state, 18);
    m->shotCooldown = 1;
    m->Frame(kButton_Attack);
    EXPECT_EQ(Listed<PlayerBubble>(pool.Projectiles()).size(), 1u);
    int shots = 1, frame = 0;
    for (; frame < 40 && shots < 2; ++frame) {
        m->Frame(0);
        m->Frame(kButton_Attack);
        shots = int(Listed<PlayerBubble>(pool.Projectiles()).size());
    }
    EXPECT_EQ(shots, 2);
    EXPECT_EQ(frame, 10) << "20 frames, two a round";
}

// On land: dash, or dance without attack, turns her back and clears the mermaid-run marker.
TEST_F(MermaidTest, BackToHumanFromRest) {
    struct Case {
        uint16_t buttons;
        bool turns;
    } const cases[] = {{kButton_Dash, true},
                       {kButton_Dance, true},
                       {kButton_Dance | kButton_Attack, false},
                       {kButton_Left, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        host.transformations.clear();
        host.markerClears = 0;
        auto m = Make(150, 159);
        m->Frames(2, 0);
        ASSERT_EQ(m->state, 28);
        m->Frame(c.buttons);
        EXPECT_EQ(host.transformations, c.turns ? std::vector<uint8_t>{0} : std::vector<uint8_t>{});
        EXPECT_EQ(host.markerClears, c.turns ? 1 : 0);
    }
}

// A ramming hit sends her back to human with entry code 36; any other hurts her (state 9, 80 frames of
// blinking); the summer costume doubles the damage.
TEST_F(MermaidTest, HitsHurtOrTurnHerBack) {
    struct Case {
        uint32_t kind;
        bool summer;
        uint16_t health;
        uint8_t state;
        size_t transformations;
    } const cases[] = {
        {AttackRecord::kKind_EnemyContact, false, 10, 9, 0},
        {AttackRecord::kKind_EnemyContact, true, 8, 9, 0},
        {AttackRecord::kKind_Ramming, false, 10, 18, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        host.transformations.clear();
        host.summer = c.summer;
        PlayerEntryCode = 0;
        auto m = Make(60, 130);
        m->Frames(2, 0);
        AttackRecord hit(c.kind, 2, FixedFromInt(80), FixedFromInt(130), kFixedOne, 0, 16, 0, 0, 0, 1);
        ASSERT_TRUE(m->ReceiveAttack(hit));
        m->Frame(0);
        EXPECT_EQ(m->health, c.health);
        EXPECT_EQ(m->state, c.state);
        EXPECT_EQ(host.transformations.size(), c.transformations);
        EXPECT_EQ(PlayerEntryCode, c.transformations ? 36 : 0);
        EXPECT_GE(m->blinkFrames, 78);
    }
}

// The vertical room edge under her first, then the horizontal one: she faces into the room she enters,
// never left in an underwater zone.
TEST_F(MermaidTest, StartStateFromTheRoomEdges) {
    struct Case {
        uint8_t vertical, horizontal;
        bool zone;
        int32_t y;
        uint8_t state;
        bool facingLeft;
    } const cases[] = {
        {0, 255, false, 130, 37, false}, {1, 255, false, 130, 38, false}, {255, 255, false, 130, 2, false},
        {255, 0, false, 130, 36, false}, {255, 1, false, 130, 36, true},  {255, 1, true, 130, 36, false},
        {255, 0, false, 60, 35, false},  {255, 1, false, 60, 35, true},   {7, 1, false, 130, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.vertical) << " " << int(c.horizontal) << " " << c.zone);
        host.verticalEdge = c.vertical;
        host.zone = c.zone;
        auto m = Make(60, c.y);
        m->state = 99;
        m->EnterStartState(c.horizontal);
        EXPECT_EQ(m->state, c.state);
        EXPECT_EQ((m->flags & Entity2D::kFlag_FlipX) != 0, c.facingLeft);
        EXPECT_EQ(m->Sequence(), &PlayerMermaidForm::ClipOf(MermaidClip::kIdle));
    }
}

class MermaidMailboxTest : public MermaidTest {
protected:
    std::unique_ptr<Mermaid> Scripted() {
        auto m = Make(60, 130);
        m->Frames(2, 0);
        m->SetControlEnabled(false);
        return m;
    }
    void Send(const ScriptEvent& e) {
        ASSERT_TRUE(e.PostTo(env.flags, 1));
        env.flags.Sweep();
    }
    void Step(Mermaid& m) {
        m.Frame(0);
        env.flags.Sweep();
    }
    static ScriptEvent Event(uint8_t type, uint8_t state = 0, uint8_t facing = 0, uint8_t show = 0) {
        ScriptEvent e;
        e.type = type;
        e.state = state;
        e.facing = facing;
        e.show = show;
        return e;
    }
    static ScriptEvent Move(int32_t x, int32_t y, uint16_t speed, uint8_t facing, uint8_t state) {
        ScriptEvent e = Event(kScriptEvent_MoveTo, state, facing);
        e.speed = speed;
        e.point = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        return e;
    }
    RoomFlag* Reply() { return env.flags.GetVisible(ScriptEvent::kReplyBank, 1); }
};

// 196 hides and shows her through the hidden flag (0x4).
TEST_F(MermaidMailboxTest, ShowAndHide) {
    auto m = Scripted();
    Send(Event(kScriptEvent_Show, 0, 0, 0));
    Step(*m);
    EXPECT_EQ(m->flags & Entity2D::kFlag_Hidden, Entity2D::kFlag_Hidden);
    Send(Event(kScriptEvent_Show, 0, 0, 1));
    Step(*m);
    EXPECT_EQ(m->flags & Entity2D::kFlag_Hidden, 0u);
}

// 195 sets her state; a set flip byte turns her round, a clear one leaves her facing.
TEST_F(MermaidMailboxTest, SetStateTogglesTheFacing) {
    auto m = Scripted();
    const bool before = (m->flags & Entity2D::kFlag_FlipX) != 0;
    Send(Event(kScriptEvent_SetState, 22, 1));
    Step(*m);
    EXPECT_EQ(m->state, 22);
    EXPECT_NE((m->flags & Entity2D::kFlag_FlipX) != 0, before);
    Send(Event(kScriptEvent_SetState, 19, 1));
    Step(*m);
    EXPECT_EQ(m->state, 19);
    EXPECT_EQ((m->flags & Entity2D::kFlag_FlipX) != 0, before);
    Send(Event(kScriptEvent_SetState, 22, 0));
    Step(*m);
    EXPECT_EQ((m->flags & Entity2D::kFlag_FlipX) != 0, before);
}

// A frozen world leaves the event unswept: she turns round once, not every frame.
TEST_F(MermaidMailboxTest, OneEventOverThirtyFrozenFramesIsActedOnOnce) {
    auto m = Scripted();
    const bool before = (m->flags & Entity2D::kFlag_FlipX) != 0;
    Send(Event(kScriptEvent_SetState, 22, 1));
    m->Frames(30, 0);
    EXPECT_NE((m->flags & Entity2D::kFlag_FlipX) != 0, before);
}

// 194 with speed 0 puts her at the point at once and answers.
TEST_F(MermaidMailboxTest, WalkAtSpeedZeroTeleports) {
    auto m = Scripted();
    Send(Move(90, 140, 0, 1, 22));
    m->Frame(0);
    EXPECT_EQ(m->position, (FixedVec2{FixedFromInt(90), FixedFromInt(140)}));
    EXPECT_EQ(m->state, 22);
    EXPECT_TRUE(m->flags & Entity2D::kFlag_FlipX);
    env.flags.Sweep();
    EXPECT_NE(Reply(), nullptr);
}

// 194 steers her at the speed toward the point, facing by the byte and her way; within twice the speed
// across and four times below it she arrives, stops and answers.
TEST_F(MermaidMailboxTest, WalkSteersAndArrives) {
    auto m = Scripted();
    m->controlEnabled = 0;
    const ScriptEvent move = Move(40, 130, 4096, 0, 19);
    int frames = 0;
    while (frames < 60) {
        Send(move);
        m->Frame(0);
        ++frames;
        env.flags.Sweep();
        if (Reply()) break;
        EXPECT_EQ(m->state, 19);
        EXPECT_LT(m->velocity.x, 0);
        EXPECT_TRUE(m->flags & Entity2D::kFlag_FlipX) << "moving left with byte 0";
    }
    ASSERT_NE(Reply(), nullptr);
    EXPECT_EQ(m->position, (FixedVec2{FixedFromInt(40), FixedFromInt(130)}));
    EXPECT_EQ(m->velocity, FixedVec2{});
    EXPECT_GE(frames, 17);
    EXPECT_LE(frames, 21);
}

} // namespace player_mermaid_form_test
