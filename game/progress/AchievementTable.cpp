/*
 * Keeps the achievement records in memory and decides when an achievement is earned. Init must
 * fill the records first; until then lookups give null and kills aren't counted.
 * CountKillTowardAchievement raises a count and, at the goal, calls CompleteAchievement, which
 * marks the record and passes the id through AwardAchievement to the AchievementQueue.
 * IsAchievementUnlocked joins the game's record with the platform's table, so either one prevents
 * a second award.
 */
#include "game/progress/AchievementTable.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/platform/AchievementUnlockJob.h"
#include "engine/platform/qzProfile.h"
#include "game/progress/AchievementQueue.h"
#include "game/progress/SaveGame.h"

namespace {

// Indexed by achievement id, so the order must match the ids in the saved records.
constexpr const char* kTitles[AchievementTable::kCount] = {
    "Ret-2-Go!",
    "Play Dead!",
    "Heart of Stone!",
    "Speed Run the March's Lair!",
    "Old Moneybags!",
    "Got the Touch, Got the Power!",
    "You Are Here!",
    "Be the Hero!",
    "Completionist!",
    "Speedy and Greedy!",
    "Speed Runner!",
    "Mighty Tavinka Champ!",
    "Cross Your Heart...",
    "Romper Stomper!",
    "Yakkety Yak!",
    "Pikeball! Power",
    "Move Over Zeus!",
    "Late Night Gamer!",
    "Mermaid Flop To Victory!",
    "Potions Smotions!",
    "Electric Squid!",
    "Elephant Obliteration!",
    "Fire Breath!",
    "And Stay Down!",
    "Enough For Everyone!",
    "Bonfire!",
};

constexpr const char* kPortraits[12] = {"Tobbel", "Hookmaster", "Tesk",  "Finbar",  "Mayor", "Quillo",
                                        "Oskel",  "Gorvo",      "Marro", "Tavinka", "Vessa", "Grimlets"};

// An empty vector means not initialised, which Exists reports. Shutdown empties it, so record
// pointers handed out earlier must not be kept past it.
std::vector<AchievementRecord>& Records() {
    static std::vector<AchievementRecord> records;
    return records;
}

bool Completed(const AchievementRecord& record) {
    return (record.flags & AchievementRecord::kFlag_Completed) != 0;
}

// The answer last logged for each id (bit 0 completed, bit 1 unlocked, bit 2 logged at all). The
// question is asked each time an item bit changes, dozens of times as a level starts: the line is
// logged when the answer is new.
uint8_t g_loggedAnswers[AchievementTable::kCount];

void ForgetLoggedAnswers() {
    // Zero matches no real answer, since bit 2 is set in each one, so the next question about any
    // id is logged again.
    std::memset(g_loggedAnswers, 0, sizeof g_loggedAnswers);
}

} // namespace

void AchievementTable::Init() {
    const SaveData* data = SaveGame::Data();
    if (data)
        Init(data->achievements, sizeof data->achievements);
    else
        Init(nullptr, 0);
}

void AchievementTable::Init(const uint8_t* bytes, size_t size) {
    std::vector<AchievementRecord>& records = Records();
    // Done before the input is checked, so missing or short data still leaves 26 usable zeroed
    // records.
    records.assign(kCount, AchievementRecord{});
    ForgetLoggedAnswers();
    if (!bytes) return;
    // The full table takes 26 x 20 = 520 bytes; a shorter block is refused whole, not read in
    // part.
    if (size < kCount * sizeof(AchievementRecord)) {
        qzPrintf("AchievementTable::Init: %zu bytes of records are too few, starting from none\n", size);
        return;
    }
    std::memcpy(records.data(), bytes, kCount * sizeof(AchievementRecord));
    for (AchievementRecord& record : records) {
        const float p = record.percent;
        // NaN compares false against both bounds, so it needs the isfinite test to be caught.
        if (!std::isfinite(p) || p < 0.0f || p > 100.0f) record.percent = Completed(record) ? 100.0f : 0.0f;
    }
}

void AchievementTable::Shutdown() {
    Records().clear();
}

bool AchievementTable::Exists() {
    return !Records().empty();
}

uint32_t AchievementTable::Count() {
    return uint32_t(Records().size());
}

