/*
 * Packs frame sets of palette-indexed textures into a sprite sheet and draws a small demo creature
 * to fill one. Frame sets are collected by Add or AddSingle, and Write then lays them out in one
 * pass, building records and tile data separately because the offsets in the entries depend on the
 * sizes of both. EncodeTiles cuts each texture into 8 x 8 tiles at the sheet's depth.
 * MakeDemoSprite runs the whole path: it draws the frames, splits each into two textures, writes
 * the sheet and adds the palettes.
 */
#include "tools/qzSpriteSheetWriter.h"

#include <cstring>

#include "tools/qzPaletteWriter.h"

namespace {

// Overwrites bytes that must already exist; the vector is not grown, so callers size it first.
void PutSheet16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutSheet32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The texture's tiles, row by row, in the sheet's depth.
std::vector<uint8_t> EncodeTiles(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                 bool eightBit) {
    std::vector<uint8_t> out;
    for (uint32_t ty = 0; ty < height / 8; ++ty) {
        for (uint32_t tx = 0; tx < width / 8; ++tx) {
            for (uint32_t row = 0; row < 8; ++row) {
                // Start of one 8-pixel tile row in the full picture: at width 16, tile (1, 1), row
                // 0 begins at 8 * 16 + 8 = 136.
                const uint8_t* src = pixels.data() + (ty * 8 + row) * width + tx * 8;
                if (eightBit) {
                    out.insert(out.end(), src, src + 8);
                } else {
                    // Two pixels share a byte with the left one in the low nibble, so indices 1
                    // and 2 give 0x21. The mask keeps an index above 15 from spilling into its
                    // neighbour.
                    for (uint32_t x = 0; x < 8; x += 2)
                        out.push_back(static_cast<uint8_t>((src[x] & 15) | (src[x + 1] & 15) << 4));
                }
            }
        }
    }
    return out;
}

} // namespace

