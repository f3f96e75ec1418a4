/*
 * Tests how a sprite sheet resource becomes a reference-counted node that is shared by lookups of
 * the same handle, and how a malformed sheet is turned away. Sheets are built in memory with the
 * sheet writer, registered with a resource service, looked up through their handle, then released
 * node first and handle after. Faults are checked through captured log lines as well as through
 * null results, because a repeated request must fail without logging again. The last test checks
 * the decoding of shape and size bits by itself.
 */
#include "game/gfx/SpriteSheetNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/resource/qzResourceHandle.h"
#include "game/gfx/TextureSet.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzSpriteSheetWriter.h"

namespace {

using sprite_test::ResourceService;

// Two frame sets: a 16 x 16 square, and a wide 16 x 8 beside a tall 8 x 16.
std::vector<uint8_t> TwoFrameSheet() {
    qzSpriteSheetWriter writer;
    // A single texture of shape 0 and size 1 is 16 x 16, so it needs 256 pixels; the wide and tall
    // ones below need 128 each. The pixel count has to match the shape and size given to the
    // writer.
    writer.AddSingle(0, 1, std::vector<uint8_t>(256, 3), -8, -16);
    qzSpriteFrameSet frameSet;
    qzSpriteTexture wide;
    wide.shape = 1;
    wide.pixels.assign(128, 1);
    qzSpriteTexture tall;
    tall.shape = 2;
    tall.x = 16;
    tall.pixels.assign(128, 2);
    frameSet.textures = {wide, tall};
    // A negative value here shows that box edges survive the trip as signed 16-bit numbers; a
    // later test reads it back from the start of record 1.
    frameSet.boxes[0][0] = -5;
    writer.Add(frameSet);
    return writer.Write();
}

// Copies through memcpy because the offset may not be aligned for a 32-bit access. Nothing checks
// the range, so at + 4 must not exceed the vector's size.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(SpriteSheetNodeTest, NodesAreSharedByResourceAndFreedAtZero) {
    ResourceService resources;
    qzResourceHandle* handle = resources.Add("test:hero.an4", TwoFrameSheet());
    // The node cache is shared by the whole process, so the test compares against the count at its
    // start instead of expecting zero.
    const uint32_t before = SpriteSheetNode::CacheCount();
    SpriteSheetNode* node = SpriteSheetNode::Lookup(handle);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(SpriteSheetNode::Lookup(handle), node);
    EXPECT_EQ(node->refCount, 2u);
    // The two references are the one the test got from Add and one held by the node. The second
    // lookup raised the node's count, not the handle's.
    EXPECT_EQ(handle->RefCount(), 2);
    EXPECT_EQ(SpriteSheetNode::CacheCount(), before + 1);
    EXPECT_STREQ(node->Name(), "test:hero.an4");
    EXPECT_EQ(node->FrameSetCount(), 2u);

    // The first release only drops the count from 2 to 1, so the node stays cached. The second one
    // removes it and gives back its reference to the handle, which leaves the test's own.
    ReleaseSpriteSheetNode(node);
    EXPECT_EQ(SpriteSheetNode::CacheCount(), before + 1);
    ReleaseSpriteSheetNode(node);
    EXPECT_EQ(SpriteSheetNode::CacheCount(), before);
    EXPECT_EQ(handle->RefCount(), 1);
    resources.manager.Release(handle);
}

