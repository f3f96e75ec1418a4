/*
 * Checks the countdown timer's digit arithmetic, its reaction to a completed challenge and the
 * sprites it draws. The plain tests build a timer with a null environment and read its fields
 * directly. The drawing tests build it on the fixture's environment, after the sheet and the
 * palette scene are registered, and turn the batch back into positions and sheet frames to compare
 * with DigitPosition. The challenge test works on the GameData singleton, so it starts each case
 * from fresh data.
 */
#include "game/world/CountdownTimer.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/gfx/TextureSet.h"
#include "game/progress/GameData.h"
#include "game/world/EntityEnvironment.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteGraphicsTestSupport.h"

namespace {

TEST(CountdownTimerTest, DigitsShowMinutesSecondsAndHundredths) {
    // The count runs at 60 frames a second and the leftover frames become hundredths, rounded
    // down. 3599 frames are 59 s and 59 frames, and 59 * 100 / 60 gives 98, so the digits read 0,
    // 5, 9, 9, 8.
    const struct {
        uint32_t frames;
        uint8_t minutes, tens, units, tenths, hundredths;
    } cases[] = {
        {7259, 2, 0, 0, 9, 8}, // the last 59 frames are 0.98 s
        {0, 0, 0, 0, 0, 0},    {59, 0, 0, 0, 9, 8},    {60, 0, 0, 1, 0, 0},
        {3599, 0, 5, 9, 9, 8}, {36000, 0, 0, 0, 0, 0}, // ten minutes wrap the minute digit
    };
    for (const auto& c : cases) {
        const CountdownTimer t(nullptr, c.frames, 0, 0);
        EXPECT_EQ(t.frame[CountdownTimer::kMinutes], c.minutes) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kSecondsTens], c.tens) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kSecondsUnits], c.units) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kTenths], c.tenths) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kHundredths], c.hundredths) << c.frames;
        EXPECT_EQ(t.frame[CountdownTimer::kSeparator1], 10);
        EXPECT_EQ(t.frame[CountdownTimer::kSeparator2], 11);
    }
}

TEST(CountdownTimerTest, CountsDownUnlessPausedOrStoppedAndHoldsAtZero) {
    // One update takes 61 to 60 frames, exactly one second, so the units digit must read 1 and not
    // 0.
    CountdownTimer t(nullptr, 61, 170 * kFixedOne, 15 * kFixedOne);
    t.Update(false);
    EXPECT_EQ(t.framesLeft, 60u);
    EXPECT_EQ(t.frame[CountdownTimer::kSecondsUnits], 1);
    t.Update(true);
    EXPECT_EQ(t.framesLeft, 60u);
    t.running = 0;
    t.Update(false);
    EXPECT_EQ(t.framesLeft, 60u);
    t.running = 1;
    // Only 60 frames are left, so the last ten updates meet a count of zero; the unsigned count
    // must hold there and not wrap.
    for (int i = 0; i < 70; ++i) t.Update(false);
    EXPECT_EQ(t.framesLeft, 0u);
    // The position given to the constructor is the middle of the row: with 170 the minutes stand
    // 30 pixels to its left and the hundredths 30 to its right.
    EXPECT_EQ(t.DigitPosition(CountdownTimer::kMinutes), (FixedVec2{140 * kFixedOne, 15 * kFixedOne}));
    EXPECT_EQ(t.DigitPosition(CountdownTimer::kHundredths), (FixedVec2{200 * kFixedOne, 15 * kFixedOne}));
}

