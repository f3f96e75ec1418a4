/*
 * Checks the path from a tag name in the text to its effect on drawing. The registry turns a name
 * into an index and an index into a new tag object; the tag takes its attributes by index and then
 * changes a shared TextTagEffects in Begin and undoes that in End. The registry is static state,
 * so its tests run on a fixture that installs it first, while the tests of single tags build them
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/text/TextTag.h"
#include "engine/text/TextTagRegistry.h"

namespace {

// Installs the registry before each test, so a test that uninstalls it cannot spoil the next one.
class TextTagRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { TextTagRegistry::Install(); }
};

TEST_F(TextTagRegistryTest, KnowsNothingUntilInstalled) {
    // SetUp has already installed the registry, so the empty state has to be made here.
    TextTagRegistry::Uninstall();
    EXPECT_EQ(TextTagRegistry::Count(), -1);
    EXPECT_EQ(TextTagRegistry::Find("font", 4), -1);
    EXPECT_EQ(TextTagRegistry::Create(0), nullptr);
    TextTagRegistry::Install();
    EXPECT_EQ(TextTagRegistry::Count(), 6);
}

TEST_F(TextTagRegistryTest, MatchesWholeNamesOnly) {
    struct Case {
        const char* name;
        int32_t index;
    };
    // Lookup is by exact length and case: "fo" and "fonts" both miss "font", and "F" is an entry
    // of its own while "f" is none.
    const Case cases[] = {
        {"font", 0}, {"shake", 1},  {"wave", 2}, {"F", 3},     {"S", 4}, {"W", 5},
        {"fo", -1},  {"fonts", -1}, {"f", -1},   {"Font", -1}, {"", -1}, {"waves", -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TextTagRegistry::Find(k.name, std::string(k.name).size()), k.index) << k.name;
}

TEST_F(TextTagRegistryTest, CreatesTheTagOfEachEntry) {
    // Entries 3 to 5 create the same kinds of tag as 0 to 2, so the id alone does not tell which
    // name was used; registryIndex does.
    const int32_t ids[] = {TextTag::kId_Colour, TextTag::kId_Shake, TextTag::kId_Wave,
                           TextTag::kId_Colour, TextTag::kId_Shake, TextTag::kId_Wave};
    for (int32_t i = 0; i < TextTagRegistry::kEntryCount; ++i) {
        const std::unique_ptr<TextTag> tag = TextTagRegistry::Create(i);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->id, ids[i]);
        EXPECT_EQ(tag->registryIndex, i);
        EXPECT_EQ(tag->Width(), 0.0f);
    }
    EXPECT_EQ(TextTagRegistry::Create(6), nullptr);
    EXPECT_EQ(TextTagRegistry::Create(-1), nullptr);
}

TEST(TextTag, FindsAttributesByWholeName) {
    const ColourTag colour;
    const ShakeTag shake;
    const WaveTag wave;
    struct Case {
        const TextTag* tag;
        const char* name;
        int32_t index;
    };
    const Case cases[] = {
        {&colour, "c", 0},       {&colour, "color", 0},  {&colour, "col", -1},   {&colour, "colors", -1},
        {&shake, "offsetx", 0},  {&shake, "offsety", 1}, {&shake, "offset", -1}, {&wave, "offsety", 0},
        {&wave, "increment", 1}, {&wave, "speed", 2},    {&wave, "offsetx", -1}, {&wave, "", -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.tag->FindAttribute(k.name, std::string(k.name).size()), k.index) << k.name;
}

TEST(TextTag, ColourTagTakesRgbAndKeepsTheTextsAlpha) {
    ColourTag tag;
    EXPECT_EQ(tag.colour, 0xFF000000u);
    tag.SetAttribute(0, "FF8000");
    EXPECT_EQ(tag.colour, 0xFFFF8000u);
    tag.SetAttribute(0, "zz"); // not a number: kept
    EXPECT_EQ(tag.colour, 0xFFFF8000u);

    TextTagEffects effects;
    // Begin joins the alpha 0x80 of the text with the tag's FF8000, giving 0x80FF8000. End can
    // restore 0x80123456 only because Begin kept the earlier colour.
    effects.colour = 0x80123456u;
    tag.Begin(effects);
    EXPECT_EQ(effects.colour, 0x80FF8000u);
    tag.End(effects);
    EXPECT_EQ(effects.colour, 0x80123456u);
}

TEST(TextTag, ShakeTagTurnsJitterOnAndOff) {
    ShakeTag tag;
    TextTagEffects effects;
    tag.Begin(effects);
    EXPECT_TRUE(effects.jitter);
    EXPECT_FLOAT_EQ(effects.jitterX, 0.3f);
    EXPECT_FLOAT_EQ(effects.jitterY, 0.3f);
    tag.SetAttribute(0, "2.5");
    tag.SetAttribute(1, "nan"); // no finite number: kept
    // Begin runs again without an End between, and the new X strength replaces the old one instead
    // of adding to it.
    tag.Begin(effects);
    EXPECT_FLOAT_EQ(effects.jitterX, 2.5f);
    EXPECT_FLOAT_EQ(effects.jitterY, 0.3f);
    tag.End(effects);
    EXPECT_FALSE(effects.jitter);
    EXPECT_EQ(effects.jitterX, 0.0f);
    EXPECT_EQ(effects.jitterY, 0.0f);
}

TEST(TextTag, WaveTagAdvancesItsPhaseByTheTimeStep) {
    WaveTag tag;
    tag.SetAttribute(0, "0.5");
    tag.SetAttribute(1, "0.25");
    tag.SetAttribute(2, "2");
    // Each Begin adds speed times time step, 2 * 0.5 = 1, to the phase. The phase lives in the tag
    // and survives End, so the second Begin gives 2.
    tag.timeStep = 0.5f;
    TextTagEffects effects;
    tag.Begin(effects);
    EXPECT_TRUE(effects.wave);
    EXPECT_FLOAT_EQ(effects.waveAmplitude, 0.5f);
    EXPECT_FLOAT_EQ(effects.waveIncrement, 0.25f);
    EXPECT_FLOAT_EQ(effects.wavePhase, 1.0f);
    tag.End(effects);
    EXPECT_FALSE(effects.wave);
    tag.Begin(effects);
    EXPECT_FLOAT_EQ(effects.wavePhase, 2.0f);
}

} // namespace
