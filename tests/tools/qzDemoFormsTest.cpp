/*
 * Checks the sprite sheets of the player's forms against everything that has to agree with them:
 * the bytes in the files, the clips that play the frames, the palettes that colour them and the
 * boxes they are drawn into. Facts about a sheet come from Sheets() and FindSheet, and pixels
 * reach the tests through InkedPixels in the same origin-based coordinates as the boxes. There y
 * grows downwards and right and bottom edges lie just outside, so a figure on the ground has its
 * lowest pixel at -1. The tests share only the small helpers at the top and keep no state between
 * them.
 */
#include "tools/qzDemoForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "game/gfx/SpriteSheetNode.h"
#include "game/player/PlayerElephantClips.h"
#include "game/player/PlayerMermaidClips.h"
#include "game/player/PlayerMonkeyClips.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoSpells.h"
#include "tests/support/DemoFileBytes.h"

namespace demo_forms_test {

using demo_bytes::FilesByName;
using demo_bytes::SceneColour;
using demo_bytes::U16;
using demo_bytes::U32;

using namespace demo_forms;

// Collision box b of a frame as the sheet stores it.
Box StoredBox(const std::vector<uint8_t>& sheet, uint32_t frame, uint32_t b) {
    // The table of frames starts at byte 16 with 12 bytes a frame, and the first four give the
    // offset of the frame's record: frame 3 is looked up at 52.
    const uint32_t record = U32(sheet, 16 + 12 * frame);
    // Each edge has its own run of 16-bit values, 12 bytes after the one before, so box 2 is read
    // at record + 4, + 16, + 28 and + 40. The casts restore the sign, since edges left of or above
    // the origin are negative. The order left, right, top, bottom must match the members of Box.
    return {int16_t(U16(sheet, record + 2 * b)), int16_t(U16(sheet, record + 12 + 2 * b)),
            int16_t(U16(sheet, record + 24 + 2 * b)), int16_t(U16(sheet, record + 36 + 2 * b))};
}

bool Same(const Box& a, const Box& b) {
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}
// Both extents must be zero: {0, 0, 0, 0} is empty, while {0, 0, -4, 0} still counts as a box.
bool Empty(const Box& a) {
    return a.left == a.right && a.top == a.bottom;
}

using demo_bytes::Pixel;
// Draws the frame anew on each call and hands the raw inks to the shared helper together with the
// sheet, whose left and top are needed to place them around the origin.
std::vector<Pixel> InkedPixels(const SheetInfo& sheet, uint32_t frame) {
    return demo_bytes::InkedPixels(sheet, FramePixels(sheet, frame));
}

// Each sheet parses with the frame count its clips need, every frame's drawing bounds, and the boxes the
// forms read: box 0 and box 1 the same in every frame, box 2 only where a form attacks with it.
TEST(DemoFormsTest, EverySheetIsValidWithItsFramesAndBoxes) {
    const auto files = FilesByName({Files, demo_effects::Files, demo_heroine::Files, demo_spells::Files});
    // attackFrames lists the frames whose box 2 must hold something; the bubble has no hit box, so
    // its box 1 is expected as four zeros.
    const struct {
        const char* name;
        uint32_t frames;
        Box body, hit;
        std::set<uint32_t> attackFrames;
    } kCases[] = {
        {"monkey.anm", 74, kMonkeyBody, kMonkeyHit, {}},
        {"elephant.anm", 40, kElephantBody, kElephantHit, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"mermaid.anm", 84, kMermaidBody, kMermaidHit, {0, 1, 2, 3}},
        {"player_bubble.anm", 4, kBubbleBody, {0, 0, 0, 0}, {0, 1, 2, 3}},
    };
    // A sheet added to the table needs a row above, or the test stops here.
    ASSERT_EQ(Sheets().size(), std::size(kCases));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const SheetInfo* sheet = FindSheet(c.name);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->frames, c.frames);
        const std::vector<uint8_t>& bytes = files.at(c.name);
        // The reads below follow offsets found in the file, so a sheet that fails validation must
        // not get that far.
        ASSERT_TRUE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), c.name));
        ASSERT_EQ(U16(bytes, 6), c.frames);
        for (uint32_t f = 0; f < c.frames; ++f) {
            SCOPED_TRACE(testing::Message() << "frame " << f);
            EXPECT_TRUE(Same(StoredBox(bytes, f, 0), c.body));
            EXPECT_TRUE(Same(StoredBox(bytes, f, 1), c.hit));
            const Box attack = StoredBox(bytes, f, 2);
            // Works in both directions: elephant frame 11 must have an attack box and frame 12
            // must not, so a stray box fails as surely as a lost one.
            EXPECT_EQ(!Empty(attack), c.attackFrames.count(f) == 1);
            // Ties the boxes FrameBox reports to the stored ones, so the later tests can use
            // FrameBox without reading the file again.
            for (uint32_t b = 0; b < 3; ++b)
                EXPECT_TRUE(Same(StoredBox(bytes, f, b), FrameBox(*sheet, f, b)));
            const uint32_t record = U32(bytes, 16 + 12 * f);
            // The drawing bounds follow the box runs at record + 48 and are the same for every
            // frame of a sheet. Right and bottom are left plus width and top plus height, one past
            // the last pixel.
            EXPECT_EQ(int16_t(U16(bytes, record + 48)), sheet->left);
            EXPECT_EQ(int16_t(U16(bytes, record + 50)), sheet->left + int32_t(sheet->width));
            EXPECT_EQ(int16_t(U16(bytes, record + 52)), sheet->top);
            EXPECT_EQ(int16_t(U16(bytes, record + 54)), sheet->top + int32_t(sheet->height));
        }
        EXPECT_TRUE(FramePixels(*sheet, c.frames).empty()) << "past the last frame";
    }
    EXPECT_EQ(FindSheet("no_such.anm"), nullptr);
    // FindSheet can be dereferenced here because the loop has already left the test if either of
    // these names was missing.
    const SheetInfo& elephant = *FindSheet("elephant.anm");
    for (uint32_t f = 8; f <= 11; ++f) EXPECT_TRUE(Same(FrameBox(elephant, f, 2), kElephantCharge)) << f;
    EXPECT_TRUE(Same(FrameBox(*FindSheet("mermaid.anm"), 0, 2), kMermaidRamBox));
}

