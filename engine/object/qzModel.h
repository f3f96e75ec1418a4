// The model component: shows a model file (".qz3d"). Load creates the file's GPU resources, builds its
// node groups of lit meshes into two render layers and binds the skeleton's bone tracks to the
// groups' nodes; every update samples the tracks, rebuilds the node and world matrices and advances
// the animation time. Property groups of the node groups and the skeleton are read through
// FindNamedEntry. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/render/qzAnimEntryRef.h"
#include "engine/render/qzMeshRenderable.h"

struct qzResourceHandle;
class qzRenderLayer;

struct qzModelBoneTrack {
    uint32_t boneId = 0;
    int32_t parent = -1; // index in the model's track table
    uint32_t positionCount = 0, rotationCount = 0, thirdCount = 0;
    uint32_t flags = 0; // bit 0: drives the whole node group with the bone id
    uint32_t positionCursor = 0, rotationCursor = 0;
    const uint8_t* positions = nullptr;
    const uint8_t* rotations = nullptr; // rotationCount keys and the extra one
    const uint8_t* thirds = nullptr;
    Matrix4 matrix = Matrix4().InitIdentity();
};

struct qzModelNodeGroup {
    qzModelNodeGroup* next = nullptr;
    const uint8_t* record = nullptr;
    uint32_t nodeCount = 0;
    qzMeshRenderable* meshes = nullptr;
    std::vector<int32_t> nodeTracks; // track index per node, -1 for none
    std::vector<Matrix4> nodeMatrices;
    Matrix4 defaultNode = Matrix4().InitIdentity();
    int32_t groupTrack = -1; // the track bound to the whole group
    qzAnimFrameData frameData;
};

class qzModel : public qzComponent {
    QZ_OBJECT_CLASS(qzModel, qzComponent, qzClassId::qzModel)

public:
    static constexpr uint8_t kFlag_Visible = 0x1;
    static constexpr uint8_t kFlag_Scroll = 0x2;
    static constexpr float kDefaultBoundsMargin = 0.25f;
    // Longest model path kept for Start.
    static constexpr size_t kPathMax = 128;

    enum class LoadState { kEmpty, kLoaded, kFailed };

    qzModel();
    // Loads at once; null layers are the defaults (the scene and the lit-scene layer).
    qzModel(const char* path, qzRenderLayer* layerA, qzRenderLayer* layerB);
    ~qzModel() override;

    // Empties the model, then loads path from the engine's resource manager. False, with one log line,
    // when the resource is missing or its file is refused: the model then has no groups.
    bool Load(const char* path, qzRenderLayer* layerA, qzRenderLayer* layerB);
    // Releases the resource, the meshes, groups and tracks; with reset also the time, speed, margin,
    // loop fields, flags and layers go back to their defaults.
    void Unload(bool reset);
    // Slot 7: loads the stored path with the default layers when it is not empty.
    void Start() override;
    // Slot 10.
    void Update(float step) override;

    void SetVisible(bool visible);
    void SetTime(float t);
    void SetScroll(float uSpeed, float vSpeed);
    void SetNodeBit2(bool on);
    bool HasModelName(const char* name) const;
    // The name HasModelName compares with: the animation's resource, or none without an animation.
    const char* CurrentDataName() const;
    // The first group's frame data, which the named entries are read from.
    qzAnimFrameData& FirstFrameData() { return m_firstGroup.frameData; }
    // Links reference to the property group named name of the first group's frame data.
    void FindNamedEntry(qzAnimEntryRef& reference, const char* name);
    // Samples every track at the current time, in table order.
    void SampleTracks();
    // Stored for Start.
    void SetPath(const char* path);
    // Takes every mesh out of the groups into one chain (they stay in their layers); the model keeps
    // none.
    qzMeshRenderable* CollectMeshes();

    LoadState State() const { return m_state; }
    qzResourceHandle* Resource() const { return m_resource; }
    const qzModelNodeGroup& FirstGroup() const { return m_firstGroup; }
    uint32_t GroupCount() const;
    uint32_t MeshCount() const;
    const std::vector<qzModelBoneTrack>& Tracks() const { return m_tracks; }
    // Visible meshes go to layer A, or B when their texture carries the flag value 4.
    qzRenderLayer* LayerA() const { return m_layerA; }
    qzRenderLayer* LayerB() const { return m_layerB; }

    Quat rotation = kIdentityQuat;
    Vec3 scale = {1.0f, 1.0f, 1.0f};
    Vec3 position = kZeroVector;
    Matrix4 worldMatrix = Matrix4().InitIdentity();
    float length = 0.0f; // seconds; 0: no animation
    float speed = 1.0f;
    qzResourceHandle* secondResource = nullptr; // nothing here sets it; released with the model
    float time = 0.0f;
    float pauseTime = 0.0f;
    float boundsMargin = kDefaultBoundsMargin;
    Vec3 boundsCentre = kZeroVector;
    Vec3 boundsHalf = kZeroVector;
    int32_t loopLimit = -1; // compared unsigned: -1 never stops
    uint32_t loopCount = 0;
    uint8_t flags = kFlag_Visible;
    float scrollSpeed[2] = {0.0f, 0.0f};

private:
    void ResetDefaults();
    void BuildGroup(const uint8_t* record);
    void BindSkeleton(const uint8_t* record);
    void BindGroups();
    void PlaceMesh(qzMeshRenderable* mesh, bool add);
    qzRenderLayer* LayerFor(const qzMeshRenderable* mesh) const;

    qzModelNodeGroup m_firstGroup;
    bool m_firstGroupUsed = false;
    qzResourceHandle* m_resource = nullptr;
    const uint8_t* m_skeleton = nullptr;
    std::vector<qzModelBoneTrack> m_tracks;
    qzRenderLayer* m_layerA = nullptr;
    qzRenderLayer* m_layerB = nullptr;
    LoadState m_state = LoadState::kEmpty;
    char m_path[kPathMax] = {};
};
