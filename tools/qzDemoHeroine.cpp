/*
 * Draws the heroine in eight fixed poses and turns them into a sprite sheet for each costume, then
 * builds the palettes that colour them. BuildMap walks the game's own clip tables to decide which
 * pose each frame number shows; MapOf keeps the two results, and MakeSheet follows them in frame
 * order, painting each pose on a Canvas and adding one frame set for each. The clips refer to
 * frames by number, so that order ties the sheet to the game. MasterColors starts from costume 0's
 * colours and lets the other demo modules add theirs in a fixed sequence.
 */
#include "tools/qzDemoHeroine.h"

#include <algorithm>

#include "game/bosses/double/HeroineDouble.h"
#include "game/player/PlayerHumanClips.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoChests.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHud.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoJugs.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoSpells.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_heroine {

namespace {

// The drawing a clip's frames take; clips earlier in the list win a frame that several show.
struct ClipDrawing {
    HumanClip clip;
    Drawing drawing; // kStep: frames alternate stand and step
};
// Order decides shared frames: one shown by both kWalk and kJump is drawn as part of the walk.
// Frames shown only by clips missing here stay kStand unless the double claims them.
constexpr ClipDrawing kClipDrawings[] = {
    {HumanClip::kWalk, kStep},
    {HumanClip::kRun, kStep},
    {HumanClip::kCrawl, kCrouch},
    {HumanClip::kClimbSlow, kStep},
    {HumanClip::kClimbFast, kStep},
    {HumanClip::kClimbDown, kStep},
    {HumanClip::kSwim, kStep},
    {HumanClip::kDive, kStep},
    {HumanClip::kDance, kStep},
    {HumanClip::kCrouch, kCrouch},
    {HumanClip::kCrouchHold, kCrouch},
    {HumanClip::kStandUp, kCrouch},
    {HumanClip::kCrouchHurt, kCrouch},
    {HumanClip::kWhipCrouch, kWhip},
    {HumanClip::kWhipCrouchFast, kWhip},
    {HumanClip::kWhipAir, kWhip},
    {HumanClip::kWhipAirFast, kWhip},
    {HumanClip::kWhipStand, kWhip},
    {HumanClip::kWhipStandFast, kWhip},
    {HumanClip::kCastStand, kWhip},
    {HumanClip::kCastAir, kWhip},
    {HumanClip::kJump, kJump},
    {HumanClip::kJumpPeak, kJump},
    {HumanClip::kHang, kJump},
    {HumanClip::kFloat, kJump},
    {HumanClip::kFall, kFall},
    {HumanClip::kKnockBack, kFall},
    {HumanClip::kDepthJumpBack, kJump},
    {HumanClip::kDepthJumpForward, kJump},
    {HumanClip::kHurtAir, kHurt},
    {HumanClip::kHurtGround, kHurt},
    {HumanClip::kKnockBackLand, kHurt},
    {HumanClip::kCollapse, kDown},
    {HumanClip::kCollapseShort, kDown},
};

struct FrameMap {
    // Indexed by frame number; its length is the number of frame sets in the sheet.
    std::vector<Drawing> drawings;
};

// The double's own states in her sheet: the drawing each shows on frames none of her clips takes.
struct DoubleDrawing {
    uint8_t state;
    Drawing drawing;
};
// When two states show the same frame, the one listed first keeps it.
constexpr DoubleDrawing kDoubleDrawings[] = {
    {HeroineDouble::kState_Run, kStep},          {HeroineDouble::kState_Jump, kJump},
    {HeroineDouble::kState_MonkeyDance, kStep},  {HeroineDouble::kState_ElephantDance, kStep},
    {HeroineDouble::kState_MermaidDance, kStep}, {HeroineDouble::kState_Fall, kFall},
    {HeroineDouble::kState_Land, kCrouch},       {HeroineDouble::kState_Sparkle, kWhip},
    {HeroineDouble::kState_Death, kDown},        {HeroineDouble::kState_Stand, kStand},
};

// The clips of the double drawn from a costume's sheet.
template <typename Visit> void ForEachDoubleFrame(uint8_t costume, Visit visit) {
    if (costume != 0) return;
    for (const DoubleDrawing& entry : kDoubleDrawings) {
        const AnimSequenceDesc& clip = HeroineDouble::ClipOf(entry.state);
        // The std::string makes this compare text, not pointers. A clip that plays from another
        // sheet is left out, as its frame numbers mean nothing in this one.
        if (std::string(clip.fileName) != "tavinka.anm") continue;
        uint32_t shown = 0;
        for (uint32_t s = 0; s < clip.stepCount; ++s)
            if (clip.steps[s].code >= 0)
                visit(uint32_t(clip.steps[s].value),
                      entry.drawing == kStep && shown++ % 2 == 0 ? kStand : entry.drawing);
    }
}

// Works in two passes: the first finds the highest frame number to size the map, the second gives
// each frame to the first listed clip that shows it. Both must read the clips of the same costume,
// or the second could index past the end.
FrameMap BuildMap(uint8_t costume) {
    FrameMap map;
    uint32_t count = 0;
    for (uint32_t i = 0; i < kHumanClipCount; ++i) {
        const AnimSequenceDesc& clip = PlayerHumanClips::Get(HumanClip(i), costume);
        for (uint32_t s = 0; s < clip.stepCount; ++s)
            if (clip.steps[s].code >= 0) count = std::max(count, uint32_t(clip.steps[s].value) + 1);
    }
    // The double may show frames beyond those of her own clips, so they count towards the size
    // before anything is allocated.
    ForEachDoubleFrame(costume, [&count](uint32_t frame, Drawing) { count = std::max(count, frame + 1); });
    std::vector<bool> taken(count, false);
    map.drawings.assign(count, kStand);
    for (const ClipDrawing& entry : kClipDrawings) {
        const AnimSequenceDesc& clip = PlayerHumanClips::Get(entry.clip, costume);
        uint32_t shown = 0;
        for (uint32_t s = 0; s < clip.stepCount; ++s) {
            if (clip.steps[s].code < 0) continue;
            const uint32_t frame = uint32_t(clip.steps[s].value);
            // shown moves on before the taken check, so a frame won by an earlier clip still uses
            // its turn. A walk over frames 5, 6, 7 and 8 gives stand, step, stand, step, and 7 is
            // still a stand when 6 was already taken.
            const Drawing drawing = entry.drawing == kStep && shown++ % 2 == 0 ? kStand : entry.drawing;
            if (taken[frame]) continue;
            taken[frame] = true;
            map.drawings[frame] = drawing;
        }
    }
    // Her own clips keep the frames they show; the double's fill the rest.
    ForEachDoubleFrame(costume, [&](uint32_t frame, Drawing drawing) {
        if (!taken[frame]) taken[frame] = true, map.drawings[frame] = drawing;
    });
    return map;
}

const FrameMap& MapOf(uint8_t costume) {
    // Both maps are built on the first call and kept, so the returned reference stays valid. Every
    // costume other than 0 shares the second map.
    static const FrameMap maps[2] = {BuildMap(0), BuildMap(1)};
    return maps[costume == 0 ? 0 : 1];
}

// Later shapes paint over earlier ones, so callers draw from back to front.
class Canvas {
public:
    Canvas() : m_pixels(kWidth * kHeight, kClear) {}
    void Rect(int x0, int y0, int x1, int y1, uint8_t ink) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Put(x, y, ink);
    }
    void Ellipse(int cx, int cy, int rx, int ry, uint8_t ink) {
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const int dx = x - cx, dy = y - cy;
                // The ellipse equation multiplied out to stay in whole numbers. With rx 6 and ry 5
                // the limit is 900: 6 across and 0 down gives 900 and is drawn, 6 across and 1
                // down gives 936 and is not.
                if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry) Put(x, y, ink);
            }
    }
    // A limb: a 2-px-thick line.
    void Line(int x0, int y0, int x1, int y1, uint8_t ink) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            // With both ends equal, steps is 0 and the test avoids dividing by it, leaving one 2 x
            // 2 dot. Otherwise the division rounds towards the start: from (14, 37) to (10, 44)
            // there are 7 steps, and step 2 lands on x 14 - 8 / 7 = 13, y 39.
            const int x = x0 + (steps ? (x1 - x0) * i / steps : 0),
                      y = y0 + (steps ? (y1 - y0) * i / steps : 0);
            Rect(x, y, x + 1, y + 1, ink);
        }
    }
    // Every clear pixel beside a drawn one becomes outline.
    std::vector<uint8_t> Outlined() const {
        // Writes go to a copy while the tests read m_pixels, so fresh outline cannot spread into
        // the next pixel.
        std::vector<uint8_t> out = m_pixels;
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x) {
                if (At(x, y) != kClear) continue;
                if (Drawn(x - 1, y) || Drawn(x + 1, y) || Drawn(x, y - 1) || Drawn(x, y + 1))
                    out[size_t(y) * kWidth + size_t(x)] = kOutline;
            }
        return out;
    }