TEST(SpriteSheetNodeTest, FrameSetRecordsHoldTheirBoxesAndTextures) {
    ResourceService resources;
    qzResourceHandle* handle = resources.Add("test:hero.an4", TwoFrameSheet());
    SpriteSheetNode* node = SpriteSheetNode::Lookup(handle);
    ASSERT_NE(node, nullptr);
    const uint8_t* record = node->FrameSetRecord(1);
    ASSERT_NE(record, nullptr);
    int16_t left0;
    // The first box's left edge is the first 16-bit value of the record, hence a two-byte copy
    // from its start.
    std::memcpy(&left0, record, 2);
    EXPECT_EQ(left0, -5);
    EXPECT_EQ(record[sprite_sheet::kTextureCountOffset], 2);

    LogCapture log;
    EXPECT_EQ(node->FrameSetRecord(2), nullptr);
    EXPECT_TRUE(log.Contains("Panicf frame set 2 outside sheet test:hero.an4"));
    log.Clear();
    // An animation asks again every frame: the sheet's fault was told once, whatever the index.
    EXPECT_EQ(node->FrameSetRecord(2), nullptr);
    // Index 7 is also outside the sheet, and it is asked for through the texture set cache, so a
    // different index and a different caller are both covered by the one message already logged.
    EXPECT_EQ(TextureSet::Lookup(node, 7), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    ReleaseSpriteSheetNode(node);
    resources.manager.Release(handle);
}

// A sheet's node is made again after its last user lets it go (a room change, a level's load and its
// first draw): the file's fault is said once between all of its nodes. A zeroed sheet holds together
// but holds no frame sets: it is named as it is looked up, and the frames asked of it later are missing
// silently.
TEST(SpriteSheetNodeTest, ASheetsFaultIsSaidOnceBetweenItsNodes) {
    ResourceService resources;
    const std::vector<uint8_t> zeroed(TwoFrameSheet().size(), 0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"test:zeroed.an4", zeroed, "SpriteSheetNode(ERROR) : sheet test:zeroed.an4 holds no frame sets"},
        {"test:short.an4", TwoFrameSheet(), "Panicf frame set 2 outside sheet test:short.an4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qzResourceHandle* handle = resources.Add(c.name, c.bytes);
        LogCapture log;
        // Each pass drops the node's only reference, so a record of the fault kept in the node
        // would be lost and the line would appear three times.
        for (int node = 0; node < 3; ++node) {
            SpriteSheetNode* sheet = SpriteSheetNode::Lookup(handle);
            ASSERT_NE(sheet, nullptr);
            for (uint32_t frame : {0u, 2u, 0u, 2u}) {
                // Skips frames that exist. The zeroed sheet has a count of 0, so both 0 and 2 are
                // asked for; the short sheet has two frame sets, so only 2 is.
                if (frame < sheet->FrameSetCount()) continue;
                EXPECT_EQ(sheet->FrameSetRecord(frame), nullptr);
                EXPECT_EQ(TextureSet::Lookup(sheet, frame), nullptr);
            }
            ReleaseSpriteSheetNode(sheet); // the last user: the next lookup makes a new node
        }
        ASSERT_EQ(log.Lines().size(), 1u) << log.Lines()[1];
        EXPECT_NE(log.Lines()[0].find(c.line), std::string::npos) << log.Lines()[0];
        resources.manager.Release(handle);
    }
}

TEST(SpriteSheetNodeTest, BrokenSheetsAreRefused) {
    const std::vector<uint8_t> good = TwoFrameSheet();
    // The entry table starts at byte 16 and an entry takes 12 bytes, so the second one starts at
    // 28. An entry's first word is the offset of its frame set record, and the next word places
    // its tiles.
    const uint32_t record0 = Get32(good, 16);
    const uint32_t record1 = Get32(good, 28);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each damage breaks one rule of an otherwise good sheet. The wrapping offset, 0xFFFFFFF0,
    // passes zero once a record's size is added in 32 bits, so a plain sum would look in range.
    // The shape case sets both shape bits in the attribute's high byte, giving shape 3, which has
    // no size.
    const Case cases[] = {
        {"shorter than the header", [](std::vector<uint8_t>& b) { b.erase(b.begin() + 15, b.end()); }},
        {"more frame sets than entries", [](std::vector<uint8_t>& b) { b[6] = 200; }},
        {"tile data past the end", [](std::vector<uint8_t>& b) { Put32(b, 8, uint32_t(b.size() + 1)); }},
        {"record past the end", [](std::vector<uint8_t>& b) { Put32(b, 28, uint32_t(b.size() - 20)); }},
        {"record offset wrapping", [](std::vector<uint8_t>& b) { Put32(b, 16, 0xFFFFFFF0u); }},
        {"texture arrays past the end",
         [record1](std::vector<uint8_t>& b) { b[record1 + sprite_sheet::kTextureCountOffset] = 255; }},
        {"shape 3",
         [record0](std::vector<uint8_t>& b) { b[record0 + sprite_sheet::kTextureXOffset + 5] |= 0x0C; }},
        {"tiles past the end", [](std::vector<uint8_t>& b) { Put32(b, 16 + 12 + 4, 0x7FFFFFF0u); }},
        {"tiles cut short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    };
    ResourceService resources;
    {
        // The undamaged sheet is taken.
        qzResourceHandle* handle = resources.Add("test:good.an4", good);
        SpriteSheetNode* node = SpriteSheetNode::Lookup(handle);
        EXPECT_NE(node, nullptr);
        ReleaseSpriteSheetNode(node);
        resources.manager.Release(handle);
    }
    const uint32_t before = SpriteSheetNode::CacheCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a fresh copy, so that one case's damage does not carry over into the next.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_FALSE(SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), "broken.an4"));
        qzResourceHandle* handle = resources.Add(std::string("test:") + c.what, bytes);
        // The capture begins after the direct call to Validate, so the error expected below has to
        // come from the lookup itself.
        LogCapture log;
        EXPECT_EQ(SpriteSheetNode::Lookup(handle), nullptr);
        EXPECT_TRUE(log.Contains("SpriteSheetNode(ERROR)"));
        // A refused sheet must not leave an entry in the cache.
        EXPECT_EQ(SpriteSheetNode::CacheCount(), before);
        // Every entity drawing the sheet asks for it: it is refused again, silently.
        log.Clear();
        EXPECT_EQ(SpriteSheetNode::Lookup(handle), nullptr);
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        resources.manager.Release(handle);
    }
}

TEST(SpriteSheetNodeTest, DemoSpriteIsASheetOfTwoHalvesPerFrameWithItsPalettes) {
    const qzDemoSprite demo = MakeDemoSprite();
    ASSERT_TRUE(SpriteSheetNode::Validate(demo.sheet.data(), uint32_t(demo.sheet.size()), "demo.an4"));
    EXPECT_EQ(demo.palette.size(), 512u);
    EXPECT_EQ(demo.scenePalettes.size(), 1024u);
    ResourceService resources;
    qzResourceHandle* handle = resources.Add("demo:creature.an4", demo.sheet);
    SpriteSheetNode* node = SpriteSheetNode::Lookup(handle);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->FrameSetCount(), demo.frameCount);
    for (uint32_t i = 0; i < demo.frameCount; ++i) {
        const uint8_t* record = node->FrameSetRecord(i);
        ASSERT_NE(record, nullptr);
        // The count must be 2 in each frame, since a demo frame is made of two halves.
        EXPECT_EQ(record[sprite_sheet::kTextureCountOffset], 2);
    }
    ReleaseSpriteSheetNode(node);
    resources.manager.Release(handle);
}

TEST(SpriteSheetNodeTest, ShapeTableGivesWidthAndHeight) {
    // Shape sits in bits 10 and 11 of the attribute and size in bits 12 and 13. For example 0x2400
    // has shape 1 (wide) and size 2, which gives 32 x 16.
    struct Case {
        uint16_t attribute;
        uint32_t width, height;
    };
    const Case cases[] = {
        {0x0000, 8, 8},   {0x3000, 64, 64}, {0x0400, 16, 8}, {0x2400, 32, 16},
        {0x3400, 64, 32}, {0x0800, 8, 16},  {0x1800, 8, 32}, {0x3800, 32, 64},
    };
    for (const Case& c : cases) {
        SpriteShape shape{};
        // The bits of 0x8123 lie outside the shape and size fields, so adding them must not change
        // the result.
        ASSERT_TRUE(SpriteShapeOf(c.attribute | 0x8123, &shape)) << c.attribute;
        EXPECT_EQ(shape.width, c.width) << c.attribute;
        EXPECT_EQ(shape.height, c.height) << c.attribute;
    }
    SpriteShape shape{};
    // Shape 3 is the one value without dimensions, so the function reports failure.
    EXPECT_FALSE(SpriteShapeOf(0x0C00, &shape));
}

} // namespace
