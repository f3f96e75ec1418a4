// A component that gives its owner a script of its own: when the owner's tree starts it makes a script
// thread and runs the named script file on it; every frame it lets the scripts update their coroutines
// in that thread's context. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"
#include "engine/script/qzScript.h"

class qzScriptedComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzScriptedComponent, qzComponent, qzClassId::qzScriptedComponent)

public:
    static constexpr uint32_t kScriptNameSize = 128;

    qzScriptedComponent() = default;
    // Releases the references and the thread (the scripts clean up its context).
    ~qzScriptedComponent() override;

    // The 128-byte script name at byte 8 of the record.
    void ApplyDescriptor(const void* record) override;
    void FillDescriptor(void* record) override;
    // Makes the thread and runs the script file on it, within its context.
    void Start() override;
    // The coroutine update of the thread's context, then the update reference when there is one.
    void Update(float step) override;
    void OnAttach() override;
    void OnDetach() override;

    lua_State* GetThread() const { return m_thread; }

private:
    void CallWithSelf(int32_t reference);

    lua_State* m_thread = nullptr;
    int32_t m_attachReference = 0;
    int32_t m_updateReference = 0;
    int32_t m_detachReference = 0;
    int32_t m_otherReference = 0; // only released
    ScriptArgument m_self;
    char m_scriptName[kScriptNameSize] = {};
};
