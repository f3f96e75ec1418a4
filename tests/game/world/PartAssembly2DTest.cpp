// Part assemblies: keys, interpolation, markers, restarts, the end key, blends and placing the sprites.
#include "game/world/PartAssembly2D.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/gfx/AnimatedEntity2D.h"

namespace {

// A sprite that remembers the frames it was given.
class FrameSprite : public AnimatedEntity2D {
public:
    // Built without an owner; SetFrame is replaced by a recorder, so frame numbers can be checked
    // without sprite art.
    FrameSprite() : AnimatedEntity2D(nullptr) {}
    void SetFrame(uint32_t n) override { frames.push_back(n); }
    std::vector<uint32_t> frames;
};

// The factory the assemblies call once for each part index. It ignores the index, so the parts
// start out alike.
SpritePart2D* MakePart(PartAssembly2D* assembly, uint32_t) {
    auto* part = new SpritePart2D(assembly);
    part->sprite = new FrameSprite;
    return part;
}

// The cast holds because MakePart gives its parts a FrameSprite. The part must exist: a factory
// may also leave a null in the list.
FrameSprite& SpriteOf(PartAssembly2D& a, uint32_t i) {
    return *static_cast<FrameSprite*>(a.parts[i]->sprite);
}

int32_t PixelX(PartAssembly2D& a, uint32_t i) {
    return FixedToInt(a.parts[i]->sprite->position.x);
}

// One part: x 0 -> 20 over 10 frames, then the end key at x 20.
const PartPose kAt0[] = {{0, 0, 0, 0, -1}};
const PartPose kAt20[] = {{20, 0, 0, 0, -1}};
// The first number of a key is its length in frames, and a negative one marks a special key: -1
// ends the sequence. A timed key moves from its own pose to the pose of the key after it, so the
// end key also needs one.
const AssemblyKey kSlide[] = {{10, 0, kAt0}, {-1, 0, kAt20}};

} // namespace

TEST(PartAssembly2D, AKeyMovesItsPartsAtConstantSpeedScaledByTheTimeScale) {
    struct Case {
        Fixed timeScale;
        std::vector<int32_t> xs; // after each step
    };
    // At scale 4096 the 20 px take ten frames, 2 px each. At 8192 the key's ten frames become
    // five, so each step is 4 px and x 20 is reached twice as soon.
    const Case cases[] = {
        {4096, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 20}},
        {8192, {4, 8, 12, 16, 20, 20, 20}}, // ten frames last five
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        PartAssembly2D a;
        a.BuildParts(1, MakePart);
        a.timeScale = c.timeScale;
        a.position = {FixedFromInt(100), FixedFromInt(50)};
        ASSERT_TRUE(a.SetSequence(kSlide, false));
        std::vector<int32_t> xs;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            a.Update();
            // The sprite sits at the assembly's position plus the part's place, so 100 is taken
            // off to get the part's own x.
            xs.push_back(PixelX(a, 0) - 100);
        }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(a.keyIndex, 1);
        EXPECT_TRUE(a.SequenceEnded());
    }
}

TEST(PartAssembly2D, PartsTurnTheShorterWay) {
    struct Case {
        uint16_t from, to;
        int32_t arc;
    };
    // A full turn is 0x10000, so 0xF000 to 0x1000 is 0x2000 forward through zero. An exact half
    // turn goes against the sign of the plain difference: 0 to 0x8000 gives -0x8000, and the way
    // back gives +0x8000.
    const Case cases[] = {
        {0xF000, 0x1000, 0x2000}, {0x1000, 0xF000, -0x2000}, {0, 0x8000, -0x8000},
        {0x8000, 0, 0x8000},      {0x4000, 0x4000, 0},       {0x0100, 0x8100, -0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(ShortArc(c.from, c.to), c.arc);
        const PartPose from[] = {{0, 0, c.from, 0, -1}};
        const PartPose to[] = {{0, 0, c.to, 0, -1}};
        const AssemblyKey keys[] = {{8, 0, from}, {-1, 0, to}};
        PartAssembly2D a;
        a.BuildParts(1, MakePart);
        a.SetSequence(keys, false);
        a.Update();
        // The spin is the arc per frame with 12 fraction bits: an arc of 0x2000 over 8 frames is
        // 0x400 a frame, stored as 0x400 * 4096. The fraction keeps small arcs from being lost,
        // and after 8 frames the angle is exactly the target.
        EXPECT_EQ(a.parts[0]->spin, c.arc * 4096 / 8);
        for (int i = 1; i < 8; ++i) a.Update();
        EXPECT_EQ(a.parts[0]->sprite->angle, c.to);
    }
}

TEST(PartAssembly2D, AMarkerShowsForOneFrameAndTakesNoTime) {
    const AssemblyKey keys[] = {{3, 0, kAt0}, {-9, 0, kAt0}, {3, 0, kAt20}, {-1, 0, kAt20}};
    PartAssembly2D a;
    a.BuildParts(1, MakePart);
    a.SetSequence(keys, false);
    std::vector<int> markers, indices;
    for (int i = 0; i < 8; ++i) {
        a.Update();
        markers.push_back(a.marker);
        indices.push_back(a.keyIndex);
    }
    EXPECT_EQ(markers, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0}));
    // The fourth step passes the marker key and starts key 2 at once, so index 1 does not show and
    // the two moves still take three frames each. The marker is cleared by the next step.
    EXPECT_EQ(indices, (std::vector<int>{0, 0, 0, 2, 2, 2, 3, 3}));
}

