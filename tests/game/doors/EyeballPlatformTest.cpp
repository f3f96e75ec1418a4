#include "game/doors/EyeballPlatform.h"

#include "game/effects/LandingDust.h"
#include "tests/game/doors/EyeballTestSupport.h"

namespace eyeball_platform_test {

using namespace eyeball_test;

constexpr int32_t kVanish = EyeballPlatform::kSoundVanish, kReappear = EyeballPlatform::kSoundReappear;

// Open air at (120, 120): the wall of the test layer stands at x 192-207 from y 80 to 159.
class EyeballPlatformTest : public EyeballLevel {
protected:
    Shown<EyeballPlatform>& Platform(uint16_t speed = 150) {
        return Make<EyeballPlatform>(Record(EyeballPlatform::kType,
                                            {0, 0, 0, 0, uint8_t(speed & 0xFF), uint8_t(speed >> 8)}, 120,
                                            120),
                                     kEntityList_Pickups);
    }
    // One frame with the rider standing on top, met by the layer's solid pass as a level meets her.
    void Ridden(EyeballPlatform& p) {
        rider.Place(FixedToInt(p.position.x), FixedToInt(p.position.y) - 9);
        p.CollideAsSolid(rider);
        p.Update();
    }
    int Dust() {
        int n = 0;
        for (Entity2D* e = layer.objects.head; e; e = e->next) n += dynamic_cast<LandingDust*>(e) != nullptr;
        return n;
    }
    static bool Hidden(const Entity2D& e) { return (e.flags & Entity2D::kFlag_Hidden) != 0; }

