#include "game/player/PlayerHumanForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/effects/AirBubbles.h"
#include "game/effects/LandingDust.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/GameData.h"
#include "game/world/GameTick.h"
#include "tests/game/player/HumanStateTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace player_human_form_test {

using namespace entity_test;

// Her boxes without sprite frames: body and target -6..6 x -32..0, the whip 8..40 x -30..-22 in front.
class TestHuman : public human_test::DrivenForm<PlayerHumanForm, 6, 32> {
public:
    using DrivenForm::DrivenForm;
    using DrivenForm::Place;
    void AttackBox(CollisionBox& out) override {
        if (!whipOut) return;
        const bool left = (flags & Entity2D::kFlag_FlipX) != 0;
        out.left = left ? -40 : 8, out.right = left ? -8 : 40, out.top = -30, out.bottom = -22;
    }
    void Place(int32_t px, int32_t py, int32_t prevPx, int32_t prevPy) {
        position = FixedVec2{FixedFromInt(px), FixedFromInt(py)};
        previousPosition = FixedVec2{FixedFromInt(prevPx), FixedFromInt(prevPy)};
    }
    bool whipOut = false;
};

class PlayerHumanFormTest : public ::testing::Test {
protected:
    std::unique_ptr<TestHuman> Make(uint8_t costume = 0, uint16_t health = 12) {
        PlayerHumanSetup setup;
        setup.costume = costume;
        setup.health = health;
        setup.squeezed = &squeezed;
        auto h = std::make_unique<TestHuman>(&env, &layer, setup);
        h->readsGameTick = false;
        return h;
    }
    void SetUp() override {
        PlayerEntryCode = 0;
        SetSlotItems(0);
    }
    // The current save slot's item bits, as a chest, a script or the shop leaves them.
    static void SetSlotItems(uint64_t bits) {
        GameData& data = GameData::Get();
        uint8_t* p = data.Block() + GameData::kList6Offset + 8 * data.CurrentSlot();
        for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
    }

    LogCapture log;
    TestEnv env;
    TestLayer layer;
    uint8_t squeezed = 0;
};

// Dropping past the wall's top corner by one pixel puts her on the ledge; deeper she is stopped beside it
// and falls on.
TEST_F(PlayerHumanFormTest, ALedgeCornerPushedOnePixelLandsHer) {
    struct Case {
        int32_t x;
        bool lands;
    } const cases[] = {{186, true}, {187, false}};
    for (const Case& c : cases) {
        auto h = Make();
        h->state = h->enteredState = 6;
        // Last frame she was a pixel to the left and above the wall's top (y 80).
        h->Place(c.x, 82, c.x - 1, 76);
        h->velocity = FixedVec2{0, 6 * kFixedOne};
        const uint32_t r = h->CollideWithTiles();
        SCOPED_TRACE(c.x);
        EXPECT_TRUE(r & kContact_Right);
        if (c.lands) {
            EXPECT_EQ(FixedToInt(h->position.x), c.x + 1);
            EXPECT_EQ(FixedToInt(h->position.y), 79);
            EXPECT_EQ(h->velocity.y, 0);
            EXPECT_TRUE(h->tileContacts & kContact_Bottom);
        } else {
            EXPECT_EQ(FixedToInt(h->position.x), c.x - 2);
            EXPECT_EQ(h->velocity.y, 6 * kFixedOne);
            EXPECT_FALSE(h->tileContacts & kContact_Bottom);
        }
    }
}

