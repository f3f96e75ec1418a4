#include "game/player/PlayerElephantForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/player/ButtonTestSupport.h"
#include "tests/game/player/ElephantTestSupport.h"

namespace player_elephant_form_test {

using namespace elephant_test;
using namespace button_test;
constexpr int32_t kSlam = PlayerElephantForm::kSoundSlam;

// A shake generator that reports its deletion.
class WatchedWobble : public Wobble2D {
public:
    explicit WatchedWobble(bool& gone) : m_gone(gone) {}
    ~WatchedWobble() override { m_gone = true; }

private:
    bool& m_gone;
};

void ExpectSlamShake(const Wobble2D* shake) {
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->duration, PlayerElephantForm::kShakeFrames);
    EXPECT_EQ(shake->amplitude, (FixedVec2{0, 20480}));
    EXPECT_EQ(shake->step[1], 3);
    EXPECT_EQ(shake->decay, (FixedVec2{2048, 2048}));
}

// Attack starts a charge of 37 frames at up to 3.5 px a frame; it ends standing.
TEST_F(ElephantTest, ChargeLastsThirtySevenFrames) {
    auto e = Make(280);
    ASSERT_EQ(e->state, 2);
    e->Frame(kAtk);
    int charging = 0;
    Fixed fastest = 0;
    while (e->state == 22 && charging < 60) {
        ++charging;
        fastest = std::max(fastest, e->velocity.x);
        e->Frame(0);
    }
    EXPECT_EQ(charging, 37);
    EXPECT_EQ(e->state, 2);
    EXPECT_EQ(fastest, PlayerElephantForm::kChargeSpeed);
    EXPECT_GT(FixedToInt(e->position.x), 380);
}

// Blocked at once by the wall of id 37, she may charge again only when 15 frames have passed since
// the charge began.
TEST_F(ElephantTest, ChargeCooldownIsFifteenFrames) {
    struct Case {
        int pressAt; // frames after the first press
        bool charges;
    } const cases[] = {{14, false}, {15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressAt);
        auto e = Make(560);
        e->Frame(kAtk);
        ASSERT_EQ(e->state, 22);
        for (int i = 1; i < c.pressAt; ++i) e->Frame(0);
        ASSERT_EQ(e->state, 2) << "the wall stopped her and she stands again";
        e->Frame(kAtk);
        EXPECT_EQ(e->state == 22, c.charges);
    }
}

// Over a gap the charge neither falls nor sinks; on the floor beyond it she stands as before.
TEST_F(ElephantTest, ChargeHoldsItsHeightOverAGap) {
    auto e = Make(40);
    e->Frame(kAtk);
    int overGap = 0;
    for (int i = 0; i < 37; ++i) {
        ASSERT_EQ(e->state, 22);
        e->Frame(0);
        const int32_t x = FixedToInt(e->position.x);
        if (x - 10 > 96 && x + 10 < 143) {
            ++overGap;
            EXPECT_EQ(e->tileContacts & 8, 0) << "nothing under her at x " << x;
        }
        EXPECT_EQ(FixedToInt(e->position.y), 159) << "at x " << x;
    }
    EXPECT_GE(overGap, 4);
    EXPECT_EQ(e->state, 2);
    e->Frames(5, 0);
    EXPECT_EQ(FixedToInt(e->position.y), 159);
    EXPECT_EQ(e->state, 2);
}

// A jump out of the charge leaves at 2 px a frame and keeps it, with no direction held, while she
// rises; the fall after it drops straight down. A jump from standing goes straight up and down.
TEST_F(ElephantTest, ChargeJumpKeepsItsSpeedOnlyWhileItRises) {
    struct Case {
        bool fromCharge;
        Fixed jumpVx;
    } const cases[] = {{true, 8192}, {false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromCharge);
        effects_test::SoundRecorder sounds;
        auto e = Make(280);
        if (c.fromCharge) {
            e->Frame(kAtk);
            e->Frames(3, 0);
            ASSERT_EQ(e->state, 22);
        }
        e->Frame(kJump);
        ASSERT_EQ(e->state, 5);
        const int32_t startX = FixedToInt(e->position.x);
        int rising = 0, falling = 0;
        bool trailed = false;
        // Her speed after a frame is what the state that ran it set.
        uint8_t ran = e->state;
        e->Frame(0);
        while ((ran == 5 || ran == 6) && rising + falling < 120) {
            const Fixed expected = ran == 5 ? c.jumpVx : 0;
            EXPECT_EQ(e->velocity.x, expected) << "frame " << rising + falling << " state " << int(ran);
            ++(ran == 5 ? rising : falling);
            trailed = trailed || e->trail.active;
            if (e->state != 5 && e->state != 6) break;
            ran = e->state;
            e->Frame(0);
        }
        EXPECT_GT(rising, 10);
        EXPECT_GT(falling, 10);
        EXPECT_EQ(e->state, 20) << "landed";
        EXPECT_EQ(FixedToInt(e->position.y), 159);
        EXPECT_EQ(trailed, c.fromCharge) << "the trail follows the fast jump";
        EXPECT_NEAR(FixedToInt(e->position.x) - startX, c.fromCharge ? 2 * (rising + 1) : 0, 2);
        EXPECT_EQ(sounds.Take({PlayerElephantForm::kSoundLand}).size(), 1u);
    }
}