private:
    // The poses rely on this clipping: the hurt head, leaning -5, puts its braid end at column -1.
    void Put(int x, int y, uint8_t ink) {
        if (x >= 0 && y >= 0 && x < int(kWidth) && y < int(kHeight))
            m_pixels[size_t(y) * kWidth + size_t(x)] = ink;
    }
    // Does no range check; Drawn tests x and y before calling it.
    uint8_t At(int x, int y) const { return m_pixels[size_t(y) * kWidth + size_t(x)]; }
    // Outline ink does not count as drawn, so the shut-eye line grows no outline of its own.
    bool Drawn(int x, int y) const {
        return x >= 0 && y >= 0 && x < int(kWidth) && y < int(kHeight) && At(x, y) != kClear &&
               At(x, y) != kOutline;
    }
    std::vector<uint8_t> m_pixels;
};

// Head, hair and a long braid; top is the head's upper edge, lean moves the head sideways.
void DrawHead(Canvas& c, int top, int lean, bool braidForward, bool eyesShut) {
    const int cx = 16 + lean;
    // Painted back to front: hair and braid, face, fringe, eye. Another order would bury the face
    // under the hair.
    c.Ellipse(cx - 1, top + 5, 6, 5, kHair);
    if (braidForward) {
        c.Line(cx + 4, top + 4, 31, top + 6, kHair);
        c.Rect(28, top + 5, 31, top + 8, kBelt);
    } else {
        c.Line(cx - 6, top + 4, cx - 11, top + 14, kHair);
        c.Rect(cx - 12, top + 14, cx - 10, top + 16, kBelt);
    }
    c.Ellipse(cx + 1, top + 6, 4, 5, kSkin);
    c.Rect(cx - 4, top, cx + 3, top + 2, kHair);
    if (eyesShut)
        c.Rect(cx + 2, top + 6, cx + 4, top + 6, kOutline);
    else
        c.Rect(cx + 3, top + 5, cx + 3, top + 6, kEye);
}

