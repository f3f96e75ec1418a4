#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/qzGameCallbacks.h"
#include "engine/platform/ProfileJobQueue.h"
#include "engine/platform/qzProfile.h"
#include "tests/engine/platform/PlatformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// Shared by all jobs of a test, so the order of labels shows how their steps interleave. SetUp
// empties it, otherwise steps of an earlier test would show up in the comparisons.
std::vector<std::string> g_steps;

// Records its steps and finishes after a number of them.
class CountingJob : public ProfileJob {
public:
    CountingJob(std::string label, int steps)
        : ProfileJob(kKind_SaveLoad, nullptr), label(std::move(label)), left(steps) {}
    void Step() override {
        g_steps.push_back(label);
        // The count drops before the test, so a job made with 2 steps has 1 left after the first
        // call and succeeds on the second. A job made with 0 steps still takes one.
        if (--left <= 0) result = kResult_Succeeded;
    }
    std::string label;
    int left;
};

class qzProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_steps.clear();
        qzProfileManager::Shutdown();
    }
    void TearDown() override { qzProfileManager::Shutdown(); }
};

TEST_F(qzProfileTest, ActivationLogsAndTheOfflineProfileIsReadyOnTheNextFrame) {
    LogCapture log;
    qzProfileManager::RunFrame(); // no profile yet: nothing
    qzProfileManager::Init();
    qzProfile* profile = qzProfileManager::Profile();
    ASSERT_NE(profile, nullptr);
    // A second Init has to keep the existing profile, since pointers already handed out would
    // otherwise go stale.
    qzProfileManager::Init();
    EXPECT_EQ(qzProfileManager::Profile(), profile) << "made once";
    EXPECT_EQ(profile->active, 0);
    qzProfileManager::RunFrame();
    EXPECT_EQ(profile->ready, 0) << "an inactive profile is not made ready";

    // Set by hand so that the 0 expected after SetActive proves that activation clears the flag,
    // and the later 1 that the frame set it again.
    profile->ready = 1;
    profile->SetActive(true);
    // Compares everything logged since the start of the test, so the idle frames and the repeated
    // Init must not have added a line.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"qzProfile -> ERROR: Steam API not initialized!\n",
                                                     "qzProfile::SetActive( true )\n"}));
    EXPECT_EQ(profile->active, 1);
    EXPECT_EQ(profile->ready, 0);
    qzProfileManager::RunFrame();
    EXPECT_EQ(profile->ready, 1);
}

TEST_F(qzProfileTest, GameDataIsReadyWithoutAProfileOrOnceTheProfileIsReady) {
    EXPECT_TRUE(IsGameDataReady(1));
    qzProfileManager::Init();
    EXPECT_FALSE(IsGameDataReady(0));
    qzProfileManager::Profile()->ready = 1;
    EXPECT_TRUE(IsGameDataReady(0));
}

TEST_F(qzProfileTest, JobsRunOneStepAFrameOneAfterTheOther) {
    CountingJob a("a", 2), b("b", 1);
    EXPECT_FALSE(ProfileJobQueue::HasPending());
    ProfileJobQueue::Push(&a);
    ProfileJobQueue::Push(&b);
    // Were b queued twice, the count would be 3.
    ProfileJobQueue::Push(&b); // already queued
    EXPECT_EQ(ProfileJobQueue::QueuedCount(), 2u);
    ProfileJobQueue::Step();
    EXPECT_EQ(ProfileJobQueue::Current(), &a);
    ProfileJobQueue::Step();
    // The step that finishes a job also clears the current one, but b starts only on the next
    // call.
    EXPECT_EQ(ProfileJobQueue::Current(), nullptr) << "a finished";
    EXPECT_TRUE(ProfileJobQueue::HasPending());
    ProfileJobQueue::Step();
    ProfileJobQueue::Step(); // nothing left
    EXPECT_EQ(g_steps, (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_FALSE(ProfileJobQueue::HasPending());
    EXPECT_EQ(a.result, ProfileJob::kResult_Succeeded);
}

TEST_F(qzProfileTest, ADeletedJobLeavesTheQueue) {
    // Five steps each, so neither job can finish by itself before it is deleted.
    auto* a = new CountingJob("a", 5);
    auto* b = new CountingJob("b", 5);
    ProfileJobQueue::Push(a);
    ProfileJobQueue::Push(b);
    ProfileJobQueue::Step();
    // Deleting is all the test does to withdraw a job. If the queue kept either pointer, the Step
    // below would run a destroyed object.
    delete a; // current
    delete b; // queued
    EXPECT_FALSE(ProfileJobQueue::HasPending());
    ProfileJobQueue::Step();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"a"}));
}

