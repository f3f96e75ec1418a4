// The engine's placed object: a game object with a local transform (rotation, position, scale) and an
// optional physics body, a component of the physics layer that then carries the entity's position and
// rotation. Entities form trees under a qzSceneRoot, which updates the tree once per frame and then
// deletes every entity whose destruction was requested during that frame (Destroy).
//
// While an entity has a body, the body carries the entity's position: attaching a body hands the
// entity's position to the body and zeroes the entity's own; detaching adds the body's position back.
// The entity's own position, rotation and scale then act as an offset on top of the body.
//
// An entity whose inherit flags have kInheritBodyInParentSpace and whose parent is an entity keeps
// its body in its parent's space: the body itself lives in world space and the entity converts points
// and rotations through the parent's world transform (ParentToWorld, WorldToLocalPoint, ...). For any
// other entity the conversions hand their input back unchanged.
//
// Every transform goes through transform stack 2 (qzTransformStack::kSceneStack). Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzGameObject.h"

class qzSceneRoot;
class qzTransformComponent;
struct qzContactInfo;

class qzEntity : public qzGameObject {
    QZ_OBJECT_CLASS(qzEntity, qzGameObject, qzClassId::qzEntity)

public:
    // Inherit-flag bit with a meaning of its own for entities: the body lives in the parent's space.
    static constexpr uint32_t kInheritBodyInParentSpace = 0x80;

    qzEntity();
    // Stores both; the parent is not linked (the caller adds the entity to its child list).
    qzEntity(qzGameObject* parent, qzSceneRoot* sceneRoot);
    // The same, with the name, position, scale and rotation of a fixed-up qzEntityRecord; the name
    // hash is computed at once.
    qzEntity(const void* record, qzGameObject* parent, qzSceneRoot* sceneRoot);
    // Deletes the body when the entity owns it, then the game object's destruction.
    ~qzEntity() override;

    // Slot 2: name, position, scale and rotation from a qzEntityRecord.
    void ApplyDescriptor(const void* record) override;
    // Slot 3: position, scale and rotation back into the record (the name is not written).
    void FillDescriptor(void* record) override;

    // Slot 11: keeps a parent-space body with its parent, pushes the entity's transform on stack 2,
    // runs the game object's update (body, components, children), pops, and reads the body back.
    void Update(float step) override;
    // Slot 13: the body first (when it answers the id), then the component slots.
    qzComponent* FindComponent(uint32_t classId) override;
    // Slot 14: the body first, then the component slots, up to count in all.
    uint32_t FindComponents(qzComponent** out, uint32_t count, uint32_t classId) override;
    // Slot 17: the body's update first, then every slot component's, with the updating-components byte
    // set throughout.
    void UpdateComponents(float step) override;

    // Slot 18: every contact of the entity's body; empty here.
    virtual void OnBodyContact(const qzContactInfo* contact);
    // Slot 19: with a contact-responder component the contact goes to the installed contact handler
    // and its result is returned; otherwise 0.
    virtual int OnContact(qzEntity* other, const qzContactInfo* contact);
    // Slots 20 and 21: kept free (one argument each).
    virtual void Reserved20(uint32_t value);
    virtual void Reserved21(uint32_t value);
    // Slot 22: OnDestroyRequested and the destroy flag; the entity stays in its tree until the purge at
    // the end of its scene root's update.
    virtual void Destroy(uint32_t unused = 0);

    // ---- transform ----
    // The body's position when there is a body, else the entity's.
    Vec3* GetPosition(Vec3* out) const;
    // Sets the moved byte and the last set position, then the body's position or the entity's; during
    // the component update the top of stack 2 is replaced (PushTransform).
    void SetPosition(const Vec3& position);
    // Translates the body, or moves the entity (and sets the moved byte); during the component update
    // the top of stack 2 is replaced.
    void Move(const Vec3& v);
    // The entity's own values (an offset on top of the body while there is one).
    const Vec3& LocalPosition() const { return m_position; }
    const Quat& LocalRotation() const { return m_rotation; }
    const Vec3& LocalScale() const { return m_scale; }
    void SetLocalRotation(const Quat& rotation) { m_rotation = rotation; }
    void SetLocalScale(const Vec3& scale) { m_scale = scale; }
    const Vec3& LastSetPosition() const { return m_lastSetPosition; }
    bool Moved() const { return m_moved; }
    bool UpdatingComponents() const { return m_updatingComponents; }

