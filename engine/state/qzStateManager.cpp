/*
 * Keeps the table of game states and carries out the switches between them. LoadStateTable turns
 * the resource into records; RequestStateWithFades checks an index against them and starts the
 * transition, which calls ApplyRequestedState once the fade-out is over, or at once when there is
 * no transition. The commit only sets the countdown: Update then destroys the old states, creates
 * the new one when the count reaches zero, and runs or loads the live ones before it updates the
 * transition. All of this shares g_manager, which has no locking.
 */
#include "engine/state/qzStateManager.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/core/qzAllocator.h"
#include "engine/core/qzAllocatorStack.h"
#include "engine/core/qzByteRead.h"
#include "engine/core/qzEngineServices.h"
#include "engine/core/qzHash.h"
#include "engine/core/qzIntrusiveList.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzWorld.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzRelocationPlan.h"
#include "engine/resource/qzResourceGlobals.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzBlankWorld.h"
#include "engine/state/ServerWorld.h"
#include "engine/state/qzProfileActivationState.h"
#include "engine/state/qzQuitScreen.h"
#include "engine/state/qzStateTransition.h"
#include "engine/state/qzStdWorld.h"
#include "engine/state/qzWaitState.h"

namespace {

// The factory makes the engine states from before main, wherever the state manager is part of the
// program.
[[maybe_unused]] const bool g_stateClassesInstalled = (qzInstallEngineStateClasses(), true);

constexpr const char* kLoadWhat = "qzStateManager::LoadStateTable";
constexpr size_t kEntrySize = sizeof(qzStateTableEntry);
constexpr size_t kNameAt = offsetof(qzStateTableEntry, name);
constexpr size_t kDataAt = offsetof(qzStateTableEntry, stateData);

struct StateManager {
    qzStateManager::CreateFn create = nullptr;
    // The links sit inside the worlds (m_liveLink), so a world must be unlinked before it is
    // deleted. The list owns its worlds: DestroyAllStates deletes them.
    qzIntrusiveList<qzWorld> live;
    // The handle the records were built from; the table's reference itself lives in the start-up
    // tables' globals (the stateTable slot).
    const qzResourceHandle* tableHandle = nullptr;
    std::vector<qzStateRecord> records;
    // These three are indexes into the records, -1 for none. A commit moves current to previous
    // and requested to current, then sets requested back to -1.
    int32_t previous = -1;
    int32_t current = -1;
    int32_t requested = -1;
    // Set to kSwitchCountdown by a commit and lowered by one in each active Update; zero means no
    // switch is being carried out.
    int32_t countdown = 0;
    qzStateManager::Hook preUpdate = nullptr;
    qzStateManager::Hook postUpdate = nullptr;
    qzStateManager::IndexHook onRequest = nullptr;
    qzStateManager::Hook afterDestroy = nullptr;
    qzStateManager::IndexHook beforeCreate = nullptr;
    qzStateManager::Hook collectScript = nullptr;
    qzStateTransition* transition = nullptr;
    qzRenderLayer* fadeLayer = nullptr;
    bool active = false;
    // False from a commit until CreateState has finished, which keeps the old states from being
    // updated in between.
    bool statesCreated = false;
    // The last switch made no state: nothing is left to wait for.
    bool switchFailed = false;
    bool shuttingDown = false;
    // The states that have run as wait states alone since any other state last ran. A wait state asks
    // for its next state whatever happens, so a request that leads back into this chain would switch
    // round it for ever behind a black screen.
    std::vector<int32_t> waitChain;
    // The chain's loop has been logged since the last request that was taken.
    bool loopReported = false;
};

StateManager g_manager;
// Kept outside StateManager so that it survives the reset in Init; LoadStateTable copies it into
// g_manager.create.
qzStateManager::CreateFn g_stateFactory = &CreateEngineStateByKind;

qzResourceHandleSlot& TableSlot() {
    return qzResourceGlobals::Get().stateTable;
}

// The records, while the table they point into is still held; a table released behind the manager's
// back (its resource manager went away) leaves none.
std::vector<qzStateRecord>& Records() {
    if (g_manager.tableHandle && TableSlot().Handle() != g_manager.tableHandle) {
        g_manager.records.clear();
        g_manager.tableHandle = nullptr;
    }
    return g_manager.records;
}

bool InTable(int32_t index) {
    return index >= 0 && size_t(index) < Records().size();
}

// Example: wait state 0 runs, then wait state 1, so the chain is 0, 1. A request from 1 for 0 is
// refused, but once a state of another class has run, the chain is empty and 0 can be requested
// again.
bool InWaitChain(int32_t index) {
    for (int32_t passed : g_manager.waitChain)
        if (passed == index) return true;
    return false;
}

// Called before the live states run a frame of their own: wait states alone extend the chain, any
// other state ends it.
void NoteStatesRun() {
    // A single live state that is not a wait state is enough to end the chain.
    for (qzListLink<qzWorld>* link = g_manager.live.head; link; link = link->next) {
        if (!link->item->IsA(qzClassId::qzWaitState)) {
            g_manager.waitChain.clear();
            return;
        }
    }
    // This runs on every ready frame, so the test keeps the same index from being added again and
    // again.
    if (!InWaitChain(g_manager.current)) g_manager.waitChain.push_back(g_manager.current);
}

void DeleteFades(qzComponent* fadeOut, qzComponent* hold, qzComponent* fadeIn) {
    delete fadeOut;
    delete hold;
    delete fadeIn;
}

// Offsets become pointers in one checked step; entries are only read afterwards, so none may share
// bytes with what the relocation rewrites.
bool RelocateTable(uint8_t* blob, size_t size, const char* name) {
    // Each step checks its range before the next one reads through it, and a step that fails ends
    // the relocation before Apply is reached.
    qzRelocationPlan plan(blob, size, kLoadWhat, name);
    uint32_t count = 0;
    size_t table = qzRelocationPlan::kNull;
    std::vector<size_t> entries;
    if (!plan.Protect(1, 7) || !plan.ReadU32(qzStateTableLayout::kCountAt, &count) ||
        !plan.AddTableField(qzStateTableLayout::kEntriesAt, count, 0, &table) ||
        (count && !plan.AddOffsetTable(table, count, 0, &entries, false)))
        return false;
    // The entry must fit in the blob before its name is searched. A name without a terminator is
    // refused because the records later use it as a C string.
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = entries[i];
        if (!plan.Fits(entry, kEntrySize))
            return plan.Fail("state %u at byte %zu runs past the %zu-byte table", i, entry, size);
        if (!memchr(blob + entry + kNameAt, 0, qzStateTableEntry::kNameSize))
            return plan.Fail("the name of state %u does not end within %zu bytes", i,
                             qzStateTableEntry::kNameSize);
        if (!plan.Protect(entry, kEntrySize)) return false;
    }
    // The relocated flag is part of the same plan as the pointers, so ReadStateTable finds it set
    // on a later read and does not relocate the table twice.
    return plan.AddByte(qzStateTableLayout::kFlagAt, 1) && plan.Apply();
}

