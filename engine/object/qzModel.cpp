/*
 * Builds a drawable, animated model from the records of a model file and keeps it moving. Loading
 * turns node group records into a chain of groups with their meshes, turns the skeleton into bone
 * tracks, and only then ties groups to tracks by id. Each update samples the tracks at the current
 * time, passes the matrices on to the meshes and advances the clock last, so what is drawn belongs
 * to the time before the step. Tracks and groups point straight into the file's bytes, so the
 * resource stays held until the model is unloaded. The first group is embedded in the model and
 * counts only while m_firstGroupUsed is set; later ones are allocated.
 */
#include "engine/object/qzModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/render/ModelFile.h"
#include "engine/render/qzGpuHandleTable.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"

namespace {

// The smallest normal float, added to a key interval before dividing by it; for an ordinary
// interval such as 0.5 it vanishes in rounding.
constexpr float kTinyFloat = 1.17549435e-38f;
// The texture flag that sends a mesh to the second layer.
constexpr uint32_t kTextureSecondLayer = 4;

// The node set of meshes without nodes of their own: identities, as many as a draw sends.
const Matrix4& IdentityMatrices() {
    struct Set {
        Set() {
            for (Matrix4& m : m) m.SetIdentity();
        }
        Matrix4 m[qzMeshRenderable::kMaxBones];
    };
    // Built on the first call and shared by all models, so nobody may write through the pointer
    // meshes get.
    static const Set set;
    return set.m[0];
}

// Copied bytewise because file data need not be aligned; the element order in the file must be
// that of Matrix4.
Matrix4 ReadMatrix(const uint8_t* at) {
    Matrix4 m;
    memcpy(&m.m[0][0], at, sizeof m.m);
    return m;
}

Vec3 ReadVec3(const uint8_t* record, size_t at) {
    return {ModelFile::F32(record, at), ModelFile::F32(record, at + 4), ModelFile::F32(record, at + 8)};
}

// The key pair around t among count keys of size bytes (time first), searched from cursor onwards and
// wrapping; the fraction between them.
void FindKeys(const uint8_t* keys, uint32_t count, size_t size, float t, uint32_t* cursor, uint32_t* k0,
              float* fraction) {
    *k0 = 0;
    *fraction = 0.0f;
    // With no key or a single one the answer is key 0 and fraction 0.
    if (count < 2) return;
    const uint32_t pairs = count - 1;
    auto timeOf = [&](uint32_t k) { return ModelFile::F32(keys, size * k); };
    if (t <= timeOf(0)) {
        *cursor = 0;
        return;
    }
    // From the last key on, k0 is that key itself, so there is no key k0 + 1 and callers must
    // check before reading it.
    if (t >= timeOf(pairs)) {
        *k0 = pairs;
        *cursor = pairs - 1;
        return;
    }
    // Playback mostly moves forward, so the last pair is tried first. With keys at 0, 1, 2 and 3,
    // cursor 2 and time 0.5, the search tries pair 2, wraps to pair 0 and finds fraction 0.5. A
    // time that is not a number matches no pair and leaves key 0.
    uint32_t i = *cursor < pairs ? *cursor : 0;
    for (uint32_t n = 0; n < pairs; ++n, i = (i + 1) % pairs) {
        const float t0 = timeOf(i), t1 = timeOf(i + 1);
        if (t0 <= t && t < t1) {
            *cursor = i;
            *k0 = i;
            *fraction = (t - t0) / (t1 - t0 + kTinyFloat);
            return;
        }
    }
}

// Whole lengths in t: none for a negative time or one that is not a number, at most the counter's range.
uint32_t WholeLoops(float t, float length) {
    // The length must not be 0; callers return early in that case. Time 5 over length 2 gives 2.
    const float loops = std::trunc(t / length);
    // Written as a negated test so that a value that is not a number also ends here, before the
    // conversion to an integer.
    if (!(loops >= 1.0f)) return 0;
    return loops >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(loops);
}

} // namespace

qzModel::qzModel() = default;

