/*
 * Keeps the component slots and the child list of an object, and walks the tree below it.
 * AddComponent and RemoveComponent keep the slot chain, m_componentCount and m_nextFreeSlot in
 * step; no slot below m_nextFreeSlot is ever empty. An entity's physics body can bypass the slots
 * through one set of hooks shared by all objects. Deletion takes two phases: RequestDestroy only
 * marks, and PurgeDestroyed frees the marked objects once the walk is over.
 */
#include "engine/object/qzGameObject.h"

#include <cstring>
#include <new>

#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzTransformStack.h"

namespace {

constexpr uint32_t kSlots = qzComponentChunk::kSlotCount;
constexpr const char* kNoName = "";

constinit qzGameObject::BodyHooks g_bodyHooks;

qzIntrusiveList<qzGameObject>* ListOf(const qzListLink<qzGameObject>& link) {
    return static_cast<qzIntrusiveList<qzGameObject>*>(const_cast<void*>(link.owner));
}

} // namespace

// Empties the slots of the whole chain before freeing any chunk, so a component's destructor that
// reaches the object still finds a complete chain. The first chunk is embedded in the object, so
// only those after it are freed.
void DestroyComponentChunk(qzComponentChunk* first) {
    if (!first) return;
    for (qzComponentChunk* chunk = first; chunk; chunk = chunk->next) {
        for (uint32_t i = 0; i < kSlots; ++i) {
            qzComponent* component = chunk->components[i];
            if (!component) continue;
            chunk->components[i] = nullptr;
            const bool owned = chunk->owned[i];
            chunk->owned[i] = 0;
            // A member of the object is only forgotten: it is not ours to delete or to touch.
            if (!owned) continue;
            component->m_owner = nullptr;
            component->m_ownerSlot = nullptr;
            component->m_attached = false;
            delete component;
        }
    }
    qzComponentChunk* chunk = first->next;
    first->next = nullptr;
    while (chunk) {
        qzComponentChunk* next = chunk->next;
        delete chunk;
        chunk = next;
    }
}

qzGameObject::qzGameObject() : m_name(kNoName) {}

qzGameObject::~qzGameObject() {
    // Takes the head each time instead of following next, because the link lives inside the child
    // being deleted.
    while (m_children.count) {
        qzGameObject* child = m_children.head->item;
        m_children.Unlink(&child->m_sibling);
        child->m_parent = nullptr;
        child->OnRemove();
        delete child;
    }
    // Cleared before the components go, as it may point at one of them.
    m_transform = nullptr;
    DestroyComponentChunk(&m_slots);
    m_componentCount = 0;
    m_nextFreeSlot = 0;
    SetName(nullptr);
    if (qzIntrusiveList<qzGameObject>* list = ListOf(m_sibling)) list->Unlink(&m_sibling);
}

void qzGameObject::ApplyDescriptor(const void* record) {
    SetName(qzRecordName(record));
}

void qzGameObject::Start() {
    // Renaming afterwards leaves the hash as it was until Start runs again.
    m_nameHash = HashString(m_name, strlen(m_name));
}

void qzGameObject::StartTree() {
    Start();
    if (m_componentCount) {
        for (const qzComponentChunk* chunk = &m_slots; chunk; chunk = chunk->next)
            for (uint32_t i = 0; i < kSlots; ++i)
                if (qzComponent* component = chunk->components[i]) component->StartTree();
    }
    for (qzListLink<qzGameObject>* link = m_children.head; link; link = link->next) link->item->StartTree();
}

void qzGameObject::Reserved10(uint32_t) {}

void qzGameObject::Update(float step) {
    // PushTransform pushes exactly one entry on either of its paths, which the single Pop below
    // balances.
    PushTransform();
    if (m_componentCount) UpdateComponents(step);
    if (m_children.count) {
        for (qzListLink<qzGameObject>* link = m_children.head; link; link = link->next)
            link->item->Update(step);
    }
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
}

void qzGameObject::Reserved12(uint32_t) {}