// Reads the records of a relocated table; everything it points at must lie inside the blob (a file
// that merely claims to be relocated holds small offsets instead).
bool CollectRecords(const uint8_t* blob, size_t size, const char* name, std::vector<qzStateRecord>* records) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(blob);
    // Compares by subtraction so that no sum can overflow. In a 100-byte blob, 16 bytes at offset
    // 90 fail because only 10 are left, while zero bytes at offset 100 still pass.
    auto inside = [&](const uint8_t* p, size_t bytes) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p);
        return p && at >= start && at - start <= size && bytes <= size - (at - start);
    };
    auto fail = [&](const char* what) {
        qzPrintf("%s(ERROR) : %s: the %zu-byte table is marked relocated but its %s does not lie inside it\n",
                 kLoadWhat, name, size, what);
        return false;
    };

    const uint32_t count = LoadU32(blob + qzStateTableLayout::kCountAt);
    const uint8_t* table = qzSlotPointer(blob + qzStateTableLayout::kEntriesAt);
    // A null table is accepted only with a count of zero. Otherwise the count is held against the
    // space left at 8 bytes a slot: a table at offset 16 of a 64-byte blob can have at most 48 / 8
    // = 6 slots. Dividing the space instead of multiplying the count avoids an overflow.
    if (!table) {
        if (count) return fail("entry table");
    } else if (!inside(table, 0) || count > (size - size_t(table - blob)) / 8) {
        return fail("entry table");
    }

    // Built on the side and moved out at the end, so a failure halfway leaves the caller's records
    // untouched.
    std::vector<qzStateRecord> built;
    built.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = qzTableEntry(table, i);
        if (!inside(entry, kEntrySize)) return fail("state entry");
        const char* name = reinterpret_cast<const char*>(entry + kNameAt);
        const void* end = memchr(name, 0, qzStateTableEntry::kNameSize);
        if (!end) return fail("state name");
        qzStateRecord record;
        record.kind = LoadU16(entry + offsetof(qzStateTableEntry, kind));
        record.second = LoadU16(entry + offsetof(qzStateTableEntry, second));
        record.name = name;
        // The length leaves out the terminator, as strlen does in FindState; both hashes must
        // cover the same bytes to match.
        record.nameHash = HashStringNoCase(name, size_t(static_cast<const char*>(end) - name));
        // Points into the blob and is handed to the state's constructor, so the blob must stay in
        // memory as long as the record is used.
        record.stateData = entry + kDataAt;
        record.argument = LoadU32(entry + offsetof(qzStateTableEntry, argument));
        built.push_back(record);
    }
    *records = std::move(built);
    return true;
}