// From the air she falls, lands on the floor (y 160) and stands; holding right walks her along it.
TEST_F(PlayerHumanFormTest, FallsLandsStandsAndWalks) {
    auto h = Make();
    EXPECT_EQ(h->state, 2);
    h->Place(64, 120, 64, 120);
    h->tileContacts = 0;
    int landedAt = -1;
    for (int frame = 0; frame < 60 && landedAt < 0; ++frame) {
        h->Update();
        if (frame > 0 && h->state == 2) landedAt = frame;
    }
    ASSERT_GE(landedAt, 0) << "never landed";
    EXPECT_EQ(FixedToInt(h->position.y), 159);
    EXPECT_TRUE(log.Contains("Prev state: 6"));

    h->heldButtons = kButton_Right;
    const Fixed startX = h->position.x;
    for (int frame = 0; frame < 30; ++frame) h->Update();
    EXPECT_EQ(h->state, 3);
    EXPECT_EQ(h->velocity.x, PlayerHumanForm::kWalkSpeed);
    EXPECT_GT(h->position.x, startX + 20 * kFixedOne);
    EXPECT_EQ(FixedToInt(h->position.y), 159) << "she stays on the floor";
    EXPECT_EQ(h->Sequence(), &h->ClipOf(HumanClip::kWalk));

    h->heldButtons = kButton_Left;
    h->Update();
    EXPECT_TRUE(h->flags & Entity2D::kFlag_FlipX);
    h->heldButtons = 0;
    for (int frame = 0; frame < 30; ++frame) h->Update();
    EXPECT_EQ(h->state, 2);
    EXPECT_EQ(h->velocity.x, 0);
}

TEST_F(PlayerHumanFormTest, CostumeChoosesTheSheetAndDoublesDamage) {
    struct Case {
        uint8_t costume;
        const char* sheet;
        uint16_t healthAfter;
    } const cases[] = {{0, "tavinka.anm", 10}, {1, "summer_tavinka.anm", 8}};
    for (const Case& c : cases) {
        auto h = Make(c.costume);
        EXPECT_STREQ(h->Sequence()->fileName, c.sheet);
        AttackRecord hit(kAttack_EnemyContact, 2, h->position.x, h->position.y, 0, 0, 0, 30, 0, 0, 1);
        ASSERT_TRUE(h->ReceiveAttack(hit));
        h->ProcessReceivedAttacks();
        EXPECT_EQ(h->health, c.healthAfter);
        EXPECT_EQ(h->state, 9);
        EXPECT_EQ(h->blinkFrames, 240);
        EXPECT_FALSE(h->CanBeHit(hit)) << "no hit while hurt";
    }
}

// A ramming hit turns her toward its source and knocks her back.
TEST_F(PlayerHumanFormTest, ARammingHitTurnsHerTowardItsSourceAndKnocksHerBack) {
    auto h = Make();
    h->Place(100, 159, 100, 159);
    AttackRecord ram(kAttack_Ramming, 1, FixedFromInt(90), FixedFromInt(159), 0, 0, 0, 30, 0, 0, 1);
    h->TakeHit(ram);
    EXPECT_EQ(h->state, 36);
    EXPECT_TRUE(h->flags & Entity2D::kFlag_FlipX);
    EXPECT_TRUE(h->forceEnter);
}

TEST_F(PlayerHumanFormTest, StartStateFromTheEntryCode) {
    PlayerEntryCode = 44;
    auto teleported = Make();
    EXPECT_EQ(teleported->state, 44);
    EXPECT_EQ(PlayerEntryCode, 0);
    EXPECT_EQ(teleported->Sequence(), &teleported->ClipOf(HumanClip::kSpinLoop));
    PlayerEntryCode = 26;
    auto crawling = Make(1);
    EXPECT_EQ(crawling->state, 26);
    EXPECT_EQ(crawling->Sequence(), &PlayerHumanClips::Get(HumanClip::kCrawl, 1));
    crawling->EnterStartState(1);
    EXPECT_EQ(crawling->state, 67);
    EXPECT_TRUE(crawling->flags & Entity2D::kFlag_FlipX) << "at the right edge she faces into the room";
    EXPECT_TRUE(log.Contains("Creating player with State:26"));
}

