// The Steam client services the game starts and steps. No Steam client runs on this system: start-up
// reports failure, every interface is null and the game takes its offline paths (profiles and saves in
// the user folder). Tests switch to a local backend that keeps the app id, the logged-on state,
// statistics and achievements in memory, uses a folder as cloud storage and queues its callbacks until
// the frame's pump delivers them.
#pragma once

#include <cstdint>

namespace sys::steam {

// Connects to a running Steam client (or the local backend when a test chose it); false offline.
bool Init();
// Disconnects; harmless when Init failed.
void Shutdown();
// True between a successful Init and Shutdown.
bool IsInitialized();
// Delivers the pending callbacks to the registered objects of their ids; once per engine frame.
void RunCallbacks();

// ---- callbacks -------------------------------------------------------------------------------------

enum CallbackId : int32_t {
    kCallback_OverlayActivated = 331,
    kCallback_UserStatsReceived = 1101,
    kCallback_UserStatsStored = 1102,
    kCallback_UserAchievementStored = 1103,
};

struct OverlayActivated {
    uint8_t active;
};
struct UserStatsReceived {
    uint64_t gameId;
    int32_t result;
    uint64_t steamIdUser;
};
struct UserStatsStored {
    uint64_t gameId;
    int32_t result;
};
struct UserAchievementStored {
    uint64_t gameId;
    uint8_t groupAchievement;
    char achievementName[128];
    uint32_t currentProgress;
    uint32_t maxProgress;
};
static_assert(sizeof(OverlayActivated) == 1 && sizeof(UserStatsReceived) == 24 &&
              sizeof(UserStatsStored) == 16 && sizeof(UserAchievementStored) == 152);

// The result code of a request that worked.
constexpr int32_t kResultOk = 1;

// A registered listener: the pump calls handler(owner, parameter) for every callback of its id.
struct Callback {
    using Handler = void (*)(void* owner, const void* parameter);
    Handler handler = nullptr;
    void* owner = nullptr;
    int32_t id = 0;
    uint8_t registered = 0;
};
// Registration works with or without a client, as it must before start-up.
void RegisterCallback(Callback* callback, int32_t id);
void UnregisterCallback(Callback* callback);
// The parameter size of a callback id (0 for an id this layer does not know).
uint32_t CallbackSize(int32_t id);

// ---- interfaces (null while not initialised) -------------------------------------------------------

class User {
public:
    virtual bool LoggedOn() = 0;
    virtual uint64_t SteamId() = 0;

protected:
    ~User() = default;
};

class UserStats {
public:
    // Asks for the user's statistics; the answer arrives as callback 1101.
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetAchievement(const char* name, bool* unlocked) = 0;
    // The display text for key "name" or "desc"; "" when unknown. Valid until the next call.
    virtual const char* GetAchievementDisplayAttribute(const char* name, const char* key) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    // Stores what was set; the answer arrives as callbacks 1102 and 1103.
    virtual bool StoreStats() = 0;

protected:
    ~UserStats() = default;
};

class Utils {
public:
    virtual uint32_t AppId() = 0;

protected:
    ~Utils() = default;
};

class RemoteStorage {
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    // Bytes read, 0 when the file is missing or cannot be read.
    virtual int32_t FileRead(const char* name, void* buffer, int32_t size) = 0;

protected:
    ~RemoteStorage() = default;
};

User* SteamUser();
UserStats* SteamUserStats();
Utils* SteamUtils();
RemoteStorage* SteamRemoteStorage();

// ---- the local backend for tests --------------------------------------------------------------------

namespace local {

// From now on Init connects to an in-memory client with this app id, logged on, with no achievements,
// whose cloud storage is the folder given (created when missing). Shuts down a running client first.
void Use(uint32_t appId, const char* cloudFolder);
// Back to no client at all (shuts down a running one) and every setting below cleared.
void Remove();

void SetLoggedOn(bool loggedOn);
void DefineAchievement(const char* name, const char* displayName, const char* description, bool unlocked);
// Whether the store has taken the achievement (set and stored).
bool IsStoredUnlocked(const char* name);

enum Failure : uint32_t {
    kFail_CloudWrite = 1u << 0,
    kFail_CloudRead = 1u << 1,
    kFail_StoreStats = 1u << 2,  // StoreStats returns false
    kFail_StatsResult = 1u << 3, // callback 1101 carries result 2
    kFail_GameId = 1u << 4,      // callbacks carry a game id whose high word is set
    kFail_Overlay = 1u << 5,     // overlay changes are not reported
};
void SetFailures(uint32_t failures);

// Shows or hides the overlay: queues callback 331.
void ShowOverlay(bool shown);
// Queues any callback as the client would (size as CallbackSize of the id).
void PostCallback(int32_t id, const void* parameter);
uint32_t PendingCallbackCount();

} // namespace local

} // namespace sys::steam
