// Feeds point lights of its owner's animation into the light table: up to four lights described by
// the property sets "light", "light1", "light2" and "light3" of the current frame's data (property
// mode), and one light from the circle entry "light" of an animation instance (named-entry mode).
// The owner hands it the frame data (its own, or a model's) and the instance; either may be none.
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"
#include "engine/render/qzLightTable.h"

class qzAnimInstance;

struct qzAnimFrameData;

// The named property sets of an animation's current frame, as the property mode reads them.
class qzLightFrameData {
public:
    virtual ~qzLightFrameData() = default;
    // The current frame's name; never null.
    virtual const char* FrameName() const = 0;
    // The property set of that name, or none.
    virtual const void* FindSet(const char* name) const = 0;
    // Up to count values of the property key of set, with its kind; false when the set has no such
    // property.
    virtual bool ReadValue(const void* set, const char* key, uint32_t* kind, float* values,
                           uint32_t count) const = 0;
};

// The light component's view of a model's frame data: property sets are the frame data's property
// groups found by the HashString of their names, values its properties read at the block's current
// time (integers as numbers). Frame data have no frame names: the name given is made of the block's
// records, so that the component counts its sets again whenever the model's records change.
class qzModelLightFrameData : public qzLightFrameData {
public:
    explicit qzModelLightFrameData(const qzAnimFrameData* block = nullptr) : m_block(block) {}

    void SetBlock(const qzAnimFrameData* block) { m_block = block; }
    const qzAnimFrameData* Block() const { return m_block; }

    const char* FrameName() const override;
    const void* FindSet(const char* name) const override;
    // Kind 3 (integer) or 8 (float); count elements of one key, read together.
    bool ReadValue(const void* set, const char* key, uint32_t* kind, float* values,
                   uint32_t count) const override;

private:
    const qzAnimFrameData* m_block;
    mutable char m_name[64] = {};
};

// One light's view of its property set.
struct qzLightPropertyReader {
    const qzLightFrameData* data = nullptr;
    const void* set = nullptr;

    // The first value of key, or fallback when it is missing.
    float Value(const char* key, float fallback = 0.0f) const;
    bool Read(const char* key, uint32_t* kind, float* values, uint32_t count) const {
        return data && set && data->ReadValue(set, key, kind, values, count);
    }
};

// Binds readers to the sets prefix, prefix1, prefix2 and prefix3 in turn, up to the first missing one;
// returns how many it bound (0 to 4).
uint32_t CountLightPropertySets(const char* prefix, const qzLightFrameData* data,
                                qzLightPropertyReader readers[4]);

class qzLightComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzLightComponent, qzComponent, qzClassId::qzLightComponent)

public:
    static constexpr uint32_t kMaxLights = 4;
    // The "active" property's kind that switches a light on.
    static constexpr uint32_t kActiveKind = 3;
    // Animation units are pixels, 64 to a world unit.
    static constexpr float kPixelsPerUnit = 64.0f;

    qzLightComponent();
    // Frees every slot it owns.
    ~qzLightComponent() override;

    // Slot 7: no lights, the default colours, prefix "light".
    void Start() override;
    // Slot 10: the property mode, then the named-entry mode.
    void Update(float step) override;

    void SetFrameData(const qzLightFrameData* data) { m_frameData = data; }
    // The property mode over a model's frame data (qzModel's groups), or none.
    void SetModelFrameData(const qzAnimFrameData* block) {
        m_modelFrameData.SetBlock(block);
        m_frameData = block ? &m_modelFrameData : nullptr;
    }
    void SetNamedInstance(const qzAnimInstance* instance) { m_namedInstance = instance; }
    // Uses a slot someone else owns for light i; it is never freed here.
    void BorrowSlot(uint32_t light, int32_t slot);

    uint32_t GetLightCount() const { return m_lightCount; }
    int32_t GetSlot(uint32_t light) const { return light < kMaxLights ? m_lights[light].ref.index : -1; }

    // The engine's default light colour, red, green, blue and alpha.
    static void SetDefaultLightColour(const float colour[4]);
    static const float* DefaultLightColour();

private:
    struct Light {
        int32_t borrowed = -1;
        qzLightTable::SlotRef ref;
    };

    void RunPropertyMode();
    void RunNamedEntryMode();
    void SetVisible(uint32_t light, bool visible);

    uint32_t m_lightCount = 0;
    Light m_lights[kMaxLights];
    const qzAnimInstance* m_namedInstance = nullptr;
    const qzLightFrameData* m_frameData = nullptr;
    qzModelLightFrameData m_modelFrameData;
    qzLightPropertyReader m_readers[kMaxLights];
    float m_defaultColours[kMaxLights][4] = {};
    float m_elapsed = 0.0f;
    char m_frameName[64] = {};
    char m_prefix[16] = "light";
};
