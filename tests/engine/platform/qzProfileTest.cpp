#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/qzGameCallbacks.h"
#include "engine/platform/ProfileJobQueue.h"
#include "engine/platform/qzProfile.h"
#include "tests/support/LogCapture.h"

namespace {

std::vector<std::string> g_steps;

// Records its steps and finishes after a number of them.
class CountingJob : public ProfileJob {
public:
    CountingJob(std::string label, int steps)
        : ProfileJob(kKind_SaveLoad, nullptr), label(std::move(label)), left(steps) {}
    void Step() override {
        g_steps.push_back(label);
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
    qzProfileManager::Init();
    EXPECT_EQ(qzProfileManager::Profile(), profile) << "made once";
    EXPECT_EQ(profile->active, 0);
    qzProfileManager::RunFrame();
    EXPECT_EQ(profile->ready, 0) << "an inactive profile is not made ready";

    profile->ready = 1;
    profile->SetActive(true);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"qzProfile::SetActive( true )\n"}));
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
    ProfileJobQueue::Push(&b); // already queued
    EXPECT_EQ(ProfileJobQueue::QueuedCount(), 2u);
    ProfileJobQueue::Step();
    EXPECT_EQ(ProfileJobQueue::Current(), &a);
    ProfileJobQueue::Step();
    EXPECT_EQ(ProfileJobQueue::Current(), nullptr) << "a finished";
    EXPECT_TRUE(ProfileJobQueue::HasPending());
    ProfileJobQueue::Step();
    ProfileJobQueue::Step(); // nothing left
    EXPECT_EQ(g_steps, (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_FALSE(ProfileJobQueue::HasPending());
    EXPECT_EQ(a.result, ProfileJob::kResult_Succeeded);
}

TEST_F(qzProfileTest, ADeletedJobLeavesTheQueue) {
    auto* a = new CountingJob("a", 5);
    auto* b = new CountingJob("b", 5);
    ProfileJobQueue::Push(a);
    ProfileJobQueue::Push(b);
    ProfileJobQueue::Step();
    delete a; // current
    delete b; // queued
    EXPECT_FALSE(ProfileJobQueue::HasPending());
    ProfileJobQueue::Step();
    EXPECT_EQ(g_steps, (std::vector<std::string>{"a"}));
}

} // namespace