AchievementRecord* GetAchievementRecord(uint32_t id) {
    std::vector<AchievementRecord>& records = Records();
    return id < records.size() ? &records[id] : nullptr;
}

const char* GetAchievementTitle(uint32_t id) {
    return id < AchievementTable::kCount ? kTitles[id] : "";
}

std::string GetAchievementPortrait(uint32_t id) {
    // Twelve portraits serve all ids in rotation: id 13 gives 13 % 12 = 1, so
    // "Achievement_Hookmaster_2x.tex".
    return std::string("Achievement_") + kPortraits[id % 12] + "_2x.tex";
}

bool IsAchievementUnlocked(uint32_t id) {
    const AchievementRecord* record = GetAchievementRecord(id);
    const qzProfile* profile = qzProfileManager::Profile();
    // Stays null without a profile, without its table, or when the table is too short for the id;
    // the platform then counts as not unlocked.
    const qzAchievementInfo* info =
        profile && profile->achievements && int32_t(id) < profile->achievementCount
            ? &profile->achievements[id]
            : nullptr;
    const bool completed = record && Completed(*record);
    const int unlocked = int(info ? info->unlocked : 0);
    // Completed in the record but not yet unlocked on the platform gives 4 + 1 = 5; once the
    // platform follows, 7, and the line is logged again.
    const uint8_t answer = uint8_t(4 | (completed ? 1 : 0) | (unlocked ? 2 : 0));
    if (id >= AchievementTable::kCount || g_loggedAnswers[id] != answer) {
        if (id < AchievementTable::kCount) g_loggedAnswers[id] = answer;
        qzPrintf("AchievementID: %d, Award %d, Completed %d, Unlocked %d \n", int(id), 0, int(completed),
                 unlocked);
    }
    if (completed) return true;
    return info && info->unlocked;
}

void AwardAchievement(uint32_t id) {
    const char* name = GetAchievementName(id);
    qzPrintf("Acquired Achievement %s!\n", *name ? name : "Unknown");
    if (qzProfileManager::Profile()) QueueAchievementForAllProfiles(id);
}

void QueueAchievementForAllProfiles(uint32_t id) {
    const qzProfile* profile = qzProfileManager::Profile();
    AchievementQueue::Instance().QueueAward(profile ? profile->profileIndex : 0, int32_t(id));
}

void CompleteAchievement(uint32_t id) {
    // Makes repeated calls harmless once the record is marked: no second request is queued. An id
    // without a record is still awarded below.
    if (IsAchievementUnlocked(id)) return;
    if (AchievementRecord* record = GetAchievementRecord(id)) {
        record->flags |= AchievementRecord::kFlag_Completed;
        record->percent = 100.0f;
    }
    AwardAchievement(id);
}

namespace {
// The percent per kill must be 100 divided by the target, as in 80 x 1.25, so that the last kill
// lands on 100.
struct KillGoal {
    uint32_t id;
    uint32_t target;
    float percentPerKill;
};
constexpr KillGoal kKillGoals[] = {{13, 100, 1.0f}, {16, 50, 2.0f}, {18, 80, 1.25f}};
constexpr uint32_t kLightningKills = 16;
constexpr uint32_t kMinionKills = 18;
} // namespace

// For id 18, a stored 39 becomes 40 and 50 percent; a stored 79 becomes 80 and completes it.
// Comparing with target - 1 before adding keeps a huge stored count from wrapping to 0.
void CountKillTowardAchievement(uint32_t id) {
    const KillGoal* goal = nullptr;
    for (const KillGoal& g : kKillGoals)
        if (g.id == id) goal = &g;
    AchievementRecord* record = GetAchievementRecord(id);
    if (!goal || !record || (record->flags & AchievementRecord::kFlag_Completed)) return;
    // A stored count may be anything: it never passes the goal.
    const uint32_t count = record->progress[0] >= goal->target - 1 ? goal->target : record->progress[0] + 1;
    record->progress[0] = count;
    record->percent = float(count) * goal->percentPerKill;
    if (id == kLightningKills) qzPrintf("Lightning Killed %d\n", int(count));
    if (id == kMinionKills) qzPrintf("Mines Killed %d\n", int(count));
    // Completion sets the flag that makes later kills return early above.
    if (count == goal->target) CompleteAchievement(id);
}