// A wall of id 37 or 34 ahead stops the charge once: the slam, the shake that replaces the camera's
// own (deleted), the bounce and then standing.
TEST_F(ElephantTest, WallOfId37Or34BlocksTheChargeOnce) {
    struct Case {
        int32_t x, wallX;
    } const cases[] = {{560, 576}, {680, 704}};
    for (const Case& c : cases) {
        const int32_t x = c.x;
        SCOPED_TRACE(x);
        effects_test::SoundRecorder sounds;
        host.shakes = 0;
        bool oldGone = false;
        env.camera.InstallShake(new WatchedWobble(oldGone));
        auto e = Make(x);
        e->Frame(kAtk);
        const int frames = e->FramesUntil(23, 0, 20);
        ASSERT_GT(frames, 0);
        EXPECT_LT(FixedToInt(e->position.x) + 10, c.wallX) << "short of the wall";
        EXPECT_EQ(sounds.Take({kSlam}).size(), 1u);
        EXPECT_EQ(host.shakes, 1);
        EXPECT_TRUE(oldGone);
        ExpectSlamShake(env.camera.shake);
        EXPECT_EQ(e->stompLanded, 1);
        e->Frame(0);
        EXPECT_EQ(e->state, 2);
        e->OnChargeBlocked(); // a block's call out of the charge does nothing
        e->Frames(10, 0);
        EXPECT_EQ(e->state, 2);
        EXPECT_TRUE(sounds.Take({kSlam}).empty());
        EXPECT_EQ(host.shakes, 1);
    }
}

// A block that resists the charge stops it through the same call, once.
TEST_F(ElephantTest, BlockCallsStopTheChargeOnce) {
    effects_test::SoundRecorder sounds;
    auto e = Make(280);
    e->Frame(kAtk);
    e->Frames(2, 0);
    e->OnChargeBlocked();
    e->OnChargeBlocked();
    EXPECT_EQ(e->state, 23);
    EXPECT_EQ(sounds.Take({kSlam}).size(), 1u);
    EXPECT_EQ(host.shakes, 1);
}