qzModel::qzModel(const char* path, qzRenderLayer* layerA, qzRenderLayer* layerB) {
    SetPath(path);
    Load(path, layerA, layerB);
}

// Unloading keeps the references linked to the embedded group, so that they outlive a reload; here
// that list goes away with the model and must be cleared separately.
qzModel::~qzModel() {
    Unload(false);
    NodeList::ClearNodes(m_firstGroup.frameData);
}

// A null path or one without room for its terminator leaves the stored path empty, and Start then
// loads nothing.
void qzModel::SetPath(const char* path) {
    m_path[0] = 0;
    if (path && strlen(path) < kPathMax) memcpy(m_path, path, strlen(path) + 1);
}

void qzModel::ResetDefaults() {
    time = 0.0f;
    speed = 1.0f;
    boundsMargin = kDefaultBoundsMargin;
    // Compared as unsigned, -1 becomes 4294967295, which in practice means no limit.
    loopLimit = -1;
    loopCount = 0;
    flags = kFlag_Visible;
}

qzRenderLayer* qzModel::LayerFor(const qzMeshRenderable* mesh) const {
    return (mesh->TextureFlags() & kTextureSecondLayer) ? m_layerB : m_layerA;
}

// Adding needs the mesh's texture to pick a layer, while removal takes it out of all layers,
// whichever it was in. Without a layer the mesh is simply not placed.
void qzModel::PlaceMesh(qzMeshRenderable* mesh, bool add) {
    if (add) {
        if (qzRenderLayer* layer = LayerFor(mesh)) layer->Add(mesh);
    } else {
        mesh->RemoveFromAllLayers();
    }
}

bool qzModel::Load(const char* path, qzRenderLayer* layerA, qzRenderLayer* layerB) {
    // Also resets speed, flags, margin and loop settings, so whatever a caller sets must be set
    // after loading.
    Unload(true);
    m_layerA = layerA ? layerA : qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    m_layerB = layerB ? layerB : qzRenderList::Layer(qzRenderLayer::kBit_LitScene);
    qzResourceManager* resources = qzServices::ResourceManager();
    qzResourceHandle* handle = resources && path ? resources->Acquire(path) : nullptr;
    // Stored before the checks, so that after a failure the next unload still releases it.
    m_resource = handle;
    if (!handle || !handle->IsLoaded() || !handle->data) {
        qzPrintf("qzModel::Load(ERROR) : no model data for %s\n", path ? path : "(none)");
        m_state = LoadState::kFailed;
        return false;
    }
    // A refused file has had its one line from the check.
    if (!ModelFile::Prepare(handle)) {
        m_state = LoadState::kFailed;
        return false;
    }

    const uint8_t* file = handle->data;
    const uint8_t* root = file + ModelFile::kRootAt;
    qzGpuHandleTable& table = qzGpuHandleTable::Global();
    // The load holds each resource it creates, so that meshes made meanwhile find it by its keys.
    std::vector<qzGpuHandleSlot*> held;
    const uint32_t count = ModelFile::ChildCount(root);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = ModelFile::Child(root, i);
        const uint32_t kind = ModelFile::KindOf(record);
        if (kind >= ModelFile::kTexture && kind <= ModelFile::kOtherResource) {
            qzGpuTypedDescriptor descriptor;
            // The record may extend at most to the end of the file, hence the remaining byte
            // count.
            if (qzGpuTypedDescriptor::FromRecord(record, size_t(file + handle->size - record), file,
                                                 handle->size, &descriptor))
                if (qzGpuHandleSlot* slot = table.CreateTyped(descriptor, handle)) held.push_back(slot);
        } else if (kind == ModelFile::kNodeGroup) {
            BuildGroup(record);
        } else if (kind == ModelFile::kSkeleton) {
            // A further skeleton record replaces the tracks and bounds of an earlier one.
            BindSkeleton(record);
        }
    }
    // Has to wait for the whole loop, since the skeleton may come before or after the groups in
    // the file.
    BindGroups();
    // By now the meshes have been given their resources, so the load can let go of its own holds.
    for (qzGpuHandleSlot* slot : held) table.Drop(slot);
    m_state = LoadState::kLoaded;
    return true;
}

