/*
 * Turns animation data into point lights in the shared light table, by two routes that run one
 * after the other in each update. The property route binds a reader to each numbered property set,
 * keeps those readers until the frame's name changes, and works out colour, pulse, position and
 * group mask from them. The named-entry route drives light 0 alone from a circle entry placed
 * relative to the scene transform. Both write through the same slot references, so when both
 * sources are set the named-entry route decides last about light 0.
 */
#include "engine/object/qzLightComponent.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/render/ModelFile.h"
#include "engine/render/qzAnimEntryRef.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzTransformStack.h"

namespace {

// Shared by all components. Start copies it, while the named-entry mode reads it afresh on each
// update, so a change shows there at once.
float g_defaultColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A float or integer entry's value as a float; fallback for none or another kind.
float NamedNumber(const qzAnimInstance* instance, const char* name, float fallback) {
    const uint8_t* data = instance->FindNamedEntryByName(name);
    switch (qzAnimNamedSet::Type(data)) {
    case kAnimNamed_Float:
        return qzAnimNamedSet::Float(data, 4);
    case kAnimNamed_Integer:
        return float(qzAnimNamedSet::U32(data, 4));
    default:
        return fallback;
    }
}

} // namespace

// The text lives in the object's own buffer, so the next call overwrites what an earlier one
// returned; copy it to keep it, as RunPropertyMode does.
const char* qzModelLightFrameData::FrameName() const {
    if (!m_block) return "";
    const void* const* s = reinterpret_cast<const void* const*>(m_block->slots);
    snprintf(m_name, sizeof m_name, "%p:%p:%p:%p", s[0], s[1], s[2], s[3]);
    return m_name;
}

// Names are matched by hash alone, without comparing the text.
const void* qzModelLightFrameData::FindSet(const char* name) const {
    if (!m_block || !name) return nullptr;
    return qzAnimFrameData::FindEntry(*m_block, HashString(name, strlen(name)));
}

bool qzModelLightFrameData::ReadValue(const void* set, const char* key, uint32_t* kind, float* values,
                                      uint32_t count) const {
    // On each failing path kind and values stay untouched, which lets callers preset their
    // fallbacks.
    if (!m_block || !set || !key || count == 0) return false;
    // A reference of our own onto the set, never linked into the block's live list.
    qzAnimEntryRef reference;
    reference.owner = const_cast<qzAnimFrameData*>(m_block);
    reference.group = static_cast<const uint8_t*>(set);
    qzAnimLookupCache cache;
    cache.key = HashString(key, strlen(key));
    const uint8_t type = reference.GetValueType(cache);
    if (type != ModelFile::kValue_Integer && type != ModelFile::kValue_Float) return false;
    // All the values must sit in one element: a count of 4 asks for 16 bytes, so a property
    // holding fewer fails as a whole.
    const uint8_t* element = reference.GetValueAtTime(cache, 4 * count);
    if (!element) return false;
    *kind = type;
    for (uint32_t i = 0; i < count; ++i)
        values[i] = type == ModelFile::kValue_Float ? ModelFile::F32(element, 4 * i)
                                                    : float(ModelFile::U32(element, 4 * i));
    return true;
}

// The kind is dropped here, so an integer 1 and a float 1.0 read the same; callers that care use
// Read.
float qzLightPropertyReader::Value(const char* key, float fallback) const {
    uint32_t kind = 0;
    float value = fallback;
    return Read(key, &kind, &value, 1) ? value : fallback;
}

// Stops at the first gap: with "light", "light1" and "light3" present it returns 2, and "light3"
// is not reached. Readers past the returned count keep their old contents, so callers must go by
// the count.
uint32_t CountLightPropertySets(const char* prefix, const qzLightFrameData* data,
                                qzLightPropertyReader readers[4]) {
    if (!prefix || !data) return 0;
    char name[64];
    for (uint32_t i = 0; i < qzLightComponent::kMaxLights; ++i) {
        if (i == 0)
            snprintf(name, sizeof name, "%s", prefix);
        else
            snprintf(name, sizeof name, "%s%d", prefix, int(i));
        const void* set = data->FindSet(name);
        if (!set) return i;
        readers[i].data = data;
        readers[i].set = set;
    }
    return qzLightComponent::kMaxLights;
}