// The frames the forms' clips name show those poses, in the rows the clips draw them with.
TEST(DemoFormsTest, ClipFramesShowTheirPosesInTheirRows) {
    // Fixed frame numbers, many of them on the border between two poses, so a run that grows or
    // shrinks by one is noticed: monkey frame 3 is still the leap and 4 is the hurt, elephant 7 is
    // the stomp's impact and 8 the charge. These numbers do not come from the clips, so a mistake
    // made in sheet and clips alike still shows here.
    const struct {
        const char* sheet;
        uint32_t frame;
        Pose pose;
        uint32_t row;
    } kCases[] = {
        {"monkey.anm", 0, Pose::kMonkeyLeap, 1},
        {"monkey.anm", 3, Pose::kMonkeyLeap, 1},
        {"monkey.anm", 4, Pose::kMonkeyHurt, 0},
        {"monkey.anm", 25, Pose::kMonkeyIdle, 0},
        {"monkey.anm", 27, Pose::kMonkeyAir, 0},
        {"monkey.anm", 32, Pose::kMonkeyLand, 0},
        {"monkey.anm", 40, Pose::kMonkeyClimb, 0},
        {"monkey.anm", 41, Pose::kMonkeyHang, 0},
        {"monkey.anm", 54, Pose::kMonkeyRun, 0},
        {"monkey.anm", 55, Pose::kMonkeyWalk, 0},
        {"monkey.anm", 68, Pose::kMonkeyWallClimb, 0},
        {"monkey.anm", 69, Pose::kMonkeyWallCling, 0},
        {"monkey.anm", 73, Pose::kMonkeyWallLean, 0},
        {"elephant.anm", 2, Pose::kElephantStomp, 3},
        {"elephant.anm", 7, Pose::kElephantStompImpact, 3},
        {"elephant.anm", 8, Pose::kElephantCharge, 3},
        {"elephant.anm", 13, Pose::kElephantHurt, 3},
        {"elephant.anm", 22, Pose::kElephantIdle, 3},
        {"elephant.anm", 24, Pose::kElephantJump, 3},
        {"elephant.anm", 25, Pose::kElephantApex, 3},
        {"elephant.anm", 28, Pose::kElephantFall, 3},
        {"elephant.anm", 29, Pose::kElephantLand, 3},
        {"elephant.anm", 39, Pose::kElephantWalk, 3},
        {"mermaid.anm", 3, Pose::kMermaidRam, 2},
        {"mermaid.anm", 10, Pose::kMermaidDive, 2},
        {"mermaid.anm", 11, Pose::kMermaidHurt, 2},
        {"mermaid.anm", 27, Pose::kMermaidIdle, 2},
        {"mermaid.anm", 28, Pose::kMermaidRest, 2},
        {"mermaid.anm", 52, Pose::kMermaidLeap, 2},
        {"mermaid.anm", 54, Pose::kMermaidLand, 2},
        {"mermaid.anm", 65, Pose::kMermaidFlop, 2},
        {"mermaid.anm", 66, Pose::kMermaidSwim, 2},
        {"mermaid.anm", 77, Pose::kMermaidSwimDown, 2},
        {"mermaid.anm", 83, Pose::kMermaidSwimUp, 2},
        {"player_bubble.anm", 3, Pose::kBubble, 6},
    };
    for (const auto& c : kCases) {
        const SheetInfo& sheet = *FindSheet(c.sheet);
        // The poses are compared as int so that a failure prints plain numbers.
        EXPECT_EQ(int(PoseOfFrame(sheet, c.frame)), int(c.pose)) << c.sheet << " frame " << c.frame;
        EXPECT_EQ(FrameRow(sheet, c.frame), c.row) << c.sheet << " frame " << c.frame;
    }
}