void qzModel::BuildGroup(const uint8_t* record) {
    qzModelNodeGroup* group = &m_firstGroup;
    // The embedded group is filled first; others are appended at the tail, so the chain keeps file
    // order.
    if (m_firstGroupUsed) {
        group = new qzModelNodeGroup;
        qzModelNodeGroup* last = &m_firstGroup;
        while (last->next) last = last->next;
        last->next = group;
    }
    m_firstGroupUsed = true;
    const qzResourceHandle* handle = m_resource;
    group->record = record;
    group->nodeCount = ModelFile::U32(record, ModelFile::kGroup_NodeCount);
    // This only warns: the count is kept and matrices are allocated for all nodes.
    if (group->nodeCount > qzMeshRenderable::kMaxBones)
        qzPrintf("qzModel::Load(WARNING) : a node group of %s has %u nodes; %u are drawn\n", handle->name,
                 group->nodeCount, qzMeshRenderable::kMaxBones);
    group->nodeMatrices.assign(group->nodeCount, Matrix4().InitIdentity());
    // A track index of -1 means none; BindGroups fills in those it finds.
    group->nodeTracks.assign(group->nodeCount, -1);
    group->groupTrack = -1;
    // Only a starting value: a node data child, handled below, replaces it.
    group->defaultNode = ReadMatrix(record + ModelFile::kGroup_NodeData);
    // The first slot is the group's record; BindGroups puts the skeleton in the second. MarkLive
    // follows each such change of the slots.
    group->frameData.slots[0] = record;
    group->frameData.fileStart = handle->data;
    group->frameData.fileEnd = handle->data + handle->size;
    group->frameData.MarkLive();

    qzGpuHandleTable& table = qzGpuHandleTable::Global();
    auto find = [&](const uint8_t* mesh, size_t at) -> qzGpuHandleSlot* {
        const uint32_t k0 = ModelFile::U32(mesh, at), k1 = ModelFile::U32(mesh, at + 4);
        // A key pair of zeros names no resource, so the mesh goes without one.
        return (k0 || k1) ? table.FindOrLoad(k0, k1) : nullptr;
    };
    const uint32_t children = ModelFile::ChildCount(record);
    for (uint32_t i = 0; i < children; ++i) {
        const uint8_t* child = ModelFile::Child(record, i);
        const uint32_t kind = ModelFile::KindOf(child);
        if (kind == ModelFile::kNodeData) {
            // The matrix starts 8 bytes into the block, just as node ids and bone keys do in
            // theirs.
            group->defaultNode = ReadMatrix(ModelFile::Pointer(child, ModelFile::kNodeData_Pointer) + 8);
            continue;
        }
        if (kind != ModelFile::kMesh) continue;
        auto* mesh = new qzMeshRenderable(&table);
        // Pushed at the front, so the list runs in reverse file order.
        mesh->next = group->meshes;
        group->meshes = mesh;
        const Vec3 low = ReadVec3(child, ModelFile::kMesh_Min), high = ReadVec3(child, ModelFile::kMesh_Max);
        mesh->SetLocalBounds({(low + high) * 0.5f, (high - low) * 0.5f});
        // Stands in until the first update hands over the group's own matrices.
        mesh->bones = &IdentityMatrices();
        mesh->boneCount = group->nodeCount;
        for (auto [at, set] : {std::pair{ModelFile::kMesh_TextureKey, &qzMeshRenderable::SetTexture},
                               std::pair{ModelFile::kMesh_VertexKey, &qzMeshRenderable::SetVertexBuffer},
                               std::pair{ModelFile::kMesh_IndexKey, &qzMeshRenderable::SetIndexBuffer}}) {
            if (qzGpuHandleSlot* slot = find(child, at)) {
                (mesh->*set)(slot);
                // Dropped only after the setter has run, so the resource stays held while the mesh
                // takes it.
                table.Drop(slot);
            }
        }
        // Must follow the texture setter, because the layer is chosen by the texture's flags.
        if (flags & kFlag_Visible) PlaceMesh(mesh, true);
    }
}

