/*
 * Drives the monkey form frame by frame with scripted buttons through small tile rooms and
 * compares state numbers, positions, speeds, clips and host calls with exact values. Typeset and
 * Layer build the collision bytes, Room binds them, and Make puts a settled monkey inside; a test
 * then presses buttons or forces a state directly. Fixed values carry 4096 units per pixel, and y
 * grows downward, so a rising speed is negative. The entry code and the slot's items are global
 * and outlive a test, so SetUp resets them before each fixture test.
 */
#include "game/player/PlayerMonkeyForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/player/ButtonTestSupport.h"
#include "tests/game/player/HumanStateTestSupport.h"

namespace player_monkey_form_test {

using human_test::RecordingHost;
using namespace button_test;

// The values must follow the order of the Add calls in Typeset, counted from 1, with 0 left for an
// empty cell. A new tile type goes at the same place in both lists.
enum Type : uint8_t { kOpen = 0, kSolid, kVine, kId34, kId36, kId44, kId45, kWater, kThin };

// One tile in 16 px cells: column 12, row 8 covers x 192-207 and y 128-143.
struct Put {
    int column, row;
    uint8_t type;
};

// Builds the tile types the rooms share. Tiles 34, 36, 44 and 45 take the same second argument as
// the plain solid tile 7, so tests that tell them apart depend on the id alone.
std::vector<uint8_t> Typeset() {
    qzTypesetWriter writer;
    writer.Add(qzTypesetWriter::Solid(7, 7));
    writer.Add({40, 3, {}});
    for (uint32_t id : {34u, 36u, 44u, 45u}) writer.Add(qzTypesetWriter::Solid(id, 7));
    writer.Add({30, 8 | qzTypesetWriter::kFullTile | qzTypesetWriter::kAllFaces, {}});
    // A thin floor: a body meets it only from above.
    writer.Add(
        {26, 6 | qzTypesetWriter::kFullTile | qzTypesetWriter::Face(2) | qzTypesetWriter::Category(2), {}});
    return writer.Write();
}

// Two 256 x 256 px blocks side by side (512 px wide), floor on row 10 (y 160) under both, and the
// tiles of the test.
std::vector<uint8_t> Layer(std::initializer_list<Put> puts) {
    qzLayerWriter writer(2, 1);
    qzLayerWriter::Block blocks[2]{};
    // Column 0-31 picks the block and the cell in it: column 20, row 10 lands in block 1 at index
    // 10 * 16 + 4 = 164. Rows run from 0 to 15.
    auto put = [&](int column, int row, uint8_t type) {
        blocks[column / 16][size_t(row * 16 + column % 16)] = writer.Word(1, type);
    };
    // The floor goes in first, so a test's own tile on row 10 would replace it.
    for (int c = 0; c < 32; ++c) put(c, 10, kSolid);
    for (const Put& p : puts) put(p.column, p.row, p.type);
    writer.AddBlock(blocks[0]);
    writer.AddBlock(blocks[1]);
    return writer.Write();
}

class Room : public entity_test::TestLayer {
public:
    explicit Room(std::initializer_list<Put> puts) {
        m_layer = Layer(puts);
        m_types = Typeset();
        // Bind takes the addresses and sizes of both buffers, so they must be filled before this
        // call.
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "monkey.lyr");
    }
};

// The test rooms' landmarks: a ceiling 4 px above her head at x 32-47; a thin floor at x 64-95 (y 112); a
// vine at x 112-127 (y 32-159); a wall of tile 34 at x 192-207 (y 80-159); water at x 224-255.
const std::initializer_list<Put> kPlayground = {
    {2, 7, kSolid},  {4, 7, kThin},   {5, 7, kThin},   {7, 2, kVine},  {7, 3, kVine},   {7, 4, kVine},
    {7, 5, kVine},   {7, 6, kVine},   {7, 7, kVine},   {7, 8, kVine},  {7, 9, kVine},   {12, 5, kId34},
    {12, 6, kId34},  {12, 7, kId34},  {12, 8, kId34},  {12, 9, kId34}, {14, 7, kWater}, {15, 7, kWater},
    {14, 8, kWater}, {15, 8, kWater}, {14, 9, kWater}, {15, 9, kWater}};

// Her body: -6..6 x -28..0 around her position.
class Monkey : public human_test::DrivenForm<PlayerMonkeyForm, 6, 28> {
public:
    using DrivenForm::DrivenForm;
    // Puts her into a state as the manager does, standing still.
    void Force(uint8_t next) {
        // The speeds are cleared here, so a test that needs a moving monkey sets her velocity
        // after forcing the state.
        state = next;
        forceEnter = 1;
        velocity = acceleration = FixedVec2{};
    }
    // Marks state 5 as already entered, so a test can call a single method as if she were in
    // mid-jump.
    void Go5() { state = enteredState = 5; }
    int PixelX() const { return FixedToInt(position.x); }
    int PixelY() const { return FixedToInt(position.y); }
};