TEST(PartAssembly2D, ZeroFrameKeysHoldTheirPoseAndPassAtOnce) {
    const AssemblyKey keys[] = {{0, 0, kAt20}, {4, 0, kAt0}, {-2, 0, kAt0}};
    PartAssembly2D a;
    a.BuildParts(1, MakePart);
    // With this scale even the 4-frame key lasts no time, so a step shows a key's own pose and the
    // next step goes on to the following key.
    a.timeScale = 0x7FFFFFFF; // every key scales to no frames
    a.SetSequence(keys, false);
    std::vector<int32_t> xs, indices;
    for (int i = 0; i < 4; ++i) {
        a.Update();
        xs.push_back(PixelX(a, 0));
        indices.push_back(a.keyIndex);
    }
    // Key 0 holds x 20 and key 1 holds x 0. The third step meets the restart key and shows key 0
    // in the same frame, so the loop costs no extra frame.
    EXPECT_EQ(xs, (std::vector<int32_t>{20, 0, 20, 0}));
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 0, 1})) << "the restart key loops to key 0";
}

TEST(PartAssembly2D, TheEndKeyHoldsBeyondItsCountdown) {
    PartAssembly2D a;
    a.BuildParts(1, MakePart);
    a.SetSequence(kSlide, false);
    for (int i = 0; i < 11; ++i) a.Update();
    EXPECT_EQ(a.keyIndex, 1);
    // The end key's -1 is held as the 16-bit countdown 0xFFFF, and the step that enters the key
    // has already taken one off.
    EXPECT_EQ(a.keyCountdown, 0xFFFE);
    // More steps than a 16-bit countdown can hold, so it must run past zero without moving on to a
    // key beyond the end of the array.
    for (int i = 0; i < 0x10000 + 5; ++i) a.StepSequence();
    EXPECT_EQ(a.keyIndex, 1);
    EXPECT_EQ(PixelX(a, 0), 20);
}

TEST(PartAssembly2D, SequencesStartOnlyWhenNewOrForcedAndBlendFromWhereThePartsAre) {
    PartAssembly2D a;
    a.BuildParts(1, MakePart);
    EXPECT_TRUE(a.SetSequenceHeld(kSlide, 3, false));
    EXPECT_FALSE(a.SetSequence(kSlide, false));
    EXPECT_TRUE(a.SetSequence(kSlide, true));
    // The forced start drops the three held frames: ten steps reach x 20 and the eleventh enters
    // the end key. With the hold still in force the slide would be short of 20, and the blend
    // below would not begin with 15.
    for (int i = 0; i < 11; ++i) a.Update();
    EXPECT_EQ(a.holdFrames, 0u);
    EXPECT_EQ(a.holdCounter, 3u);

    // From x 20 back to the first key (x 0) over 4 frames, then the sequence runs.
    a.StartSequenceBlended(kSlide, 4);
    std::vector<int32_t> xs;
    for (int i = 0; i < 6; ++i) {
        a.Update();
        xs.push_back(PixelX(a, 0));
    }
    // The blend covers 20 px in four frames, 5 px each, and its last frame lands on the first
    // key's pose. The slide then starts at its usual 2 px a frame, with no frame lost between
    // them.
    EXPECT_EQ(xs, (std::vector<int32_t>{15, 10, 5, 0, 2, 4}));
}

