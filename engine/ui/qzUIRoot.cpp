/*
 * Runs the top of the UI tree and a registry that finds its groups by name. qzUI::Init must come
 * first, because creating, finding and destroying groups do nothing until the registry has a
 * block. Each root update walks the tree, then offers a pointer press to the children and sends
 * direction steps to the focused group, and finally purges objects whose destruction was
 * requested. Shutdown empties the tree and the registry and restores the starting state, after
 * which Init can be called again.
 */
#include "engine/ui/qzUIRoot.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/core/qzHash.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzTransformStack.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIMessageBox.h"

// The group registry: 256 buckets of doubly linked nodes taken from blocks of 128.
struct qzUIRegistry {
    // Nodes stay at fixed addresses inside their block until Free, so the bucket chains and the
    // free list can hold plain pointers to them.
    struct Block {
        qzUIRegistryNode nodes[qzUIRoot::kNodesPerBlock];
        Block* next = nullptr;
    };

    Block* blocks = nullptr;
    qzUIRegistryNode* freeList = nullptr;
    qzUIRegistryNode* buckets[qzUIRoot::kBucketCount] = {};

    // Having a block also serves as the sign that Init has run.
    bool Exists() const { return blocks != nullptr; }

    bool AddBlock() {
        Block* block = new (std::nothrow) Block();
        if (!block) return false;
        block->next = blocks;
        blocks = block;
        for (qzUIRegistryNode& node : block->nodes) {
            node.next = freeList;
            freeList = &node;
        }
        return true;
    }

    static uint32_t Hash(const char* name) { return HashString(name, std::strlen(name)); }

    qzUIRegistryNode* Find(const char* name) const {
        const uint32_t hash = Hash(name);
        // The low byte of the hash picks the bucket, so 0x1234 goes to 0x34. Comparing full hashes
        // first spares most string comparisons.
        for (qzUIRegistryNode* node = buckets[hash & 0xFF]; node; node = node->next)
            if (node->hash == hash && std::strcmp(node->name, name) == 0) return node;
        return nullptr;
    }

    // Names are not checked for duplicates. Insertion is at the head of the bucket, so Find
    // returns the newest of two equal names.
    bool Insert(const char* name, qzUIGroup* group) {
        if (!freeList && !AddBlock()) return false;
        const size_t length = std::strlen(name);
        // The registry keeps its own copy, so the caller's string need not outlive the call.
        // Copying before a node is taken leaves the free list intact if the allocation fails.
        char* copy = new (std::nothrow) char[length + 1];
        if (!copy) return false;
        std::memcpy(copy, name, length + 1);
        qzUIRegistryNode* node = freeList;
        freeList = node->next;
        const uint32_t hash = Hash(name);
        // As a reference, head lets the old first node be stored as the new node's next before the
        // bucket itself is overwritten.
        qzUIRegistryNode*& head = buckets[hash & 0xFF];
        *node = {hash, nullptr, head, copy, group};
        if (head) head->previous = node;
        head = node;
        return true;
    }

    void Remove(qzUIRegistryNode* node) {
        if (node->previous)
            node->previous->next = node->next;
        else
            buckets[node->hash & 0xFF] = node->next;
        if (node->next) node->next->previous = node->previous;
        delete[] node->name;
        *node = {};
        node->next = freeList;
        freeList = node;
    }

    void Free() {
        for (qzUIRegistryNode*& head : buckets) {
            // The names are allocated separately from the nodes, so they must go before the blocks
            // that hold their pointers. The groups are not deleted here.
            for (qzUIRegistryNode* node = head; node; node = node->next) delete[] node->name;
            head = nullptr;
        }
        while (blocks) {
            Block* next = blocks->next;
            delete blocks;
            blocks = next;
        }
        freeList = nullptr;
    }
};

namespace {

qzUIRegistry g_registry;
[[maybe_unused]] const bool g_classesRegistered = qzUI::RegisterClasses();

// Registers group under name and links it at the tail of the root; deletes it on failure.
template <typename T> T* Register(const char* name, T* group) {
    qzUIRoot& root = qzUIRoot::Get();
    if (!group) return nullptr;
    // Inserting before linking means a failure leaves the tree and the depth counter untouched.
    if (!g_registry.Insert(name, group)) {
        delete group;
        return nullptr;
    }
    // Each group starts kDepthStep below the one before, and FrontDepth treats the lesser depth as
    // the nearer.
    group->childDepth = root.depthCounter;
    root.AddChild(group);
    root.depthCounter -= qzUIRoot::kDepthStep;
    return group;
}

} // namespace