// Default fades for the slots the caller left empty, made while the game's allocator is in effect.
void MakeMissingFades(qzStateTransition* transition, qzComponent** fadeOut, qzComponent** hold,
                      qzComponent** fadeIn) {
    qzAllocatorStack* allocators = qzEngineServices::Allocators();
    qzAllocator* game = GameAllocator();
    // Pop below runs only after a Push that succeeded; otherwise it would take another owner's
    // allocator off the stack.
    const bool pushed = allocators && game && allocators->Push(game);
    qzRenderLayer* layer = g_manager.fadeLayer;
    const uint32_t colour = qzStateManager::kFadeColour;
    if (!*fadeOut)
        *fadeOut = transition->MakeFade(layer, colour, qzStateTransition::kModeFadeOut,
                                        qzStateManager::kFadeSeconds);
    if (!*hold)
        *hold =
            transition->MakeFade(layer, colour, qzStateTransition::kModeHold, qzStateManager::kHoldSeconds);
    if (!*fadeIn)
        *fadeIn =
            transition->MakeFade(layer, colour, qzStateTransition::kModeFadeIn, qzStateManager::kFadeSeconds);
    if (pushed) allocators->Pop();
}

} // namespace

// Null means either an unknown kind or a failed allocation; Update treats both as a switch that
// made no state. The caller owns the result.
qzWorld* CreateEngineStateByKind(uint32_t kind, const uint8_t* stateData) {
    switch (kind) {
    case kStateKind_Wait:
        return new (std::nothrow) qzWaitState(stateData);
    case kStateKind_World:
        return new (std::nothrow) qzWorld(stateData);
    case kStateKind_Blank:
        return new (std::nothrow) qzBlankWorld(stateData);
    case kStateKind_ProfileActivation:
        return new (std::nothrow) qzProfileActivationState(stateData);
    case kStateKind_Std:
        return new (std::nothrow) qzStdWorld(stateData);
    case kStateKind_Quit:
        return new (std::nothrow) qzQuitScreen(stateData);
    case kStateKind_Server:
        return new (std::nothrow) ServerWorld(stateData);
    default:
        return nullptr;
    }
}

