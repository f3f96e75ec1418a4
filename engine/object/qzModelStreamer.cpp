/*
 * Before each draw, walks the depth-first group array against the load and keep cones and creates
 * or deletes the groups' meshes. A group coming into view is built only when its file is resident
 * or fetched; otherwise the loader is asked and the group stays unloaded for a later walk.
 * Building uses a temporary qzModel that is placed, updated once and stripped of its meshes, which
 * the group then owns until ReleaseGroup deletes them.
 */
#include "engine/object/qzModelStreamer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/qzServices.h"
#include "engine/object/qzModel.h"
#include "engine/object/qzModelStreamComponent.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzMeshRenderable.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

Vec3 ReadStreamedVec3(const uint8_t* at) {
    Vec3 v;
    memcpy(&v.x, at, 4);
    memcpy(&v.y, at + 4, 4);
    memcpy(&v.z, at + 8, 4);
    return v;
}

// Whether path's bytes are in memory now: asking takes and gives back a reference, and never starts
// a read.
bool IsResident(const char* path) {
    qzResourceManager* resources = qzServices::ResourceManager();
    // Testing HasHandle first keeps Acquire from being called for a path the manager does not
    // hold.
    if (!resources || !resources->HasHandle(path)) return false;
    qzResourceHandle* handle = resources->Acquire(path);
    const bool loaded = handle && handle->IsLoaded();
    if (handle) resources->Release(handle);
    return loaded;
}

} // namespace

qzModelStreamer::qzModelStreamer(qzModelStreamComponent* owner) : m_owner(owner) {
    qzRenderList::SetPreDrawCallback(&PreDraw, this);
}

qzModelStreamer::~qzModelStreamer() {
    // The callback goes first, so that no walk can run on groups being released.
    qzRenderList::ClearPreDrawCallback(this);
    for (uint32_t i = 0; i < m_groups.size(); ++i) ReleaseGroup(i);
}

void qzModelStreamer::PreDraw(void* streamer) {
    static_cast<qzModelStreamer*>(streamer)->Update();
}

void qzModelStreamer::SetGroups(std::vector<qzStreamedGroup> groups) {
    // The meshes hang on raw pointers in the old array, so they are deleted before it is replaced.
    for (uint32_t i = 0; i < m_groups.size(); ++i) ReleaseGroup(i);
    m_groups = std::move(groups);
    for (qzStreamedGroup& g : m_groups) {
        g.loaded = 0;
        g.meshes = nullptr;
    }
}

bool qzModelStreamer::Inside(const ViewCone& cone, const Vec3& centre, float radius) {
    // Moving the apex back along the axis lets a test of the centre stand for the whole sphere.
    // With the apex at the origin, axis (0,0,1), axisOverSine (0,0,2), cosine 0.87 and radius 2, a
    // centre at (0,0,-3) gives d = (0,0,1) and is inside; with radius 1, d is (0,0,-1) and it is
    // outside.
    const Vec3 d = centre - (cone.apex - cone.axisOverSine * radius);
    return cone.axis.Dot(d) >= d.Length() * cone.cosine;
}

void qzModelStreamer::Update() {
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    const qzCamera* camera = scene ? scene->GetCamera() : nullptr;
    if (!camera) return;
    // An orthographic camera leaves the cones as they start: every group counts as inside.
    ViewCone load, keep;
    ViewCone::Build(*camera, 1.25f, 10.0f, &load);
    ViewCone::Build(*camera, 1.35f, 20.0f, &keep);
    Walk(load, keep);
}

void qzModelStreamer::Walk(const ViewCone& load, const ViewCone& keep) {
    const size_t count = m_groups.size();
    for (size_t i = 0; i < count;) {
        qzStreamedGroup& g = m_groups[i];
        // Index of the next group outside this subtree: group 3 with subtreeSize 2 gives 6, so a
        // rejected group skips 4 and 5 untested.
        const size_t after = i + 1 + g.subtreeSize;
        if (g.loaded) {
            if (Inside(keep, g.centre, g.radius)) {
                ++i;
                continue;
            }
            ReleaseGroup(uint32_t(i));
            ReleaseSubtree(uint32_t(i));
            i = after;
            continue;
        }
        if (!Inside(load, g.centre, g.radius)) {
            i = after;
            continue;
        }
        // Ten outstanding files still let a group load; at eleven the whole walk ends, and later
        // groups wait for another frame.
        if (m_owner && m_owner->PendingLoads() > kMaxPendingLoads) return;
        LoadGroup(uint32_t(i));
        ++i;
    }
}