// Sees the slots only; an entity's body kept outside them is not found here.
qzComponent* qzGameObject::FindComponent(uint32_t classId) {
    for (const qzComponentChunk* chunk = &m_slots; chunk; chunk = chunk->next)
        for (uint32_t i = 0; i < kSlots; ++i)
            if (qzComponent* component = chunk->components[i]; component && component->IsA(classId))
                return component;
    return nullptr;
}

uint32_t qzGameObject::FindComponents(qzComponent** out, uint32_t count, uint32_t classId) {
    uint32_t found = 0;
    for (const qzComponentChunk* chunk = &m_slots; chunk && found < count; chunk = chunk->next)
        for (uint32_t i = 0; i < kSlots && found < count; ++i)
            if (qzComponent* component = chunk->components[i]; component && component->IsA(classId))
                out[found++] = component;
    return found;
}

void qzGameObject::OnRemove() {}

void qzGameObject::OnDestroyRequested() {}

void qzGameObject::UpdateComponents(float step) {
    // Each slot is read as it is reached: a component may remove and delete itself in its update.
    for (const qzComponentChunk* chunk = &m_slots; chunk; chunk = chunk->next)
        for (uint32_t i = 0; i < kSlots; ++i)
            if (qzComponent* component = chunk->components[i]) component->Update(step);
}

bool qzGameObject::AddChild(qzGameObject* child) {
    m_children.PushBack(&child->m_sibling, child);
    child->m_parent = this;
    return true;
}

bool qzGameObject::RemoveChild(qzGameObject* child) {
    if (!child || child->m_sibling.owner != &m_children) return false;
    m_children.Unlink(&child->m_sibling);
    child->m_parent = nullptr;
    return true;
}

// Offers a physics body to the entity hook first, then fills the lowest free slot. When a chunk
// cannot be allocated, nothing has been stored yet and the component stays with the caller.
bool qzGameObject::AddComponent(qzComponent* component) {
    if (!component) return false;
    if (component->m_attached) {
        qzPrintf("qzGameObject::AddComponent(ERROR) : the component is attached already\n");
        return false;
    }
    const bool isTransform = component->IsA(qzClassId::qzTransformComponent);
    if (g_bodyHooks.attach && component->IsA(qzClassId::qzPhysicsComponent) && IsA(qzClassId::qzEntity)) {
        // A taken body returns early, past the owner and count updates below, so the hook has to
        // do those itself.
        switch (g_bodyHooks.attach(this, component)) {
        case kBodyTaken:
            m_transform = static_cast<qzTransformComponent*>(component);
            return true;
        case kBodyRefused:
            return false;
        case kBodyOrdinary:
            break;
        }
    }

    // A component that is a member of this object is marked as not owned, so that clearing the
    // chain does not delete a part of the object.
    const bool owned = !ContainsComponent(component);

    // The lowest free slot at or after the next-free index; a missing chunk is allocated.
    uint32_t index = m_nextFreeSlot;
    qzComponentChunk* chunk = &m_slots;
    // Index 16 means chunk 16 / 7 = 2 and slot 16 % 7 = 2. The walk may have to allocate, since
    // the next-free index can stand one past the last chunk.
    for (uint32_t n = index / kSlots; n; --n) {
        if (!chunk->next) {
            chunk->next = new (std::nothrow) qzComponentChunk;
            if (!chunk->next) {
                qzPrintf("qzGameObject::AddComponent(ERROR) : no memory for a slot chunk\n");
                return false;
            }
            memset(chunk->next->owned, 1, sizeof chunk->next->owned);
        }
        chunk = chunk->next;
    }
    while (chunk->components[index % kSlots]) {
        ++index;
        if (index % kSlots == 0) {
            if (!chunk->next) {
                chunk->next = new (std::nothrow) qzComponentChunk;
                if (!chunk->next) {
                    qzPrintf("qzGameObject::AddComponent(ERROR) : no memory for a slot chunk\n");
                    return false;
                }
                memset(chunk->next->owned, 1, sizeof chunk->next->owned);
            }
            chunk = chunk->next;
        }
    }
    qzComponent** slot = &chunk->components[index % kSlots];
    *slot = component;
    chunk->owned[index % kSlots] = owned;

    // The next-free index moves past the occupied slots that follow; it stops at the first empty
    // one or one past the end of the chain.
    uint32_t next = index + 1;
    // With slots 0, 1 and 3 taken, filling slot 2 starts at 3, finds it occupied and ends at 4.
    // Filling slot 6 of a lone, full chunk leaves 7, for which the next add allocates a chunk.
    for (const qzComponentChunk* c = next % kSlots ? chunk : chunk->next;
         c && c->components[next % kSlots];) {
        ++next;
        if (next % kSlots == 0) c = c->next;
    }
    m_nextFreeSlot = next;

    if (isTransform) m_transform = static_cast<qzTransformComponent*>(component);
    SetComponentOwner(component, this, owned ? nullptr : slot);
    // Counted before OnAttach: a component may remove itself from there (a future of a loaded handle).
    ++m_componentCount;
    // Must stay last: the component may be gone when OnAttach returns.
    component->OnAttach();
    return true;
}

