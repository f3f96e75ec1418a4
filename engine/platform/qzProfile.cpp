/*
 * Drives the player profile through its Steam callbacks and the frame loop. Init registers the
 * stored-statistics handlers and makes the profile, whose constructor registers its own handler
 * and sends the first statistics request. The answer comes back through OnStatsReceivedCallback to
 * OnStatsReceived, which checks it before the achievement table is refreshed. RunFrame works
 * separately from that answer: it needs only the active byte, so jobs can run before any
 * statistics have arrived.
 */
#include "engine/platform/qzProfile.h"

#include <algorithm>
#include <new>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/input/qzInputManager.h"
#include "engine/platform/AchievementUnlockJob.h"
#include "engine/platform/ProfileJobQueue.h"

namespace {

qzProfile* g_profile = nullptr;
sys::steam::Callback g_statsStored;
sys::steam::Callback g_achievementStored;

void OnStatsStored(void*, const void* parameter) {
    const auto* p = static_cast<const sys::steam::UserStatsStored*>(parameter);
    if (!IsOwnGameId(p->gameId)) {
        qzPrintf("qzProfileManager -> ERROR: Invalid Game ID!\n");
    } else if (p->result == sys::steam::kResultOk) {
        qzPrintf("qzProfileManager -> Stored Steam user stats!\n");
    } else {
        qzPrintf("qzProfileManager -> Store User Stats FAILED! (%d)\n", p->result);
    }
}

void OnAchievementStored(void*, const void* parameter) {
    const auto* p = static_cast<const sys::steam::UserAchievementStored*>(parameter);
    if (!IsOwnGameId(p->gameId)) {
        qzPrintf("qzProfileManager -> ERROR: Invalid Game ID!\n");
        return;
    }
    // One byte longer than Steam's field and zero-filled, so the name is terminated for the %s
    // below even if it fills the whole field.
    char name[sizeof p->achievementName + 1] = {};
    std::copy_n(p->achievementName, sizeof p->achievementName, name);
    qzPrintf("qzProfileManager -> Achievement '%s' updated! ( %d / %d )!\n", name, int(p->currentProgress),
             int(p->maxProgress));
}

void OnStatsReceivedCallback(void* owner, const void* parameter) {
    static_cast<qzProfile*>(owner)->OnStatsReceived(
        *static_cast<const sys::steam::UserStatsReceived*>(parameter));
}

} // namespace

bool IsOwnGameId(uint64_t gameId) {
    sys::steam::Utils* utils = sys::steam::SteamUtils();
    // The app id is widened before the comparison, so an id with anything set above the low word
    // does not match. Without the utils interface the answer is false and the callbacks dismiss
    // their event.
    return utils && gameId == uint64_t(utils->AppId());
}

qzProfile::qzProfile() {
    statsReceived.handler = &OnStatsReceivedCallback;
    statsReceived.owner = this;
    // Registered before RequestStats below, so the handler is in place when the answer comes.
    // Steam keeps the address of this member, which is why the destructor has to unregister it.
    sys::steam::RegisterCallback(&statsReceived, sys::steam::kCallback_UserStatsReceived);
    user = sys::steam::SteamUser();
    userStats = sys::steam::SteamUserStats();
    steamId = user ? user->SteamId() : 0;
    remoteStorage = sys::steam::SteamRemoteStorage();
    RequestStats();
    if (qzInputManager* input = qzEngineServices::InputManager()) {
        qzInputMap& map = input->Map(0);
        // Takes the smaller of the two sizes: a map of 40 actions leaves entries 40 to 63 at zero,
        // and one of 80 has only its first 64 copied.
        const uint32_t count = std::min(map.ActionCount(), kControlCount);
        for (uint32_t t = 0; t < 2; ++t) std::copy_n(map.PadMapping(), count, controlTables[t]);
    }
}

qzProfile::~qzProfile() {
    sys::steam::UnregisterCallback(&statsReceived);
    delete[] achievements;
}

void qzProfile::SetActive(bool on) {
    qzPrintf("qzProfile::SetActive( %s )\n", on ? "true" : "false");
    active = on ? 1 : 0;
    // Deactivating leaves the ready byte as it was; RunFrame sets it again on the first frame
    // after an activation.
    if (on) ready = 0;
}

bool qzProfile::RequestStats() {
    user = sys::steam::SteamUser();
    userStats = sys::steam::SteamUserStats();
    if (!user || !userStats) {
        qzPrintf("qzProfile -> ERROR: Steam API not initialized!\n");
        return false;
    }
    if (!user->LoggedOn()) {
        qzPrintf("qzProfile -> ERROR: Steam servers cannot be reached!\n");
        return false;
    }
    return userStats->RequestCurrentStats();
}

void qzProfile::OnStatsReceived(const sys::steam::UserStatsReceived& received) {
    userStats = sys::steam::SteamUserStats();
    if (!userStats) {
        qzPrintf("qzProfile -> ERROR: Steam API not initialized!\n");
        return;
    }
    if (!IsOwnGameId(received.gameId)) {
        qzPrintf("qzProfile -> ERROR: Invalid Game ID!\n");
        return;
    }
    if (received.result != sys::steam::kResultOk) {
        qzPrintf("qzProfile -> WARNING: RequestStats - failed, %d\n", received.result);
        return;
    }
    qzPrintf("qzProfile -> Received stats and achievements from Steam\n");
    RefreshAchievementTable(this);
}

void qzProfileManager::Init() {
    // The first callback's flag stands for both, since the two are registered together.
    if (!g_statsStored.registered) {
        g_statsStored.handler = &OnStatsStored;
        sys::steam::RegisterCallback(&g_statsStored, sys::steam::kCallback_UserStatsStored);
        g_achievementStored.handler = &OnAchievementStored;
        sys::steam::RegisterCallback(&g_achievementStored, sys::steam::kCallback_UserAchievementStored);
    }
    // A failed allocation leaves the pointer null: RunFrame then does nothing, and a later Init
    // tries again.
    if (!g_profile) g_profile = new (std::nothrow) qzProfile();
}

void qzProfileManager::Shutdown() {
    // The queue is emptied first because its jobs work on the profile deleted next.
    ProfileJobQueue::Clear();
    delete g_profile;
    g_profile = nullptr;
}

qzProfile* qzProfileManager::Profile() {
    return g_profile;
}

void qzProfileManager::RunFrame() {
    if (!g_profile || !g_profile->active) return;
    // Set before the step, so a job run in this same frame already finds the profile ready.
    g_profile->ready = 1;
    ProfileJobQueue::Step();
}
