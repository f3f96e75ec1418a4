// An object that owns components and child game objects and is updated as a tree once per frame on
// the engine thread.
//
// Components sit in slots: a chain of 7-slot chunks, the first inside the object, more allocated on
// demand; a new component takes the lowest free slot. Children sit in an intrusive list (the sibling
// link lives in the child), so linking allocates nothing. Update pushes the object's transform on
// transform stack 2, updates the components in slot order, then the children first to last, and pops:
// components before children, parents before children, siblings in the order they were added.
//
// Nothing may unlink or delete an object of the tree during the walk: RequestDestroy sets the destroy
// flag and the tree's owner deletes the flagged objects with PurgeDestroyed after its update. A game
// object deletes its children and its owned components with itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/qzIntrusiveList.h"
#include "engine/object/qzObject.h"

class qzComponent;
class qzTransformComponent;

// Seven component slots and whether the object deletes each; chunks after the first are allocated.
struct qzComponentChunk {
    static constexpr uint32_t kSlotCount = 7;

    qzComponent* components[kSlotCount] = {};
    uint8_t owned[kSlotCount] = {};
    qzComponentChunk* next = nullptr;
};

// Deletes the owned components of a chunk chain (OnDetach is not called), clears every slot and
// frees the chunks chained after first.
void DestroyComponentChunk(qzComponentChunk* first);

class qzGameObject : public qzObject {
    QZ_OBJECT_CLASS(qzGameObject, qzObject, qzClassId::qzGameObject)

public:
    // Flag word bits.
    static constexpr uint32_t kFlagDestroyRequested = 0x1;
    static constexpr uint32_t kFlagNameOwned = 0x2;
    static constexpr uint32_t kFlagEntityTested = 0x8;
    static constexpr uint32_t kFlagIsEntity = 0x10;

    qzGameObject();
    // Slot 6: deletes the children (each gets OnRemove first), then the owned components, frees an
    // owned name and leaves whatever list holds the object.
    ~qzGameObject() override;

    // Slot 2: the record's name (qzGameObjectRecord) becomes the object's name.
    void ApplyDescriptor(const void* record) override;
    // Slot 7: the name hash of the name.
    void Start() override;
    // Slot 9: Start, then StartTree of every component in slot order, then of every child in order.
    void StartTree() override;

    // Slot 10: kept free (one 32-bit argument).
    virtual void Reserved10(uint32_t value);
    // Slot 11: pushes the transform on stack 2, UpdateComponents when there are components, Update of
    // every child first to last, pops.
    virtual void Update(float step);
    // Slot 12: kept free (one 32-bit argument).
    virtual void Reserved12(uint32_t value);
    // Slot 13: the first attached component, in slot order, whose IsA(classId) is true; or null.
    virtual qzComponent* FindComponent(uint32_t classId);
    // Slot 14: stores up to count matching components in slot order; returns how many it stored.
    virtual uint32_t FindComponents(qzComponent** out, uint32_t count, uint32_t classId);
    // Slot 15: just before the object is unlinked for deletion.
    virtual void OnRemove();
    // Slot 16: called by RequestDestroy.
    virtual void OnDestroyRequested();
    // Slot 17: Update(step) of every attached component in slot order. A component may remove and
    // delete itself in its own Update; the following slots are still updated in the same pass.
    virtual void UpdateComponents(float step);

    // ---- children ----
    // Appends child at the tail and sets its parent; true. The child must be in no other list.
    bool AddChild(qzGameObject* child);
    // False when child is not in this object's child list; else unlinks it and clears its parent. The
    // child is not deleted.
    bool RemoveChild(qzGameObject* child);
    qzGameObject* GetParent() const { return m_parent; }
    uint32_t GetChildCount() const { return m_children.count; }
    qzGameObject* FirstChild() const { return m_children.head ? m_children.head->item : nullptr; }
    // The next child of this object's parent, or null.
    qzGameObject* NextSibling() const { return m_sibling.next ? m_sibling.next->item : nullptr; }

