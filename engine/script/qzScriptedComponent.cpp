/*
 * Ties a component to one script thread. Start creates the thread and runs the named script on it;
 * after that Update, OnAttach and OnDetach call script functions through registry references, with
 * m_self as the first argument. Without a thread no script function is called, and a reference of
 * 0 or below counts as none.
 */
#include "engine/script/qzScriptedComponent.h"

#include <cstring>

#include "engine/object/qzDescriptorRecords.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace {

// All threads of a Lua state share one registry, but a live thread is needed to reach it, so the
// destructor calls this before ReleaseThread.
void Unref(lua_State* thread, int32_t* reference) {
    if (*reference > 0 && thread) luaL_unref(thread, LUA_REGISTRYINDEX, *reference);
    *reference = 0;
}

} // namespace

qzScriptedComponent::~qzScriptedComponent() {
    Unref(m_thread, &m_attachReference);
    Unref(m_thread, &m_updateReference);
    Unref(m_thread, &m_detachReference);
    Unref(m_thread, &m_otherReference);
    if (m_thread) {
        qzScript::ReleaseThread(m_thread);
        m_thread = nullptr;
    }
}

void qzScriptedComponent::ApplyDescriptor(const void* record) {
    qzComponent::ApplyDescriptor(record);
    if (!record) return;
    const auto* scripted = static_cast<const qzScriptedComponentRecord*>(record);
    static_assert(sizeof(scripted->scriptData) == kScriptNameSize);
    // The whole field is copied as it is, with or without a closing zero; Start adds one to its
    // own copy.
    std::memcpy(m_scriptName, scripted->scriptData, kScriptNameSize);
}

void qzScriptedComponent::FillDescriptor(void* record) {
    qzComponent::FillDescriptor(record);
    if (!record) return;
    std::memcpy(static_cast<qzScriptedComponentRecord*>(record)->scriptData, m_scriptName, kScriptNameSize);
}

void qzScriptedComponent::Start() {
    qzComponent::Start();
    // A second Start keeps the existing thread and does not run the script again; after a failed
    // creation the next Start tries once more.
    if (m_thread) return;
    m_thread = qzScript::CreateThread();
    if (!m_thread) return;
    // The record's field need not end in a zero.
    char name[kScriptNameSize + 1];
    std::memcpy(name, m_scriptName, kScriptNameSize);
    name[kScriptNameSize] = 0;
    const CoroutineContext* context = qzScript::ThreadState(m_thread)->context;
    // CallFunction sets and clears the context around its call by itself, but DoFile only loads
    // and runs the chunk, so both steps are made by hand here.
    qzScript::CallReference(m_thread, qzScript::ReferenceSlot(qzScript::kSetCurrentCoroutineContext),
                            context ? &context->queue : nullptr);
    qzScript::DoFile(m_thread, name);
    qzScript::CallReference(m_thread, qzScript::ReferenceSlot(qzScript::kClearCurrentCoroutineContext),
                            nullptr);
}

void qzScriptedComponent::Update(float step) {
    if (!m_thread) return;
    ScriptThreadState* state = qzScript::ThreadState(m_thread);
    if (state->context) state->context->Update(step);
    if (state->sleepMode) qzScript::ResumeThread(m_thread);
    if (m_updateReference > 0) {
        ScriptArgumentQueue queue;
        // Queue order is argument order: the script function receives m_self, then the step.
        queue.Push(m_self);
        ScriptArgument argument;
        argument.type = ScriptArgument::kFloat;
        argument.value.number = step;
        queue.Push(argument);
        qzScript::CallFunction(m_thread, m_updateReference, &queue);
    }
}

void qzScriptedComponent::CallWithSelf(int32_t reference) {
    if (reference <= 0 || !m_thread) return;
    ScriptArgumentQueue queue;
    queue.Push(m_self);
    qzScript::CallFunction(m_thread, reference, &queue);
}

void qzScriptedComponent::OnAttach() {
    qzComponent::OnAttach();
    CallWithSelf(m_attachReference);
}

void qzScriptedComponent::OnDetach() {
    qzComponent::OnDetach();
    CallWithSelf(m_detachReference);
}