// State numbers as these tests reach them: 2 stands, 3 walks, 4 runs, 5 jumps, 6 falls, 9 is hurt,
// 18 drops through a thin floor, 19 lands, 20 hangs on a vine, 21 climbs it, 22 clings to a wall,
// 23 climbs it, 24 leaps from it, 25 waits out a transformation, 26 and 27 walk in from a room
// edge, 28 keeps her moving through a room transition.
class MonkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ram test leaves 36 here, which would otherwise reach the next test.
        PlayerEntryCode = 0;
        SetSlotItems(0);
    }
    static void SetSlotItems(uint64_t bits) {
        GameData& data = GameData::Get();
        // Each slot owns eight bytes, written lowest byte first whatever the machine's byte order:
        // item bit 34 becomes value 4 in byte 4.
        uint8_t* p = data.Block() + GameData::kList6Offset + 8 * data.CurrentSlot();
        for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
    }
    // Standing on the floor (or at py) in room, settled into idle. Her y's fraction is full, as the
    // collision leaves it on the ground.
    std::unique_ptr<Monkey> Make(Room& room, int32_t x, int32_t py = 159, uint8_t alwaysRun = 0) {
        PlayerHumanSetup setup;
        setup.alwaysRun = alwaysRun;
        // 0xFFF fills the 12 fraction bits, so y 159 is the last position above the floor at 160.
        setup.position = FixedVec2{FixedFromInt(x), FixedFromInt(py) | 0xFFF};
        auto m = std::make_unique<Monkey>(&env, &room, setup);
        m->readsGameTick = false;
        // The host must be set before the first frame. Room, env and host are passed by address
        // and have to outlive the monkey.
        m->host = &host;
        // These two frames also let her fall when py is in the air, so tests that need an exact
        // height there call Place afterwards.
        m->Frames(2, 0);
        return m;
    }

    entity_test::TestEnv env;
    Room playground{kPlayground};
    RecordingHost host;
};

// The outcome is an exclusive or of alwaysRun and the attack button: equal values walk at 4096 (1
// px per frame), different ones run at 8192 (2 px).
TEST_F(MonkeyTest, AttackHeldTogglesTheRunAndAlwaysRunTurnsItAround) {
    struct Case {
        uint8_t alwaysRun;
        uint16_t extra;
        uint8_t state;
        Fixed speed;
    } const cases[] = {{0, 0, 3, 4096}, {0, kAtk, 4, 8192}, {1, 0, 4, 8192}, {1, kAtk, 3, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.alwaysRun) << " " << c.extra);
        auto m = Make(playground, 150, 159, c.alwaysRun);
        ASSERT_EQ(m->state, 2);
        m->Frames(4, uint16_t(kR | c.extra));
        EXPECT_EQ(m->state, c.state);
        EXPECT_EQ(m->velocity.x, c.speed);
    }
}

TEST_F(MonkeyTest, ALetGoJumpIsCutAtTwoAndAHalfPixels) {
    auto m = Make(playground, 150);
    m->Frame(kJump);
    EXPECT_EQ(m->state, 5);
    m->Frame(kJump);
    // Up is negative, so less than the cut means faster than it.
    EXPECT_LT(m->velocity.y, PlayerMonkeyForm::kJumpCut); // still rising fast while held
    auto tap = Make(playground, 150);
    tap->Frame(kJump);
    // Releasing on the second frame limits the rise to exactly the cut speed, while the jump state
    // itself goes on.
    tap->Frame(0);
    EXPECT_EQ(tap->enteredState, 5);
    EXPECT_EQ(tap->velocity.y, PlayerMonkeyForm::kJumpCut);
}

TEST_F(MonkeyTest, AJumpUnderACeilingDoesNotLeaveTheGround) {
    // At x 40 she stands under the tile at x 32-47, whose lowest row is y 127.
    auto m = Make(playground, 40);
    ASSERT_TRUE(m->IsCeilingAbove());
    m->Frame(kJump);
    EXPECT_EQ(m->state, 5);
    int top = m->PixelY();
    for (int i = 0; i < 6; ++i) {
        m->Frame(kJump);
        // The smallest y is the highest point reached, so even a rise of one pixel for a single
        // frame would show.
        top = std::min(top, m->PixelY());
    }
    EXPECT_EQ(top, 159);
    EXPECT_EQ(m->state, 19); // landed at once
}

// Her feet at y 111 rest on the thin tiles that begin at y 112. While she drops, bit 64 is missing
// from the probe's filter (128 instead of 192), and those tiles no longer stop her.
TEST_F(MonkeyTest, DownAndJumpOnAThinFloorDropsThroughForSixFrames) {
    auto m = Make(playground, 80, 111);
    ASSERT_EQ(m->state, 2);
    ASSERT_EQ(m->PixelY(), 111);
    m->Frame(kDown | kJump);
    ASSERT_EQ(m->state, 18);
    std::vector<uint32_t> masks;
    // The filter is read after each frame, so the seventh value, 192, belongs to the frame that
    // leaves state 18 for the fall. The limit of 20 ends the loop if she never leaves.
    while (m->state == 18 && masks.size() < 20) {
        m->Frame(kDown);
        masks.push_back(m->tileProbe.filter.value);
    }
    const std::vector<uint32_t> expected = {128, 128, 128, 128, 128, 128, 192};
    EXPECT_EQ(masks, expected);
    EXPECT_EQ(m->state, 6);
    m->Frames(40, 0);
    EXPECT_EQ(m->PixelY(), 159); // on the floor below
}