// The whip reaches what its box overlaps: 3 px of knock-back, plus the speed of a target facing her.
TEST_F(PlayerHumanFormTest, WhipStrengthAndHitPoint) {
    auto h = Make();
    h->Place(100, 159, 100, 159);
    h->whipOut = true;
    EntityList2D enemies;
    auto* facing = new BoxEntity(&env, &layer);
    facing->Place(130, 159);
    facing->SetFlipX(true);
    facing->velocity.x = -2048;
    facing->box = TileBody{0, 0, 0, 0, -4, 4, -32, 0};
    auto* away = new BoxEntity(&env, &layer);
    away->Place(136, 159);
    away->velocity.x = 4096;
    away->box = facing->box;
    auto* behind = new BoxEntity(&env, &layer);
    behind->Place(70, 159);
    behind->box = facing->box;
    enemies.Append(facing);
    enemies.Append(away);
    enemies.Append(behind);

    EXPECT_EQ(h->WhipAttack(enemies), 2u);
    ASSERT_NE(facing->receivedHead, nullptr);
    ASSERT_NE(away->receivedHead, nullptr);
    EXPECT_EQ(behind->receivedHead, nullptr);
    EXPECT_EQ(facing->receivedHead->knockStrength, PlayerHumanForm::kWhipStrength + 2048);
    EXPECT_EQ(away->receivedHead->knockStrength, PlayerHumanForm::kWhipStrength);
    EXPECT_EQ(facing->receivedHead->knockDirection.x, kFixedOne);
    // Target box 1 centre x, whip box centre y (159 - 26).
    EXPECT_EQ(facing->receivedHead->hitPoint.x, FixedFromInt(130));
    EXPECT_EQ(facing->receivedHead->hitPoint.y, FixedFromInt(133));
    EXPECT_EQ(h->hitStopFrames, 4) << "a landed lash holds her with her victims";

    h->whipOut = false;
    EXPECT_EQ(h->WhipAttack(enemies), 0u);
}

} // namespace player_human_form_test

namespace player_human_form_test {

// Room for the elephant: a wall on one side is not enough, a wall and a solid crate on the other is.
TEST_F(PlayerHumanFormTest, CornersBlockedOnlyWhenBothSidesAre) {
    struct Case {
        uint32_t crateType; // 0: no crate on her left
        uint8_t crateSolid;
        bool blocked;
    } const cases[] = {{0, 0, false}, {25, 1, true}, {136, 1, true}, {25, 0, false}, {24, 1, false}};
    for (const Case& c : cases) {
        auto h = Make();
        h->Place(186, 159, 186, 159); // probes at x 200 (the wall) and 172, y 130 and 150
        auto* crate = new BoxEntity(&env, &layer);
        crate->objectType = c.crateType;
        crate->solidMode = c.crateSolid;
        crate->Place(c.crateType ? 170 : 20, 159);
        crate->box = TileBody{0, 0, 0, 0, -8, 8, -40, 0};
        layer.lists[1].Append(crate); // the enemy list
        log.Clear();
        EXPECT_EQ(h->CheckCorners(), c.blocked) << c.crateType << "/" << int(c.crateSolid);
        EXPECT_TRUE(log.Contains("topR 7, botR 7, topL 0, botL 0"));
        layer.lists[1].DeleteAll();
    }
}

} // namespace player_human_form_test

