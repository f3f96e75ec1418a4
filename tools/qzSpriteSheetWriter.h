// Writes sprite sheets (".anm", ".an4", ".an8"), little-endian:
//   +6 u16 frame-set count; +8 u32 offset of the tile data; +16 12-byte entries {u32 record offset,
//   u32 offset of the frame set's tiles within the tile data, u32 0};
//   records: s16 left[6], right[6], top[6], bottom[6]; s16 bounds left, right, top, bottom; u8 texture
//   count n; u8 0; s16 x[n]; s16 y[n]; u16 attribute[n] (bits 0-9 first tile in 32-byte units, 10-11
//   shape, 12-13 size, bit 15 of the first: 8 bits per pixel);
//   then the tile data: each texture's 8 x 8 tiles row by row, 32 bytes (4-bit, low nibble left) or 64.
// Textures are given as palette indices, one byte per pixel, rows top first.
#pragma once

#include <cstdint>
#include <vector>

struct qzSpriteTexture {
    int16_t x = 0, y = 0;        // top-left corner relative to the sprite's origin, in pixels
    uint8_t shape = 0;           // 0 square, 1 wide, 2 tall (3 is written as given: a broken sheet)
    uint8_t size = 0;            // 0..3
    std::vector<uint8_t> pixels; // width x height indices (0 transparent)
    // Written into the attribute instead of the computed tile position when not negative.
    int32_t tileOverride = -1;
};

struct qzSpriteFrameSet {
    int16_t boxes[4][6] = {}; // left[6], right[6], top[6], bottom[6]
    int16_t bounds[4] = {};   // left, right, top, bottom
    std::vector<qzSpriteTexture> textures;
    // When it names an earlier frame set, this one points at that set's tiles and writes none of its
    // own (frames that repeat one drawing); its textures must lay out the same tiles.
    int32_t tilesOf = -1;
};

// A frame set of the one texture, bounded by the texture's w x h rectangle at its offset.
inline qzSpriteFrameSet OneTextureFrameSet(const qzSpriteTexture& texture, int16_t w, int16_t h) {
    qzSpriteFrameSet set;
    set.textures = {texture};
    set.bounds[0] = texture.x, set.bounds[1] = int16_t(texture.x + w);
    set.bounds[2] = texture.y, set.bounds[3] = int16_t(texture.y + h);
    return set;
}

// Box b of a set, from any box with left, right, top and bottom.
template <class Box> void SetFrameBox(qzSpriteFrameSet& set, uint32_t b, const Box& box) {
    set.boxes[0][b] = box.left, set.boxes[1][b] = box.right;
    set.boxes[2][b] = box.top, set.boxes[3][b] = box.bottom;
}

class qzSpriteSheetWriter {
public:
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kEntrySize = 12;

    // Width and height of a shape and size (0 x 0 for shape 3).
    static void ShapeSize(uint8_t shape, uint8_t size, uint32_t* width, uint32_t* height);

    explicit qzSpriteSheetWriter(bool eightBit = false) : m_eightBit(eightBit) {}
    // Returns the frame set's index.
    uint32_t Add(const qzSpriteFrameSet& frameSet);
    // A frame set of one texture at (x, y).
    uint32_t AddSingle(uint8_t shape, uint8_t size, std::vector<uint8_t> pixels, int16_t x = 0,
                       int16_t y = 0);

    // The sheet's bytes; empty when a texture's pixels do not match its shape or a frame set's tiles do
    // not fit the 10-bit tile field.
    std::vector<uint8_t> Write() const;

    bool EightBit() const { return m_eightBit; }
    uint32_t Count() const { return static_cast<uint32_t>(m_frameSets.size()); }

private:
    bool m_eightBit;
    std::vector<qzSpriteFrameSet> m_frameSets;
};

// The demo's creature: kDemoCreatureFrames pictures (a step cycle) of kDemoCreatureSide x
// kDemoCreatureSide palette indices, rows top first, and its 256 colours (15-bit): palette row 0 a green
// creature, row 1 the same in blue.
inline constexpr uint32_t kDemoCreatureSide = 32;
inline constexpr uint32_t kDemoCreatureFrames = 4;
std::vector<uint8_t> DemoCreaturePixels(uint32_t frame);
std::vector<uint16_t> DemoCreatureColors();

// The demo data's sprite: a 4-bit sheet of a 32 x 32 creature in four frames (a step cycle), and the
// palettes it is drawn with (its colours in sprite-palette row 0).
struct qzDemoSprite {
    std::vector<uint8_t> sheet;         // ".an4"
    std::vector<uint8_t> palette;       // ".pal", 256 colours
    std::vector<uint8_t> scenePalettes; // the 1024 bytes a ".scn" starts with (same sprite palette)
    uint32_t frameCount = 0;
    uint32_t width = 0, height = 0;
};
qzDemoSprite MakeDemoSprite();

// A 4-bit sheet of frames that are each one texture of the given shape and size at (x, y) from the
// origin, every box of a frame the same (left, right, top, bottom); pixelsOf(frame) draws a frame.
template <class PixelsOf>
std::vector<uint8_t> WriteOneTextureSheet(uint32_t frames, uint8_t shape, uint8_t size, int16_t x, int16_t y,
                                          const int16_t (&box)[4], PixelsOf pixelsOf) {
    struct {
        int16_t left, right, top, bottom;
    } edges{box[0], box[1], box[2], box[3]};
    uint32_t w = 0, h = 0;
    qzSpriteSheetWriter::ShapeSize(shape, size, &w, &h);
    qzSpriteSheetWriter writer;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        qzSpriteTexture texture;
        texture.x = x, texture.y = y, texture.shape = shape, texture.size = size;
        texture.pixels = pixelsOf(frame);
        qzSpriteFrameSet set = OneTextureFrameSet(texture, int16_t(w), int16_t(h));
        for (uint32_t b = 0; b < 6; ++b) SetFrameBox(set, b, edges);
        writer.Add(set);
    }
    return writer.Write();
}