TEST_F(MonkeyTest, DownAndJumpElsewhereJumps) {
    auto m = Make(playground, 150);
    m->Frame(kDown | kJump);
    EXPECT_EQ(m->state, 5);
    auto under = Make(playground, 40);
    under->Frame(kDown | kJump);
    // Jump alone under the same ceiling does enter state 5, as the ceiling test shows; only with
    // down held is the ceiling checked first.
    EXPECT_EQ(under->state, 2); // a ceiling above: she stays
}

// The wall column at x 192-207 beside her at x 185, py 159: the upper point reads row 8, the lower row 9.
TEST_F(MonkeyTest, WallGripReadsTheTileIdsBesideHer) {
    // The grip is a bit set: 1 for the upper point, 4 for the lower, 5 for both. Above, ids 34,
    // 36, 44 and 45 count; below, 34 counts and 36 does not. A plain solid tile grips at neither
    // point.
    struct Case {
        uint8_t upper, lower;
        uint32_t grip;
    } const cases[] = {{kId34, kId34, 5},   {kId36, kOpen, 1}, {kId44, kOpen, 1},
                       {kId45, kOpen, 1},   {kOpen, kId34, 4}, {kId45, kId34, 5},
                       {kSolid, kSolid, 0}, {kOpen, kId36, 0}, {kOpen, kOpen, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.upper) << " " << int(c.lower));
        Room right{{12, 8, c.upper}, {12, 9, c.lower}};
        auto m = Make(right, 185);
        // The argument is the side, 1 for right and 0 for left. Her body reaches 6 px each way, so
        // at x 185 its edge is 191, right beside the column at 192.
        EXPECT_EQ(m->WallGrip(1), c.grip);
        EXPECT_EQ(m->WallGrip(0), 0u);
        // The mirrored wall: column 9 ends at x 159, and at x 166 her left edge is 160.
        Room left{{9, 8, c.upper}, {9, 9, c.lower}};
        auto l = Make(left, 166);
        EXPECT_EQ(l->WallGrip(0), c.grip);
        EXPECT_EQ(l->WallGrip(1), 0u);
    }
}

// Contact bit 2 is an object on her right and bit 1 on her left, and either this frame's or the
// last frame's contact is enough for a full grip of 5. Bit 8 or 0x10 in the current contacts
// cancels it, even when the previous frame still has a side bit.
TEST_F(MonkeyTest, WallGripAgainstSolidObjects) {
    struct Case {
        uint8_t current, previous;
        uint32_t right, left;
    } const cases[] = {{2, 0, 5, 0},     {0, 2, 5, 0},    {1, 0, 0, 5},   {0, 1, 0, 5},
                       {2 | 8, 0, 0, 0}, {0x12, 2, 0, 0}, {0x10, 1, 0, 0}};
    Room open{};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.current) << " " << int(c.previous));
        auto m = Make(open, 185);
        m->solidContacts = c.current;
        m->solidContactsPrevious = c.previous;
        EXPECT_EQ(m->WallGrip(1), c.right);
        EXPECT_EQ(m->WallGrip(0), c.left);
    }
    // Held by a solid object (0x10), tile 34 beside her grips nothing.
    Room wall{{12, 8, kId34}, {12, 9, kId34}};
    auto m = Make(wall, 185);
    m->solidContacts = 0x10;
    EXPECT_EQ(m->WallGrip(1), 0u);
}

// On the wall at py 150 (her feet 10 px above the floor), standing still in the wall climb.
TEST_F(MonkeyTest, TopOutByWhatTheWallGripsAtHerFeet) {
    // dx and dy are the jump in position within one frame. With 8 px to the right she goes from x
    // 185 to 193, over the wall column that starts at 192; the lift of 2, 4 or 6 px depends on
    // which tiles still grip.
    struct Case {
        uint8_t upper, lower;
        int dx, dy;
        uint8_t state;
        size_t cameraResets;
    } const cases[] = {{kOpen, kId34, 8, -4, 2, 1},  // only the lower point: the wall's top
                       {kOpen, kOpen, 8, -2, 2, 1},  // nothing at all
                       {kId34, kId36, 8, -6, 2, 1},  // the upper point, a corner tile at her feet
                       {kId34, kSolid, 0, 0, 23, 0}, // the upper point only: she hangs on
                       {kId34, kId34, 0, 0, 22, 0}}; // the whole wall: no button, she clings
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.upper) << " " << int(c.lower));
        // The host is shared by the cases, so the resets of the one before must go.
        host.cameraResets.clear();
        Room room{{12, 8, c.upper}, {12, 9, c.lower}};
        auto m = Make(room, 185, 150);
        // Make's two frames let her fall, so she is put back at y 150 before the climb is forced.
        m->Place(185, 150);
        m->Force(23);
        m->Frame(0);
        EXPECT_EQ(m->PixelX(), 185 + c.dx);
        EXPECT_EQ(m->PixelY(), 150 + c.dy);
        EXPECT_EQ(m->state, c.state);
        ASSERT_EQ(host.cameraResets.size(), c.cameraResets);
        if (c.cameraResets) {
            EXPECT_EQ(host.cameraResets[0], 640);
        }
    }
}