TEST(CountdownTimerTest, ACompletedChallengeStopsTheTimerAndRecordsItsResult) {
    // Records are frames left, so a larger one is better: once the challenge was done before, 498
    // replaces 300 and 100 but not 900. The result is 1 for a first completion, 2 for a repeat and
    // 3 when the prize was already given.
    const struct {
        bool doneBefore, prizeGiven;
        uint32_t best;
        uint8_t result;
        uint32_t wantBest;
    } cases[] = {
        {false, false, 900, 1, 498}, // a first completion records its time, even a worse one
        {true, false, 300, 2, 498},
        {true, false, 900, 2, 900},
        {true, true, 100, 3, 498},
    };
    for (const auto& c : cases) {
        GameData& data = GameData::Get();
        // The data outlives a case, so without this the bits and record of the previous case would
        // decide the next one.
        data.MakeFresh();
        data.SetList1Bit(0, c.doneBefore);
        data.SetList1Bit(1, c.prizeGiven);
        data.SetTimerRecord(c.best);
        // Shared with the timer by pointer: the test sets complete, the timer answers in result.
        // It is declared first so that it outlives the timer.
        ChallengeBytes challenge;
        CountdownTimer t(nullptr, 500, 0, 0, &challenge);
        t.Update(false);
        EXPECT_TRUE(t.running);
        challenge.complete = 1;
        t.Update(false);
        EXPECT_FALSE(t.running);
        EXPECT_EQ(t.framesLeft, 498u); // the completing frame still counts
        EXPECT_EQ(challenge.result, c.result);
        t.Update(false);
        EXPECT_EQ(t.framesLeft, 498u);
        EXPECT_EQ(data.TimerRecord(), c.wantBest);
    }
}

// A sprite in the batch: where and which frame of the sheet.
struct Drawn {
    int32_t x, y; // pixels
    int32_t frame;
    bool operator==(const Drawn&) const = default;
};
// Found by GoogleTest through argument-dependent lookup, so it has to stay in the namespace of
// Drawn; a failed comparison then prints readable sprites.
void PrintTo(const Drawn& d, std::ostream* os) {
    *os << "(" << d.x << ", " << d.y << ") frame " << d.frame;
}

// The seven digits as sprites of the timer sheet, drawn through the batch.
class CountdownDrawTest : public sprite_test::SpriteWorld {
protected:
    static constexpr uint32_t kFrames = 12; // ten digits and two separators

    void SetUp() override {
        SpriteWorld::SetUp();
        Register(CountdownTimer::kSheetName, sprite_test::Sheet(kFrames));
        RegisterScene("master_global_palette_2.scn");
    }

    // What the batch holds, in drawing order; each frame of the sheet is one texture.
    std::vector<Drawn> Draws() {
        std::vector<Drawn> out;
        SpriteSheetNode* sheet = SheetNode(CountdownTimer::kSheetName);
        for (uint32_t i = 0; i < m_batch.ItemCount(); ++i) {
            const BatchItem& item = m_batch.ItemRecord(uint16_t(i));
            const BatchTransform& t = m_batch.TransformRecord(item.transform);
            // Elements 12 and 13 of the transform are its translation, which is the sprite's place
            // in pixels.
            out.push_back({int32_t(t.e[12]), int32_t(t.e[13]), FrameOf(sheet, item.texture)});
        }
        return out;
    }
    // Works backwards from a texture to its frame by looking up the texture set of each frame in
    // turn and comparing its variants. Gives -1 when no frame owns the texture, which matches no
    // expected digit.
    static int32_t FrameOf(SpriteSheetNode* sheet, const qzTexture* texture) {
        for (uint32_t f = 0; f < kFrames; ++f) {
            TextureSet* set = TextureSet::Lookup(sheet, f);
            bool hit = false;
            for (uint32_t v = 0; set && v < set->variantCount; ++v)
                hit |= set->variants[v].textures == texture;
            // Released before the return, so a hit gives its reference back too.
            ReleaseTextureSet(set);
            if (hit) return int32_t(f);
        }
        return -1;
    }
    // Pairs frames[i] with the place of digit i, so frames needs kDigitCount entries in digit
    // order. Since the lists are compared whole, the drawing order is checked as well.
    static std::vector<Drawn> Expected(const CountdownTimer& t, std::vector<int32_t> frames) {
        std::vector<Drawn> out;
        for (uint32_t i = 0; i < CountdownTimer::kDigitCount; ++i) {
            const FixedVec2 at = t.DigitPosition(i);
            out.push_back({FixedToInt(at.x), FixedToInt(at.y), frames[i]});
        }
        return out;
    }

