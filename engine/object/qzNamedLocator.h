// A placed world object registered under a name, so that other objects can find it (FindNamedLocator)
// and hang it under their scene's root (AttachToRoot). A locator may carry a model component, given
// before it starts: Start sets the model's scrolling and fog bit from the record, AttachToRoot adds it
// as a component. One without a model leaves the model steps out.
#pragma once

#include <cstdint>

#include "engine/core/qzIntrusiveList.h"
#include "engine/object/qzWorldObject.h"

class qzModel;

class qzNamedLocator : public qzWorldObject {
    QZ_OBJECT_CLASS(qzNamedLocator, qzWorldObject, qzClassId::qzNamedLocator)

public:
    static constexpr uint32_t kNameSize = 32;
    // The game-object id a started locator takes.
    static constexpr int32_t kLocatorId = 30;

    qzNamedLocator() = default;
    // Leaves the registry, removes and deletes its model, then the world object's destruction.
    ~qzNamedLocator() override;

    // Slot 2: the world object's record, then the locator's flag byte, values and name
    // (qzNamedLocatorRecord).
    void ApplyDescriptor(const void* record) override;
    // Slot 7: id 30 and the registry's tail; then the model, when there is one, scrolls by the record's
    // two values (none when both are 0), loses its depth fog unless the record keeps the bit, and
    // counts as the locator's.
    void Start() override;
    // Slot 11: the entity's update, without the world object's time scale and state machine.
    void Update(float step) override;

    // The first time: the locator moves under its scene root's root entity; then, once, its model
    // becomes one of its components.
    void AttachToRoot();

    // Takes over model (deleted with the locator); only before Start, and only when it has none.
    bool SetModel(qzModel* model);
    qzModel* GetModel() const { return m_model; }
    bool IsModelAttached() const { return m_modelAttached; }
    bool IsModelAdded() const { return m_modelAdded; }

    // Never null; at most 31 characters.
    const char* GetLocatorName() const { return m_locatorName; }
    void SetLocatorName(const char* name);
    bool IsRegistered() const { return m_registryLink.owner != nullptr; }
    bool IsAttachedToRoot() const { return m_attachedToRoot; }
    uint8_t GetFlag() const { return m_flag; }
    bool KeepsNodeBit() const { return m_keepNodeBit; }
    const float* GetBlend() const { return m_blend; }

private:
    friend qzNamedLocator* FindNamedLocator(const char* name);

    uint8_t m_flag = 0;
    char m_locatorName[kNameSize] = {};
    qzListLink<qzNamedLocator> m_registryLink;
    bool m_attachedToRoot = false;
    qzModel* m_model = nullptr;
    bool m_modelAttached = false;
    bool m_modelAdded = false;
    bool m_keepNodeBit = false;
    float m_blend[2] = {};
    uint32_t m_parameters[6] = {};
    uint32_t m_parametersB[2] = {};
    uint8_t m_flagsA[6] = {};
    uint8_t m_flagsB[6] = {};
};

// The first registered locator whose name equals name exactly (case counts); null when none.
qzNamedLocator* FindNamedLocator(const char* name);