void qzSpriteSheetWriter::ShapeSize(uint8_t shape, uint8_t size, uint32_t* width, uint32_t* height) {
    static const uint8_t kSizes[3][4][2] = {
        {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
        {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
        {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
    };
    // Guards the table read; a size above 3 gives 0 x 0 just as shape 3 does.
    if (shape > 2 || size > 3) {
        *width = *height = 0;
        return;
    }
    *width = kSizes[shape][size][0];
    *height = kSizes[shape][size][1];
}

// The returned index is also what a later frame set puts in tilesOf to share these tiles.
uint32_t qzSpriteSheetWriter::Add(const qzSpriteFrameSet& frameSet) {
    m_frameSets.push_back(frameSet);
    return Count() - 1;
}

uint32_t qzSpriteSheetWriter::AddSingle(uint8_t shape, uint8_t size, std::vector<uint8_t> pixels, int16_t x,
                                        int16_t y) {
    qzSpriteFrameSet frameSet;
    qzSpriteTexture texture;
    texture.x = x;
    texture.y = y;
    texture.shape = shape;
    texture.size = size;
    texture.pixels = std::move(pixels);
    uint32_t w = 0, h = 0;
    ShapeSize(shape, size, &w, &h);
    // Right and bottom lie one past the last pixel: a 16 x 16 texture at -8, -8 is bounded by -8
    // to 8 both ways. The boxes stay zero.
    frameSet.bounds[0] = x;
    frameSet.bounds[1] = static_cast<int16_t>(x + w);
    frameSet.bounds[2] = y;
    frameSet.bounds[3] = static_cast<int16_t>(y + h);
    frameSet.textures.push_back(std::move(texture));
    return Add(frameSet);
}

std::vector<uint8_t> qzSpriteSheetWriter::Write() const {
    const uint32_t count = Count();
    // The header holds the count in 16 bits.
    if (count > 0xFFFF) return {};
    // Records first, then the tile data.
    std::vector<uint8_t> records;
    std::vector<uint8_t> tileData;
    std::vector<uint32_t> recordOffsets, tileOffsets;
    // Record offsets count from the start of the sheet, so they must include the header and entry
    // table: with 4 frame sets the records start at 16 + 4 * 12 = 64.
    const uint32_t recordsStart = kHeaderSize + kEntrySize * count;
    for (const qzSpriteFrameSet& frameSet : m_frameSets) {
        const uint32_t n = static_cast<uint32_t>(frameSet.textures.size());
        if (n > 255) return {};
        // The fixed part is 24 box values (48 bytes), 4 bounds (8), the texture count and a zero
        // byte. Each texture adds three 16-bit values, so two textures make 70 bytes.
        std::vector<uint8_t> record(58 + 6 * n, 0);
        for (int b = 0; b < 4; ++b)
            for (int i = 0; i < 6; ++i)
                PutSheet16(record, (b * 6 + i) * 2, static_cast<uint16_t>(frameSet.boxes[b][i]));
        for (int i = 0; i < 4; ++i) PutSheet16(record, 48 + 2 * i, static_cast<uint16_t>(frameSet.bounds[i]));
        record[56] = static_cast<uint8_t>(n);
        std::vector<uint8_t> tiles;
        for (uint32_t j = 0; j < n; ++j) {
            const qzSpriteTexture& texture = frameSet.textures[j];
            uint32_t w = 0, h = 0;
            ShapeSize(texture.shape, texture.size, &w, &h);
            // Taken before this texture's tiles are appended, and relative to its own frame set.
            // The unit is 32 bytes at either depth, so after a 16 x 16 texture (4 tiles) the next
            // starts at 4 in a 4-bit sheet and at 8 in an 8-bit one.
            uint32_t first = static_cast<uint32_t>(tiles.size() / 32);
            // Shape 3 has no dimensions, so it adds no tiles and its pixels go unchecked.
            if (texture.shape <= 2) {
                if (texture.pixels.size() != size_t(w) * h) return {};
                std::vector<uint8_t> encoded = EncodeTiles(texture.pixels, w, h, m_eightBit);
                tiles.insert(tiles.end(), encoded.begin(), encoded.end());
            }
            // Changes only the attribute; the texture's own tiles are still stored.
            if (texture.tileOverride >= 0) first = static_cast<uint32_t>(texture.tileOverride);
            // A larger number would run into the shape bits at 10 and 11.
            if (first > 0x3FF) return {};
            // For example, first tile 8, shape 1 and size 2 give 0x0008 | 0x0400 | 0x2000 =
            // 0x2408.
            uint16_t attribute =
                static_cast<uint16_t>(first | (texture.shape & 3) << 10 | (texture.size & 3) << 12);
            if (j == 0 && m_eightBit) attribute |= 0x8000;
            // The x, y and attribute values form three arrays in a row, not one triple per
            // texture: with n = 2 they start at 58, 62 and 66.
            PutSheet16(record, 58 + 2 * j, static_cast<uint16_t>(texture.x));
            PutSheet16(record, 58 + 2 * (n + j), static_cast<uint16_t>(texture.y));
            PutSheet16(record, 58 + 2 * (2 * n + j), attribute);
        }
        recordOffsets.push_back(recordsStart + static_cast<uint32_t>(records.size()));
        records.insert(records.end(), record.begin(), record.end());
        // tileOffsets holds only the sets already done, so a set naming itself or a later one
        // keeps its own tiles. Sharing from a set that itself shares works too, as the resolved
        // offset is copied.
        if (frameSet.tilesOf >= 0 && size_t(frameSet.tilesOf) < tileOffsets.size()) {
            tileOffsets.push_back(tileOffsets[size_t(frameSet.tilesOf)]);
        } else {
            tileOffsets.push_back(static_cast<uint32_t>(tileData.size()));
            tileData.insert(tileData.end(), tiles.begin(), tiles.end());
        }
    }
    std::vector<uint8_t> out(recordsStart, 0);
    PutSheet16(out, 6, static_cast<uint16_t>(count));
    PutSheet32(out, 8, recordsStart + static_cast<uint32_t>(records.size()));
    for (uint32_t i = 0; i < count; ++i) {
        PutSheet32(out, kHeaderSize + kEntrySize * i, recordOffsets[i]);
        PutSheet32(out, kHeaderSize + kEntrySize * i + 4, tileOffsets[i]);
    }
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), tileData.begin(), tileData.end());
    return out;
}

std::vector<uint8_t> DemoCreaturePixels(uint32_t frame) {
    // Indices: 1 outline, 2 body, 3 belly, 4 eye white, 5 pupil, 6 feet.
    constexpr uint32_t kSide = kDemoCreatureSide;
    std::vector<uint8_t> pixels(kSide * kSide, 0);
    const int bob = (frame & 1) ? 1 : 0;
    // The ellipse equation multiplied out, so it stays in integers; points exactly on the edge
    // count as inside.
    auto inEllipse = [](int x, int y, int cx, int cy, int rx, int ry) {
        const int dx = x - cx, dy = y - cy;
        return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
    };
    for (int y = 0; y < int(kSide); ++y) {
        for (int x = 0; x < int(kSide); ++x) {
            uint8_t index = 0;
            const int cy = 14 + bob;
            // Later shapes paint over earlier ones, so the order matters: the body is one pixel
            // smaller than the outline ellipse and leaves its rim showing.
            if (inEllipse(x, y, 16, cy, 13, 12)) index = 1;
            if (inEllipse(x, y, 16, cy, 12, 11)) index = 2;
            if (inEllipse(x, y, 16, cy + 5, 7, 5)) index = 3;
            for (int eye : {11, 21}) {
                if (inEllipse(x, y, eye, cy - 3, 3, 3)) index = 4;
                // The pupil shifts one pixel right in odd frames, the same ones in which the body
                // bobs down.
                if (inEllipse(x, y, eye + int(frame % 2 ? 1 : 0), cy - 3, 1, 1)) index = 5;
            }
            // Feet alternate with the step.
            const int lift = (frame == 1) ? 2 : 0, lift2 = (frame == 3) ? 2 : 0;
            // Frame 1 raises this foot from rows 27-30 to 25-28, and frame 3 raises the other;
            // frames 0 and 2 come out the same.
            if (y >= 27 - lift && y <= 30 - lift && x >= 7 && x <= 13) index = 6;
            if (y >= 27 - lift2 && y <= 30 - lift2 && x >= 18 && x <= 24) index = 6;
            pixels[y * kSide + x] = index;
        }
    }
    return pixels;
}

std::vector<uint16_t> DemoCreatureColors() {
    std::vector<uint16_t> colors(256, 0);
    colors[1] = qzPaletteWriter::Color15(24, 16, 40);
    colors[2] = qzPaletteWriter::Color15(64, 176, 96);
    colors[3] = qzPaletteWriter::Color15(232, 224, 144);
    colors[4] = qzPaletteWriter::Color15(248, 248, 248);
    colors[5] = qzPaletteWriter::Color15(16, 16, 16);
    colors[6] = qzPaletteWriter::Color15(200, 96, 48);
    // Row 1: the same creature in blue, for palette-row demos.
    for (int i = 1; i < 16; ++i) colors[16 + i] = colors[i];
    // Must follow the copy, which would otherwise put the green body colour back.
    colors[16 + 2] = qzPaletteWriter::Color15(72, 112, 224);
    return colors;
}

qzDemoSprite MakeDemoSprite() {
    constexpr uint32_t kSide = kDemoCreatureSide;
    qzSpriteSheetWriter writer(false);
    for (uint32_t frame = 0; frame < kDemoCreatureFrames; ++frame) {
        const std::vector<uint8_t> pixels = DemoCreaturePixels(frame);
        // Two wide 32 x 16 textures: the top and the bottom half, origin at the feet's centre.
        qzSpriteFrameSet frameSet;
        for (uint32_t half = 0; half < 2; ++half) {
            qzSpriteTexture texture;
            texture.shape = 1;
            texture.size = 2;
            texture.x = -16;
            texture.y = static_cast<int16_t>(-32 + 16 * int(half));
            // Each half is 16 rows of 32 indices, 512 in all, which is the count Write demands for
            // a 32 x 16 texture.
            texture.pixels.assign(pixels.begin() + half * 16 * kSide,
                                  pixels.begin() + (half + 1) * 16 * kSide);
            frameSet.textures.push_back(std::move(texture));
        }
        frameSet.bounds[0] = -16;
        frameSet.bounds[1] = 16;
        frameSet.bounds[2] = -32;
        frameSet.bounds[3] = 0;
        // Box 0 (the tile box) around the body.
        frameSet.boxes[0][0] = -12;
        frameSet.boxes[1][0] = 12;
        frameSet.boxes[2][0] = -28;
        frameSet.boxes[3][0] = 0;
        writer.Add(frameSet);
    }
    const std::vector<uint16_t> colors = DemoCreatureColors();

    qzDemoSprite demo;
    demo.sheet = writer.Write();
    demo.palette = qzPaletteWriter::WritePal(colors);
    demo.scenePalettes = qzPaletteWriter::WriteScenePalettes(colors, colors);
    demo.frameCount = kDemoCreatureFrames;
    demo.width = kSide;
    demo.height = kSide;
    return demo;
}