// Dress from the shoulders (y top) down to hem.
void DrawDress(Canvas& c, int top, int hem, int lean) {
    for (int y = top; y <= hem; ++y) {
        // Widens from 3 pixels either side of the centre at the shoulders to 7 at the hem. The max
        // keeps a one-row dress from dividing by zero.
        const int half = 3 + (y - top) * 4 / std::max(1, hem - top);
        // The hem stays centred on column 16 while the shoulders move by the full lean: with lean
        // -4 the centre runs from 12 at the top to 16.
        const int cx = 16 + lean * (hem - y) / std::max(1, hem - top);
        c.Rect(cx - half, y, cx + half, y, y > hem - 3 ? kDressShade : kDress);
    }
    c.Rect(16 + lean / 2 - 4, top + 5, 16 + lean / 2 + 4, top + 5, kBelt);
}

// The boot covers the end of the leg and reaches 1 pixel behind footX and 3 ahead, since she faces
// right.
void DrawLeg(Canvas& c, int hipX, int hipY, int footX, int footY) {
    c.Line(hipX, hipY, footX, footY - 3, kSkin);
    c.Rect(footX - 1, footY - 3, footX + 3, footY, kBoots);
}

} // namespace

// MakeSheet's loop runs to the same number, so each frame counted from the clips gets a frame set.
uint32_t FrameCount(uint8_t costume) {
    return uint32_t(MapOf(costume).drawings.size());
}

Drawing DrawingOfFrame(uint8_t costume, uint32_t frame) {
    const FrameMap& map = MapOf(costume);
    return frame < map.drawings.size() ? map.drawings[frame] : kStand;
}

