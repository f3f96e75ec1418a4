// Achievement records, awards through the profile, the banner on a GUI manager, and the settings
// record.
#include "game/progress/AchievementTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/app/DisplaySettings.h"
#include "engine/input/qzInputMap.h"
#include "engine/platform/AchievementUnlockJob.h"
#include "engine/platform/ProfileJobQueue.h"
#include "engine/platform/qzProfile.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/progress/AchievementQueue.h"
#include "game/progress/GameSettingsManager.h"
#include "game/world/AchievementBanner.h"
#include "tests/support/LogCapture.h"

namespace {

// Starts each test without a profile manager, with an empty award queue and with zeroed
// achievement records, which is what Init gives for null bytes. A test that needs a profile
// creates it itself.
class AchievementTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzProfileManager::Shutdown();
        AchievementQueue::Instance().Init();
        AchievementTable::Init(nullptr, 0);
    }
    void TearDown() override {
        // The queue goes down first: its requests also sit in the profile job list, and shutting
        // it down takes them out before the profile manager is closed.
        AchievementQueue::Instance().Shutdown();
        AchievementTable::Shutdown();
        qzProfileManager::Shutdown();
        // The banner test makes its managers as locals, so by now the current one may already be
        // destroyed and must not be left for the next test.
        GuiManager::SetCurrent(nullptr);
    }
};

// The table has 26 entries, so 25 is the last valid id and 26 the first beyond it. Names and
// titles then come back as empty strings that can be printed as they are, but the record comes
// back null and has to be checked.
TEST_F(AchievementTest, IdsPastTheTableHaveNothing) {
    EXPECT_STREQ(GetAchievementName(25), "Bonfire");
    EXPECT_STREQ(GetAchievementName(26), "");
    EXPECT_STREQ(GetAchievementTitle(26), "");
    EXPECT_EQ(GetAchievementRecord(26), nullptr);
    EXPECT_NE(GetAchievementRecord(25), nullptr);
    EXPECT_EQ(GetAchievementPortrait(13), "Achievement_Hookmaster_2x.tex");
}

// Walks through the three states in turn: no profile manager, a profile that is not active, and an
// active one. The award is logged even in the first, but only the last puts a request in the queue
// and in the job list.
TEST_F(AchievementTest, AwardQueuesOneRequestOnlyForAnActiveProfile) {
    LogCapture log;
    AwardAchievement(7);
    EXPECT_TRUE(log.Contains("Acquired Achievement BeTheHero!"));
    EXPECT_EQ(AchievementQueue::Instance().Count(), 0u);

    qzProfileManager::Init();
    AwardAchievement(7);
    EXPECT_TRUE(log.Contains("Canceling achievement 7, Profile 0 not active!"));
    EXPECT_EQ(AchievementQueue::Instance().Count(), 0u);

    qzProfileManager::Profile()->SetActive(true);
    AwardAchievement(7);
    ASSERT_EQ(AchievementQueue::Instance().Count(), 1u);
    EXPECT_EQ(AchievementQueue::Instance().At(0).achievementId, 7);
    EXPECT_EQ(AchievementQueue::Instance().At(0).request->achievementIndex, 7);
    EXPECT_EQ(ProfileJobQueue::QueuedCount(), 1u);
    EXPECT_TRUE(log.Contains("Queueing achievement 7 for awarding to profile 0..."));

    // An award with -1 is turned away, so the count stays at the one request made before.
    AchievementQueue::Instance().QueueAward(0, -1);
    EXPECT_EQ(AchievementQueue::Instance().Count(), 1u);
    // TearDown shuts the queue down again after this, so Shutdown has to tolerate a second call.
    AchievementQueue::Instance().Shutdown();
    EXPECT_EQ(ProfileJobQueue::QueuedCount(), 0u) << "deleted requests leave the job list";
}

// Asked each time an item bit changes: the line comes once for each answer, not once for each question.
TEST_F(AchievementTest, TheUnlockedQuestionIsLoggedOnlyWhenItsAnswerIsNew) {
    LogCapture log;
    auto count = [&](const std::string& text) {
        size_t n = 0;
        // Compares whole lines, including the space and line break at the end, so a change to the
        // log format makes every count zero.
        for (const std::string& line : log.Lines()) n += line == text;
        return n;
    };
    for (int i = 0; i < 46; ++i) EXPECT_FALSE(IsAchievementUnlocked(5));
    // A second id has an answer of its own to remember; asking about 14 neither uses up nor
    // repeats the line for 5.
    EXPECT_FALSE(IsAchievementUnlocked(14));
    EXPECT_EQ(count("AchievementID: 5, Award 0, Completed 0, Unlocked 0 \n"), 1u);
    EXPECT_EQ(count("AchievementID: 14, Award 0, Completed 0, Unlocked 0 \n"), 1u);
    // Completing changes the answer from 0 to 1, so the next question logs once more and the one
    // after it stays quiet.
    CompleteAchievement(5);
    EXPECT_TRUE(IsAchievementUnlocked(5));
    EXPECT_TRUE(IsAchievementUnlocked(5));
    EXPECT_EQ(count("AchievementID: 5, Award 0, Completed 1, Unlocked 0 \n"), 1u);
    // Records loaded again: the next answer is logged again.
    AchievementTable::Init(nullptr, 0);
    EXPECT_FALSE(IsAchievementUnlocked(5));
    // Two, because the log still holds the line from the 46 questions at the start.
    EXPECT_EQ(count("AchievementID: 5, Award 0, Completed 0, Unlocked 0 \n"), 2u);
}

