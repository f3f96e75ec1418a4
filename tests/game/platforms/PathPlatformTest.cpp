// The path solids on a drawn path layer that keeps a solid list: the halting platform's stop, the
// flipper's turns, timers, triggers and contact strikes, the top spike's strike, and their factory rows.
#include "game/platforms/PathPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/platforms/Flipper.h"
#include "game/platforms/PathPlatforms.h"
#include "game/platforms/TopSpike.h"
#include "game/world/EntityFactory.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/PathLevelSupport.h"

namespace path_platform_test {

using namespace path_test;

using SolidPathLayer = entity_test::SolidCounting<PathLayer>;

// The heroine lives inside the environment and starts with no layer; Make puts her on the test's
// layer. Only the solids are updated in these tests, never she, so attacks she receives stay with
// her until a test clears them.
class HeroineEnv : public entity_test::TestEnv {
public:
    GameEntity* GetPlayerEntity() override { return &heroine; }
    entity_test::BoxEntity heroine{nullptr, nullptr};
};

// The solids, without a sheet, are point boxes on their positions; the line runs from x 36 at y 47.
class PathSolidTest : public ::testing::Test {
protected:
    // Builds a fresh solid in place of the last one, which is destroyed here, so a reference from
    // an earlier Make must not be used afterwards. Speed is in hundredths of a pixel a frame, and
    // 0 gives 1 px a frame.
    template <class T> T& Make(uint16_t type, uint16_t speed = 0) {
        entity = std::make_unique<T>(&env, &layer, Record(type, 36, 47, speed), nullptr);
        env.heroine.layer = &layer;
        return static_cast<T&>(*entity);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) entity->Update();
    }
    // One frame with something on its top (or under it), her box 1 over its position when touching.
    void Touched(uint8_t contact, bool herBoxesMeet = true) {
        // Touching puts her position 4 px below the solid's point, so her box, which reaches
        // upward, covers it; otherwise she is 40 px above and clear of it. The contact bit is
        // written by hand just before the update and lasts for that one update, so a following
        // Frames call counts as nobody there.
        const int32_t x = FixedToInt(entity->position.x), y = FixedToInt(entity->position.y);
        env.heroine.Place(x, herBoxesMeet ? y + 4 : y - 40);
        entity->solidContacts = contact;
        entity->Update();
    }
    // Counts the attacks she holds, not the times she was touched: a repeat of an attack she
    // already holds adds nothing.
    uint16_t HerAttacks() const { return env.heroine.receivedCount; }

    effects_test::SoundRecorder sounds;
    // env and layer are declared before entity, so the solid is destroyed while the two it was
    // built on still exist.
    HeroineEnv env;
    SolidPathLayer layer{2, 2, kLine};
    std::unique_ptr<GameEntity> entity;
};

