/*
 * Steps pickups frame by frame through launch, bounces, collection, ageing, attraction and the
 * item-get presentation, checking exact fixed-point values in which 4096 is one pixel. A counting
 * subclass records collections and can enter the presentation, so the base class is tested without
 * a real item's effects. Tests set position, state or frame counter directly to reach a moment,
 * then call Update or a single step such as TryCollect. A second fixture makes pickups through the
 * factory and must tear them down before their spawns.
 */
#include "game/pickups/Pickup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "game/pickups/Pickups.h"
#include "game/world/EntityFactory.h"
#include "game/world/LevelObjectSpawn.h"
#include "tests/game/pickups/PickupTestSupport.h"

namespace pickup_base_test {

using pickup_test::Boxed;
using pickup_test::PickupLevel;

constexpr uint16_t kConversation = 10024;

// Counts its collections; the unique kind enters the item-get presentation.
class Counting : public Boxed<Pickup> {
public:
    using Boxed<Pickup>::Boxed;
    // The presentation begins inside the collection itself, so the Update that takes a unique
    // pickup also hides it and starts the conversation.
    void OnCollect() override {
        ++collected;
        if (unique) BeginItemGet(kConversation);
    }
    int collected = 0;
    bool unique = false;
};

class PickupTest : public PickupLevel {
protected:
    Counting& Make(uint16_t type = 0, uint16_t asset = 0) {
        LevelObjectRecord record = Pickup::RecordWithAsset(asset);
        record.type = type;
        auto& p = File(new Counting(&env, &layer, record, nullptr, 0));
        p.objectType = type;
        return p;
    }
};

TEST_F(PickupTest, StartsFlyingUpWithGravityAndTheAssetOfItsRecord) {
    // Seeding twice with the same number lets the test draw the roll that the constructor will
    // draw next. This holds as long as the launch speed uses the first random number drawn after
    // the seeding.
    GameSrand(99);
    const int roll = GameRand();
    GameSrand(99);
    Counting& p = Make(0, 142);
    EXPECT_EQ(Pickup::AnimationAssetOf(Pickup::RecordWithAsset(142)), 142);
    EXPECT_EQ(p.velocity.y, -20480 + roll % 8192);
    EXPECT_EQ(p.velocity.x, 0);
    EXPECT_EQ(p.acceleration.y, Pickup::kGravity);
    EXPECT_EQ(p.state, Pickup::kState_Flying);
    EXPECT_EQ(p.health, 1);
    EXPECT_EQ(p.startHealth, 1);
    EXPECT_EQ(p.depthBias, 3);
    EXPECT_EQ(p.ignoreShade, 1);
    EXPECT_EQ(p.tileProbe.layer, layer.GetCollisionLayer());
    EXPECT_EQ(p.tileProbe.filter.value, 192u);
    EXPECT_EQ(p.despawnEnabled, 1);
    // Every launch lies in [-5, -3) px per frame.
    for (int i = 0; i < 50; ++i) {
        Counting& q = Make();
        EXPECT_GE(q.velocity.y, -20480);
        EXPECT_LT(q.velocity.y, -12288);
    }
}

// The loop makes 31 calls, for frames 0 to 30, with her touching it throughout. The next call
// handles frame 31 and both makes it collectable and collects it.
TEST_F(PickupTest, ATouchIsIgnoredUpToFrame30AndCollectsOnFrame31) {
    Heroine(kForm_Human, 100, 159);
    Counting& p = Make();
    Still(p, 100, 155);
    for (int frame = 0; frame <= 30; ++frame) {
        p.Update();
        ASSERT_EQ(p.collected, 0) << frame;
    }
    p.Update();
    EXPECT_EQ(p.collected, 1);
    EXPECT_EQ(p.state, Pickup::kState_Collectable);
}

// Touching edges count as a touch: with the pickup at x 100 she still takes it from 110, where the
// half-widths 4 and 6 add up exactly, but not from 111.
TEST_F(PickupTest, OnlyTheHeroineOnItsOwnLayerTouchingItTakesIt) {
    struct Case {
        const char* name;
        int32_t x;
        bool sameLayer;
        bool taken;
    } const cases[] = {
        {"overlapping", 100, true, true},
        {"edges meet", 100 + 4 + 6, true, true},
        {"a pixel apart", 100 + 4 + 6 + 1, true, false},
        {"on another layer", 100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Heroine(kForm_Human, c.x, 159, c.sameLayer ? &layer : &other);
        Counting& p = Make();
        Still(p, 100, 155);
        p.state = Pickup::kState_Collectable;
        p.TryCollect();
        EXPECT_EQ(p.collected, c.taken ? 1 : 0);
        // Not while it still flies.
        p.state = Pickup::kState_Flying;
        p.TryCollect();
        EXPECT_EQ(p.collected, c.taken ? 1 : 0);
    }
}

// Past age 480 it shows for two frames and hides for two: 481 is shown, 482 and 483 are hidden,
// 484 and 485 are shown. Age 720 is still alive, and the 721st Update removes it.
TEST_F(PickupTest, BlinksAfter480FramesAndGoesAfter720) {
    Counting& p = Make();
    Still(p, 100, 100);
    for (int age = 1; age <= 720; ++age) {
        p.Update();
        ASSERT_EQ(p.age, age);
        const bool hidden = age > 480 && age % 4 >= 2;
        ASSERT_EQ(Hidden(p), hidden) << age;
        ASSERT_FALSE(Removed(p)) << age;
    }
    p.Update();
    EXPECT_TRUE(Removed(p));
    EXPECT_EQ(p.state, Pickup::kState_Removed);

    // One that must stay never ages.
    Counting& kept = Make();
    Still(kept, 100, 100);
    kept.despawnEnabled = 0;
    for (int i = 0; i < 800; ++i) kept.Update();
    EXPECT_EQ(kept.age, 0);
    EXPECT_FALSE(Removed(kept));
    EXPECT_FALSE(Hidden(kept));
}

// The level's pickups made by the program's factory from their spawns, and the drops of enemies, chests
// and jugs.
class PlacedPickupTest : public PickupLevel {
protected:
    void SetUp() override {
        PickupLevel::SetUp();
        Pickups::Install();
    }
    void TearDown() override {
        // The entities go while their spawns are still there to hear it.
        for (Pickup* p : made)
            if (!Removed(*p)) p->Destroy();
        // Removed pickups must stay readable until here, because the loop above asks each one
        // whether it is gone. Afterwards the pointers in made no longer lead to live pickups.
        env.ProcessDeleteQueue();
        spawns.clear();
        EntityFactory::ClearRegistry();
        PickupLevel::TearDown();
    }
    Pickup& Placed(uint16_t type, uint16_t asset) {
        LevelObjectRecord record = Pickup::RecordWithAsset(asset);
        record.type = type, record.x = 64, record.y = 100;
        // Each spawn has its own heap allocation, so its address holds when the vector grows and
        // pickups made earlier can still reach theirs.
        spawns.push_back(std::make_unique<LevelObjectSpawn>(&env, &layer, record));
        auto* p = dynamic_cast<Pickup*>(EntityFactory::Create(*spawns.back(), &env, &layer));
        EXPECT_NE(p, nullptr) << type;
        return Keep(p);
    }
    Pickup& Keep(Pickup* p) {
        made.push_back(p);
        return *p;
    }
    std::vector<std::unique_ptr<LevelObjectSpawn>> spawns;
    std::vector<Pickup*> made;
};

// A gem or heart the level placed lies until she takes it: its spawn would not make it again while the
// level stays loaded. One dropped by an enemy, a chest or a jug blinks after 480 frames and goes after 720.
TEST_F(PlacedPickupTest, WhatTheLevelPlacesLiesUntilTakenWhatIsDroppedAgesAndGoes) {
    struct Case {
        const char* name;
        // A function instead of a finished pickup, so each one is created on its own turn.
        std::function<Pickup&()> make;
        bool stays;
    } const cases[] = {
        {"placed large gem", [&]() -> Pickup& { return Placed(143, Gem::kAssetLarge); }, true},
        {"placed medium gem", [&]() -> Pickup& { return Placed(148, Gem::kAssetMedium); }, true},
        {"placed small gem", [&]() -> Pickup& { return Placed(153, Gem::kAssetSmall); }, true},
        {"placed large heart",
         [&]() -> Pickup& { return Placed(HealthPickup::kTypeLarge, HealthPickup::kAnimationAsset); }, true},
        {"placed small heart",
         [&]() -> Pickup& { return Placed(HealthPickup::kTypeSmall, HealthPickup::kAnimationAsset); }, true},
        {"dropped gem", [&]() -> Pickup& { return Keep(&File(Gem::CreateDrop(&env, &layer, 1, Gem::kSize_Medium))); },
         false},
        {"dropped heart",
         [&]() -> Pickup& {
             return Keep(&File(new HealthPickup(&env, &layer, HealthPickup::kSizeSmall,
                                                Pickup::RecordWithAsset(HealthPickup::kAnimationAsset), nullptr)));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pickup& p = c.make();
        Still(p, 64, 100);
        int hiddenFrames = 0, lastFrame = 0;
        for (int frame = 1; frame <= 800 && !Removed(p); ++frame) {
            p.Update();
            lastFrame = frame;
            if (Hidden(p)) ++hiddenFrames;
        }
        if (c.stays) {
            EXPECT_FALSE(Removed(p));
            EXPECT_EQ(hiddenFrames, 0);
            EXPECT_EQ(p.age, 0);
            // The last spawn is the one this row's make() has just added, as the rows that stay
            // are the placed ones.
            EXPECT_EQ(spawns.back()->armed, 1) << "its spawn can still make it";
        } else {
            EXPECT_TRUE(Removed(p));
            EXPECT_EQ(lastFrame, 721);
            EXPECT_GT(hiddenFrames, 0) << "it blinked first";
        }
    }
}

// The contact that brings the count to four stops the pickup silently, and the earlier ones
// bounce. Starting from 0 gives three bounces, from 2 gives one, and from 4 the first touch
// already lands it. Types 141 and 155 use the gem sound, while their neighbours 140 and 156 use
// the plain one.
TEST_F(PickupTest, BouncesOnTheFloorAtThreeQuartersUntilItsFourthContact) {
    struct Case {
        const char* name;
        uint16_t type;
        uint8_t preset;
        int bounces;
        int32_t sound;
    } const cases[] = {
        {"heart", 156, 0, 3, Pickup::kSoundBounce},        {"large gem", 141, 0, 3, Pickup::kSoundGemBounce},
        {"small gem", 155, 0, 3, Pickup::kSoundGemBounce}, {"item", 140, 0, 3, Pickup::kSoundBounce},
        {"one bounce", 156, 2, 1, Pickup::kSoundBounce},   {"no bounce", 141, 4, 0, Pickup::kSoundGemBounce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counting& p = Make(c.type);
        p.position = p.previousPosition = FixedVec2{FixedFromInt(100), FixedFromInt(120)};
        p.velocity.y = 0;
        p.bounceCount = c.preset;
        std::vector<Fixed> landings, rebounds;
        for (int frame = 0; frame < 400 && !p.landed; ++frame) {
            const uint8_t before = p.bounceCount;
            // The impact speed must be worked out before Update, which adds gravity, hits the
            // floor and replaces the velocity with the rebound in one call.
            const Fixed falling = p.velocity.y + p.acceleration.y;
            p.Update();
            if (p.bounceCount != before && !p.landed) {
                landings.push_back(falling);
                rebounds.push_back(p.velocity.y);
            }
        }
        ASSERT_TRUE(p.landed);
        ASSERT_EQ(int(landings.size()), c.bounces);
        for (size_t i = 0; i < landings.size(); ++i) {
            EXPECT_GT(landings[i], 0);
            EXPECT_EQ(rebounds[i], Fixed(double(landings[i]) * -0.75)) << i;
        }
        EXPECT_EQ(sounds.Take({Pickup::kSoundBounce, Pickup::kSoundGemBounce}),
                  std::vector<int32_t>(size_t(c.bounces), c.sound));
        // Still from then on, on the floor.
        EXPECT_EQ(p.velocity, FixedVec2{});
        EXPECT_EQ(p.acceleration, FixedVec2{});
        const FixedVec2 rest = p.position;
        for (int i = 0; i < 20; ++i) p.Update();
        EXPECT_EQ(p.position, rest);
        EXPECT_EQ(FixedToInt(rest.y), 159);
    }
}

// Ignoring the push affects the position alone: the contact still counts as a bounce and the speed
// still turns from 4096 to -3072, three quarters of it upward.
TEST_F(PickupTest, ALandingPushOfMoreThan8PixelsIsIgnored) {
    struct Case {
        int32_t from, to;
        int32_t kept;
    } const cases[] = {
        {164, 165, 159}, // 6 px into the floor: taken
        {166, 167, 159}, // 8 px: taken
        {167, 168, 168}, // pushed 16 px through it: the y it had
        {171, 172, 172},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Counting& p = Make();
        p.previousPosition = FixedVec2{FixedFromInt(100), FixedFromInt(c.from)};
        p.position = FixedVec2{FixedFromInt(100), FixedFromInt(c.to)};
        p.velocity.y = 4096;
        EXPECT_NE(p.CollideWithTiles() & (GameEntity::kContact_Top | GameEntity::kContact_Bottom), 0u);
        EXPECT_EQ(p.bounceCount, 1);
        EXPECT_EQ(p.position.y, FixedFromInt(c.kept));
        EXPECT_EQ(p.velocity.y, -3072);
    }
}

// A wall reverses the sideways speed without the loss a floor bounce has, and it uses up no
// bounce. The pickup is set back from x 190 to 187, clear of the wall's left side at 192.
TEST_F(PickupTest, AWallTurnsItsSidewaysFlightAround) {
    Counting& p = Make();
    // The wall stands at x 192-207 above the floor.
    p.previousPosition = FixedVec2{FixedFromInt(186), FixedFromInt(140)};
    p.position = FixedVec2{FixedFromInt(190), FixedFromInt(140)};
    p.velocity = FixedVec2{16384, 0};
    const uint32_t contacts = p.CollideWithTiles();
    EXPECT_EQ(contacts, uint32_t(GameEntity::kContact_Right));
    EXPECT_EQ(p.velocity.x, -16384);
    EXPECT_EQ(p.position.x, FixedFromInt(187));
    EXPECT_EQ(p.bounceCount, 0);
}

TEST_F(PickupTest, FallsNoFasterThan4AndAHalfPixelsAFrame) {
    Counting& p = Make();
    p.tileProbe.layer = nullptr; // no collision: it falls for good
    p.position = p.previousPosition = FixedVec2{FixedFromInt(100), FixedFromInt(0)};
    // The launch carries it upward first, so the 60 frames have to cover the climb as well as the
    // gain in speed up to the limit.
    for (int i = 0; i < 60; ++i) p.Update();
    EXPECT_EQ(p.velocity.y, Pickup::kMaxFall);
    EXPECT_EQ(p.tileContacts, 0);
}

// The pull is one pixel per frame squared toward a point 16 px above her position. From 48 px left
// and 48 px up the way there is (48, 32), which scaled to length 4096 gives (3408, 2272). The item
// works from frame 16 and within 48 px on each axis separately, so that corner still counts. Once
// attracted, a pickup needs neither item, wait nor range, but she must share its layer.
TEST_F(PickupTest, TheAttractItemPullsItTowardTheHeroine) {
    constexpr Fixed kPx = 4096, kRange = 48 * kPx;
    constexpr int32_t kHerX = 100, kHerY = 150;
    const FixedVec2 keep{123, 456};
    struct Case {
        const char* name;
        bool item;
        uint8_t attracted;
        uint32_t frames;
        Fixed dx, dy; // from her position to the pickup's
        bool otherLayer;
        bool pulls;
        FixedVec2 acceleration;
    } const cases[] = {
        {"no item", false, 0, 100, 0, -20 * kPx, false, false, keep},
        {"item, 15 frames", true, 0, 15, 0, -20 * kPx, false, false, keep},
        {"item, 16 frames, 48 px right, 16 px up", true, 0, 16, kRange, -16 * kPx, false, true, {-4096, 0}},
        {"item, 48 px left and up", true, 0, 16, -kRange, -kRange, false, true, {3408, 2272}}, // (3, 2)
        {"item, 48 px left, 32 px down", true, 0, 16, -kRange, 32 * kPx, false, true, {2896, -2896}},
        {"item, 48 px and a bit", true, 0, 16, kRange + 1, -16 * kPx, false, false, keep},
        {"item, below by 48 px and a bit", true, 0, 16, 0, kRange + 1, false, false, keep},
        {"homing, far above", false, 1, 0, 0, -200 * kPx, false, true, {0, 4096}},
        {"homing, far left", false, 1, 0, -300 * kPx, -16 * kPx, false, true, {4096, 0}},
        {"homing, she is on another layer", true, 1, 100, 0, -20 * kPx, true, false, keep},
        {"item, she is on another layer", true, 0, 100, 0, -20 * kPx, true, false, keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameData::Get().SetFlag(6, Pickup::kAttractItem, c.item);
        Heroine(kForm_Human, kHerX, kHerY, c.otherLayer ? &other : &layer);
        Counting& p = Make();
        p.position = FixedVec2{FixedFromInt(kHerX) + c.dx, FixedFromInt(kHerY) + c.dy};
        p.framesInState = c.frames;
        p.attracted = c.attracted;
        // An odd value that no pull would produce, so finding it unchanged proves that the
        // acceleration was left alone.
        p.acceleration = keep;
        p.velocity = FixedVec2{30000, -20000};
        EXPECT_EQ(p.UpdateAttraction(), c.pulls);
        EXPECT_EQ(p.acceleration, c.acceleration);
        EXPECT_EQ(p.attracted, c.pulls ? 1 : c.attracted);
        EXPECT_EQ(p.tileProbe.filter.value, c.pulls ? 128u : 192u);
        // A pull also limits the speed to 4 px per frame on each axis, here from 30000 to 16384
        // and from -20000 to -16384. Without a pull the higher speed stays.
        EXPECT_EQ(p.velocity, (c.pulls ? FixedVec2{16384, -16384} : FixedVec2{30000, -20000}));
    }
}

class PresentationTest : public PickupTest {
protected:
    // Taken while it lies at her feet.
    Counting& Taken() {
        // A heroine has to stand here already, since the single Update below must find her to
        // collect.
        Counting& p = Make();
        Still(p, 100, 155);
        p.despawnEnabled = 0;
        p.unique = true;
        p.state = Pickup::kState_Collectable;
        p.Update();
        EXPECT_EQ(p.collected, 1);
        return p;
    }
    bool HerControl() const { return manager->IsControlEnabled(); }
};

// The presentation runs on framesInState: control is locked at 0, she lifts her arms to the jingle
// at 30, the item appears at 60, and the end comes at 140. A running conversation holds the
// counter at 140, so nothing before it is repeated.
TEST_F(PresentationTest, TheHumanHoldsTheItemUpUntilTheConversationEnds) {
    GameEntity& her = Heroine(kForm_Human, 100, 159);
    her.SetFlipX(true);
    manager->returnControlAfterTalk = 1;
    Counting& p = Taken();
    EXPECT_EQ(p.state, Pickup::kState_ItemGet);
    EXPECT_TRUE(Hidden(p));
    EXPECT_EQ(p.ownerList, &layer.lists[kEntityList_ItemGet]);
    EXPECT_EQ(conversation->lastConversation, kConversation);
    EXPECT_EQ(conversation->conversationsStarted, 1u);
    conversation->idle = false;

    p.Update(); // frame 0
    EXPECT_FALSE(HerControl());
    EXPECT_EQ(manager->returnControlAfterTalk, 0);
    EXPECT_FALSE(manager->Transforming());
    while (p.framesInState < 30) p.Update();
    EXPECT_NE(her.state, Pickup::kHumanStateHoldItem);
    p.Update(); // frame 30
    EXPECT_EQ(her.state, Pickup::kHumanStateHoldItem);
    EXPECT_EQ(her.forceEnter, 1);
    EXPECT_EQ(host.jingles, std::vector<uint8_t>{Pickup::kJingleItemGet});
    while (p.framesInState < 60) p.Update();
    EXPECT_TRUE(Hidden(p));
    p.Update(); // frame 60: over her head, in front of her (she faces left)
    EXPECT_FALSE(Hidden(p));
    // The offsets are 9 px sideways and 30 px up. Facing left makes the sideways part negative.
    EXPECT_EQ(p.position, (FixedVec2{her.position.x - 36864, her.position.y - 122880}));

    // Held at 140 while the conversation runs.
    while (p.framesInState < 140) p.Update();
    for (int i = 0; i < 50; ++i) {
        p.Update();
        ASSERT_EQ(p.framesInState, 140u);
        ASSERT_FALSE(Removed(p));
    }
    EXPECT_FALSE(HerControl());
    EXPECT_EQ(her.state, Pickup::kHumanStateHoldItem);
    conversation->idle = true;
    p.Update();
    EXPECT_EQ(her.state, Pickup::kHumanStatePutAway);
    EXPECT_TRUE(HerControl());
    EXPECT_TRUE(Hidden(p));
    EXPECT_TRUE(Removed(p));
    EXPECT_EQ(host.jingles.size(), 1u);
}

// An animal form can't hold the item, so frame 0 starts the change to human and the lock on
// control moves from frame 0 to frame 10.
TEST_F(PresentationTest, AnAnimalFormTurnsHumanFirstAndTheHoldWaitsInStepsOf10) {
    GameEntity& monkey = Heroine(kForm_Monkey, 100, 159);
    manager->returnControlAfterTalk = 1;
    Counting& p = Taken();
    p.Update(); // frame 0
    EXPECT_TRUE(manager->Transforming());
    EXPECT_EQ(PlayerTargetForm, kForm_Human);
    while (p.framesInState < 10) p.Update();
    p.Update(); // frame 10: the change is under way, so control is locked
    EXPECT_EQ(manager->returnControlAfterTalk, 0);
    // While she is not human yet the look at frame 30 comes back every 10 frames.
    std::vector<uint32_t> looks;
    // The counter stands at 11 here, so pass 19 handles frame 30. She is not human yet, the
    // counter falls back, and frame 30 comes round again on passes 29 and 39.
    for (int i = 0; i < 40; ++i) {
        const uint32_t at = p.framesInState;
        p.Update();
        if (at == 30) looks.push_back(uint32_t(i));
    }
    EXPECT_EQ(looks, (std::vector<uint32_t>{19, 29, 39}));
    EXPECT_NE(monkey.state, Pickup::kHumanStateHoldItem);
    EXPECT_TRUE(host.jingles.empty());
    EXPECT_TRUE(Hidden(p));

    manager->phase = PlayerFormManager::kPhase_None;
    manager->CreateForm(kForm_Human);
    // Fetched anew from the manager, because CreateForm has put another entity in the monkey's
    // place.
    GameEntity& her = *manager->form;
    her.state = 2;
    int waited = 0;
    while (her.state != Pickup::kHumanStateHoldItem && waited < 20) p.Update(), ++waited;
    // The last look left the counter at 21, so nine calls bring it to 30 and the tenth starts the
    // hold.
    EXPECT_EQ(waited, 10);
    EXPECT_FALSE(HerControl());
    EXPECT_EQ(host.jingles, std::vector<uint8_t>{Pickup::kJingleItemGet});
    // The rest runs as for the human: over her head 30 frames later, then away at 140.
    for (int i = 0; i < 30; ++i) p.Update();
    EXPECT_FALSE(Hidden(p));
    EXPECT_EQ(p.position, (FixedVec2{her.position.x + 36864, her.position.y - 122880}));
    // Frames 61 to 140 take exactly 80 calls. The conversation was not set busy in this test, so
    // 140 passes without a hold.
    for (int i = 0; i < 80 && !Removed(p); ++i) p.Update();
    EXPECT_TRUE(Removed(p));
    EXPECT_EQ(her.state, Pickup::kHumanStatePutAway);
    EXPECT_TRUE(HerControl());
}

} // namespace pickup_base_test