namespace player_human_form_test {

// What the effect makers were asked for.
// The effects she files into her layer, oldest first.
template <class T> std::vector<T*> EffectsOf(EntityList2D& list) {
    std::vector<T*> found;
    for (Entity2D* e = list.head; e; e = e->next)
        if (auto* t = dynamic_cast<T*>(e)) found.push_back(t);
    return found;
}

class PlayerHumanEffectsTest : public PlayerHumanFormTest {
protected:
    std::vector<LandingDust*> Dust() { return EffectsOf<LandingDust>(layer.objects); }
    std::vector<AirBubbles*> Bubbles() { return EffectsOf<AirBubbles>(layer.objects); }
};

TEST_F(PlayerHumanEffectsTest, LandingFromAFallRaisesDustBothWays) {
    auto h = Make();
    h->Place(64, 120, 64, 120);
    h->tileContacts = 0;
    h->heldButtons = kButton_Right; // she lands walking: a landing straight into standing is quiet
    for (int frame = 0; frame < 60 && Dust().empty(); ++frame) h->Update();
    const std::vector<LandingDust*> dust = Dust();
    ASSERT_EQ(dust.size(), 2u);
    EXPECT_EQ(dust[0]->toRight, 1);
    EXPECT_EQ(dust[1]->toRight, 0);
    for (LandingDust* puff : dust) {
        EXPECT_EQ(puff->position, h->position) << "at her feet";
        EXPECT_EQ(puff->particles->emissionCount, 5);
        EXPECT_EQ(puff->particles->paletteRow, 3);
    }
    EXPECT_EQ(h->state, 3);
    // Walking on: no more dust.
    for (int frame = 0; frame < 20; ++frame) h->Update();
    EXPECT_EQ(Dust().size(), 2u);
}

// Water fills columns 2-3 (x 32-63) down to the floor.
TEST_F(PlayerHumanEffectsTest, EnteringWaterSplashesBySpeedOnce) {
    struct Case {
        Fixed vy;
        uint8_t size;
    } const cases[] = {{7 * kFixedOne, 2}, {5 * kFixedOne, 3}, {4 * kFixedOne, 1}, {kFixedOne, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vy);
        layer.objects.DeleteAll();
        auto h = Make();
        h->controlEnabled = 0; // her states stay out of it
        h->controlTaken = 0;
        h->enteredState = h->state; // entered already: entering would set her standing gravity
        h->maxVelocity.y = 16 * kFixedOne;
        h->Place(48, 110, 48, 110);
        h->velocity = FixedVec2{0, c.vy};
        h->Update();
        h->Update();
        // Two bursts of 2 x size drops, thrown up at 2 px to 3 px + 0.3 px per size, out to each side.
        const std::vector<LandingDust*> drops = Dust();
        ASSERT_EQ(drops.size(), 2u);
        for (LandingDust* d : drops) {
            EXPECT_EQ(d->particles->emissionCount, 2 * c.size);
            EXPECT_EQ(d->particles->velocityBox[1], -(12288 + c.size * 1228));
            EXPECT_EQ(d->particles->velocityBox[3], -8192);
            EXPECT_EQ(d->particles->acceleration, (FixedVec2{0, 614}));
            EXPECT_EQ(d->particles->paletteRow, 5);
        }
        EXPECT_EQ(drops[0]->particles->velocityBox[0], 819);
        EXPECT_EQ(drops[0]->particles->velocityBox[2], 4096);
        EXPECT_EQ(drops[1]->particles->velocityBox[0], -4096);
        EXPECT_EQ(drops[1]->particles->velocityBox[2], -819);
    }
}

TEST_F(PlayerHumanEffectsTest, BubblesSinkingEveryFifthFrameRisingEverySeventeenth) {
    auto h = Make();
    h->controlEnabled = 0;
    h->Place(48, 100, 48, 100);
    h->velocity = FixedVec2{0, 256};
    // Frame and size of each new group, 10 px above her.
    std::vector<std::pair<int, int>> groups;
    size_t seen = 0;
    auto run = [&](int frames, Fixed vy) {
        for (int frame = 1; frame <= frames; ++frame) {
            h->acceleration = FixedVec2{};
            if (vy != 0) h->velocity.y = vy;
            h->Update();
            const std::vector<AirBubbles*> all = Bubbles();
            for (; seen < all.size(); ++seen) {
                groups.emplace_back(frame, int(all[seen]->count));
                EXPECT_EQ(all[seen]->position, (FixedVec2{h->position.x, h->position.y - FixedFromInt(10)}));
            }
        }
    };
    run(20, 0);
    // Five bubbles while she has been in the water under eight frames, then two.
    EXPECT_EQ(groups, (std::vector<std::pair<int, int>>{{5, 5}, {10, 2}, {15, 2}, {20, 2}}));
    groups.clear();
    run(34, -256);
    // Rising: one bubble once the timer has passed 15.
    EXPECT_EQ(groups, (std::vector<std::pair<int, int>>{{17, 1}, {34, 1}}));
}

} // namespace player_human_form_test