TEST_F(MonkeyTest, ClimbsTheWallAndPullsHerselfOntoItsTop) {
    auto m = Make(playground, 185);
    m->Frame(kUp);
    EXPECT_EQ(m->state, 23);
    // Entering the climb from the floor lifts her 2 px at once, from 159 to 157; the speed builds
    // up only from the next frame.
    EXPECT_EQ(m->PixelY(), 157);
    m->Frame(kUp);
    EXPECT_EQ(m->velocity.y, -2048);
    m->Frame(kUp);
    m->Frame(kUp);
    EXPECT_EQ(m->velocity.y, -6144); // 1.5 px per frame at most
    // The wall's top is reached when she is standing again, by way of the same step up that the
    // top-out test measures.
    ASSERT_GT(m->FramesUntil(2, kUp), 0);
    EXPECT_EQ(host.cameraResets, std::vector<Fixed>{640});
    EXPECT_GE(m->PixelX(), 193);
    m->Frames(20, 0);
    EXPECT_EQ(m->PixelY(), 79); // standing on the wall's top (y 80)
    EXPECT_EQ(m->state, 2);
}

TEST_F(MonkeyTest, UpAgainstTheWallClimbsOrClings) {
    auto m = Make(playground, 185);
    m->Frame(kUp);
    EXPECT_EQ(m->state, 23); // from standing
    auto w = Make(playground, 150);
    // She needs 35 frames at 1 px to get from x 150 to 185, where the wall stops her; the
    // remaining frames show that pushing against it keeps her walking.
    w->Frames(40, kR);
    EXPECT_EQ(w->state, 3);
    w->Frame(kR | kUp);
    EXPECT_EQ(w->state, 22); // from walking
}

TEST_F(MonkeyTest, ClingsSlidesAndJumpsOff) {
    auto m = Make(playground, 185, 120);
    // Back to y 120 after the settling frames, so that she begins at a known height on the wall.
    m->Place(185, 120);
    m->Force(22);
    m->Frames(14, 0);
    EXPECT_EQ(m->velocity.y, 0); // held still for her first frames
    m->Frames(6, 0);
    EXPECT_EQ(m->state, 22);
    EXPECT_EQ(m->velocity.y, PlayerMonkeyForm::kClingSlide); // then slides at 0.6 px
    m->Frame(kR);
    EXPECT_LT(m->velocity.y, PlayerMonkeyForm::kClingSlide); // holding on slows her
    m->Frame(kUp);
    EXPECT_EQ(m->state, 23);
    m->Frame(0);
    EXPECT_EQ(m->state, 22);
    const int x = m->PixelX();
    m->Frame(kJump);
    EXPECT_EQ(m->state, 5);
    // The jump moves her one pixel off the wall in the frame it starts; the upward speed is
    // checked a frame later.
    EXPECT_EQ(m->PixelX(), x - 1);
    m->Frame(kJump);
    EXPECT_LT(m->velocity.y, 0);
}

TEST_F(MonkeyTest, AJumpIntoTheWallClingsAfterTenFrames) {
    // The wall fills rows 0-9, so there is a tile to grip however high the jump has carried her.
    Room tall{{12, 0, kId34}, {12, 1, kId34}, {12, 2, kId34}, {12, 3, kId34}, {12, 4, kId34},
              {12, 5, kId34}, {12, 6, kId34}, {12, 7, kId34}, {12, 8, kId34}, {12, 9, kId34}};
    // From 183 she reaches the wall after 2 px, so only the wait counts and the result is exactly
    // 12. From 172 she has 13 px to cross, which may take a few frames longer.
    for (const int x : {172, 183}) {
        SCOPED_TRACE(x);
        auto m = Make(tall, x);
        m->Frame(kR | kJump);
        const int frames = m->FramesUntil(22, kR | kJump, 60);
        EXPECT_GE(frames, 12); // more than 10 frames in the jump
        EXPECT_LE(frames, x == 172 ? 16 : 12);
        EXPECT_EQ(m->velocity.x, 0);
    }
}

TEST_F(MonkeyTest, TheWallLeapNeedsItsItemAndAttackAwayFromTheWall) {
    for (const bool item : {false, true}) {
        SCOPED_TRACE(item);
        // The leap's item is bit 34 of the slot's item set.
        SetSlotItems(item ? uint64_t(1) << 34 : 0);
        auto m = Make(playground, 185);
        // She walks into the wall first because up from walking clings (22), whereas up from
        // standing would climb (23).
        m->Frame(kR);
        m->Frame(kR | kUp);
        m->Frame(kR);
        ASSERT_EQ(m->state, 22);
        // Holding away from the wall alone keeps her clinging; attack pressed along with it starts
        // the leap. Without the item she stays in state 22 and shows the lean clip.
        m->Frame(kL);
        m->Frame(kL | kAtk);
        EXPECT_EQ(m->state, item ? 24 : 22);
        m->Frame(kL);
        EXPECT_EQ(m->trail.active, item ? 1 : 0);
        if (!item) {
            EXPECT_EQ(m->Sequence(), &m->ClipOf(MonkeyClip::kWallLean));
        }
        if (item) {
            EXPECT_LT(m->velocity.x, 0); // away from the wall
        }
    }
}