// Searches the chain for the pointer and detaches without deleting; a body the entity took goes
// back through the hook instead.
bool qzGameObject::RemoveComponent(qzComponent* component) {
    if (!component) return false;
    if (g_bodyHooks.detach && component->IsA(qzClassId::qzPhysicsComponent) && IsA(qzClassId::qzEntity) &&
        g_bodyHooks.detach(this, component) == kBodyTaken) {
        if (m_transform == component) m_transform = nullptr;
        return true;
    }
    if (m_transform == component) m_transform = nullptr;

    uint32_t index = 0;
    for (qzComponentChunk* chunk = &m_slots; chunk; chunk = chunk->next) {
        for (uint32_t i = 0; i < kSlots; ++i, ++index) {
            if (chunk->components[i] != component) continue;
            // Keeps the slots below m_nextFreeSlot occupied: with the index at 9, freeing slot 4
            // lowers it to 4.
            if (index < m_nextFreeSlot) m_nextFreeSlot = index;
            // OnDetach runs while the component still knows its owner and sits in its slot.
            component->OnDetach();
            SetComponentOwner(component, nullptr, nullptr);
            chunk->components[i] = nullptr;
            chunk->owned[i] = 0;
            --m_componentCount;
            return true;
        }
    }
    return false;
}

// Unlike RemoveComponent, this calls no method of the component, whose destructor may be running.
// One that is in no slot is passed to the forget hook.
void qzGameObject::ForgetComponent(qzComponent* component) {
    if (!component) return;
    if (m_transform == component) m_transform = nullptr;
    uint32_t index = 0;
    for (qzComponentChunk* chunk = &m_slots; chunk; chunk = chunk->next) {
        for (uint32_t i = 0; i < kSlots; ++i, ++index) {
            if (chunk->components[i] != component) continue;
            if (index < m_nextFreeSlot) m_nextFreeSlot = index;
            chunk->components[i] = nullptr;
            chunk->owned[i] = 0;
            --m_componentCount;
            SetComponentOwner(component, nullptr, nullptr);
            return;
        }
    }
    if (g_bodyHooks.forget && IsA(qzClassId::qzEntity)) g_bodyHooks.forget(this, component);
}

qzComponent* qzGameObject::GetComponentInSlot(uint32_t index) const {
    const qzComponentChunk* chunk = &m_slots;
    for (uint32_t n = index / kSlots; chunk && n; --n) chunk = chunk->next;
    return chunk ? chunk->components[index % kSlots] : nullptr;
}

bool qzGameObject::IsComponentOwned(uint32_t index) const {
    const qzComponentChunk* chunk = &m_slots;
    for (uint32_t n = index / kSlots; chunk && n; --n) chunk = chunk->next;
    return chunk && chunk->components[index % kSlots] && chunk->owned[index % kSlots];
}

uint32_t qzGameObject::GetSlotCapacity() const {
    uint32_t slots = 0;
    for (const qzComponentChunk* chunk = &m_slots; chunk; chunk = chunk->next) slots += kSlots;
    return slots;
}