TEST_F(qzProfileTest, RunFirstInterruptsTheCurrentJobWhichResumesAfterIt) {
    CountingJob a("a", 3), b("b", 1), first("first", 2);
    ProfileJobQueue::Push(&a);
    ProfileJobQueue::Step(); // a runs
    ProfileJobQueue::Push(&b);
    ProfileJobQueue::Step(); // b waits for a
    ProfileJobQueue::RunFirst(&first);
    EXPECT_EQ(ProfileJobQueue::Current(), &first);
    // The running job is not counted, only those waiting.
    EXPECT_EQ(ProfileJobQueue::QueuedCount(), 2u) << "a back at the head, b behind it";
    // Four calls do the work: two for first, the last of a's three steps, then b. The other two
    // find the queue empty and must add no label.
    for (int i = 0; i < 6; ++i) ProfileJobQueue::Step();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"a", "a", "first", "first", "a", "b"}));
    EXPECT_FALSE(ProfileJobQueue::HasPending());
}

class SteamProfileTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The name callback has to be in place before statistics arrive, because the achievement
        // table is built from it.
        SetAchievementSettings(kGameAchievementCount, &GetAchievementName);
    }
    // Delivers the request the profile made when it was created.
    qzProfile* MakeProfile() {
        qzProfileManager::Init();
        // Callbacks have run by the time the profile is returned, so Steam, its failures and its
        // achievements must be set up before this helper is called.
        sys::steam::RunCallbacks();
        return qzProfileManager::Profile();
    }
};

TEST_F(SteamProfileTest, RequestingStatisticsNeedsSteamAndALoggedOnUser) {
    LogCapture log;
    // Created before Steam starts, which is why the profile has no user. The same object is used
    // again below to show that a later request can still succeed.
    qzProfileManager::Init();
    qzProfile* profile = qzProfileManager::Profile();
    EXPECT_EQ(profile->user, nullptr);
    EXPECT_FALSE(profile->RequestStats());
    EXPECT_EQ(log.Lines().back(), "qzProfile -> ERROR: Steam API not initialized!\n");

    StartSteam();
    sys::steam::local::SetLoggedOn(false);
    EXPECT_FALSE(profile->RequestStats());
    EXPECT_EQ(log.Lines().back(), "qzProfile -> ERROR: Steam servers cannot be reached!\n");
    // A refused request must leave nothing waiting to be delivered.
    EXPECT_EQ(sys::steam::local::PendingCallbackCount(), 0u);
    sys::steam::local::SetLoggedOn(true);
    EXPECT_TRUE(profile->RequestStats());
    EXPECT_EQ(sys::steam::local::PendingCallbackCount(), 1u);
}

TEST_F(SteamProfileTest, StatisticsCallbacksThatFailLeaveTheProfileAlone) {
    struct Case {
        uint32_t failures;
        const char* line;
    };
    for (const Case& c :
         {Case{sys::steam::local::kFail_StatsResult, "qzProfile -> WARNING: RequestStats - failed, 2\n"},
          Case{sys::steam::local::kFail_GameId, "qzProfile -> ERROR: Invalid Game ID!\n"}}) {
        StartSteam();
        sys::steam::local::SetFailures(c.failures);
        LogCapture log;
        qzProfile* profile = MakeProfile();
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{c.line}));
        // A failed answer does not move the state on, so it stays where the request left it.
        EXPECT_EQ(profile->statsState, qzProfile::kStats_Requested);
        EXPECT_EQ(profile->achievements, nullptr);
        // Without this, Init in the second round would keep the first profile, and no new request
        // would meet the second failure.
        qzProfileManager::Shutdown();
    }
}