TEST_F(MonkeyTest, TheWallLeapEnds) {
    // In the open it ends after 52 frames; a bump ends it the next frame; a wall ahead, of tile 34 or any,
    // ends it on reaching it.
    {
        Room open{};
        auto m = Make(open, 40, 100);
        m->Force(24);
        EXPECT_EQ(m->FramesUntil(6, 0), 54);
        m->Frame(0);
        EXPECT_EQ(m->trail.active, 0);
        EXPECT_EQ(m->Sequence(), &m->ClipOf(MonkeyClip::kAirborne));
    }
    {
        Room open{};
        auto m = Make(open, 40, 100);
        m->Force(24);
        m->Frames(3, 0);
        // Set by hand, as a deep push out of the floor would do in CollideWithTiles. The leap must
        // also use the flag up, or it would still be set for a later leap.
        m->bumped = 1;
        m->Frame(0);
        EXPECT_EQ(m->state, 6);
        EXPECT_EQ(m->bumped, 0);
    }
    // A plain solid tile gives WallGrip nothing, so the leap's end cannot rest on the grip alone.
    for (const uint8_t wall : {kId34, kSolid}) {
        SCOPED_TRACE(int(wall));
        Room room{{12, 5, wall}, {12, 6, wall}, {12, 7, wall}, {12, 8, wall}};
        auto m = Make(room, 100, 127);
        m->Force(24);
        const int frames = m->FramesUntil(6, 0);
        EXPECT_GT(frames, 0);
        EXPECT_LT(frames, 40);
        EXPECT_GE(m->PixelX(), 180);
        EXPECT_LE(m->PixelX(), 185);
    }
}

TEST_F(MonkeyTest, TheLeapRealignsHerPixelRow) {
    // Indexed by her row within a tile, as 96 is a multiple of 16. Rows 3 and 11 stay where they
    // are; the others go to the nearest last row of an 8 px band. Row 100 moves by 3 to 103, and
    // row 98 by -3 to 95.
    const int shift[16] = {-1, -2, -3, 0, 3, 2, 1, 0, -1, -2, -3, 0, 3, 2, 1, 0};
    Room open{};
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        auto m = Make(open, 200, 100);
        m->Place(200, 96 + k);
        m->Force(24);
        m->Frame(0);
        EXPECT_EQ(m->PixelY(), 96 + k + shift[k]);
    }
}

TEST_F(MonkeyTest, VineSpeeds) {
    // The speed changes by 2048, half a pixel, each frame. Climbing stops gaining at 6144 (1.5
    // px), going down at 12288 (3 px).
    struct Case {
        uint16_t held;
        int py;
        std::vector<Fixed> speeds;
    } const cases[] = {{kUp, 120, {-2048, -4096, -6144, -6144}},
                       {kDown, 100, {2048, 4096, 6144, 8192, 10240, 12288, 12288}},
                       {kUp, 58, {0, 0}}}; // the vine's top: she holds on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " " << c.py);
        auto m = Make(playground, 121, c.py);
        m->Place(121, c.py);
        m->Force(21);
        std::vector<Fixed> speeds;
        for (size_t i = 0; i < c.speeds.size(); ++i) {
            m->Frame(c.held);
            speeds.push_back(m->velocity.y);
        }
        EXPECT_EQ(m->state, 21);
        EXPECT_EQ(m->PixelX(), 120); // the column's middle
        EXPECT_EQ(speeds, c.speeds);
        // The clip follows the button and not the speed: at the vine's top she stands still but
        // keeps the climbing clip.
        EXPECT_EQ(m->Sequence(), &m->ClipOf(c.held == kUp ? MonkeyClip::kClimbUp : MonkeyClip::kClimbDown));
    }
}

TEST_F(MonkeyTest, HangsWithNoButtonAndFallsOffTheVinesEnd) {
    auto m = Make(playground, 121, 120);
    m->Force(21);
    m->Frame(kUp);
    m->Frame(0);
    EXPECT_EQ(m->state, 20);
    m->Frames(10, 0);
    EXPECT_EQ(m->state, 20);
    EXPECT_EQ(m->velocity.y, 0);
    m->Frame(kL);
    m->Frame(kL);
    EXPECT_EQ(m->PixelX(), 119); // facing left she hangs a pixel further left
    auto top = Make(playground, 121, 58);
    top->Place(121, 58);
    top->Force(20);
    // At y 58 the climb state holds her with no speed, but the hanging state lets go and she
    // falls.
    top->Frames(2, 0);
    EXPECT_EQ(top->state, 6);
}

TEST_F(MonkeyTest, JumpsOntoTheVineWithUpHeld) {
    auto m = Make(playground, 120);
    // The jump starts first even with up held at the vine; the vine is caught on the next frame.
    m->Frame(kJump | kUp);
    EXPECT_EQ(m->state, 5);
    m->Frame(kJump | kUp);
    EXPECT_EQ(m->state, 21);
}

// The manager's answer to a transformation: her state becomes 25 until the fade takes her.
class TransformingHost : public RecordingHost {
public:
    void StartTransformation(uint8_t form) override {
        RecordingHost::StartTransformation(form);
        // This runs inside her own frame, since her code makes the call. The state forced here has
        // to survive the rest of that frame. Without a monkey set, the request is only recorded.
        if (monkey) monkey->Force(25);
    }
    Monkey* monkey = nullptr;
};