void qzModel::BindSkeleton(const uint8_t* record) {
    m_skeleton = record;
    time = 0.0f;
    length = ModelFile::F32(record, ModelFile::kSkel_Length);
    const Vec3 low = ReadVec3(record, ModelFile::kSkel_Min), high = ReadVec3(record, ModelFile::kSkel_Max);
    const Vec3 margin = {boundsMargin, boundsMargin, boundsMargin};
    boundsCentre = (low + high) * 0.5f;
    // The margin widens the box on each side: from -1 to 3 with a margin of 0.5 gives centre 1 and
    // half size 2.5.
    boundsHalf = (high - low) * 0.5f + margin;
    loopLimit = -1;
    loopCount = 0;
    SetTime(0.0f);

    m_tracks.clear();
    const uint32_t children = ModelFile::ChildCount(record);
    for (uint32_t i = 0; i < children; ++i) {
        const uint8_t* child = ModelFile::Child(record, i);
        if (ModelFile::KindOf(child) != ModelFile::kBoneTrack) continue;
        qzModelBoneTrack track;
        track.boneId = ModelFile::U32(child, ModelFile::kTrack_BoneId);
        // A stored 0xFFFFFFFF becomes -1, which SampleTracks takes as having no parent.
        track.parent = int32_t(ModelFile::U32(child, ModelFile::kTrack_Parent));
        track.positionCount = ModelFile::U32(child, ModelFile::kTrack_PositionCount);
        track.rotationCount = ModelFile::U32(child, ModelFile::kTrack_RotationCount);
        track.thirdCount = ModelFile::U32(child, ModelFile::kTrack_ThirdCount);
        track.flags = ModelFile::U32(child, ModelFile::kTrack_Flags);
        if (const uint8_t* data = ModelFile::Pointer(child, ModelFile::kTrack_Keys)) {
            // Behind 8 leading bytes the three key arrays lie back to back, so each start depends
            // on the counts before it.
            const uint8_t* keys = data + 8;
            if (track.positionCount) track.positions = keys;
            keys += size_t(track.positionCount) * ModelFile::kPositionKeySize;
            if (track.rotationCount) track.rotations = keys;
            // The rotation count is one less than the keys stored: a count of 3 means 4 keys,
            // while 0 means none at all.
            keys += track.rotationCount ? size_t(track.rotationCount + 1) * ModelFile::kRotationKeySize : 0;
            // Third keys are never sampled; their size is not known here.
            if (track.thirdCount) track.thirds = keys;
        }
        // Parent numbers index this list, which counts bone tracks only and skips other children.
        m_tracks.push_back(track);
    }
}

void qzModel::BindGroups() {
    // Without a skeleton all track indices stay -1 and the groups hold their default pose.
    if (!m_skeleton) return;
    for (qzModelNodeGroup* group = &m_firstGroup; group && m_firstGroupUsed; group = group->next) {
        // Only tracks with flag bit 0 can carry a whole group, and the last match wins; for nodes,
        // below, the first one does.
        for (size_t t = 0; t < m_tracks.size(); ++t)
            if ((m_tracks[t].flags & 1) &&
                m_tracks[t].boneId == ModelFile::U32(group->record, ModelFile::kGroup_Id))
                group->groupTrack = int32_t(t);
        const uint8_t* ids = ModelFile::Pointer(group->record, ModelFile::kGroup_NodeIds);
        for (uint32_t n = 0; n < group->nodeCount && ids; ++n) {
            const uint32_t id = ModelFile::U32(ids, 8 + 4 * size_t(n));
            for (size_t t = 0; t < m_tracks.size(); ++t)
                if (m_tracks[t].boneId == id) {
                    group->nodeTracks[n] = int32_t(t);
                    break;
                }
        }
        group->frameData.slots[1] = m_skeleton;
        group->frameData.MarkLive();
    }
}

