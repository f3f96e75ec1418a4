// The game-state manager: the state table "autoload:gamestates.gsb", the live game states (worlds) and
// the switch from one state to another. One static instance, engine thread only.
//
// A switch (RequestState) destroys every live state, waits two frames, creates the next state through
// the creation callback, holds until every new state is ready and then lets the screen come back. With
// a screen transition (qzStateTransition.h) the switch hides behind its fades: the old states keep
// running during the fade-out, the transition commits the switch when the fade-out has finished
// (ApplyRequestedState), the hold keeps the screen black until the new states are ready, then the
// fade-in runs. Without a transition the switch is committed at once. Frame by frame from the commit:
// the old states are destroyed in the next update, the new one is created two updates later.
//
// A request for an index that is not in the table (a failed FindState gives -1) is refused with a log
// line at once; a request while a switch runs is ignored. A request for a state that has run as a
// wait state since any other state last ran (a wait state asking for itself, or wait states whose
// next states come back round) is refused with one log line: the switch ends in the current state
// rather than going round the wait states for ever. Asking again for a state that is not a wait
// state, the current one included, makes it afresh as usual.
//
// The state table (".gsb") is a relocatable blob, little-endian, offsets from the blob start:
//
//     0   u8 relocated flag (0 in the file), 3 bytes padding
//     4   u32 entry count
//     8   8-byte entry of the entry table: entry-count 8-byte entries, each the entry of one state
//
// A state entry is a qzStateTableEntry (200 bytes). Relocation, once: the table entry and every state
// entry become pointers (qzRelocation.h) and the flag is set. A table whose count, offsets or entries
// do not fit the blob, whose entries share bytes with its header or entry table, or whose names do not
// end within their 128 bytes is refused with a log line and treated as an empty table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class qzComponent;
class qzRenderLayer;
class qzStateTransition;
class qzWorld;
struct qzResourceHandle;

// State kinds of the table, as the creation callbacks make them.
enum qzStateKind : uint16_t {
    kStateKind_Wait = 0,
    kStateKind_World = 2,
    kStateKind_Blank = 3,
    kStateKind_ProfileActivation = 4,
    kStateKind_Std = 5,
    kStateKind_Quit = 7,
    kStateKind_Test = 8,
    kStateKind_Movie = 9,
    kStateKind_Server = 10,
};

// One state of the table as stored.
struct qzStateTableEntry {
    static constexpr size_t kNameSize = 128;
    static constexpr size_t kStateDataSize = 64;

    uint16_t kind;
    uint16_t second;   // copied into the record, not used by the manager
    uint32_t argument; // the wait state's next state index
    char name[kNameSize];
    uint8_t stateData[kStateDataSize];
};
static_assert(sizeof(qzStateTableEntry) == 200);

struct qzStateTableLayout {
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kFlagAt = 0;
    static constexpr size_t kCountAt = 4;
    static constexpr size_t kEntriesAt = 8;
};

// One state of the loaded table. Its name and state data point into the table's blob and stay valid
// while the manager holds the table.
struct qzStateRecord {
    uint16_t kind = 0xffff;
    uint16_t second = 0;
    const char* name = nullptr;
    uint32_t nameHash = 0xffffffffu;
    const uint8_t* stateData = nullptr;
    uint32_t argument = 0xffffffffu;
};

class qzStateManager {
public:
    static constexpr const char* kStateTableName = "autoload:gamestates.gsb";
    // The default switch: opaque black, 0.5 s out, a hold until the states are ready, 0.5 s in.
    static constexpr uint32_t kFadeColour = 0xff000000u;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kHoldSeconds = -1.0f;
    // Updates from the commit of a switch to the creation of the new state.
    static constexpr int32_t kSwitchCountdown = 3;

    // Makes the world of a state kind with its 64 bytes of state data; null for a kind it does not
    // know.
    using CreateFn = qzWorld* (*)(uint32_t kind, const uint8_t* stateData);
    using Hook = void (*)();
    using IndexHook = void (*)(int32_t first, int32_t second);

    // Clears the manager: the live states are destroyed, the table released, indices -1, countdown 0,
    // no creation callback, no hooks, no transition, no fade layer, inactive.
    static void Init();

    // ---- the state table ----
    // Acquires the state table (releasing one held before; one reference is kept), relocates it once
    // and builds the records; installs the state factory as the creation callback. False, with a log
    // line, without a resource manager or for a missing or broken table (then there are no records).
    static bool LoadStateTable();
    // Releases the table and drops the records.
    static void ReleaseStateTable();
    static qzResourceHandle* StateTable();
    // Relocates a state table of size bytes once (a table whose flag is set is only checked) and
    // returns its records; false, with a log line naming the file and the blob as it was, for a
    // broken table.
    static bool ReadStateTable(void* blob, size_t size, std::vector<qzStateRecord>* records,
                               const char* name = kStateTableName);