qzUIRoot& qzUIRoot::Get() {
    static qzUIRoot root;
    return root;
}

void qzUIRoot::Update(float step) {
    // While this is set, DestroyGroup only requests destruction instead of deleting a group the
    // walk may be using.
    m_updating = true;
    qzUINode::Update(step);
    if (inputEnabled) {
        DispatchPointer();
        UpdateNavigation(step);
    }
    m_updating = false;
    qzGameObject::PurgeDestroyed(this);
}

void qzUIRoot::SetScale(float s) {
    m_scale = s;
    if (m_transform) m_transform->SetScale({s, s, 1.0f});
}

Vec3 qzUIRoot::PointerToVirtual(const Vec3& pointer) const {
    // Input y grows opposite to the tree's y-up space, hence the sign: at scale 0.5, {100, 50}
    // becomes {200, -100}.
    return {pointer.x / m_scale, -pointer.y / m_scale, pointer.z};
}

namespace {

// The z of object's own transform; 0 without one.
float OwnDepth(const qzGameObject* object) {
    Vec3 position = kZeroVector;
    if (const qzTransformComponent* transform = object->GetTransformComponent())
        transform->GetPosition(&position);
    return position.z;
}

// The least of nearest and the depths of the nodes under object that are no group, object lying at base.
float NearestNodeDepth(const qzGameObject* object, float base, float nearest) {
    // Depths add up on the way down: a base of 10, a child at -1 and its child at -0.5 give 9 and
    // 8.5, so the result is 8.5. A nested group's own depth is not counted, but what lies under it
    // is; a child awaiting destruction is skipped with its subtree.
    for (const qzGameObject* child = object->FirstChild(); child; child = child->NextSibling()) {
        if (child->IsDestroyRequested()) continue;
        const float depth = base + OwnDepth(child);
        if (child->GetTransformComponent() && !child->IsA(qzUIGroup::kClassId))
            nearest = std::fmin(nearest, depth);
        nearest = NearestNodeDepth(child, depth, nearest);
    }
    return nearest;
}

} // namespace

float qzUIRoot::FrontDepth(const qzGameObject* except) const {
    // The result stays infinite when there is no node to count, so callers must expect that.
    float nearest = std::numeric_limits<float>::infinity();
    for (const qzGameObject* group = FirstChild(); group; group = group->NextSibling())
        if (group != except && !group->IsDestroyRequested())
            nearest = NearestNodeDepth(group, OwnDepth(group), nearest);
    return nearest;
}

void qzUIRoot::DispatchPointer() {
    qzUIInputFrame input;
    qzUIInput::Read(&input);
    if (!input.leftPressed) return;
    const Vec3 point = PointerToVirtual(input.pointer);
    for (qzGameObject* child = FirstChild(); child; child = child->NextSibling()) {
        if (child->IsDestroyRequested() || !child->IsA(qzUINode::kClassId)) continue;
        // The first child to report a hit ends the search. Groups are linked at the tail, so those
        // created earlier are asked first.
        if (static_cast<qzUINode*>(child)->HitTest(point)) return;
    }
}

void qzUIRoot::UpdateNavigation(float step) {
    if (!focusedGroup) return;
    qzUIInputFrame input;
    qzUIInput::Read(&input);
    // The order is positive y, positive x, negative y, negative x; navigationActions, holdTimers
    // and stepFlags share these indices.
    const bool stick[4] = {input.stick[1] > kStickThreshold, input.stick[0] > kStickThreshold,
                           input.stick[1] < -kStickThreshold, input.stick[0] < -kStickThreshold};
    for (int d = 0; d < 4; ++d) {
        const int32_t action = navigationActions[d];
        const bool pressed = action >= 0 && action < int32_t(qzUIInputFrame::kActionCount) &&
                             (input.actionPressed[action] != 0.0f || input.actionHeld[action] != 0.0f);
        if (stick[d] || pressed)
            holdTimers[d] += step;
        else
            holdTimers[d] = 0.0f;
        const float timer = holdTimers[d];
        // A repeat falls where the next step would cross a multiple of the interval. With an
        // interval of 0.1 and a step of 0.04, a timer of 0.28 gives 2 against 3 and fires, once
        // the delay has passed.
        const bool repeat = timer >= kRepeatDelay &&
                            int32_t(timer / kRepeatInterval) != int32_t((timer + step) / kRepeatInterval);
        // The timer equals step just on the first frame of a hold, having started from 0, so a new
        // press steps at once.
        stepFlags[d] = (timer == step || repeat) ? 1 : 0;
    }
    focusedGroup->Navigate(stepFlags);
}