void qzModel::Unload(bool reset) {
    qzResourceManager* resources = qzServices::ResourceManager();
    for (qzResourceHandle** handle : {&m_resource, &secondResource}) {
        if (*handle && resources) resources->Release(*handle);
        *handle = nullptr;
    }
    for (qzModelNodeGroup* group = &m_firstGroup; group;) {
        for (qzMeshRenderable* mesh = group->meshes; mesh;) {
            // The link is read before the mesh that holds it is deleted.
            qzMeshRenderable* next = mesh->next;
            delete mesh; // leaves every layer
            mesh = next;
        }
        qzModelNodeGroup* next = group->next;
        if (group != &m_firstGroup) {
            // Allocated groups disappear here, so references linked to them are cleared first.
            NodeList::ClearNodes(group->frameData);
            delete group;
        }
        group = next;
    }
    // The assignment below would wipe the head of the reference list, so it is carried across;
    // references from FindNamedEntry thus stay linked through a reload.
    qzAnimEntryRef* live = m_firstGroup.frameData.live;
    m_firstGroup = qzModelNodeGroup();
    m_firstGroup.frameData.live = live;
    m_firstGroup.frameData.MarkLive();
    m_firstGroupUsed = false;
    m_tracks.clear();
    m_skeleton = nullptr;
    length = 0.0f;
    m_state = LoadState::kEmpty;
    if (reset) ResetDefaults();
}

// Loads the stored path again onto the default layers; without a path the model is left as it is.
void qzModel::Start() {
    if (m_path[0]) {
        char path[kPathMax];
        memcpy(path, m_path, kPathMax);
        Load(path, nullptr, nullptr);
    }
}

void qzModel::SampleTracks() {
    // One pass in list order, so a parent must come before its children; otherwise they are built
    // on its matrix from the previous update.
    for (qzModelBoneTrack& track : m_tracks) {
        Vec3 at = kZeroVector;
        if (track.positions) {
            uint32_t k0 = 0;
            float f = 0.0f;
            FindKeys(track.positions, track.positionCount, ModelFile::kPositionKeySize, time,
                     &track.positionCursor, &k0, &f);
            const Vec3 p0 = ReadVec3(track.positions, ModelFile::kPositionKeySize * k0 + 4);
            // On the last key there is no next one to read, so the position stays at that key.
            const Vec3 p1 = k0 + 1 < track.positionCount
                                ? ReadVec3(track.positions, ModelFile::kPositionKeySize * (k0 + 1) + 4)
                                : p0;
            at = p0 + (p1 - p0) * f;
        }
        Quat turn = kIdentityQuat;
        if (track.rotations) {
            uint32_t k0 = 0;
            float f = 0.0f;
            // Passes the stored number of keys, one more than the count, so the last valid index
            // is rotationCount itself.
            FindKeys(track.rotations, track.rotationCount + 1, ModelFile::kRotationKeySize, time,
                     &track.rotationCursor, &k0, &f);
            auto quat = [&](uint32_t k) {
                const uint8_t* q = track.rotations + ModelFile::kRotationKeySize * k + 4;
                return Quat{ModelFile::F32(q, 0), ModelFile::F32(q, 4), ModelFile::F32(q, 8),
                            ModelFile::F32(q, 12)};
            };
            const Quat q0 = quat(k0);
            if (k0 < track.rotationCount)
                QuatSlerp(q0, quat(k0 + 1), f, &turn);
            else
                turn = q0.Normalised();
        }
        Matrix4 local;
        turn.ToMatrix(local);
        // The translation goes into the last column, so in a product the right-hand matrix applies
        // first: local, then parent.
        local.m[0][3] = at.x;
        local.m[1][3] = at.y;
        local.m[2][3] = at.z;
        // A parent outside the list, or the track itself, makes it a root.
        if (track.parent >= 0 && size_t(track.parent) < m_tracks.size() && &m_tracks[track.parent] != &track)
            Matrix4::Multiply(track.matrix, m_tracks[track.parent].matrix, local);
        else
            track.matrix = local;
    }
}