namespace player_human_form_test {

TEST_F(PlayerHumanFormTest, TheTrailShowsOnlyInItsStates) {
    struct Case {
        uint8_t state;
        uint64_t items;
        int frames;
        uint8_t before, after;
    } const cases[] = {
        {27, 1ull << SlotBits::kItemHairWhip2, 1, 0, 1}, // the whip at its top level
        {27, 1ull << SlotBits::kItemHairWhip1, 1, 0, 0},
        {27, 1ull << SlotBits::kItemHairWhip1, 1, 1, 1}, // a lower whip leaves it as it was
        {50, 0, 1, 0, 1},
        {49, 0, 16, 0, 0}, // on only once sixteen frames have passed
        {49, 0, 18, 0, 1},
        {72, 0, 1, 1, 1},
        {78, 0, 1, 1, 1},
        {6, 0, 1, 1, 0},
        {2, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        auto h = Make();
        h->controlEnabled = 0; // the state stays where the case puts it
        SetSlotItems(c.items);
        h->state = c.state;
        h->trail.active = c.before;
        for (int i = 0; i < c.frames; ++i) h->Update();
        EXPECT_EQ(h->trail.active, c.after) << int(c.state) << " after " << c.frames;
    }
}

TEST_F(PlayerHumanFormTest, TheTrailRecordsTwiceAFrameWhileOnAndStartsAfreshWhenTurnedOn) {
    auto h = Make();
    h->controlEnabled = 0;
    h->Place(100, 159, 100, 159);
    h->state = 2;
    for (int i = 0; i < 3; ++i) h->Update();
    EXPECT_EQ(h->trail.active, 0);
    EXPECT_EQ(h->trail.writeIndex, 3) << "off: once a frame";
    h->state = 50;
    h->Update();
    EXPECT_EQ(h->trail.active, 1);
    EXPECT_EQ(h->trail.writeIndex, 2) << "turned on: emptied, then two records";
    h->Update();
    EXPECT_EQ(h->trail.writeIndex, 4) << "on: twice a frame";
    h->state = 72; // leaves it on
    h->Update();
    EXPECT_EQ(h->trail.writeIndex, 6) << "already on: not emptied again";
}

// Her trail drawn with real frames: the batch shows where an image lands.
class HumanTrailDrawTest : public sprite_test::SpriteWorld {
protected:
    void SetUp() override {
        SpriteWorld::SetUp();
        Register("her.anm", sprite_test::Sheet(2));
        RegisterScene("white.scn");
        PlayerEntryCode = 0;
    }
    TestEnv env;
    TestLayer layer;
};

TEST_F(HumanTrailDrawTest, TheTrailIsDrawnWithTheCameraOnePixelLower) {
    TestHuman h(&env, &layer, PlayerHumanSetup{});
    auto graphic = std::make_unique<SpriteGraphic>(); // no palette: her own sprite draws nothing
    ASSERT_TRUE(graphic->Load("her.anm", false, 0));
    graphic->SetFrame(0);
    h.sprite = std::move(graphic);
    h.Place(100, 120, 100, 120);
    h.trail.active = 1;
    for (int i = 0; i < 4; ++i) h.trail.RecordOwner(h); // fills the newest image only
    h.Draw(FixedVec2{FixedFromInt(10), FixedFromInt(20)});
    ASSERT_EQ(m_batch.ColorCount(), 1u);
    EXPECT_FLOAT_EQ(m_batch.TransformRecord(0).e[12], 90.0f);
    EXPECT_FLOAT_EQ(m_batch.TransformRecord(0).e[13], 99.0f) << "120 - 20, one pixel higher";
    EXPECT_FLOAT_EQ(m_batch.ColorRecord(0).b, 255.0f) << "the trail's colour";
    EXPECT_FLOAT_EQ(m_batch.ColorRecord(0).r, 136.0f);
}

TEST_F(PlayerHumanFormTest, HerColourIsScaledByHerAlphaForTheTrailOnly) {
    struct Case {
        uint8_t alpha;
        uint32_t recorded;
    } const cases[] = {{31, 0xFFFFFF}, {15, 0x7B7B7B}, {0, 0}};
    for (const Case& c : cases) {
        auto h = Make();
        h->Place(100, 159, 100, 159);
        h->sprite = std::make_unique<SpriteGraphic>();
        h->controlEnabled = 0;
        h->state = 2;
        h->alpha = c.alpha;
        h->Update(); // records her once
        const auto& record =
            h->trail.records[(h->trail.writeIndex + h->trail.ringSize - 1) % h->trail.ringSize];
        EXPECT_EQ(record.colour, c.recorded) << int(c.alpha);
        EXPECT_EQ(static_cast<SpriteGraphic*>(h->sprite.get())->color, 0xFFFFFFu) << "her own colour is kept";
    }
}

} // namespace player_human_form_test

namespace player_human_form_test {

// A landed lash holds her four frames (nothing of hers moves on), once per swing: the same swing
// touching its victim again, or a victim that refuses the hit, gives no more.
TEST_F(PlayerHumanFormTest, ALandedLashHoldsHerFourFrames) {
    auto h = Make();
    h->Place(100, 159, 100, 159);
    h->whipOut = true;
    auto* target = new BoxEntity(&env, &layer);
    target->Place(130, 159);
    target->box = TileBody{0, 0, 0, 0, -4, 4, -32, 0};
    layer.lists[1].Append(target); // the enemy list
    h->variant = 2;
    h->state = 27;
    h->Update();
    ASSERT_EQ(h->enteredState, 27);
    ASSERT_NE(target->receivedHead, nullptr);
    EXPECT_EQ(h->hitStopFrames, 4);
    const uint32_t inState = h->framesInState;
    const int16_t step = h->StepIndex(), countdown = h->StepCountdown();
    for (int frame = 0; frame < 4; ++frame) {
        h->Update();
        EXPECT_EQ(h->framesInState, inState) << "held, frame " << frame;
        EXPECT_EQ(h->StepIndex(), step);
        EXPECT_EQ(h->StepCountdown(), countdown);
    }
    EXPECT_EQ(h->hitStopFrames, 0);
    h->Update();
    EXPECT_EQ(h->framesInState, inState + 1) << "she moves on after four frames";
    EXPECT_EQ(h->hitStopFrames, 0) << "the same swing holds her once";

    // A victim that refuses the hit (blinking) does not hold her.
    auto other = Make();
    other->Place(100, 159, 100, 159);
    other->whipOut = true;
    target->ClearReceivedAttacks();
    target->blinkFrames = 10;
    other->variant = 2;
    other->state = 27;
    other->Update();
    EXPECT_EQ(other->hitStopFrames, 0);
    layer.lists[1].DeleteAll();
}

// Her whip level follows the slot as it is now: an item given in the level counts at once.
TEST_F(PlayerHumanFormTest, TheWhipLevelReadsTheSlotLive) {
    auto h = Make();
    EXPECT_EQ(h->GetHairWhipLevel(), 0);
    SetSlotItems(1ull << SlotBits::kItemHairWhip1);
    EXPECT_EQ(h->GetHairWhipLevel(), 1);
    SetSlotItems(1ull << SlotBits::kItemHairWhip2);
    EXPECT_EQ(h->GetHairWhipLevel(), 2);
    // The trail of the top-level whip comes with it.
    h->controlEnabled = 0;
    h->state = 27;
    h->Update();
    EXPECT_EQ(h->trail.active, 1);
}

} // namespace player_human_form_test
