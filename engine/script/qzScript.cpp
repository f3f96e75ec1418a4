/*
 * Runs scripts on one main Lua state and on coroutines made from it. Init makes the state, opens
 * libraries, registers host functions and runs the start-up scripts; scripts can hand back
 * functions, kept as registry references in g_references. A coroutine then lives through
 * CreateThread, SetInstanceScript, repeated ResumeThread calls and ReleaseThread. Its wait and its
 * CoroutineContext sit in a record stored with its Lua state: sleep and timer write the wait, and
 * the next ResumeThread acts on it. The registered functions are called around script work to
 * switch the current context. Load and run errors are logged and come back as a status or are
 * dropped.
 */
#include "engine/script/qzScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/core/qzRandom.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzPostEffectPass.h"
#include "engine/render/qzPostEffects.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/script/qzScriptTrigger.h"
#include "engine/script/qzScriptedComponent.h"
#include "engine/sound/qzSoundSystem.h"
#include "sys/os/os.h"

extern "C" {
#include "lauxlib.h"
#include "lqzstrlib.h"
#include "lua.h"
#include "lualib.h"
}

static_assert(LUAI_EXTRASPACE == 1024, "the host's record lives in the 1024 bytes before each state");
// A record that outgrew this space would run into the Lua state that follows it.
static_assert(sizeof(ScriptThreadState) <= LUAI_EXTRASPACE);

// Only read here: while it is null, or names another thread, sleep, timer and clearTimer return
// nothing and change nothing.
qzScriptTriggerSlot* CurrentScriptSlot = nullptr;
qzScriptTrigger* CurrentScriptTrigger = nullptr;

