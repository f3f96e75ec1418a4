// The script host: the one script state of the process, its script threads (coroutines that may wait
// across frames), calls through registry references with typed arguments, and error reports with a
// traceback. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/ScriptGlobalStore.h"

struct lua_State;
using lua_CFunction = int (*)(lua_State*);

// One typed argument of a call the host makes into the scripts. The string is the caller's and must
// outlive the call.
struct ScriptArgument {
    enum Type : uint32_t { kEmpty = 0, kInteger = 1, kFloat = 2, kBoolean = 3, kString = 4 };
    union {
        int32_t integer;
        float number;
        uint8_t boolean;
        const char* string;
    } value = {0};
    uint32_t type = kEmpty;

    // Pushes the value (nothing for an empty or unknown type).
    void Push(lua_State* state) const;
};

struct ScriptArgumentQueue {
    static constexpr uint32_t kCapacity = 32;
    uint32_t head = 0;
    uint32_t count = 0;
    ScriptArgument entries[kCapacity];

    void Push(const ScriptArgument& argument);
    const ScriptArgument& At(uint32_t index) const { return entries[(head + index) % kCapacity]; }
};

// One per script thread: its id as the one queued argument of every context call.
class CoroutineContext {
public:
    explicit CoroutineContext(lua_State* owner);
    // Makes the thread current and lets the scripts clean up its context.
    virtual ~CoroutineContext();
    CoroutineContext(const CoroutineContext&) = delete;
    CoroutineContext& operator=(const CoroutineContext&) = delete;
    // The once-a-frame coroutine update on the owner thread; dt is not used.
    virtual void Update(float dt);

    ScriptArgument id;
    ScriptArgumentQueue queue;
    lua_State* owner;
};

// The host's record at the start of the space before every state.
struct ScriptThreadState {
    uint8_t waiting;
    uint64_t start;            // performance counter when the wait began
    float duration;            // seconds
    uint8_t sleepMode;         // 1 sleep, 0 timer
    CoroutineContext* context; // none for the main state
};

// A script trigger's slot as far as the host needs it: the thread that "sleep" and "timer" act on.
struct qzScriptTriggerSlot {
    uint8_t done = 0;
    uint8_t enterPending = 0;
    uint8_t exitPending = 0;
    uint8_t inside = 0;
    lua_State* thread = nullptr;
};
// The slot whose thread the script trigger is resuming right now; none otherwise.
extern qzScriptTriggerSlot* CurrentScriptSlot;
// The trigger that slot belongs to, set and cleared with it.
class qzScriptTrigger;
extern qzScriptTrigger* CurrentScriptTrigger;

class qzScript {
public:
    // The reference slots the start-up scripts fill; -2 is none.
    enum Reference {
        kCreateCurrentCoroutineContext,
        kSetCurrentCoroutineContext,
        kClearCurrentCoroutineContext,
        kCleanupCurrentCoroutineContext,
        kUpdateCoroutines,
        kReferenceCount
    };
    static constexpr int32_t kNoReference = -2;

    // Creates the main state, opens the libraries, registers the host functions and runs the start-up
    // scripts that exist. False when the state cannot be made.
    static bool Init();
    // Closes the main state; nothing when there is none.
    static void Close();
    static bool HasState();
    static lua_State* MainState();
    // A full collection (the state manager runs one at each state switch); nothing without a state.
    static void CollectGarbage();

    // Compiles the resource name onto the top of state's stack; a resource not loaded yet gives an
    // empty chunk, never a wait. The status is the interpreter's (0 success).
    static int LoadFile(lua_State* state, const char* name);
    // LoadFile, then runs the chunk with its results left on the stack.
    static int DoFile(lua_State* state, const char* name);
    // Compiles an instance script onto the thread's stack without running it; size 0 means text is
    // zero-terminated and names the chunk.
    static int SetInstanceScript(lua_State* thread, const char* text, uint32_t size);
    static lua_State* CreateThread();
    static void ReleaseThread(lua_State* thread);
    // 1 while the thread waits or yielded; anything else means it finished or failed.
    static int ResumeThread(lua_State* thread);
    // SetCurrent(id), the call, ClearCurrent(); nothing for -2. queue may be null.
    static void CallFunction(lua_State* thread, int32_t reference, const ScriptArgumentQueue* queue);
    // Calls the function the reference names with the queued arguments, protected, no results.
    static void CallReference(lua_State* state, int32_t reference, const ScriptArgumentQueue* queue);
    // Logs the call stack of state.
    static void Traceback(lua_State* state);

    // Every state carries this many bytes before it; the record sits at their start.
    static constexpr int kThreadStateSpace = 1024;
    static void InitThreadState(lua_State* state);
    static ScriptThreadState* ThreadState(lua_State* state) {
        return reinterpret_cast<ScriptThreadState*>(reinterpret_cast<char*>(state) - kThreadStateSpace);
    }
    static int32_t ReferenceSlot(Reference slot);
    static void SetReferenceSlot(Reference slot, int32_t reference);
    // The elapsed seconds of a wait begun at start.
    static double Elapsed(const ScriptThreadState& state);
};

// Sets the native function as a global of the main state.
void RegisterScriptFunction(const char* name, lua_CFunction function);
// "print", "rand", "volume", the five reference setters and "loadfile" (run by Init).
void RegisterHostScriptFunctions();
// "sleep", "timer", "clearTimer", "setDoF", "setBloom", "setDepthFog"; false without a state.
bool RegisterEngineScriptFunctions();
