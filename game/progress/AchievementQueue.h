// The award requests handed to the platform: each holds the unlock job it pushed for the active
// profile until the game shuts down. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class AchievementUnlockJob;

class AchievementQueue {
public:
    struct Entry {
        int32_t achievementId;
        std::unique_ptr<AchievementUnlockJob> request;
    };

    static AchievementQueue& Instance();

    void Init();
    // Deletes every request (their jobs leave the profile's job list).
    void Shutdown();
    void Clear() { Shutdown(); }

    // Nothing for id -1; logged and dropped without a profile system or an active profile; else an
    // unlock job for the active profile is pushed and kept.
    void QueueAward(int32_t profileNumber, int32_t achievementId);
    void PushBack(int32_t achievementId, std::unique_ptr<AchievementUnlockJob> request);

    size_t Count() const { return m_entries.size(); }
    const Entry& At(size_t i) const { return m_entries[i]; }

private:
    std::vector<Entry> m_entries;
};