    // ---- components ----
    // Attaches a component in the lowest free slot (see qzGameObject.cpp); false for null or when no
    // slot chunk could be allocated. A transform component is also remembered as the object's
    // transform. A physics body offered to an entity goes to the entity (SetBodyHooks).
    bool AddComponent(qzComponent* component);
    // Detaches the component (OnDetach runs); the caller owns it afterwards. False when it is not
    // attached here.
    bool RemoveComponent(qzComponent* component);
    // Clears any slot that holds component without OnDetach or deletion: for a component that is
    // being destroyed while attached.
    void ForgetComponent(qzComponent* component);
    uint32_t GetComponentCount() const { return m_componentCount; }
    // The component in slot index, null for an empty slot or one beyond the chain.
    qzComponent* GetComponentInSlot(uint32_t index) const;
    // Whether the object deletes the component in slot index.
    bool IsComponentOwned(uint32_t index) const;
    // Slots in the chain (7 per chunk).
    uint32_t GetSlotCapacity() const;
    // The lowest slot index that may be free.
    uint32_t GetNextFreeSlot() const { return m_nextFreeSlot; }
    qzTransformComponent* GetTransformComponent() const { return m_transform; }

    // ---- destruction ----
    // OnDestroyRequested, then the destroy flag; the object stays in its tree until the next purge.
    void RequestDestroy();
    bool IsDestroyRequested() const { return m_flags & kFlagDestroyRequested; }
    // Deletes every flagged object below root, deepest first: each child's subtree is purged, then
    // the child itself when flagged (OnRemove, unlink, delete with whatever remains below it).
    static void PurgeDestroyed(qzGameObject* root);

    // ---- fields ----
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    // Inheritance flags of this object's transform (qzTransformStack::kInherit...).
    uint32_t GetInheritFlags() const { return m_inheritFlags; }
    void SetInheritFlags(uint32_t flags) { m_inheritFlags = flags; }
    uint32_t GetFlags() const { return m_flags; }
    // Never null: the empty string when there is no name.
    const char* GetName() const { return m_name; }
    // The hash of the name, computed by Start.
    uint32_t GetNameHash() const { return m_nameHash; }
    // Takes the text as the name without copying (null for none); it must outlive the object's use.
    void SetName(const char* name);
    // Copies the text as the name; the copy is freed with the object. False when it cannot be made.
    bool SetOwnedName(std::string_view name);
    // The cached entity test (flag bits 3 and 4), made on first use.
    bool IsEntity();

    // How an entity takes and releases a physics body; installed by the entity class. Each returns
    // kBodyOrdinary to let the component be handled as an ordinary one, else kBodyRefused or
    // kBodyTaken. A hook that takes or releases a body records it with SetComponentOwner and keeps the
    // component count. Without hooks a physics body is an ordinary component.
    enum BodyResult { kBodyOrdinary = -1, kBodyRefused = 0, kBodyTaken = 1 };
    struct BodyHooks {
        BodyResult (*attach)(qzGameObject* entity, qzComponent* body) = nullptr;
        BodyResult (*detach)(qzGameObject* entity, qzComponent* body) = nullptr;
        // A component being destroyed while attached that is in no slot (the entity's body).
        void (*forget)(qzGameObject* entity, qzComponent* body) = nullptr;
    };
    static void SetBodyHooks(const BodyHooks& hooks);
    static BodyHooks GetBodyHooks();

protected:
    // Sets what a component knows of its owner (for classes that keep a component outside the slots).
    static void SetComponentOwner(qzComponent* component, qzGameObject* owner, qzComponent** slot);
    // True when the bytes of component lie inside this object's own memory.
    bool ContainsComponent(const qzComponent* component) const;
    // Pushes the object's transform on stack 2 (composed by hand for an entity).
    void PushTransform();

    int32_t m_id = -1;
    uint32_t m_inheritFlags = 0;
    qzTransformComponent* m_transform = nullptr;
    qzListLink<qzGameObject> m_sibling;
    qzGameObject* m_parent = nullptr;
    qzIntrusiveList<qzGameObject> m_children;
    qzComponentChunk m_slots;
    uint32_t m_nextFreeSlot = 0;
    uint32_t m_componentCount = 0;
    uint32_t m_flags = 0;
    const char* m_name;
    uint32_t m_nameHash = 0;
};