// An enemy that survives the charge's hit and accepts it bounces her back; one it kills does not.
// The record knocks it her way, harder when it came at her.
TEST_F(ElephantTest, SurvivorOfTheChargeBouncesHer) {
    struct Case {
        uint16_t health;
        bool enemyFacesLeft;
        Fixed enemyVx;
        bool bounces;
        Fixed strength;
    } const cases[] = {
        {5, false, 4096, true, 12288},
        {5, true, -4096, true, 16384},
        {2, false, 0, false, 12288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        Enemies().DeleteAll();
        auto* enemy = new entity_test::BoxEntity(&env, &layer);
        enemy->Place(330, 159);
        enemy->health = c.health;
        enemy->SetFlipX(c.enemyFacesLeft);
        enemy->velocity.x = c.enemyVx;
        Enemies().Append(enemy);
        auto e = Make(300);
        e->Frame(kAtk);
        int frames = 0;
        while (!enemy->receivedHead && frames < 30) {
            e->Frame(0);
            ++frames;
        }
        ASSERT_NE(enemy->receivedHead, nullptr);
        const AttackRecord& hit = *enemy->receivedHead;
        EXPECT_EQ(hit.kind, AttackRecord::kKind_Elephant);
        EXPECT_EQ(hit.damage, 2);
        EXPECT_EQ(hit.knockDirection, (FixedVec2{kFixedOne, 0}));
        EXPECT_EQ(hit.knockStrength, c.strength);
        EXPECT_EQ(hit.hitPoint, (FixedVec2{FixedFromInt(FixedToInt(e->position.x) + 14), FixedFromInt(159)}));
        EXPECT_EQ(e->state, c.bounces ? 23 : 22);
        e->Frame(0);
        EXPECT_EQ(e->state, c.bounces ? 2 : 22);
    }
    Enemies().DeleteAll();
}

// The stomp needs item bit 35; each landing slams and shakes once while the impact plays.
TEST_F(ElephantTest, StompNeedsItsItemAndShakesOncePerLanding) {
    for (const bool owned : {false, true}) {
        SCOPED_TRACE(owned);
        effects_test::SoundRecorder sounds;
        host.shakes = 0;
        auto e = Make(300, false, owned ? kStompBit : 0);
        for (int landing = 1; landing <= 2; ++landing) {
            e->Frames(6, kJump);
            ASSERT_EQ(e->state, 5);
            e->Frame(kDown);
            if (!owned) {
                EXPECT_EQ(e->state, 5);
                break;
            }
            EXPECT_EQ(e->state, 21);
            int groundFrames = 0;
            for (int i = 0; i < 60 && e->state == 21; ++i) {
                e->Frame(kDown);
                if (e->tileContacts & 8) ++groundFrames;
            }
            EXPECT_GT(groundFrames, 5) << "the impact plays on the ground";
            EXPECT_EQ(e->state, 2);
            EXPECT_EQ(host.shakes, landing);
            EXPECT_EQ(sounds.Take({kSlam}).size(), 1u);
            ExpectSlamShake(env.camera.shake);
            e->Frame(0);
        }
        if (!owned) {
            EXPECT_EQ(host.shakes, 0);
        }
    }
}

// Hits: doubled in the summer costume; a ramming hit sends her back to the human with entry code 36,
// any other hurts her (state 9, its sound) for 80 blink frames.
TEST_F(ElephantTest, HitsHurtOrTurnHerBack) {
    struct Case {
        uint32_t kind;
        uint8_t costume;
        uint16_t lost;
        bool backToHuman;
    } const cases[] = {
        {AttackRecord::kKind_EnemyContact, 0, 2, false},
        {AttackRecord::kKind_EnemyContact, 1, 4, false},
        {AttackRecord::kKind_Ramming, 0, 2, true},
        {AttackRecord::kKind_Ramming, 1, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << int(c.costume));
        effects_test::SoundRecorder sounds;
        host.transformations.clear();
        PlayerEntryCode = 0;
        SetSlotCostume(c.costume);
        auto e = Make(280);
        AttackRecord hit(c.kind, 2, FixedFromInt(300), FixedFromInt(150), -kFixedOne, 0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(e->ReceiveAttack(hit));
        e->Frame(0);
        EXPECT_EQ(e->health, 12 - c.lost);
        EXPECT_EQ(e->blinkFrames, 80);
        EXPECT_EQ(e->state == 9, !c.backToHuman);
        EXPECT_EQ(PlayerEntryCode, c.backToHuman ? 36 : 0);
        EXPECT_EQ(host.transformations, c.backToHuman ? std::vector<uint8_t>{0} : std::vector<uint8_t>{});
        EXPECT_EQ(sounds.Take({PlayerElephantForm::kSoundHurt}).size(), c.backToHuman ? 0u : 1u);
        if (c.backToHuman) continue;
        EXPECT_GT(e->FramesUntil(2, 0), 20) << "the hurt clip plays out on the ground";
    }
}

// Water, dash, or dance without attack start the way back to the human; attack with dance charges.
TEST_F(ElephantTest, WaterAndButtonsTurnHerBack) {
    struct Case {
        int32_t x;
        uint16_t pressed;
        bool back;
        uint8_t state;
    } const cases[] = {
        {490, 0, true, 2},
        {280, kDash, true, 2},
        {280, kDance, true, 2},
        {280, kDance | kAtk, false, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.pressed);
        auto e = Make(c.x);
        host.transformations.clear();
        e->Frame(c.pressed);
        EXPECT_EQ(host.transformations, c.back ? std::vector<uint8_t>{0} : std::vector<uint8_t>{});
        EXPECT_EQ(e->state, c.state);
    }
}

// She walks into the room she enters, facing into it, until she is off its edge; then she stands
// (or walks on with a direction held) and the area title shows.
TEST_F(ElephantTest, StartStateFacesIntoTheRoom) {
    struct Case {
        uint8_t edge;
        uint8_t state;
        bool facingLeft;
    } const cases[] = {{255, 2, false}, {0, 25, false}, {1, 25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.edge));
        host.areaTitles = 0;
        auto e = Make(280, !c.facingLeft);
        host.edge = c.edge;
        e->EnterStartState();
        EXPECT_EQ(e->state, c.state);
        if (c.state != 25) {
            EXPECT_EQ(e->FacingLeft(), !c.facingLeft) << "unchanged";
            continue;
        }
        EXPECT_EQ(e->FacingLeft(), c.facingLeft);
        const Fixed x0 = e->position.x;
        e->Frames(40, 0);
        EXPECT_EQ(e->state, 25);
        EXPECT_EQ(e->velocity.x, c.facingLeft ? -kFixedOne : kFixedOne);
        EXPECT_EQ(std::abs(e->position.x - x0), FixedFromInt(39)) << "from her second frame";
        host.edge = 255;
        EXPECT_EQ(e->FramesUntil(2, 0), 25) << "checked every 32 frames";
        EXPECT_EQ(host.areaTitles, 1);
    }
    host.edge = 255;
}

// Down and jump on a thin floor drops through it (thin floors ignored for six frames); on solid
// ground it is an ordinary jump.
TEST_F(ElephantTest, DownJumpDropsThroughThinFloors) {
    auto e = Make(215);
    e->Place(215, 111);
    e->Frames(2, 0);
    ASSERT_EQ(FixedToInt(e->position.y), 111);
    e->Frame(kDown | kJump);
    EXPECT_EQ(e->state, 19);
    e->Frame(kDown);
    EXPECT_EQ(e->tileProbe.filter.value, 128u);
    EXPECT_EQ(e->FramesUntil(6, 0), 6);
    EXPECT_EQ(e->tileProbe.filter.value, 192u);
    EXPECT_GT(e->FramesUntil(20, 0), 0);
    EXPECT_EQ(FixedToInt(e->position.y), 159);

    auto ground = Make(280);
    ground->Frame(kDown | kJump);
    EXPECT_EQ(ground->state, 5);
}

// The walk's footfalls sound three times a loop; the manager's death states reach it.
TEST_F(ElephantTest, FootfallsAndDeath) {
    {
        effects_test::SoundRecorder sounds;
        auto e = Make(280);
        e->Frames(48, kR);
        EXPECT_EQ(e->state, 3);
        EXPECT_EQ(sounds.Take({PlayerElephantForm::kSoundWalk}).size(), 6u);
    }
    struct Case {
        uint8_t state;
        bool respawn;
        uint16_t health;
    } const cases[] = {{10, true, 9}, {11, false, 0}};
    for (const Case& c : cases) {
        host.deaths.clear();
        GameData& data = GameData::Get();
        auto e = Make(280);
        data.Block()[GameData::kHealthOffset + data.CurrentSlot()] = 9;
        e->velocity.x = FixedFromInt(2);
        e->state = c.state;
        e->Frame(0);
        EXPECT_EQ(host.deaths, std::vector<bool>{c.respawn});
        EXPECT_EQ(e->health, c.health);
        EXPECT_EQ(e->velocity.x, 0);
    }
}

// Falling straight down against the side of a wall top, she steps 3 px onto it, to the last pixel
// row of her tile row; standing pushes of 8 px or less clear the manager's squeeze flag.
TEST_F(ElephantTest, FallAgainstALedgeStepsOntoIt) {
    auto e = Make(400);
    EXPECT_EQ(squeezed, 0);
    squeezed = 1;
    e->Frame(0);
    EXPECT_EQ(squeezed, 0);
    e->state = 6;
    e->Place(568, 140);
    e->velocity = FixedVec2{0, kFixedOne};
    e->Frame(0);
    EXPECT_EQ(FixedToInt(e->position.x), 571);
    EXPECT_EQ(FixedToInt(e->position.y) & 15, 15);
    EXPECT_EQ(e->velocity.y, 0);
    EXPECT_NE(e->tileContacts & 8, 0);
}

// Every clip shows frames of "elephant.anm" on row 3.
TEST(PlayerElephantClips, ClipsStayOnTheSheet) {
    for (uint32_t i = 0; i < kElephantClipCount; ++i) {
        SCOPED_TRACE(i);
        const AnimSequenceDesc& clip = PlayerElephantClips::Get(ElephantClip(i));
        EXPECT_STREQ(clip.fileName, "elephant.anm");
        EXPECT_EQ(clip.paletteRow, 3u);
        ASSERT_GT(clip.stepCount, 1u);
        for (uint32_t s = 0; s < clip.stepCount; ++s) {
            const AnimFrameStep& step = clip.steps[s];
            if (step.code >= 0) {
                EXPECT_LT(step.value, 40);
            }
            if (step.code == kAnimStep_Jump) {
                EXPECT_LT(uint32_t(step.value), clip.stepCount);
            }
        }
    }
}

} // namespace player_elephant_form_test
