/*
 * Turns players entering and leaving an area into script runs. Update compares each player's
 * presence with that of the last frame and records changes as pending flags, and RunScripts then
 * acts on those flags in the same frame. An enter flag stays set until its script finishes, so a
 * waiting script is resumed on the next frame through the same path that started it. Thread work
 * goes through the replaceable table g_host.
 */
#include "engine/script/qzScriptTrigger.h"

#include <cmath>
#include <cstring>

#include "engine/core/qzServices.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/resource/qzResourceManager.h"

namespace {

void AdvanceThread(lua_State* thread, float step) {
    // Without an update function the context's update calls nothing: its record is not worth a visit.
    if (qzScript::ReferenceSlot(qzScript::kUpdateCoroutines) == qzScript::kNoReference) return;
    if (CoroutineContext* context = qzScript::ThreadState(thread)->context) context->Update(step);
}

const qzScriptTriggerHost kScriptHost = {&qzScript::CreateThread, &qzScript::SetInstanceScript,
                                         &qzScript::ResumeThread, &qzScript::ReleaseThread, &AdvanceThread};
const qzScriptTriggerHost* g_host = &kScriptHost;

// Text that fills the whole field loses its last character: 64 characters in a 64-byte field are
// copied as 63, so that the closing zero fits.
template <size_t N> void CopyName(char (&out)[N], const char (&field)[N]) {
    const std::string_view text = qzRecordText(field);
    memset(out, 0, N);
    memcpy(out, text.data(), text.size() < N ? text.size() : N - 1);
}

} // namespace

// With 8-byte pointers a slot is four flag bytes, four of padding and the pointer, 16 bytes in
// all, so four slots make 64.
static_assert(sizeof(qzScriptTriggerSlot) * qzScriptTrigger::kSlotCount == 64,
              "the slots fill one cache line");

// The pointer is kept, not a copy of the table, and all triggers share it. A thread is released
// through whichever host is set at that moment, so switch only while no trigger holds one.
void qzScriptTrigger::SetHost(const qzScriptTriggerHost* host) {
    g_host = host ? host : &kScriptHost;
}

qzScriptTrigger::~qzScriptTrigger() {
    for (qzScriptTriggerSlot& slot : m_slots) {
        if (slot.thread) g_host->releaseThread(slot.thread);
        slot.thread = nullptr;
    }
    qzResourceManager* resources = qzServices::ResourceManager();
    for (qzResourceHandle** handle : {&m_enterHandle, &m_exitHandle}) {
        if (*handle && resources) resources->Release(*handle);
        *handle = nullptr;
    }
}

void qzScriptTrigger::ApplyDescriptor(const void* record) {
    qzWorldObject::ApplyDescriptor(record);
    const auto r = qzReadRecord<qzScriptTriggerRecord>(record);
    m_mode = r.mode;
    CopyName(m_enterName, r.enterScript);
    CopyName(m_exitName, r.exitScript);
}

void qzScriptTrigger::FillDescriptor(void* record) {
    qzWorldObject::FillDescriptor(record);
    qzWriteRecordField(record, offsetof(qzScriptTriggerRecord, mode), m_mode);
    qzWriteRecordField(record, offsetof(qzScriptTriggerRecord, enterScript), m_enterName);
    qzWriteRecordField(record, offsetof(qzScriptTriggerRecord, exitScript), m_exitName);
}

void qzScriptTrigger::SetScripts(std::string_view enterText, std::string_view exitText) {
    m_enterText.assign(enterText);
    m_exitText.assign(exitText);
}

void qzScriptTrigger::Destroy(uint32_t) {}

void qzScriptTrigger::DestroySelf() {
    if (!IsDestroyRequested()) RequestDestroy();
}

