// The user profile: the one local player profile, backed by the Steam user, and the manager that
// creates it. The profile asks Steam for the user's statistics and achievements, keeps the headers of
// the save slots and is what the profile jobs work on. Without a Steam client every interface is null:
// the profile still exists, has no statistics to wait for and is usable as soon as it is activated.
// Engine thread only.
#pragma once

#include <cstdint>

#include "sys/steam/steam.h"

struct qzAchievementInfo;
class ProfileJob;

class qzProfile {
public:
    static constexpr uint32_t kSlotCount = 5;
    static constexpr uint32_t kSlotHeaderSize = 128;
    static constexpr uint32_t kControlCount = 64;

    enum StatsState : int32_t {
        kStats_Requested = 1,
        kStats_Received = 2,
    };

    qzProfile();
    ~qzProfile();
    qzProfile(const qzProfile&) = delete;
    qzProfile& operator=(const qzProfile&) = delete;

    // Logs "qzProfile::SetActive( %s )\n" with "true" or "false" and sets the active byte; activating
    // clears the ready byte until the profile code has found the profile usable again.
    void SetActive(bool active);
    // Asks Steam for the user's statistics; false (with a log line) without the interfaces or when the
    // user is not logged on.
    bool RequestStats();
    // The statistics-received callback's work: checks, then the achievement table built or refreshed.
    void OnStatsReceived(const sys::steam::UserStatsReceived& received);

    // Set by the engine's profile-activation state; the frame loop runs the profile jobs only while it
    // is set.
    uint8_t active = 0;
    // Set by the profile code once the profile is usable.
    uint8_t ready = 0;
    int32_t profileIndex = 0;
    int32_t statsState = kStats_Requested;
    // Two copies of player 0's pad action mapping, taken when the profile is made.
    uint32_t controlTables[2][kControlCount] = {};
    sys::steam::Callback statsReceived;
    sys::steam::User* user = nullptr;
    sys::steam::UserStats* userStats = nullptr;
    uint64_t steamId = 0;
    // Null until the statistics arrive (and always offline); entries as the achievement count says.
    qzAchievementInfo* achievements = nullptr;
    int32_t achievementCount = 0;
    sys::steam::RemoteStorage* remoteStorage = nullptr;
    uint8_t slotHeaders[kSlotCount][kSlotHeaderSize] = {};
    // The slot headers must be read again before the next load.
    uint8_t rescan = 1;
    ProfileJob* scanJob = nullptr;
};

// The game-id test of the statistics and achievement callbacks: the app id in the low word, 0 above.
bool IsOwnGameId(uint64_t gameId);

class qzProfileManager {
public:
    // Registers the stored-statistics callbacks the first time, then creates the profile once:
    // index 0, inactive, statistics requested, rescan due, player 0's pad mapping copied.
    static void Init();
    // Drops the pending profile jobs' links and deletes the profile.
    static void Shutdown();
    // The profile, or null before Init.
    static qzProfile* Profile();
    // Once per frame, after the Steam callback pump: an active profile becomes ready and one step of
    // the profile jobs runs. Nothing without an active profile.
    static void RunFrame();
};