TEST(PartAssembly2D, SpritesFollowTheAssemblysTurnMirrorLocksAndFrames) {
    const PartPose pose[] = {{10, 0, 0x1000, 3, 2}};
    // Both keys share one pose, so the part stands still and the expected values depend on the
    // assembly's own settings alone.
    const AssemblyKey keys[] = {{5, 0, pose}, {-1, 0, pose}};
    const int32_t remap[] = {7, 8, 9};
    struct Case {
        uint16_t angle;
        uint8_t flips;
        int32_t x, y;
        uint16_t spriteAngle;
        bool flipX;
    };
    // The part stands 10 px to the right. A quarter turn, 0x4000, swings that to 10 px down and
    // adds to the part's 0x1000. The mirror negates both: x becomes 100 - 10, and 0x1000 becomes
    // 0xF000.
    const Case cases[] = {
        {0, 0, 110, 50, 0x1000, false},
        {0x4000, 0, 100, 60, 0x5000, false},
        {0, 1, 90, 50, 0xF000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle + c.flips);
        PartAssembly2D a;
        a.BuildParts(1, MakePart);
        a.position = {FixedFromInt(100), FixedFromInt(50)};
        a.angle = c.angle;
        a.flipFlags = c.flips;
        a.depthBase = 96;
        a.frameRemap = remap;
        a.frameRemapCount = 3;
        a.SetSequence(keys, false);
        a.Update();
        const AnimatedEntity2D& s = *a.parts[0]->sprite;
        EXPECT_EQ(FixedToInt(s.position.x), c.x);
        EXPECT_EQ(FixedToInt(s.position.y), c.y);
        EXPECT_EQ(s.angle, c.spriteAngle);
        EXPECT_EQ((s.flags & Entity2D::kFlag_FlipX) != 0, c.flipX);
        // The pose's depth is taken off the base, 96 - 3. Its frame number 2 goes through the
        // remap table and comes out as 9.
        EXPECT_EQ(s.depth, 93u);
        EXPECT_EQ(SpriteOf(a, 0).frames, (std::vector<uint32_t>{9}));
    }

    PartAssembly2D locked;
    locked.BuildParts(1, MakePart);
    SpritePart2D& part = *locked.parts[0];
    // Each lock guards one value that placing would otherwise write, so the sprite keeps the
    // position set here, its starting angle and depth, and gets no frame.
    part.lockPosition = part.lockAngle = part.lockDepth = part.lockFrame = 1;
    part.sprite->position = {1, 2};
    locked.SetSequence(keys, false);
    locked.Update();
    EXPECT_EQ(part.sprite->position, (FixedVec2{1, 2}));
    EXPECT_EQ(part.sprite->angle, 0);
    EXPECT_EQ(part.sprite->depth, 0u);
    EXPECT_TRUE(SpriteOf(locked, 0).frames.empty());
}

TEST(PartAssembly2D, SmoothingMovesTheShownPlaceByItsFactorAndContextFactoriesBuildEveryPart) {
    int built = 0;
    PartAssembly2D a;
    // The context pointer is handed through to the factory untouched. A null result keeps its slot
    // and still counts in partCount, so part indices go on matching the poses of a key.
    a.BuildPartsWith(&built, 3, [](void* context, PartAssembly2D* assembly, uint32_t index) {
        ++*static_cast<int*>(context);
        return index == 1 ? nullptr : MakePart(assembly, index);
    });
    EXPECT_EQ(built, 3);
    EXPECT_EQ(a.partCount, 3u);
    EXPECT_EQ(a.parts[1], nullptr);
    const PartPose from[] = {{0, 0, 0, 0, -1}, {0, 0, 0, 0, -1}, {0, 0, 0, 0, -1}};
    const PartPose to[] = {{20, 0, 0, 0, -1}, {0, 0, 0, 0, -1}, {0, 0, 0, 0, -1}};
    const AssemblyKey keys[] = {{10, 0, from}, {-1, 0, to}};
    a.SetSequence(keys, false);
    // The first of ten frames puts part 0 at x 2, which is where the smoothing below starts from.
    a.Update(); // a missing part is passed over

    SpritePart2D& part = *a.parts[0];
    part.position = {FixedFromInt(40), 0};
    part.angle = 0x4000 << 12;
    // The factor is a fraction of 4096, so 1024 is a quarter. The part's angle carries 12 fraction
    // bits that the sprite's does not: a quarter of 0x4000 reaches the sprite as 0x1000.
    part.Smooth(1024);
    EXPECT_EQ(FixedToInt(part.shownPosition.x), 2 + (40 - 2) / 4) << "a quarter of the way from x 2";
    EXPECT_EQ(part.sprite->angle, 0x1000);
}