// Every frame each form's clips show is in the sheet the clip names, shows the clip's pose there and
// is drawn in the clip's palette row; the sheet ends with the last frame a clip shows.
TEST(DemoFormsTest, TheFormsClipsShowTheirPosesInTheirRows) {
    // Holds the address of what Get returns, so the clip descriptions have to outlive the test's
    // tables; name only labels failures.
    struct ClipPose {
        const AnimSequenceDesc* clip;
        const char* name;
        Pose pose;
    };
    // Climbing up and climbing down are two clips on one pose, so several clips may share frames.
    const ClipPose kMonkey[] = {
        {&PlayerMonkeyClips::Get(MonkeyClip::kIdle), "idle", Pose::kMonkeyIdle},
        {&PlayerMonkeyClips::Get(MonkeyClip::kWalk), "walk", Pose::kMonkeyWalk},
        {&PlayerMonkeyClips::Get(MonkeyClip::kRun), "run", Pose::kMonkeyRun},
        {&PlayerMonkeyClips::Get(MonkeyClip::kAirborne), "airborne", Pose::kMonkeyAir},
        {&PlayerMonkeyClips::Get(MonkeyClip::kLand), "land", Pose::kMonkeyLand},
        {&PlayerMonkeyClips::Get(MonkeyClip::kHurt), "hurt", Pose::kMonkeyHurt},
        {&PlayerMonkeyClips::Get(MonkeyClip::kHang), "hang", Pose::kMonkeyHang},
        {&PlayerMonkeyClips::Get(MonkeyClip::kClimbUp), "climb up", Pose::kMonkeyClimb},
        {&PlayerMonkeyClips::Get(MonkeyClip::kClimbDown), "climb down", Pose::kMonkeyClimb},
        {&PlayerMonkeyClips::Get(MonkeyClip::kWallCling), "wall cling", Pose::kMonkeyWallCling},
        {&PlayerMonkeyClips::Get(MonkeyClip::kWallLean), "wall lean", Pose::kMonkeyWallLean},
        {&PlayerMonkeyClips::Get(MonkeyClip::kWallClimb), "wall climb", Pose::kMonkeyWallClimb},
        {&PlayerMonkeyClips::Get(MonkeyClip::kWallLeap), "wall leap", Pose::kMonkeyLeap},
    };
    const ClipPose kElephant[] = {
        {&PlayerElephantClips::Get(ElephantClip::kIdle), "idle", Pose::kElephantIdle},
        {&PlayerElephantClips::Get(ElephantClip::kWalk), "walk", Pose::kElephantWalk},
        {&PlayerElephantClips::Get(ElephantClip::kJump), "jump", Pose::kElephantJump},
        {&PlayerElephantClips::Get(ElephantClip::kApex), "apex", Pose::kElephantApex},
        {&PlayerElephantClips::Get(ElephantClip::kFall), "fall", Pose::kElephantFall},
        {&PlayerElephantClips::Get(ElephantClip::kHurt), "hurt", Pose::kElephantHurt},
        {&PlayerElephantClips::Get(ElephantClip::kLand), "land", Pose::kElephantLand},
        {&PlayerElephantClips::Get(ElephantClip::kStomp), "stomp", Pose::kElephantStomp},
        {&PlayerElephantClips::Get(ElephantClip::kStompImpact), "stomp impact", Pose::kElephantStompImpact},
        {&PlayerElephantClips::Get(ElephantClip::kCharge), "charge", Pose::kElephantCharge},
    };
    // Hover is expected to show the idle pose; it has no drawing of its own.
    const ClipPose kMermaid[] = {
        {&PlayerMermaidClips::Get(MermaidClip::kIdle), "idle", Pose::kMermaidIdle},
        {&PlayerMermaidClips::Get(MermaidClip::kSwim), "swim", Pose::kMermaidSwim},
        {&PlayerMermaidClips::Get(MermaidClip::kSwimUp), "swim up", Pose::kMermaidSwimUp},
        {&PlayerMermaidClips::Get(MermaidClip::kSwimDown), "swim down", Pose::kMermaidSwimDown},
        {&PlayerMermaidClips::Get(MermaidClip::kHover), "hover", Pose::kMermaidIdle},
        {&PlayerMermaidClips::Get(MermaidClip::kRam), "ram", Pose::kMermaidRam},
        {&PlayerMermaidClips::Get(MermaidClip::kLeap), "leap", Pose::kMermaidLeap},
        {&PlayerMermaidClips::Get(MermaidClip::kDive), "dive", Pose::kMermaidDive},
        {&PlayerMermaidClips::Get(MermaidClip::kHurt), "hurt", Pose::kMermaidHurt},
        {&PlayerMermaidClips::Get(MermaidClip::kRest), "rest", Pose::kMermaidRest},
        {&PlayerMermaidClips::Get(MermaidClip::kFlop), "flop", Pose::kMermaidFlop},
        {&PlayerMermaidClips::Get(MermaidClip::kLand), "land", Pose::kMermaidLand},
        // The fall is the leap's way down.
        {&PlayerMermaidClips::Get(MermaidClip::kFall), "fall", Pose::kMermaidLeap},
    };
    // Adding a clip to a form stops the build here until a row with its pose is added above.
    static_assert(std::size(kMonkey) == kMonkeyClipCount && std::size(kElephant) == kElephantClipCount &&
                      std::size(kMermaid) == kMermaidClipCount,
                  "every clip of every form");
    // The arrays differ in length and are passed on as pointers, so each row carries its own
    // count.
    const struct {
        const char* sheet;
        const ClipPose* clips;
        size_t count;
    } kForms[] = {
        {"monkey.anm", kMonkey, std::size(kMonkey)},
        {"elephant.anm", kElephant, std::size(kElephant)},
        {"mermaid.anm", kMermaid, std::size(kMermaid)},
    };
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.sheet);
        const SheetInfo* sheet = FindSheet(form.sheet);
        ASSERT_NE(sheet, nullptr);
        // Starts below frame 0, so a form whose clips show nothing ends with 0 at the last check
        // and cannot match a sheet that has frames.
        int32_t lastShown = -1;
        for (size_t c = 0; c < form.count; ++c) {
            const AnimSequenceDesc& clip = *form.clips[c].clip;
            SCOPED_TRACE(form.clips[c].name);
            // Compares the text, as the two names may be different pointers.
            EXPECT_STREQ(clip.fileName, form.sheet);
            size_t frames = 0;
            for (uint32_t s = 0; s < clip.stepCount; ++s) {
                // A step with a negative code shows no frame, so its value must not be read as a
                // frame number.
                if (clip.steps[s].code < 0) continue;
                const int32_t frame = clip.steps[s].value;
                ++frames;
                lastShown = std::max(lastShown, frame);
                // The sign is checked first, because the cast to unsigned would turn -1 into
                // 4294967295. Both checks leave the test, so the pose and row lookups below get
                // only frames the sheet has.
                ASSERT_GE(frame, 0);
                ASSERT_LT(uint32_t(frame), sheet->frames) << "step " << s;
                EXPECT_EQ(int(PoseOfFrame(*sheet, uint32_t(frame))), int(form.clips[c].pose))
                    << "frame " << frame;
                EXPECT_EQ(FrameRow(*sheet, uint32_t(frame)), clip.paletteRow) << "frame " << frame;
            }
            // Without this a clip with no drawing step would pass, since the loop would have
            // compared nothing.
            EXPECT_GT(frames, 0u);
        }
        // The highest frame shown, plus one, must be the sheet's count: 74 monkey frames need a
        // clip that shows frame 73. A drawing added at the end of a sheet therefore needs a clip
        // that uses it.
        EXPECT_EQ(uint32_t(lastShown + 1), sheet->frames);
    }
}