TEST_F(MonkeyTest, WaterStartsOneTransformation) {
    TransformingHost manager;
    auto m = Make(playground, 240);
    // Replaced after Make, so a request from the two settling frames goes to the fixture's host
    // and is not counted here. The manager is declared before the monkey and so outlives her.
    m->host = &manager;
    manager.monkey = m.get();
    // She stays in the water for ten frames, yet the manager must hear of it just once.
    m->Frames(10, 0);
    EXPECT_EQ(manager.transformations, std::vector<uint8_t>{0});
    EXPECT_EQ(m->state, 25);
    EXPECT_EQ(m->velocity, FixedVec2{});
}

TEST_F(MonkeyTest, DashOrDanceWithoutAttackTurnsHerBack) {
    struct Case {
        uint16_t buttons;
        // Dash or dance alone asks for one transformation; attack held with dance suppresses it,
        // and attack alone asks for none.
        size_t requests;
    } const cases[] = {{kDash, 1}, {kButton_Dance, 1}, {kButton_Dance | kAtk, 0}, {kAtk, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        host.transformations.clear();
        auto m = Make(playground, 150);
        m->Frame(c.buttons);
        EXPECT_EQ(host.transformations.size(), c.requests);
    }
}

TEST_F(MonkeyTest, StartStateFacesIntoTheRoom) {
    struct Case {
        // Edge 0 is the left side, so she faces right; edge 1 is the right side, so she faces
        // left; 255 just leaves her standing. Entry code 3 chooses state 27 instead of 26.
        uint8_t edge, entryCode, state;
        bool facingLeft;
    } const cases[] = {
        {255, 0, 2, false}, {0, 0, 26, false}, {1, 0, 26, true}, {0, 3, 27, false}, {1, 3, 27, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.edge) << " " << int(c.entryCode));
        PlayerEntryCode = c.entryCode;
        auto m = Make(playground, 150);
        m->EnterStartState(c.edge);
        EXPECT_EQ(m->state, c.state);
        EXPECT_EQ((m->flags & Entity2D::kFlag_FlipX) != 0, c.facingLeft);
    }
}

TEST_F(MonkeyTest, HitsAndTheRam) {
    auto m = Make(playground, 150);
    // The ram is told apart from the bite below by its record: it sets the entry code and asks for
    // the transformation, while the bite puts her into the hurt state.
    AttackRecord ram(9, 1, 0, 0, kFixedOne, 0, kFixedOne, 4, 0, 0, 0);
    m->OnHurt(ram);
    EXPECT_EQ(PlayerEntryCode, 36);
    EXPECT_EQ(host.transformations, std::vector<uint8_t>{0});
    EXPECT_EQ(m->blinkFrames, 80);
    AttackRecord bite(1, 3, 0, 0, kFixedOne, 0, kFixedOne, 4, 0, 0, 0);
    m->OnHurt(bite);
    EXPECT_EQ(m->state, 9);
    m->Frame(0);
    EXPECT_FALSE(m->CanBeHit(bite));
    EXPECT_EQ(m->Sequence(), &m->ClipOf(MonkeyClip::kHurt));
    // Counts the frame already run above, so the total covers the whole hurt state: 6 * 4 + 1 =
    // 25.
    int frames = 1;
    while (m->state == 9 && frames < 100) {
        m->Frame(0);
        ++frames;
    }
    EXPECT_EQ(frames, 25); // the clip's six frames of four ticks, then the frame it ends
    EXPECT_TRUE(m->CanBeHit(bite));
}

