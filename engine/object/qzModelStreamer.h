// Streams groups of static models in and out as they enter and leave two cones around the scene
// camera's view: a group is loaded inside the narrower load cone and dropped outside the wider keep
// cone, so one near the edge does not flicker. A loaded group keeps only the meshes of its model
// (the model object goes after its first update). Runs as the render list's pre-draw callback.
// Engine thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/qzMath.h"

class qzMeshRenderable;
class qzModelStreamComponent;
struct ViewCone;

// A streamed group's descriptor as the streamer reads it.
struct qzStreamedGroupDescriptor {
    static constexpr size_t kPosition = 16; // 3 f32
    static constexpr size_t kScale = 28;    // 3 f32
    static constexpr size_t kRotation = 40; // quaternion x, y, z, w
    static constexpr size_t kFogAllowed = 70;
    static constexpr size_t kSwitches = 73; // four u8, model flag bits 4, 8, 0x10, 0x20
    static constexpr size_t kClamp = 84;    // u32, 1: clamp addressing on every mesh
    static constexpr size_t kName = 120;    // NUL-terminated
    static constexpr size_t kMinSize = kName + 1;
};

struct qzStreamedGroup {
    Vec3 centre;
    float radius = 0.0f;
    uint32_t subtreeSize = 0; // groups below this one, which follow it
    uint8_t loaded = 0;
    const uint8_t* descriptor = nullptr;
    size_t descriptorSize = 0;
    qzMeshRenderable* meshes = nullptr;
};

class qzModelStreamer {
public:
    static constexpr uint32_t kMaxPendingLoads = 10;

    // Registers Update as the render list's pre-draw callback.
    explicit qzModelStreamer(qzModelStreamComponent* owner);
    // Unregisters it and releases every loaded group.
    ~qzModelStreamer();
    qzModelStreamer(const qzModelStreamer&) = delete;
    qzModelStreamer& operator=(const qzModelStreamer&) = delete;

    // The groups in depth-first order (loaded ones released first).
    void SetGroups(std::vector<qzStreamedGroup> groups);
    std::vector<qzStreamedGroup>& Groups() { return m_groups; }

    // The frame's walk against the scene layer's camera; nothing without one.
    void Update();
    // The walk against two given cones.
    void Walk(const ViewCone& load, const ViewCone& keep);
    void LoadGroup(uint32_t index);
    void ReleaseGroup(uint32_t index);
    void ReleaseSubtree(uint32_t index);

    static bool Inside(const ViewCone& cone, const Vec3& centre, float radius);

private:
    static void PreDraw(void* streamer);

    qzModelStreamComponent* m_owner;
    std::vector<qzStreamedGroup> m_groups;
};