void qzModelStreamer::LoadGroup(uint32_t index) {
    if (index >= m_groups.size()) return;
    qzStreamedGroup& g = m_groups[index];
    // Marked before the checks, so a group with a bad descriptor or name counts as loaded without
    // meshes and is not tried again on every walk.
    g.loaded = 1;
    const uint8_t* d = g.descriptor;
    if (!d || g.descriptorSize < qzStreamedGroupDescriptor::kMinSize ||
        !memchr(d + qzStreamedGroupDescriptor::kName, 0, g.descriptorSize - qzStreamedGroupDescriptor::kName))
        return;
    char path[qzModelStreamComponent::kPathMax];
    const char* name = reinterpret_cast<const char*>(d + qzStreamedGroupDescriptor::kName);
    if (!m_owner || !m_owner->BuildModelPath(name, path, sizeof path)) return;
    // A file that is not here yet is the loader's to fetch; the group tries again in a later walk.
    // One the loader works on stays its own until it is done: no relocation from two threads.
    qzResourceHandle* fetched = m_owner->Loader().TakeReady(path);
    if (!fetched && (m_owner->Loader().IsWorkingOn(path) || !IsResident(path))) {
        g.loaded = 0;
        m_owner->Loader().Request(path);
        return;
    }

    qzModel model(path, nullptr, nullptr);
    // Given back only after the model has been built from the same path, so the file stays held in
    // between.
    if (fetched) {
        if (qzResourceManager* resources = qzServices::ResourceManager()) resources->Release(fetched);
    }
    float q[4];
    memcpy(q, d + qzStreamedGroupDescriptor::kRotation, sizeof q);
    model.rotation = {q[0], q[1], q[2], q[3]};
    model.scale = ReadStreamedVec3(d + qzStreamedGroupDescriptor::kScale);
    model.position = ReadStreamedVec3(d + qzStreamedGroupDescriptor::kPosition);
    model.SetNodeBit2(d[qzStreamedGroupDescriptor::kFogAllowed] == 0);
    static constexpr uint8_t kSwitchBits[4] = {0x4, 0x8, 0x10, 0x20};
    // Both states are written, so the descriptor overrides the model's own flags: bytes 1, 0, 0, 1
    // set 0x4 and 0x20 and clear 0x8 and 0x10.
    for (int k = 0; k < 4; ++k) {
        if (d[qzStreamedGroupDescriptor::kSwitches + k])
            model.flags |= kSwitchBits[k];
        else
            model.flags &= uint8_t(~kSwitchBits[k]);
    }
    // This one update builds the matrices from the placement set above, so it has to come after
    // those fields and before the meshes are taken; the model is gone when this function returns.
    model.Update(kStep);
    uint32_t clamp;
    memcpy(&clamp, d + qzStreamedGroupDescriptor::kClamp, 4);
    qzMeshRenderable* chain = model.CollectMeshes();
    for (qzMeshRenderable* mesh = chain; mesh; mesh = mesh->next)
        if (clamp == 1) mesh->meshFlags |= qzMeshRenderable::kMesh_Clamp;
    // Appended, so that meshes of an earlier load stay first.
    qzMeshRenderable** tail = &g.meshes;
    while (*tail) tail = &(*tail)->next;
    *tail = chain;
}

void qzModelStreamer::ReleaseGroup(uint32_t index) {
    if (index >= m_groups.size()) return;
    qzStreamedGroup& g = m_groups[index];
    for (qzMeshRenderable* mesh = g.meshes; mesh;) {
        qzMeshRenderable* next = mesh->next;
        delete mesh; // leaves every layer
        mesh = next;
    }
    g.meshes = nullptr;
    g.loaded = 0;
}

void qzModelStreamer::ReleaseSubtree(uint32_t index) {
    if (index >= m_groups.size()) return;
    // The end is capped at the array: with 10 groups, index 8 and subtreeSize 5 give 10, not 14.
    // The group at index itself is left to the caller.
    const size_t end = std::min(m_groups.size(), size_t(index) + 1 + m_groups[index].subtreeSize);
    for (size_t i = index + 1; i < end; ++i)
        if (m_groups[i].loaded) ReleaseGroup(uint32_t(i));
}