// Reads four floats, so colour must point at a full red, green, blue and alpha set.
void qzLightComponent::SetDefaultLightColour(const float colour[4]) {
    memcpy(g_defaultColour, colour, sizeof g_defaultColour);
}

const float* qzLightComponent::DefaultLightColour() {
    return g_defaultColour;
}

qzLightComponent::qzLightComponent() {
    Start();
}

qzLightComponent::~qzLightComponent() {
    for (Light& light : m_lights) {
        // A slot is borrowed exactly while the index equals the borrowed one; if the reference has
        // since moved to another slot, that one is freed as our own.
        if (light.ref.index >= 0 && light.ref.index != light.borrowed) qzLightTable::Free(light.ref.index);
        light.ref.index = -1;
    }
}

void qzLightComponent::Start() {
    m_lightCount = 0;
    for (auto& colour : m_defaultColours) memcpy(colour, g_defaultColour, sizeof colour);
    snprintf(m_prefix, sizeof m_prefix, "%s", "light");
}

// Records the slot twice: the copy in borrowed is what the destructor compares against to leave it
// alone.
void qzLightComponent::BorrowSlot(uint32_t light, int32_t slot) {
    if (light >= kMaxLights) return;
    m_lights[light].borrowed = slot;
    m_lights[light].ref.index = slot;
}

// Does nothing for a light that has no slot yet, so the run methods may switch lights off without
// checking. The light index itself is not checked and must be below kMaxLights.
void qzLightComponent::SetVisible(uint32_t light, bool visible) {
    const int32_t slot = m_lights[light].ref.index;
    if (slot < 0 || slot >= int32_t(qzLightTable::kSlotCount)) return;
    uint32_t& flags = qzLightTable::Get().flags[slot];
    flags = visible ? flags | qzLightTable::kFlag_On : flags & ~qzLightTable::kFlag_On;
}

void qzLightComponent::Update(float step) {
    // Only the pulse of the property mode uses this clock, but it runs in either mode.
    m_elapsed += step;
    if (m_frameData) RunPropertyMode();
    if (m_namedInstance) RunNamedEntryMode();
}