// No frame is blank, no two frames of a sheet are the same drawing, and every ink a frame uses has a
// colour in its row of the palette the sheet is drawn with.
TEST(DemoFormsTest, FramesAreDistinctAndEveryInkHasAColour) {
    const auto files = FilesByName({Files, demo_effects::Files, demo_heroine::Files, demo_spells::Files});
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        // Each sheet names its own palette file, so a sheet drawn with the enemy palette is not
        // measured against the master.
        const std::vector<uint8_t>& scene = files.at(sheet.palette);
        std::vector<std::vector<uint8_t>> frames;
        for (uint32_t f = 0; f < sheet.frames; ++f) {
            frames.push_back(FramePixels(sheet, f));
            const std::vector<Pixel> inked = InkedPixels(sheet, f);
            EXPECT_GT(inked.size(), 20u) << "frame " << f;
            // A set, so each ink is looked up once a frame however many pixels use it.
            std::set<uint8_t> inks;
            for (const Pixel& p : inked) inks.insert(p.ink);
            for (uint8_t ink : inks) {
                // A palette row has 16 colours, so a larger ink would run into the next row: row 3
                // with ink 17 is entry 65, which is row 4, ink 1.
                EXPECT_LT(ink, 16) << "frame " << f;
                EXPECT_NE(SceneColour(scene, FrameRow(sheet, f), ink), 0)
                    << "frame " << f << " ink " << int(ink) << " row " << FrameRow(sheet, f);
            }
        }
        // Compares each pair once, which is 2701 pairs for 74 frames. Only the inks are compared,
        // so two frames with the same drawing fail even if their palette rows differ.
        for (uint32_t f = 0; f < sheet.frames; ++f)
            for (uint32_t g = f + 1; g < sheet.frames; ++g)
                EXPECT_NE(frames[f], frames[g]) << "frames " << f << " and " << g;
    }
}