void qzModel::Update(float step) {
    SampleTracks();
    qzTransformStack::ComposeMatrixFlags(position, rotation, scale, nullptr, nullptr, nullptr, GetGroupMask(),
                                         &worldMatrix);
    for (qzModelNodeGroup* group = &m_firstGroup; group && m_firstGroupUsed; group = group->next) {
        if (group->nodeCount) {
            for (uint32_t n = 0; n < group->nodeCount; ++n) {
                const int32_t t = group->nodeTracks[n];
                // Nodes whose id matched no track stay at the group's default matrix.
                if (t >= 0)
                    Matrix4::Multiply(group->nodeMatrices[n], group->defaultNode, m_tracks[t].matrix);
                else
                    group->nodeMatrices[n] = group->defaultNode;
            }
        }
        Matrix4 meshWorld = worldMatrix;
        // A group without nodes moves rigidly: default matrix first, then its track, then the
        // model's world matrix.
        if (!group->nodeCount && group->groupTrack >= 0) {
            Matrix4 bound;
            Matrix4::Multiply(bound, m_tracks[group->groupTrack].matrix, group->defaultNode);
            Matrix4::Multiply(meshWorld, worldMatrix, bound);
        }
        for (qzMeshRenderable* mesh = group->meshes; mesh; mesh = mesh->next) {
            mesh->SetWorldMatrix(meshWorld);
            if (group->nodeCount) {
                // Meshes with nodes move with the bones, so they take the skeleton's widened box
                // instead of their own.
                mesh->SetLocalBounds({boundsCentre, boundsHalf});
                // Points into the group's vector, so the vector must not be resized while meshes
                // use it.
                mesh->bones = group->nodeMatrices.data();
            } else {
                mesh->bones = &IdentityMatrices();
            }
            mesh->boneCount = group->nodeCount;
            if (flags & kFlag_Scroll) {
                mesh->texTransform[2] += scrollSpeed[0] * step;
                mesh->texTransform[3] += scrollSpeed[1] * step;
            }
        }
        // Properties read through this frame data are sampled at this time, so it is set before
        // the clock moves on.
        group->frameData.currentTime = time;
    }

    // Once the loop limit is reached the clock stands still; a model without a length never starts
    // it.
    if (length == 0.0f || loopCount >= uint32_t(loopLimit)) return;
    if (pauseTime > 0.0f) {
        // The pause uses up whole steps: 0.1 left and a step of 0.5 still skips this update, and
        // time moves again on the next.
        pauseTime -= step;
        return;
    }
    time += step * speed;
    loopCount += WholeLoops(time, length);
    // With length 2, going from 1.5 to 2.5 counts one loop and wraps to 0.5. If that loop reaches
    // the limit, time stays at 2.5 and the tracks hold their last keys.
    if (loopCount < uint32_t(loopLimit)) time = std::fmod(time, length);
}

// Seeking past the end counts as loops too: time 5 over length 2 adds 2 and lands on 1, which can
// use up the loop limit. The pose follows at the next update.
void qzModel::SetTime(float t) {
    if (length == 0.0f) return;
    loopCount += WholeLoops(t, length);
    time = std::fmod(t, length);
}

void qzModel::SetVisible(bool visible) {
    // Returning when nothing changes keeps meshes from being added to their layer twice.
    if (((flags & kFlag_Visible) != 0) == visible) return;
    flags = visible ? uint8_t(flags | kFlag_Visible) : uint8_t(flags & ~kFlag_Visible);
    for (qzModelNodeGroup* group = &m_firstGroup; group && m_firstGroupUsed; group = group->next)
        for (qzMeshRenderable* mesh = group->meshes; mesh; mesh = mesh->next) PlaceMesh(mesh, visible);
}