void qzStateManager::Init() {
    // The states go first, since they were made with data from the table, and both calls need the
    // old g_manager. The reset then also drops the hooks, the transition and the active flag,
    // which have to be set again.
    DestroyAllStates();
    ReleaseStateTable();
    g_manager = StateManager{};
}

// ---- the state table -----------------------------------------------------------------------------

bool qzStateManager::ReadStateTable(void* blob, size_t size, std::vector<qzStateRecord>* records,
                                    const char* name) {
    // The blob is changed in place when its flag byte is zero, so it must be writable. The records
    // are collected the same way whether the relocation happened now or earlier.
    uint8_t* bytes = static_cast<uint8_t*>(blob);
    if (!name) name = kStateTableName;
    if (!bytes || size < qzStateTableLayout::kHeaderSize) {
        qzPrintf("%s(ERROR) : %s: a %zu-byte table has no room for its header\n", kLoadWhat, name,
                 bytes ? size : 0);
        return false;
    }
    if (bytes[qzStateTableLayout::kFlagAt] == 0 && !RelocateTable(bytes, size, name)) return false;
    return CollectRecords(bytes, size, name, records);
}

bool qzStateManager::LoadStateTable() {
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!resources) {
        qzPrintf("%s(ERROR) : no resource manager\n", kLoadWhat);
        return false;
    }
    qzResourceHandle* handle = resources->Acquire(kStateTableName);
    TableSlot().Hold(resources, handle);
    // Replaces whatever SetCreationCallback had set, so a custom callback has to be set after the
    // table is loaded.
    g_manager.create = g_stateFactory;
    // Everything built from the former table is dropped before the new one is checked. If loading
    // fails, no index is valid and requests are refused.
    g_manager.records.clear();
    g_manager.tableHandle = nullptr;
    g_manager.waitChain.clear();
    if (!handle || !handle->IsLoaded() || !handle->data) {
        qzPrintf("%s(ERROR) : %s is missing\n", kLoadWhat, kStateTableName);
        return false;
    }
    std::vector<qzStateRecord> records;
    if (!ReadStateTable(handle->data, handle->size, &records, handle->name)) return false;
    AtomicOrFlags(&handle->flags, kResourceRelocated);
    g_manager.records = std::move(records);
    // Records() compares this handle with the one in the slot and drops the records when they
    // differ.
    g_manager.tableHandle = handle;
    return true;
}

void qzStateManager::ReleaseStateTable() {
    TableSlot().Release();
    g_manager.records.clear();
    g_manager.tableHandle = nullptr;
    g_manager.waitChain.clear();
}

qzResourceHandle* qzStateManager::StateTable() {
    return TableSlot().Handle();
}

uint32_t qzStateManager::RecordCount() {
    return uint32_t(Records().size());
}

// Compares only the hashes, which ignore case, so "quit" finds "Quit". Where several records share
// a hash, the lowest index is returned; -1 means no match or a null name.
int32_t qzStateManager::FindState(const char* name) {
    if (!name) return -1;
    const uint32_t hash = HashStringNoCase(name, strlen(name));
    const std::vector<qzStateRecord>& records = Records();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].nameHash == hash) return int32_t(i);
    return -1;
}

// An index outside the table gives a default record rather than an error.
qzStateRecord qzStateManager::GetStateRecord(int32_t index) {
    return InTable(index) ? Records()[size_t(index)] : qzStateRecord{};
}

// Takes effect at the next LoadStateTable, not for the table in use. Null brings back the engine's
// own factory.
void qzStateManager::SetStateFactory(CreateFn factory) {
    g_stateFactory = factory ? factory : &CreateEngineStateByKind;
}

