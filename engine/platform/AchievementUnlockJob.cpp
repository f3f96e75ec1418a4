/*
 * Keeps a profile's achievement entries in step with Steam and unlocks single achievements as
 * queued jobs. Both paths turn an index into a Steam name through the installed count and
 * callback, so SetAchievementSettings has to come first. The table is built by the first refresh
 * that can make it; later ones keep it and only reread states and texts. The job does not touch
 * the table, so an unlock shows there only after another refresh.
 */
#include "engine/platform/AchievementUnlockJob.h"

#include <cstdio>
#include <new>

#include "engine/core/qzLog.h"
#include "engine/platform/qzProfile.h"
#include "sys/steam/steam.h"

namespace {

// An achievement's index is its position here, so reordering the list changes which one an index
// unlocks. A list shorter than the count would leave null entries at its end.
constexpr const char* kNames[kGameAchievementCount] = {
    "Ret2Go",
    "PlayDead",
    "HeartOfStone",
    "SpeedRunTheMarchsLair",
    "OldMoneybags",
    "GotTheTouchGotThePower",
    "YouAreHere",
    "BeTheHero",
    "Completionist",
    "SpeedyAndGreedy",
    "SpeedRunner",
    "MightyTavinkaChamp",
    "CrossYourHeart",
    "RomperStomper",
    "YakketyYak",
    "PikeballPower",
    "MoveOverZeus",
    "LateNightGamer",
    "Grimletcide",
    "PotionSmotions",
    "ElectricSquid",
    "ElephantObliteration",
    "FireBreath",
    "AndStayDown",
    "EnoughForEveryone",
    "Bonfire",
};

int32_t g_count = 0;
AchievementNameFn g_names = nullptr;

// Steam's texts are copied cut to the field, always terminated.
template <size_t N> void CopyText(char (&field)[N], const char* text) {
    // A null text becomes an empty one; display names keep at most 127 characters and descriptions
    // 255.
    std::snprintf(field, N, "%s", text ? text : "");
}

} // namespace

const char* GetAchievementName(uint32_t index) {
    return index < uint32_t(kGameAchievementCount) ? kNames[index] : "";
}

void SetAchievementSettings(int32_t count, AchievementNameFn names) {
    g_count = count;
    g_names = names;
}

int32_t AchievementCount() {
    return g_count;
}

AchievementNameFn AchievementNames() {
    return g_names;
}

void RefreshAchievementTable(qzProfile* profile) {
    if (!profile->achievements) {
        if (!g_names) {
            qzPrintf("qzProfile -> WARNING: Achievement functions not set!\n");
        } else if (g_count >= 0) {
            // A count of zero still allocates one entry, so the pointer is non-null and the next
            // refresh does not build the table again.
            profile->achievements =
                new (std::nothrow) qzAchievementInfo[size_t(g_count) ? size_t(g_count) : 1];
            profile->achievementCount = profile->achievements ? g_count : 0;
            for (int32_t i = 0; i < profile->achievementCount; ++i) {
                profile->achievements[i].index = i;
                // Only the pointer is kept, so the callback must return names that outlive the
                // table.
                profile->achievements[i].apiName = g_names(uint32_t(i));
                if (!profile->achievements[i].apiName) profile->achievements[i].apiName = "";
            }
        }
    }
    profile->statsState = qzProfile::kStats_Received;
    if (!profile->achievements) {
        qzPrintf("qzProfile -> WARNING: Achievement Data could not be processed!\n");
        return;
    }
    sys::steam::UserStats* stats = profile->userStats;
    for (int32_t i = 0; i < profile->achievementCount; ++i) {
        qzAchievementInfo& info = profile->achievements[i];
        bool unlocked = false;
        stats->GetAchievement(info.apiName, &unlocked);
        info.unlocked = unlocked ? 1 : 0;
        CopyText(info.displayName, stats->GetAchievementDisplayAttribute(info.apiName, "name"));
        CopyText(info.description, stats->GetAchievementDisplayAttribute(info.apiName, "desc"));
    }
}

void AchievementUnlockJob::Step() {
    if (stepState != kStep_Run) return;
    // Marked done before any work, so each way out leaves a finished job that cannot unlock twice.
    stepState = kStep_Done;
    sys::steam::UserStats* stats = sys::steam::SteamUserStats();
    if (!stats) {
        result = kResult_Failed;
        return;
    }
    const char* name = "";
    // Past the table the empty name is set; the store alone still decides the result.
    if (g_names && achievementIndex >= 0 && achievementIndex < g_count)
        name = g_names(uint32_t(achievementIndex));
    stats->SetAchievement(name ? name : "");
    result = stats->StoreStats() ? kResult_Succeeded : kResult_Failed;
}