// Apart from kDown, a pose is painted legs first, then dress, any arms and head, so the dress
// hides the hips. The outline comes once at the end, round the finished figure, so overlapping
// parts get no lines between them.
std::vector<uint8_t> DrawingPixels(Drawing drawing) {
    Canvas c;
    constexpr int kFeet = int(kHeight) - 1;
    switch (drawing) {
    case kStand:
    case kStep:
        // kStep spreads the feet from columns 13 and 17 to 10 and 21 and swings the arm 2 pixels
        // further out; the rest is kStand.
        DrawLeg(c, 14, kFeet - 10, drawing == kStep ? 10 : 13, kFeet);
        DrawLeg(c, 17, kFeet - 10, drawing == kStep ? 21 : 17, kFeet);
        DrawDress(c, kFeet - 26, kFeet - 9, 0);
        c.Line(18, kFeet - 24, drawing == kStep ? 22 : 20, kFeet - 15, kSkin);
        DrawHead(c, kFeet - 37, 0, false, false);
        break;
    case kCrouch:
        DrawLeg(c, 13, kFeet - 5, 9, kFeet);
        DrawLeg(c, 18, kFeet - 5, 21, kFeet);
        DrawDress(c, kFeet - 18, kFeet - 4, 2);
        DrawHead(c, kFeet - 29, 2, false, false);
        break;
    case kJump:
        // The feet hang 6 and 8 rows above the last one and the head is 4 higher than in kStand,
        // so part of the leap is in the drawing itself.
        DrawLeg(c, 14, kFeet - 14, 11, kFeet - 6);
        DrawLeg(c, 17, kFeet - 14, 21, kFeet - 8);
        DrawDress(c, kFeet - 30, kFeet - 13, 0);
        c.Line(19, kFeet - 28, 24, kFeet - 38, kSkin);
        DrawHead(c, kFeet - 41, 0, false, false);
        break;
    case kFall:
        DrawLeg(c, 14, kFeet - 12, 13, kFeet - 1);
        DrawLeg(c, 17, kFeet - 12, 19, kFeet - 2);
        DrawDress(c, kFeet - 28, kFeet - 11, 0);
        c.Line(12, kFeet - 26, 6, kFeet - 36, kSkin);
        c.Line(20, kFeet - 26, 26, kFeet - 36, kSkin);
        DrawHead(c, kFeet - 39, 0, false, false);
        break;
    case kWhip:
        DrawLeg(c, 13, kFeet - 10, 9, kFeet);
        DrawLeg(c, 18, kFeet - 10, 22, kFeet);
        DrawDress(c, kFeet - 26, kFeet - 9, 2);
        c.Line(19, kFeet - 24, 25, kFeet - 22, kSkin);
        DrawHead(c, kFeet - 37, 2, true, false);
        break;
    case kHurt:
        DrawLeg(c, 15, kFeet - 10, 11, kFeet);
        DrawLeg(c, 18, kFeet - 10, 19, kFeet);
        DrawDress(c, kFeet - 25, kFeet - 9, -4);
        c.Line(12, kFeet - 22, 5, kFeet - 28, kSkin);
        DrawHead(c, kFeet - 35, -5, false, true);
        break;
    case kDown:
        // She lies with her head to the left, so the upright helpers do not fit. The parts end one
        // row above the last, which leaves room for the outline.
        c.Rect(6, kFeet - 5, 22, kFeet - 1, kDress);
        c.Rect(6, kFeet - 2, 22, kFeet - 1, kDressShade);
        c.Rect(23, kFeet - 4, 29, kFeet - 2, kSkin);
        c.Rect(29, kFeet - 5, 31, kFeet - 1, kBoots);
        c.Ellipse(5, kFeet - 4, 4, 3, kHair);
        c.Ellipse(6, kFeet - 5, 3, 3, kSkin);
        c.Rect(7, kFeet - 6, 8, kFeet - 6, kOutline);
        break;
    // Not a drawing; it gives an all-clear canvas.
    case kDrawingCount:
        break;
    }
    return c.Outlined();
}

std::vector<uint16_t> CostumeColors(uint8_t costume) {
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, 0);
    colors[kOutline] = qzPaletteWriter::Color15(32, 20, 36);
    colors[kSkin] = qzPaletteWriter::Color15(240, 192, 152);
    colors[kHair] = qzPaletteWriter::Color15(40, 136, 144);
    colors[kEye] = qzPaletteWriter::Color15(24, 48, 120);
    // The costumes differ only in these four inks, so one set of drawings serves both.
    if (costume == 0) {
        colors[kDress] = qzPaletteWriter::Color15(184, 56, 64);
        colors[kDressShade] = qzPaletteWriter::Color15(120, 32, 48);
        colors[kBoots] = qzPaletteWriter::Color15(96, 64, 40);
        colors[kBelt] = qzPaletteWriter::Color15(232, 184, 64);
    } else {
        colors[kDress] = qzPaletteWriter::Color15(248, 224, 112);
        colors[kDressShade] = qzPaletteWriter::Color15(224, 160, 64);
        colors[kBoots] = qzPaletteWriter::Color15(200, 120, 80);
        colors[kBelt] = qzPaletteWriter::Color15(96, 192, 232);
    }
    return colors;
}