void qzLightComponent::RunPropertyMode() {
    const char* frameName = m_frameData->FrameName();
    // The stored copy holds at most 63 characters, so only that many are compared; otherwise a
    // longer name would differ on each update and force a recount.
    if (strncmp(frameName, m_frameName, sizeof m_frameName - 1) != 0) {
        snprintf(m_frameName, sizeof m_frameName, "%s", frameName);
        // The readers keep raw set pointers between updates, so they stay right only as long as a
        // change of records also changes the frame's name.
        m_lightCount = CountLightPropertySets(m_prefix, m_frameData, m_readers);
    }
    for (uint32_t i = 0; i < m_lightCount; ++i) {
        const qzLightPropertyReader& reader = m_readers[i];
        uint32_t kind = 0;
        float active = 0.0f;
        // Both the kind and the value must match: a float property of 1.0 does not switch the
        // light on, an integer 1 does.
        if (!reader.Read("active", &kind, &active, 1) || kind != kActiveKind || active != 1.0f) {
            SetVisible(i, false);
            continue;
        }
        // Holds x, y, z and radius, starting from zeros in case the property cannot be read.
        float shape[4] = {};
        uint32_t shapeKind = 0;
        reader.Read("shape", &shapeKind, shape, 4);
        // A set without this property reads as type 0, the one type placed below.
        const float type = reader.Value("lighttype");
        const float speed = reader.Value("pulsespeed");
        const float low = reader.Value("pulsmin");
        const float high = reader.Value("pulsemax");
        // A speed of 0 has no period: the light stays at full intensity.
        const float wave =
            speed != 0.0f ? std::sin(m_elapsed * 2.0f * float(M_PI) / speed) * 0.5f + 0.5f : 1.0f;
        // The speed is a period, not a rate. With speed 2, low 0.2 and high 1.0, the intensity is
        // 0.6 at time 0, 1.0 at 0.5 and 0.2 at 1.5. With both limits missing it is 0 and the light
        // is black.
        const float intensity = wave * (high - low) + low;
        const float colour[4] = {reader.Value("red") * intensity, reader.Value("green") * intensity,
                                 reader.Value("blue") * intensity, 1.0f};
        if (type == 0.0f)
            qzLightTable::Set(&m_lights[i].ref, shape[3], {shape[0], shape[1], shape[2]}, colour);
        SetVisible(i, true);
        // Read only after Set, which is handed the reference and may change its index.
        const int32_t slot = m_lights[i].ref.index;
        if (slot >= 0 && slot < int32_t(qzLightTable::kSlotCount)) {
            static const char* const kGroups[4] = {"group1", "group2", "group3", "group4"};
            // One bit per group whose value is exactly 1: group1 and group3 give binary 0101,
            // which is 5.
            uint32_t mask = 0;
            for (uint32_t g = 0; g < 4; ++g) {
                if (reader.Value(kGroups[g]) == 1.0f) mask |= 1u << g;
            }
            qzLightTable::Get().kindMask[slot] = mask;
        }
    }
    // Lights left over from a frame with more sets are switched off but keep their slots for later
    // frames.
    for (uint32_t i = m_lightCount; i < kMaxLights; ++i) SetVisible(i, false);
}

void qzLightComponent::RunNamedEntryMode() {
    const uint8_t* entry = m_namedInstance->FindNamedEntryByName("light");
    // An entry of another kind counts as no light, and light 0 goes dark.
    if (qzAnimNamedSet::Type(entry) != kAnimNamed_Circle) {
        SetVisible(0, false);
        return;
    }
    float colour[4];
    memcpy(colour, g_defaultColour, sizeof colour);
    colour[0] = NamedNumber(m_namedInstance, "light_red", colour[0]);
    colour[1] = NamedNumber(m_namedInstance, "light_green", colour[1]);
    colour[2] = NamedNumber(m_namedInstance, "light_blue", colour[2]);
    Vec3 top;
    Quat rotation;
    Vec3 scale;
    qzTransformStack::Top(qzTransformStack::kSceneStack, &top, &rotation, &scale);
    // Only the translation of the scene transform is used; its rotation and scale do not affect
    // the offset. A circle at x 128 lies 2 units to the side, and a radius of 32 becomes 0.5.
    const Vec3 position = top + Vec3{qzAnimNamedSet::Float(entry, 4) / kPixelsPerUnit,
                                     qzAnimNamedSet::Float(entry, 8) / kPixelsPerUnit, 0.0f};
    const float radius = qzAnimNamedSet::Float(entry, 12) / kPixelsPerUnit;
    // Without a slot the index must not be used for the mask below.
    if (!qzLightTable::Set(&m_lights[0].ref, radius, position, colour)) return;
    SetVisible(0, true);
    uint32_t mask = 0;
    // Group 1 is on unless the animation says otherwise, so one that names no groups gets mask 1.
    // Unlike in the property mode, any value other than 0 counts as on.
    if (NamedNumber(m_namedInstance, "light_group1", 1.0f) != 0.0f) mask |= 1;
    if (NamedNumber(m_namedInstance, "light_group2", 0.0f) != 0.0f) mask |= 2;
    if (NamedNumber(m_namedInstance, "light_group3", 0.0f) != 0.0f) mask |= 4;
    if (NamedNumber(m_namedInstance, "light_group4", 0.0f) != 0.0f) mask |= 8;
    qzLightTable::Get().kindMask[m_lights[0].ref.index] = mask;
}