    entity_test::BoxEntity rider{&env, &layer};
};

TEST_F(EyeballPlatformTest, SpeedIsHundredthsOfAPixel) {
    struct Case {
        uint16_t hundredths;
        Fixed speed;
    };
    const Case cases[] = {{0, 4096}, {100, 4096}, {150, 6144}, {50, 2048}, {1, 40}, {65535, 2684313}};
    for (const Case& c : cases) EXPECT_EQ(EyeballPlatform::SpeedOf(c.hundredths), c.speed) << c.hundredths;
    EXPECT_EQ(Platform(150).speed, 6144);
}

TEST_F(EyeballPlatformTest, IdleItJoinsTheSolidsAndLooksRoundEverySixtyFrames) {
    auto& p = Platform();
    EXPECT_EQ(p.solidMode, EyeballPlatform::kSolidFloor);
    EXPECT_EQ(layer.solids, 1);
    EXPECT_EQ(p.state, EyeballPlatform::kState_Home);
    std::vector<uint8_t> directions;
    for (int frame = 0; frame < 181; ++frame) {
        p.Update();
        if (frame % 60 == 0) {
            directions.push_back(p.direction);
            EXPECT_EQ(p.frame, p.direction);
        } else {
            EXPECT_EQ(p.direction, directions.back()) << "turned between the minutes, frame " << frame;
        }
    }
    EXPECT_EQ(directions, (std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_EQ(p.position, (FixedVec2{FixedFromInt(120), FixedFromInt(120)}));
}

TEST_F(EyeballPlatformTest, SteppedOnLookingRightItFliesToTheWallVanishesAndReturns) {
    auto& p = Platform(150);
    p.Update(); // looks right
    ASSERT_EQ(p.direction, 1);
    Ridden(p);
    EXPECT_EQ(p.state, EyeballPlatform::kState_FlyRight);
    EXPECT_EQ(p.armed, 0);
    Fixed lastX = p.position.x;
    int frames = 0;
    while (p.state == EyeballPlatform::kState_FlyRight && frames < 200) {
        Ridden(p); // she rides along; it does not re-arm
        ++frames;
        if (p.state == EyeballPlatform::kState_FlyRight && frames > 1) {
            EXPECT_EQ(p.position.x - lastX, 6144) << frames;
            EXPECT_EQ(p.frame, 1);
        }
        lastX = p.position.x;
    }
    ASSERT_EQ(p.state, EyeballPlatform::kState_Gone) << "never met the wall";
    EXPECT_GT(frames, 40); // 72 px to the wall at 1.5 px a frame
    EXPECT_TRUE(Logged("BAM!! hit something\n"));
    EXPECT_EQ(sounds.Take({kVanish, kReappear}), std::vector<int32_t>{kVanish});
    EXPECT_EQ(Dust(), 20);
    EXPECT_TRUE(Hidden(p));
    EXPECT_EQ(p.position, (FixedVec2{FixedFromInt(120), FixedFromInt(120)}));
    EXPECT_EQ(p.velocity, FixedVec2{});
    EXPECT_EQ(p.direction, 0);
    EXPECT_EQ(p.solidMode, 0);
    EXPECT_EQ(layer.solids, 0);

    env.ProcessDeleteQueue();
    for (int frame = 1; frame <= 121; ++frame) {
        p.Update();
        ASSERT_EQ(p.state, EyeballPlatform::kState_Gone) << frame;
        ASSERT_TRUE(Hidden(p));
    }
    EXPECT_TRUE(sounds.Take({kVanish, kReappear}).empty()) << "gone, it meets nothing";
    p.Update();
    EXPECT_EQ(p.state, EyeballPlatform::kState_Home);
    EXPECT_FALSE(Hidden(p));
    EXPECT_EQ(p.solidMode, EyeballPlatform::kSolidFloor);
    EXPECT_EQ(sounds.Take({kVanish, kReappear}), std::vector<int32_t>{kReappear});
    EXPECT_EQ(p.armed, 1);
}

// Home inside the wall, it vanishes at once, and every time it comes back it meets the wall and vanishes
// in the same frame: each vanish starts a full wait of 121 frames, so three waits make five bursts of dust
// (a vanish and the return and vanish of each later cycle), not a return and a vanish every frame.
TEST_F(EyeballPlatformTest, HomeInsideAWallItWaitsAFullSpellAfterEveryVanish) {
    auto& p = Make<EyeballPlatform>(Record(EyeballPlatform::kType, {}, 200, 120), kEntityList_Pickups);
    std::vector<int> vanished, reappeared; // the frames of each sound
    for (int frame = 0; frame < 3 * 122; ++frame) {
        p.Update();
        for (int32_t id : sounds.Take({kVanish, kReappear}))
            (id == kVanish ? vanished : reappeared).push_back(frame);
        EXPECT_EQ(p.state, EyeballPlatform::kState_Gone) << frame;
    }
    EXPECT_EQ(vanished, (std::vector<int>{0, 122, 244}));
    EXPECT_EQ(reappeared, (std::vector<int>{122, 244}));
    EXPECT_EQ(Dust(), 5 * int(EyeballPlatform::kDustPuffs));
    EXPECT_TRUE(Hidden(p));
    EXPECT_EQ(p.position, (FixedVec2{FixedFromInt(200), FixedFromInt(120)}));
}

TEST_F(EyeballPlatformTest, RiddenItVanishesWhenItSqueezesHerOrSheWalksIntoADoor) {
    struct Case {
        uint8_t squeezed, formState;
        bool vanishes;
    };
    const Case cases[] = {{0, 2, false}, {1, 2, true}, {0, 45, true}};
    for (const Case& c : cases) {
        GameEntity& heroine = Heroine();
        auto& p = Platform(100);
        p.Update();
        heroine.state = c.formState;
        manager->squeezed = c.squeezed;
        Ridden(p); // it flies up from here, far from any tile
        EXPECT_EQ(p.state == EyeballPlatform::kState_Gone, c.vanishes)
            << int(c.squeezed) << " " << int(c.formState);
        EXPECT_EQ(manager->squeezed, 0) << "the squeeze is spent only by a vanish";
        p.Destroy();
        env.ProcessDeleteQueue();
        manager.reset();
    }
}

TEST_F(EyeballPlatformTest, HitsLandAndChangeNothing) {
    auto& p = Platform();
    p.Update();
    ASSERT_TRUE(p.ReceiveAttack(Attack(AttackRecord::kKind_HairWhip)));
    const uint8_t direction = p.direction;
    p.Update();
    EXPECT_EQ(p.state, EyeballPlatform::kState_Home);
    EXPECT_EQ(p.direction, direction);
    EXPECT_FALSE(Hidden(p));
}

} // namespace eyeball_platform_test