TEST_F(AchievementTest, PercentOutsideZeroToHundredIsRepaired) {
    struct Case {
        float percent;
        uint32_t flags;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN shows which way a repair goes: to 100 when the flag is set and to 0 when it is not.
    // Values already between 0 and 100 pass unchanged, with 100 itself as the upper edge.
    const Case cases[] = {
        {nan, 1, 100.0f}, {nan, 0, 0.0f},      {inf, 1, 100.0f},  {-inf, 0, 0.0f},
        {-5.0f, 0, 0.0f}, {150.0f, 1, 100.0f}, {42.5f, 0, 42.5f}, {100.0f, 1, 100.0f},
    };
    // A record takes 20 bytes: three progress words, the flags and the percentage, four bytes
    // each. The full table of 26 is 520 bytes, and those without a case stay zero.
    std::vector<uint8_t> bytes(26 * 20, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        AchievementRecord record = {{uint32_t(i), 2, 3}, cases[i].flags, cases[i].percent};
        std::memcpy(bytes.data() + 20 * i, &record, sizeof record);
    }
    AchievementTable::Init(bytes.data(), bytes.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const AchievementRecord* record = GetAchievementRecord(uint32_t(i));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->percent, cases[i].expected) << i;
        // The case number was stored as the first progress word, so this shows that each record
        // landed in its own slot and that the repair left the other fields alone.
        EXPECT_EQ(record->progress[0], i);
        EXPECT_EQ(record->flags, cases[i].flags);
    }
    // Too few bytes: zeroed records, never a read past them.
    AchievementTable::Init(bytes.data(), bytes.size() - 1);
    EXPECT_EQ(GetAchievementRecord(0)->flags, 0u);
}

TEST_F(AchievementTest, BannerIsBuiltInTheCurrentManagerAndRebuiltAfterAScreenChange) {
    AchievementBanner& banner = AchievementBanner::Instance();
    // The second argument is the time in updates: three calls of Update near the end are enough to
    // finish it. The request is remembered, so a later Refresh can build the banner once a manager
    // exists.
    banner.Show(4, 3); // no manager yet: nothing is built
    EXPECT_EQ(banner.Element(0), nullptr);

    GuiManager first;
    GuiManager::SetCurrent(&first);
    banner.Refresh();
    ASSERT_EQ(first.ElementCount(), 4u);
    struct Expected {
        int32_t id;
        const char* content; // the texture's name or the text
        int32_t x, y, width;
        uint32_t colour; // texts only
    };
    const Expected expected[] = {
        {8300, "achievement_banner_2x.tex", 112, 0, 256, 0},
        {8301, "Achievement_Mayor_2x.tex", 118, 8, 256, 0},
        {8302, "Achievement!", 172, 2, 184, 0xffff00ff},
        {8303, "Old Moneybags!", 172, 21, 184, 0xffffffff},
    };
    for (const Expected& e : expected) {
        // The ids run on from 8300 in the order of the banner's elements, so Element(3) is 8303.
        // Two images come first, then two texts.
        GuiElement* element = first.Element(e.id);
        ASSERT_NE(element, nullptr) << e.id;
        EXPECT_EQ(element->x, e.x);
        EXPECT_EQ(element->y, e.y);
        EXPECT_EQ(element->width, e.width);
        EXPECT_EQ(element->height, 64);
        // The cast decides which checks apply: an image is compared by texture name, anything else
        // has to be a text. The colour column is therefore not read for the two images.
        if (auto* image = dynamic_cast<GuiImage*>(element)) {
            EXPECT_EQ(image->textureName, e.content);
            EXPECT_TRUE(image->resetTint) << e.id;
        } else {
            auto* text = dynamic_cast<GuiText*>(element);
            ASSERT_NE(text, nullptr) << e.id;
            EXPECT_EQ(text->Text(), e.content);
            EXPECT_EQ(text->colour, e.colour);
            EXPECT_FLOAT_EQ(text->scaleX, 0.3f);
            EXPECT_FLOAT_EQ(text->scaleY, 0.3f);
        }
    }

    GuiManager second;
    // The first manager is still alive here, so the banner has to follow the current manager
    // rather than stay with the one it was built in.
    GuiManager::SetCurrent(&second);
    banner.Refresh();
    EXPECT_EQ(second.ElementCount(), 4u);
    EXPECT_EQ(banner.Element(3), second.Element(8303));
    // Shown again in the same manager: the widgets are replaced, not refused.
    banner.Refresh();
    EXPECT_EQ(second.ElementCount(), 4u);
    EXPECT_EQ(banner.Element(3), second.Element(8303));

    for (int i = 0; i < 3; ++i) banner.Update();
    EXPECT_FALSE(banner.Showing());
    GuiManager third;
    GuiManager::SetCurrent(&third);
    // The banner has run out, so a refresh in a new manager must build nothing.
    banner.Refresh();
    EXPECT_EQ(third.ElementCount(), 0u);
}