qzStateManager::CreateFn qzStateManager::StateFactory() {
    return g_stateFactory;
}

// Takes effect at once and lasts until the next LoadStateTable or Init. With null, CreateState
// makes nothing and a switch ends as failed.
void qzStateManager::SetCreationCallback(CreateFn create) {
    g_manager.create = create;
}

qzStateManager::CreateFn qzStateManager::CreationCallback() {
    return g_manager.create;
}

// ---- switching -----------------------------------------------------------------------------------

bool qzStateManager::IsSwitching() {
    // The countdown covers the time from commit to creation, the slot everything the transition
    // plays. A request made during the fade-in is therefore refused too.
    if (g_manager.countdown != 0) return true;
    return g_manager.transition && g_manager.transition->CurrentSlot() != qzStateTransition::kIdle;
}

bool qzStateManager::RequestState(int32_t index) {
    // Checked before any fade is made: a state that keeps asking makes nothing while a switch runs.
    if (IsSwitching()) return false;
    return RequestStateWithFades(index, nullptr, nullptr, nullptr);
}

bool qzStateManager::RequestStateWithFades(int32_t index, qzComponent* fadeOut, qzComponent* hold,
                                           qzComponent* fadeIn) {
    // Every path out of this method settles the ownership of the fades: a refusal deletes them, an
    // accepted request hands them to the transition or deletes them when there is none.
    if (IsSwitching()) {
        DeleteFades(fadeOut, hold, fadeIn);
        return false;
    }
    // Taking it would end in a black screen that no later request could leave.
    if (!InTable(index)) {
        qzPrintf("qzStateManager::RequestState(ERROR) : there is no state %d in the table of %u states\n",
                 index, RecordCount());
        DeleteFades(fadeOut, hold, fadeIn);
        return false;
    }
    // Only wait states have run since this state last did: taking the request would go round the same
    // wait states again and again. The switch ends in the current state instead (logged once, as the
    // wait state keeps asking every frame).
    if (InWaitChain(index)) {
        if (!g_manager.loopReported) {
            g_manager.loopReported = true;
            qzPrintf("qzStateManager::RequestState(ERROR) : state %d leads back to wait state %d before any "
                     "other state has run; the switch ends in state %d\n",
                     g_manager.current, index, g_manager.current);
        }
        DeleteFades(fadeOut, hold, fadeIn);
        return false;
    }
    qzStateTransition* transition = g_manager.transition;
    if (transition) {
        MakeMissingFades(transition, &fadeOut, &hold, &fadeIn);
    } else {
        // Nothing would show them.
        DeleteFades(fadeOut, hold, fadeIn);
    }

    // Must be set before SetTransitions is called: without a fade-out that call commits at once,
    // and a commit with nothing requested does nothing.
    g_manager.requested = index;
    g_manager.switchFailed = false;
    g_manager.loopReported = false;
    if (g_manager.onRequest) g_manager.onRequest(g_manager.current, index);

    if (transition)
        transition->SetTransitions(fadeOut, hold, fadeIn);
    else
        ApplyRequestedState();
    return true;
}

// Commits the request. With current 2, requested 5 and replacement 7, previous becomes 2 and
// current 7; a replacement outside the table is logged and 5 is used. A negative replacement means
// none.
bool qzStateManager::ApplyRequestedState(int32_t replacement) {
    if (g_manager.requested < 0) return false;
    if (replacement >= 0) {
        if (InTable(replacement))
            g_manager.requested = replacement;
        else
            qzPrintf(
                "qzStateManager::ApplyRequestedState(ERROR) : there is no state %d in the table; state %d "
                "follows\n",
                replacement, g_manager.requested);
    }
    g_manager.previous = g_manager.current;
    g_manager.current = g_manager.requested;
    g_manager.requested = -1;
    g_manager.countdown = kSwitchCountdown;
    // The old states run on through the fade-out; from here on none counts as ready until the new
    // one exists.
    g_manager.statesCreated = false;
    g_manager.switchFailed = false;
    return true;
}