// The cases share one position and speed, and a new layer for each lets the solid count be exactly
// 1. The record's speed of 150 stands for 1.5 px a frame, which in fixed point is 1.5 * 4096 =
// 6144; the line runs level, so y stays 0.
TEST_F(PathSolidTest, ConstructionByClass) {
    struct Case {
        uint16_t type;
        uint32_t objectType; // 0: the record's own
        uint16_t health;
        uint8_t solidMode;
    };
    const Case cases[] = {{PathPlatform::kType, 0, 1, 2},
                          {HaltingPathPlatform::kType, 11, 0, 2},
                          {Flipper::kType, 12, 1, 2},
                          {TopSpike::kType, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SolidPathLayer fresh(2, 2, kLine);
        GameEntity* made = nullptr;
        const LevelObjectRecord r = Record(c.type, 36, 47, 150);
        if (c.type == PathPlatform::kType) made = new PathPlatform(&env, &fresh, r, nullptr);
        if (c.type == HaltingPathPlatform::kType) made = new HaltingPathPlatform(&env, &fresh, r, nullptr);
        if (c.type == Flipper::kType) made = new Flipper(&env, &fresh, r, nullptr);
        if (c.type == TopSpike::kType) made = new TopSpike(&env, &fresh, r, nullptr);
        std::unique_ptr<GameEntity> owned(made);
        auto& p = static_cast<PathFollower&>(*made);
        if (c.objectType) {
            EXPECT_EQ(p.objectType, c.objectType);
        }
        EXPECT_EQ(p.health, c.health);
        EXPECT_EQ(p.solidMode, c.solidMode);
        EXPECT_EQ(fresh.solids, 1);
        EXPECT_EQ(p.depthBias, 2);
        EXPECT_EQ(p.paletteRow, 6);
        EXPECT_EQ(p.acceleration.y, 0);
        EXPECT_EQ(p.tileContacts, 0);
        EXPECT_EQ(p.tileProbe.filter.mode, uint32_t(TileFilter::kClassMask));
        EXPECT_EQ(p.tileProbe.filter.value, 192u);
        EXPECT_EQ(p.pointCount, 2) << "the path is built";
        EXPECT_EQ(p.velocity, (FixedVec2{6144, 0}));
    }
}

// Both solids carry the same kind of attack, 1 damage with a push straight up: y grows downward,
// so (0, -4096) is a unit vector pointing up, and a strength of 9216 is 2.25 in the same scale.
TEST_F(PathSolidTest, ContactAttacksOfTheFlipperAndTheSpike) {
    auto& flipper = Make<Flipper>(Flipper::kType);
    const AttackRecord& flip = flipper.flipAttack;
    auto& spike = *new TopSpike(&env, &layer, Record(TopSpike::kType, 36, 47), nullptr);
    std::unique_ptr<GameEntity> owned(&spike);
    for (const AttackRecord* a : {&flip, static_cast<const AttackRecord*>(&spike.spikeAttack)}) {
        EXPECT_EQ(a->kind, AttackRecord::kKind_EnemyContact);
        EXPECT_EQ(a->damage, 1);
        EXPECT_EQ(a->flags, 1u);
        EXPECT_EQ(a->source, (FixedVec2{Px(36), Px(47)})) << "where the record placed it";
        EXPECT_EQ(a->knockDirection, (FixedVec2{0, -4096}));
        EXPECT_EQ(a->knockStrength, 9216);
        EXPECT_EQ(a->guardFrames, 120);
    }
    EXPECT_NE(flip.attackId, spike.spikeAttack.attackId);
    EXPECT_EQ(flipper.state, Flipper::kState_Flat);
    EXPECT_EQ(flipper.angle, 0);
}

// The stop counts from the first hit, and a hit during it does not lengthen it. The frame that
// takes the hit is the first still one; the loop adds 299 more, with the second hit given before
// the 151st, and the next frame moves 1 px and ends the loop. The bound of 400 keeps a platform
// that does not restart from hanging the test.
TEST_F(PathSolidTest, AHaltingPlatformHitTwiceStandsExactlyThreeHundredFramesFromTheFirstHit) {
    auto& p = Make<HaltingPathPlatform>(HaltingPathPlatform::kType, 0); // 1 px a frame
    Frames(5);
    const AttackRecord whip(AttackRecord::kKind_HairWhip, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(p.ReceiveAttack(whip));
    Frames(1); // the hit lands at the start of this frame's update
    EXPECT_EQ(p.mode, PathFollower::kMode_Stopped);
    EXPECT_EQ(p.savedMode, PathFollower::kMode_PingPong);
    const FixedVec2 at = p.position;
    int still = 1;
    for (int frame = 1; frame < 400 && p.position == at; ++frame) {
        if (frame == 150) {
            const AttackRecord second(AttackRecord::kKind_Fire, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            ASSERT_TRUE(p.ReceiveAttack(second));
        }
        Frames(1);
        still += p.position == at;
    }
    EXPECT_EQ(still, 300);
    EXPECT_EQ(p.haltTimer, 0);
    EXPECT_EQ(p.mode, PathFollower::kMode_PingPong);
    EXPECT_EQ(p.position.x, at.x + kFixedOne) << "on its way again at the saved speed";
    EXPECT_EQ(p.health, 0) << "hits do no damage";
}

TEST_F(PathSolidTest, StandingOnAFlatFlipperHurtsOnceAndDropsHerFor179Frames) {
    auto& f = Make<Flipper>(Flipper::kType);
    // Nobody on it, or someone on it whose boxes miss hers, or she blinks: nothing.
    Touched(0);
    Touched(GameEntity::kContact_Top, false);
    env.heroine.blinkFrames = 3;
    Touched(GameEntity::kContact_Top);
    env.heroine.blinkFrames = 0;
    EXPECT_EQ(HerAttacks(), 0);
    EXPECT_EQ(f.solidMode, 2);

    Touched(GameEntity::kContact_Top);
    ASSERT_EQ(HerAttacks(), 1);
    EXPECT_EQ(env.heroine.receivedHead->attackId, f.flipAttack.attackId);
    EXPECT_EQ(f.solidMode, 0);
    EXPECT_EQ(layer.solids, 0);
    // The timer starts at 1 in the strike frame, and the 179th update after it makes the flipper
    // solid again and clears the timer.
    EXPECT_EQ(f.solidTimer, 1);
    EXPECT_EQ(f.state, Flipper::kState_Flat) << "standing does not turn it";
    int off = 0;
    while (f.solidMode == 0 && off < 300) Frames(1), ++off;
    EXPECT_EQ(off, 179);
    EXPECT_EQ(f.solidMode, 2);
    EXPECT_EQ(f.solidTimer, 0);
    // Back on the list, her held record guards her from a second hurt.
    Touched(GameEntity::kContact_Top);
    // Her own update never runs, so the record is still held here although about 180 frames have
    // passed and its guardFrames is 120.
    EXPECT_EQ(HerAttacks(), 1);
}

// A hit turns it half over, 4096 a frame: the 16-bit angle wraps at 65536, so eight steps reach
// 32768, half a turn. The path motion halts for the turn and well beyond it.
TEST_F(PathSolidTest, AHitTurnsTheFlipperOverInEightFramesAndItMovesAgain59FramesOn) {
    auto& f = Make<Flipper>(Flipper::kType);
    Frames(3);
    const std::vector<int32_t> kFlip{Flipper::kSoundFlip};
    sounds.Take(kFlip);
    f.TakeHit(f.flipAttack); // the kind does not matter
    ASSERT_EQ(f.state, Flipper::kState_TurningOverAfterHit);
    std::vector<uint16_t> angles;
    for (int i = 0; i < 8; ++i) Frames(1), angles.push_back(f.angle);
    EXPECT_EQ(angles, (std::vector<uint16_t>{4096, 8192, 12288, 16384, 20480, 24576, 28672, 32768}));
    EXPECT_EQ(f.state, Flipper::kState_UpsideDownAfterHit);
    EXPECT_EQ(sounds.Take(kFlip), kFlip) << "one sound for the turn";
    EXPECT_EQ(f.loopSound.id, Flipper::kSoundFlip);
    EXPECT_EQ(f.loopSound.maximum, 127);
    EXPECT_EQ(f.mode, PathFollower::kMode_Stopped);
    // It stood since the turn started; 59 frames in, its path motion is back.
    const FixedVec2 at = f.position;
    int frame = 8;
    while (f.mode == PathFollower::kMode_Stopped && frame < 200) Frames(1), ++frame;
    // Frame 59 gives the path mode back without moving; the first step of 1 px comes in frame 60.
    EXPECT_EQ(frame, 59);
    EXPECT_EQ(f.position, at);
    Frames(1);
    EXPECT_EQ(f.position.x, at.x + kFixedOne);
    // Hits upside down change nothing.
    f.TakeHit(f.flipAttack);
    EXPECT_EQ(f.state, Flipper::kState_UpsideDownAfterHit);
}

// While it is ridden the count stays at 0, so the 200 frames on top do not bring the return any
// nearer. Once she leaves, 120 frames are counted and update 121 only changes the state; the angle
// first drops in the update after it, from 32768 to 28672, and reaches 0 in eight.
TEST_F(PathSolidTest, AFlipperFlippedByAHitTurnsBack120FramesAfterTheLastRider) {
    auto& f = Make<Flipper>(Flipper::kType);
    f.TakeHit(f.flipAttack);
    Frames(8);
    ASSERT_EQ(f.state, Flipper::kState_UpsideDownAfterHit);
    // Ridden for 200 frames (her boxes clear of its underside), it stays over.
    for (int i = 0; i < 200; ++i) Touched(GameEntity::kContact_Top, false);
    EXPECT_EQ(f.state, Flipper::kState_UpsideDownAfterHit);
    EXPECT_EQ(f.flipTimer, 0);
    int frames = 0;
    while (f.state == Flipper::kState_UpsideDownAfterHit && frames < 400) Frames(1), ++frames;
    // 120 frames of the count, then the turn back is taken.
    EXPECT_EQ(frames, 121);
    EXPECT_EQ(f.state, Flipper::kState_TurningBack);
    std::vector<uint16_t> angles;
    while (f.state == Flipper::kState_TurningBack && angles.size() < 20) Frames(1), angles.push_back(f.angle);
    EXPECT_EQ(angles, (std::vector<uint16_t>{28672, 24576, 20480, 16384, 12288, 8192, 4096, 0}));
    EXPECT_EQ(f.state, Flipper::kState_Flat);
}

// Turned over, it strikes on a contact from below with overlapping boxes, whichever way it was
// turned; a rider on top is spared. A strike in this position leaves solidMode at 2, whereas a
// flat strike sets it to 0.
TEST_F(PathSolidTest, UpsideDownTheFlipperStrikesWhatTouchesItFromBelow) {
    struct Case {
        bool byTrigger;
        uint8_t contact;
        bool herBoxesMeet;
        uint16_t strikes;
    };
    const Case cases[] = {{false, GameEntity::kContact_Bottom, true, 1},
                          {true, GameEntity::kContact_Bottom, true, 1},
                          {false, GameEntity::kContact_Bottom, false, 0},
                          {true, GameEntity::kContact_Top, true, 0},
                          {false, GameEntity::kContact_Top, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.byTrigger << " " << int(c.contact) << " " << c.herBoxesMeet);
        env.heroine.ClearReceivedAttacks();
        auto& f = Make<Flipper>(Flipper::kType);
        f.state = c.byTrigger ? Flipper::kState_TurningOverAfterTrigger : Flipper::kState_TurningOverAfterHit;
        Frames(8);
        ASSERT_EQ(f.state,
                  c.byTrigger ? Flipper::kState_UpsideDownAfterTrigger : Flipper::kState_UpsideDownAfterHit);
        Touched(c.contact, c.herBoxesMeet);
        EXPECT_EQ(HerAttacks(), c.strikes);
        EXPECT_EQ(f.solidMode, 2) << "upside down it stays solid";
    }
}

// A trigger works only after more than 90 frames in the state, as the pairs of 91 and 90 show,
// except when a hit turned the flipper over: then it is turned back at once, even at 0 frames.
TEST_F(PathSolidTest, TriggersTurnTheFlipper) {
    // A trigger on the flipper's position; one frame of each starting state after the given frames in it.
    struct Case {
        uint8_t from;
        uint32_t framesIn;
        bool overlapping;
        uint8_t to;
    };
    const Case cases[] = {
        {Flipper::kState_Flat, 91, true, Flipper::kState_TurningOverAfterTrigger},
        {Flipper::kState_Flat, 90, true, Flipper::kState_Flat},
        {Flipper::kState_Flat, 91, false, Flipper::kState_Flat},
        {Flipper::kState_UpsideDownAfterHit, 0, true, Flipper::kState_TurningBack},
        {Flipper::kState_UpsideDownAfterTrigger, 91, true, Flipper::kState_TurningBack},
        {Flipper::kState_UpsideDownAfterTrigger, 90, true, Flipper::kState_UpsideDownAfterTrigger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " " << c.framesIn << " " << c.overlapping);
        auto& f = Make<Flipper>(Flipper::kType);
        f.velocity = FixedVec2{}; // it stays on the trigger
        entity_test::BoxEntity trigger(&env, &layer);
        trigger.objectType = Flipper::kTriggerObjectType;
        // With the trigger 2 px below the flipper its box covers the flipper's point; from 30 px
        // below it does not reach.
        trigger.Place(FixedToInt(f.position.x), FixedToInt(f.position.y) + (c.overlapping ? 2 : 30));
        layer.objects.Append(&trigger);
        // A non-trigger object on it is ignored.
        entity_test::BoxEntity other(&env, &layer);
        other.objectType = 13;
        other.Place(FixedToInt(f.position.x), FixedToInt(f.position.y) + 2);
        layer.objects.Append(&other);
        // State, angle and frames in state are set to agree by hand, since CheckTriggers is called
        // on its own and no update brings them in line.
        f.state = f.enteredState = c.from;
        f.angle = c.from == Flipper::kState_Flat ? 0 : Flipper::kUpsideDown;
        f.framesInState = c.framesIn;
        f.CheckTriggers();
        EXPECT_EQ(f.state, c.to);
        // Both objects are locals, so they must leave the list before the scope ends, or the layer
        // would keep pointers to destroyed objects.
        layer.objects.Remove(&trigger);
        layer.objects.Remove(&other);
    }
}

// A turn by trigger halts the path motion too and keeps the velocity for later. After eight
// updates haltTimer is 9, one ahead of the frames. The 400 frames that follow far exceed the 120
// after which a flipper turned by a hit goes back, so time alone does not end this state.
TEST_F(PathSolidTest, AFlipperOnATriggeredTurnStopsAndResumes) {
    auto& f = Make<Flipper>(Flipper::kType, 200);
    Frames(2);
    const FixedVec2 velocity = f.velocity;
    f.state = Flipper::kState_TurningOverAfterTrigger;
    Frames(8);
    EXPECT_EQ(f.state, Flipper::kState_UpsideDownAfterTrigger);
    EXPECT_EQ(f.savedVelocity, velocity);
    EXPECT_EQ(f.haltTimer, 9);
    Frames(400);
    EXPECT_EQ(f.state, Flipper::kState_UpsideDownAfterTrigger) << "only a trigger turns it back";
    EXPECT_NE(f.mode, PathFollower::kMode_Stopped);
}

// The cases run in order on one spike and one heroine without clearing her attacks, so the
// expected numbers are running totals. The last two rows are the same touch twice: the first gives
// the attack, the second finds it already held.
TEST_F(PathSolidTest, TheTopSpikeHurtsWhileSheStandsOnItAndStaysSolid) {
    auto& s = Make<TopSpike>(TopSpike::kType);
    struct Case {
        uint8_t contact;
        bool herBoxesMeet;
        uint8_t blink;
        uint16_t attacks;
    };
    const Case cases[] = {{0, true, 0, 0},
                          {GameEntity::kContact_Bottom, true, 0, 0},
                          {GameEntity::kContact_Top, false, 0, 0},
                          {GameEntity::kContact_Top, true, 5, 0},
                          {GameEntity::kContact_Top, true, 0, 1},
                          {GameEntity::kContact_Top, true, 0, 1}}; // held: one attack
    for (const Case& c : cases) {
        env.heroine.blinkFrames = c.blink;
        Touched(c.contact, c.herBoxesMeet);
        EXPECT_EQ(HerAttacks(), c.attacks) << int(c.contact) << " " << c.herBoxesMeet << " " << int(c.blink);
    }
    EXPECT_EQ(env.heroine.receivedHead->attackId, s.spikeAttack.attackId);
    EXPECT_EQ(s.solidMode, 1);
    // Hits pass through it; it goes on along its path.
    AttackRecord whip(AttackRecord::kKind_HairWhip, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // ReceiveAttack refuses the hit, and a TakeHit called directly has no effect either: health
    // stays 1 and the next frame moves on 1 px.
    EXPECT_FALSE(s.ReceiveAttack(whip));
    s.TakeHit(whip);
    const Fixed x = s.position.x;
    Frames(1);
    EXPECT_EQ(s.health, 1);
    EXPECT_EQ(s.position.x, x + kFixedOne);
}

// Creates each solid through the installed rows and checks that it lands in the list its row
// names, with its path built. The test then takes it off that list before deleting it, so the
// layer is not left with a pointer to it.
TEST_F(PathSolidTest, TheFactoryFilesThePlatformWithTheObjectsAndTheRestWithTheEnemies) {
    PathPlatforms::Install();
    struct Case {
        uint16_t type;
        uint32_t list;
    };
    const Case cases[] = {{PathPlatform::kType, kEntityList_Pickups}, // the object list
                          {HaltingPathPlatform::kType, kEntityList_Enemies},
                          {Flipper::kType, kEntityList_Enemies},
                          {TopSpike::kType, kEntityList_Enemies}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const LevelObjectRecord r = Record(c.type, 36, 47);
        GameEntity* made = EntityFactory::CreateAtOnce(r, &env, &layer, EntityFactory::Row(c.type).list);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(EntityFactory::Row(c.type).list, c.list);
        EXPECT_EQ(made->ownerList, layer.GetList(c.list));
        EXPECT_EQ(static_cast<PathFollower*>(made)->pointCount, 2);
        made->ownerList->Remove(made);
        delete made;
    }
    EntityFactory::ClearRegistry();
}

} // namespace path_platform_test