TEST_F(SteamProfileTest, ReceivedStatisticsBuildTheTableOnceAndRefreshIt) {
    StartSteam();
    // Both texts are longer than the table keeps: the name is cut to 127 characters and the
    // description to 255.
    const std::string longName(200, 'n'), longDesc(300, 'd');
    sys::steam::local::DefineAchievement("Ret2Go", longName.c_str(), longDesc.c_str(), false);
    // Defined second but expected in row 25, so rows follow the game's own list and not the order
    // in which Steam learned of them.
    sys::steam::local::DefineAchievement("Bonfire", "Bonfire", "Light it", true);
    LogCapture log;
    qzProfile* profile = MakeProfile();
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"qzProfile -> Received stats and achievements from Steam\n"}));
    EXPECT_EQ(profile->statsState, qzProfile::kStats_Received);
    ASSERT_NE(profile->achievements, nullptr);
    // Stops the test on a mismatch, since the checks below index up to row 25.
    ASSERT_EQ(profile->achievementCount, 26);
    const qzAchievementInfo* table = profile->achievements;
    EXPECT_EQ(table[0].index, 0);
    EXPECT_STREQ(table[0].apiName, "Ret2Go");
    EXPECT_EQ(std::string(table[0].displayName), longName.substr(0, 127));
    EXPECT_EQ(std::string(table[0].description), longDesc.substr(0, 255));
    EXPECT_EQ(table[0].unlocked, 0);
    EXPECT_STREQ(table[25].apiName, "Bonfire");
    EXPECT_EQ(table[25].unlocked, 1);
    EXPECT_STREQ(table[12].displayName, "") << "unknown to Steam";

    sys::steam::SteamUserStats()->SetAchievement("Ret2Go");
    ASSERT_TRUE(profile->RequestStats());
    sys::steam::RunCallbacks();
    // Code holding the table pointer sees new unlock states after a refresh without fetching it
    // again.
    EXPECT_EQ(profile->achievements, table) << "refreshed in place";
    EXPECT_EQ(table[0].unlocked, 1);
}

TEST_F(SteamProfileTest, WithoutANameCallbackThereIsNoTable) {
    SetAchievementSettings(kGameAchievementCount, nullptr);
    StartSteam();
    LogCapture log;
    qzProfile* profile = MakeProfile();
    EXPECT_TRUE(log.Contains("qzProfile -> WARNING: Achievement functions not set!\n"));
    EXPECT_TRUE(log.Contains("qzProfile -> WARNING: Achievement Data could not be processed!\n"));
    // The answer counts as received even though no table could be built from it, so this state
    // alone does not promise a non-null table.
    EXPECT_EQ(profile->statsState, qzProfile::kStats_Received);
    EXPECT_EQ(profile->achievements, nullptr);
}

TEST_F(SteamProfileTest, StoreCallbacksOnlyLog) {
    StartSteam();
    // Runs before any capture, so the line logged for the received statistics stays out of the
    // comparisons below.
    MakeProfile();
    struct Case {
        int32_t id;
        uint64_t gameId;
        int32_t result;
        const char* line;
    };
    // The third row's id differs from the right one only in bit 32. A check of the low 32 bits
    // alone would accept it, so the full 64-bit id has to be compared.
    const Case cases[] = {
        {sys::steam::kCallback_UserStatsStored, kAppId, 1, "qzProfileManager -> Stored Steam user stats!\n"},
        {sys::steam::kCallback_UserStatsStored, kAppId, 5,
         "qzProfileManager -> Store User Stats FAILED! (5)\n"},
        {sys::steam::kCallback_UserStatsStored, kAppId | (1ull << 32), 1,
         "qzProfileManager -> ERROR: Invalid Game ID!\n"},
        {sys::steam::kCallback_UserAchievementStored, kAppId, 0,
         "qzProfileManager -> Achievement 'FireBreath' updated! ( 3 / 7 )!\n"},
        {sys::steam::kCallback_UserAchievementStored, kAppId + 1, 0,
         "qzProfileManager -> ERROR: Invalid Game ID!\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        if (c.id == sys::steam::kCallback_UserStatsStored) {
            sys::steam::UserStatsStored p{c.gameId, c.result};
            sys::steam::local::PostCallback(c.id, &p);
        } else {
            sys::steam::UserAchievementStored p{};
            p.gameId = c.gameId;
            std::snprintf(p.achievementName, sizeof p.achievementName, "FireBreath");
            p.currentProgress = 3;
            p.maxProgress = 7;
            sys::steam::local::PostCallback(c.id, &p);
        }
        sys::steam::RunCallbacks();
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{c.line}));
    }
}

} // namespace
