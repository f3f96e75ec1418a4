/*
 * Runs the Steam services on an in-memory client that a test installs, and reports no client
 * otherwise. Use creates the client, Init then switches the interface getters from null to it, and
 * Remove shuts down and deletes it. Requests such as StoreStats answer in two parts: a return
 * value at once, and a copied parameter in g_pending that RunCallbacks later hands to the
 * registered listeners in posting order. One recursive lock guards the client pointer, the queue
 * and the listener list, because functions that hold it call others that take it again, as Remove
 * does with Shutdown.
 */
#include "sys/steam/steam.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sys::steam {

namespace {

// The two flags keep setting apart from storing: SetAchievement raises unlocked and StoreStats
// raises stored, so between the two calls an achievement is unlocked but not yet stored.
struct Achievement {
    std::string displayName;
    std::string description;
    bool unlocked = false; // as the client reports it
    bool stored = false;   // taken by a store
};

// A queued callback owns a copy of its parameter bytes, so the poster's struct can be a local that
// is gone before the pump runs.
struct Pending {
    int32_t id;
    std::vector<uint8_t> bytes;
};

// The in-memory client. Callbacks wait in the queue until the pump runs; the lock lets a test post
// from another thread, but the pump and every handler run on the caller's thread.
class LocalClient final : public User, public UserStats, public Utils, public RemoteStorage {
public:
    bool LoggedOn() override { return loggedOn; }
    uint64_t SteamId() override { return 0x0110000100000001ull; }

    bool RequestCurrentStats() override {
        // A refused request posts nothing, so no answer follows. With kFail_StatsResult the
        // request itself still succeeds and only the callback carries the error.
        if (!loggedOn) return false;
        UserStatsReceived p{};
        p.gameId = GameId();
        p.result = (failures & local::kFail_StatsResult) ? 2 : kResultOk;
        p.steamIdUser = SteamId();
        Post(kCallback_UserStatsReceived, &p, sizeof p);
        return true;
    }
    bool GetAchievement(const char* name, bool* unlocked) override {
        auto it = name ? achievements.find(name) : achievements.end();
        if (it == achievements.end()) return false;
        if (unlocked) *unlocked = it->second.unlocked;
        return true;
    }
    const char* GetAchievementDisplayAttribute(const char* name, const char* key) override {
        auto it = name && key ? achievements.find(name) : achievements.end();
        if (it == achievements.end()) return "";
        // The pointer leads into the map's own string, so defining the same achievement again or
        // removing the client can end its life.
        if (std::strcmp(key, "name") == 0) return it->second.displayName.c_str();
        if (std::strcmp(key, "desc") == 0) return it->second.description.c_str();
        return "";
    }
    bool SetAchievement(const char* name) override {
        auto it = name ? achievements.find(name) : achievements.end();
        if (it == achievements.end()) return false;
        // Only the change from locked to unlocked queues the name; setting it a second time
        // succeeds without a second 1103 callback.
        if (!it->second.unlocked) toStore.push_back(it->first);
        it->second.unlocked = true;
        return true;
    }
    bool StoreStats() override {
        // The failure leaves toStore as it is, so the names wait and a later StoreStats can still
        // store them.
        if (failures & local::kFail_StoreStats) return false;
        UserStatsStored stored{};
        stored.gameId = GameId();
        stored.result = kResultOk;
        // The 1102 callback goes ahead of the 1103 ones and is posted even with nothing to store.
        // With two names waiting, one call queues three callbacks.
        Post(kCallback_UserStatsStored, &stored, sizeof stored);
        for (const std::string& name : toStore) {
            achievements[name].stored = true;
            UserAchievementStored a{};
            a.gameId = GameId();
            // Names longer than 127 characters are cut to fit the 128-byte field with its closing
            // zero.
            std::snprintf(a.achievementName, sizeof a.achievementName, "%s", name.c_str());
            Post(kCallback_UserAchievementStored, &a, sizeof a);
        }
        toStore.clear();
        return true;
    }