// The landing sound comes when her feet meet the ground this frame, unless she walked, ran or stood.
TEST_F(MonkeyTest, LandingSound) {
    constexpr int32_t kSoundLand = 125;
    effects_test::SoundRecorder sounds;
    {
        auto m = Make(playground, 150, 100);
        m->Place(150, 100);
        m->Force(6);
        EXPECT_GT(m->FramesUntil(19, 0), 0);
        EXPECT_EQ(sounds.Take({kSoundLand}).size(), 1u);
    }
    struct Case {
        uint16_t held;
        uint8_t state;
        size_t heard;
    } const cases[] = {{0, 2, 0}, {kR, 3, 0}, {kR | kAtk, 4, 0}, {0, 19, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        auto m = Make(playground, 100);
        // Landing is forced because no button leads to it from standing. Its clip lasts 20 ticks,
        // so she is still in state 19 after the three frames below.
        if (c.state == 19) m->Force(19);
        m->Frames(3, c.held);
        ASSERT_EQ(m->state, c.state);
        // Takes out the sounds heard so far, so that the count below belongs to the one frame that
        // follows.
        sounds.Take({kSoundLand});
        // A frame without ground under her feet, then the ground again.
        m->tileContacts = 0;
        m->Frame(c.held);
        // Bit 8 is the floor contact; without it back in place, a silent frame would prove
        // nothing.
        EXPECT_EQ(m->tileContacts & 8, 8);
        EXPECT_EQ(sounds.Take({kSoundLand}).size(), c.heard);
    }
}

// Her clips in "monkey.anm": each row's frames with their ticks, markers and end.
TEST(PlayerMonkeyClipsTest, Rows) {
    struct Row {
        MonkeyClip clip;
        std::vector<AnimFrameStep> steps;
        uint32_t paletteRow;
    };
    // Both ends are included and the range may run backwards: run(40, 38, 3) gives frames 40, 39
    // and 38 with 3 ticks each. Equal ends give one frame.
    auto run = [](int16_t first, int16_t last, int16_t ticks) {
        std::vector<AnimFrameStep> out;
        for (int16_t f = first;; f = int16_t(f + (first <= last ? 1 : -1))) {
            out.push_back({ticks, f});
            if (f == last) break;
        }
        return out;
    };
    auto join = [](std::initializer_list<std::vector<AnimFrameStep>> parts) {
        std::vector<AnimFrameStep> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // In these steps a special code stands where a frame has its ticks, and the value holds the
    // marker's number or 0.
    const std::vector<AnimFrameStep> loop = {{kAnimStep_Loop, 0}}, end = {{kAnimStep_End, 0}};
    const std::vector<AnimFrameStep> up = {{kAnimStep_Marker, 158}}, down = {{kAnimStep_Marker, 162}};
    const Row rows[] = {
        {MonkeyClip::kIdle, join({run(10, 25, 4), loop}), 0},
        {MonkeyClip::kWalk, join({run(55, 64, 3), loop}), 0},
        {MonkeyClip::kRun, join({run(45, 54, 2), loop}), 0},
        {MonkeyClip::kAirborne, join({run(26, 27, 4), loop}), 0},
        {MonkeyClip::kLand, join({run(28, 32, 4), end}), 0},
        {MonkeyClip::kHurt, join({run(4, 9, 4), end}), 0},
        {MonkeyClip::kHang, join({run(41, 44, 6), loop}), 0},
        {MonkeyClip::kClimbUp, join({run(33, 34, 4), up, run(35, 38, 4), up, run(39, 40, 4), loop}), 0},
        {MonkeyClip::kClimbDown, join({run(40, 38, 3), down, run(37, 33, 3), down, loop}), 0},
        {MonkeyClip::kWallCling, join({run(69, 71, 4), loop}), 0},
        {MonkeyClip::kWallLean, join({run(72, 73, 5), end}), 0},
        {MonkeyClip::kWallClimb, join({run(65, 68, 4), loop}), 0},
        {MonkeyClip::kWallLeap, join({run(0, 3, 5), loop}), 1},
    };
    // A clip added to the enum needs a row here as well, or the test stops at this line.
    ASSERT_EQ(std::size(rows), kMonkeyClipCount);
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.clip));
        const AnimSequenceDesc& clip = PlayerMonkeyClips::Get(row.clip);
        EXPECT_STREQ(clip.fileName, "monkey.anm");
        EXPECT_EQ(clip.paletteRow, row.paletteRow);
        // A wrong count must stop the test here, because the loop below reads clip.steps up to the
        // expected length.
        ASSERT_EQ(clip.stepCount, row.steps.size());
        for (size_t i = 0; i < row.steps.size(); ++i) {
            EXPECT_EQ(clip.steps[i].code, row.steps[i].code) << i;
            EXPECT_EQ(clip.steps[i].value, row.steps[i].value) << i;
        }
    }
    // An index past the last clip falls back to the idle clip.
    EXPECT_EQ(&PlayerMonkeyClips::Get(MonkeyClip::kCount), &PlayerMonkeyClips::Get(MonkeyClip::kIdle));
}

TEST_F(MonkeyTest, WalksInFromTheRoomEdgeUntilInside) {
    struct Case {
        uint8_t entryCode;
        uint16_t held;
        Fixed speed;
        // The state once she is inside: standing with no button, or with left held, running after
        // entry code 0 and walking after code 3.
        uint8_t after;
        uint32_t period;
    } const cases[] = {{0, 0, 8192, 2, 16}, {3, 0, 4096, 2, 32}, {0, kL, 8192, 4, 16}, {3, kL, 4096, 3, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.entryCode) << " " << c.held);
        PlayerEntryCode = c.entryCode;
        host.edge = 0;
        host.areaTitles = 0;
        auto m = Make(playground, 100);
        m->EnterStartState(0);
        m->Frames(3, 0);
        EXPECT_EQ(m->velocity.x, c.speed); // into the room from its left edge
        // The room edge is gone after three frames, but she walks on until her next check. For
        // period 16 that leaves 14 more frames, as 14 + 3 = 17.
        host.edge = HumanFormHost::kNoEdge;
        const int frames = m->FramesUntil(c.after, c.held, 40);
        EXPECT_EQ(uint32_t(frames + 3), c.period + 1); // checked when her count (from 0) reaches the period
        EXPECT_EQ(host.areaTitles, 1);
        if (c.held) {
            EXPECT_TRUE(m->flags & Entity2D::kFlag_FlipX);
        }
    }
}

TEST_F(MonkeyTest, TheRoomTransitionKeepsHerSpeed) {
    struct Case {
        uint8_t before;
        Fixed speed;
    } const cases[] = {{3, 4096}, {4, 8192}, {5, 8192}, {6, 8192}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.before));
        auto m = Make(playground, 100);
        m->Force(c.before);
        m->Frame(0);
        // Force clears the velocity, so the speed seen in state 28 must come from the state she
        // was in before. Jumping and falling count as running.
        m->Force(28);
        // Turned left after entry, so the expected speeds are negative: the direction comes from
        // the way she faces.
        m->SetFlipX(true);
        m->Frames(2, 0);
        EXPECT_EQ(m->velocity.x, -c.speed);
    }
}