// The forms colour only rows and inks nobody else draws with: the monkey the heroine's free inks of row
// 0, rows 1 and 2 whole, the elephant the inks of row 3 the dust and rubble leave; the bubble row 6 of the
// enemy palette beside the bones' row 12.
TEST(DemoFormsTest, ColoursGoOnlyWhereNobodyElseDraws) {
    // This table has to come without the forms' own colours, because the loop below expects 0 in
    // the places they fill.
    const std::vector<uint16_t> before = demo_heroine::MasterColors(&AddColors);
    std::vector<uint16_t> after = before;
    AddColors(after);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t row = i / 16, ink = i % 16;
        // Entry 57 is row 3, ink 9 and belongs to the forms; entry 54 is row 3, ink 6 and does
        // not. A form that needs another ink must have it added here as well as in AddColors.
        const bool ours = (row == 0 && ink >= 9) || row == 1 || row == 2 ||
                          (row == 3 && (ink == 4 || ink == 5 || ink >= 9));
        // Catches the forms writing outside their places; the check after it catches others having
        // written inside them.
        if (after[i] != before[i]) {
            EXPECT_TRUE(ours) << "row " << row << " ink " << ink;
        }
        // Ink 0 is left out, so a row's first entry may already hold a value.
        if (ours && ink != 0) {
            EXPECT_EQ(before[i], 0) << "row " << row << " ink " << ink << " is someone else's";
        }
    }
    // The others colour theirs after the forms: the file holds them all.
    const std::vector<uint16_t> all = demo_heroine::MasterColors();
    const auto files = FilesByName({Files, demo_effects::Files, demo_heroine::Files, demo_spells::Files});
    const std::vector<uint8_t>& master = files.at(demo_effects::kMasterPalette);
    // Row 0 with an ink up to 255 walks the whole palette as one flat table, where i is row times
    // 16 plus ink.
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(SceneColour(master, 0, i), all[i]) << i;
    // enemy stays as it was before the bubble, so comparing it with withBubble shows just what
    // AddEnemyColors changed.
    std::vector<uint16_t> enemy = demo_effects::EnemyColors(), withBubble = enemy;
    AddEnemyColors(withBubble);
    // The bubble block and the enemies colour their own rows after the forms.
    std::vector<uint16_t> inFile = withBubble;
    demo_blocks::AddEnemyColors(inFile);
    demo_enemies::AddEnemyColors(inFile);
    const std::vector<uint8_t>& enemyScene = files.at(demo_effects::kEnemyPalette);
    for (uint32_t i = 0; i < 256; ++i) {
        if (withBubble[i] != enemy[i]) {
            EXPECT_EQ(i / 16, kBubbleRow) << i;
        }
        EXPECT_EQ(SceneColour(enemyScene, 0, i), inFile[i]) << i;
    }
}