    uint32_t AppId() override { return appId; }

    bool FileWrite(const char* name, const void* data, int32_t size) override {
        if ((failures & local::kFail_CloudWrite) || !data || size < 0) return false;
        FILE* f = std::fopen(CloudPath(name).c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(data, 1, size_t(size), f) == size_t(size);
        // The close comes first in the expression so that it runs even after a short write; it
        // also reports data that could not be flushed.
        return std::fclose(f) == 0 && ok;
    }
    int32_t FileRead(const char* name, void* buffer, int32_t size) override {
        if ((failures & local::kFail_CloudRead) || !buffer || size <= 0) return 0;
        FILE* f = std::fopen(CloudPath(name).c_str(), "rb");
        if (!f) return 0;
        const size_t n = std::fread(buffer, 1, size_t(size), f);
        std::fclose(f);
        return int32_t(n);
    }

    uint64_t GameId() const {
        // The app id fills the low 32 bits. With app id 7 the result is 7, or 4294967303 under
        // kFail_GameId.
        return uint64_t(appId) | ((failures & local::kFail_GameId) ? (1ull << 32) : 0);
    }
    // Cloud names are flat: a leading "./" or ".\" is the cloud folder itself.
    std::string CloudPath(const char* name) const {
        std::string n = name ? name : "";
        // Only one prefix is taken off: with the folder "cloud", both "./a.sav" and "a.sav" become
        // "cloud/a.sav".
        if (n.size() >= 2 && n[0] == '.' && (n[1] == '/' || n[1] == '\\')) n.erase(0, 2);
        return cloudFolder + "/" + n;
    }
    void Post(int32_t id, const void* parameter, uint32_t size);

    uint32_t appId = 0;
    bool loggedOn = true;
    uint32_t failures = 0;
    std::string cloudFolder;
    std::map<std::string, Achievement> achievements;
    std::vector<std::string> toStore;
};

std::recursive_mutex g_lock;
LocalClient* g_local = nullptr; // chosen by a test; null = no client
bool g_initialized = false;
std::deque<Pending> g_pending;
std::vector<Callback*> g_callbacks;

void LocalClient::Post(int32_t id, const void* parameter, uint32_t size) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    const auto* p = static_cast<const uint8_t*>(parameter);
    g_pending.push_back({id, std::vector<uint8_t>(p, p + size)});
}

} // namespace

// Init leaves the queue alone, so a callback posted between Use and Init is delivered by the first
// pump after Init.
bool Init() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // Without a client there is no connection to make and nothing ever arrives.
    g_initialized = g_local != nullptr;
    return g_initialized;
}

// Undelivered callbacks are dropped, but the client with its achievements and the registered
// listeners stay, so a later Init carries on with them.
void Shutdown() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_initialized = false;
    g_pending.clear();
}

bool IsInitialized() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_initialized;
}

void RunCallbacks() {
    for (;;) {
        Pending next;
        {
            std::lock_guard<std::recursive_mutex> lock(g_lock);
            // Tested anew for each callback: one that a handler posts is still delivered in this
            // run, and a Shutdown from a handler ends the run once the current callback's
            // listeners are done.
            if (!g_initialized || g_pending.empty()) return;
            next = std::move(g_pending.front());
            g_pending.pop_front();
        }
        // A handler may register or unregister listeners: walk a copy and recheck each one.
        std::vector<Callback*> listeners;
        {
            std::lock_guard<std::recursive_mutex> lock(g_lock);
            listeners = g_callbacks;
        }
        for (Callback* cb : listeners) {
            bool live;
            {
                std::lock_guard<std::recursive_mutex> lock(g_lock);
                live = false;
                for (Callback* c : g_callbacks) live = live || c == cb;
            }
            // The handler runs without the lock, so other threads can post meanwhile. The
            // parameter belongs to next and is gone after this callback, so a handler must copy
            // what it wants to keep.
            if (live && cb->id == next.id && cb->handler) cb->handler(cb->owner, next.bytes.data());
        }
    }
}