    static uint32_t RecordCount();
    // The first record whose name hash is that of the name, case ignored; -1 when none matches.
    static int32_t FindState(const char* name);
    // A copy of record index; for an index outside the table, kind 0xffff, name hash and argument -1.
    static qzStateRecord GetStateRecord(int32_t index);

    // What LoadStateTable installs as the creation callback; null restores the engine's own
    // (CreateEngineStateByKind). The game installs its factory before the engine boots.
    static void SetStateFactory(CreateFn factory);
    static CreateFn StateFactory();
    static void SetCreationCallback(CreateFn create);
    static CreateFn CreationCallback();

    // ---- switching ----
    // Switches to state index with the default fades. False when it is ignored (a switch runs) or
    // refused (index outside the table, or back into the wait states that alone have run since another
    // state did; with a log line).
    static bool RequestState(int32_t index);
    // The same with given fades (components made by the transition); a missing one is made by default.
    // The manager takes them over: they are deleted when the request is ignored or refused.
    static bool RequestStateWithFades(int32_t index, qzComponent* fadeOut, qzComponent* hold,
                                      qzComponent* fadeIn);
    // True while a switch runs: the transition is not idle, or the countdown has not reached 0.
    static bool IsSwitching();
    // Commits the requested switch: previous = current, current = requested (or replacement when it
    // is an index of the table), requested = -1, countdown 3. False when nothing is requested. The
    // transition calls it when its fade-out has finished.
    static bool ApplyRequestedState(int32_t replacement = -1);

    // Once per frame: nothing while inactive; else the pre-update hook, the countdown of a switch, the
    // live states (UpdateState when all are ready, else ContinueLoading of those that are not), the
    // transition, and the post-update hook.
    static void Update();

    // Makes a state through the creation callback, links it at the tail of the live list and runs its
    // OnEnter; null when the callback makes nothing. The world is not started through the factory:
    // OnEnter is its only start.
    static qzWorld* CreateState(uint32_t kind, const uint8_t* stateData);
    // Empties the live list from its head: each world is unlinked, gets OnRemove and is deleted.
    static void DestroyAllStates();
    // True when a state has been created since the last switch was committed, the live list is not
    // empty and every live state is ready; also when the last switch could make no state (nothing to
    // wait for).
    static bool AllStatesReady();

    static int32_t PreviousState();
    static int32_t CurrentState();
    static int32_t RequestedState();
    static int32_t Countdown();
    static uint32_t LiveStateCount();
    // Live state index in list order, or null.
    static qzWorld* LiveState(uint32_t index);

    // ---- set-up by the engine's init callback ----
    static void SetTransition(qzStateTransition* transition);
    static qzStateTransition* Transition();
    static void SetFadeLayer(qzRenderLayer* layer);
    static qzRenderLayer* FadeLayer();
    // The running flag: while clear, Update does nothing.
    static bool IsActive();
    static void SetActive(bool active);
    // Set by the engine while it tears the states down at quit.
    static bool IsShuttingDown();
    static void SetShuttingDown(bool shuttingDown);

    static void SetPreUpdateHook(Hook hook);
    static void SetPostUpdateHook(Hook hook);
    // Called with (current, requested) when a request is taken.
    static void SetOnRequestHook(IndexHook hook);
    // Called after the old states of a switch have been destroyed.
    static void SetAfterDestroyHook(Hook hook);
    // Called with (previous, current) just before the new state is created.
    static void SetBeforeCreateHook(IndexHook hook);
    // The full collection of the script state between the old states and the new one.
    static void SetScriptCollectHook(Hook hook);
    // The hooks as installed; null where none is.
    static Hook PreUpdateHook();
    static Hook PostUpdateHook();
    static IndexHook OnRequestHook();
    static Hook AfterDestroyHook();
};

// The engine's own creation callback: the engine states (wait 0, plain world 2, logo 3, profile
// activation 4, standard world 5, quit screen 7), each a full world with the state data; any other kind
// makes nothing.
qzWorld* CreateEngineStateByKind(uint32_t kind, const uint8_t* stateData);

// Adds the engine states to the factory's engine classes (qzStateClassTable.cpp). Done before main by
// the state manager; harmless again.
void qzInstallEngineStateClasses();
