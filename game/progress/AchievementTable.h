// The game's 26 achievements: their progress records (kept in the save block), the titles and
// portraits the banner shows, and the award that queues a platform unlock for the active profile.
// Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AchievementRecord {
    static constexpr uint32_t kFlag_Completed = 1;

    uint32_t progress[3];
    uint32_t flags;
    float percent; // 100 when completed
};
static_assert(sizeof(AchievementRecord) == 20);

class AchievementTable {
public:
    static constexpr uint32_t kCount = 26;

    // Takes the 26 records from the save data's achievement progress (zeroed records without save
    // data). A percent that is not a finite 0..100 becomes 100 on a completed record, else 0.
    static void Init();
    // As Init, from kCount * 20 bytes given here (fewer bytes are logged and give zeroed records).
    static void Init(const uint8_t* bytes, size_t size);
    static void Shutdown();
    static bool Exists();
    static uint32_t Count();
};

// None when id >= 26 or before AchievementTable::Init.
AchievementRecord* GetAchievementRecord(uint32_t id);
// The banner's title of an achievement; "" above the last one.
const char* GetAchievementTitle(uint32_t id);
// The banner portrait's texture name of an achievement.
std::string GetAchievementPortrait(uint32_t id);
// True when the record is completed, else when the active profile's table reports it achieved.
bool IsAchievementUnlocked(uint32_t id);
// Logs the award and, when a profile system exists, queues it.
void AwardAchievement(uint32_t id);
// One award request for the active profile.
void QueueAchievementForAllProfiles(uint32_t id);
// Marks the record completed at 100 percent and awards it, unless it is unlocked already.
void CompleteAchievement(uint32_t id);
// One more kill toward a kill-count achievement: 13 (100 stomps, percent = count), 16 (50 lightning
// kills, percent = twice the count) or 18 (80 minions, percent = count x 100 / 80). The count stops at the goal, where the achievement is completed;
// other ids and a completed record are left alone.
void CountKillTowardAchievement(uint32_t id);