// Acts on the meshes present now, and loading clears the flag, so call it after a load. Each call
// with a speed starts the texture offset again from zero.
void qzModel::SetScroll(float uSpeed, float vSpeed) {
    const bool on = uSpeed != 0.0f || vSpeed != 0.0f;
    flags = on ? uint8_t(flags | kFlag_Scroll) : uint8_t(flags & ~kFlag_Scroll);
    if (on) {
        scrollSpeed[0] = uSpeed;
        scrollSpeed[1] = vSpeed;
    }
    for (qzModelNodeGroup* group = &m_firstGroup; group && m_firstGroupUsed; group = group->next)
        for (qzMeshRenderable* mesh = group->meshes; mesh; mesh = mesh->next) {
            if (!on) {
                mesh->meshFlags &= ~qzMeshRenderable::kMesh_TexTransform;
                continue;
            }
            mesh->meshFlags |= qzMeshRenderable::kMesh_TexTransform;
            mesh->texTransform[2] = mesh->texTransform[3] = 0.0f;
        }
}

// Switches fog off for all meshes, or back on. Either way the texture offset returns to zero, so a
// running scroll starts over.
void qzModel::SetNodeBit2(bool on) {
    for (qzModelNodeGroup* group = &m_firstGroup; group && m_firstGroupUsed; group = group->next)
        for (qzMeshRenderable* mesh = group->meshes; mesh; mesh = mesh->next) {
            if (on)
                mesh->meshFlags |= qzMeshRenderable::kMesh_NoFog;
            else
                mesh->meshFlags &= ~qzMeshRenderable::kMesh_NoFog;
            mesh->texTransform[2] = mesh->texTransform[3] = 0.0f;
        }
}

// The second resource takes precedence; the model's own file counts only when its skeleton has a
// length. Null when neither applies.
const char* qzModel::CurrentDataName() const {
    const qzResourceHandle* handle =
        secondResource ? secondResource : (length != 0.0f ? m_resource : nullptr);
    return handle ? handle->name : nullptr;
}

bool qzModel::HasModelName(const char* name) const {
    const char* current = CurrentDataName();
    return name && current && strcmp(current, name) == 0;
}

// Looks only at the first group's frame data. A null name links the reference with key 0.
void qzModel::FindNamedEntry(qzAnimEntryRef& reference, const char* name) {
    reference.Link(&m_firstGroup.frameData, name ? HashString(name, strlen(name)) : 0);
}

// Hands the meshes to the caller, who must delete them: the groups are left empty, so unloading no
// longer touches them. They stay in their render layers. Each mesh goes to the front of the chain,
// so the last group's meshes come first.
qzMeshRenderable* qzModel::CollectMeshes() {
    qzMeshRenderable* chain = nullptr;
    for (qzModelNodeGroup* group = &m_firstGroup; group && m_firstGroupUsed; group = group->next) {
        while (qzMeshRenderable* mesh = group->meshes) {
            group->meshes = mesh->next;
            // Streamed meshes keep no bone set of the model, which goes away.
            mesh->bones = &IdentityMatrices();
            // The identity set has kMaxBones matrices, and a larger count would read past its end.
            mesh->boneCount = std::min(mesh->boneCount, qzMeshRenderable::kMaxBones);
            mesh->next = chain;
            chain = mesh;
        }
    }
    return chain;
}

uint32_t qzModel::GroupCount() const {
    // The embedded group exists even in an empty model, so the flag decides whether it counts.
    if (!m_firstGroupUsed) return 0;
    uint32_t n = 0;
    for (const qzModelNodeGroup* g = &m_firstGroup; g; g = g->next) ++n;
    return n;
}

// Counts what the groups still own, so it is 0 after CollectMeshes.
uint32_t qzModel::MeshCount() const {
    uint32_t n = 0;
    for (const qzModelNodeGroup* g = &m_firstGroup; g && m_firstGroupUsed; g = g->next)
        for (const qzMeshRenderable* m = g->meshes; m; m = m->next) ++n;
    return n;
}
