// Achievements: the names Steam knows them by, the profile's table of names, display texts and
// unlocked states, and the job that unlocks one. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/platform/ProfileJobQueue.h"

struct qzAchievementInfo {
    int32_t index = -1;
    const char* apiName = "notag";
    char displayName[128] = {};
    char description[256] = {};
    uint8_t unlocked = 0;
};

constexpr int32_t kGameAchievementCount = 26;
// The API name of an achievement of the game; "" above the last one.
const char* GetAchievementName(uint32_t index);

// The engine settings the table and the jobs read: the achievement count and the name callback (the
// game's init installs 26 and GetAchievementName; none by default).
using AchievementNameFn = const char* (*)(uint32_t index);
void SetAchievementSettings(int32_t count, AchievementNameFn names);
int32_t AchievementCount();
AchievementNameFn AchievementNames();

// Inside the statistics-received callback: makes the profile's table once, marks the statistics
// received, and refreshes every entry from Steam.
void RefreshAchievementTable(qzProfile* profile);

class AchievementUnlockJob : public ProfileJob {
public:
    enum StepState : int32_t {
        kStep_Run = 0,
        kStep_Done = 2,
    };

    AchievementUnlockJob(qzProfile* profile, int32_t index)
        : ProfileJob(kKind_AchievementUnlock, profile), achievementIndex(index) {}
    // Sets the achievement and stores; the store's answer decides the result.
    void Step() override;

    int32_t stepState = kStep_Run;
    int32_t achievementIndex;
};