std::vector<uint8_t> MakeSheet(uint8_t costume) {
    qzSpriteSheetWriter writer(false);
    // The first frame that showed each drawing, -1 while none has.
    int32_t firstOf[kDrawingCount];
    std::fill(std::begin(firstOf), std::end(firstOf), -1);
    for (uint32_t frame = 0; frame < FrameCount(costume); ++frame) {
        const Drawing drawing = DrawingOfFrame(costume, frame);
        const std::vector<uint8_t> pixels = DrawingPixels(drawing);
        qzSpriteFrameSet set;
        // A 32 x 32 texture over a 32 x 16 one, the feet on the origin's row.
        qzSpriteTexture top, bottom;
        top.shape = 0, top.size = 2, top.x = -16, top.y = -int16_t(kHeight);
        // 32 rows of kWidth are 1024 pixels, and the last 512 go to the bottom texture, which
        // starts at y -16, just where the top one ends.
        top.pixels.assign(pixels.begin(), pixels.begin() + 32 * kWidth);
        bottom.shape = 1, bottom.size = 2, bottom.x = -16, bottom.y = -16;
        bottom.pixels.assign(pixels.begin() + 32 * kWidth, pixels.end());
        set.textures = {top, bottom};
        set.bounds[0] = -16, set.bounds[1] = 16, set.bounds[2] = -int16_t(kHeight), set.bounds[3] = 0;
        const bool low = drawing == kCrouch || drawing == kDown;
        // Box 0 the body against the tiles, box 1 where she can be hit, box 2 the whip.
        const int16_t bodyTop = low ? -20 : -34;
        const int16_t boxes[3][4] = {
            {-6, 6, bodyTop, 0},
            {-8, 8, int16_t(bodyTop - 2), 0},
            {8, 40, -30, -22},
        };
        for (int b = 0; b < 3; ++b) {
            // The cast clips and the double's sparkle use kWhip too, so their frames also carry
            // this box unless an earlier clip took them.
            if (b == 2 && drawing != kWhip) continue;
            for (int edge = 0; edge < 4; ++edge) set.boxes[edge][b] = boxes[b][edge];
        }
        // A frame's number is its place in the Add calls, so each pass must add exactly one set.
        // Repeats point tilesOf back at the first frame with the same drawing, which has already
        // been added.
        if (firstOf[drawing] >= 0)
            set.tilesOf = firstOf[drawing];
        else
            firstOf[drawing] = int32_t(frame);
        writer.Add(set);
    }
    return writer.Write();
}

std::vector<uint16_t> MasterColors(ColourMaker until) {
    // Order matters: each maker is handed the rows set before it and can overwrite them.
    constexpr ColourMaker kMakers[] = {
        &demo_launcher::AddColors, &demo_effects::AddColors,  &demo_spells::AddColors, &demo_forms::AddColors,
        &demo_pickups::AddColors,  &demo_dialogue::AddColors, &demo_items::AddColors,  &demo_jugs::AddColors,
        &demo_chests::AddColors,   &demo_blocks::AddColors,   &demo_hud::AddColors};
    std::vector<uint16_t> master = CostumeColors(0);
    for (ColourMaker maker : kMakers) {
        // A maker that needs the palette as it stands before its own turn passes itself; calling
        // without that from inside the maker would recurse without end. A null until runs the
        // whole list.
        if (maker == until) break;
        maker(master);
    }
    return master;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    const std::vector<uint16_t> layer(qzPaletteWriter::kColorCount, 0);
    const std::vector<uint16_t> master = MasterColors();
    return {
        {"tavinka.anm", MakeSheet(0)},
        {"summer_tavinka.anm", MakeSheet(1)},
        {"master_global_palette_1.scn", qzPaletteWriter::WriteScenePalettes(layer, master)},
        {"_goddess_palette.scn", qzPaletteWriter::WriteScenePalettes(layer, CostumeColors(1))},
    };
}

} // namespace demo_heroine