// Standing poses stand on the origin's row and nothing is drawn below it; the drawing fills the middle
// of the body box; the charge reaches into its box with the head and trunk, the ram with her head.
TEST(DemoFormsTest, DrawingsStandOnTheOriginAndFillTheirBoxes) {
    const struct {
        const char* sheet;
        std::vector<uint32_t> frames;
        bool onGround;
    } kCases[] = {
        {"monkey.anm", {10, 17, 28, 32, 45, 55, 60}, true},
        {"elephant.anm", {3, 8, 10, 17, 29, 32, 36}, true},
        {"mermaid.anm", {28, 31, 54, 58}, true},
        {"monkey.anm", {0, 26, 41, 65, 69}, false},
        {"elephant.anm", {0, 24, 25, 26}, false},
    };
    for (const auto& c : kCases) {
        const SheetInfo& sheet = *FindSheet(c.sheet);
        for (uint32_t f : c.frames) {
            SCOPED_TRACE(testing::Message() << c.sheet << " frame " << f);
            const std::vector<Pixel> inked = InkedPixels(sheet, f);
            // Starts far above any drawing; as y grows downwards, the greatest y is the lowest
            // pixel.
            int32_t lowest = -1000;
            for (const Pixel& p : inked) lowest = std::max(lowest, p.y);
            if (c.onGround) {
                EXPECT_EQ(lowest, -1);
            } else {
                // In these poses the figure may end higher up, but still nothing may reach row 0.
                EXPECT_LT(lowest, 0);
            }
            const Box body = FrameBox(sheet, f, 0);
            // The division cuts towards zero, so edges of -37 and 0 give -18; the window below is
            // wide enough for that half pixel not to matter.
            const int32_t mx = (body.left + body.right) / 2, my = (body.top + body.bottom) / 2;
            size_t inside = 0;
            // Adds 1 for each pixel in a square of 7 by 7 around the middle. At least 20 of those
            // 49 must be inked in a standing pose, so a figure drawn beside its box fails.
            for (const Pixel& p : inked) inside += std::abs(p.x - mx) <= 3 && std::abs(p.y - my) <= 3;
            if (c.onGround) {
                EXPECT_GE(inside, 20u) << "the body box's middle";
            }
        }
    }
    // Only frames that strike forwards are listed; the elephant's frames 0 to 7 also have an
    // attack box but belong to the stomp.
    const struct {
        const char* sheet;
        uint32_t first, last;
        Box box;
    } kAttacks[] = {
        {"elephant.anm", 8, 11, kElephantCharge},
        {"mermaid.anm", 0, 3, kMermaidRamBox},
    };
    for (const auto& a : kAttacks) {
        const SheetInfo& sheet = *FindSheet(a.sheet);
        for (uint32_t f = a.first; f <= a.last; ++f) {
            size_t inside = 0;
            int32_t reach = -1000;
            for (const Pixel& p : InkedPixels(sheet, f)) {
                reach = std::max(reach, p.x);
                // Left and top belong to the box, right and bottom do not, as in the stored boxes.
                inside += p.x >= a.box.left && p.x < a.box.right && p.y >= a.box.top && p.y < a.box.bottom;
            }
            EXPECT_GE(inside, 40u) << a.sheet << " frame " << f;
            // The front is the right side, so the drawing must come within six pixels of that
            // edge: for a right edge of 30 some pixel needs x of 24 or more. reach covers the
            // whole drawing, not just the rows of the box.
            EXPECT_GE(reach, a.box.right - 6)
                << a.sheet << " frame " << f << ": the front reaches the box's end";
        }
    }
}

