// The level's tint and haze: stepping the tint, when and how the veils are drawn.
#include "game/world/LevelOverlays.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/SpriteGraphicsTestSupport.h"

namespace level_overlays_test {

// The defaulted comparison is exact for the float too, with no tolerance on the opacity.
struct Quad {
    uint32_t colour;
    float opacity;
    int32_t key;
    bool operator==(const Quad&) const = default;
};

// Catches the quads at the virtual call that DrawTint and DrawHaze end in, so the tests using it
// need no sprite batch.
class RecordingOverlays : public LevelOverlays {
public:
    void DrawScreenQuad(uint32_t colour, float opacity, int32_t key) override {
        quads.push_back({colour, opacity, key});
    }
    std::vector<Quad> quads;
};

TEST(LevelOverlays, TintsRunToTheirEndAndStop) {
    struct Case {
        uint8_t startAlpha;
        int32_t endAlpha, frames;
        std::vector<uint8_t> alphas; // frames 1, 2, frames - 1, frames, frames + 5
        int32_t runningFor;
        uint32_t colour;
    };
    // In the second case 31 / 10 gives 3.1 a frame: 31 falls to 27.9, then 24.8, and stands near
    // 3.1 at frame 9. Truncation leaves a trace above 0 after ten steps, so an eleventh runs
    // although the alpha already reads 0.
    const Case cases[] = {
        {0, 31, 31, {1, 2, 30, 31, 31}, 31, 0x102030},
        {31, 0, 10, {27, 24, 3, 0, 0}, 11, 0x102030}, // truncated steps stop only at or below the end
        {8, 8, 4, {8, 8, 8, 8, 8}, 0, 0xFFFFFF},      // no step: the tint never runs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        RecordingOverlays o;
        o.alpha = c.startAlpha;
        o.StartTint(0x102030, c.endAlpha, c.frames);
        std::vector<uint8_t> alphas;
        int32_t running = 0;
        for (int32_t f = 1; f <= c.frames + 5; ++f) {
            // Counted before the update, so the frame whose update clears the step is included.
            running += o.step != 0;
            o.UpdateTint();
            // A case needs at least 4 frames to give five samples; with fewer, some of these
            // frames coincide.
            if (f == 1 || f == 2 || f == c.frames - 1 || f == c.frames || f == c.frames + 5)
                alphas.push_back(o.alpha);
        }
        EXPECT_EQ(alphas, c.alphas);
        EXPECT_EQ(running, c.runningFor);
        EXPECT_EQ(o.step, 0);
        EXPECT_EQ(o.drawnColour, c.colour);
    }
}

TEST(LevelOverlays, TheTintDrawsOnlyWhenSeenAtItsAlpha) {
    RecordingOverlays o;
    o.DrawTint();
    EXPECT_TRUE(o.quads.empty());
    o.alpha = 31;
    o.DrawTint();
    o.alpha = 0x40 >> 2; // 16
    o.drawnColour = 0;
    o.DrawTint();
    // Alpha 31 is full opacity, 255, so 16 gives about 131.6. The first call, at the starting
    // alpha, left no quad.
    EXPECT_EQ(o.quads, (std::vector<Quad>{{0xFFFFFF, 255.0f, -4096}, {0, 255.0f * 16 / 31, -4096}}));
}

TEST(LevelOverlays, HazeRisesToItsLevelAndRestartsAfterAPlayfieldChange) {
    struct Case {
        bool forest;
        uint32_t framesToTop;
        float top;
    };
    const Case cases[] = {{true, 48, 16}, {false, 21, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forest);
        RecordingOverlays o;
        (c.forest ? o.forest : o.town) = 1;
        for (uint32_t f = 1; f <= 2; ++f) o.DrawHaze(false, -8192);
        EXPECT_TRUE(o.quads.empty()) << "level 0 for the first two frames";
        for (uint32_t f = 3; f <= c.framesToTop + 10; ++f) o.DrawHaze(false, -8192);
        // The level is the frame count divided by 3: frame 3 gives 1 and frame 48 gives 16. The
        // two empty frames put the quad of frame f at index f - 3, so index framesToTop - 4 is the
        // last frame below the top.
        ASSERT_EQ(o.quads.size(), c.framesToTop + 10 - 2);
        EXPECT_EQ(o.quads[0], (Quad{0xFFFFFF, 255.0f / 31, -8192 - 40960}));
        EXPECT_EQ(o.quads[c.framesToTop - 4].opacity, 255.0f * (c.top - 1) / 31);
        EXPECT_EQ(o.quads[c.framesToTop - 3].opacity, 255.0f * c.top / 31);
        EXPECT_EQ(o.quads.back().opacity, 255.0f * c.top / 31);

        o.quads.clear();
        o.DrawHaze(true, -8192);
        EXPECT_TRUE(o.quads.empty());
        EXPECT_EQ(o.hazeCounter, 0);
    }
}

// Runs the plain LevelOverlays against a sprite batch, so that what DrawScreenQuad really queues
// can be read back.
class ScreenQuadTest : public sprite_test::SpriteWorld {};

TEST_F(ScreenQuadTest, TheQuadIsQueuedUntexturedInItsColourUnderItsKey) {
    LevelOverlays o;
    o.alpha = 31;
    o.drawnColour = 0x204060;
    o.DrawTint();
    std::vector<int32_t> keys;
    std::vector<BatchItem*> items;
    m_batch.Tree().ForEachInOrder([&](const BatchLayerTree::Node& node) {
        keys.push_back(node.key);
        items.insert(items.end(), node.items.begin(), node.items.end());
    });
    ASSERT_EQ(keys, (std::vector<int32_t>{-4096}));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->texture, nullptr);
    EXPECT_EQ(items[0]->triangleCount, 2);
    // The item refers to its colour through a record kept by the batch. 0x204060 splits into red,
    // green and blue from the high byte down.
    const BatchColor& colour = m_batch.ColorRecord(items[0]->color);
    EXPECT_EQ(colour.r, 0x20);
    EXPECT_EQ(colour.g, 0x40);
    EXPECT_EQ(colour.b, 0x60);
    EXPECT_EQ(colour.a, 255.0f);
}

} // namespace level_overlays_test
