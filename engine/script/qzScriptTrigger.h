// A placed world object that runs script code when players come into its area: an enter script run
// as a script thread (it may wait across frames) and an exit script run to its end at once, in four
// slots (one shared by all players, or one per player in modes 4 and 7). While one of its scripts is
// resumed the host's current trigger and slot (CurrentScriptTrigger, CurrentScriptSlot) name this
// trigger and that slot, and only then.
//
// Modes: 0 and 1 always present (1 destroys itself once its enter script has finished, unless kept);
// 2 to 4 a player within the test radius (2 again on every entry, 3 once, 4 once per player); 5 to 7
// the same within the box. Players come from the scene root's player table. The two script texts are
// given by whoever creates the trigger; without an enter script it destroys itself at its first update.
// Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/qzMath.h"
#include "engine/object/qzWorldObject.h"
#include "engine/script/qzScript.h"

struct qzResourceHandle;

// What the trigger asks of the script host; tests put a recording one in its place.
struct qzScriptTriggerHost {
    lua_State* (*createThread)();
    int (*setInstanceScript)(lua_State* thread, const char* text, uint32_t size);
    // 1 while the thread waits or yielded.
    int (*resumeThread)(lua_State* thread);
    void (*releaseThread)(lua_State* thread);
    // The once-a-frame step of a running thread's context.
    void (*advanceThread)(lua_State* thread, float step);
};

class qzScriptTrigger : public qzWorldObject {
    QZ_OBJECT_CLASS(qzScriptTrigger, qzWorldObject, qzClassId::qzScriptTrigger)

public:
    static constexpr uint32_t kSlotCount = 4;
    static constexpr uint32_t kNameSize = 64;

    qzScriptTrigger() = default;
    // Releases every slot's thread and both script handles.
    ~qzScriptTrigger() override;

    // Slot 2: the world object's record, then the mode and the two script names (qzScriptTriggerRecord).
    void ApplyDescriptor(const void* record) override;
    // Slot 3: writes them back.
    void FillDescriptor(void* record) override;
    // Slot 11: presence, pending scripts, RunScripts, then the world object's update.
    void Update(float step) override;
    // Slot 22: a script trigger cannot be destroyed from outside; it destroys itself.
    void Destroy(uint32_t unused = 0) override;

    // Advances running threads, runs pending exit scripts, then pending enter scripts.
    void RunScripts(float step);

    // The scripts' texts (copied); an empty enter text means none.
    void SetScripts(std::string_view enterText, std::string_view exitText);
    uint32_t GetMode() const { return m_mode; }
    void SetMode(uint32_t mode) { m_mode = mode; }
    void SetKeep(bool keep) { m_keep = keep; }
    void SetBox(const Vec3& centre, const Vec3& halfExtents) {
        m_boxCentre = centre;
        m_boxHalfExtents = halfExtents;
    }
    const qzScriptTriggerSlot& GetSlot(uint32_t index) const {
        return m_slots[index < kSlotCount ? index : 0];
    }
    const char* GetEnterScriptName() const { return m_enterName; }
    const char* GetExitScriptName() const { return m_exitName; }

    // Null restores the script host's own operations.
    static void SetHost(const qzScriptTriggerHost* host);

private:
    bool IsPresent(uint32_t player) const;
    bool PerPlayer() const { return m_mode == 4 || m_mode == 7; }
    void Resume(qzScriptTriggerSlot& slot, lua_State* thread, int* result);
    void DestroySelf();

    // What every frame's RunScripts reads, on one cache line of its own: the four slots are 64 bytes.
    alignas(64) qzScriptTriggerSlot m_slots[kSlotCount];
    uint32_t m_mode = 0;
    char m_enterName[kNameSize] = {};
    char m_exitName[kNameSize] = {};
    qzResourceHandle* m_enterHandle = nullptr;
    std::string m_enterText;
    qzResourceHandle* m_exitHandle = nullptr;
    std::string m_exitText;
    bool m_keep = false;
    Vec3 m_boxCentre;
    Vec3 m_boxHalfExtents;
};