// The callback runs before the flag is set, so on a first request IsDestroyRequested is still
// false in it; a repeated request calls it again.
void qzGameObject::RequestDestroy() {
    OnDestroyRequested();
    m_flags |= kFlagDestroyRequested;
}

// Works from the leaves up and does not delete root itself, even when root is flagged.
void qzGameObject::PurgeDestroyed(qzGameObject* root) {
    if (!root) return;
    qzListLink<qzGameObject>* link = root->m_children.head;
    while (link) {
        qzListLink<qzGameObject>* next = link->next;
        qzGameObject* child = link->item;
        PurgeDestroyed(child);
        if (child->m_flags & kFlagDestroyRequested) {
            child->OnRemove();
            root->m_children.Unlink(&child->m_sibling);
            child->m_parent = nullptr;
            delete child;
        }
        link = next;
    }
}

// The old owned text is freed before the new pointer is stored, so name must not point into it.
void qzGameObject::SetName(const char* name) {
    if (m_flags & kFlagNameOwned) delete[] m_name;
    m_flags &= ~kFlagNameOwned;
    m_name = name ? name : kNoName;
}

// Copies before SetName frees the old text, so name may view the current name. A failed allocation
// keeps the old name.
bool qzGameObject::SetOwnedName(std::string_view name) {
    char* copy = new (std::nothrow) char[name.size() + 1];
    if (!copy) return false;
    memcpy(copy, name.data(), name.size());
    copy[name.size()] = '\0';
    SetName(copy);
    m_flags |= kFlagNameOwned;
    return true;
}

// The separate tested bit lets a negative answer be cached too. The first call must come when the
// object is fully constructed, since the answer is kept.
bool qzGameObject::IsEntity() {
    if (!(m_flags & kFlagEntityTested)) {
        m_flags |= kFlagEntityTested;
        if (IsA(qzClassId::qzEntity)) m_flags |= kFlagIsEntity;
    }
    return m_flags & kFlagIsEntity;
}

void qzGameObject::SetBodyHooks(const BodyHooks& hooks) {
    g_bodyHooks = hooks;
}

qzGameObject::BodyHooks qzGameObject::GetBodyHooks() {
    return g_bodyHooks;
}

void qzGameObject::SetComponentOwner(qzComponent* component, qzGameObject* owner, qzComponent** slot) {
    component->m_owner = owner;
    component->m_ownerSlot = slot;
    component->m_attached = owner != nullptr;
}

// Compares addresses as integers over a half-open range: in an object of 512 bytes, offsets 0 to
// 511 are inside and 512 is not. Testing the lower bound first keeps the subtraction from
// wrapping.
bool qzGameObject::ContainsComponent(const qzComponent* component) const {
    const uintptr_t start = reinterpret_cast<uintptr_t>(this);
    const uintptr_t at = reinterpret_cast<uintptr_t>(component);
    return at >= start && at - start < GetObjectSize();
}

void qzGameObject::PushTransform() {
    Vec3 position;
    Quat rotation;
    // Ones, so that an object without a transform does not scale its children to nothing.
    Vec3 scale = {1.0f, 1.0f, 1.0f};
    if (m_transform) {
        m_transform->GetPosition(&position);
        m_transform->GetRotation(&rotation);
        m_transform->GetScale(&scale);
    }
    constexpr int kStack = qzTransformStack::kSceneStack;
    if (!IsEntity()) {
        qzTransformStack::Push(position, rotation, scale, m_inheritFlags, kStack);
        return;
    }
    // An entity composes by hand: its position is neither rotated nor scaled by the parent's.
    Vec3 topPosition, topScale;
    Quat topRotation;
    qzTransformStack::Top(kStack, &topPosition, &topRotation, &topScale);
    // Under a parent at x 10 with scale 2, an entity at x 1 lands at 11, not 12, with twice its
    // own scale. The flags are 0 because everything is composed already.
    const Vec3 composedScale = {topScale.x * scale.x, topScale.y * scale.y, topScale.z * scale.z};
    qzTransformStack::Push(topPosition + position, Quat::Multiply(topRotation, rotation), composedScale, 0,
                           kStack);
}