bool qzScriptTrigger::IsPresent(uint32_t player) const {
    if (m_mode <= 1) return player == 0;
    if (m_mode > 7) return false;
    const qzSceneRoot* scene = GetSceneRoot();
    qzEntity* entity = scene ? scene->GetPlayer(player) : nullptr;
    if (!entity || !scene->IsPlayerActive(player)) return false;
    Vec3 at, self;
    entity->GetPosition(&at);
    GetPosition(&self);
    if (m_mode <= 4) {
        const Vec3 d = at - self;
        return std::sqrt(d.Dot(d)) <= GetTestRadius();
    }
    // The edge counts as inside: with the centre at x 10 and a half extent of 2, a player at 12 is
    // present and one at 12.5 is not.
    const Vec3 d = at - m_boxCentre;
    return std::fabs(d.x) <= m_boxHalfExtents.x && std::fabs(d.y) <= m_boxHalfExtents.y &&
           std::fabs(d.z) <= m_boxHalfExtents.z;
}

void qzScriptTrigger::Update(float step) {
    if (m_enterText.empty()) {
        DestroySelf();
        qzWorldObject::Update(step);
        return;
    }
    for (uint32_t j = 0; j < kSlotCount; ++j) {
        const bool present = IsPresent(j);
        // Outside modes 4 and 7 the pending flags go to slot 0, but inside is kept per player: in
        // mode 2, player 1 coming in sets m_slots[0].enterPending and m_slots[1].inside.
        qzScriptTriggerSlot& slot = m_slots[PerPlayer() ? j : 0];
        const bool inside = m_slots[j].inside != 0;
        if (present && !inside) slot.enterPending = 1;
        // Without an exit script, leaving sets no flag, so an enter script that is waiting goes on
        // running outside the area.
        if (!present && inside && !m_exitText.empty()) slot.exitPending = 1;
        m_slots[j].inside = present ? 1 : 0;
    }
    RunScripts(step);
    if (m_mode <= 1 && m_slots[0].done && !m_keep) DestroySelf();
    qzWorldObject::Update(step);
}

void qzScriptTrigger::Resume(qzScriptTriggerSlot& slot, lua_State* thread, int* result) {
    CurrentScriptTrigger = this;
    CurrentScriptSlot = &slot;
    *result = g_host->resumeThread(thread);
    CurrentScriptSlot = nullptr;
    CurrentScriptTrigger = nullptr;
}

void qzScriptTrigger::RunScripts(float step) {
    // A thread's host record lies a kilobyte before its state: both are asked for at once, not one
    // after the other.
    for (const qzScriptTriggerSlot& slot : m_slots) {
        if (!slot.thread) continue;
        __builtin_prefetch(qzScript::ThreadState(slot.thread));
        __builtin_prefetch(slot.thread);
    }
    for (qzScriptTriggerSlot& slot : m_slots) {
        if (slot.thread) g_host->advanceThread(slot.thread, step);

        if (slot.exitPending) {
            // An enter script that is still waiting is dropped here unfinished. Its done flag is
            // still clear, so the next entry starts it from the beginning, even in mode 3.
            if (slot.thread) g_host->releaseThread(slot.thread);
            slot.thread = nullptr;
            // Leaving ends the visit: the enter script does not start over outside the area.
            slot.enterPending = 0;
            if (lua_State* thread = g_host->createThread()) {
                g_host->setInstanceScript(thread, m_exitText.data(), uint32_t(m_exitText.size()));
                int result = 0;
                // The exit script gets this one resume: the result is not looked at, and a wait
                // inside the script ends with the release below.
                Resume(slot, thread, &result);
                g_host->releaseThread(thread);
            }
            slot.exitPending = 0;
            continue;
        }

        if (!slot.enterPending || slot.done) continue;
        if (!slot.thread) {
            slot.thread = g_host->createThread();
            // The enter flag stays set, so creation is tried again on the next frame.
            if (!slot.thread) continue;
            g_host->setInstanceScript(slot.thread, m_enterText.data(), uint32_t(m_enterText.size()));
        }
        int result = 0;
        Resume(slot, slot.thread, &result);
        if (result == 1) continue;
        g_host->releaseThread(slot.thread);
        slot.thread = nullptr;
        slot.done = 0;
        slot.enterPending = 0;
        // Modes 0, 2 and 5 leave done clear. In 2 and 5 a new entry then runs the script again; in
        // mode 0 presence does not end, so no new entry follows.
        if (m_mode == 1 || m_mode == 3 || m_mode == 4 || m_mode == 6 || m_mode == 7) slot.done = 1;
    }
}
