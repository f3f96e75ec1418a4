#include "tools/qzDemoHarbour.h"

#include <cmath>

#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_harbour {

namespace {

// Frames of a single texture at (x, y) each, with every box set to box.
std::vector<uint8_t> FramesSheet(const std::vector<qzPixelCanvas>& frames, uint8_t shape, uint8_t size,
                                 int16_t x, int16_t y, const int16_t (&box)[4]) {
    return WriteOneTextureSheet(uint32_t(frames.size()), shape, size, x, y, box,
                                [&frames](uint32_t frame) { return frames[frame].pixels; });
}

std::vector<uint8_t> OneFrameSheet(const qzPixelCanvas& canvas, uint8_t shape, uint8_t size, int16_t x,
                                   int16_t y, const int16_t (&box)[4]) {
    return FramesSheet({canvas}, shape, size, x, y, box);
}

// Boards across in a dark edge, with bolts at both ends; frame n lights the bolts of board n (the
// dwellings' clip runs three).
std::vector<uint8_t> Deck(uint8_t outline, uint8_t boards, uint8_t bolts, uint32_t frames = 1) {
    std::vector<qzPixelCanvas> canvases;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        qzPixelCanvas c(32, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const bool edge = y == 0 || y == 7 || x == 0 || x == 31 || x % 8 == 7;
                c.Put(x, y, edge ? outline : boards);
            }
        for (int32_t x : {2, 29}) c.Put(x, 3, bolts), c.Put(x, 4, bolts);
        if (frame > 0) c.Put(int32_t(frame) * 8 + 3, 3, bolts), c.Put(int32_t(frame) * 8 + 4, 4, bolts);
        canvases.push_back(c);
    }
    return FramesSheet(canvases, 1, 1, kLiftBox[0], -8, kLiftBox);
}

// A deck striped in warning bands: a face that hurts to stand on.
std::vector<uint8_t> FlipDeck() {
    const auto [outline, dark, steel, light, boards, brass] = kPathInks;
    (void)steel, (void)boards;
    qzPixelCanvas c(32, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const bool edge = y == 0 || y == 7 || x == 0 || x == 31;
            c.Put(x, y, edge ? outline : ((x + y) / 3) % 2 ? brass : dark);
        }
    for (int32_t x = 4; x < 28; x += 6) c.Put(x, 1, light);
    return OneFrameSheet(c, 1, 1, kLiftBox[0], -8, kLiftBox);
}

// A steel block with a row of spikes along its top.
std::vector<uint8_t> SpikeBlock() {
    const auto [outline, dark, steel, light, boards, brass] = kPathInks;
    (void)boards, (void)brass;
    qzPixelCanvas c(32, 16);
    c.Fill(0, 6, 31, 15, outline);
    c.Fill(1, 7, 30, 14, steel);
    c.Fill(1, 12, 30, 14, dark);
    for (int32_t s = 0; s < 8; ++s)
        for (int32_t y = 0; y < 6; ++y) {
            const int32_t half = (y + 1) / 2;
            c.Fill(s * 4 + 2 - half, y, s * 4 + 1 + half, y, y < 2 ? light : steel);
        }
    return OneFrameSheet(c, 1, 2, kSpikeBox[0], -16, kSpikeBox);
}

// A brass plate in its dark rim, on the bottom four rows of a 16 x 8 texture.
std::vector<uint8_t> Button() {
    const auto [outline, boards, brass] = kLiftInks;
    (void)boards;
    qzPixelCanvas c(16, 8);
    for (int32_t y = 4; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) c.Put(x, y, y == 7 || x == 0 || x == 15 ? outline : brass);
    for (int32_t x = 2; x < 14; ++x) c.Put(x, 4, outline);
    return OneFrameSheet(c, 1, 0, kButtonBox[0], -8, kButtonBox);
}

// A steel disc with eight teeth round a brass hub.
std::vector<uint8_t> Blade() {
    const auto [outline, dark, steel, light, boards, brass] = kPathInks;
    (void)boards;
    qzPixelCanvas c(16, 16);
    constexpr double kCentre = 7.5, kPi = 3.14159265358979323846;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const double dx = x - kCentre, dy = y - kCentre, r = std::hypot(dx, dy);
            const double tooth = std::fmod(std::atan2(dy, dx) / (2 * kPi) * 8 + 8, 1.0);
            const double reach = 5.5 + 2.0 * (1.0 - tooth);
            if (r > reach) continue;
            const uint8_t face = (x + y) % 5 == 0 ? light : (r > 4 ? dark : steel);
            c.Put(x, y, r < 2 ? brass : (r > reach - 1 ? outline : face));
        }
    return OneFrameSheet(c, 0, 1, kBladeBox[0], -16, kBladeBox);
}

// A round float with four spikes and a shine, one frame for each step of the mine's looping clip: the
// shine glints round the float's light side.
std::vector<uint8_t> SeaMine() {
    const auto [kMineEdge, kMineBody, kMineLight, kMineShine] = kMineInks;
    constexpr int32_t kGlint[kMineFrames][2] = {{5, 6}, {6, 5}, {7, 6}, {6, 7}};
    std::vector<qzPixelCanvas> frames;
    for (uint32_t frame = 0; frame < kMineFrames; ++frame) {
        qzPixelCanvas c(16, 16);
        c.Disc(7.5, 8.5, 5.5, kMineEdge);
        c.Disc(7.5, 8.5, 4.5, kMineBody);
        c.Disc(6.0, 7.0, 1.5, kMineLight);
        c.Put(kGlint[frame][0], kGlint[frame][1], kMineShine);
        for (int32_t i = 0; i < 3; ++i) {
            c.Put(7, i, kMineEdge), c.Put(8, i, kMineEdge);
            c.Put(i, 8, kMineEdge), c.Put(i, 9, kMineEdge);
            c.Put(15 - i, 8, kMineEdge), c.Put(15 - i, 9, kMineEdge);
        }
        frames.push_back(c);
    }
    return FramesSheet(frames, 0, 1, -8, -16, kMineBox);
}

// The ambient sounds' sheet, never shown: one frame without a texture.
std::vector<uint8_t> Hidden() {
    qzSpriteSheetWriter writer;
    writer.Add(qzSpriteFrameSet{});
    return writer.Write();
}

} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    const auto [outline, dark, steel, light, boards, brass] = kPathInks;
    (void)dark, (void)steel, (void)light;
    return {{"elevator.anm", Deck(kLiftInks[0], kLiftInks[1], kLiftInks[2])},
            {"lounge.anm", Deck(outline, boards, brass, 3)},
            {"flipper.anm", FlipDeck()},
            {"topspike.anm", SpikeBlock()},
            {"flipper_trigger.anm", Button()},
            {"spinblade.anm", Blade()},
            {"mine.anm", SeaMine()},
            {"drip.anm", Hidden()},
            {"camerafollow.an4", Hidden()}};
}

} // namespace demo_harbour