namespace {

// The factory makes the scripted component from its records once the host is part of the program.
constexpr qzObjectClass kScriptedComponentClass = {qzClassId::qzScriptedComponent, "qzScriptedComponent",
                                                   &qzMakeObject<qzScriptedComponent>,
                                                   sizeof(qzScriptedComponentRecord)};
constexpr qzObjectClass kScriptTriggerClass = {qzClassId::qzScriptTrigger, "qzScriptTrigger",
                                               &qzMakeObject<qzScriptTrigger>, sizeof(qzScriptTriggerRecord)};
// Registration happens as a side effect of initialising this constant. The && means the trigger
// class is registered only if the component class was accepted.
[[maybe_unused]] const bool g_scriptClassesRegistered =
    qzRegisterObjectClass(kScriptedComponentClass) && qzRegisterObjectClass(kScriptTriggerClass);

// Null before Init and after Close. InitThreadState also compares against it to tell the main
// state from a coroutine.
lua_State* g_main = nullptr;
// -2 is Lua's LUA_NOREF. The list must grow with kReferenceCount, since an entry left out would
// start at 0 instead.
int32_t g_references[qzScript::kReferenceCount] = {-2, -2, -2, -2, -2};
// Close does not reset it, so ids go on rising when a new state is made and repeat only after the
// 32-bit counter wraps.
uint32_t g_contextCounter = 0;

// The engine's own script sets up the coroutine contexts every script needs; the game's may be absent.
struct StartupScript {
    const char* name;
    // Decides only whether a missing script is logged; either way Init skips it and goes on.
    bool required;
};
// Run in this order, so the second script can use what the first one defined.
constexpr StartupScript kStartupScripts[] = {{"_engine:qzcommon.lua", true}, {"autoload:common.lua", false}};

// Follows the lua_Alloc contract: size 0 frees and returns null, and a null block makes realloc
// act as malloc. A null result for a larger size is Lua's sign that memory ran out.
void* ScriptAllocator(void*, void* block, size_t, size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

// The message on top of the stack; a number becomes its text in place.
const char* TopMessage(lua_State* state) {
    // The text belongs to the value on the stack, so callers print it before they pop.
    const char* message = lua_tostring(state, -1);
    return message ? message : "(error object is not a string)";
}

// The address makes the name distinct among live threads. CreateThread and ReleaseThread must
// build the same text, because that global is what keeps the thread from being collected.
void ThreadName(lua_State* thread, char (&name)[40]) {
    std::snprintf(name, sizeof(name), "thread%p", static_cast<void*>(thread));
}

// A coroutine that a script starts by itself has a different lua_State, so it does not pass this
// test even while the slot's script is running it.
bool IsCurrentSlotThread(lua_State* state) {
    return CurrentScriptSlot && CurrentScriptSlot->thread == state;
}

// The global's number; false when it is neither a number nor a string that converts.
bool GetMainGlobal(const char* name, double* value) {
    if (!g_main || !lua_checkstack(g_main, 1)) return false;
    lua_getglobal(g_main, name);
    const bool isNumber = lua_isnumber(g_main, -1) != 0;
    if (isNumber) *value = lua_tonumber(g_main, -1);
    lua_pop(g_main, 1);
    return isNumber;
}

// A null value stores nil, which removes the global.
void SetMainGlobal(const char* name, const double* value) {
    if (!g_main || !lua_checkstack(g_main, 1)) return;
    if (value)
        lua_pushnumber(g_main, *value);
    else
        lua_pushnil(g_main);
    lua_setglobal(g_main, name);
}

const ScriptGlobalBackend kMainGlobals = {GetMainGlobal, SetMainGlobal};

// ---- the host's globals ----------------------------------------------------------------------------

// Seconds from a number or a string; a string that does not convert is 0. False for any other kind.
bool WaitSeconds(lua_State* state, float* seconds) {
    if (lua_gettop(state) != 1) return false;
    const int type = lua_type(state, 1);
    if (type != LUA_TNUMBER && type != LUA_TSTRING) return false;
    *seconds = static_cast<float>(lua_tonumber(state, 1));
    return true;
}

int ScriptSleep(lua_State* state) {
    if (!IsCurrentSlotThread(state)) return 0;
    float seconds = 0.0f;
    if (!WaitSeconds(state, &seconds)) return 0;
    ScriptThreadState* thread = qzScript::ThreadState(state);
    thread->waiting = 1;
    thread->start = static_cast<uint64_t>(sys::QueryPerformanceCounter());
    thread->duration = seconds;
    thread->sleepMode = 1;
    // lua_yield must be the return expression of the C function; nothing may follow it here.
    return lua_yield(state, 0);
}

// Made for a loop such as "while timer(3) do ... end". Each call yields while time remains, and
// ResumeThread makes it return true, so the body runs once per resume. On expiry the call returns
// nothing or false, and the loop ends.
int ScriptTimer(lua_State* state) {
    if (!IsCurrentSlotThread(state)) return 0;
    float seconds = 0.0f;
    if (!WaitSeconds(state, &seconds)) return 0;
    ScriptThreadState* thread = qzScript::ThreadState(state);
    // Only the first call arms the timer. Later calls still have to pass a valid argument, but its
    // value is ignored until the wait has ended or clearTimer was called.
    if (!thread->waiting) {
        thread->waiting = 1;
        thread->start = static_cast<uint64_t>(sys::QueryPerformanceCounter());
        thread->duration = seconds;
        thread->sleepMode = 0;
    }
    // A duration of 0 or less is never above the elapsed time, so such a timer returns false at
    // once without yielding.
    if (thread->duration > static_cast<float>(qzScript::Elapsed(*thread))) return lua_yield(state, 0);
    thread->waiting = 0;
    lua_pushboolean(state, 0);
    return 1;
}

// Also drops a wait in progress, so the next timer call starts afresh with its own duration.
int ScriptClearTimer(lua_State* state) {
    if (IsCurrentSlotThread(state)) qzScript::ThreadState(state)->waiting = 0;
    return 0;
}

// One boolean switches the effect and three numbers set the focus distances; any other call is
// ignored.
int ScriptSetDoF(lua_State* state) {
    qzPostEffectPass& pass = qzPostEffectPass::Get();
    const int count = lua_gettop(state);
    if (count == 1) {
        if (lua_type(state, 1) == LUA_TBOOLEAN) pass.SetDepthOfField(lua_toboolean(state, 1) != 0);
    } else if (count == 3) {
        // All three are checked before any is used, so a bad argument leaves the distances as they
        // were. Numeric strings pass too.
        for (int i = 1; i <= 3; ++i)
            if (!lua_isnumber(state, i)) return 0;
        pass.SetFocusDistances(static_cast<float>(lua_tonumber(state, 1)),
                               static_cast<float>(lua_tonumber(state, 2)),
                               static_cast<float>(lua_tonumber(state, 3)));
    }
    return 0;
}

int ScriptSetBloom(lua_State* state) {
    if (lua_gettop(state) != 1) return 0;
    // An argument that is no number sets the bloom to 0, whereas a wrong argument count leaves it
    // unchanged.
    const float amount = lua_isnumber(state, 1) ? static_cast<float>(lua_tonumber(state, 1)) : 0.0f;
    qzPostEffectPass::Get().SetBloomIntensity(amount);
    return 0;
}

int ScriptSetDepthFog(lua_State* state) {
    if (lua_gettop(state) != 5) return 0;
    float values[5];
    // Each value that is no number becomes 0 by itself; the other values still apply.
    for (int i = 0; i < 5; ++i)
        values[i] = lua_isnumber(state, i + 1) ? static_cast<float>(lua_tonumber(state, i + 1)) : 0.0f;
    qzPostEffects::SetDepthFog(values[0], values[1], values[2], values[3], values[4]);
    return 0;
}

int ScriptPrint(lua_State* state) {
    if (lua_gettop(state) != 1) return 0;
    const int type = lua_type(state, 1);
    if (type == LUA_TNUMBER || type == LUA_TSTRING) lua_tostring(state, 1);
    return 0;
}

int ScriptRand(lua_State* state) {
    const int count = lua_gettop(state);
    // Arguments are checked before a number is drawn, so a rejected call does not advance the
    // generator.
    for (int i = 1; i <= count; ++i)
        if (!lua_isnumber(state, i)) return 0;
    float result;
    if (count == 0)
        result = static_cast<float>(NextThreadRandom() / 2147483647.0);
    else if (count == 1)
        result = RandomFloat(static_cast<float>(lua_tonumber(state, 1)));
    else if (count == 2)
        result = RandomFloatRange(static_cast<float>(lua_tonumber(state, 1)),
                                  static_cast<float>(lua_tonumber(state, 2)));
    else
        return 0;
    lua_pushnumber(state, result);
    return 1;
}

int ScriptVolume(lua_State* state) {
    qzSoundSystem* sound = GetSoundSystem();
    if (lua_gettop(state) != 1 || !lua_isnumber(state, 1)) return 0;
    double level = lua_tonumber(state, 1);
    // Out-of-range levels are clamped, not refused: 1.5 becomes 1 and -0.2 becomes 0.
    level = level < 0.0 ? 0.0 : (level > 1.0 ? 1.0 : level);
    sound->masterVolume = static_cast<float>(level);
    return 0;
}

// One instance per slot, so each registered global writes to its own entry. The registry is shared
// by the main state and its coroutines, so a function stored from one can be called on another.
template <qzScript::Reference slot> int ScriptSetReference(lua_State* state) {
    if (lua_gettop(state) != 1 || lua_type(state, 1) != LUA_TFUNCTION) return 0;
    // luaL_ref pops the value it stores, so a copy is pushed and the argument stays in place.
    lua_pushvalue(state, 1);
    const int32_t reference = luaL_ref(state, LUA_REGISTRYINDEX);
    // The slot's earlier function would otherwise stay in the registry for the state's life.
    const int32_t previous = qzScript::ReferenceSlot(slot);
    // Lua's valid references are positive; the test skips an empty slot.
    if (previous > 0) luaL_unref(state, LUA_REGISTRYINDEX, previous);
    qzScript::SetReferenceSlot(slot, reference);
    return 0;
}

int ScriptLoadFile(lua_State* state) {
    if (lua_gettop(state) != 1) return 0;
    const int type = lua_type(state, 1);
    if (type != LUA_TNUMBER && type != LUA_TSTRING) return 0;
    const char* name = lua_tostring(state, 1);
    // On success the compiled chunk is on top of the stack and becomes the one result. On failure
    // LoadFile has already popped the message, so the script gets nothing.
    return qzScript::LoadFile(state, name) == 0 ? 1 : 0;
}

// Returns 0 on success. Only the listed libraries are opened; io, os and debug are not among them.
int OpenLibraries(lua_State* state) {
    static const lua_CFunction kOpeners[] = {luaopen_base, luaopen_package, luaopen_table, luaopen_qzstring,
                                             luaopen_math};
    for (lua_CFunction opener : kOpeners) {
        // The protected call turns an error in an opener into a status; unprotected, it would
        // reach Lua's panic handling and end the program.
        if (lua_cpcall(state, opener, nullptr) != 0) {
            qzPrintf("qzScript::Init(ERROR) : a library did not open: %s\n", TopMessage(state));
            lua_settop(state, 0);
            return 1;
        }
    }
    // No way to native code: the loader of shared libraries and its two searchers go.
    lua_getglobal(state, "package");
    if (lua_istable(state, -1)) {
        lua_pushnil(state);
        lua_setfield(state, -2, "loadlib");
        lua_getfield(state, -1, "loaders");
        if (lua_istable(state, -1)) {
            lua_pushnil(state);
            // require walks this list up to the first nil. With 4 and 3 gone it still finds the
            // preload searcher at 1 and the Lua file searcher at 2.
            lua_rawseti(state, -2, 4);
            lua_pushnil(state);
            lua_rawseti(state, -2, 3);
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return 0;
}

} // namespace

// ---- arguments and contexts --------------------------------------------------------------------------

void ScriptArgument::Push(lua_State* state) const {
    switch (type) {
    case kInteger:
        lua_pushnumber(state, static_cast<lua_Number>(value.integer));
        break;
    case kFloat:
        lua_pushnumber(state, static_cast<lua_Number>(value.number));
        break;
    case kBoolean:
        lua_pushboolean(state, value.boolean != 0);
        break;
    case kString:
        lua_pushstring(state, value.string ? value.string : "");
        break;
    default:
        break;
    }
}

// A ring buffer that drops new entries once full. With a capacity of 8, a head of 6 and 3 entries,
// the next one goes to (6 + 3) % 8 = 1.
void ScriptArgumentQueue::Push(const ScriptArgument& argument) {
    if (count >= kCapacity) return;
    entries[(head + count) % kCapacity] = argument;
    ++count;
}

CoroutineContext::CoroutineContext(lua_State* thread) : owner(thread) {
    id.type = ScriptArgument::kInteger;
    id.value.integer = static_cast<int32_t>(g_contextCounter++);
    // The queue holds the id from here on, so passing the queue to the set function names this
    // context.
    queue.Push(id);
    qzScript::CallReference(owner, g_references[qzScript::kCreateCurrentCoroutineContext], &queue);
}

// Cleanup receives no id and works on the current context, so this one is made current first. The
// owner thread must still be alive, as both calls run on it.
CoroutineContext::~CoroutineContext() {
    qzScript::CallReference(owner, g_references[qzScript::kSetCurrentCoroutineContext], &queue);
    qzScript::CallReference(owner, g_references[qzScript::kCleanupCurrentCoroutineContext], nullptr);
}

void CoroutineContext::Update(float) {
    // CallFunction, unlike CallReference, makes this context current around the call.
    qzScript::CallFunction(owner, g_references[qzScript::kUpdateCoroutines], nullptr);
}

// ---- the host ----------------------------------------------------------------------------------------

static_assert(qzScript::kThreadStateSpace == LUAI_EXTRASPACE, "the record must fit the space before a state");

void qzScript::InitThreadState(lua_State* state) {
    ScriptThreadState* thread = ThreadState(state);
    thread->waiting = 0;
    thread->start = 0;
    thread->duration = 0.0f;
    thread->sleepMode = 0;
    // Must be null before the next line: the constructor runs script on this thread, and a
    // CallFunction made meanwhile would read this pointer.
    thread->context = nullptr;
    // Relies on g_main being set already, or the main state would get a context too.
    if (state != g_main) thread->context = new CoroutineContext(state);
}

int32_t qzScript::ReferenceSlot(Reference slot) {
    return g_references[slot];
}

void qzScript::SetReferenceSlot(Reference slot, int32_t reference) {
    g_references[slot] = reference;
}

// Seconds since the wait began. With a start of 1000, a counter of 3500 and a frequency of 1000
// the result is 2.5; the absolute value keeps it positive if the counter reads lower than the
// start.
double qzScript::Elapsed(const ScriptThreadState& state) {
    const int64_t now = sys::QueryPerformanceCounter();
    const double ticks = std::fabs(static_cast<double>(now - static_cast<int64_t>(state.start)));
    return ticks / static_cast<double>(sys::QueryPerformanceFrequency());
}

// A second call does nothing and returns true. Missing or failing start-up scripts are not a
// reason to return false; only a missing state or library is.
bool qzScript::Init() {
    if (g_main) return true;
    lua_State* state = lua_newstate(ScriptAllocator, nullptr);
    if (!state) {
        qzPrintf("qzScript::Init(ERROR) : the script state could not be made\n");
        return false;
    }
    // Set before the steps below, which work through g_main: InitThreadState, the registration and
    // Close.
    g_main = state;
    // Cleared before the start-up scripts run, since those may fill the slots.
    for (int32_t& reference : g_references) reference = kNoReference;
    InitThreadState(state);
    if (OpenLibraries(state) != 0) {
        Close();
        return false;
    }
    RegisterHostScriptFunctions();
    SetScriptGlobalBackend(&kMainGlobals);
    qzResourceManager* resources = qzServices::ResourceManager();
    for (const auto& [name, required] : kStartupScripts) {
        if (!resources || !resources->HasHandle(name)) {
            if (required)
                qzPrintf("qzScript::Init(ERROR) : the start-up script %s is missing: scripts run without its "
                         "coroutine contexts\n",
                         name);
            continue;
        }
        DoFile(state, name);
        // DoFile keeps all results of the chunk on the stack; they are dropped here.
        lua_settop(state, 0);
    }
    return true;
}

// Deletes no CoroutineContext: ReleaseThread does that for each thread, and needs the state still
// open.
void qzScript::Close() {
    if (g_main) {
        // Detached before the state goes, because the backend's functions reach into g_main.
        SetScriptGlobalBackend(nullptr);
        lua_close(g_main);
        g_main = nullptr;
    }
    // The references index the registry of the state just closed and mean nothing in another one.
    for (int32_t& reference : g_references) reference = kNoReference;
    ClearScriptGlobals();
}

bool qzScript::HasState() {
    return g_main != nullptr;
}

lua_State* qzScript::MainState() {
    return g_main;
}

void qzScript::CollectGarbage() {
    if (g_main) lua_gc(g_main, LUA_GCCOLLECT, 0);
}

// Leaves the compiled chunk on the stack and returns 0, or returns an error status with the stack
// as it was.
int qzScript::LoadFile(lua_State* state, const char* name) {
    if (!lua_checkstack(state, 2)) return LUA_ERRMEM;
    qzResourceManager* resources = qzServices::ResourceManager();
    qzResourceHandle* handle = resources && name ? resources->Acquire(name) : nullptr;
    // A resource that is missing or not loaded counts as zero bytes. Those compile to an empty
    // chunk with status 0, so callers that need the file to exist must ask first, as Init does
    // with HasHandle.
    const bool loaded = handle && handle->IsLoaded() && handle->data;
    const size_t size = loaded ? handle->size : 0;
    // Our own zero-terminated copy: the resource's bytes are not ours to rely on past the release.
    char* buffer = static_cast<char*>(std::malloc(size + 1));
    int status = LUA_ERRMEM;
    if (buffer) {
        if (size) std::memcpy(buffer, handle->data, size);
        buffer[size] = 0;
        status = luaL_loadbuffer(state, buffer, size, name ? name : "?");
        std::free(buffer);
    }
    // luaL_loadbuffer leaves a message to print and pop; if the copy could not be allocated it
    // never ran, and there is nothing to pop.
    if (status != 0) {
        if (buffer) {
            qzPrintf("qzScript::LoadFile( LUA ERROR ) (%s) : %s\n", name ? name : "", TopMessage(state));
            Traceback(state);
            lua_pop(state, 1);
        } else {
            qzPrintf("qzScript::LoadFile( LUA ERROR ) (%s) : not enough memory\n", name ? name : "");
        }
    }
    if (handle) resources->Release(handle);
    return status;
}

// Returns the load or the run status, already logged. On success the chunk's results stay on the
// stack for the caller to clear.
int qzScript::DoFile(lua_State* state, const char* name) {
    int status = LoadFile(state, name);
    if (status != 0) return status;
    status = lua_pcall(state, 0, LUA_MULTRET, 0);
    if (status != 0) {
        qzPrintf("qzScript::DoFile( LUA ERROR ) (%s): %s\n", name ? name : "", TopMessage(state));
        Traceback(state);
        lua_pop(state, 1);
    }
    return status;
}

// Leaves the compiled chunk on the thread's stack, where the first ResumeThread finds and starts
// it. A size of 0 means zero-terminated text.
int qzScript::SetInstanceScript(lua_State* thread, const char* text, uint32_t size) {
    if (!thread || !text) return LUA_ERRSYNTAX;
    ScriptThreadState* state = ThreadState(thread);
    const ScriptArgumentQueue* queue = state->context ? &state->context->queue : nullptr;
    CallReference(thread, g_references[kSetCurrentCoroutineContext], queue);
    int status = LUA_ERRMEM;
    if (lua_checkstack(thread, 2)) {
        const size_t length = size ? size : std::strlen(text);
        // Text with a given size need not end in a zero, so it cannot serve as its own chunk name.
        status = luaL_loadbuffer(thread, text, length, size ? "?" : text);
        if (status != 0) {
            qzPrintf("qzScript::SetInstanceScript( LUA ERROR ) : %s\n", TopMessage(thread));
            Traceback(thread);
            lua_pop(thread, 1);
        }
    }
    // Runs after a failed compile as well, so the context does not stay current.
    CallReference(thread, g_references[kClearCurrentCoroutineContext], nullptr);
    return status;
}

lua_State* qzScript::CreateThread() {
    if (!g_main || !lua_checkstack(g_main, 1)) return nullptr;
    lua_State* thread = lua_newthread(g_main);
    char name[40];
    ThreadName(thread, name);
    // Pops the thread and anchors it in a global. This comes before InitThreadState, which may run
    // script and so trigger a collection.
    lua_setglobal(g_main, name);
    InitThreadState(thread);
    return thread;
}

// The thread may be collected once its global is nil, so the pointer must not be used after this
// call.
void qzScript::ReleaseThread(lua_State* thread) {
    if (!thread) return;
    ScriptThreadState* state = ThreadState(thread);
    // The destructor runs script on the thread, so it goes first, while the thread is still
    // anchored.
    delete state->context;
    state->context = nullptr;
    lua_settop(thread, 0);
    if (g_main && lua_checkstack(g_main, 1)) {
        char name[40];
        ThreadName(thread, name);
        lua_pushnil(g_main);
        lua_setglobal(g_main, name);
    }
}

// Returns 0 when the script has finished, LUA_YIELD when it paused, and another status for an
// error, already logged.
int qzScript::ResumeThread(lua_State* thread) {
    ScriptThreadState* state = ThreadState(thread);
    const ScriptArgumentQueue* queue = state->context ? &state->context->queue : nullptr;
    int arguments = 0;
    if (state->waiting) {
        if (state->duration > static_cast<float>(Elapsed(*state))) {
            // 1 equals LUA_YIELD, so a sleeping script looks to the caller like one that has just
            // yielded.
            if (state->sleepMode) return 1;
            // An unexpired timer: the script is resumed with true, which becomes the result of its
            // timer call. For timer(3) resumed after 1 second, 3 > 1 holds; after 3 seconds it
            // does not, and the call returns nothing.
            arguments = 1;
        } else {
            state->waiting = 0;
        }
    }
    // Leaves the thread's stack as it was, so the waiting chunk is still on top for lua_resume.
    CallReference(thread, g_references[kSetCurrentCoroutineContext], queue);
    int status = LUA_ERRMEM;
    if (!arguments) {
        status = lua_resume(thread, 0);
    } else if (lua_checkstack(thread, 1)) {
        lua_pushboolean(thread, 1);
        status = lua_resume(thread, 1);
    }
    CallReference(thread, g_references[kClearCurrentCoroutineContext], nullptr);
    // LUA_ERRMEM can also mean that no room was left for the argument and lua_resume never ran.
    // The stack may then hold no message, so both the text and the pop check its height.
    if (status != 0 && status != LUA_YIELD) {
        qzPrintf("qzScript::ResumeThread( LUA ERROR ) : %s\n",
                 status == LUA_ERRMEM && lua_gettop(thread) == 0 ? "not enough memory" : TopMessage(thread));
        // A failed lua_resume does not unwind the coroutine, so the functions that led to the
        // error can still be listed.
        Traceback(thread);
        if (lua_gettop(thread) > 0) lua_pop(thread, 1);
    }
    return status;
}

namespace {

// The call of CallReference once its stack space is reserved.
inline void CallReserved(lua_State* state, int32_t reference, const ScriptArgumentQueue* queue) {
    if (reference == qzScript::kNoReference) return;
    // A value that is no function fails inside the protected call, with the interpreter's message.
    lua_rawgeti(state, LUA_REGISTRYINDEX, reference);
    int pushed = 0;
    const uint32_t count = queue ? queue->count : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ScriptArgument& argument = queue->At(i);
        // An unknown type would push nothing, so it is skipped and not counted; the count given to
        // lua_pcall must match the stack.
        if (argument.type < ScriptArgument::kInteger || argument.type > ScriptArgument::kString) continue;
        argument.Push(state);
        ++pushed;
    }
    // Asks for no results, and pops the message on error, so the stack ends at the height it had
    // before.
    if (lua_pcall(state, pushed, 0, 0) != 0) {
        qzPrintf("qzScript::CallFunction( LUA ERROR ) (function reference %d): %s\n", reference,
                 TopMessage(state));
        lua_pop(state, 1);
    }
}

// Room for the function, its arguments and a message; false, reported, when the stack is full.
bool Reserve(lua_State* state, uint32_t arguments, int32_t reference) {
    if (lua_checkstack(state, static_cast<int>(arguments) + 2)) return true;
    qzPrintf("qzScript::CallFunction( LUA ERROR ) (function reference %d): stack overflow\n", reference);
    return false;
}

} // namespace

// Runs the function between the set and clear calls for the thread's context. An error in it is
// caught in CallReserved, so the clear call still follows.
void qzScript::CallFunction(lua_State* thread, int32_t reference, const ScriptArgumentQueue* queue) {
    if (reference == kNoReference || !thread) return;
    ScriptThreadState* state = ThreadState(thread);
    const ScriptArgumentQueue* idQueue = state->context ? &state->context->queue : nullptr;
    // Each call leaves the stack as it found it, so one reservation serves all three.
    const uint32_t arguments = std::max(queue ? queue->count : 0u, idQueue ? idQueue->count : 0u);
    // Checked before the first call, so a full stack skips all three and never leaves a context
    // set.
    if (!Reserve(thread, arguments, reference)) return;
    CallReserved(thread, g_references[kSetCurrentCoroutineContext], idQueue);
    CallReserved(thread, reference, queue);
    CallReserved(thread, g_references[kClearCurrentCoroutineContext], nullptr);
}

// Calls one function without touching the current context. The set and clear functions themselves
// go through here, so callers pair them where needed.
void qzScript::CallReference(lua_State* state, int32_t reference, const ScriptArgumentQueue* queue) {
    if (reference == kNoReference || !state) return;
    if (Reserve(state, queue ? queue->count : 0, reference)) CallReserved(state, reference, queue);
}

void qzScript::Traceback(lua_State* state) {
    lua_Debug info;
    // Levels are counted first, because the loop must know the total to tell which ones are the
    // last 10.
    int levels = 0;
    while (lua_getstack(state, levels, &info)) ++levels;
    for (int level = 0; level < levels; ++level) {
        // Deep stacks keep their first 12 and last 10 levels.
        if (levels >= 24 && level >= 12 && level < levels - 10) continue;
        if (!lua_getstack(state, level, &info) || !lua_getinfo(state, "Snl", &info)) continue;
        if (info.name && info.currentline > 0)
            qzPrintf("\t%s: %d: in function '%s'\n", info.short_src, info.currentline, info.name);
        else if (info.name)
            qzPrintf("\t%s: in function '%s'\n", info.short_src, info.name);
        else if (std::strcmp(info.what, "main") == 0)
            qzPrintf("\t%s: in main chunk\n", info.short_src);
        else if (std::strcmp(info.what, "C") == 0 || std::strcmp(info.what, "tail") == 0)
            qzPrintf("\t%s: ?\n", info.short_src);
        else
            qzPrintf("\tin function <%s:%d>\n", info.short_src, info.linedefined);
    }
}

// Replaces a global of the same name, and does nothing without a main state.
void RegisterScriptFunction(const char* name, lua_CFunction function) {
    if (!g_main || !lua_checkstack(g_main, 1)) return;
    lua_pushcclosure(g_main, function, 0);
    lua_setglobal(g_main, name);
}

// Must follow OpenLibraries: print and loadfile take the place of the base library's functions,
// which would otherwise overwrite these.
void RegisterHostScriptFunctions() {
    RegisterScriptFunction("print", ScriptPrint);
    RegisterScriptFunction("rand", ScriptRand);
    RegisterScriptFunction("volume", ScriptVolume);
    RegisterScriptFunction("SetCreateCurrentCoroutineContextFunctionReference",
                           ScriptSetReference<qzScript::kCreateCurrentCoroutineContext>);
    RegisterScriptFunction("SetSetCurrentCoroutineContextFunctionReference",
                           ScriptSetReference<qzScript::kSetCurrentCoroutineContext>);
    RegisterScriptFunction("SetClearCurrentCoroutineContextFunctionReference",
                           ScriptSetReference<qzScript::kClearCurrentCoroutineContext>);
    RegisterScriptFunction("SetCleanupCurrentCoroutineContextFunctionReference",
                           ScriptSetReference<qzScript::kCleanupCurrentCoroutineContext>);
    RegisterScriptFunction("SetUpdateCoroutinesFunctionReference",
                           ScriptSetReference<qzScript::kUpdateCoroutines>);
    RegisterScriptFunction("loadfile", ScriptLoadFile);
}

// Init does not call this. It must come after Init, and returns false if there is no main state.
bool RegisterEngineScriptFunctions() {
    if (!g_main) return false;
    RegisterScriptFunction("sleep", ScriptSleep);
    RegisterScriptFunction("timer", ScriptTimer);
    RegisterScriptFunction("clearTimer", ScriptClearTimer);
    RegisterScriptFunction("setDoF", ScriptSetDoF);
    RegisterScriptFunction("setBloom", ScriptSetBloom);
    RegisterScriptFunction("setDepthFog", ScriptSetDepthFog);
    return true;
}
