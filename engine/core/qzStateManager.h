// The game-state manager: the live game states, the state table "autoload:gamestates.gsb" and the
// switch from one state to another. One instance, engine thread only.
//
// Now: the table's resource handle, the active and shutting-down flags, the update and request hooks
// and the frame's update around them. Reading the table, the live states (worlds), the creation
// callback, the switch hooks and the faded switch come with the game states; until then the table has
// no records, FindState finds nothing and no state is ever created.
#pragma once

#include <cstdint>

struct qzResourceHandle;

class qzStateManager {
public:
    static constexpr const char* kStateTableName = "autoload:gamestates.gsb";

    using Hook = void (*)();
    using IndexHook = void (*)(int32_t current, int32_t requested);

    // Clears everything: no table, indices -1, no hooks, inactive. Releases a table still held.
    static void Init();

    // Acquires the state table (releasing one held before) and keeps one reference. False, with a log
    // line, when there is no resource manager.
    static bool LoadStateTable();
    static void ReleaseStateTable();
    static qzResourceHandle* StateTable();
    static uint32_t RecordCount();

    // Index of the state of that name; -1 when there is none.
    static int32_t FindState(const char* name);
    // Asks for a switch to the state: stores the request and calls the on-request hook with (current,
    // requested). An index outside the table creates no state.
    static void RequestState(int32_t index);
    static int32_t CurrentState();
    static int32_t RequestedState();

    // Once per frame: nothing while inactive; else the pre-update hook, the live states, the post-update
    // hook.
    static void Update();
    // Destroys every live state.
    static void DestroyAllStates();
    static uint32_t LiveStateCount();

    // The running flag: set by the game's init callback; while clear, Update does nothing.
    static bool IsActive();
    static void SetActive(bool active);
    // Set by the engine while it tears the states down at quit.
    static bool IsShuttingDown();
    static void SetShuttingDown(bool shuttingDown);

    static void SetPreUpdateHook(Hook hook);
    static void SetPostUpdateHook(Hook hook);
    static void SetOnRequestHook(IndexHook hook);
};
