/*
 * Turns award requests into platform unlock jobs and owns them until the queue is cleared.
 * QueueAward checks the profile, pushes the job, then stores it through PushBack.
 */
#include "game/progress/AchievementQueue.h"

#include "engine/core/qzLog.h"
#include "engine/platform/AchievementUnlockJob.h"
#include "engine/platform/qzProfile.h"

AchievementQueue& AchievementQueue::Instance() {
    static AchievementQueue queue;
    return queue;
}

void AchievementQueue::Init() {
    m_entries.clear();
}

void AchievementQueue::Shutdown() {
    m_entries.clear();
}

void AchievementQueue::QueueAward(int32_t profileNumber, int32_t achievementId) {
    if (achievementId == -1) return;
    // The current profile receives the award; profileNumber serves only the log messages.
    qzProfile* profile = qzProfileManager::Profile();
    if (!profile) {
        qzPrintf("Canceling achievement %d, Profile %d does not exist!\n", achievementId, profileNumber);
        return;
    }
    if (!profile->active) {
        qzPrintf("Canceling achievement %d, Profile %d not active!\n", achievementId, profileNumber);
        return;
    }
    auto request = std::make_unique<AchievementUnlockJob>(profile, achievementId);
    // The job queue gets a bare pointer, so the entry must outlive its use there. Moving the
    // unique_ptr leaves the job's address unchanged, even when the vector grows.
    ProfileJobQueue::Push(request.get());
    PushBack(achievementId, std::move(request));
    qzPrintf("Queueing achievement %d for awarding to profile %d...\n", achievementId, profile->profileIndex);
}

void AchievementQueue::PushBack(int32_t achievementId, std::unique_ptr<AchievementUnlockJob> request) {
    m_entries.push_back(Entry{achievementId, std::move(request)});
}