TEST(GameSettingsManagerTest, RecordBytesClampAndRepairCodes) {
    GameSettingsManager settings;
    settings.Init();
    // The index is a place in the list of bindable actions, not an action number, so the default
    // is reached through kBindableActions.
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) {
        EXPECT_EQ(settings.defaultPadCodes[i],
                  kDefaultControls[GameSettingsManager::kBindableActions[i]].padButton);
        EXPECT_EQ(settings.defaultKeys[i], kDefaultControls[GameSettingsManager::kBindableActions[i]].key);
    }
    struct Case {
        float music, brightness;
        uint8_t musicByte, brightnessByte;
    };
    // A level is clamped to 0 to 1 and stored as a byte, cut rather than rounded: 0.5 * 255 =
    // 127.5 becomes 127. NaN becomes 0, as no clamp by comparison would catch it reliably.
    const Case cases[] = {
        {1.0f, 1.2f, 255, 255},
        {-0.5f, 0.5f, 0, 127},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 0},
    };
    uint8_t record[GameSettingsManager::kRecordSize] = {};
    for (const Case& c : cases) {
        settings.musicVolume = c.music;
        settings.brightness = c.brightness;
        settings.SaveToBytes(record);
        EXPECT_EQ(record[0], c.musicByte);
        EXPECT_EQ(record[2], c.brightnessByte);
    }
    // Pad codes and keys come back only when a reload was asked for; a code naming no button is the
    // action's default.
    settings.keys[0] = 99;
    settings.padCodes[1] = 17;
    settings.SaveToBytes(record);
    const uint32_t broken = 1000;
    // Pad codes are four bytes each from offset 76, so this overwrites entry 2 after the save.
    // Entry 1, saved as 17, stays intact to show that a single bad code does not spoil the others.
    std::memcpy(record + 76 + 4 * 2, &broken, 4);
    record[3] = 0;
    record[0] = 0; // the stored volumes give way to the program's
    DisplaySettings& display = DisplaySettings::Get();
    // The display settings are shared by the whole program and the load writes to them, so they
    // are copied here and put back once the volumes have been checked.
    const DisplaySettings before = display;
    display.musicVolume = 1.5f;
    display.effectsVolume = 0.25f;
    GameSettingsManager loaded;
    loaded.Init();
    loaded.LoadFromSave(record);
    // The record says 0 and the program 1.5, so a result of 1.0 can only be the program's value
    // clamped, and the clamped value is written back to the display settings too.
    EXPECT_EQ(loaded.musicVolume, 1.0f);
    EXPECT_EQ(display.musicVolume, 1.0f);
    EXPECT_EQ(loaded.effectsVolume, 0.25f);
    display = before;
    EXPECT_EQ(loaded.vibration, 0);
    // The record holds 99 for this key, but with no reload asked for the default from Init stays.
    EXPECT_EQ(loaded.keys[0], loaded.defaultKeys[0]);
    loaded.bindingsReload = 1;
    loaded.LoadFromSave(record);
    // The request is used up by the load, so a further load would leave the bindings alone unless
    // it is set again.
    EXPECT_EQ(loaded.bindingsReload, 0);
    EXPECT_EQ(loaded.keys[0], 99);
    EXPECT_EQ(loaded.padCodes[1], 17u);
    EXPECT_EQ(loaded.padCodes[2], loaded.defaultPadCodes[2]);
    EXPECT_FLOAT_EQ(loaded.brightness, 0.0f);
}

// The settings' token list: texts pass unchanged while it is empty; filled by a caller it replaces its
// keys, survives Init and takes 64 keys at most.
TEST(GameSettingsManagerTest, TheTokenListHoldsSixtyFourKeysAndOutlivesInit) {
    GameSettingsManager& settings = GameSettingsManager::Instance();
    TextSubstitution& tokens = settings.substitution;
    // The instance is shared with other tests, so the list is emptied before and after. A key left
    // over would also upset the count of 64.
    tokens.Clear();
    TextString out;
    tokens.Substitute(out, "Press |JUMP| to jump");
    EXPECT_EQ(out, "Press |JUMP| to jump");
    ASSERT_TRUE(tokens.Set("JUMP", "Space"));
    // Init runs between setting the key and using it, so the substitution below proves that the
    // list is kept.
    settings.Init();
    tokens.Substitute(out, "Press |JUMP| to jump");
    EXPECT_EQ(out, "Press Space to jump");
    // JUMP already takes one place, so K1 to K63 fill the list exactly and the next new key is the
    // 65th, which is refused without changing the count.
    for (int i = 1; i < 64; ++i) ASSERT_TRUE(tokens.Set("K" + std::to_string(i), "v")) << i;
    EXPECT_FALSE(tokens.Set("ONE_TOO_MANY", "v"));
    EXPECT_EQ(tokens.Count(), 64u);
    tokens.Clear();
}

} // namespace