void qzStateManager::Update() {
    // While inactive nothing moves, not even the hooks or the countdown, so a committed switch
    // stays open and further requests are refused.
    if (!g_manager.active) return;
    if (g_manager.preUpdate) g_manager.preUpdate();

    // A commit made later in a call, by a state or by the transition, is picked up here on the
    // next call, after the old states have finished their frame.
    if (g_manager.countdown != 0) {
        // True only on the first pass after a commit, so the old states are destroyed once and
        // before the new one is created.
        if (g_manager.countdown == kSwitchCountdown) {
            DestroyAllStates();
            if (g_manager.afterDestroy) g_manager.afterDestroy();
        }
        if (--g_manager.countdown == 0) {
            if (g_manager.collectScript) g_manager.collectScript();
            if (g_manager.beforeCreate) g_manager.beforeCreate(g_manager.previous, g_manager.current);
            const qzStateRecord record = GetStateRecord(g_manager.current);
            if (!CreateState(record.kind, record.stateData)) {
                qzPrintf("qzStateManager::Update(ERROR) : state %d (kind %u) made no state\n",
                         g_manager.current, unsigned(record.kind));
                // Lets AllStatesReady answer true with no live state, so that the hold can end and
                // another state can be requested.
                g_manager.switchFailed = true;
            }
        }
    }

    qzStateTransition* transition = g_manager.transition;
    // One answer for the whole frame. During the hold the fade must be done as well, so a state
    // that loads quickly does not start to run before the hold time is over.
    bool ready = AllStatesReady();
    if (transition && transition->CurrentSlot() == qzStateTransition::kSlotHold)
        ready = ready && transition->IsCurrentFadeDone();

    // The count matters after a failed switch, which is ready with an empty list: the index of a
    // state that never ran must not enter the chain.
    if (ready && g_manager.live.count) NoteStatesRun();
    // The next link is read after each call: a state may add to the list, never remove from it.
    for (qzListLink<qzWorld>* link = g_manager.live.head; link; link = link->next) {
        qzWorld* world = link->item;
        // All states run or none does. While one is still loading, the ready ones wait; when all
        // are ready but the hold is not done, neither call is made.
        if (ready)
            world->UpdateState();
        else if (!world->IsReady())
            world->ContinueLoading();
    }

    // The hold ends on the same frame the new state gets its first update. NextTransition comes
    // before UpdateTransition so that the fade-in is already current when the transition updates.
    if (transition) {
        if (transition->CurrentSlot() == qzStateTransition::kSlotHold && g_manager.countdown == 0 && ready)
            transition->NextTransition();
        transition->UpdateTransition();
    }
    if (g_manager.postUpdate) g_manager.postUpdate();
}

qzWorld* qzStateManager::CreateState(uint32_t kind, const uint8_t* stateData) {
    qzWorld* world = g_manager.create ? g_manager.create(kind, stateData) : nullptr;
    if (!world) return nullptr;
    // The world is in the live list when OnEnter runs, but statesCreated is set only after it
    // returns.
    g_manager.live.PushBack(&world->m_liveLink, world);
    world->OnEnter();
    g_manager.statesCreated = true;
    return world;
}

void qzStateManager::DestroyAllStates() {
    // Reads the head afresh each round, so a world added by OnRemove is destroyed as well. Each
    // world leaves the list before OnRemove and delete, so the list never holds a deleted one. An
    // empty list is fine.
    while (g_manager.live.count) {
        qzWorld* world = g_manager.live.head->item;
        g_manager.live.Unlink(&world->m_liveLink);
        world->OnRemove();
        delete world;
    }
}

