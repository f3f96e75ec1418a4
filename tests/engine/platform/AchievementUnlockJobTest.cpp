#include <gtest/gtest.h>

#include <string>

#include "engine/platform/AchievementUnlockJob.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(AchievementNames, TheTableAndItsEnd) {
    EXPECT_STREQ(GetAchievementName(0), "Ret2Go");
    EXPECT_STREQ(GetAchievementName(3), "SpeedRunTheMarchsLair");
    EXPECT_STREQ(GetAchievementName(11), "MightyTavinkaChamp");
    EXPECT_STREQ(GetAchievementName(25), "Bonfire");
    // Index 26 is one past the last name and gives an empty string, not null.
    EXPECT_STREQ(GetAchievementName(26), "");
}

class AchievementUnlockJobTest : public PlatformTest {
protected:
    // Runs the job as the engine does: pushed, then one frame.
    static int32_t Run(AchievementUnlockJob& job) {
        ProfileJobQueue::Push(&job);
        ProfileJobQueue::Step();
        // The queue must have let go of the job, because callers keep it on their stack.
        EXPECT_EQ(ProfileJobQueue::Current(), nullptr) << "one step ends it";
        EXPECT_EQ(job.stepState, AchievementUnlockJob::kStep_Done);
        return job.result;
    }
};

TEST_F(AchievementUnlockJobTest, TheStoreDecidesTheResult) {
    SetAchievementSettings(kGameAchievementCount, &GetAchievementName);
    struct Case {
        bool steam;
        uint32_t failures;
        int32_t index;
        const char* unlocked; // stored afterwards, or null
        int32_t result;
    };
    const Case cases[] = {
        {false, 0, 22, nullptr, ProfileJob::kResult_Failed},
        {true, 0, 22, "FireBreath", ProfileJob::kResult_Succeeded},
        {true, sys::steam::local::kFail_StoreStats, 22, nullptr, ProfileJob::kResult_Failed},
        // Past the table the empty name is set; the store alone decides.
        {true, 0, 30, "", ProfileJob::kResult_Succeeded},
        {true, 0, -1, "", ProfileJob::kResult_Succeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Drops the state of the case before, so an earlier unlock cannot pass for this one's.
        sys::steam::local::Remove();
        if (c.steam) {
            StartSteam();
            sys::steam::local::DefineAchievement("FireBreath", "Fire Breath", "", false);
            // Registers the empty name, so that indices 30 and -1 have an entry to unlock.
            sys::steam::local::DefineAchievement("", "", "", false);
            sys::steam::local::SetFailures(c.failures);
        }
        AchievementUnlockJob job(nullptr, c.index);
        EXPECT_EQ(Run(job), c.result);
        // "none" keeps a case without any unlock apart from one that unlocks the empty name.
        const std::string unlocked = c.unlocked ? c.unlocked : "none";
        EXPECT_EQ(sys::steam::local::IsStoredUnlocked("FireBreath"), unlocked == "FireBreath");
        EXPECT_EQ(sys::steam::local::IsStoredUnlocked(""), unlocked.empty());
        job.Step(); // a finished job does nothing
        EXPECT_EQ(job.result, c.result);
    }
}

TEST_F(AchievementUnlockJobTest, AStoreIsAnsweredThroughTheCallbacks) {
    SetAchievementSettings(kGameAchievementCount, &GetAchievementName);
    StartSteam();
    sys::steam::local::DefineAchievement("Bonfire", "Bonfire", "", false);
    qzProfileManager::Init();
    // Delivers the callbacks still waiting from Init before the job adds its own.
    sys::steam::RunCallbacks();
    AchievementUnlockJob job(qzProfileManager::Profile(), 25);
    ASSERT_EQ(Run(job), ProfileJob::kResult_Succeeded);
    // Starts after the job has run, so just the lines of the next callback round are compared.
    LogCapture log;
    sys::steam::RunCallbacks();
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"qzProfileManager -> Stored Steam user stats!\n",
                                        "qzProfileManager -> Achievement 'Bonfire' updated! ( 0 / 0 )!\n"}));
}

} // namespace