namespace qzUI {

void Init(float virtualWidth, float virtualHeight, float windowWidth, float windowHeight) {
    // A second call changes nothing until Shutdown has freed the registry.
    if (g_registry.Exists()) return;
    RegisterClasses();
    if (!g_registry.AddBlock()) return;
    qzUIRoot& root = qzUIRoot::Get();
    root.depthCounter = qzUIRoot::kStartDepth;
    // The transform must exist before SetResolution, because SetScale writes to it only if it is
    // there.
    root.MakeTransform(kZeroVector);
    root.virtualSize[0] = virtualWidth;
    root.virtualSize[1] = virtualHeight;
    SetResolution(windowWidth, windowHeight);
}

void SetResolution(float windowWidth, float windowHeight) {
    qzUIRoot& root = qzUIRoot::Get();
    root.windowSize[0] = windowWidth;
    root.windowSize[1] = windowHeight;
    // The smaller ratio fits the whole 1920 x 1080 space in the window: 1280 x 1024 gives about
    // 0.667 and 0.948, so 0.667 is used. An empty window falls back to 1, which keeps
    // PointerToVirtual from dividing by zero.
    const float s = std::fmin(std::trunc(windowWidth) / 1920.0f, std::trunc(windowHeight) / 1080.0f);
    root.SetScale(s > 0.0f ? s : 1.0f);
}

qzUIGroup* CreateGroup(const char* name) {
    if (!name || !g_registry.Exists()) return nullptr;
    return Register(name, new (std::nothrow) qzUIGroup());
}

qzUIMessageBox* CreateMessageBox(const char* name) {
    if (!name || !g_registry.Exists()) return nullptr;
    return Register(name, new (std::nothrow) qzUIMessageBox());
}

qzUIGroup* FindGroup(const char* name) {
    if (!name || !g_registry.Exists()) return nullptr;
    qzUIRegistryNode* node = g_registry.Find(name);
    return node ? node->group : nullptr;
}

void DestroyGroup(const char* name) {
    if (!name || !g_registry.Exists()) return;
    qzUIRegistryNode* node = g_registry.Find(name);
    if (!node) return;
    qzUIGroup* group = node->group;
    // The name is released first, so even when the deletion is put off, FindGroup no longer
    // returns this group and the name can be used again.
    g_registry.Remove(node);
    qzUIRoot& root = qzUIRoot::Get();
    // Otherwise UpdateNavigation would call Navigate on a deleted group.
    if (root.focusedGroup == group) root.focusedGroup = nullptr;
    if (root.IsUpdating()) {
        // The tree walk may be inside this group: it goes at the purge after the update.
        group->RequestDestroy();
        return;
    }
    group->OnRemove();
    root.RemoveChild(group);
    delete group;
}

void Shutdown() {
    qzUIRoot& root = qzUIRoot::Get();
    // Taking the first child anew on each pass keeps the loop valid while children are unlinked
    // and deleted.
    while (qzGameObject* child = root.FirstChild()) {
        child->OnRemove();
        root.RemoveChild(child);
        delete child;
    }
    // Slots can be empty, so the pass covers the full capacity and the component count decides
    // when it is done.
    while (root.GetComponentCount() > 0) {
        for (uint32_t slot = 0; slot < root.GetSlotCapacity(); ++slot) {
            qzComponent* component = root.GetComponentInSlot(slot);
            if (!component) continue;
            root.RemoveComponent(component);
            delete component;
        }
    }
    // The entries still point at groups deleted above, but Free touches only the names and the
    // blocks.
    g_registry.Free();
    root.focusedGroup = nullptr;
    // The root is a static object that outlives Shutdown, so its fields are reset by hand for the
    // next Init.
    root.depthCounter = qzUIRoot::kStartDepth;
    root.inputEnabled = 1;
    for (int d = 0; d < 4; ++d) {
        root.holdTimers[d] = 0.0f;
        root.stepFlags[d] = 0;
    }
    root.flags = qzUINode::kFlagEnabled | qzUINode::kFlagVisible | qzUINode::kFlagActive;
    root.previousFlags = 0;
    root.visualState = root.previousVisualState = kUIState_Default;
}

bool IsInitialised() {
    return g_registry.Exists();
}

} // namespace qzUI