// The list keeps the pointer itself, so the object must live until it is unregistered. Registering
// it again changes its id without adding a second entry.
void RegisterCallback(Callback* callback, int32_t id) {
    if (!callback) return;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    callback->id = id;
    if (!callback->registered) g_callbacks.push_back(callback);
    callback->registered = 1;
}

void UnregisterCallback(Callback* callback) {
    if (!callback) return;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::erase(g_callbacks, callback);
    callback->registered = 0;
}

// PostCallback copies this many bytes from its caller, so each size must match the struct sent
// with that id.
uint32_t CallbackSize(int32_t id) {
    switch (id) {
    case kCallback_OverlayActivated:
        return sizeof(OverlayActivated);
    case kCallback_UserStatsReceived:
        return sizeof(UserStatsReceived);
    case kCallback_UserStatsStored:
        return sizeof(UserStatsStored);
    case kCallback_UserAchievementStored:
        return sizeof(UserAchievementStored);
    default:
        return 0;
    }
}

// The getters share one object, but each converts it to a different base class, so the pointers
// must not be cast into one another.
User* SteamUser() {
    return IsInitialized() ? g_local : nullptr;
}
UserStats* SteamUserStats() {
    return IsInitialized() ? g_local : nullptr;
}
Utils* SteamUtils() {
    return IsInitialized() ? g_local : nullptr;
}
RemoteStorage* SteamRemoteStorage() {
    return IsInitialized() ? g_local : nullptr;
}

namespace local {

// A null folder means the current directory. The result of mkdir is not looked at, as it also
// fails for a folder that already exists; parent folders are not created.
void Use(uint32_t appId, const char* cloudFolder) {
    Remove();
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_local = new LocalClient();
    g_local->appId = appId;
    g_local->cloudFolder = cloudFolder ? cloudFolder : ".";
    ::mkdir(g_local->cloudFolder.c_str(), 0755);
}

void Remove() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    Shutdown();
    // The interfaces have protected, non-virtual destructors, so the client can only be deleted as
    // a LocalClient.
    delete g_local;
    g_local = nullptr;
}

void SetLoggedOn(bool loggedOn) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_local) g_local->loggedOn = loggedOn;
}

void DefineAchievement(const char* name, const char* displayName, const char* description, bool unlocked) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!g_local || !name) return;
    Achievement& a = g_local->achievements[name];
    a.displayName = displayName ? displayName : "";
    a.description = description ? description : "";
    a.unlocked = unlocked;
    // An achievement defined as unlocked counts as stored from the start, and SetAchievement will
    // not queue it.
    a.stored = unlocked;
}

bool IsStoredUnlocked(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!g_local || !name) return false;
    auto it = g_local->achievements.find(name);
    return it != g_local->achievements.end() && it->second.stored;
}

// The mask replaces the earlier one as a whole, so 0 clears every failure. Callbacks already
// queued keep the values they were posted with.
void SetFailures(uint32_t failures) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (g_local) g_local->failures = failures;
}

void ShowOverlay(bool shown) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!g_local || (g_local->failures & kFail_Overlay)) return;
    OverlayActivated p{uint8_t(shown ? 1 : 0)};
    g_local->Post(kCallback_OverlayActivated, &p, sizeof p);
}

// An id without a known size is dropped, since there would be no telling how many bytes to copy.
void PostCallback(int32_t id, const void* parameter) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    const uint32_t size = CallbackSize(id);
    if (g_local && parameter && size) g_local->Post(id, parameter, size);
}

uint32_t PendingCallbackCount() {
    // Counts callbacks of every id, listened to or not; the one being delivered has already left
    // the queue.
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return uint32_t(g_pending.size());
}

} // namespace local

} // namespace sys::steam