    EntityEnvironment m_env;
};

TEST(CountdownTimerTest, TheSheetAndPaletteAreTheTimersAssets) {
    EXPECT_STREQ(AssetNameTable::Name(CountdownTimer::kSheetAsset), CountdownTimer::kSheetName);
    EXPECT_STREQ(AssetNameTable::Name(CountdownTimer::kPaletteAsset), "master_global_palette_2.scn");
}

TEST_F(CountdownDrawTest, TheSevenSpritesShowTheDigitsAtTheirPlacesFrameByFrame) {
    // Frames by digit: separator 1, separator 2, minutes, seconds tens, seconds units, tenths, hundredths.
    const struct {
        uint32_t start;
        bool update; // one frame counted down before drawing
        std::vector<int32_t> frames;
    } cases[] = {
        {7259, false, {10, 11, 2, 0, 0, 9, 8}},
        {7260, true, {10, 11, 2, 0, 0, 9, 8}}, // the sprites follow the count
        {61, true, {10, 11, 0, 0, 1, 0, 0}},
        {3599, false, {10, 11, 0, 5, 9, 9, 8}},
        {0, true, {10, 11, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        CountdownTimer t(&m_env, c.start, 170 * kFixedOne, 15 * kFixedOne);
        if (c.update) t.Update(false);
        t.Draw();
        EXPECT_EQ(Draws(), Expected(t, c.frames));
        // Draws reads everything in the batch, so the frame is ended before the next case draws.
        m_batch.EndFrame();
    }
}

TEST_F(CountdownDrawTest, HiddenDigitsAreSkippedAndTheCameraIsNotApplied) {
    CountdownTimer t(&m_env, 61, 170 * kFixedOne, 15 * kFixedOne);
    t.sprites[CountdownTimer::kMinutes]->flags |= Entity2D::kFlag_Hidden;
    t.Draw();
    // 61 frames are one second and one frame, and 1 * 100 / 60 rounds down to 1 hundredth.
    std::vector<Drawn> want = Expected(t, {10, 11, 0, 0, 1, 0, 1});
    // The list is in digit order, so the digit's index is also its place in the list.
    want.erase(want.begin() + CountdownTimer::kMinutes);
    EXPECT_EQ(Draws(), want);
    m_batch.EndFrame();

    // A level sprite would move with the camera; the digits stay where they are on the screen.
    for (const auto& sprite : t.sprites) sprite->Draw(FixedVec2{300 * kFixedOne, 200 * kFixedOne});
    EXPECT_EQ(Draws(), want);
}

TEST_F(CountdownDrawTest, TheTimerGivesItsSpritesReferencesBack) {
    {
        // The seven sprites share one cached sheet, hence a count of 1. The inner scope destroys
        // the timer before the caches are checked again.
        CountdownTimer t(&m_env, 100, 0, 0);
        EXPECT_EQ(SpriteSheetNode::CacheCount(), 1u);
        EXPECT_GT(TextureSet::CacheCount(), 0u);
        // Going from 100 to 99 frames changes the hundredths from 66 to 65, so a digit that
        // switched its frame is covered too.
        t.Update(false);
    }
    EXPECT_EQ(SpriteSheetNode::CacheCount(), 0u);
    EXPECT_EQ(TextureSet::CacheCount(), 0u);
}

// Runs without the drawing fixture, so no sheet is registered here and the sprites have no frame
// data.
TEST(CountdownTimerTest, WithoutItsSheetTheTimerStillCountsAndDrawsNothing) {
    LogCapture log;
    CountdownTimer t(nullptr, 61, 0, 0);
    t.Update(false);
    t.Draw();
    EXPECT_EQ(t.framesLeft, 60u);
    for (const auto& sprite : t.sprites) EXPECT_EQ(sprite->GetFrameData(), nullptr);
}

} // namespace