// The bubble is round and blue, centred on its origin, and shimmers from frame to frame.
TEST(DemoFormsTest, TheBubbleIsABlueRoundShimmer) {
    const auto files = FilesByName({Files, demo_effects::Files, demo_heroine::Files, demo_spells::Files});
    const std::vector<uint8_t>& scene = files.at(demo_effects::kEnemyPalette);
    const SheetInfo& bubble = *FindSheet("player_bubble.anm");
    for (uint32_t f = 0; f < bubble.frames; ++f) {
        int32_t sumX = 0, sumY = 0;
        size_t blue = 0;
        const std::vector<Pixel> inked = InkedPixels(bubble, f);
        for (const Pixel& p : inked) {
            sumX += p.x, sumY += p.y;
            const uint16_t colour = SceneColour(scene, kBubbleRow, p.ink);
            // Colours keep red in the lowest five bits and blue in the five from bit 10, and blue
            // must be at least as strong as red. 0x7FFF passes with 31 against 31, so white
            // highlights are allowed, while 0x001F fails with 0 against 31. Green is not looked
            // at.
            blue += (colour >> 10 & 31) >= (colour & 31);
        }
        EXPECT_EQ(blue, inked.size()) << "frame " << f;
        // The middle is -0.5 because a shape even about the origin covers columns such as -8 to 7,
        // which add up to -8 over 16. A frame without ink would give 0 / 0, which is no number and
        // fails here, though the count of blue pixels above would agree.
        EXPECT_NEAR(double(sumX) / inked.size(), -0.5, 1.0) << "frame " << f;
        EXPECT_NEAR(double(sumY) / inked.size(), -0.5, 1.0) << "frame " << f;
        const Box hit = FrameBox(bubble, f, 2);
        for (const Pixel& p : inked) {
            // One column may stick out on each side: a box from -8 to 8 covers pixels -8 to 7, and
            // the drawing may use -9 to 8.
            EXPECT_GE(p.x, hit.left - 1) << "frame " << f;
            EXPECT_LE(p.x, hit.right) << "frame " << f;
        }
    }
}

} // namespace demo_forms_test