    // ---- body ----
    // Takes a physics component as the body: its position becomes the entity's and the entity's own
    // becomes zero. False for null; with a body already, the new one becomes an ordinary component.
    bool AttachBody(qzComponent* body);
    // Releases the body (OnDetach; the body's position is added to the entity's); the body is not
    // deleted. Any other component is removed as an ordinary one.
    bool DetachBody(qzComponent* body);
    // The attached body (a physics component, whose operations are the transform component's), or null.
    qzTransformComponent* GetBody() const;
    bool OwnsBody() const { return m_bodyOwned; }

    // The same as AddChild.
    bool AddChildEntity(qzEntity* child);

    qzSceneRoot* GetSceneRoot() const { return m_sceneRoot; }
    void SetSceneRoot(qzSceneRoot* sceneRoot) { m_sceneRoot = sceneRoot; }
    // The value link records store to name this entity as their target.
    uint32_t GetLinkHandle() const { return m_linkHandle; }
    void SetLinkHandle(uint32_t handle) { m_linkHandle = handle; }

    // ---- parent-space bodies ----
    // True when the parent is an entity and the inherit flags have kInheritBodyInParentSpace.
    bool KeepsBodyInParentSpace() const;
    // False when the moved byte is set or there is no body; else true when the body's position or
    // rotation differs from what was read back after the last update.
    bool BodyMoved() const;
    // The entity's transform with the body folded in; composed with the parent's world transform
    // (recursively) when the body lives in parent space.
    void GetWorldTransform(Vec3* position, Quat* rotation, Vec3* scale) const;
    // A point of the parent's space in world space.
    Vec3 ParentToWorld(const Vec3& point) const;
    // A world point in the parent's space, by the inherit flags (translate, rotate, scale).
    Vec3 WorldToLocalPoint(const Vec3& point) const;
    Quat LocalToWorldRotation(const Quat& rotation) const;
    Quat WorldToLocalRotation(const Quat& rotation) const;
    // Replaces the top of stack 2 with the entity's current transform (body folded in), so that the
    // components and children that follow in this update see a move made during the component update.
    void PushTransform();

    // What qzEntity::OnContact hands a contact to when the entity has a contact responder: the
    // responder's own response unless another handler is installed; null answers 0.
    using ContactHandler = int (*)(qzComponent* responder, qzEntity* other, const qzContactInfo* contact);
    static void SetContactHandler(ContactHandler handler);

private:
    static void InstallBodyHooks();
    static BodyResult AttachHook(qzGameObject* entity, qzComponent* body);
    static BodyResult DetachHook(qzGameObject* entity, qzComponent* body);
    static void ForgetHook(qzGameObject* entity, qzComponent* body);
    void TakeRecord(const void* record);
    // The parent's world transform; false when the body does not live in parent space.
    bool ParentWorldTransform(Vec3* position, Quat* rotation, Vec3* scale) const;

    qzComponent* m_body = nullptr;
    bool m_bodyOwned = false;
    qzSceneRoot* m_sceneRoot = nullptr;
    Quat m_rotation;
    Vec3 m_position;
    Vec3 m_scale = {1.0f, 1.0f, 1.0f};
    uint32_t m_linkHandle = 0;
    Vec3 m_lastSetPosition;
    Vec3 m_bodyPositionAfterUpdate;
    Quat m_bodyRotationAfterUpdate;
    bool m_moved = false;
    bool m_updatingComponents = false;
};

// The first entity named name below from, depth first (from itself is not tested); none without one.
qzEntity* FindEntityByName(qzGameObject* from, const char* name);
