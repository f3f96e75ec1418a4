/*
 * Checks that the words of EngineSettings give back the number, float or text last written to
 * them, and that an index past the block is refused and logged.
 */
#include <gtest/gtest.h>

#include "engine/app/EngineSettings.h"
#include "tests/support/LogCapture.h"

TEST(EngineSettings, WordsHoldNumbersFloatsAndTexts) {
    EngineSettings::SetText(EngineSettings::kApplicationName, "tavinka-gg");
    EngineSettings::SetInt(EngineSettings::kResolutionX, 1920);
    EngineSettings::SetFloat(EngineSettings::kGameSetting, 0.25f);
    EXPECT_STREQ(EngineSettings::GetText(EngineSettings::kApplicationName), "tavinka-gg");
    EXPECT_EQ(EngineSettings::GetInt(EngineSettings::kResolutionX), 1920);
    EXPECT_FLOAT_EQ(EngineSettings::GetFloat(EngineSettings::kGameSetting), 0.25f);
    // A text word written over with a number holds the number alone.
    EngineSettings::SetInt(EngineSettings::kApplicationName, -7);
    EXPECT_EQ(EngineSettings::GetInt(EngineSettings::kApplicationName), -7);
}

TEST(EngineSettings, WordsPastTheBlockAreRefused) {
    LogCapture log;
    // kWordCount is the first index outside the block. The write and the two reads are each
    // refused with one log line, which makes the three counted below.
    EngineSettings::SetInt(EngineSettings::kWordCount, 5);
    EXPECT_EQ(EngineSettings::GetInt(EngineSettings::kWordCount), 0);
    EXPECT_EQ(EngineSettings::GetText(EngineSettings::kWordCount + 100), nullptr);
    EXPECT_EQ(log.Lines().size(), 3u);
}