TEST_F(MonkeyTest, PitAndDeathGoThroughTheManager) {
    auto m = Make(playground, 100);
    GameData& data = GameData::Get();
    // Both the saved health and her own begin at 7, so the final 0 has to come from the two death
    // states.
    data.Block()[GameData::kHealthOffset + data.CurrentSlot()] = 7;
    m->health = 7;
    m->Force(10);
    m->Frame(0);
    m->Force(11);
    m->Frame(0);
    // The host is told which kind it is: true from state 10, false from state 11.
    EXPECT_EQ(host.deaths, (std::vector<bool>{true, false}));
    EXPECT_EQ(m->health, 0);
}

TEST_F(MonkeyTest, TheSummerCostumeDoublesTheDamage) {
    for (const bool summer : {false, true}) {
        SCOPED_TRACE(summer);
        host.summer = summer;
        auto m = Make(playground, 100);
        m->health = 12;
        // The second argument is the damage, here 2: 12 goes down to 10, or to 8 in the summer
        // costume.
        AttackRecord bite(1, 2, 0, 0, kFixedOne, 0, kFixedOne, 4, 0, 0, 0);
        m->TakeHit(bite);
        EXPECT_EQ(m->health, summer ? 8 : 10);
    }
}

// Pushed out of the floor by more than 8 px: on a solid object she is squeezed, else she bounces back
// 8 px up and away; 8 px or less clears the squeeze.
TEST_F(MonkeyTest, DeepPushesSqueezeOrBump) {
    struct Case {
        // The floor puts her at y 159, so 165 is a push of 6 px, within the limit, and 170 is a
        // push of 11 px, beyond it. The bounce from 170 ends at 170 - 8 = 162.
        int py;
        uint8_t onSolid;
        uint8_t squeezed, bumped;
        int pixelY;
    } const cases[] = {{165, 0, 0, 0, 159}, {165, 8, 0, 0, 159}, {170, 8, 1, 0, 159}, {170, 0, 1, 1, 162}};
    Room open{};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.py << " " << int(c.onSolid));
        // Starts at 1 so that the shallow pushes show it being cleared. She keeps a pointer to it,
        // so it must outlive her.
        uint8_t squeezed = 1;
        PlayerHumanSetup setup;
        setup.squeezed = &squeezed;
        setup.position = FixedVec2{FixedFromInt(100), FixedFromInt(c.py)};
        // Built directly and not through Make, whose settling frames would push her out of the
        // floor before the call under test.
        Monkey m(&env, &open, setup);
        m.previousPosition = m.position;
        m.Go5();
        m.velocity = FixedVec2{3 * kFixedOne, kFixedOne};
        m.solidContacts = c.onSolid;
        const uint32_t contacts = m.CollideWithTiles();
        EXPECT_TRUE(contacts & 8);
        EXPECT_EQ(squeezed, c.squeezed);
        EXPECT_EQ(m.bumped, c.bumped);
        EXPECT_EQ(m.PixelY(), c.pixelY);
        // The bounce turns her sideways speed round; in the other cases the push leaves it alone.
        EXPECT_EQ(m.velocity.x, c.bumped ? -3 * kFixedOne : 3 * kFixedOne);
    }
}

// Falling straight down into a wall's side, she steps onto the ledge instead: a pixel toward the wall, her y
// back on the last row of its tile row, standing.
TEST_F(MonkeyTest, LedgeNudge) {
    Room room{{12, 5, kSolid}, {12, 6, kSolid}};
    struct Case {
        Fixed vx;
        int x, y;
        uint32_t bottom;
    } const cases[] = {{0, 189, 111, 8}, {kFixedOne, 185, 103, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vx);
        auto m = Make(room, 100, 100);
        // At x 188 her right edge is 194, inside the wall that starts at 192, and the previous
        // position makes this a straight fall of 2 px.
        m->position = FixedVec2{FixedFromInt(188), FixedFromInt(103)};
        m->previousPosition = FixedVec2{FixedFromInt(188), FixedFromInt(101)};
        m->state = 6;
        m->velocity = FixedVec2{c.vx, 2 * kFixedOne};
        const uint32_t contacts = m->CollideWithTiles();
        // Both cases touch the wall on the right (bit 2). With no sideways speed she is moved to x
        // 189 and y 111 and gains the floor bit 8; moving right at 1 px she is only pushed back to
        // 185 and goes on falling.
        EXPECT_TRUE(contacts & 2);
        EXPECT_EQ(contacts & 8, c.bottom);
        EXPECT_EQ(m->PixelX(), c.x);
        EXPECT_EQ(m->PixelY(), c.y);
        if (c.bottom) {
            // The low 16 bits are 4 bits of pixel row and 12 of fraction, so all ones means the
            // very end of a 16 px tile row.
            EXPECT_EQ(m->position.y & 0xFFFF, 0xFFFF);
            EXPECT_EQ(m->velocity.y, 0);
        } else {
            EXPECT_EQ(m->velocity.x, 0);
        }
    }
}

} // namespace player_monkey_form_test