bool qzStateManager::AllStatesReady() {
    // Checked first, because a failed switch has no live state and would otherwise never count as
    // ready. Apart from that case, an empty list is not ready.
    if (g_manager.switchFailed) return true;
    if (!g_manager.statesCreated || !g_manager.live.count) return false;
    for (qzListLink<qzWorld>* link = g_manager.live.head; link; link = link->next)
        if (!link->item->IsReady()) return false;
    return true;
}

int32_t qzStateManager::PreviousState() {
    return g_manager.previous;
}

// Changes at the commit, not at the creation: until Update has destroyed the old states, this
// already names the new one.
int32_t qzStateManager::CurrentState() {
    return g_manager.current;
}

int32_t qzStateManager::RequestedState() {
    return g_manager.requested;
}

int32_t qzStateManager::Countdown() {
    return g_manager.countdown;
}

uint32_t qzStateManager::LiveStateCount() {
    return g_manager.live.count;
}

qzWorld* qzStateManager::LiveState(uint32_t index) {
    qzListLink<qzWorld>* link = g_manager.live.head;
    // With two live states, index 2 walks past the last link and gives null.
    for (; link && index; --index) link = link->next;
    return link ? link->item : nullptr;
}

// ---- set-up ----------------------------------------------------------------------------------------

void qzStateManager::SetTransition(qzStateTransition* transition) {
    g_manager.transition = transition;
}

// The manager only borrows the transition: qzScreenTransition clears this pointer in its
// destructor if it is still the one installed.
qzStateTransition* qzStateManager::Transition() {
    return g_manager.transition;
}

// Used only for the default fades. Null is passed on to MakeFade, where qzScreenTransition puts
// its own layer in its place.
void qzStateManager::SetFadeLayer(qzRenderLayer* layer) {
    g_manager.fadeLayer = layer;
}

qzRenderLayer* qzStateManager::FadeLayer() {
    return g_manager.fadeLayer;
}

bool qzStateManager::IsActive() {
    return g_manager.active;
}

void qzStateManager::SetActive(bool active) {
    g_manager.active = active;
}

bool qzStateManager::IsShuttingDown() {
    return g_manager.shuttingDown;
}

// The manager only stores the flag; the destructor of qzScreenTransition reads it to decide
// whether a pending state is still requested.
void qzStateManager::SetShuttingDown(bool shuttingDown) {
    g_manager.shuttingDown = shuttingDown;
}

void qzStateManager::SetPreUpdateHook(Hook hook) {
    g_manager.preUpdate = hook;
}

void qzStateManager::SetPostUpdateHook(Hook hook) {
    g_manager.postUpdate = hook;
}

// Called with the current and the requested index once a request is accepted, before the
// transition gets the fades. A pending state may still replace that index at the commit.
void qzStateManager::SetOnRequestHook(IndexHook hook) {
    g_manager.onRequest = hook;
}

// Runs once per switch, right after the old states are deleted; a direct call of DestroyAllStates
// does not trigger it.
void qzStateManager::SetAfterDestroyHook(Hook hook) {
    g_manager.afterDestroy = hook;
}

// Gets the previous and the final current index, with any replacement already applied, just before
// the new state is made.
void qzStateManager::SetBeforeCreateHook(IndexHook hook) {
    g_manager.beforeCreate = hook;
}

// Runs on the frame the countdown reaches zero, after the old states are gone and before the hook
// for creation.
void qzStateManager::SetScriptCollectHook(Hook hook) {
    g_manager.collectScript = hook;
}

qzStateManager::Hook qzStateManager::PreUpdateHook() {
    return g_manager.preUpdate;
}

qzStateManager::Hook qzStateManager::PostUpdateHook() {
    return g_manager.postUpdate;
}

qzStateManager::IndexHook qzStateManager::OnRequestHook() {
    return g_manager.onRequest;
}

qzStateManager::Hook qzStateManager::AfterDestroyHook() {
    return g_manager.afterDestroy;
}

